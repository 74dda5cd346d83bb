// How the fader paints: background (whole, in three parts around the highlighted area, or with
// unscaled margins), the system-colour look, the level display and the thumb, all into the
// memory context that one blit then puts on the screen.
#include "SOLEN/QV_Fader.h"

#include "WOXDIB.h"
#include "frames/bm_cdib.h"

#include <algorithm>
#include <cmath>

namespace {

void FillSys(HDC dc, const RECT& r, int colour) {
    HBRUSH brush = ::CreateSolidBrush(::GetSysColor(colour));
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// LineTo leaves out the end pixel, so x1, y1 lies one past the line, like the right and bottom of
// a RECT.
void Line(HDC dc, int colour, int x0, int y0, int x1, int y1) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(colour));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

int Round(double v) {
    return int(std::lround(v));
}

// A 1:1 block of the element with top-down source coordinates (the element is stored bottom-up).
void CopyPart(CDIB* element, HDC dc, int x, int y, int width, int height, int sourceX, int sourceY) {
    if (!element || element->IsEmpty() || width <= 0 || height <= 0)
        return;
    // Draw counts source rows from the bottom, so the top-down start is turned round: in an
    // element 40 high, 10 rows from sourceY 0 begin at 40 - 0 - 10 = 30.
    element->Draw(dc, x, y, width, height, sourceX, element->GetHeight() - sourceY - height, false);
}

} // namespace

void QV_Fader::OnPaint() {
    PAINTSTRUCT ps{};
    ::GetClientRect(m_hWnd, &m_client);
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
        if (!m_memoryDC) {
            // The buffer is reused until it is freed. Its bitmap is made from the window's
            // context, because a new memory context is monochrome and a bitmap compatible with it
            // would lose the colours.
            m_memoryDC = ::CreateCompatibleDC(dc);
            m_memoryBitmap = ::CreateCompatibleBitmap(dc, std::max<LONG>(1, m_client.right),
                                                      std::max<LONG>(1, m_client.bottom));
        }
        HGDIOBJ old = ::SelectObject(m_memoryDC, m_memoryBitmap);
        DrawFader(m_memoryDC, m_client);
        ::BitBlt(dc, m_client.left, m_client.top, m_client.right - m_client.left,
                 m_client.bottom - m_client.top, m_memoryDC, m_client.left, m_client.top, SRCCOPY);
        ::SelectObject(m_memoryDC, old);
    }
    ::EndPaint(m_hWnd, &ps);
}

