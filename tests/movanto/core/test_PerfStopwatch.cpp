#include "core/PerfStopwatch.h"

#include <gtest/gtest.h>

TEST(PerfStopwatch, StopWithoutRunOrDisabledRecordsNothing) {
    CPerfStopwatch w("a name longer than twenty characters");
    EXPECT_STREQ(w.GetName(), "a name longer than t");
    EXPECT_EQ(w.Stop(), -1.0);
    w.SetEnabled(false);
    w.Start();
    EXPECT_EQ(w.Stop(), -1.0);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.m_samples, 0);
    EXPECT_EQ(w.m_runs, 1);
    EXPECT_EQ(w.GetAverage(), 0.0);
    EXPECT_EQ(w.GetMax(), 0.0);
}

TEST(PerfStopwatch, StatisticsAndAccumulation) {
    CPerfStopwatch w("FrameExportTotal");
    for (int i = 0; i < 3; ++i) {
        w.Start();
        EXPECT_TRUE(w.IsRunning());
        EXPECT_GE(w.Stop(), 0.0);
    }
    EXPECT_EQ(w.m_samples, 3);
    EXPECT_LE(w.GetMin(), w.GetAverage());
    EXPECT_LE(w.GetAverage(), w.GetMax());
    EXPECT_NEAR(w.GetAverage() * 3, w.m_sum, 1e-9);

    // Runs while accumulating add to one sample; an empty accumulation records a 0.
    w.Reset();
    EXPECT_EQ(w.m_samples, 0);
    w.BeginAccumulate();
    w.Start();
    w.Stop();
    w.Start();
    w.Stop();
    EXPECT_EQ(w.m_samples, 0);
    w.EndAccumulate();
    EXPECT_EQ(w.m_samples, 1);
    EXPECT_EQ(w.m_runs, 2);
    w.BeginAccumulate();
    w.EndAccumulate();
    EXPECT_EQ(w.m_samples, 2);
    EXPECT_EQ(w.GetCurrent(), 0.0);
    EXPECT_EQ(w.GetMin(), 0.0);
    // Ending an accumulation that never began records nothing.
    w.EndAccumulate();
    EXPECT_EQ(w.m_samples, 2);
}
