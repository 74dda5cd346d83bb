// Sub-pixel moves of an unscaled picture: the region is copied to the whole-pixel position and
// shifted by the rest of a pixel (in 1/256) with a two-tap filter, in one direction per call, so
// that slow moves glide. The outer edges blend with what lies under them.
//
// Pictures are bottom-up 24-bit bitmaps (header, bits), each with an optional 8-bit alpha plane
// of its size; picture coordinates have y growing downward; the region's right and bottom are
// exclusive.
#pragma once

#include <windows.h>

// Results besides S_OK and E_INVALIDARG.
#define SMOOTHMOVE_E_WHOLE_PIXEL static_cast<HRESULT>(0x80041000) // nothing to shift, nothing written
#define SMOOTHMOVE_S_ALPHA static_cast<HRESULT>(0x41001)          // done, the alpha plane written too

// Plain colours with alpha: the destination colours come out premultiplied by their alpha.
HRESULT SmoothMoveBitmapHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                              BYTE* dstAlphaBits, double x, int y, const BITMAPINFOHEADER* srcHeader,
                              const BYTE* srcBits, const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                              const RECT* srcRect);
HRESULT SmoothMoveBitmapVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                             BYTE* dstAlphaBits, int x, double y, const BITMAPINFOHEADER* srcHeader,
                             const BYTE* srcBits, const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                             const RECT* srcRect);
// Colours already premultiplied: colours and alpha are shifted independently.
HRESULT SmoothMovePremultipliedBitmapHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                           BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits, double x, int y,
                                           const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                                           const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                                           const RECT* srcRect);
HRESULT SmoothMovePremultipliedBitmapVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                          BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits, int x, double y,
                                          const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                                          const BITMAPINFOHEADER* srcAlphaHeader, const BYTE* srcAlphaBits,
                                          const RECT* srcRect);
// The colour-only cores (S_OK when done or nothing to do).
HRESULT SmoothMoveRGBHoriz(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, double x, int y,
                           const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const RECT* srcRect);
HRESULT SmoothMoveRGBVert(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, int x, double y,
                          const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const RECT* srcRect);
