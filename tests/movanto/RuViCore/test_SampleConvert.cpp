// The conversion kernels' results on chosen values: scale factors, clipping, NaN and infinities,
// dither bounds, in-place walks, counts of zero and the peak scans.
#include "RuViCore/SampleConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Reads a packed little-endian sample. Shifting up by 8 puts the sign bit at bit 31, and the
// arithmetic shift back extends it: 0x800001 becomes 0x80000100 and then -8388607.
int32_t Read24(const uint8_t* p) {
    uint32_t u = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    return static_cast<int32_t>(u << 8) >> 8;
}

// Dither mode and sample word are settings shared by the kernels, so each test starts from dither
// off and 16-bit words. TearDown applies the same reset, which keeps a test that changes them from
// affecting later ones.
class SampleConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
        SetSampleConvertSampleWord(SAMPLE_WORD_INT16);
    }
    void TearDown() override { SetUp(); }
};

// The 16-bit scale is 32768, so 1.0 clips to 32767 while -1.0 fits exactly. The 24-bit scale is
// 8388607, with an upper clip at 32767 * 256 = 8388352 and a lower one at -8388608. NaN of either
// sign becomes 0.
struct FloatCase {
    float in;
    int32_t out16;
    int32_t out24;
};

// Each case is repeated to fill 37 samples, so that the vector loops and their tails both see it.
const FloatCase kFloatCases[] = {
    {1.0f, 32767, 8388352},
    {-1.0f, -32768, -8388607},
    {0.5f, 16384, 4194304}, // 4194303.5: ties to even
    {1.5f, 32767, 8388352},
    {2.0f, 32767, 8388352},
    {-1.5f, -32768, -8388608},
    {0.0f, 0, 0},
    {kNaN, 0, 0},
    {-kNaN, 0, 0},
    {kInf, 32767, 8388352},
    {-kInf, -32768, -8388608},
    {1e30f, 32767, 8388352},
    {-0.25f, -8192, -2097152},
    {3.0517578125e-05f, 1, 256},
};

TEST_F(SampleConvertTest, FloatTo16And24WithoutDitherScaleClipAndDefineNaN) {
    for (const FloatCase& c : kFloatCases) {
        SCOPED_TRACE(c.in);
        std::vector<float> in(37, c.in);
        std::vector<int16_t> out16(37, 0x5555);
        // The three spare bytes catch a 24-bit kernel that stores four bytes for its last sample.
        std::vector<uint8_t> out24(3 * 37 + 3, 0xAA);
        ConvertFloatTo16(out16.data(), in.data(), 37);
        // This variant takes the source first and counts source bytes, hence 37 * 4, whereas
        // ConvertFloatTo16 takes the destination first and counts samples.
        ConvertFloatTo24Bytes(in.data(), out24.data(), 37 * 4);
        for (int i = 0; i < 37; ++i) {
            ASSERT_EQ(out16[i], c.out16) << i;
            ASSERT_EQ(Read24(&out24[3 * i]), c.out24) << i;
        }
        EXPECT_EQ(out24[3 * 37], 0xAA) << "written beyond the samples";
    }
}

TEST_F(SampleConvertTest, FloatTo24UsesBothOffsets) {
    std::vector<float> in = {9.0f, 9.0f, 0.5f, -1.0f};
    std::vector<uint8_t> out(3 * 5, 0);
    // Offsets are in samples, destination first: output begins at byte 3 * 3 = 9 and input at
    // in[2]. The 9.0 values in front would show up as clipped samples if the source offset were
    // ignored.
    ConvertFloatTo24(out.data(), in.data(), 3, 2, 2);
    EXPECT_EQ(Read24(&out[9]), 4194304);
    EXPECT_EQ(Read24(&out[12]), -8388607);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], 0);
}

