// CopyFileA/CopyFileExA: content, times, attributes, progress, cancellation.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {

// Copies real files with CopyFileA and CopyFileExA and checks the result, the last error and what
// the target holds afterwards. The tests with a progress callback hand a Progress to the copy as
// its data pointer; Routine logs each call there and reads from it when to answer something else
// or raise the cancel flag. The fields that steer Routine must be set before the copy starts, and
// the recorded ones are read once it has returned. Each test works in a temporary folder of its
// own.
struct Progress {
    std::vector<DWORD> reasons;
    std::vector<int64_t> transferred;
    int64_t total = -1;
    // Calls count from 0, so -1 matches no call and the copy runs through.
    int answerAfter = -1; // call index at which to answer `answer`
    DWORD answer = PROGRESS_CONTINUE;
    // Borrowed from the test, which passes the same BOOL to CopyFileExA.
    BOOL* cancelFlag = nullptr;
    int cancelAfter = -1;
};

// Runs inside CopyFileExA, once per progress event. The expectations on the stream number and both
// handles therefore hold for every call of every test that uses it.
DWORD CALLBACK Routine(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD stream,
                       DWORD reason, HANDLE src, HANDLE dst, LPVOID data) {
    auto* p = static_cast<Progress*>(data);
    EXPECT_EQ(stream, 1u);
    EXPECT_NE(src, INVALID_HANDLE_VALUE);
    EXPECT_NE(dst, INVALID_HANDLE_VALUE);
    p->total = total.QuadPart;
    p->reasons.push_back(reason);
    p->transferred.push_back(done.QuadPart);
    // The call has just been recorded, so the size less one is its own index: 0 for the first
    // call.
    int call = static_cast<int>(p->reasons.size()) - 1;
    // The answer is chosen separately below, so a test can raise the flag while Routine still says
    // to continue.
    if (p->cancelFlag && call == p->cancelAfter)
        *p->cancelFlag = TRUE;
    return call == p->answerAfter ? p->answer : PROGRESS_CONTINUE;
}

// Makes n reproducible bytes: 0, 131, 11 (262 - 251), 142 and so on. They repeat every 251 bytes,
// which divides no power of two, so a block copied to an offset wrong by a power of two shows up.
// Zero bytes occur, so the text must be compared by length and not as a C string.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131) % 251);
    return s;
}

} // namespace

