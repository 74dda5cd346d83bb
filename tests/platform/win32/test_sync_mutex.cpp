// Mutexes: ownership, recursion, abandonment; named mutexes across processes.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Checks Win32 mutexes between threads, between handles that share a name, and between processes.
// Since an owner's own wait succeeds at once, exclusion is tested by asking from another thread or
// process. The process tests fork a child that takes the mutex by name; where the two must
// overlap, the child writes a byte to a pipe once it holds the lock, and the parent reads it
// before going on. The child's verdict comes back as its exit status, with 0 for success.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h)
            CloseHandle(h);
    }
    // Lets a Handle stand where a call or a HANDLE array wants the raw value. Ownership stays
    // here, so such an array must not outlive the Handle.
    operator HANDLE() const { return h; }
};

// Process id and tick count keep test runs at the same time from meeting on one name. Two calls
// with the same base in the same tick give equal names, so each test has its own base.
std::string UniqueName(const char* base) {
    return std::string("Movanto\\") + base + "~" + std::to_string(getpid()) + "-" +
           std::to_string(GetTickCount64());
}

// Runs body in a child process and answers its exit status (the child never returns).
template <typename F> pid_t Fork(F body) {
    // Unwritten stdio text would be copied into the child by fork and could be printed twice. The
    // child leaves through _exit, so it runs no exit handlers and none of the remaining tests.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

// Waits for the child to end and reaps it. Death by a signal gives -1, which no exit status (0 to
// 255) can equal.
int ExitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SyncMutex, OwnerReentersOthersWaitAndReleaseChecksTheOwner) {
    // Created owned, so the count is 1 and the wait below makes it 2. The first release leaves 1
    // and other threads still time out; the second frees it and a third is refused.
    Handle m(CreateMutexA(nullptr, TRUE, nullptr));
    ASSERT_TRUE(m.h);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "recursive for the owner";
    std::atomic<DWORD> seen{0};
    std::thread other([&] {
        seen = WaitForSingleObject(m, 0);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    });
    other.join();
    EXPECT_EQ(seen, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread stillOwned([&] { seen = WaitForSingleObject(m, 0); });
    stillOwned.join();
    EXPECT_EQ(seen, static_cast<DWORD>(WAIT_TIMEOUT)) << "taken twice, released once";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    std::thread taker([&] {
        seen = WaitForSingleObject(m, 1000);
        ReleaseMutex(m);
    });
    taker.join();
    EXPECT_EQ(seen, WAIT_OBJECT_0);
}

TEST(SyncMutex, AThreadEndingWhileOwningAbandonsIt) {
    Handle m(CreateMutexA(nullptr, FALSE, nullptr));
    // The thread returns without a release, and join makes sure it has ended before the next wait.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED_0) << "the next owner learns it";
    EXPECT_TRUE(ReleaseMutex(m)) << "and owns it";
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "told only once";
    ReleaseMutex(m);
}

TEST(SyncMutex, WaitMultipleReportsTheAbandonedIndex) {
    // Manual-reset and already set, so only the mutex decides the result of the wait-all: its
    // index 1 is added to WAIT_ABANDONED_0.
    Handle ev(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    Handle m(CreateMutexA(nullptr, FALSE, nullptr));
    std::thread([&] { WaitForSingleObject(m, 0); }).join();
    HANDLE hs[2] = {ev, m};
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 1000), WAIT_ABANDONED_0 + 1);
    ReleaseMutex(m);
}

