// Safe replacement of a file's content: the old file's mode and owner are kept, and a failure at
// any step leaves the old file and no temporary behind.
#include <windows.h>

#include "win32/filereplace.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;
using win32::ReplaceFileContent;
using win32::ReplaceStep;

namespace {

// Replaces files through ReplaceFileContent or a FileReplacement and checks content, mode bits and
// the folder listing, where a leftover temporary would show up as an extra name. Failures come
// from a fault injected at a chosen step, from a callback that gives up, or from a real file size
// limit. Umask and FaultAt change state that outlives a test body and undo it in their
// destructors, so an early return from a failed ASSERT does not affect later tests.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Keeps the setuid, setgid and sticky bits beside the nine permission bits, so a mode such as
    // 02750 is compared in full.
    return st.st_mode & 07777;
}

// Sorted because directory_iterator promises no order. Names starting with a dot are listed too,
// so a hidden temporary would not escape the check.
std::vector<std::string> Names(const ScopedTempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// umask returns the mask it replaces, which the destructor puts back. Nested instances unwind in
// reverse order, so the outermost one restores the mask the test began with.
struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(umask(m)) {}
    ~Umask() { umask(old); }
};

// Arms a fault with an errno value for one step, and disarms that same step by setting 0 when the
// scope ends.
struct FaultAt {
    ReplaceStep step;
    FaultAt(ReplaceStep s, int err) : step(s) { win32::SetFileReplacementFault(s, err); }
    ~FaultAt() { win32::SetFileReplacementFault(step, 0); }
};

} // namespace

TEST(FileReplace, KeepsTheOldModeAndGivesNewFilesTheUsualOne) {
    // New files are expected at 0666 less the mask, so the mask must be known: 022 gives 0644,
    // whatever the environment has set.
    Umask mask(022);
    for (mode_t mode : {0640, 0600, 0755, 0604, 02750}) {
        ScopedTempDir dir;
        std::string path = dir.file("music.mp3");
        WriteFileText(path, "old");
        // chmod is not subject to the mask, so the old file has exactly the mode under test.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(ReplaceFileContent(path, "new content", 11)) << std::oct << mode;
        EXPECT_EQ(ReadFileText(path), "new content");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(Names(dir), std::vector<std::string>{"music.mp3"});
    }
    ScopedTempDir dir;
    ASSERT_TRUE(ReplaceFileContent(dir.file("plain"), "a", 1));
    EXPECT_EQ(ModeOf(dir.file("plain")), 0644u);
    // A mode passed in takes the place of the usual one; 0755 has no bits in common with the mask
    // 022 and comes out unchanged.
    ASSERT_TRUE(ReplaceFileContent(dir.file("launcher"), "a", 1, 0755));
    EXPECT_EQ(ModeOf(dir.file("launcher")), 0755u);
    // From here the mask is 077, which turns 0666 into 0600.
    Umask strict(077);
    ASSERT_TRUE(ReplaceFileContent(dir.file("private"), "a", 1));
    EXPECT_EQ(ModeOf(dir.file("private")), 0600u);
}

