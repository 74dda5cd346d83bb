// The arrangement of the mix benchmarks: tracks of four objects each over one memory clip of
// 16-bit stereo noise (quadratic and cosine fades, a volume curve on every object), one 4096-frame
// buffer long, at 48 kHz.
#pragma once

#include "BenchArrangement.h"
#include "audio/samples/BlockIndex.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/Tracks.h"
#include "model/records/SampleInfo.h"

#include <cstdint>
#include <random>

namespace {

// Builds a ready-to-mix project in the constructor and takes it apart in the destructor. The clip
// is created and filled with noise first, then each track gets its objects placed back to back,
// all reading the one shared sample at different offsets. Offset ties the parts together: an
// object's sample range and its curve points both start from it. The project's length and rate are
// set last.
constexpr int kTracks = 16;
constexpr int kObjects = 4;
constexpr int32_t kFrames = 4096;
constexpr int32_t kObjectFrames = kFrames / kObjects;
constexpr int32_t kClipFrames = 1 << 20; // room for 64 tracks' objects

struct MixArrangement : BenchArrangement {
    ProjektInfo* clip = nullptr;
    SampleInfo* source = nullptr;
    explicit MixArrangement(int tracks = kTracks) : BenchArrangement(tracks) {
        if (!project)
            return;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = "clip.RAP";
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = kClipFrames;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
        clip = NewProjekt(&d, NP_NO_SUBSAMPLES);
        source = clip ? CountedListFirst<SampleInfo>(clip->pi_SampleInfoList) : nullptr;
        // A failed step leaves project, clip or source null, and the destructor copes with a null
        // project or clip.
        if (!source)
            return;
        // The fixed seed repeats the same noise on every run, so timings compare like with like.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> value(-6000, 6000);
        for (auto* b = CountedListFirst<BlockEntry>(source->si_Blocks); b; b = CountedListNext(b))
            if (b->be_Memory)
                for (int32_t i = 0; i < b->be_ByteSize / 2; ++i)
                    static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(value(rng));
        int t = 0;
        for (SampleInfo* track = modelwalk::FirstTrack(project); track;
             track = modelwalk::NextTrack(track), ++t) {
            track->si_MixerBlock.tf_Volume = 20000;
            for (int k = 0; k < kObjects; ++k) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                if (!o)
                    return;
                // Object 3 covers frames 3072 to 4096, so the last one ends exactly at kFrames.
                const int32_t start = k * kObjectFrames;
                o->ple_StartZeit = start;
                o->ple_EndZeit = o->ple_TempEndZeit = start + kObjectFrames;
                o->ple_PI = clip;
                o->ple_Sample = LockSample(source);
                o->ple_StartSample = o->ple_OrigStartSample = Offset(t, k);
                o->ple_EndSample = o->ple_OrigEndSample = Offset(t, k) + kObjectFrames;
                // Each fade takes 256 of the 1024 frames, leaving the middle half at full level.
                o->ple_TempStartOffset = o->ple_TempEndOffset = kObjectFrames / 4;
                o->ple_FadeInCurve = 40;
                o->ple_FadeOutCurve = 70;
                o->ple_FadeFlags = k % 2 ? PLE_FADE_COSINE_OUT : 0;
                if (RubberCurve* c = CreateRubberCurveOnObject(o, 0)) {
                    // Curve points lie at clip positions, not arrangement times: track 0's object
                    // 1 has them at 3001, 3513 and 4025.
                    AppendRubberPoint(c, Offset(t, k), -10000, 0, -1.0);
                    AppendRubberPoint(c, Offset(t, k) + kObjectFrames / 2, 20000, 0, -1.0);
                    AppendRubberPoint(c, Offset(t, k) + kObjectFrames, 0, 0, -1.0);
                    SetRubberCurveActive(o, 0);
                }
                ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node,
                            &track->si_PlayListEntryList.count, 0);
            }
        }
        project->pi_Size = kFrames;
        project->pi_Periods = 48000;
        project->pi_MasterFX.mf_GainLeft = project->pi_MasterFX.mf_GainRight = 1.0f;
    }
    // Ranges never overlap, as the 3001 step exceeds 1024 frames. Track 63's object 3 starts at
    // 255 * 3001 = 765255 and ends at 766279, within kClipFrames.
    static int32_t Offset(int t, int k) { return (t * kObjects + k) * 3001; }
    ~MixArrangement() {
        // The project goes before the clip because its objects point into the clip.
        if (project)
            DeleteProjekt(project);
        project = nullptr;
        if (clip && IsOpenSampleProjekt(clip))
            DeleteProjekt(clip);
    }
};

} // namespace
