// Drawing a picture and its alpha plane into a quadrangle of the destination (corner offsets and
// 3D turns), and the scaled and turned drawing about the centre of a destination rectangle.
#pragma once

#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstdint>

struct IplROI;

// quad: top-left, top-right, bottom-right, bottom-left in top-down destination coordinates.
// S_OK, E_INVALIDARG (an image missing), E_FAIL (a concave, empty or not finite quad, or the
// warp failed), E_POINTER, E_OUTOFMEMORY. outRect (may be null): the enclosing whole-pixel
// bounds of the quad.
HRESULT WarpPerspectiveQuad(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                            BYTE* dstAlphaBits, const DQUAD* quad, RECT* outRect, BITMAPINFOHEADER* srcHeader,
                            BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, const RECT* srcRect);
// Library status: 0, -5 without a region pointer, -2 when no region was made (concave or empty
// quad: the trace line). The caller deletes *roi.
int GetPerspectiveTransformIpl(double coeffs[3][3], IplROI** roi, LONG dstHeight, LONG srcHeight,
                               const DQUAD* quad, const RECT* srcRect);
// Library status (-2 when the image headers could not be made).
int WarpPerspectiveIpl(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const double coeffs[3][3], IplROI* roi, int warpFlag, int interpolation);
// The source (and its alpha) copied mirrored left-to-right into the warp's buffer, the pointers
// moved there and the quad's corners exchanged to match. S_OK or E_OUTOFMEMORY.
HRESULT PrepareMirroredWarpSource(BITMAPINFOHEADER** srcHeader, BYTE** srcBits, BITMAPINFOHEADER** srcAlphaHeader,
                                  BYTE** srcAlphaBits, DQUAD* quad);

// Scaled and turned by angle (radians) about the centre of the destination rectangle: the
// high-quality way with flag 0x400, the affine one otherwise (and without a flag word).
// outRect (may be null): the visible part of the turned rectangle.
void MoveStretchRotateBuffers(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                              BYTE* dstAlphaBits, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                              BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double outputAspect,
                              const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                              RECT* outRect, int32_t fill);
// The visible part of the destination rectangle turned by angle, as MoveStretchRotateBuffers gives
// it in outRect (also for callers that draw the turn another way).
void VisibleTurnedRect(RECT* outRect, const BITMAPINFOHEADER* dstHeader, double outputAspect, const DRECT& dstRectD,
                       double angle);

// The rectangle's left, top, width and height passed to RoundRectToPixels with the mode.
void CalcBoundingRectRounded(RECT* out, const DRECT& rect, double mode);
