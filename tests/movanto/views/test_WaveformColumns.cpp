// The waveform's level choice and its refusals of what cannot be read.
#include "views/WaveformColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveformColumns, ThePixelsWidthChoosesTheLevelTheSampleHas) {
    const struct {
        double perPixel;
        bool first, second;
        int32_t level;
    } cases[] = {{1.0, true, true, 0},     {127.9, true, true, 0},   {128.0, true, true, 1},
                 {128.0, false, true, 0},  {16383.0, true, true, 1}, {16384.0, true, true, 2},
                 {16384.0, true, false, 1}, {1e9, false, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(views::WaveformLevel(c.perPixel, c.first, c.second), c.level)
            << c.perPixel << " " << c.first << c.second;
}

TEST(WaveformColumns, NothingIsReadWithoutASampleOrColumns) {
    std::vector<views::WaveColumn> columns(3);
    EXPECT_FALSE(views::ReadWaveColumns(nullptr, 0.0, 10.0, 5, columns));
    EXPECT_TRUE(columns.empty());
}

} // namespace
