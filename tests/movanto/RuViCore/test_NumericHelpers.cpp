/*
 * Pins down the numeric helpers with tables of hand-worked values: rounding by mode, multiples of
 * a step, tolerant comparisons, interpolation, the tempo range and rectangle scaling. The tests
 * share no state and can run in any order. Much of the weight lies on the edges, where NaN,
 * infinities, zero steps and results beyond the integer range must give a fixed answer instead of
 * undefined behaviour.
 */
#include "RuViCore/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The mode selects the direction: 0 rounds down (-2.5 gives -3), 1 rounds up (-2.5 gives -2), and
// 0.5 rounds to nearest with halves away from zero. Values within a tiny tolerance of an integer
// snap to it first, so 2.9999995 gives 3 even in mode 0.
struct RoundCase {
    double value;
    double mode;
    int32_t expected;
};

TEST(NumericHelpersTest, RoundToIntModes) {
    const RoundCase cases[] = {
        {2.9999995, 0, 3},
        {2.5, 0, 2},
        {2.0000005, 1, 2},
        {2.1, 1, 3},
        {2.5, 0.5, 3},
        {-2.5, 0.5, -3},
        {-2.5, 0, -3},
        {-2.0000005, 0, -2},
        {-2.5, 1, -2},
        {0.0, 1, 0},
        {0.4999, 0.5, 0},
        {3e9, 0.5, INT_MAX},
        {-3e9, 0.5, INT_MIN},
        {2147483646.7, 1, INT_MAX},
        {-2147483647.6, 0.5, INT_MIN},
        // The doubles next to the range's ends, rounded away from zero as far as a mode goes.
        {std::nextafter(2147483647.0, 0.0), 1, INT_MAX},
        {std::nextafter(2147483647.0, 0.0), 0.5, INT_MAX},
        {std::nextafter(-2147483648.0, 0.0), 0, INT_MIN},
        {std::nextafter(-2147483648.0, 0.0), 0.5, INT_MIN},
    };
    for (const RoundCase& c : cases) {
        EXPECT_EQ(RoundToInt(c.value, c.mode), c.expected) << c.value << " mode " << c.mode;
        EXPECT_EQ(RoundToIntForward(c.value, c.mode), c.expected);
    }
}

