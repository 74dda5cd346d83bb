// The step gater: filter values and step relations as tables; the offline passes over a sox sine
// and sox noise measured from outside (sox stats per step, aubioonset, scipy's PSD); every write
// inside the processed range; the preview under the real-time checker, following the pattern it
// is published; and a project's processed copy.
#include "DspNew/StepGater.h"

#include "TestSupport.h"
#include "audio/WaveTempoChange.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace gater;

constexpr int32_t kRate = 44100;
// At 44100 frames per second a step lasts 100 ms and holds exactly 100 periods of the 1000 Hz test
// sine, so the RMS of a full step does not depend on phase.
constexpr int32_t kStep = 4410; // 100 ms
// 16 steps of 4410 frames make 70560 frames, 1.6 s, so a 16-step pattern divides the signal
// without rounding and step s starts at frame s * kStep.
constexpr int32_t kFrames = 16 * kStep;

// Generates a test signal with sox and returns it as interleaved 16-bit values, frames * channels
// of them. The -R option fixes sox's random seed, so noise is the same on each run. Failures are
// reported with EXPECT because a function that returns a value cannot use ASSERT; the caller then
// goes on with a short or empty vector.
std::vector<int16_t> Sox(const testsupport::ScopedTempDir& dir, int32_t channels, int32_t frames,
                         const std::string& synth) {
    const std::string raw = dir.file("in.raw");
    EXPECT_EQ(testsupport::RunCommand("sox -R -r 44100 -c " + std::to_string(channels) +
                                      " -n -b 16 -e signed -t raw '" + raw + "' synth " +
                                      std::to_string(frames) + "s " + synth),
              0);
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Two bytes make one value; an odd byte at the end would be dropped, and the size check below
    // would report the mismatch.
    std::vector<int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    EXPECT_EQ(v.size(), size_t(frames) * channels);
    return v;
}

// Wraps interleaved values in a WAV file for the measuring script and returns its path. The name
// must differ between files that are needed at the same time, since both paths are built from it.
std::string Wave(const testsupport::ScopedTempDir& dir, const std::vector<int16_t>& v, int32_t channels,
                 const std::string& name) {
    const std::string raw = dir.file(name + ".raw"), wav = dir.file(name + ".wav");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before sox opens it.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 2));
    EXPECT_EQ(testsupport::RunCommand("sox -t raw -r 44100 -e signed -b 16 -c " + std::to_string(channels) +
                                      " '" + raw + "' '" + wav + "'"),
              0);
    return wav;
}

