// A 32-bit top-down DIB section selected into a memory DC, for drawing tests that read pixels
// back, and small builders of 24-bit test pictures.
#pragma once

#include "WOXDIB.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace drawtest {

class Surface {
public:
    Surface(int width, int height, COLORREF fill = RGB(0, 0, 0)) : m_width(width), m_height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        m_previous = SelectObject(m_dc, m_bitmap);
        Fill(fill);
    }
    ~Surface() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // RGB of the pixel, as a COLORREF.
    COLORREF At(int x, int y) const {
        GdiFlush();
        const uint32_t p = m_bits[int64_t(y) * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    uint32_t Raw(int x, int y) const {
        GdiFlush();
        return m_bits[int64_t(y) * m_width + x];
    }
    void Set(int x, int y, uint32_t raw) {
        GdiFlush();
        m_bits[int64_t(y) * m_width + x] = raw;
    }
    void Fill(COLORREF colour) {
        GdiFlush();
        const uint32_t p =
            (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
        for (int64_t i = 0; i < int64_t(m_width) * m_height; ++i)
            m_bits[i] = p;
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    uint32_t* m_bits = nullptr;
};

// Pixel (x, y) counted from the top of a 24-bit picture.
inline void SetPixel24(CWOX_DIBBase& dib, int x, int y, COLORREF colour) {
    uint8_t* p = dib.GetRowPointer(y) + int64_t(x) * 3;
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
}

inline COLORREF GetPixel24(const CWOX_DIBBase& dib, int x, int y) {
    const uint8_t* p = dib.GetRowPointer(y) + int64_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
}

// A bottom-up 24-bit picture whose pixel colour is given by `colour(x, y)` (y from the top).
template <class F> CWOX_DIB MakePicture(int width, int height, F colour) {
    CWOX_DIB dib;
    EXPECT_TRUE(dib.CreateBlank(width, height, 24, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel24(dib, x, y, colour(x, y));
    return dib;
}

} // namespace drawtest
