/*
 * Drives the compressor through small hand-made buffers and checks samples, per-channel state and
 * meters against numbers worked out beforehand. Most tests take a started effect from
 * ReadyCompressor, set parameters by id, pass a buffer through UserSynchronCalc, which works in
 * place and takes its length in bytes, and then read GetChannel or the meters. Gain state lives in
 * the effect between calls, so the order of passes, parameter changes and meter reads matters. The
 * later tests cover the display knobs, the factory's rows and presets, and a sweep of sine levels
 * checked by an outside script.
 */
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDynamics.h"
#include "GainFxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaintest::MakeReady;
using gaintest::SetParameters;

// The order is the effect's parameter numbering, 0 to 5, and these values go straight in as ids.
// The ids from 6 up that the tests read are meters.
enum : int32_t { RATIO, THRESHOLD, ATTACK, RELEASE, VOLUME, GATE };

// Gives the effect back through Release() instead of delete. It takes the base pointer, so one
// deleter serves both concrete compressors and whatever the factory returns.
struct Released {
    void operator()(IAudioEffect* e) const {
        if (e)
            e->Release();
    }
};
template <typename T> using Held = std::unique_ptr<T, Released>;

// Sets the format before starting local play and leaves the parameters at their defaults, which
// amount to unity gain. A test must therefore move a parameter before the effect processes
// anything.
Held<CCompressor> ReadyCompressor(int32_t format, int32_t rate = 44100) {
    Held<CCompressor> c(new CCompressor());
    MakeReady(c.get(), format, rate);
    c->UserLocalPlayStart();
    return c;
}

TEST(Compressor, SwitchedOffAtUnityLeavesTheBufferAlone) {
    auto c = ReadyCompressor(gaintest::STEREO16);
    EXPECT_FALSE(c->IsSwitchedOn());
    std::vector<int16_t> b = {1000, -1000, 32767, -32768};
    const std::vector<int16_t> before = b;
    // The length is in bytes: 8 covers four 16-bit samples, or two stereo frames. A switched-off
    // effect answers with a state error, not 0, so a caller can tell that nothing was processed.
    EXPECT_EQ(c->UserSynchronCalc(b.data(), 8, nullptr), AE_ERR_STATE);
    EXPECT_EQ(b, before);
}

TEST(Compressor, AChangeAwayFromUnityReachesTheEffect) {
    auto c = ReadyCompressor(gaintest::STEREO16);
    ASSERT_FALSE(c->IsSwitchedOn());
    c->SetParameterValueById(VOLUME, 6, true, false);
    EXPECT_TRUE(c->IsSwitchedOn());
    // 6 dB is 10^(6/20), about 1.995. With the ratio still at its default, volume is the only
    // thing to apply, hence the gain-only mode below.
    EXPECT_NEAR(c->GetOutputGain(), 1.995f, 1e-3f);
    EXPECT_EQ(c->GetModeFlags(), CCompressor::MODE_GAIN_ONLY);
}

TEST(Compressor, GainOnlyMultipliesAndClips) {
    auto c = ReadyCompressor(gaintest::STEREO16);
    SetParameters(c.get(), {{VOLUME, 6}});
    ASSERT_TRUE(c->IsSwitchedOn());
    EXPECT_EQ(c->GetModeFlags(), CCompressor::MODE_GAIN_ONLY);
    const float g = std::pow(10.0f, 0.3f);
    struct Case {
        int16_t in, out;
    };
    // With g about 1.995, 1000 becomes 1995 and 20000 would become 39905, so it is held at 32767.
    // Input 1 gives 1.995 and must come out as 2, which tells rounding from truncation.
    const Case cases[] = {{1000, static_cast<int16_t>(std::lrint(1000 * g))},
                          {-1000, static_cast<int16_t>(std::lrint(-1000 * g))},
                          {20000, 32767},
                          {-20000, -32768},
                          {0, 0},
                          {1, 2}};
    std::vector<int16_t> b;
    for (const Case& k : cases)
        b.push_back(k.in);
    ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(b[i], cases[i].out) << cases[i].in;
}

