// A 32-bit top-down DIB section selected into a memory device context: the surface drawing tests
// paint into and read back pixel by pixel (bits[y * w + x], 0xAARRGGBB).
#pragma once

#include <windows.h>

#include <cstdint>

namespace testsupport {

struct DibSurface {
    DibSurface(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        dc = ::CreateCompatibleDC(nullptr);
        bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = ::SelectObject(dc, bmp);
    }
    ~DibSurface() {
        ::SelectObject(dc, old);
        ::DeleteObject(bmp);
        ::DeleteDC(dc);
    }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    int w, h;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

} // namespace testsupport
