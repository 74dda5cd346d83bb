// The rotation, the perspective warp and the smooth-edge affine warp of the image library, its
// status texts and its per-thread error state.
#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <algorithm>

#include "imaging/CompositionKernels.h"

namespace {

struct Deleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using Image = std::unique_ptr<IplImage, Deleter>;

Image Make(int channels, int width, int height, int fill) {
    Image image(iplCreateImageHeader(channels, 0, IPL_DEPTH_8U, channels == 1 ? "GRAY" : "RGB",
                                     channels == 1 ? "G" : "BGR", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                     IPL_ALIGN_DWORD, width, height));
    EXPECT_TRUE(image && iplAllocateImage(image.get(), 1, fill));
    return image;
}

unsigned char& At(IplImage* image, int x, int y, int c = 0) {
    return reinterpret_cast<unsigned char*>(image->imageData)[y * image->widthStep + x * image->nChannels + c];
}

void Pattern(IplImage* image) {
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            for (int c = 0; c < image->nChannels; ++c)
                At(image, x, y, c) = static_cast<unsigned char>(x * 16 + y * 3 + c);
}

} // namespace

TEST(RuviIplWarp, QuarterRotationAboutTheCentreIsExact) {
    // 90 degrees about the middle of an 8 x 8 picture: a clockwise quarter turn as seen, which in
    // bottom-up memory rows takes (x, y) to (y, 7 - x).
    Image src = Make(3, 8, 8, 0), dst = Make(3, 8, 8, 0);
    Pattern(src.get());
    double xs = 0, ys = 0;
    iplGetRotateShift(4, 4, 90, &xs, &ys);
    iplRotate(src.get(), dst.get(), 90, xs, ys, IPL_INTER_LINEAR);
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(At(dst.get(), y, 7 - x), At(src.get(), x, y)) << x << "," << y;
}

TEST(RuviIplWarp, PerspectiveOfTheRegionOntoItselfIsACopy) {
    Image src = Make(3, 20, 10, 0), dst = Make(3, 20, 10, 9);
    Pattern(src.get());
    IplROI roi{0, 0, 0, 20, 10};
    const double quad[4][2] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    double coeffs[3][3];
    iplGetPerspectiveTransformROI(&roi, coeffs, quad);
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    for (const int flag : {IPL_R_TO_Q, IPL_Q_TO_R}) {
        iplWarpPerspective(src.get(), dst.get(), coeffs, flag, IPL_INTER_LINEAR);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        EXPECT_EQ(std::memcmp(src->imageData, dst->imageData, size_t(src->imageSize)), 0);
    }
}

