// Byte-range locks: between handles, between processes, and their effect on transfers.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {

// Exercises the Win32 byte-range lock calls on a POSIX host. The fixture opens one 100-byte file
// twice with sharing allowed, so handles a and b act as separate lock owners inside a process, and
// InChild adds a forked process as another. Tests take a range on one handle, probe it through
// another and read the last error straight after a refusal. Locks still held when a test ends go
// with the handles that TearDown closes.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

HANDLE OpenShared(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

OVERLAPPED At(DWORD offset) {
    OVERLAPPED ov{};
    ov.Offset = offset;
    return ov;
}

// Runs body in a child process and returns its exit code.
template <typename F> int InChild(F body) {
    // The child gets a copy of the parent's memory, so the body can use captured values, but a
    // test failure recorded there would not reach the parent. The result has to travel as an exit
    // code.
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10); // a child stuck on a lock fails the test instead of hanging it
        // _exit skips the exit handlers and static destructors inherited from the parent. Only the
        // low eight bits of the result survive, so bodies must return 0 to 255.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal, such as the one alarm sends, gives -1, which no exit code can
    // equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileLock : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("locked.bin");
        WriteFileText(path, std::string(100, 'a'));
        a = OpenShared(path);
        b = OpenShared(path);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        ASSERT_NE(b, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(a);
        CloseHandle(b);
    }
    // Members are destroyed after TearDown, so both handles are closed before the folder object
    // goes.
    ScopedTempDir dir;
    std::string path;
    HANDLE a = INVALID_HANDLE_VALUE, b = INVALID_HANDLE_VALUE;
};

} // namespace

TEST_F(FileLock, ExclusiveAndSharedRangesBetweenHandles) {
    ASSERT_TRUE(LockFile(a, 10, 0, 10, 0));
    // The numbers are offset low, offset high, length low, length high: bytes 15 and 16 lie inside
    // the held 10 to 19.
    EXPECT_FALSE(LockFile(b, 15, 0, 2, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(LockFile(b, 20, 0, 5, 0)); // touching, not overlapping
    // Locks are not re-entrant: the same handle is refused too.
    EXPECT_FALSE(LockFile(a, 12, 0, 1, 0));
    ASSERT_TRUE(UnlockFile(a, 10, 0, 10, 0));
    EXPECT_TRUE(LockFile(b, 15, 0, 2, 0));

    OVERLAPPED ov = At(50);
    ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &ov));
    EXPECT_TRUE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &ov)); // shared with shared
    // One byte is enough to conflict: byte 50 is covered by the shared locks of both handles.
    EXPECT_FALSE(LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
}

TEST_F(FileLock, UnlockNeedsTheExactRange) {
    ASSERT_TRUE(LockFile(a, 0, 0, 20, 0));
    // A part of a lock cannot be released: 0 to 9 lies within the held 0 to 19 but matches no
    // lock, and the full unlock below still finds its range whole.
    EXPECT_FALSE(UnlockFile(a, 0, 0, 10, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_FALSE(UnlockFile(b, 0, 0, 20, 0)); // another handle's lock
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(a, 0, 0, 20, 0));
    EXPECT_FALSE(UnlockFile(a, 0, 0, 20, 0));
}

TEST_F(FileLock, OverlappingSharedLocksOfOneHandleStaySeparate) {
    OVERLAPPED at0 = At(0), at5 = At(5);
    ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &at0));
    ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0, &at5));
    // Bytes 5 to 9 were covered by both locks and must stay held. Plain POSIX record locks would
    // merge the two ranges, and this unlock would free 5 to 9 as well.
    ASSERT_TRUE(UnlockFileEx(a, 0, 10, 0, &at0));
    // [5, 15) is still held shared.
    EXPECT_FALSE(LockFile(b, 7, 0, 1, 0));
    EXPECT_TRUE(LockFile(b, 2, 0, 1, 0));
}

TEST_F(FileLock, LockedRangesRefuseOtherHandlesTransfers) {
    ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
    char buf[4];
    DWORD n = 0;
    // The pointer of b is still at 0, so the four bytes asked for fall inside the lock.
    EXPECT_FALSE(ReadFile(b, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(ReadFile(a, buf, 4, &n, nullptr)); // the owner still reads
    SetFilePointer(b, 20, nullptr, FILE_BEGIN);
    EXPECT_TRUE(WriteFile(b, "x", 1, &n, nullptr)); // outside the range
}

TEST_F(FileLock, WholeFileLockWithAllOnesLength) {
    OVERLAPPED ov = At(0);
    ASSERT_TRUE(
        LockFileEx(a, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov));
    // The high part 3 makes the offset 3 * 4 GiB + 0xFFFFFF00, which is 256 bytes short of 16 GiB.
    EXPECT_FALSE(LockFile(b, 0xFFFFFF00u, 3, 1, 0)); // far beyond the end, still covered
    EXPECT_TRUE(UnlockFileEx(a, 0, MAXDWORD, MAXDWORD, &ov));
    EXPECT_TRUE(LockFile(b, 0, 0, 1, 0));
}

TEST_F(FileLock, WaitingLockGetsTheRangeWhenItIsReleased) {
    ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        OVERLAPPED ov = At(0);
        // Without LOCKFILE_FAIL_IMMEDIATELY the call blocks, so got stays false until the range
        // has been granted.
        got = LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK, 0, 10, 0, &ov) != FALSE;
    });
    // Gives the thread time to reach the blocking call; a lock granted too early would show in
    // got.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    UnlockFile(a, 0, 0, 10, 0);
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST_F(FileLock, LocksHoldBetweenProcesses) {
    ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
    std::string p = path;
    // Each failing step has its own exit code, so the value of rc tells which one went wrong.
    int rc = InChild([p] {
        HANDLE h = OpenShared(p);
        if (h == INVALID_HANDLE_VALUE)
            return 10;
        if (LockFile(h, 5, 0, 1, 0))
            return 11;
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            return 12;
        if (!LockFile(h, 50, 0, 1, 0))
            return 13;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // Closing the handle releases its locks for the other process.
    CloseHandle(a);
    // Reopening gives TearDown a valid handle to close, and shows that an open handle without a
    // lock does not stand in the child's way.
    a = OpenShared(path);
    rc = InChild([p] {
        HANDLE h = OpenShared(p);
        return h != INVALID_HANDLE_VALUE && LockFile(h, 5, 0, 1, 0) ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(FileLock, ArgumentChecks) {
    // The start of the range comes from the OVERLAPPED, so a null pointer leaves the call without
    // an offset.
    EXPECT_FALSE(LockFileEx(a, 0, 0, 1, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    OVERLAPPED ov = At(0);
    // The third argument is reserved and has to be zero.
    EXPECT_FALSE(LockFileEx(a, 0, 1, 1, 0, &ov));
    EXPECT_FALSE(LockFile(nullptr, 0, 0, 1, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
