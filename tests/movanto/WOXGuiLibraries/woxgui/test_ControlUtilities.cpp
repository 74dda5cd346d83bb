// The controls' small helpers: rounding, source rectangles and the longest token.
#include "WOXControlUtilities.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(ControlUtilities, RoundsHalvesAwayFromZero) {
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3, while -0.49 gives 0. Values
    // outside int stop at its limits and NaN gives 0, since a plain cast of either is undefined in
    // C++.
    const struct {
        double in;
        int out;
    } cases[] = {{0.5, 1},   {-0.5, -1},      {1.49, 1},        {2.5, 3}, {-2.5, -3},
                 {-0.49, 0}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfAway(c.in), c.out) << c.in;
}

TEST(ControlUtilities, SourceRectanglesMustLieInTheBitmap) {
    // Right and bottom edges are exclusive, so in this 10 x 6 picture a right edge of 10 is
    // accepted and 11 is not.
    CWOX_DIB picture = drawtest::MakePicture(10, 6, [](int, int) { return RGB(0, 0, 0); });
    const struct {
        RECT in;
        bool ok;
        RECT out;
    } cases[] = {
        {{0, 0, 10, 6}, true, {0, 0, 10, 6}},
        {{8, 5, 2, 1}, true, {2, 1, 8, 5}}, // inverted edges are swapped
        {{0, 0, 11, 6}, false, {}},
        {{-1, 0, 4, 4}, false, {}},
        {{0, 0, 4, 7}, false, {}},
        {{3, 3, 3, 5}, false, {}}, // empty
    };
    for (const auto& c : cases) {
        // The -7 filling shows that a refused rectangle leaves the output untouched.
        RECT out{-7, -7, -7, -7};
        EXPECT_EQ(ValidateSourceRect(&out, &picture, &c.in), c.ok) << c.in.left << "," << c.in.top;
        const RECT want = c.ok ? c.out : RECT{-7, -7, -7, -7};
        EXPECT_TRUE(EqualRect(&out, &want)) << c.in.left << "," << c.in.top;
    }
    RECT out{};
    const RECT any{0, 0, 1, 1};
    CWOX_DIB empty;
    // Each call has one unusable argument among valid ones, so every check is reached on its own.
    EXPECT_FALSE(ValidateSourceRect(&out, nullptr, &any));
    EXPECT_FALSE(ValidateSourceRect(&out, &empty, &any));
    EXPECT_FALSE(ValidateSourceRect(&out, &picture, nullptr));
    EXPECT_FALSE(ValidateSourceRect(nullptr, &picture, &any));
}

TEST(ControlUtilities, LongestTokenFirstOfEqualLength) {
    EXPECT_EQ(GetLongestToken("un|deux|trois|quatre", "|"), "quatre");
    EXPECT_EQ(GetLongestToken("abc def ghi", " "), "abc");
    // Neighbouring separators give empty tokens, which never win over a and bb.
    EXPECT_EQ(GetLongestToken("||a||bb|", "|"), "bb");
    // Each character of the second argument separates by itself. The tokens are ligne, autre and
    // ligne, all five long, so the first is kept.
    EXPECT_EQ(GetLongestToken("ligne\nautre ligne", "\n "), "ligne");
    EXPECT_EQ(GetLongestToken("", "|"), "");
    EXPECT_EQ(GetLongestToken(nullptr, "|"), "");
    // With no separators the whole text is one token.
    EXPECT_EQ(GetLongestToken("sans", nullptr), "sans");
}

} // namespace
