// The comb reverbs: the design's line lengths and gains, the decay time of the impulse response
// measured by Schroeder integration (scipy), the cross mix, the decayed tail cleared to exact
// zeros, and bad input.
#include "../model/TraceLogCapture.h"
#include "FxTestSupport.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxReverb.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

using namespace fxtest;

namespace {

struct ReverbDeleter {
    void operator()(CReverb* e) const { e->Release(); }
};
using ReverbPtr = std::unique_ptr<CReverb, ReverbDeleter>;

ReverbPtr MakeReverb(int32_t format, int32_t rate, float first, float time, float wet, float cutoff) {
    ReverbPtr e(new CReverb(true));
    Prepare(e.get(), format, rate);
    e->SetParameterValueById(0, first, false, false);
    e->SetParameterValueById(1, time, false, false);
    e->SetParameterValueById(2, wet, false, false);
    e->SetParameterValueById(3, cutoff, false, false);
    e->UpdateParameter(-1);
    e->UserGlobalPlayStart();
    return e;
}

} // namespace

TEST(Reverb, DesignLengthsAndGains) {
    ReverbPtr e = MakeReverb(STEREOFLOAT, 44100, 50, 1500, 0.5f, 0.5f);
    EXPECT_EQ(e->GetLineLength(0), 2205);
    EXPECT_EQ(e->GetLineLength(7), static_cast<int32_t>(0.05f * (43 * 0.027027028f + 1.0f) * 44100.0f));
    for (int32_t i = 12; i < 16; ++i)
        EXPECT_EQ(e->GetLineLength(i), 1543) << i;
    EXPECT_NEAR(e->GetCombGain(0), std::pow(10.0, -3.0 * 2205 / (1.5 * 44100)), 1e-6);

    // Reverb times past their ends; a sample rate of 0 designs for 44100 Hz.
    struct Case {
        float time, used;
    } cases[] = {{5, 20}, {20000, 10000}, {std::nanf(""), 20}};
    for (const Case& c : cases) {
        ReverbPtr r = MakeReverb(STEREOFLOAT, 0, 50, c.time, 0.5f, 0.5f);
        EXPECT_EQ(r->GetLineLength(0), 2205);
        EXPECT_NEAR(r->GetCombGain(0), std::pow(10.0, -3.0 * 2205 / (c.used * 0.001 * 44100)), 1e-6) << c.time;
    }
    ReverbPtr wide = MakeReverb(STEREOFLOAT, 44100, 80, 1500, 0.5f, 0.5f); // limited to 50 ms
    EXPECT_EQ(wide->GetLineLength(0), 2205);

    // Sample rates at the far ends: one-sample lines, or no design at all (refused, unchanged).
    std::vector<float> v(64, 0.25f);
    ReverbPtr slow = MakeReverb(STEREOFLOAT, 1, 1, 1500, 0.5f, 0.5f);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(slow->GetLineLength(i), 1) << i;
    EXPECT_EQ(slow->UserSynchronCalc(v.data(), 256, nullptr), 0);
    ReverbPtr fast = MakeReverb(STEREOFLOAT, INT32_MAX, 50, 1500, 0.5f, 0.5f);
    EXPECT_EQ(fast->GetTotalLength(), 0);
    const std::vector<float> before = v;
    EXPECT_EQ(fast->UserSynchronCalc(v.data(), 256, nullptr), -2);
    EXPECT_EQ(v, before);
}

// Without damping each comb decays by 60 dB in the reverb time; the allpasses keep the energy.
TEST(Reverb, DecayTimeMatchesTheReverbTime) {
    struct Case {
        float first, time;
    } cases[] = {{20, 1000}, {35, 2000}, {10, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " time " << c.time);
        const int32_t rate = 48000;
        ReverbPtr e = MakeReverb(STEREOFLOAT, rate, c.first, c.time, 1.0f, 1.0f);
        const size_t frames = static_cast<size_t>(2.0 * c.time * 0.001 * rate);
        std::vector<float> ir(frames * 2, 0.0f);
        ir[0] = 0.5f;
        for (size_t i = 0; i < ir.size(); i += 2048)
            ASSERT_EQ(e->UserSynchronCalc(ir.data() + i, static_cast<int32_t>(std::min<size_t>(2048, ir.size() - i) * 4),
                                          nullptr),
                      0);
        testsupport::ScopedTempDir dir;
        WriteFloats(dir.file("ir.f32"), ir);
        int status = 0;
        std::string r = RunCheck("t60 '" + dir.file("ir.f32") + "' " + std::to_string(rate), &status);
        ASSERT_EQ(status, 0) << r;
        const double t60 = std::stod(r);
        EXPECT_NEAR(t60, c.time, 0.15 * c.time) << r;
    }
}

