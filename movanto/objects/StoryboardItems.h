// The multi-line storyboard's arithmetic and its per-slide record: which objects get a slide,
// the record a slide keeps of its object, the zoom steps turned into slide sizes, the panel's
// layout inside its placeholder and the rectangles of one slide. No window is touched here.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// On ple_Word2 (the object's extra flag word): the object stays out of the storyboard.
#define PLE_STORYBOARD_EXCLUDED 0x40000000u

// An object of the first track is shown when its sample is a video or a picture that is not an
// effect-library sample, it is no single-track transition and it is not excluded.
bool IsStoryboardObject(const PlayListEntry* object);

// What a slide keeps of its object; compared field by field before every paint.
struct tOverviewItem {
    PlayListEntry* object = nullptr;
    char name[30] = {};
    int32_t sourceStart = 0;
    ProjektInfo* sourceProject = nullptr;
    uint32_t sampleFlags = 0;
    int32_t timelineStart = -1;
    int32_t timelineEnd = -1;
};
void FillOverviewItem(tOverviewItem* item, PlayListEntry* object);
bool SameOverviewItem(const tOverviewItem& a, const tOverviewItem& b);

// The zoom state: steps 1 .. largest, the base step is 100 %.
struct StoryboardZoom {
    int32_t step = 2;
    int32_t largest = 9;
    int32_t base = 2;
    int32_t smallestPercent = 90;
    int32_t largestPercent = 180;
    int32_t baseHeight = 100;
    int32_t baseWidth = 100;
};
// A step that can be set (1 .. largest, not the current one).
bool IsZoomStepAccepted(const StoryboardZoom& zoom, int32_t step);
double ZoomPercent(const StoryboardZoom& zoom);

// The aspect of a slide bitmap's thumbnail area (width / height), -1 when either side is below
// 1; 4/3 without bitmap (width or height 0 and hasBitmap false).
double ThumbAreaAspect(bool hasBitmap, int32_t bitmapWidth, int32_t bitmapHeight, const RECT& thumbBorders);
// The slide width for a slide height: the thumbnail area at the aspect plus the thumb borders.
SIZE MakeItemSize(int32_t height, double thumbAspect, const RECT& thumbBorders);
// The base slide size from the height of the list's item area and the picture slide bitmap.
SIZE ComputeBaseItemSize(int32_t listHeight, bool hasBitmap, int32_t bitmapWidth, int32_t bitmapHeight);
// The slide size at the zoom's step; itemAreaWidth < 0 when there is no control (no widening to
// whole columns).
SIZE CalcItemSize(const StoryboardZoom& zoom, double thumbAspect, const RECT& thumbBorders, int32_t itemAreaWidth);

// The skin rectangles of the list's content area.
struct StoryboardSkinRects {
    RECT placement{0, 31, 120, 134};
    RECT border{30, 30, 45, 33};
    RECT treelist{0, 31, 105, 134};
    RECT vscroll{105, 56, 119, 109};
    RECT faderUp{105, 31, 119, 56};
    RECT faderDown{105, 109, 119, 134};
};
// Where the control's parts go inside the placeholder (client coordinates).
struct StoryboardContentLayout {
    RECT control{};
    RECT scrollBar{};
    RECT faderUp{};
    RECT faderDown{};
    RECT itemArea{};
    RECT scrollBand{}; // relative to the control
};
StoryboardContentLayout LayoutStoryboardContent(const RECT& placeholder, const StoryboardSkinRects& skin,
                                                SIZE contentBitmap);

// The rectangles of one slide from its cell (already in the control's client coordinates).
struct SlideRects {
    RECT slide{};
    RECT frame{};
    RECT thumbArea{};
    RECT text{};
    RECT thumb{};
};
SlideRects ComputeSlideRects(const RECT& cell, const RECT& thumbBorders, const RECT& textBorders,
                             double displayAspect);
