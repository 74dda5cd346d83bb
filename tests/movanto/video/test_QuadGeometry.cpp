// Plane and 3D quadrangles: the values their definitions give, and numpy / opencv / shapely as
// outside judges of rotations, perspective projection and the inside tests (quad_check.py).
#include "video/CDbl3DQuad.h"
#include "video/QuadGeometry.h"

#include "../model/TraceLogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace {

const double kPi = 4.0 * std::atan(1.0);

// Corners run top left, top right, bottom right, bottom left, which is clockwise on a screen whose
// y grows downwards. The edges are not sorted, so equal arguments give a quad of zero size.
DQUAD Square(double l, double t, double r, double b) {
    return DQUAD{{{l, t}, {r, t}, {r, b}, {l, b}}};
}

} // namespace

TEST(QuadGeometry, AnglesDistancesAndTurns) {
    // Angles grow from the positive x axis towards positive y and stay within one non-negative
    // turn: the line to (1, -1) gives 7/4 pi, not -pi/4.
    struct {
        double x2, y2, angle;
    } lines[] = {{0, 5, kPi / 2}, {-1, 0, kPi}, {1, -1, 7 * kPi / 4}, {3, 0, 0.0}};
    for (const auto& c : lines) {
        // Starting at -1, which matches no expected angle, shows up a call that reports success
        // without writing its result.
        double a = -1;
        ASSERT_EQ(CalcLineAngle(&a, 0, 0, c.x2, c.y2), S_OK);
        EXPECT_NEAR(a, c.angle, 1e-12) << c.x2 << "," << c.y2;
    }
    double a = 0;
    EXPECT_EQ(CalcLineAngle(&a, 3, 3, 3, 3), E_FAIL);
    DPOINT p;
    // A positive turn runs the opposite way to the line angles above: there pi/2 points to
    // positive y, here it carries (1, 0) to (0, -1).
    RotatePointD(&p, DPOINT{1, 0}, kPi / 2, DPOINT{0, 0});
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.y, -1.0, 1e-12); // up on the screen
    double d = 0;
    ASSERT_EQ(PointLineDistance(&d, DPOINT{5, 3}, DPOINT{0, 0}, DPOINT{10, 0}), S_OK);
    // Only the size of the distance is checked; its sign is left open.
    EXPECT_NEAR(std::fabs(d), 3.0, 1e-12);
    EXPECT_EQ(PointLineDistance(&d, DPOINT{5, 3}, DPOINT{1, 1}, DPOINT{1, 1}), E_FAIL);

    DRECT b;
    // All coordinates are negative, so a maximum search that started from 0 would wrongly return 0
    // for the right and bottom edges.
    GetQuadBoundsD(&b, Square(-30, -20, -10, -5));
    EXPECT_EQ(b.right, -10.0);
    EXPECT_EQ(b.bottom, -5.0);
    RECT r;
    GetQuadBounds(&r, Square(0.5, 0.5, 9.5, 9.2));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_NEAR(QuadWidth(Square(0, 0, 10, 4)), 10.0, 1e-12);
    EXPECT_NEAR(QuadHeight(Square(0, 0, 10, 4)), 4.0, 1e-12);
    DQUAD m;
    // Mirroring maps y to 100 - y, which sends the old top to 100 and the old bottom to 96. The
    // corners also trade places, so p[0] is still on the upper edge at 96.
    MirrorQuadVertically(&m, Square(0, 0, 10, 4), 100);
    EXPECT_EQ(m.p[0].y, 96.0);
    EXPECT_EQ(m.p[3].y, 100.0);
    LineYAtX(&p, 0, 0, 10, 10, 4);
    EXPECT_DOUBLE_EQ(p.y, 4.0);
    // A vertical line has no single y for an x, and the answer is then 0 rather than a division by
    // zero.
    LineYAtX(&p, 2, 0, 2, 10, 4);
    EXPECT_EQ(p.y, 0.0);
}