void QV_Fader::DrawBackgroundPart(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                                  int sourceWidth, int sourceHeight) {
    if (width <= 0 || height <= 0)
        return;
    const bool margins = m_borders.left || m_borders.top || m_borders.right || m_borders.bottom;
    if (margins && m_borderBackground) {
        const RECT dest{x, y, x + width, y + height};
        const RECT source{sourceX, sourceY, sourceX + sourceWidth, sourceY + sourceHeight};
        // A margin counts only as far as the block reaches into it. With an element 200 wide and a
        // right border of 10, a block ending at 200 keeps 10, one ending at 195 keeps 5 and one
        // ending at 150 keeps 0; the left margin shrinks with sourceX in the same way.
        const int right = std::min(sourceWidth - 1, std::max(0, int(m_borders.right + sourceX + sourceWidth -
                                                                    m_borderBackground->GetWidth())));
        const RECT kept{std::max(0, int(m_borders.left - sourceX)), m_borders.top, right, m_borders.bottom};
        m_borderBackground->DrawWithMargins(dc, dest, source, kept, 1, nullptr, nullptr, COLORREF(-1));
        return;
    }
    if (m_wideBackground && width == sourceWidth && height == sourceHeight) {
        // 1:1 the same pixels come from the 32-bit copy without being widened again.
        m_wideBackground->StretchDraw(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
        return;
    }
    qv::DrawScaled(m_background, dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, true);
}

void QV_Fader::DrawFader(HDC dc, const RECT& client) {
    // Comes first: the track end, half thumb, thumb centre and thumb rectangle read below are set
    // here.
    UpdateGeometry(client);
    const bool horizontal = Horizontal();
    const int H = m_trackEnd, F = m_halfThumb, G = m_thumbCentre;
    RECT draw = client;
    int bW = 1, bH = 1;
    if (m_background && !m_background->IsEmpty()) {
        bW = m_background->GetWidth();
        bH = m_background->GetHeight();
    }
    // The target follows the element's size here, not the client's: an element 100 wide fills 101
    // pixels from 99 source columns. As the sizes differ, DrawBackgroundPart does not take its 1:1
    // path.
    if (m_flags & QVF_BACKGROUND_PLUS_ONE) {
        draw = RECT{client.left, client.top, client.left + bW + 1, client.top + bH + 1};
        bW -= 1;
        bH -= 1;
    }
    const int w = draw.right - draw.left, h = draw.bottom - draw.top;
    const double range = double(m_maximum) - double(m_minimum);
    if (m_flags & QVF_SYSTEM_LOOK) {
        FillSys(dc, draw, COLOR_BTNFACE);
        if (horizontal) {
            const int y = draw.top + h / 2 - 1;
            Line(dc, COLOR_BTNSHADOW, draw.left, y, draw.right, y);
            Line(dc, COLOR_BTNHIGHLIGHT, draw.left, y + 1, draw.right, y + 1);
        } else {
            const int x = draw.left + w / 2 - 1;
            Line(dc, COLOR_BTNSHADOW, x, draw.top, x, draw.bottom);
            Line(dc, COLOR_BTNHIGHLIGHT, x + 1, draw.top, x + 1, draw.bottom);
        }
        if (m_flags & QVF_DEFAULT_MARKER) {
            const int tw = m_thumbRect.right - m_thumbRect.left, th = m_thumbRect.bottom - m_thumbRect.top;
            // Half a thumb is taken off at both ends: with a width of 210, a thumb of 10, a range
            // of 0 to 100 and a default of 25, the marker's centre lies at 0.25 * 200 + 5 = 55. A
            // vertical fader counts from the bottom, where its minimum is.
            const RECT r{draw.left + tw / 2, draw.top + th / 2, draw.right - tw / 2, draw.bottom - th / 2};
            int at;
            if (range < 1)
                at = horizontal ? r.left : r.top;
            else if (horizontal)
                at = int(std::trunc((m_default - m_minimum) / range * (r.right - r.left) + r.left));
            else
                at = int(std::trunc(r.bottom - (m_default - m_minimum) / range * (r.bottom - r.top)));
            RECT box = horizontal ? RECT{at - tw / 2, m_thumbRect.top, at + tw / 2, m_thumbRect.bottom}
                                  : RECT{m_thumbRect.left, at - th / 2, m_thumbRect.right, at + th / 2};
            InflateRect(&box, 3, 3);
            // Clipped before the two fills, so a marker cut off at the edge still gets a closed
            // one-pixel frame.
            IntersectRect(&box, &box, &draw);
            FillSys(dc, box, COLOR_BTNSHADOW);
            InflateRect(&box, -1, -1);
            FillSys(dc, box, COLOR_BTNFACE);
        }
    } else {
        if (m_background && !m_background->IsEmpty()) {
            if (m_area && !m_area->IsEmpty() && horizontal && m_maximum != m_minimum &&
                m_areaStart < m_areaEnd && bW > 0 && w > 0) {
                // The area's ends as fractions of the width, on a scale from F at the minimum to H
                // at the maximum. With F = 10, H = 210, w = 220 and a range of 0 to 100, a start
                // of 25 gives 60 / 220: source column 30 in an element 110 wide, target pixel 60.
                const double t1 = (F + (H - F) * (m_areaStart - m_minimum) / range) / w;
                const double t2 = (F + (H - F) * (m_areaEnd - m_minimum) / range) / w;
                const int s1 = Round(bW * t1), s2 = Round(bW * t2);
                const int d1 = Round(w * t1 + draw.left), d2 = Round(w * t2 + draw.left);
                // The three blocks share the borders s1, s2 and d1, d2, so they meet without gap
                // or overlap. The area element is read from s1 on, so it must be laid out like the
                // background.
                DrawBackgroundPart(dc, draw.left, draw.top, d1 - draw.left, h, 0, 0, s1, bH);
                qv::DrawScaled(m_area, dc, d1, draw.top, d2 - d1, h, s1, 0, s2 - s1, bH, true);
                DrawBackgroundPart(dc, d2, draw.top, draw.right - d2, h, s2, 0, bW - s2, bH);
            } else {
                DrawBackgroundPart(dc, draw.left, draw.top, w, h, 0, 0, bW, bH);
            }
        }
        if (m_levelOn && m_level && !m_level->IsEmpty()) {
            // L is the default's place on the track, where the level starts. A vertical fader has
            // its maximum at the top, so its distance is taken from m_maximum.
            int L;
            if (m_maximum == m_minimum)
                L = H;
            else if (horizontal)
                L = int(std::trunc(double(H - F) / range * (m_default - m_minimum) + F));
            else
                L = int(std::trunc(double(H - F) / range * (m_maximum - m_default) + F));
            // A default at the near end of the track sits half a thumb in; the level then starts
            // at the very edge instead.
            if (L == F)
                L = 0;
            if (horizontal && L < G) {
                // Without a head width one copy spans L to G. With a head of 10, L = 20 and G =
                // 100, the head fills 20 to 30, the stretched middle 30 to 90 and the tail 90 to
                // 100, from the same source as the head.
                const int d = m_levelHeadWidth ? m_levelHeadWidth : G - L;
                CopyPart(m_level, dc, L, draw.top, d, h, L, draw.top);
                if (m_levelHeadWidth && m_levelMiddleWidth) {
                    qv::DrawScaled(m_level, dc, L + d, draw.top, G - 2 * d - L, h, L + d, 0,
                                   m_levelMiddleWidth, std::min(h, int(m_level->GetHeight())), true);
                    // The tail closes the span at the thumb's centre (G - d .. G), where the
                    // middle ends; at G + d it would leave a gap and stand out past a narrow thumb.
                    CopyPart(m_level, dc, G - d, draw.top, d, h, L, draw.top);
                }
            } else if (horizontal && G < L) {
                CopyPart(m_level, dc, G, draw.top, L - G, h, G, draw.top);
            } else if (!horizontal && L != G) {
                // The vertical level is read from the element's top-left corner wherever the span
                // lies; the horizontal one is read at the place where it is drawn.
                const int from = std::min(L, G);
                CopyPart(m_level, dc, draw.left, from, w, std::abs(L - G), 0, 0);
            }
        }
    }
    const RECT& t = m_thumbRect;
    const int tw = t.right - t.left, th = t.bottom - t.top;
    const bool smooth = (m_flags & QVF_SMOOTH) != 0;
    if ((m_flags & QVF_STRETCHED_THUMB) && m_thumb && !m_thumb->IsEmpty()) {
        const int sw = m_thumb->GetWidth(), sh = m_thumb->GetHeight();
        if (m_flags & QVF_THUMB_MARGINS) {
            if (horizontal) {
                const int top = client.top, height = client.bottom - client.top;
                // The two 4-pixel caps keep their width and the middle takes up the rest: a source
                // 20 wide on a thumb 50 wide stretches 12 columns to 42. Across the track the
                // thumb fills the client area, not its rectangle.
                qv::DrawScaled(m_thumb, dc, t.left, top, 4, height, 0, 0, 4, sh, smooth);
                qv::DrawScaled(m_thumb, dc, t.right - 4, top, 4, height, sw - 4, 0, 4, sh, smooth);
                qv::DrawScaled(m_thumb, dc, t.left + 4, top, tw - 8, height, 4, 0, sw - 8, sh, smooth);
            } else {
                const int left = client.left, width = client.right - client.left;
                qv::DrawScaled(m_thumb, dc, left, t.top, width, 4, 0, sh - 4, sw, 4, smooth);
                qv::DrawScaled(m_thumb, dc, left, t.bottom - 4, width, 4, 0, 0, sw, 4, smooth);
                qv::DrawScaled(m_thumb, dc, left, t.top + 4, width, th - 8, 0, 4, sw, sh - 8, smooth);
            }
        } else {
            CopyPart(m_thumb, dc, t.left, t.top, tw, th, 0, 0);
        }
    } else if (m_flash && m_thumbFlash && !m_thumbFlash->IsEmpty()) {
        m_thumbFlash->DrawAt(dc, t.left, t.top);
    } else {
        // There is no falling back from the default picture to m_thumb: if the chosen one is
        // empty, no thumb is drawn.
        CDIB* thumb = m_position == m_default ? m_thumbDefault : m_thumb;
        if (thumb && !thumb->IsEmpty()) {
            if (smooth)
                thumb->DrawDibScaled(dc, t.left, t.top, tw, th, 0, 0, thumb->GetWidth(), thumb->GetHeight());
            else
                qv::DrawKeyed(thumb, dc, t.left, t.top);
        }
    }
}
