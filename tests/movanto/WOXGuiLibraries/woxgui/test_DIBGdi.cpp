// GUI bitmaps written into GDI bitmaps (fitted with a background) and read back from them.
#include "WOXDIB.h"
#include "WOXDIBLoaders.h"

#include <afxgdi.h>
#include <gtest/gtest.h>

namespace {

COLORREF At(const CWOX_DIBBase& dib, int x, int y) {
    return dib.GetPixel(POINT{x, y});
}

} // namespace

TEST(DIBGdi, WrittenBitmapsFitThePictureAndShowTheBackground) {
    CWOX_DIB wide;
    ASSERT_TRUE(wide.CreateBlank(200, 100, 24, 0));
    wide.Fill(RGB(0, 0, 255));
    struct Case {
        int width, height;
        int expectWidth, expectHeight;
        POINT picture, background;
    } cases[] = {
        {100, 100, 100, 100, {50, 40}, {50, 60}},   // drawn 100 x 50 at the top, red below
        {300, 100, 300, 100, {150, 50}, {250, 50}}, // drawn 200 x 100 at the left, red to the right
        {-1, -1, 200, 100, {199, 99}, {-1, -1}},    // the picture's own size, nothing to fill
    };
    for (const Case& c : cases) {
        CBitmap target;
        ASSERT_TRUE(wide.WriteToHBITMAP(&target, c.width, c.height, RGB(255, 0, 0))) << c.width;
        ASSERT_NE(HBITMAP(target), nullptr);
        CWOX_DIB back;
        ASSERT_TRUE(back.LoadFromHBITMAP(target)) << c.width;
        EXPECT_EQ(back.GetWidth(), c.expectWidth);
        EXPECT_EQ(back.GetAbsHeight(), c.expectHeight);
        EXPECT_EQ(At(back, c.picture.x, c.picture.y), RGB(0, 0, 255)) << c.width;
        if (c.background.x >= 0) {
            EXPECT_EQ(At(back, c.background.x, c.background.y), RGB(255, 0, 0)) << c.width;
        }
    }
    // Writing again replaces the target's bitmap.
    CBitmap target;
    ASSERT_TRUE(wide.WriteToHBITMAP(&target, 10, 10, 0));
    const HBITMAP first = target;
    ASSERT_TRUE(wide.WriteToHBITMAP(&target, 20, 20, 0));
    EXPECT_NE(HBITMAP(target), first);
    EXPECT_FALSE(CWOX_DIB().WriteToHBITMAP(&target, 10, 10, 0));
}

TEST(DIBGdi, GdiBitmapsLoadInTheirOwnFormat) {
    const uint8_t rows[4] = {0x80, 0, 0x01, 0}; // 8 x 2, one bit per pixel, rows of 2 bytes
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
    ASSERT_NE(mono, nullptr);
    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadFromHBITMAP(mono));
    EXPECT_EQ(dib.GetBitCount(), 1);
    EXPECT_EQ(dib.GetHeader()->bmiHeader.biClrUsed, 2u);
    ASSERT_TRUE(dib.ConvertDepth(24));
    EXPECT_EQ(At(dib, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(dib, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(At(dib, 7, 1), RGB(255, 255, 255));
    DeleteObject(mono);

    EXPECT_FALSE(dib.LoadFromHBITMAP(nullptr));
    EXPECT_EQ(dib.GetWidth(), 8); // the previous picture stays
    EXPECT_FALSE(dib.LoadFromResource(101));
}
