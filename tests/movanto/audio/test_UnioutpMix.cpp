// Objects fetched and mixed into tracks, and the track mix of whole play buffers.
#include "audio/MasterTrackEffects.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/UnioutpObjectMix.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"

#include "../AudioEffects/ChainTestEffects.h"
#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using audiotest::TestSample;

// A mono 16-bit source whose value i is i, one stereo track and an arrangement around it.
class UnioutpMix : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        saved = SaveSampleBase.ssb_MixSampleFormat;
        SaveSampleBase.ssb_MixSampleFormat = 2;
        source = std::make_unique<TestSample>();
        source->Memory(20000, 16, 1);
        int64_t at = 0;
        for (auto* b = CountedListFirst<BlockEntry>(source->si.si_Blocks); b; b = CountedListNext(b))
            for (int32_t i = 0; i < b->be_ByteSize / 2; ++i)
                static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(at++);
        CountedListInit(&arr.pi_SampleInfoList);
        arr.pi_Type = PI_TYPE_ARRANGEMENT;
        arr.pi_Periods = 48000;
        CountedListInit(&track.si_PlayListEntryList);
        track.si_Channels = 2;
        ListAddTail(&arr.pi_SampleInfoList.list, &track.si_Node, &arr.pi_SampleInfoList.count, 0);
        InitProjectFX(&arr);
        arr.pi_MasterFX.mf_GainLeft = arr.pi_MasterFX.mf_GainRight = 1.0f;
        arr.pi_MasterFX.mf_Flags |= MFX_FLAG_EQ_BYPASS;
        params.mp_Arrangement = &arr;
        params.mp_Speed = 1.0;
        params.mp_EndTrack = 1;
    }
    void TearDown() override {
        while (ListRemHead(&track.si_PlayListEntryList.list, &track.si_PlayListEntryList.count, 0)) {
        }
        SaveSampleBase.ssb_MixSampleFormat = saved;
        source.reset();
        FreeSampleBase();
    }
    PlayListEntry* Add(int32_t start, int32_t end, int32_t startSample) {
        objects.push_back(std::make_unique<PlayListEntry>());
        PlayListEntry* o = objects.back().get();
        CountedListInit(&o->ple_CurveList);
        o->ple_Sample = &source->si;
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_TempEndZeit = end;
        o->ple_StartSample = startSample;
        o->ple_Volume = PLE_DEFAULT_VOLUME;
        o->ple_TimeFactor = 1.0f;
        ListAddTail(&track.si_PlayListEntryList.list, &o->ple_Node, &track.si_PlayListEntryList.count, 0);
        arr.pi_Size = std::max(arr.pi_Size, end);
        return o;
    }
    // Frames of the object from the timeline position, left channel in 16-bit units.
    std::vector<int> Fetch(PlayListEntry* o, int32_t position, int32_t frames, int32_t copy,
                           int32_t* answer) {
        std::vector<float> b(2 * static_cast<size_t>(frames), 99.0f);
        *answer =
            FetchObjectBlock(nullptr, &params, o, &track, b.data(), frames, position, 0, position, copy);
        std::vector<int> left;
        for (int32_t i = 0; i < frames; ++i)
            left.push_back(static_cast<int>(std::lround(b[2 * static_cast<size_t>(i)] * 32768.0f)));
        return left;
    }
    std::vector<int> Mix(int32_t position, int32_t frames) {
        std::vector<float> scratch(2 * static_cast<size_t>(frames)), out(2 * static_cast<size_t>(frames));
        EXPECT_EQ(
            MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), position, frames, 0, 0), 1);
        std::vector<int> left;
        for (int32_t i = 0; i < frames; ++i)
            left.push_back(static_cast<int>(std::lround(out[2 * static_cast<size_t>(i)] * 32768.0f)));
        return left;
    }

    int32_t saved = 2;
    std::unique_ptr<TestSample> source;
    ProjektInfo arr{};
    SampleInfo track{};
    MixParams params{};
    std::vector<std::unique_ptr<PlayListEntry>> objects;
};