TEST(RuviIplWarp, BadQuadsAndImagesAreRefusedUntouched) {
    IplROI roi{0, 0, 0, 20, 10};
    const double nan = std::nan("");
    const double quads[][4][2] = {
        {{0, 0}, {10, 0}, {2, 2}, {0, 10}},    // concave
        {{0, 0}, {10, 10}, {10, 0}, {0, 10}},  // crossed
        {{3, 3}, {3, 3}, {3, 3}, {3, 3}},      // empty
        {{0, 0}, {10, 0}, {nan, 10}, {0, 10}}, // not finite
        {{0, 0}, {10, 0}, {20, 0}, {0, 10}},   // three on a line
    };
    for (const auto& q : quads) {
        double coeffs[3][3] = {{7}};
        iplSetErrStatus(IPL_StsOk);
        iplGetPerspectiveTransformROI(&roi, coeffs, q);
        EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
        EXPECT_EQ(coeffs[0][0], 7);
    }
    Image rgb = Make(3, 4, 4, 1), grey = Make(1, 4, 4, 2);
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    iplWarpPerspective(rgb.get(), grey.get(), identity, IPL_R_TO_Q, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    EXPECT_EQ(At(grey.get(), 0, 0), 2);
    const double singular[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    iplWarpPerspective(grey.get(), Make(1, 4, 4, 5).get(), singular, IPL_R_TO_Q, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplRotate(rgb.get(), grey.get(), 10, 0, 0, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplRotate(grey.get(), Make(1, 4, 4, 0).get(), nan, 0, 0, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
}

TEST(RuviIplWarp, SmoothEdgesMixTheBorderByCoverage) {
    // A 4 x 4 grey block of 200 placed at (2.5, 2.5) on 0: the inside is 200, the half-covered
    // border near 100 and the quarter-covered corners near 50; without smooth edges the border
    // pixels are all or nothing.
    Image src = Make(1, 4, 4, 200);
    const double coeffs[2][3] = {{1, 0, 2.5}, {0, 1, 2.5}};
    Image smooth = Make(1, 10, 10, 0), hard = Make(1, 10, 10, 0);
    iplWarpAffine(src.get(), smooth.get(), coeffs, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE);
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    iplWarpAffine(src.get(), hard.get(), coeffs, IPL_INTER_LINEAR);
    EXPECT_EQ(At(smooth.get(), 4, 4), 200);
    EXPECT_NEAR(At(smooth.get(), 2, 4), 100, 2);
    EXPECT_NEAR(At(smooth.get(), 6, 4), 100, 2);
    EXPECT_NEAR(At(smooth.get(), 2, 2), 50, 2);
    EXPECT_EQ(At(smooth.get(), 1, 4), 0);
    for (const int v : {At(hard.get(), 2, 4), At(hard.get(), 6, 4)})
        EXPECT_TRUE(v == 0 || v == 200) << v;
}

TEST(RuviIplWarp, ErrorStateBelongsToItsThread) {
    iplSetErrMode(IPL_ErrModeSilent);
    iplSetErrStatus(IPL_StsBadArg);
    int otherStatus = 1, otherMode = -1;
    std::thread([&] {
        otherStatus = iplGetErrStatus();
        otherMode = iplGetErrMode();
        iplSetErrStatus(IPL_StsNoMem);
    }).join();
    EXPECT_EQ(otherStatus, IPL_StsOk);
    EXPECT_EQ(otherMode, IPL_ErrModeLeaf);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplSetErrMode(IPL_ErrModeLeaf);
    iplSetErrStatus(IPL_StsOk);
    EXPECT_STREQ(iplErrorStr(IPL_StsBadArg), "IPL_StsBadArg: Bad argument");
    EXPECT_STREQ(iplErrorStr(12345), "Unknown status");
}

TEST(RuviIplWarp, AffineWarpWritesExactlyThePointsInsideTheSource) {
    // A flat source turned, scaled and moved onto a larger picture: every destination pixel whose
    // source point lies in the source region takes its value, every other one keeps its own, on
    // each row however the picture is turned (upright, steep, nearly flat, mirrored).
    struct Case {
        double degrees, scale, tx, ty;
        int interpolate;
    };
    const Case cases[] = {{0, 1.0, 3.25, 2.5, IPL_INTER_LINEAR},  {17, 0.7, 20, 5, IPL_INTER_LINEAR},
                          {89.99, 1.3, 40, -3, IPL_INTER_LINEAR}, {90, 1.0, 30, 0, IPL_INTER_NN},
                          {-35, 2.2, 10, 30, IPL_INTER_NN},       {163, 0.45, 60, 40, IPL_INTER_LINEAR},
                          {0.001, 0.3, 0.5, 0.5, IPL_INTER_NN},   {45, 1.0, -20, 10, IPL_INTER_LINEAR}};
    for (const Case& k : cases) {
        Image src = Make(1, 37, 23, 200), dst = Make(1, 90, 70, 7);
        const double r = k.degrees * M_PI / 180;
        const double a = k.scale * std::cos(r), b = -k.scale * std::sin(r);
        const double d = k.scale * std::sin(r), e = k.scale * std::cos(r);
        const double coeffs[2][3] = {{a, b, k.tx}, {d, e, k.ty}};
        iplWarpAffine(src.get(), dst.get(), coeffs, k.interpolate);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk) << k.degrees;
        const double det = a * e - b * d;
        const double margin = k.interpolate == IPL_INTER_NN ? 0.5 : 0.0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x) {
                const double sx = (e * (x - k.tx) - b * (y - k.ty)) / det;
                const double sy = (-d * (x - k.tx) + a * (y - k.ty)) / det;
                const double inside = std::min(std::min(sx + margin, 36 + margin - sx),
                                               std::min(sy + margin, 22 + margin - sy));
                if (std::fabs(inside) < 1e-3)
                    continue; // on the edge: either answer is right
                ASSERT_EQ(At(dst.get(), x, y), inside > 0 ? 200 : 7)
                    << k.degrees << " degrees at " << x << "," << y;
            }
    }
}

TEST(RuviIplWarp, UprightMapsGiveTheBytesOfTheGeneralLoop) {
    // A map with no turn and no shear takes its own loop over column and row tables; a shear of
    // 1e-300 changes no source point but sends the same map through the general loop. Both must
    // write the same bytes: scaled up and down, mirrored, moved by fractions, partly outside,
    // from a region, for every channel count and both ways of sampling, at every kernel level
    // (the AVX2 steps read four bytes a pixel: a 64-pixel source has rows without padding, so its
    // last column ends its row).
    struct Case {
        int channels;
        double a, e, c, f;
        int interpolate;
        bool region;
    };
    const Case cases[] = {{3, 0.928, 0.928, 6.37, 2.6, IPL_INTER_LINEAR, false},
                          {3, 1.7, 1.25, -10.5, 3.25, IPL_INTER_LINEAR, false},
                          {1, 0.31, 0.47, 5.75, 9.5, IPL_INTER_LINEAR, true},
                          {4, 1.0, 1.0, 0.25, 0.75, IPL_INTER_LINEAR, false},
                          {3, -0.8, 0.9, 80.0, 2.0, IPL_INTER_LINEAR, false},
                          {1, 0.9, -1.1, 3.0, 70.0, IPL_INTER_LINEAR, true},
                          {3, 2.5, 2.5, -40.0, -20.0, IPL_INTER_NN, false},
                          {4, 0.45, 0.6, 12.5, 7.5, IPL_INTER_NN, true},
                          {1, -1.3, -0.7, 95.0, 60.0, IPL_INTER_NN, false}};
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const TImageKernelLevel level : {TImageKernelLevel::Plain, TImageKernelLevel::Sse2, TImageKernelLevel::Avx2})
    for (const int width : {61, 64})
    for (const Case& k : cases) {
        if (level > supported)
            continue;
        SetImageKernelLevel(level);
        SCOPED_TRACE(testing::Message() << "level " << int(level) << " width " << width);
        Image src = Make(k.channels, width, 43, 0);
        for (int y = 0; y < 43; ++y)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < k.channels; ++ch)
                    At(src.get(), x, y, ch) = static_cast<unsigned char>((x * 37 + y * 101 + ch * 53) ^ (x * y));
        IplROI roi{0, 9, 5, 40, 30};
        if (k.region)
            src->roi = &roi;
        Image fast = Make(k.channels, 97, 71, 7), general = Make(k.channels, 97, 71, 7);
        const double upright[2][3] = {{k.a, 0, k.c}, {0, k.e, k.f}};
        const double sheared[2][3] = {{k.a, 1e-300, k.c}, {0, k.e, k.f}};
        iplWarpAffine(src.get(), fast.get(), upright, k.interpolate);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        iplWarpAffine(src.get(), general.get(), sheared, k.interpolate);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        src->roi = nullptr;
        int changed = 0;
        for (int i = 0; i < fast->imageSize; ++i) {
            ASSERT_EQ(fast->imageData[i], general->imageData[i]) << k.a << " " << k.e << " at byte " << i;
            changed += fast->imageData[i] != 7;
        }
        EXPECT_GT(changed, 100) << k.a << " " << k.e;
    }
    SetImageKernelLevel(supported);
}

TEST(RuviIplWarp, UprightMapsOfNoiseGiveTheBytesOfTheGeneralLoopAtEveryValue) {
    // At the AVX2 level the upright linear warp works in floats and works the values whose mix
    // lies within the floats' error of a rounding half out again in doubles. Noise scaled to
    // fractional sizes puts hundreds of its values that near a half, where a float rounds the
    // other way; scales of 2 give exact halves; a reduction by 2 or more takes the double form
    // (its bytes do not fit the 16-byte windows). Every byte must be the general loop's.
    struct Case {
        int channels;
        double a, e, c, f;
    };
    const Case cases[] = {{3, 0.928125, 0.927778, 3.37, 1.6},   {3, 1.3, 1.17, -20.25, -8.5},
                          {3, 2.0, 2.0, 0.5, 0.5},              {1, 0.81, 1.07, 2.5, -3.75},
                          {4, 1.11, 0.93, -1.2, 4.4},           {3, 0.5, 0.6, 1.0, 2.0},
                          {3, -0.91, 0.88, 650.0, 3.0}};
    Image noise = Make(4, 640, 360, 0);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x)
            for (int ch = 0; ch < 4; ++ch)
                At(noise.get(), x, y, ch) =
                    static_cast<unsigned char>((uint32_t(x * 7919 + y * 104729 + ch * 31) * 2654435761u) >> 24);
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const TImageKernelLevel level : {TImageKernelLevel::Plain, TImageKernelLevel::Sse2, TImageKernelLevel::Avx2})
    for (const Case& k : cases) {
        if (level > supported)
            continue;
        SetImageKernelLevel(level);
        SCOPED_TRACE(testing::Message() << "level " << int(level) << " scale " << k.a << " x " << k.e);
        Image src = Make(k.channels, 640, 360, 0);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x)
                for (int ch = 0; ch < k.channels; ++ch)
                    At(src.get(), x, y, ch) = At(noise.get(), x, y, ch);
        Image fast = Make(k.channels, 700, 400, 7), general = Make(k.channels, 700, 400, 7);
        const double upright[2][3] = {{k.a, 0, k.c}, {0, k.e, k.f}};
        const double sheared[2][3] = {{k.a, 1e-300, k.c}, {0, k.e, k.f}};
        iplWarpAffine(src.get(), fast.get(), upright, IPL_INTER_LINEAR);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        iplWarpAffine(src.get(), general.get(), sheared, IPL_INTER_LINEAR);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        int changed = 0;
        for (int i = 0; i < fast->imageSize; ++i) {
            ASSERT_EQ(fast->imageData[i], general->imageData[i]) << "at byte " << i;
            changed += fast->imageData[i] != 7;
        }
        EXPECT_GT(changed, 100000);
    }
    SetImageKernelLevel(supported);
}

