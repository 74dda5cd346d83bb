// The effect page benchmarks' arrangement: one track, 1920 x 1080, with a ten-second picture of
// that size on it; the program-wide listeners set and the arrangement current while it lives.
#pragma once

#include "core/ProgramListeners.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/SizePositionGeometry.h"
#include "frames/MediaSubtypes.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"

struct Scene {
    CGeneralProgramListenerAccu accu;
    ProjektInfo* arrangement = nullptr;
    SampleInfo kind{};
    ProjektInfo source{};
    PlayListEntry* object = nullptr;

    Scene() {
        RegisterSizePositionGeometry();
        SetProgramListenerAccu(&accu);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = 48000 * 20;
        d.pd_FileName = "Film.OVQ";
        arrangement = NewProjekt(&d, NP_NO_MASTER);
        arrangement->pi_Res[0] = 1920, arrangement->pi_Res[1] = 1080;
        arrangement->pi_AspectRatio = 16.0 / 9.0;
        SetCurrentArrangement(arrangement);
        object = CreatePlayListEntry("bench", __LINE__, 0);
        kind.si_Flags = SI_PICTURE;
        source.pi_Type = PI_TYPE_WAVE;
        source.pi_Res[0] = 1920, source.pi_Res[1] = 1080;
        source.pi_AspectRatio = 16.0 / 9.0;
        object->ple_Sample = &kind;
        object->ple_PI = &source;
        object->ple_OrigSize[0] = 1920, object->ple_OrigSize[1] = 1080;
        object->ple_StartZeit = 0;
        object->ple_EndZeit = object->ple_TempEndZeit = 48000 * 10;
        object->ple_EndSample = object->ple_EndZeit;
        object->ple_ID = 1;
        SetObjectEffectDefaults(object);
        SampleInfo* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
        ListAddTail(&track->si_PlayListEntryList.list, &object->ple_Node, &track->si_PlayListEntryList.count,
                    0);
    }
    ~Scene() {
        FreeAllObjectCurves(object);
        object->ple_Sample = nullptr;
        object->ple_PI = nullptr;
        SetCurrentArrangement(nullptr);
        DeleteProjekt(arrangement);
        SetProgramListenerAccu(nullptr);
    }
};

// A page's preview frame as the program's preview draws it: the engine's picture of the
// arrangement at the position, at the given size, from the global frame pool.
inline void RenderPreviewFrame(ProjektInfo* arrangement, int32_t position, SIZE size) {
    VideoFrameRequest request{};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, size, -1.0, 0);
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return;
    if (IWOXVideoFrame* frame = GetVideoFrameFromVIP(arrangement, position, &request, 0, allocator, nullptr))
        frame->Release();
    allocator->Release();
}
