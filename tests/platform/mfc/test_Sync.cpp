#include <afx.h>
#include <afxmt.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The calling thread's voluntary context switches: each sleep of a wait is one.
long VoluntarySwitches() {
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

TEST(CCriticalSectionTest, RecursiveAndExclusive) {
    CCriticalSection cs;
    {
        CSingleLock lock(&cs, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        CSingleLock again(&cs, TRUE); // recursive in the same thread
        EXPECT_TRUE(again.IsLocked());
        std::atomic<int> gotIt{-1};
        std::thread other([&] { gotIt = cs.Lock(0) ? 1 : 0; });
        other.join();
        EXPECT_EQ(gotIt, 0);
    }
    std::atomic<int> gotIt{-1};
    std::thread other([&] {
        gotIt = cs.Lock(0) ? 1 : 0;
        if (gotIt)
            cs.Unlock();
    });
    other.join();
    EXPECT_EQ(gotIt, 1);
    // A limited wait succeeds once the holder leaves within the time; it sleeps until then (a few
    // context switches, not one per millisecond of a poll).
    std::atomic<bool> held{false};
    std::thread holder([&] {
        cs.Lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cs.Unlock();
    });
    while (!held)
        std::this_thread::yield();
    const long before = VoluntarySwitches();
    ASSERT_GE(before, 0);
    EXPECT_TRUE(cs.Lock(5000));
    EXPECT_LT(VoluntarySwitches() - before, 20);
    cs.Unlock();
    holder.join();
    // One whose time runs out fails with WAIT_TIMEOUT and leaves the section free for the next.
    std::atomic<bool> release{false};
    held = false;
    std::thread keeper([&] {
        cs.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        cs.Unlock();
    });
    while (!held)
        std::this_thread::yield();
    SetLastError(0);
    EXPECT_FALSE(cs.Lock(20));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WAIT_TIMEOUT));
    release = true;
    keeper.join();
    EXPECT_TRUE(cs.Lock(0));
    cs.Unlock();
}

TEST(CEventTest, AutoResetWakesOnce) {
    CEvent event; // auto-reset, not signalled
    CSingleLock lock(&event);
    EXPECT_FALSE(lock.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(lock.Lock(0));
    lock.Unlock();
    EXPECT_FALSE(lock.Lock(0)); // reset by the first wait
    CEvent manual(TRUE, TRUE);
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(0));
}

TEST(CMutexTest, OwnedByOneThread) {
    CMutex mutex(TRUE);
    std::atomic<int> gotIt{-1};
    std::thread other([&] { gotIt = mutex.Lock(0) ? 1 : 0; });
    other.join();
    EXPECT_EQ(gotIt, 0);
    EXPECT_TRUE(mutex.Unlock());
    std::thread again([&] {
        gotIt = mutex.Lock(1000) ? 1 : 0;
        if (gotIt)
            mutex.Unlock();
    });
    again.join();
    EXPECT_EQ(gotIt, 1);
}

TEST(CSemaphoreTest, Counts) {
    CSemaphore sem(1, 2);
    EXPECT_TRUE(sem.Lock(0));
    EXPECT_FALSE(sem.Lock(0));
    LONG previous = -1;
    EXPECT_TRUE(sem.Unlock(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(sem.Unlock(1, nullptr)); // over the maximum
}

} // namespace
