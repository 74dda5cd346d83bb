// Packed bitmaps of the thumbnails: length, allocation, stretching, fitting and drawing.
#include "model/MediaThumbnails.h"

#include "RuViCore/CoreMemory.h"
#include "core/AspectFit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Sizes are computed in 64 bits and compared with this limit (268435456 bytes) before they are
// narrowed, so a length that passes fits into an int32_t.
constexpr int64_t kLargestBitmap = 256ll << 20;

// Bitmap rows are padded to whole 32-bit words. Five pixels at 24 bits are 120 bits: (120 + 31) /
// 32 = 4 words, so 16 bytes although the pixels fill only 15.
int64_t Stride(int64_t width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

int RoundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

// The pixels have no pointer of their own in a packed bitmap; they follow the header and whatever
// colour data stands behind it. A header size of 0 counts as 40, as it does in PackedDIBLength.
const uint8_t* PixelsOf(const BITMAPINFOHEADER* h) {
    const int32_t headerSize = h->biSize ? int32_t(h->biSize) : 40;
    const int32_t extra = h->biCompression == BI_BITFIELDS ? 12 : 0;
    return reinterpret_cast<const uint8_t*>(h) + headerSize + extra + 4 * int32_t(h->biClrUsed);
}

} // namespace

// Returns 0 for a header that cannot be used, so callers take 0 as a refusal and not as an empty
// bitmap. A negative height (rows stored top first) is accepted, a negative width is not. A 24-bit
// bitmap of 100 x -50 gives 40 + 300 * 50 = 15040.
int32_t PackedDIBLength(const BITMAPINFOHEADER* h) {
    if (!h || h->biWidth <= 0 || h->biHeight == 0 || (h->biSize != 0 && h->biSize < 40) || h->biSize > 124)
        return 0;
    const int64_t headerSize = h->biSize ? h->biSize : 40;
    int64_t colours = h->biCompression == BI_BITFIELDS ? 12 : 4 * int64_t(h->biClrUsed);
    if (h->biClrUsed > 256)
        return 0;
    // Widened before abs, because the smallest int32_t has no positive counterpart in 32 bits.
    const int64_t rows = std::abs(int64_t(h->biHeight));
    // For compressed formats this value stands alone, since the dimensions do not tell how long
    // compressed data are.
    int64_t image = h->biSizeImage;
    // Uncompressed rows are counted from the dimensions: a short image size must not let a
    // reader run past the block.
    if (h->biCompression == BI_RGB || h->biCompression == BI_BITFIELDS)
        image = std::max<int64_t>(image, Stride(h->biWidth, h->biBitCount) * rows);
    const int64_t total = headerSize + colours + image;
    return total > kLargestBitmap ? 0 : int32_t(total);
}

// Header and pixels share one block, which the caller owns. Only the 40 header bytes are set here;
// AllocThumbnailDIB clears the pixels itself. On failure the result is null and the reported size
// stays 0.
BITMAPINFOHEADER* CreateThumbnailDib(int32_t width, int32_t height, int bitCount, int32_t memoryType,
                                     int32_t* bytes) {
    if (bytes)
        *bytes = 0;
    if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32)
        return nullptr;
    const int64_t row = ((int64_t(width) * bitCount / 8) + 3) & ~int64_t(3);
    const int64_t image = row * height;
    if (image + 40 > kLargestBitmap)
        return nullptr;
    const int32_t total = int32_t(40 + image);
    auto* h = static_cast<BITMAPINFOHEADER*>(CoreAlloc(total, memoryType));
    if (!h)
        return nullptr;
    std::memset(h, 0, 40);
    h->biSize = 40;
    h->biWidth = width;
    // A positive height means that the bottom row is stored first; StretchCopyBitmap and
    // DecodeThumbnailJpeg fill such bitmaps in that order.
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = WORD(bitCount);
    h->biCompression = BI_RGB;
    h->biSizeImage = DWORD(image);
    if (bytes)
        *bytes = total;
    return h;
}

// Keep the reported length with the bitmap, because FreeThumbnailDIB has to be given it again. On
// failure length is not written.
BITMAPINFOHEADER* AllocThumbnailDIB(int32_t width, int32_t height, int bitCount, int32_t* length) {
    if (bitCount != 24 && bitCount != 32)
        return nullptr;
    int32_t total = 0;
    BITMAPINFOHEADER* h = CreateThumbnailDib(width, height, bitCount, THUMBNAIL_MEMORY_TYPE, &total);
    if (!h)
        return nullptr;
    std::memset(reinterpret_cast<uint8_t*>(h) + 40, 0, size_t(total) - 40);
    if (length)
        *length = total;
    return h;
}

// Passes CoreFree the same memory type that AllocThumbnailDIB allocates with, so it is meant for
// bitmaps of that type. A null bitmap is ignored.
void FreeThumbnailDIB(BITMAPINFOHEADER* bitmap, int32_t length) {
    if (bitmap)
        CoreFree(bitmap, length, THUMBNAIL_MEMORY_TYPE);
}

namespace {
// Null selects the built-in bilinear filter of StretchCopyBitmap. It is atomic so that one thread
// can register a function while another is stretching.
std::atomic<TThumbnailStretcher> g_thumbnailStretcher{nullptr};
} // namespace

void SetThumbnailStretcher(TThumbnailStretcher stretcher) {
    g_thumbnailStretcher.store(stretcher);
}

