// The FFT layer (library transforms, the frame forms, the radix-4/2 FFT) and the shaping
// routines.
#include "DspNew/FftLayer.h"
#include "DspNew/SpectralShaping.h"

#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace spectral;

// The DFT of a real block in double precision: the reference for every transform here.
std::vector<std::complex<double>> Dft(const std::vector<float>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n / 2 + 1);
    // A real block's upper bins mirror the lower ones as conjugates, so bins 0 to n / 2 hold the
    // whole spectrum: n / 2 + 1 values.
    for (size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum = 0;
        // Reducing k * i modulo n keeps the angle under one turn, so large products cost no
        // precision. With n = 4096, k = 2048 and i = 4095 the remainder is 2048, an angle of
        // exactly -pi.
        for (size_t i = 0; i < n; ++i)
            sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * M_PI * double(k * i % n) / double(n));
        out[k] = sum;
    }
    return out;
}

// The seed fixes the block, so a failure repeats from run to run, and threads that use the same
// size and seed start from equal input.
std::vector<float> Noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// Takes interleaved re, im pairs, so the spectrum must hold 2 * reference.size() floats. The
// largest deviation is divided by the largest reference magnitude, not by each bin's own, so a bin
// near zero cannot blow up the result. The reference must not be all zero, since its peak is the
// divisor.
double WorstError(const float* spectrum, const std::vector<std::complex<double>>& reference) {
    double worst = 0, scale = 0;
    for (const auto& c : reference)
        scale = std::max(scale, std::abs(c));
    for (size_t k = 0; k < reference.size(); ++k)
        worst = std::max(worst,
                         std::abs(std::complex<double>(spectrum[2 * k], spectrum[2 * k + 1]) - reference[k]));
    return worst / scale;
}

TEST(FftLayer, OrderAndTheLayoutOfAConstantBlock) {
    const struct {
        int32_t n;
        int16_t order;
    } orders[] = {{256, 8}, {2048, 11}, {4096, 12}, {16384, 14}, {65536, 16}};
    for (const auto& o : orders)
        EXPECT_EQ(FftOrder(o.n), o.order) << o.n;
    // A constant c gives N c in bin 0 and zeros elsewhere.
    std::vector<float> b(2048 + 2, 0.25f);
    RealFftForward(b.data(), 2048);
    EXPECT_NEAR(b[0], 512.0f, 1e-3f);
    // The loop also covers im(0) and the last bin's pair at 2048 and 2049. Those two floats held
    // 0.25 before the call, so the transform has to write them.
    for (size_t i = 1; i < b.size(); ++i)
        EXPECT_NEAR(b[i], 0.0f, 1e-3f) << i;
}

