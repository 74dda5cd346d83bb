// The keyframe timeline's strip drawn into a memory bitmap of its client size, read back pixel by
// pixel, and a colour comparison with a tolerance.
#pragma once

#include "easyfx/TimeLineCtrl.h"

#include <cstdlib>

namespace easyfxtest {

// The strip drawn into a memory bitmap of its client size, read back pixel by pixel.
struct StripCapture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    explicit StripCapture(CTimeLineMarkerCtrl& strip) {
        RECT client;
        ::GetClientRect(strip.m_hWnd, &client);
        HDC screen = ::GetDC(strip.m_hWnd);
        dc = ::CreateCompatibleDC(screen);
        bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
        ::ReleaseDC(strip.m_hWnd, screen);
        old = ::SelectObject(dc, bitmap);
        strip.Render(dc, false);
    }
    ~StripCapture() {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return ::GetPixel(dc, x, y); }
};

inline bool Near(COLORREF c, int r, int g, int b, int tolerance = 6) {
    return std::abs(GetRValue(c) - r) <= tolerance && std::abs(GetGValue(c) - g) <= tolerance &&
           std::abs(GetBValue(c) - b) <= tolerance;
}

} // namespace easyfxtest
