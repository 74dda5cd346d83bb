// The quadrangle of an object turned in the plane, turned in 3D or distorted by its corner
// offsets (FX_3D_VIDEO_LEFT .. FX_3D_VIDEO_BOT), and a dragged quadrangle turned back into the
// object's position, size and corner offsets.
#pragma once

#include "model/Forward.h"
#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstdint>

// Handle modes: low four bits the handle, and the keep bits.
#define QUAD_HANDLE_MASK 0xFu
// The handle is a number held in the low four bits, not a flag: 9 is binary 1001, so a plain bit
// test would also match handles 1 and 8. Mask with QUAD_HANDLE_MASK first, then compare.
#define QUAD_HANDLE_MOVE 9u
// Both keep bits lie above the handle mask, so they combine with a handle without changing it:
// 0x29 is handle 9 with QUAD_KEEP_ASPECT.
#define QUAD_KEEP_RECT 0x10u
#define QUAD_KEEP_ASPECT 0x20u

bool IsEffectInUse(const PlayListEntry* object, int32_t effectId, uint32_t mode);
bool IsQuadInUse(const PlayListEntry* object, const SampleInfo* track, uint32_t mode);
uint32_t HandleAspectFlags(uint32_t handleMode);

double CornerValueToPixels(int32_t value, double size);
double CurveValueToPixels(int32_t value, double size);
// The stored value is a 32-bit integer while pixels are doubles, so a fraction of a value step
// cannot survive the way through this function and back.
int32_t PixelsToCornerValue(double pixels, double size);
int32_t PixelsToCurveValue(double pixels, double size);
double GetCornerStatic(const PlayListEntry* object, int32_t effectId, double size);
double GetCornerCurve(PlayListEntry* object, int32_t position, int32_t effectId, double size);
double GetCornerOffset(PlayListEntry* object, int32_t position, int32_t effectId, double size);
// The compiler sees out as a bare pointer despite the [4], so the caller must provide room for
// four doubles itself.
void GetCornerOffsets(double out[4], PlayListEntry* object, const SampleInfo* track, int32_t position,
                      const DRECT& rect);
void GetCornerCurveOffsets(double out[4], PlayListEntry* object, const SampleInfo* track, int32_t position,
                           const DRECT& rect);
HRESULT SetCornerValue(PlayListEntry* object, int32_t effectId, double pixels, double size);
HRESULT SetCornerCurvePoint(PlayListEntry* object, int32_t position, int32_t effectId, double pixels,
                            double size);
void ResetCornerOffsets(PlayListEntry* object);

void CalcObjectQuad(DQUAD* out, PlayListEntry* object, const SampleInfo* track, int32_t position, SIZE output,
                    double outputAspect, const DRECT& rect, uint32_t effectMode);
void CalcObjectQuadAtPos(DQUAD* out, PlayListEntry* object, const SampleInfo* track, int32_t position,
                         SIZE output, double outputAspect);
void Calc3DQuad(DQUAD* out, PlayListEntry* object, const SampleInfo* track, int32_t position, SIZE output,
                double outputAspect, const DRECT& rect);

// The source range comes before the target range; all five arguments are doubles, so a swapped
// pair compiles silently.
double MapRange(double x, double x0, double x1, double y0, double y1);
void QuadExcess(double out[4], const DQUAD& quad, const DRECT& rect);
void StoreCornerOffsets(PlayListEntry* object, const SampleInfo* track, int32_t position, const DRECT& rect,
                        const DQUAD& quad);
void StoreCornerCurvePoints(PlayListEntry* object, int32_t position, const DQUAD& quad, const DRECT& rect);
// The quadrangle is handed over for change in place; a caller that still needs the dragged corners
// must copy them first.
void MirrorQuadHandles(DQUAD* quad, uint32_t handleMode);
void FitQuadToAspect(DQUAD* quad, double aspect, uint32_t handleMode);
void DragObjectQuad(DQUAD* out, PlayListEntry* object, const SampleInfo* track, int32_t position, SIZE output,
                    double outputAspect, const DQUAD& dragged, double targetAspect, uint32_t handleMode);
// This function, ApplyQuadDragCurve and DragQuadHandle share one parameter list, so calling the
// wrong one compiles. Test the result with SUCCEEDED or FAILED, since an HRESULT of S_FALSE is a
// success that is not zero.
HRESULT ApplyQuadDrag(PlayListEntry* object, const SampleInfo* track, int32_t position, SIZE output,
                      double outputAspect, const DQUAD& dragged, double targetAspect, uint32_t handleMode);
HRESULT ApplyQuadDragCurve(PlayListEntry* object, const SampleInfo* track, int32_t position, SIZE output,
                           double outputAspect, const DQUAD& dragged, double targetAspect,
                           uint32_t handleMode);
HRESULT DragQuadHandle(PlayListEntry* object, const SampleInfo* track, int32_t position, SIZE output,
                       double outputAspect, const DQUAD& dragged, double targetAspect, uint32_t handleMode);
