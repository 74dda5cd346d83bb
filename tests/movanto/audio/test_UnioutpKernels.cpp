// The sample kernels of the arrangement mix in both mix formats.
#include "audio/MixRoutines.h"
#include "audio/UnioutpKernels.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/PlayListEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the sample kernels against results obtained another way: values worked out by hand,
// formulas in double precision, or separate passes that a combined mix must equal bit for bit. The
// kernels read their sample format from the global SaveSampleBase.ssb_MixSampleFormat, where 1
// means int16_t and 2 means float, so a test picks it with Format before calling them and the
// fixture puts the old value back afterwards. Stereo buffers are interleaved. Some kernels count
// frames and others count samples, so stereo calls to the latter pass twice the frame count.
class UnioutpKernels : public ::testing::Test {
protected:
    void SetUp() override { saved = SaveSampleBase.ssb_MixSampleFormat; }
    void TearDown() override { SaveSampleBase.ssb_MixSampleFormat = saved; }
    static void Format(int32_t f) { SaveSampleBase.ssb_MixSampleFormat = f; }
    int32_t saved = 2;
};

// Builds an entry whose other fields are zero. The curves are narrowed to int8_t, so they must lie
// in -128..127. With fadeFlags 0 the fades follow the quadratic formula, and the PLE_FADE_COSINE
// bits select the cosine one for fade-in and fade-out separately.
PlayListEntry FadingObject(int32_t volume, int curveIn, int curveOut, uint32_t fadeFlags = 0) {
    PlayListEntry o{};
    o.ple_Volume = volume;
    o.ple_FadeInCurve = static_cast<int8_t>(curveIn);
    o.ple_FadeOutCurve = static_cast<int8_t>(curveOut);
    o.ple_FadeFlags = fadeFlags;
    return o;
}

TEST_F(UnioutpKernels, AnUnknownMixFormatLeavesEveryBufferAlone) {
    // These values lie on both sides of the two formats in use, 1 and 2, so a kernel that tests
    // for one format and treats everything else as the other fails here.
    for (const int32_t format : {0, 3, -1}) {
        Format(format);
        std::vector<float> b(16, 0.5f), src(16, 0.25f);
        const std::vector<float> before = b;
        PlayListEntry o = FadingObject(65535, 0, 0);
        ClearMixFrames(b.data(), 8, 0);
        // The arguments are chosen to leave a mark if a kernel did run: a gain of 1000 on the
        // scale of 65535 would turn 0.5 into about 0.0076.
        ApplyMixGain(b.data(), 0, 16, 1000.0f);
        ApplyMixGainRamp(b.data(), 0, 16, 0, 16384, 65536.0);
        ApplyObjectFadeIn(b.data(), 0, &o, nullptr, 16, 0, 16);
        ApplyObjectFadeOut(b.data(), 0, &o, nullptr, 16, 0, 16);
        MixStereoWithPan(src.data(), 0, b.data(), 0, 16, 0, 0, 0);
        MixMonoWithPan(src.data(), 0, b.data(), 0, 16, 0, 0, 1);
        MixStereoRampLeft(b.data(), 0, src.data(), 0, 8, 0, 32767, 0, 1);
        AddMixBlock(b.data(), src.data(), 0, 8, 0);
        RepeatMixBlock(b.data(), 4, 0, 2);
        InvertLeftChannel(b.data(), 0, 8);
        ConvertSamplesToMixFormat(2, 16, b.data(), src.data(), 4, 0, 0, 0, 0);
        EXPECT_EQ(b, before) << format;
        // With no format there is no frame size either, so a byte count computed from it comes to
        // zero.
        EXPECT_EQ(MixFrameBytes(), 0);
    }
}

TEST_F(UnioutpKernels, UnityVolumeLeavesBlocksUntouchedAndOtherValuesScale) {
    Format(2);
    std::vector<float> f = {0.1f, -0.3f, 1e-20f, 0.7f};
    const std::vector<float> f0 = f;
    // 65535 stands for unity although 65535 * 65537 / 2^32 is a hair below 1. The exact
    // comparison, on a value as small as 1e-20 too, demands that the block is left as it is and
    // not multiplied by that factor.
    ApplyMixGain(f.data(), 0, 4, 65535.0f);
    EXPECT_EQ(f, f0);
    ApplyMixGain(f.data(), 0, 4, 32768.0f);
    for (size_t i = 0; i < f.size(); ++i)
        EXPECT_FLOAT_EQ(f[i], f0[i] * static_cast<float>(32768.0 * 65537.0 / 4294967296.0));
    Format(1);
    std::vector<int16_t> s = {1000, -1000, 32767, -32768};
    const std::vector<int16_t> s0 = s;
    ApplyMixGain(s.data(), 0, 4, 65535.0f);
    EXPECT_EQ(s, s0);
    ApplyMixGain(s.data(), 0, 4, 32768.0f);
    // The fraction is dropped, not rounded: 32767 at about one half is at least 16383.5 and must
    // give 16383, and -1000 must give -500 even if the factor is slightly above one half.
    EXPECT_EQ(s, (std::vector<int16_t>{500, -500, 16383, -16384}));
}

