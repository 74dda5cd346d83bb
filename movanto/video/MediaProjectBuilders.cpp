/*
 * Builds project records for still pictures and video files and hands both build functions to the
 * project loader as one table of function pointers. Each function returns null after a failed
 * read, and the video path copies what the opened stream reports about itself into the new
 * project. RegisterMediaProjectBuilders has to run before the loader can reach either function
 * through that table.
 */
#include "video/MediaProjectBuilders.h"

#include "core/Logger.h"
#include "frames/PreviewGeometry.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoaderSeam.h"
#include "video/PhotoProjects.h"
#include "video/SampleReaders.h"
#include "video/ThumbnailVideoSource.h"

#include <dshow.h>

ProjektInfo* LoadPictureProjekt(const char* path, ProjektInfo* parent, DWORD pictureFlags) {
    // Only the low three flag bits are passed on; higher bits in pictureFlags are dropped here.
    ProjektInfo* p = CreateBMPProject(path, parent, pictureFlags & 7u);
    if (!p)
        TraceLog("%s(%d) LoadPictureProjekt ERROR '%s' could not be read as a picture\n", __FILE__, __LINE__,
                 path ? path : "");
    return p;
}

ProjektInfo* LoadVideoProjekt(const char* path, ProjektInfo* parent, const DWORD info[4], int32_t streamSelector,
                              std::string* scratch) {
    // An empty path or a missing information record ends the call without a log line, unlike the
    // failures further down.
    if (!path || !*path || !info)
        return nullptr;
    const GUID module = ModuleIdFromWords(info);
    if (IsEqualGUID(module, GUID_NULL)) {
        TraceLog("%s(%d) LoadVideoProjekt ERROR no import module named for '%s'\n", __FILE__, __LINE__, path);
        return nullptr;
    }
    if (streamSelector > 0)
        TraceLog("%s(%d) LoadVideoProjekt WARNING stream %d of '%s' asked; the first video stream is read\n",
                 __FILE__, __LINE__, int(streamSelector), path);
    std::string reason;
    ProjektInfo* p = CreateSampleForFile(path, parent, module, -1, false, &reason);
    if (!p) {
        TraceLog("%s(%d) LoadVideoProjekt ERROR the import module's reader did not open '%s'\n", __FILE__,
                 __LINE__, path);
        // The reason is appended, not assigned, so text the caller already gathered in scratch
        // stays.
        if (scratch && !reason.empty())
            *scratch += reason;
        return nullptr;
    }
    VideoStreamInfo stream{};
    // The structure states its own size before the reader is asked to fill it. If the reader is
    // absent or the query fails, the project is still returned, with the size and rates it already
    // had.
    stream.vsi_Size = sizeof stream;
    if (p->pi_VideoReader && SUCCEEDED(p->pi_VideoReader->GetStreamInfo(&stream))) {
        // The source rectangle gives the picture size only when the reader marks it valid;
        // otherwise the target rectangle does.
        const RECT& r = (stream.vsi_ValidMask & VSI_VALID_SOURCE) ? stream.vsi_Source : stream.vsi_Target;
        p->pi_Res[0] = r.right - r.left;
        p->pi_Res[1] = r.bottom - r.top;
        // A rate that is unmarked, zero or negative leaves the project's earlier value alone.
        if ((stream.vsi_ValidMask & VSI_VALID_FRAME_RATE) && stream.vsi_FrameRate > 0)
            p->pi_FrameRate = stream.vsi_FrameRate;
        if ((stream.vsi_ValidMask & VSI_VALID_ASPECT_RATIO) && stream.vsi_AspectRatio > 0)
            p->pi_AspectRatio = stream.vsi_AspectRatio;
        // A reader that gives no aspect (DV in AVI keeps it in its frames) leaves the standard
        // frame sizes their television aspect; any other size is taken as square pixels.
        else if (p->pi_Res[0] > 0 && p->pi_Res[1] > 0 &&
                 !LookupStandardFrameAspect(p->pi_Res[0], p->pi_Res[1], &p->pi_AspectRatio))
            p->pi_AspectRatio = double(p->pi_Res[0]) / p->pi_Res[1];
    }
    return p;
}

void RegisterMediaProjectBuilders() {
    // The table is static because its address is handed over and has to outlive this call; it is
    // filled once, on the first call.
    static const MediaBuilderServices builders = [] {
        MediaBuilderServices s;
        s.loadPicture = &LoadPictureProjekt;
        s.loadVideo = &LoadVideoProjekt;
        return s;
    }();
    SetMediaBuilderServices(&builders);
}
