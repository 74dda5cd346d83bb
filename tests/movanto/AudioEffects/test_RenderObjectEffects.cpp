#include "../audio/samples/AudioSampleFixture.h"
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectLabels.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/LockOrder.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "FactoryStandIns.h"
#include "RenderTestEffects.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <win32/messagebox.h>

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

// A rendering too large for the caches (seven seconds, past the size from which the target is
// written around them) gives the same values: sox reads the source at -6 dB with the echo.
TEST_F(RenderObject, ALongRenderWrittenPastTheCachesReadsTheSame) {
    constexpr int32_t kLong = 7 * 44100;
    const std::string longPath = dir.file("long.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -c 2 -e floating-point -b 32 '" + longPath +
                                      "' synth 7 sine 300 sine 500 vol 0.5"),
              0);
    const std::vector<float> longSource = AsFloats(SoxValues(longPath, "", "", "floating-point"));
    ASSERT_EQ(longSource.size(), 2u * kLong);
    TestSample longSample;
    ASSERT_TRUE(longSample.OpenWave(longPath, 32, 2));
    TestProjekt longProject;
    longProject.Add(longSample);
    longProject.pi.pi_Periods = 44100;
    object.ple_PI = &longProject.pi;
    object.ple_Sample = &longSample.si;
    object.ple_EndSample = kLong;
    GainAndEcho();
    ASSERT_EQ(RenderObjectEffects(&longProject.pi, &object, false), RENDER_DONE);
    ASSERT_EQ(WriteAllPagesForSI(&longProject.pi, &longSample.si), 1);
    const std::vector<float> bySox = AsFloats(SoxValues(longPath, "", "", "floating-point"));
    ASSERT_EQ(bySox.size(), longSource.size());
    const float g = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    std::vector<float> line(2 * 441, 0.0f);
    for (size_t i = 0; i < longSource.size(); ++i) {
        const float y = longSource[i] * g + 0.5f * line[i % line.size()];
        line[i % line.size()] = y;
        ASSERT_NEAR(bySox[i], y, 1.0 / (1 << 22)) << i;
    }
    FreeObjectAudioFX(&object);
    object.ple_PI = &project.pi;
    object.ple_Sample = &sample.si;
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