TEST(QuadGeometry, PointAndRectInsideTests) {
    const DQUAD q = Square(0, 0, 10, 10);
    struct {
        DPOINT p;
        bool inside;
    } points[] = {{{5, 5}, true}, {{10, 10}, true}, {{0, 0}, true}, {{11, 5}, false}, {{5, -0.1}, false}};
    for (const auto& c : points)
        EXPECT_EQ(IsPointInQuad(q, c.p), c.inside) << c.p.x << "," << c.p.y;
    DQUAD turned;
    // Passing DBL_MAX for both centre coordinates turns the quad about its own middle. The result
    // is a diamond reaching about 7.07 from (5, 5) along each axis, so (0.2, 0.2), inside the
    // square before, is now outside.
    RotateQuadD(&turned, q, kPi / 4, DBL_MAX, DBL_MAX);
    EXPECT_TRUE(IsPointInQuad(turned, DPOINT{5, 5}));
    EXPECT_FALSE(IsPointInQuad(turned, DPOINT{0.2, 0.2}));
    // Edges and corners count as inside, but a quad without area contains nothing, not even the
    // point it collapsed to.
    EXPECT_FALSE(IsPointInQuad(Square(3, 3, 3, 3), DPOINT{3, 3}));
    EXPECT_TRUE(IsRectInQuad(q, RECT{1, 1, 9, 9}));
    EXPECT_TRUE(IsRectInQuad(q, RECT{0, 0, 10, 10}));
    EXPECT_FALSE(IsRectInQuad(q, RECT{1, 1, 11, 9}));
    EXPECT_FALSE(IsRectInQuad(turned, RECT{0, 0, 10, 10}));

    bool all = false;
    RECT v;
    GetVisibleRotatedFrameRect(&v, SIZE{720, 576}, 4.0 / 3.0, DRECT{0, 0, 720, 576}, 0.0, &all);
    EXPECT_TRUE(all);
    EXPECT_EQ(v.right, 720);
    EXPECT_EQ(v.bottom, 576);
    // A slight turn clears the flag although the rectangle still spans the full width, so coverage
    // cannot be read from the left and right edges alone.
    GetVisibleRotatedFrameRect(&v, SIZE{720, 576}, 4.0 / 3.0, DRECT{0, 0, 720, 576}, 0.05, &all);
    EXPECT_FALSE(all);
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.right, 720);
}

TEST(QuadGeometry, PerspectiveOfTurnedQuads) {
    const DQUAD flat = Square(100, 50, 300, 150);
    CDbl3DQuad q = CDbl3DQuad::FromQuad(flat);
    DQUAD out{};
    // The picture plane is z = 0, so a quad lying in it projects onto itself wherever the view
    // point stands in front.
    ASSERT_EQ(q.GetPerspectiveQuad(&out, DPOINT3{500, 400, 1000}), S_OK);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out.p[i].x, flat.p[i].x, 1e-12);
    DPOINT3 c;
    q.GetCentre(&c);
    q.RotateY(kPi, c);
    EXPECT_NEAR(q.p[0].x, 300.0, 1e-9);
    EXPECT_NEAR(q.p[1].x, 100.0, 1e-9);
    EXPECT_NEAR(q.p[0].z, 0.0, 1e-9);
    // A corner at half the view depth lands at twice its distance from the view point.
    CDbl3DQuad h = CDbl3DQuad::FromQuad(flat);
    // The scale is view depth over remaining depth, 1000 / (1000 - 500) = 2, so corner (300, 150),
    // which is (100, 50) from the view point, lands at (400, 200).
    h.p[2].z = 500;
    ASSERT_EQ(h.GetPerspectiveQuad(&out, DPOINT3{200, 100, 1000}), S_OK);
    EXPECT_NEAR(out.p[2].x, 200 + 2 * 100.0, 1e-9);
    EXPECT_NEAR(out.p[2].y, 100 + 2 * 50.0, 1e-9);
    CDbl3DQuad neg = CDbl3DQuad::FromQuad(Square(-30, -20, -10, -5), -7);
    neg.GetCentre(&c);
    EXPECT_EQ(c.x, -20.0);
    EXPECT_EQ(c.z, -7.0);

    // A view point behind the quad inside its extent fails and leaves the result alone; outside
    // the extent the check does not apply, but a corner at or behind the view depth still fails
    // rather than projecting to infinity or mirrored.
    modeltest::TraceLogCapture log;
    DQUAD keep = Square(1, 2, 3, 4), before = keep;
    CDbl3DQuad behind = CDbl3DQuad::FromQuad(flat, 10);
    EXPECT_EQ(behind.GetPerspectiveQuad(&keep, DPOINT3{200, 100, 5}), E_FAIL);
    EXPECT_TRUE(log.Has("GetPerspectiveQuad ERROR: view point not in front"));
    EXPECT_EQ(behind.GetPerspectiveQuad(&keep, DPOINT3{5000, 100, 10}), E_FAIL);
    // This must come before the successful call below, which writes to keep.
    EXPECT_EQ(std::memcmp(&keep, &before, sizeof keep), 0);
    EXPECT_EQ(behind.GetPerspectiveQuad(&keep, DPOINT3{5000, 100, 11}), S_OK);
    // NaN has to be refused explicitly or by a check that fails on false comparisons, since no
    // ordering test on it is true.
    EXPECT_EQ(behind.GetPerspectiveQuad(&keep, DPOINT3{NAN, 100, 11}), E_FAIL);
}

