/*
 * Turns, mirrors and measures quadrangles of doubles and tests points and rectangles against them.
 * Corners run left-top, right-top, right-bottom, left-bottom with y growing downward, and angles
 * are in radians. Turning ends in RotatePointD, which turns against the sense in which VectorAngle
 * measures; IsPointInQuad depends on that pairing to lay an edge along an axis. On top of this,
 * GetRotatedFrameQuad places a turned picture in a frame with non-square pixels, and
 * GetVisibleRotatedFrameRect derives the part of the frame it touches.
 */
#include "video/QuadGeometry.h"

#include "core/Logger.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Equality relative to the size of the values: 1000 and 1000.001 differ by 5e-7 of their sum and
// are equal, 1000 and 1000.01 are not. Two values near zero are compared absolutely first, because
// their ratio would say nothing.
bool CoordEqual(double a, double b) {
    if (std::fabs(a) < 1e-6 && std::fabs(b) < 1e-6)
        return true;
    // Opposite values such as 5 and -5 sum to zero and must not reach the division.
    const double sum = a + b;
    if (sum == 0.0)
        return a == b;
    return std::fabs((a - b) / sum) < 1e-6;
}

DPOINT Turned(const DPOINT& p, double angle) {
    DPOINT out;
    RotatePointD(&out, p, angle, DPOINT{0.0, 0.0});
    return out;
}

DQUAD TurnedQuad(const DQUAD& q, double angle) {
    DQUAD out;
    for (int i = 0; i < 4; ++i)
        out.p[i] = Turned(q.p[i], angle);
    return out;
}

bool Between(double v, double a, double b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

} // namespace

double QuadPi() {
    static const double pi = 4.0 * std::atan2(1.0, 1.0);
    return pi;
}

// Angle of the vector from the positive x axis towards positive y, from 0 up to a full turn. atan
// covers only the right half plane, so the left half gets half a turn added and the lower-valued
// right quadrant a whole one: (-1, -1) gives 5/4 pi, (1, -1) gives 7/4 pi. A zero vector yields pi
// / 2, so callers that care must rule it out first.
double VectorAngle(const DPOINT& v) {
    const double pi = QuadPi();
    if (v.x != 0.0) {
        double a = std::atan(v.y / v.x);
        if (v.x < 0.0)
            a += pi;
        else if (v.y < 0.0)
            a += 2.0 * pi;
        return a;
    }
    return v.y >= 0.0 ? pi / 2.0 : 3.0 * pi / 2.0;
}

HRESULT CalcLineAngle(double* angle, double x1, double y1, double x2, double y2) {
    if (CoordEqual(x1, x2) && CoordEqual(y1, y2))
        return E_FAIL;
    // A tiny negative y can round up to exactly a full turn in VectorAngle; the step below brings
    // that back to 0.
    const double a = VectorAngle(DPOINT{x2 - x1, y2 - y1});
    if (angle)
        *angle = a >= 2.0 * QuadPi() ? a - 2.0 * QuadPi() : a;
    return S_OK;
}

