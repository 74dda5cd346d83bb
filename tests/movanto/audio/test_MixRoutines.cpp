/*
 * Checks the routines that pan, ramp, scale and resample blocks of 16-bit, 24-bit and float
 * samples, mostly against results worked out by hand and once against a plain loop over the
 * samples. The 16-bit mixing and gain routines share global clip counters that keep adding up from
 * call to call, so a test that reads them must know where they were last zeroed. The resamplers
 * also keep state between calls, the previous frame and the position between frames, and their
 * tests reset it before each new stream. Stereo data are interleaved, left first.
 */
#include "audio/MixRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Zeroes the global counters before each test. The aliases below give the same fixture to suites
// with different names.
struct ClipCounters : ::testing::Test {
    void SetUp() override { LeftClipCount = RightClipCount = ScratchClipCount = 0; }
};

using StereoPan = ClipCounters;

// Every 16-bit add saturates and counts per channel, whatever the pan routine or ramp chosen.
TEST_F(StereoPan, EveryAddSaturatesAndCountsItsChannel) {
    struct Case {
        const char* name;
        int32_t pan;
        int16_t srcL, srcR, dstL, dstR;
        int16_t wantL, wantR;
        uint32_t leftClips, rightClips;
    };
    // A pan p above 0 scales the left by (32768 - p) / 32768 and leaves the right; below 0 it is
    // the other way round. Pan 16384 halves the left: -20000 becomes -10000, and with the 100
    // already there -9900. Pan 32767 leaves 20000 / 32768, which falls to 0.
    const Case cases[] = {
        {"centre", 0, 10000, -10000, 30000, -30000, 32767, -32768, 1, 1},
        // 10000 scaled by 32767/32768 is 9999; the sum saturates instead of wrapping.
        {"pan 1 scales the left", 1, 10000, 10000, 30000, 30000, 32767, 32767, 1, 1},
        {"pan -1 scales the right", -1, 100, 10000, 0, 30000, 100, 32767, 0, 1},
        {"hard right keeps half a step of left", 32767, 20000, 0, 0, 0, 0, 0, 0, 0},
        {"hard left silences the right", -32768, 0, 30000, 0, 5, 0, 5, 0, 0},
        {"no overflow, no count", 16384, -20000, 20000, 100, -100, -10000 + 100, 20000 - 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeftClipCount = RightClipCount = 0;
        const int16_t src[2] = {c.srcL, c.srcR};
        int16_t dst[2] = {c.dstL, c.dstR};
        // The count is in samples, not frames: 2 is one stereo frame. The last two arguments are
        // the right shift of the source and the mode, 0 to add and 1 to replace.
        MixStereo16Pan(src, dst, 2, c.pan, 0, 0);
        EXPECT_EQ(dst[0], c.wantL);
        EXPECT_EQ(dst[1], c.wantR);
        EXPECT_EQ(LeftClipCount, c.leftClips);
        EXPECT_EQ(RightClipCount, c.rightClips);
    }
}

// Long blocks go through the vector loop: its sums and clip counts per channel equal a sample
// by sample saturating add, whichever lanes clip.
TEST_F(StereoPan, LongBlocksSaturateAndCountAsEachSampleAlone) {
    for (int32_t shift : {0, 1, 7}) {
        SCOPED_TRACE(shift);
        const int32_t frames = 61; // seven vectors and a rest
        std::vector<int16_t> src(2 * frames), dst(2 * frames), want(2 * frames);
        uint32_t left = 0, right = 0;
        uint32_t seed = 12345;
        for (int32_t i = 0; i < 2 * frames; ++i) {
            // The upper half of the generator's state is used because its low bits repeat after
            // short periods.
            seed = seed * 1103515245u + 12345u;
            src[i] = static_cast<int16_t>(seed >> 16);
            seed = seed * 1103515245u + 12345u;
            dst[i] = static_cast<int16_t>(seed >> 16);
            // Formed in 32 bits, so the sum itself cannot wrap, and taken before the call below
            // overwrites dst.
            const int32_t sum = dst[i] + (src[i] >> shift);
            want[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
            if (sum != want[i])
                ++(i % 2 ? right : left);
        }
        if (shift <= 1) { // a shift by 7 leaves too little to clip
            // Makes sure that the data really clip on both sides; otherwise the count comparison
            // would prove little.
            ASSERT_GT(left, 4u);
            ASSERT_GT(right, 4u);
        }
        LeftClipCount = RightClipCount = 0;
        MixStereo16Pan(src.data(), dst.data(), 2 * frames, 0, shift, 0);
        EXPECT_EQ(dst, want);
        EXPECT_EQ(LeftClipCount, left);
        EXPECT_EQ(RightClipCount, right);
        // Replacing shifts each sample alone, and nothing clips.
        for (int32_t i = 0; i < 2 * frames; ++i)
            want[i] = static_cast<int16_t>(src[i] >> shift);
        MixStereo16Pan(src.data(), dst.data(), 2 * frames, 0, shift, 1);
        EXPECT_EQ(dst, want);
        // Still the count of the adding call, since the counters were not zeroed before the
        // replacing one.
        EXPECT_EQ(LeftClipCount, left);
    }
}

TEST_F(StereoPan, ShiftAndReplaceAndOddCounts) {
    const int16_t src[4] = {-32768, 32767, 1000, -1000};
    int16_t dst[4] = {5, 5, 5, 5};
    MixStereo16Pan(src, dst, 3, 0, 33, 1); // one frame; shift 33 is shift 1
    EXPECT_EQ(dst[0], -16384);
    // The shift rounds down: 32767 becomes 16383.
    EXPECT_EQ(dst[1], 16383);
    // The third sample has no partner, so it is not mixed.
    EXPECT_EQ(dst[2], 5);
    MixStereo16Pan(src, dst, 1, 0, 0, 0); // no whole frame
    EXPECT_EQ(dst[0], -16384);
}

using MonoPan = ClipCounters;

// One mono sample feeds both sides, each with its own pan gain. At 16384 the left adds 10000 and
// reaches 30000, while the right adds 20000 and clips at 32767.
TEST_F(MonoPan, RoutesEachPanAndSaturates) {
    struct Case {
        int32_t pan;
        int16_t wantL, wantR;
    };
    // 20000 into a mix holding 20000 on both sides.
    const Case cases[] = {
        {0, 32767, 32767},
        {32767, 20000, 32767},
        {-32768, 32767, 20000},
        {16384, 20000 + 10000, 32767},
        {-16384, 32767, 20000 + 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        LeftClipCount = RightClipCount = 0;
        const int16_t src[1] = {20000};
        int16_t dst[2] = {20000, 20000};
        // The count is that of the stereo output, so 2 takes a single source sample.
        MixMono16Pan(src, dst, 2, c.pan, 0, 0);
        EXPECT_EQ(dst[0], c.wantL);
        EXPECT_EQ(dst[1], c.wantR);
        // In this table 32767 arises from clipping alone (20000 + 20000), so the wanted value also
        // tells the count.
        EXPECT_EQ(LeftClipCount, c.wantL == 32767 ? 1u : 0u);
        EXPECT_EQ(RightClipCount, c.wantR == 32767 ? 1u : 0u);
    }
    const int16_t src[1] = {20000};
    int16_t dst[2] = {7, 7};
    MixMono16Pan(src, dst, 1, 0, 0, 0);
    EXPECT_EQ(dst[0], 7);
    EXPECT_EQ(dst[1], 7);
}

TEST_F(StereoPan, RampsStepFromStartToEndAndSaturate) {
    // Gains 32767 -> 0 over 4 frames: 32767, 24575, 16383, 8191 (Q15 of the 16.16 accumulator).
    std::vector<int16_t> src = {16384, 100, 16384, 100, 16384, 100, 16384, 100};
    std::vector<int16_t> dst(8, 0);
    // Unlike the pan routines, the ramps count frames: 4 covers all eight samples. The step is a
    // quarter of the way, so the end gain 0 is not reached within the block.
    MixStereo16RampLeft(src.data(), dst.data(), 4, 32767, 0, 0, 1);
    // 16384 * 32767 / 32768 is 16383.5, cut to 16383.
    EXPECT_EQ(dst[0], 16383);
    EXPECT_EQ(dst[2], 12287);
    EXPECT_EQ(dst[4], 8191);
    EXPECT_EQ(dst[6], 4095);
    // The side without the ramp passes at full level.
    EXPECT_EQ(dst[1], 100);

    // Full-range ramp, -32768 -> 32767, never overflows its step; adds saturate.
    std::vector<int16_t> mix(8, 32000);
    MixStereo16RampRight(src.data(), mix.data(), 4, -32768, 32767, 0, 0);
    // The start gain -32768 is exactly -1, so the right's 100 is subtracted.
    EXPECT_EQ(mix[1], 32000 - 100);
    EXPECT_EQ(mix[0], 32767);
    // The left has no ramp here: 32000 + 16384 clips in each of the four frames.
    EXPECT_EQ(LeftClipCount, 4u);

    LeftClipCount = 0;
    const int16_t mono[2] = {30000, 30000};
    int16_t monoMix[4] = {30000, 0, 30000, 0};
    // Equal start and end make a constant gain. The left sums to 59999 and clips twice; the right
    // gets the mono sample unscaled.
    MixMono16RampLeft(mono, monoMix, 2, 32767, 32767, 0, 0);
    EXPECT_EQ(monoMix[0], 32767);
    EXPECT_EQ(monoMix[1], 30000);
    EXPECT_EQ(LeftClipCount, 2u);
}

TEST(FloatPan, PanGainsAndModes) {
    const float src[2] = {1.0f, 1.0f};
    float add[2] = {0.25f, 0.25f};
    MixStereoFloatPan(src, add, 2, -16384, 0);
    // Float sums are not limited to 1.0.
    EXPECT_FLOAT_EQ(add[0], 1.25f);
    EXPECT_FLOAT_EQ(add[1], 0.75f);

    float rep[2] = {9.0f, 9.0f};
    MixStereoFloatPan(src, rep, 2, 16384, 1);
    EXPECT_FLOAT_EQ(rep[0], 0.5f);
    EXPECT_FLOAT_EQ(rep[1], 1.0f);

    float inPlace[2] = {1.0f, 1.0f};
    // With source and target the same buffer, mode 0 scales in place instead of adding the signal
    // to itself: the left ends at 1 / 32768, not just above 1.
    MixStereoFloatPan(inPlace, inPlace, 2, 32767, 0);
    EXPECT_FLOAT_EQ(inPlace[0], 1.0f / 32768.0f);
    EXPECT_FLOAT_EQ(inPlace[1], 1.0f);
    MixStereoFloatPan(inPlace, inPlace, 2, 0, 0); // same buffer, centre: nothing
    EXPECT_FLOAT_EQ(inPlace[1], 1.0f);

    const float mono[1] = {0.5f};
    // Mono at 32767 silences the left completely, where the stereo routine above keeps 1 / 32768
    // of it.
    const struct {
        int32_t pan;
        float l, r;
    } cases[] = {{0, 0.5f, 0.5f}, {-32768, 0.5f, 0.0f}, {32767, 0.0f, 0.5f}, {-16384, 0.5f, 0.25f}};
    for (const auto& c : cases) {
        float dst[2] = {0, 0};
        MixMonoFloatPan(mono, dst, 2, c.pan);
        EXPECT_FLOAT_EQ(dst[0], c.l) << c.pan;
        EXPECT_FLOAT_EQ(dst[1], c.r) << c.pan;
    }
}

using Gains = ClipCounters;

TEST_F(Gains, ScaleSaturatesByChannelPosition) {
    alignas(4) int16_t s[4] = {20000, 20000, -100, -20000};
    // The gain has 65536 as unity, so 131072 doubles: 20000 becomes 40000 and clips, -100 becomes
    // -200.
    ScaleStereo16Saturate(s, 4, 131072);
    EXPECT_EQ(s[0], 32767);
    EXPECT_EQ(s[1], 32767);
    EXPECT_EQ(s[2], -200);
    EXPECT_EQ(s[3], -32768);
    EXPECT_EQ(LeftClipCount, 1u);
    EXPECT_EQ(RightClipCount, 2u);
}

TEST_F(Gains, RampsRiseCountAndFallWithout) {
    int16_t s[4] = {16384, 16384, 16384, 16384};
    // The gain steps with every sample, not every frame: 65536, 49152, 32768, 16384.
    ApplyGainRamp16(s, 4, 65536, 0);
    EXPECT_EQ(s[0], 16384);
    EXPECT_EQ(s[1], 12288);
    EXPECT_EQ(s[2], 8192);
    EXPECT_EQ(s[3], 4096);

    int16_t loud[2] = {30000, -30000};
    ApplyGainRamp16(loud, 2, 131072, 131072);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[1], -32768);
    // This routine does not tell channels apart: each of the two clipped samples adds one to both
    // counters.
    EXPECT_EQ(LeftClipCount, 2u);
    EXPECT_EQ(RightClipCount, 2u);

    // A falling ramp from above unity saturates and counts like its neighbours.
    int16_t falling[1] = {30000};
    // The first sample takes the start gain 2.0, so 30000 clips although the ramp ends at 0. The
    // counters go on from 2 to 3.
    ApplyGainRamp16(falling, 1, 131072, 0);
    EXPECT_EQ(falling[0], 32767);
    EXPECT_EQ(LeftClipCount, 3u);
    EXPECT_EQ(RightClipCount, 3u);

    int16_t scaled[2] = {1000, 1000};
    ApplyGainRamp16Scaled(scaled, 2, 16384, 16384, 32768.0); // Q14 unity times 0.5 in Q16
    EXPECT_EQ(scaled[0], 500);
    EXPECT_EQ(scaled[1], 500);
}

TEST(Resample, InterpolatesAndKeepsStreamAcrossBlocks) {
    ResetResamplers();
    // Between -32768 and 32767 at fraction 32768: -1. The first block takes -32768 as previous.
    const int16_t seq[] = {-32768, 32767};
    int16_t one[1];
    // The call returns the source frames used up. A count of 2 makes one output frame in mono as
    // in stereo, so a buffer of one sample is enough here.
    EXPECT_EQ(Resample16Block(one, seq, 2, 1.0, 1), 1);
    EXPECT_EQ(one[0], -32768);
    // Half a step does not pass the next source frame, so 0 are used up. The kept -32768 plus half
    // of 65535, cut to 32767, gives -1.
    EXPECT_EQ(Resample16Block(one, seq + 1, 2, 0.5, 1), 0);
    EXPECT_EQ(one[0], -1);

    // Ratio 1.0 reads one frame per output frame, and two blocks equal one long block.
    ResetResamplers();
    std::vector<int16_t> src(40);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = int16_t(i * 100);
    std::vector<int16_t> whole(20), parts(20);
    // Ten output frames at 0.75 advance 7.5 source frames: 7 are used up and the half stays in the
    // resampler.
    EXPECT_EQ(Resample16Block(whole.data(), src.data(), 20, 0.75, 2), 7);
    ResetResamplers();
    const int32_t first = Resample16Block(parts.data(), src.data(), 10, 0.75, 2);
    // The first block advanced 3.75 frames and reports 3, so the caller moves on by 3 stereo
    // frames, two samples each. The remaining 0.75 is in the kept state, so there must be no reset
    // between the blocks.
    Resample16Block(parts.data() + 10, src.data() + 2 * first, 10, 0.75, 2);
    EXPECT_EQ(parts, whole);
    ResetResamplers();
    EXPECT_EQ(Resample16Block(whole.data(), src.data(), 20, 1.0, 2), 10);
}

TEST(Resample, TwentyFourBitSignExtendsAndPacks) {
    ResetResamplers();
    // Frames: (-8388608, 8388607), (8388607, -8388608).
    const uint8_t src[12] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80};
    uint8_t dst[6] = {};
    EXPECT_EQ(Resample24StereoBlock(dst, src, 2, 1.0, 2), 1);
    // Samples are stored low byte first, so bytes 2 and 5 hold the signs of left and right.
    EXPECT_EQ(dst[2], 0x80); // -8388608 kept
    EXPECT_EQ(dst[5], 0x7F);
    EXPECT_EQ(Resample24StereoBlock(dst, src + 6, 2, 0.5, 2), 0); // halfway towards the next frame
    const int32_t left = int32_t(dst[0] | dst[1] << 8 | dst[2] << 16);
    // Extends the sign of 24 bits: 0xFFFFFF with the top bit flipped is 8388607, and less 8388608
    // that is -1.
    EXPECT_EQ((left ^ 0x800000) - 0x800000, -1);
}

} // namespace
