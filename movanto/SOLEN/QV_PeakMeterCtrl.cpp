/*
 * Shows a level as a growing bar or as a needle over a face. Init cuts the elements, picks the
 * mode and starts the timer where one is needed; the bar range comes from the client area, so the
 * window should exist by then. SetLevel stores a bar length or a needle level and invalidates, and
 * painting works from that state. WM_TIMER lets the peak fall again by shortening the bar or
 * lowering the held index, below which PaintNeedle does not let the needle drop.
 */
#include "SOLEN/QV_PeakMeterCtrl.h"

#include "SOLEN/QVBase.h"
#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <afxexcept.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr float kPi = 3.14159265358979f;

RECT Normalised(RECT r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

bool Finite(float v) {
    return std::isfinite(v);
}

// Rounding or an odd pair of rectangles can push the ratio past 1, where asin gives NaN.
float ClampedAsin(float v) {
    return std::asin(std::clamp(v, -1.0f, 1.0f));
}

} // namespace

QV_PeakMeterCtrl::QV_PeakMeterCtrl() : m_backgroundBitmap(new CDIB), m_meterBitmap(new CDIB) {}

QV_PeakMeterCtrl::~QV_PeakMeterCtrl() {
    delete m_backgroundBitmap;
    delete m_meterBitmap;
}

void QV_PeakMeterCtrl::StartTimer(UINT period) {
    if (!m_hWnd)
        return;
    ::SetTimer(m_hWnd, kTimerId, period, nullptr);
    m_timer = int(kTimerId);
}

void QV_PeakMeterCtrl::StopTimer() {
    if (m_timer != -1 && m_hWnd)
        ::KillTimer(m_hWnd, UINT_PTR(m_timer));
    m_timer = -1;
}

void QV_PeakMeterCtrl::Init(int, int maximum, const CDIB* background, const CDIB* meter, int options,
                            int left, int top, int right, int bottom, int outerLeft, int outerTop,
                            int outerRight, int outerBottom) {
    if (background && (left < 0 || top < 0 || right > background->GetWidth() ||
                       bottom > background->GetHeight() || right < left || bottom < top)) {
        char text[128];
        std::snprintf(text, sizeof text, "Wrong Peakmeter: %d,%d,%d,%d", left, top, right, bottom);
        AfxMessageBox(text, MB_OK);
        left = top = 0;
        right = bottom = 10;
    }
    if (!background) {
        TraceLog("Cannot load PeakBackgroundDIB\n");
        return;
    }
    const RECT element{left, top, right, bottom};
    qv::CutElement(m_backgroundBitmap, background, element, nullptr);
    // A maximum of 0 or below would divide by zero: such a meter fills at level 1.
    m_maximum = maximum > 0 ? maximum : 1;
    m_needle = (options & QVP_NEEDLE) != 0;
    m_smooth = (options & QVP_SMOOTH) != 0;
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &m_client);
    // Needs m_maximum from above for its logarithm. The option bits are read further down, so
    // clearing two of them on failure leaves a linear bar without peak hold.
    if (m_needle &&
        !BuildNeedleTable(left, top, right, bottom, outerLeft, outerTop, outerRight, outerBottom)) {
        char text[128];
        std::snprintf(text, sizeof text, "Wrong Peakmeter: %d,%d,%d,%d", left, top, right, bottom);
        AfxMessageBox(text, MB_OK);
        m_needle = 0;
        options &= ~(QVP_LOGARITHMIC | QVP_PEAK_HOLD);
    }
    if (m_needle)
        return;
    m_reversed = (options & QVP_REVERSED) != 0;
    m_logarithmic = (options & QVP_LOGARITHMIC) != 0;
    m_horizontal = (options & QVP_HORIZONTAL) != 0;
    m_peakHold = (options & QVP_PEAK_HOLD) != 0;
    m_centred = (options & QVP_CENTRED) != 0;
    m_barRange = m_horizontal ? m_client.right - m_client.left : m_client.bottom - m_client.top;
    m_barLength = 0;
    if (!meter) {
        TraceLog("Cannot load PeakMeterDIB\n");
        return;
    }
    qv::CutElement(m_meterBitmap, meter, element, nullptr);
    if (m_peakHold)
        StartTimer(80);
}

