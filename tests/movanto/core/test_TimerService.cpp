/*
 * Exercises the process-wide timer service with real waiting times. Timers are added and removed
 * through static calls that work only while one service object lives, and the Recorder client
 * collects the ticks under a lock for the test thread to examine. The tests therefore create the
 * service first, poll with a time limit until enough ticks have come, and remove the timer or
 * destroy the service before reading final counts.
 */
#include "core/TimerService.h"

#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

class Recorder : public CIWOXTimerObjectInterface {
public:
    void OnTimerTick(UINT timerId, double elapsedSeconds) override {
        std::lock_guard<std::mutex> g(lock);
        ids.push_back(timerId);
        elapsed.push_back(elapsedSeconds);
        // Removal happens inside the callback with the recorder's lock still held, so Count cannot
        // report this tick before removedInside is set.
        if (removeOnTick)
            removedInside = CWOXTimerObject::RemoveTimer(timerId);
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(lock);
        return ids.size();
    }

    std::mutex lock;
    std::vector<UINT> ids;
    std::vector<double> elapsed;
    bool removeOnTick = false;
    std::atomic<bool> removedInside{false};
};

} // namespace

TEST(TimerService, OnlyOneInstanceAtATime) {
    {
        CWOXTimerObject first;
        try {
            // The constructor throws, so no destructor runs for this object and the first instance
            // keeps its table, as the AddTimer call below confirms.
            CWOXTimerObject second;
            FAIL() << "a second instance must throw";
        } catch (const CWOXTextException& e) {
            EXPECT_STREQ(e.GetText(),
                         "CWOXTimerObject::CWOXTimerObject (): More than one instance requested. \n");
        }
        Recorder r;
        INT_PTR id = CWOXTimerObject::AddTimer(50, &r);
        EXPECT_GT(id, 0) << "the first instance still works";
        EXPECT_TRUE(CWOXTimerObject::RemoveTimer(static_cast<UINT>(id)));
    }
    // Succeeds only if destroying the first instance made room for another.
    CWOXTimerObject again;
}

TEST(TimerService, RefusesBadRequests) {
    Recorder r;
    EXPECT_EQ(CWOXTimerObject::AddTimer(40, &r), -1) << "no instance, no table";
    EXPECT_FALSE(CWOXTimerObject::RemoveTimer(1));
    CWOXTimerObject service;
    EXPECT_EQ(CWOXTimerObject::AddTimer(0, &r), -1);
    EXPECT_EQ(CWOXTimerObject::AddTimer(-5, &r), -1);
    EXPECT_EQ(CWOXTimerObject::AddTimer(40, nullptr), -1);
    EXPECT_FALSE(CWOXTimerObject::RemoveTimer(0));
    EXPECT_FALSE(CWOXTimerObject::RemoveTimer(987654));
}

TEST(TimerService, TicksReportTheRealTimeBetweenThem) {
    CWOXTimerObject service;
    Recorder r;
    INT_PTR id = CWOXTimerObject::AddTimer(40, &r);
    ASSERT_GT(id, 0);
    // Waits at most about two seconds for six ticks that should take 240 ms, so a slow machine
    // does not fail the test.
    for (int i = 0; i < 200 && r.Count() < 6; ++i)
        Sleep(10);
    ASSERT_TRUE(CWOXTimerObject::RemoveTimer(static_cast<UINT>(id)));
    const size_t n = r.Count();
    ASSERT_GE(n, 6u);
    double sum = 0;
    // The vectors are read without the lock, which relies on no tick arriving after RemoveTimer
    // has returned.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(r.ids[i], static_cast<UINT>(id));
        EXPECT_GT(r.elapsed[i], 0.0) << "tick " << i; // a late tick is followed by an early one
        EXPECT_LT(r.elapsed[i], 0.5) << "tick " << i;
        sum += r.elapsed[i];
    }
    EXPECT_NEAR(sum / static_cast<double>(n), 0.04, 0.02);
    Sleep(100);
    EXPECT_EQ(r.Count(), n) << "no tick after RemoveTimer";
    EXPECT_FALSE(CWOXTimerObject::RemoveTimer(static_cast<UINT>(id))) << "already removed";
}

TEST(TimerService, ClientMayRemoveItsTimerFromTheTick) {
    CWOXTimerObject service;
    Recorder r;
    r.removeOnTick = true;
    INT_PTR id = CWOXTimerObject::AddTimer(10, &r);
    ASSERT_GT(id, 0);
    for (int i = 0; i < 200 && r.Count() == 0; ++i)
        Sleep(5);
    // Six more periods of 10 ms pass, so a timer that survived its own removal would have raised
    // the count above one.
    Sleep(60);
    EXPECT_EQ(r.Count(), 1u);
    EXPECT_TRUE(r.removedInside);
}

TEST(TimerService, DestroyingTheLastInstanceStopsEveryTimer) {
    // The recorders are declared outside the block so that they outlive the service that calls
    // them.
    Recorder a, b;
    {
        CWOXTimerObject service;
        ASSERT_GT(CWOXTimerObject::AddTimer(10, &a), 0);
        ASSERT_GT(CWOXTimerObject::AddTimer(15, &b), 0);
        Sleep(60);
    }
    size_t na = a.Count(), nb = b.Count();
    EXPECT_GT(na, 0u);
    EXPECT_GT(nb, 0u);
    Sleep(60);
    EXPECT_EQ(a.Count(), na);
    EXPECT_EQ(b.Count(), nb);
    EXPECT_EQ(CWOXTimerObject::AddTimer(10, &a), -1) << "the table went with the instance";
}

TEST(TimerService, StopwatchStartsAtConstruction) {
    CWOXHighPerformanceTimer sw;
    LARGE_INTEGER f, now;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&now);
    EXPECT_DOUBLE_EQ(sw.m_secondsPerCount, 1.0 / static_cast<double>(f.QuadPart));
    EXPECT_GT(sw.m_last, 0);
    // Both readings come from the same counter, so the start value cannot lie after one taken
    // later.
    EXPECT_LE(sw.m_last, now.QuadPart);
}