TEST(RuviIplWarp, TurnedThreeChannelPicturesGiveTheSameBytesAtEveryLevel) {
    // At the AVX2 level the covered runs of three-channel turns sample eight pixels at a time
    // and hand those touching the last column or row to the kernel. The plain level's bytes
    // are the rule: turned steeply or barely, reaching off the picture, from a region (whose reads
    // go on past its edge), with rows padded or not, sources too small for a group of eight,
    // with and without smooth edges.
    struct Case {
        int width, height;
        double degrees, scale, xShift, yShift;
        bool region;
    };
    const Case cases[] = {{201, 120, 17, 1.0, 60, -30, false},  {200, 120, -17, 0.55, 40, 90, false},
                          {201, 120, 89.5, 1.3, 150, 5, true},   {64, 40, 135, 1.0, 120, 100, false},
                          {201, 120, 200, 0.8, 220, 190, true},  {201, 120, 0.4, 1.0, -50, 12, false},
                          {3, 2, 30, 5.0, 20, 10, false},        {9, 1, -45, 4.0, 30, 30, false}};
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " " << k.degrees << " degrees");
        Image src = Make(3, k.width, k.height, 0);
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    At(src.get(), x, y, ch) = static_cast<unsigned char>((x * 73 + y * 151 + ch * 29) ^ (x * y * 7));
        IplROI roi{0, 2, 3, k.width - 30, k.height - 20};
        if (k.region)
            src->roi = &roi;
        const double r = k.degrees * M_PI / 180;
        const double coeffs[2][3] = {{k.scale * std::cos(r), -k.scale * std::sin(r), k.xShift},
                                     {k.scale * std::sin(r), k.scale * std::cos(r), k.yShift}};
        std::vector<std::vector<char>> turned, smooth;
        for (const TImageKernelLevel level :
             {TImageKernelLevel::Plain, TImageKernelLevel::Sse2, TImageKernelLevel::Avx2}) {
            if (level > supported)
                continue;
            SetImageKernelLevel(level);
            Image a = Make(3, 301, 257, 7), b = Make(3, 301, 257, 7);
            iplRotate(src.get(), a.get(), k.degrees, k.xShift, k.yShift, IPL_INTER_LINEAR);
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            iplWarpAffine(src.get(), b.get(), coeffs, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE);
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            turned.emplace_back(a->imageData, a->imageData + a->imageSize);
            smooth.emplace_back(b->imageData, b->imageData + b->imageSize);
        }
        SetImageKernelLevel(supported);
        src->roi = nullptr;
        const auto written = [](const std::vector<char>& v) { return std::count_if(v.begin(), v.end(), [](char c) { return c != 7; }); };
        EXPECT_GT(written(turned[0]), 10);
        EXPECT_GT(written(smooth[0]), 40);
        for (size_t i = 1; i < turned.size(); ++i) {
            EXPECT_TRUE(turned[i] == turned[0]) << "level " << i;
            EXPECT_TRUE(smooth[i] == smooth[0]) << "level " << i << ", smooth edges";
        }
    }
}