// A stereo memory sample holding values (full scale 1; source and target of the object's
// rendering): float, or 16-bit values read back as such.
struct MemorySource {
    explicit MemorySource(const std::vector<float>& values, int32_t bits = 32) {
        const float scale = bits == 16 ? 32768.0f : 1.0f;
        sample.Memory(static_cast<int64_t>(values.size()), bits, 2);
        project.Add(sample);
        project.pi.pi_Periods = 44100;
        VPointer* p = CreateVPointerOfSampleType(&sample.si, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
        for (float v : values)
            WriteSampleFromFloatRounded(p, v * scale);
        FreeVPointer(p, __FILE__, __LINE__);
    }
    std::vector<float> Values() {
        std::vector<float> out(static_cast<size_t>(sample.si.si_Size));
        VPointer* p = CreateVPointerOfSampleType(&sample.si, 0, VP_READ, __FILE__, __LINE__);
        const float k = sample.si.si_BytesPerSample == 2 ? 1.0f / 32768.0f : 1.0f;
        for (float& v : out)
            v = ReadSampleAsFloat(p) * k;
        FreeVPointer(p, __FILE__, __LINE__);
        return out;
    }
    std::vector<void*> BlockMemory() {
        std::vector<void*> out;
        for (auto* b = CountedListFirst<BlockEntry>(sample.si.si_Blocks); b; b = CountedListNext(b))
            out.push_back(b->be_Memory);
        return out;
    }
    TestSample sample;
    TestProjekt project;
};

// frames of a stereo tone at half scale.
std::vector<float> StereoTone(int32_t frames) {
    std::vector<float> v(2 * static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        v[2 * i] = 0.5f * static_cast<float>(std::sin(i * 0.0627));
        v[2 * i + 1] = 0.5f * static_cast<float>(std::sin(i * 0.0941));
    }
    return v;
}

// The values the gain of -6 dB and the echo give over frames [start, end) of the source; the rest
// those of kept.
std::vector<float> GainAndEchoModel(const std::vector<float>& source, const std::vector<float>& kept,
                                    int32_t start, int32_t end) {
    std::vector<float> out = kept;
    const float g = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    std::vector<float> line(2 * 441, 0.0f);
    for (size_t i = 2 * static_cast<size_t>(start), k = 0; i < 2 * static_cast<size_t>(end); ++i, ++k) {
        const float y = source[i] * g + 0.5f * line[k % line.size()];
        line[k % line.size()] = y;
        out[i] = y;
    }
    return out;
}

// A memory target of stereo floats takes the rendered range into its blocks whole or in part
// (blocks of 4096 frames, engine blocks of 4096 frames here), keeps every value outside it, also
// for renderings large enough to be written past the caches, of its own values or of another
// sample's.
TEST_F(RenderObject, AMemoryTargetTakesTheRenderedRangeAndKeepsTheRest) {
    struct Case {
        const char* what;
        int32_t frames, start, end;
        int32_t sourceBits; // 0: the target is the source
    };
    const Case cases[] = {
        {"the whole sample", kFrames, 0, kFrames, 0},
        {"parts of the first and last blocks", kFrames, 1000, 30001, 0},
        {"exactly one block", kFrames, 4096, 8192, 0},
        {"one frame inside a block", kFrames, 5, 6, 0},
        {"past the caches, not block-aligned", 7 * 44100, 3, 7 * 44100 - 5, 0},
        {"past the caches, from a 16-bit source", 7 * 44100, 3, 7 * 44100 - 5, 16},
        {"from a float source", kFrames, 1000, 30001, 32},
    };
    const int32_t lockFaults = AudioLockOrderFaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> tone = StereoTone(c.frames);
        MemorySource memory(tone);
        std::unique_ptr<MemorySource> other;
        if (c.sourceBits) {
            std::vector<float> louder = StereoTone(c.frames + 7);
            for (float& v : louder)
                v *= 1.5f;
            other = std::make_unique<MemorySource>(louder, c.sourceBits);
        }
        MemorySource& from = other ? *other : memory;
        const std::vector<float> source = from.Values();
        FreeObjectAudioFX(&object);
        object.ple_PI = &from.project.pi;
        object.ple_Sample = &from.sample.si;
        object.ple_StartSample = c.start;
        object.ple_EndSample = c.end;
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        GainAndEcho();
        ASSERT_EQ(RenderObjectEffects(&memory.project.pi, &object, false), RENDER_DONE);
        EXPECT_EQ(memory.project.pi.pi_ChangeCount, 1);
        EXPECT_FALSE(TakeRenderFailure());
        const std::vector<float> expected = GainAndEchoModel(source, tone, c.start, c.end);
        const std::vector<float> got = memory.Values();
        ASSERT_EQ(got.size(), expected.size());
        int32_t differing = 0;
        for (size_t i = 0; i < got.size(); ++i)
            differing += std::memcmp(&got[i], &expected[i], 4) != 0;
        EXPECT_EQ(differing, 0);
        FreeObjectAudioFX(&object);
    }
    EXPECT_EQ(AudioLockOrderFaults(), lockFaults); // the blocks change under the engine lock alone
    object.ple_PI = &project.pi;
    object.ple_Sample = &sample.si;
    object.ple_StartSample = 0;
    object.ple_EndSample = kFrames;
}