// Runs the measuring script and returns the numbers it prints. Reading stops at the first text
// that is not a number, and a failed run can leave the result empty, so callers check the size
// before they index it.
std::vector<double> Check(const std::string& args) {
    std::string out;
    EXPECT_EQ(
        testsupport::RunCommand(
            "/usr/bin/python3 '" MOVANTO_SOURCE_DIR "/tests/movanto/DspNew/gater_check.py' " + args, &out),
        0);
    std::istringstream in(out);
    std::vector<double> v;
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

// Both channel passes, as a processed copy gets them.
std::vector<int16_t> Render(const GaterPattern& p, const std::vector<int16_t>& src, int32_t channels,
                            int32_t start = 0, int32_t frames = kFrames) {
    // Starting from a copy of the source keeps the values outside the rendered range equal to the
    // input.
    std::vector<int16_t> dst = src;
    // The start is given in interleaved values but the length in frames, hence start * channels
    // next to plain frames. The last argument is true for the first channel and false for the
    // second, whose pass starts one value later.
    GaterRenderChannel16(p, dst.data(), src.data(), int64_t(src.size()), start * channels, frames, kRate,
                         channels, true);
    if (channels == 2)
        GaterRenderChannel16(p, dst.data(), src.data(), int64_t(src.size()), start * channels + 1, frames,
                             kRate, channels, false);
    return dst;
}

// The default pattern. The tests build on its identity slice order, level 100 and 16 steps, and
// change just what they need.
GaterPattern Pattern() {
    GaterPattern p;
    InitGaterPattern(&p);
    return p;
}

// The centre grows by about the same factor for equal fader travel: 398 to 1133 and 1133 to 3229
// are both about 2.85 for 50 positions. The bandwidth is half the centre rounded down, as 3229
// gives 1614.
TEST(StepGaterValues, FaderToFilterValuesAndResonatorCentre) {
    struct Case {
        int32_t position, centre, bandwidth, level;
    } cases[] = {{0, 398, 199, 20}, {100, 3229, 1614, 30}, {200, 26192, 13096, 40}, {50, 1133, 566, 30}};
    for (const Case& c : cases) {
        const FilterValues f = FilterValuesOfFader(c.position);
        EXPECT_EQ(f.centre, c.centre) << c.position;
        EXPECT_EQ(f.bandwidth, c.bandwidth) << c.position;
        EXPECT_EQ(f.level, c.level) << c.position;
    }
    // Above 0.45 of the rate the resonator is set up at 0.45 of it; the shown value stays.
    EXPECT_DOUBLE_EQ(ResonatorCentre(26192, 44100), 19845.0);
    // 3229 lies below the limit of 0.45 * 44100 = 19845 and passes unchanged.
    EXPECT_DOUBLE_EQ(ResonatorCentre(3229, 44100), 3229.0);
    GaterPattern p = Pattern();
    // The mode decides what a fader move sets: in filter mode position 200 gives centre 26192,
    // kept above the resonator's limit, and level 40.
    SetGaterFilterMode(&p);
    SetGaterFader(&p, 3, 200);
    EXPECT_EQ(p.centre[3], 26192);
    EXPECT_EQ(p.level[3], 40);
    // Changing the mode derives the levels again from the stored fader positions, so fader 3 at
    // 200 now gives level 200 and the untouched fader 0 gives 100.
    SetGaterVolumeMode(&p);
    EXPECT_EQ(p.level[3], 200);
    EXPECT_EQ(p.level[0], 100);
    SetGaterFader(&p, 16, 5); // no such fader
    // Positions are limited to 200, so 900 is stored as 200.
    SetGaterFader(&p, 2, 900);
    EXPECT_EQ(p.fader[2], 200);
}

// The step count moves in a ring, 16, 32, 64, 128 and back to 16. The table then turns fractional
// step lengths into whole start and end units per channel, where end is the last unit that belongs
// to the step.
TEST(StepGaterValues, StepCountsTablesAndSlices) {
    const int16_t up[] = {32, 64, 128, 16}, down[] = {128, 16, 32, 64};
    const int16_t counts[] = {16, 32, 64, 128};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(NextStepCount(counts[i], true), up[i]);
        EXPECT_EQ(NextStepCount(counts[i], false), down[i]);
    }
    GaterPattern p = Pattern();
    // A count of 0 is treated as one step, which keeps the step length finite; the offline
    // identity test renders with this count too.
    p.stepCount = 0;
    EXPECT_EQ(UsableStepCount(p), 1);

    StepTable t;
    BuildGaterStepTable(&t, 16, 62.5, 1000, true);
    EXPECT_EQ(t.start[0], 1000);
    EXPECT_EQ(t.start[1], 1062); // 1000 + 63 made even
    EXPECT_EQ(t.end[0], 1060);   // the even unit before it
    // 16 steps of 62.5 units end at 1000 + 1000 = 2000, and the last even unit before that is
    // 1998.
    EXPECT_EQ(t.end[15], 1998);
    BuildGaterStepTable(&t, 16, 62.5, 1001, false);
    // The second channel holds the odd units: 1001 + 63 = 1064 is moved to 1065, and the step
    // before it ends two units earlier at 1063.
    EXPECT_EQ(t.start[0], 1001);
    EXPECT_EQ(t.start[1], 1065);
    EXPECT_EQ(t.end[0], 1063);
    // Without interleaving there is no even or odd unit to keep to: 62.5 rounds up to 63 and a
    // step ends one unit before the next start.
    BuildGaterStepTable(&t, 16, 62.5, 1000, true, false); // mono
    EXPECT_EQ(t.start[1], 1063);
    EXPECT_EQ(t.end[0], 1062);
    // Unit 1070 lies between the start of step 1 at 1063 and that of step 2. Unit 5 lies before
    // the first step, so the fallback passed as the last argument comes back.
    EXPECT_EQ(FindGaterStep(t, 16, 1070, 7), 1);
    EXPECT_EQ(FindGaterStep(t, 16, 5, 7), 7);

    // In the last case step 15 of 32 is followed by row 0 of the second block. That row holds
    // slice 3, and the block adds 16, which gives 19.
    struct Case {
        int32_t slice0, slice1, slice2; // slice numbers of rows 0..2, the rest identity
        int32_t s, count;
        bool preview;
        StepSlices want;
    } cases[] = {
        {0, 1, 2, 1, 16, false, {1, true, 0, true, 2}},
        {0, 1, 2, 1, 16, true, {1, false, 0, true, 2}},
        {0, 1, 2, 15, 16, false, {15, true, 14, false, 0}},
        {5, 9, 2, 1, 16, false, {9, true, 5, true, 2}},
        // The second block of 32 steps plays its own slices; step 16's predecessor is in block 0.
        {0, 1, 2, 16, 32, false, {16, true, 15, true, 17}},
        {0, 1, 2, 31, 32, false, {31, true, 30, false, 0}},
        {3, 1, 2, 15, 32, false, {15, true, 14, true, 19}},
    };
    for (const Case& c : cases) {
        // A fresh pattern for each case keeps rows 3 to 15 at identity, whatever the case before
        // it set.
        GaterPattern q = Pattern();
        q.slice[0] = c.slice0;
        q.slice[1] = c.slice1;
        q.slice[2] = c.slice2;
        const StepSlices r = SlicesOfStep(q, c.s, c.count, c.preview);
        SCOPED_TRACE(::testing::Message() << "step " << c.s << " of " << c.count);
        EXPECT_EQ(r.e, c.want.e);
        EXPECT_EQ(r.hasF, c.want.hasF);
        // Where a neighbour is absent the number in the table is a mere filler, so numbers are
        // compared just when both sides have one.
        if (r.hasF && c.want.hasF)
            EXPECT_EQ(r.f, c.want.f);
        EXPECT_EQ(r.hasH, c.want.hasH);
        if (r.hasH && c.want.hasH)
            EXPECT_EQ(r.h, c.want.h);
    }
}

