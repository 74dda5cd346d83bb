// CopyLargeFile judged from outside: cmp against the source, the target folder listed after a
// failed or cancelled copy, and an append onto a sparse file of 5 GiB read back with tail.
#include "model/LargeFileCopy.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/StatusProgress.h"
#include "core/SystemInfo.h"

#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <windows.h>
#include <win32/userinject.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <csignal>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace modeltest;

// Bytes that depend on their place. 512 * 131 is a multiple of 256, so without the last term every
// 512-byte stretch would be alike; i >> 9 shifts each stretch by one. With seed 3, byte 0 is 21
// and byte 512 is 22, so a block that is lost, doubled or swapped shows in a comparison.
std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

// cmp exits with 0 only for identical files and shares no code with the copy being tested. The
// paths stand in single quotes, so they must not contain one.
bool Cmp(const std::string& a, const std::string& b) {
    return testsupport::RunCommand("cmp -s '" + a + "' '" + b + "'") == 0;
}

// Names in the folder, so that a stray temporary or partial file shows.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order; sorted, two listings can be compared
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

class LargeFileCopyTest : public ::testing::Test {
protected:
    // Both settings reach beyond the fixture object, so they are taken back here, which runs even
    // after an ASSERT has ended the test early.
    void TearDown() override {
        SetLargeFileCopyBlockForTesting(0);
        win32::SetMountInfoFileForTesting(nullptr);
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(LargeFileCopyTest, CopiesAreByteIdenticalForEverySizeAndCount) {
    SetLargeFileCopyBlockForTesting(1000); // several rounds, blocks not a multiple of the unit
    struct Case {
        size_t size;
        int64_t count;
        size_t expected;
    };
    // A count of 0 means the whole file, and a count past the end is cut to what is there: 99999
    // of 5000 bytes copies 5000. Sizes 1023 and 1024 stand on either side of a round number.
    const Case cases[] = {{0, 0, 0},        {1023, 0, 1023},     {1024, 0, 1024},   {5000, 0, 5000},
                          {5000, 100, 100}, {5000, 99999, 5000}, {5000, 3000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.count));
        const std::string src = dir.file("src.bin");
        const std::string dst = dir.file("copy.bin");
        WriteBytes(src, Pattern(c.size, 3));
        // The destination already exists, so in the case of size 0 old bytes left behind would
        // show at once.
        WriteBytes(dst, "old content that is longer than some copies");
        ASSERT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), CLF_SEQUENTIAL_SCAN, c.count), 1);
        EXPECT_EQ(ReadBytes(dst), Pattern(c.size, 3).substr(0, c.expected));
        // Partial copies such as 100 of 5000 bytes differ from the source by design, so cmp runs
        // only where the whole file was copied.
        if (c.count == 0 || c.expected == c.size)
            EXPECT_TRUE(Cmp(src, dst));
        EXPECT_FALSE(IsStatusProgressRunning());
        EXPECT_EQ(Listing(dir.str()), (std::vector<std::string>{"copy.bin", "src.bin"}));
    }
}

TEST_F(LargeFileCopyTest, AppendAddsAndReplaceReplaces) {
    const std::string src = dir.file("tail.bin");
    const std::string dst = dir.file("head.bin");
    WriteBytes(src, Pattern(3000, 1));
    WriteBytes(dst, "HEAD");
    ASSERT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), CLF_APPEND, 0), 1);
    EXPECT_EQ(ReadBytes(dst), "HEAD" + Pattern(3000, 1));
    // Without the append flag the 3004 bytes give way to the 3000 of the source, with no tail left
    // over.
    ASSERT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), 0, 0), 1);
    EXPECT_TRUE(Cmp(src, dst));
    // Appending creates a missing destination.
    const std::string fresh = dir.file("fresh.bin");
    ASSERT_EQ(CopyLargeFile(fresh.c_str(), src.c_str(), CLF_APPEND, 0), 1);
    EXPECT_TRUE(Cmp(src, fresh));
}