// Precomputes 256 needle lines between two arcs around one pivot. Heights are flipped (1000 - y)
// so that up is positive; the pivot height w is where the line through (L, Y2t) and (R2, Yb)
// crosses the centre Cx. Each arc takes 128 steps from its left end to the vertical, then goes on
// to the mirrored side. With L = 0 and R = 100 the inner points start at x = 0 and number 128 lies
// near x = 50, y = 0.
bool QV_PeakMeterCtrl::BuildNeedleTable(int L, int T, int R, int B, int, int T2, int R2, int B2) {
    // Started ahead of the checks; after a failed build the ticks find neither needle nor peak
    // hold and change nothing.
    StartTimer(50);
    m_logMaximum = std::log10(float(m_maximum));
    const float Yt = 1000.0f - T, Yb = 1000.0f - B, Y2t = 1000.0f - T2, Y2b = 1000.0f - B2;
    const float Cx = (L + R) * 0.5f;
    if (L == R2)
        return false;
    const float w = Y2t + (Yb - Y2t) * float(L - R) / (2.0f * float(L - R2));
    const float r1 = Yt - w, r2 = Y2b - w;
    if (r1 == 0.0f || r2 == 0.0f)
        return false;
    const float g1 = ClampedAsin((Y2t - w) / r1), g2 = ClampedAsin((Yb - w) / r2);
    float a1 = kPi - g1, a2 = kPi - g2;
    const float s1 = (kPi / 2 - g1) / 128.0f, s2 = (kPi / 2 - g2) / 128.0f;
    const float c1 = std::cos(a1), c2 = std::cos(a2);
    // A cosine near 0 means an arc that starts upright and has no width, and the divisions below
    // would blow up.
    if (std::fabs(c1) < 1e-6f || std::fabs(c2) < 1e-6f)
        return false;
    const float k1 = (L - Cx) / c1, k2 = (R2 - Cx) / c2;
    if (!Finite(w) || !Finite(k1) || !Finite(k2) || !Finite(s1) || !Finite(s2))
        return false;
    for (int i = 0; i < 256; ++i) {
        const float ix = Cx + k1 * std::cos(a1) - L, iy = Yt - w - r1 * std::sin(a1);
        const float ox = Cx + k2 * std::cos(a2) - L, oy = Yt - w - r2 * std::sin(a2);
        // Tested before the casts, since converting a float that does not fit int16_t is
        // undefined.
        if (!Finite(ix) || !Finite(iy) || !Finite(ox) || !Finite(oy) || std::fabs(ix) > 32767 ||
            std::fabs(iy) > 32767 || std::fabs(ox) > 32767 || std::fabs(oy) > 32767)
            return false;
        m_innerX[i] = int16_t(std::trunc(ix));
        m_innerY[i] = int16_t(std::trunc(iy));
        m_outerX[i] = int16_t(std::trunc(ox));
        m_outerY[i] = int16_t(std::trunc(oy));
        a1 -= s1;
        a2 -= s2;
    }
    m_heldIndex = 0;
    return true;
}

int QV_PeakMeterCtrl::BarLengthFor(int level) const {
    if (level <= 0 && !m_logarithmic)
        return 0;
    double length;
    if (m_logarithmic) {
        // A level of 0 or below has no logarithm and counts as the floor. With a floor of -50, a
        // ceiling of 0, a maximum of 1000 and a range of 200, level 100 is -20 dB and gives 30 *
        // 200 / 50 = 120 pixels.
        double dB = level > 0 ? 20.0 * std::log10(double(level) / m_maximum) : m_floor;
        dB = std::clamp(dB, double(m_floor), double(m_ceiling));
        const double span = double(m_ceiling) - m_floor;
        length = span > 0 ? std::trunc((dB - m_floor) * m_barRange / span) : 0.0;
    } else {
        length = std::trunc(double(level) * m_barRange / m_maximum);
    }
    return int(std::clamp(length, 0.0, double(std::max(0, m_barRange))));
}

int QV_PeakMeterCtrl::NeedleIndexFor(int level) const {
    if (level < 2)
        return 0;
    // Two slopes meet at -15 dB, about index 128: the top 15 dB take the right half of the sweep,
    // the 75 dB down to -90 the left half. So -7.5 dB gives 192 and -30 dB gives 102. Quieter
    // levels go negative and the maximum gives 256; PaintNeedle clamps both.
    const float dB = 20.0f * (std::log10(float(level)) - m_logMaximum);
    if (dB >= -15.0f)
        return int(std::trunc(256.0f + dB * 8.533334f));
    return int(std::trunc(153.6f + dB * 1.7066667f));
}

// Growing and shrinking give the same strip, as the result is normalised: 40 to 60 or 60 to 40
// both cover 40 to 60. A centred bar that is not reversed repaints the whole client area.
RECT QV_PeakMeterCtrl::StripBetween(int o, int n) const {
    const RECT& c = m_client;
    RECT r = c;
    if (m_horizontal) {
        if (m_reversed) {
            r.left = c.right - o;
            r.right = c.right - n;
        } else if (!m_centred) {
            r.left = c.left + n;
            r.right = c.left + o;
        }
    } else {
        if (m_reversed) {
            r.top = c.top + o;
            r.bottom = c.top + n;
        } else if (!m_centred) {
            r.top = c.bottom - o;
            r.bottom = c.bottom - n;
        }
    }
    return Normalised(r);
}

