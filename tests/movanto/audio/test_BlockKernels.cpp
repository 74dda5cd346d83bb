// The block kernels of the real-time mix give exactly what their plain loops give, for every
// length (the vector bodies and the scalar tails) and for the values that must not count: NaN,
// infinities, tiny values, negative zero, -32768.
#include "audio/BlockKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// The reference for the flush: NaN and values too small to count become positive zero, and
// everything else, infinities included, keeps its bits.
float Plainly(float v) {
    // The mask drops the sign and keeps the top four exponent bits, so the limit lies at 2^-31:
    // 0x28000001 is still flushed, while 0x30000000 is the smallest magnitude kept. Infinity and
    // NaN both pass the mask, so NaN needs its own test.
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x78000000u) <= 0x28000000u || std::isnan(v) ? 0.0f : v;
}

// Repeatable input for a seed: about one value in five is a special, the others lie between -2 and
// 2.
std::vector<float> Floats(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::infinity(),
                              1e-30f,
                              -1e-30f,
                              -0.0f,
                              0.0f,
                              std::bit_cast<float>(0x28000000u),
                              std::bit_cast<float>(0x28000001u),
                              std::bit_cast<float>(0x30000000u),
                              std::bit_cast<float>(0x7FC00001u)};
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = rng() % 5 == 0 ? specials[rng() % std::size(specials)] : u(rng);
    return v;
}

// Compares bytes because == would call equal NaNs different and -0.0 equal to 0.0. An empty vector
// may have a null data pointer, which memcmp must not get.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

TEST(BlockKernels, MatchThePlainLoopsAtEveryLength) {
    // n counts stereo frames, so the buffers hold 2 * n interleaved values; n = 0 checks the empty
    // block.
    for (int32_t n = 0; n <= 37; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> v = Floats(static_cast<size_t>(2 * n), static_cast<uint32_t>(n) + 1);

        std::vector<float> flushed = v, want = v;
        int32_t wantZeros = 0;
        // Counted after flushing, so NaN, tiny values and both zeros all add to the count.
        for (float& x : want)
            wantZeros += (x = Plainly(x)) == 0.0f;
        EXPECT_EQ(FlushAndCountZeros(flushed.data(), 2 * n), wantZeros);
        EXPECT_TRUE(SameBits(flushed, want));

        std::vector<float> stereo = v;
        // Starting at -1 shows that the kernel writes its results even for no frames, where 0 is
        // expected.
        int32_t left = -1, right = -1, wantLeft = 0, wantRight = 0;
        for (int32_t i = 0; i < n; ++i) {
            wantLeft += want[2 * i] == 0.0f;
            wantRight += want[2 * i + 1] == 0.0f;
        }
        FlushAndCountZerosStereo(stereo.data(), n, &left, &right);
        EXPECT_EQ(left, wantLeft);
        EXPECT_EQ(right, wantRight);
        EXPECT_TRUE(SameBits(stereo, want));

        // Peaks over the unflushed values: NaN never wins, infinity does.
        float l = -1, r = -1, wl = 0, wr = 0;
        for (int32_t i = 0; i < n; ++i) {
            // The argument order matters: std::max returns its first argument when the comparison
            // with NaN is false, so the running peak stays.
            wl = std::max(wl, std::fabs(v[2 * i]));
            wr = std::max(wr, std::fabs(v[2 * i + 1]));
        }
        StereoPeaksFloat(v.data(), n, &l, &r);
        EXPECT_EQ(std::bit_cast<uint32_t>(l), std::bit_cast<uint32_t>(wl));
        EXPECT_EQ(std::bit_cast<uint32_t>(r), std::bit_cast<uint32_t>(wr));

        // The addend is already flushed and holds no NaN, so a NaN in the result comes from this
        // vector or from adding opposite infinities.
        std::vector<float> sum = Floats(static_cast<size_t>(2 * n), 99), wantSum = sum;
        for (size_t i = 0; i < sum.size(); ++i)
            wantSum[i] += want[i];
        AddFloatBlock(sum.data(), want.data(), 2 * n);
        EXPECT_TRUE(SameBits(sum, wantSum));
    }
}

