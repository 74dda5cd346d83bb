// Profile files as files: read back by Python's configparser, shared between processes,
// written through links, with a byte-order mark.
#include "TestSupport.h"

#include <windows.h>

#include "win32/filereplace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

std::string Get(const std::string& file, const char* section, const char* key) {
    char buffer[256];
    DWORD n = GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof(buffer), file.c_str());
    return std::string(buffer, n);
}

TEST(ProfileFiles, WrittenFilesReadBackWithConfigparser) {
    std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no /usr/bin/python3";
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("movanto.ini");
    // An existing file with comments and LF line ends, as a person may have edited it.
    testsupport::WriteFileText(file, "; settings\n[Paths]\nVideoPath=/home/x/Vidéos\n\n[Special]\n");
    ASSERT_TRUE(WritePrivateProfileStringA("Special", "GridFlags", "12", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Hidden Dialogs", "DONT_SHOW_AGAIN_3051", "1", file.c_str()));
    // The semicolon and the percent sign are there on purpose: the value must come back whole,
    // neither cut as a comment nor expanded.
    ASSERT_TRUE(WritePrivateProfileStringA("Hidden Dialogs", "TEXT_DONT_SHOW_3051", "Ne plus afficher; 100 %",
                                           file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Paths", "VideoPath", "/home/x/Mes vidéos", file.c_str()));
    // The sum of these bytes is 0x338, so the stored text ends in the checksum 38.
    const BYTE blob[] = {0xde, 0xad, 0xbe, 0xef};
    ASSERT_TRUE(WritePrivateProfileStructA("Recent File List", "File1", blob, sizeof(blob), file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Recent File List", "Empty", "", file.c_str()));

    // Without interpolation=None, configparser would treat the percent sign as the start of a
    // substitution and raise an error. strict=False lets it accept repeated sections and keys.
    std::string script = "import configparser, sys\n"
                         "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                         "c.read(sys.argv[1], encoding='utf-8')\n"
                         "for s in c.sections():\n"
                         "    for k, v in c.items(s):\n"
                         "        print(s + '|' + k + '|' + v)\n";
    testsupport::WriteFileText(dir.file("read.py"), script);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("read.py") + " " + file, &out), 0) << out;
    // configparser lowers the case of keys, hence "videopath". Sections already in the file come
    // first, and new ones follow in the order they were first written.
    EXPECT_EQ(out, "Paths|videopath|/home/x/Mes vidéos\n"
                   "Special|gridflags|12\n"
                   "Hidden Dialogs|dont_show_again_3051|1\n"
                   "Hidden Dialogs|text_dont_show_3051|Ne plus afficher; 100 %\n"
                   "Recent File List|file1|DEADBEEF38\n"
                   "Recent File List|empty|\n");
    std::string text = testsupport::ReadFileText(file);
    // Searching backwards from position 0 can match only at the start. The comment survives, and
    // the LF ends have become CR LF.
    EXPECT_EQ(text.rfind("; settings\r\n[Paths]\r\n", 0), 0u) << text;
}

TEST(ProfileFiles, TwoProcessesWritingOneFileKeepBothChanges) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("shared.ini");
    // The file exists before the fork, so both children change the same one, and this key must
    // survive their writes.
    ASSERT_TRUE(WritePrivateProfileStringA("Common", "start", "1", file.c_str()));
    constexpr int kKeys = 30;
    // Each write reads the file and replaces it whole, so without a lock between processes one
    // child could drop keys the other had just added. The write stands left of the && so that it
    // runs even after an earlier one failed.
    auto writer = [&](const char* section) {
        pid_t pid = fork();
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kKeys; ++i)
                ok = WritePrivateProfileStringA(section, ("k" + std::to_string(i)).c_str(),
                                                std::to_string(i).c_str(), file.c_str()) &&
                     ok;
            // _exit leaves without running the exit handlers or flushing the output buffers that
            // the child copied from the test program.
            _exit(ok ? 0 : 1);
        }
        return pid;
    };
    pid_t a = writer("A"), b = writer("B");
    int sa = 0, sb = 0;
    ASSERT_EQ(waitpid(a, &sa, 0), a);
    ASSERT_EQ(waitpid(b, &sb, 0), b);
    // The exit status means something only if the child ended normally, so that is tested first.
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    for (int i = 0; i < kKeys; ++i) {
        std::string k = "k" + std::to_string(i);
        EXPECT_EQ(Get(file, "A", k.c_str()), std::to_string(i));
        EXPECT_EQ(Get(file, "B", k.c_str()), std::to_string(i));
    }
    EXPECT_EQ(Get(file, "Common", "start"), "1");
}

TEST(ProfileFiles, ThreadsWritingOneFileKeepAllChanges) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("threads.ini");
    std::vector<std::thread> threads;
    // Each thread has its own section, 80 keys in all. t is captured by value because the loop
    // goes on changing it; file can be a reference because the threads are joined before it goes
    // away.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&file, t] {
            for (int i = 0; i < 20; ++i)
                WritePrivateProfileStringA(("T" + std::to_string(t)).c_str(),
                                           ("k" + std::to_string(i)).c_str(), "v", file.c_str());
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Get(file, ("T" + std::to_string(t)).c_str(), ("k" + std::to_string(i)).c_str()), "v");
}