// Counts too small for a whole unit must do nothing as well: one 16-bit value is half a stereo
// frame, and two bytes are less than one packed 24-bit sample.
TEST_F(SampleConvertTest, CountsOfZeroOrLessTouchNothing) {
    std::vector<float> f(8, 0.5f);
    std::vector<int16_t> s(16, 0x1234);
    std::vector<uint8_t> b(48, 0x77);
    ConvertFloatTo16(s.data(), f.data(), 0);
    ConvertFloatTo16(s.data(), f.data(), -5);
    ConvertFloatTo24(b.data(), f.data(), 0, 0, -1);
    SplitStereo16(s.data(), s.data() + 4, s.data() + 8, 0);
    SplitStereo16(s.data(), s.data() + 4, s.data() + 8, 1);
    InterleaveStereo16(s.data(), s.data() + 4, s.data() + 8, -2);
    Convert24To16(s.data(), b.data(), 2);
    Convert24ToFloat(f.data(), b.data(), 2);
    Convert24ToFloatInPlace(f.data(), 3);
    SplitStereo24ToFloat(f.data(), f.data() + 4, b.data(), 0);
    ConvertInt16ToFloat(f.data(), s.data(), 0);
    for (int16_t v : s)
        EXPECT_EQ(v, 0x1234);
    for (uint8_t v : b)
        EXPECT_EQ(v, 0x77);
    for (float v : f)
        EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(PeakMono16(s.data(), 0), 0);
}

TEST_F(SampleConvertTest, DitherStaysWithinOneStepAndInsideTheTable) {
    // 80000 noise values of up to half a step, followed by values that would show any read
    // beyond the table as a clipped sample.
    std::vector<float> table(DITHER_TABLE_SIZE + 1024, 1e9f);
    // A fixed seed makes the noise table the same on every run.
    std::srand(7);
    for (int i = 0; i < DITHER_TABLE_SIZE; ++i)
        table[i] = static_cast<float>(std::rand() % 257 - 128);
    SetSampleConvertDither(2, table.data());

    const int n = 100000; // three blocks
    std::vector<float> in(n);
    for (int i = 0; i < n; ++i)
        in[i] = std::sin(i * 0.01f) * 0.8f;
    std::vector<int16_t> plain(n), dithered(n);
    std::vector<uint8_t> plain24(3 * n), dithered24(3 * n);
    // The undithered conversion of the same input is the reference for the comparisons below, so
    // dither must be off here and on again before the loop.
    SetSampleConvertDither(DITHER_MODE_OFF, table.data());
    ConvertFloatTo16(plain.data(), in.data(), n);
    ConvertFloatTo24(plain24.data(), in.data(), 0, 0, n);
    SetSampleConvertDither(2, table.data());
    // Each round is compared with the plain result, not with the round before, so the noise may
    // fall differently each time.
    for (int round = 0; round < 40; ++round) {
        ConvertFloatTo16(dithered.data(), in.data(), n);
        ConvertFloatTo24(dithered24.data(), in.data(), 0, 0, n);
        int differing = 0;
        for (int i = 0; i < n; ++i) {
            // Noise of at most half a step can move a rounded sample to a neighbouring value but
            // no further.
            ASSERT_LE(std::abs(dithered[i] - plain[i]), 1) << i;
            ASSERT_LE(std::abs(Read24(&dithered24[3 * i]) - Read24(&plain24[3 * i])), 1) << i;
            differing += dithered[i] != plain[i];
        }
        // Guards against passing with dither silently off: more than 10000 of the 100000 16-bit
        // samples must change in every round.
        EXPECT_GT(differing, n / 10) << "the noise was not applied";
    }
}

// With an all-zero table and silent input, every output must be 0. The entries behind the table
// hold 1e9, so reading even one of them would give a clipped, nonzero sample.
TEST_F(SampleConvertTest, DitheredSilenceReadsNoNoiseBeyondTheTable) {
    std::vector<float> table(DITHER_TABLE_SIZE + 1024, 1e9f);
    std::fill(table.begin(), table.begin() + DITHER_TABLE_SIZE, 0.0f);
    SetSampleConvertDither(0, table.data());
    std::vector<float> in(DITHER_BLOCK_SAMPLES, 0.0f);
    std::vector<int16_t> out(DITHER_BLOCK_SAMPLES);
    std::vector<uint8_t> out24(3 * DITHER_BLOCK_SAMPLES);
    for (unsigned seed = 0; seed < 300; ++seed) {
        // Reseeding runs the check over 300 different rand() sequences, and the seed in the
        // failure message lets a failing one be repeated.
        std::srand(seed);
        ConvertFloatTo16(out.data(), in.data(), DITHER_BLOCK_SAMPLES);
        ConvertFloatTo24(out24.data(), in.data(), 0, 0, DITHER_BLOCK_SAMPLES);
        for (int i = 0; i < DITHER_BLOCK_SAMPLES; ++i) {
            ASSERT_EQ(out[i], 0) << "seed " << seed << " sample " << i;
            ASSERT_EQ(Read24(&out24[3 * i]), 0) << "seed " << seed << " sample " << i;
        }
    }
}

