// The coordinate maps: caching, the exact points of each mapping, the grid interpolation and the
// degenerate sizes and parameters. ffmpeg's remap filter checks whole maps (effect_maps_check.py).
#include "video/EffectMaps.h"

#include "model/EffectPointsText.h"
#include "video/ObjectMixModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Exposes the exact mapping of a class beside its maps.
template <typename Maps> struct Open : Maps {
    using Maps::m_Clamp;
    using Maps::m_GridX;
    using Maps::m_GridY;
    using Maps::MapPoint;
};

float X(const CIplEffectMaps& m, int x, int y) {
    return m.XMap()[static_cast<size_t>(y) * m.Width() + x];
}
float Y(const CIplEffectMaps& m, int x, int y) {
    return m.YMap()[static_cast<size_t>(y) * m.Width() + x];
}

template <typename Maps> bool IsIdentity(const Maps& m) {
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            if (X(m, x, y) != static_cast<float>(x) || Y(m, x, y) != static_cast<float>(y))
                return false;
    return true;
}

} // namespace

TEST(EffectMaps, UpdateRecomputesOnlyOnChangeAndReusesTheMapsForANewParameter) {
    CIplBonusMaps maps;
    maps.Update(64, 48, 20);
    ASSERT_NE(maps.XMap(), nullptr);
    const float* before = maps.XMap();
    const std::vector<float> values(before, before + 64 * 48);
    maps.Update(64, 48, 20);
    EXPECT_EQ(maps.Allocations(), 1);
    EXPECT_EQ(std::vector<float>(maps.XMap(), maps.XMap() + 64 * 48), values);
    maps.Update(64, 48, 30);
    EXPECT_EQ(maps.Allocations(), 1);
    EXPECT_EQ(maps.XMap(), before);
    EXPECT_NE(std::vector<float>(maps.XMap(), maps.XMap() + 64 * 48), values);
    maps.Update(32, 48, 30);
    EXPECT_EQ(maps.Allocations(), 2);
}

TEST(EffectMaps, NodesAreExactAndTheRestInterpolated) {
    Open<CIplWhirlpoolMaps> maps;
    maps.Update(45, 33, 3000); // last node row 32 and column 44 close shorter bands
    for (int y : {0, 10, 20, 30, 32})
        for (int x : {0, 10, 40, 44}) {
            float sx, sy;
            maps.MapPointClamped(x, y, &sx, &sy);
            EXPECT_FLOAT_EQ(X(maps, x, y), sx) << x << "," << y;
            EXPECT_FLOAT_EQ(Y(maps, x, y), sy) << x << "," << y;
        }
    // Column 10 between node rows 10 and 20, then row 13 between node columns 10 and 20.
    const float c10 = X(maps, 10, 10) + (X(maps, 10, 20) - X(maps, 10, 10)) * 0.3f;
    const float c20 = X(maps, 20, 10) + (X(maps, 20, 20) - X(maps, 20, 10)) * 0.3f;
    EXPECT_FLOAT_EQ(X(maps, 10, 13), c10);
    EXPECT_NEAR(X(maps, 17, 13), c10 + (c20 - c10) * 0.7f, 1e-4);
    // The last band runs from row 30 to row 32.
    EXPECT_FLOAT_EQ(Y(maps, 44, 31), Y(maps, 44, 30) + (Y(maps, 44, 32) - Y(maps, 44, 30)) * 0.5f);
}

TEST(EffectMaps, ExactPointsOfTheMappings) {
    Open<CIplWhirlpoolMaps> whirl;
    whirl.Update(100, 60, 5000);
    float sx, sy;
    whirl.MapPoint(50 + 30, 30, &sx, &sy); // radius 30: on the circle
    EXPECT_EQ(sx, 80.0f);
    EXPECT_EQ(sy, 30.0f);
    whirl.MapPoint(50 + 10, 30, &sx, &sy);
    EXPECT_NE(sy, 30.0f);

    Open<CIplPlaneProjection> plane;
    plane.Update(100, 60, 160); // horizon just above 40
    plane.MapPoint(7, 37, &sx, &sy);
    EXPECT_EQ(sx, -1.0f);
    EXPECT_EQ(sy, -1.0f);
    plane.MapPoint(50, 35, &sx, &sy);
    EXPECT_NEAR(sy, 35.0f * 150.0f / 5.0f, 0.01f);
    EXPECT_EQ(X(plane, 99, 59), -1.0f); // not clamped

    Open<CIplFisheyeMaps> fisheye;
    fisheye.Update(80, 60, 0);
    fisheye.MapPoint(0, 0, &sx, &sy);
    EXPECT_EQ(sx, 0.0f);
    EXPECT_EQ(sy, 0.0f);
    EXPECT_TRUE(IsIdentity(fisheye));
    fisheye.Update(80, 60, 5);
    fisheye.MapPoint(0, 0, &sx, &sy);
    EXPECT_NEAR(sx, 0.0f, 1e-3); // the scale keeps the corner in place
}