TEST(ProfileFiles, ChangesByOthersAreSeen) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("seen.ini");
    testsupport::WriteFileText(file, "[S]\nk=1\n");
    // This first read matters: it gives a cached copy the chance to form, which the next read must
    // not return.
    EXPECT_EQ(Get(file, "S", "k"), "1");
    testsupport::WriteFileText(file, "[S]\nk=2\n"); // same size, same second
    EXPECT_EQ(Get(file, "S", "k"), "2");
}

TEST(ProfileFiles, LinksAndByteOrderMarkAreKept) {
    testsupport::ScopedTempDir dir;
    std::string target = dir.file("real.ini");
    std::string link = dir.file("link.ini");
    // The mark stands directly before the first header, so [S] is found only if those three bytes
    // are skipped.
    testsupport::WriteFileText(target, "\xEF\xBB\xBF[S]\r\nk=1\r\n");
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(Get(link, "S", "k"), "1");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", link.c_str()));
    // Renaming a new file onto the link's own path would turn the link into a plain file, so the
    // write has to go to its target.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::ReadFileText(target), "\xEF\xBB\xBF[S]\r\nk=2\r\n");
}

TEST(ProfileFiles, WritesKeepTheModeAndAFailedOneKeepsTheFile) {
    testsupport::ScopedTempDir dir;
    std::string file = dir.file("modes.ini");
    testsupport::WriteFileText(file, "[S]\nk=1\n");
    // 0640 differs from the 0644 that a new file gets under the usual umask, so a replacement that
    // did not copy the mode would be noticed.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "2", file.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string before = testsupport::ReadFileText(file);
    // Makes the rename step fail with EIO, the point where the new content would take the file's
    // place.
    win32::SetFileReplacementFault(win32::ReplaceStep::Rename, EIO);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "3", file.c_str()));
    // The fault is not tied to one file, so it is cleared before anything else writes.
    win32::SetFileReplacementFault(win32::ReplaceStep::Rename, 0);
    EXPECT_EQ(testsupport::ReadFileText(file), before);
    EXPECT_EQ(Get(file, "S", "k"), "2");
    // Counts the folder's entries: only modes.ini may remain after the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
}

TEST(ProfileFiles, AFolderIsNoFile) {
    testsupport::ScopedTempDir dir;
    // A folder's path reads like a missing file and gives the default, and writing to it fails and
    // leaves the folder in place.
    EXPECT_EQ(Get(dir.str() + "/", "S", "k"), "<none>");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.str().c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

} // namespace
