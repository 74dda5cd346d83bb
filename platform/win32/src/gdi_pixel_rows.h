// Row kernels of the raster code: solid fills, plain row copies and the widening of 24-bit DIB rows to the
// 32-bit surface format (alpha byte 0), sixteen bytes a step where the processor allows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win32::gdi {

// count pixels of value from row on.
void FillPixels(uint32_t* row, size_t count, uint32_t value);
// The same for a run of many rows back to back (a block as wide as its surface).
void FillPixelBlock(uint32_t* first, size_t count, uint32_t value);

// count pixels from src to out (the two rows do not overlap).
void CopyPixels(const uint32_t* src, uint32_t* out, size_t count);
// rows rows of count pixels each, the rows strideBytes apart (negative upwards) in either picture.
void CopyPixelRows(const uint32_t* src, ptrdiff_t srcStrideBytes, uint32_t* out, ptrdiff_t outStrideBytes,
                   size_t count, int rows);

// Sets to value the pixels of rows rows whose bit is set in a bit mask: column c of a row is bit
// (c & 7) of its byte c >> 3, each mask row rowBytes on from the one before and keeping a byte past
// column col1; first is the pixel of column col0 in the first row, the rows strideBytes apart.
// Columns col0..col1 are looked at; pixels up to colLimit (>= col1) may be read and written back
// unchanged.
void WriteMaskedPixels(uint32_t* first, ptrdiff_t strideBytes, const uint8_t* bits, size_t rowBytes, int col0,
                       int col1, int colLimit, int rows, uint32_t value);

// count 24-bit pixels (blue, green, red) from src to out as 0x00RRGGBB.
void WidenRow24(const uint8_t* src, uint32_t* out, int count);

} // namespace win32::gdi
