// The quadrangle's free operations.
#include "WOXQuadrangleTracker.h"

#include <algorithm>

// Corners are compared by index, so the same shape listed from another starting corner is unequal.
bool operator==(const Quadrangle& a, const Quadrangle& b) {
    for (int i = 0; i < 4; ++i)
        if (a.pt[i].x != b.pt[i].x || a.pt[i].y != b.pt[i].y)
            return false;
    return true;
}

void InitQuadrangle(Quadrangle* q) {
    if (q)
        *q = Quadrangle{};
}

TQuadrangle QuadrangleFromRect(const RECT& r) {
    TQuadrangle q{};
    QuadrangleFromRect(&q, r.left, r.top, r.right, r.bottom);
    return q;
}

// The corners run left-top, right-top, right-bottom, left-bottom; DeflateQuadrangle and
// IsRectangleQuadrangle rely on this order.
void QuadrangleFromRect(Quadrangle* q, LONG left, LONG top, LONG right, LONG bottom) {
    if (q)
        SetQuadrangle8(q, left, top, right, top, right, bottom, left, bottom);
}

void QuadrangleFromPoints(Quadrangle* q, const POINT points[4]) {
    if (!q || !points)
        return;
    for (int i = 0; i < 4; ++i)
        q->pt[i] = points[i];
}

void SetQuadrangle8(Quadrangle* q, LONG x0, LONG y0, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3) {
    if (!q)
        return;
    q->pt[0] = {x0, y0};
    q->pt[1] = {x1, y1};
    q->pt[2] = {x2, y2};
    q->pt[3] = {x3, y3};
}

void CopyQuadrangle(Quadrangle* q, const Quadrangle* source) {
    if (q && source)
        *q = *source;
}

RECT QuadrangleBounds(const TQuadrangle& q) {
    // Seeding with corner 0 instead of zeros keeps the bounds right when all coordinates are
    // negative or far from the origin.
    RECT r{q.pt[0].x, q.pt[0].y, q.pt[0].x, q.pt[0].y};
    for (const POINT& p : q.pt) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

void QuadrangleBoundingRect(const Quadrangle& q, RECT* out) {
    if (out)
        *out = QuadrangleBounds(q);
}

// Positive amounts move the corners inwards. The signs differ because inwards means right and down
// for corner 0 but left and up for corner 2.
void DeflateQuadrangle(Quadrangle* q, LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h) {
    if (!q)
        return;
    q->pt[0].x += a;
    q->pt[0].y += b;
    q->pt[1].x -= c;
    q->pt[1].y += d;
    q->pt[2].x -= e;
    q->pt[2].y -= f;
    q->pt[3].x += g;
    q->pt[3].y -= h;
}

void InflateQuadrangle(Quadrangle* q, LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, LONG h) {
    DeflateQuadrangle(q, -a, -b, -c, -d, -e, -f, -g, -h);
}

void OffsetQuadrangle(Quadrangle* q, LONG dx, LONG dy) {
    if (!q)
        return;
    for (POINT& p : q->pt) {
        p.x += dx;
        p.y += dy;
    }
}

// True for axis-parallel rectangles only: a rotated one fails, while a quadrangle collapsed to a
// point passes.
bool IsRectangleQuadrangle(const Quadrangle& q) {
    return q.pt[0].x == q.pt[3].x && q.pt[1].x == q.pt[2].x && q.pt[0].y == q.pt[1].y &&
           q.pt[3].y == q.pt[2].y;
}

void QuadrangleToPolyline(const Quadrangle& q, POINT* out, int count) {
    if (!out || count <= 0)
        return;
    const int n = std::min(count, 4);
    for (int i = 0; i < n; ++i)
        out[i] = q.pt[i];
    // A count of exactly 5 gets the first corner again, which closes the line.
    if (count == 5)
        out[4] = q.pt[0];
}

Quadrangle QuadrangleOutline(const Quadrangle& q) {
    Quadrangle o = q;
    // Moves only the left and top sides out by one pixel: (10,10)-(20,20) becomes (9,9)-(20,20).
    InflateQuadrangle(&o, 1, 1, 0, 1, 0, 0, 1, 0);
    return o;
}

// Ray casting over the four edges: the alternate (even-odd) rule.
bool PointInQuadrangle(const Quadrangle& q, POINT p) {
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const POINT& a = q.pt[i];
        const POINT& b = q.pt[j];
        // An edge counts only if its ends lie on different sides of p.y. That skips horizontal
        // edges, so the division below cannot have a zero divisor.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + double(p.y - a.y) * double(b.x - a.x) / double(b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}
