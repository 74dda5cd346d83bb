// The echo and its ring memory: the tap echo against sox's echo, endless feedback and the
// five-tap pattern against numpy models, the 16-bit fixed-point forms, the range sets, presets
// with a tempo, and bad input.
#include "../model/TraceLogCapture.h"
#include "FxTestSupport.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FxEcho.h"
#include "AudioEffects/FxRingBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

using namespace fxtest;

namespace {

struct EchoDeleter {
    void operator()(CEchoDelay* e) const { e->Release(); }
};
using EchoPtr = std::unique_ptr<CEchoDelay, EchoDeleter>;

EchoPtr MakeEcho(int32_t format, int32_t set, float m, float delay, float feedback, bool start = true) {
    EchoPtr e(new CEchoDelay());
    Prepare(e.get(), format, 44100);
    e->SetRangeSet(set);
    e->SetParameterValueById(3, static_cast<float>(set), false, false);
    e->SetParameterValueById(0, m, false, false);
    e->SetParameterValueById(1, delay, false, false);
    e->SetParameterValueById(2, feedback, false, false);
    if (start)
        e->UserGlobalPlayStart();
    return e;
}

std::vector<float> Noise(size_t n, float amplitude, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = u(rng);
    v[0] = amplitude; // an impulse leads
    return v;
}

// Processes in blocks of `block` samples so that the ring position carries across calls.
void RunBlocks(CEchoDelay* e, std::vector<float>& v, size_t block) {
    for (size_t i = 0; i < v.size(); i += block) {
        const size_t n = std::min(block, v.size() - i);
        ASSERT_EQ(e->UserSynchronCalc(v.data() + i, static_cast<int32_t>(n * 4), nullptr), 0);
    }
}

} // namespace

TEST(RingBuffer, CreateReplaceAndFree) {
    modeltest::TraceLogCapture log;
    CRingBuffer ring;
    EXPECT_EQ(ring.GetSize(), 0u);
    EXPECT_EQ(ring.GetBlock(), nullptr);
    ring.FreeBuffer(); // nothing held: nothing touched
    EXPECT_EQ(ring.GetCurrent(), nullptr);

    ASSERT_EQ(ring.CreateBuffer(64), 1);
    std::memset(ring.GetBlock(), 0x5a, 64);
    EXPECT_EQ(ring.CreateBuffer(0), 0);
    EXPECT_TRUE(log.Has("bad length in CreateBuffer()\n"));
    ASSERT_EQ(ring.GetSize(), 64u); // the earlier block stays
    EXPECT_EQ(ring.GetBlock()[63], 0x5a);

    ASSERT_EQ(ring.CreateBuffer(100), 1);
    EXPECT_EQ(ring.GetSize(), 100u);
    EXPECT_EQ(ring.GetCurrent(), ring.GetBlock());
    EXPECT_EQ(ring.GetEnd(), ring.GetBlock() + 100);
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ(ring.GetBlock()[i], 0) << i;

    SetEffectAllocationFailure(0);
    EXPECT_EQ(ring.CreateBuffer(32), 0);
    SetEffectAllocationFailure(-1);
    EXPECT_TRUE(log.Has("CreateBuffer() : OUT OF MEMORY\n"));
    EXPECT_EQ(ring.GetSize(), 0u);
    EXPECT_EQ(ring.GetBlock(), nullptr);
    EXPECT_EQ(ring.GetEnd(), nullptr);
    EXPECT_EQ(ring.GetCurrent(), nullptr);
}

