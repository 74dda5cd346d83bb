/*
 * Works out a picture ratio or frame rate from a reader's VideoStreamInfo, using only fields whose
 * bit is set in vsi_ValidMask. The project form goes through the reader form to
 * GetStreamAspectRatio.
 */
#include "Formate/import/ReaderAspect.h"

#include "frames/PreviewGeometry.h"
#include "model/records/ProjektInfo.h"

namespace {

bool QueryStreamInfo(IWOXVideoStream* reader, VideoStreamInfo* info) {
    if (!reader)
        return false;
    *info = {};
    // Set after the zeroing, which leaves the valid mask empty: fields the reader does not fill
    // count as not given.
    info->vsi_Size = VIDEO_STREAM_INFO_SIZE;
    return SUCCEEDED(reader->GetStreamInfo(info));
}

} // namespace

double GetStreamAspectRatio(const VideoStreamInfo& info) {
    if (info.vsi_ValidMask & VSI_VALID_ASPECT_RATIO)
        return info.vsi_AspectRatio;
    const RECT* rect = nullptr;
    if (info.vsi_ValidMask & VSI_VALID_TARGET)
        rect = &info.vsi_Target;
    else if (info.vsi_ValidMask & VSI_VALID_SOURCE)
        rect = &info.vsi_Source;
    if (!rect)
        return -1.0;
    // Rectangles of outside readers are not trusted to be small.
    const int64_t width = int64_t(rect->right) - rect->left;
    // Widened before subtracting: bottom 2147483647 and top -1 would overflow a LONG.
    const int64_t height = int64_t(rect->bottom) - rect->top;
    if (width <= 0 || height <= 0)
        return -1.0;
    double aspect = 0.0;
    // The lookup takes LONGs, so larger sizes go straight to the division below.
    if (width <= INT32_MAX && height <= INT32_MAX && LookupStandardFrameAspect(LONG(width), LONG(height), &aspect))
        return aspect;
    return double(width) / double(height);
}

double GetReaderAspectRatio(IWOXVideoStream* reader) {
    VideoStreamInfo info;
    if (!QueryStreamInfo(reader, &info))
        return -1.0;
    return GetStreamAspectRatio(info);
}

double GetProjektReaderAspectRatio(ProjektInfo* project) {
    return project ? GetReaderAspectRatio(project->pi_VideoReader) : -1.0;
}

double GetProjektReaderFrameRate(ProjektInfo* project) {
    VideoStreamInfo info;
    if (!project || !QueryStreamInfo(project->pi_VideoReader, &info))
        return 0.0;
    // A stated rate of 0 or less counts as none.
    return (info.vsi_ValidMask & VSI_VALID_FRAME_RATE) && info.vsi_FrameRate > 0.0 ? info.vsi_FrameRate : 0.0;
}
