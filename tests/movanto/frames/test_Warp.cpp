// The affine warp: the corner rule of the destination quadrangle, refused arguments that leave
// the destination untouched, and the image library's status restored to silence afterwards.
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Small pictures of one value each are warped, source 200 onto destination 9, so a pixel's value
// alone tells whether it was written. Picture allocates its DIB and frees it at the end of its
// scope. The tests go from the corner geometry through WarpBitmap down to the image library's own
// calls. The library's error status is shared state: it is checked after each refused table case,
// and the last test, which provokes errors directly, sets it back.
struct Picture {
    BITMAPINFOHEADER* header;
    Picture(LONG w, LONG h, WORD bits, BYTE fill) : header(AllocDIB(w, h, bits, 12)) {
        std::memset(GetDIBBits(header), fill, GetDIBImageSize(header));
    }
    ~Picture() { FreeDIB(header, 12); }
    BYTE* bits() const { return GetDIBBits(header); }
};

TEST(AffineQuad, CornersInBottomUpRowsLessOnePixel) {
    double q[3][2];
    // The corners come as top left, top right, bottom left. Right is 3 + 10 - 1 = 12, the top row
    // counted from below is 48 - 1 - 2 = 45, and the bottom one is 45 - (5 - 1) = 41.
    AffineQuadFromRect(q, 64, 48, TAreaRect{3.0, 2.0, 13.0, 7.0});
    EXPECT_DOUBLE_EQ(q[0][0], 3.0);
    EXPECT_DOUBLE_EQ(q[0][1], 45.0);
    EXPECT_DOUBLE_EQ(q[1][0], 12.0);
    EXPECT_DOUBLE_EQ(q[1][1], 45.0);
    EXPECT_DOUBLE_EQ(q[2][0], 3.0);
    EXPECT_DOUBLE_EQ(q[2][1], 41.0);
    // A width of 0.5 less one pixel would be negative; clamped to 0, it puts the right corner on
    // the left one.
    AffineQuadFromRect(q, 64, 48, TAreaRect{5.0, 5.0, 5.5, 5.5});
    EXPECT_DOUBLE_EQ(q[1][0], 5.0) << "widths below one pixel clamp at 0";
}

TEST(WarpBitmapTest, RefusedArgumentsWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        WORD dstBits, srcBits;
        TAreaRect rect;
        RECT srect;
    };
    // Each row breaks one condition. The one-pixel cases are refused because a single pixel less
    // one leaves a span of 0, which cannot be scaled.
    const Case cases[] = {
        {"inverted rectangle", 24, 24, {10, 10, 2, 20}, {0, 0, 8, 8}},
        {"empty rectangle", 24, 24, {4, 4, 4, 9}, {0, 0, 8, 8}},
        {"not a number", 24, 24, {nan, 0, 8, 8}, {0, 0, 8, 8}},
        {"depths differ", 24, 32, {0, 0, 8, 8}, {0, 0, 8, 8}},
        {"source outside", 24, 24, {0, 0, 8, 8}, {20, 20, 30, 30}},
        {"one-pixel source", 24, 24, {0, 0, 8, 8}, {0, 0, 1, 8}},
        {"one-pixel destination", 24, 24, {2, 2, 3, 3}, {0, 0, 8, 8}},
        {"16-bit pictures", 16, 16, {0, 0, 8, 8}, {0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        // Fresh pictures for each case, so that one case's write could not hide in the next one's
        // comparison.
        Picture dst(16, 16, c.dstBits, 9), src(8, 8, c.srcBits, 200);
        const std::vector<BYTE> before(dst.bits(), dst.bits() + GetDIBImageSize(dst.header));
        EXPECT_FALSE(WarpBitmap(dst.header, dst.bits(), c.rect, src.header, src.bits(), c.srect)) << c.name;
        EXPECT_EQ(std::memcmp(before.data(), dst.bits(), before.size()), 0) << c.name;
        // A refusal must not leave an error behind for the next user of the library.
        EXPECT_EQ(iplGetErrStatus(), IPL_StsOk) << c.name;
    }
    Picture dst(16, 16, 24, 9), src(8, 8, 24, 200);
    EXPECT_FALSE(
        WarpBitmap(nullptr, dst.bits(), TAreaRect{0, 0, 8, 8}, src.header, src.bits(), RECT{0, 0, 8, 8}));
    EXPECT_FALSE(
        WarpBitmap(dst.header, dst.bits(), TAreaRect{0, 0, 8, 8}, src.header, nullptr, RECT{0, 0, 8, 8}));
}

TEST(WarpBitmapTest, FillsTheRectangleAndKeepsTheRest) {
    Picture dst(16, 16, 24, 9), src(8, 8, 24, 200);
    // The library's error mode is read first, because a warp has to leave it as it found it.
    const int mode = iplGetErrMode();
    ASSERT_TRUE(
        WarpBitmap(dst.header, dst.bits(), TAreaRect{2, 3, 12, 9}, src.header, src.bits(), RECT{0, 0, 8, 8}));
    EXPECT_EQ(iplGetErrMode(), mode);
    const LONG stride = (3 * 16 + 3) & ~3;
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
            // Right and bottom are exclusive: 2 to 12 covers columns 2 to 11, and 3 to 9 covers
            // rows 3 to 8.
            const bool inside = x >= 2 && x <= 11 && y >= 3 && y <= 8;
            // Rows are stored bottom-up, so y from the top is row 15 - y. One channel is enough,
            // as all bytes of a picture are equal.
            EXPECT_EQ(GetPixel24(dst.header, dst.bits(), stride, x, 15 - y) & 0xFF, inside ? 200u : 9u)
                << x << "," << y;
        }
}

