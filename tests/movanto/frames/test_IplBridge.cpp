// Packed bitmaps as image-library images: shared planes, the combined picture and alpha
// temporary split back on release, regions counted from the bottom, and empty planes.
#include "FramesTestSupport.h"
#include "frames/IplBridge.h"
#include "frames/bm_lpbi.h"
#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Takes packed bitmaps into IplImage form and back, checking bytes, regions and refusals on the
// way. Each Picture owns one allocation holding header and bits, filled with a single byte value
// and freed at scope end with the same 12 it was allocated with. A test translates it, reads or
// edits the image, then hands ReleaseIplImage the same headers and the temporary it got from the
// translation. The last test needs no image, only plane descriptors over byte arrays.
struct Picture {
    BITMAPINFOHEADER* header;
    Picture(LONG w, LONG h, WORD bits, BYTE fill) : header(AllocDIB(w, h, bits, 12)) {
        std::memset(GetDIBBits(header), fill, GetDIBImageSize(header));
    }
    ~Picture() { FreeDIB(header, 12); }
    BYTE* bits() const { return GetDIBBits(header); }
};

TEST(IplBridgeTest, PlanesShareTheCallersBits) {
    // Taken outside the inner block so that the comparison at the end runs after the plane's
    // destructor has freed its bitmap.
    framestest::AllocationSnapshot before;
    {
        Picture plane(6, 4, 8, 77);
        BITMAPINFOHEADER* temporary = nullptr;
        IplImage* image = TranslateWholeBitmap(plane.header, plane.bits(), nullptr, nullptr, &temporary);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(temporary, nullptr);
        // Equal pointers show that the pixels were not copied, so the plane must outlive the
        // image.
        EXPECT_EQ(image->imageData, reinterpret_cast<char*>(plane.bits()));
        EXPECT_EQ(image->nChannels, 1);
        EXPECT_EQ(image->roi, nullptr);
        ReleaseIplImage(image, plane.header, plane.bits(), nullptr, nullptr, temporary);
        EXPECT_EQ(plane.bits()[0], 77);
        EXPECT_EQ(TranslateWholeBitmap(plane.header, plane.bits(), nullptr, nullptr, nullptr), nullptr)
            << "a plane needs the temporary";
    }
    EXPECT_TRUE(before.Unchanged());
}

TEST(IplBridgeTest, PicturesWithoutAlphaSayNoAlphaChannelAndRegionsCountFromTheBottom) {
    Picture picture(5, 4, 32, 1);
    BITMAPINFOHEADER* temporary = nullptr;
    // The rectangle is 4 - 1 = 3 wide and 3 - 1 = 2 high. Counted from the bottom its offset is 4
    // - 3 = 1, the same number as its top.
    IplImage* image =
        TranslateBitmapToIplImage(picture.header, nullptr, nullptr, nullptr, RECT{1, 1, 4, 3}, &temporary);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(temporary, nullptr);
    EXPECT_EQ(image->alphaChannel, 0);
    EXPECT_EQ(image->nChannels, 4);
    ASSERT_NE(image->roi, nullptr);
    EXPECT_EQ(image->roi->xOffset, 1);
    EXPECT_EQ(image->roi->yOffset, 1);
    EXPECT_EQ(image->roi->width, 3);
    EXPECT_EQ(image->roi->height, 2);
    ReleaseIplImage(image, nullptr, nullptr, nullptr, nullptr, temporary);
}

TEST(IplBridgeTest, AlphaIsCombinedAndSplitBack) {
    Picture picture(3, 2, 24, 10), alpha(3, 2, 8, 200);
    BITMAPINFOHEADER* temporary = nullptr;
    IplImage* image = TranslateWholeBitmap(picture.header, nullptr, alpha.header, nullptr, &temporary);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(image->nChannels, 4);
    EXPECT_EQ(image->alphaChannel, 0);
    // The cast is needed because 200 reads as a negative number where char is signed.
    EXPECT_EQ(static_cast<uint8_t>(image->imageData[3]), 200);
    // What the library writes comes back into both.
    image->imageData[0] = 55;
    image->imageData[3] = 66;
    ReleaseIplImage(image, picture.header, nullptr, alpha.header, nullptr, temporary);
    EXPECT_EQ(picture.bits()[0], 55);
    EXPECT_EQ(alpha.bits()[0], 66);
    Picture other(4, 2, 8, 0);
    // A plane 4 wide does not fit a picture 3 wide. The earlier translation had set the temporary,
    // so the refusal has to leave it null.
    EXPECT_EQ(TranslateWholeBitmap(picture.header, nullptr, other.header, nullptr, &temporary), nullptr);
    EXPECT_EQ(temporary, nullptr);
}

TEST(IplBridgeTest, RefusedPictures) {
    Picture picture(3, 2, 24, 0);
    BITMAPINFOHEADER* temporary = nullptr;
    EXPECT_EQ(TranslateWholeBitmap(nullptr, nullptr, nullptr, nullptr, &temporary), nullptr);
    picture.header->biHeight = -2;
    EXPECT_EQ(TranslateWholeBitmap(picture.header, nullptr, nullptr, nullptr, &temporary), nullptr);
    picture.header->biHeight = 2;
    // Depths 8, 24 and 32 are accepted in the tests above; 16 is not.
    Picture sixteen(3, 2, 16, 0);
    EXPECT_EQ(TranslateWholeBitmap(sixteen.header, nullptr, nullptr, nullptr, &temporary), nullptr);
}

TEST(IplBridgeTest, EmptyPlanes) {
    // The single set byte, index 11, is column 3 of row 2 at a stride of 4. A width of 3 makes it
    // padding, and a height of 0 leaves no rows to look at.
    const BYTE zeros[12] = {}, one[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(IsPlaneEmpty(TPlaneDescriptor{zeros, 4, 3, 4}));
    EXPECT_FALSE(IsPlaneEmpty(TPlaneDescriptor{one, 4, 3, 4}));
    EXPECT_TRUE(IsPlaneEmpty(TPlaneDescriptor{one, 3, 3, 4})) << "the padding byte is not part of the rows";
    EXPECT_TRUE(IsPlaneEmpty(TPlaneDescriptor{one, 4, 0, 4}));
}

} // namespace