TEST_F(SampleConvertTest, EightBitWideningByFlagAndShift) {
    // The flag marks unsigned input, which is re-centred by 128 first: 255 gives 127, then 127 <<
    // 8 = 32512, or 127 / 128 = 0.9921875 as a float. The shift applies to the 16-bit result only;
    // a shift of 40 acts as 40 - 32 = 8.
    struct Case {
        uint8_t in;
        int32_t unsignedFlag, shift;
        int16_t out16;
        float outFloat;
    } cases[] = {
        {0, 1, 8, -32768, -1.0f},          {128, 1, 8, 0, 0.0f},        {255, 1, 8, 32512, 0.9921875f},
        {0x7F, 0, 8, 32512, 0.9921875f},   {0x80, 0, 8, -32768, -1.0f}, {0xFF, 0, 0, -1, -0.0078125f},
        {0x01, 0, 40, 0x0100, 0.0078125f}, // shifts beyond 31 wrap instead of being undefined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.in));
        // In place: the bytes at the start of the wider buffer.
        std::vector<uint8_t> buf16(2 * 5), bufF(4 * 5);
        std::memset(buf16.data(), c.in, 5);
        std::memset(bufF.data(), c.in, 5);
        // Source and destination are the same buffer. The result for sample 0 covers bytes 0 and
        // 1, so a plain walk from the front would destroy sample 1 before it was read.
        Convert8To16(buf16.data(), buf16.data(), 5, c.shift, c.unsignedFlag);
        Convert8ToFloat(bufF.data(), bufF.data(), 5, c.unsignedFlag);
        for (int i = 0; i < 5; ++i) {
            // The results sit in a byte buffer, so they are copied out instead of being read
            // through a cast pointer.
            int16_t v;
            float f;
            std::memcpy(&v, &buf16[2 * i], 2);
            std::memcpy(&f, &bufF[4 * i], 4);
            EXPECT_EQ(v, c.out16);
            EXPECT_EQ(f, c.outFloat);
        }
    }
}

