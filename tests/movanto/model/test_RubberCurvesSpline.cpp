// Spline curves against scipy's natural cubic spline (CubicSpline with bc_type='natural') on the
// same knots: the spline itself within 1e-9 relative, the curve value as its rounding.
#include "RubberCurveFixture.h"

#include "TestSupport.h"
#include "model/EffectParams.h"
#include "model/RubberCurvesSpline.h"

#include <cmath>
#include <random>
#include <sstream>
#include <string>

using rubbertest::RubberCurveTest;

namespace {

// One curve to compare: knots in ascending x, at least two of them, and the positions to evaluate.
// The queries are doubles but hold whole numbers, because a curve is read at integer positions.
struct SplineSet {
    std::vector<SplineKnot> knots;
    std::vector<double> queries;
};

// The knots come first and one loop at the end adds the queries, so a new set only needs its knots
// pushed before that loop. The results of Reference are matched to the sets by index.
std::vector<SplineSet> MakeSets() {
    std::vector<SplineSet> sets;
    sets.push_back({{{0, 0}, {1000, 1000}}, {}});                     // two points: a line
    // The steep last gap bends the long one far past its knots: midway, at -240, the spline is
    // near -6.1 million. The expected curve values are therefore not confined to 16 bits.
    sets.push_back({{{-500, 32767}, {20, -32768}, {21, 30000}}, {}}); // three, one gap of 1
    sets.push_back(
        {{{0, 0}, {7, 900}, {50, -1200}, {51, 400}, {300, 32767}, {1000, -32768}, {1003, 5}, {5000, 0}},
         {}}); // unevenly spaced
    SplineSet even;
    for (int i = 0; i <= 10; ++i)
        even.knots.push_back({i * 100, static_cast<int32_t>(std::lround(20000 * std::sin(i * 0.7)))});
    sets.push_back(even);
    // The fixed seed repeats the set from run to run. A standard library that draws other numbers
    // does no harm, as the reference is computed from the same knots.
    std::mt19937 rng(11);
    SplineSet wide;
    int32_t x = 1000;
    for (int i = 0; i < 60; ++i) {
        // A step of at least 1 keeps the positions strictly ascending; 60 steps of at most 40000
        // stay far inside int32_t.
        x += std::uniform_int_distribution<int32_t>(1, 40000)(rng);
        wide.knots.push_back({x, std::uniform_int_distribution<int32_t>(-32768, 32767)(rng)});
    }
    sets.push_back(wide);
    for (SplineSet& s : sets) {
        const double lo = s.knots.front().x, hi = s.knots.back().x;
        // 96 positions strictly between the ends, rounded down: for 0 .. 1000 the first is 10.3,
        // taken as 10.
        for (int i = 1; i < 97; ++i)
            s.queries.push_back(std::floor(lo + (hi - lo) * i / 97.0));
        // Also one position just right of a knot, where a wrong choice of interval would show. In
        // a gap of 1 that position would already be the next knot.
        for (size_t k = 0; k + 1 < s.knots.size(); ++k)
            if (s.knots[k + 1].x - s.knots[k].x > 2)
                s.queries.push_back(s.knots[k].x + 1);
    }
    return sets;
}

// scipy's values for every set, or an empty result when python3 with scipy is missing.
std::vector<std::vector<double>> Reference(const std::vector<SplineSet>& sets, std::string* why) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() ||
        testsupport::RunCommand(python + " -c 'import scipy.interpolate' 2>/dev/null") != 0) {
        *why = "no python3 with scipy";
        // An empty result makes the caller skip the test with this reason; a failing script
        // further down ends the same way.
        return {};
    }
    testsupport::ScopedTempDir dir;
    // Two lines for each set: K with x y pairs, then Q with the positions.
    std::ostringstream in;
    for (const SplineSet& s : sets) {
        in << "K";
        for (const SplineKnot& k : s.knots)
            in << ' ' << k.x << ' ' << k.y;
        in << "\nQ";
        // Streamed as a double, 1234567 would be written as 1.23457e+06 and ask for another
        // position.
        for (double q : s.queries)
            in << ' ' << static_cast<long long>(q);
        in << '\n';
    }
    testsupport::WriteFileText(dir.file("in.txt"), in.str());
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/model/data/curve_spline.py";
    std::string out;
    if (testsupport::RunCommand(python + " " + script + " " + dir.file("in.txt"), &out) != 0) {
        *why = "reference script failed: " + out;
        return {};
    }
    std::vector<std::vector<double>> values;
    std::istringstream lines(out);
    // One output line becomes one set's values. Reading stops at the first field that is no
    // number, and the caller's size check then catches the short row.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        values.emplace_back();
        for (double v; fields >> v;)
            values.back().push_back(v);
    }
    return values;
}