TEST(FftLayer, ForwardMatchesTheDftAndTheInverseGivesTheBlockBack) {
    for (int32_t n : {256, 1024, 4096}) {
        std::vector<float> x = Noise(static_cast<size_t>(n), static_cast<unsigned>(n));
        const auto reference = Dft(x);
        std::vector<float> b(x);
        // The transform works in place, and n / 2 + 1 complex bins need n + 2 floats, two more
        // than the samples.
        b.resize(static_cast<size_t>(n) + 2);
        RealFftForward(b.data(), n);
        EXPECT_LT(WorstError(b.data(), reference), 1e-5) << n;
        // The inverse runs on the spectrum just checked and is compared with x directly, so it
        // must carry the 1 / n scaling itself.
        CcsFftInverse(b.data(), n);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_NEAR(b[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-5f) << n << " " << i;
    }
}

TEST(FftLayer, FrameFormsNeedTheirSetUpAndAnAlignedBuffer) {
    const int32_t n = 2048;
    float* frame = AllocFrameBuffer(n + 12);
    float* scratch = AllocFrameBuffer(n + 12);
    ASSERT_NE(frame, nullptr);
    std::vector<float> x = Noise(n, 7);
    std::copy(x.begin(), x.end(), frame);
    // The buffers hold only 2060 floats, so the refusal has to come before any sample is touched.
    // The size must stay unprepared in the whole process; the other tests here prepare 16384 at
    // most, so the order they run in does not matter.
    EXPECT_FALSE(FrameForward(frame, scratch, 32768)) << "never prepared";
    ASSERT_TRUE(PrepareFrameTransforms(n));
    EXPECT_FALSE(PrepareFrameTransforms(1000));
    // Misaligned: refused, untouched.
    EXPECT_FALSE(FrameForward(frame + 1, scratch, n));
    // frame[1] is the first element of the shifted block, the one an in-place transform would
    // overwrite first.
    EXPECT_EQ(frame[1], x[1]);
    ASSERT_TRUE(FrameForward(frame, scratch, n));
    EXPECT_LT(WorstError(frame, Dft(x)), 1e-5);
    ASSERT_TRUE(FrameInverse(frame, scratch, n));
    for (int32_t i = 0; i < n; ++i)
        ASSERT_NEAR(frame[i], x[static_cast<size_t>(i)], 1e-5f);
    FreeFrameBuffer(frame);
    FreeFrameBuffer(scratch);
}

// Every size the engine serves transforms on the processing thread without memory or a lock.
TEST(FftLayer, FrameFormsRunAsARealTimeSection) {
    for (int32_t n = 256; n <= 16384; n *= 2) {
        ASSERT_TRUE(PrepareFrameTransforms(n));
        float* frame = AllocFrameBuffer(static_cast<size_t>(n) + 12);
        float* scratch = AllocFrameBuffer(static_cast<size_t>(n) + 12);
        std::vector<float> x = Noise(static_cast<size_t>(n), 5);
        std::copy(x.begin(), x.end(), frame);
        // Preparation and both allocations are done before the section starts, leaving only the
        // two transforms inside it. The inverse is skipped when the forward form refuses, and
        // either refusal makes ok false.
        const bool ok = win32::RunRealTime("frame transforms", [&] {
            return FrameForward(frame, scratch, n) && FrameInverse(frame, scratch, n);
        });
        ASSERT_TRUE(ok) << n;
        // Sampling every 97th value keeps the check short; the odd step also lands on both even
        // and odd positions, such as 0, 97 and 194 for n = 256.
        for (int32_t i = 0; i < n; i += 97)
            ASSERT_NEAR(frame[i], x[static_cast<size_t>(i)], 1e-5f) << n;
        FreeFrameBuffer(frame);
        FreeFrameBuffer(scratch);
    }
}

TEST(RadixFft, SmallCasesImpulseAndTones) {
    // Two points give 3 + 1 = 4 and 3 - 1 = 2, both real. The 9s are filler beyond the input,
    // which the output pairs must replace.
    float two[4] = {3, 1, 9, 9};
    ASSERT_TRUE(RealFftRadix42(two, 2));
    EXPECT_EQ(two[0], 4);
    EXPECT_EQ(two[1], 0);
    EXPECT_EQ(two[2], 2);
    EXPECT_EQ(two[3], 0);
    const int32_t n = 512;
    std::vector<float> b(n + 2, 0.0f);
    // An impulse at sample 0 has the same spectrum in every bin, 1 + 0i.
    b[0] = 1;
    ASSERT_TRUE(RealFftRadix42(b.data(), n));
    for (int32_t k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(b[2 * k], 1.0f, 1e-6f);
        EXPECT_NEAR(b[2 * k + 1], 0.0f, 1e-6f);
    }
    // A cosine of 5 cycles: N/2 in re(5); a sine: -N/2 in im(5).
    for (bool sine : {false, true}) {
        // Only the n samples are refilled; b[n] and b[n + 1] still hold the previous spectrum's
        // last bin. The transform must treat them as output space, or the leftovers would show up
        // in the other bins.
        for (int32_t i = 0; i < n; ++i)
            b[static_cast<size_t>(i)] =
                static_cast<float>(sine ? std::sin(2 * M_PI * 5 * i / n) : std::cos(2 * M_PI * 5 * i / n));
        ASSERT_TRUE(RealFftRadix42(b.data(), n));
        // Bin 5 sits at floats 10 and 11. The forward sign is e^(-i...), so the sine gives -256 in
        // the imaginary part for n = 512.
        EXPECT_NEAR(b[sine ? 11 : 10], sine ? -n / 2.0f : n / 2.0f, 1e-3f);
        for (int32_t k = 0; k <= n / 2; ++k)
            if (k != 5)
                EXPECT_NEAR(std::hypot(b[2 * k], b[2 * k + 1]), 0.0f, 1e-3f) << k;
    }
    // 12 is not a power of two. The vector still has the n + 2 floats a valid call needs, so the
    // size alone causes the refusal, and the block stays as it was.
    std::vector<float> bad(14, 1.0f);
    EXPECT_FALSE(RealFftRadix42(bad.data(), 12));
    EXPECT_EQ(bad[0], 1.0f);
}

TEST(RadixFft, EqualsTheLibraryTransformFromFourToTwoToTheSixteen) {
    for (int32_t n = 4; n <= 65536; n *= 2) {
        std::vector<float> x = Noise(static_cast<size_t>(n), 99u + static_cast<unsigned>(n));
        x.resize(static_cast<size_t>(n) + 2);
        std::vector<float> library(x);
        RealFftForward(library.data(), n);
        ASSERT_TRUE(RealFftRadix42(x.data(), n));
        double worst = 0, scale = 0;
        // All n + 2 floats are compared, so both transforms must agree on the layout, including
        // the zero imaginary parts of the first and last bins.
        for (size_t i = 0; i < x.size(); ++i) {
            worst = std::max(worst, std::fabs(double(x[i]) - double(library[i])));
            scale = std::max(scale, std::fabs(double(library[i])));
        }
        EXPECT_LT(worst / scale, 2e-5) << n;
    }
}

// Threads meeting a size for the first time together (one fills its twiddle table, the others
// make the same factors themselves meanwhile) get the same spectrum to the bit, sizes with and
// without tables alike; and no transform allocates or locks.
TEST(RadixFft, ThreadsTransformingTogetherAgreeToTheBit) {
    constexpr int kThreads = 6;
    std::vector<int32_t> sizes;
    for (int32_t n = 4; n <= (1 << 18); n *= 2)
        sizes.push_back(n);
    std::vector<std::vector<std::vector<float>>> results(kThreads);
    std::atomic<int> ready{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread prepares its blocks before the starting point, which keeps allocation
            // out of the real-time sections and lets the transforms begin close together.
            std::vector<std::vector<float>> blocks;
            for (const int32_t n : sizes) {
                std::vector<float> x = Noise(static_cast<size_t>(n), 7u + static_cast<unsigned>(n));
                x.resize(static_cast<size_t>(n) + 2);
                blocks.push_back(std::move(x));
            }
            // Each thread counts itself in and then waits until all six have done so; starting
            // straight away would let early threads finish a size before the others reach it.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (auto& x : blocks)
                if (!win32::RunRealTime("radix fft", [&] {
                        // The transform size is recovered from the block, which was made two
                        // floats longer: 6 floats mean n = 4.
                        return RealFftRadix42(x.data(), static_cast<int32_t>(x.size()) - 2);
                    }))
                    failed = true;
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed, and the joins below make the slots visible to the main thread.
            results[size_t(t)] = std::move(blocks);
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_FALSE(failed);
    // Exact equality is meant here, not a tolerance: the seed depends on the size alone, so every
    // thread had the same input as thread 0.
    for (int t = 1; t < kThreads; ++t)
        for (size_t i = 0; i < sizes.size(); ++i)
            ASSERT_EQ(results[size_t(t)][i], results[0][i]) << sizes[i];
}

TEST(Shaping, AttackReleaseResampleAndSemitones) {
    // Falling input follows the fall coefficient, rising input the rise one (rise/102).
    float in[4] = {0, 10, 0, 10}, out[4], state[4] = {10, 0, 10, 0};
    // The rise of 51 gives 51 / 102 = 0.5, so bin 1 goes from state 0 towards 10 and reaches 5.
    // Bin 0 falls from 10 towards 0 and also reaches 5. The state array is updated too, ready for
    // a next frame.
    SpectrumAttackRelease(in, out, state, 8, 50, 51);
    EXPECT_FLOAT_EQ(out[0], 5.0f);
    EXPECT_FLOAT_EQ(out[1], 10 * (1 - 0.5f));
    EXPECT_FLOAT_EQ(state[2], 5.0f);
    // x = 2 stretches: every source value is met twice.
    const float ramp[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    float wide[8] = {};
    ResampleLinear(0, 8, ramp, wide, 2.0f);
    // From index 3 on the value is (i - 3) / 2: index 4 gives 0.5, halfway between ramp[0] and
    // ramp[1], and index 7 gives 2.
    const float expected[8] = {0, 0, 0, 0, 0.5f, 1, 1.5f, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(wide[i], expected[i]) << i;
    float same[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // A factor of 1 writes nothing: the 9 stays and the ramp's 3 does not appear. A caller must
    // not count on a copy being made.
    ResampleLinear(0, 8, ramp, same, 1.0f);
    EXPECT_EQ(same[3], 9);
    EXPECT_DOUBLE_EQ(SemitoneFactor(12), 2.0);
    EXPECT_NEAR(SemitoneFactor(-12), 0.5, 1e-12);
}

TEST(Shaping, IslandsAreClearedAboveTheLowestBinsOnly) {
    const int32_t n = 256;
    std::vector<float> g(n / 2 + 2, kRemovedGain), level(n / 2 + 2, 1.0f);
    g[40] = 0.5f;                 // one-bin island
    g[60] = g[61] = 0.5f;         // two-bin island
    g[80] = g[81] = g[82] = 0.5f; // three bins: stays
    g[1] = 0.5f;                  // below 2 (n / 128) bins: never cleaned
    // The output starts as a copy of the gains, so bins the cleaner leaves alone keep their 0.5.
    std::vector<float> out(g);
    SpectralIslandCleaner(g.data(), out.data(), level.data(), n, 0);
    EXPECT_EQ(out[40], kRemovedGain);
    EXPECT_EQ(out[60], kRemovedGain);
    EXPECT_EQ(out[61], kRemovedGain);
    EXPECT_EQ(out[81], 0.5f);
    EXPECT_EQ(out[1], 0.5f);
    // Loud islands stay; -1000 switches cleaning off.
    std::vector<float> loud(level.size(), 1e6f);
    // Starting again from g matters, because the previous call wrote kRemovedGain into bin 40 and
    // that would be mistaken for this call's result.
    out = g;
    SpectralIslandCleaner(g.data(), out.data(), loud.data(), n, 0);
    EXPECT_EQ(out[40], 0.5f);
    out = g;
    SpectralIslandCleaner(g.data(), out.data(), level.data(), n, -1000);
    EXPECT_EQ(out[40], 0.5f);
}

TEST(Shaping, BandSmoothersKeepAFlatSpectrumFlat) {
    const int32_t n = 512;
    for (int which = 0; which < 3; ++which) {
        // The output starts at 0 and the input is 3, so a bin that a smoother fails to draw misses
        // the tolerance.
        std::vector<float> flat(n + 2, 3.0f), out(n + 2, 0.0f);
        if (which == 0)
            SmoothBandsOverlapped(flat.data(), out.data(), n, 4);
        else if (which == 1)
            SmoothBandsAdjacent(flat.data(), out.data(), n, 4);
        else
            SmoothBandsWidening(flat.data(), out.data(), n, 4);
        // Past the first anchor every drawn bin is the flat value (the first band holds one bin
        // more in the two sharing smoothers, which lifts its mean a little).
        for (int32_t i = 40; i < n / 2 - 20; ++i)
            EXPECT_NEAR(out[static_cast<size_t>(i)], 3.0f, 0.4f) << which << " " << i;
        EXPECT_EQ(out[0], 3.0f) << which;
    }
    // A spike is spread over its band.
    std::vector<float> spike(n + 2, 0.0f), out(n + 2, 0.0f);
    // The two checks below bound the result from both sides: the peak must drop under 80, yet more
    // than 5 must remain within bins 90 to 109, around the spike.
    spike[100] = 80;
    SmoothBandsAdjacent(spike.data(), out.data(), n, 8);
    EXPECT_LT(*std::max_element(out.begin() + 20, out.end()), 80.0f);
    EXPECT_GT(*std::max_element(out.begin() + 90, out.begin() + 110), 5.0f);
}

} // namespace
