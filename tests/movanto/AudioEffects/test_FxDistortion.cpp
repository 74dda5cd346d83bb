/*
 * Checks the distortion effects: the plain one, type 61, and the easy family of types 62 to 67
 * with its presets. Buffers are processed in place by UserSynchronCalc with lengths in bytes,
 * after MakeReady has set the format and, in the easy family, UserLocalPlayStart has run. The
 * early tests pin gain, curve and resonator to numbers worked out by hand; later ones cover 16-bit
 * against float, factory rows, display knobs and bad input. The last one writes raw files and a
 * case list for a Python script to judge.
 */
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FxDistortion.h"
#include "GainFxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaintest::MakeReady;
using gaintest::SetParameters;

// Lets a smart pointer end an effect through Release(), which a failed assertion in the middle of
// a test would otherwise skip.
struct Released {
    void operator()(IAudioEffect* e) const {
        if (e)
            e->Release();
    }
};
template <typename T> using Held = std::unique_ptr<T, Released>;

// An easy-family effect from the factory, switched on, for 16-bit or float buffers.
Held<CZezaDistortion> Easy(int32_t type, int32_t format, int32_t rate = 44100) {
    IAudioEffect* e = gaintest::Create(type);
    auto* z = dynamic_cast<CZezaDistortion*>(e);
    // An effect of another class would not be kept by the null holder, so it is released here; the
    // caller then gets an empty holder.
    if (!z && e)
        e->Release();
    Held<CZezaDistortion> held(z);
    if (z) {
        // Format and rate come first, then the start of local playback, so each test receives an
        // effect ready to calculate.
        MakeReady(z, format, rate);
        z->UserLocalPlayStart();
    }
    return held;
}

// Parameter ids of the easy family only. The plain distortion has three, numbered differently: 1
// is its threshold and 2 its volume.
enum : int32_t { E_DISTORTION, E_CUTOFF, E_VOLUME, E_THRESHOLD };

TEST(Distortion, NeutralSettingsAreSwitchedOffAndTouchNothing) {
    // Neutral means distortion 0, cut-off 1 and volume 0. The threshold is not part of it, being
    // -20 here while the effect still counts as off.
    auto d = Easy(62, gaintest::STEREO16);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->IsSwitchedOn());
    std::vector<int16_t> b = {1, -2, 30000, -32768};
    const auto before = b;
    // 8 bytes are two stereo frames. The call succeeds with 0 although nothing is changed, even at
    // -32768.
    EXPECT_EQ(d->UserSynchronCalc(b.data(), 8, nullptr), 0);
    EXPECT_EQ(b, before);
    // Any of the three makes it work; bypass or off stops it again.
    for (auto [id, v] :
         {std::pair{E_DISTORTION, 1.0f}, std::pair{E_CUTOFF, 0.5f}, std::pair{E_VOLUME, 1.0f}}) {
        // A new effect for each parameter, so that one setting alone has to switch it on.
        auto e = Easy(62, gaintest::STEREO16);
        SetParameters(e.get(), {{id, v}});
        EXPECT_TRUE(e->IsSwitchedOn()) << id;
        e->SetPlayMode(PLAYMODE_BYPASSED, false);
        EXPECT_FALSE(e->IsSwitchedOn()) << id;
    }
}

