/*
 * Turns zoom state, skin borders and window sizes into slide sizes and rectangles, and decides
 * which objects get a slide and what its record holds. The base height comes from the list height;
 * CalcItemSize scales it by ZoomPercent, takes a width from the thumbnail aspect and stretches
 * that to whole columns. The functions keep no state, so callers must pass current borders, bitmap
 * sizes and zoom.
 */
#include "objects/StoryboardItems.h"

#include "RuViCore/NumericHelpers.h"
#include "model/MediaThumbnails.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int32_t Floor(double v) {
    return RoundToInt(v, 0.0);
}

int32_t Nearest(double v) {
    return RoundToInt(v, 0.5);
}

RECT Offset(const RECT& r, int32_t dx, int32_t dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

RECT Deflate(const RECT& r, const RECT& by) {
    return RECT{r.left + by.left, r.top + by.top, r.right - by.right, r.bottom - by.bottom};
}

} // namespace

bool IsStoryboardObject(const PlayListEntry* o) {
    if (!o || !o->ple_Sample)
        return false;
    const uint32_t kind = o->ple_Sample->si_Flags;
    return (kind & (SI_VIDEO | SI_PICTURE)) && !(kind & SI_EFFECTLIB) && !(o->ple_Flags2 & PLE2_TRANSITION) &&
           !(o->ple_Word2 & PLE_STORYBOARD_EXCLUDED);
}

// The record is reset first so that the name's unused bytes are zero; SameOverviewItem compares
// the whole array and would otherwise see differences behind the terminator. A null object leaves
// the defaults, with both timeline positions at -1.
void FillOverviewItem(tOverviewItem* item, PlayListEntry* o) {
    *item = tOverviewItem{};
    if (!o)
        return;
    item->object = o;
    std::memcpy(item->name, o->ple_Name, strnlen(o->ple_Name, sizeof item->name - 1));
    item->sourceStart = o->ple_StartSample;
    item->sourceProject = o->ple_PI;
    item->sampleFlags = o->ple_Sample ? o->ple_Sample->si_Flags : 0;
    item->timelineStart = o->ple_StartZeit;
    item->timelineEnd = o->ple_EndZeit;
}

bool SameOverviewItem(const tOverviewItem& a, const tOverviewItem& b) {
    return a.object == b.object && std::memcmp(a.name, b.name, sizeof a.name) == 0 &&
           a.sourceStart == b.sourceStart && a.sourceProject == b.sourceProject && a.sampleFlags == b.sampleFlags &&
           a.timelineStart == b.timelineStart && a.timelineEnd == b.timelineEnd;
}

bool IsZoomStepAccepted(const StoryboardZoom& z, int32_t step) {
    return step != z.step && step > 0 && step <= z.largest;
}

// Two straight lines meet at 100 % on the base step. With the default zoom, step 1 gives 90, step
// 5 gives 100 + 80 / 7 * 3, about 134, and step 9 gives 180. The early returns also keep both
// divisions from a zero divisor.
double ZoomPercent(const StoryboardZoom& z) {
    const int32_t s = z.step, b = z.base, m = z.largest;
    if (s > b) {
        if (m - b < 1 || z.largestPercent < 101)
            return 100.0;
        return 100.0 + double(z.largestPercent - 100) / double(m - b) * double(s - b);
    }
    if (b < 2 || z.smallestPercent >= 100)
        return 100.0;
    return z.smallestPercent + double(100 - z.smallestPercent) / double(b - 1) * double(s - 1);
}

double ThumbAreaAspect(bool hasBitmap, int32_t w, int32_t h, const RECT& t) {
    if (!hasBitmap)
        return 4.0 / 3.0;
    const int32_t aw = w - t.left - t.right;
    const int32_t ah = std::abs(h) - t.top - t.bottom;
    if (aw < 1 || ah < 1)
        return -1.0;
    return double(aw) / double(ah);
}

SIZE MakeItemSize(int32_t height, double aspect, const RECT& t) {
    const int32_t inner = height - t.top - t.bottom;
    return SIZE{Nearest(aspect * inner) + t.left + t.right, height};
}