// The tap echo is an FIR of the input: sox's echo with delays k x s and decays m^k / N gives the
// same output. At 1000 Hz one frame is one millisecond. The tap step is d - 2 samples of the
// interleaved stream taken down to whole frames, so an odd delay on stereo (a quarter note at
// 127 BPM is 41,669 samples) still echoes each channel into itself.
TEST(EchoDelay, TapEchoEqualsSoxEcho) {
    struct Case {
        int channels;
        float m, delay, feedback;
        size_t length;
    } cases[] = {{1, 0.5f, 2205, 1, 40000},  {1, 0.6f, 3000, 3, 40000},  {1, 0.9f, 2500, 4, 40000},
                 {2, 0.75f, 4002, 2, 40000}, {2, 0.4f, 6002, 4, 40000},  {2, 0.5f, 4001, 2, 40000},
                 {2, 0.7f, 41669, 1, 100000}, {1, 0.7f, 2203, 2, 40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channels " << c.channels << " m " << c.m << " delay " << c.delay
                                        << " feedback " << c.feedback);
        EchoPtr e = MakeEcho(c.channels == 1 ? MONOFLOAT : STEREOFLOAT, 0, c.m, c.delay, c.feedback);
        std::vector<float> in = Noise(c.length, 0.2f, 7);
        in[1] = -0.2f; // a right-channel impulse of the other sign: a crossed echo shows
        std::vector<float> ours = in;
        RunBlocks(e.get(), ours, 1000);
        const int f = static_cast<int>(c.feedback);
        const int frames = (static_cast<int>(c.delay) - 2) / c.channels;
        double N = 1.0;
        for (int k = 1; k <= f; ++k)
            N += std::pow(c.m, k);
        std::ostringstream args;
        args.precision(17);
        args << "echo 1 1";
        for (int k = 1; k <= f; ++k)
            args << " " << k * frames << " " << std::pow(c.m, k) / N;
        testsupport::ScopedTempDir dir;
        std::string log;
        std::vector<float> sox = Sox(dir, in, c.channels, 1000, args.str(), &log);
        ASSERT_GE(sox.size(), ours.size()) << log;
        // sox's echo hands its result back at 24-bit resolution, cut toward zero: ours is read at
        // the same resolution, so that one step (2^-23) is all that may part the two.
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const double cut = std::trunc(static_cast<double>(ours[i]) * 8388608.0) / 8388608.0;
            worst = std::max(worst, std::fabs(cut - static_cast<double>(sox[i])));
        }
        EXPECT_LE(worst, 1.2e-7);
        const size_t at = static_cast<size_t>(frames * c.channels);
        EXPECT_NEAR(ours[at], in[at] + 0.2 * c.m / N, 1e-6);
    }
}

TEST(EchoDelay, EndlessFeedbackAndFiveTapsMatchNumpyModels) {
    testsupport::ScopedTempDir dir;
    {
        // Feedback at its maximum: one recirculating tap, N = 1 + m + m^2 + m^3 + m^4.
        const float m = 0.8f;
        EchoPtr e = MakeEcho(MONOFLOAT, 0, m, 3002, 5);
        std::vector<float> in = Noise(30000, 0.3f, 3);
        std::fill(in.begin() + 5000, in.end(), 0.0f);
        std::vector<float> ours = in;
        RunBlocks(e.get(), ours, 4096);
        EXPECT_EQ(e->GetRingBuffer().GetSize(), 88200u * 4u); // Dmax x 4 bytes
        WriteFloats(dir.file("in.f32"), in);
        WriteFloats(dir.file("out.f32"), ours);
        const double N = 1 + m + m * m + m * m * m + m * m * m * m;
        int status = 0;
        std::string r = RunCheck("echo-endless '" + dir.file("in.f32") + "' '" + dir.file("out.f32") + "' " +
                                     std::to_string(m) + " 3000 " + std::to_string(N),
                                 &status);
        ASSERT_EQ(status, 0) << r;
        EXPECT_LT(std::stod(r), 1e-5) << r;
    }
    {
        const float m = 0.66f;
        const int32_t d = 3000;
        EchoPtr e = MakeEcho(MONOFLOAT, 7, m, d, 1);
        std::vector<float> in = Noise(20000, 0.3f, 5);
        std::vector<float> ours = in;
        RunBlocks(e.get(), ours, 1024);
        WriteFloats(dir.file("in5.f32"), in);
        WriteFloats(dir.file("out5.f32"), ours);
        const float share[5] = {0.29f, 0.15f, 0.12f, 0.16f, 0.27f};
        const int gains[5] = {30000, -25000, 16000, -9000, 7000};
        std::string taps, g;
        int p = 0;
        for (int t = 0; t < 5; ++t) {
            p += 2 * static_cast<int>((d / 2) * share[t]);
            taps += " " + std::to_string(p);
            g += " " + std::to_string(0.7 * m * gains[t] / 32768.0);
        }
        EXPECT_EQ(p, 2970); // about 0.99 of the delay
        int status = 0;
        std::string r = RunCheck("echo-fivetap '" + dir.file("in5.f32") + "' '" + dir.file("out5.f32") + "' " +
                                     std::to_string(m) + taps + g,
                                 &status);
        ASSERT_EQ(status, 0) << r;
        EXPECT_LT(std::stod(r), 1e-5) << r;
    }
}