// Identity order at level 100 gives the input back but for the fade-in of the first step and
// the fade-out of the last, in mono and stereo, and for 16 and 64 steps.
TEST(StepGaterOffline, IdentityLeavesTheAudioButTheOuterFades) {
    testsupport::ScopedTempDir dir;
    // 64 steps are 1102.5 frames each, so this also covers step bounds that have to be rounded. A
    // count of 0 renders as a single step.
    for (const int32_t ch : {1, 2})
        for (const int16_t count : {int16_t(16), int16_t(64), int16_t(0)}) {
            SCOPED_TRACE(::testing::Message() << ch << " channels, " << count << " steps");
            const std::vector<int16_t> in = Sox(dir, ch, kFrames, "sine 1000 vol 0.5");
            GaterPattern p = Pattern();
            p.stepCount = count;
            const std::vector<int16_t> out = Render(p, in, ch);
            // The fade-in is counted in interleaved units and the fade-out in frames. In stereo
            // the fade-in therefore spans 50 frames and the fade-out 100.
            const int64_t fadeIn = kTail;                          // units
            const int64_t fadeOut = int64_t(kFrames - kTail) * ch; // the last 100 frames
            int64_t differ = 0;
            // Between the outer fades the inner step edges must join up to exactly the input, with
            // no tolerance.
            for (int64_t u = fadeIn; u < fadeOut; ++u)
                differ += out[size_t(u)] != in[size_t(u)];
            EXPECT_EQ(differ, 0);
            for (int64_t u = 0; u < int64_t(in.size()); ++u)
                ASSERT_LE(std::abs(out[size_t(u)]), std::abs(in[size_t(u)])) << u;
            // A linear fade-in over 100 units (counted from each channel's first) and a fade-out
            // over the last 100 frames.
            for (int64_t u = 0; u < kTail; ++u)
                ASSERT_EQ(out[size_t(u)], int16_t(std::trunc((u - u % ch) * in[size_t(u)] * 0.01))) << u;
            // The gain falls from 1.00 at k = 0 to 0.01 at k = 99. The index addresses the first
            // channel; the check after this loop looks at the very last value, which in stereo
            // belongs to the second.
            for (int32_t k = 0; k < kTail; ++k) {
                const size_t u = size_t(kFrames - kTail + k) * ch;
                ASSERT_EQ(out[u], int16_t(std::trunc(in[u] * (100 - k) * 0.01))) << k;
            }
            EXPECT_LE(std::abs(out[size_t(in.size()) - 1]),
                      std::abs(in[size_t(in.size()) - 1]) / 100 + 1); // faded
        }
}