TEST(BlockKernels, SixteenBitPeaksAndSums) {
    std::mt19937 rng(7);
    for (int32_t n = 0; n <= 37; ++n) {
        SCOPED_TRACE(n);
        std::vector<int16_t> v(static_cast<size_t>(2 * n));
        for (auto& x : v)
            x = static_cast<int16_t>(rng());
        if (n > 3)
            v[5] = -32768; // its magnitude is 32768
        int32_t wl = 0, wr = 0;
        for (int32_t i = 0; i < n; ++i) {
            // The peak is held in 32 bits because 32768 does not fit an int16_t.
            wl = std::max(wl, std::abs(int32_t{v[2 * i]}));
            wr = std::max(wr, std::abs(int32_t{v[2 * i + 1]}));
        }
        int32_t l = -1, r = -1;
        StereoPeaks16(v.data(), n, &l, &r);
        EXPECT_EQ(l, wl);
        EXPECT_EQ(r, wr);

        std::vector<int32_t> sum(v.size()), want(v.size());
        // The start values run from -100000 to 99999, far beyond 16 bits, so a sum narrowed or
        // saturated to 16 bits would show.
        for (size_t i = 0; i < sum.size(); ++i)
            want[i] = (sum[i] = static_cast<int32_t>(rng() % 200000) - 100000) + v[i];
        AddInt16ToInt32Block(sum.data(), v.data(), 2 * n);
        EXPECT_EQ(sum, want);
    }
}

// The mix of 16-bit objects into a track, and the float mix back to 16 bits with its rounding
// (halves away from zero), clamping, NaN, shift and clip counts.
TEST(BlockKernels, ObjectAddsAndTheConversionTo16Bits) {
    std::mt19937 rng(11);
    for (int32_t frames = 0; frames <= 21; ++frames) {
        SCOPED_TRACE(frames);
        const size_t n = static_cast<size_t>(2 * frames);
        std::vector<int16_t> samples(n), track16(n);
        for (size_t i = 0; i < n; ++i) {
            samples[i] = static_cast<int16_t>(rng());
            track16[i] = static_cast<int16_t>(rng());
        }
        std::vector<int16_t> want16 = track16;
        // The addition is done in int before clamping: 30000 + 10000 gives 40000 and is stored as
        // 32767.
        for (size_t i = 0; i < n; ++i)
            want16[i] = static_cast<int16_t>(std::clamp(want16[i] + samples[i], -32768, 32767));
        AddStereo16Saturating(track16.data(), samples.data(), frames);
        EXPECT_EQ(track16, want16);

        std::vector<float> trackF = Floats(n, 5), wantF = trackF;
        for (size_t i = 0; i < n; ++i)
            wantF[i] += samples[i] * (1.0f / 32768.0f);
        AddStereo16ToFloat(trackF.data(), samples.data(), frames);
        EXPECT_TRUE(SameBits(trackF, wantF));

        // Values at and around the halves and the 16-bit limits, with the specials.
        std::vector<float> mix = Floats(n, 13);
        for (float& v : mix)
            v *= 0.45f; // mostly inside the 16-bit range, so the rounding shows
        const float edges[] = {0.5f,     -0.5f,    1.5f,     -2.5f,     0.495f,    -7.495f, 100.49f,
                               32766.5f, 32767.4f, 32767.5f, -32768.5f, -32768.4f, 1e9f,    -1e9f};
        // Dividing by 32768 only changes the exponent, so the multiplication below gives back each
        // edge exactly: 32767.4 rounds to 32767 and fits, 32767.5 rounds to 32768 and clips.
        for (size_t i = 0; i < n; ++i)
            if (rng() % 3 == 0)
                mix[i] = edges[rng() % std::size(edges)] / 32768.0f;
        for (int32_t shift : {0, 1, 3}) {
            std::vector<int16_t> out(n), want(n);
            // The counts start at different nonzero values, so the kernel must add to them and
            // keep left and right apart.
            uint32_t left = 4, right = 9, wantLeft = 4, wantRight = 9;
            for (size_t i = 0; i < n; ++i) {
                const float v = std::round(mix[i] * 32768.0f);
                // Written as a negation so that NaN, which fails both comparisons, counts as a
                // clip although its output is 0.
                if (!(v >= -32768.0f && v <= 32767.0f))
                    ++(i & 1 ? wantRight : wantLeft);
                const int16_t s = static_cast<int16_t>(v == v ? std::clamp(v, -32768.0f, 32767.0f) : 0.0f);
                // The shift follows rounding and clamping and rounds down: -3 >> 1 is -2.
                want[i] = static_cast<int16_t>(s >> shift);
            }
            // The length here is in single samples, unlike the two adds above, which take frames.
            ConvertFloatMixTo16(mix.data(), out.data(), static_cast<int32_t>(n), shift, &left, &right);
            EXPECT_EQ(out, want) << shift;
            EXPECT_EQ(left, wantLeft);
            EXPECT_EQ(right, wantRight);
        }
    }
}

} // namespace
