// Scaling blits of packed bitmaps: nearest and bilinear stretches in 16.16 fixed point (24-bit
// colour pictures and 8-bit planes), box reduction by whole factors, the image-library stretch
// with its supersampling reduction, the resampling dispatcher and its allocating companion, and
// the sub-pixel area scalers that place a picture into
// a rectangle given in fractional pixels.
//
// Pictures are (header, bits) pairs of bottom-up BI_RGB rows; rectangles are top-down with
// exclusive right and bottom. Every operation refuses null pointers, other compressions, sizes
// that are not positive or whose rows pass 31 bits, and writes nothing then.
#pragma once

#include "frames/bm_lpbi.h"

#include <atomic>
#include <cstdint>

// The video engine's flag word ("VEFlags", section "Video Settings"); bit 2 asks for
// supersampling when a picture is reduced to half or less. The engine hands its word over at
// start (UseVideoEngineFlagsWord); before that a word of this library holds 0x10000007.
void UseVideoEngineFlagsWord(std::atomic<uint32_t>* word); // null: this library's own again
void SetVideoEngineFlags(uint32_t flags);
uint32_t GetVideoEngineFlags();

// Nearest-neighbour stretches: destination pixel k takes source column
// left + (((k + 1) * step - 1) >> 16) with step = (source width << 16) / destination width,
// rows likewise from the bottom. The 24-bit member takes 24- and 32-bit sources directly and
// packed sources of other depths through a 24-bit copy.
bool StretchNearest24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                      BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect);
bool StretchNearest8(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                     BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect);
// Bilinear stretches whose first and last destination pixels fall on the first and last source
// pixels (flags are accepted and not used).
bool StretchBilinear24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                       BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect,
                       DWORD flags = 0);
bool StretchBilinear8(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                      BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect);

// True when supersampling is switched on and the source is at least twice as wide and twice as
// high as the destination.
bool SupersampleWanted(LONG destinationWidth, LONG destinationHeight, LONG sourceWidth, LONG sourceHeight);

// The general stretch: CopyBitmap for equal sizes, else the image library's linear resize (pixel
// centres on pixel centres) or, when supersampling is wanted, an area-averaging reduction. The
// scale comes from the unclipped rectangles. 8-, 24- and 32-bit pictures of one depth.
bool StretchCopyBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, const RECT* destinationRect,
                       BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT* sourceRect);

// Floored per-channel means of xFactor x yFactor blocks; rows in stored order, strides padded
// to 4 bytes.
bool BoxReduce24(const BYTE* sourceBits, BYTE* destinationBits, LONG destinationWidth, LONG destinationHeight,
                 LONG xFactor, LONG yFactor);
bool BoxReduce8(const BYTE* sourceBits, BYTE* destinationBits, LONG destinationWidth, LONG destinationHeight,
                LONG xFactor, LONG yFactor);

// Whole picture into whole picture (both 8-bit or both 24-bit): nearest when asked, a copy for
// equal sizes, box reduction for whole factors, else StretchCopyBitmap. The scaler's result.
bool ResampleBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                    const BYTE* sourceBits, bool nearest);
// A new packed bitmap (memory type 17) of the new size holding the resampled source; null for
// null arguments, an unchanged size or a refused resampling.
BITMAPINFOHEADER* ResizeDIB(BITMAPINFOHEADER* source, const BYTE* sourceBits, LONG width, LONG height,
                            bool nearest);

// A rectangle in fractional destination pixels (top-down, right and bottom exclusive).
struct TAreaRect {
    double x0, y0, x1, y1;
};

// Place the source rectangle into the fractional destination rectangle: enlargement
// interpolates linearly, reduction averages exact areas; partly covered border pixels are mixed
// with the destination by their coverage (or, with blend set, written unmixed, the coverage
// then going into an alpha plane). S_OK drawn, S_FALSE nothing to draw, E_INVALIDARG refused,
// E_OUTOFMEMORY, E_FAIL for an enlargement into less than one pixel. spans, when given, holds
// for every memory row y of the source the pixels [spans[2 y], spans[2 y + 1]) outside which the
// row holds one colour, the same on both sides (first >= end: the whole row): what a turn into a
// filled picture leaves around the pixels it wrote. The scaler then does not look at those
// pixels to find them; the bytes drawn are the same.
HRESULT AreaScale24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const TAreaRect& destinationRect,
                    BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT& sourceRect, BOOL blend,
                    const int32_t* spans = nullptr);
HRESULT AreaScale8(BITMAPINFOHEADER* destination, BYTE* destinationBits, const TAreaRect& destinationRect,
                   BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT& sourceRect,
                   const int32_t* spans = nullptr);
// Writes the coverage of the rectangle (255 inside, fractions on the border) into an 8-bit plane.
bool AlphaCoverageMask(BITMAPINFOHEADER* header, BYTE* bits, const TAreaRect& rect);

// The smoothing scaler of the bitmap object's Resize: the whole source picture into the
// width x height block at (x, y) of the destination (y from the top), clipped to the destination.
// Bilinear in 16.16 fixed point; vertical enlargement repeats rows and blends a repeated row
// with the next computed one. Refuses null pointers, headers other than 40 bytes, RLE data and
// empty sizes; a source that is not 24-bit is accepted without drawing.
bool SmoothStretch24(BITMAPINFOHEADER* source, const BYTE* sourceBits, BITMAPINFOHEADER* destination,
                     BYTE* destinationBits, LONG x, LONG y, LONG width, LONG height);

struct IplImage;
// The top-left, top-right and bottom-left corners of the rectangle (its width and height less
// one pixel, not below 0) in the image library's bottom-up rows of an image of the height.
void AffineQuadFromRect(double points[3][2], LONG imageWidth, LONG imageHeight, const TAreaRect& rect);
// The source image's region warped onto the destination rectangle (top-down, fractional) of
// the destination image; true when the library reported no error. The library's error mode is
// silent during the call and restored afterwards.
bool WarpAffine(const IplImage* source, IplImage* destination, const TAreaRect& rect, int interpolation);
// The source rectangle of a picture warped bilinearly onto the fractional destination rectangle
// of another of the same depth (8, 24 or 32 bits); pixels outside the rectangle stay as they are.
bool WarpBitmap(BITMAPINFOHEADER* destination, BYTE* destinationBits, const TAreaRect& rect,
                BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT& sourceRect);