// A failed chain or no memory for the rendering leaves a memory target's blocks and values as
// they were; a sample pointer open on the target keeps its block and reads the rendered values.
TEST_F(RenderObject, AMemoryTargetIsUntouchedOnFailureAndKeepsItsOpenPointers) {
    struct Case {
        const char* what;
        int32_t failAt;     // block at which the chain fails, 0 none
        bool refuseMemory;  // sample memory cannot be had
        bool openPointer;   // a pointer stands in the rendered range
        int32_t expected;
    };
    const Case cases[] = {
        {"chain fails at the third block", 3, false, false, RENDER_CHAIN_FAILED},
        {"no sample memory", 0, true, false, RENDER_NO_MEMORY},
        {"an open pointer", 0, false, true, RENDER_DONE},
    };
    const std::vector<float> source = StereoTone(kFrames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource memory(source);
        const std::vector<void*> blocks = memory.BlockMemory();
        FreeObjectAudioFX(&object);
        object.ple_PI = &memory.project.pi;
        object.ple_Sample = &memory.sample.si;
        object.ple_StartSample = 100;
        object.ple_EndSample = kFrames - 100;
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        GainAndEcho(c.failAt);
        constexpr int64_t kAt = 2 * 20000 + 1; // a right value in the range
        VPointer* open = c.openPointer
                             ? CreateVPointerOfSampleType(&memory.sample.si, kAt, VP_READ, __FILE__, __LINE__)
                             : nullptr;
        if (c.refuseMemory)
            SetCoreAllocFailureHook([](int32_t, TMemoryType type) { return type == MEMTYPE_SAMPLEDATA; });
        EXPECT_EQ(RenderObjectEffects(&memory.project.pi, &object, false), c.expected);
        SetCoreAllocFailureHook(nullptr);
        EXPECT_EQ(TakeRenderFailure(), c.expected != RENDER_DONE);
        EXPECT_EQ(memory.project.pi.pi_ChangeCount, c.expected == RENDER_DONE ? 1 : 0);
        const std::vector<float> expected =
            c.expected == RENDER_DONE ? GainAndEchoModel(source, source, 100, kFrames - 100) : source;
        if (open) {
            EXPECT_EQ(ReadSampleAsFloat(open), expected[kAt]);
            FreeVPointer(open, __FILE__, __LINE__);
        }
        EXPECT_EQ(memory.Values(), expected);
        if (c.expected != RENDER_DONE || c.openPointer) {
            EXPECT_EQ(memory.BlockMemory(), blocks);
        }
        FreeObjectAudioFX(&object);
    }
    object.ple_PI = &project.pi;
    object.ple_Sample = &sample.si;
    object.ple_StartSample = 0;
    object.ple_EndSample = kFrames;
}

// A stand-in for the plug-in host's run of an object's chain: halves the values (or answers as
// the case asks) and counts the runs; freeing empties the slot.
int32_t g_plugInAnswer = 1;
int32_t g_plugInRuns = 0;
int32_t HalveThroughPlugIns(PlayListEntry*, float* values, int32_t bytes, void*) {
    ++g_plugInRuns;
    if (g_plugInAnswer > 0)
        for (int32_t i = 0; i < bytes / 4; ++i)
            values[i] *= 0.5f;
    return g_plugInAnswer;
}
void EmptyPlugInSlot(void** slot, int32_t) {
    *slot = nullptr;
}