TEST(RuviIplWarp, TurnedWarpsWriteThePointsInsideTheSourceOnEveryRow) {
    // A flat block turned onto a larger picture by iplRotate and by the smooth-edge warp: pixels
    // whose centre maps well inside the block take its value, pixels more than a pixel outside
    // keep their own, however steep or flat the rows cross it and wherever the block lies.
    struct Case {
        double degrees, xShift, yShift;
    };
    const Case cases[] = {{17, 30, -5},    {-17, 10, 40},  {89.5, 70, 2}, {135, 90, 60},
                          {0.01, 20, 15}, {200, 60, 90}, {-60, -8, 30}, {271, 4, 95}};
    for (const Case& k : cases) {
        for (const bool smooth : {false, true}) {
            Image src = Make(1, 37, 23, 200), dst = Make(1, 120, 110, 7);
            const double r = k.degrees * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
            // The source point of destination (x, y) (pixel centres on whole numbers).
            auto map = [&](int x, int y, double& sx, double& sy) {
                const double u = x + 0.5 - k.xShift, v = y + 0.5 - k.yShift;
                sx = cs * u - sn * v - 0.5;
                sy = sn * u + cs * v - 0.5;
            };
            if (smooth) {
                // The same map as an affine warp: destination = A source + t.
                const double tx = k.xShift - 0.5 + cs * 0.5 + sn * 0.5, ty = k.yShift - 0.5 - sn * 0.5 + cs * 0.5;
                const double forward[2][3] = {{cs, sn, tx}, {-sn, cs, ty}};
                iplWarpAffine(src.get(), dst.get(), forward, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE);
            } else {
                iplRotate(src.get(), dst.get(), k.degrees, k.xShift, k.yShift, IPL_INTER_LINEAR);
            }
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            int inside = 0;
            for (int y = 0; y < 110; ++y)
                for (int x = 0; x < 120; ++x) {
                    double sx = 0, sy = 0;
                    map(x, y, sx, sy);
                    const double edge =
                        std::min(std::min(sx + 0.5, 36.5 - sx), std::min(sy + 0.5, 22.5 - sy));
                    if (edge > 1.01) {
                        ++inside;
                        ASSERT_EQ(At(dst.get(), x, y), 200) << k.degrees << (smooth ? " smooth" : "") << " at "
                                                            << x << "," << y;
                    } else if (edge < -1.01) {
                        ASSERT_EQ(At(dst.get(), x, y), 7) << k.degrees << (smooth ? " smooth" : "") << " at " << x
                                                          << "," << y;
                    }
                }
            EXPECT_GT(inside, 20) << k.degrees;
        }
    }
}

