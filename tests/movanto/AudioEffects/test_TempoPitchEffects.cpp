// The resample and tempo-pitch effects, their container and the object tempo-pitch wrapper. The
// sound of both effects is checked against numpy, sox, aubio and rubberband by the file tool's
// script (tests/tools/fxrender); here: parameters, modes, block joins and bad input.
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxResample.h"
#include "AudioEffects/FxTempoPitch.h"
#include "AudioEffects/FxTempoPitchWrapper.h"
#include "AudioEffects/LockOrder.h"
#include "TestEffects.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A producer of frames: a float or 16-bit stereo sequence; zeros past its end; can fail.
struct Frames {
    // Samples are interleaved, left at even and right at odd indices, while next counts frames.
    // Sample c of the next frame is therefore at 2 * next + c.
    std::vector<float> f;
    std::vector<int16_t> s;
    size_t next = 0;
    bool fail = false;
    int32_t calls = 0;
};

// Finds its Frames through the owner record, writes the requested frames and moves src->next on by
// as many. It returns 1 for a filled block and 0 for a refusal. A refused request leaves both the
// destination and the read position untouched.
int32_t FillFrames(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord)
        return 0;
    // The owner data holds the address of a Frames, not the Frames itself, so just a pointer's
    // worth of bytes is copied out.
    Frames* src = nullptr;
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    ++src->calls;
    if (src->fail)
        return 0;
    // Format 7 means float stereo at 8 bytes a frame; any other value is handled as 16-bit stereo
    // at 4 bytes. A request of 64 bytes is thus 8 float frames or 16 frames of 16-bit, and a
    // remainder smaller than a frame is dropped.
    const bool isFloat = record->format == 7;
    const size_t frames = static_cast<size_t>(record->byteCount) / (isFloat ? 8 : 4);
    for (size_t i = 0; i < frames; ++i, ++src->next)
        for (size_t c = 0; c < 2; ++c) {
            // The position carries over between calls, so successive requests read on without a
            // gap. It also moves on past the end, where zeros are delivered.
            const size_t k = 2 * src->next + c;
            if (isFloat)
                static_cast<float*>(record->destination)[2 * i + c] = k < src->f.size() ? src->f[k] : 0.0f;
            else
                static_cast<int16_t*>(record->destination)[2 * i + c] = k < src->s.size() ? src->s[k] : 0;
        }
    return 1;
}

// Runs one effect through play start, blocks and play stop, and owns it: the destructor calls
// Release, so an effect given to it comes from new and the test must not release it.
struct Driver {
    IAudioEffect* e;
    Frames src;
    // Member order matters here: owner takes the address and size of holder, and holder the
    // address of src. Both point into this very object, so a copied Driver would still read the
    // frames of the first one.
    Frames* holder = &src;
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    int32_t format;
    Driver(IAudioEffect* effect, int32_t fmt) : e(effect), format(fmt) {
        TAudioEffectSettings s = aetest::Settings(0x10);
        e->SetActive(true);
        EXPECT_EQ(e->GlobalPlayStart(&s), 0);
    }
    // The stops go from the local one to the global one, with Release last because the effect must
    // still exist for both. A test may have called the stops itself already, so they have to bear
    // being repeated.
    ~Driver() {
        e->LocalPlayStop();
        e->GlobalPlayStop();
        e->Release();
    }
    // Stretching runs on the feeder's read-ahead side, ahead of the mix (or offline).
    int32_t Block(void* out, int32_t bytes) {
        AheadProcessingScope ahead;
        return e->FillAudioBufferAsynchron(out, bytes, &owner, 0, 0, format, format, FillFrames);
    }
};

// Makes each sample tell its own position: left is the frame index, right its negative. An
// interpolated output value can then be read directly as the input position it came from, such as
// 25.5 for halfway between frames 25 and 26.
std::vector<float> Ramp(size_t frames) {
    std::vector<float> v(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        v[2 * i] = static_cast<float>(i);
        v[2 * i + 1] = -static_cast<float>(i);
    }
    return v;
}

} // namespace

