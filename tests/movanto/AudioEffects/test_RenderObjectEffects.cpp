#include "../audio/samples/AudioSampleFixture.h"
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "RenderTestEffects.h"
#include "model/PlayListEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace audiotest;
using namespace rendertest;

namespace {

constexpr int32_t kFrames = 44100; // one second

std::vector<float> AsFloats(const std::vector<int32_t>& bits) {
    std::vector<float> f(bits.size());
    std::memcpy(f.data(), bits.data(), bits.size() * 4);
    return f;
}

// Runs a chain over a block in place the way the output stage plays an object's chain.
void PlayChain(IAudioEffect* chain, float* block, int32_t frames) {
    if (!(chain->GetStateFlags() & EFFECT_GLOBAL_PLAYING)) {
        TAudioEffectSettings s;
        FillEffectSettingsForPlay(&s, nullptr);
        s.sampleRate = 44100;
        s.playScheme = SCHEME_SYNCH;
        chain->SetProperty(4, FORMAT_STEREOFLOAT);
        chain->SetProperty(5, FORMAT_STEREOFLOAT);
        ASSERT_GE(chain->GlobalPlayStart(&s), 0);
        ASSERT_GE(chain->LocalPlayStart(0), 0);
    }
    ASSERT_GE(chain->DoEffect(block, frames * 8, -1, nullptr, nullptr, 0), 0);
}

// The output stage's feed of an object's source: stereo float frames, then silence.
struct PlaySource {
    const std::vector<float>* values;
    size_t next;
};
int32_t FeedSource(TAsynchFillRecord* record) {
    PlaySource* p = nullptr;
    std::memcpy(&p, record->ownerRecord->data, sizeof p);
    auto* out = static_cast<float*>(record->destination);
    for (int32_t i = 0, n = record->byteCount / 4; i < n; ++i, ++p->next)
        out[i] = p->next < p->values->size() ? (*p->values)[p->next] : 0.0f;
    return 1;
}

class RenderObject : public SampleBaseTest {
protected:
    void SetUp() override {
        SampleBaseTest::SetUp();
        ASSERT_TRUE(RegisterEffectChainClass());
        TakeRenderFailure(); // nothing of an earlier test
        savedBlock = EngineBlockLength;
        savedMix = MixSampleFormat;
        MixSampleFormat = 2;
        EngineBlockLength = 4096; // several blocks per second of audio
        arrangement = std::make_unique<ProjektInfo>();
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = 44100;
        path = dir.file("voice.wav");
        ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -c 2 -e floating-point -b 32 '" + path +
                                          "' synth 1 sine 440 sine 660 vol 0.5"),
                  0);
        before = ReadBytes(path);
        source = AsFloats(SoxValues(path, "", "", "floating-point"));
        ASSERT_EQ(source.size(), 2u * kFrames);
        ASSERT_TRUE(sample.OpenWave(path, 32, 2));
        project.Add(sample);
        project.pi.pi_Periods = 44100;
        object.ple_PI = &project.pi;
        object.ple_Sample = &sample.si;
        object.ple_StartSample = 0;
        object.ple_EndSample = kFrames;
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        ASSERT_EQ(GetObjectChainCount(&object), 2);
    }
    void TearDown() override {
        SetCoreAllocFailureHook(nullptr);
        FreeObjectAudioFX(&object);
        EngineBlockLength = savedBlock;
        MixSampleFormat = savedMix;
        // The sample goes before the sample memory it uses.
        projectHolder.reset();
        sampleHolder.reset();
        SampleBaseTest::TearDown();
    }
    // A gain of -6 dB in chain 0 and the echo in chain 1 (or a chain failing at a block).
    void GainAndEcho(int32_t failAt = 0) {
        GetObjectChain(&object, 0)->AddEffect(new CTestGain(-6.0f));
        if (failAt > 0) {
            auto* failing = new CFailingChain(failAt);
            failing->AddEffect(new CTestEcho());
            IAudioEffect** chains = GetObjectChains(&object);
            chains[1]->Release();
            chains[1] = failing;
        } else {
            GetObjectChain(&object, 1)->AddEffect(new CTestEcho());
        }
    }
    void Flush() { ASSERT_EQ(WriteAllPagesForSI(&project.pi, &sample.si), 1); }

    int32_t savedBlock = 0, savedMix = 0;
    std::unique_ptr<ProjektInfo> arrangement;
    std::string path, before;
    std::vector<float> source;
    std::unique_ptr<TestSample> sampleHolder = std::make_unique<TestSample>();
    std::unique_ptr<TestProjekt> projectHolder = std::make_unique<TestProjekt>();
    TestSample& sample = *sampleHolder;
    TestProjekt& project = *projectHolder;
    PlayListEntry object{};
};

