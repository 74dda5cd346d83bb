/*
 * Turns four points in space about a centre and projects them onto the plane z = 0. A plane
 * quadrangle enters through FromQuad, is turned in place by the Rotate methods, and leaves through
 * GetPerspectiveQuad, which does not change it. Since turns act on the already turned corners,
 * their order matters.
 */
#include "video/CDbl3DQuad.h"

#include "core/Logger.h"

#include <algorithm>
#include <cmath>

namespace {
const char kUnit[] = "CDbl3DQuad.cpp";
}

CDbl3DQuad CDbl3DQuad::FromQuad(const DQUAD& quad, double z) {
    CDbl3DQuad q;
    for (int i = 0; i < 4; ++i)
        q.p[i] = DPOINT3{quad.p[i].x, quad.p[i].y, z};
    return q;
}

void CDbl3DQuad::TransformPoint(DPOINT3* c, const double m[9]) {
    // Works on a copy, because every result coordinate needs all three old ones. The matrix is
    // stored row by row.
    const DPOINT3 v = *c;
    *c = DPOINT3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                 m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

void CDbl3DQuad::Transform(const double m[9]) {
    for (DPOINT3& c : p)
        TransformPoint(&c, m);
}

// The centre of the bounding box, not the mean of the corners: x values 0, 10, 10 and 4 give 5,
// not 6.
void CDbl3DQuad::GetCentre(DPOINT3* out) const {
    if (!out)
        return;
    DPOINT3 lo = p[0], hi = p[0];
    for (const DPOINT3& c : p) {
        lo.x = std::min(lo.x, c.x), hi.x = std::max(hi.x, c.x);
        lo.y = std::min(lo.y, c.y), hi.y = std::max(hi.y, c.y);
        lo.z = std::min(lo.z, c.z), hi.z = std::max(hi.z, c.z);
    }
    *out = DPOINT3{(lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0, (lo.z + hi.z) / 2.0};
}

void CDbl3DQuad::RotateAbout(const double m[9], const DPOINT3& c) {
    for (DPOINT3& v : p) {
        DPOINT3 d{v.x - c.x, v.y - c.y, v.z - c.z};
        TransformPoint(&d, m);
        v = DPOINT3{d.x + c.x, d.y + c.y, d.z + c.z};
    }
}

void CDbl3DQuad::RotateX(double a, const DPOINT3& c) {
    const double s = std::sin(a), k = std::cos(a);
    // Angles are in radians. A quarter turn takes (0, 1, 0) to (0, 0, -1).
    const double m[9] = {1, 0, 0, 0, k, s, 0, -s, k};
    RotateAbout(m, c);
}

void CDbl3DQuad::RotateY(double a, const DPOINT3& c) {
    const double s = std::sin(a), k = std::cos(a);
    // A quarter turn takes (1, 0, 0) to (0, 0, 1).
    const double m[9] = {k, 0, -s, 0, 1, 0, s, 0, k};
    RotateAbout(m, c);
}

void CDbl3DQuad::RotateZ(double a, const DPOINT3& c) {
    const double s = std::sin(a), k = std::cos(a);
    // A quarter turn takes (1, 0, 0) to (0, -1, 0).
    const double m[9] = {k, s, 0, -s, k, 0, 0, 0, 1};
    RotateAbout(m, c);
}

HRESULT CDbl3DQuad::GetPerspectiveQuad(DQUAD* out, const DPOINT3& v) const {
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y, maxZ = p[0].z;
    for (const DPOINT3& c : p) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
        maxZ = std::max(maxZ, c.z);
    }
    const bool inside = v.x >= minX && v.x <= maxX && v.y >= minY && v.y <= maxY;
    if ((inside && maxZ >= v.z) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        TraceLog("%s(%ld) CDbl3DQuad::GetPerspectiveQuad ERROR: view point not in front\n", kUnit,
                 LONG(3096));
        return E_FAIL;
    }
    // Outside the x/y extent the depth is not checked by the test above, but a corner at or
    // behind the view point's depth would project to infinity or mirrored: refuse it as well.
    if (maxZ >= v.z) {
        TraceLog("%s(%ld) CDbl3DQuad::GetPerspectiveQuad ERROR: corner at or behind the view point\n", kUnit,
                 LONG(__LINE__));
        return E_FAIL;
    }
    DQUAD r;
    for (int i = 0; i < 4; ++i) {
        // The checks above keep the divisor positive. With the view point at z = 1000, a corner at
        // 500 gets s = 2 and doubles its distance from the view axis; one at 0 stays put.
        const double s = v.z / (v.z - p[i].z);
        r.p[i] = DPOINT{v.x + (p[i].x - v.x) * s, v.y + (p[i].y - v.y) * s};
    }
    // A null out only asks whether the projection is possible.
    if (out)
        *out = r;
    return S_OK;
}
