/*
 * Paints preview bitmaps through DrawDib and answers for a source's aspect ratio, frame rate and
 * thumbnail. The Get functions return the value cached in the ProjektInfo when it is usable and
 * otherwise call their Compute partner, which asks the reader hooks or works from the picture size
 * and caches what it finds. The settings are atomics, so the thumbnail copy reads height and width
 * once into locals and works with one pair throughout. PaintVideo holds a mutex while it marks and
 * draws a bitmap.
 */
#include "frames/PreviewGeometry.h"

#include "core/Logger.h"
#include "frames/SourceGeometryHooks.h"
#include "frames/bm_lpbi_scale.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <mutex>

namespace {

constexpr TMemoryType kVideoCache = 19;

std::atomic<DWORD> g_debugMarkFrames{0};
std::atomic<TVideoMonitorRectQuery> g_monitorRect{nullptr};
std::atomic<LONG> g_thumbnailHeight{72};
std::atomic<DWORD> g_thumbnailWidth{THUMBNAIL_AUTO_WIDTH};
// Serialises the paints with the other users of the bitmaps they draw.
std::mutex g_bitmapLock;

struct StandardAspect {
    LONG width, height;
    double aspect;
};
// These sizes count as 4:3 although their pixel counts say otherwise: 720 x 576 would give 1.25 by
// division. The match is exact, so 720 x 578 is not found.
constexpr StandardAspect kStandardAspects[] = {
    {720, 480, 4.0 / 3.0}, {720, 576, 4.0 / 3.0}, {360, 288, 4.0 / 3.0}, {352, 288, 4.0 / 3.0},
    {352, 240, 4.0 / 3.0}, {640, 576, 4.0 / 3.0}, {360, 576, 4.0 / 3.0},
};

// The first sample's flags stand for the whole project. An empty list gives 0, which is neither
// picture nor video.
uint32_t KindFlags(ProjektInfo* project) {
    const SampleInfo* first = CountedListFirst<SampleInfo>(project->pi_SampleInfoList);
    return first ? first->si_Flags : 0;
}

LONG RoundToLong(double v) {
    return static_cast<LONG>(std::lround(v));
}

} // namespace

void SetDebugMarkFrames(DWORD flags) {
    g_debugMarkFrames.store(flags);
}
DWORD GetDebugMarkFrames() {
    return g_debugMarkFrames.load();
}

void SetVideoMonitorRectQuery(TVideoMonitorRectQuery query) {
    g_monitorRect.store(query);
}

bool IsFullOutputRect(const RECT& rect) {
    TVideoMonitorRectQuery query = g_monitorRect.load();
    RECT output{};
    if (!query || !query(&output))
        return false;
    // Sizes are compared, not positions: a rectangle from (100, 50) to (820, 626) matches a 720 x
    // 576 output at the origin.
    return output.right - output.left == rect.right - rect.left &&
           output.bottom - output.top == rect.bottom - rect.top;
}

void DrawColoredBars(BITMAPINFOHEADER* header, BYTE* bits) {
    if (!header || !bits || header->biBitCount != 24 || header->biCompression != BI_RGB ||
        header->biWidth <= 0 || header->biHeight == 0)
        return;
    const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // A height of 480 gives 60, cut to 20 lines; 100 gives 12; below 8 nothing is drawn.
    const LONG lines = std::min<LONG>(height / 8, 20);
    for (LONG row = 0; row < lines; ++row)
        DrawHLine24(header, bits, 0, header->biWidth - 1, row, 0x00A5FF);
}

void PaintVideo(HDRAWDIB drawDib, HDC dc, const RECT& d, BITMAPINFOHEADER* header, BYTE* bits, const RECT& s,
                bool waitForVerticalBlank) {
    (void)waitForVerticalBlank;
    if (!drawDib || !dc)
        return;
    if (!header || !bits) {
        // The stock brush is borrowed, so it is not deleted, and the previous brush goes back into
        // the caller's device context.
        HGDIOBJ previous = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
        PatBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, PATCOPY);
        SelectObject(dc, previous);
        return;
    }
    // Taken before the bars because they are written into the caller's own pixels, and held until
    // the draw has read them. The grey fill above touches no bitmap and needs no lock.
    std::lock_guard<std::mutex> lock(g_bitmapLock);
    if ((GetDebugMarkFrames() & DEBUG_MARK_COLORED_BARS) && IsFullOutputRect(d))
        DrawColoredBars(header, bits);
    if (!DrawDibDraw(drawDib, dc, d.left, d.top, d.right - d.left, d.bottom - d.top, header, bits, s.left,
                     s.top, s.right - s.left, s.bottom - s.top, 0))
        TraceLog("%s(%ld): -  Help me! PaintVideo failed, dest rect: %ld,%ld,%ld,%ld, source rect: "
                 "%ld,%ld,%ld,%ld, GetLastError returned %ld\n",
                 __FILE__, int32_t(__LINE__), int32_t(d.left), int32_t(d.top), int32_t(d.right),
                 int32_t(d.bottom), int32_t(s.left), int32_t(s.top), int32_t(s.right), int32_t(s.bottom),
                 int32_t(GetLastError()));
}

bool LookupStandardFrameAspect(LONG width, LONG height, double* aspect) {
    for (const StandardAspect& row : kStandardAspects) {
        if (row.width == width && row.height == height) {
            if (aspect)
                *aspect = row.aspect;
            return true;
        }
    }
    return false;
}

