// Mirrors, symmetries and quarter turns of bitmaps and frames.
#include "video/QuarterTurns.h"

#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "imaging/CompositionKernels.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "video/FxMeasure.h"
#include "video/ObjectRects.h"
#include "video/VideoFrameAllocator.h"

#include <cstdlib>

namespace {

// The skip set wins over an effect that is switched on, and a null object has no effects. Only the
// low byte of mode reaches the activity test.
bool Counts(PlayListEntry* object, EffectParamId id, const CEffFlags& skip, uint32_t mode) {
    return object && IsObjectEffectActive(object, id, mode & 0xFFu) && !skip.IsSet(id);
}

// Bytes of one row, rounded up to a multiple of 4. A 24-bit row 5 pixels wide has 120 bits: (120 +
// 31) / 32 = 4, times 4 gives 16 bytes, 15 of pixels and one of padding. The 64-bit width keeps
// the product from overflowing.
int64_t StrideOf(const BITMAPINFOHEADER* h) {
    return (int64_t{h->biWidth} * h->biBitCount + 31) / 32 * 4;
}

// A positive height admits bottom-up bitmaps only, which the row arithmetic in TurnRegion depends
// on. The width and height tests come before StrideOf, and the total size must fit a signed 32-bit
// number.
bool IsTurnable(const BITMAPINFOHEADER* h, const BYTE* bits) {
    return h && bits && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight > 0 &&
           (h->biBitCount == 24 || h->biBitCount == 8) && StrideOf(h) * h->biHeight <= INT32_MAX;
}

} // namespace

void DoMirrorSymFX(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                   PlayListEntry* object, const RECT* rect, CEffFlags skip, uint32_t runFlags, uint32_t mode) {
    if (!header || !bits || !object)
        return;
    // The plane goes with the picture only when both of its pointers are there.
    if (!alphaHeader || !alphaBits)
        alphaHeader = nullptr, alphaBits = nullptr;
    // Static, so the stopwatches are made once, on the first call that gets this far, and are
    // shared by later calls.
    static CFxStopwatch mirrorVert("FX_MIRROR_VERT"), mirrorHoriz("FX_MIRROR_HORIZ"), symVert("FX_SYM_VERT"),
        symHoriz("FX_SYM_HORIZ"), symBoth("FX_SYM_BOTH");
    // The mirrors run before the symmetries, so a symmetry copies halves of the picture as already
    // flipped. Changing the order changes the result when both are on.
    if (Counts(object, FX_MIRROR_VERT, skip, mode)) {
        CFxMeasure measure(mirrorVert, runFlags);
        FlipVertical(header, bits, alphaHeader, alphaBits);
    }
    if (Counts(object, FX_MIRROR_HORIZ, skip, mode)) {
        CFxMeasure measure(mirrorHoriz, runFlags);
        FlipHorizontal(header, bits, alphaHeader, alphaBits);
    }
    // A top-down bitmap has a negative height, so the row count is its absolute value.
    const LONG width = header->biWidth, height = std::labs(header->biHeight);
    // The top half is kept while the middle row is at or below the rectangle's top. With height
    // 480 the middle is 240: a top of 100 keeps the upper half, a top of 300 does not. Without a
    // rectangle the top and left are kept.
    const bool keepTop = !rect || height / 2 >= rect->top;
    const bool keepLeft = !rect || width / 2 >= rect->left;
    const bool vert = Counts(object, FX_SYM_VERT, skip, mode), horiz = Counts(object, FX_SYM_HORIZ, skip, mode);
    // Both single symmetries together are one quadrant copy, so this case must be tested before
    // them; at most one of the three branches runs.
    if ((vert && horiz) || Counts(object, FX_SYM_BOTH, skip, mode)) {
        CFxMeasure measure(symBoth, runFlags);
        MirrorQuadrant(header, bits, alphaHeader, alphaBits, keepLeft, keepTop);
    } else if (vert) {
        CFxMeasure measure(symVert, runFlags);
        MirrorVertical(header, bits, alphaHeader, alphaBits, keepTop);
    } else if (horiz) {
        CFxMeasure measure(symHoriz, runFlags);
        MirrorHorizontal(header, bits, alphaHeader, alphaBits, keepLeft);
    }
}

// Only the two low bits count, so 5 turns like 1. No turn gives false and leaves the destination
// untouched, so a caller that wants a plain copy must make it itself.
bool QuarterTurnRegion(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const RECT* srcRect, uint32_t rotation) {
    switch (rotation & 3u) {
    case 1:
        return RotateRegion90CW(dstHeader, dstBits, srcHeader, srcBits, srcRect, rotation);
    case 2:
        return RotateRegion180(dstHeader, dstBits, srcHeader, srcBits, srcRect, rotation);
    case 3:
        return RotateRegion90CCW(dstHeader, dstBits, srcHeader, srcBits, srcRect, rotation);
    default:
        return false;
    }
}