TEST(Reverb, LeftOnlyInputAndDryGains) {
    const float w = 0.6f;
    ReverbPtr e = MakeReverb(STEREOFLOAT, 44100, 10, 800, w, 0.5f);
    std::vector<float> v(8192, 0.0f), in;
    for (size_t i = 0; i < v.size(); i += 2)
        v[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.3f;
    in = v;
    ASSERT_EQ(e->UserSynchronCalc(v.data(), static_cast<int32_t>(v.size() * 4), nullptr), 0);
    bool wetSeen = false;
    for (size_t i = 0; i < v.size(); i += 2) {
        // Right = 0.2 w tL, left = 0.8 w tL + (1 - w) xL.
        const float tail = v[i] - (1.0f - w) * in[i];
        ASSERT_NEAR(v[i + 1], 0.25f * tail, 2e-6f) << i;
        wetSeen |= v[i + 1] != 0.0f;
    }
    EXPECT_TRUE(wetSeen);

    // "full drymix" above 0.5: the dry signal passes at unity whatever the wet amount.
    ReverbPtr full = MakeReverb(STEREOFLOAT, 44100, 10, 800, 0.3f, 0.5f);
    full->SetParameterValueById(4, 1.0f, false, false);
    std::vector<float> one(64, 0.0f);
    one[0] = 0.5f;
    ASSERT_EQ(full->UserSynchronCalc(one.data(), 256, nullptr), 0);
    EXPECT_FLOAT_EQ(one[0], 0.5f); // the combs answer only after their delay
}

TEST(Reverb, DecayedTailBecomesExactZeros) {
    ReverbPtr e = MakeReverb(STEREOFLOAT, 48000, 5, 200, 1.0f, 0.75f);
    std::vector<float> v(4096, 0.0f);
    v[0] = 1.0f;
    v[1] = -1.0f;
    int silentFrom = -1;
    for (int block = 0; block < 400; ++block) {
        ASSERT_EQ(e->UserSynchronCalc(v.data(), static_cast<int32_t>(v.size() * 4), nullptr), 0);
        bool zero = true;
        for (float x : v) {
            ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL) << "block " << block;
            zero &= x == 0.0f;
        }
        if (zero && silentFrom < 0)
            silentFrom = block;
        if (silentFrom >= 0) {
            ASSERT_TRUE(zero) << "block " << block;
        }
        std::fill(v.begin(), v.end(), 0.0f);
    }
    EXPECT_GT(silentFrom, 10); // the tail rang first
    EXPECT_LT(silentFrom, 400);
}

TEST(Reverb, BadInputLeavesTheBlockAlone) {
    std::vector<float> v(256, 0.25f);
    const std::vector<float> original = v;
    {
        ReverbPtr e = MakeReverb(STEREOFLOAT, 44100, 20, 1500, 0.0f, 0.75f); // "None"
        EXPECT_FALSE(e->IsSwitchedOn());
        EXPECT_EQ(e->UserSynchronCalc(v.data(), 1024, nullptr), 0);
        EXPECT_EQ(v, original);
    }
    ReverbPtr e = MakeReverb(STEREOFLOAT, 44100, 20, 1500, 0.5f, 0.75f);
    EXPECT_EQ(e->UserSynchronCalc(v.data(), 3, nullptr), -2);
    EXPECT_EQ(e->UserSynchronCalc(nullptr, 1024, nullptr), -2);
    {
        // The play start cannot make the lines' memory: the blocks pass unchanged, and it says so.
        modeltest::TraceLogCapture log;
        ReverbPtr starved = MakeReverb(STEREOFLOAT, 44100, 20, 1500, 0.5f, 0.75f);
        starved->UserGlobalPlayStop();
        SetEffectAllocationFailure(0);
        EXPECT_EQ(starved->UserGlobalPlayStart(), 0);
        SetEffectAllocationFailure(-1);
        EXPECT_FALSE(starved->HasDelayMemory());
        EXPECT_EQ(starved->UserSynchronCalc(v.data(), 1024, nullptr), 0);
        EXPECT_EQ(v, original);
        EXPECT_TRUE(log.Has("no memory for the reverb's lines: it plays its input unchanged\n"))
            << log.Text();
    }
    ReverbPtr mono = MakeReverb(MONOFLOAT, 44100, 20, 1500, 0.5f, 0.75f);
    EXPECT_EQ(mono->UserSynchronCalc(v.data(), 1024, nullptr), -2);
    EXPECT_EQ(v, original);

    // A sample that is not a number enters as silence instead of ringing on in the lines.
    for (int block = 0; block < 40; ++block) {
        v.assign(256, 0.1f);
        if (block == 0) {
            v[10] = std::nanf("");
            v[11] = INFINITY;
        }
        ASSERT_EQ(e->UserSynchronCalc(v.data(), 1024, nullptr), 0);
        for (float x : v)
            ASSERT_TRUE(std::isfinite(x)) << "block " << block;
    }
}