// Running every length from 0 to 69 covers short inputs as well as each possible remainder after a
// vector loop.
TEST_F(SampleConvertTest, Int16ToFloatInPlaceForEveryLength) {
    for (int n = 0; n < 70; ++n) {
        std::vector<float> buf(n + 1, 123.0f);
        // The 16-bit input occupies the first half of the float buffer that receives the result,
        // so the widening must not overwrite samples it has still to read.
        int16_t* s = reinterpret_cast<int16_t*>(buf.data());
        for (int i = 0; i < n; ++i)
            s[i] = static_cast<int16_t>(i * 900 - 32768);
        ConvertInt16ToFloat(buf.data(), buf.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(buf[i], static_cast<float>(i * 900 - 32768) / 32768.0f) << n << " " << i;
        // The extra float behind the n results must keep its value.
        EXPECT_EQ(buf[n], 123.0f);

        for (int i = 0; i < n; ++i)
            s[i] = static_cast<int16_t>(32767 - i);
        // The previous conversion replaced the input with floats, so it is filled again. Backwards
        // describes the walk, not the result: sample i still ends up at index i.
        ConvertInt16ToFloatBackwards(buf.data(), buf.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(buf[i], static_cast<float>(32767 - i) / 32768.0f);
    }
}

TEST_F(SampleConvertTest, TwentyFourBitToFloatScales) {
    const int32_t values[] = {8388607, -8388608, 1, -1, 0, 4194304};
    std::vector<uint8_t> packed;
    // Stores each value low byte first, three bytes per sample.
    for (int32_t v : values)
        for (int k = 0; k < 3; ++k)
            packed.push_back(static_cast<uint8_t>(v >> (8 * k)));
    // This scale maps 8388607 to exactly 1.0, which puts -8388608 slightly below -1.0. The stereo
    // split further down divides by 8388608 instead.
    const float odd = static_cast<float>(1.0 / 8388607.0);

    std::vector<float> out(6, -7.0f);
    // The count is in bytes, and the two surplus bytes do not make a seventh sample: (18 + 2) / 3
    // = 6.
    Convert24ToFloat(out.data(), packed.data(), static_cast<int32_t>(packed.size()) + 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], static_cast<float>(values[i]) * odd);

    // In place: the packed samples fill the last three quarters of the buffer.
    std::vector<uint8_t> buf(4 * 6);
    // Packed data at the end of the buffer allows a walk from the front: float i ends at byte 4i +
    // 4, and the next unread sample starts at 9 + 3i, which is not earlier for any of the six
    // samples.
    std::memcpy(&buf[6], packed.data(), packed.size());
    // The count is the size of the whole float buffer in bytes, 6 * 4 = 24, not the 18 bytes of
    // packed input.
    Convert24ToFloatInPlace(buf.data(), 24);
    for (int i = 0; i < 6; ++i) {
        float f;
        std::memcpy(&f, &buf[4 * i], 4);
        EXPECT_EQ(f, static_cast<float>(values[i]) * odd);
    }

    // Stereo: 2^-23, and a trailing partial frame is read with its missing bytes as zero.
    std::vector<float> l(4, -7.0f), r(4, -7.0f);
    // 14 bytes are two frames of 6 plus 2 bytes. Reading on past the count would make r[2] 0.5,
    // since the sixth value is 4194304.
    SplitStereo24ToFloat(l.data(), r.data(), packed.data(), 14);
    EXPECT_EQ(l[0], 8388607.0f / 8388608.0f);
    EXPECT_EQ(r[0], -1.0f);
    EXPECT_EQ(l[1], 1.0f / 8388608.0f);
    EXPECT_EQ(r[1], -1.0f / 8388608.0f);
    EXPECT_EQ(l[2], 0.0f);
    EXPECT_EQ(r[2], 0.0f); // only two bytes of the third frame were there
    // No fourth frame is started, so the initial value stays.
    EXPECT_EQ(l[3], -7.0f);
}

TEST_F(SampleConvertTest, SixteenAndTwentyFourBitExchange) {
    const int16_t in[] = {-32768, -1, 0, 1, 32767, 0x1234};
    std::vector<uint8_t> packed(3 * 6);
    // Counts are in source bytes here: 12 bytes for six 16-bit samples, and 18 on the way back.
    Convert16To24(packed.data(), in, 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Read24(&packed[3 * i]), in[i] * 256);
    std::vector<int16_t> back(6);
    Convert24To16(back.data(), packed.data(), 18);
    EXPECT_EQ(std::memcmp(back.data(), in, sizeof(in)), 0);

    // Truncation, not rounding, and in place.
    uint8_t trunc[] = {0xFF, 0x00, 0x01, 0x80, 0xFF, 0xFF};
    Convert24To16(reinterpret_cast<int16_t*>(trunc), trunc, 6);
    int16_t t[2];
    std::memcpy(t, trunc, 4);
    EXPECT_EQ(t[0], 0x0100);
    EXPECT_EQ(t[1], -1);

    std::vector<uint8_t> l(9), r(9);
    // 12 source bytes are three stereo frames, so each side receives three packed samples, or 9
    // bytes.
    SplitStereo16To24(l.data(), r.data(), in, 12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Read24(&l[3 * i]), in[2 * i] * 256);
        EXPECT_EQ(Read24(&r[3 * i]), in[2 * i + 1] * 256);
    }
}

