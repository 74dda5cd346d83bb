// Sample positions as milliseconds, frames and time-code texts of a project.
#include "model/VipTime.h"

#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Sets the type, sample rate and frame rate and leaves the rest as make_unique initialises it; the
// conversions below are driven by these fields, with no tracks or sample base set up.
std::unique_ptr<ProjektInfo> Project(int32_t rate, double fps) {
    auto p = std::make_unique<ProjektInfo>();
    p->pi_Type = PI_TYPE_ARRANGEMENT;
    p->pi_Periods = rate;
    p->pi_FrameRate = fps;
    return p;
}

} // namespace

TEST(VipTime, ConversionsUseTheProjectsRates) {
    auto pal = Project(48000, 25.0);
    auto ntsc = Project(44100, 30000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(MsToSamples(48000, 1000.0), 48000.0);
    EXPECT_DOUBLE_EQ(SamplesToMs(44100, 22050.0), 500.0);
    EXPECT_DOUBLE_EQ(MsToSamples(0, 1000.0), 0.0);
    EXPECT_DOUBLE_EQ(SamplesToMs(-1, 10.0), 0.0);
    // At 25 frames a second 40 ms are one frame: 48000 * 0.04 = 1920 samples, the frame length the
    // PAL cases below build on.
    EXPECT_DOUBLE_EQ(VipMsToSamples(pal.get(), 40.0), 1920.0);
    EXPECT_DOUBLE_EQ(VipMsToSamples(nullptr, 40.0), 1.0);
    EXPECT_DOUBLE_EQ(VipSamplesToMs(pal.get(), 1920.0), 40.0);
    EXPECT_DOUBLE_EQ(VipSamplesToMs(nullptr, 48000.0), 1000.0); // 48000 Hz without a project

    struct Case {
        const ProjektInfo* project;
        double position, rounding;
        int64_t frame;
    };
    // The frame is the position divided by the frame length, plus the rounding, cut to a whole
    // number. 960 / 1920 + 0.5 reaches 1, while 959 / 1920 + 0.5 stays just below it. One second
    // of NTSC is 29.97 frames: 29 without rounding, 30 with 0.5.
    const Case cases[] = {
        {pal.get(), 1919.0, 0.0, 0}, {pal.get(), 1920.0, 0.0, 1},    {pal.get(), 960.0, 0.5, 1},
        {pal.get(), 959.0, 0.5, 0},  {ntsc.get(), 44100.0, 0.0, 29}, {ntsc.get(), 44100.0, 0.5, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VipSamplesToFramesRounded(c.project, c.position, c.rounding), c.frame) << c.position;
    EXPECT_DOUBLE_EQ(VipSamplesToFrames(pal.get(), 4800.0), 2.5);
    EXPECT_EQ(VipFramesToSamples(pal.get(), 25.0), 48000);
    EXPECT_EQ(VipFramesToSamples(ntsc.get(), 30.0), 44144); // 30 frames of 29.97 are 1.001 s
    // A frame number this large fits no int64_t, so the answer is 0.
    EXPECT_EQ(VipSamplesToFramesRounded(pal.get(), 1e300, 0.0), 0);
}

TEST(VipTime, PositionsAreWrittenAsTimeCodes) {
    auto pal = Project(48000, 25.0);
    auto ntsc = Project(48000, 30000.0 / 1001.0);
    auto film = Project(48000, 24.0);
    struct Case {
        const ProjektInfo* project;
        int64_t position;
        const char* text;
    };
    // The second case is one second plus three frames of 1920 samples; 3723 s are 3600 + 120 + 3.
    // At 24 frames a second a frame has 2000 samples, so 46000 is frame 23. A negative position is
    // written as zero.
    const Case cases[] = {
        {pal.get(), 0, "00:00:00:00"},
        {pal.get(), 48000 + 1920 * 3, "00:00:01:03"},
        {pal.get(), int64_t{48000} * 3723, "01:02:03:00"},
        {pal.get(), -5, "00:00:00:00"},
        {film.get(), 48000 - 2000, "00:00:00:23"},
        // 60 s of 29.97: frames 0 and 1 of minute 1 are dropped, the clock shows 00:00:59:28.
        {ntsc.get(), int64_t{48000} * 60, "00:00:59:28"},
    };
    for (const Case& c : cases) {
        char text[32];
        // The result counts the characters without the terminating zero.
        EXPECT_EQ(FormatVipPosition(c.project, c.position, text, sizeof text, 0), 11);
        EXPECT_EQ(std::string(text), c.text) << c.position;
    }
    char small[6];
    // Six bytes hold five characters and the zero: the text is cut there and the result is the
    // count written, not the 11 of the full text. A null buffer gives 0 even with a size of 10.
    EXPECT_EQ(FormatVipPosition(pal.get(), 0, small, sizeof small, 0), 5);
    EXPECT_EQ(std::string(small), "00:00");
    EXPECT_EQ(FormatVipPosition(pal.get(), 0, nullptr, 10, 0), 0);
}
