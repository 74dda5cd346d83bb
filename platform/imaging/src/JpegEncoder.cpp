// The one JPEG compressor: set-up, rows or raw planes in, the memory destination out.
#include "imaging/JpegEncoder.h"

#include "imaging/JpegMemory.h"

#include <algorithm>
#include <csetjmp>

namespace {

// The order of the calls matters: jpeg_set_defaults reads in_color_space, and jpeg_set_colorspace
// puts in sampling factors of its own, so the factors for chroma are set after both. The luma
// factors count against chroma's 1 by 1: 2 by 2 for Half420 means one chroma sample for four luma
// samples.
void Configure(jpeg_compress_struct& info, int32_t width, int32_t height, int components, J_COLOR_SPACE space,
               int quality, JpegChroma chroma) {
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_YCbCr);
    info.comp_info[0].h_samp_factor = chroma == JpegChroma::Full444 ? 1 : 2;
    info.comp_info[0].v_samp_factor = chroma == JpegChroma::Half420 ? 2 : 1;
    for (int c = 1; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    // TRUE holds the quantiser steps to the 8-bit range that baseline JPEG allows.
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
}

// One compression into the destination: the set-up, then feed hands the picture over. Every
// library error comes back here as false.
bool Compress(JpegMemoryDestination* out, int32_t width, int32_t height, int components, J_COLOR_SPACE space,
              int quality, JpegChroma chroma, bool raw, const std::function<void(jpeg_compress_struct&)>& feed) {
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    jpeg_destination_mgr manager{};
    info.err = InitJpegErrorManager(&errors);
    // ErrorExit jumps back to here. The jump is armed before jpeg_create_compress because that
    // call can fail too. It runs no destructors, so feed must not hold owning objects across a
    // library call.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    SetupJpegDestination(&info, &manager, out);
    Configure(info, width, height, components, space, quality, chroma);
    // Set after Configure, since jpeg_set_defaults clears it.
    info.raw_data_in = raw ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    feed(info);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool EncodeJpegRows(const PixelRows& source, int quality, JpegMemoryDestination* out, JpegChroma chroma) {
    if (!out || !source.top || source.width <= 0 || source.height <= 0 || source.width > 65500 ||
        source.height > 65500)
        return false;
    const bool bgra = source.layout == PixelLayout::Bgra32;
    return Compress(out, source.width, source.height, bgra ? 4 : 3, bgra ? JCS_EXT_BGRX : JCS_EXT_BGR, quality, chroma,
                    false, [&](jpeg_compress_struct& info) {
                        while (info.next_scanline < info.image_height) {
                            JSAMPROW rows[16];
                            // A height of 20 goes over as 16 rows and then 4; the library itself
                            // moves next_scanline on.
                            const JDIMENSION count = std::min<JDIMENSION>(16, info.image_height - info.next_scanline);
                            for (JDIMENSION i = 0; i < count; ++i)
                                rows[i] = source.Row(int32_t(info.next_scanline + i));
                            jpeg_write_scanlines(&info, rows, count);
                        }
                    });
}

// fill must supply a whole group each time: 8 luma rows, or 16 for Half420. With height 20 and
// Half420 it is called with firstRow 0 and 16, and the rows past the bottom have to be filled as
// well, because the library takes complete groups only.
bool EncodeJpegRawPlanes(int32_t width, int32_t height, int quality, JpegChroma chroma,
                         const std::function<void(int32_t firstRow, JpegRawRows& rows)>& fill,
                         JpegMemoryDestination* out) {
    if (!out || !fill || chroma == JpegChroma::Full444 || width <= 0 || height <= 0 || width > 65500 ||
        height > 65500)
        return false;
    const int group = (chroma == JpegChroma::Half420 ? 2 : 1) * DCTSIZE;
    return Compress(out, width, height, 3, JCS_YCbCr, quality, chroma, true, [&](jpeg_compress_struct& info) {
        while (info.next_scanline < info.image_height) {
            JpegRawRows rows;
            fill(int32_t(info.next_scanline), rows);
            JSAMPARRAY planes[3] = {rows.y, rows.cb, rows.cr};
            jpeg_write_raw_data(&info, planes, JDIMENSION(group));
        }
    });
}
