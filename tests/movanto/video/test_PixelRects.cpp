/*
 * Checks how double rectangles become integer pixel edges, how they flip between top-down and
 * bottom-up coordinates, and how the small rectangle operations answer bad input. The rounding and
 * flip tests walk tables of inputs with written-out results, while the last test compares two
 * rounding routes with each other over edge values and a seeded random run. The tests share no
 * state, so they can run in any order.
 */
#include "video/PixelRects.h"

#include "RuViCore/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

namespace {

struct RoundCase {
    double x, y, w, h, mode;
    RECT want;
};

// The far edges are x + w and y + h, rounded after the sum: 10.2 + 100.5 = 110.7. Mode 1 grows the
// rectangle (left 10, right 111), mode 0 shrinks it (left 11, right 110) and 0.5 takes each edge
// to the nearest integer.
TEST(PixelRects, RoundsEachEdgeByMode) {
    const RoundCase cases[] = {
        {10.2, 5.7, 100.5, 50.1, 1.0, {10, 5, 111, 56}},
        {10.2, 5.7, 100.5, 50.1, 0.0, {11, 6, 110, 55}},
        {10.2, 5.7, 100.5, 50.1, 0.5, {10, 6, 111, 56}},
        // Half away from zero on the negative side, and an unusual mode rounds to nearest too.
        {-2.5, -0.5, 1.0, 1.0, 0.5, {-3, -1, -2, 1}},
        {-2.5, -0.5, 1.0, 1.0, 0.25, {-3, -1, -2, 1}},
        // Saturates instead of wrapping.
        {1e12,
         -1e12,
         1.0,
         1.0,
         1.0,
         {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
          std::numeric_limits<int>::min()}},
    };
    for (const RoundCase& c : cases) {
        RECT r{};
        RoundRectToPixels(c.x, c.y, c.w, c.h, &r, c.mode);
        EXPECT_EQ(r.left, c.want.left) << c.x << " mode " << c.mode;
        EXPECT_EQ(r.top, c.want.top) << c.y << " mode " << c.mode;
        EXPECT_EQ(r.right, c.want.right) << c.x << " mode " << c.mode;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.y << " mode " << c.mode;
    }
    RoundRectToPixels(1, 1, 1, 1, nullptr, 1.0); // nothing to write
}

struct FlipCase {
    int width, height;
    DoubleRect in, want;
};

// The result's right and bottom edges name the last pixel, not the one after it. For height 576,
// top 20 becomes 575 - 20 = 555, bottom 70 becomes 576 - 70 = 506 and right 110 becomes 109.
TEST(PixelRects, FlipsTopDownIntoBottomUpWithInclusiveEdges) {
    const FlipCase cases[] = {
        {720, 576, {0, 0, 720, 576}, {0, 575, 719, 0}},
        {720, 576, {10, 20, 110, 70}, {10, 555, 109, 506}},
        // Without a positive size the height comes from the top edge.
        {0, 576, {0, 9.7, 4, 12}, {0, -0.7, 3, -2}},
        // An empty rectangle keeps a single pixel.
        {720, 576, {5, 5, 5, 5}, {5, 570, 5, 570}},
    };
    for (const FlipCase& c : cases) {
        DoubleRect out{};
        EXPECT_EQ(FlipDoubleRect(&out, c.width, c.height, &c.in), &out);
        EXPECT_NEAR(out.left, c.want.left, 1e-9);
        EXPECT_NEAR(out.top, c.want.top, 1e-9);
        EXPECT_NEAR(out.right, c.want.right, 1e-9);
        EXPECT_NEAR(out.bottom, c.want.bottom, 1e-9);
        DoubleRect same{};
        ToBottomUpRect(&same, c.width, c.height, c.in);
        // The two entry points must agree bit for bit, which is stricter than the tolerance above:
        // even 0.0 against -0.0 would fail here.
        EXPECT_EQ(std::memcmp(&same, &out, sizeof out), 0);
    }
    // Source and destination may be the same rectangle, so the flip must read an edge before it
    // overwrites it.
    DoubleRect inPlace{0, 0, 720, 576};
    FlipDoubleRect(&inPlace, 720, 576, &inPlace);
    EXPECT_EQ(inPlace.top, 575.0);
    EXPECT_EQ(inPlace.bottom, 0.0);
}

TEST(PixelRects, SmallOperationsAnswerNullPointers) {
    const double nan = std::nan("");
    const struct {
        DoubleRect r;
        int empty;
    } empties[] = {{{5, 5, 5, 10}, 1}, {{0, 0, 1, 1}, 0}, {{0, 3, 1, 1}, 1}, {{0, 0, nan, 1}, 1}};
    // An inverted rectangle (top 3, bottom 1) counts as empty, and so does one with a NaN edge.
    // Comparisons with NaN are false, so a plain right <= left check would call that one
    // non-empty.
    for (const auto& e : empties)
        EXPECT_EQ(IsDoubleRectEmpty(&e.r), e.empty) << e.r.left << "," << e.r.top << "," << e.r.right;
    EXPECT_EQ(IsDoubleRectEmpty(nullptr), 1);

    DoubleRect r{1, 2, 3, 4}, copy{};
    EXPECT_EQ(CopyDoubleRect(&copy, &r), 1);
    EXPECT_EQ(copy.bottom, 4.0);
    EXPECT_EQ(CopyDoubleRect(nullptr, &r), 0);
    EXPECT_EQ(CopyDoubleRect(&copy, nullptr), 0);

    EXPECT_EQ(OffsetDoubleRect(&r, 10, -2), 1);
    EXPECT_EQ(r.left, 11.0);
    EXPECT_EQ(r.right, 13.0);
    EXPECT_EQ(r.top, 0.0);
    EXPECT_EQ(r.bottom, 2.0);
    EXPECT_EQ(OffsetDoubleRect(nullptr, 1, 1), 0);

    // Each amount pushes its own edge outwards, in the order left, top, right, bottom: left 11 - 1
    // = 10 and right 13 + 3 = 16. The input is the rectangle already moved by the offset above.
    InflateDoubleRect(&r, 1, 2, 3, 4);
    EXPECT_EQ(r.left, 10.0);
    EXPECT_EQ(r.top, -2.0);
    EXPECT_EQ(r.right, 16.0);
    EXPECT_EQ(r.bottom, 6.0);
    InflateDoubleRect(nullptr, 1, 1, 1, 1);
}

// The inline half rounding gives what RoundToInt and RoundToInt64 give with mode 0.5: at and next
// to the halves, on both sides of zero, at the ends of the ranges and beyond them, and for NaN.
TEST(PixelRects, InlineHalfRoundingIsRoundToIntsHalfMode) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                             -0.49999999999999994, 2.4999999999999996, -2.4999999999999996, 1e-300,
                             -1e-300, 2147483646.5, 2147483646.4999998, 2147483647.0, 2147483647.4,
                             -2147483647.5, -2147483647.4999998, -2147483648.0, -2147483648.4, 4503599627370495.5,
                             -4503599627370495.5, 4503599627370497.0, 9.223372e18, 9.2233719e18, -9.223372e18,
                             -9.2233719e18, 1e300, -1e300, inf, -inf, std::nan("")};
    for (double v : values) {
        // Seventeen digits keep neighbours apart in the message; with the default six,
        // 0.49999999999999994 would print as 0.5.
        SCOPED_TRACE(::testing::Message() << std::setprecision(17) << v);
        EXPECT_EQ(RoundHalfToInt(v), RoundToInt(v, 0.5));
        EXPECT_EQ(RoundHalfToInt64(v), RoundToInt64(v, 0.5));
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-5000.0, 5000.0);
    for (int i = 0; i < 2000; ++i) {
        // Quarters land on the halves exactly; the others anywhere.
        const double v = i % 2 ? std::round(spread(random) * 4.0) / 4.0 : spread(random);
        // The factor 1e12 takes values up to 5e15, far outside 32 bits yet inside 64, and past
        // 2^52 (about 4.5e15), where doubles no longer carry a fraction.
        ASSERT_EQ(RoundHalfToInt(v), RoundToInt(v, 0.5)) << std::setprecision(17) << v;
        ASSERT_EQ(RoundHalfToInt64(v * 1e12), RoundToInt64(v * 1e12, 0.5)) << std::setprecision(17) << v;
    }
}

} // namespace