TEST(WarpAffineLibrary, SingularMapsAndOddImagesAreBadArguments) {
    Picture a(8, 8, 24, 1), b(8, 8, 24, 2);
    IplImage* src = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                         IPL_ORIGIN_BL, IPL_ALIGN_DWORD, 8, 8);
    IplImage* dst = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                         IPL_ORIGIN_BL, IPL_ALIGN_DWORD, 8, 8);
    ASSERT_TRUE(src && dst);
    src->imageData = reinterpret_cast<char*>(a.bits());
    dst->imageData = reinterpret_cast<char*>(b.bits());
    // The second row is twice the first, so the determinant 1 x 4 - 2 x 2 is 0 and the map has no
    // inverse.
    const double singular[2][3] = {{1, 2, 0}, {2, 4, 0}};
    iplWarpAffine(src, dst, singular, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    const double identity[2][3] = {{1, 0, 0}, {0, 1, 0}};
    // The map itself is valid here, so the refusal comes from the cubic interpolation.
    iplWarpAffine(src, dst, identity, IPL_INTER_CUBIC);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    // Both refused calls left the destination at its fill of 2.
    EXPECT_EQ(b.bits()[0], 2);
    iplWarpAffine(src, dst, identity, IPL_INTER_NN);
    // The successful call sets the status back to OK by itself, without a reset in between.
    EXPECT_EQ(iplGetErrStatus(), IPL_StsOk);
    EXPECT_EQ(b.bits()[0], 1);
    // These are the corners of the whole 8 x 8 picture in the order used by AffineQuadFromRect, so
    // the transform comes out as the identity.
    const double quad[3][2] = {{0, 7}, {7, 7}, {0, 0}};
    double coeffs[2][3];
    iplGetAffineTransform(src, coeffs, quad);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsOk);
    EXPECT_DOUBLE_EQ(coeffs[0][0], 1.0);
    EXPECT_DOUBLE_EQ(coeffs[1][1], 1.0);
    EXPECT_DOUBLE_EQ(coeffs[0][2], 0.0);
    // The pixels belong to a and b, which free them; the headers let go of them before they are
    // deallocated.
    src->imageData = dst->imageData = nullptr;
    iplDeallocate(src, IPL_IMAGE_HEADER);
    iplDeallocate(dst, IPL_IMAGE_HEADER);
    iplSetErrStatus(IPL_StsOk);
}

} // namespace