TEST(ResampleEffect, FactorAndPitchFollowEachOther) {
    // The two parameters are tied by factor = 2^(pitch / 12). Pitch 7 gives 2^(7/12) = 1.4983071,
    // and factor 0.5 gives 12 * log2(0.5) = -12. Each case sets one of them and reads both.
    struct Case {
        int32_t id;
        float value;
        float factor, pitch;
    } cases[] = {{RESAMPLE_FACTOR, 2.0f, 2.0f, 12.0f},
                 {RESAMPLE_PITCH, -12.0f, 0.5f, -12.0f},
                 {RESAMPLE_FACTOR, 0.5f, 0.5f, -12.0f},
                 {RESAMPLE_PITCH, 7.0f, 1.4983071f, 7.0f}};
    for (const Case& k : cases) {
        CResampleEff e(nullptr);
        e.SetActive(true);
        e.SetParameterValueById(k.id, k.value, true, true);
        EXPECT_NEAR(e.GetParameterValueById(RESAMPLE_FACTOR), k.factor, 1e-5) << k.id << " " << k.value;
        EXPECT_NEAR(e.GetParameterValueById(RESAMPLE_PITCH), k.pitch, 1e-4) << k.id << " " << k.value;
        EXPECT_TRUE(e.IsProcessingNeeded());
    }
    CResampleEff neutral(nullptr);
    EXPECT_FALSE(neutral.IsProcessingNeeded());
    EXPECT_STREQ(neutral.GetName(), "Resample Effect");
    EXPECT_EQ(neutral.UserQueryCapability(), 4);
    CInvResampleEffect inv(nullptr);
    EXPECT_EQ(inv.GetTypeId(), 156);
    EXPECT_STREQ(inv.GetName(), "Invisible Resample Effect");
    // Both bits of the mask must be set in the invisible effect, hence the comparison with the
    // whole mask. The plain effect must have neither of them.
    EXPECT_EQ(inv.GetCapabilities() & 0x2080u, 0x2080u);
    EXPECT_EQ(neutral.GetCapabilities() & 0x2080u, 0u);
}

TEST(ResampleEffect, FactoryBuildsTheTempoPathClasses) {
    RegisterBuiltInEffectClasses(); // where an earlier test of this program left classes out
    // The number asked for and the number the effect answers with can differ: 147 comes back as
    // 149, and 142 to 144 all come back as 148.
    struct Case {
        int32_t type, answers;
        const char* name;
    } cases[] = {{147, 149, "Resample Effect"},           {149, 149, "Resample Effect"},
                 {156, 156, "Invisible Resample Effect"}, {148, 148, "Tempo-Pitch effect"},
                 {142, 148, "Tempo-Pitch effect"},        {143, 148, "Tempo-Pitch effect"},
                 {144, 148, "Tempo-Pitch effect"},        {150, 150, "Tempo-Pitch/Resample"}};
    for (const Case& k : cases) {
        TAudioEffectSettings s = aetest::Settings(0x10);
        IAudioEffect* e = CreateAudioEffect(k.type, &s, 0, nullptr);
        ASSERT_NE(e, nullptr) << k.type;
        EXPECT_EQ(e->GetTypeId(), k.answers) << k.type;
        EXPECT_STREQ(e->GetName(), k.name) << k.type;
        // These three numbers differ in the algorithm they preselect, which is the distance from
        // 142: 142 gives 0, 143 gives 1 and 144 gives 2.
        if (k.type >= 142 && k.type <= 144) {
            EXPECT_EQ(e->GetParameterValueById(TP_ALGORITHM), static_cast<float>(k.type - 142)) << k.type;
        }
        e->Release();
    }
}

