// Preview sizes, media sizes and aspect ratios.
#include "video/ObjectSizes.h"

#include "Formate/import/ImportInterfaces.h"
#include "RuViCore/NumericHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/JpxEngine.h"
#include "video/ObjectRects.h"
#include "video/PhotoProjects.h"
#include "video/PixelRects.h"
#include "video/SampleGeometry.h"
#include "video/VideoModeInterfaces.h"
#include "video/VideoOutput.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

std::atomic<int32_t> g_realtimePrecision{0};
// Stored with release and loaded with acquire, so what the registering thread wrote before the
// store is visible to the thread that calls the query. The precision above needs no such order: it
// is a lone number and publishes no other data.
std::atomic<TPreviewMonitorQuery> g_monitorQuery{nullptr};

bool IsEmpty(SIZE s) {
    return s.cx <= 0 || s.cy <= 0;
}

// 0 for a null object or one without a sample, so callers can test kind bits without null checks
// of their own.
uint32_t SampleKind(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

uint32_t Turn(const PlayListEntry* object) {
    return object ? object->ple_FXFlags & PLE_FX_ROTATION_MASK : 0;
}

// The public answers below, for the calls from this file (which the compiler may then inline).
bool AspectKnown(double aspect) {
    return aspect >= 0.1 && aspect <= 10.0; // NaN fails both
}

// Width of one pixel relative to its height: the display aspect over the ratio of the pixel
// counts. 720 x 576 shown at 4:3 gives 1.3333 / 1.25 = 1.0667. An empty size or an unknown aspect
// counts as square pixels, so the result is above 0 and callers may divide by it.
double PixelAspectOf(SIZE size, double displayAspect) {
    if (IsEmpty(size) || !AspectKnown(displayAspect))
        return 1.0;
    const double p = displayAspect / (double(size.cx) / double(size.cy));
    // Rounding noise is snapped to exactly 1.0, because DisplayAspectForSize compares with == and
    // GetSquarePixelSize must leave such a size alone.
    return std::fabs(p - 1.0) < 1e-6 ? 1.0 : p;
}

// Titles are asked for their bitmap size on each call and bypass ple_OrigSize. (0, 0) means that
// the size could not be measured; callers have to expect it.
SIZE MediaSizeOf(PlayListEntry* object) {
    if (SampleKind(object) & SI_TITLE)
        return GetPLEPictureSize(object);
    // The measured size once it is there (EnsurePLEOriginalSize has nothing to do then).
    if (!object || ((object->ple_OrigSize[0] == 0 || object->ple_OrigSize[1] == 0) && !EnsurePLEOriginalSize(object)))
        return SIZE{0, 0};
    return SIZE{object->ple_OrigSize[0], object->ple_OrigSize[1]};
}

// GetPLEOriginalSize, for the calls from this file.
SIZE OriginalSizeOf(PlayListEntry* object) {
    if (!object)
        return SIZE{0, 0};
    // The resolution of the source comes first and the title bitmap last; an object of another
    // kind has no original size and gets (0, 0).
    const uint32_t kinds = SampleKind(object);
    ProjektInfo* source = object->ple_PI;
    // Only a picture source that is not also video is filled in here. The write goes to the
    // source, not the object, so later queries through that source find it. If measuring fails,
    // zeros are stored, the test below rejects them and the next call tries again.
    if ((kinds & SI_PICTURE) && !(kinds & SI_VIDEO) && source &&
        (source->pi_Res[0] <= 0 || source->pi_Res[1] <= 0)) {
        const SIZE media = MediaSizeOf(object);
        source->pi_Res[0] = media.cx;
        source->pi_Res[1] = media.cy;
    }
    if ((kinds & (SI_VIDEO | SI_PICTURE)) && source && source->pi_Res[0] > 0 && source->pi_Res[1] > 0)
        return SIZE{source->pi_Res[0], source->pi_Res[1]};
    if (kinds & SI_TITLE)
        return GetPLEPictureSize(object);
    return SIZE{0, 0};
}

double TurnAspect(double aspect, uint32_t turn) {
    // Bit 0 tells whether the sides change places: turns 0 and 2 keep 16:9 at 1.7778, turns 1 and
    // 3 make it 0.5625.
    if (!(turn & 1))
        return aspect;
    // Avoids a division by zero; 1e6 lies outside 0.1 .. 10, so IsAspectKnown still rejects the
    // result.
    if (std::fabs(aspect) < 1e-6)
        return 1e6;
    return 1.0 / aspect;
}

// The size is expected as already turned, while the pixel aspect comes from the unturned media and
// has to be turned to match. Media of 720 x 576 at 4:3 with a quarter turn: 1.0667 becomes 0.9375,
// times 576 / 720 = 0.8 gives 0.75, which is 3:4.
double DisplayAspectForSize(PlayListEntry* object, SIZE size) {
    if (!object || IsEmpty(size))
        return 0.0;
    const double r = double(size.cx) / double(size.cy);
    const double p = PixelAspectOf(MediaSizeOf(object), GetPLEAspectRatio(object));
    if (p == 1.0)
        return r;
    return TurnAspect(p, Turn(object)) * r;
}

} // namespace