namespace {

// The turned warps' rows worked out pixel by pixel over the whole row, as their rule says: the
// source point in 16.16 stepped along the row, the cover of each pixel (all or nothing, or by
// the share of a destination pixel inside the area with smooth edges) and one sampling row.
void ModelLinearWarp(const IplImage* src, IplImage* dst, const double m[6], double size, bool smooth) {
    constexpr int64_t kOne = 65536;
    const int64_t loX = -kOne / 2, hiX = int64_t{src->width} * kOne - kOne / 2;
    const int64_t loY = -kOne / 2, hiY = int64_t{src->height} * kOne - kOne / 2;
    const int64_t maxX = int64_t{src->width - 1} * kOne, maxY = int64_t{src->height - 1} * kOne;
    const double half = size > 1.0 ? size / 2 : 0.5;
    const int64_t halfFixed = std::llround(half * kOne), span = 2 * halfFixed;
    auto fixed = [](double v) { return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12) * 65536.0)); };
    std::vector<int32_t> xs(size_t(dst->width)), ys(size_t(dst->width));
    std::vector<BYTE> flags(size_t(dst->width));
    for (int y = 0; y < dst->height; ++y) {
        int64_t X = fixed(m[1] * y + m[2]), Y = fixed(m[4] * y + m[5]);
        for (int i = 0; i < dst->width; ++i, X += fixed(m[0]), Y += fixed(m[3])) {
            BYTE flag = 0;
            const int64_t ex = std::min(X - loX, hiX - X), ey = std::min(Y - loY, hiY - Y);
            if (!smooth)
                flag = ex >= 0 && ey >= 0 ? 255 : 0;
            else if (ex >= halfFixed && ey >= halfFixed)
                flag = 255;
            else if (ex > -halfFixed && ey > -halfFixed)
                flag = BYTE((std::min<int64_t>(255, (ex + halfFixed) * 255 / span) *
                                 std::min<int64_t>(255, (ey + halfFixed) * 255 / span) +
                             127) /
                            255);
            flags[size_t(i)] = flag;
            xs[size_t(i)] = int32_t(std::clamp<int64_t>(X, 0, maxX));
            ys[size_t(i)] = int32_t(std::clamp<int64_t>(Y, 0, maxY));
        }
        WarpSampleRow(reinterpret_cast<BYTE*>(dst->imageData) + int64_t{y} * dst->widthStep, xs.data(), ys.data(),
                      flags.data(), dst->width, reinterpret_cast<const BYTE*>(src->imageData), src->widthStep,
                      src->width, src->height, src->nChannels);
    }
}

} // namespace