TEST_F(LargeFileCopyTest, AppendOntoASparseFileLandsBehindFiveGiB) {
    const std::string big = dir.file("big.bin");
    const std::string src = dir.file("piece.bin");
    // truncate makes a file that is one hole, so 5 GiB takes hardly any disk space. The end lies
    // past 4294967296, where an offset held in 32 bits would wrap and put the piece near the
    // front.
    ASSERT_EQ(testsupport::RunCommand("truncate -s 5G '" + big + "'"), 0);
    WriteBytes(src, Pattern(70000, 9));
    ASSERT_EQ(CopyLargeFile(big.c_str(), src.c_str(), CLF_APPEND, 0), 1);
    EXPECT_EQ(GetFileSize64(big.c_str()), 5368709120LL + 70000);
    const std::string back = dir.file("back.bin");
    ASSERT_EQ(testsupport::RunCommand("tail -c 70000 '" + big + "' > '" + back + "'"), 0);
    EXPECT_TRUE(Cmp(src, back));
}

// Writes beyond the limit fail (EFBIG, with SIGXFSZ ignored) while it lives.
class ScopedFileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        // SIGXFSZ ends the process by default, so it has to be ignored before the limit drops; the
        // write then returns an error that the copy can handle.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit r = m_old;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~ScopedFileSizeLimit() {
        // Undone in reverse: the limit goes back up before the signal gets its old handler, so no
        // write meets the low limit with the signal active.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(LargeFileCopyTest, AFailedWriteLeavesTheDestinationAsItWas) {
    SetLargeFileCopyBlockForTesting(4096);
    const std::string src = dir.file("src.bin");
    const std::string dst = dir.file("dst.bin");
    WriteBytes(src, Pattern(200000, 5));
    WriteBytes(dst, "keep me");
    const std::vector<std::string> before = Listing(dir.str());
    {
        // The limit falls inside the data: 24 blocks of 4096 are 98304 bytes and the 25th would
        // pass 100000. The copy thus fails after a part has been written, which is the case that
        // needs cleaning up. The inner scope lifts the limit before the results are checked.
        ScopedFileSizeLimit limit(100000);
        EXPECT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), 0, 0), 0);
        EXPECT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), CLF_APPEND, 0), 0);
    }
    EXPECT_EQ(ReadBytes(dst), "keep me"); // replaced never, appended part cut back
    EXPECT_EQ(Listing(dir.str()), before);
    const std::string missing = dir.file("never.bin");
    {
        ScopedFileSizeLimit limit(100000);
        // Here there is no earlier file to preserve, so a failed copy must leave no file of that
        // name at all.
        EXPECT_EQ(CopyLargeFile(missing.c_str(), src.c_str(), 0, 0), 0);
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(Listing(dir.str()), before);
}

TEST_F(LargeFileCopyTest, RefusedInputsCreateNothing) {
    const std::string src = dir.file("src.bin");
    WriteBytes(src, Pattern(2000, 2));
    const std::vector<std::string> before = Listing(dir.str());
    // A missing source, paths the program cannot hold (never cut), a folder that is not there.
    EXPECT_EQ(CopyLargeFile(dir.file("x.bin").c_str(), dir.file("missing.bin").c_str(), 0, 0), 0);
    // 300 characters are more than MAX_PATH, which is 260, even before the folder is added. The
    // name is tried as destination and as source.
    const std::string longName = dir.file(std::string(300, 'n'));
    EXPECT_EQ(CopyLargeFile(longName.c_str(), src.c_str(), 0, 0), 0);
    EXPECT_EQ(CopyLargeFile(dir.file("x.bin").c_str(), longName.c_str(), 0, 0), 0);
    EXPECT_EQ(CopyLargeFile(dir.file("no/such/folder/x.bin").c_str(), src.c_str(), 0, 0), 0);
    EXPECT_EQ(CopyLargeFile(nullptr, src.c_str(), 0, 0), 0);
    EXPECT_EQ(Listing(dir.str()), before);
}

TEST_F(LargeFileCopyTest, CancellingTheDiskSpaceQuestionLeavesNothing) {
    // A sparse source larger than the free space of its own volume.
    const std::string src = dir.file("huge.bin");
    // The size is taken from the real free space plus 1 GiB, so the source cannot fit whatever
    // disk the test runs on, while the sparse file itself needs almost none of it.
    const int64_t free = GetDiskFreeBytes(dir.str().c_str());
    ASSERT_GT(free, 0);
    ASSERT_EQ(testsupport::RunCommand("truncate -s " + std::to_string(free + (1LL << 30)) + " '" + src + "'"),
              0);
    ShownMessages shown;
    shown.answer = 2; // "Annuler"
    EXPECT_EQ(CopyLargeFile(dir.file("dst.bin").c_str(), src.c_str(), 0, 0), 0);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_TRUE(shown.Contains("Espace insuffisant"));
    EXPECT_EQ(Listing(dir.str()), (std::vector<std::string>{"huge.bin"}));
}