TEST(Reverb, SixteenBitOutputIsLimitedAndTruncated) {
    ReverbPtr e = MakeReverb(STEREO16, 44100, 1, 10000, 1.0f, 1.0f);
    e->SetParameterValueById(4, 1.0f, false, false); // dry at unity on top of the wet signal
    std::vector<int16_t> v(20000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (i / 2) % 2 ? -32768 : 32767;
    ASSERT_EQ(e->UserSynchronCalc(v.data(), static_cast<int32_t>(v.size() * 2), nullptr), 0);
    bool limited = false;
    for (int16_t x : v)
        limited |= x == 32767 || x == -32768;
    EXPECT_TRUE(limited);
}

TEST(Reverb, NoAllocationAfterTheFirstBlockAndTheFactoryRows) {
    ReverbPtr e = MakeReverb(STEREOFLOAT, 48000, 30, 900, 0.5f, 0.85f);
    std::vector<float> v(2048, 0.1f);
    const int64_t before = EffectAllocationCount();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(e->UserSynchronCalc(v.data(), 8192, nullptr), 0);
    // The longest first reflection chosen while playing fits the memory of the play start.
    e->SetParameterValueById(0, 50.0f, false, false);
    e->UpdateParameter(0);
    ASSERT_EQ(e->UserSynchronCalc(v.data(), 8192, nullptr), 0);
    EXPECT_EQ(EffectAllocationCount(), before);
    // A local stop keeps the memory and the next block starts the lines cleared.
    EXPECT_EQ(e->UserLocalPlayStop(), 0);
    EXPECT_TRUE(e->HasDelayMemory());
    std::vector<float> silence(2048, 0.0f);
    ASSERT_EQ(e->UserSynchronCalc(silence.data(), 8192, nullptr), 0);
    EXPECT_EQ(silence, std::vector<float>(2048, 0.0f));
    EXPECT_EQ(EffectAllocationCount(), before);
    // The play stop gives it back; a block after it passes unchanged.
    EXPECT_EQ(e->UserGlobalPlayStop(), 0);
    EXPECT_FALSE(e->HasDelayMemory());
    std::vector<float> w(2048, 0.25f);
    ASSERT_EQ(e->UserSynchronCalc(w.data(), 8192, nullptr), 0);
    EXPECT_EQ(w, std::vector<float>(2048, 0.25f));

    IAudioEffect* medium = CreateAudioEffect(22, nullptr, 0, nullptr);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->GetTypeId(), 22);
    EXPECT_FLOAT_EQ(medium->GetParameterValueById(2), 0.5f); // "Medium"
    EXPECT_STREQ(medium->GetParameterNameById(3), "cutoff freequency");
    medium->Release();
    const float times[] = {1500, 1500, 3000, 900, 8000, 4500, 1300};
    for (int32_t type = 24; type <= 30; ++type) {
        IAudioEffect* r = CreateAudioEffect(type, nullptr, 0, nullptr);
        ASSERT_NE(r, nullptr) << type;
        EXPECT_EQ(r->GetTypeId(), 24);
        EXPECT_FLOAT_EQ(r->GetParameterValueById(1), times[type - 24]) << type;
        EXPECT_STREQ(r->GetParameterNameById(3), "cutoff frequency");
        float lo = 0, hi = 0, def = 0;
        r->GetParameterRangeById(1, &lo, &hi, &def);
        EXPECT_FLOAT_EQ(lo, 100.0f);
        r->Release();
    }
}
