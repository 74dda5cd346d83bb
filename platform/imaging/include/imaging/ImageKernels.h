// Byte-oriented image kernels of the video side: pixel effects, edge-preserving smoothing, area
// reduction and the colour-space conversions between 24-bit BGR bitmaps, YUY2 and YV12.
//
// Each kernel has a plain form that defines its result and SSE2/AVX2 forms that give exactly the
// same bytes; the dispatchers pick the best form the processor runs and the program allows.
// 24-bit images are B, G, R bytes; bitmaps are bottom-up with rows padded to 4 bytes.
#pragma once

#include <windows.h>

#include <cstdint>

// Row bytes of a 24-bit bitmap row: (width * 24 + 31) / 32 * 4.
inline int Rgb24RowBytes(int width) {
    return (width * 24 + 31) / 32 * 4;
}

// A 24-bit bitmap seen by AreaDownscale24: its header, its bits and optionally a sub-rectangle
// (left, top, right, bottom in pixels, top-down, right and bottom exclusive).
struct TKernelBitmap {
    const BITMAPINFOHEADER* info;
    BYTE* bits;
    const RECT* rect; // null: the whole bitmap
};

// dst = (src * (0x7FFF - alpha) + dst * alpha) >> 15 over row bytes * (height - 1) + width * 3.
void EchoBlend24(BYTE* destination, const BYTE* source, int alpha, int width, int height);
// b = (offset + (b & mask)) mod 256.
void MaskAddBytes(BYTE* bytes, int count, BYTE mask, BYTE offset);
// b = 0xFF for b >= 128, else 0.
void SignMaskBytes(BYTE* bytes, int count);
// (b0, b1, b2) -> (b1, b2, b0).
void RotateChannelsLeft(BYTE* image, int stride, int width, int height);
// (b0, b1, b2) -> (b2, b0, b1).
void RotateChannelsRight(BYTE* image, int stride, int width, int height);
// (b0, b1, b2) -> (b0 & 0x70, b1 & 0x70, b2 & 0xE0).
void MaskChannels(BYTE* image, int stride, int width, int height);
// Interior pixels only (the outer ring of radius pixels is not written); radius 1 or 2. Both
// bitmaps must have the source's width and height. 1 when done, 0 when nothing was done.
int EdgePreservingSmooth24(const BITMAPINFOHEADER* sourceInfo, const BYTE* sourceBits,
                           const BITMAPINFOHEADER* destinationInfo, BYTE* destinationBits, int strength,
                           int radius);
// Area averaging of the source (rectangle) into the destination (rectangle). False (nothing
// written) unless both are 24-bit and the source width and height are even.
bool AreaDownscale24(const TKernelBitmap& source, const TKernelBitmap& destination);
// Bytes of scratch the table's areaDownscale takes for these sizes (source, then destination).
size_t AreaDownscaleScratchBytes(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// 24-bit bottom-up -> YUY2 top-down (an odd last pixel is left out). mode is accepted for the
// callers' sake and changes nothing.
void ConvertRGB24ToYUY2(BYTE* output, const BYTE* sourceBits, int outputStride, int sourceStride, int width,
                        int height, int mode);
// 24-bit bottom-up rows of exactly 3 * width bytes -> YV12 top-down; chroma stride = yStride / 2.
void ConvertRGB24ToYV12(BYTE* yPlane, BYTE* uPlane, BYTE* vPlane, const BYTE* sourceBits, int width,
                        int height, int yStride);
// YUY2 -> YV12; chroma of each row pair averaged (truncating).
void ConvertYUY2ToYV12(const BYTE* source, int sourceRowBytes, int sourceStride, BYTE* yPlane, BYTE* uPlane,
                       BYTE* vPlane, int yStride, int chromaStride, int height);
// YV12 -> YUY2; each chroma row serves two output rows.
void ConvertYV12ToYUY2(const BYTE* yPlane, const BYTE* uPlane, const BYTE* vPlane, BYTE* output, int width,
                       int height, int yStride, int chromaStride, int outputStride);

// The forms behind the dispatchers, for the tests that compare them.
struct TImageKernelTable {
    const char* name;
    void (*echoBlend24)(BYTE*, const BYTE*, int, int, int);
    void (*maskAddBytes)(BYTE*, int, BYTE, BYTE);
    void (*signMaskBytes)(BYTE*, int);
    void (*rotateChannelsLeft)(BYTE*, int, int, int);
    void (*rotateChannelsRight)(BYTE*, int, int, int);
    void (*maskChannels)(BYTE*, int, int, int);
    // Interior of an image of width x height with the given row stride; radius 1 or 2, a > 0.
    void (*smoothInterior)(const BYTE*, BYTE*, int stride, int width, int height, int strength, int radius);
    // Source and destination rows top-down; temp of AreaDownscaleScratchBytes, 4-byte aligned.
    void (*areaDownscale)(const BYTE* const*, int, int, BYTE* const*, int, int, BYTE*);
    void (*rgb24ToYuy2)(BYTE*, const BYTE*, int, int, int, int);
    void (*rgb24ToYv12)(BYTE*, BYTE*, BYTE*, const BYTE*, int, int, int);
    void (*yuy2ToYv12)(const BYTE*, int, int, BYTE*, BYTE*, BYTE*, int, int, int);
    void (*yv12ToYuy2)(const BYTE*, const BYTE*, const BYTE*, BYTE*, int, int, int, int, int);
};

const TImageKernelTable& PlainImageKernels();
// Null when the processor lacks the instruction set.
const TImageKernelTable* Sse2ImageKernels();
const TImageKernelTable* Avx2ImageKernels();
// The table the dispatchers use now (the allowed level below).
const TImageKernelTable& ActiveImageKernels();

// The instruction sets the dispatchers may use, in order.
enum class TImageKernelLevel { Plain, Sse2, Avx2 };
// What this processor runs (detected here, once).
TImageKernelLevel SupportedImageKernelLevel();
// The program's processor settings lower the level (its SSE switch); never above the supported
// level. Until the first call, the supported level.
void SetImageKernelLevel(TImageKernelLevel level);
TImageKernelLevel ImageKernelLevel();