double GetSampleAspectRatio(ProjektInfo* project) {
    if (!project)
        return 0.0;
    const double cached = project->pi_AspectRatio;
    // A ratio from 0.1 to 10 counts as cached. The -1 of a missing reader lies outside, so a wave
    // project asks again at the next call; other project types get the stored value as it is.
    if ((cached >= 0.1 && cached <= 10.0) || project->pi_Type != PI_TYPE_WAVE)
        return cached;
    return ComputeSampleAspectRatio(project);
}

double ComputeSampleAspectRatio(ProjektInfo* project) {
    if (!project)
        return 0.0;
    const uint32_t kind = KindFlags(project);
    // Tested before video, so a sample with both flags is judged by its pixel size.
    if (kind & SI_PICTURE) {
        const LONG width = project->pi_Res[0], height = project->pi_Res[1];
        if (width <= 0 || height <= 0)
            return 0.0;
        double aspect = 0.0;
        if (!LookupStandardFrameAspect(width, height, &aspect))
            aspect = double(width) / double(height);
        project->pi_AspectRatio = aspect;
        return aspect;
    }
    if (kind & SI_VIDEO) {
        project->pi_AspectRatio = QueryReaderAspectRatio(project);
        return project->pi_AspectRatio;
    }
    return 0.0;
}

double GetSampleFrameRate(ProjektInfo* project) {
    if (!project)
        return 0.0;
    if (project->pi_FrameRate != 0.0 || project->pi_Type != PI_TYPE_WAVE)
        return project->pi_FrameRate;
    return ComputeSampleFrameRate(project);
}

double ComputeSampleFrameRate(ProjektInfo* project) {
    if (!project || KindFlags(project) != SI_VIDEO)
        return 0.0;
    const double rate = QueryReaderFrameRate(project);
    // A rate of 0 is not stored, so the field keeps its value and a later call can ask the reader
    // again.
    if (rate > 0.0)
        project->pi_FrameRate = rate;
    return rate > 0.0 ? rate : 0.0;
}

void SetThumbnailCopySize(LONG height, DWORD width) {
    // A height of 0 or less falls back to 72. The width is stored unchecked; MakeThumbnailCopy
    // refuses an unusable one.
    g_thumbnailHeight.store(height > 0 ? height : 72);
    g_thumbnailWidth.store(width);
}

BITMAPINFOHEADER* MakeThumbnailCopy(BITMAPINFOHEADER* bitmap, COLORREF border) {
    if (!bitmap || bitmap->biWidth <= 0 || bitmap->biHeight == 0)
        return nullptr;
    LONG h = g_thumbnailHeight.load();
    const DWORD widthSetting = g_thumbnailWidth.load();
    LONG w = 0;
    if (widthSetting == THUMBNAIL_AUTO_WIDTH) {
        const LONG sourceHeight = bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight;
        // With height 72, a 720 x 576 picture gives 1.25 * 72 = 90 columns. One of 10 x 2000 gives
        // 0.36, which rounds to 0 and is raised to 1.
        const double x = double(bitmap->biWidth) / double(sourceHeight);
        // A picture too narrow for one column keeps the thumbnail height at width 1.
        w = x > 0.0 ? std::max<LONG>(1, RoundToLong(x * h)) : RoundToLong(h * 4.0 / 3.0);
    } else {
        w = static_cast<LONG>(widthSetting);
    }
    if (w <= 0 || w > 32767 || h <= 0 || h > 32767)
        return nullptr;
    BITMAPINFOHEADER* made = AllocDIB(w, h, 24, kVideoCache);
    if (!made)
        return nullptr;
    // Copied first for the fields that are kept, such as the resolution; the fields describing
    // size and pixel layout must be overwritten afterwards.
    std::memcpy(made, bitmap, sizeof(BITMAPINFOHEADER));
    made->biSize = 40;
    made->biWidth = w;
    made->biHeight = h;
    made->biBitCount = 24;
    made->biCompression = BI_RGB;
    // Rows are padded to four bytes: 90 pixels take 270 bytes, stored as 272, so 72 rows need
    // 19584.
    made->biSizeImage = static_cast<DWORD>(((3 * w + 3) & ~3) * h);
    made->biClrUsed = 0;
    made->biClrImportant = 0;
    // Asked for after the header is final, because in a packed bitmap the pixels follow the header
    // and its colour table.
    BYTE* bits = GetDIBBits(made);
    std::memset(bits, 0, made->biSizeImage);
    const RECT whole{0, 0, w, h};
    // A negative biHeight marks a top-down bitmap, so the rectangle takes its absolute value.
    const RECT source{0, 0, bitmap->biWidth, bitmap->biHeight < 0 ? -bitmap->biHeight : bitmap->biHeight};
    StretchCopyBitmap(made, bits, &whole, bitmap, GetDIBPaletteBits(bitmap), &source);
    if (GetDebugMarkFrames() & DEBUG_MARK_OUTCACHE_FRAMES) {
        const LONG stride = (3 * w + 3) & ~3;
        // A thumbnail of six or fewer columns or rows consists of border alone.
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                if (x < 3 || y < 3 || x >= w - 3 || y >= h - 3)
                    SetPixel24(made, bits, stride, x, y, border);
    }
    return made;
}
