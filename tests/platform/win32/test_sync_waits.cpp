// Events, semaphores and the waits on them.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Checks events, semaphores and the single and multiple waits on them, mostly by what a later wait
// answers. A wait with time 0 serves as a probe of the state, but on an auto-reset event or a
// semaphore a successful probe also takes the signal, so the order of the probes is part of each
// test. Tests that need a blocked waiter start threads and signal them after a short sleep. The
// last part covers waits that a WaitWakeup can end beside, or without, any object.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h)
            CloseHandle(h);
    }
    operator HANDLE() const { return h; }
};

// The cast drops fractions of a millisecond, so 79.9 ms counts as 79. Lower bounds on a measured
// wait therefore stand one below the time asked for.
DWORD ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
            .count());
}

} // namespace

TEST(SyncEvent, ManualResetStaysSetAutoResetIsConsumed) {
    // The second argument chooses manual reset and the third the initial state: this one starts
    // unset and stays set once set, the next starts set and is used up by one wait.
    Handle manual(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle automatic(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    ASSERT_TRUE(manual.h && automatic.h);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0) << "initially set";
    EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SyncEvent, AutoResetWakesExactlyOneWaiterPerSet) {
    Handle ev(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            // The time limit lets a waiter that was missed end uncounted, so the test fails on the
            // count instead of hanging in join.
            if (WaitForSingleObject(ev, 3000) == WAIT_OBJECT_0)
                ++woken;
        });
    // Gives the four threads time to block; a Set with nobody waiting would only mark the event,
    // and further ones would be lost.
    Sleep(50);
    SetEvent(ev);
    Sleep(100);
    EXPECT_EQ(woken, 1);
    // Two Sets in a row must release two waiters, taking the count from 1 to 3. If a Set only
    // raised a flag, the second could fall on a flag still up and free nobody.
    SetEvent(ev);
    SetEvent(ev);
    Sleep(100);
    EXPECT_EQ(woken, 3);
    SetEvent(ev);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 4);
    EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "every Set was consumed";

    SetEvent(ev);
    SetEvent(ev); // without a waiter, a second Set adds nothing
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SyncEvent, PulseReleasesCurrentWaitersAndLeavesItReset) {
    for (BOOL manual : {TRUE, FALSE}) {
        Handle ev(CreateEventA(nullptr, manual, FALSE, nullptr));
        std::atomic<int> woken{0}, started{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                ++started;
                if (WaitForSingleObject(ev, 1000) == WAIT_OBJECT_0)
                    ++woken;
            });
        // The pulse must find all three waiting, also on a loaded machine.
        while (started < 3)
            Sleep(1);
        // started is counted just before the wait is entered, so this pause covers the gap between
        // the two.
        Sleep(100);
        ASSERT_TRUE(PulseEvent(ev));
        for (auto& t : waiters)
            t.join();
        // A pulse frees all three waiters of a manual-reset event but one of an auto-reset event.
        // The other two then run into their 1000 ms limit, which is why the second round takes
        // longer.
        EXPECT_EQ(woken, manual ? 3 : 1) << "manual=" << manual;
        EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
}

