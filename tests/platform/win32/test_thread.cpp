// CreateThread and thread handles, priorities, _beginthreadex, TLS slots.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

// Checks threads made by CreateThread and _beginthreadex: their handles, exit codes, suspension,
// priorities, ids and TLS slots. The start functions get a record that lives on the test's stack,
// so a test must see its thread finish with that record before it returns. An event used as a gate
// holds a thread in a known state while the test asks about it. The last test keeps one thread
// alive through several priority changes and has it report what the kernel applied.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h)
            CloseHandle(h);
    }
    operator HANDLE() const { return h; }
};

// Filled by the start functions and read by the test, from different threads, hence the atomics.
// The gate is borrowed: the test closes it, and null means run straight through. It must be set
// before the thread is created.
struct Shared {
    std::atomic<int> runs{0};
    std::atomic<DWORD> id{0};
    HANDLE gate = nullptr;
};

DWORD WINAPI CountAndReturn(LPVOID p) {
    auto* s = static_cast<Shared*>(p);
    s->id = GetCurrentThreadId();
    ++s->runs;
    // The limit lets the thread end even if a failed test leaves the gate shut.
    if (s->gate)
        WaitForSingleObject(s->gate, 5000);
    return 42;
}

// Counts its run once the gate opens: the thread is done with the gate and the shared record.
DWORD WINAPI PassGateAndCount(LPVOID p) {
    auto* s = static_cast<Shared*>(p);
    WaitForSingleObject(s->gate, 5000);
    ++s->runs;
    return 42;
}

DWORD WINAPI ExitEarly(LPVOID p) {
    struct Mark {
        std::atomic<int>* runs;
        ~Mark() { ++*runs; } // destructors run as ExitThread unwinds
    } mark{&static_cast<Shared*>(p)->runs};
    // Does not return, so no return statement follows; 7 becomes the exit code.
    ExitThread(7);
}

unsigned __stdcall CrtStart(void* p) {
    ++static_cast<Shared*>(p)->runs;
    return 5;
}

} // namespace