TEST(RuviIplWarp, TurnedWarpsGiveTheBytesOfTheirPixelByPixelRule) {
    // The warps visit only the run of a row that can reach the source and skip the tests inside
    // it; every byte must still be the rule's, turned steeply or barely, shrunk or enlarged, the
    // block inside, across or off the picture, with and without smooth edges.
    struct Case {
        double degrees, scale, xShift, yShift;
        int channels;
    };
    const Case cases[] = {{17, 1.0, 30, -5, 3},   {-17, 0.6, 10, 40, 3},  {89.5, 1.4, 70, 2, 1},
                          {135, 1.0, 90, 60, 3},  {0.01, 2.0, 20, 15, 1}, {200, 0.8, 60, 90, 3},
                          {-60, 1.1, -8, 30, 1},  {271, 0.5, 4, 95, 3},   {45, 3.0, -300, -200, 3},
                          {30, 1.0, 5000, 10, 3}};
    for (const Case& k : cases) {
        Image src = Make(k.channels, 53, 31, 0);
        Pattern(src.get());
        const double r = k.degrees * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
        {
            // iplRotate (scale 1): its own map.
            Image mine = Make(k.channels, 131, 117, 7), model = Make(k.channels, 131, 117, 7);
            iplRotate(src.get(), mine.get(), k.degrees, k.xShift, k.yShift, IPL_INTER_LINEAR);
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            const double rr = std::fmod(k.degrees, 360.0) * M_PI / 180.0, c = std::cos(rr), s = std::sin(rr);
            const double u0 = 0.5 - k.xShift, v0 = 0.5 - k.yShift;
            const double m[6] = {c, -s, c * u0 - s * v0 - 0.5, s, c, s * u0 + c * v0 - 0.5};
            ModelLinearWarp(src.get(), model.get(), m, 1.0, false);
            ASSERT_EQ(0, std::memcmp(mine->imageData, model->imageData, size_t(mine->imageSize))) << k.degrees;
        }
        {
            // The smooth-edge affine warp, turned and scaled.
            const double a = k.scale * cs, b = -k.scale * sn, d = k.scale * sn, e = k.scale * cs;
            const double coeffs[2][3] = {{a, b, k.xShift}, {d, e, k.yShift}};
            Image mine = Make(k.channels, 131, 117, 7), model = Make(k.channels, 131, 117, 7);
            iplWarpAffine(src.get(), mine.get(), coeffs, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE);
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            const double det = a * e - b * d;
            const double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
            const double m[6] = {ia, ib, -(ia * k.xShift + ib * k.yShift), id, ie, -(id * k.xShift + ie * k.yShift)};
            ModelLinearWarp(src.get(), model.get(), m, std::sqrt(std::fabs(ia * ie - ib * id)), true);
            ASSERT_EQ(0, std::memcmp(mine->imageData, model->imageData, size_t(mine->imageSize)))
                << k.degrees << " smooth";
        }
    }
}

