#include "WOXAlphaBand.h"

#include "WOXMemoryLayer.h"

#include <algorithm>

namespace {

// One filled surface per thread, kept while bands of the same colour follow one another: a
// band then costs a single blend.
struct BandSurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width = 0, height = 0;
    COLORREF color = CLR_INVALID;
    ~BandSurface() { Release(); }
    void Release() {
        if (dc) {
            ::SelectObject(dc, previous);
            ::DeleteObject(bitmap);
            ::DeleteDC(dc);
        }
        dc = nullptr;
        bitmap = nullptr;
        width = height = 0;
        color = CLR_INVALID;
    }
    bool Prepare(HDC like, int w, int h, COLORREF rgb) {
        if (!dc || w > width || h > height) {
            const int nw = std::max(w, width), nh = std::max(h, height);
            Release();
            dc = ::CreateCompatibleDC(like);
            bitmap = dc ? ::CreateCompatibleBitmap(like, nw, nh) : nullptr;
            if (!bitmap) {
                if (dc)
                    ::DeleteDC(dc);
                dc = nullptr;
                return false;
            }
            previous = ::SelectObject(dc, bitmap);
            width = nw;
            height = nh;
        }
        if (color != rgb) {
            HBRUSH brush = ::CreateSolidBrush(rgb);
            const RECT all{0, 0, width, height};
            ::FillRect(dc, &all, brush);
            ::DeleteObject(brush);
            color = rgb;
        }
        return true;
    }
};

thread_local BandSurface t_band;

} // namespace

bool FillAlphaBand(HDC dc, const RECT& rect, COLORREF colorWithAlpha) {
    if (!dc)
        return false;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return true;
    const BYTE alpha = static_cast<BYTE>(colorWithAlpha >> 24);
    const COLORREF rgb = colorWithAlpha & 0xFFFFFF;
    WOXAlphaBlendProc blend = GetAlphaBlendProc();
    if (alpha != 255 && blend && t_band.Prepare(dc, w, h, rgb)) {
        const BLENDFUNCTION f{AC_SRC_OVER, 0, alpha, 0};
        if (blend(dc, rect.left, rect.top, w, h, t_band.dc, 0, 0, w, h, f))
            return true;
    }
    HBRUSH brush = ::CreateSolidBrush(rgb);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
    return true;
}