// Lower index of the interval holding t, for at least two knots. A t on an inner knot belongs to
// the interval on its left: with knots 0, 7, 50, t = 7 gives 0 and t = 8 gives 1. Positions
// outside the knots get the first or last interval.
int32_t Segment(const std::vector<SplineKnot>& knots, double t) {
    int32_t i = 0;
    while (i + 2 < static_cast<int32_t>(knots.size()) && knots[static_cast<size_t>(i + 1)].x < t)
        ++i;
    return i;
}

} // namespace

TEST_F(RubberCurveTest, SplineCurvesMatchScipyNaturalCubicSpline) {
    const std::vector<SplineSet> sets = MakeSets();
    std::string why;
    const std::vector<std::vector<double>> ref = Reference(sets, &why);
    if (ref.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(ref.size(), sets.size());
    for (size_t s = 0; s < sets.size(); ++s) {
        const SplineSet& set = sets[s];
        ASSERT_EQ(ref[s].size(), set.queries.size()) << "set " << s;
        // The spline is evaluated directly as well as through the curve, which tells an error in
        // the cubic from one in the curve's lookup or rounding.
        CSpline spline;
        ASSERT_TRUE(spline.SetPoints(static_cast<int32_t>(set.knots.size()), set.knots.data()));
        PlayListEntry* o = MakeObject(0, set.knots.back().x + 1, 0);
        RubberCurve* curve = SetCurveFlags(o, RFX_X_POSITION, RC_SPLINE);
        for (const SplineKnot& k : set.knots)
            AppendRubberPoint(curve, k.x, k.y, 0, -1.0);
        for (size_t q = 0; q < set.queries.size(); ++q) {
            const double t = set.queries[q], want = ref[s][q];
            const int32_t i = Segment(set.knots, t);
            // Relative for large values; below 1 the bound stays at 1e-9, since a purely relative
            // one would shrink to nothing near zero.
            EXPECT_NEAR(spline.Evaluate(t, i, i + 1), want, 1e-9 * std::max(1.0, std::fabs(want)))
                << "set " << s << " t " << t;
            // Halves are left out: the last bit of the reference decides them.
            if (std::fabs(std::fabs(want - std::trunc(want)) - 0.5) > 1e-6) {
                // Rounds half away from zero: -2.7 becomes -3.2 and is cut to -3.
                EXPECT_EQ(GetCurveValueAt(o, curve, static_cast<int32_t>(t), 1.0),
                          static_cast<int32_t>(want < 0 ? want - 0.5 : want + 0.5))
                    << "set " << s << " t " << t;
            }
        }
    }
}

TEST_F(RubberCurveTest, SplineStepsSplitTheCurveIntoSplinesOnEitherSide) {
    // A step at 100 (1000 -> -1000): no spline passes through both values, so each side has its
    // own, and at the step's position the left value holds as on linear curves.
    PlayListEntry* o = MakeObject(0, 1000, 0);
    RubberCurve* curve = SetCurveFlags(o, RFX_X_POSITION, RC_SPLINE);
    const std::vector<SplineKnot> left{{0, 0}, {100, 1000}};
    const std::vector<SplineKnot> right{{100, -1000}, {200, 0}, {300, 500}, {400, -200}};
    // Left goes in first, so 1000 precedes -1000 at position 100.
    for (const auto* side : {&left, &right})
        for (const SplineKnot& k : *side)
            AppendRubberPoint(curve, k.x, k.y, 0, -1.0);
    CSpline after;
    ASSERT_TRUE(after.SetPoints(static_cast<int32_t>(right.size()), right.data()));
    // Two knots give a straight line, so the step and the bend on the right must not reach this
    // side.
    EXPECT_EQ(GetCurveValueAt(o, curve, 50, 1.0), 500);
    EXPECT_EQ(GetCurveValueAt(o, curve, 100, 1.0), 1000);
    for (int32_t t = 101; t < 400; t += 7) {
        const double v = after.Evaluate(t, Segment(right, t), Segment(right, t) + 1);
        EXPECT_EQ(GetCurveValueAt(o, curve, t, 1.0), static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5)) << t;
    }
    // Past its last point the curve holds that point's value, whereas Evaluate continues the
    // cubic.
    EXPECT_EQ(GetCurveValueAt(o, curve, 5000, 1.0), -200);
    // Knots closer than the smallest interval stay finite.
    const SplineKnot same[] = {{0, 0}, {5, 10}, {5, 20}, {9, 0}};
    CSpline tight;
    ASSERT_TRUE(tight.SetPoints(4, same));
    // The interval of width zero is not evaluated itself, but it enters the second derivatives of
    // both neighbours.
    for (double t : {1.0, 4.0, 6.0, 8.0})
        EXPECT_TRUE(std::isfinite(tight.Evaluate(t, 0, 1)) && std::isfinite(tight.Evaluate(t, 2, 3))) << t;
}