TEST(RuviIplWarp, TurnSpansHoldEveryPixelWritten) {
    // iplRotateSpans writes what iplRotate writes, and on every row of the destination region
    // no pixel outside its span changes; the spans stay within a few pixels of what is written
    // (rows with nothing written may have empty spans anywhere). Turns steep and flat, off the
    // picture, into a region, with smooth edges, at every level.
    struct Case {
        double degrees, xShift, yShift;
        bool region;
        int interpolate;
    };
    const Case cases[] = {{17, 60, -30, false, IPL_INTER_LINEAR},
                          {-17, 40, 90, true, IPL_INTER_LINEAR},
                          {89.5, 40, 140, false, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE},
                          {135, 120, 100, true, IPL_INTER_NN},
                          {200, 220, 190, false, IPL_INTER_LINEAR},
                          {0.4, -50, 12, false, IPL_INTER_LINEAR | IPL_SMOOTH_EDGE}};
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    Image src = Make(3, 121, 80, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 121; ++x)
            for (int ch = 0; ch < 3; ++ch)
                At(src.get(), x, y, ch) = static_cast<unsigned char>(1 + (x * 73 + y * 151 + ch * 29) % 250);
    for (const TImageKernelLevel level :
         {TImageKernelLevel::Plain, TImageKernelLevel::Sse2, TImageKernelLevel::Avx2}) {
        if (level > supported)
            continue;
        SetImageKernelLevel(level);
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.degrees << " degrees, level " << int(level));
            Image a = Make(3, 201, 157, 0), b = Make(3, 201, 157, 0);
            IplROI roi{0, 7, 11, 170, 130};
            if (k.region)
                a->roi = b->roi = &roi;
            const int left = k.region ? 7 : 0, top = k.region ? 11 : 0, width = k.region ? 170 : 201,
                      height = k.region ? 130 : 157;
            iplRotate(src.get(), a.get(), k.degrees, k.xShift, k.yShift, k.interpolate);
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            std::vector<int32_t> spans(2 * height, -99);
            iplRotateSpans(src.get(), b.get(), k.degrees, k.xShift, k.yShift, k.interpolate, spans.data());
            ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
            ASSERT_EQ(0, std::memcmp(a->imageData, b->imageData, a->imageSize));
            int rowsWritten = 0;
            for (int y = 0; y < height; ++y) {
                const int first = spans[2 * y], end = spans[2 * y + 1];
                ASSERT_TRUE(first >= 0 && end <= width) << "row " << y;
                int lo = width, hi = -1;
                for (int x = 0; x < width; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        if (At(b.get(), left + x, top + y, ch) != 0)
                            lo = std::min(lo, x), hi = std::max(hi, x);
                if (hi < 0)
                    continue;
                ++rowsWritten;
                ASSERT_TRUE(first <= lo && hi < end) << "row " << y << ": " << first << ".." << end << " written "
                                                     << lo << ".." << hi;
                EXPECT_LE(lo - first + end - 1 - hi, 10) << "row " << y;
            }
            EXPECT_GT(rowsWritten, 20);
        }
    }
    SetImageKernelLevel(supported);
}