// A registered stretcher replaces this function completely: it gets the arguments before any
// check, and its result is returned unchanged. Otherwise the destination must be an allocated
// 24-bit bitmap with positive height, whose dimensions decide the scale.
bool StretchCopyBitmap(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination) {
    if (TThumbnailStretcher stretcher = g_thumbnailStretcher.load())
        return stretcher(source, destination);
    if (!source || !destination || PackedDIBLength(source) == 0 || destination->biBitCount != 24 ||
        destination->biWidth <= 0 || destination->biHeight <= 0 ||
        (source->biCompression != BI_RGB && source->biCompression != BI_BITFIELDS) ||
        (source->biBitCount != 24 && source->biBitCount != 32))
        return false;
    const int sw = source->biWidth;
    const int sh = std::abs(source->biHeight);
    const bool topDown = source->biHeight < 0;
    const int bpp = source->biBitCount / 8;
    const int64_t sstride = Stride(sw, source->biBitCount);
    const uint8_t* src = PixelsOf(source);
    const int dw = destination->biWidth;
    const int dh = destination->biHeight;
    const int64_t dstride = Stride(dw, 24);
    uint8_t* dst = const_cast<uint8_t*>(PixelsOf(destination));
    // Counts source rows from the bottom whichever way they are stored, matching the bottom-up
    // destination. In a top-down source of 4 rows, y = 0 reads stored row 3.
    auto row = [&](int y) { return src + sstride * (topDown ? sh - 1 - y : y); };
    for (int y = 0; y < dh; ++y) {
        // Sample centres of the destination mapped into the source.
        const double fy = std::clamp((y + 0.5) * sh / dh - 0.5, 0.0, double(sh - 1));
        // Reducing 4 rows to 2 gives fy = 0.5 and 2.5, so rows 0 and 1, then 2 and 3, are mixed in
        // equal parts. Enlarging 2 rows to 4 starts at -0.25, which the clamp turns into row 0.
        const int y0 = int(fy);
        // On the last row both neighbours are the same one, which keeps the read inside the
        // source.
        const int y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        const uint8_t* r0 = row(y0);
        const uint8_t* r1 = row(y1);
        uint8_t* out = dst + dstride * y;
        for (int x = 0; x < dw; ++x) {
            const double fx = std::clamp((x + 0.5) * sw / dw - 0.5, 0.0, double(sw - 1));
            const int x0 = int(fx);
            const int x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            // Three colour bytes are mixed; the fourth byte of a 32-bit source is passed over by
            // the bpp step.
            for (int c = 0; c < 3; ++c) {
                const double top = r0[x0 * bpp + c] * (1 - wx) + r0[x1 * bpp + c] * wx;
                const double bottom = r1[x0 * bpp + c] * (1 - wx) + r1[x1 * bpp + c] * wx;
                out[x * 3 + c] = uint8_t(std::clamp(RoundHalfUp(top * (1 - wy) + bottom * wy), 0, 255));
            }
        }
    }
    return true;
}

RECT FitRectToAspect(double aspect, int width, int height) {
    RECT r{0, 0, 0, 0};
    ::FitRectToAspect(&r, RECT{0, 0, width, height}, aspect, FIT_INSIDE_TRUNCATED);
    return r;
}

// The result is a new bitmap of the full width x height that the caller must delete, or null.
// Nothing is drawn on target; it only determines the pixel format, with the screen standing in
// when it is null.
HBITMAP DrawThumbnailFitted(const BITMAPINFOHEADER* b, HDC target, int width, int height, DWORD drawArgument,
                            double aspect) {
    if (!b || width <= 0 || height <= 0 || PackedDIBLength(b) == 0)
        return nullptr;
    const int w = b->biWidth;
    const int h = std::abs(b->biHeight);
    RECT r{0, 0, 0, 0};
    if (aspect != kThumbnailNoAspect)
        r = FitRectToAspect(aspect, width, height);
    // Reached without an aspect, or when the fitted rectangle came out empty. The bitmap's own
    // proportions then decide: 200 x 100 in a box of 100 x 100 has factor 0.5, becomes 100 x 50
    // and starts at top 25.
    if (r.right <= r.left || r.bottom <= r.top) {
        const double factor = std::min(double(width) / w, double(height) / h);
        const int rw = std::min(width, RoundHalfUp(factor * w));
        const int rh = std::min(height, RoundHalfUp(factor * h));
        r.left = (width - rw) / 2;
        r.top = (height - rh) / 2;
        r.right = r.left + rw;
        r.bottom = r.top + rh;
    }
    HDC screen = target ? nullptr : GetDC(nullptr);
    HDC reference = target ? target : screen;
    // Made from the reference and not from the new memory DC, which starts out with a monochrome
    // bitmap and would yield a monochrome result.
    HBITMAP result = CreateCompatibleBitmap(reference, width, height);
    HDC dc = CreateCompatibleDC(reference);
    if (screen)
        ReleaseDC(nullptr, screen);
    if (!result || !dc) {
        if (result)
            DeleteObject(result);
        if (dc)
            DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, result);
    HBRUSH background = CreateSolidBrush(COLORREF(drawArgument));
    RECT all{0, 0, width, height};
    // The whole area is painted first, since the stretched picture may leave borders uncovered.
    FillRect(dc, &all, background);
    DeleteObject(background);
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, w, h, PixelsOf(b),
                  reinterpret_cast<const BITMAPINFO*>(b), DIB_RGB_COLORS, SRCCOPY);
    // The bitmap has to leave the DC before it is handed out, as it cannot be selected into
    // another one while it is still selected here.
    SelectObject(dc, old);
    DeleteDC(dc);
    return result;
}
