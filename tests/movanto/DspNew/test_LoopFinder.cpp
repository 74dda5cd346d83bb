// The loop finder's reckoning: the tap sequence as a table of taps, the tempo and bar formulas,
// and the onset searches over a sox click track beside aubioonset's onsets.
#include "DspNew/LoopFinder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace loopfinder;
using Step = TapSequence::Step;

// Tempo is counted from the second tap, the reference, not from the first. With four beats to the
// bar, the tap at 12500 closes the bar: four beats in 12500 - 10500 = 2000 ms make 120 BPM. Taps
// that follow a finished bar are ignored.
TEST(LoopFinderTaps, SixTapsGiveTheTempoAndTheBarOfFourBeats) {
    struct Tap {
        uint32_t ms;
        Step step;
        // Zero means the row's tempo is not checked.
        double tempo;
    } taps[] = {
        {10000, Step::kStarted, 0},    {10500, Step::kReference, 0},  {11000, Step::kCounting, 120},
        {11500, Step::kCounting, 120}, {12000, Step::kCounting, 120}, {12500, Step::kFinished, 120},
        {13000, Step::kIgnored, 0},    {13400, Step::kIgnored, 0},
    };
    TapSequence t;
    const int32_t rate = 44100;
    for (const Tap& tap : taps) {
        // The fourth argument, -1, stands for no running playback, so the start comes from the
        // third, 22050. The project is 60 s long, so no tap here runs past its end.
        const TapSequence::Result r = t.Tap(tap.ms, 4, 22050, -1, rate, 60 * rate);
        SCOPED_TRACE(tap.ms);
        EXPECT_EQ(r.step, tap.step);
        if (tap.tempo > 0)
            EXPECT_DOUBLE_EQ(r.tempo, tap.tempo);
        if (r.step == Step::kStarted)
            EXPECT_EQ(r.start, 22050);
        if (r.step == Step::kFinished) {
            // The bar runs from the reference tap to the last, at the project's rate.
            EXPECT_EQ(r.start, 22050 + rate / 2);
            // 22050 + 22050 = 44100 is the bar's start; the 2000 ms between reference and last tap
            // add 88200 frames, giving 132300.
            EXPECT_EQ(r.end, 22050 + rate / 2 + 2 * rate);
        }
    }
}

TEST(LoopFinderTaps, UnevenTapsAverageTapsInOneMillisecondAndTheProjectEnd) {
    TapSequence t;
    EXPECT_EQ(t.Tap(0, 2, 0, 1000, 1000, 100000).start, 1000); // playback already runs: its position
    // This reference tap comes 400 ms after the first. That gap must not enter the average: with
    // it, the tap at 1600 would give about 112 BPM instead of two beats in 1200 ms, which is 100.
    t.Tap(400, 2, 0, -1, 1000, 100000);
    EXPECT_NEAR(t.Tap(1000, 2, 0, -1, 1000, 100000).tempo, 100.0, 1e-9); // one beat in 600 ms
    EXPECT_NEAR(t.Tap(1600, 2, 0, -1, 1000, 100000).tempo, 100.0, 1e-9);

    TapSequence same;
    same.Tap(5, 4, 0, -1, 1000, 100000);
    same.Tap(6, 4, 0, -1, 1000, 100000);
    // The reference tap was also at 6 ms, so there is no interval to take a tempo from.
    EXPECT_EQ(same.Tap(6, 4, 0, -1, 1000, 100000).step, Step::kIgnored);

    TapSequence past; // a project of two seconds
    past.Tap(0, 4, 0, -1, 1000, 2000);
    past.Tap(1000, 4, 0, -1, 1000, 2000);
    // At 1000 frames per second, 2100 ms is frame 2100, past the project's 2000. The sequence
    // drops back to its idle count of -1, and the next tap starts a new one.
    EXPECT_EQ(past.Tap(2100, 4, 0, -1, 1000, 2000).step, Step::kEnded);
    EXPECT_EQ(past.Count(), -1);
    EXPECT_EQ(past.Tap(2200, 4, 0, -1, 1000, 2000).step, Step::kStarted);
}

TEST(LoopFinderValues, TempoBarsAndShifts) {
    EXPECT_DOUBLE_EQ(TapTempo(4, 2000), 120.0);
    // Only the size of the interval counts, not its sign.
    EXPECT_DOUBLE_EQ(TapTempo(4, -2000), 120.0);
    // Four beats in 100 ms would be 2400 BPM; the result is capped at 300, which is also the
    // answer for an interval of zero.
    EXPECT_DOUBLE_EQ(TapTempo(4, 100), 300.0);
    EXPECT_DOUBLE_EQ(TapTempo(1, 0), 300.0);
    struct Clamp {
        double in;
        bool valid;
        double out;
    } clamps[] = {{19.9, true, 20}, {20, true, 20}, {150.5, true, 150.5}, {301, true, 300}, {0, false, 20}};
    for (const Clamp& c : clamps)
        EXPECT_DOUBLE_EQ(ClampTempo(c.in, c.valid), c.out) << c.in;
    EXPECT_EQ(BarFrames(4, 44100, 120.0), 88200);
    EXPECT_EQ(BarFrames(4, 44100, 0.5), 4 * 44100 * 60); // a tempo below 1 is 1
    // The shift is the distance from the start up to the next multiple of the bar: 100000 lies
    // 76400 frames below 2 * 88200. A start already on a multiple shifts by 0, as does a bar of
    // length 0.
    struct Shift {
        int32_t start, bar, shift;
    } shifts[] = {{0, 88200, 0}, {88200, 88200, 0}, {1, 88200, 88199}, {100000, 88200, 76400}, {5, 0, 0}};
    for (const Shift& s : shifts)
        EXPECT_EQ(BarShift(s.start, s.bar), s.shift) << s.start;
}

