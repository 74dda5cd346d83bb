// Lines: the current position, polylines, cosmetic (Bresenham, styled) and wide pens.
#include "gdi_internal.h"

#include <cstdlib>

namespace win32::gdi {

namespace {

// Dash patterns of the cosmetic styles, in pixels (on, off, ...).
const std::vector<DWORD>& StylePattern(const Pen& pen) {
    // The tables are static and handed out by reference, which a Plotter then keeps. An empty
    // pattern stands for a solid line: its total is 0 and plot() skips the dash logic.
    static const std::vector<DWORD> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3},
        alternate{1, 1}, none{};
    switch (pen.style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashdot;
    case PS_DASHDOTDOT:
        return dashdotdot;
    case PS_ALTERNATE:
        return alternate;
    case PS_USERSTYLE:
        return pen.userStyle;
    default:
        return none;
    }
}

// Draws one-pixel lines straight into the surface, pixel by pixel, through the clip and the raster
// operation. The dash position is kept between calls, so one Plotter must serve a whole polyline
// for its dashes to run on past the corners.
class Plotter {
public:
    Plotter(DrawScope& scope, uint32_t on, uint32_t off, bool opaqueGaps, int rop,
            const std::vector<DWORD>& pattern)
        : scope_(scope), s_(scope.surface()), on_(on), off_(off), gaps_(opaqueGaps), rop_(rop),
          pattern_(pattern) {
        // The box pointer is kept for the Plotter's lifetime, so the clip must not change while
        // one exists.
        boxes_ = scope.clip().boxes(&n_);
        total_ = 0;
        for (DWORD d : pattern_)
            total_ += d;
    }

    void plot(int x, int y) {
        bool draw = true;
        // The position advances before the gap and clip tests, so pixels that are not written
        // still use up the pattern. With {18, 6}, positions 0 to 17 draw, 18 to 23 are a gap, and
        // then it wraps to 0.
        if (total_) {
            draw = phase() % 2 == 0;
            if (static_cast<DWORD>(++pos_) >= total_)
                pos_ = 0;
        }
        // With an opaque background the gaps are written too, in the off colour and through the
        // same raster operation.
        if (!draw && !gaps_)
            return;
        if (!inside(x, y))
            return;
        uint32_t* p = s_.row(y) + x;
        *p = Rop2(rop_, draw ? on_ : off_, *p);
    }

