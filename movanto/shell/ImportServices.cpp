#include "shell/ImportServices.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ReaderAspect.h"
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
#include "project/MediaTypeDetection.h"
#include "video/ThumbnailVideoSource.h"

#include <dshow.h>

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

IWOXVideoFrame* DuplicateIntoPool(IWOXVideoFrame* frame, double aspect, const char* sourceFile, int sourceLine) {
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
}