void SetRealtimePrecision(int32_t value) {
    g_realtimePrecision.store(value, std::memory_order_relaxed);
}

int32_t GetRealtimePrecision() {
    return g_realtimePrecision.load(std::memory_order_relaxed);
}

bool IsEvenReductionFactor(int factor) {
    // Factor 1 is odd and so means no reduction; refusing 0 also protects the divisions in
    // CalcPreviewFrameSize.
    return factor != 0 && factor % 2 == 0;
}

int GetPreviewReduction() {
    // The higher bits are ignored and other low values give 1: 0x14 reduces by 4, while 3 or 5
    // does not reduce.
    const int low = GetRealtimePrecision() & 0xF;
    return low == 2 || low == 4 || low == 8 ? low : 1;
}

void SetPreviewMonitorQuery(TPreviewMonitorQuery query) {
    g_monitorQuery.store(query, std::memory_order_release);
}

void GetPreviewTargetRect(RECT* out, uint32_t flags) {
    if (!out)
        return;
    *out = RECT{0, 0, 0, 0};
    TPreviewMonitorQuery query = g_monitorQuery.load(std::memory_order_acquire);
    RECT monitor{0, 0, 0, 0}, fullScreen{0, 0, 0, 0};
    if (!query || !query(&monitor, &fullScreen))
        return;
    *out = monitor;
    // An empty full screen rectangle leaves the monitor rectangle in place.
    if ((flags & PREVIEW_TARGET_MONITOR) && fullScreen.right > fullScreen.left) {
        *out = fullScreen;
        // A wider screen is replaced as a whole, position included: 2560 x 1440 at x = 1920
        // becomes 1920 x 1080 at the origin. CalcPreviewFrameSize uses just the width and height
        // of what it fits, so the lost position does not matter there.
        if (fullScreen.right - fullScreen.left > 1920)
            *out = RECT{0, 0, 1920, 1080};
    }
}

uint32_t GetPreviewSizeFlags(const ProjektInfo*, IUnknown* device) {
    // The device for the query: the given one, or the active display mode held for this call.
    IUnknown* active = nullptr;
    // Only a mode fetched here is owned and released below; a device passed in stays the caller's.
    if (!device && SUCCEEDED(GetActiveVideoMode(&active)))
        device = active;
    uint32_t flags = 0;
    void* p = nullptr;
    if (device && SUCCEEDED(device->QueryInterface(IID_IWOXVideoModeInfo, &p)) && p) {
        auto* info = static_cast<IWOXVideoModeInfo*>(p);
        VideoModeCapabilities caps{};
        caps.vmc_Size = sizeof caps;
        if (SUCCEEDED(info->GetCapabilities(&caps))) {
            if (!(caps.vmc_Flags & VMC_SCALES_ITSELF))
                flags |= PREVIEW_SIZE_FIT;
            if (caps.vmc_Flags & VMC_WANTS_MULTIPLE4)
                flags |= PREVIEW_SIZE_MULTIPLE4;
        }
        info->Release();
    }
    if (active)
        active->Release();
    // Fitting already determines the size, so reduction is offered only without it. Bit 0 of the
    // precision switches reduction off: 4 sets the flag, 5 does not.
    if (!(flags & PREVIEW_SIZE_FIT) && !(GetRealtimePrecision() & 1))
        flags |= PREVIEW_SIZE_REDUCE;
    return flags;
}