TEST_F(RenderObject, GainAndEchoRenderAsTheChainsPlayAndSoxReadsTheResult) {
    GainAndEcho();
    ASSERT_EQ(RenderObjectEffects(&project.pi, &object, false), RENDER_DONE);
    Flush();
    EXPECT_EQ(project.pi.pi_ChangeCount, 1);
    EXPECT_FALSE(TakeRenderFailure());
    EXPECT_FALSE(IsRendering());

    std::string rate, length;
    ASSERT_EQ(testsupport::RunCommand("soxi -r '" + path + "'", &rate), 0);
    ASSERT_EQ(testsupport::RunCommand("soxi -s '" + path + "'", &length), 0);
    EXPECT_EQ(std::stoi(rate), 44100);
    EXPECT_EQ(std::stoi(length), kFrames);

    // The same chains in playback, block by block: chain 0 pulls the source through its fill,
    // chain 1 processes the block in place.
    IAudioEffect* chain0 = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
    IAudioEffect* chain1 = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
    chain0->AddEffect(new CTestGain(-6.0f));
    chain1->AddEffect(new CTestEcho());
    TAudioEffectSettings s;
    FillEffectSettingsForPlay(&s, &project.pi);
    ASSERT_GE(chain0->GlobalPlayStart(&s), 0);
    PlaySource feed{&source, 0};
    PlaySource* holder = &feed;
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    std::vector<float> played(source.size());
    for (int32_t at = 0; at < kFrames; at += 1152) {
        const int32_t n = std::min(1152, kFrames - at);
        ASSERT_GE(chain0->FillAudioBufferAsynchron(played.data() + 2 * at, n * 8, &owner, at, 0,
                                                   FORMAT_STEREOFLOAT, FORMAT_STEREOFLOAT, FeedSource),
                  0);
        PlayChain(chain1, played.data() + 2 * at, n);
    }
    chain0->Release();
    chain1->Release();
    // Sample for sample in the file's data chunk; sox reads floats at 24-bit precision.
    const std::string bytes = ReadBytes(path);
    int64_t offset = 0, size = 0;
    ASSERT_TRUE(FindDataChunk(bytes, &offset, &size));
    ASSERT_EQ(size, static_cast<int64_t>(played.size() * 4));
    std::vector<float> rendered(played.size());
    std::memcpy(rendered.data(), bytes.data() + offset, played.size() * 4);
    int32_t differing = 0;
    for (size_t i = 0; i < played.size(); ++i)
        differing += std::memcmp(&played[i], &rendered[i], 4) != 0;
    EXPECT_EQ(differing, 0);
    const std::vector<float> bySox = AsFloats(SoxValues(path, "", "", "floating-point"));
    ASSERT_EQ(bySox.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_NEAR(bySox[i], played[i], 1.0 / (1 << 23)) << i;
    // And that is the source scaled by -6 dB with the echo added.
    const float g = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    std::vector<float> line(2 * 441, 0.0f);
    for (size_t i = 0; i < source.size(); ++i) {
        const float y = source[i] * g + 0.5f * line[i % line.size()];
        line[i % line.size()] = y;
        ASSERT_NEAR(rendered[i], y, 1e-6) << i;
    }
    // The echo is audible: half a second in, the output is not the scaled source.
    EXPECT_NE(rendered[2 * 22050], source[2 * 22050] * static_cast<float>(std::pow(10.0, -6.0 / 20.0)));
}

// A failure at any point leaves the target as it was, uncounted, and is reported.
TEST_F(RenderObject, AFailedChainOrAllocationLeavesTheTargetUntouched) {
    struct Case {
        const char* what;
        int32_t failAt;  // block at which the chain fails, 0 none
        bool refuseCopy; // the copy's allocation fails
        int32_t expected;
        const char* logged;
    };
    const Case cases[] = {
        {"chain fails at the first block", 1, false, RENDER_CHAIN_FAILED, "a chain failed"},
        {"chain fails at the fourth block", 4, false, RENDER_CHAIN_FAILED, "a chain failed"},
        {"no memory for the copy", 0, true, RENDER_NO_MEMORY, "no memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeObjectAudioFX(&object);
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        GainAndEcho(c.failAt);
        if (c.refuseCopy)
            SetCoreAllocFailureHook(
                [](int32_t size, TMemoryType type) { return type == 32 && size > 100000; });
        modeltest::TraceLogCapture log;
        EXPECT_EQ(RenderObjectEffects(&project.pi, &object, false), c.expected);
        SetCoreAllocFailureHook(nullptr);
        Flush();
        EXPECT_EQ(project.pi.pi_ChangeCount, 0);
        EXPECT_TRUE(TakeRenderFailure());
        EXPECT_FALSE(IsRendering());
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_EQ(ReadBytes(path), before);
    }
}

TEST_F(RenderObject, AMonoSixteenBitTargetTakesTheLeftValues) {
    GainAndEcho();
    const std::string monoPath = dir.file("mono.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -c 1 -b 16 '" + monoPath + "' trim 0 1"), 0);
    std::vector<int32_t> values;
    {
        TestSample mono;
        ASSERT_TRUE(mono.OpenWave(monoPath, 16, 1));
        TestProjekt target;
        target.Add(mono);
        target.pi.pi_Periods = 44100;
        ASSERT_EQ(RenderObjectEffects(&target.pi, &object, false), RENDER_DONE);
        ASSERT_EQ(WriteAllPagesForSI(&target.pi, &mono.si), 1);
    }
    values = SoxValues(monoPath);
    ASSERT_EQ(values.size(), static_cast<size_t>(kFrames));
    // The gain alone at the start (before the echo's first return), in 16-bit steps.
    const float g = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    for (int32_t i : {0, 10, 100, 440})
        EXPECT_EQ(values[i] >> 16, static_cast<int32_t>(std::nearbyint(source[2 * i] * g * 32768.0f))) << i;
}

TEST_F(RenderObject, AnEmptyObjectRendersNothing) {
    GainAndEcho();
    object.ple_EndSample = object.ple_StartSample;
    EXPECT_EQ(RenderObjectEffects(&project.pi, &object, false), RENDER_NOTHING);
    object.ple_StartSample = object.ple_EndSample = kFrames + 10; // starts behind the source
    EXPECT_EQ(RenderObjectEffects(&project.pi, &object, false), RENDER_NOTHING);
    EXPECT_EQ(RenderObjectEffects(&project.pi, nullptr, false), RENDER_NOTHING);
    EXPECT_EQ(project.pi.pi_ChangeCount, 0);
    EXPECT_FALSE(TakeRenderFailure());
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(RenderServices, TemporaryNamesEndInTmpInTheTemporaryFolder) {
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    char name[MAX_PATH] = {};
    ASSERT_TRUE(MakeTempFileName(name, sizeof name));
    const std::string n = name;
    EXPECT_EQ(n.rfind(folder, 0), 0u) << n;
    EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
    EXPECT_NE(n.find("RUV"), std::string::npos);
    DeleteFileA(name);
    char tiny[4];
    EXPECT_FALSE(MakeTempFileName(tiny, sizeof tiny));
    EXPECT_EQ(ProgressTextId(0), 344);
    EXPECT_EQ(ProgressTextId(1), 286);
    EXPECT_EQ(ProgressTextId(2), 0);
}

} // namespace