TEST(SyncMutex, NamedMutexOpensTheSameObject) {
    const std::string name = UniqueName("Same");
    Handle a(CreateMutexA(nullptr, TRUE, name.c_str()));
    ASSERT_TRUE(a.h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Asking for initial ownership has no effect on an existing mutex. Had it counted, the owner
    // would need two releases, and the release through a below would succeed.
    Handle b(CreateMutexA(nullptr, TRUE, name.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    Handle c(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()));
    ASSERT_TRUE(c.h);
    std::atomic<DWORD> seen{0};
    std::thread([&] { seen = WaitForSingleObject(c, 20); }).join();
    EXPECT_EQ(seen, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseMutex(b)) << "any handle of the owner releases it";
    EXPECT_FALSE(ReleaseMutex(a)) << "the second create did not take it";
    std::thread([&] {
        seen = WaitForSingleObject(c, 1000);
        ReleaseMutex(c);
    }).join();
    EXPECT_EQ(seen, WAIT_OBJECT_0);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, (name + "-none").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SyncMutex, NamesWithAnyCharactersAndLongNamesWork) {
    const std::string odd = UniqueName("a/b\\c~d e:f*?<>|\"%");
    // Longer than MAX_PATH and than a usual file name may be.
    const std::string longName = UniqueName(std::string(600, 'x').c_str());
    for (const std::string& name : {odd, longName}) {
        Handle m(CreateMutexA(nullptr, FALSE, name.c_str()));
        ASSERT_TRUE(m.h) << name;
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
    }
    // Two long names that differ only at the end are two mutexes.
    Handle x(CreateMutexA(nullptr, TRUE, (longName + "1").c_str()));
    Handle y(CreateMutexA(nullptr, TRUE, (longName + "2").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    ReleaseMutex(x);
    ReleaseMutex(y);
}

TEST(SyncMutex, NamedMutexIsExclusiveAcrossProcesses) {
    const std::string name = UniqueName("Cross");
    int pipeToParent[2], pipeToChild[2];
    ASSERT_EQ(pipe(pipeToParent), 0);
    ASSERT_EQ(pipe(pipeToChild), 0);
    // Exit status 10 means the mutex was not obtained, 11 that a pipe failed, 12 that the release
    // was refused.
    pid_t child = Fork([&] {
        HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
        if (!m || WaitForSingleObject(m, 0) != WAIT_OBJECT_0)
            return 10;
        char c = 'L';
        if (write(pipeToParent[1], &c, 1) != 1 || read(pipeToChild[0], &c, 1) != 1)
            return 11;
        return ReleaseMutex(m) ? 0 : 12;
    });
    char c = 0;
    ASSERT_EQ(read(pipeToParent[0], &c, 1), 1);
    Handle m(CreateMutexA(nullptr, TRUE, name.c_str()));
    ASSERT_TRUE(m.h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // A timeout also shows that the create above gave no ownership, since an owner's wait would
    // succeed.
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "held by the child";
    EXPECT_EQ(WaitForSingleObject(m, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_EQ(write(pipeToChild[1], "R", 1), 1);
    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0) << "released by the child";
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(ExitStatus(child), 0);
    for (int fd : {pipeToParent[0], pipeToParent[1], pipeToChild[0], pipeToChild[1]})
        close(fd);
}

TEST(SyncMutex, AProcessEndingWhileOwningLeavesItAbandoned) {
    const std::string name = UniqueName("Dies");
    Handle m(CreateMutexA(nullptr, FALSE, name.c_str()));
    ASSERT_TRUE(m.h);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = Fork([&] {
        HANDLE cm = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        if (!cm || WaitForSingleObject(cm, 0) != WAIT_OBJECT_0)
            return 10;
        char c = 'L';
        if (write(ready[1], &c, 1) != 1)
            return 11;
        // Keeps the child alive long enough for the parent's zero-time wait to find the mutex
        // held; its end then falls into the 5000 ms wait.
        Sleep(150);
        return 0; // ends without releasing
    });
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // Waiting together with an event exercises the multi-object path as well.
    Handle never(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE hs[2] = {never, m};
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The child is reaped only afterwards, so its end must be noticed without waitpid having run.
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 5000), WAIT_ABANDONED_0 + 1);
    EXPECT_EQ(ExitStatus(child), 0);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
    close(ready[0]);
    close(ready[1]);
}

TEST(SyncMutex, AThreadEndingWhileOwningANamedMutexAbandonsIt) {
    const std::string name = UniqueName("ThreadDies");
    Handle m(CreateMutexA(nullptr, FALSE, name.c_str()));
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));
}

TEST(SyncMutex, NameOfAMutexNobodyHoldsOpenIsNewAgain) {
    const std::string name = UniqueName("Stale");
    pid_t child = Fork([&] {
        HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
        return m ? 0 : 1; // ends holding it, leaving its file behind
    });
    ASSERT_EQ(ExitStatus(child), 0);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr) << "no process has it open";
    Handle m(CreateMutexA(nullptr, TRUE, name.c_str()));
    ASSERT_TRUE(m.h);
    // Success rather than ERROR_ALREADY_EXISTS shows a fresh mutex, and the release below that the
    // initial ownership was granted despite the earlier holder.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(ReleaseMutex(m));
}