// The 16-bit forms are the float forms of the same block to within the rounding of the values
// the 16-bit ring holds; neither lags low.
TEST(EchoDelay, SixteenBitFormsFollowTheFloatForms) {
    struct Case {
        int32_t set;
        bool stereo;
        float m, delay, feedback;
        int32_t tolerance;
    } cases[] = {{0, true, 0.5f, 4001, 1, 1}, {0, true, 0.9f, 2302, 2, 1}, {0, false, 0.6f, 2500, 4, 2},
                 {0, true, 0.5f, 3001, 5, 2}, {7, false, 0.66f, 3000, 1, 2}, {7, true, 0.5f, 4000, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.set << " stereo " << c.stereo << " m " << c.m << " feedback "
                                        << c.feedback);
        EchoPtr e16 = MakeEcho(c.stereo ? STEREO16 : MONO16, c.set, c.m, c.delay, c.feedback);
        EchoPtr ef = MakeEcho(c.stereo ? STEREOFLOAT : MONOFLOAT, c.set, c.m, c.delay, c.feedback);
        std::vector<float> noise = Noise(30000, 0.45f, 11);
        std::vector<int16_t> v(noise.size());
        std::vector<float> f(noise.size());
        for (size_t i = 0; i < v.size(); ++i) {
            v[i] = static_cast<int16_t>(std::lrint(noise[i] * 32768.0f));
            f[i] = static_cast<float>(v[i]) / 32768.0f;
        }
        for (size_t i = 0; i < v.size(); i += 1000) {
            ASSERT_EQ(e16->UserSynchronCalc(v.data() + i, 2000, nullptr), 0);
            ASSERT_EQ(ef->UserSynchronCalc(f.data() + i, 4000, nullptr), 0);
        }
        int32_t worst = 0;
        for (size_t i = 0; i < v.size(); ++i)
            worst = std::max(worst, std::abs(v[i] - static_cast<int32_t>(std::lrint(f[i] * 32768.0f))));
        EXPECT_LE(worst, c.tolerance);
    }

    // Sums past full scale saturate: the tap echo's output, and the five-tap form toward the sign
    // of its input.
    EchoPtr e = MakeEcho(MONO16, 0, 0.5f, 2302, 2);
    std::vector<int16_t> v(6000, 0);
    v[100] = 32767;
    v[2400] = 32000; // meets the first echo of v[100]
    ASSERT_EQ(e->UserSynchronCalc(v.data(), static_cast<int32_t>(v.size() * 2), nullptr), 0);
    EXPECT_EQ(v[2400], 32767);
    EchoPtr five = MakeEcho(MONO16, 7, 1.0f, 3000, 1);
    std::vector<int16_t> w(4000, 0);
    w[0] = -32768;
    w[870] = -30000; // the first tap of w[0] lands here
    ASSERT_EQ(five->UserSynchronCalc(w.data(), static_cast<int32_t>(w.size() * 2), nullptr), 0);
    EXPECT_EQ(w[0], -32768);
    EXPECT_EQ(w[870], -32768);
}