TEST_F(UnioutpKernels, QuadraticFadesRunFromSilenceToTheObjectVolume) {
    Format(2);
    constexpr int32_t kLength = 1000;
    // The gain that volume 65535 maps to, just under 1. The step below is what a straight fade
    // over kLength samples adds per sample, about 0.001.
    const double unity = 65535.0 * 65537.0 / 4294967296.0;
    const double step = unity / kLength;
    struct Case {
        int curve;
        // It equals (curve + 100) / 100, with the curve held to -100..100. A curve of 50 starts at
        // 1.5 steps, and -128 starts flat just as -100 does.
        double firstStep; // the first gain step in units of the straight line's
    } cases[] = {{0, 1.0}, {100, 2.0}, {-100, 0.0}, {-128, 0.0}, {50, 1.5}};
    for (const Case& c : cases) {
        PlayListEntry o = FadingObject(65535, c.curve, 0);
        // The input is all ones, so the output samples are the gains themselves. The extra sample
        // shows the gain at position kLength, one past the last sample of the fade.
        std::vector<float> b(kLength + 1, 1.0f);
        ApplyObjectFadeIn(b.data(), 0, &o, nullptr, kLength, 0, kLength + 1);
        EXPECT_NEAR(b[0], 0.0, 1e-9) << c.curve;
        EXPECT_NEAR(b[1], c.firstStep * step, 1e-7) << c.curve;
        // The curve is stepped, so it reaches the volume within a step.
        EXPECT_NEAR(b[kLength], unity, 1.01 * step) << c.curve;
        if (c.curve == 0) {
            for (int i = 0; i <= kLength; ++i)
                EXPECT_NEAR(b[static_cast<size_t>(i)], i * step, 1e-6) << i;
        }
    }
    // A fade-out of the same curve is the fade-in played backwards.
    PlayListEntry o = FadingObject(65535, 60, 60);
    std::vector<float> in(kLength + 1, 1.0f), out(kLength + 1, 1.0f);
    ApplyObjectFadeIn(in.data(), 0, &o, nullptr, kLength, 0, kLength + 1);
    ApplyObjectFadeOut(out.data(), 0, &o, nullptr, kLength, 0, kLength + 1);
    for (int i = 0; i <= kLength; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], in[static_cast<size_t>(kLength - i)], 1.01 * step) << i;
}

// The quadratic fade's gain of sample j of a call started at fade position e, from the fade's
// definition in double precision: the stepped line from b with first step m, the step growing by o.
double QuadraticFadeGain(double from, double to, int curve, int32_t length, int32_t e, int64_t j) {
    // An int8_t can hold values down to -128, and the fade treats those beyond 100 either way as
    // the limit.
    curve = std::clamp(curve, -100, 100);
    // A falling fade takes the curve with its sign turned, which makes it the mirror image in time
    // of the rising fade with the same curve.
    const double a = from > to ? -curve : curve;
    const double unit = 65537.0 / 4294967296.0;
    const double slope = (to - from) * unit / length;
    // For 0 to 65535 over 1000 samples with curve 100, slope is about 0.001, m about 0.002 and o
    // about -0.000002. The first step is rounded to float, and o is then derived from the rounded
    // value, so the rounding error does not add up over the length.
    const double m = static_cast<float>(slope * (a + 100.0) / 100.0);
    const double o = (slope - m) * 2.0 / length;
    // The start gain uses e * e / 2, the smooth parabola, while the steps after it add up to j *
    // (j - 1) / 2. A call started at e therefore differs by e * o / 2 from the same sample of a
    // fade run from 0. This is at most about one straight step, and nothing for a straight line.
    const double g0 = from * unit + e * (m + e * o / 2.0), i0 = m + e * o;
    const double jj = static_cast<double>(j);
    // From e = 0 the sum at j = length is length * slope - (slope - m) above the start. A rising
    // curve of 100 thus ends one straight step too high and -100 one step too low, which is why
    // the test above allows 1.01 steps at the end.
    return g0 + jj * i0 + jj * (jj - 1.0) * o / 2.0;
}