TEST(Thread, HandleIsSignalledWhenItEndsAndKeepsTheExitCode) {
    Shared s;
    Handle gate(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    s.gate = gate;
    DWORD id = 0;
    Handle t(CreateThread(nullptr, 0, CountAndReturn, &s, 0, &id));
    ASSERT_TRUE(t.h);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(t), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    // The closed gate keeps the thread inside its function, so STILL_ACTIVE is certain here and
    // not a matter of timing.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(t, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(s.id, id);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "stays signalled";
}

TEST(Thread, SuspendedThreadStartsOnResume) {
    Shared s;
    Handle t(CreateThread(nullptr, 0, CountAndReturn, &s, CREATE_SUSPENDED, nullptr));
    ASSERT_TRUE(t.h);
    // SuspendThread and ResumeThread answer the count before the call. Created suspended is 1,
    // this makes it 2, the first resume brings it back to 1 and the second to 0, when the thread
    // starts.
    EXPECT_EQ(SuspendThread(t), 1u) << "a thread not yet started may be suspended further";
    Sleep(30);
    EXPECT_EQ(s.runs, 0);
    EXPECT_EQ(ResumeThread(t), 2u);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(s.runs, 1);
    // The thread has ended; there is nothing left to resume, and the count stays 0.
    EXPECT_EQ(ResumeThread(t), 0u);
}

TEST(Thread, ExitThreadUnwindsAndSetsTheCode) {
    Shared s;
    Handle t(CreateThread(nullptr, 0, ExitEarly, &s, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    // The count is raised only by the destructor of a local in the start function, so 1 proves
    // that the stack was unwound.
    EXPECT_EQ(s.runs, 1);
}

TEST(Thread, WaitAllOnSeveralThreads) {
    Shared s;
    std::vector<HANDLE> threads;
    for (int i = 0; i < 10; ++i)
        threads.push_back(CreateThread(nullptr, 0, CountAndReturn, &s, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(10, threads.data(), TRUE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(s.runs, 10);
    for (HANDLE h : threads)
        CloseHandle(h);
}

TEST(Thread, HandleMayBeClosedWhileItRuns) {
    Shared s;
    Handle gate(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    s.gate = gate;
    // With the handle closed there is nothing to wait on, so the end is read from the count. This
    // start function raises it as its last use of the record and the gate, both of which go away
    // when the test returns.
    HANDLE t = CreateThread(nullptr, 0, PassGateAndCount, &s, 0, nullptr);
    ASSERT_TRUE(CloseHandle(t));
    SetEvent(gate);
    // Polls up to 500 times with 2 ms between, so a thread that does not run fails the test
    // instead of hanging it.
    for (int i = 0; i < 500 && s.runs == 0; ++i)
        Sleep(2);
    EXPECT_EQ(s.runs, 1);
}

TEST(Thread, TerminateIsRefusedAndPrioritiesAreRemembered) {
    Shared s;
    Handle gate(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    s.gate = gate;
    Handle t(CreateThread(nullptr, 0, CountAndReturn, &s, 0, nullptr));
    EXPECT_FALSE(TerminateThread(t, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
    // 9 is not one of the defined priority levels.
    EXPECT_FALSE(SetThreadPriority(t, 9));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    // Later tests run on this same thread, so its priority is put back.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    SetEvent(gate);
    // The thread still uses the record and the gate, so it must be done before they leave scope.
    WaitForSingleObject(t, 5000);
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
    DWORD code;
    EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(Thread, BeginThreadExIsAThinWrapper) {
    Shared s;
    unsigned id = 0;
    // Returns the handle as an integer, 0 on failure; the caller owns it and closes it like one
    // from CreateThread.
    uintptr_t h = _beginthreadex(nullptr, 0, CrtStart, &s, 0, &id);
    ASSERT_NE(h, 0u);
    EXPECT_NE(id, 0u);
    HANDLE t = reinterpret_cast<HANDLE>(h);
    ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(s.runs, 1);
    CloseHandle(t);
}

TEST(Thread, IdsAreDistinctPerThread) {
    DWORD mine = GetCurrentThreadId();
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(ThreadTls, ValuesArePerThreadAndForgottenWhenTheSlotIsFreed) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1, theirs = 2;
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    std::thread([&] {
        EXPECT_EQ(TlsGetValue(slot), nullptr);
        // Null is a legal stored value, so the error code separates an unset slot from the invalid
        // one tested further down.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        TlsSetValue(slot, &theirs);
        EXPECT_EQ(TlsGetValue(slot), &theirs);
    }).join();
    EXPECT_EQ(TlsGetValue(slot), &mine);
    ASSERT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DWORD again = TlsAlloc();
    // Getting the same index back matters for the next check: the pointer stored before the free
    // must not show up again.
    ASSERT_EQ(again, slot) << "the lowest free slot";
    EXPECT_EQ(TlsGetValue(again), nullptr) << "a new slot starts empty";
    TlsFree(again);
    // Slots count from 0, so this index is one past the last.
    EXPECT_FALSE(TlsSetValue(TLS_MAXIMUM_SLOTS, &mine));
}

TEST(ThreadTls, AllocationStopsAtTheSlotLimit) {
    std::vector<DWORD> slots;
    // The bound only stops the loop should the limit not be enforced; normally the break ends it.
    for (int i = 0; i < 2000; ++i) {
        DWORD s = TlsAlloc();
        if (s == TLS_OUT_OF_INDEXES)
            break;
        slots.push_back(s);
    }
    EXPECT_LE(slots.size(), static_cast<size_t>(TLS_MAXIMUM_SLOTS));
    // Leaves room for up to 16 slots taken elsewhere in the process.
    EXPECT_GE(slots.size(), static_cast<size_t>(TLS_MAXIMUM_SLOTS) - 16) << "all but the ones in use";
    EXPECT_EQ(TlsAlloc(), TLS_OUT_OF_INDEXES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // The slots are shared by the whole process, so later users would find none if these were
    // kept.
    for (DWORD s : slots)
        EXPECT_TRUE(TlsFree(s));
    DWORD s = TlsAlloc();
    EXPECT_NE(s, TLS_OUT_OF_INDEXES);
    TlsFree(s);
}

TEST(Thread, AForkedChildHasItsOwnThreadId) {
    // Asked before the fork, so an id remembered for this thread would be copied into the child
    // and show up as a wrong answer there.
    const DWORD parent = GetCurrentThreadId();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        DWORD child = GetCurrentThreadId();
        // Leaves through _exit so that the child does not go on to run the remaining tests.
        _exit(write(fds[1], &child, sizeof child) == sizeof child ? 0 : 1);
    }
    DWORD child = 0;
    ASSERT_EQ(read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(child, static_cast<DWORD>(pid)) << "the child's main thread id is its process id";
    EXPECT_NE(child, parent);
    close(fds[0]);
    close(fds[1]);
}

namespace {

// A thread that reports its own niceness and scheduling class each time it is woken.
struct PriorityProbe {
    // Both events are auto-reset, so each Set stands for one question or one answer and nothing
    // has to be reset between rounds.
    HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> done{false};
    std::atomic<int> nice{0};
    std::atomic<int> policy{0};
    ~PriorityProbe() {
        CloseHandle(wake);
        CloseHandle(answered);
    }
};

DWORD WINAPI ReportPriority(LPVOID p) {
    auto* probe = static_cast<PriorityProbe*>(p);
    for (;;) {
        WaitForSingleObject(probe->wake, INFINITE);
        // Looked at after each wake and before answering; the closing wake therefore gets no
        // answer.
        if (probe->done)
            return 0;
        // On Linux niceness belongs to each thread and 0 means the caller, so the thread has to
        // ask for itself.
        probe->nice = getpriority(PRIO_PROCESS, 0);
        probe->policy = sched_getscheduler(0);
        SetEvent(probe->answered);
    }
}

} // namespace

TEST(Thread, PriorityIsAppliedToTheKernelThreadAndOnlyLowered) {
    PriorityProbe probe;
    Handle t(CreateThread(nullptr, 0, ReportPriority, &probe, 0, nullptr));
    // The new thread inherits the niceness of this one, which need not be 0 when the tests run
    // under nice.
    const int base = getpriority(PRIO_PROCESS, 0);
    // Returns once the thread has stored new figures, so what is read afterwards belongs to the
    // priority set just before.
    auto ask = [&] {
        SetEvent(probe.wake);
        return WaitForSingleObject(probe.answered, INFINITE) == WAIT_OBJECT_0;
    };
    struct Step {
        int priority;
        int leastNice;
        int policy;
    };
    // Normal again after below normal keeps the thread low; idle is the idle class.
    const Step steps[] = {
        {THREAD_PRIORITY_NORMAL, base, SCHED_OTHER},
        {THREAD_PRIORITY_BELOW_NORMAL, std::max(base, 5), SCHED_OTHER},
        {THREAD_PRIORITY_NORMAL, std::max(base, 5), SCHED_OTHER},
        {THREAD_PRIORITY_IDLE, std::max(base, 19), SCHED_IDLE},
        {THREAD_PRIORITY_HIGHEST, std::max(base, 19), SCHED_IDLE},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(SetThreadPriority(t, s.priority));
        EXPECT_EQ(GetThreadPriority(t), s.priority) << "the value asked for is answered";
        ASSERT_TRUE(ask());
        EXPECT_GE(probe.nice.load(), s.leastNice) << s.priority;
        EXPECT_EQ(probe.policy.load(), s.policy) << s.priority;
    }
    // Set before the wake, so the thread finds it when it looks.
    probe.done = true;
    SetEvent(probe.wake);
    // The thread must have ended before the probe's destructor closes the events it waits on.
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
}
