/*
 * Checks a two-pole band filter that works in place on interleaved 16-bit stereo, with sine and
 * noise buffers as input. ResonatorInit or ResonatorSweep sets the tuning, and ResonatorProcess
 * then carries the filter's state from one call to the next until ResonatorClear wipes it. The
 * sample counts passed in are single values, not pairs. The last test runs the same noise through
 * the sox tool and is skipped where sox is not installed.
 */
#include "AudioEffects/FxResonator.h"
#include "GainFxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Returns 2 * pairs samples with the same value in left and right, so a check over the whole
// buffer covers both channels at once. The amplitude must stay within 32767, or the cast to 16
// bits would not hold the peak.
std::vector<int16_t> Sine(int32_t pairs, double frequency, double amplitude, int32_t rate = 44100) {
    std::vector<int16_t> s(2 * pairs);
    for (int32_t i = 0; i < pairs; ++i)
        s[2 * i] = s[2 * i + 1] =
            static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
    return s;
}

TEST(Resonator, ClearedFilterKeepsSilenceSilent) {
    ResonatorFilter f{};
    ResonatorInit(&f, 44100, 1000, 125);
    std::vector<int16_t> s = Sine(500, 1000, 20000);
    ResonatorProcess(&f, s.data(), static_cast<int32_t>(s.size()));
    // The sine at the centre frequency has left the filter ringing; without this call that ringing
    // would show up in the zeros processed next.
    ResonatorClear(&f);
    std::vector<int16_t> z(1000, 0);
    ResonatorProcess(&f, z.data(), static_cast<int32_t>(z.size()));
    EXPECT_EQ(z, std::vector<int16_t>(1000, 0));
}

TEST(Resonator, FullScaleAtTheCentreIsLimitedTo32766) {
    ResonatorFilter f{};
    ResonatorInit(&f, 44100, 1000, 50);
    // One full second gives a filter only 50 Hz wide time to build up to its limit.
    std::vector<int16_t> s = Sine(44100, 1000, 32767);
    ResonatorProcess(&f, s.data(), static_cast<int32_t>(s.size()));
    int maxValue = 0, minValue = 0;
    for (int16_t v : s) {
        maxValue = std::max<int>(maxValue, v);
        minValue = std::min<int>(minValue, v);
    }
    EXPECT_EQ(maxValue, 32766);
    EXPECT_EQ(minValue, -32766);
}

TEST(Resonator, SweepTunesTheWholeBufferToItsStart) {
    struct Case {
        int32_t start, end, quality;
        float frequency, bandwidth;
    };
    // The expected centre follows 100 * 100^(start / 16384): 8192 gives 100 * 10 = 1000 Hz. The
    // width is centre / quality with the fraction dropped, so 100 / 8 = 12.5 becomes 12. The end
    // value has no influence, even where it differs from the start.
    const Case cases[] = {{8192, 16384, 8, 1000, 125}, {16384, 16384, 8, 10000, 1250}, {0, 8192, 8, 100, 12},
                          {8192, 0, 0, 1000, 1000}, // a quality below 1 counts as 1
                          {-5000, 0, 8, 100, 12},   // cut-offs are held to 0..1
                          {1 << 30, 0, 8, 10000, 1250}};
    for (const Case& k : cases) {
        ResonatorFilter f{};
        std::vector<int16_t> s = Sine(256, 440, 1000);
        ResonatorSweep(&f, s.data(), static_cast<int32_t>(s.size()), k.start, k.end, k.quality, 44100);
        EXPECT_FLOAT_EQ(f.frequency, k.frequency) << k.start;
        EXPECT_FLOAT_EQ(f.bandwidth, k.bandwidth) << k.start;
    }
}

TEST(Resonator, OddCountsAndMissingArgumentsAreHarmless) {
    ResonatorFilter f{};
    ResonatorInit(&f, 0, 1000, 125); // rate 0 counts as 44100
    ResonatorFilter g{};
    ResonatorInit(&g, 44100, 1000, 125);
    EXPECT_DOUBLE_EQ(f.c1, g.c1);
    EXPECT_DOUBLE_EQ(f.c2, g.c2);
    std::vector<int16_t> s = {1000, 1000, 1000};
    ResonatorProcess(&f, s.data(), 3);
    EXPECT_EQ(s[2], 1000); // the last, unpaired sample is left
    // A count of 1 holds no complete pair.
    ResonatorProcess(&f, s.data(), 1);
    ResonatorProcess(nullptr, s.data(), 3);
    ResonatorProcess(&f, nullptr, 3);
    ResonatorSweep(&f, s.data(), 0, 0, 0, 8, 44100);
    ResonatorClear(nullptr);
    EXPECT_EQ(ResonatorInit(nullptr, 44100, 1, 1), nullptr);
    // A negative bandwidth is no bandwidth: the filter passes nothing rather than growing.
    ResonatorInit(&f, 44100, 1000, -100);
    EXPECT_TRUE(std::isfinite(f.c1));
    EXPECT_LE(f.c3, 1.0);
}

// The same two-pole form is sox's "band -n": on the same 16-bit noise the outputs agree within one
// step (ours truncates, sox rounds) wherever ours was not limited.
TEST(Resonator, MatchesSoxBand) {
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox missing";
    testsupport::ScopedTempDir dir;
    const std::string in = dir.file("noise.raw");
    gaintest::Sox("-n " + gaintest::RawFormat(44100, 2) + " " + in + " synth 2 whitenoise vol 0.1");
    const std::vector<int16_t> input = gaintest::ReadRaw16(in);
    // Two seconds of two channels: 176400 samples.
    ASSERT_EQ(input.size(), 2u * 2 * 44100);
    struct Case {
        int32_t frequency, bandwidth;
    };
    for (const Case& k :
         {Case{1000, 125}, Case{100, 12}, Case{10000, 1250}, Case{440, 50}, Case{5000, 2000}}) {
        const std::string out = dir.file("band.raw");
        // Raw files carry no header, so the format is spelled out for the input and again for the
        // output. The trailing "h" gives the width in Hz.
        gaintest::Sox(gaintest::RawFormat(44100, 2) + " " + in + " " + gaintest::RawFormat(44100, 2) + " " +
                      out + " band -n " + std::to_string(k.frequency) + " " + std::to_string(k.bandwidth) +
                      "h");
        const std::vector<int16_t> peer = gaintest::ReadRaw16(out);
        ASSERT_EQ(peer.size(), input.size());
        std::vector<int16_t> ours = input;
        // One filter serves the whole case, so state lost between two buffers would show as a
        // difference from sox, which filters the noise in one run.
        ResonatorFilter f{};
        ResonatorInit(&f, 44100, k.frequency, k.bandwidth);
        // In buffers of 882 pairs, as the distortion hands them over.
        for (size_t at = 0; at < ours.size(); at += 1764)
            ResonatorProcess(&f, ours.data() + at,
                             static_cast<int32_t>(std::min<size_t>(1764, ours.size() - at)));
        int worst = 0;
        size_t limited = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // Limited samples say nothing about the filter's arithmetic, so they are counted
            // instead of compared.
            if (std::abs(ours[i]) == 32766) {
                ++limited;
                continue;
            }
            worst = std::max(worst, std::abs(ours[i] - peer[i]));
        }
        EXPECT_LE(worst, 1) << k.frequency << " Hz, " << k.bandwidth << " Hz wide";
        // Fewer than 1764 of the 176400 samples may be skipped, otherwise the comparison above
        // would prove little.
        EXPECT_LT(limited, ours.size() / 100);
    }
}

} // namespace
