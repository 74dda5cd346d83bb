// Pixel mixes and the coordinate maps of the picture effects.
#include "WOXEffectMaps.h"
#include "WOXEffectMapsMix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mix is (weight * b + other * o) / 256, rounded down and capped at 255. Weights 64 and 191
// over 200 and 100 give 31900 / 256 = 124, while 200 and 200 over two 200s give 312 and so 255. A
// weight of 320 acts like its low byte, 64. Because the divisor is 256, a full weight of 255 still
// turns 255 into 254.
TEST(EffectMix, FadeWeightsAndSaturation) {
    struct Case {
        int weight, other; // other < 0: follows as 255 - weight
        uint8_t b, o, expected;
    } cases[] = {{64, -1, 200, 100, 124},       {200, 200, 200, 200, 255}, {200, 200, 100, 100, 156},
                 {256 + 64, -1, 200, 100, 124}, {0, -1, 0, 255, 254},      {255, 0, 255, 9, 254}};
    for (const Case& c : cases) {
        CGuiFadeMix mix(c.weight);
        if (c.other >= 0)
            mix.SetWeights(c.weight, c.other);
        // 3 pixels of 24 bits: rows of 12 bytes, each one mixed.
        std::vector<uint8_t> buffer(24, c.b), other(24, c.o);
        // Three pixels fill 9 bytes and each row is padded to 12, so two rows make the 24 bytes.
        // The loop below expects the padding bytes to be mixed as well.
        mix.Mix(buffer.data(), other.data(), 3, 2, 24);
        for (uint8_t v : buffer)
            ASSERT_EQ(v, c.expected) << c.weight << "/" << c.other;
    }
    CGuiFadeMix mix(10);
    // Null buffers have to be ignored, and the weights stay as the constructor set them: 255 - 10
    // = 245.
    mix.Mix(nullptr, nullptr, 3, 3, 24);
    EXPECT_EQ(mix.GetOtherWeight(), 245);
}

// A 24-bit buffer whose pixels all hold `v`.
std::vector<uint8_t> Buffer24(int width, int height, uint8_t v) {
    // 3 * width + width % 4 rounds a 24-bit row up to a multiple of four bytes: width 10 gives 30
    // + 2 = 32, width 4 gives 12 with no padding.
    return std::vector<uint8_t>(size_t(3 * width + width % 4) * height, v);
}

uint8_t Pixel(const std::vector<uint8_t>& b, int width, int x, int y) {
    // Reads the first of the pixel's three bytes, which is enough because the buffers here hold
    // equal bytes.
    return b[size_t(3 * width + width % 4) * y + 3 * x];
}

TEST(EffectMix, RectMixCopiesOrBlendsAndStaysInsideBothBuffers) {
    struct Case {
        int srcWeight, dstWeight;
        uint8_t expected;
    } weights[] = {{255, 0, 200}, {255, 10, 203}, {250, 0, 195}};
    // Weights 255 and 0 are a plain copy and keep 200, where the formula would give 200 * 255 /
    // 256 = 199. The other rows do follow the formula: (51000 + 1000) / 256 = 203 and 50000 / 256
    // = 195.
    for (const Case& c : weights) {
        auto dst = Buffer24(10, 10, 100);
        const auto src = Buffer24(4, 4, 200);
        CGuiRectMix mix;
        mix.Mix(dst.data(), 10, 10, src.data(), 4, 4, RECT{1, 1, 3, 3}, c.srcWeight, c.dstWeight, 0, 0);
        EXPECT_EQ(Pixel(dst, 10, 1, 1), c.expected) << c.srcWeight << "/" << c.dstWeight;
        // The right and bottom of the rectangle are exclusive, so pixel 3,3 keeps its old value.
        EXPECT_EQ(Pixel(dst, 10, 3, 3), 100);
        EXPECT_EQ(mix.GetSourceWeight(), c.srcWeight);
    }

    // Wider than the source, past the destination's right edge, and a source corner that leaves
    // less than the rectangle: each cut, nothing outside written or read.
    struct Clip {
        RECT rect;
        int srcX, srcY;
        int lastX, lastY; // last destination pixel written
    } clips[] = {{{0, 0, 9, 2}, 0, 0, 3, 1},
                 {{8, 0, 20, 1}, 0, 0, 9, 0},
                 {{0, 0, 4, 4}, 2, 3, 1, 0},
                 {{-2, -2, 2, 2}, 0, 0, 1, 1}};
    // In the third case the source corner 2,3 of a 4 by 4 picture leaves two columns and one row,
    // so the last pixel written is 1,0. In the fourth the negative part of the rectangle is
    // dropped and writing ends at 1,1.
    for (const Clip& c : clips) {
        auto dst = Buffer24(10, 5, 0);
        const auto src = Buffer24(4, 4, 77);
        CGuiRectMix mix;
        mix.Copy(dst.data(), 10, 5, src.data(), 4, 4, c.rect, 255, 0, c.srcX, c.srcY);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= std::max<int>(c.rect.left, 0) && x <= c.lastX &&
                                    y >= std::max<int>(c.rect.top, 0) && y <= c.lastY;
                ASSERT_EQ(Pixel(dst, 10, x, y), inside ? 77 : 0) << x << "," << y;
            }
    }
    auto dst = Buffer24(4, 4, 5);
    const auto src = Buffer24(4, 4, 9);
    CGuiRectMix mix;
    // One rectangle has no width and the other begins right of the 4 pixel wide destination. A
    // blend of 5 and 9 at 128 each would give 7, so a stray write would show in the final
    // comparison.
    for (const RECT& r : {RECT{2, 2, 2, 3}, RECT{5, 0, 8, 2}})
        mix.Blend(dst.data(), 4, 4, src.data(), 4, 4, r, 128, 128, 0, 0);
    // A negative source corner is refused as a whole, not shifted into range.
    mix.Blend(dst.data(), 4, 4, src.data(), 4, 4, RECT{0, 0, 2, 2}, 128, 128, -1, 0);
    EXPECT_EQ(dst, Buffer24(4, 4, 5));
}