    // Bresenham from a to b, leaving out b. Only the steps that can land inside the clip's bounds
    // are walked: the state at the first of them comes from the closed form of the walk
    // (k_i = floor((2 i m + d - 1 + tie) / 2d) minor steps before pixel i).
    void line(int x0, int y0, int x1, int y1) {
        // Widened before subtracting, because the distance between two ints may not fit an int.
        int64_t dx = std::abs(static_cast<int64_t>(x1) - x0), dy = std::abs(static_cast<int64_t>(y1) - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        bool xMajor = dx >= dy;
        int64_t d = xMajor ? dx : dy, m = xMajor ? dy : dx;
        // From here on d is at least 1, which the divisions by 2d rely on.
        if (d == 0)
            return;
        int sa = xMajor ? sx : sy, sb = xMajor ? sy : sx;
        int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
        // A tie steps when the major axis grows and waits when it shrinks, so both directions pick
        // the same pixels: (0,0) to (2,1) and (2,1) to (0,0) both pass through (1,1).
        int tie = sa > 0 ? 1 : 0;
        RECT cb = scope_.clip().bounds();
        int64_t amin = xMajor ? cb.left : cb.top, amax = xMajor ? cb.right : cb.bottom;
        int64_t bmin = xMajor ? cb.top : cb.left, bmax = xMajor ? cb.bottom : cb.right;
        // Plain division rounds toward zero, which is wrong for negative numerators: floorDiv(-1,
        // 4) is -1, not 0. The divisor must be positive.
        auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
        // Steps whose major coordinate is inside.
        int64_t lo = sa > 0 ? amin - a0 : a0 - amax + 1, hi = sa > 0 ? amax - a0 : a0 - amin + 1;
        // Steps whose minor coordinate is inside: k in [klo, khi).
        int64_t klo = sb > 0 ? bmin - b0 : b0 - bmax + 1, khi = sb > 0 ? bmax - b0 : b0 - bmin + 1;
        // With no minor movement k stays 0, so the start's minor coordinate decides alone. The
        // other branch would divide by 2m, which is 0 here.
        if (m == 0) {
            if (klo > 0 || khi <= 0)
                return;
        } else {
            // Inverts the closed form: the first i whose k_i reaches k. For (0,0) to (10,5),
            // firstWith(2) is ceil(30 / 10) = 3, and indeed k_2 is 1 and k_3 is 2.
            auto firstWith = [&](int64_t k) { return ceilDiv(2 * d * k - d + 1 - tie, 2 * m); };
            lo = std::max(lo, firstWith(klo));
            hi = std::min(hi, firstWith(khi));
        }
        // One spare step on either side is allowed, since plot() tests the clip for itself. The
        // clamps keep the walk within [0, d), which also leaves out b.
        lo = std::max<int64_t>(lo - 1, 0);
        hi = std::min<int64_t>(hi + 1, d);
        if (lo >= hi)
            return;
        // Steps jumped over count for the dashes: with a total of 24, starting at 0 and skipping
        // 30 leaves position 6.
        skip(lo);
        int64_t k = floorDiv(2 * lo * m + d - 1 + tie, 2 * d);
        // The error a full walk would have here: it starts at 2m - d, gains 2m a step and loses 2d
        // a minor step. For (0,0) to (10,5) at lo = 3, k is 2 and err is -10.
        int64_t err = 2 * m - d + 2 * lo * m - 2 * d * k;
        int64_t a = a0 + sa * lo, b = b0 + sb * k;
        for (int64_t i = lo; i < hi; ++i) {
            if (xMajor)
                plot(static_cast<int>(a), static_cast<int>(b));
            else
                plot(static_cast<int>(b), static_cast<int>(a));
            if (err > 0 || (err == 0 && tie)) {
                b += sb;
                err -= 2 * d;
            }
            err += 2 * m;
            a += sa;
        }
        // The dash pattern goes on where the line ends.
        skip(d - hi);
    }

    // A solid line has total_ 0, so the test also guards the modulo.
    void skip(int64_t n) {
        if (total_ && n > 0)
            pos_ = static_cast<int>((pos_ + n) % total_);
    }

private:
    // Gives the index of the pattern entry holding pos_; even entries are dashes, odd ones gaps.
    // In {9, 6, 3, 6} position 16 lies in entry 2, so it draws.
    int phase() const {
        DWORD acc = 0;
        for (size_t i = 0; i < pattern_.size(); ++i) {
            acc += pattern_[i];
            if (static_cast<DWORD>(pos_) < acc)
                return static_cast<int>(i);
        }
        return 0;
    }
    static bool InBox(const pixman_box32_t& b, int x, int y) {
        return x >= b.x1 && x < b.x2 && y >= b.y1 && y < b.y2;
    }
    // A line's next pixel mostly lies in the box of the one before: that box is tried first.
    // Otherwise the clip's boxes come in bands from the top (the boxes of a band share their
    // top and bottom and go from left to right): the band holding y is searched for x.
    bool inside(int x, int y) {
        // Must come first: hint_ starts at 0, and an empty clip has no box 0 to read.
        if (n_ <= 0)
            return false;
        if (InBox(boxes_[hint_], x, y))
            return true;
        int lo = 0, hi = n_;
        // Finds the first box whose bottom lies below y, relying on bottoms never decreasing
        // through the list.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (boxes_[mid].y2 <= y)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int i = lo; i < n_ && boxes_[i].y1 <= y && x >= boxes_[i].x1; ++i)
            if (x < boxes_[i].x2) {
                hint_ = i;
                return true;
            }
        return false;
    }

    DrawScope& scope_;
    Surface& s_;
    uint32_t on_, off_;
    bool gaps_;
    int rop_;
    // A reference, so the pattern (for PS_USERSTYLE the pen's own vector) must outlive the
    // Plotter.
    const std::vector<DWORD>& pattern_;
    const pixman_box32_t* boxes_ = nullptr;
    int n_ = 0;
    int hint_ = 0;
    DWORD total_ = 0;
    int pos_ = 0;
};

std::vector<POINT> ToDevice(const DC& dc, const POINT* pts, int n) {
    std::vector<POINT> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] = dc.toDevice(pts[i].x, pts[i].y);
    return out;
}

} // namespace

