// The multimedia timer: periodic and one-shot callbacks, event timers, killing.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<UINT> lastId{0};
    std::atomic<bool> killInside{false};
    std::atomic<MMRESULT> killResult{999};
};

void CALLBACK Count(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* c = reinterpret_cast<Counter*>(user);
    c->lastId = id;
    if (++c->calls == 3 && c->killInside)
        c->killResult = timeKillEvent(id);
}

} // namespace

TEST(TimeMmTimer, PeriodicTimerTicksUntilKilled) {
    Counter c;
    UINT id =
        timeSetEvent(10, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    Sleep(300);
    ASSERT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
    int calls = c.calls;
    // Loose bounds: about 30 ticks are due; a loaded machine may give fewer, never a flood.
    EXPECT_GE(calls, 5);
    EXPECT_LE(calls, 32);
    EXPECT_EQ(c.lastId, id);
    Sleep(50);
    EXPECT_EQ(c.calls, calls) << "no tick after a synchronous kill";
    EXPECT_NE(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR)) << "already gone";
}

TEST(TimeMmTimer, OneShotFiresOnce) {
    Counter c;
    UINT id = timeSetEvent(20, 0, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    Sleep(150);
    EXPECT_EQ(c.calls, 1);
    EXPECT_NE(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
}

TEST(TimeMmTimer, KillFromInsideTheCallbackDoesNotDeadlock) {
    Counter c;
    c.killInside = true;
    UINT id =
        timeSetEvent(5, 1, Count, reinterpret_cast<DWORD_PTR>(&c), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    for (int i = 0; i < 200 && c.killResult == 999u; ++i)
        Sleep(5);
    EXPECT_EQ(c.killResult, static_cast<MMRESULT>(TIMERR_NOERROR));
    Sleep(40);
    EXPECT_EQ(c.calls, 3);
}

TEST(TimeMmTimer, EventTimersSetAndPulse) {
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    UINT id =
        timeSetEvent(10, 1, reinterpret_cast<LPTIMECALLBACK>(ev), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
    ASSERT_NE(id, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(ev, 2000), WAIT_OBJECT_0);
    timeKillEvent(id);

    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    id = timeSetEvent(10, 1, reinterpret_cast<LPTIMECALLBACK>(manual), 0,
                      TIME_PERIODIC | TIME_CALLBACK_EVENT_PULSE);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(manual, 2000), WAIT_OBJECT_0) << "a waiter is released by the pulse";
    timeKillEvent(id);
    Sleep(20);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a pulse leaves it reset";
    CloseHandle(ev);
    CloseHandle(manual);
}

TEST(TimeMmTimer, BadRequestsAreRefused) {
    Counter c;
    EXPECT_EQ(timeSetEvent(0, 1, Count, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, Count, 0, TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE), 0u);
    EXPECT_NE(timeKillEvent(0), static_cast<MMRESULT>(TIMERR_NOERROR));
    TIMECAPS caps{};
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, 1000u);
    EXPECT_NE(timeGetDevCaps(&caps, 2), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

namespace {

struct Feeder {
    std::atomic<int> ticks{0};
    HANDLE enough = nullptr; // set after a few ticks
};

void CALLBACK FeederTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* f = reinterpret_cast<Feeder*>(user);
    if (++f->ticks == 5)
        SetEvent(f->enough);
}

// Blocks the shared timer thread until the feeder has ticked.
void CALLBACK WaitForFeeder(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* f = reinterpret_cast<Feeder*>(user);
    WaitForSingleObject(f->enough, 5000);
}

std::atomic<UINT> g_crashedTimer{0};
void CALLBACK Throws(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    ++*reinterpret_cast<std::atomic<int>*>(user);
    throw std::runtime_error("callback failure");
}

} // namespace

// A 2 ms periodic timer (the audio feeder) has a thread of its own: a callback that blocks the
// shared timer thread does not hold it up.
TEST(TimeMmTimer, FastPeriodicTimerRunsBesideABlockedCallback) {
    Feeder f;
    f.enough = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    UINT blocker = timeSetEvent(1000, 1, WaitForFeeder, reinterpret_cast<DWORD_PTR>(&f), TIME_ONESHOT);
    ASSERT_NE(blocker, 0u);
    Sleep(1100); // the shared thread now waits inside WaitForFeeder
    UINT feeder = timeSetEvent(2, 1, FeederTick, reinterpret_cast<DWORD_PTR>(&f),
                               TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(feeder, 0u);
    EXPECT_EQ(WaitForSingleObject(f.enough, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(timeKillEvent(feeder), static_cast<MMRESULT>(TIMERR_NOERROR));
    const int ticks = f.ticks;
    Sleep(20);
    EXPECT_EQ(f.ticks, ticks) << "no tick after a synchronous kill of an own-thread timer";
    CloseHandle(f.enough);
}

namespace {

// A 2 ms timer whose ticks take a while, and another timer's callback that kills it.
struct SlowTicks {
    std::atomic<bool> inside{false};
    std::atomic<int> ticks{0};
    std::atomic<UINT> id{0};
    std::atomic<int> seenInsideAfterKill{-1};
};

void CALLBACK SlowTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<SlowTicks*>(user);
    s->inside = true;
    Sleep(3);
    ++s->ticks;
    s->inside = false;
}

void CALLBACK KillTheSlowOne(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<SlowTicks*>(user);
    timeKillEvent(s->id);
    s->seenInsideAfterKill = s->inside ? 1 : 0;
}

} // namespace

// A synchronous kill made in another timer's callback (the video clock stopped from the feeder)
// waits for the running tick like a kill from any other thread.
TEST(TimeMmTimer, ASynchronousKillFromAnotherTimersCallbackWaitsForTheTick) {
    for (int round = 0; round < 20; ++round) {
        SlowTicks s;
        s.id = timeSetEvent(2, 1, SlowTick, reinterpret_cast<DWORD_PTR>(&s),
                            TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
        ASSERT_NE(s.id, 0u);
        ASSERT_NE(
            timeSetEvent(7 + round % 5, 1, KillTheSlowOne, reinterpret_cast<DWORD_PTR>(&s), TIME_ONESHOT),
            0u);
        for (int i = 0; i < 400 && s.seenInsideAfterKill < 0; ++i)
            Sleep(5);
        ASSERT_EQ(s.seenInsideAfterKill, 0) << "round " << round;
        const int ticks = s.ticks;
        Sleep(10);
        EXPECT_EQ(s.ticks, ticks) << "round " << round;
    }
}

// A callback that throws is handed to the crash hook once and not called again.
TEST(TimeMmTimer, ThrowingCallbackGoesToTheCrashHook) {
    auto previous = win32::SetTimerCrashHook([](UINT id) { g_crashedTimer = id; });
    for (const UINT delay : {2u, 10u}) { // an own-thread timer and a shared one
        g_crashedTimer = 0;
        std::atomic<int> calls{0};
        UINT id = timeSetEvent(delay, 1, Throws, reinterpret_cast<DWORD_PTR>(&calls), TIME_PERIODIC);
        ASSERT_NE(id, 0u);
        for (int i = 0; i < 500 && g_crashedTimer == 0; ++i)
            Sleep(10);
        EXPECT_EQ(g_crashedTimer, id);
        Sleep(50);
        EXPECT_EQ(calls, 1);
        EXPECT_NE(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR)) << "the timer went";
    }
    win32::SetTimerCrashHook(previous);
}
