// Shape curves, the star drawn into 24-bit rows, and turning points.
#include "WOXEffectPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The count is set to 6 however short the list is; entries beyond the list keep the value a new
// GuiFunctionParams gives them. The list must not be longer than the array p.
GuiFunctionParams Params(int32_t kind, std::vector<float> p) {
    GuiFunctionParams params;
    params.kind = kind;
    params.count = 6;
    for (size_t i = 0; i < p.size(); ++i)
        params.p[i] = p[i];
    return params;
}

// Kind 4 runs through two inner points: from 1 to 0.1 at x = 0.1, then to 0.01 at x = 0.9, so x =
// 0.5 is halfway on the second piece and gives 0.055. Kind 2 has one inner point, here 0.2 at x =
// 0.5, so x = 0.25 gives 0.6. Kind 5 ignores x, and an unknown kind gives 0.
TEST(EffectPrimitives, CurvesEvaluateByKind) {
    const GuiFunctionParams ray = Params(4, {1.0f, 0.1f, 0.1f, 0.9f, 0.01f, 0.0f});
    const GuiFunctionParams ramp = Params(2, {0.5f, 0.2f});
    const GuiFunctionParams fall = Params(1, {1.0f, 0.0f});
    const GuiFunctionParams constant = Params(5, {0.25f});
    const GuiFunctionParams unknown = Params(9, {1.0f});
    // The inner point sits at x = 1, which leaves the second piece without length; evaluation
    // there must return 0.3 and not divide by zero.
    const GuiFunctionParams emptySegment = Params(2, {1.0f, 0.3f});
    struct Case {
        const GuiFunctionParams* params;
        float x, expected;
    } cases[] = {
        {&ray, 0.05f, 0.55f},   {&ray, 0.5f, 0.055f},   {&ray, 2.0f, 0.0f},          {&ray, -1.0f, 1.0f},
        {&ramp, 0.25f, 0.6f},   {&ramp, 0.75f, 0.1f},   {&ramp, 0.0f, 1.0f},         {&ramp, 1.5f, 0.0f},
        {&fall, 0.5f, 0.5f},    {&fall, -1.0f, 1.0f},   {&fall, 2.0f, 0.0f},         {&constant, 7.0f, 0.25f},
        {&unknown, 0.5f, 0.0f}, {nullptr, 0.0f, 1.0f},  {nullptr, 0.5f, 0.5f},       {nullptr, 1.0f, 0.0f},
        {nullptr, 1.5f, 0.0f},  {nullptr, -0.5f, 1.0f}, {&emptySegment, 1.0f, 0.3f},
    };
    for (const Case& c : cases) {
        CGuiFunction f;
        // The result is not a success flag: it is true for the kind 1 curve alone, and the
        // parameters that return false, null included, are evaluated all the same.
        EXPECT_EQ(f.SetParams(c.params), c.params == &fall);
        EXPECT_NEAR(f.Evaluate(c.x), c.expected, 0.002f) << "kind " << f.GetParams().kind << " at " << c.x;
    }
    CGuiFunction def;
    def.SetParams(nullptr);
    EXPECT_EQ(def.GetParams().kind, 3);
    EXPECT_EQ(def.GetParams().count, 6);
    // Neighbouring samples 0.05 apart must fall strictly, so a flat or stepped default curve would
    // fail.
    for (float x = 0.05f; x < 1.0f; x += 0.1f) // a smooth fall
        EXPECT_GT(def.Evaluate(x), def.Evaluate(x + 0.05f));
}

TEST(EffectPrimitives, StarIntensityAndRendering) {
    CGuiSternPrimitive star;
    EXPECT_TRUE(star.IsAdditive());
    EXPECT_EQ(star.GetRadius(), 20);
    EXPECT_EQ(star.GetRays(), 5);
    EXPECT_EQ(star.IntensityAt(0, 0), 255);
    // An intensity of exactly 1 saturates rather than wrapping to 0.
    const GuiFunctionParams one = Params(5, {1.0f});
    const GuiFunctionParams zero = Params(5, {0.0f});
    // With the first two curves at zero, the third one alone decides the intensity.
    star.SetFunctions(&zero, &zero, &one);
    EXPECT_EQ(star.IntensityPolar(3.0f, 1.0f), 255);
    const GuiFunctionParams negative = Params(5, {-1.0f});
    star.SetFunctions(&zero, &zero, &negative);
    // A negative sum is held at 0; converted straight to a byte it would wrap to a bright value.
    EXPECT_EQ(star.IntensityPolar(3.0f, 1.0f), 0);

    const int width = 100, height = 100, rowSize = 3 * width + width % 4;
    std::vector<uint8_t> buffer(size_t(rowSize) * height, 10);
    // The centre 5,5 with radius 20 reaches beyond the left and top edges, so the drawing has to
    // be cut there. The checks below need a bright centre and visible rays although the curves set
    // last gave 0, so Render must not draw with those.
    star.Render(buffer.data(), width, height, 5, 5, 20, 5, 0.0f, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &buffer[size_t(y) * rowSize + 3 * x];
            // 5 + 20 = 25 is the first column and row outside the star.
            if (x > 24 || y > 24) {
                ASSERT_EQ(p[0], 10) << x << "," << y;
            }
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
        }
    }
    EXPECT_EQ(buffer[size_t(5) * rowSize + 15], 255); // the centre saturates
    // On a ray (angle 0) the star reaches further than between two rays.
    EXPECT_GT(buffer[size_t(5) * rowSize + 3 * 20], buffer[size_t(5 + 10) * rowSize + 3 * (5 + 10)]);

    // Not additive: the bytes become the intensity; a far phase and no rays still end.
    std::vector<uint8_t> plain(size_t(rowSize) * height, 200);
    star.Render(plain.data(), width, height, 50, 50, 10, 0, -1.0e7f, false);
    EXPECT_EQ(plain[size_t(50) * rowSize + 150], 255);
    // Nine of ten pixels from the centre the intensity is low. Adding it to the old 200 could not
    // give less than 200, so the byte was replaced.
    EXPECT_LT(plain[size_t(50) * rowSize + 3 * 59], 200);
    EXPECT_EQ(plain[0], 200);
    star.Render(nullptr, width, height, 0, 0, 10, 5, 0.0f, true);
}

// With y pointing down, a positive angle takes (10, 0) to (0, 10). In the last case the offset (0,
// 3) turned by minus a quarter becomes (3, 0), which added to the centre gives (4, 1).
TEST(EffectPrimitives, RotatePointTurnsClockwiseOnScreen) {
    struct Case {
        WOXPointF centre, point;
        float angle;
        WOXPointF expected;
    } cases[] = {
        {{0, 0}, {10, 0}, 3.1415927f / 2, {0, 10}},
        {{5, 5}, {10, 5}, 3.1415927f, {0, 5}},
        {{2, 3}, {2, 3}, 1.0f, {2, 3}},
        {{1, 1}, {1, 4}, -3.1415927f / 2, {4, 1}},
    };
    for (const Case& c : cases) {
        WOXPointF out;
        RotatePoint(&out, c.centre, c.point, c.angle);
        EXPECT_NEAR(out.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-4f);
    }
    WOXMatrix3 a;
    a.m[0][1] = 2;
    // A default WOXMatrix3 has to be the identity; were it all zeros, the product below would be 0
    // and not 2.
    const WOXMatrix3 identity;
    const WOXMatrix3 product = a * identity;
    EXPECT_EQ(product.m[0][1], 2.0f);
    // A null result pointer must be tolerated.
    RotatePoint(nullptr, {}, {}, 0.0f);
}

} // namespace