TEST(CSplineValuePairs, EdgeCasesOfTheNaturalSpline) {
    // The caller names the interval lo .. hi; t may lie outside it.
    struct Case {
        std::vector<SplinePoint> points;
        double t;
        int32_t lo, hi;
        double value;
    } cases[] = {
        {{{0.0, 1.0}, {4.0, 9.0}}, 1.0, 0, 1, 3.0},                        // two points: a line
        {{{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}}, 0.5, 0, 1, 0.6875},         // y2[1] = -3
        {{{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}}, 1.5, 1, 2, 0.6875},         // the mirror
        {{{-2.5, 4.0}, {0.25, -1.0}, {3.0, 2.0}}, 0.25, 0, 1, -1.0},       // at a point
        {{{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}}, 3.0, 1, 2, -1.0 * 1.0},     // extrapolated cubic
    };
    // Past the last point the last interval's cubic goes on: a = -1, b = 2, y2 = (-3, 0).
    cases[4].value = -1.0 * 1.0 + 2.0 * 0.0 + ((-1.0 + 1.0) * -3.0 + 0.0) / 6.0;
    for (const Case& k : cases) {
        CSpline s;
        EXPECT_EQ(s.LastUpperIndex(), 0);
        EXPECT_EQ(s.LastLowerIndex(), 1); // no interval yet
        ASSERT_TRUE(s.SetPoints(static_cast<int32_t>(k.points.size()), k.points.data()));
        EXPECT_NEAR(s.Evaluate(k.t, k.lo, k.hi), k.value, 1e-12) << k.t;
        // Evaluate remembers the interval it was given, also when t lies beyond it.
        EXPECT_EQ(s.LastLowerIndex(), k.lo);
        EXPECT_EQ(s.LastUpperIndex(), k.hi);
    }
    // Two points at one position evaluate without a division by zero; setting points again with
    // another count replaces everything.
    CSpline s;
    const SplinePoint same[2] = {{5.0, 1.0}, {5.0, 3.0}};
    ASSERT_TRUE(s.SetPoints(2, same));
    EXPECT_TRUE(std::isfinite(s.Evaluate(5.0, 0, 1)));
    const SplinePoint three[3] = {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}};
    ASSERT_TRUE(s.SetPoints(3, three));
    EXPECT_EQ(s.Count(), 3);
    EXPECT_NEAR(s.Evaluate(0.5, 0, 1), 0.6875, 1e-12);
    EXPECT_FALSE(s.SetPoints(-1, three));
    // The cast names the point type, which a bare nullptr leaves open between SplineKnot and
    // SplinePoint.
    EXPECT_FALSE(s.SetPoints(2, static_cast<const SplinePoint*>(nullptr)));
}