TEST(Compressor, BlockLengthIsAttackAt44100SamplesPerSecondWhateverTheRate) {
    // Rate 0 stands in the list to show that the rate does not enter the lengths at all.
    for (int32_t rate : {44100, 48000, 0}) {
        auto c = ReadyCompressor(gaintest::STEREOFLOAT, rate);
        SetParameters(c.get(), {{RATIO, 2}, {ATTACK, 20}, {RELEASE, 100}});
        // 20 ms at 44100 is 882 samples; scaling by the 48000 rate would give 960. The release of
        // 100 ms is likewise 4410.
        EXPECT_EQ(c->GetChannel(0).blockLength, 882) << rate;
        EXPECT_FLOAT_EQ(c->GetChannel(1).releaseLength, 4410.0f) << rate;
    }
}

TEST(Compressor, GainChangesAtEveryBlockEndAndBlocksRunAcrossBuffers) {
    auto c = ReadyCompressor(gaintest::MONOFLOAT);
    SetParameters(c.get(), {{RATIO, 2}, {ATTACK, 1}, {RELEASE, 1}, {THRESHOLD, -6}});
    const int32_t block = c->GetChannel(0).blockLength; // 44
    ASSERT_EQ(block, 44);
    // Quiet material: the first block still passes at unity, then the gain ramps up to 2.
    std::vector<float> b(3 * block + 10, 0.01f);
    // The buffer holds 142 samples: three blocks of 44 and 10 samples of a fourth, which leaves 34
    // to go.
    ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 4), nullptr), 0);
    EXPECT_FLOAT_EQ(b[block - 1], 0.01f);
    EXPECT_GT(b[block + 1], 0.01f);
    // The ramp began after the first block and takes about 44 samples, so by the third block the
    // gain has reached the ratio: 0.01 lies far below the -6 dB threshold and is doubled.
    EXPECT_NEAR(b[2 * block + 1], 0.02f, 5e-5f);
    EXPECT_EQ(c->GetChannel(0).samplesLeft, block - 10);
    // The block that began in this buffer ends in the next one.
    std::vector<float> d(block, 0.01f);
    // 44 more samples finish the open block with the first 34 and put 10 into the next, so 34 are
    // left again. A count restarted at each buffer would show 44.
    ASSERT_EQ(c->UserSynchronCalc(d.data(), block * 4, nullptr), 0);
    EXPECT_EQ(c->GetChannel(0).samplesLeft, block - 10);
}

TEST(Compressor, ParameterChangesKeepTheRunningGainUnlessTheRampLengthsMove) {
    struct Case {
        const char* what;
        int32_t id;
        float value;
        bool kept;
    };
    // Attack counts in whole samples: 1 ms is 44.1 and 1.02 ms is 44.98, both cut to 44, so
    // nothing restarts. 2 ms gives 88 and resets the gain to 1.
    const Case cases[] = {{"volume", VOLUME, -3, true},
                          {"threshold", THRESHOLD, -12, true},
                          {"attack by under a sample", ATTACK, 1.02f, true},
                          {"attack by a millisecond", ATTACK, 2, false},
                          {"release by a millisecond", RELEASE, 2, false}};
    for (const Case& k : cases) {
        auto c = ReadyCompressor(gaintest::STEREO16);
        SetParameters(c.get(), {{RATIO, 3}, {ATTACK, 1}, {RELEASE, 1}});
        // 266 samples are 133 stereo frames: three blocks of 44 and one frame more, so the change
        // below arrives while a ramp is still under way.
        std::vector<int16_t> b(2 * 44 * 3 + 2, 100);
        ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
        const float running = c->GetChannel(0).gain;
        ASSERT_GT(running, 2.0f);
        ASSERT_NE(c->GetChannel(1).gainStep, 0.0f);
        SetParameters(c.get(), {{k.id, k.value}});
        EXPECT_FLOAT_EQ(c->GetChannel(0).gain, k.kept ? running : 1.0f) << k.what;
        // Both channels were fed the same samples, so the first channel's running gain is the
        // right expectation for the second as well.
        EXPECT_FLOAT_EQ(c->GetChannel(1).gain, k.kept ? running : 1.0f) << k.what;
        // The second channel's ramp stops at every change.
        EXPECT_EQ(c->GetChannel(1).gainStep, 0.0f) << k.what;
    }
}