// The units of the counts differ between these functions: the 8-bit ones and the float split take
// frames, the plain and swapped 16-bit ones take single samples (2 * frames), and the 24-bit split
// takes bytes. The frame count of 45 is odd, so paired processing leaves a remainder.
TEST_F(SampleConvertTest, SplitAndInterleaveRoundTrips) {
    const int frames = 45;
    std::vector<uint8_t> st8(2 * frames), l8(frames), r8(frames), back8(2 * frames);
    std::vector<int16_t> st16(2 * frames), l16(frames), r16(frames), back16(2 * frames);
    for (int i = 0; i < 2 * frames; ++i) {
        st8[i] = static_cast<uint8_t>(i * 37);
        // The later values exceed the 16-bit range and wrap in the cast, which spreads them over
        // both signs.
        st16[i] = static_cast<int16_t>(i * 1777 - 30000);
    }
    SplitStereo8(st8.data(), l8.data(), r8.data(), frames);
    EXPECT_EQ(l8[3], st8[6]);
    EXPECT_EQ(r8[3], st8[7]);
    InterleaveStereo8(l8.data(), r8.data(), back8.data(), frames);
    EXPECT_EQ(back8, st8);
    SplitStereo8Flip(st8.data(), l8.data(), r8.data(), frames);
    // Subtracting 128 modulo 256 toggles the top bit: st8[6] is 222 and becomes 94. Toggling it
    // again while interleaving restores the original bytes.
    EXPECT_EQ(l8[3], static_cast<uint8_t>(st8[6] - 128));
    InterleaveStereo8Flip(l8.data(), r8.data(), back8.data(), frames);
    EXPECT_EQ(back8, st8);

    SplitStereo16(st16.data(), l16.data(), r16.data(), 2 * frames);
    EXPECT_EQ(l16[44], st16[88]);
    EXPECT_EQ(r16[44], st16[89]);
    InterleaveStereo16(l16.data(), r16.data(), back16.data(), 2 * frames);
    EXPECT_EQ(back16, st16);

    SplitStereo16Swapped(st16.data(), l16.data(), r16.data(), 2 * frames);
    // Expects the two bytes of the sample exchanged: st16[2] is -26446, or 0x98B2, and must arrive
    // as 0xB298.
    EXPECT_EQ(static_cast<uint16_t>(l16[1]),
              static_cast<uint16_t>(((st16[2] & 0xFF) << 8) | ((st16[2] >> 8) & 0xFF)));
    // Takes the destination first, unlike InterleaveStereo16, which takes it after the two
    // sources.
    InterleaveStereo16Swapped(back16.data(), l16.data(), r16.data(), 2 * frames);
    EXPECT_EQ(back16, st16);

    std::vector<float> lf(frames), rf(frames);
    SplitStereo16ToFloat(lf.data(), rf.data(), st16.data(), frames);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(lf[i], st16[2 * i] / 32768.0f);
        ASSERT_EQ(rf[i], st16[2 * i + 1] / 32768.0f);
    }

    uint8_t st24[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, l24[6], r24[6];
    SplitStereo24(l24, r24, st24, 12);
    const uint8_t el[] = {1, 2, 3, 7, 8, 9}, er[] = {4, 5, 6, 10, 11, 12};
    EXPECT_EQ(std::memcmp(l24, el, 6), 0);
    EXPECT_EQ(std::memcmp(r24, er, 6), 0);

    uint8_t bytes[] = {0x00, 0x80, 0xFF, 0x7F, 0x12};
    // Only four of the five bytes are passed, so the 0x12 at the end must stay as it is.
    FlipSign8(bytes, 4);
    const uint8_t flipped[] = {0x80, 0x00, 0x7F, 0xFF, 0x12};
    EXPECT_EQ(std::memcmp(bytes, flipped, 5), 0);
    uint16_t words[] = {0x1234, 0xABCD, 0x5678};
    // Counts bytes: 5 bytes are two whole words, and the odd byte leaves the third word unswapped.
    ByteSwap16(words, 5);
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(words[1], 0xCDAB);
    EXPECT_EQ(words[2], 0x5678);
}