// The object's plug-in chain renders into its audio and goes with the success. A chain that is
// switched off renders nothing and stays; a chain or plug-in that fails, even after some blocks
// went through the plug-ins, leaves the audio and the chain; without the plug-in host an object
// with plug-ins is not rendered.
TEST_F(RenderObject, PlugInsRenderIntoTheAudioAndGoOnlyWithTheSuccess) {
    struct Case {
        const char* what;
        bool host;
        int32_t answer;
        int32_t chainFailsAt; // 0: the chains work
        int32_t expected;
        float factor; // of the audio afterwards
        bool chainStays;
    };
    const Case cases[] = {
        {"rendered", true, 1, 0, RENDER_DONE, 0.5f, false},
        {"switched off", true, 0, 0, RENDER_DONE, 1.0f, true},
        {"plug-in fails", true, -1, 0, RENDER_CHAIN_FAILED, 1.0f, true},
        {"chain fails after plug-ins ran", true, 1, 4, RENDER_CHAIN_FAILED, 1.0f, true},
        {"no host", false, 1, 0, RENDER_CHAIN_FAILED, 1.0f, true},
    };
    const ObjectPartServices saved = GetObjectPartServices();
    const std::vector<float> tone = StereoTone(kFrames);
    int32_t chain = 0; // what the slot holds
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectPartServices parts = saved;
        parts.applyDxPlugins = c.host ? &HalveThroughPlugIns : nullptr;
        parts.freeDxPlugins = c.host ? &EmptyPlugInSlot : nullptr;
        SetObjectPartServices(&parts);
        g_plugInAnswer = c.answer;
        g_plugInRuns = 0;
        MemorySource memory(tone);
        FreeObjectAudioFX(&object);
        object.ple_PI = &memory.project.pi;
        object.ple_Sample = &memory.sample.si;
        object.ple_EndSample = kFrames;
        object.ple_DxPlugins = &chain;
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        if (c.chainFailsAt > 0) {
            IAudioEffect** chains = GetObjectChains(&object);
            chains[1]->Release();
            chains[1] = new CFailingChain(c.chainFailsAt);
        }
        EXPECT_EQ(RenderObjectEffects(&memory.project.pi, &object, false), c.expected);
        const std::vector<float> after = memory.Values();
        ASSERT_EQ(after.size(), tone.size());
        for (size_t i = 0; i < tone.size(); ++i)
            ASSERT_EQ(after[i], tone[i] * c.factor) << i;
        EXPECT_EQ(object.ple_DxPlugins != nullptr, c.chainStays);
        if (c.chainFailsAt > 0) {
            EXPECT_EQ(g_plugInRuns, c.chainFailsAt - 1);
        }
        object.ple_DxPlugins = nullptr;
        FreeObjectAudioFX(&object);
        object.ple_PI = nullptr;
        object.ple_Sample = nullptr;
    }
    SetObjectPartServices(&saved);
    TakeRenderFailure();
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

// A gain that no slot of an audio object stands for.
class CNoSlotGain : public CTestGain {
public:
    using CTestGain::CTestGain;
    int32_t GetTypeId() override { return 192; }
};

