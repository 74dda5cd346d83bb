// Rectangles of an object: the part of its media shown (crop), where it goes after its quarter
// turn and scaling (output rectangle), and where it sits in the frame (placement), with the
// aspect fitting they use and the quarter-turn transforms of rectangles and frame requests.
#pragma once

#include "core/AspectFit.h"
#include "frames/VideoFrameRequest.h"
#include "model/Forward.h"
#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstdint>


// Output rectangle mode bit: crop applied (and, in the mode, the crop moved to the origin).
#define OUTPUT_RECT_CROP 0x1000u

// "VideoRenderStretchThreshold" (section "Video Settings"): bars narrower than 1/T of the frame
// are stretched away; 0 or less keeps every bar.
void SetVideoRenderStretchThreshold(int32_t value);
int32_t GetVideoRenderStretchThreshold();
// Export code sets T for its run; the previous value comes back when the scope ends.
class CStretchThresholdScope {
public:
    explicit CStretchThresholdScope(int32_t value);
    ~CStretchThresholdScope();
    CStretchThresholdScope(const CStretchThresholdScope&) = delete;
    CStretchThresholdScope& operator=(const CStretchThresholdScope&) = delete;

private:
    int32_t m_previous;
};

// --- Aspect fitting (FitRectToAspect of integer rectangles is core's) ---
void FitRectToAspectD(DRECT* out, const DRECT& source, double aspect, uint32_t flags);
void MapRectBetweenRects(RECT* out, const RECT& rect, const RECT& from, const RECT& to);

// --- Output rectangle ---
void CalcPLEOutputRect(RECT* out, uint32_t format, PlayListEntry* object, int32_t mediaWidth,
                       int32_t mediaHeight, uint32_t mode, SIZE target, uint32_t bypass);
void GetPLEOutputRect(RECT* out, PlayListEntry* object, uint32_t mode, SIZE target, uint32_t bypass);
// GetPLEOutputRect (nothing bypassed) as it would be with the crop effect on at the rectangle.
void GetPLEOutputRectWithCrop(RECT* out, PlayListEntry* object, uint32_t mode, SIZE target, const RECT& crop);
void GetPLECropRectInMedia(RECT* out, PlayListEntry* object);
void GetPLERotatedOutputSize(SIZE* out, PlayListEntry* object, SIZE size);

// --- Placement ---
void GetAntiCroppingFrameRect(RECT* out, PlayListEntry* object, ProjektInfo* arrangement, SIZE frame,
                              uint32_t bypass);
double GetPLEPlacementAspect(PlayListEntry* object, uint32_t flags, uint32_t bypass);
void GetPLEPlacementRect(RECT* out, PlayListEntry* object, double aspect, const RECT& frame,
                         double pixelAspect);
void GetPLEPlacementRectForMode(RECT* out, PlayListEntry* object, uint32_t flags, uint32_t bypass,
                                const RECT& frame, double pixelAspect);

// --- Crop (edges in media pixels) ---
bool IsValidRect(const RECT& rect);
int32_t GetPLECropLeft(const PlayListEntry* object);
int32_t GetPLECropTop(const PlayListEntry* object);
int32_t GetPLECropRight(const PlayListEntry* object);
int32_t GetPLECropBottom(const PlayListEntry* object);
void GetPLECropRect(RECT* out, const PlayListEntry* object);
void SetPLECropValue(PlayListEntry* object, int32_t effectId, int32_t edge);
void SetPLECropRect(PlayListEntry* object, const RECT& rect);
// What SetPLECropRect makes of the rectangle: out (may be null) the rectangle clipped to the
// media; true when the crop is stored and switched on, false when it is switched off (the whole
// media or nothing).
bool GetPLECropRectToStore(RECT* out, PlayListEntry* object, const RECT& rect);
// The same for an object of the media size whose crop rectangle in its media (as
// GetPLECropRectInMedia gives it) is known: the caller has both at hand.
bool CropRectToStore(RECT* out, SIZE media, const RECT& cropInMedia, const RECT& rect);
void CropPLEToAspect(PlayListEntry* object, int32_t numerator, int32_t denominator);

// The crop rectangle in unrotated media pixels: the crop effect's edges when it is on, else the
// whole media, clipped to the media.
void GetPLECropRectClipped(RECT* out, PlayListEntry* object);

// The program-wide switch of the preview: whether the preview area keeps the picture's aspect
// (on by default).
void SetPreviewKeepsPictureAspect(bool on);
bool GetPreviewKeepsPictureAspect();

// --- Aspect tests ---
// (w - 1) / (h + 1) < aspect < (w + 1) / (h - 1); the bound of h = 1 (or -1) is the largest double.
bool AspectFitsSize(int32_t w, int32_t h, double aspect);
// Equal sizes, or the intervals of AspectFitsSize of both overlap.
bool SameAspect(int32_t w1, int32_t h1, int32_t w2, int32_t h2);
// 1 / aspect for a quarter or three-quarter turn (1e6 when the aspect is nearly 0), else the aspect.
double AspectForRotation(double aspect, uint32_t turn);

// --- Quarter turns ---
void RotateRectInSizeQuarterTurns(RECT* out, const RECT& rect, SIZE size, uint32_t turn);
void RotateRectQuarterTurnsAboutD(DRECT* out, const DRECT& rect, uint32_t turn, double cx, double cy);
void RotateRectQuarterTurnsAbout(RECT* out, const RECT& rect, uint32_t turn, int32_t cx, int32_t cy);
void RotateRectQuarterTurnsD(DRECT* rect, uint32_t turn, double pixelAspect);
void RotateCornerOrder(DPOINT corners[4], uint32_t turn);
void RotateVideoFrameRequest(VideoFrameRequest* request, uint32_t turn);