// Even steps play at level 100 and odd ones at 0, so the measured loudness shows whether each
// level lands on its own step.
TEST(StepGaterOffline, LevelsAlternatingGiveThatRatioPerStep) {
    testsupport::ScopedTempDir dir;
    const std::vector<int16_t> in = Sox(dir, 2, kFrames, "sine 1000 vol 0.5");
    GaterPattern p = Pattern();
    for (int32_t i = 0; i < kLanes; ++i)
        SetGaterFader(&p, i, i % 2 ? 0 : 100);
    const std::vector<double> rms =
        Check("rms '" + Wave(dir, Render(p, in, 2), 2, "alt") + "' 0 " + std::to_string(kStep) + " 16");
    ASSERT_EQ(rms.size(), 16u);
    // The RMS of a sine is its amplitude divided by the square root of 2, here about 0.354. The
    // tolerances of 5 and 6 percent leave room for the fades at the step edges.
    const double full = 0.5 / std::sqrt(2.0);
    for (int32_t i = 0; i < 16; ++i)
        if (i % 2)
            EXPECT_LT(rms[i], 0.05 * full) << i;
        else
            EXPECT_NEAR(rms[i], full, 0.06 * full) << i;
}

TEST(StepGaterOffline, AShuffledOrderStartsAnOnsetAtEveryStep) {
    testsupport::ScopedTempDir dir;
    const std::vector<int16_t> in = Sox(dir, 1, kFrames, "sine 1000 vol 0.5");
    GaterPattern p = Pattern();
    // 7 and 16 share no factor, so this is a permutation: 0, 7, 14, 5, 12 and so on.
    for (int32_t i = 0; i < kLanes; ++i)
        p.slice[i] = (i * 7) % 16; // no step follows its predecessor's slice
    const std::vector<double> onsets = Check("onsets '" + Wave(dir, Render(p, in, 1), 1, "shuffled") + "'");
    // Each inner step edge needs an onset within 5 ms. Step 0 is left out, as it is the start of
    // the file and not a join.
    for (int32_t s = 1; s < 16; ++s) {
        const double at = double(s * kStep) / kRate;
        // The large start value makes the check fail when no onset was found.
        double nearest = 1e9;
        for (double o : onsets)
            nearest = std::min(nearest, std::fabs(o - at));
        EXPECT_LE(nearest, 0.005) << "step " << s;
    }
    // The converse: no onset may lie away from a step edge. One at 0.703 s is 7.03 steps, 0.03 of
    // a step or 3 ms from an edge, and passes.
    for (double o : onsets) {
        const double steps = o * kRate / kStep;
        EXPECT_LE(std::fabs(steps - std::round(steps)) * kStep / kRate, 0.005) << o;
    }
}

