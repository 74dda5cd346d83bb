// The capture timer: the buffer method, the timer method's dead band on measured rates, the start
// offset, and the stretch factor, on the manual clock.
#include "capture/CaptureTimer.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

class ManualClock {
public:
    ManualClock() { win32::SetManualTickCount(true, 1000); }
    ~ManualClock() { win32::SetManualTickCount(false); }
};

TEST(CaptureTimer, TheBufferMethodRecommendsWholeFramesBeyondTwentyFrames) {
    struct Case {
        int32_t audio;
        int32_t videoFrames;
        int32_t want;
    } cases[] = {
        {40000, 0, 20}, {320, 21, -20}, {38400, 0, 0}, {38401, 0, 20}, {0, 20, 0}, {0, 21, -21},
    };
    for (const Case& c : cases) {
        CCaptureTimer t;
        t.StartTimer(25.0, 48000, 20, 1);
        EXPECT_DOUBLE_EQ(t.SamplesPerFrame(), 1920.0);
        EXPECT_EQ(t.BufferThreshold(), 38400);
        if (c.audio)
            t.NoteAudioBuffer(0, c.audio);
        t.AddVideoOffset(c.videoFrames);
        EXPECT_EQ(t.GetCorrection(c.audio), c.want) << c.audio << " " << c.videoFrames;
    }
}

TEST(CaptureTimer, ModeZeroNeverCorrects) {
    struct Case {
        double fps;
        int32_t rate;
        int32_t mode;
    } cases[] = {{25.0, 48000, 0}, {25.0, 48000, 2}, {0.0, 48000, 1}, {25.0, 0, 3}, {-25.0, 48000, 1}};
    for (const Case& c : cases) {
        CCaptureTimer t;
        t.StartTimer(c.fps, c.rate, 20, c.mode);
        EXPECT_EQ(t.Mode(), 0);
        t.NoteAudioBuffer(0, 1000000);
        EXPECT_EQ(t.GetCorrection(1000000), 0);
    }
}

// One minute and a bit of contiguous frames every 40 ms, sound whose clock runs at the rate given;
// then the timer method at chosen positions.
struct ClockedRun {
    CCaptureTimer t;
    ClockedRun(int32_t samplesPer40ms, int frames) {
        t.StartTimer(25.0, 48000, 20, 1);
        int64_t p = 0;
        for (int f = 0; f < frames; ++f) {
            t.NoteVideoFrame(f);
            t.NoteAudioBuffer(p, samplesPer40ms);
            p += samplesPer40ms;
            win32::AdvanceTickCount(40);
        }
    }
};

TEST(CaptureTimer, TheTimerMethodKeepsADeadBandOfATenthFrameAndFifth) {
    ManualClock clock;
    // Sound 1.25 % fast: the drift in frames at p is p / 155520 (insert), 1.2656 % slow the other way.
    ClockedRun fast(1944, 1520);
    EXPECT_NEAR(fast.t.GetMeasuredSampleRate(), 48600.0, 1e-6);
    EXPECT_NEAR(fast.t.GetMeasuredFrameRate(), 25.0, 1e-9);
    EXPECT_NEAR(fast.t.GetStretchFactor(), 48600.0 / 48000.0, 1e-9);
    struct Case {
        double drift; // frames the sound is ahead
        int32_t want;
    } fastCases[] = {{1.0, 0}, {1.15, 0}, {1.25, 1}, {2.3, 2}, {0.1, 0}};
    for (const Case& c : fastCases)
        EXPECT_EQ(fast.t.GetCorrection(int64_t(c.drift * 155520)), c.want) << c.drift;
    ClockedRun slow(1896, 1520);
    EXPECT_NEAR(slow.t.GetMeasuredSampleRate(), 47400.0, 1e-6);
    const Case slowCases[] = {{1.0, 0}, {1.25, -1}, {3.3, -3}};
    for (const Case& c : slowCases)
        EXPECT_EQ(slow.t.GetCorrection(int64_t(c.drift * 1920 * 79)), c.want) << c.drift;
    // Before one minute of contiguous frames the timer method says nothing.
    ClockedRun young(1944, 1400);
    EXPECT_EQ(young.t.GetCorrection(int64_t(2.3 * 155520)), 0);
    // The first sound and picture arrived together: the offset is the sound buffer's extra
    // length over one frame (24 samples). Inserted frames move the video offset: the same drift
    // then asks for none.
    EXPECT_NEAR(double(fast.t.VideoOffsetSamples()), -24.0, 1.0);
    fast.t.AddVideoOffset(1);
    EXPECT_NEAR(double(fast.t.VideoOffsetSamples()), 1920.0 - 24.0, 1.0);
    EXPECT_EQ(fast.t.GetCorrection(int64_t(1.25 * 155520)), 0);
}

TEST(CaptureTimer, StartOffsetsAndGaps) {
    ManualClock clock;
    // Audio's first buffer of 1920 samples arrives 100 ms before the first frame: the frame's
    // exposure (40 ms before it arrived) began 100 ms after the first sound (40 ms before its
    // buffer arrived), 4800 samples.
    for (int mode : {1, 3}) {
        CCaptureTimer t;
        t.StartTimer(25.0, 48000, 20, mode);
        t.NoteAudioBuffer(0, 1920);
        win32::AdvanceTickCount(100);
        t.NoteVideoFrame(0);
        if (mode == 3) {
            EXPECT_EQ(t.VideoOffsetSamples(), 0);
            EXPECT_EQ(t.GetStartOffsetFrames(), 2); // 4800 samples
        } else {
            EXPECT_EQ(t.VideoOffsetSamples(), -4800);
            EXPECT_EQ(t.GetVideoOffsetFrames(), -2);
        }
    }
    // A gap in the frame numbers starts the offset calculation again, the contiguous statistics stay.
    CCaptureTimer t;
    t.StartTimer(25.0, 48000, 20, 1);
    for (int f = 0; f < 10; ++f) {
        t.NoteVideoFrame(f);
        win32::AdvanceTickCount(40);
    }
    const double before = t.GetMeasuredFrameRate();
    EXPECT_NEAR(before, 25.0, 1e-9);
    t.NoteVideoFrame(20);
    win32::AdvanceTickCount(40);
    t.NoteVideoFrame(21);
    EXPECT_NEAR(t.GetMeasuredFrameRate(), 25.0, 1e-9);
}

TEST(CaptureTimer, UnmeasuredRatesAnswerTheNominalOnesAndAStretchOfOne) {
    CCaptureTimer t;
    t.StartTimer(25.0, 48000, 20, 1);
    EXPECT_DOUBLE_EQ(t.GetMeasuredSampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ(t.GetMeasuredFrameRate(), 25.0);
    EXPECT_DOUBLE_EQ(t.GetStretchFactor(), 1.0);
    CCaptureTimer none;
    EXPECT_DOUBLE_EQ(none.GetStretchFactor(), 1.0);
    EXPECT_EQ(none.GetVideoOffsetFrames(), 0);
}

} // namespace
