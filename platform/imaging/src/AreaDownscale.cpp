// Area-averaging reduction of 24-bit bitmaps (the bitmap stretcher's downscale).
#include "imaging/ImageKernels.h"

#include "ImageKernelBodies.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// One process-wide temporary buffer, grown on demand and held for a whole call.
std::mutex g_bufferLock;
std::vector<BYTE> g_buffer;

// A checked rectangle of a bitmap, with what PixelAt needs to turn a picture row into a stored
// one.
struct TArea {
    int left, top, width, height; // top-down picture coordinates
    int rowBytes;
    bool bottomUp;
    int bitmapHeight;
};

// Accepts 24-bit bitmaps with a positive width and a non-zero height; without a rectangle the area
// is the whole bitmap. After a false return the area may be partly filled.
bool AreaOf(const TKernelBitmap& bitmap, TArea& area) {
    const BITMAPINFOHEADER* info = bitmap.info;
    if (!info || !bitmap.bits || info->biBitCount != 24 || info->biWidth <= 0 || info->biHeight == 0)
        return false;
    area.bitmapHeight = std::abs(info->biHeight);
    area.bottomUp = info->biHeight > 0;
    area.rowBytes = Rgb24RowBytes(info->biWidth);
    if (bitmap.rect) {
        const RECT& r = *bitmap.rect;
        // Right and bottom are exclusive, so right may equal the width; empty or reversed
        // rectangles are refused.
        if (r.left < 0 || r.top < 0 || r.right > info->biWidth || r.bottom > area.bitmapHeight ||
            r.right <= r.left || r.bottom <= r.top)
            return false;
        area.left = r.left;
        area.top = r.top;
        area.width = r.right - r.left;
        area.height = r.bottom - r.top;
    } else {
        area.left = 0;
        area.top = 0;
        area.width = info->biWidth;
        area.height = area.bitmapHeight;
    }
    return true;
}

BYTE* PixelAt(const TKernelBitmap& bitmap, const TArea& area, int x, int y) {
    const int pictureRow = area.top + y;
    // In a bottom-up bitmap of 100 rows, picture row 0 is stored row 99.
    const int storedRow = area.bottomUp ? area.bitmapHeight - 1 - pictureRow : pictureRow;
    // Widened before multiplying, so that the byte offset of a large bitmap does not overflow an
    // int.
    return bitmap.bits + static_cast<ptrdiff_t>(storedRow) * area.rowBytes +
           static_cast<ptrdiff_t>(area.left + x) * 3;
}

} // namespace

size_t AreaDownscaleScratchBytes(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight) {
    return AreaDownscaleTempBytes(sourceWidth, sourceHeight, destinationWidth, destinationHeight);
}

bool AreaDownscale24(const TKernelBitmap& source, const TKernelBitmap& destination) {
    TArea src{}, dst{};
    if (!AreaOf(source, src) || !AreaOf(destination, dst))
        return false;
    // The evenness rule applies to the whole source bitmap, not to its rectangle or the
    // destination.
    if (source.info->biWidth % 2 != 0 || src.bitmapHeight % 2 != 0)
        return false;

    // Held until the return, because the kernel works in the shared g_buffer.
    std::lock_guard<std::mutex> lock(g_bufferLock);
    // The extra byte keeps the buffer non-empty even when no temporary bytes are needed.
    g_buffer.resize(AreaDownscaleTempBytes(src.width, src.height, dst.width, dst.height) + 1);
    std::vector<const BYTE*> srcRows(static_cast<size_t>(src.height));
    std::vector<BYTE*> dstRows(static_cast<size_t>(dst.height));
    // The row pointers settle the stored row order and the rectangle's offset, so the kernel sees
    // plain top-down rows.
    for (int y = 0; y < src.height; ++y)
        srcRows[y] = PixelAt(source, src, 0, y);
    for (int y = 0; y < dst.height; ++y)
        dstRows[y] = PixelAt(destination, dst, 0, y);
    ActiveImageKernels().areaDownscale(srcRows.data(), src.width, src.height, dstRows.data(), dst.width,
                                       dst.height, g_buffer.data());
    return true;
}
