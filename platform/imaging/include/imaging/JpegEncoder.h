// The JPEG encoder of the program: one libjpeg compressor writing baseline YCbCr (the chroma
// halved across and down for 4:2:0, across for 4:2:2, whole for 4:4:4) at a quality of 1 to 100
// into a memory destination record,
// whose start offset keeps the caller's header in front. Every library error comes back as a
// failed call; the record then holds what it held before the call's data (the caller frees it).
#pragma once

#include "imaging/JpegBuffers.h"
#include "imaging/PixelRows.h"

#include <cstdint>
#include <functional>

enum class JpegChroma : uint8_t { Half420, Half422, Full444 };

// The rows of one group of raw samples: 16 luma rows (8 for 4:2:2) whose width is the picture's
// rounded up to 16, and 8 rows of each chroma plane, half as wide.
struct JpegRawRows {
    uint8_t* y[16] = {};
    uint8_t* cb[8] = {};
    uint8_t* cr[8] = {};
};

// BGR rows, or BGRA rows whose fourth byte is left out, the picture's top row first.
bool EncodeJpegRows(const PixelRows& source, int quality, JpegMemoryDestination* out,
                    JpegChroma chroma = JpegChroma::Half420);
// Raw YCbCr planes without colour conversion (4:2:0 or 4:2:2): before each group of rows, fill
// (its first picture row, the rows to point) points the rows at the group's samples, repeated
// past the edges.
bool EncodeJpegRawPlanes(int32_t width, int32_t height, int quality, JpegChroma chroma,
                         const std::function<void(int32_t firstRow, JpegRawRows& rows)>& fill,
                         JpegMemoryDestination* out);
