// Paths: lines and shapes recorded between BeginPath and EndPath (device coordinates), then
// widened by the pen, filled, stroked, or turned into a region.
#include "gdi_internal.h"

#include <cmath>

#ifndef ERROR_CAN_NOT_COMPLETE
// Records figures in dc.path and later turns them into a region or into pixels. BeginPath starts
// an empty open path, the Path* helpers append figures to it, and EndPath swaps the open flag for
// the closed one that WidenPath, PathToRegion and the painting calls require. WidenPath only
// stores pen settings, which PathRegion applies when the path is used. PathToRegion and painting
// use the path up, so the next such call needs a new BeginPath and EndPath.
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif

namespace win32::gdi {

bool PathActive(DC& dc) {
    return dc.path.open;
}

// Takes over the points. An empty list adds nothing, so a figure added here has at least one
// point.
void PathAddFigure(DC& dc, std::vector<POINT> pts, bool closed) {
    if (pts.empty())
        return;
    dc.path.figures.push_back(PathFigure{std::move(pts), closed});
}

void PathAddPolyFigure(DC& dc, const std::vector<std::pair<double, double>>& pts, bool closed) {
    std::vector<POINT> ip;
    for (const auto& p : pts)
        ip.push_back(
            POINT{static_cast<LONG>(std::lround(p.first)), static_cast<LONG>(std::lround(p.second))});
    PathAddFigure(dc, std::move(ip), closed);
}

void PathMoveTo(DC& dc, POINT p) {
    dc.path.figures.push_back(PathFigure{{p}, false});
}

void PathLineTo(DC& dc, POINT p) {
    // With no figure to extend, or after the last one was closed, the line starts a new figure at
    // the current position. That position is logical and must be mapped; p is stored as it comes,
    // so callers pass it in device coordinates.
    if (dc.path.figures.empty() || dc.path.figures.back().closed) {
        POINT start = dc.toDevice(dc.st.curPos.x, dc.st.curPos.y);
        dc.path.figures.push_back(PathFigure{{start}, false});
    }
    dc.path.figures.back().points.push_back(p);
}

} // namespace win32::gdi

using namespace win32;
using namespace win32::gdi;

namespace {

// Runs f on the DC with its lock held and returns f's result. If the handle is bad or a finished
// path is needed and missing, f does not run and the error is set here.
template <typename F> BOOL WithPath(HDC hdc, bool needClosed, F f) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    if (needClosed && !dc->path.closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    return f(*dc);
}

// The region a finished path covers, in device coordinates.
Region PathRegion(DC& dc) {
    const Path& p = dc.path;
    Outline o;
    Mask m;
    if (p.widened) {
        // Stroke points move to pixel centres, so 10, 20 becomes 10.5, 20.5. The fill branch below
        // keeps the whole coordinates.
        for (const auto& f : p.figures) {
            o.figures.emplace_back();
            for (const POINT& pt : f.points)
                o.figures.back().emplace_back(pt.x + 0.5, pt.y + 0.5);
            // o.open runs parallel to o.figures, so each figure needs its flag pushed here, with
            // the sense reversed from closed.
            o.open.push_back(!f.closed);
        }
        StrokeStyle st;
        st.width = p.widenWidth;
        st.endcap = p.widenEndcap;
        st.join = p.widenJoin;
        return RasteriseStroke(o, st, m) ? MaskToRegion(m) : Region();
    }
    for (const auto& f : p.figures) {
        o.figures.emplace_back();
        for (const POINT& pt : f.points)
            o.figures.back().emplace_back(pt.x, pt.y);
    }
    // The figures' closed flags are not consulted for a fill. The fill mode is the DC's at this
    // moment, not the one at BeginPath.
    return RasteriseFill(o, dc.st.polyFillMode == WINDING, m) ? MaskToRegion(m) : Region();
}

void Discard(DC& dc) {
    dc.path = Path{};
}

} // namespace

