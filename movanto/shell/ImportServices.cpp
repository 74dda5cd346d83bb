#include "shell/ImportServices.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ReaderAspect.h"
#include "Formate/import/VideoSound.h"
#include "Formate/import/vids_avi.h"
#include "frames/SourceGeometryHooks.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "Formate/import/ImportInterfaces.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineFrames.h"
#include "video/VideoFrameAllocator.h"
#include "frames/DeInterlacer.h"
#include "model/EffectPointsServices.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ProjectFinding.h"
#include "model/RequesterServices.h"
#include "project/MediaTypeDetection.h"
#include "video/ThumbnailVideoSource.h"

#include <dshow.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

IWOXVideoFrame* NewPoolAlphaFrame(int32_t width, int32_t height, const char* sourceFile, int sourceLine) {
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return nullptr;
    VideoFrameRequest request = {};
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{width, height}, -1.0, 0);
    IWOXVideoFrame* frame = nullptr;
    if (FAILED(allocator->AllocVideoFrame(&frame, &request, AVF_ALPHA, sourceFile, sourceLine)))
        frame = nullptr;
    allocator->Release();
    return frame;
}

IWOXVideoFrame* DuplicateIntoPool(IWOXVideoFrame* frame, double aspect, const char* sourceFile,
                                  int sourceLine) {
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return nullptr;
    IWOXVideoFrame* copy = DuplicateVideoFrame(frame, allocator, sourceFile, sourceLine, aspect);
    allocator->Release();
    return copy;
}

// The engine's entries fetch through the reader a media file keeps.
IUnknown* SourceReaderOf(const ProjektInfo* source) {
    if (!source || !source->pi_VideoReader)
        return nullptr;
    source->pi_VideoReader->AddRef();
    return source->pi_VideoReader;
}

// The media thumbnails ask the file's import type through the import controller.
int32_t ThumbnailImportType(const char* path) {
    return GetIFITypeOfFile(path, __FILE__, __LINE__);
}

int (*g_extractBefore)(const char*, ProjektInfo*, ProjektInfo**) = nullptr; // set at start-up

// A video's sound: a file of sound alone as the project files read it, else the video's sound
// track written once into a WAVE file of the HD folder (a free name: camcorders name the clips
// of every card alike) and opened as a wave project.
int ExtractSoundOfFile(const char* videoPath, ProjektInfo* arrangement, ProjektInfo** out) {
    if (g_extractBefore && g_extractBefore(videoPath, arrangement, out) == 0 && out && *out)
        return 0;
    if (!out)
        return 2;
    *out = nullptr;
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 0;
    // The sound written for an earlier clip of the same file, at the same rate.
    for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList) : nullptr; p;
         p = modelwalk::NextProjekt(p))
        if (p->pi_Type == PI_TYPE_WAVE && (p->pi_Flags & PI_FLAG_AUDIO_OF_VIDEO) &&
            (!rate || p->pi_Periods == rate) && strcasecmp(p->pi_SourceFileName, videoPath) == 0) {
            *out = p;
            return 0;
        }
    char base[MAX_PATH] = {};
    if (!AudioProjectNameForMedia(base, videoPath))
        return 2;
    char target[MAX_PATH] = {};
    struct stat taken {};
    for (int n = 0; n < 100; ++n) {
        const int written = n == 0 ? std::snprintf(target, sizeof target, "%s.WAV", base)
                                   : std::snprintf(target, sizeof target, "%s_%02d.WAV", base, n);
        if (written <= 0 || written >= int(sizeof target))
            return 2;
        if (::stat(target, &taken) != 0)
            break;
        target[0] = '\0';
    }
    if (!target[0] || !WriteVideoSoundWave(videoPath, target, rate))
        return 2;
    *out = ImportLoadProjektByType(target, 0, 0x20, 0);
    if (!*out) {
        std::remove(target);
        return 2;
    }
    // The sound is the video's: found again for the next clip of the same file.
    std::snprintf((*out)->pi_SourceFileName, sizeof(*out)->pi_SourceFileName, "%s", videoPath);
    // A saved movie names the written file: a preview name would name nothing when it is opened
    // again, and the clip would lose its sound.
    const char* slash = std::strrchr(target, '/');
    std::snprintf((*out)->pi_FileName, sizeof(*out)->pi_FileName, "%s", slash ? slash + 1 : target);
    return 0;
}

} // namespace

void RegisterImportServices() {
    VideoSourceServices sources;
    sources.videoStandard = &GetDefaultVideoStandard;
    sources.currentArrangement = &GetCurrentArrangement;
    SetVideoSourceServices(&sources);

    FrameFetchServices frames;
    frames.newAlphaFrame = &NewPoolAlphaFrame;
    frames.duplicate = &DuplicateIntoPool;
    SetFrameFetchServices(&frames);

    AddProjektFreedHook(&FreeProjektReader);
    SetVideoSourceReaderLookup(&SourceReaderOf);

    // The source geometry of the frames asks a project's reader for its aspect ratio and rate.
    SetReaderAspectRatioQuery(&GetProjektReaderAspectRatio);
    SetReaderFrameRateQuery(&GetProjektReaderFrameRate);

    // Video frames of media thumbnails through the readers; the deinterlacer asks whether an
    // export runs (the TV recorder's live display is not there yet).
    RegisterThumbnailVideoSource(&ThumbnailImportType, nullptr);
    static const DeinterlaceServices deinterlace{&IsExportModeActive, nullptr};
    SetDeinterlaceServices(&deinterlace);

    // The sound of a placed video comes through its import module's reader.
    TModelFileServices files = ModelFileServices();
    if (files.extractAudioOfVideo != &ExtractSoundOfFile) {
        g_extractBefore = files.extractAudioOfVideo;
        files.extractAudioOfVideo = &ExtractSoundOfFile;
        SetModelFileServices(&files);
    }
}
