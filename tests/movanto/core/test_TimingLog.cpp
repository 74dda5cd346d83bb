// The timing channel's FINISH lines carry the step's duration and the running average of every
// step of the same text.
#include "core/TimingLog.h"

#include "../model/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The (duration, average) of every FINISH line of `text`.
std::vector<std::pair<double, double>> Finishes(const std::string& log, const std::string& text) {
    std::vector<std::pair<double, double>> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(text + " FINISH ");
        if (at == std::string::npos)
            continue;
        double ms = 0, average = 0;
        if (std::sscanf(line.c_str() + at + text.size(), " FINISH %lf ms (average %lf ms)", &ms, &average) ==
            2)
            out.push_back({ms, average});
    }
    return out;
}

TEST(TimingLog, FinishLinesCarryTheDurationAndTheRunningAverage) {
    modeltest::TraceLogCapture log;
    timinglog::ResetAverages();
    for (int i = 0; i < 3; ++i) {
        timinglog::Step step("step %d", 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (i + 1)));
    }
    { timinglog::Step other("another step"); }
    ASSERT_TRUE(log.Has("another step FINISH"));
    EXPECT_TRUE(log.Has("step 7 START"));
    const auto f = Finishes(log.Text(), "step 7");
    ASSERT_EQ(f.size(), 3u) << log.Text();
    double total = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        total += f[i].first;
        EXPECT_GE(f[i].first, 2.0 * double(i + 1) - 0.01);
        // The line shows two decimals: the average of the shown durations within rounding.
        EXPECT_NEAR(f[i].second, total / double(i + 1), 0.01) << i;
    }
    // Another text keeps its own average.
    const auto o = Finishes(log.Text(), "another step");
    ASSERT_EQ(o.size(), 1u);
    EXPECT_DOUBLE_EQ(o[0].first, o[0].second);
}

TEST(TimingLog, NothingIsWrittenWhileTheLogIsOff) {
    modeltest::TraceLogCapture log;
    GetGlobalLogger()->SetLevel(0);
    EXPECT_FALSE(timinglog::IsEnabled());
    { timinglog::Step step("silent step"); }
    GetGlobalLogger()->SetLevel(1);
    { timinglog::Step step("heard step"); }
    ASSERT_TRUE(log.Has("heard step FINISH"));
    EXPECT_EQ(log.Text().find("silent step"), std::string::npos);
}

} // namespace