// The left, right and mono results are packed into the front of the same buffer, so each function
// gets its own copy of the four frames. The 8-byte comparisons cover exactly the four resulting
// samples.
TEST_F(SampleConvertTest, InPlaceRearranging) {
    int16_t buf[8] = {10, -20, 30, -40, 32767, 32767, -32768, -32767};
    int16_t a[8], b[8], c[8];
    std::memcpy(a, buf, sizeof(buf));
    std::memcpy(b, buf, sizeof(buf));
    std::memcpy(c, buf, sizeof(buf));
    TakeLeft16(a, 4);
    TakeRight16(b, 4);
    // The sum of two samples needs more than 16 bits, as 32767 + 32767 shows. Halving rounds down:
    // -32768 + -32767 = -65535 gives -32768, not -32767.
    MixToMono16(c, 4);
    const int16_t left[] = {10, 30, 32767, -32768}, right[] = {-20, -40, 32767, -32767},
                  mono[] = {-5, -5, 32767, -32768};
    EXPECT_EQ(std::memcmp(a, left, 8), 0);
    EXPECT_EQ(std::memcmp(b, right, 8), 0);
    EXPECT_EQ(std::memcmp(c, mono, 8), 0);
    // A null buffer must be ignored even with a positive count.
    TakeLeft16(nullptr, 4);

    int16_t m[10] = {1, 2, 3, 4, 5};
    // Doubling in place has to preserve unread input: the frame for sample 0 covers indexes 0 and
    // 1, where sample 1 still sits.
    MonoToStereo16(m, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m[2 * i], i + 1);
        EXPECT_EQ(m[2 * i + 1], i + 1);
    }
    float f[6] = {0.5f, -1.0f, 0.25f};
    MonoToStereo32(f, 3);
    const float ef[] = {0.5f, 0.5f, -1.0f, -1.0f, 0.25f, 0.25f};
    EXPECT_EQ(std::memcmp(f, ef, sizeof(ef)), 0);

    int16_t copy[4] = {};
    Copy16(copy, left, 4);
    EXPECT_EQ(std::memcmp(copy, left, 8), 0);
    // Identical source and destination are accepted.
    Copy16(copy, copy, 4);
    float fc[3] = {};
    CopyFloat(fc, ef, 3);
    EXPECT_EQ(fc[2], -1.0f);
}

TEST_F(SampleConvertTest, ClearChannelBySampleWord) {
    int16_t s[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are the channel index, the number of frames and the stride in bytes as for
    // 16-bit data. Channel 1 with a stride of 4 clears every second value, starting with the
    // second.
    ClearChannel(s, 1, 4, 4);
    const int16_t es[] = {1, 0, 3, 0, 5, 0, 7, 0};
    EXPECT_EQ(std::memcmp(s, es, sizeof(es)), 0);

    SetSampleConvertSampleWord(SAMPLE_WORD_FLOAT);
    float f[6] = {1, 2, 3, 4, 5, 6};
    // The stride of 4 is doubled to 8 bytes, so f[0], f[2] and f[4] are cleared.
    ClearChannel(f, 0, 3, 4); // twice the stride for 32-bit words
    const float ef[] = {0, 2, 0, 4, 0, 6};
    EXPECT_EQ(std::memcmp(f, ef, sizeof(ef)), 0);

    SetSampleConvertSampleWord(3); // no such sample word: nothing happens
    ClearChannel(f, 1, 3, 4);
    EXPECT_EQ(f[1], 2.0f);
}

// Peaks are absolute values held within the 16-bit range, so -32768 reports 32767 and not 32768.
TEST_F(SampleConvertTest, PeakScans) {
    const int16_t full[] = {100, -32768, 5, 7};
    EXPECT_EQ(PeakMono16(full, 4), 32767);
    const int16_t pos[] = {5, 7, 3};
    EXPECT_EQ(PeakMono16(pos, 3), 7);
    const int16_t neg[] = {-3, -9};
    EXPECT_EQ(PeakMono16(neg, 2), 9);

    // Plain stereo (extra 2) and frames with two more channels behind them (extra 6).
    const int16_t st[] = {100, -200, 300, -32768, -50, 20};
    int32_t l = 0, r = 0;
    // The return value is the left peak, even when the right one is larger, as it is here. The
    // last argument is the distance in bytes from the end of a left sample to the next left one.
    EXPECT_EQ(PeakStereo16(st, 3, &l, &r, 2), 300);
    EXPECT_EQ(r, 32767);
    const int16_t quad[] = {10, -20, 9999, 9999, -30, 40, 9999, 9999};
    l = 25;
    r = 0;
    // With 8-byte frames the distance is 8 - 2 = 6, which skips the 9999 values of the other two
    // channels.
    PeakStereo16(quad, 2, &l, &r, 6);
    EXPECT_EQ(l, 30);
    EXPECT_EQ(r, 40);

    int32_t lmax, lmin, rmax, rmin;
    // Takes single samples, so 6 means three frames. The extremes keep their sign, and -32768 is
    // reported unclamped.
    MinMaxStereo16(st, 6, &lmax, &lmin, &rmax, &rmin);
    EXPECT_EQ(lmax, 300);
    EXPECT_EQ(lmin, -50);
    EXPECT_EQ(rmax, 20);
    EXPECT_EQ(rmin, -32768);
    PeakStereo16Abs(st, 6, &l, &r);
    EXPECT_EQ(l, 300);
    EXPECT_EQ(r, 32767);
    // An empty range writes 0 to both peaks instead of leaving the old values in place.
    PeakStereo16Abs(st, 0, &l, &r);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 0);
}

