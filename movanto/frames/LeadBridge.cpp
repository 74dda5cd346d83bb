/*
 * Moves pixels between packed bitmaps and LeadBitmapHandle pictures, row by row in the order they
 * are stored. DibToLeadBitmap copies a 24-bit picture in, with the alpha plane woven in as a
 * fourth byte when it fits, and LeadBitmapToDib takes it apart again and ends the handle's life.
 * LeadBitmapToPackedDIB instead makes a bitmap of its own and leaves the handle alive. No row is
 * ever flipped, so picture, plane and handle have to agree on their direction.
 */
#include "frames/LeadBridge.h"

#include "frames/PictureFiles.h"
#include "imaging/IplEffects.h"
#include "RuViCore/CoreMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits and give 16 bytes, 5
// pixels of 8 bits give 8.
int64_t Stride(int32_t width, int32_t bitCount) {
    return (int64_t{width} * bitCount + 31) / 32 * 4;
}

LONG Rows(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

// The direction must match too, since row y of the plane is paired with row y of the picture as
// both lie in memory.
bool IsPlaneOf(const BITMAPINFOHEADER* alpha, const BYTE* alphaBits, int32_t width, LONG height,
               bool bottomUp) {
    return alpha && alphaBits && alpha->biBitCount == 8 && alpha->biCompression == BI_RGB &&
           alpha->biWidth == width && Rows(alpha) == height && (alpha->biHeight > 0) == bottomUp;
}

} // namespace

LeadBitmapHandle* DibToLeadBitmap(const BITMAPINFOHEADER* header, const BYTE* bits,
                                  const BITMAPINFOHEADER* alphaHeader, const BYTE* alphaBits,
                                  bool withAlpha) {
    if (!header || !bits || header->biBitCount != 24 || header->biCompression != BI_RGB ||
        header->biWidth <= 0 || header->biHeight == 0)
        return nullptr;
    const LONG height = Rows(header);
    const bool bottomUp = header->biHeight > 0;
    // A plane that does not fit only switches alpha off; the picture still comes back, as a 24-bit
    // handle.
    if (withAlpha && !IsPlaneOf(alphaHeader, alphaBits, header->biWidth, height, bottomUp))
        withAlpha = false;
    LeadBitmapHandle* handle = LeadCreateBitmap(header->biWidth, height, withAlpha ? 32 : 24, bottomUp);
    if (!handle)
        return nullptr;
    const int64_t stride = Stride(header->biWidth, 24), alphaStride = Stride(header->biWidth, 8);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* in = bits + y * stride;
        // The handle has its own row step, so each side advances by its own and only the pixel
        // bytes are copied, not the padding.
        uint8_t* out = handle->data + int64_t{y} * handle->bytesPerRow;
        if (!withAlpha) {
            std::memcpy(out, in, static_cast<size_t>(header->biWidth) * 3);
            continue;
        }
        const BYTE* a = alphaBits + y * alphaStride;
        for (LONG x = 0; x < header->biWidth; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = a[x];
        }
    }
    return handle;
}

// The size comes from the handle, so bits must have room for its height times the padded row: 5 x
// 4 pixels need 64 bytes. With null bits the pixels are discarded, but the handle is freed all the
// same.
void LeadBitmapToDib(BYTE* bits, const BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits,
                     LeadBitmapHandle* handle) {
    if (!handle)
        return;
    if (bits && handle->data) {
        const int64_t stride = Stride(handle->width, 24), alphaStride = Stride(handle->width, 8);
        const bool plane = handle->bitsPerPixel == 32 && IsPlaneOf(alphaHeader, alphaBits, handle->width,
                                                                   handle->height, handle->bottomUp != 0);
        for (int32_t y = 0; y < handle->height; ++y) {
            const uint8_t* in = handle->data + int64_t{y} * handle->bytesPerRow;
            BYTE* out = bits + y * stride;
            if (handle->bitsPerPixel == 24) {
                std::memcpy(out, in, static_cast<size_t>(handle->width) * 3);
                continue;
            }
            BYTE* a = plane ? alphaBits + y * alphaStride : nullptr;
            for (int32_t x = 0; x < handle->width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (a)
                    a[x] = in[3];
            }
        }
    }
    LeadFreeBitmap(handle);
}

BITMAPINFOHEADER* LeadBitmapToPackedDIB(const LeadBitmapHandle* handle, int32_t* size) {
    if (size)
        *size = 0;
    if (!handle || !handle->data || handle->width <= 0 || handle->height <= 0)
        return nullptr;
    const int64_t image = int64_t{handle->bytesPerRow} * handle->height;
    const int64_t total = image + int64_t{sizeof(BITMAPINFOHEADER)};
    // The allocator and *size take 32-bit counts, so the sum is made in 64 bits and refused when
    // it does not fit. A handle of 4 rows of 16 bytes gives 64 for the image and 104 with the
    // header.
    if (total > INT32_MAX)
        return nullptr;
    auto* dib = static_cast<BITMAPINFOHEADER*>(CoreAlloc(static_cast<int32_t>(total), PICTURE_MEMORY_TYPE));
    if (!dib)
        return nullptr;
    *dib = BITMAPINFOHEADER{};
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = handle->width;
    // A negative height marks top-down rows, which lets the block below be copied without
    // reordering.
    dib->biHeight = handle->bottomUp ? handle->height : -handle->height;
    dib->biPlanes = 1;
    dib->biBitCount = static_cast<WORD>(handle->bitsPerPixel);
    dib->biCompression = BI_RGB;
    dib->biSizeImage = static_cast<DWORD>(image);
    dib->biClrUsed = 0;
    std::memcpy(dib + 1, handle->data, static_cast<size_t>(image));
    if (size)
        *size = static_cast<int32_t>(total);
    return dib;
}