void QV_PeakMeterCtrl::SetLevel(int level) {
    if (m_needle) {
        level = std::min(level, 32767);
        // A level above the maximum is dropped and the needle keeps its last one, whereas
        // BarLengthFor limits a bar to its full length.
        if (level > m_maximum)
            return;
        m_level = level;
        if (m_hWnd)
            ::InvalidateRect(m_hWnd, &m_client, TRUE);
        return;
    }
    const int length = BarLengthFor(level);
    if (length == m_barLength || (m_peakHold && length <= m_barLength))
        return;
    const RECT strip = StripBetween(m_barLength, length);
    m_barLength = length;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &strip, TRUE);
}

void QV_PeakMeterCtrl::DrawPart(CDIB* element, HDC dc, const RECT& part, int) {
    if (!element || element->IsEmpty() || part.right <= part.left || part.bottom <= part.top)
        return;
    const int w = part.right - part.left, h = part.bottom - part.top;
    if (m_smooth) {
        qv::HalftoneScope halftone(dc);
        element->DrawDibScaled(dc, part.left, part.top, w, h, part.left, 0, w, element->GetHeight());
    } else {
        const int sourceY = (m_client.bottom - m_client.top) - part.bottom;
        element->StretchDraw(dc, part.left, part.top, w, h, part.left, sourceY, w, h);
    }
}

void QV_PeakMeterCtrl::PaintBar(HDC dc, const RECT& P) {
    const RECT& C = m_client;
    const int v = m_barLength;
    RECT bar = P, back = P;
    if (m_horizontal) {
        if (m_reversed) {
            bar.left = C.right - v;
            back.right = C.right - v;
        } else if (m_centred) {
            // The bar runs from the middle to v: in a width of 100, v = 80 fills 50 to 80 and v =
            // 30 fills 30 to 50.
            const int middle = C.left + (C.right - C.left + 1) / 2, end = C.left + v;
            bar.left = std::min(middle, end);
            bar.right = std::max(middle, end);
        } else {
            bar.right = C.left + v;
            back.left = C.left + v;
        }
    } else {
        if (m_reversed) {
            bar.bottom = C.top + v;
            back.top = C.top + v;
        } else if (m_centred) {
            const int middle = C.bottom / 2 + C.top, end = C.bottom - v;
            bar.top = std::min(middle, end);
            bar.bottom = std::max(middle, end);
        } else {
            bar.top = C.bottom - v;
            back.bottom = C.bottom - v;
        }
    }
    IntersectRect(&bar, &bar, &P);
    IntersectRect(&back, &back, &P);
    // Background first: with a centred bar it covers the whole paint area, and the bar has to land
    // on top.
    DrawPart(m_backgroundBitmap, dc, back, back.right);
    DrawPart(m_meterBitmap, dc, bar, back.right);
}

void QV_PeakMeterCtrl::PaintNeedle(HDC dc) {
    int index = NeedleIndexFor(m_level);
    if (index < m_heldIndex)
        index = m_heldIndex;
    else
        m_heldIndex = index;
    index = std::clamp(index, 0, 255);
    if (m_backgroundBitmap && !m_backgroundBitmap->IsEmpty())
        m_backgroundBitmap->Draw(dc, m_client.left, m_client.top, m_client.right - m_client.left,
                                 m_client.bottom - m_client.top, 0, 0, false);
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, m_innerX[index], m_innerY[index], nullptr);
    ::LineTo(dc, m_outerX[index], m_outerY[index]);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void QV_PeakMeterCtrl::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
        if (m_needle)
            PaintNeedle(dc);
        else
            PaintBar(dc, ps.rcPaint);
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT QV_PeakMeterCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    // Erasing is declined although SetLevel asks for it: painting draws over the strip, and an
    // erase before it would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        if (m_needle) {
            // Asks for no repaint; the lower peak shows at the next paint.
            m_heldIndex -= 5;
        } else if (m_peakHold && m_barLength > 0) {
            const int old = m_barLength;
            // One twentieth of the range per tick, so a full bar is empty after about 20 ticks.
            // Truncating makes even a short bar lose at least one pixel: 10 - 0.5 becomes 9.
            m_barLength = int(std::trunc(std::max(0.0, m_barLength - m_barRange * 0.05)));
            const RECT strip = StripBetween(old, m_barLength);
            ::InvalidateRect(m_hWnd, &strip, FALSE);
        }
        return 0;
    case WM_SIZE: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        ::GetClientRect(m_hWnd, &m_client);
        // The bar keeps its share of the range: 50 of 200 becomes 25 of 100. A range of 0 is
        // replaced by 1 as it is the divisor, and 64 bits keep the product from overflowing.
        const int old = m_barRange > 0 ? m_barRange : 1;
        m_barRange = m_horizontal ? m_client.right - m_client.left : m_client.bottom - m_client.top;
        m_barLength = int(int64_t(m_barLength) * m_barRange / old);
        return r;
    }
    case WM_DESTROY:
        // Stopped here because StopTimer needs a window handle that is still valid.
        StopTimer();
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
