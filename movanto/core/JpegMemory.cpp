// The bitmap block of the JPEG decode context.
#include "core/JpegMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Palette or masks between the header and the rows.
int64_t ExtraRoom(uint32_t compression, int32_t bitCount) {
    // Four bytes per palette colour: 8 bits give 256 * 4 = 1024.
    if (compression == BI_RGB && bitCount < 16)
        return (int64_t(1) << bitCount) * 4;
    if (compression == BI_BITFIELDS)
        return 12;
    if (compression == mmioFOURCC('R', 'G', 'B', 'A'))
        return 16;
    return 0;
}

// Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 = 3
// units, 12 bytes more than 0 and never a partial unit.
int32_t Stride(int32_t width, int32_t bitCount) {
    return width > 0 ? int32_t(((int64_t(width) * bitCount + 31) / 32) * 4) : 0;
}

bool HasRows(uint32_t compression) {
    return compression == BI_RGB || compression == BI_BITFIELDS ||
           compression == mmioFOURCC('R', 'G', 'B', 'A') || compression == mmioFOURCC('Y', 'U', 'Y', '2') ||
           compression == mmioFOURCC('Y', 'U', 'Y', 'V') || compression == mmioFOURCC('Y', 'U', 'N', 'V') ||
           compression == mmioFOURCC('V', '4', '2', '2');
}

} // namespace

// Resets the fields without freeing the bitmap, so an owned block must go through FreeBitmap
// first.
void JpegDecodeContext::InitContext() {
    *this = JpegDecodeContext();
}

void JpegDecodeContext::FreeBitmap() {
    // The buffer pointer is only dropped; the bitmap is the block freed here.
    buffer = nullptr;
    free(bitmap);
    bitmap = nullptr;
    bitmapSize = width = height = attached = 0;
}

// Reuses the present block when it is large enough, so old row bytes may remain; only a new block
// starts zeroed. minImageSize can ask for more room than the rows take.
BOOL JpegDecodeContext::PrepareBitmap(int32_t w, int32_t h, uint32_t compression, int32_t bitCount,
                                      int32_t minImageSize) {
    if (bitCount <= 0 || bitCount > 32 || h < 0)
        return FALSE;
    const int32_t stride = Stride(w, bitCount);
    const int64_t rows = int64_t(stride) * h;
    const int64_t imageSize = std::max<int64_t>(rows, minImageSize);
    const int64_t extra = ExtraRoom(compression, bitCount);
    const int64_t needed = 40 + extra + imageSize;
    // bitmapSize is a 32-bit field, so the 64-bit sum is checked before it is narrowed.
    if (needed > INT32_MAX)
        return FALSE;
    if (!bitmap || bitmapSize < needed) {
        free(bitmap);
        bitmap = static_cast<uint8_t*>(calloc(1, size_t(needed)));
        // A failed allocation leaves a null block of size 0, so the next call allocates again.
        bitmapSize = bitmap ? int32_t(needed) : 0;
        if (!bitmap)
            return FALSE;
    }
    BITMAPINFOHEADER* header = Header();
    memset(header, 0, sizeof(BITMAPINFOHEADER));
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = WORD(bitCount);
    header->biCompression = compression;
    header->biSizeImage = DWORD(rows);
    width = w;
    height = h;
    return TRUE;
}

uint8_t* JpegDecodeContext::GetRow(int32_t row) const {
    if (!bitmap)
        return nullptr;
    const BITMAPINFOHEADER* header = Header();
    // Other formats have no row layout, so the row number is ignored and the start of the data is
    // returned.
    if (!HasRows(header->biCompression))
        return bitmap + 40;
    // Rows start behind the palette or masks, so that writing them never overwrites those.
    return bitmap + 40 + ExtraRoom(header->biCompression, header->biBitCount) +
           int64_t(row) * Stride(header->biWidth, header->biBitCount);
}
