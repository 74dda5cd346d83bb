// Filled shapes: polygons, rectangles, ellipses, rounded rectangles, arcs, pies and chords.
// Interiors take the brush, outlines the pen; both through the DC's raster operation.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>

using namespace win32;
using namespace win32::gdi;

namespace {

constexpr double kPi = 3.14159265358979323846;
using Pts = std::vector<std::pair<double, double>>;

// The DC's lock is held for the whole of f. It is recursive, so f may call functions that lock the
// same DC again on this thread.
template <typename F> BOOL WithDrawDC(HDC hdc, F f) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    return f(*dc);
}

// Fills a polygon given in device pixel-edge coordinates.
void FillPolygon(DrawScope& scope, const Outline& o, bool winding) {
    Paint paint = CurrentBrushPaint(scope);
    // A brush that paints nothing saves the rasterising altogether.
    if (paint.none)
        return;
    // Works on a copy, because the points are moved by the scope's origin from DC to surface
    // coordinates and the caller's outline must stay as it was.
    Outline s = o;
    POINT org = scope.origin();
    for (auto& f : s.figures)
        for (auto& p : f) {
            p.first += org.x;
            p.second += org.y;
        }
    Mask m;
    RECT limit = scope.clip().bounds();
    if (RasteriseFill(s, winding, m, &limit))
        FillMask(scope, m.data.data(), m.stride, m.w, m.h, m.x, m.y, paint, scope.dc().st.rop2);
}

// Outline through pixel centres given in device pixel-index coordinates (doubles).
void StrokeOutline(DrawScope& scope, const Pts& pts, bool closed) {
    DC& dc = scope.dc();
    const Pen& pen = *dc.st.pen;
    if (pen.style == PS_NULL || pts.empty())
        return;
    // A pen that is not geometric is one pixel wide whatever the mapping; a geometric one is
    // scaled to device units.
    int width = pen.geometric ? dc.toDeviceW(pen.width) : 1;
    if (width <= 1) {
        // Thin lines are drawn on whole pixels. Neighbouring points that round to the same pixel
        // are merged: 2.6 and 3.1 both become 3, so one of them is kept.
        std::vector<POINT> ip;
        for (const auto& p : pts) {
            POINT q{static_cast<LONG>(std::lround(p.first)), static_cast<LONG>(std::lround(p.second))};
            if (ip.empty() || ip.back().x != q.x || ip.back().y != q.y)
                ip.push_back(q);
        }
        // DrawPolyline is told to close the figure itself, so a last point equal to the first
        // would be there twice.
        if (closed && ip.size() > 1 && ip.front().x == ip.back().x && ip.front().y == ip.back().y)
            ip.pop_back();
        if (ip.size() == 1) {
            // A degenerate shape is still one pixel.
            DrawPolyline(scope, ip, false, false);
            return;
        }
        DrawPolyline(scope, ip, closed);
        return;
    }
    // Wide lines are rasterised in edge coordinates, where pixel 3 spans 3 to 4. Adding 0.5 puts
    // the centre line through the middle of the pixel, at 3.5.
    POINT org = scope.origin();
    Outline o;
    o.figures.emplace_back();
    for (const auto& p : pts)
        o.figures.back().emplace_back(p.first + org.x + 0.5, p.second + org.y + 0.5);
    // The open list runs parallel to figures, with one entry for the one figure here.
    o.open.push_back(!closed);
    StrokeStyle st;
    st.width = width;
    st.endcap = pen.endcap;
    st.join = pen.join;
    Mask m;
    RECT limit = scope.clip().bounds();
    if (RasteriseStroke(o, st, m, &limit))
        FillMask(scope, m.data.data(), m.stride, m.w, m.h, m.x, m.y,
                 SolidPaint(ColorToPixel(dc, pen.dcPen ? dc.st.dcPenColor : pen.color)), dc.st.rop2);
}

// Device box of a shape's bounding rectangle (right and bottom excluded), shrunk for
// PS_INSIDEFRAME pens so their whole width stays inside.
struct Box {
    double l, t, r, b; // pixel-index coordinates of the outline's centre line
    bool pen;
    int width;
};