// The map function is evaluated at every tenth pixel and at the last one, 24; the pixels between
// are filled linearly, which is why column 5 has to be the mean of columns 0 and 10.
TEST(EffectMaps, GridIsExactAndCellsAreInterpolated) {
    CWOX_IplFisheyeMaps maps;
    maps.Build(25, 25, 30);
    const IplImage* mx = maps.GetXMap();
    const IplImage* my = maps.GetYMap();
    // colorModel is four characters with no room for a terminator, so the length has to be given.
    ASSERT_EQ(std::string(mx->colorModel, 4), "GRAY");
    ASSERT_EQ(mx->depth, IPL_DEPTH_32F);
    for (int y : {0, 10, 20, 24}) {
        for (int x : {0, 10, 20, 24}) {
            float sx = 0, sy = 0;
            maps.MapClamped(float(x), float(y), &sx, &sy);
            EXPECT_FLOAT_EQ(IplFloatAt(mx, x, y), sx) << x << "," << y;
            EXPECT_FLOAT_EQ(IplFloatAt(my, x, y), sy) << x << "," << y;
        }
        EXPECT_NEAR(IplFloatAt(mx, 5, y), (IplFloatAt(mx, 0, y) + IplFloatAt(mx, 10, y)) / 2, 1e-4f);
    }
    for (int x : {0, 10, 20, 24})
        EXPECT_NEAR(IplFloatAt(my, x, 5), (IplFloatAt(my, x, 0) + IplFloatAt(my, x, 10)) / 2, 1e-4f);
    for (int y = 0; y < 25; ++y) // clamped, and nothing left unfilled
        for (int x = 0; x < 25; ++x) {
            // The limits are the first and last index of 25 pixels; a NaN would fail these
            // comparisons too.
            ASSERT_GE(IplFloatAt(mx, x, y), 0.0f);
            ASSERT_LE(IplFloatAt(mx, x, y), 24.0f);
            ASSERT_GE(IplFloatAt(my, x, y), 0.0f);
            ASSERT_LE(IplFloatAt(my, x, y), 24.0f);
        }
    EXPECT_NEAR(IplFloatAt(mx, 0, 0), 0.0f, 1e-3f); // the top-left corner maps onto itself
    EXPECT_NEAR(IplFloatAt(mx, 12, 12), 12.5f, 1.0f);
}

TEST(EffectMaps, StrengthZeroIsIdentityAndUpdateRebuildsOnlyOnChange) {
    CWOX_IplFisheyeMaps maps;
    // With steps of one pixel every pixel is a grid node, so the identity can be checked without
    // interpolation.
    maps.SetGridSteps(1, 1);
    maps.Update(7, 5, 0);
    ASSERT_NE(maps.GetXMap(), nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_FLOAT_EQ(IplFloatAt(maps.GetXMap(), x, y), float(x));
            EXPECT_FLOAT_EQ(IplFloatAt(maps.GetYMap(), x, y), float(y));
        }
    // Callers may hold this pointer across an Update of unchanged size, so it is compared by
    // address.
    const IplImage* before = maps.GetXMap();
    maps.Update(7, 5, 40); // same size: the images are kept, the values change
    EXPECT_EQ(maps.GetXMap(), before);
    EXPECT_EQ(maps.GetStrength(), 40);
    EXPECT_NE(IplFloatAt(maps.GetXMap(), 1, 1), 1.0f);
    // A refused size must leave the old width in place together with the images.
    maps.Update(0, 0, 40); // refused: the maps stay
    EXPECT_EQ(maps.GetWidth(), 7);

    CWOX_IplEffectMaps base; // maps nothing: every value lands clamped at the corner
    base.Build(3, 3, 1);
    // An identity map would hold 2 at this pixel, so 0 shows that the base class supplies no
    // mapping of its own.
    EXPECT_FLOAT_EQ(IplFloatAt(base.GetXMap(), 2, 2), 0.0f);
}

} // namespace