double PointDistance(double x1, double y1, double x2, double y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

// Signed distance to the endless line through p1 and p2, not to the segment. For the line (0, 0)
// to (10, 0) the point (3, 4) gives 4; with the ends swapped it gives -4. When the ends coincide
// there is no direction, so it fails and leaves out as it was.
HRESULT PointLineDistance(double* out, const DPOINT& c, const DPOINT& p1, const DPOINT& p2) {
    double a = 0.0;
    if (FAILED(CalcLineAngle(&a, p1.x, p1.y, p2.x, p2.y)))
        return E_FAIL;
    if (out)
        *out = std::sin(a) * (p1.x - c.x) - std::cos(a) * (p1.y - c.y);
    return S_OK;
}

void RotatePointD(DPOINT* out, const DPOINT& p, double a, const DPOINT& c) {
    if (!out)
        return;
    // With these signs (1, 0) turned by pi / 2 about the origin becomes (0, -1), counterclockwise
    // on a top-down picture. A vector turned by its own VectorAngle therefore ends on the positive
    // x axis.
    const double s = std::sin(a), k = std::cos(a);
    const double dx = p.x - c.x, dy = p.y - c.y;
    *out = DPOINT{c.x + k * dx + s * dy, c.y - s * dx + k * dy};
}

void RotateQuadD(DQUAD* out, const DQUAD& quad, double angle, double cx, double cy) {
    if (!out)
        return;
    DRECT b;
    GetQuadBoundsD(&b, quad);
    // DBL_MAX on an axis asks for the middle of the bounds there; the two axes are chosen
    // independently.
    if (cx == DBL_MAX)
        cx = (b.left + b.right) / 2.0;
    if (cy == DBL_MAX)
        cy = (b.top + b.bottom) / 2.0;
    // Collected in a local, since RotateQuadDInPlace passes the same quad as input and output.
    DQUAD r;
    for (int i = 0; i < 4; ++i)
        RotatePointD(&r.p[i], quad.p[i], angle, DPOINT{cx, cy});
    *out = r;
}

void RotateQuadDInPlace(DQUAD* quad, double angle, double cx, double cy) {
    if (quad)
        RotateQuadD(quad, *quad, angle, cx, cy);
}

void RotateRectToQuadD(DQUAD* out, const DRECT& r, double angle, double cx, double cy) {
    if (!out)
        return;
    if (cx == DBL_MAX)
        cx = (r.left + r.right) / 2.0;
    if (cy == DBL_MAX)
        cy = (r.top + r.bottom) / 2.0;
    const DQUAD q{{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
    RotateQuadD(out, q, angle, cx, cy);
}

void RotateRectToQuad(DQUAD* out, const RECT& r, double angle, double cx, double cy) {
    RotateRectToQuadD(out, DRECT{double(r.left), double(r.top), double(r.right), double(r.bottom)}, angle, cx,
                      cy);
}

void GetRotatedFrameQuad(DQUAD* out, SIZE frame, double displayAspect, const DRECT& rect, double angle) {
    if (!out)
        return;
    // A turn is only rigid in square units, so the axis with the larger pixels is stretched first
    // and shrunk back afterwards. With p = 2, a 100 x 100 rectangle is 200 x 100 in square units,
    // 100 x 200 after a quarter turn, and 50 x 200 in frame pixels.
    const double p = CalcPixelAspect(frame, displayAspect);
    DRECT r = rect;
    if (p > 1.0)
        r.left *= p, r.right *= p;
    else if (p < 1.0)
        r.top /= p, r.bottom /= p;
    // Negated, so a positive angle turns clockwise on the top-down frame, about the rectangle's
    // own centre.
    RotateRectToQuadD(out, r, -angle, DBL_MAX, DBL_MAX);
    for (DPOINT& c : out->p) {
        if (p > 1.0)
            c.x /= p;
        else if (p < 1.0)
            c.y *= p;
    }
}

void MirrorQuadVertically(DQUAD* out, const DQUAD& quad, double height) {
    if (!out)
        return;
    DQUAD r;
    // Mirroring swaps top and bottom, so the corners are taken in reverse order: the old
    // left-bottom corner becomes the new left-top one, and the order the other functions expect is
    // kept.
    for (int i = 0; i < 4; ++i)
        r.p[i] = DPOINT{quad.p[3 - i].x, height - quad.p[3 - i].y};
    *out = r;
}

void GetQuadBoundsD(DRECT* out, const DQUAD& q) {
    if (!out)
        return;
    DRECT b{q.p[0].x, q.p[0].y, q.p[0].x, q.p[0].y};
    for (const DPOINT& c : q.p) {
        b.left = std::min(b.left, c.x), b.right = std::max(b.right, c.x);
        b.top = std::min(b.top, c.y), b.bottom = std::max(b.bottom, c.y);
    }
    *out = b;
}

void GetQuadBounds(RECT* out, const DQUAD& q) {
    DRECT b;
    GetQuadBoundsD(&b, q);
    // Mode 1.0 encloses, so no corner falls outside the pixel rectangle.
    RoundRectToPixels(b.left, b.top, Width(b), Height(b), out, 1.0);
}

void QuadLeftMid(DPOINT* out, const DQUAD& q) {
    if (out)
        *out = DPOINT{(q.p[3].x + q.p[0].x) / 2.0, (q.p[3].y + q.p[0].y) / 2.0};
}
void QuadTopMid(DPOINT* out, const DQUAD& q) {
    if (out)
        *out = DPOINT{(q.p[0].x + q.p[1].x) / 2.0, (q.p[0].y + q.p[1].y) / 2.0};
}
void QuadRightMid(DPOINT* out, const DQUAD& q) {
    if (out)
        *out = DPOINT{(q.p[1].x + q.p[2].x) / 2.0, (q.p[1].y + q.p[2].y) / 2.0};
}
void QuadBottomMid(DPOINT* out, const DQUAD& q) {
    if (out)
        *out = DPOINT{(q.p[2].x + q.p[3].x) / 2.0, (q.p[2].y + q.p[3].y) / 2.0};
}

// Measured between the middles of the left and right edges, so it follows the quad's own tilt,
// unlike the width of its bounds. A trapezoid with a top of 10 and a bottom of 20 gives 15.
double QuadWidth(const DQUAD& q) {
    DPOINT l, r;
    QuadLeftMid(&l, q);
    QuadRightMid(&r, q);
    return PointDistance(l.x, l.y, r.x, r.y);
}

double QuadHeight(const DQUAD& q) {
    DPOINT t, b;
    QuadTopMid(&t, q);
    QuadBottomMid(&b, q);
    return PointDistance(t.x, t.y, b.x, b.y);
}

// Point at x on the line through both ends, also beyond them. The ends are returned exactly,
// without rounding from the slope. A vertical line has no single y elsewhere and gives 0, which is
// why IsRectInQuad treats vertical edges itself.
void LineYAtX(DPOINT* out, double x1, double y1, double x2, double y2, double x) {
    if (!out)
        return;
    if (x == x1)
        *out = DPOINT{x1, y1};
    else if (x == x2)
        *out = DPOINT{x2, y2};
    else if (x1 != x2) {
        const double m = (y1 - y2) / (x1 - x2);
        *out = DPOINT{x, y1 - x1 * m + x * m};
    } else
        *out = DPOINT{x, 0.0};
}

bool IsQuadAPoint(const DQUAD& q) {
    for (int i = 1; i < 4; ++i)
        if (q.p[i].x != q.p[0].x || q.p[i].y != q.p[0].y)
            return false;
    return true;
}

bool IsPointBetweenLineEnds(double x, double y, double x1, double y1, double x2, double y2) {
    const bool sameY = CoordEqual(y1, y2), sameX = CoordEqual(x1, x2);
    if (sameY) {
        if (sameX)
            return false;
        return Between(x, x1, x2);
    }
    if (sameX)
        return Between(y, y1, y2);
    // The foot of the perpendicular from the point onto the line.
    const double dx = x2 - x1, dy = y2 - y1;
    // Both differences are nonzero here, so the divisor is too. For (0, 0) to (10, 10) the point
    // (10, 0) gives t = 0.5 and the foot (5, 5): it counts as between, however far it lies from
    // the line.
    const double t = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy);
    const double fx = x1 + t * dx, fy = y1 + t * dy;
    return Between(fx, x1, x2) && Between(fy, y1, y2);
}

// The point passes when its feet on the top edge and on the right edge both lie between the ends;
// corner 3 is not read.
bool IsPointInParallelogram(double x, double y, const DQUAD& q) {
    return IsPointBetweenLineEnds(x, y, q.p[0].x, q.p[0].y, q.p[1].x, q.p[1].y) &&
           IsPointBetweenLineEnds(x, y, q.p[1].x, q.p[1].y, q.p[2].x, q.p[2].y);
}

// Checks the point against the four edge lines in turn, which describes a convex quad. Each block
// turns a fresh copy of quad and point until its edge is parallel to an axis, so one coordinate
// decides. The inner side is read from a corner off the edge, so mirrored quads work too, and a
// point on an edge is not rejected. The log messages do not change the result.
bool IsPointInQuad(const DQUAD& quad, const DPOINT& point) {
    if (IsQuadAPoint(quad))
        return false;
    const double pi = QuadPi();
    // Top edge (0 to 1): the point may not lie on the far side from corner 3.
    {
        DQUAD q = quad;
        DPOINT p = point;
        if (q.p[0].y != q.p[1].y) {
            const double a = VectorAngle(DPOINT{q.p[1].x - q.p[0].x, q.p[1].y - q.p[0].y});
            q = TurnedQuad(q, a), p = Turned(p, a);
            if (std::fabs(q.p[0].y - q.p[1].y) >= 1e-6)
                TraceLog("ERROR: Top not horizontal after rotation\n");
            else if (q.p[0].x > q.p[1].x)
                TraceLog("ERROR: RightTop left of LeftTop after rotation\n");
        }
        if (q.p[3].y > q.p[0].y && p.y < q.p[0].y)
            return false;
        if (q.p[3].y < q.p[0].y && p.y > q.p[0].y)
            return false;
    }
    // Right edge (1 to 2): the point may not lie beyond it, away from corner 0.
    {
        DQUAD q = quad;
        DPOINT p = point;
        if (q.p[1].x != q.p[2].x) {
            // A quarter turn less than the edge's angle leaves it pointing along positive y, with
            // corner 1 above corner 2.
            const double a = VectorAngle(DPOINT{q.p[2].x - q.p[1].x, q.p[2].y - q.p[1].y}) - pi / 2.0;
            q = TurnedQuad(q, a), p = Turned(p, a);
            if (std::fabs(q.p[1].x - q.p[2].x) >= 1e-6)
                TraceLog("ERROR: Right not vertical after rotation\n");
            else if (q.p[1].y > q.p[2].y)
                TraceLog("ERROR: RightTop below RightBot after rotation\n");
        }
        if (q.p[0].x < q.p[1].x && p.x > q.p[1].x)
            return false;
        if (q.p[0].x > q.p[1].x && p.x < q.p[1].x)
            return false;
    }
    // Bottom edge (3 to 2), corner 1 on the inner side.
    {
        DQUAD q = quad;
        DPOINT p = point;
        if (q.p[3].y != q.p[2].y) {
            const double a = VectorAngle(DPOINT{q.p[2].x - q.p[3].x, q.p[2].y - q.p[3].y});
            q = TurnedQuad(q, a), p = Turned(p, a);
            if (q.p[3].x > q.p[2].x)
                TraceLog("ERROR: RightBot left of LeftBot after rotation\n");
        }
        if (q.p[1].y < q.p[3].y && p.y > q.p[3].y)
            return false;
        if (q.p[1].y > q.p[3].y && p.y < q.p[3].y)
            return false;
    }
    // Left edge (3 to 0), corner 2 on the inner side.
    {
        DQUAD q = quad;
        DPOINT p = point;
        if (q.p[3].x != q.p[0].x) {
            // This edge is taken upward from corner 3 to 0, so a quarter turn is added to leave it
            // pointing along negative y.
            const double a = VectorAngle(DPOINT{q.p[0].x - q.p[3].x, q.p[0].y - q.p[3].y}) + pi / 2.0;
            q = TurnedQuad(q, a), p = Turned(p, a);
            if (q.p[0].y > q.p[3].y)
                TraceLog("ERROR: LeftTop below LeftBot after rotation\n");
        }
        if (q.p[2].x > q.p[3].x && p.x < q.p[3].x)
            return false;
        if (q.p[2].x < q.p[3].x && p.x > q.p[3].x)
            return false;
    }
    return true;
}

// For the diamond (50, 0), (100, 50), (50, 100), (0, 50) the span at x = 25 and at x = 75 is 25 to
// 75, so the rectangle 25 to 75 both ways just fits. Looking at the two vertical edges alone is
// enough for a convex quad.
bool IsRectInQuad(const DQUAD& q, const RECT& r) {
    // The span of the quad on each vertical edge of the rectangle comes from every edge that
    // reaches it: taking only the first two values found would make a shared corner count twice
    // and shrink the span to a point there.
    for (const double x : {double(r.left), double(r.right)}) {
        double lo = DBL_MAX, hi = -DBL_MAX;
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            const DPOINT& a = q.p[i];
            const DPOINT& b = q.p[(i + 1) % 4];
            if (!Between(x, a.x, b.x))
                continue;
            DPOINT at;
            if (a.x == b.x) {
                lo = std::min({lo, a.y, b.y}), hi = std::max({hi, a.y, b.y});
                // A vertical edge gives both ends of a span at once and so counts as two hits.
                n += 2;
                continue;
            }
            LineYAtX(&at, a.x, a.y, b.x, b.y, x);
            lo = std::min(lo, at.y), hi = std::max(hi, at.y);
            ++n;
        }
        // Fewer than two hits mean this vertical line misses the quad.
        if (n < 2)
            return false;
        if (!(r.top >= lo && r.bottom <= hi))
            return false;
    }
    return true;
}

void GetVisibleRotatedFrameRect(RECT* out, SIZE frame, double displayAspect, const DRECT& rect, double angle,
                                bool* coversAll) {
    DQUAD q;
    GetRotatedFrameQuad(&q, frame, displayAspect, rect, angle);
    const double w = frame.cx, h = frame.cy;
    // Set even when out is null. With all four frame corners inside the turned picture, no part of
    // the frame is left bare.
    if (coversAll)
        *coversAll = IsPointInParallelogram(0, 0, q) && IsPointInParallelogram(w, 0, q) &&
                     IsPointInParallelogram(w, h, q) && IsPointInParallelogram(0, h, q);
    if (!out)
        return;
    // The result is the box around the turned picture cut to the frame, so it can include bare
    // corners. A picture wholly to the right of a 1920 wide frame gives 1920 to 1920, an empty
    // rectangle. The frame size must not be negative, as std::clamp needs ordered limits.
    RECT b;
    GetQuadBounds(&b, q);
    *out = RECT{std::clamp<LONG>(b.left, 0, frame.cx), std::clamp<LONG>(b.top, 0, frame.cy),
                std::clamp<LONG>(b.right, 0, frame.cx), std::clamp<LONG>(b.bottom, 0, frame.cy)};
}
