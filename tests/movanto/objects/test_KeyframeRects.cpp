// The picture rectangle between keyframes: geometric sizes, positions that follow the size, the
// spline path of smooth size curves against scipy's natural cubic spline, and the zero rectangle
// outside every keyframe.
#include "../model/TraceLogCapture.h"
#include "GeometryFixture.h"
#include "TestSupport.h"

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/KeyframeRects.h"
#include "objects/SizePositionGeometry.h"
#include "video/CPosSizeValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using geometrytest::kPal;
const double kSquare = geometrytest::kAspect;

// The object with its rectangles as lists: left, top, width, height.
struct Picture : geometrytest::Item {
    // The engine's rectangle at a keyframe.
    std::array<double, 4> Engine(int32_t at) {
        const DRECT d = GetObjectDestRectAt(&o, nullptr, at, kPal, kSquare, POSRECT_KEEP_FRACTIONS);
        return {d.left, d.top, Width(d), Height(d)};
    }
    std::array<double, 4> Between(int32_t at) {
        std::array<double, 4> r{};
        GetDestRectBetweenKeyframes(&o, nullptr, at, kPal, kSquare, &r[0], &r[1], &r[2], &r[3]);
        return r;
    }
};

TEST(KeyframeRects, SizesAreGeometricAndPositionsFollowTheSize) {
    struct {
        double p, p0, s0, p1, s1, want;
    } scales[] = {
        {1000, 0, 100, 2000, 400, 200},   // geometric, not 250
        {500, 0, 0.01, 1000, 1, 0.25},    // from 1/16 when one end is smaller
        {500, 0, 0.01, 1000, 0.03, 0.02}, // both smaller: linear
        {0, 0, 3, 10, 5, 3},
        {10, 0, 3, 10, 5, 5},
        {5, 5, 3, 5, 9, 3},
    };
    for (const auto& c : scales)
        EXPECT_NEAR(InterpolateScale(c.p, c.p0, c.s0, c.p1, c.s1), c.want, 1e-9) << c.p << " " << c.s0;
    // equal sizes: linear in time; changing sizes: linear in the size
    EXPECT_NEAR(InterpolatePosition(250, 100, 0, 100, 0, 1000, 100, 400), 100, 1e-9);
    EXPECT_NEAR(InterpolatePosition(1000, 200, 0, 100, 0, 2000, 400, 300), 100, 1e-9);
    EXPECT_NEAR(InterpolatePosition(500, 0, 0, 0, 10, 1000, 1e-7, 30), 20, 1e-9);
}

TEST(KeyframeRects, LinearPathBetweenTheEnginesKeyframes) {
    Picture pic;
    pic.Keys(9, {{0, -16384}, {96000, 16384}}); // the engine's widths at both keyframes differ
    const auto a = pic.Engine(0), b = pic.Engine(96000);
    ASSERT_GT(b[2], a[2] * 1.5);
    const auto mid = pic.Between(48000);
    EXPECT_NEAR(mid[2], std::sqrt(a[2] * b[2]), 1e-6);
    EXPECT_NEAR(mid[0], a[0] + (b[0] - a[0]) * (mid[2] - a[2]) / (b[2] - a[2]), 1e-6);
    const auto atKey = pic.Between(96000);
    EXPECT_NEAR(atKey[2], b[2], 1e-9);
    // after the object's end with no later keyframe: a zero rectangle and the trace line
    modeltest::TraceLogCapture log;
    const auto outside = pic.Between(200000);
    EXPECT_EQ(outside, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(log.Has("InterpolateDblDestRect ERROR invalid VipPos"));
}

// Smooth curves over five keyframes: left and width at 20 positions against scipy.
TEST(KeyframeRects, SplinePathMatchesScipy) {
    Picture pic;
    pic.Keys(9, {{0, -20000}, {24000, 0}, {48000, -8000}, {72000, 12000}, {96000, -30000}}, RC_SPLINE);
    pic.Keys(6, {{0, 0}, {48000, 6000}, {96000, -4000}}); // positions shared with WIDTH: one keyframe each
    testsupport::ScopedTempDir dir;
    const std::string path = dir.path().string() + "/spline.txt";
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (int32_t k : {0, 24000, 48000, 72000, 96000}) {
        const auto r = pic.Engine(k);
        std::fprintf(out, "key %d %.9f %.9f %.9f %.9f\n", k, r[0], r[1], r[2], r[3]);
    }
    for (int i = 0; i < 20; ++i) {
        const int32_t at = 1234 + i * 4700;
        const auto r = pic.Between(at);
        std::fprintf(out, "at %d %.9f %.9f %.9f %.9f\n", at, r[0], r[1], r[2], r[3]);
    }
    std::fclose(out);
    std::string words;
    EXPECT_EQ(testsupport::RunCommand(std::string("/usr/bin/python3 '") + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/objects/old_file_checks.py' spline " + path +
                                          " 2>&1",
                                      &words),
              0)
        << words;
    // a changed keyframe is seen at once (the keyframes are kept only while nothing changes)
    const double before = pic.Between(48000)[2];
    ASSERT_TRUE(SetRubberPoint(&pic.o, 9, 48000, 5000));
    EXPECT_NE(pic.Between(48000)[2], before);
    EXPECT_NEAR(pic.Between(48000)[2], pic.Engine(48000)[2], 1e-9);
    // a single keyframe gives its rectangle everywhere
    Picture one;
    one.Keys(9, {{48000, -10000}}, RC_SPLINE);
    const auto key = one.Engine(48000);
    for (int32_t at : {0, 30000, 90000})
        EXPECT_NEAR(one.Between(at)[2], key[2], 1e-9) << at;
}

} // namespace
