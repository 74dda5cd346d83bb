// Where a decoder writes its pixels: the caller's rows, 3-byte BGR or 4-byte BGRA, the picture's
// top row first at `top` and each following row `stride` bytes on (negative for a bottom-up
// bitmap). The width and height are the room there is; a decoder writes nothing outside them.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PixelLayout : uint8_t { Bgr24, Bgra32 };

struct PixelRows {
    uint8_t* top = nullptr;
    ptrdiff_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    PixelLayout layout = PixelLayout::Bgr24;

    uint8_t* Row(int32_t y) const { return top + stride * ptrdiff_t(y); }
    int BytesPerPixel() const { return layout == PixelLayout::Bgr24 ? 3 : 4; }
};

// The rows of a bottom-up bitmap of the given height whose first stored row (the picture's
// bottom) starts at bits.
inline PixelRows BottomUpPixelRows(uint8_t* bits, int32_t width, int32_t height, ptrdiff_t stride,
                                   PixelLayout layout) {
    return PixelRows{bits + stride * ptrdiff_t(height - 1), -stride, width, height, layout};
}
inline PixelRows TopDownPixelRows(uint8_t* bits, int32_t width, int32_t height, ptrdiff_t stride,
                                  PixelLayout layout) {
    return PixelRows{bits, stride, width, height, layout};
}
