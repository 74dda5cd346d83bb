// Every kernel table the processor can run gives the plain loops' results bit for bit, for every
// length around the vector widths, and writes nothing beyond its output.
#include "RuViCore/SampleConvertKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using sampleconvert::TKernelTable;

// The SSE2 table is taken without a test, while the wider ones come as pointers that are null when
// they can't be used. On other processors the list is empty and the loop over it runs zero times.
std::vector<const TKernelTable*> Tables() {
    std::vector<const TKernelTable*> t;
#if defined(__x86_64__) || defined(__i386__)
    t.push_back(&sampleconvert::Sse2Kernels());
    if (sampleconvert::Avx2Kernels())
        t.push_back(sampleconvert::Avx2Kernels());
    if (sampleconvert::Avx512Kernels())
        t.push_back(sampleconvert::Avx512Kernels());
#endif
    return t;
}

// Floats around full scale with the awkward values in between: NaN, infinities, exact ties.
std::vector<float> AwkwardFloats(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> wide(-1.3f, 1.3f);
    // 1e-40 is below the smallest normal float, so a kernel that flushes such values to zero is
    // exercised too. The last two entries, scaled back up by their divisors, land on or right
    // beside a half.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1.0f,
                              -1.0f,
                              0.5f,
                              -0.0f,
                              1e-40f,
                              4194303.5f / 8388607.0f,
                              100.5f / 32767.99609375f};
    std::vector<float> v(n);
    // About one value in seven is a special, placed at random so that specials meet different
    // vector lanes and the leftover samples at the end.
    for (size_t i = 0; i < n; ++i)
        v[i] = (rng() % 7 == 0) ? specials[rng() % std::size(specials)] : wide(rng);
    return v;
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Output buffers with a guard area filled with a known byte behind the samples.
template <typename T> struct Guarded {
    // The guard is 16 elements, not 16 bytes: 64 bytes behind floats, 32 behind 16-bit samples and
    // 16 behind packed bytes.
    explicit Guarded(size_t n) : n(n), data(n + 16) {
        // The sample area gets the pattern as well, so an element that a kernel leaves out stands
        // out against the reference.
        std::memset(data.data(), 0xA5, data.size() * sizeof(T));
    }
    T* get() { return data.data(); }
    bool GuardIntact() const {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(data.data() + n);
        for (size_t i = 0; i < 16 * sizeof(T); ++i)
            if (b[i] != 0xA5)
                return false;
        return true;
    }
    // Bytes are compared, not numbers: equal NaN patterns match, while 0.0 and -0.0 differ. With n
    // = 0 nothing is compared and the result is true.
    bool SameAs(const Guarded& o) const {
        return std::memcmp(data.data(), o.data.data(), n * sizeof(T)) == 0;
    }
    size_t n;
    std::vector<T> data;
};

class SampleConvertSimdTest : public ::testing::TestWithParam<int> {};