TEST(FileCopy, CopiesContentTimesAndReadOnly) {
    ScopedTempDir dir;
    std::string src = dir.file("src.bin"), dst = dir.file("dst.bin");
    WriteFileText(src, Pattern(3000));
    struct timespec times[2] = {{1200000000, 0}, {1300000000, 0}};
    // The first time is the access time, the second the modification time; they differ so that a
    // mix-up is noticed. This has to follow the write, which would set a new modification time.
    utimensat(AT_FDCWD, src.c_str(), times, 0);
    chmod(src.c_str(), 0444);
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(ReadFileText(dst), Pattern(3000));
    struct stat st {};
    stat(dst.c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1300000000);
    EXPECT_TRUE(GetFileAttributesA(dst.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(FileCopy, ExistingTargets) {
    ScopedTempDir dir;
    std::string src = dir.file("a"), dst = dir.file("b");
    WriteFileText(src, "new");
    WriteFileText(dst, "old");
    // TRUE asks to fail if the target exists; the old content has to survive the refusal.
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadFileText(dst), "old");
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(ReadFileText(dst), "new");
    SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Copying a file onto itself must fail before the target is emptied, since that would empty
    // the source too.
    EXPECT_FALSE(CopyFileA(src.c_str(), src.c_str(), FALSE));
    EXPECT_EQ(ReadFileText(src), "new");
    EXPECT_FALSE(CopyFileA(dir.file("none").c_str(), dir.file("c").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A folder as the source is refused as access denied, not as a missing file.
    EXPECT_FALSE(CopyFileA(dir.str().c_str(), dir.file("c").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(FileCopy, SourceOpenForWritingWithoutSharingIsRefused) {
    ScopedTempDir dir;
    std::string src = dir.file("busy"), dst = dir.file("copy");
    WriteFileText(src, "x");
    // Share mode 0 denies the copy its read access for as long as h is open.
    HANDLE h = CreateFileA(src.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
}

TEST(FileCopy, ProgressReportsStreamStartThenChunks) {
    ScopedTempDir dir;
    std::string src = dir.file("big.bin"), dst = dir.file("big.copy");
    const size_t size = (5u << 20) / 2; // 2.5 MiB: three chunks
    WriteFileText(src, Pattern(size));
    Progress p;
    ASSERT_TRUE(CopyFileExA(src.c_str(), dst.c_str(), Routine, &p, nullptr, 0));
    ASSERT_GE(p.reasons.size(), 2u);
    EXPECT_EQ(p.reasons.front(), CALLBACK_STREAM_SWITCH);
    EXPECT_EQ(p.transferred.front(), 0);
    // Call 0 is the stream switch at 0 bytes. Each later call must report more than the one
    // before, so the test holds for any chunk size that gives at least one chunk call.
    for (size_t i = 1; i < p.reasons.size(); ++i) {
        EXPECT_EQ(p.reasons[i], CALLBACK_CHUNK_FINISHED);
        EXPECT_GT(p.transferred[i], p.transferred[i - 1]);
    }
    EXPECT_EQ(p.transferred.back(), static_cast<int64_t>(size));
    EXPECT_EQ(p.total, static_cast<int64_t>(size));
    EXPECT_EQ(ReadFileText(dst), Pattern(size));
}

TEST(FileCopy, CancelAndStopRemoveThePartialTarget) {
    struct Case {
        DWORD answer;
        DWORD flags;
        bool targetKept;
    };
    // Both answers abort the copy with the same last error. Only a stop of a restartable copy
    // leaves the partial target in place.
    const Case cases[] = {
        {PROGRESS_CANCEL, 0, false},
        {PROGRESS_STOP, 0, false},
        {PROGRESS_STOP, COPY_FILE_RESTARTABLE, true},
    };
    for (const Case& c : cases) {
        ScopedTempDir dir;
        std::string src = dir.file("s"), dst = dir.file("d");
        WriteFileText(src, Pattern(3u << 20));
        Progress p;
        p.answerAfter = 1; // after the first chunk
        p.answer = c.answer;
        EXPECT_FALSE(CopyFileExA(src.c_str(), dst.c_str(), Routine, &p, nullptr, c.flags));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
        EXPECT_EQ(GetFileAttributesA(dst.c_str()) != INVALID_FILE_ATTRIBUTES, c.targetKept) << c.answer;
        // Calls 0 and 1 only: after the refusing answer the routine is not called again.
        EXPECT_EQ(p.reasons.size(), 2u);
    }
}

TEST(FileCopy, CancelFlagAndQuietRoutine) {
    ScopedTempDir dir;
    std::string src = dir.file("s"), dst = dir.file("d");
    WriteFileText(src, Pattern(3u << 20));
    BOOL cancel = FALSE;
    Progress p;
    p.cancelFlag = &cancel;
    // The flag goes up during call 1 while Routine answers PROGRESS_CONTINUE, so only the flag can
    // end this copy.
    p.cancelAfter = 1;
    EXPECT_FALSE(CopyFileExA(src.c_str(), dst.c_str(), Routine, &p, &cancel, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_EQ(GetFileAttributesA(dst.c_str()), INVALID_FILE_ATTRIBUTES);

    Progress quiet;
    // Quiet is answered at call 0, the stream switch, so no chunk is reported although the copy
    // completes.
    quiet.answerAfter = 0;
    quiet.answer = PROGRESS_QUIET;
    ASSERT_TRUE(CopyFileExA(src.c_str(), dst.c_str(), Routine, &quiet, nullptr, 0));
    EXPECT_EQ(quiet.reasons.size(), 1u); // never asked again
    EXPECT_EQ(ReadFileText(dst), Pattern(3u << 20));
}

TEST(FileCopy, EmptyFileStillReportsOnce) {
    ScopedTempDir dir;
    WriteFileText(dir.file("e"), "");
    Progress p;
    ASSERT_TRUE(CopyFileExA(dir.file("e").c_str(), dir.file("f").c_str(), Routine, &p, nullptr, 0));
    // Even with no bytes to copy, a finished chunk follows the stream switch.
    EXPECT_EQ(p.reasons, (std::vector<DWORD>{CALLBACK_STREAM_SWITCH, CALLBACK_CHUNK_FINISHED}));
    EXPECT_EQ(ReadFileText(dir.file("f")), "");
}

// Files whose size says nothing (those of /proc report 0) and files on another file system are
// copied whole: the in-kernel copy hands over to the plain one where it cannot go on.
TEST(FileCopy, FilesTheKernelCannotCopyAreCopiedWhole) {
    ScopedTempDir dir;
    const std::string version = ReadFileText("/proc/version");
    // An empty text here would make the comparison below pass without showing anything.
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(CopyFileA("/proc/version", dir.file("version").c_str(), FALSE));
    EXPECT_EQ(ReadFileText(dir.file("version")), version);

    // Only the second half needs this folder; the /proc copy has been checked by now.
    if (access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no /dev/shm";
    // The process id keeps test processes running at the same time off each other's file.
    const std::string shm = "/dev/shm/movanto-copy-" + std::to_string(getpid());
    const std::string text = Pattern(3u << 20);
    WriteFileText(shm, text);
    const BOOL copied = CopyFileA(shm.c_str(), dir.file("across").c_str(), FALSE);
    // This file lies outside the temporary folder, so it is removed before the assertion, which
    // would leave the test on failure.
    unlink(shm.c_str());
    ASSERT_TRUE(copied);
    EXPECT_EQ(ReadFileText(dir.file("across")), text);
}