TEST(EchoDelay, RangeSetsPresetsAndTempo) {
    EchoPtr e(new CEchoDelay());
    float lo = 0, hi = 0, def = 0;
    EXPECT_EQ(e->Command(1, reinterpret_cast<void*>(intptr_t{11})), -16);
    EXPECT_EQ(e->Command(1, reinterpret_cast<void*>(intptr_t{-1})), -16);
    EXPECT_EQ(e->Command(1, nullptr), -1);
    EXPECT_EQ(e->Command(2, reinterpret_cast<void*>(intptr_t{1})), -10);
    EXPECT_EQ(e->Command(1, reinterpret_cast<void*>(intptr_t{0})), -1); // set 0 travels as no data
    EXPECT_EQ(e->Command(1, reinterpret_cast<void*>(intptr_t{5})), 0);
    EXPECT_EQ(e->Command(1, reinterpret_cast<void*>(intptr_t{5})), 0); // current: nothing changes
    e->GetParameterRangeById(1, &lo, &hi, &def);
    EXPECT_FLOAT_EQ(lo, 44.1f);
    EXPECT_FLOAT_EQ(hi, 2205.0f);
    EXPECT_FLOAT_EQ(def, 882.0f);

    const TEchoTempo tempo{1.0, 44100.0, 120.0, 1};
    e->ApplyPresetWithTempo(1, &tempo, 0); // "1/2 delay": 2 x 44100 x 240 / 120 / 1 / 2
    EXPECT_EQ(e->GetRangeSet(), 1);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(1), 88200.0f);
    EXPECT_EQ(e->FindPreset(0), 1); // the tempo's delay does not hide the preset
    const TEchoTempo fast{1.0, 44100.0, 30.0, 1}; // 352800 samples: limited to the range
    e->ApplyPresetWithTempo(2, &fast, 0);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(1), 88200.0f);

    // The two display values drive "dry/wet relation" and "delay length" over their ranges.
    e->NewDisplayHandle(0, 120.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(0), 0.5f);
    EXPECT_FLOAT_EQ(e->GetDisplayValue(0), 120.0f);
    e->NewDisplayHandle(1, 240.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(1), 88200.0f); // range set 2
    EXPECT_FLOAT_EQ(e->GetDisplayValue(1), 240.0f);
    EXPECT_FLOAT_EQ(e->GetDisplayValue(2), 0.0f);

    e->ApplyPreset(7, 0, 0);
    EXPECT_EQ(e->GetRangeSet(), 7);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(0), 0.66f);
    EXPECT_EQ(e->ApplyRangeSetOfPreset(12), -2);
    EXPECT_EQ(e->ApplyRangeSetOfPreset(-1), -2);

    // The factory builds every echo row with its preset and range set.
    struct Row {
        int32_t type, set;
    } rows[] = {{40, 0}, {41, 0}, {43, 8}, {44, 9}, {45, 10}, {47, 3}, {48, 2}, {49, 1}, {50, 4}, {51, 5}, {53, 6}, {55, 7}};
    for (const Row& r : rows) {
        IAudioEffect* made = CreateAudioEffect(r.type, nullptr, 0, nullptr);
        ASSERT_NE(made, nullptr) << r.type;
        auto* echo = dynamic_cast<CEchoDelay*>(made);
        ASSERT_NE(echo, nullptr) << r.type;
        EXPECT_EQ(echo->GetTypeId(), 41);
        EXPECT_EQ(echo->GetRangeSet(), r.set) << r.type;
        EXPECT_FLOAT_EQ(echo->GetParameterValueById(3), static_cast<float>(r.set)) << r.type;
        made->Release();
    }
}