TEST_F(UnioutpKernels, LongQuadraticFadesStayOnTheirFormula) {
    Format(2);
    // The cases mix fades of millions of samples, where small errors could pile up, with short and
    // odd lengths, starts in the middle of a fade, and volumes below full scale. In each case
    // position + count stays within length.
    struct Case {
        int32_t length, position, count; // samples
        int curve;
        bool fadeIn;
        int32_t volume;
    } cases[] = {
        {1 << 20, 0, 1 << 20, 100, true, 65535},
        {1 << 20, 0, 1 << 20, -100, false, 65535},
        {(1 << 21) + 6, 0, (1 << 21) + 6, 37, true, 65535},
        {(1 << 21) + 6, 1000002, 700001, -63, false, 65535},
        {1 << 22, (1 << 22) - 300000, 300000, 0, false, 65535},
        {3000000, 1234568, 1765432, 100, false, 65535},
        {255, 0, 255, 100, true, 65535},
        {257, 10, 247, -100, false, 40000},
        {4096, 2050, 2046, 50, true, 12345},
        {777, 0, 777, 0, true, 65535},
    };
    for (const Case& c : cases) {
        PlayListEntry o = FadingObject(c.volume, c.curve, c.curve);
        // Full-scale samples of both signs, so the gain's own error shows unscaled.
        std::vector<float> b(static_cast<size_t>(c.count));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = (i & 1) ? -1.0f : 1.0f;
        if (c.fadeIn)
            ApplyObjectFadeIn(b.data(), 0, &o, nullptr, c.length, c.position, c.count);
        else
            ApplyObjectFadeOut(b.data(), 0, &o, nullptr, c.length, c.position, c.count);
        // A fade-in runs from 0 to the volume and a fade-out from the volume to 0.
        // QuadraticFadeGain tells the direction from which of the two is larger.
        const double from = c.fadeIn ? 0.0 : c.volume, to = c.fadeIn ? c.volume : 0.0;
        double worst = 0.0;
        int64_t at = 0;
        // The largest miss and its index are kept and checked once, since an expectation per
        // sample could print a million failures for one broken case.
        for (int64_t j = 0; j < c.count; ++j) {
            const double want =
                ((j & 1) ? -1.0 : 1.0) * QuadraticFadeGain(from, to, c.curve, c.length, c.position, j);
            const double miss = std::fabs(b[static_cast<size_t>(j)] - want);
            if (miss > worst) {
                worst = miss;
                at = j;
            }
        }
        // The bound is about eight times the rounding of a float near 1. In the case of 255
        // samples one straight step is about 0.0039, so a gain late by a single sample fails
        // clearly.
        EXPECT_LT(worst, 1e-6) << "length " << c.length << " position " << c.position << " curve " << c.curve
                               << " at " << at;
    }
}

TEST_F(UnioutpKernels, LongCosineFadesStayOnTheirFormula) {
    Format(2);
    struct Case {
        int32_t length, position, count; // samples
        int curve;
        bool fadeIn;
        int32_t volume;
    } cases[] = {
        {1 << 20, 0, 1 << 20, 0, true, 65535},
        {1 << 20, 0, 1 << 20, 100, false, 65535},
        {(1 << 21) + 6, 1000002, 700001, -100, true, 65535},
        {3000000, 1234568, 1765432, 55, false, 50000},
        {255, 0, 255, -40, true, 65535},
        {4096, 2050, 2046, 100, true, 12345},
    };
    const double pi = 3.1415925f; // the fades' own pi
    for (const Case& c : cases) {
        // Both flags are set, so the same entry serves whichever direction the case asks for.
        PlayListEntry o = FadingObject(c.volume, c.curve, c.curve, PLE_FADE_COSINE_IN | PLE_FADE_COSINE_OUT);
        std::vector<float> b(static_cast<size_t>(c.count));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = (i & 1) ? -1.0f : 1.0f;
        if (c.fadeIn)
            ApplyObjectFadeIn(b.data(), 0, &o, nullptr, c.length, c.position, c.count);
        else
            ApplyObjectFadeOut(b.data(), 0, &o, nullptr, c.length, c.position, c.count);
        // The gain blends a raised cosine with a straight line, and 2 * bend + straight is 1, so
        // the full volume is reached for any curve. Curve 100 gives 0.5 and 0, a pure cosine with
        // gain 0.146 at a quarter of the way. Curve 0 gives 0 and 1, a plain line, and -100 gives
        // -0.5 and 2.
        const double bend = c.curve * 0.005, straight = 1.0 - c.curve * 0.01;
        const double scale = c.volume * static_cast<double>(1.5259022e-5f);
        double worst = 0.0;
        int64_t at = 0;
        for (int64_t j = 0; j < c.count; ++j) {
            // The phase is measured from the start of the fade, not of the call, so a call at a
            // later position has to land on the same curve as a fade run from 0.
            const double u = static_cast<double>(c.position + j) / c.length, turn = std::cos(pi * u);
            const double gain = c.fadeIn ? scale * (bend * (1.0 - turn) + straight * u)
                                         : scale * (bend * (1.0 + turn) + straight * (1.0 - u));
            const double miss = std::fabs(b[static_cast<size_t>(j)] - ((j & 1) ? -gain : gain));
            if (miss > worst) {
                worst = miss;
                at = j;
            }
        }
        EXPECT_LT(worst, 1e-6) << "length " << c.length << " position " << c.position << " curve " << c.curve
                               << " at " << at;
    }
}

