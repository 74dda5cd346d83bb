// A bottom-up 24-bit picture the video benchmarks work on, with the same byte pattern for every
// peer (or zeroed).
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace benchsupport {

struct Frame24 {
    explicit Frame24(int width = 1920, int height = 1080, bool pattern = false)
        : stride((width * 3 + 3) & ~3), bits(size_t(stride) * height) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        if (pattern)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width * 3; ++x)
                    bits[size_t(y) * stride + x] = BYTE((x * 7 + y * 3 + (x * y >> 9)) & 255);
    }
    BITMAPINFOHEADER header{};
    int stride;
    std::vector<BYTE> bits;
};

} // namespace benchsupport
