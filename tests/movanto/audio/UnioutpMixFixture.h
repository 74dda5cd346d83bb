// The track mix's test arrangement: a mono 16-bit source whose value i is i, one stereo track
// and an arrangement around it; and whole play buffers played through the play unit.
#pragma once

#include "audio/MasterTrackEffects.h"
#include "audio/MidiEngine.h"
#include "audio/MidiPlayback.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpKernels.h"
#include "audio/UnioutpObjectFetch.h"
#include "audio/UnioutpObjectMix.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SampleReadAhead.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxTempoPitch.h"
#include "DspNew/StretchEngine.h"
#include "AudioEffects/LockOrder.h"

#include "RuViCore/CoreMemory.h"

#include "../AudioEffects/ChainTestEffects.h"
#include "../AudioEffects/FactoryStandIns.h"
#include "MidiProjectFixture.h"
#include "samples/AudioSampleFixture.h"
#include "audio/testing.h"
#include "win32/realtime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace unioutptest {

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
        FreeProjectFX(&arr); // the reverb memory a playback set up, the work buffers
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
    // An object of `length` frames at 0 from a wave project of its own, with the chains a new
    // object gets (the tempo container in chain 0, a reverb in chain 1).
    PlayListEntry* AddObjectWithChains(ProjektInfo* wave, int32_t length) {
        wave->pi_Size = length;
        wave->pi_Periods = arr.pi_Periods;
        CountedListInit(&wave->pi_CursorList);
        PlayListEntry* o = Add(0, length, 0);
        o->ple_PI = wave;
        o->ple_OrigEndSample = length;
        arr.RangeInfo.ri_Right = length;
        InitObjectAudioFX(&arr, o, nullptr, -1);
        return o;
    }
    // The play unit ready for forward buffers of `frames` frames from `position`, the effects
    // started first when `startEffects`.
    PlayUnit& StartPlay(int32_t position, int32_t frames, bool startEffects, uint32_t mode = 0) {
        SetPlayModeWord(&arr, mode);
        PlayUnit& u = PlayUnits[0];
        EXPECT_EQ(PreparePlayUnit(&u, &arr, -1, nullptr), 1);
        u.pu_SamplesPerBuffer = frames;
        u.pu_SlotIndex = 100;
        if (startEffects) {
            EXPECT_TRUE(PrepareEffectsForPlayback(&arr, &u, 0));
        }
        u.pu_MixPosition = position;
        SetPlayStopRequest(0);
        EXPECT_TRUE(CheckPlaySpan(&u));
        u.pu_MixPosition = position;
        return u;
    }
    void EndPlay(PlayUnit& u) {
        ReleasePlayUnit(&u);
        ClearPositionQueues();
        ReleaseEffectsAfterPlayback(&arr, 0);
    }
    // The tempo-pitch member of the object's chain 0, chosen in its tempo container, at the
    // tempo and pitch given and switched on; null without one.
    static IAudioEffect* TempoPitchOf(PlayListEntry* o, float tempo, float pitch) {
        stretch::RegisterStretchEngineServices();
        IAudioEffect* container =
            GetObjectChain(o, 0) ? GetObjectChain(o, 0)->FindFirstEff(150, 0x40) : nullptr;
        if (!container)
            return nullptr;
        container->SetParameterValueById(5, 0.0f, true, false);
        IAudioEffect* stretch = container->FindFirstEff(148, 0x40);
        if (stretch) {
            stretch->SetActive(true);
            container->SetActive(true);
            stretch->SetParameterValueById(TP_TEMPO, tempo, true, false);
            stretch->SetParameterValueById(TP_PITCH, pitch, true, false);
        }
        return stretch;
    }
    // Plays `blocks` buffers of the unit and gives the left channel heard: fed as the feeder plays
    // (its look at the range and its read-ahead, then the mix without waiting as a real-time
    // section), or rendered (the mix runs the effects itself, offline). `before(b)` runs before
    // block b, `between(b)` just before its mix.
    std::vector<float> PlayBlocks(PlayUnit& u, bool fed, int blocks, const std::function<void(int)>& before,
                                  const std::function<void(int)>& between = nullptr) {
        std::vector<float> heard;
        const int32_t frames = u.pu_SamplesPerBuffer;
        for (int b = 0; b < blocks; ++b) {
            before(b);
            int32_t filled = 0;
            if (fed) {
                CheckPlaySpan(&u);
                ReadArrangementSourcesAhead(&u, frames);
                if (between)
                    between(b);
                win32::RunRealTime("feeder mix", [&] {
                    SetMixWithoutWaiting(true);
                    filled = FillNextPlayBuffer(&u, 0, 0);
                    SetMixWithoutWaiting(false);
                });
            } else {
                OfflineProcessingScope offline;
                if (between)
                    between(b);
                filled = FillNextPlayBuffer(&u, 0, 0);
            }
            EXPECT_EQ(filled, 1) << b;
            const auto* mix = static_cast<const float*>(u.pu_MixBuffer);
            for (int32_t i = 0; i < frames; ++i)
                heard.push_back(mix[2 * static_cast<size_t>(i)]);
            ClearPositionQueues();
        }
        return heard;
    }
    // Plays `blocks` buffers of `frames` frames of the object from `position` in play mode `mode`,
    // fed or rendered (PlayBlocks), its tempo-pitch member at tempo 1.25 changed to 0.8 and three
    // semitones up before block `changeAt`. The object's end is unset, as a loaded object has it:
    // the mix finds it with the first block, and the read-ahead before that block must find it too.
    std::vector<float> PlayStretched(PlayListEntry* o, bool fed, int32_t position, uint32_t mode, int blocks,
                                     int32_t frames, int changeAt,
                                     const std::function<void(int)>& between = nullptr) {
        IAudioEffect* stretch = TempoPitchOf(o, 1.25f, 0.0f);
        o->ple_TempEndZeit = 0;
        PlayUnit& u = StartPlay(position, frames, true, mode);
        std::vector<float> heard = PlayBlocks(
            u, fed, blocks,
            [&](int b) {
                if (b == changeAt && stretch) {
                    stretch->SetParameterValueById(TP_TEMPO, 0.8f, true, false);
                    stretch->SetParameterValueById(TP_PITCH, 3.0f, true, false);
                }
            },
            between);
        EndPlay(u);
        return heard;
    }
    // Whether block b of what was heard in blocks of `frames` frames is not silent.
    static bool Loud(const std::vector<float>& heard, int b, int32_t frames) {
        float peak = 0.0f;
        for (int32_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(heard[static_cast<size_t>(b * frames + i)]));
        return peak > 1e-3f;
    }
};

} // namespace unioutptest