// White noise has a flat spectrum on average, so the peak of the output's PSD shows where the
// resonator sits.
TEST(StepGaterOffline, FilterModePeaksAtTheCentreAndStaysBelowHalfTheRate) {
    testsupport::ScopedTempDir dir;
    const std::vector<int16_t> in = Sox(dir, 1, kFrames, "whitenoise vol 0.3");
    struct Case {
        int32_t fader;
        double low, high; // where the PSD peak must lie
    } cases[] = {{100, 3229 * 0.97, 3229 * 1.03},
                 // Set up at 0.45 of the rate, not at 26192 Hz, whose alias would peak at 17908 Hz.
                 {200, 17908 * 1.03, 19845 * 1.03}};
    // The accepted windows are about 3132 to 3326 Hz for fader 100 and 18445 to 20440 Hz for fader
    // 200; the second leaves out the alias at 44100 - 26192 = 17908 Hz.
    for (const Case& c : cases) {
        GaterPattern p = Pattern();
        SetGaterFilterMode(&p);
        // With the same setting in each lane, the measured file has one common peak.
        for (int32_t i = 0; i < kLanes; ++i)
            SetGaterFader(&p, i, c.fader);
        const std::vector<double> peak =
            Check("peak '" + Wave(dir, Render(p, in, 1), 1, "filter" + std::to_string(c.fader)) + "'");
        ASSERT_EQ(peak.size(), 1u);
        EXPECT_GE(peak[0], c.low) << c.fader;
        EXPECT_LE(peak[0], c.high) << c.fader;
    }
}

// An object shorter than 16 tails: every step is written, nothing outside the range.
TEST(StepGaterOffline, ShortStepsStayInsideTheRange) {
    for (const int32_t ch : {1, 2})
        for (const bool filter : {false, true}) {
            SCOPED_TRACE(::testing::Message() << ch << " channels, filter " << filter);
            // A step is 50 frames here, which is 50 units in mono and 100 in stereo, so the fades
            // cannot fit separately into a mono step.
            const int32_t frames = 2000, start = 500, length = 16 * 50;
            std::vector<int16_t> src(size_t(frames) * ch, 1000);
            // 12345 marks a unit that was not written. The constant source of 1000 is far from it,
            // so a changed value means a write took place.
            std::vector<int16_t> dst(src.size(), 12345);
            GaterPattern p = Pattern();
            // The reversed order makes each step take its audio from a different place than its
            // own.
            for (int32_t i = 0; i < kLanes; ++i)
                p.slice[i] = 15 - i;
            if (filter)
                SetGaterFilterMode(&p);
            GaterRenderChannel16(p, dst.data(), src.data(), int64_t(src.size()), start * ch, length, kRate,
                                 ch, true);
            if (ch == 2)
                GaterRenderChannel16(p, dst.data(), src.data(), int64_t(src.size()), start * ch + 1, length,
                                     kRate, ch, false);
            for (int64_t u = 0; u < int64_t(dst.size()); ++u) {
                // The range is half open and in units: 500 to 1299 in mono, 1000 to 2599 in
                // stereo.
                const bool inside = u >= int64_t(start) * ch && u < int64_t(start + length) * ch;
                if (!inside)
                    ASSERT_EQ(dst[size_t(u)], 12345) << u;
                else
                    ASSERT_NE(dst[size_t(u)], 12345) << u;
            }
        }
    // With no values or no frames the pass must return before it touches a buffer; the first call
    // passes null pointers together with a length of 100 frames.
    GaterPattern p = Pattern();
    std::vector<int16_t> empty;
    GaterRenderChannel16(p, nullptr, nullptr, 0, 0, 100, kRate, 1, true); // nothing to do
    GaterRenderChannel16(p, empty.data(), empty.data(), 0, 0, 0, kRate, 1, true);
}