// The arrangement listed with the object on its one track, taken out again at the end.
struct ObjectOnTrack {
    ObjectOnTrack(ProjektInfo* a, PlayListEntry* o) : arrangement(a), object(o) {
        CountedListInit(&a->pi_SampleInfoList);
        CountedListInit(&track.si_PlayListEntryList);
        ListAddTail(&a->pi_SampleInfoList.list, &track.si_Node, &a->pi_SampleInfoList.count, 0);
        ListAddTail(&track.si_PlayListEntryList.list, &o->ple_Node, &track.si_PlayListEntryList.count, 0);
        ListAddTail(&SampleBase->sb_PLProjektList.list, &a->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    }
    ~ObjectOnTrack() {
        ListRemove(&arrangement->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        ListRemove(&object->ple_Node, &track.si_PlayListEntryList.count, 0);
        ListRemove(&track.si_Node, &arrangement->pi_SampleInfoList.count, 0);
    }
    ProjektInfo* arrangement;
    PlayListEntry* object;
    SampleInfo track{};
};

// The object editor's side of applying: renders the object into its source (or only looks) and
// notes what the effects showed meanwhile.
struct Editor {
    static Editor*& Current() {
        static Editor* e = nullptr;
        return e;
    }
    static void Run(int32_t command, ProjektInfo*) {
        Editor* e = Current();
        e->command = command;
        e->applying = IsApplyingEffects();
        for (IAudioEffect* x : e->watched)
            e->marked.push_back(x->TestPlayModeBits(0x100));
        for (IAudioEffect* x : e->watched)
            e->on.push_back(x->IsActive(false));
        if (e->render)
            e->result = RenderObjectEffects(e->object->ple_PI, e->object, false);
    }
    PlayListEntry* object = nullptr;
    bool render = true;
    std::vector<IAudioEffect*> watched;
    int32_t command = 0, result = -100;
    bool applying = false;
    std::vector<bool> marked, on;
};

// Applying renders only the switched-on slot effects: the result, read by sox, is the source
// through the gain and the echo without the gain no slot stands for; afterwards the rendered effects
// are reset and off, the other one is on again. Without an editor, or when the rendering fails,
// the audio and the effects stay as they were.
TEST_F(RenderObject, ApplyingRendersTheSwitchedOnSlotEffectsAndLeavesThemNeutral) {
    struct Case {
        const char* what;
        bool editor;
        int32_t failAt;
        bool rendered;
    };
    const Case cases[] = {
        {"no object editor", false, 0, false},
        {"the rendering fails", true, 2, false},
        {"rendered", true, 0, true},
    };
    ObjectOnTrack placed(arrangement.get(), &object);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeObjectAudioFX(&object);
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        GainAndEcho(c.failAt);
        auto* other = new CNoSlotGain(6.0f);
        GetObjectChain(&object, 0)->AddEffect(other);
        IAudioEffect* gain = GetObjectChain(&object, 0)->GetEffectAt(0);
        IAudioEffect* echo = GetObjectChain(&object, 1)->GetEffectAt(0);
        ASSERT_EQ(gain->GetTypeId(), 191);
        ASSERT_EQ(echo->GetTypeId(), 41);
        std::unique_ptr<CAudioObject> audio(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, &object));
        ASSERT_EQ(audio->GetSlotEffect(10), gain);
        ASSERT_EQ(audio->GetSlotEffect(3), echo);
        for (IAudioEffect* x : {gain, echo, static_cast<IAudioEffect*>(other)})
            x->TakeWasReset(true);
        const int32_t references = gain->GetReferenceCount();
        Editor editor;
        editor.object = &object;
        editor.watched = {gain, echo, other};
        Editor::Current() = &editor;
        SetObjectEditCommandEntry(c.editor ? Editor::Run : nullptr);
        object.ple_Flags &= ~PLE_CHANGED;

        EXPECT_EQ(audio->ApplyEffects(false), c.rendered ? 0 : -2);
        SetObjectEditCommandEntry(nullptr);
        Editor::Current() = nullptr;
        Flush();
        EXPECT_FALSE(IsApplyingEffects());
        EXPECT_NE(object.ple_Flags & PLE_CHANGED, 0u);
        if (c.editor) {
            EXPECT_EQ(editor.command, 32817);
            EXPECT_TRUE(editor.applying);
            EXPECT_EQ(editor.marked, (std::vector<bool>{true, true, false}));
            EXPECT_EQ(editor.on, (std::vector<bool>{true, true, false}));
        }
        // The effects no slot stands for come back; the rendered ones are neutral when rendered.
        EXPECT_TRUE(other->IsActive(false));
        EXPECT_FALSE(other->TakeWasReset(false));
        for (IAudioEffect* x : {gain, echo}) {
            EXPECT_FALSE(x->TestPlayModeBits(0x100));
            EXPECT_EQ(x->IsActive(false), !c.rendered);
            EXPECT_EQ(x->TakeWasReset(false), c.rendered);
        }
        EXPECT_EQ(gain->GetReferenceCount(), references);
        if (!c.rendered) {
            EXPECT_EQ(ReadBytes(path), before);
            continue;
        }
        EXPECT_EQ(editor.result, RENDER_DONE);
        const std::vector<float> bySox = AsFloats(SoxValues(path, "", "", "floating-point"));
        ASSERT_EQ(bySox.size(), source.size());
        const float g = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
        std::vector<float> line(2 * 441, 0.0f);
        for (size_t i = 0; i < source.size(); ++i) {
            const float y = source[i] * g + 0.5f * line[i % line.size()];
            line[i % line.size()] = y;
            ASSERT_NEAR(bySox[i], y, 2.0 / (1 << 23)) << i;
        }
    }
}