TEST_P(SampleConvertSimdTest, EveryTableMatchesThePlainLoops) {
    const TKernelTable& ref = sampleconvert::ScalarKernels();
    const int n = GetParam();
    // One element more than the kernels are told about keeps data() pointing at real storage when
    // n is 0. The seed follows n, so each length has its own repeatable input.
    const std::vector<float> f = AwkwardFloats(n + 1, n);
    // The dither has its own seed, so it does not mirror the signal. Scaling by 256 takes it to
    // about 332.8 either way, and NaN or infinity becomes 0, which keeps the dither finite.
    const std::vector<float> noise = [&] {
        std::vector<float> v = AwkwardFloats(n + 1, n + 1000);
        for (float& x : v)
            x = std::isfinite(x) ? x * 256.0f : 0.0f;
        return v;
    }();
    // The largest reader takes n stereo pairs of 24-bit samples, which is 6 * n bytes; the 16-bit
    // kernels use the first 4 * n of the same bytes. The extra 8 keep the buffer from being empty
    // at n = 0.
    const std::vector<uint8_t> bytes = RandomBytes(6 * n + 8, n + 7);
    const int16_t* s16 = reinterpret_cast<const int16_t*>(bytes.data());

    for (const TKernelTable* t : Tables()) {
        SCOPED_TRACE(std::string(t->pszName) + " n=" + std::to_string(n));
        {
            Guarded<int16_t> a(n), b(n);
            ref.FloatTo16(a.get(), f.data(), n);
            t->FloatTo16(b.get(), f.data(), n);
            // Results are compared before the buffers are used again for the dithered pair. Only
            // the tested table's guard is looked at.
            EXPECT_TRUE(a.SameAs(b) && b.GuardIntact()) << "FloatTo16";
            ref.FloatTo16Dither(a.get(), f.data(), noise.data(), n);
            t->FloatTo16Dither(b.get(), f.data(), noise.data(), n);
            EXPECT_TRUE(a.SameAs(b) && b.GuardIntact()) << "FloatTo16Dither";
        }
        {
            Guarded<uint8_t> a(3 * n), b(3 * n);
            ref.FloatTo24(a.get(), f.data(), n);
            t->FloatTo24(b.get(), f.data(), n);
            EXPECT_TRUE(a.SameAs(b) && b.GuardIntact()) << "FloatTo24";
            ref.FloatTo24Dither(a.get(), f.data(), noise.data(), n);
            t->FloatTo24Dither(b.get(), f.data(), noise.data(), n);
            EXPECT_TRUE(a.SameAs(b) && b.GuardIntact()) << "FloatTo24Dither";
        }
        {
            Guarded<float> a(n), b(n);
            ref.Int16ToFloat(a.get(), s16, n);
            t->Int16ToFloat(b.get(), s16, n);
            EXPECT_TRUE(a.SameAs(b) && b.GuardIntact()) << "Int16ToFloat";
            // In place: the 16-bit samples at the start of the float buffer.
            Guarded<float> c(n);
            std::memcpy(c.get(), s16, 2 * n);
            // Output i covers bytes 4i to 4i + 3, where inputs 2i and 2i + 1 lay. Output 1 thus
            // lands on inputs 2 and 3, so a kernel that stores from the front before reading on
            // would destroy samples it still needs.
            t->Int16ToFloat(c.get(), reinterpret_cast<const int16_t*>(c.get()), n);
            EXPECT_TRUE(a.SameAs(c) && c.GuardIntact()) << "Int16ToFloat in place";
        }
        {
            Guarded<float> al(n), ar(n), bl(n), br(n);
            ref.Split16ToFloat(al.get(), ar.get(), s16, n);
            t->Split16ToFloat(bl.get(), br.get(), s16, n);
            EXPECT_TRUE(al.SameAs(bl) && ar.SameAs(br) && bl.GuardIntact() && br.GuardIntact())
                << "Split16ToFloat";
            ref.Split24ToFloat(al.get(), ar.get(), bytes.data(), n);
            t->Split24ToFloat(bl.get(), br.get(), bytes.data(), n);
            EXPECT_TRUE(al.SameAs(bl) && ar.SameAs(br) && bl.GuardIntact() && br.GuardIntact())
                << "Split24ToFloat";
        }
        {
            Guarded<int16_t> al(n), ar(n), bl(n), br(n), ai(2 * n), bi(2 * n);
            ref.Split16(s16, al.get(), ar.get(), n);
            t->Split16(s16, bl.get(), br.get(), n);
            EXPECT_TRUE(al.SameAs(bl) && ar.SameAs(br) && bl.GuardIntact() && br.GuardIntact()) << "Split16";
            // The two sources lie back to back, n samples each, and the output holds 2 * n.
            ref.Interleave16(s16, s16 + n, ai.get(), n);
            t->Interleave16(s16, s16 + n, bi.get(), n);
            EXPECT_TRUE(ai.SameAs(bi) && bi.GuardIntact()) << "Interleave16";
        }
        {
            Guarded<float> a(2 * n), b(2 * n);
            // The scale is an argument of the kernel, so both constants go through the same code
            // and each must match to the last bit.
            for (float scale : {sampleconvert::kScale24ToFloat, sampleconvert::kScale24ToFloatOdd}) {
                ref.Int24ToFloat(a.get(), bytes.data(), 2 * n, scale);
                t->Int24ToFloat(b.get(), bytes.data(), 2 * n, scale);
                EXPECT_TRUE(a.SameAs(b) && b.GuardIntact()) << "Int24ToFloat";
            }
        }
    }
}

// Up to 70, every remainder is met for vectors of 16 floats, 32 16-bit samples or 64 bytes,
// including lengths too short for one vector. The longer ones add bigger blocks with a tail: 4099
// is 4096 + 3.
std::vector<int> Lengths() {
    std::vector<int> v;
    for (int n = 0; n <= 70; ++n)
        v.push_back(n);
    for (int n : {127, 128, 129, 1000, 4099})
        v.push_back(n);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Lengths, SampleConvertSimdTest, ::testing::ValuesIn(Lengths()));

TEST(SampleConvertSimd, ActiveTableIsTheBestTheProcessorRuns) {
#if defined(__x86_64__) || defined(__i386__)
    const TKernelTable* best = sampleconvert::Avx512Kernels() ? sampleconvert::Avx512Kernels()
                               : sampleconvert::Avx2Kernels() ? sampleconvert::Avx2Kernels()
                                                              : &sampleconvert::Sse2Kernels();
    // Addresses are compared, so ActiveKernels has to hand out the very table object and not a
    // copy with equal entries.
    EXPECT_EQ(&sampleconvert::ActiveKernels(), best);
#else
    EXPECT_EQ(&sampleconvert::ActiveKernels(), &sampleconvert::ScalarKernels());
#endif
}

} // namespace
