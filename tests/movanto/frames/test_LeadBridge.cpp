// Bitmaps in and out of the colour-effect library's picture handle: the colour bytes and, when
// asked, the alpha plane as the fourth byte, for bottom-up and top-down pictures.
#include "frames/LeadBridge.h"

#include "imaging/IplEffects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

BITMAPINFOHEADER Header(LONG w, LONG h, WORD bits) {
    BITMAPINFOHEADER hd{};
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = bits;
    hd.biCompression = BI_RGB;
    return hd;
}

} // namespace

TEST(LeadBridge, PicturesAndPlanesGoThroughTheHandleAndBack) {
    struct Case {
        LONG height;
        bool withAlpha;
        LONG planeHeight;
        int expectBits;
    } cases[] = {
        {5, false, 5, 24}, {5, true, 5, 32}, {-5, true, -5, 32}, {5, true, -5, 24}, {5, true, 4, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.withAlpha << " " << c.planeHeight);
        const BITMAPINFOHEADER h = Header(7, c.height, 24), a = Header(7, c.planeHeight, 8);
        std::vector<BYTE> bits(24 * 5), plane(8 * 5);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = BYTE(i * 3 + 1);
        for (size_t i = 0; i < plane.size(); ++i)
            plane[i] = BYTE(200 - i);
        LeadBitmapHandle* b = DibToLeadBitmap(&h, bits.data(), &a, plane.data(), c.withAlpha);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->bitsPerPixel, c.expectBits);
        EXPECT_EQ(b->bottomUp, c.height > 0 ? 1 : 0);
        if (c.expectBits == 32) {
            EXPECT_EQ(b->data[4 * 2 + 3], plane[2]) << "the plane's byte is the fourth";
            EXPECT_EQ(b->data[b->bytesPerRow + 0], bits[24]);
            ASSERT_EQ(LeadSolarize(b, 0), LEAD_SUCCESS); // colours inverted, the fourth byte kept
        } else {
            ASSERT_EQ(LeadMosaic(b, 1), LEAD_SUCCESS);
        }
        std::vector<BYTE> outBits(bits.size(), 0), outPlane = plane;
        LeadBitmapToDib(outBits.data(), &a, outPlane.data(), b);
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 21; ++i) {
                const BYTE in = bits[y * 24 + i];
                EXPECT_EQ(outBits[y * 24 + i], c.expectBits == 32 ? BYTE(in > 0 ? 255 - in : in) : in);
            }
        EXPECT_EQ(outPlane, plane);
    }
    const BITMAPINFOHEADER grey = Header(7, 5, 8);
    std::vector<BYTE> bits(8 * 5);
    EXPECT_EQ(DibToLeadBitmap(&grey, bits.data(), nullptr, nullptr, false), nullptr);
    EXPECT_EQ(DibToLeadBitmap(nullptr, bits.data(), nullptr, nullptr, false), nullptr);
    LeadBitmapToDib(bits.data(), nullptr, nullptr, nullptr); // null accepted
}