TEST(Compressor, GateMutesOnlyBlocksBelowItsLevel) {
    struct Case {
        float gateDb;
        int16_t level;
        bool muted;
    };
    // -40 dB of full scale is about 328, so 300 is muted and 340 passes. -100 dB is about 0.33,
    // below even the smallest nonzero sample.
    const Case cases[] = {{-100, 1, false}, {-40, 300, true}, {-40, 340, false}, {-100, 300, false}};
    for (const Case& k : cases) {
        auto c = ReadyCompressor(gaintest::MONO16);
        SetParameters(c.get(), {{RATIO, 1.5f}, {GATE, k.gateDb}, {ATTACK, 1}, {RELEASE, 1}});
        // Twenty blocks let the gain settle, so only the last sample is judged. An open gate may
        // still raise it through the ratio, hence the "at least" check.
        std::vector<int16_t> b(44 * 20, k.level);
        ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
        if (k.muted)
            EXPECT_EQ(b.back(), 0) << k.gateDb << " " << k.level;
        else
            EXPECT_GE(b.back(), k.level) << k.gateDb << " " << k.level;
    }
}

TEST(Compressor, LongGatedSilenceEndsInZeroGainNotDenormals) {
    auto c = ReadyCompressor(gaintest::MONOFLOAT);
    SetParameters(c.get(), {{RATIO, 2}, {GATE, -20}, {ATTACK, 0.1f}, {RELEASE, 0.1f}});
    // Denormal input: the gate closes, and the gain falls by a factor of ten per block of four
    // samples; forty blocks would take it to about 1e-40.
    std::vector<float> b(160, 1e-39f);
    ASSERT_EQ(c->UserSynchronCalc(b.data(), 160 * 4, nullptr), 0);
    // Exact equality is intended: a gain of 1e-40 is still a nonzero float and would fail here,
    // where a tolerance would let it through.
    EXPECT_EQ(c->GetChannel(0).gain, 0.0f);
    EXPECT_EQ(c->GetChannel(0).gainStep, 0.0f);
    EXPECT_EQ(b.back(), 0.0f);
}

TEST(Compressor, MeterReadsDecayAndKeepMeteringOn) {
    auto c = ReadyCompressor(gaintest::STEREO16);
    SetParameters(c.get(), {{VOLUME, -6}});
    std::vector<int16_t> b = {16000, -8000, 100, 10};
    ASSERT_EQ(c->UserSynchronCalc(b.data(), 8, nullptr), 0);
    const float peak1 = std::trunc(16000 * std::pow(10.0f, -0.3f) + 0.5f);
    // Reading changes the meter: each read leaves a quarter of the held peak. The peak of 8019
    // reads about -12.2 dB, and the next read sees 2004, about -24.3 dB. Another read placed
    // before or between these two would break both numbers.
    EXPECT_NEAR(c->GetParameterValueById(6), 20 * std::log10((peak1 + 1) / 32768), 1e-4);
    EXPECT_NEAR(c->GetParameterValueById(6), 20 * std::log10((std::floor(peak1 / 4) + 1) / 32768), 1e-4);
    EXPECT_TRUE(c->GetModeFlags() & CCompressor::MODE_METERING);
    // The meter has a floor; ids past the meters answer -1 and have no range.
    for (int i = 0; i < 10; ++i)
        c->GetParameterValueById(7);
    // A peak of zero would give 20 log10(1/32768), about -90.3 dB, so exactly -90 shows the floor
    // at work.
    EXPECT_FLOAT_EQ(c->GetParameterValueById(7), -90.0f);
    EXPECT_FLOAT_EQ(c->GetParameterValueById(10), -1.0f);
    EXPECT_FLOAT_EQ(c->GetParameterValueById(-1), -1.0f);
    float lo = 0, hi = 0, def = 0;
    EXPECT_TRUE(c->GetParameterRangeById(8, &lo, &hi, &def));
    EXPECT_EQ(std::vector<float>({lo, hi, def}), std::vector<float>({0, 15, 0}));
    EXPECT_FALSE(c->GetParameterRangeById(10, &lo, &hi, &def));
}

TEST(Compressor, CompressionMeterIsRatioOverMeanGain) {
    auto c = ReadyCompressor(gaintest::MONOFLOAT);
    SetParameters(c.get(), {{RATIO, 4}, {ATTACK, 1}, {RELEASE, 1}});
    std::vector<float> b(44 * 200, 0.001f); // far below the knee: raised by the whole ratio
    ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 4), nullptr), 0);
    // The first pass includes the climb from unity to a gain of 4; the second runs wholly at the
    // raised gain, where ratio over mean gain is 1, or 0 dB.
    ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 4), nullptr), 0);
    EXPECT_NEAR(c->GetParameterValueById(8), 0.0f, 0.2f);
    // Gated for a whole pass: the meter takes its top.
    SetParameters(c.get(), {{GATE, -10}});
    c->UserLocalPlayStart();
    std::vector<float> q(44 * 200, 0.0f);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(c->UserSynchronCalc(q.data(), static_cast<int32_t>(q.size() * 4), nullptr), 0);
    // With the mean gain at zero the quotient would have no bound, so it is held at a top of about
    // 13.98 dB, inside the meter's range of 0 to 15.
    EXPECT_NEAR(c->GetParameterValueById(8), 20 * std::log10(163836.0f / 32768), 1e-3);
}

