// Thumbnails stored as JPEG data (format 2), through the program's libjpeg memory managers.
#include "model/MediaThumbnailsJpeg.h"

#include "core/JpegMemory.h"
#include "imaging/JpegMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// Larger pictures are no thumbnails: refuse them before any memory is taken.
constexpr JDIMENSION kLargestSide = 8192;

// JPEG takes its rows from the top, so a bottom-up bitmap is read from its last stored row: with 3
// rows, y = 0 reads row 2. Each row is repacked because libjpeg expects 3 bytes per pixel without
// the padding or the fourth byte a bitmap row can have.
bool EncodeRows(jpeg_compress_struct* info, const BITMAPINFOHEADER* b) {
    const int w = b->biWidth;
    const int h = std::abs(b->biHeight);
    const int bpp = b->biBitCount / 8;
    const int64_t stride = ((int64_t(w) * b->biBitCount + 31) / 32) * 4;
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(b) + (b->biSize ? b->biSize : 40) +
                            (b->biCompression == BI_BITFIELDS ? 12 : 4 * b->biClrUsed);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = pixels + stride * (b->biHeight > 0 ? h - 1 - y : y);
        for (int x = 0; x < w; ++x)
            std::memcpy(&row[size_t(x) * 3], src + x * bpp, 3);
        JSAMPROW line = row.data();
        jpeg_write_scanlines(info, &line, 1);
    }
    return true;
}

} // namespace

bool EncodeThumbnailJpeg(const BITMAPINFOHEADER* b, int quality, std::vector<uint8_t>* out) {
    if (!b || !out || b->biWidth <= 0 || b->biHeight == 0 || (b->biBitCount != 24 && b->biBitCount != 32) ||
        JDIMENSION(b->biWidth) > kLargestSide || JDIMENSION(std::abs(b->biHeight)) > kLargestSide ||
        (b->biCompression != BI_RGB && b->biCompression != BI_BITFIELDS))
        return false;
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    JpegEncodeContext context;
    jpeg_destination_mgr destination{};
    info.err = InitJpegErrorManager(&errors);
    // Set before the first libjpeg call, so that an error raised in any later one can return here.
    // The zeroed info lets jpeg_destroy_compress run even if creation did not finish.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        context.FreeBuffer();
        return false;
    }
    jpeg_create_compress(&info);
    SetupJpegDestination(&info, &destination, &context);
    info.image_width = JDIMENSION(b->biWidth);
    info.image_height = JDIMENSION(std::abs(b->biHeight));
    info.input_components = 3;
    // Names the byte order that bitmaps already have, so no channels need swapping. It must be set
    // before jpeg_set_defaults, which derives the colour space of the file from it.
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // Out-of-range qualities are moved to the nearest limit: 0 becomes 1 and 150 becomes 100.
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    EncodeRows(&info, b);
    jpeg_finish_compress(&info);
    int32_t length = 0;
    uint8_t* data = nullptr;
    const bool ok = context.GetCompressed(&length, &data) && length > 0;
    // The data are copied out before the context's buffer is released below. Without compressed
    // data, out keeps its former content.
    if (ok)
        out->assign(data, data + length);
    jpeg_destroy_compress(&info);
    context.FreeBuffer();
    return ok;
}

// The caller owns the returned bitmap and releases it with FreeThumbnailDIB and the reported
// length. On failure length is left as it was.
BITMAPINFOHEADER* DecodeThumbnailJpeg(const uint8_t* data, int32_t size, int32_t* length) {
    if (!data || size <= 0)
        return nullptr;
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    JpegDecodeContext context;
    context.InitContext();
    jpeg_source_mgr source{};
    // Kept where the error path can find it after the jump.
    struct Holder {
        BITMAPINFOHEADER* bitmap = nullptr;
        int32_t length = 0;
    } holder;
    info.err = InitJpegErrorManager(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        FreeThumbnailDIB(holder.bitmap, holder.length);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    SetupJpegSource(&info, &source, &context);
    context.AttachSource(data, size, 0);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > kLargestSide ||
        info.image_height > kLargestSide) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Has to stand between jpeg_read_header, which sets a default, and jpeg_start_decompress,
    // which fixes the output format and the output dimensions used below.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // The largest accepted picture, 8192 x 8192, needs 201326592 bytes of pixels and so stays
    // below the size limit of the allocation.
    holder.bitmap =
        AllocThumbnailDIB(int32_t(info.output_width), int32_t(info.output_height), 24, &holder.length);
    if (!holder.bitmap) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    const int64_t stride = ((int64_t(info.output_width) * 24 + 31) / 32) * 4;
    uint8_t* rows = reinterpret_cast<uint8_t*>(holder.bitmap) + 40;
    while (info.output_scanline < info.output_height) {
        // Decoded rows arrive from the top but are stored bottom-up: with a height of 3, scanline
        // 0 goes to row 2. jpeg_read_scanlines advances output_scanline, which moves the target
        // and ends the loop.
        JSAMPROW line = rows + stride * (int64_t(info.output_height) - 1 - info.output_scanline);
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (length)
        *length = holder.length;
    return holder.bitmap;
}