TEST_F(UnioutpMix, LoopsFoldAndEmptyLoopsPlayStraight) {
    PlayListEntry* o = Add(0, 10000, 100);
    o->ple_Flags |= PLE_LOOPS;
    struct Case {
        int32_t loopStart, loopEnd, position;
        std::vector<int> want;
    } cases[] = {
        // 2.5 loop lengths past the loop start: half-way into the loop, then round again.
        {200, 300, 350, {250, 251}},
        {200, 300, 95, {195, 196, 197, 198, 199, 200}},
        {200, 300, 195, {295, 296, 297, 298, 299, 200, 201}},
        // An empty or inverted loop is no loop.
        {200, 200, 350, {450, 451}},
        {300, 200, 350, {450, 451}},
    };
    for (const Case& c : cases) {
        o->ple_LoopStart = c.loopStart;
        o->ple_LoopEnd = c.loopEnd;
        int32_t answer = 0;
        EXPECT_EQ(Fetch(o, c.position, static_cast<int32_t>(c.want.size()), 1, &answer), c.want)
            << c.loopStart << ".." << c.loopEnd << " at " << c.position;
        EXPECT_EQ(answer, 1);
    }
}

TEST_F(UnioutpMix, SilentTailsMutedObjectsAndMissingData) {
    PlayListEntry* o = Add(0, 100000, 0);
    int32_t answer = 0;
    // The copy switch off reads nothing, even past the source's end.
    EXPECT_EQ(Fetch(o, 50000, 4, 0, &answer), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(answer, 1);
    // Missing source data fails the fetch and the whole buffer.
    Fetch(o, 19998, 4, 1, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(MixObjectIntoTrack(nullptr, &params, o, &track, std::vector<float>(8).data(),
                                 std::vector<float>(8).data(), 4, 0, 19998, 0),
              0);
    o->ple_Flags |= PLE_FLAG_20000;
    EXPECT_EQ(Fetch(o, 10, 3, 1, &answer), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(answer, 1);
    params.mp_Arrangement = nullptr;
    EXPECT_EQ(Fetch(o, 10, 3, 1, &answer), (std::vector<int>{99 * 32768, 99 * 32768, 99 * 32768}));
    EXPECT_EQ(answer, 0);
}

TEST_F(UnioutpMix, ObjectsEndAtTheNextObjectUnlessItMayOverlap) {
    Add(0, 100, 1000);
    PlayListEntry* next = Add(50, 100, 5000);
    std::vector<int> cut = Mix(48, 4);
    EXPECT_EQ(cut, (std::vector<int>{1048, 1049, 5000, 5001}));
    next->ple_Flags |= PLE_MAY_OVERLAP;
    EXPECT_EQ(Mix(48, 4), (std::vector<int>{1048, 1049, 1050 + 5000, 1051 + 5001}));
}

TEST_F(UnioutpMix, FadesLongerThanTheObjectLeaveItSilent) {
    PlayListEntry* o = Add(0, 100, 1000);
    o->ple_TempStartOffset = 60;
    o->ple_TempEndOffset = 41;
    EXPECT_EQ(Mix(0, 4), (std::vector<int>{0, 0, 0, 0}));
    o->ple_TempEndOffset = 40;
    EXPECT_NE(Mix(80, 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(UnioutpMix, VolumesOfBodyAndSwitchedOffFades) {
    PlayListEntry* o = Add(0, 1000, 8000);
    o->ple_Volume = 32768;
    o->ple_TempStartOffset = 100;
    track.si_MixerBlock.tf_Volume = 0; // half of unity
    // Body: track volume times object volume.
    EXPECT_EQ(Mix(500, 1), (std::vector<int>{static_cast<int>(std::lround(8500 * 0.25))}));
    // A switched-off fade-in plays like the body.
    o->ple_FadeFlags |= PLE_FADE_NO_FADE_IN;
    EXPECT_EQ(Mix(52, 1), (std::vector<int>{static_cast<int>(std::lround(8052 * 0.25))}));
}

TEST_F(UnioutpMix, CoverageMarksABlockInsideOneObjectsBody) {
    PlayListEntry* a = Add(0, 1000, 0);
    Add(1000, 2000, 0)->ple_TempStartOffset = 100;
    a->ple_TempStartOffset = 100;
    struct Case {
        int32_t position, frames;
        bool alone;
    } cases[] = {{200, 100, true}, {50, 100, false}, {950, 100, false}, {1100, 500, true}, {3000, 10, false}};
    for (const Case& c : cases) {
        uint32_t flags = MIX_COVER_ALONE;
        MarkTrackCoverage(nullptr, &arr, &track, c.position, c.frames, &flags);
        EXPECT_EQ((flags & MIX_COVER_ALONE) != 0, c.alone) << c.position;
    }
}

TEST_F(UnioutpMix, MutedAndSoloTracksAreExcluded) {
    SampleInfo other{};
    CountedListInit(&other.si_PlayListEntryList);
    ListAddTail(&arr.pi_SampleInfoList.list, &other.si_Node, &arr.pi_SampleInfoList.count, 0);
    InitTrackFXParams(&other);
    EXPECT_FALSE(IsTrackExcluded(&arr, &track));
    other.si_MixerBlock.tf_Flags |= TFX_FLAG_SOLO;
    EXPECT_TRUE(IsTrackExcluded(&arr, &track));
    EXPECT_FALSE(IsTrackExcluded(&arr, &other));
    other.si_MixerBlock.tf_Flags |= TFX_FLAG_MUTE;
    EXPECT_TRUE(IsTrackExcluded(&arr, &other));
    EXPECT_TRUE(IsTrackExcluded(nullptr, &track));
    ListRemHead(&arr.pi_SampleInfoList.list, &arr.pi_SampleInfoList.count, 0);
    ListRemHead(&arr.pi_SampleInfoList.list, &arr.pi_SampleInfoList.count, 0);
    ListAddTail(&arr.pi_SampleInfoList.list, &track.si_Node, &arr.pi_SampleInfoList.count, 0);
}

// Whole play buffers through the play unit.
class UnioutpBuffers : public UnioutpMix {
protected:
    // Plays one buffer from the position; the left channel in 16-bit units.
    std::vector<int> Buffer(int32_t position, int32_t frames, uint32_t mode, int32_t* after) {
        SetPlayModeWord(&arr, mode);
        PlayUnit& u = PlayUnits[0];
        EXPECT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
        u.pu_SamplesPerBuffer = frames;
        u.pu_SlotIndex = 100;
        u.pu_MixPosition = position;
        SetPlayStopRequest(0);
        EXPECT_TRUE(CheckPlaySpan(&u));
        u.pu_MixPosition = position;
        EXPECT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
        const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
        std::vector<int> left;
        for (int32_t i = 0; i < frames; ++i)
            left.push_back(static_cast<int>(std::lround(mix[2 * static_cast<size_t>(i)] * 32768.0f)));
        *after = u.pu_MixPosition;
        ReleasePlayUnit(&u);
        ClearPositionQueues();
        SetPlayStopRequest(0);
        return left;
    }
};

TEST_F(UnioutpBuffers, AShortLoopIsMixedOnceAndRepeated) {
    Add(0, 10000, 0);
    arr.RangeInfo.ri_Left = 1000;
    arr.RangeInfo.ri_Right = 1100;
    for (const bool back : {false, true}) {
        int32_t after = 0;
        const std::vector<int> got = Buffer(back ? 1100 : 1000, 4096, back ? PLAYMODE_BACKWARDS : 0, &after);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(got[static_cast<size_t>(i)], back ? 1099 - i % 100 : 1000 + i % 100)
                << back << " " << i;
        EXPECT_EQ(after, back ? 1100 - 96 : 1000 + 96) << back;
    }
}

TEST_F(UnioutpBuffers, ARangeOfNoLengthPlaysToTheEnd) {
    Add(0, 3000, 0);
    arr.RangeInfo.ri_Left = arr.RangeInfo.ri_Right = 1000;
    int32_t after = 0;
    const std::vector<int> got = Buffer(1000, 2048, PLAYMODE_STOP_AT_END, &after);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], 1000 + i) << i;
    for (int i = 2000; i < 2048; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], 0) << i;
}

TEST_F(UnioutpBuffers, UnknownFormatsAndOddUnitsFailWithoutTouchingTheDevice) {
    Add(0, 3000, 0);
    arr.RangeInfo.ri_Right = 3000;
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 256;
    u.pu_SlotIndex = 0;
    ASSERT_TRUE(CheckPlaySpan(&u));
    std::memset(u.pu_PlayBuffers[0], 0x55, 1024);
    SaveSampleBase.ssb_MixSampleFormat = 3;
    EXPECT_EQ(MixArrangementBuffer(&u, 0, 0), 0);
    SaveSampleBase.ssb_MixSampleFormat = 2;
    u.pu_SamplesPerBuffer = u.pu_TrackBufferBytes; // more frames than the buffers hold
    EXPECT_EQ(MixArrangementBuffer(&u, 0, 0), 0);
    EXPECT_EQ(static_cast<uint8_t>(u.pu_PlayBuffers[0][1023]), 0x55);
    ReleasePlayUnit(&u);
    EXPECT_EQ(MixArrangementBuffer(nullptr, 0, 0), 0);
}

TEST_F(UnioutpMix, ObjectAndMasterChainsProcessTheirSignalInPlace) {
    ASSERT_TRUE(RegisterEffectChainClass());
    ASSERT_TRUE(RegisterAudioEffectClass(22, chaintest::BuildOffset));
    auto chainWith = [](float offset) {
        IAudioEffect* c = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
        IAudioEffect* e = CreateAudioEffect(22, nullptr, 0, nullptr);
        e->SetParameterValueByIndex(0, offset, true, true);
        static_cast<CAudioEffChain*>(c)->AddEffect(e);
        return c;
    };
    PlayListEntry* o = Add(0, 10000, 0);
    IAudioEffect* objectChains[2] = {nullptr, chainWith(0.25f)};
    o->ple_AudioFXChains = objectChains;
    o->ple_AudioFXChainCount = 2;
    // The object's chain adds a quarter of full scale to both channels of its frames only.
    std::vector<float> scratch(16), out(16);
    ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 9998, 8, 0, 0), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], (9998 + i / 2) / 32768.0f + 0.25f) << i;
    for (int i = 4; i < 16; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    // The block reached the object's end: its chain stopped playing locally; a block inside the
    // object starts it again.
    EXPECT_FALSE(objectChains[1]->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    ASSERT_EQ(MixTrackObjects(nullptr, &params, &track, scratch.data(), out.data(), 5000, 8, 0, 0), 1);
    EXPECT_TRUE(objectChains[1]->GetStateFlags() & EFFECT_LOCAL_PLAYING);
    // The master's chain, started with the playback, processes the whole mix buffer.
    IAudioEffect* masterChains[2] = {nullptr, chainWith(-0.5f)};
    TAudioEffectSettings settings = chaintest::PlaySettings(SCHEME_SYNCH);
    masterChains[1]->SetProperty(4, FORMAT_STEREOFLOAT);
    masterChains[1]->SetProperty(5, FORMAT_STEREOFLOAT);
    ASSERT_EQ(masterChains[1]->GlobalPlayStart(&settings), 0);
    arr.pi_MasterAudioFXChains = masterChains;
    arr.pi_MasterAudioFXChainCount = 2;
    arr.RangeInfo.ri_Right = 10000;
    SetPlayModeWord(&arr, 0);
    PlayUnit& u = PlayUnits[0];
    ASSERT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
    u.pu_SamplesPerBuffer = 64;
    u.pu_SlotIndex = 100;
    ASSERT_TRUE(CheckPlaySpan(&u));
    u.pu_MixPosition = 100;
    SetPlayStopRequest(0);
    ASSERT_EQ(FillNextPlayBuffer(&u, 0, 0), 1);
    const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
    for (int i = 0; i < 128; ++i)
        EXPECT_FLOAT_EQ(mix[i], (100 + i / 2) / 32768.0f + 0.25f - 0.5f) << i;
    ReleasePlayUnit(&u);
    ClearPositionQueues();
    arr.pi_MasterAudioFXChains = nullptr;
    arr.pi_MasterAudioFXChainCount = 0;
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    for (IAudioEffect* c : {objectChains[1], masterChains[1]}) {
        c->GlobalPlayStop();
        c->Release();
    }
    RegisterAudioEffectClass(22, nullptr);
}

} // namespace