TEST(EchoDelay, BadInputLeavesTheBlockAlone) {
    modeltest::TraceLogCapture log;
    std::vector<float> block(512, 0.25f);
    const std::vector<float> original = block;
    {
        // "dry/wet relation" 0: switched off, nothing processed.
        EchoPtr e = MakeEcho(STEREOFLOAT, 0, 0.0f, 2205, 1);
        EXPECT_FALSE(e->IsSwitchedOn());
        EXPECT_EQ(e->UserSynchronCalc(block.data(), 2048, nullptr), 0);
        EXPECT_EQ(block, original);
        EXPECT_EQ(e->UserSynchronCalc(nullptr, 2048, nullptr), -8);
        EXPECT_EQ(e->UserSynchronCalc(block.data(), 0, nullptr), -8);
    }
    {
        // The play start cannot make the delay memory: the blocks pass unchanged, and it says so.
        EchoPtr e = MakeEcho(STEREOFLOAT, 0, 0.5f, 2205, 1, false);
        SetEffectAllocationFailure(0);
        EXPECT_EQ(e->UserGlobalPlayStart(), 0);
        SetEffectAllocationFailure(-1);
        EXPECT_EQ(e->UserSynchronCalc(block.data(), 2048, nullptr), 0);
        EXPECT_EQ(block, original);
        EXPECT_TRUE(log.Has("CreateBuffer() : OUT OF MEMORY\n"));
        EXPECT_TRUE(log.Has("Echo/Delay: no memory for the echo's ring: it plays its input unchanged\n"));
    }
    {
        // Values past their ends, a delay below 2 samples, a NaN input, a 2-byte block and a
        // range set outside the table: no crash; every tap sits on the current position.
        EchoPtr e = MakeEcho(MONOFLOAT, 10, 0.5f, 1.0f, 2);
        std::vector<float> v(64, 0.0f);
        v[0] = 1.0f;
        ASSERT_EQ(e->UserSynchronCalc(v.data(), 256, nullptr), 0);
        EXPECT_GT(v[0], 1.0f);
        EXPECT_EQ(v[1], 0.0f);
        e->SetParameterValueById(1, 1e9f, false, false);
        e->SetParameterValueById(2, -7.0f, false, false);
        e->SetParameterValueById(3, 500.0f, false, false);
        v.assign(64, std::nanf(""));
        EXPECT_EQ(e->UserSynchronCalc(v.data(), 256, nullptr), 0);
        EXPECT_EQ(e->UserSynchronCalc(v.data(), 2, nullptr), 0);
        e->SetParameterValueById(2, 5.0f, false, false); // endless: the NaN must not recirculate
        for (int i = 0; i < 4000; ++i) {
            v.assign(64, 0.0f);
            if (i == 0)
                v[0] = std::nanf("");
            ASSERT_EQ(e->UserSynchronCalc(v.data(), 256, nullptr), 0);
            for (size_t k = i == 0 ? 1 : 0; k < v.size(); ++k)
                ASSERT_EQ(v[k], 0.0f) << "block " << i << " sample " << k;
        }
    }
}

TEST(EchoDelay, TheRingIsMadeByThePlayStartAndKeptUntilItsStop) {
    EchoPtr e = MakeEcho(STEREOFLOAT, 4, 0.6f, 22050, 5);
    std::vector<float> v(2048, 0.1f);
    const int64_t before = EffectAllocationCount();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(e->UserSynchronCalc(v.data(), 8192, nullptr), 0);
    // Another range set and feedback use the reserved ring.
    e->SetParameterValueById(3, 1.0f, false, false);
    e->SetParameterValueById(2, 3.0f, false, false);
    ASSERT_EQ(e->UserSynchronCalc(v.data(), 8192, nullptr), 0);
    EXPECT_EQ(e->GetRingBuffer().GetSize(), 132300u * 4u * 3u);
    EXPECT_EQ(EffectAllocationCount(), before);
    // A local stop keeps the ring and the next block starts it cleared.
    EXPECT_EQ(e->UserLocalPlayStop(), 0);
    EXPECT_NE(e->GetRingBuffer().GetBlock(), nullptr);
    std::vector<float> silence(2048, 0.0f);
    ASSERT_EQ(e->UserSynchronCalc(silence.data(), 8192, nullptr), 0);
    for (float x : silence)
        ASSERT_EQ(x, 0.0f);
    // The play stop gives it back: a block after it passes unchanged.
    modeltest::TraceLogCapture log;
    EXPECT_EQ(e->UserGlobalPlayStop(), 0);
    EXPECT_EQ(e->GetRingBuffer().GetBlock(), nullptr);
    std::vector<float> w(2048, 0.25f);
    const int64_t passed = CUnpreparedBlocks::Total();
    ASSERT_EQ(e->UserSynchronCalc(w.data(), 8192, nullptr), 0);
    EXPECT_EQ(w, std::vector<float>(2048, 0.25f));
    EXPECT_EQ(CUnpreparedBlocks::Total(), passed + 1);
    EXPECT_EQ(EffectAllocationCount(), before);
    e->UserGlobalPlayStop();
    EXPECT_TRUE(
        log.Has("Echo/Delay: 1 blocks passed through unchanged before the play start prepared the effect\n"));
}