void CalcPreviewFrameSize(SIZE* out, SIZE size, const RECT& target, int factor, uint32_t flags) {
    if (!out)
        return;
    // An empty size is passed on as it is; otherwise the steps below would turn (0, 0) into a
    // small but valid frame.
    if (IsEmpty(size)) {
        *out = size;
        return;
    }
    if (flags & PREVIEW_SIZE_FIT) {
        RECT fit;
        FitRectToAspect(&fit, target, double(size.cx) / double(size.cy), 0);
        // Without a video monitor the target is empty and the size stays unfitted.
        if (fit.right > fit.left && fit.bottom > fit.top)
            size = SIZE{fit.right - fit.left, fit.bottom - fit.top};
    } else if ((flags & PREVIEW_SIZE_REDUCE) && IsEvenReductionFactor(factor)) {
        // Both sides must survive the integer division: 1920 x 1080 by 4 gives 480 x 270, but 6 x
        // 1000 by 8 stays whole because its width would be 0.
        if (size.cx / factor > 0 && size.cy / factor > 0)
            size = SIZE{size.cx / factor, size.cy / factor};
    }
    if (flags & PREVIEW_SIZE_MULTIPLE4) {
        // Rounded down, but to no less than 4: 270 becomes 268 and 3 becomes 4. This comes last so
        // that it also holds for fitted and reduced sizes.
        size.cx = std::max<LONG>(size.cx - size.cx % 4, 4);
        size.cy = std::max<LONG>(size.cy - size.cy % 4, 4);
    }
    if (IsEmpty(size))
        size = SIZE{1, 1};
    *out = size;
}

void GetPreviewFrameSize(SIZE* out, SIZE size, uint32_t flags) {
    RECT target;
    GetPreviewTargetRect(&target, flags);
    CalcPreviewFrameSize(out, size, target, GetPreviewReduction(), flags);
}

void GetPIPreviewSizeWithFlags(SIZE* out, const ProjektInfo* project, uint32_t flags) {
    if (!out)
        return;
    if (!project) {
        *out = SIZE{0, 0};
        return;
    }
    GetPreviewFrameSize(out, SIZE{project->pi_Res[0], project->pi_Res[1]}, flags);
}

void GetPIPreviewSize(SIZE* out, const ProjektInfo* project) {
    GetPIPreviewSizeWithFlags(out, project, GetPreviewSizeFlags(project));
}

void GetPIPreviewSizeForMode(SIZE* out, const ProjektInfo* project, IUnknown* device) {
    if (!out)
        return;
    if (!project || !device) {
        *out = SIZE{0, 0};
        return;
    }
    GetPIPreviewSizeWithFlags(out, project, GetPreviewSizeFlags(project, device));
}

void GetLargestPreviewSize(SIZE* out) {
    if (out)
        *out = SIZE{1920, 1080};
}

bool IsAspectKnown(double aspect) {
    return AspectKnown(aspect);
}

