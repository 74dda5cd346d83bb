/*
 * Checks that idle tasks run while no registered blocker reports work, with a global flag as the
 * blocker's answer and a counter as the task.
 */
#include "shell/IdleGate.h"

#include <gtest/gtest.h>

namespace {
bool g_busy = false;
int g_runs = 0;
} // namespace

TEST(IdleGate, IdleWorkWaitsWhileAnySubsystemIsBusy) {
    g_runs = 0;
    const int blocker = AddIdleBlocker([] { return g_busy; });
    const int task = AddIdleTask([] { ++g_runs; });
    EXPECT_EQ(AddIdleBlocker(nullptr), 0);
    g_busy = true;
    EXPECT_FALSE(RunIdleWork());
    EXPECT_EQ(g_runs, 0);
    g_busy = false;
    EXPECT_TRUE(RunIdleWork());
    EXPECT_EQ(g_runs, 1);
    RemoveIdleTask(task);
    g_busy = true;
    // The flag is still true here, so idle work being allowed again shows that the blocker is
    // gone.
    RemoveIdleBlocker(blocker);
    EXPECT_TRUE(IsIdleWorkAllowed());
    EXPECT_TRUE(RunIdleWork());
    EXPECT_EQ(g_runs, 1);
    g_busy = false;
}