TEST(Distortion, AChangeAwayFromNeutralReachesTheEffect) {
    struct Case {
        int32_t id;
        float value;
    };
    for (const Case& k : {Case{E_DISTORTION, 5}, Case{E_CUTOFF, 0.5f}, Case{E_VOLUME, -6}}) {
        auto d = Easy(62, gaintest::STEREO16);
        ASSERT_FALSE(d->IsSwitchedOn());
        // Sets one parameter directly and expects the getters to follow at once. For volume -6 the
        // gain is 2^(-6 x 3 / 6) = 2^-3 = 0.125; the other two stay at their neutral values.
        d->SetParameterValueById(k.id, k.value, true, false);
        EXPECT_TRUE(d->IsSwitchedOn()) << k.id;
        EXPECT_FLOAT_EQ(d->GetDistortion(), k.id == E_DISTORTION ? 5.0f : 0.0f);
        EXPECT_FLOAT_EQ(d->GetCutOff(), k.id == E_CUTOFF ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(d->GetOutputGain(), k.id == E_VOLUME ? 0.125f : 1.0f);
    }
}

TEST(Distortion, VolumeAloneScalesWithTheTripledNegativeCurve) {
    struct Case {
        float volume;
        int16_t in, out;
    };
    // Positive volumes give 2^(v / 6), so 6 doubles; negative ones are tripled first, so -6 is an
    // eighth. -1001 becomes -125.125 and is stored as -125, and 20000 x 2 = 40000 is held at
    // 32767.
    const Case cases[] = {
        {-6, 1000, 125}, {-6, -1001, -125}, {6, 1000, 2000}, {6, 20000, 32767}, {6, -20000, -32768}};
    for (const Case& k : cases) {
        auto d = Easy(62, gaintest::MONO16);
        SetParameters(d.get(), {{E_VOLUME, k.volume}});
        std::vector<int16_t> b = {k.in, k.in};
        ASSERT_EQ(d->UserSynchronCalc(b.data(), 4, nullptr), 0);
        EXPECT_EQ(b[0], k.out) << k.volume << " " << k.in;
    }
    // The same eighth in float: 0.5 becomes 0.0625, with no conversion to whole steps.
    auto f = Easy(62, gaintest::MONOFLOAT);
    SetParameters(f.get(), {{E_VOLUME, -6}});
    std::vector<float> b = {0.5f, -0.25f};
    ASSERT_EQ(f->UserSynchronCalc(b.data(), 8, nullptr), 0);
    EXPECT_FLOAT_EQ(b[0], 0.0625f);
    EXPECT_FLOAT_EQ(b[1], -0.03125f);
}

TEST(Distortion, HardPresetCurvePoints) {
    auto d = Easy(65, gaintest::MONO16);
    ASSERT_TRUE(d);
    // The preset's volume is -2.3, tripled as it is negative: 2^(-1.15), about 0.45.
    const float g = std::exp2(-2.3f * 3 / 6);
    EXPECT_FLOAT_EQ(d->GetOutputGain(), g);
    // T = 10^(-6/20) x 32768 = 16423, K = T / 100 = 164.2.
    std::vector<int16_t> b = {100, -100, 0, -32768, 32767, 164, 165};
    ASSERT_EQ(d->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
    // 100 lies below K, where the curve is a straight line of slope 100: 100 x 100 x 0.45 is about
    // 4506. The negative sample must mirror it.
    EXPECT_EQ(b[0], static_cast<int16_t>(100 * 100 * g));
    EXPECT_EQ(b[1], -b[0]);
    EXPECT_EQ(b[2], 0);
    // The most negative sample has no positive counterpart in 16 bits; it must neither flip its
    // sign nor reach the limit at this gain.
    EXPECT_LT(b[3], 0);
    EXPECT_GT(b[3], -32768);
    // The curve is continuous at K: both sides land near T x G.
    EXPECT_NEAR(b[5], 16423 * g, 60);
    EXPECT_NEAR(b[6], 16423 * g, 60);
}

TEST(Distortion, FullScaleNegativeWithLargeGainStopsAt32767) {
    auto d = Easy(62, gaintest::MONO16);
    // The threshold is at full scale and 12.5 gives a gain of about 4.2, so both samples run far
    // past the range.
    SetParameters(d.get(), {{E_DISTORTION, 10}, {E_VOLUME, 12.5f}, {E_THRESHOLD, 0}});
    std::vector<int16_t> b = {-32768, 32767};
    ASSERT_EQ(d->UserSynchronCalc(b.data(), 4, nullptr), 0);
    // The limit is symmetric here, -32767 and not -32768, unlike in the volume-only path tested
    // above.
    EXPECT_EQ(b[0], -32767);
    EXPECT_EQ(b[1], 32767);
}

TEST(Distortion, SweepTunesTheResonatorAndCutOffOneSkipsIt) {
    auto s = Easy(67, gaintest::STEREO16);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->GetCutOff(), 0.5f);
    // 1024 samples are 512 stereo frames and 2048 bytes; a buffer has to be processed before the
    // resonator shows its tuning.
    std::vector<int16_t> b(1024, 1000);
    ASSERT_EQ(s->UserSynchronCalc(b.data(), 2048, nullptr), 0);
    // A cut-off of 0.5 tunes to 1000 Hz with a bandwidth of an eighth of that, 125 Hz; a cut-off
    // of 0 gives 100 Hz further down.
    EXPECT_FLOAT_EQ(s->GetResonator().frequency, 1000.0f);
    EXPECT_FLOAT_EQ(s->GetResonator().bandwidth, 125.0f);
    // A new cut-off takes effect from the next buffer on.
    SetParameters(s.get(), {{E_CUTOFF, 0.0f}});
    // The first buffer after the change still runs at 1000 Hz; the second one is at 100 Hz. Both
    // calls are needed to see the delay.
    ASSERT_EQ(s->UserSynchronCalc(b.data(), 2048, nullptr), 0);
    EXPECT_FLOAT_EQ(s->GetResonator().frequency, 1000.0f);
    ASSERT_EQ(s->UserSynchronCalc(b.data(), 2048, nullptr), 0);
    EXPECT_FLOAT_EQ(s->GetResonator().frequency, 100.0f);

    // The soft preset has cut-off 1, so the resonator is never tuned and its frequency stays 0.
    auto soft = Easy(63, gaintest::STEREO16);
    ASSERT_EQ(soft->UserSynchronCalc(b.data(), 2048, nullptr), 0);
    EXPECT_FLOAT_EQ(soft->GetResonator().frequency, 0.0f);
}

TEST(Distortion, FloatBuffersAreFilteredAsTheir16BitForm) {
    auto a = Easy(67, gaintest::STEREO16, 0); // sample rate 0 counts as 44100
    auto f = Easy(67, gaintest::STEREOFLOAT, 44100);
    std::vector<int16_t> s(2048);
    std::vector<float> x(2048);
    for (size_t i = 0; i < s.size(); ++i) {
        // i / 2 is a whole-number division, so left and right get the same sample and the sine
        // advances once per frame.
        s[i] = static_cast<int16_t>(8000 * std::sin(0.07 * static_cast<double>(i / 2)));
        x[i] = s[i] / 32768.0f;
    }
    // The same 1024 frames in both calls: 2048 samples are 4096 bytes in 16 bits and 8192 bytes in
    // float.
    ASSERT_EQ(a->UserSynchronCalc(s.data(), 4096, nullptr), 0);
    ASSERT_EQ(f->UserSynchronCalc(x.data(), 8192, nullptr), 0);
    int worst = 0;
    for (size_t i = 0; i < s.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(std::lrint(x[i] * 32768.0f)) - s[i]));
    // Compared in 16-bit steps after scaling back by 32768; up to 4 steps are allowed for
    // rounding.
    EXPECT_LE(worst, 4);
    // Two silent buffers would agree as well, so one sample has to be nonzero.
    EXPECT_GT(std::abs(s[600]), 0);
}