Box ShapeBox(DC& dc, int l, int t, int r, int b) {
    POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
    RECT n = NormalRect(a.x, a.y, c.x, c.y);
    const Pen& pen = *dc.st.pen;
    Box box{static_cast<double>(n.left),
            static_cast<double>(n.top),
            n.right - 1.0,
            n.bottom - 1.0,
            pen.style != PS_NULL,
            pen.geometric ? dc.toDeviceW(pen.width) : 1};
    if (box.pen && pen.style == PS_INSIDEFRAME && box.width > 1) {
        double in = (box.width - 1) / 2.0;
        box.l += in;
        box.t += in;
        box.r -= in;
        box.b -= in;
    }
    return box;
}

// Callers pass a shift of 0.5 to turn the pixel-index points of an outline into the pixel-edge
// coordinates that FillPolygon expects.
Outline Figure(const Pts& pts, double shift) {
    Outline o;
    o.figures.emplace_back();
    for (const auto& p : pts)
        o.figures.back().emplace_back(p.first + shift, p.second + shift);
    return o;
}

// Angle of a point seen from the centre of an ellipse, counter-clockwise on screen.
double AngleOf(double cx, double cy, double rx, double ry, int x, int y) {
    // Dividing by the radii turns the ellipse into a circle, and cy - y flips the downward screen
    // axis, so a point straight above the centre gives pi / 2. The lower bound of 1e-9 keeps a
    // flat box from dividing by zero.
    return std::atan2((cy - y) / std::max(ry, 1e-9), (x - cx) / std::max(rx, 1e-9));
}

enum class ArcKind { Arc, Pie, Chord };