// A piece whose source comes in runs that end inside the fades' chunks, mixed in one pass, gets
// the fade the fade pass gives it, bit for bit.
TEST_F(UnioutpKernels, OnePassFadesCrossTheirChunksAsTheFadePassDoes) {
    // MixObjectPieceDirect may be called only where this returns true, so the test is skipped
    // elsewhere and does not count as failed.
    if (!CanMixObjectPieceDirect())
        GTEST_SKIP() << "no one-pass form on this processor";
    Format(2);
    // The fade's length and position count samples, the piece counts frames: 246 + 2 * 5000 =
    // 10246 stays below 12000, so the piece lies wholly inside the fade.
    constexpr int32_t kFrames = 5000, kLength = 12000, kPosition = 246;
    std::vector<float> source(2 * kFrames), start(2 * kFrames);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = std::sin(0.001 * static_cast<double>(i)) * 0.9f;
        // The destination starts with values that are mostly not zero, so a kernel that overwrites
        // where it should add is noticed.
        start[i] = static_cast<float>(i % 5) * 0.125f;
    }
    // The runs are 1111, 2500 and 1389 frames long and follow each other without a gap, so
    // together they cover plan.frames exactly.
    const int32_t cuts[] = {0, 1111, 3611, kFrames};
    for (const uint32_t flags : {0u, static_cast<uint32_t>(PLE_FADE_COSINE_IN | PLE_FADE_COSINE_OUT)}) {
        for (const bool fadeIn : {true, false}) {
            // The two curves differ in size and sign, so using the fade-in curve for a fade-out,
            // or the reverse, changes the result.
            PlayListEntry o = FadingObject(50000, 70, -45, flags);
            MixPieceRun runs[3];
            for (int32_t r = 0; r < 3; ++r)
                runs[r] = {source.data() + 2 * cuts[r], 4, 2, cuts[r + 1] - cuts[r]};
            std::vector<float> direct = start;
            MixPiecePlan plan{};
            plan.destination = direct.data();
            plan.frames = kFrames;
            plan.runs = runs;
            plan.runCount = 3;
            // This adds the fade to the plan and has to come before the mix that carries it out.
            // The plan's curves stay null, so no volume curve takes part.
            ObjectFadePlan(&o, kLength, kPosition, fadeIn, &plan);
            MixObjectPieceDirect(plan);
            // The reference fades a copy of the source first and then adds it to the same starting
            // contents, as two separate passes.
            std::vector<float> faded = source, passes = start;
            if (fadeIn)
                ApplyObjectFadeIn(faded.data(), 0, &o, nullptr, kLength, kPosition, 2 * kFrames);
            else
                ApplyObjectFadeOut(faded.data(), 0, &o, nullptr, kLength, kPosition, 2 * kFrames);
            for (size_t i = 0; i < passes.size(); ++i)
                passes[i] += faded[i];
            size_t differing = 0;
            for (size_t i = 0; i < passes.size(); ++i)
                differing += std::memcmp(&passes[i], &direct[i], sizeof(float)) != 0;
            EXPECT_EQ(differing, 0u) << "flags " << flags << " fade-in " << fadeIn;
        }
    }
}