// Takes device points. Widths up to one pixel go to the Plotter; wider pens become an outline that
// is rasterised to a mask and filled.
void DrawPolyline(DrawScope& scope, const std::vector<POINT>& dev, bool closed, bool skipLast) {
    DC& dc = scope.dc();
    const Pen& pen = *dc.st.pen;
    if (pen.style == PS_NULL || dev.empty() || !scope.ok())
        return;
    // A DC pen's colour is read from the DC at drawing time, so a change there needs no new
    // selection.
    uint32_t color = ColorToPixel(dc, pen.dcPen ? dc.st.dcPenColor : pen.color);
    POINT o = scope.origin();
    // A pen that is not geometric draws one pixel wide, whatever its stored width.
    int width = pen.geometric ? dc.toDeviceW(pen.width) : 1;
    if (width <= 1) {
        Plotter p(scope, color, ColorToPixel(dc, dc.st.bkColor), dc.st.bkMode == OPAQUE, dc.st.rop2,
                  StylePattern(pen));
        // Each segment leaves out its end, which the next one draws as its start. Drawing an inner
        // joint twice would cancel it under an XOR raster operation.
        for (size_t i = 0; i + 1 < dev.size(); ++i)
            p.line(dev[i].x + o.x, dev[i].y + o.y, dev[i + 1].x + o.x, dev[i + 1].y + o.y);
        if (closed && dev.size() > 1)
            p.line(dev.back().x + o.x, dev.back().y + o.y, dev[0].x + o.x, dev[0].y + o.y);
        // The end left out above is added here. This is also what makes a single point, or a line
        // of zero length, show as one pixel.
        if (!skipLast && dev.size() >= 1) {
            const POINT& last = closed ? dev[0] : dev.back();
            p.plot(last.x + o.x, last.y + o.y);
        }
        return;
    }
    Outline outline;
    outline.figures.emplace_back();
    // The outline uses continuous coordinates, so points move to pixel centres: pixel 3 becomes
    // 3.5.
    for (const POINT& pt : dev)
        outline.figures.back().emplace_back(pt.x + o.x + 0.5, pt.y + o.y + 0.5);
    outline.open.push_back(!closed);
    StrokeStyle st;
    st.width = width;
    st.endcap = pen.endcap;
    st.join = pen.join;
    Mask m;
    RECT limit = scope.clip().bounds();
    if (RasteriseStroke(outline, st, m, &limit))
        FillMask(scope, m.data.data(), m.stride, m.w, m.h, m.x, m.y, SolidPaint(color), dc.st.rop2);
}

} // namespace win32::gdi

using namespace win32::gdi;

namespace {
// The shared pointer keeps the DC alive during f. It is declared before the guard, so the mutex is
// unlocked before the DC can be freed.
template <typename F> BOOL WithDrawDC(HDC hdc, F f) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    return f(*dc);
}
} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    return WithDrawDC(hdc, [&](DC& dc) {
        if (old)
            *old = dc.st.curPos;
        // The current position is stored in logical units, while the path receives device points.
        dc.st.curPos = POINT{x, y};
        if (PathActive(dc))
            PathMoveTo(dc, dc.toDevice(x, y));
        return TRUE;
    });
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT p) {
    return WithDrawDC(hdc, [&](DC& dc) {
        if (p)
            *p = dc.st.curPos;
        return TRUE;
    });
}

BOOL LineTo(HDC hdc, int x, int y) {
    return WithDrawDC(hdc, [&](DC& dc) {
        // The start must be read before curPos is overwritten below.
        POINT a = dc.toDevice(dc.st.curPos.x, dc.st.curPos.y), b = dc.toDevice(x, y);
        dc.st.curPos = POINT{x, y};
        if (PathActive(dc)) {
            PathLineTo(dc, b);
            return TRUE;
        }
        DrawScope scope(dc);
        DrawPolyline(scope, {a, b}, false);
        return TRUE;
    });
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    if (!pts || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The current position is neither used nor moved here, unlike in PolylineTo.
    return WithDrawDC(hdc, [&](DC& dc) {
        std::vector<POINT> dev = ToDevice(dc, pts, count);
        if (PathActive(dc)) {
            PathAddFigure(dc, dev, false);
            return TRUE;
        }
        DrawScope scope(dc);
        DrawPolyline(scope, dev, false);
        return TRUE;
    });
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
    if (!pts || count < 1 || count > 0x7FFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithDrawDC(hdc, [&](DC& dc) {
        // The current position comes first, so one given point is enough for a line.
        std::vector<POINT> dev{dc.toDevice(dc.st.curPos.x, dc.st.curPos.y)};
        for (DWORD i = 0; i < count; ++i)
            dev.push_back(dc.toDevice(pts[i].x, pts[i].y));
        dc.st.curPos = pts[count - 1];
        if (PathActive(dc)) {
            for (size_t i = 1; i < dev.size(); ++i)
                PathLineTo(dc, dev[i]);
            return TRUE;
        }
        DrawScope scope(dc);
        DrawPolyline(scope, dev, false);
        return TRUE;
    });
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD n) {
    if (!pts || !counts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t at = 0;
    // Checks all counts before drawing, so a count below 2 leaves nothing half drawn.
    for (DWORD i = 0; i < n; ++i) {
        if (counts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    for (DWORD i = 0; i < n; ++i) {
        if (!Polyline(hdc, pts + at, static_cast<int>(counts[i])))
            return FALSE;
        at += counts[i];
    }
    return TRUE;
}