class ClickTrack : public ::testing::Test {
protected:
    void SetUp() override {
        // 10 ms bursts of 1 kHz every 0.5 s from 0.37 s, 4 s in all (stereo).
        const std::string one = dir.file("one.wav"), raw = dir.file("click.raw");
        // One burst and its pad last 0.5 s; seven repeats make eight copies, and the trim cuts the
        // 0.37 s lead plus 4 s back to 4 s. The last burst starts at 3.87 s. A failed ASSERT here
        // keeps the test body from running.
        ASSERT_EQ(testsupport::RunCommand("sox -R -n -r 44100 -c 2 -b 16 '" + one +
                                          "' synth 0.01 sine 1000 vol 0.8 pad 0 0.49 && sox -R '" + one +
                                          "' -t raw -e signed '" + raw + "' repeat 7 pad 0.37 0 trim 0 4"),
                  0);
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        values.resize(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        // The samples point into the values' buffer, so the vector must not be resized after this.
        // Its size is halved because a stereo frame holds two values.
        samples = {values.data(), 2, int32_t(values.size() / 2), 44100};
        EXPECT_EQ(samples.frames, 4 * 44100);
        // The WAV is made from the same raw data, so aubio's times and the searches' frames share
        // one origin.
        ASSERT_EQ(testsupport::RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 '" + raw + "' '" +
                                          dir.file("click.wav") + "'"),
                  0);
    }
    std::vector<double> AubioOnsets() {
        std::string out;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(testsupport::RunCommand(
                      "aubioonset -i '" + dir.file("click.wav") + "' -O energy -B 256 -H 64", &out),
                  0);
        std::istringstream in(out);
        std::vector<double> v;
        for (double x; in >> x;)
            v.push_back(x);
        return v;
    }
    testsupport::ScopedTempDir dir;
    std::vector<int16_t> values;
    Samples samples{};
};

TEST_F(ClickTrack, TheSearchesFindTheBurstsAubioFinds) {
    const std::vector<double> aubio = AubioOnsets();
    ASSERT_GE(aubio.size(), 7u);
    // From between two bursts, the next onset is the next burst, the previous one the burst before.
    for (int32_t burst = 1; burst < 7; ++burst) {
        SCOPED_TRACE(burst);
        const double at = 0.37 + 0.5 * burst;
        double nearest = 1e9;
        for (double a : aubio)
            nearest = std::fabs(a - at) < std::fabs(nearest - at) ? a : nearest;
        EXPECT_NEAR(nearest, at, 0.01); // aubio agrees on where the bursts are
        const int32_t next = FindNextOnset(samples, int32_t((at - 0.25) * 44100));
        // 5 ms is half a burst's length.
        EXPECT_NEAR(next / 44100.0, at, 0.005);
        const int32_t previous = FindPreviousOnset(samples, int32_t((at + 0.25) * 44100));
        EXPECT_NEAR(previous / 44100.0, at, 0.005);
    }
    EXPECT_TRUE(IsQuietBefore(samples, int32_t(0.5 * 44100)));
    EXPECT_FALSE(IsQuietBefore(samples, int32_t(0.85 * 44100)));
    // With too little data left to search, the answer is the frame count, not the -1 that silence
    // gives.
    EXPECT_EQ(FindNextOnset(samples, samples.frames - 10), samples.frames);
}

TEST(LoopFinderOnsets, SilenceAndEmptyDataFindNothing) {
    std::vector<int16_t> silent(3 * 44100, 0);
    const Samples s{silent.data(), 1, int32_t(silent.size()), 44100};
    EXPECT_EQ(OnsetThreshold(s, 0), 0);
    EXPECT_EQ(FindNextOnset(s, 1000), -1);
    EXPECT_EQ(FindPreviousOnset(s, 50000), -1);
    const Samples empty{nullptr, 1, 0, 44100};
    EXPECT_EQ(FindNextOnset(empty, 0), -1);
    EXPECT_EQ(FindPreviousOnset(empty, 100), -1);
    // So close to the beginning, the backward search answers frame 0 even in silence, while from
    // frame 50000 it answers -1.
    EXPECT_EQ(FindPreviousOnset(s, 10), 0);
}

} // namespace
