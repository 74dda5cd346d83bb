// Pixel kernels of packed bitmaps and their conversions through GDI.
//
// The kernels work on 24-bit BI_RGB pictures (rows of (3 x width + 3) & ~3 bytes) and 8-bit alpha
// planes (rows of (width + 3) & ~3 bytes), both bottom-up with a positive height, and refuse
// anything else (null pointers, other depths or compressions, planes of another size) without
// touching a pixel. A plane is mirrored or flipped like the picture by expanding it into a
// temporary 24-bit picture, running the same kernel and taking the blue bytes back.
#pragma once

#include "frames/bm_lpbi.h"

// Tints a block of the destination toward colour by the mask's blue bytes (255 = all colour, or
// 0 with invert). Rows are stored rows; the block is clamped to both pictures.
bool TintWithMask(BITMAPINFOHEADER* destination, LONG destinationRow, LONG destinationX,
                  const BITMAPINFOHEADER* mask, LONG maskRow, LONG maskX, LONG rows, LONG columns, COLORREF colour,
                  bool invert);

// One half mirrored onto the other; the quadrant form fills all four from the one kept.
bool MirrorVertical(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                    bool keepTop);
bool MirrorHorizontal(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                      bool keepLeft);
bool MirrorQuadrant(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                    bool keepLeft, bool keepTop);
bool FlipVertical(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits);
bool FlipHorizontal(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits);

// Plane bytes repeated in blue, green and red; blue bytes taken back; blue bytes as a 0/255 mask.
bool ExpandPlaneTo24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const BITMAPINFOHEADER* plane,
                     const BYTE* planeBits);
bool TakePlaneFrom24(const BITMAPINFOHEADER* picture, const BYTE* pictureBits, BITMAPINFOHEADER* plane,
                     BYTE* planeBits);
bool MaskPlaneFrom24(const BITMAPINFOHEADER* picture, const BYTE* pictureBits, BITMAPINFOHEADER* plane,
                     BYTE* planeBits);
// A new 24-bit packed bitmap holding the expanded plane, freed by FreeExpandedPlane.
BITMAPINFOHEADER* AllocExpandedPlane(const BITMAPINFOHEADER* plane, const BYTE* planeBits,
                                     TMemoryType memoryType);
void FreeExpandedPlane(BITMAPINFOHEADER* bitmap, TMemoryType memoryType);
// Blue, green, red and the plane byte in a new 32-bit packed bitmap (type 12), and back.
BITMAPINFOHEADER* CombineAlpha32(const BITMAPINFOHEADER* picture, const BYTE* pictureBits,
                                 const BITMAPINFOHEADER* plane, const BYTE* planeBits);
bool SplitAlpha32(const BITMAPINFOHEADER* combined, const BYTE* combinedBits, BITMAPINFOHEADER* picture,
                  BYTE* pictureBits, BITMAPINFOHEADER* plane, BYTE* planeBits);

// ---- conversions through GDI ----------------------------------------------------------------------

// BI_RGB at any depth, BI_RLE8 at 8 bits and BI_RLE4 at 4 bits.
bool IsDIBCompressionDrawable(const BITMAPINFOHEADER* header);
// A 24-bit source of the same sizes is copied, any other goes through ConvertDIBThroughGDI.
bool ConvertDIB(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                const BYTE* sourceBits);
// A new 24-bit packed bitmap (type 17) of the converted picture, or null.
BITMAPINFOHEADER* ConvertToDIB24(BITMAPINFOHEADER* source);
// Writes a 24-bit header of the source's size into destination and converts into the bits behind
// it; the block must hold 40 + (3 x width + 3 & ~3) x height bytes.
bool ConvertToDIB24Into(BITMAPINFOHEADER* destination, BITMAPINFOHEADER* source, const BYTE* sourceBits);
// A logical palette of the colour table (palette rule), null without colours.
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* header);
// The source set into a screen-compatible device bitmap and read back in the destination's format.
bool ConvertDIBThroughGDI(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                          const BYTE* sourceBits);
// The source rectangle drawn with DrawDib over the whole destination.
HRESULT RenderDIBThroughDrawDib(BITMAPINFOHEADER* destination, BYTE* destinationBits,
                                BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect);
HRESULT RenderWholeDIBThroughDrawDib(BITMAPINFOHEADER* destination, BYTE* destinationBits,
                                     BITMAPINFOHEADER* source, const BYTE* sourceBits);

// A device bitmap copied from the rectangle (null: the clip box); null for an empty rectangle.
HBITMAP CaptureDCRect(HDC dc, const RECT* rect);
// BitBlt for equal sizes, else StretchBlt in COLORONCOLOR mode (the old mode restored).
bool BlitBitmap(HDC dc, const RECT* destinationRect, HBITMAP bitmap, const RECT* sourceRect);
// Pictures of up to 15 bits are shown with a grey table in place of their own.
bool DrawDIBToDC(HDC dc, const RECT* destinationRect, BITMAPINFOHEADER* header, const BYTE* bits,
                 const RECT* sourceRect);
HBITMAP CreateDIBSectionCopy(HBITMAP bitmap, BITMAPINFOHEADER* header, BYTE** bits);
void DeleteGdiObject(HGDIOBJ object);
bool CopyDeviceBitmap(HBITMAP source, const BITMAPINFOHEADER* size, HBITMAP destination);

// The key-colour blit, done by the GUI library's mask method, which it registers here; without
// it the blit is refused.
using TTransparentBlit = bool (*)(HDC destination, int x, int y, HDC source, int width, int height,
                                  COLORREF key);
void SetTransparentBlit(TTransparentBlit blit);
bool DrawTransparentBitmap(HDC dc, HBITMAP bitmap, LONG x, LONG y, COLORREF key);