// ---- the preview ----

std::vector<int16_t> Preview(const std::vector<int16_t>& in, int32_t ch, const GaterPattern& first,
                             const GaterPattern* later = nullptr, int32_t switchAt = 0) {
    // The fill callback is given no context and works on this shared instance, so pattern and
    // source are set here first. They stay set for whatever uses the preview next.
    GaterPreview& preview = TheGaterPreview();
    preview.Publish(first);
    GaterPreviewSource s;
    s.values = in;
    s.channels = ch;
    s.sampleRate = kRate;
    s.rangeFrames = kFrames;
    s.limitFrames = kFrames;
    preview.Prepare(std::move(s));
    std::vector<int16_t> out;
    // One block is 4096 frames of 16-bit values, so the 70560 frames take 18 fills.
    std::vector<char> buffer(4096 * 2 * ch);
    for (int32_t block = 0;; ++block) {
        // The later pattern is published between two fills, so the first block that can follow it
        // is number switchAt, counted from 0.
        if (later && block == switchAt)
            preview.Publish(*later);
        int32_t got = 0;
        {
            // The real-time section covers the fill alone. Publishing a pattern and growing the
            // output vector stay outside it, since the latter allocates memory.
            win32::RealTimeSection rt("gater preview fill");
            got = FillGaterPreview(nullptr, buffer.data(), int32_t(buffer.size()));
        }
        if (got <= 0)
            break;
        // The fill returns bytes, two for each value.
        const auto* v = reinterpret_cast<const int16_t*>(buffer.data());
        out.insert(out.end(), v, v + got / 2);
    }
    // Cuts what the last block holds beyond the input, or pads with zeros, so callers can compare
    // index by index.
    out.resize(in.size());
    return out;
}

// The body scaling against the integer formula over every 16-bit value, for levels around the
// ones the faders give and beyond the wide form's range, headroom shifts, and counts that leave
// a remainder for the value-by-value end.
TEST(StepGaterPreview, BodyScalingEqualsTheIntegerDivisionForEveryValue) {
    // The values run from -32768 to 32767 and then repeat the first five, so the count is not a
    // multiple of a power of two.
    std::vector<int16_t> src(65536 + 5);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = int16_t(int32_t(i % 65536) - 32768);
    // One spare element past the longest count holds the mark that shows an overrun.
    std::vector<int16_t> dst(src.size() + 1);
    for (const int32_t level : {0, 1, 37, 99, 100, 101, 150, 199, 200, -3, 511, 600, 32767})
        for (const int32_t shift : {0, 1, 3})
            for (const int64_t count : {int64_t(src.size()), int64_t(7), int64_t(13)}) {
                std::fill(dst.begin(), dst.end(), int16_t(12345));
                ScaleValues16(dst.data(), src.data(), count, level, shift);
                for (int64_t j = 0; j < count; ++j) {
                    // The order of the steps matters: the division drops the fraction towards
                    // zero, the shift rounds down, and clamping comes last. At level 200, 32767
                    // becomes 65534 and is limited to 32767. The largest product, 32768 * 32767,
                    // still fits in 32 bits.
                    const int32_t want = std::clamp((src[size_t(j)] * level / 100) >> shift, -32768, 32767);
                    ASSERT_EQ(dst[size_t(j)], want) << level << " " << shift << " " << src[size_t(j)];
                }
                ASSERT_EQ(dst[size_t(count)], 12345) << "written past the count";
            }
}