BOOL BeginPath(HDC hdc) {
    return WithPath(hdc, false, [](DC& dc) {
        // Starting again drops whatever path the DC had, finished or not.
        dc.path = Path{};
        dc.path.open = true;
        return TRUE;
    });
}

BOOL EndPath(HDC hdc) {
    return WithPath(hdc, false, [](DC& dc) {
        if (!dc.path.open) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return FALSE;
        }
        dc.path.open = false;
        dc.path.closed = true;
        return TRUE;
    });
}

BOOL AbortPath(HDC hdc) {
    return WithPath(hdc, false, [](DC& dc) {
        Discard(dc);
        return TRUE;
    });
}

BOOL CloseFigure(HDC hdc) {
    return WithPath(hdc, false, [](DC& dc) {
        if (!dc.path.open || dc.path.figures.empty()) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return FALSE;
        }
        // Affects just the last figure. PathLineTo then sees it closed and begins another.
        dc.path.figures.back().closed = true;
        return TRUE;
    });
}

BOOL WidenPath(HDC hdc) {
    return WithPath(hdc, true, [](DC& dc) {
        const Pen& pen = *dc.st.pen;
        dc.path.widened = true;
        // The width is fixed now, in device units, and at least 1, so a geometric pen scaled down
        // to 0 still covers pixels. Selecting another pen later changes the colour PaintPath uses
        // but not this width.
        dc.path.widenWidth = pen.geometric ? std::max(1, dc.toDeviceW(pen.width)) : 1;
        dc.path.widenEndcap = pen.endcap;
        dc.path.widenJoin = pen.join;
        return TRUE;
    });
}

HRGN PathToRegion(HDC hdc) {
    HRGN out = nullptr;
    WithPath(hdc, true, [&](DC& dc) {
        auto o = std::make_shared<RegionObject>();
        o->rgn = PathRegion(dc);
        // The region must be built first, as this empties the path it is made from.
        Discard(dc);
        out = reinterpret_cast<HRGN>(Register(o));
        return TRUE;
    });
    return out;
}

BOOL SelectClipPath(HDC hdc, int mode) {
    HRGN rgn = PathToRegion(hdc);
    if (!rgn)
        return FALSE;
    int r = ExtSelectClipRgn(hdc, rgn, mode);
    // The region was registered just for this call, so its handle is deleted whether or not
    // clipping succeeded. The path is gone in both cases.
    DeleteObject(rgn);
    return r != ERROR;
}

namespace {
BOOL PaintPath(HDC hdc, bool fill, bool stroke) {
    return WithPath(hdc, true, [&](DC& dc) {
        DrawScope scope(dc);
        if (!scope.ok()) {
            // The path is used up even when nothing can be drawn.
            Discard(dc);
            return FALSE;
        }
        if (fill || dc.path.widened) {
            Region r = PathRegion(dc);
            POINT o = scope.origin();
            // Path coordinates are relative to the DC, so the region is shifted by the scope's
            // origin before it is filled.
            r.offset(o.x, o.y);
            // A widened path is already the area of the stroke, so it takes the pen's colour, even
            // from FillPath, and the outline step below is skipped.
            if (dc.path.widened) {
                const Pen& pen = *dc.st.pen;
                FillRegionClipped(scope, r,
                                  SolidPaint(ColorToPixel(dc, pen.dcPen ? dc.st.dcPenColor : pen.color)),
                                  dc.st.rop2);
            } else {
                FillRegionClipped(scope, r, CurrentBrushPaint(scope), dc.st.rop2);
            }
        }
        // Comes after the fill so that the outline lies on top of it.
        if (stroke && !dc.path.widened)
            for (const auto& f : dc.path.figures)
                DrawPolyline(scope, f.points, f.closed, false);
        Discard(dc);
        return TRUE;
    });
}
} // namespace

BOOL StrokePath(HDC hdc) {
    return PaintPath(hdc, false, true);
}
BOOL FillPath(HDC hdc) {
    return PaintPath(hdc, true, false);
}
BOOL StrokeAndFillPath(HDC hdc) {
    return PaintPath(hdc, true, true);
}
