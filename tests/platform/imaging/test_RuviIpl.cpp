// Images of the image library: headers, pixel memory and the nearest remap.
#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <array>
#include <memory>
#include <string>

namespace {

// Frees pixels and header together, so an Image owns both whether or not its pixels were ever
// allocated. unique_ptr does not call it for a null pointer.
struct Deleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using Image = std::unique_ptr<IplImage, Deleter>;

// One-channel float image with every pixel set to fill; the remap tests use it as a coordinate
// map, one value for each destination pixel.
Image Gray(int width, int height, float fill) {
    Image map(iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "G", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                   IPL_ALIGN_DWORD, width, height));
    EXPECT_TRUE(map && iplAllocateImageFP(map.get(), 1, fill));
    return map;
}

Image Rgb(int width, int height) {
    Image image(iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                     IPL_ALIGN_DWORD, width, height));
    EXPECT_TRUE(image && iplAllocateImage(image.get(), 0, 0));
    return image;
}

// Valid only for 8-bit images of three interleaved channels. Rows are stepped by widthStep because
// they may end in padding: a width of 3 takes 9 bytes but a step of 12.
unsigned char* Pixel(IplImage* image, int x, int y) {
    return reinterpret_cast<unsigned char*>(image->imageData) + y * image->widthStep + x * 3;
}

} // namespace

TEST(RuviIpl, HeadersAlignRowsAndRefuseUnusableFormats) {
    struct Case {
        int channels, depth, order, align, width, height;
        int step, size; // 0: refused
    };
    // The step is the row's bytes rounded up to the alignment: 33 * 3 = 99 gives 100 for DWORD and
    // 104 for QWORD. In plane order a row holds one channel, so 3 * 2 = 6 bytes become 8, and the
    // size counts all planes: 8 * 2 rows * 3 = 48.
    const Case cases[] = {
        {3, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, IPL_ALIGN_DWORD, 33, 10, 100, 1000},
        {3, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, IPL_ALIGN_QWORD, 33, 10, 104, 1040},
        {1, IPL_DEPTH_32F, IPL_DATA_ORDER_PIXEL, IPL_ALIGN_DWORD, 5, 3, 20, 60},
        {3, IPL_DEPTH_16U, IPL_DATA_ORDER_PLANE, 2, 3, 2, 8, 48}, // an odd alignment counts as 4
        {0, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, 4, 3, 3, 0, 0},
        {5, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, 4, 3, 3, 0, 0},
        {1, 12, IPL_DATA_ORDER_PIXEL, 4, 3, 3, 0, 0},
        {1, IPL_DEPTH_8U, IPL_DATA_ORDER_PIXEL, 4, 0, 3, 0, 0},
        {4, IPL_DEPTH_32F, IPL_DATA_ORDER_PIXEL, 4, 60000, 60000, 0, 0}, // beyond 31 bits
    };
    for (const Case& c : cases) {
        Image image(iplCreateImageHeader(c.channels, 0, c.depth, "RGB", "BGR", c.order, IPL_ORIGIN_TL,
                                         c.align, c.width, c.height));
        SCOPED_TRACE(testing::Message() << c.channels << " " << c.depth << " " << c.width);
        ASSERT_EQ(image != nullptr, c.step != 0);
        if (!image)
            continue;
        EXPECT_EQ(image->widthStep, c.step);
        EXPECT_EQ(image->imageSize, c.size);
        // Creating a header allocates no pixels; that takes a separate iplAllocateImage or
        // iplAllocateImageFP call.
        EXPECT_EQ(image->imageData, nullptr);
    }
}

TEST(RuviIpl, FloatImagesAreFilledAndIntegerAllocationRefusesThem) {
    Image map = Gray(5, 3, 2.5f);
    // The length is given because the four letters fill the field and leave no room for a
    // terminating zero.
    EXPECT_EQ(std::string(map->colorModel, 4), "GRAY");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(IplFloatAt(map.get(), x, y), 2.5f);
    EXPECT_FALSE(iplAllocateImage(map.get(), 0, 0));
    Image bytes(iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "G", 0, 0, 4, 3, 3));
    EXPECT_FALSE(iplAllocateImageFP(bytes.get(), 0, 0.0f));
    EXPECT_TRUE(iplAllocateImage(bytes.get(), 1, 7));
    // Three one-byte pixels are padded to a step of 4, so index 4 + 2 is the last pixel of the
    // second row.
    EXPECT_EQ(bytes->imageData[bytes->widthStep + 2], 7);
    // Releases the pixels only. The header stays owned by the Image and is freed by its deleter,
    // which then meets a null imageData.
    iplDeallocate(bytes.get(), IPL_IMAGE_DATA);
    EXPECT_EQ(bytes->imageData, nullptr);
    // Nothing to compare here: the call only has to return when given a null image.
    iplDeallocate(nullptr, IPL_IMAGE_ALL);
}

