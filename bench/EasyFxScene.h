// The effect page benchmarks' arrangement: one track, 1920 x 1080, with a ten-second picture of
// that size on it; the program-wide listeners set and the arrangement current while it lives.
#pragma once

#include "BenchFolder.h"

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
#include "video/PhotoProjects.h"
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

// The scene's picture object on a real 720 x 576 picture file ImageMagick makes for the run (the
// benchmark's name names its folder and its failures); the scene's own source again afterwards.
struct ScenePicture {
    Scene& scene;
    ProjektInfo* picture = nullptr;

    ScenePicture(Scene& s, const char* bench) : scene(s) {
        const std::string folder = benchsupport::MakeTempFolder(bench, "/tmp/movanto_bench_picture.XXXXXX");
        const std::string path = folder + "/picture.bmp";
        const std::string make =
            "convert -size 720x576 gradient:navy-orange -swirl 90 -type TrueColor 'BMP3:" + path + "'";
        if (std::system(make.c_str()) != 0)
            benchsupport::Fail(bench, "ImageMagick made no picture");
        picture = CreateBMPProject(path.c_str(), scene.arrangement, 0);
        if (!picture)
            benchsupport::Fail(bench, "the picture does not load");
        SIZE size{0, 0};
        GetBMPProjectSourceSize(&size, picture);
        // In use by the object: the undo step's clean-up of unused sources leaves it.
        if (SampleInfo* media = CountedListFirst<SampleInfo>(picture->pi_SampleInfoList))
            ++media->si_Users;
        scene.object->ple_PI = picture;
        scene.object->ple_OrigSize[0] = size.cx, scene.object->ple_OrigSize[1] = size.cy;
    }
    ~ScenePicture() {
        scene.object->ple_PI = &scene.source;
        if (SampleInfo* media = CountedListFirst<SampleInfo>(picture->pi_SampleInfoList))
            --media->si_Users;
        DeleteProjekt(picture);
    }
    ScenePicture(const ScenePicture&) = delete;
    ScenePicture& operator=(const ScenePicture&) = delete;
};