TEST_F(LargeFileCopyTest, AFileOverTheVolumeLimitIsRefusedWithMessage8210) {
    // The target folder acts as a FAT32 volume with a label.
    testsupport::ScopedTempDir target;
    const std::string mountinfo = dir.file("mountinfo");
    std::ifstream own("/proc/self/mountinfo");
    // The process's real mount table is kept and one line added, so paths outside the target
    // folder still resolve to their own volumes.
    std::string table((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    // The mount point is written in canonical form, since the temporary folder may be reached
    // through a symbolic link. The type vfat is what GetVolumeInformationA then reports as FAT32.
    table += "999 1 0:99 / " + fs::canonical(target.path()).string() + " rw - vfat LABEL=CLE_USB rw\n";
    WriteBytes(mountinfo, table);
    win32::SetMountInfoFileForTesting(mountinfo.c_str());
    char label[MAX_PATH] = "", fsName[32] = "";
    char root[MAX_PATH];
    ASSERT_TRUE(GetDriveRootOfPath(target.str().c_str(), root));
    ASSERT_TRUE(
        GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, fsName, sizeof fsName));
    EXPECT_STREQ(label, "CLE_USB");
    EXPECT_STREQ(fsName, "FAT32");
    // 4278190080 is 4 GiB less 16 MiB, a little under the largest file FAT32 can hold.
    EXPECT_EQ(GetMaxFileSizeForPath(nullptr, target.file("x.bin").c_str()), 4278190080LL);

    // One byte over the limit; the free-space question comes first on a disk with less room.
    const int64_t size = 4278190081LL;
    if (GetDiskFreeBytes(target.str().c_str()) <= size)
        GTEST_SKIP() << "needs " << size << " free bytes beside the temporary folder";
    const std::string src = dir.file("five.bin");
    ASSERT_EQ(testsupport::RunCommand("truncate -s " + std::to_string(size) + " '" + src + "'"), 0);
    ShownMessages shown;
    EXPECT_EQ(CopyLargeFile(target.file("five.bin").c_str(), src.c_str(), 0, 0), 0);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find(src), std::string::npos) << shown.texts[0];
    EXPECT_NE(shown.texts[0].find("trop volumineux"), std::string::npos) << shown.texts[0];
    EXPECT_TRUE(fs::is_empty(target.path()));
}

// A top-level window of this process in the foreground, as the program's main frame.
class ForegroundWindow {
public:
    // Shown and brought to the front, so that IsOwnProcessInForeground turns true; the test checks
    // that it was false before.
    ForegroundWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "LargeFileCopyTestWindow";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(hwnd);
    }
    ~ForegroundWindow() {
        DestroyWindow(hwnd);
        // A key injected while the window lived must not still count as held in a later test.
        win32::ResetInputState();
    }
    HWND hwnd = nullptr;
};

TEST_F(LargeFileCopyTest, EscapeInTheProgramsWindowCancelsAndLeavesNoFile) {
    const std::string src = dir.file("src.bin");
    WriteBytes(src, Pattern(50000, 4));
    const std::string dst = dir.file("dst.bin");
    EXPECT_FALSE(IsOwnProcessInForeground());
    ForegroundWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    EXPECT_TRUE(IsOwnProcessInForeground());
    // The key stays down until it is released further on, so the first two copies run under the
    // same conditions and differ only in the flag.
    win32::InjectKey(VK_ESCAPE, true);
    // Without the Escape flag the key does not matter.
    ASSERT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), 0, 0), 1);
    EXPECT_TRUE(Cmp(src, dst));
    // Removed so that the check after the cancelled copy cannot be met by the file from the
    // successful one.
    std::remove(dst.c_str());
    EXPECT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), CLF_ESCAPE_CANCELS, 0), 0);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_EQ(Listing(dir.str()), (std::vector<std::string>{"src.bin"}));
    win32::InjectKey(VK_ESCAPE, false);
    // Key messages still waiting are taken out before the last copy, which shows that the flag
    // alone, with the key up, cancels nothing.
    win32::PumpPendingMessages();
    EXPECT_EQ(CopyLargeFile(dst.c_str(), src.c_str(), CLF_ESCAPE_CANCELS, 0), 1);
    EXPECT_TRUE(Cmp(src, dst));
}

} // namespace