TEST(EffectMaps, ExplosionStaysWithinItsParameter) {
    Open<CIplExplodeMaps> maps;
    maps.Update(40, 30, 0);
    EXPECT_TRUE(IsIdentity(maps));
    maps.m_Clamp = 0;
    maps.Compute(40, 30, 10);
    bool moved = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_LE(std::fabs(X(maps, x, y) - x), 10.0f);
            EXPECT_LE(std::fabs(Y(maps, x, y) - y), 10.0f);
            moved = moved || X(maps, x, y) != x;
        }
    EXPECT_TRUE(moved);
}

TEST(EffectMaps, DegenerateParametersAndSizesGiveTheIdentity) {
    CIplBonusMaps bonus;
    bonus.Update(30, 20, 0);
    EXPECT_TRUE(IsIdentity(bonus));
    for (auto [w, h] : {std::pair{1, 20}, {20, 1}, {1, 1}}) {
        CIplWhirlpoolMaps whirl;
        whirl.Update(w, h, 4000);
        EXPECT_TRUE(IsIdentity(whirl)) << w << "x" << h;
    }
    CIplBonusMaps empty;
    empty.Update(0, 10, 5);
    EXPECT_EQ(empty.XMap(), nullptr);
}

TEST(EffectMaps, GhostFollowsTheBrightnessGradient) {
    // A bright right half: the edge column moves by 0.6 × the gradient, clamped.
    const int w = 8, h = 4, stride = 24;
    std::vector<uint8_t> pixels(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 4; x < w; ++x)
            pixels[y * stride + 3 * x] = pixels[y * stride + 3 * x + 1] = pixels[y * stride + 3 * x + 2] = 90;
    CIplInvovMaps maps;
    maps.SetSource(pixels.data());
    maps.Compute(w, h, 0);
    EXPECT_FLOAT_EQ(X(maps, 4, 2), 7.0f); // 90 × 0.6 + 4, limited to the last column
    EXPECT_FLOAT_EQ(Y(maps, 4, 2), 2.0f);
    EXPECT_FLOAT_EQ(X(maps, 3, 2), 3.0f);
    EXPECT_FLOAT_EQ(X(maps, 4, 0), 4.0f); // row 0 keeps its place
}

TEST(EffectMaps, MapsAreFloatImagesOfTheFrameSize) {
    CIplFisheyeMaps maps;
    maps.Update(50, 20, 7);
    for (const IplImage* map : {maps.XMapImage(), maps.YMapImage()}) {
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->nChannels, 1);
        EXPECT_EQ(map->depth, IPL_DEPTH_32F);
        EXPECT_EQ(std::string(map->colorModel, 4), "GRAY");
        EXPECT_EQ(map->origin, IPL_ORIGIN_TL);
        EXPECT_EQ(map->width, 50);
        EXPECT_EQ(map->height, 20);
        EXPECT_EQ(map->widthStep, 200);
    }
    EXPECT_EQ(IplFloatAt(maps.XMapImage(), 3, 2), X(maps, 3, 2));
}

TEST(EffectMaps, GhostRemapMovesPixelsAlongTheGradient) {
    // A bright right half: the ghost map of its edge pixels points 0.6 × 90 columns on, limited to
    // the last column; the remap takes that pixel of the destination.
    const int w = 8, h = 4, stride = 24;
    std::vector<uint8_t> src(stride * h, 0), dst(stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 4; x < w; ++x)
            src[y * stride + 3 * x] = src[y * stride + 3 * x + 1] = src[y * stride + 3 * x + 2] = 90;
    for (size_t i = 0; i < dst.size(); ++i)
        dst[i] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> before = dst;
    RemapMix24(dst.data(), src.data(), w, h, GRAPHIC2_GHOST);
    EXPECT_EQ(dst[2 * stride + 3 * 4], before[2 * stride + 3 * 7]);
    EXPECT_EQ(dst[2 * stride + 3 * 2], before[2 * stride + 3 * 2]);
    std::vector<uint8_t> same = before;
    RemapMix24(same.data(), src.data(), w, h, 0);
    EXPECT_EQ(same, before);
}