TEST(StepGaterPreview, IdentityPlaysTheInputButTheFadesOfItsFirstStepsAndLastStep) {
    testsupport::ScopedTempDir dir;
    for (const int32_t ch : {1, 2}) {
        const std::vector<int16_t> in = Sox(dir, ch, kFrames, "sine 1000 vol 0.5");
        const std::vector<int16_t> out = Preview(in, ch, Pattern());
        const int64_t step1 = int64_t(kStep) * ch;
        int64_t differ = 0;
        for (int64_t u = 0; u < int64_t(in.size()); ++u) {
            // In the preview step 1 has no tail of step 0 to blend with, as the slice table above
            // shows for preview, so its first 100 units fade in like those of step 0. The closing
            // fade is counted in units here, not in frames as offline.
            const bool fades =
                u < kTail || (u >= step1 && u < step1 + kTail) || u > int64_t(in.size()) - kTail - ch;
            if (!fades)
                differ += out[size_t(u)] != in[size_t(u)];
        }
        EXPECT_EQ(differ, 0) << ch;
    }
}

TEST(StepGaterPreview, FollowsThePatternPublishedWhilePlaying) {
    testsupport::ScopedTempDir dir;
    const std::vector<int16_t> in = Sox(dir, 2, kFrames, "sine 1000 vol 0.5");
    GaterPattern alternating = Pattern();
    for (int32_t i = 0; i < kLanes; ++i)
        SetGaterFader(&alternating, i, i % 2 ? 0 : 100);
    // From the 9th block (about 0.74 s, inside step 7) the faders alternate.
    const std::vector<int16_t> out = Preview(in, 2, Pattern(), &alternating, 8);
    const std::vector<double> rms =
        Check("rms '" + Wave(dir, out, 2, "preview") + "' 0 " + std::to_string(kStep) + " 16");
    ASSERT_EQ(rms.size(), 16u);
    const double full = 0.5 / std::sqrt(2.0);
    // The switch comes at frame 8 * 4096 = 32768, inside step 7, which runs from 30870 to 35279.
    // That step mixes both patterns and is left unchecked.
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_NEAR(rms[i], full, 0.06 * full) << i;
    for (int32_t i = 8; i < 16; ++i)
        if (i % 2)
            EXPECT_LT(rms[i], 0.05 * full) << i;
        else
            EXPECT_NEAR(rms[i], full, 0.12 * full) << i;
}

TEST(StepGaterPreview, SilenceBeyondTheObjectAndNothingForAnEmptySource) {
    GaterPreview& preview = TheGaterPreview();
    preview.Publish(Pattern());
    GaterPreviewSource s;
    s.values.assign(1000, 500);
    s.channels = 1;
    s.rangeFrames = 1000;
    // The range sets the step length, but audio exists for just 300 of its 1000 frames. The fill
    // still returns the full 1024 bytes, with zeros from frame 300 on.
    s.limitFrames = 300;
    preview.Prepare(std::move(s));
    std::vector<char> buffer(512 * 2);
    {
        win32::RealTimeSection rt("gater preview fill");
        ASSERT_EQ(FillGaterPreview(nullptr, buffer.data(), int32_t(buffer.size())), 1024);
    }
    const auto* v = reinterpret_cast<const int16_t*>(buffer.data());
    EXPECT_NE(v[200], 0);
    EXPECT_EQ(v[300], 0);
    EXPECT_EQ(v[511], 0);
    // An empty source makes the fill return 0, the value that ends the loop in Preview.
    preview.Prepare(GaterPreviewSource{});
    win32::RealTimeSection rt("gater preview fill");
    EXPECT_EQ(FillGaterPreview(nullptr, buffer.data(), int32_t(buffer.size())), 0);
}

// ---- a project's processed copy ----