TEST(Compressor, MonoBufferUsesTheFirstChannelAlone) {
    auto c = ReadyCompressor(gaintest::MONO16);
    SetParameters(c.get(), {{RATIO, 3}, {ATTACK, 1}, {RELEASE, 1}});
    std::vector<int16_t> b(44 * 10, 100);
    ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
    EXPECT_GT(c->GetChannel(0).gain, 1.5f);
    // The second channel must stay as the start left it, at unity gain and with no peak gathered.
    EXPECT_FLOAT_EQ(c->GetChannel(1).gain, 1.0f);
    EXPECT_FLOAT_EQ(c->GetChannel(1).blockPeak, 0.0f);
}

TEST(Compressor, BadInputIsRefusedOrHeldFinite) {
    auto c = ReadyCompressor(gaintest::STEREOFLOAT);
    SetParameters(c.get(), {{RATIO, 2}});
    float f[2] = {0.5f, 0.5f};
    EXPECT_EQ(c->UserSynchronCalc(nullptr, 8, nullptr), AE_ERR_FORMAT);
    // Three bytes do not even make one float sample, so the call is refused before the buffer is
    // touched.
    EXPECT_EQ(c->UserSynchronCalc(f, 3, nullptr), AE_ERR_FORMAT);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    // Values past the ends are taken at the ends: ratio 0 is 1, attack 0 is 0.1 ms.
    SetParameters(c.get(),
                  {{RATIO, 1e9f}, {ATTACK, 0}, {RELEASE, -5}, {THRESHOLD, 50}, {GATE, NAN}, {VOLUME, 99}});
    EXPECT_FLOAT_EQ(c->GetChannel(0).ratio, 5.0f);
    EXPECT_EQ(c->GetChannel(0).blockLength, 4);
    EXPECT_FLOAT_EQ(c->GetOutputGain(), std::pow(10.0f, 12.5f / 20));
    // The eight odd values are four stereo frames, exactly one block at the shortest attack, so
    // the first block's peak is taken from nothing else.
    std::vector<float> b = {NAN, INFINITY, -INFINITY, 1e-40f, 0.25f, -0.25f, 1e10f, -1e10f};
    b.resize(4000, 0.1f);
    // Each pass takes the previous output as its input. A NaN or infinity caught in the gain state
    // would spread into the plain 0.1 samples behind.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(c->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 4), nullptr), 0);
    for (float v : b)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(Compressor, DisplayKnobsDriveRatioAndThreshold) {
    Held<CZezaCompressor> z(new CZezaCompressor());
    int32_t* h = z->NewDisplayHandle(0, 120);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], -1);
    // 120 lands in the middle of the ratio's range of 1 to 5, which is 3.
    EXPECT_FLOAT_EQ(z->GetParameterValueById(0), 3.0f);
    EXPECT_FLOAT_EQ(z->GetDisplayValue(0), 120.0f);
    h = z->NewDisplayHandle(1, 60);
    EXPECT_EQ(h[0], 1);
    EXPECT_FLOAT_EQ(z->GetParameterValueById(1), -45.0f);
    EXPECT_FLOAT_EQ(z->GetDisplayValue(1), 60.0f);
    EXPECT_FLOAT_EQ(z->GetDisplayValue(2), 0.0f);
}