// Allows for one pixel of rounding on each side. 1920 x 1080 accepts 1919 / 1081 = 1.7752 up to
// 1921 / 1079 = 1.7804, both bounds excluded, so 16:9 passes. Height -1 is refused and height 1
// has no real upper bound, since either would divide by zero.
bool IsAspectOfSize(int32_t width, int32_t height, double aspect) {
    if (height == -1)
        return false;
    const double low = (double(width) - 1.0) / (double(height) + 1.0);
    const double high = height == 1 ? DBL_MAX : (double(width) + 1.0) / (double(height) - 1.0);
    return low < aspect && aspect < high;
}

bool AreSizesSameAspect(int32_t w1, int32_t h1, int32_t w2, int32_t h2) {
    // Tested first, so equal sizes match even with a height of -1, which the interval test
    // refuses.
    if (w1 == w2 && h1 == h2)
        return true;
    if (h1 == -1 || h2 == -1)
        return false;
    auto low = [](double w, double h) { return (w - 1.0) / (h + 1.0); };
    auto high = [](double w, double h) { return h == 1.0 ? DBL_MAX : (w + 1.0) / (h - 1.0); };
    return low(w1, h1) < high(w2, h2) && low(w2, h2) < high(w1, h1);
}

double CalcPixelAspect(SIZE size, double displayAspect) {
    return PixelAspectOf(size, displayAspect);
}

// Stretches one side and never shrinks the other, so no pixels are lost. 720 x 576 at 16:9 has p =
// 1.4222 and becomes 1024 x 576; 720 x 480 at 4:3 has p = 0.8889 and becomes 720 x 540.
void GetSquarePixelSize(SIZE* out, SIZE size, double displayAspect) {
    if (!out)
        return;
    const double p = PixelAspectOf(size, displayAspect);
    *out = size;
    if (p > 1.0)
        out->cx = RoundHalfToInt(p * size.cx);
    else if (p < 1.0)
        out->cy = RoundHalfToInt(size.cy / p);
}

double RotateAspect(double aspect, uint32_t turn) {
    return TurnAspect(aspect, turn);
}

SIZE GetPLEPictureSize(PlayListEntry* object) {
    SIZE size{0, 0};
    if (!(SampleKind(object) & (SI_PICTURE | SI_TITLE)) || !GetPLEBitmapSize(&size, object, 0, true))
        return SIZE{0, 0};
    return size;
}

void CalcPIVideoSize(SIZE* out, ProjektInfo* project) {
    if (!out)
        return;
    *out = SIZE{0, 0};
    if (!project)
        return;
    const uint32_t kinds = GetWaveProjektFlags(project);
    if ((kinds & SI_VIDEO) && project->pi_VideoReader) {
        VideoStreamInfo info;
        std::memset(&info, 0, sizeof info);
        info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        // Anything but S_OK, other success codes included, leaves the (0, 0) set above.
        if (project->pi_VideoReader->GetStreamInfo(&info) != S_OK)
            return;
        // The target rectangle wins when both are valid; with neither the size stays (0, 0).
        if (info.vsi_ValidMask & VSI_VALID_TARGET)
            *out = SIZE{info.vsi_Target.right - info.vsi_Target.left,
                        info.vsi_Target.bottom - info.vsi_Target.top};
        else if (info.vsi_ValidMask & VSI_VALID_SOURCE)
            *out = SIZE{info.vsi_Source.right - info.vsi_Source.left,
                        info.vsi_Source.bottom - info.vsi_Source.top};
    } else if (kinds & SI_PICTURE) {
        SIZE size{0, 0};
        if (GetBMPProjectSourceSize(&size, project))
            *out = size;
    }
}

void GetSampleVideoSize(SIZE* out, ProjektInfo* project) {
    if (!out)
        return;
    // Projects of other types carry their own resolution. A wave project, or null, goes to
    // CalcPIVideoSize, which asks the reader or the picture.
    if (project && project->pi_Type != PI_TYPE_WAVE)
        *out = SIZE{project->pi_Res[0], project->pi_Res[1]};
    else
        CalcPIVideoSize(out, project);
}