TEST(Distortion, FactoryRowsMakeTheFamily) {
    struct Case {
        // The type asked for and the type reported differ in one row: 60 makes the neutral effect,
        // which calls itself 62.
        int32_t type, typeId;
        const char* name;
        int32_t parameters;
        float distortion, cutOff, volume, threshold;
    };
    const Case cases[] = {
        {60, 62, "no distortion", 4, 0, 1, 0, -20}, {62, 62, "no distortion", 4, 0, 1, 0, -20},
        {63, 63, "soft", 4, 2.5f, 1, 0, -20},       {64, 64, "medium", 4, 5, 1, 0, -20},
        {65, 65, "hard", 4, 10, 1, -2.3f, -6},      {66, 66, "warm", 4, 4, 1, 0, -80},
        {67, 67, "sweep", 4, 2.5f, 0.5f, 0, -20}};
    for (const Case& k : cases) {
        Held<IAudioEffect> e(gaintest::Create(k.type));
        ASSERT_NE(e, nullptr) << k.type;
        EXPECT_EQ(e->GetTypeId(), k.typeId);
        EXPECT_STREQ(e->GetName(), k.name);
        EXPECT_EQ(e->GetParameterCount(), k.parameters);
        // The factory delivers the effects switched off, so they need to be made ready before they
        // process anything.
        EXPECT_FALSE(e->IsActive());
        EXPECT_STREQ(e->GetParameterNameById(1), "cut off");
        EXPECT_FLOAT_EQ(e->GetParameterValueById(E_DISTORTION), k.distortion);
        EXPECT_FLOAT_EQ(e->GetParameterValueById(E_CUTOFF), k.cutOff);
        EXPECT_FLOAT_EQ(e->GetParameterValueById(E_VOLUME), k.volume);
        EXPECT_FLOAT_EQ(e->GetParameterValueById(E_THRESHOLD), k.threshold);
    }
    // Type 61 is the plain distortion, not a member of the family: three parameters, a distortion
    // range up to 100 instead of 10, and no cut-off, so id 1 is the threshold.
    Held<IAudioEffect> plain(gaintest::Create(61));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetTypeId(), 61);
    EXPECT_STREQ(plain->GetName(), "Distortion");
    EXPECT_EQ(plain->GetParameterCount(), 3);
    float lo = 0, hi = 0, def = 0;
    ASSERT_TRUE(plain->GetParameterRangeById(0, &lo, &hi, &def));
    EXPECT_EQ(hi, 100.0f);
    EXPECT_STREQ(plain->GetParameterNameById(1), "threshold");
}