SIZE ComputeBaseItemSize(int32_t listHeight, bool hasBitmap, int32_t bitmapWidth, int32_t bitmapHeight) {
    int32_t h0 = 100;
    double aspect = 1.0;
    if (hasBitmap) {
        h0 = std::abs(bitmapHeight);
        aspect = (bitmapWidth == 0 || bitmapHeight == 0) ? -1.0 : double(bitmapWidth) / double(h0);
    }
    // A list 300 high without bitmap holds Nearest(299 / 101) = 3 rows; one pixel per row and one
    // more are taken off, so 296 / 3 gives slides 98 high.
    const int32_t rows = std::max(1, Nearest(double(listHeight - 1) / double(h0 + 1)));
    const double q = double(listHeight - 1 - rows) / double(rows);
    return SIZE{Floor(q * aspect), Floor(q)};
}

SIZE CalcItemSize(const StoryboardZoom& z, double thumbAspect, const RECT& thumbBorders, int32_t itemAreaWidth) {
    const int32_t h = Nearest(ZoomPercent(z) / 100.0 * z.baseHeight);
    SIZE size = MakeItemSize(h, thumbAspect, thumbBorders);
    if (itemAreaWidth >= 0 && h > 0) {
        // The width gives way so that whole columns fill the area, while the height stays: an area
        // of 500 with slides of 120 gives Nearest(499 / 121) = 4 columns and a width of Floor(494
        // / 4) = 123.
        const int32_t columns = std::max(1, Nearest(double(itemAreaWidth - 1) / double(size.cx + 1)));
        size.cx = Floor(double(itemAreaWidth - 1 - columns - 1) / double(columns));
    }
    return size;
}

StoryboardContentLayout LayoutStoryboardContent(const RECT& placeholder, const StoryboardSkinRects& s,
                                                SIZE bitmap) {
    StoryboardContentLayout out;
    RECT r = placeholder;
    if (s.border.left + s.border.right >= r.right - r.left)
        r.right = r.left + s.border.left + s.border.right + 5;
    if (s.border.top + s.border.bottom >= r.bottom - r.top)
        r.bottom = r.top + s.border.top + s.border.bottom + 5;
    out.control = r;
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    // The skin rectangles are stated for the bitmap's size; gx and gy are what the control has
    // beyond it. A 400 x 300 control with a 120 x 103 bitmap gives 280 and 197, so the default
    // scroll bar moves right by 280 and gets 197 taller.
    const int32_t gx = width - bitmap.cx;
    const int32_t gy = height - std::abs(bitmap.cy);
    const int32_t dx = r.left - s.placement.left, dy = r.top - s.placement.top;
    const RECT& v = s.vscroll;
    const RECT& u = s.faderUp;
    const RECT& d = s.faderDown;
    const RECT& t = s.treelist;
    out.scrollBar = Offset(RECT{v.left + gx, v.top, v.right + gx, v.bottom + gy}, dx, dy);
    out.faderUp = Offset(RECT{u.left + gx, u.top, u.right + gx, u.bottom}, dx, dy);
    out.faderDown = Offset(RECT{d.left + gx, d.top + gy, d.right + gx, d.bottom + gy}, dx, dy);
    out.itemArea = Offset(RECT{t.left, t.top, t.right + gx, t.bottom + gy}, dx, dy);
    out.scrollBand = RECT{v.left + width - v.right, 0, width, height};
    return out;
}

SlideRects ComputeSlideRects(const RECT& cell, const RECT& thumbBorders, const RECT& textBorders,
                             double displayAspect) {
    SlideRects r;
    r.slide = Deflate(cell, RECT{1, 1, 1, 1});
    r.frame = RECT{cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1};
    r.thumbArea = Deflate(r.frame, thumbBorders);
    // The text strip is what the bottom thumb border leaves free below the thumbnail area, so that
    // border also sets the room for the name.
    r.text = Deflate(RECT{r.frame.left, r.thumbArea.bottom, r.frame.right, r.frame.bottom}, textBorders);
    const RECT fit = FitRectToAspect(displayAspect, r.thumbArea.right - r.thumbArea.left,
                                     r.thumbArea.bottom - r.thumbArea.top);
    r.thumb = Offset(fit, r.thumbArea.left, r.thumbArea.top);
    return r;
}