TEST(RuviIpl, RemapTakesTheNearestSourcePixelAndLeavesOutsidePixelsAlone) {
    Image src = Rgb(4, 3), dst = Rgb(3, 2);
    // Each source pixel stores its own coordinates, so a remapped pixel tells which source pixel
    // it was taken from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(Pixel(src.get(), x, y),
                        std::array<unsigned char, 3>{uint8_t(x), uint8_t(y), 9}.data(), 3);
    // 0xEE cannot come from the source, whose bytes are at most 9, so it marks destination pixels
    // that the remap left alone.
    std::memset(dst->imageData, 0xEE, static_cast<size_t>(dst->imageSize));
    Image xMap = Gray(3, 2, 0), yMap = Gray(3, 2, 0);
    struct Case {
        int x, y;
        float sx, sy;
        int wantX, wantY; // -1: left out
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The six cases cover each pixel of the 3 x 2 destination once, so both maps are fully set.
    // Halves round up: 0.5 goes to 1 and -0.5 to 0, which is still inside, while -0.6 goes to -1
    // and is outside. A NaN coordinate leaves its pixel out too.
    const Case cases[] = {
        {0, 0, 1.49f, 0.5f, 1, 1}, {1, 0, 3.4f, 2.4f, 3, 2},
        {2, 0, 3.5f, 0.f, -1, -1}, // 3.5 rounds to 4: outside
        {0, 1, -0.5f, 0.f, 0, 0},  {1, 1, -0.6f, 1.f, -1, -1},
        {2, 1, nan, 1.f, -1, -1},
    };
    for (const Case& c : cases) {
        IplFloatAt(xMap.get(), c.x, c.y) = c.sx;
        IplFloatAt(yMap.get(), c.x, c.y) = c.sy;
    }
    ASSERT_EQ(iplRemap(src.get(), xMap.get(), yMap.get(), dst.get(), IPL_INTER_NN), IPL_StsOk);
    for (const Case& c : cases) {
        const unsigned char* p = Pixel(dst.get(), c.x, c.y);
        if (c.wantX < 0) {
            EXPECT_EQ(p[0], 0xEE) << c.x << "," << c.y;
            continue;
        }
        EXPECT_EQ(p[0], c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.wantY) << c.x << "," << c.y;
        EXPECT_EQ(p[2], 9);
    }
}

TEST(RuviIpl, RemapRefusesOtherImages) {
    // The small map is one column narrower than the destination, so it has no coordinates for the
    // last column.
    Image src = Rgb(4, 4), dst = Rgb(4, 4), xMap = Gray(4, 4, 0), yMap = Gray(4, 4, 0), small = Gray(3, 4, 0);
    Image gray8(iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "G", 0, IPL_ORIGIN_BL, 4, 4, 4));
    iplAllocateImage(gray8.get(), 0, 0);
    Image topDown(iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", 0, IPL_ORIGIN_TL, 4, 4, 4));
    iplAllocateImage(topDown.get(), 0, 0);
    Image unallocated(iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", 0, IPL_ORIGIN_BL, 4, 4, 4));
    // Each call changes one thing from a valid set of arguments. Wrong sizes, channels, missing
    // pixels, a null source or the source as its own destination are bad arguments; a top-down
    // source and cubic interpolation are reported as not supported instead.
    EXPECT_EQ(iplRemap(src.get(), small.get(), yMap.get(), dst.get(), IPL_INTER_NN), IPL_StsBadArg);
    EXPECT_EQ(iplRemap(gray8.get(), xMap.get(), yMap.get(), dst.get(), IPL_INTER_NN), IPL_StsBadArg);
    EXPECT_EQ(iplRemap(unallocated.get(), xMap.get(), yMap.get(), dst.get(), IPL_INTER_NN), IPL_StsBadArg);
    EXPECT_EQ(iplRemap(src.get(), xMap.get(), yMap.get(), src.get(), IPL_INTER_NN), IPL_StsBadArg);
    EXPECT_EQ(iplRemap(topDown.get(), xMap.get(), yMap.get(), dst.get(), IPL_INTER_NN), IPL_StsNotSupported);
    EXPECT_EQ(iplRemap(src.get(), xMap.get(), yMap.get(), dst.get(), IPL_INTER_CUBIC), IPL_StsNotSupported);
    EXPECT_EQ(iplRemap(nullptr, xMap.get(), yMap.get(), dst.get(), IPL_INTER_NN), IPL_StsBadArg);
}
