// A memory DC over a 32-bit top-down DIB section, with direct access to its pixels.
#pragma once

#include <windows.h>

#include "win32/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdint>
#include <string>

namespace gditest {

// Owns a memory DC with a 32-bit bitmap selected into it, so that a test draws through the DC and
// reads the result straight from the bitmap's memory. The constructor sets both up and paints the
// start colour; the destructor takes them down. Coordinates given to the pixel accessors must lie
// inside the canvas.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height puts the top row first in memory, which indexing by y * w_ + x relies
        // on.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc, bmp);
        fillAll(fill);
    }
    ~Canvas() {
        // The bitmap is selected out first, as GDI does not delete one that a DC still holds.
        SelectObject(dc, old_);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void fillAll(COLORREF c) {
        // COLORREF has red in its low byte, the pixels have blue there: RGB(0, 0, 255) is stored
        // as 0x0000FF.
        uint32_t p = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        for (int i = 0; i < w_ * h_; ++i)
            bits_[i] = p;
    }
    // 0x00RRGGBB of a pixel (alpha dropped).
    uint32_t at(int x, int y) const { return bits_[y * w_ + x] & 0xFFFFFF; }
    uint32_t raw(int x, int y) const { return bits_[y * w_ + x]; }
    void set(int x, int y, uint32_t v) { bits_[y * w_ + x] = v; }
    uint32_t* bits() { return bits_; }
    int width() const { return w_; }
    int height() const { return h_; }
    // One character per pixel: '#' where the pixel equals `ink`, '.' elsewhere.
    std::string art(uint32_t ink) const {
        std::string s;
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x)
                s += at(x, y) == ink ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    int count(uint32_t v) const {
        int n = 0;
        for (int i = 0; i < w_ * h_; ++i)
            n += (bits_[i] & 0xFFFFFF) == v;
        return n;
    }

    HDC dc = nullptr;
    HBITMAP bmp = nullptr;

private:
    int w_, h_;
    uint32_t* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace gditest