// A 16-bit stereo piece under a volume curve, mixed in one pass, gets what the conversion, the
// curve pass and the fade pass give it, bit for bit: curves of one ramp from the piece's start
// and of several pieces (ramps and a constant), at full and at tiny gains, with each kind of fade.
TEST_F(UnioutpKernels, OnePassCurvesOnSixteenBitSourcesMatchTheCurveAndFadePasses) {
    if (!CanMixObjectPieceDirect())
        GTEST_SKIP() << "no one-pass form on this processor";
    Format(2);
    constexpr int32_t kFrames = 3000, kLength = 7000, kPosition = 130;
    std::vector<int16_t> source(2 * kFrames);
    std::vector<float> start(2 * kFrames);
    for (size_t i = 0; i < source.size(); ++i) {
        const int32_t v =
            static_cast<int32_t>(std::lround(32767.0 * std::sin(0.0037 * static_cast<double>(i))));
        // Both ends of the 16-bit range are planted at regular places, so the conversion is tried
        // at its limits as well as on the smooth wave.
        source[i] = static_cast<int16_t>(i % 97 == 0 ? -32768 : i % 89 == 0 ? 32767 : v);
        start[i] = static_cast<float>(i % 7) * 0.0625f - 0.1875f;
    }
    std::vector<float> converted(source.size());
    ConvertSamplesToMixFormat(2, 16, converted.data(), source.data(), 2 * kFrames, 0, 0, 0, 0);
    // The runs end at frames 777 and 2001, while the curves below change at 1000, 1700 or 1500, so
    // a change of source and a change of curve fall on different frames.
    const int32_t cuts[] = {0, 777, 2001, kFrames};
    MixPieceRun runs[3];
    for (int32_t r = 0; r < 3; ++r)
        runs[r] = {source.data() + 2 * cuts[r], 2, 2, cuts[r + 1] - cuts[r]};
    struct Level {
        int32_t frames, from, to; // levels of the curve pass, 0..16383
    };
    struct Case {
        const char* name;
        double scale;
        std::vector<Level> levels;
    };
    // The frames of the levels in each case add up to kFrames, because the curves have to cover
    // the whole piece. With scale 1 instead of 65535 the gains shrink to around a millionth or
    // less of full scale.
    const Case cases[] = {
        {"one ramp", 65535.0, {{kFrames, 2000, 16383}}},
        {"ramp, constant, ramp", 65535.0, {{1000, 16383, 300}, {700, 9000, 9000}, {1300, 0, 12000}}},
        {"tiny gains", 1.0, {{1500, 1, 2}, {1500, 16383, 1}}},
    };
    for (const Case& c : cases) {
        for (const uint32_t flags : {0u, static_cast<uint32_t>(PLE_FADE_COSINE_IN)}) {
            for (const bool fade : {false, true}) {
                PlayListEntry o = FadingObject(50000, 60, 0, flags);
                std::vector<MixPieceCurve> curves;
                std::vector<float> passes = converted;
                // Counts samples, whereas the curve lengths are in frames, hence the factor of 2
                // wherever it is used or moved on.
                int32_t at = 0;
                for (const Level& l : c.levels) {
                    MixPieceCurve k{l.frames, MIX_PIECE_CURVE_RAMP, 0.0f, 0.0f};
                    if (l.from != l.to) {
                        // The plan's first gain and step are worked out from the same levels,
                        // scale and sample count as the reference pass on the next line. Any
                        // difference between the two calls would show up as differing bits.
                        MixGainRampSteps(l.from, l.to, c.scale, 2 * l.frames, &k.gain, &k.step);
                        ApplyMixGainRamp(passes.data(), at, 2 * l.frames, l.from, l.to, c.scale);
                    } else {
                        // Equal levels become a constant gain on the 65535 scale: level 9000 gives
                        // 65535 * 9000 / 16384, about 35999.45. If MixGainFactor returns false,
                        // the curve is entered as one with no gain to apply.
                        const float value = static_cast<float>(c.scale * l.from / 16384.0);
                        k.kind =
                            MixGainFactor(value, &k.gain) ? MIX_PIECE_CURVE_CONSTANT : MIX_PIECE_CURVE_NONE;
                        ApplyMixGain(passes.data(), at, 2 * l.frames, value);
                    }
                    curves.push_back(k);
                    at += 2 * l.frames;
                }
                std::vector<float> direct = start;
                MixPiecePlan plan{};
                plan.destination = direct.data();
                plan.frames = kFrames;
                plan.runs = runs;
                plan.runCount = 3;
                // The plan gets a bare pointer into the vector, so it is taken after the last
                // push_back, which might have moved the elements. The vector must live until the
                // mix is done.
                plan.curves = curves.data();
                plan.curveCount = static_cast<int32_t>(curves.size());
                if (fade) {
                    ObjectFadePlan(&o, kLength, kPosition, true, &plan);
                    // The fade follows the curve in the reference passes. Float products round
                    // after each step, so the other order could give different bits.
                    ApplyObjectFadeIn(passes.data(), 0, &o, nullptr, kLength, kPosition, 2 * kFrames);
                }
                MixObjectPieceDirect(plan);
                size_t differing = 0;
                for (size_t i = 0; i < passes.size(); ++i) {
                    const float sum = start[i] + passes[i];
                    differing += std::memcmp(&sum, &direct[i], sizeof(float)) != 0;
                }
                EXPECT_EQ(differing, 0u) << c.name << " flags " << flags << " fade " << fade;
            }
        }
    }
}