TEST(ResampleEffect, FloatBlocksFollowTheInterpolatorAcrossCalls) {
    // At factor 1 (the pitch left apart, so that the effect works) output frame k is input frame
    // k + 1: the first step consumes two frames. At factor 0.5 each input frame is met twice.
    for (int32_t bytes : {8 * 7, 8 * 64}) {
        // Blocks of 7 and of 64 frames, five calls each, cover 35 and 320 frames of the ramp. The
        // frame counter runs on across the calls, so a frame lost or repeated at a block join
        // would shift all later values and fail.
        auto* e = new CResampleEff(nullptr);
        Driver d(e, 7);
        // With both flags false the pitch does not pull the factor along, so the factor stays at 1
        // and the output can be compared with whole input frames.
        e->SetParameterValueById(RESAMPLE_PITCH, 5.0f, false, false);
        d.src.f = Ramp(1000);
        std::vector<float> out(static_cast<size_t>(bytes) / 4);
        int64_t frame = 0;
        for (int call = 0; call < 5; ++call) {
            ASSERT_EQ(d.Block(out.data(), bytes), 0);
            for (size_t i = 0; i < out.size() / 2; ++i, ++frame) {
                ASSERT_FLOAT_EQ(out[2 * i], static_cast<float>(frame + 1)) << bytes << " " << frame;
                ASSERT_FLOAT_EQ(out[2 * i + 1], -static_cast<float>(frame + 1));
            }
        }
    }
    auto* e = new CResampleEff(nullptr);
    e->SetParameterValueById(RESAMPLE_FACTOR, 0.5f, false, false);
    Driver d(e, 7);
    d.src.f = Ramp(1000);
    std::vector<float> out(2 * 50);
    for (int call = 0; call < 3; ++call) {
        // 400 bytes are 50 float frames, which consume 25 input frames at factor 0.5. The second
        // call therefore starts at 0.5 * (50 + 0 + 1) = 25.5, carrying on from the 25.0 that ended
        // the first.
        ASSERT_EQ(d.Block(out.data(), 400), 0);
        for (int i = 0; i < 50; ++i)
            ASSERT_FLOAT_EQ(out[2 * i], 0.5f * static_cast<float>(call * 50 + i + 1)) << call << " " << i;
    }
}

TEST(ResampleEffect, SixteenBitInterpolatesAcrossTheWholeRange) {
    auto* e = new CResampleEff(nullptr);
    e->SetParameterValueById(RESAMPLE_FACTOR, 0.25f, false, false);
    Driver d(e, 6);
    // The left channel runs -20000, 20000, -20000 and the right one is its mirror. Neighbours lie
    // 40000 apart, more than 16 bits can hold, so a difference taken in int16_t would wrap.
    // Position 0.25 is expected at -20000 + 0.25 * 40000 = -10000.
    d.src.s = {-20000, 20000, 20000, -20000, -20000, 20000};
    int16_t out[2 * 8] = {};
    ASSERT_EQ(d.Block(out, sizeof out), 0);
    // Positions 0.25, 0.5, 0.75, 1.0, 1.25 ... of the input.
    const int16_t left[8] = {-10000, 0, 10000, 20000, 10000, 0, -10000, -20000};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[2 * i], left[i]) << i;
        EXPECT_EQ(out[2 * i + 1], -left[i]) << i;
    }
}

