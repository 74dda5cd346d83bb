// The waveform's level choice and its refusals of what cannot be read.
#include "views/WaveformColumns.h"

#include "../audio/samples/AudioSampleFixture.h"
#include "audio/samples/SubSampleBuilder.h"
#include "audio/samples/VPointer.h"

#include <gtest/gtest.h>

namespace {

TEST(WaveformColumns, ThePixelsWidthChoosesTheLevelTheSampleHas) {
    const struct {
        double perPixel;
        bool first, second;
        int32_t level;
    } cases[] = {{1.0, true, true, 0},      {127.9, true, true, 0},   {128.0, true, true, 1},
                 {128.0, false, true, 0},   {16383.0, true, true, 1}, {16384.0, true, true, 2},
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

// A stereo sample of 1024 frames: the left channel +10000 and -5000 in turn for 512 frames, then
// silence. Pixels of 64 frames read the values themselves (the lowest and the highest); pixels
// of 256 frames read its overview, whose peak magnitudes give the same height both ways.
TEST(WaveformColumns, SamplesGiveTheirLowAndHighAndTheOverviewItsPeakBothWays) {
    ASSERT_EQ(InitSampleBase(), 1);
    {
        audiotest::TestSample s, sub;
        s.Memory(1024 * 2, 16, 2);
        sub.Memory(8 * 2, 16, 2);
        VPointer* w = CreateVPointerOfSampleType(&s.si, 0, VP_WRITE, __FILE__, __LINE__);
        for (int i = 0; i < 1024; ++i) {
            WriteSampleFromFloat(w, i < 512 ? (i % 2 ? -5000.0f : 10000.0f) : 0.0f);
            WriteSampleFromFloat(w, 0.0f);
        }
        FreeVPointer(w, __FILE__, __LINE__);
        std::vector<views::WaveColumn> columns;
        ASSERT_TRUE(views::ReadWaveColumns(&s.si, 0.0, 64.0, 16, columns));
        ASSERT_EQ(columns.size(), 16u);
        const float high = 10000.0f / 32767.0f, low = -5000.0f / 32767.0f;
        EXPECT_FLOAT_EQ(columns[0].high, high);
        EXPECT_FLOAT_EQ(columns[0].low, low);
        EXPECT_FLOAT_EQ(columns[7].low, low);
        EXPECT_FLOAT_EQ(columns[9].high, 0.0f);
        EXPECT_FLOAT_EQ(columns[15].low, 0.0f);
        // Frames past the sample's end are flat.
        ASSERT_TRUE(views::ReadWaveColumns(&s.si, 1000.0, 64.0, 3, columns));
        EXPECT_FLOAT_EQ(columns[2].high, 0.0f);

        s.si.si_SubSample = &sub.si;
        ASSERT_EQ(BuildSubSampleRange(&s.si, 0, s.si.si_Size, 0), 1);
        ASSERT_TRUE(views::ReadWaveColumns(&s.si, 0.0, 256.0, 4, columns));
        EXPECT_FLOAT_EQ(columns[0].high, high);
        EXPECT_FLOAT_EQ(columns[0].low, -high);
        EXPECT_FLOAT_EQ(columns[1].high, high);
        EXPECT_FLOAT_EQ(columns[2].high, 0.0f);
        EXPECT_FLOAT_EQ(columns[3].low, 0.0f);
        s.si.si_SubSample = nullptr;
    }
    FreeSampleBase();
}

} // namespace