// Pieces of one fade (quadratic, cosine) mixed one after another in one pass, short before long, the same
// fade again after another one, the same piece twice and a third time shorter (its gains computed as it goes,
// then kept and taken again), and further into the fade: each gets the fade pass's values, bit for bit,
// whatever the pieces before it left behind.
TEST_F(UnioutpKernels, OnePassFadesInTurnEachGetTheirOwnGains) {
    if (!CanMixObjectPieceDirect())
        GTEST_SKIP() << "no one-pass form on this processor";
    Format(2);
    constexpr int32_t kLength = 9000;
    std::vector<float> source(2 * 3000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.8f * static_cast<float>(std::cos(0.0021 * static_cast<double>(i)));
    struct Piece {
        int32_t volume, frames, position;
    };
    // The order matters. 37 frames come before 3000 of the same fade, so gains kept from the short
    // piece would not reach. Volume 20000 comes between two uses of 50000, and positions 2048 and
    // 2049 differ by one sample, so gains kept for one must not serve the other.
    const Piece pieces[] = {{50000, 37, 0},   {50000, 3000, 0},    {20000, 3000, 0},    {50000, 700, 0},
                            {50000, 3000, 0}, {50000, 3000, 2048}, {50000, 3000, 2049}, {30000, 400, 0},
                            {30000, 400, 0},  {30000, 300, 0},     {40000, 400, 100},   {40000, 250, 100},
                            {40000, 250, 100}};
    const uint32_t cosine = PLE_FADE_COSINE_IN | PLE_FADE_COSINE_OUT;
    for (const uint32_t flags : {0u, cosine})
        for (const bool fadeIn : {true, false}) {
            // Nothing is reset between the pieces, nor between the flag and direction loops, so
            // whatever one mix leaves behind is there for the next.
            for (const Piece& p : pieces) {
                PlayListEntry o = FadingObject(p.volume, 55, -30, flags);
                MixPieceRun run{source.data(), 4, 2, p.frames};
                std::vector<float> direct(2 * static_cast<size_t>(p.frames), 0.25f);
                MixPiecePlan plan{};
                plan.destination = direct.data();
                plan.frames = p.frames;
                plan.runs = &run;
                plan.runCount = 1;
                ObjectFadePlan(&o, kLength, p.position, fadeIn, &plan);
                MixObjectPieceDirect(plan);
                // The fade pass works in place, so it gets a copy and the source stays intact for
                // the next piece.
                std::vector<float> faded(source.begin(), source.begin() + 2 * p.frames);
                if (fadeIn)
                    ApplyObjectFadeIn(faded.data(), 0, &o, nullptr, kLength, p.position, 2 * p.frames);
                else
                    ApplyObjectFadeOut(faded.data(), 0, &o, nullptr, kLength, p.position, 2 * p.frames);
                size_t differing = 0;
                for (size_t i = 0; i < faded.size(); ++i) {
                    const float sum = 0.25f + faded[i];
                    differing += std::memcmp(&sum, &direct[i], sizeof(float)) != 0;
                }
                EXPECT_EQ(differing, 0u) << "flags " << flags << " fade-in " << fadeIn << " volume "
                                         << p.volume << " frames " << p.frames << " position " << p.position;
            }
        }
}

TEST_F(UnioutpKernels, FadesStartedInsideAFadeContinueTheWholeFade) {
    for (const uint32_t flags : {0u, static_cast<uint32_t>(PLE_FADE_COSINE_IN)}) {
        for (const int32_t format : {1, 2}) {
            Format(format);
            // Curve 0 makes both kinds of fade a straight line. A bent quadratic fade restarts
            // slightly off the whole one, as QuadraticFadeGain shows, and could miss the tight
            // float bound.
            PlayListEntry o = FadingObject(40000, 0, 0, flags);
            std::vector<float> whole(100, 0.5f), parts(100, 0.5f);
            std::vector<int16_t> whole16(100, 16000), parts16(100, 16000);
            void* w = format == 2 ? static_cast<void*>(whole.data()) : whole16.data();
            void* p = format == 2 ? static_cast<void*>(parts.data()) : parts16.data();
            ApplyObjectFadeIn(w, 0, &o, nullptr, 100, 0, 100);
            ApplyObjectFadeIn(p, 0, &o, nullptr, 100, 0, 37);
            // The second call moves both the buffer offset and the fade position to 37. Leaving
            // the position at 0 would start the fade again from silence.
            ApplyObjectFadeIn(p, 37, &o, nullptr, 100, 37, 63);
            for (int i = 0; i < 100; ++i) {
                if (format == 2)
                    EXPECT_NEAR(parts[static_cast<size_t>(i)], whole[static_cast<size_t>(i)], 1e-6) << i;
                else
                    EXPECT_NEAR(parts16[static_cast<size_t>(i)], whole16[static_cast<size_t>(i)], 1) << i;
            }
        }
    }
}

TEST_F(UnioutpKernels, MonoPanLawFeedsOneSideAtTheEnds) {
    Format(2);
    struct Case {
        int32_t pan;
        float left, right;
    } cases[] = {{0, 0.5f, 0.5f}, {32767, 0.0f, 0.5f}, {-32768, 0.5f, 0.0f}, {16384, 0.25f, 0.5f}};
    for (const Case& c : cases) {
        const float src[2] = {0.5f, 0.5f};
        float dst[4] = {};
        MixMonoWithPan(src, 0, dst, 0, 4, c.pan, 0, 0);
        EXPECT_FLOAT_EQ(dst[0], c.left) << c.pan;
        EXPECT_FLOAT_EQ(dst[1], c.right) << c.pan;
    }
}

TEST_F(UnioutpKernels, PanRampsMoveOneChannelOverTheBlock) {
    Format(2);
    std::vector<float> src(8, 1.0f), dst(8, 0.0f);
    // Frame k gets the start value plus k quarters of the way, so the right side runs 1, 0.75,
    // 0.5, 0.25. The end value 0 is not reached within the block; it is where a following block
    // would begin.
    MixStereoRampRight(dst.data(), 0, src.data(), 0, 4, 32768, 0, 0, 0);
    EXPECT_EQ(dst, (std::vector<float>{1, 1, 1, 0.75f, 1, 0.5f, 1, 0.25f}));
    std::fill(dst.begin(), dst.end(), 1.0f);
    // With a final argument of 1 the block is replaced, not added to: on a buffer of ones, adding
    // would give 1 and 2 in the first frame instead of 0 and 1.
    MixStereoRampLeft(dst.data(), 0, src.data(), 0, 4, 0, 32768, 0, 1);
    EXPECT_EQ(dst, (std::vector<float>{0, 1, 0.25f, 1, 0.5f, 1, 0.75f, 1}));
}

TEST_F(UnioutpKernels, SilenceIsDecidedByTheExponent) {
    Format(2);
    // The limit lies between 1e-10, roughly 2^-33, and 1e-9, roughly 2^-30, and the sign plays no
    // part. A block can thus count as silent without being all zeros.
    for (const auto& [value, silent] :
         {std::pair{1e-10f, true}, {-1e-10f, true}, {1e-9f, false}, {0.0f, true}}) {
        const std::vector<float> b(8, value);
        EXPECT_EQ(IsBlockSilent(b.data(), 4, 0), silent) << value;
    }
    Format(1);
    std::vector<int16_t> s(8, 0);
    EXPECT_TRUE(IsBlockSilent(s.data(), 4, 0));
    // Sample 7 is the right channel of the fourth frame. It is seen when four frames are checked
    // and lies outside when three are, which pins the count to frames.
    s[7] = 1;
    EXPECT_FALSE(IsBlockSilent(s.data(), 4, 0));
    EXPECT_TRUE(IsBlockSilent(s.data(), 3, 0));
}

TEST_F(UnioutpKernels, RepeatingFramesCopiesThePeriodOnwards) {
    for (const int32_t format : {1, 2}) {
        Format(format);
        std::vector<float> f(24);
        std::vector<int16_t> s(24);
        for (int i = 0; i < 6; ++i) {
            f[static_cast<size_t>(i)] = static_cast<float>(i + 1);
            s[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
        }
        // The period is the first 3 frames, 6 samples, and 9 is the number of frames written after
        // it: 3 + 9 fill the 24 samples. Were 9 the total, samples 18 onwards would still be 0.
        RepeatMixBlock(format == 2 ? static_cast<void*>(f.data()) : s.data(), 9, 0, 3);
        for (int i = 0; i < 24; ++i) {
            const double v = format == 2 ? f[static_cast<size_t>(i)] : s[static_cast<size_t>(i)];
            EXPECT_EQ(v, i % 6 + 1) << format << " " << i;
        }
    }
}

TEST_F(UnioutpKernels, SourcesConvertFromEveryWidth) {
    struct Case {
        int32_t width, bits, unsigned8;
        // Samples are stored low byte first. The byte C0 is -64 / 128 when signed and (192 - 128)
        // / 128 when unsigned. The four-byte case is a float, as 3F000000 is the bit pattern of
        // 0.5; read as an integer it would give about 0.492.
        std::vector<uint8_t> bytes;
        float want;
        int16_t want16;
    } cases[] = {
        {1, 8, 0, {0xC0}, -0.5f, -16384},
        {1, 8, 1, {0xC0}, 0.5f, 16384},
        {2, 16, 0, {0x00, 0x40}, 0.5f, 16384},
        {4, 32, 0, {0x00, 0x00, 0x00, 0x3F}, 0.5f, 16384},
        {3, 24, 0, {0x00, 0x00, 0xC0}, -0.5f, -16384},
    };
    for (const Case& c : cases) {
        const int32_t bits = c.bits;
        Format(2);
        float f = 7.0f;
        ConvertSamplesToMixFormat(c.width, bits, &f, c.bytes.data(), 1, 0, 0, c.unsigned8, 0);
        EXPECT_FLOAT_EQ(f, c.want) << c.width;
        int16_t s = 7;
        // A final argument of 1 asks for 16-bit output even though the mix format is float. The
        // third call gets the same result from the format alone.
        ConvertSamplesToMixFormat(c.width, bits, &s, c.bytes.data(), 1, 0, 0, c.unsigned8, 1);
        EXPECT_EQ(s, c.want16) << c.width;
        Format(1);
        s = 7;
        ConvertSamplesToMixFormat(c.width, bits, &s, c.bytes.data(), 1, 0, 0, c.unsigned8, 0);
        EXPECT_EQ(s, c.want16) << c.width;
    }
    // 16-bit to float in place, converted from the end backwards.
    Format(2);
    std::vector<float> buffer(4);
    const int16_t values[4] = {16384, -16384, 8192, 32767};
    // The 16-bit values fill the first half of the buffer. Going forwards, the first float written
    // would cover the first two inputs before the second had been read.
    std::memcpy(buffer.data(), values, sizeof values);
    ConvertSamplesToMixFormat(2, 16, buffer.data(), buffer.data(), 4, 0, 0, 0, 0);
    EXPECT_EQ(buffer, (std::vector<float>{0.5f, -0.5f, 0.25f, 32767.0f / 32768.0f}));
}

TEST_F(UnioutpKernels, SixteenBitSumsSaturateAndCount) {
    Format(1);
    // Short blocks and blocks of whole vectors with a tail: every clip counted once, by side.
    for (const int32_t frames : {2, 9}) {
        std::vector<int16_t> dst(2 * static_cast<size_t>(frames)), src(dst.size());
        for (size_t i = 0; i < dst.size(); ++i) {
            dst[i] = static_cast<int16_t>(i % 3 == 0 ? 30000 : -100);
            src[i] = static_cast<int16_t>(i % 3 == 0 ? 5000 : 7);
        }
        // One clip at the negative end, on the right: -35000 becomes -32768. With 2 frames this
        // makes one clip on the left and two on the right, with 9 frames three and four.
        dst[1] = -30000;
        src[1] = -5000;
        uint32_t wantLeft = 0, wantRight = 0;
        std::vector<int16_t> want(dst.size());
        for (size_t i = 0; i < dst.size(); ++i) {
            const int32_t v = dst[i] + src[i];
            want[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
            if (v != want[i])
                ++(i % 2 ? wantRight : wantLeft);
        }
        std::vector<int16_t> sum = dst, mixed = dst;
        // The counters are globals that keep adding up, so they are cleared for each block size.
        // AddMixBlock must count in SumClipCount alone, because the left and right counts are
        // checked after both calls.
        SumClipCount = LeftClipCount = RightClipCount = 0;
        AddMixBlock(sum.data(), src.data(), 0, frames, 0);
        EXPECT_EQ(sum, want) << frames;
        EXPECT_EQ(SumClipCount, wantLeft + wantRight) << frames;
        MixStereoWithPan(src.data(), 0, mixed.data(), 0, 2 * frames, 0, 0, 0);
        EXPECT_EQ(mixed, want) << frames;
        EXPECT_EQ(LeftClipCount, wantLeft) << frames;
        EXPECT_EQ(RightClipCount, wantRight) << frames;
    }
}

TEST_F(UnioutpKernels, ReversalByTypeAndChannels) {
    int16_t s[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ReverseSampleBuffer(MIX_SAMPLE_TYPE_16, s, 6, 2), 1);
    // Whole frames are reversed: the pairs change places, but left stays before right within each.
    // In the 24-bit case below, the three bytes of a sample likewise keep their order.
    EXPECT_EQ(std::vector<int16_t>(s, s + 6), (std::vector<int16_t>{5, 6, 3, 4, 1, 2}));
    uint8_t p[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ReverseSampleBuffer(MIX_SAMPLE_TYPE_24, p, 3, 1), 1);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 9), (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    // A return of 0 reports a refused request, here for an unknown type and then for three
    // channels, even though 6 divides evenly by 3.
    EXPECT_EQ(ReverseSampleBuffer(7, s, 6, 2), 0);
    EXPECT_EQ(ReverseSampleBuffer(MIX_SAMPLE_TYPE_16, s, 6, 3), 0);
}

TEST_F(UnioutpKernels, LegacyMixShiftsMapToGains) {
    for (const auto& [shift, gain] :
         {std::pair{1, 0.5}, {2, 0.25}, {3, 0.125}, {-1, 2.0}, {-2, 4.0}, {0, 1.0}, {7, 1.0}})
        EXPECT_EQ(MixShiftToGain(shift), gain) << shift;
}

} // namespace