TEST(SyncEvent, NamedEventsAreSharedByNameAndKind) {
    const char* name = "Movanto\\Test~Event";
    Handle first(CreateEventA(nullptr, TRUE, FALSE, name));
    ASSERT_TRUE(first.h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Asks for auto-reset and set, the opposite of the first creation. Both wishes are ignored,
    // and the call gives another handle to the existing event with ERROR_ALREADY_EXISTS.
    Handle second(CreateEventA(nullptr, FALSE, TRUE, name));
    ASSERT_TRUE(second.h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "existing state kept";
    Handle opened(OpenEventA(EVENT_ALL_ACCESS, FALSE, name));
    ASSERT_TRUE(opened.h);
    SetEvent(opened);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // The wait through first did not use up the signal, so the event is still manual-reset
    // whichever handle is used.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "manual reset of the first creation";

    // Events and semaphores share one set of names, so a semaphore cannot take the name of a
    // living event.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 1, 1, name), nullptr) << "a name of another kind";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Movanto no such event"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SyncEvent, NameIsFreeAgainWhenAllHandlesAreClosed) {
    // A raw handle, so that the test decides when the last one is closed. The event is created set
    // and later created again unset, so a leftover object would show in the final wait.
    HANDLE h = CreateEventA(nullptr, TRUE, TRUE, "Movanto short-lived");
    CloseHandle(h);
    EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Movanto short-lived"), nullptr);
    Handle again(CreateEventA(nullptr, TRUE, FALSE, "Movanto short-lived"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(again, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SyncSemaphore, CountsAndRefusesTooManyPosts) {
    // An initial count of 3 above the maximum of 2 is refused.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Handle sem(CreateSemaphoreA(nullptr, 2, 3, nullptr));
    ASSERT_TRUE(sem.h);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Starts at a value no count can have, so the 0 expected below must have been written by the
    // call.
    LONG previous = -1;
    ASSERT_TRUE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(previous, 0);
    // The count is 2 of at most 3, so adding 2 would give 4. The call is refused as a whole and
    // the count stays 2, as the next release reports.
    EXPECT_FALSE(ReleaseSemaphore(sem, 2, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, 0) << "untouched on failure";
    ASSERT_TRUE(ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SyncWait, TimeOutsAreKept) {
    Handle ev(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_LT(ElapsedMs(start), 1000u); // no wait at all; generous for a loaded machine
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev, 80), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(ElapsedMs(start), 79u);
    // The same object twice is allowed when waiting for any one of them; a wait for all refuses
    // it.
    HANDLE both[2] = {ev, ev};
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 60), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(ElapsedMs(start), 59u);
}

TEST(SyncWait, InfiniteWaitEndsWhenSignalledFromAnotherThread) {
    Handle ev(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::thread setter([&] {
        Sleep(40);
        SetEvent(ev);
    });
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(SyncWait, WaitAnyAnswersTheLowestSignalledIndex) {
    Handle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    Handle c(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    HANDLE hs[3] = {a, b, c};
    // Both b and c are set, and the lower index 1 is answered. They are manual-reset, so they are
    // still set when a, at index 0, takes precedence below.
    EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0);
}

TEST(SyncWait, WaitAllTakesNothingUntilEverythingIsReady) {
    Handle ev(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    Handle sem(CreateSemaphoreA(nullptr, 0, 5, nullptr));
    HANDLE hs[2] = {ev, sem};
    // The event is ready but the semaphore is at 0. Taking the event early would lose its signal
    // when the wait times out.
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0) << "the auto-reset event was not consumed";
    // The probe above used up the event, so it is set again before the second wait-all.
    SetEvent(ev);
    std::thread releaser([&] {
        Sleep(40);
        ReleaseSemaphore(sem, 1, nullptr);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 3000), WAIT_OBJECT_0);
    releaser.join();
    EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "both taken together";
    EXPECT_EQ(WaitForSingleObject(sem, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SyncWait, BadArgumentsFail) {
    Handle ev(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    // The first handle is set and would satisfy the wait alone, yet the closed one makes the call
    // fail: the handles are checked before a result is given.
    HANDLE mixed[2] = {ev, closed};
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE same[2] = {ev, ev};
    EXPECT_EQ(WaitForMultipleObjects(2, same, TRUE, 0), WAIT_FAILED) << "one object twice in a wait-all";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
    // One handle more than a wait accepts. The same array with a count of exactly
    // MAXIMUM_WAIT_OBJECTS succeeds below, which fixes the limit from both sides.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, ev.h);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many.data(), FALSE, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(SyncWait, WakeupEndsAWaitWithoutAnObject) {
    Handle ev(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    win32::WaitWakeup wakeup;
    HANDLE hs[1] = {ev};
    EXPECT_EQ(win32::WaitForObjectsOrWakeup(1, hs, false, 0, &wakeup), static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread raiser([&] {
        Sleep(30);
        wakeup.Raise();
    });
    // The wakeup is reported as the index after the last object: WAIT_OBJECT_0 + 1 with one
    // object, WAIT_OBJECT_0 with none.
    EXPECT_EQ(win32::WaitForObjectsOrWakeup(1, hs, false, 3000, &wakeup), WAIT_OBJECT_0 + 1);
    raiser.join();
    EXPECT_TRUE(wakeup.IsRaised());
    EXPECT_EQ(win32::WaitForObjectsOrWakeup(0, nullptr, false, 0, &wakeup), WAIT_OBJECT_0) << "still raised";
    // A wait does not lower the wakeup, so it goes on ending waits until it is cleared.
    wakeup.Clear();
    EXPECT_EQ(win32::WaitForObjectsOrWakeup(0, nullptr, false, 10, &wakeup),
              static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(ev);
    EXPECT_EQ(win32::WaitForObjectsOrWakeup(1, hs, false, 0, &wakeup), WAIT_OBJECT_0);
}

// A wait for a wakeup alone first watches it for a moment before it sleeps: a raise at any
// moment ends it, with what the raiser wrote before seen; without one its own time is kept.
TEST(SyncWait, WakeupOnlyWaitSeesARaiseAtAnyMomentAndKeepsShortTimeOuts) {
    struct Case {
        int raiseAfterMicros; // < 0: raised before the wait starts
        int rounds;
    };
    // From raised beforehand, through raised as soon as the thread runs, to 20 ms later. The short
    // delays get the most rounds, since there the raise can fall on any step of the wait's start.
    const Case cases[] = {{-1, 20}, {0, 300}, {20, 100}, {200, 30}, {20000, 3}};
    for (const Case& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            // New for each round, as a wakeup once raised would end the next wait at once.
            win32::WaitWakeup wakeup;
            int written = 0;
            auto raise = [&] {
                written = round + 1;
                wakeup.Raise();
            };
            // Stays without a thread when the raise happens inline, hence the joinable check after
            // the wait.
            std::thread raiser;
            if (c.raiseAfterMicros < 0)
                raise();
            else
                raiser = std::thread([&] {
                    if (c.raiseAfterMicros > 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(c.raiseAfterMicros));
                    raise();
                });
            const DWORD r = win32::WaitForObjectsOrWakeup(0, nullptr, false, 5000, &wakeup);
            if (raiser.joinable())
                raiser.join();
            // Stands after the join because a failed ASSERT leaves the test, and destroying a
            // thread that is still joinable ends the program.
            ASSERT_EQ(r, WAIT_OBJECT_0) << "raise after " << c.raiseAfterMicros << " us, round " << round;
            EXPECT_EQ(written, round + 1);
        }
    }
    win32::WaitWakeup quiet;
    for (DWORD ms : {0u, 1u, 2u, 20u})
        EXPECT_EQ(win32::WaitForObjectsOrWakeup(0, nullptr, false, ms, &quiet),
                  static_cast<DWORD>(WAIT_TIMEOUT))
            << ms << " ms";
}

TEST(SyncWait, SignalObjectAndWaitHandsOver) {
    Handle go(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Handle done(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::thread worker([&] {
        if (WaitForSingleObject(go, 3000) == WAIT_OBJECT_0)
            SetEvent(done);
    });
    // Sets go and then waits for done, which only the worker sets, and only after it has seen go.
    // Success thus needs both halves of the call.
    EXPECT_EQ(SignalObjectAndWait(go, done, 3000, FALSE), WAIT_OBJECT_0);
    worker.join();
}