// Measures once and keeps the result in the object. True means that nothing is left to measure,
// not that there is a size: an object that is neither video nor picture returns true with its
// fields untouched. On failure nothing is stored, so the next call measures again.
bool EnsurePLEOriginalSize(PlayListEntry* object) {
    if (!object)
        return false;
    if (object->ple_OrigSize[0] != 0 && object->ple_OrigSize[1] != 0)
        return true;
    if (!(SampleKind(object) & (SI_VIDEO | SI_PICTURE)))
        return true;
    SIZE size;
    GetSampleVideoSize(&size, object->ple_PI);
    if (IsEmpty(size))
        return false;
    // A picture that the JPEG 2000 engine handles has the size the engine renders it at.
    if (CJPXSession* session = GetObjectJPXSession(object)) {
        int32_t rendered[2] = {0, 0};
        if (SUCCEEDED(GetJpxObjectSize(object, rendered)) && rendered[0] > 0 && rendered[1] > 0)
            size = SIZE{rendered[0], rendered[1]};
        session->Release();
    }
    object->ple_OrigSize[0] = size.cx;
    object->ple_OrigSize[1] = size.cy;
    return true;
}

void GetPLEMediaSize(SIZE* out, PlayListEntry* object) {
    if (out)
        *out = MediaSizeOf(object);
}

void GetPLEOriginalSize(SIZE* out, PlayListEntry* object) {
    if (out)
        *out = OriginalSizeOf(object);
}

double CalcDisplayAspectForSize(PlayListEntry* object, SIZE size) {
    return DisplayAspectForSize(object, size);
}

namespace {

// Lays the object out at its turned original size and takes the aspect of the resulting rectangle;
// its position plays no part. An empty rectangle gives 0.0, which IsAspectKnown rejects.
double DisplayAspect(PlayListEntry* object, const RECT* cropOn) {
    if (!object)
        return 0.0;
    const SIZE target = SwapSizeForRotation(OriginalSizeOf(object), Turn(object));
    const uint32_t mode = object->ple_FXFlags & ~PLE_FX_CROP_PICTURE;
    RECT r;
    if (cropOn)
        GetPLEOutputRectWithCrop(&r, object, mode, target, *cropOn);
    else
        GetPLEOutputRect(&r, object, mode, target, 0);
    return DisplayAspectForSize(object, SIZE{r.right - r.left, r.bottom - r.top});
}

} // namespace

double GetPLEDisplayAspect(PlayListEntry* object) {
    return DisplayAspect(object, nullptr);
}

double GetPLEDisplayAspectWithCrop(PlayListEntry* object, const RECT& crop) {
    return DisplayAspect(object, &crop);
}

void SetPLEForceFit(PlayListEntry* object, bool on) {
    if (!object)
        return;
    if (on)
        object->ple_PlacementFlags |= PLE_PLACE_FORCE_FIT;
    else
        object->ple_PlacementFlags &= ~PLE_PLACE_FORCE_FIT;
}

namespace {

// The table's signature wants a const object, yet the query may fill ple_OrigSize and the source's
// pi_Res. Callers must not rely on the object staying unchanged.
SIZE FactOriginalSize(const PlayListEntry* object) {
    SIZE size;
    GetPLEOriginalSize(&size, const_cast<PlayListEntry*>(object));
    return size;
}

RECT FactOutputRect(const PlayListEntry* object, uint32_t fxFlags, SIZE target) {
    RECT r;
    GetPLEOutputRect(&r, const_cast<PlayListEntry*>(object), fxFlags, target, 0);
    return r;
}

const VideoEngineRenderFacts* CurrentFactsWith() {
    // Static because the table is registered by address and has to outlive the call.
    static VideoEngineRenderFacts facts{};
    facts.originalSize = FactOriginalSize;
    facts.outputRect = FactOutputRect;
    return &facts;
}

} // namespace

void RegisterObjectGeometryFacts() {
    SetVideoEngineRenderFacts(CurrentFactsWith());
}