class GaterProjects : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    // Projects are deleted before the sample base they were created under is freed.
    void TearDown() override {
        for (ProjektInfo* p : made)
            DeleteProjekt(p);
        FreeSampleBase();
    }
    // Creates a mono project held in memory and filled with the given values; a vector of length 0
    // gives an empty project. The fixture owns the result, so tests must not delete it.
    ProjektInfo* Wave(const std::vector<float>& mono, int32_t bits = 16) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        // The number of projects made so far keeps the names apart: g0.RAP, g1.RAP and so on.
        const std::string name = "g" + std::to_string(made.size()) + ".RAP";
        const std::string folder = dir.str(); // held: the description keeps only the pointer
        d.pd_FileName = name.c_str();
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = int32_t(mono.size());
        d.pd_Sample.sd_Bits = bits;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY;
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        EXPECT_NE(p, nullptr);
        p->pi_Periods = kRate;
        p->pi_Size = d.pd_Sample.sd_Length;
        EXPECT_TRUE(WriteTrackValues(CountedListFirst<SampleInfo>(p->pi_SampleInfoList), mono));
        made.push_back(p);
        return p;
    }
    testsupport::ScopedTempDir dir;
    // Projects to delete in TearDown. The folder above is a member too and is removed later, when
    // the fixture is destroyed.
    std::vector<ProjektInfo*> made;
};

TEST_F(GaterProjects, TheCopyGetsThePatternOverTheObjectsRange) {
    // The pattern is applied to the middle third, which leaves a stretch of untouched audio on
    // both sides to compare.
    const int32_t n = 3 * kFrames;
    std::vector<float> mono(n);
    for (int32_t i = 0; i < n; ++i)
        mono[i] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / kRate));
    for (const int32_t bits : {16, 8}) {
        SCOPED_TRACE(bits);
        ProjektInfo* source = Wave(mono, bits);
        // The copy starts with the same values as the source, so audio outside the range must come
        // through unchanged.
        ProjektInfo* copy = Wave(mono, bits);
        GaterPattern p = Pattern();
        for (int32_t i = 0; i < kLanes; ++i) {
            SetGaterFader(&p, i, i % 2 ? 0 : 100);
            p.slice[i] = 15 - i; // 8-bit objects keep their order
        }
        // The range is given as start and end, not start and length: frames 70560 up to 141120.
        ASSERT_TRUE(ApplyGaterToProject(copy, source, kFrames, 2 * kFrames, p));
        std::vector<float> got;
        ASSERT_TRUE(ReadTrackValues(CountedListFirst<SampleInfo>(copy->pi_SampleInfoList), &got));
        ASSERT_EQ(got.size(), mono.size());
        auto rms = [&](int32_t from, int32_t count) {
            double sum = 0;
            for (int32_t i = from; i < from + count; ++i)
                sum += double(got[i]) * got[i];
            return std::sqrt(sum / count);
        };
        // Outside the range the copy is the source.
        EXPECT_NEAR(rms(0, kFrames), 0.5 / std::sqrt(2.0), 0.01);
        EXPECT_NEAR(rms(2 * kFrames, kFrames), 0.5 / std::sqrt(2.0), 0.01);
        for (int32_t s = 0; s < 16; ++s) {
            // 200 frames at each end of the step are left out to keep the fades out of the
            // measurement.
            const double r = rms(kFrames + s * kStep + 200, kStep - 400);
            if (s % 2)
                EXPECT_LT(r, 0.01) << s;
            else
                EXPECT_NEAR(r, 0.5 / std::sqrt(2.0), 0.02) << s;
        }
        if (bits == 16) { // the slices run backwards: step 0 plays the range's last slice
            // Frame 1000 of step 0 lies past the fade-in, and step 0 plays at level 100, so the
            // value should match the source directly.
            const int32_t at = kFrames + 1000;
            EXPECT_NEAR(got[at], mono[kFrames + 15 * kStep + 1000], 1e-3);
        } else { // the 8-bit object keeps its order
            // The tolerance is wider than for 16 bits because one 8-bit step is already 1/128,
            // about 0.008.
            const int32_t at = kFrames + 1000;
            EXPECT_NEAR(got[at], mono[at], 0.02);
        }
    }
    // A project without audio and null projects are both refused with false.
    ProjektInfo* empty = Wave({});
    EXPECT_FALSE(ApplyGaterToProject(empty, empty, 0, 10, Pattern()));
    EXPECT_FALSE(ApplyGaterToProject(nullptr, nullptr, 0, 10, Pattern()));
}

} // namespace