BOOL ArcShape(HDC hdc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return WithDrawDC(hdc, [&](DC& dc) {
        Box box = ShapeBox(dc, l, t, r, b);
        double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
        double rx = (box.r - box.l) / 2, ry = (box.b - box.t) / 2;
        // The two points need not lie on the ellipse, because just their direction from the centre
        // is used.
        POINT s = dc.toDevice(xs, ys), e = dc.toDevice(xe, ye);
        double a0 = AngleOf(cx, cy, rx, ry, s.x, s.y), a1 = AngleOf(cx, cy, rx, ry, e.x, e.y);
        // Makes the sweep run counter-clockwise from start to end. A start of pi / 2 and an end of
        // 0 become pi / 2 to 2 pi, three quarters of a turn; equal angles give the whole ellipse.
        if (a1 <= a0)
            a1 += 2 * kPi;
        Pts pts;
        AppendArc(pts, cx, cy, rx, ry, a0, a1);
        // With the centre as last point, closing the figure draws both radii of the pie. For a
        // chord the closing line joins the two ends of the arc directly.
        if (kind == ArcKind::Pie)
            pts.emplace_back(cx, cy);
        // While a path is being recorded the shape is added to it and nothing is painted, so this
        // comes before a DrawScope is made.
        if (PathActive(dc)) {
            PathAddPolyFigure(dc, pts, kind != ArcKind::Arc);
            return TRUE;
        }
        DrawScope scope(dc);
        if (!scope.ok())
            return FALSE;
        // An arc has no interior. For the others the fill goes first, so that the outline lies on
        // top of it.
        if (kind != ArcKind::Arc)
            FillPolygon(scope, Figure(pts, 0.5), false);
        StrokeOutline(scope, pts, kind != ArcKind::Arc);
        return TRUE;
    });
}

} // namespace

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    if (!pts || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    INT c = count;
    return PolyPolygon(hdc, pts, &c, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polygons) {
    if (!pts || !counts || polygons <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // All counts are checked before any work, so a bad one leaves both the surface and an open
    // path untouched.
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    return WithDrawDC(hdc, [&](DC& dc) {
        Outline o;
        std::vector<std::vector<POINT>> figs;
        // Runs on through pts across the polygons: with counts of 3 and 4 the second one starts at
        // pts[3].
        size_t at = 0;
        for (int i = 0; i < polygons; ++i) {
            figs.emplace_back();
            o.figures.emplace_back();
            for (int k = 0; k < counts[i]; ++k) {
                POINT d = dc.toDevice(pts[at].x, pts[at].y);
                ++at;
                figs.back().push_back(d);
                // Vertices as pixel edges: the fill leaves out the right and bottom edges.
                o.figures.back().emplace_back(d.x, d.y);
            }
        }
        if (PathActive(dc)) {
            for (auto& f : figs)
                PathAddFigure(dc, f, true);
            return TRUE;
        }
        DrawScope scope(dc);
        if (!scope.ok())
            return FALSE;
        // The polygons are filled together as one outline, so the fill mode decides about their
        // overlaps: unless it is WINDING, an area covered twice stays unfilled. The outlines are
        // then drawn one by one.
        FillPolygon(scope, o, dc.st.polyFillMode == WINDING);
        for (auto& f : figs)
            DrawPolyline(scope, f, true);
        return TRUE;
    });
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    return WithDrawDC(hdc, [&](DC& dc) {
        POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
        RECT n = NormalRect(a.x, a.y, c.x, c.y);
        if (PathActive(dc)) {
            // The path gets the full corners, with right and bottom not reduced by one as they are
            // for drawing.
            PathAddFigure(dc, {{n.left, n.top}, {n.right, n.top}, {n.right, n.bottom}, {n.left, n.bottom}},
                          true);
            return TRUE;
        }
        // An empty rectangle draws nothing and still counts as success. This comes after the path
        // branch, which does record such a rectangle.
        if (n.right - n.left < 1 || n.bottom - n.top < 1)
            return TRUE;
        DrawScope scope(dc);
        if (!scope.ok())
            return FALSE;
        POINT o = scope.origin();
        Box box = ShapeBox(dc, l, t, r, b);
        // For a box of 0..10 with a pen the brush covers pixels 1 to 8 and a one-pixel outline
        // takes 0 and 9. Without a pen the brush covers 0 to 8.
        Paint paint = CurrentBrushPaint(scope);
        // The interior excludes the right and bottom edges; a pen takes the outermost pixels.
        RECT in = box.pen ? RECT{n.left + 1, n.top + 1, n.right - 1, n.bottom - 1}
                          : RECT{n.left, n.top, n.right - 1, n.bottom - 1};
        // FillRectClipped takes surface coordinates, hence the origin here; StrokeOutline below
        // adds the origin itself and gets the box as it is.
        FillRectClipped(scope, RECT{in.left + o.x, in.top + o.y, in.right + o.x, in.bottom + o.y}, paint,
                        dc.st.rop2);
        if (box.pen) {
            Pts pts{{box.l, box.t}, {box.r, box.t}, {box.r, box.b}, {box.l, box.b}};
            StrokeOutline(scope, pts, true);
        }
        return TRUE;
    });
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    return WithDrawDC(hdc, [&](DC& dc) {
        Box box = ShapeBox(dc, l, t, r, b);
        double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
        double rx = (box.r - box.l) / 2, ry = (box.b - box.t) / 2;
        Pts pts;
        AppendEllipse(pts, cx, cy, rx, ry);
        if (PathActive(dc)) {
            PathAddPolyFigure(dc, pts, true);
            return TRUE;
        }
        // A box without width gives a radius of -0.5, since its right edge was reduced by one, and
        // draws nothing. A box one pixel wide gives radius 0 and is still drawn.
        if (rx < 0 || ry < 0)
            return TRUE;
        DrawScope scope(dc);
        if (!scope.ok())
            return FALSE;
        FillPolygon(scope, Figure(pts, 0.5), false);
        StrokeOutline(scope, pts, true);
        return TRUE;
    });
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
    return WithDrawDC(hdc, [&](DC& dc) {
        Box box = ShapeBox(dc, l, t, r, b);
        Pts pts;
        AppendRoundRect(pts, box.l, box.t, box.r, box.b, dc.toDeviceW(w), dc.toDeviceH(h));
        if (PathActive(dc)) {
            PathAddPolyFigure(dc, pts, true);
            return TRUE;
        }
        // The same emptiness test as in Ellipse, made on the edges: an empty box has its right
        // edge one below its left.
        if (box.r < box.l || box.b < box.t)
            return TRUE;
        DrawScope scope(dc);
        if (!scope.ok())
            return FALSE;
        FillPolygon(scope, Figure(pts, 0.5), false);
        StrokeOutline(scope, pts, true);
        return TRUE;
    });
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}
