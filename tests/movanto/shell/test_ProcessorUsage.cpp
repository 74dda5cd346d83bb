/*
 * Burns processor time between two readings and expects percentages, then expects -1 from a closed
 * meter.
 */
#include "shell/ProcessorUsage.h"

#include <gtest/gtest.h>

TEST(ProcessorUsage, PercentBetweenReadingsAndClosedMeter) {
    CProcessorUsage meter;
    ASSERT_TRUE(meter.IsOpen());
    // Volatile keeps the loop from being optimised away.
    volatile double sink = 0;
    for (int i = 0; i < 2000000; ++i)
        sink = sink + i * 0.5;
    const double usage = meter.GetUsage();
    EXPECT_GE(usage, 0.0);
    EXPECT_LE(usage, 100.0);
    const double load = GetProcessorLoad();
    EXPECT_GE(load, 0.0);
    EXPECT_LE(load, 100.0);
    meter.Close();
    EXPECT_EQ(meter.GetUsage(), -1.0);
}