TEST(Compressor, FactoryRowsApplyTheirPresets) {
    struct Case {
        int32_t type, typeId;
        const char* name;
        float ratio, release, volume;
    };
    // The first number is the factory row and the second the class that answers: rows 84 to 88
    // share type id 84 and differ in their preset values alone.
    const Case cases[] = {
        {81, 81, "Compressor", 1.5f, 500, -1.5f},    {84, 84, "no compressor", 1, 100, 0},
        {85, 84, "no compressor", 1.5f, 500, -1.5f}, {86, 84, "no compressor", 2, 500, -2},
        {87, 84, "no compressor", 3, 500, -3},       {88, 84, "no compressor", 1.2f, 50, -1}};
    for (const Case& k : cases) {
        Held<IAudioEffect> e(gaintest::Create(k.type));
        ASSERT_NE(e, nullptr) << k.type;
        EXPECT_EQ(e->GetTypeId(), k.typeId);
        EXPECT_STREQ(e->GetName(), k.name);
        EXPECT_FLOAT_EQ(e->GetParameterValueById(RATIO), k.ratio) << k.type;
        EXPECT_FLOAT_EQ(e->GetParameterValueById(RELEASE), k.release) << k.type;
        EXPECT_FLOAT_EQ(e->GetParameterValueById(VOLUME), k.volume) << k.type;
        EXPECT_FALSE(e->IsActive());
    }
    Held<IAudioEffect> e(gaintest::Create(81));
    // The leading "__" of preset 4 is kept as its mark, not in its name.
    EXPECT_STREQ(e->GetPresetName(4, 0), "Leveler Music Soft");
    EXPECT_STREQ(e->GetPresetName(6, 0), "Leveler Music Hard");
    EXPECT_FALSE(e->HasPreset(7, 0));
}

// A class registered for the compressor's row replaces it, also when it is registered before the
// factory's first use (each test runs in a process of its own under ctest).
TEST(Compressor, ClassRegisteredForItsRowReplacesTheBuiltIn) {
    ASSERT_TRUE(RegisterAudioEffectClass(
        81, [](int32_t, const TAudioEffectSettings*) -> IAudioEffect* { return new CCompressorNone(); }));
    Held<IAudioEffect> e(CreateAudioEffect(81, nullptr, 0, nullptr));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetTypeId(), 84);
    // The table outlives this test, so the row gets its own class back; the second creation proves
    // that it did.
    RegisterAudioEffectClass(81, nullptr);
    RegisterBuiltInEffectClasses();
    Held<IAudioEffect> again(CreateAudioEffect(81, nullptr, 0, nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTypeId(), 81);
}

// Steady-state gain of sine bursts made by sox from -40 to 0 dB, against the gain curve's formula
// and against sox compand given the same static curve.
TEST(Compressor, SteadyStateGainMatchesTheCurveAndSoxCompand) {
    if (!gaintest::HaveOutsideTools())
        GTEST_SKIP() << "sox or /usr/bin/python3 missing";
    testsupport::ScopedTempDir dir;
    const float ratio = 3, threshold = -20, volume = -3;
    for (int db = -40; db <= 0; db += 4) {
        const std::string in = dir.file("in" + std::to_string(-db) + ".raw");
        // 441 Hz at 44100 is 100 samples a period, so each attack block of 882 samples spans more
        // than eight periods and meets the full peak.
        gaintest::Sox("-n " + gaintest::RawFormat(44100, 1) + " " + in + " synth 3 sine 441 vol " +
                      std::to_string(db) + "dB");
        std::vector<int16_t> s = gaintest::ReadRaw16(in);
        ASSERT_EQ(s.size(), 3u * 44100);
        auto c = ReadyCompressor(gaintest::MONO16);
        SetParameters(
            c.get(),
            {{RATIO, ratio}, {THRESHOLD, threshold}, {ATTACK, 20}, {RELEASE, 100}, {VOLUME, volume}});
        // In buffers of 1000 samples, as the engine hands them over.
        for (size_t at = 0; at < s.size(); at += 1000) {
            // 1000 is no multiple of the 882-sample block, so blocks straddle the buffers, and the
            // last buffer holds only 300 samples.
            const size_t n = std::min<size_t>(1000, s.size() - at);
            ASSERT_EQ(c->UserSynchronCalc(s.data() + at, static_cast<int32_t>(n * 2), nullptr), 0);
        }
        // The samples were processed in place, so s is now the output; the input file stays beside
        // it under the same level number for the script to pair.
        gaintest::WriteRaw16(dir.file("out" + std::to_string(-db) + ".raw"), s);
    }
    std::string out;
    // This expectation does not end the test on failure, so the script's table is printed below
    // either way.
    EXPECT_EQ(gaintest::RunCheck("fx_compressor_check.py",
                                 dir.str() + " " + std::to_string(ratio) + " " + std::to_string(threshold) +
                                     " " + std::to_string(volume),
                                 &out),
              0)
        << out;
    std::printf("%s", out.c_str());
}

} // namespace