TEST_F(SampleConvertTest, FloatPeaks) {
    int32_t l = 100, r = 200;
    const float one[] = {0.9f, -0.9f};
    // A single frame leaves the incoming peaks alone: 0.9 * 32768 would be about 29491, yet 100
    // and 200 remain.
    EXPECT_EQ(PeakStereoFloat(one, 1, &l, &r), 100);
    EXPECT_EQ(r, 200);

    const float st[] = {0.5f, -0.25f, -0.75f, 1e-39f /* denormal, skipped */, kNaN, 0.125f};
    l = r = 0;
    // Peaks are scaled by 32768, so 0.75 gives 24576 and 0.25 gives 8192. The NaN is passed over
    // and does not spoil the left peak.
    EXPECT_EQ(PeakStereoFloat(st, 3, &l, &r), 24576);
    EXPECT_EQ(r, 8192);

    const float loud[] = {kInf, 0.0f, -kInf, 0.0f};
    l = r = 0;
    // Infinity saturates at the largest int32_t; float peaks are not limited to 32767.
    PeakStereoFloat(loud, 2, &l, &r);
    EXPECT_EQ(l, 2147483647);
    EXPECT_EQ(r, 0);

    SetSampleConvertSampleWord(SAMPLE_WORD_FLOAT);
    l = r = 0;
    // PeakStereo picks the scan by the current sample word, so with float selected it must agree
    // with PeakStereoFloat on the same data.
    EXPECT_EQ(PeakStereo(st, 3, &l, &r, 2), 24576);
    EXPECT_EQ(PeakStereo(nullptr, 3, &l, &r, 2), 0);
}

TEST_F(SampleConvertTest, TwentyFourBitPeaksSeeEveryValue) {
    auto pack = [](std::initializer_list<int32_t> values) {
        std::vector<uint8_t> out;
        for (int32_t v : values)
            for (int k = 0; k < 3; ++k)
                out.push_back(static_cast<uint8_t>(v >> (8 * k)));
        return out;
    };
    // A falling signal: its first value is the peak.
    std::vector<uint8_t> b = pack({100 << 8, -(60 << 8), 50 << 8, -(70 << 8), -(32768 << 8), 32500 << 8});
    int16_t l = 0, r = 0;
    PeakStereo24(b.data(), static_cast<int32_t>(b.size()), &l, &r);
    EXPECT_EQ(l, 32767);
    EXPECT_EQ(r, 32500);
    // 12 bytes are the first two frames. The peaks start afresh on each call, so the left one
    // falls from 32767 to 100.
    PeakStereo24(b.data(), 12, &l, &r);
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 70);
    // 5 bytes are less than one 6-byte frame, so nothing is scanned and the left peak is set to 0.
    PeakStereo24(b.data(), 5, &l, &r);
    EXPECT_EQ(l, 0);
}

} // namespace