TEST(Distortion, DisplayKnobOneDrivesCutOffInTheEasyFamily) {
    auto d = Easy(63, gaintest::STEREO16);
    // Knob 1 has 240 steps over the cut-off's 0 to 1, so 60 becomes 0.25. Had it driven parameter
    // 1 of the plain effect, this would be the threshold.
    int32_t* h = d->NewDisplayHandle(1, 60);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[0], 1);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(E_CUTOFF), 0.25f);
    EXPECT_FLOAT_EQ(d->GetDisplayValue(1), 60.0f);
    // Knob 0 at the end of its travel gives the family's largest distortion, 240 / 240 x 10 = 10.
    h = d->NewDisplayHandle(0, 240);
    EXPECT_FLOAT_EQ(d->GetParameterValueById(E_DISTORTION), 10.0f);
    EXPECT_FLOAT_EQ(d->GetDisplayValue(0), 240.0f);
}

TEST(Distortion, BadInputIsRefusedOrHeldFinite) {
    auto d = Easy(67, gaintest::STEREOFLOAT, 0);
    float f[2] = {0.5f, 0.5f};
    EXPECT_EQ(d->UserSynchronCalc(nullptr, 8, nullptr), AE_ERR_NULL);
    // 3 bytes are less than one float, let alone an 8-byte stereo frame; the call is refused
    // before the buffer is touched.
    EXPECT_EQ(d->UserSynchronCalc(f, 3, nullptr), AE_ERR_NULL);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    // Values past the ends are taken at the ends.
    SetParameters(d.get(), {{E_DISTORTION, 1e6f}, {E_CUTOFF, -3}, {E_VOLUME, NAN}, {E_THRESHOLD, 1e4f}});
    // 1e6 is held at 10 and -3 at 0. A volume that is not a number counts as 0, which gives the
    // gain 1.
    EXPECT_FLOAT_EQ(d->GetDistortion(), 10.0f);
    EXPECT_FLOAT_EQ(d->GetCutOff(), 0.0f);
    EXPECT_FLOAT_EQ(d->GetOutputGain(), 1.0f);
    // Not-a-number, both infinities, a denormal and values beyond full scale, followed by ordinary
    // samples.
    std::vector<float> b = {NAN, INFINITY, -INFINITY, 1e-40f, 4.0f, -4.0f};
    b.resize(512, 0.1f);
    // Four passes over the same effect: a bad value left in the resonator's state would come out
    // again in a later buffer.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(d->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 4), nullptr), 0);
    for (float v : b)
        EXPECT_TRUE(std::isfinite(v));
    // The plain distortion with its threshold above full scale: float overs stay finite.
    Held<CDistortionEff> p(new CDistortionEff(true));
    MakeReady(p.get(), gaintest::MONOFLOAT);
    // A threshold of 10 dB is 10^(10 / 20), about 3.16 times full scale, so 3.2 lies just above it
    // and 10 far above.
    SetParameters(p.get(), {{0, 0.1f}, {1, 10}});
    std::vector<float> o = {10.0f, -10.0f, 3.2f, INFINITY};
    ASSERT_EQ(p->UserSynchronCalc(o.data(), 16, nullptr), 0);
    for (float v : o)
        EXPECT_TRUE(std::isfinite(v));
}

