// Drawing a rectangle of a picture (with its alpha plane) into a fractional rectangle of a
// destination picture: the sub-pixel move, the high-quality resample, the affine warp or the
// plain stretch, chosen by a flag word; and the turned forms that draw about the centre of the
// destination rectangle at any angle.
//
// Pictures are bottom-up 24-bit bitmaps with optional 8-bit alpha planes (null header and bits
// when absent); rectangles are top-down, right and bottom exclusive.
#pragma once

#include "video/GeometryTypes.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The move/stretch flag word (in and out).
#define MSF_SIZE_ANIMATED 0x2u
#define MSF_X_ANIMATED 0x4u
#define MSF_Y_ANIMATED 0x8u
#define MSF_X_ANIMATED_2 0x10u
#define MSF_NO_QUARTER_TURNS 0x40u // the turned move takes the general rotation for quarter turns too
#define MSF_AFFINE 0x100u
#define MSF_SUBPIXEL 0x200u
#define MSF_HQ 0x400u
#define MSF_FIRST_SMOOTH_FORM 0x80000000u

void MoveStretchFrameBuffers(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                             BYTE* dstAlphaBits, const RECT* dstRect, const DRECT* dstRectD,
                             BITMAPINFOHEADER* srcHeader, BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader,
                             BYTE* srcAlphaBits, const RECT* srcRect, uint32_t* flags);

// The same over a fill of the destination's colour plane: colour (COLORREF) over area (null: the
// whole picture) as if filled before the picture is drawn; pixels the drawing is sure to
// overwrite are not filled first.
void MoveStretchFrameBuffersOverFill(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                                     BYTE* dstAlphaBits, const RECT* dstRect, const DRECT* dstRectD,
                                     BITMAPINFOHEADER* srcHeader, BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader,
                                     BYTE* srcAlphaBits, const RECT* srcRect, uint32_t* flags, COLORREF colour,
                                     const RECT* area);

// Turned about the centre of the destination rectangle: the source turned at its own
// resolution into a scratch picture, then moved/stretched. fill: COLORREF for the colour
// scratch, -1 none. S_OK, E_INVALIDARG (a colour picture missing), E_OUTOFMEMORY, E_FAIL.
HRESULT MoveStretchRotateBuffers_HQ(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                                    BYTE* dstAlphaBits, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                                    BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double displayAspect,
                                    const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                                    int32_t fill);
// The same over a fill of the destination's colour plane, as MoveStretchFrameBuffersOverFill,
// and with clearAlpha over zeros in the same area of its alpha plane.
HRESULT MoveStretchRotateBuffersOverFill_HQ(BITMAPINFOHEADER* dstHeader, BYTE* dstBits,
                                            BITMAPINFOHEADER* dstAlphaHeader, BYTE* dstAlphaBits,
                                            BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                                            BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double displayAspect,
                                            const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                                            int32_t fill, COLORREF colour, const RECT* area, bool clearAlpha);
// Turned by one affine warp of the source rectangle onto the turned destination quadrangle.
void MoveStretchRotateBuffers_Affine(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                                     BYTE* dstAlphaBits, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                                     BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double displayAspect,
                                     const DRECT* dstRectD, const RECT* srcRect, double angle);
// The source rectangle turned by angle (radians, clockwise as seen) about the centre (x, and y
// counted in bottom-up rows) into the middle of the destination. S_OK or E_FAIL. spans, when
// given, gets two numbers for each memory row of the destination: the pixels [first, end) of it
// the turn may have written (the others keep their bytes); its bytes are undefined on E_FAIL.
HRESULT RotateImageIpl(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const RECT* srcRect, double centreX, double centreY, double angle,
                       int32_t* spans = nullptr);

// The address of pixel (x, y) counted from the top of a bottom-up bitmap; null outside the
// picture or for formats other than uncompressed RGB, bit fields, 'V422', 'YUY2', 'RGBA', 'YUNV'
// and 'YUYV'.
BYTE* GetPixelAddress(const BITMAPINFOHEADER* header, BYTE* bits, LONG x, LONG y);
// The header's size field, 40 when it is 0.
DWORD GetBitmapHeaderSize(const BITMAPINFOHEADER* header);

// A buffer that only grows (the turned move's scratch, the perspective warp's mirror copy).
class CScratchBuffer {
public:
    explicit CScratchBuffer(int sourceLine) : m_line(sourceLine) {}
    ~CScratchBuffer();
    CScratchBuffer(const CScratchBuffer&) = delete;
    CScratchBuffer& operator=(const CScratchBuffer&) = delete;
    // Frees the current buffer and allocates one of the size; the size is 0 when that fails.
    void Reserve(size_t size);
    BYTE* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    BYTE* m_data = nullptr;
    size_t m_size = 0;
    int m_line;
};