// The tempo/pitch algorithm that a reset takes away is set back; an invisible resample is
// switched off once it is in the audio; a MIDI object only shows its message.
TEST_F(RenderObject, ApplyingSetsTheAlgorithmBackAndAMidiObjectOnlyShowsItsMessage) {
    fxtest::StandInClasses classes;
    classes.Add(150, fxtest::BuildContainerStandIn);
    classes.Add(156);
    ObjectOnTrack placed(arrangement.get(), &object);
    const uint32_t kind = sample.si.si_Flags;
    sample.si.si_Flags |= SI_MEMORY; // audio, so the chains carry the algorithm
    IAudioEffect* chain0 = GetObjectChain(&object, 0);
    chain0->AddEffect(CreateAudioEffect(150, nullptr, 0, nullptr));
    IAudioEffect* invisible = CreateAudioEffect(156, nullptr, 0, nullptr);
    chain0->AddEffect(invisible);
    std::unique_ptr<CAudioObject> audio(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, &object));
    IAudioEffect* tempo = audio->GetSlotEffect(5);
    ASSERT_NE(tempo, nullptr);
    ASSERT_EQ(tempo->GetTypeId(), 148);
    tempo->SetParameterValueById(0, 1.5f, false, false);
    tempo->SetParameterValueById(3, 2.0f, false, false);
    const int32_t algorithm = GetPLETSPSResAlgorithm(&object, TSPS_RES_FLAG_USER_DEFINED_EFFECT);
    ASSERT_NE(algorithm, 0);
    Editor editor;
    editor.object = &object;
    editor.render = false; // the editor answers as though it had rendered
    editor.watched = {tempo, invisible};
    Editor::Current() = &editor;
    SetObjectEditCommandEntry(Editor::Run);
    EXPECT_EQ(audio->ApplyEffects(false), 0);
    EXPECT_EQ(editor.on, (std::vector<bool>{true, true}));
    EXPECT_EQ(editor.marked, (std::vector<bool>{true, false})); // the invisible one went as a copy
    EXPECT_FLOAT_EQ(tempo->GetParameterValueById(0), 1.0f);     // reset
    EXPECT_FALSE(tempo->IsActive(false));
    EXPECT_FALSE(invisible->IsActive(false));
    // The algorithm goes back into the object's chain 0 (the tempo settings work on a copy of it).
    IAudioEffect* now = FindEffectOfGroup(GetObjectChain(&object, 0), 148, false);
    ASSERT_NE(now, nullptr);
    EXPECT_FLOAT_EQ(now->GetParameterValueById(0), 1.0f);
    EXPECT_FLOAT_EQ(now->GetParameterValueById(3), 2.0f);

    // Without an editor nothing went into the audio: the invisible resample stays on.
    invisible->SetActive(true);
    SetObjectEditCommandEntry(nullptr);
    EXPECT_EQ(audio->ApplyEffects(false), -2);
    EXPECT_TRUE(invisible->IsActive(false));
    SetObjectEditCommandEntry(Editor::Run);

    // A MIDI object: the message, and the editor is not asked.
    std::vector<win32::Question> asked;
    win32::SetAnswerHook([&asked](const win32::Question& q) {
        asked.push_back(q);
        return IDOK;
    });
    editor.command = 0;
    sample.si.si_Flags |= SI_MIDI;
    tempo->SetParameterValueById(0, 1.5f, false, false);
    EXPECT_EQ(audio->ApplyEffects(false), -1);
    sample.si.si_Flags = kind;
    win32::SetAnswerHook(nullptr);
    SetObjectEditCommandEntry(nullptr);
    Editor::Current() = nullptr;
    EXPECT_EQ(editor.command, 0);
    EXPECT_FLOAT_EQ(tempo->GetParameterValueById(0), 1.5f);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Les effets d'un objet MIDI ne peuvent pas être appliqués à son audio.");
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