// The waveshaper against a numpy model of its curve on sox noise, and its harmonics, which grow
// with "distortion" as sox overdrive's grow with its gain.
TEST(Distortion, CurveMatchesNumpyModelAndHarmonicsGrowAsWithSoxOverdrive) {
    // Needs programs outside the test binary, so the test is skipped, not failed, where they are
    // missing.
    if (!gaintest::HaveOutsideTools())
        GTEST_SKIP() << "sox or /usr/bin/python3 missing";
    testsupport::ScopedTempDir dir;
    gaintest::Sox("-n " + gaintest::RawFormat(44100, 2) + " " + dir.file("noise.raw") +
                  " synth 1 whitenoise");
    gaintest::Sox("-n " + gaintest::RawFormat(44100, 1) + " " + dir.file("sine.raw") +
                  " synth 1 sine 1000 vol -1dB");
    const auto noise = gaintest::ReadRaw16(dir.file("noise.raw"));
    const auto sine = gaintest::ReadRaw16(dir.file("sine.raw"));
    ASSERT_FALSE(noise.empty());
    ASSERT_FALSE(sine.empty());
    struct Case {
        float distortion, threshold, volume;
    };
    // Covers both ends of the distortion range, thresholds at and above full scale, and volumes of
    // either sign, since negative ones follow a steeper curve.
    const Case plain[] = {{0.5f, -20, 0}, {10, -6, -6},     {50, 0, 6},
                          {100, -40, 0},  {30, 10, -12.5f}, {0, -20, -6}};
    std::ofstream cases(dir.file("cases.txt"));
    int n = 0;
    for (const Case& k : plain) {
        Held<CDistortionEff> p(new CDistortionEff(true));
        MakeReady(p.get(), gaintest::STEREO16);
        SetParameters(p.get(), {{0, k.distortion}, {1, k.threshold}, {2, k.volume}});
        // Each effect works on its own copy, because processing overwrites the buffer and every
        // case has to start from the same noise.
        std::vector<int16_t> b = noise;
        ASSERT_EQ(p->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
        const std::string name = "plain" + std::to_string(n++) + ".raw";
        gaintest::WriteRaw16(dir.file(name), b);
        // One line per file: name, distortion, threshold, volume. The easy rows below keep this
        // order although their own ids put volume before threshold.
        cases << name << " " << k.distortion << " " << k.threshold << " " << k.volume << "\n";
    }
    // The presets with cut-off 1, where the resonator is skipped and the curve stands alone.
    // Sweep, 67, has 0.5 and is left out.
    for (int32_t type : {63, 64, 65, 66}) {
        auto e = Easy(type, gaintest::STEREO16);
        std::vector<int16_t> b = noise;
        ASSERT_EQ(e->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
        const std::string name = "easy" + std::to_string(type) + ".raw";
        gaintest::WriteRaw16(dir.file(name), b);
        cases << name << " " << e->GetParameterValueById(E_DISTORTION) << " "
              << e->GetParameterValueById(E_THRESHOLD) << " " << e->GetParameterValueById(E_VOLUME) << "\n";
    }
    // Closed before the script starts, so that buffered lines are on disk when it reads them.
    cases.close();
    // Levels 0, 2, 4, 6, 8 and 10. At 0 all settings are neutral, so the file holds the sine
    // unchanged as a starting point for the harmonics.
    for (int level = 0; level <= 10; level += 2) {
        auto e = Easy(62, gaintest::MONO16);
        SetParameters(e.get(), {{E_DISTORTION, static_cast<float>(level)}});
        std::vector<int16_t> b = sine;
        ASSERT_EQ(e->UserSynchronCalc(b.data(), static_cast<int32_t>(b.size() * 2), nullptr), 0);
        gaintest::WriteRaw16(dir.file("harm" + std::to_string(level) + ".raw"), b);
    }
    std::string out;
    EXPECT_EQ(gaintest::RunCheck("fx_distortion_check.py", dir.str(), &out), 0) << out;
    std::printf("%s", out.c_str());
}

} // namespace