// NaN counts as the upper limit, not as zero. The 64-bit version saturates slightly early:
// 9.223372e18 is below the largest int64_t but already returns it.
TEST(NumericHelpersTest, RoundingOfNaNAndInfinitiesSaturates) {
    EXPECT_EQ(RoundToInt(kNaN, 0.5), INT_MAX);
    EXPECT_EQ(RoundToInt(kInf, 0), INT_MAX);
    EXPECT_EQ(RoundToInt(-kInf, 1), INT_MIN);
    EXPECT_EQ(RoundToInt64(kNaN, 0.5), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundToInt64(kInf, 0.5), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundToInt64(-kInf, 0.5), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(RoundToInt64(9.223372e18, 0), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundToInt64(-9.223372e18, 0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(RoundToInt64(5e9 + 0.5, 0.5), 5000000001LL);
    EXPECT_EQ(RoundToInt64(-5e9 - 0.2, 0), -5000000001LL);
}

TEST(NumericHelpersTest, MultiplesOfAStep) {
    // 10 / 4 = 2.5 steps, which mode 0.5 rounds to 3 steps (12) and mode 0 to 2 steps (8).
    EXPECT_DOUBLE_EQ(RoundToMultiple(10.0, 4.0, 0.5), 12.0);
    EXPECT_DOUBLE_EQ(RoundToMultiple(10.0, 4.0, 0.0), 8.0);
    EXPECT_EQ(RoundToMultipleInt(10.2, 0.5, 0.0), 10);
    EXPECT_EQ(RoundToMultipleInt(10.2, 0.3, 0.5), 11); // 34 x 0.3 = 10.2 -> up to 11

    struct Case {
        int32_t value, step, up, expected;
    };
    // Without the up flag the quotient is cut towards zero, so -10 becomes -8. A step of 0 returns
    // the value unchanged, INT_MIN with -1 avoids the overflowing division, and INT_MAX rounded up
    // to an even number saturates.
    const Case cases[] = {{10, 4, 1, 12},          {10, 4, 0, 8}, {12, 4, 1, 12},
                          {-10, 4, 0, -8},         {7, 0, 1, 7},  {INT_MIN, -1, 1, INT_MIN},
                          {INT_MAX, 2, 1, INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundUpToMultipleInt(c.value, c.step, c.up), c.expected) << c.value << "/" << c.step;
}

TEST(NumericHelpersTest, TolerantComparisons) {
    EXPECT_TRUE(DoublesNearlyEqual(1.0, 1.0005, 0.001));
    EXPECT_FALSE(DoublesNearlyEqual(1.0, 1.002, 0.001));
    EXPECT_FALSE(DoublesNearlyEqual(kNaN, kNaN, 1.0));
    // Two values close to zero count as equal although their ratio is 0, while 0 against 1 does
    // not.
    EXPECT_TRUE(RatioNearlyOne(0, 0.0000001, 0.001));
    EXPECT_TRUE(RatioNearlyOne(2000.0, 2000.5, 0.001));
    EXPECT_FALSE(RatioNearlyOne(0.0, 1.0, 0.001));
    EXPECT_FALSE(RatioNearlyOne(1.0, 2.0, 0.001));

    float indefinite, quiet = std::numeric_limits<float>::quiet_NaN(), one = 1.0f;
    const uint32_t bits = 0xFFC00000u;
    // Copies the bits because the check is for one exact pattern, which a floating-point
    // comparison cannot find: NaN equals nothing. The default quiet NaN differs from it only in
    // the sign bit.
    std::memcpy(&indefinite, &bits, sizeof bits);
    EXPECT_TRUE(IsFloatIndefinite(&indefinite));
    EXPECT_FALSE(IsFloatIndefinite(&quiet)); // 0x7FC00000
    EXPECT_FALSE(IsFloatIndefinite(&one));
    EXPECT_FALSE(IsFloatIndefinite(nullptr));
}

// Arguments are x, then the two points as x and y pairs. When both points share one x, the first y
// is returned. The exponential form gives 1 * 100^0.5 = 10 halfway, and answers DBL_MAX when an
// end value is zero, negative or NaN, where no ratio can be formed.
TEST(NumericHelpersTest, Interpolation) {
    EXPECT_DOUBLE_EQ(LinearInterpolate(5, 0, 10, 10, 20), 15.0);
    EXPECT_DOUBLE_EQ(LinearInterpolate(5, 3, 10, 3, 20), 10.0);
    EXPECT_NEAR(ExponentialInterpolate(0.5, 0, 1, 1, 100), 10.0, 1e-12);
    EXPECT_DOUBLE_EQ(ExponentialInterpolate(0.5, 0, 7, 1, 7), 7.0);
    EXPECT_DOUBLE_EQ(ExponentialInterpolate(0.5, 1, 2, 1, 8), 2.0);
    EXPECT_EQ(ExponentialInterpolate(0.5, 0, 0, 1, 8), DBL_MAX);
    EXPECT_EQ(ExponentialInterpolate(0.5, 0, 1, 1, -8), DBL_MAX);
    EXPECT_EQ(ExponentialInterpolate(0.5, 0, kNaN, 1, 8), DBL_MAX);
}

// Both limits are inclusive, and NaN is rejected.
TEST(NumericHelpersTest, BpmRange) {
    EXPECT_TRUE(IsValidBpm(2.0));
    EXPECT_TRUE(IsValidBpm(480.0));
    EXPECT_TRUE(IsValidBpm(120.0));
    EXPECT_FALSE(IsValidBpm(1.99));
    EXPECT_FALSE(IsValidBpm(480.01));
    EXPECT_FALSE(IsValidBpm(kNaN));
}

TEST(NumericHelpersTest, RectangleScaling) {
    RECT r{};
    ScaleRectByFactors(10, 20, 30, 41, &r, 2.0f, 0.5f);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 21); // 20.5 + 0.5 truncated

    // Products too large for an int saturate. A NaN product becomes INT_MIN here, whereas
    // RoundToInt maps NaN to INT_MAX.
    ScaleRectByFactors(1, -1, 1000, 0, &r, 1e10f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(r.left, INT_MAX);
    EXPECT_EQ(r.right, INT_MAX);
    EXPECT_EQ(r.top, INT_MIN);

    // Only the centre is scaled and the size stays 10 by 20: the centre (5, 10) moves to (10, 20),
    // giving 5 to 15 and 10 to 30.
    ScaleRectCentre(0, 0, 10, 20, &r, 2.0f, 2.0f);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 15);
    EXPECT_EQ(r.bottom, 30);

    ScaleRectCentre(10, 10, 21, 20, &r, 1.0f, 1.0f); // odd width keeps its size
    EXPECT_EQ(r.right - r.left, 11);
    EXPECT_EQ(r.left, 10);
}

} // namespace
