// The rotation, the perspective warp and the smooth-edge affine warp of the image library, its
// status texts and its per-thread error state.
#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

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