// Random turns, points and convex quads; the script recomputes each answer from outside.
TEST(QuadGeometry, OutsideJudgesAgree) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import cv2, shapely'") != 0)
        GTEST_SKIP() << "python3 with opencv and shapely is needed";
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("quads.txt");
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    // The fixed seed lets a failing case be repeated with the same build.
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Turned rectangles: rect, angles about x, y, z, view point, our projection.
    for (int n = 0; n < 300; ++n) {
        const double l = u(rng) * 800, t = u(rng) * 600, w = 10 + u(rng) * 900, hh = 10 + u(rng) * 700;
        const double ax = (u(rng) - 0.5) * 2.4, ay = (u(rng) - 0.5) * 2.4, az = (u(rng) - 0.5) * 6.28;
        // The half diagonal is at most about 577 (half of 910 by 710) and the turns keep the
        // centre at z = 0, so no corner comes near the view depth of 4800.
        const DPOINT3 view{960, 540, 2.5 * 1920};
        CDbl3DQuad q = CDbl3DQuad::FromQuad(Square(l, t, l + w, t + hh));
        DPOINT3 c;
        q.GetCentre(&c);
        // Turns about different axes do not commute, so the order x, y, z is part of what the
        // script must reproduce. The file holds az, while RotateZ receives its negative.
        q.RotateX(ax, c);
        q.RotateY(ay, c);
        q.RotateZ(-az, c);
        DQUAD out;
        if (q.GetPerspectiveQuad(&out, view) != S_OK)
            continue;
        // Seventeen significant digits bring each double back exactly when the script reads it, so
        // text conversion adds no error of its own.
        std::fprintf(f, "T %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", l, t, l + w, t + hh,
                     ax, ay, az, view.x, view.y, view.z);
        for (const DPOINT& p : out.p)
            std::fprintf(f, " %.17g %.17g", p.x, p.y);
        std::fprintf(f, "\n");
    }
    // Convex quads in corner order (clockwise on the screen), a point and a rectangle each.
    for (int n = 0, made = 0; made < 10000 && n < 100000; ++n) {
        const double cx = u(rng) * 1000, cy = u(rng) * 1000;
        // The base directions are -135, -45, 45 and 135 degrees, each shifted by at most 0.6
        // radians. That is less than half the 90 degree spacing, so the corners cannot change
        // order.
        double angles[4];
        for (int i = 0; i < 4; ++i)
            angles[i] = -0.75 * kPi + i * kPi / 2 + (u(rng) - 0.5) * 1.2;
        DQUAD q;
        for (int i = 0; i < 4; ++i) {
            const double r = 50 + u(rng) * 400;
            q.p[i] = DPOINT{cx + r * std::cos(angles[i]), cy + r * std::sin(angles[i])};
        }
        bool convex = true;
        for (int i = 0; i < 4; ++i) {
            const DPOINT& a = q.p[i];
            const DPOINT& b = q.p[(i + 1) % 4];
            const DPOINT& c = q.p[(i + 2) % 4];
            // The cross product must be positive at each corner, meaning a clockwise turn on the
            // screen; for a square of side 10 it is 100. Unequal radii can dent the quad, and a
            // straight corner gives 0 and is rejected too.
            convex = convex && (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) > 0;
        }
        if (!convex)
            continue;
        const DPOINT p{cx + (u(rng) - 0.5) * 900, cy + (u(rng) - 0.5) * 900};
        const LONG rl = LONG(cx + (u(rng) - 0.5) * 600), rt = LONG(cy + (u(rng) - 0.5) * 600);
        // Width and height are cut to whole numbers from 1 to 200, so the rectangle is never
        // empty.
        const RECT rc{rl, rt, rl + LONG(1 + u(rng) * 200), rt + LONG(1 + u(rng) * 200)};
        ++made;
        std::fprintf(f, "P");
        for (const DPOINT& c : q.p)
            std::fprintf(f, " %.17g %.17g", c.x, c.y);
        // The casts to long match %ld whatever integer type LONG is on the platform.
        std::fprintf(f, " %.17g %.17g %d %ld %ld %ld %ld %d\n", p.x, p.y, IsPointInQuad(q, p) ? 1 : 0,
                     long(rc.left), long(rc.top), long(rc.right), long(rc.bottom),
                     IsRectInQuad(q, rc) ? 1 : 0);
    }
    // Closing flushes the buffered lines, so the script started next sees the whole file.
    std::fclose(f);
    std::string out;
    const int rc = testsupport::RunCommand(
        python + " " MOVANTO_SOURCE_DIR "/tests/movanto/video/quad_check.py " + file, &out);
    EXPECT_EQ(rc, 0) << out;
}