namespace {

// Shared worker of the three RotateRegion functions. It checks the headers, region and destination
// size before the first write, so a refusal leaves the destination as it was. turn is 1, 2 or 3,
// clockwise quarters.
bool TurnRegion(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                const RECT* srcRect, int turn) {
    // The depths must match because one bytes-per-pixel value, taken from the source, serves both
    // bitmaps.
    if (!srcRect || !IsTurnable(dstHeader, dstBits) || !IsTurnable(srcHeader, srcBits) ||
        dstHeader->biBitCount != srcHeader->biBitCount)
        return false;
    // Widened before subtracting, so extreme rectangle edges cannot overflow; an empty or reversed
    // rectangle is refused.
    const int64_t w = int64_t{srcRect->right} - srcRect->left, h = int64_t{srcRect->bottom} - srcRect->top;
    if (w <= 0 || h <= 0)
        return false;
    // The region must lie in the source picture.
    if (srcRect->left < 0 || srcRect->top < 0 || srcRect->right > srcHeader->biWidth ||
        srcRect->bottom > srcHeader->biHeight)
        return false;
    // A quarter turn swaps the sides: a region of 100 by 40 needs a destination of at least 40 by
    // 100, while a half turn needs 100 by 40. A larger destination is allowed.
    const int64_t needW = turn == 2 ? w : h, needH = turn == 2 ? h : w;
    if (dstHeader->biWidth < needW || dstHeader->biHeight < needH)
        return false;
    const int bpp = srcHeader->biBitCount / 8;
    const int64_t srcStride = StrideOf(srcHeader), dstStride = StrideOf(dstHeader);
    // Both regions seen top-down: the source's top row, then downward in memory; the destination
    // from its first memory row, its top row being memory row needH - 1.
    const BYTE* from = srcBits + (srcHeader->biHeight - 1 - srcRect->top) * srcStride + int64_t{srcRect->left} * bpp;
    BYTE* to = dstBits + (needH - 1) * dstStride;
    // Bottom-up bitmaps hold the top row last, so negative strides step down the picture. In a
    // source of 10 rows a region with top 2 starts at memory row 10 - 1 - 2 = 7.
    QuarterTurnMemoryRegion(to, -dstStride, from, -srcStride, static_cast<int>(w), static_cast<int>(h), bpp, turn);
    return true;
}

} // namespace

// The turn is fixed by the function, so the unnamed last argument has no effect here; the same
// holds for the other two.
bool RotateRegion90CW(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                      const BYTE* srcBits, const RECT* srcRect, uint32_t) {
    return TurnRegion(dstHeader, dstBits, srcHeader, srcBits, srcRect, 1);
}

bool RotateRegion180(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                     const BYTE* srcBits, const RECT* srcRect, uint32_t) {
    return TurnRegion(dstHeader, dstBits, srcHeader, srcBits, srcRect, 2);
}

bool RotateRegion90CCW(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const RECT* srcRect, uint32_t) {
    return TurnRegion(dstHeader, dstBits, srcHeader, srcBits, srcRect, 3);
}

// The caller owns the result. A rotation without a turn gives null, just as a failure does, so
// test for it first where the two must be told apart.
BITMAPINFOHEADER* CreateQuarterTurnedDIB(const BITMAPINFOHEADER* header, const BYTE* bits, uint32_t rotation) {
    if (!IsTurnable(header, bits) || !(rotation & 3u))
        return nullptr;
    const SIZE size = SwapSizeForRotation(SIZE{header->biWidth, header->biHeight}, rotation & 3u);
    BITMAPINFOHEADER* turned = AllocDIB(size.cx, size.cy, header->biBitCount, 17);
    if (!turned)
        return nullptr;
    const RECT all{0, 0, header->biWidth, header->biHeight};
    // On failure the new bitmap is freed with the same type number it was allocated with.
    if (!QuarterTurnRegion(turned, GetDIBBits(turned), header, bits, &all, rotation)) {
        FreeDIB(turned, 17);
        return nullptr;
    }
    return turned;
}

// Describes the new frame by the source's own format, turned, then copies picture and alpha in
// separate passes. The source frame keeps its references; the caller releases the result.
IWOXVideoFrame* RotateVideoFrameQuarterTurns(IWOXVideoFrame* frame, uint32_t rotation, IWOXVideoAllocator* allocator,
                                             DWORD frameFlags, const char* allocatorFile, int allocatorLine) {
    if (!frame || !frame->GetBitmapInfo() || !(rotation & 3u))
        return nullptr;
    VideoFrameRequest request{};
    if (FAILED(frame->GetFormat(&request)))
        return nullptr;
    // The request must be turned before the allocation, since the new frame is made from it.
    RotateVideoFrameRequest(&request, rotation & 3u);
    const bool alpha = frame->GetAlphaBitmapInfo() && frame->GetAlphaBits();
    // A turned frame keeps its alpha plane.
    const DWORD flags = frameFlags | (alpha ? VFR_ALPHA : 0u);
    IWOXVideoFrame* turned = nullptr;
    if (allocator) {
        // Whatever a failed allocation left in the pointer is dropped, so the single null test
        // below covers both ways of allocating.
        if (FAILED(allocator->AllocVideoFrame(&turned, &request, flags, allocatorFile, allocatorLine)))
            turned = nullptr;
    } else {
        turned = CreateVideoFrameForFormat(&request, flags, (frameFlags & 0x10u) ? 17 : 18, "video_engine", __LINE__);
    }
    if (!turned)
        return nullptr;
    RECT rect{};
    const BITMAPINFOHEADER* picture = frame->GetBitmapInfo();
    // When the frame gives no usable rectangle, the whole picture is turned.
    if (FAILED(frame->GetRect(&rect)) || rect.right <= rect.left || rect.bottom <= rect.top)
        rect = RECT{0, 0, picture->biWidth, static_cast<LONG>(std::labs(picture->biHeight))};
    bool done = QuarterTurnRegion(turned->GetBitmapInfo(), turned->GetBits(), picture, frame->GetBits(), &rect,
                                  rotation);
    // The alpha plane is read with the picture's rectangle, so it must contain that region, or the
    // whole turn fails.
    if (done && alpha)
        done = QuarterTurnRegion(turned->GetAlphaBitmapInfo(), turned->GetAlphaBits(), frame->GetAlphaBitmapInfo(),
                                 frame->GetAlphaBits(), &rect, rotation);
    // A frame with a turned picture but no turned alpha is never handed out.
    if (!done) {
        turned->Release();
        return nullptr;
    }
    return turned;
}
