// The tempo tools' splice routines: crossfades, the splice search, the transient classifier and
// the phase-vocoder step.
#include "DspNew/TimeStretchSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace spectral;

TEST(Crossfade, FadesAddTheCopyReplacesAndShortLengthsCopyWithoutFades) {
    std::vector<float> source(2 * 100, 1.0f), dest(2 * 100, 0.5f);
    CrossfadeCopy k;
    k.sourceLength = 100;
    k.length = 10;
    k.fadeIn = 4;
    k.fadeOut = 4;
    CrossfadeStereoFloat(source.data(), dest.data(), k);
    const float expected[10] = {0.5f, 0.75f, 1.0f, 1.25f, 1.0f, 1.0f, 1.5f, 1.25f, 1.0f, 0.75f};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(dest[2 * i], expected[i]) << i;
        EXPECT_FLOAT_EQ(dest[2 * i + 1], expected[i]) << i;
    }
    // d smaller than the two fades: d frames copied, no fades.
    std::vector<float> plain(2 * 100, 0.5f);
    k.length = 6;
    CrossfadeStereoFloat(source.data(), plain.data(), k);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(plain[2 * i], 1.0f);
    EXPECT_EQ(plain[12], 0.5f);
    // 16-bit sums stay within range.
    std::vector<int16_t> s16(2 * 100, 30000), d16(2 * 100, 30000);
    k.length = 10;
    CrossfadeStereo16(s16.data(), d16.data(), k);
    EXPECT_EQ(d16[2 * 3], 32767);
    k.skip = true;
    std::vector<float> untouched(2 * 100, 0.5f);
    CrossfadeStereoFloat(source.data(), untouched.data(), k);
    EXPECT_EQ(untouched[0], 0.5f);
}

TEST(SpliceSearch, IdenticalBlocksAndAShiftedOne) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> frames(2 * 20000);
    for (float& v : frames)
        v = d(rng);
    float similarity = -1;
    EXPECT_EQ(FindSpliceOffset(frames.data(), nullptr, 20000, 4000, 4000, 2048, 1024, 1.0f, &similarity), 0);
    EXPECT_NEAR(similarity, 0.0f, 1e-5f);
    // B starts 37 frames after A: A's frames continue at +37.
    const int32_t offset = FindSpliceOffset(frames.data(), nullptr, 20000, 4000, 4037, 2048, 1024, 1.0f, &similarity);
    EXPECT_EQ(std::abs(offset), 37);
    EXPECT_LT(similarity, 0.2f);
    // Unrelated blocks of equal power: about 0.83 where they do not correlate at all, less at the
    // offset where the search found the most they share.
    FindSpliceOffset(frames.data(), nullptr, 20000, 2000, 9000, 2048, 1024, 1.0f, &similarity);
    EXPECT_GT(similarity, 0.5f);
    EXPECT_LT(similarity, 0.9f);
    EXPECT_EQ(FindSpliceOffset(frames.data(), nullptr, 20000, -1, 4000, 2048, 1024, 1.0f, &similarity), 0);
}

TEST(SpliceClassifier, SilenceAndAJump) {
    std::vector<float> silence(6000, 0.0f);
    int32_t change = -1, jump = -1;
    ClassifySpliceBlocks(silence.data(), 2000, 2000, 4000, false, &change, &jump);
    EXPECT_EQ(change, 0) << "rule A at block 9";
    EXPECT_EQ(jump, 0);
    // Loud in the first region, far louder from the second region's block 3 on.
    std::vector<float> x(6000, 1000.0f);
    for (size_t i = 2600; i < 4000; ++i)
        x[i] = 30000.0f;
    ClassifySpliceBlocks(x.data(), 2000, 2000, 4000, false, &change, &jump);
    EXPECT_EQ(jump, 300);
    EXPECT_EQ(change, 0) << "no rule found a block";
}

TEST(PhaseVocoder, WrapTableAndIdentityAtUnitRate) {
    const float pi = 3.14159265f;
    const struct {
        float in, out;
    } rows[] = {{1.5f * pi, -0.5f * pi}, {-1.5f * pi, 0.5f * pi}, {0.5f * pi, 0.5f * pi}};
    for (const auto& r : rows)
        EXPECT_NEAR(WrapPhaseAdvance(r.in, pi, 2 * pi), r.out, 1e-5f);
    // Unit rate, phase factor 1, starting from zero phases: the first frame comes back.
    const int32_t n = 512;
    std::vector<float> x(n + 2), y(n + 2), acc(n / 2 + 1, 0.0f), prev(n / 2 + 1, 0.0f);
    for (int32_t i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = std::sin(0.3f * static_cast<float>(i)) + 0.2f;
    const std::vector<float> original(x.begin(), x.begin() + n);
    PhaseVocoderArgs args;
    args.n = args.m = n;
    args.analysisBins = args.synthesisBins = n / 2;
    args.accumulated = acc.data();
    args.previous = prev.data();
    args.threshold = 1e9f; // no wrap: the accumulated phase is the phase itself
    PhaseVocoderStep(x.data(), y.data(), args);
    for (int32_t i = 0; i < n; ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], original[static_cast<size_t>(i)], 1e-4f) << i;
}

} // namespace
