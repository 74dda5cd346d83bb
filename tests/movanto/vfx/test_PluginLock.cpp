// The plug-in lock names its holder by source file and line and keeps other threads out.
#include "vfx/PluginLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Takes the lock twice on one thread and checks that the first place stays on record as the
// holder. One unlock then leaves it held, so a second thread waits through the 50 ms pause and
// gets in only after the second unlock. The join comes before the last check, because the thread's
// scope has to end before the lock is without a holder again.
TEST(PluginLock, RecordsTheOutermostHolderAndKeepsOtherThreadsWaiting) {
    PluginLock* lock = GetPluginLock();
    const char* file = nullptr;
    int32_t line = 0;
    EXPECT_FALSE(GetPluginLockHolder(lock, &file, &line));
    LockWithSource(lock, "Outer.cpp", 10);
    LockWithSource(lock, "Inner.cpp", 20);
    ASSERT_TRUE(GetPluginLockHolder(lock, &file, &line));
    EXPECT_STREQ(file, "Outer.cpp");
    EXPECT_EQ(line, 10);
    UnlockWithSource(lock);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        PluginLockScope scope("Other.cpp", 30);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load()) << "entered while held";
    UnlockWithSource(lock);
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(GetPluginLockHolder(lock, &file, &line));
}