TEST(FileReplace, AFailureAtAnyStepLeavesTheOldFileAndNoTemporary) {
    struct Case {
        ReplaceStep step;
        int err;
        DWORD lastError;
    };
    // Pairs the errno injected at a step with the Win32 error the caller should see. Sync and
    // Close share EIO and so expect the same code.
    const Case cases[] = {
        {ReplaceStep::Create, EACCES, ERROR_ACCESS_DENIED},  {ReplaceStep::Write, ENOSPC, ERROR_DISK_FULL},
        {ReplaceStep::Sync, EIO, ERROR_GEN_FAILURE},         {ReplaceStep::Close, EIO, ERROR_GEN_FAILURE},
        {ReplaceStep::Rename, EXDEV, ERROR_NOT_SAME_DEVICE},
    };
    const std::string big(1 << 20, 'n');
    for (const Case& c : cases) {
        ScopedTempDir dir;
        std::string path = dir.file("project.arr");
        WriteFileText(path, "old content");
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        // Lives for one pass of the loop, so only the step of the current case is armed.
        FaultAt fault(c.step, c.err);
        // Cleared first, so that the code checked below must come from this call and not from an
        // earlier one.
        SetLastError(0);
        EXPECT_FALSE(ReplaceFileContent(path, big.data(), big.size())) << static_cast<int>(c.step);
        EXPECT_EQ(GetLastError(), c.lastError) << static_cast<int>(c.step);
        EXPECT_EQ(ReadFileText(path), "old content");
        EXPECT_EQ(ModeOf(path), 0640u);
        EXPECT_EQ(Names(dir), std::vector<std::string>{"project.arr"});
    }
    // A writer that gives up: its last error stands.
    ScopedTempDir dir;
    std::string path = dir.file("f");
    WriteFileText(path, "old");
    // In this form the callback writes the content, and its result decides whether the replacement
    // goes ahead. Returning false after seven bytes must drop them, and the cleanup must not
    // overwrite the error the callback set.
    EXPECT_FALSE(ReplaceFileContent(path, [](win32::FileReplacement& out) {
        out.Write("partial", 7);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"f"});
}

TEST(FileReplace, ARealWriteFailureLeavesTheOldFile) {
    // The file size limit makes write fail the way a full disk does, without a device.
    ScopedTempDir dir;
    std::string path = dir.file("big.bin");
    WriteFileText(path, "old");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, write fails with EFBIG and the error path can be tested.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. The 256 KiB of content cross the 64 KiB limit partway.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(256 * 1024, 'x');
    SetLastError(0);
    bool replaced = ReplaceFileContent(path, big.data(), big.size());
    // Read before the restoring calls, which might change it. The expectations wait until the
    // limit is lifted, so that it cannot affect the test's own output or file access.
    DWORD error = GetLastError();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"big.bin"});
}

TEST(FileReplace, ALinkedFileIsReplacedAndTheLinkKept) {
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    std::string real = dir.file("real/settings.ini");
    WriteFileText(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    std::string link = dir.file("settings.ini");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // Uses the class directly to see the resolved target between Open and Commit. A rename onto
    // the link's own name would replace the link with a plain file and leave the real one old.
    win32::FileReplacement out(link);
    ASSERT_TRUE(out.Open());
    // The expected path is made canonical because the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(out.TargetPath(), std::filesystem::canonical(real).string());
    ASSERT_TRUE(out.Write("new", 3));
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileText(real), "new");
    EXPECT_EQ(ModeOf(real), 0600u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"real", "settings.ini"}));
}

TEST(FileReplace, KeepsTheOwnerWherePermitted) {
    if (geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    ScopedTempDir dir;
    std::string path = dir.file("shared.ini");
    WriteFileText(path, "old");
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // A file newly made by root would belong to root, so the ids 4321 and 4322 have to be carried
    // over from the old file. They are plain numbers and need no matching account.
    ASSERT_TRUE(ReplaceFileContent(path, "new", 3));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(FileReplace, ConcurrentReplacementsUseTheirOwnTemporaries) {
    ScopedTempDir dir;
    std::string path = dir.file("store");
    WriteFileText(path, "old");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes 4096 copies of its own letter, from 'a' to 'h', so a mix of two
            // writers can be seen in the result.
            std::string text(4096, static_cast<char>('a' + t));
            for (int i = 0; i < 20; ++i)
                if (!ReplaceFileContent(path, text.data(), text.size()))
                    ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Which of the 160 replacements comes last is not fixed, so the content is compared with its
    // own first character. The size is asserted first, so that character exists.
    std::string final = ReadFileText(path);
    ASSERT_EQ(final.size(), 4096u);
    EXPECT_EQ(final, std::string(4096, final[0])); // one writer's whole content
    EXPECT_EQ(Names(dir), std::vector<std::string>{"store"});
}

TEST(FileReplace, RefusesFoldersAndMissingFolders) {
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    SetLastError(0);
    // A folder cannot be replaced by a file; it must be refused and still be a folder afterwards.
    EXPECT_FALSE(ReplaceFileContent(dir.file("sub"), "x", 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
    SetLastError(0);
    EXPECT_FALSE(ReplaceFileContent(dir.file("missing/f"), "x", 1));
    // Only asks that some error is reported, without fixing which one. The listing then shows that
    // the missing folder was not created.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"sub"});
}
