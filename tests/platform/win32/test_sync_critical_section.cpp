/*
 * Checks who owns a critical section, how often it was entered and when other threads may get in,
 * for plain, tried and time-limited entry. The tests read the section's own fields as well as the
 * calls' results: LockCount is -1 when free, RecursionCount counts the owner's entries, and
 * OwningThread holds its thread id. Threads are steered by atomic step counters, so the checks
 * that depend on a held section run while it is held.
 */
#include <windows.h>
#include "win32/section_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// OwningThread stores the thread id widened to a handle's type, so the id is converted the same
// way for comparison.
HANDLE SelfId() {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
}

// Ties the section's life to a scope. Threads that use it must be joined before the scope ends,
// since the destructor deletes it.
struct Section {
    CRITICAL_SECTION cs;
    Section() { InitializeCriticalSection(&cs); }
    ~Section() { DeleteCriticalSection(&cs); }
};

} // namespace

TEST(SyncCriticalSection, RecursiveEntryKeepsOwnerAndCount) {
    Section s;
    EXPECT_EQ(s.cs.OwningThread, nullptr);
    EXPECT_EQ(s.cs.LockCount, -1);
    EnterCriticalSection(&s.cs);
    EnterCriticalSection(&s.cs);
    // A try by the owner succeeds and counts as an entry, so three leaves are needed to free the
    // section.
    EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
    EXPECT_EQ(s.cs.OwningThread, SelfId());
    EXPECT_EQ(s.cs.RecursionCount, 3);
    LeaveCriticalSection(&s.cs);
    LeaveCriticalSection(&s.cs);
    EXPECT_EQ(s.cs.RecursionCount, 1);
    LeaveCriticalSection(&s.cs);
    EXPECT_EQ(s.cs.OwningThread, nullptr);
    EXPECT_EQ(s.cs.RecursionCount, 0);
    EXPECT_EQ(s.cs.LockCount, -1);
}

TEST(SyncCriticalSection, OtherThreadsWaitUntilTheLastLeave) {
    Section s;
    EnterCriticalSection(&s.cs);
    EnterCriticalSection(&s.cs);
    std::atomic<int> state{0};
    std::thread other([&] {
        EXPECT_FALSE(TryEnterCriticalSection(&s.cs));
        state = 1;
        EnterCriticalSection(&s.cs);
        state = 2;
        EXPECT_EQ(s.cs.RecursionCount, 1);
        LeaveCriticalSection(&s.cs);
    });
    // Waits until the other thread's try has failed, so that the try surely ran while the section
    // was held.
    while (state == 0)
        Sleep(1);
    LeaveCriticalSection(&s.cs);
    // Gives the other thread time to enter wrongly after the first leave; state would then already
    // be 2.
    Sleep(30);
    EXPECT_EQ(state, 1) << "one Leave of two must not release the section";
    LeaveCriticalSection(&s.cs);
    other.join();
    EXPECT_EQ(state, 2);
}

TEST(SyncCriticalSection, LeaveByANonOwnerDoesNotReleaseIt) {
    Section s;
    EnterCriticalSection(&s.cs);
    // Joined at once, so the owner's checks run after the stray leave and the failed try.
    std::thread([&] {
        LeaveCriticalSection(&s.cs);
        EXPECT_FALSE(TryEnterCriticalSection(&s.cs));
    }).join();
    EXPECT_EQ(s.cs.OwningThread, SelfId());
    LeaveCriticalSection(&s.cs);
}

TEST(SyncCriticalSection, ProtectsACounterAcrossThreadsWithNesting) {
    Section s;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&s.cs, 4000));
    // Deliberately not atomic: if the inner leave released the section, or two threads were inside
    // together, increments could be lost and the total fall short of 160000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&s.cs);
                EnterCriticalSection(&s.cs); // nested, as list code inside a guard does
                ++counter;
                LeaveCriticalSection(&s.cs);
                LeaveCriticalSection(&s.cs);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_EQ(s.cs.LockCount, -1);
}

namespace {

// The calling thread's voluntary context switches: each sleep of a wait is one.
long VoluntarySwitches() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    // Matching at position 0 keeps the line for nonvoluntary switches from being taken. Without a
    // match the result is -1, which the caller asserts against.
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

} // namespace

// A limited wait sleeps until the holder leaves (a few switches, not one per millisecond of a
// poll) and enters; one whose time runs out answers WAIT_TIMEOUT and leaves the section as it
// was, so the holder's leave frees it for anyone.
TEST(SyncCriticalSection, ALimitedWaitSleepsUntilTheLeaveOrItsTime) {
    Section s;
    // At 1 the holder owns the section, at 2 it may start its last 200 ms and leave, at 3 it may
    // end. The short waits come before 2, so they cannot succeed.
    std::atomic<int> step{0};
    std::thread holder([&] {
        EnterCriticalSection(&s.cs);
        step = 1;
        while (step < 2)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        LeaveCriticalSection(&s.cs);
        while (step < 3)
            std::this_thread::yield();
    });
    while (step < 1)
        std::this_thread::yield();
    SetLastError(0);
    EXPECT_FALSE(win32::EnterCriticalSectionWithin(&s.cs, 20));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
    // One owner and nobody waiting: the wait that timed out has withdrawn its own count.
    EXPECT_EQ(s.cs.LockCount, 0);
    EXPECT_FALSE(win32::EnterCriticalSectionWithin(&s.cs, 0));
    // Taken before the holder is let go, so the whole wait is measured. Polling every millisecond
    // for 200 ms would make about 200 switches, far above the limit of 20.
    const long before = VoluntarySwitches();
    ASSERT_GE(before, 0);
    step = 2;
    EXPECT_TRUE(win32::EnterCriticalSectionWithin(&s.cs, 10000));
    EXPECT_LT(VoluntarySwitches() - before, 20);
    EXPECT_EQ(s.cs.OwningThread, SelfId());
    EXPECT_TRUE(win32::EnterCriticalSectionWithin(&s.cs, 0)); // the owner's nested entry
    EXPECT_EQ(s.cs.RecursionCount, 2);
    LeaveCriticalSection(&s.cs);
    LeaveCriticalSection(&s.cs);
    EXPECT_EQ(s.cs.LockCount, -1);
    step = 3;
    holder.join();
    EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
    LeaveCriticalSection(&s.cs);
}

// Limited waits of every length among plain entries keep the section exclusive, and every wait
// that gives up leaves no trace: at the end the section is free.
TEST(SyncCriticalSection, LimitedAndPlainEntriesShareTheSection) {
    Section s;
    long counter = 0;
    std::atomic<long> entered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // From giving up at once to waiting without limit. Adding t to the index makes the
            // threads start at different limits.
            const DWORD limits[] = {0, 1, 5, INFINITE};
            for (int i = 0; i < 4000; ++i) {
                if (t % 2 == 0) {
                    EnterCriticalSection(&s.cs);
                } else if (!win32::EnterCriticalSectionWithin(&s.cs, limits[(i + t) % 4])) {
                    continue;
                }
                ++counter;
                ++entered;
                LeaveCriticalSection(&s.cs);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // The plain counter can match the atomic one only if no increment was lost. The three
    // even-numbered threads enter on every pass, which gives the lower bound of 12000.
    EXPECT_EQ(counter, entered.load());
    EXPECT_GE(entered.load(), 3 * 4000);
    EXPECT_EQ(s.cs.LockCount, -1);
    EXPECT_EQ(s.cs.OwningThread, nullptr);
}