TEST(ResampleEffect, BadInputLeavesNothingBroken) {
    // The first sample shows which step was really used, because the ramp's value is its position:
    // 1.0 for the NaN factor means a step of 1, and 10.0 for factor 50 means the step was held at
    // 10.
    struct Case {
        const char* what;
        float factor;
        int32_t format, bytes;
        bool fail;
        int32_t expect;
        float first; // the first left output sample
    } cases[] = {
        {"factor 0 gives zeros", 0.0f, 7, 64, false, 0, 0.0f},
        {"NaN factor plays unchanged", std::numeric_limits<float>::quiet_NaN(), 7, 64, false, 0, 1.0f},
        {"beyond the range is clamped", 50.0f, 7, 64, false, 0, 10.0f},
        {"a failing producer gives silence", 2.0f, 7, 64, true, AE_ERR_FAILED, 0.0f},
        {"under 4 bytes", 2.0f, 7, 2, false, AE_ERR_NULL, 7.0f},
    };
    for (const Case& k : cases) {
        auto* e = new CResampleEff(nullptr);
        Driver d(e, k.format);
        e->SetParameterValueById(RESAMPLE_FACTOR, k.factor, false, false);
        e->SetParameterValueById(RESAMPLE_PITCH, 1.0f, false, false); // processing is needed
        d.src.f = Ramp(1000);
        d.src.fail = k.fail;
        // Filled with 7 so that written silence (0) can be told from an untouched buffer (7). The
        // failing producer must give the former, the block of 2 bytes the latter.
        std::vector<float> out(16, 7.0f);
        EXPECT_EQ(d.Block(out.data(), k.bytes), k.expect) << k.what;
        EXPECT_FLOAT_EQ(out[0], k.first) << k.what;
    }
    // A mono stream: -2 and nothing written.
    CResampleEff mono(nullptr);
    TAudioEffectSettings s = aetest::Settings(0x10);
    mono.GlobalPlayStart(&s);
    mono.SetProperty(4, 5);
    mono.SetProperty(5, 5);
    float out[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    TAERateState rate{1.0f, 0};
    EXPECT_EQ(mono.UserAsynchronCalc(out, sizeof out, &rate, nullptr), AE_ERR_FAILED);
    EXPECT_EQ(out[0], 7.0f);
    // Unknown formats are refused by the interpolator.
    EXPECT_EQ(mono.InitInterpolator(3), AE_ERR_RANGE);
}

TEST(TempoPitchEffect, AlgorithmsSelectEngineModes) {
    // Algorithm numbers do not map to mode bits in rising order: 1 gives 8 but 2 gives 4. A
    // fraction is dropped, so 4.5 counts as 4 and gives 16. Values below 0, from 10 on and NaN
    // have no mode.
    struct Case {
        float algorithm;
        int32_t mode; // -1: refused
    } cases[] = {{0, 2},    {1, 8},
                 {2, 4},    {3, 32},
                 {4, 16},   {4.5f, 16},
                 {5, 512},  {6, 1024},
                 {7, 128},  {8, 2048},
                 {9, 4096}, {10, -1},
                 {-1, -1},  {std::numeric_limits<float>::quiet_NaN(), -1}};
    for (const Case& k : cases) {
        CTempoPitchEff e(nullptr);
        // Presets and automation set values past the range end as they are.
        e.SetParameterValueById(TP_ALGORITHM, k.algorithm, false, false);
        TimeStretchContext context;
        // The starting value proves two things: a refused algorithm leaves the flags at 77, and an
        // accepted one replaces them. Adding mode 2 to the old bits would give 79, where exactly 2
        // is expected.
        context.algorithmFlags = 77;
        EXPECT_EQ(e.SelectStretchMode(&context), k.mode < 0 ? AE_ERR_FAILED : 0) << k.algorithm;
        EXPECT_EQ(context.algorithmFlags, k.mode < 0 ? 77u : static_cast<uint32_t>(k.mode)) << k.algorithm;
        EXPECT_EQ(StretchModeOfAlgorithm(k.algorithm), k.mode) << k.algorithm;
    }
    CTempoPitchEff e(nullptr);
    EXPECT_EQ(e.SelectStretchMode(nullptr), AE_ERR_FAILED);
}

TEST(TempoPitchEffect, ParametersAndTheirSideEffects) {
    CTempoPitchEff e(nullptr);
    EXPECT_EQ(e.GetParameterCount(), 21);
    EXPECT_FALSE(e.IsProcessingNeeded()); // tempo 1, pitch 0, algorithm 0
    EXPECT_FALSE(e.IsProcessingNeededFor(0x2));
    // The automatic choice is switched on first, so that the clearing done by the algorithm write
    // below can be seen at all.
    e.SetParameterValueById(TP_AUTOMATIC_ALGO, 1.0f, false, false);
    e.SetParameterValueById(TP_ALGORITHM, 1.0f, false, false);
    EXPECT_EQ(e.GetParameterValueById(TP_AUTOMATIC_ALGO), 0.0f); // setting the algorithm clears it
    EXPECT_TRUE(e.IsProcessingNeededFor(0x2));                   // no owner, not automatic
    EXPECT_FALSE(e.IsProcessingNeededFor(0));
    e.SetParameterValueById(TP_PITCH, 3.0f, false, false);
    EXPECT_TRUE(e.IsProcessingNeeded());
    // A newly made effect has version 1. PrepareLoad puts it back to 0 before stored values
    // arrive, so data that carries no version ends up with the old behaviour.
    EXPECT_EQ(e.GetParameterValueById(TP_PDA_VERSION), 1.0f);
    EXPECT_TRUE(e.PrepareLoad()); // a stored effect without a version runs version 0
    EXPECT_EQ(e.GetParameterValueById(TP_PDA_VERSION), 0.0f);
    EXPECT_EQ(e.GetParameterValueById(TP_SMOOTH), 3.0f);
    EXPECT_EQ(e.GetParameterValueById(TP_BEAT_SENSITIVITY), 50.0f);
}

TEST(TempoPitchEffect, WideRatiosNeedTheProgramOption) {
    uint32_t flags4 = 0;
    TAudioHostServices saved = GetAudioHostServices();
    TAudioHostServices services = saved;
    // The services keep the address of the flags, so each case can change flags4 without
    // installing the services again.
    services.flags4 = &flags4;
    SetAudioHostServices(services);
    // At tempo 1 the limit lies between pitch 3 (ratio 2^(3/12) = 1.19) and pitch 4 (1.26). Tempo
    // 1.3 is wide without any pitch. Automation, a missing 0x400 or a tempo of 0 each give false.
    struct Case {
        uint32_t flags;
        double tempo, pitch;
        bool automation, wide;
    } cases[] = {{0x400, 1.0, 4.0, false, true},   {0x400, 1.0, 3.0, false, false},
                 {0x400, 1.0, 4.0, true, false},   {0, 1.0, 4.0, false, false},
                 {0x400, 0.0, 12.0, false, false}, {0x400, 1.3, 0.0, false, true}};
    for (const Case& k : cases) {
        flags4 = k.flags;
        EXPECT_EQ(IsWideStretchRatio(k.tempo, k.pitch, k.automation), k.wide) << k.tempo << " " << k.pitch;
    }
    // The host services are shared by the whole program, so the saved copy goes back before other
    // tests run.
    SetAudioHostServices(saved);
}

// A stand-in engine behind the effect's seam: what the effect hands over and when.
struct EngineCalls {
    int32_t process = 0, build = 0, free = 0, prepare = 0, release = 0, restart = 0;
    float tempo = 0, pitch = 0;
    uint32_t bits = 0, flags = 0;
    // sixteenBit starts at -1, a value the test does not expect, so reading 0 later proves that
    // the engine was handed a float block.
    int32_t byteLength = 0, sixteenBit = -1;
    void* data = nullptr;
};
// Global because the callbacks below are lambdas without captures, which is what lets them become
// plain function pointers. Counts add up until the test clears them.
EngineCalls g_calls;

// The callbacks are matched by position, so their order has to follow the members of
// StretchEngineServices. The fourth one does nothing and leaves no trace in g_calls.
const StretchEngineServices kFakeEngine = {
    [](TimeStretchContext* c, void*) {
        ++g_calls.process;
        g_calls.tempo = c->tempo;
        g_calls.pitch = c->pitch;
        g_calls.bits = c->algorithmFlags;
        g_calls.flags = c->effectFlags;
        g_calls.byteLength = c->byteLength;
        g_calls.sixteenBit = c->sixteenBit;
        g_calls.data = c->data;
        // The engine pulls its source through the context.
        std::vector<float> pulled(2 * 64);
        c->pull(c, pulled.data(), 8 * 64);
        // Adding 1000 marks the sample as the engine's work. A source value of 0.25 comes out as
        // 1000.25, which needs both the pull to reach FillFrames and data to be the caller's
        // output buffer.
        static_cast<float*>(c->data)[0] = pulled[0] + 1000.0f;
        return c->byteLength / 4;
    },
    [](TimeStretchContext* c, int32_t, int32_t) {
        ++g_calls.build;
        c->engineBuilt = 1;
    },
    [](TimeStretchContext* c) {
        ++g_calls.free;
        c->engineBuilt = 0;
    },
    [](TimeStretchContext*, int32_t, double) {},
    [](TimeStretchContext*) {
        ++g_calls.prepare;
        return true;
    },
    [](TimeStretchContext*) { ++g_calls.release; },
    [](TimeStretchContext*) { ++g_calls.restart; },
};

TEST(TempoPitchEffect, BlocksGoThroughTheEngineSeam) {
    const StretchEngineServices* saved = GetStretchEngineServices();
    // Without an engine the block stays as it came.
    SetStretchEngineServices(nullptr);
    {
        // The inner block ends the Driver before the engine services are exchanged, so its stop
        // calls still run under the services it was started with.
        auto* e = new CTempoPitchEff(nullptr);
        e->SetParameterValueById(TP_TEMPO, 1.25f, false, false);
        Driver d(e, 7);
        d.src.f.assign(2 * 4096, 0.25f);
        std::vector<float> out(2 * 256, 7.0f);
        EXPECT_EQ(d.Block(out.data(), 8 * 256), 0);
        EXPECT_EQ(out[5], 7.0f);
    }
    g_calls = {};
    SetStretchEngineServices(&kFakeEngine);
    {
        auto* e = new CTempoPitchEff(nullptr);
        // The parameters are set before the Driver is made, because its constructor starts play
        // and the engine is built there.
        e->SetParameterValueById(TP_TEMPO, 1.25f, false, false);
        e->SetParameterValueById(TP_PITCH, 2.0f, false, false);
        e->SetParameterValueById(TP_ALGORITHM, 5.0f, false, false);
        e->SetParameterValueById(TP_AUTOMATION, 1.0f, false, false);
        Driver d(e, 7);
        // The play start built the engine and had the next build made.
        EXPECT_EQ(g_calls.build, 1);
        EXPECT_GE(g_calls.prepare, 1);
        d.src.f.assign(2 * 4096, 0.25f);
        std::vector<float> out(2 * 256, 7.0f);
        ASSERT_EQ(d.Block(out.data(), 8 * 256), 0);
        EXPECT_EQ(g_calls.process, 1);
        EXPECT_FLOAT_EQ(g_calls.tempo, 1.25f);
        EXPECT_FLOAT_EQ(g_calls.pitch, 2.0f);
        // Algorithm 5 selects mode 512, which is 0x200.
        EXPECT_EQ(g_calls.bits, 0x200u);
        EXPECT_EQ(g_calls.flags & STRETCH_FLAG_AUTOMATION, STRETCH_FLAG_AUTOMATION);
        EXPECT_EQ(g_calls.byteLength, 8 * 256);
        EXPECT_EQ(g_calls.sixteenBit, 0);
        EXPECT_EQ(g_calls.data, out.data());
        EXPECT_FLOAT_EQ(out[0], 1000.25f); // the pull reached the effect's source
        EXPECT_EQ(e->GetBlockCount(), 1);
        // A tempo change while playing has the build made at once, away from the block.
        const int32_t before = g_calls.prepare;
        e->SetParameterValueById(TP_TEMPO, 3.0f, false, false);
        EXPECT_EQ(g_calls.prepare, before + 1);
        // A local stop restarts the stream; the play stop frees the engine and the builds.
        e->LocalPlayStop();
        EXPECT_EQ(g_calls.restart, 1);
        // The Driver repeats both stops when it goes out of scope, so the counts are read here,
        // before those further calls can add to them.
        e->GlobalPlayStop();
        EXPECT_GE(g_calls.free, 1);
        EXPECT_GE(g_calls.release, 1);
    }
    SetStretchEngineServices(saved);

    CTempoPitchEff mono(nullptr);
    TAudioEffectSettings s = aetest::Settings(0x10);
    mono.GlobalPlayStart(&s);
    // With these properties the stream is no longer stereo. Both the block and the local play
    // start are refused, and the buffer must keep its 7s.
    mono.SetProperty(4, 5);
    mono.SetProperty(5, 5);
    float buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    TAERateState rate{1.0f, 0};
    EXPECT_EQ(mono.UserAsynchronCalc(buffer, sizeof buffer, &rate, nullptr), AE_ERR_FAILED); // no fill record
    EXPECT_EQ(mono.UserLocalPlayStart(), AE_ERR_FAILED);
    EXPECT_EQ(buffer[0], 7.0f);
}

TEST(TempoPitchContainer, SelectionHandsTheSpeedOver) {
    RegisterBuiltInEffectClasses();
    TAudioEffectSettings s = aetest::Settings(0x10);
    auto* c = new CTempoPitchResampleEffContainer(&s);
    ASSERT_EQ(c->GetEffectCount(), 2);
    EXPECT_EQ(c->GetEffectAt(0)->GetTypeId(), 148);
    EXPECT_EQ(c->GetEffectAt(1)->GetTypeId(), 149);
    EXPECT_EQ(c->GetParameterValueById(CONTAINER_SELECTION), 0.0f);
    EXPECT_TRUE(c->TestCapabilities(CAP_NO_BYPASS));
    // Both pointers are borrowed from the container and are not released here. The clean-up
    // further down takes the members out, so neither pointer is used after it.
    IAudioEffect* tp = c->GetEffectAt(0);
    IAudioEffect* rs = c->GetEffectAt(1);
    // The resample member runs at 0.5; selecting the tempo-pitch member hands it over.
    c->SetParameterValueById(CONTAINER_SELECTION, 1.0f, false, false);
    rs->SetActive(true);
    rs->SetParameterValueById(RESAMPLE_FACTOR, 0.5f, true, false);
    c->SetParameterValueById(CONTAINER_SELECTION, 0.0f, false, false);
    c->UpdateParameter(CONTAINER_SELECTION);
    // Resampling moves speed and pitch together, so a factor of 0.5 has to arrive as two values:
    // tempo 0.5 and pitch 12 * log2(0.5) = -12. The active state changes sides along with them.
    EXPECT_FLOAT_EQ(tp->GetParameterValueById(TP_TEMPO), 0.5f);
    EXPECT_FLOAT_EQ(tp->GetParameterValueById(TP_PITCH), -12.0f);
    EXPECT_TRUE(tp->IsActive(true));
    EXPECT_FALSE(rs->IsActive(true));
    // One of them on: the clean-up keeps both; both off: both go.
    EXPECT_EQ(c->RemoveInactiveEffects(), 2);
    // The resample member is already off since the selection, so switching this one off leaves no
    // active member.
    tp->SetActive(false);
    EXPECT_EQ(c->RemoveInactiveEffects(), 0);
    EXPECT_EQ(c->GetEffectCount(), 0);
    c->Release();

    // Where no tempo-pitch effect can be made the resample member is the default.
    RegisterAudioEffectClass(148, nullptr);
    auto* without = new CTempoPitchResampleEffContainer(&s);
    EXPECT_EQ(without->GetParameterValueById(CONTAINER_SELECTION), 1.0f);
    ASSERT_EQ(without->GetEffectCount(), 1);
    EXPECT_EQ(without->GetEffectAt(0)->GetTypeId(), 149);
    without->Release();
    // The class table is shared by the whole program. Without this call later tests would find no
    // class 148.
    RegisterBuiltInEffectClasses();
    EXPECT_TRUE(HasAudioEffectClass(148));
}

TEST(TempoPitchWrapper, ReadsAndWritesTheMidiObjectsOwnSettings) {
    RegisterObjectPitchService();
    SetObjectTempoServices(nullptr); // the model keeps its own tempo settings
    SampleInfo wave{};
    PlayListEntry audio{};
    audio.ple_Sample = &wave;
    // Wrapping an object that is not MIDI is allowed: the wrapper just has no entry. Names, ranges
    // and counts still answer, and values read as their neutral defaults.
    CPLETempoPitchSimple none(&audio);
    EXPECT_EQ(none.GetEntry(), nullptr); // not a MIDI object
    EXPECT_STREQ(none.GetParameterNameById(2), "");
    EXPECT_STREQ(none.GetParameterNameById(1), "pitch factor");
    EXPECT_EQ(none.GetParameterValueById(7), 1.0f);
    EXPECT_EQ(none.GetParameterCount(), 2);
    float lo = 9, hi = 9, def = 9;
    EXPECT_EQ(none.GetParameterRangeById(0, &lo, &hi, &def), 1);
    EXPECT_EQ(lo, 0.5f);
    EXPECT_EQ(hi, 2.0f);
    EXPECT_EQ(def, 1.0f);
    EXPECT_LT(none.GetParameterRangeById(2, &lo, &hi, &def), 0);
    // The refused index 2 must leave the outputs alone, so lo still holds the 0.5 of the call
    // before.
    EXPECT_EQ(lo, 0.5f);
    // The results of SetValue need telling apart: 1 means the value was set, 0 that there was no
    // entry to set it in, and an index it does not know gives something other than 0.
    EXPECT_NE(none.SetValue(4, 1.0f), 0);
    EXPECT_EQ(none.SetValue(1, 3.0f), 0); // no entry: nothing set

    SampleInfo midi{};
    midi.si_Flags = SI_MIDI;
    PlayListEntry object{};
    object.ple_Sample = &midi;
    object.ple_BPM = 120.0f;
    CPLETempoPitchSimple wrapper(&object);
    ASSERT_EQ(wrapper.GetEntry(), &object);
    // The pitch goes through the model's setting, which the effects serve.
    EXPECT_EQ(wrapper.SetValue(1, 3.0f), 1);
    EXPECT_EQ(object.ple_Transpose, 3);
    EXPECT_EQ(wrapper.GetParameterValueById(1), 3.0f);
    EXPECT_TRUE(SetPlayListEntryTSPSResParams(&object, 1.0f, -2.0f, TSPS_SET_PITCH_DRAG, nullptr));
    EXPECT_EQ(object.ple_Transpose, -2);
    wrapper.UserReset();
    EXPECT_EQ(object.ple_Transpose, 0);
    // An audio object's pitch is refused as before and changes nothing; its tempo stays the model's.
    audio.ple_TimeFactor = 1.0f;
    // Cleared first, so that the code read below can come only from the call in between.
    SetLastError(0);
    // The refusal covers the whole request: tempo 1.5 is not applied either, although it would be
    // accepted alone. The same call with pitch 0 succeeds and stores it.
    EXPECT_FALSE(SetPlayListEntryTSPSResParams(&audio, 1.5f, 2.0f, TSPS_SET_ALL, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(audio.ple_TimeFactor, 1.0f);
    EXPECT_TRUE(SetPlayListEntryTSPSResParams(&audio, 1.5f, 0.0f, TSPS_SET_ALL, nullptr));
    EXPECT_EQ(audio.ple_TimeFactor, 1.5f);
}
