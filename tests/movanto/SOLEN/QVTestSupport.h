// What the legacy control tests share: a parent window that records every message its controls
// send it, sheets made in memory, and input sent the way the window layer delivers it.
#pragma once

#include "frames/bm_cdib.h"

#include <afxwin.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qvtest {

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window at the screen's origin that records the messages of the family (commands,
// scrolls, the private range) and lets everything else through.
class RecordingWindow : public CWnd {
public:
    bool Make(int width = 400, int height = 300) {
        return CreateEx(0, nullptr, "recorder", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                        nullptr) != FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL ||
            (message >= 1186 && message <= 1254) || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK ||
            message == WM_KEYDOWN || message == WM_KEYUP) {
            sent.push_back(Sent{message, wParam, lParam});
            if (onMessage)
                onMessage(message, wParam, lParam);
            if (message >= 1186 && message <= 1254)
                return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The recorded messages of one kind.
    std::vector<Sent> Of(UINT message) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.message == message)
                out.push_back(s);
        return out;
    }
    std::vector<UINT> Messages() const {
        std::vector<UINT> out;
        for (const Sent& s : sent)
            out.push_back(s.message);
        return out;
    }

    std::vector<Sent> sent;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
};

inline void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

inline LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// A 24-bit sheet whose pixel (x, y) from the top is colour(x, y) (0x00RRGGBB).
inline void MakeSheet(CDIB& dib, int width, int height, const std::function<uint32_t(int, int)>& colour) {
    dib.Create(width, height, 24, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = dib.GetPixelAddress(x, y);
            const uint32_t c = colour(x, y);
            p[0] = BYTE(c);
            p[1] = BYTE(c >> 8);
            p[2] = BYTE(c >> 16);
        }
    dib.PixelsChanged();
}

// The pixel of a window's client area as 0x00RRGGBB after it has painted.
inline uint32_t ClientPixel(HWND window, int x, int y) {
    HDC dc = ::GetDC(window);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace qvtest
