/*
 * Builds small image lists from bitmaps with known pixels, draws the images on a coloured canvas
 * and reads the pixels back. The cases cover transparency by mask colour, by mask bitmap and by
 * alpha, the index changes after a removal, and the refusal of bad sizes, bitmaps and handles. A
 * canvas colour that shows through marks a transparent pixel, so the background is part of what is
 * tested.
 */
#include "test_ctl_support.h"
#include "test_gdi_support.h"

#include "win32/errors.h"

namespace {

// A 32-bit bitmap from rows of 0xAARRGGBB pixels.
HBITMAP MakeBitmap(int w, int h, const std::vector<uint32_t>& px) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the rows run from top to bottom, in the order px lists them.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels have no padding, so one copy fills the bitmap. The caller must pass w
    // * h pixels, since the length comes from px alone, and must delete the bitmap.
    std::memcpy(bits, px.data(), px.size() * 4);
    return b;
}

// Red is in the high byte, as in the bitmap and in Canvas::at. The RGB macro puts red in the low
// byte, so the two forms cannot be mixed.
constexpr uint32_t R = 0xFF0000, G = 0x00FF00, M = 0xFF00FF, W = 0xFFFFFF;

TEST(ImageListTest, StripsAreSlicedAndMaskColourIsTransparent) {
    HIMAGELIST il = ImageList_Create(2, 2, ILC_COLOR24 | ILC_MASK, 2, 2);
    ASSERT_NE(il, nullptr);
    // Cut into 2 x 2 images: the first has rows R M and M R, the second G G and G M.
    HBITMAP strip = MakeBitmap(4, 2, {R, M, G, G, M, R, G, M});
    EXPECT_EQ(ImageList_AddMasked(il, strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    gditest::Canvas c(4, 2, RGB(0, 0, 255));
    ASSERT_TRUE(ImageList_Draw(il, 0, c.dc, 0, 0, ILD_TRANSPARENT));
    ASSERT_TRUE(ImageList_Draw(il, 1, c.dc, 2, 0, ILD_NORMAL)); // no background colour: still transparent
    EXPECT_EQ(c.at(0, 0), R);
    EXPECT_EQ(c.at(1, 0), 0x0000FFu);
    EXPECT_EQ(c.at(0, 1), 0x0000FFu);
    EXPECT_EQ(c.at(1, 1), R);
    EXPECT_EQ(c.at(2, 0), G);
    EXPECT_EQ(c.at(3, 1), 0x0000FFu);
    // With a background colour the masked pixels take it.
    ImageList_SetBkColor(il, RGB(0, 255, 0));
    ImageList_Draw(il, 0, c.dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(c.at(1, 0), G);
    // The second image moves down to index 0, so drawing index 1 fails below.
    EXPECT_TRUE(ImageList_Remove(il, 0));
    EXPECT_EQ(ImageList_GetImageCount(il), 1);
    EXPECT_FALSE(ImageList_Draw(il, 1, c.dc, 0, 0, ILD_NORMAL));
    // An index of -1 removes whatever is left in the list.
    EXPECT_TRUE(ImageList_Remove(il, -1));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    DeleteObject(strip);
    EXPECT_TRUE(ImageList_Destroy(il));
}

// Drawing keeps each image ready for the way it was drawn: a replaced or removed image, or
// another way of drawing, must never show what was kept.
TEST(ImageListTest, ImagesDrawAsTheyAreNowAfterReplaceRemoveAndAnotherStyle) {
    HIMAGELIST il = ImageList_Create(2, 1, ILC_COLOR24 | ILC_MASK, 2, 2);
    HBITMAP strip = MakeBitmap(4, 1, {R, M, G, G});
    HBITMAP other = MakeBitmap(2, 1, {W, G});
    ASSERT_EQ(ImageList_AddMasked(il, strip, RGB(255, 0, 255)), 0);
    gditest::Canvas c(2, 1, RGB(0, 0, 255));
    // Repaints the canvas blue before each draw, so a pixel left over from the previous one cannot
    // pass for a result.
    auto drawn = [&](int index, UINT style) {
        c.fillAll(RGB(0, 0, 255));
        EXPECT_TRUE(ImageList_Draw(il, index, c.dc, 0, 0, style));
        return std::vector<uint32_t>{c.at(0, 0), c.at(1, 0)};
    };
    EXPECT_EQ(drawn(0, ILD_TRANSPARENT), (std::vector<uint32_t>{R, 0x0000FFu}));
    // The mask draws opaque pixels black and transparent ones white. The normal draw after it must
    // not show this picture.
    EXPECT_EQ(drawn(0, ILD_MASK), (std::vector<uint32_t>{0u, W}));
    EXPECT_EQ(drawn(0, ILD_TRANSPARENT), (std::vector<uint32_t>{R, 0x0000FFu}));
    // Without a mask the new image is opaque throughout, so the transparent second pixel of the
    // old one has to go as well.
    ASSERT_TRUE(ImageList_Replace(il, 0, other, nullptr));
    EXPECT_EQ(drawn(0, ILD_TRANSPARENT), (std::vector<uint32_t>{W, G}));
    ASSERT_TRUE(ImageList_Remove(il, 0));
    EXPECT_EQ(drawn(0, ILD_TRANSPARENT), (std::vector<uint32_t>{G, G}));
    // One image is left at this point, so the strip's first image gets index 1, the index a
    // different image had earlier.
    ASSERT_EQ(ImageList_AddMasked(il, strip, RGB(255, 0, 255)), 1);
    EXPECT_EQ(drawn(1, ILD_TRANSPARENT), (std::vector<uint32_t>{R, 0x0000FFu}));
    ImageList_SetBkColor(il, RGB(255, 255, 255));
    EXPECT_EQ(drawn(1, ILD_NORMAL), (std::vector<uint32_t>{R, W}));
    DeleteObject(strip);
    DeleteObject(other);
    ImageList_Destroy(il);
}

TEST(ImageListTest, SeparateMaskBitmapAndAlphaImages) {
    HIMAGELIST il = ImageList_Create(2, 1, ILC_COLOR24 | ILC_MASK, 1, 1);
    HBITMAP img = MakeBitmap(2, 1, {R, G});
    // Black in the mask means opaque and white transparent, so the green pixel is not drawn and
    // the black canvas shows.
    HBITMAP mask = MakeBitmap(2, 1, {0, W});
    EXPECT_EQ(ImageList_Add(il, img, mask), 0);
    gditest::Canvas c(2, 1, RGB(0, 0, 0));
    ImageList_Draw(il, 0, c.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.at(0, 0), R);
    EXPECT_EQ(c.at(1, 0), 0u);
    ImageList_Destroy(il);

    HIMAGELIST al = ImageList_Create(1, 1, ILC_COLOR32, 1, 1);
    HBITMAP half = MakeBitmap(1, 1, {0x80FFFFFFu}); // white at half alpha, straight
    EXPECT_EQ(ImageList_Add(al, half, nullptr), 0);
    gditest::Canvas d(1, 1, RGB(0, 0, 0));
    ImageList_Draw(al, 0, d.dc, 0, 0, ILD_NORMAL);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the margin of 2 allows for
    // rounding.
    EXPECT_NEAR(static_cast<int>(d.at(0, 0) & 0xFF), 128, 2);
    ImageList_Destroy(al);
    for (HBITMAP b : {img, mask, half})
        DeleteObject(b);
}

TEST(ImageListTest, BadInput) {
    // Clears the thread's last error so that the code checked below must come from the failed
    // call.
    SetLastError(0);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ImageList_Create(16, -1, ILC_COLOR32, 1, 1), nullptr);
    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
    // Two pixels wide where the list needs four, so not even one image can be cut from it.
    HBITMAP narrow = MakeBitmap(2, 4, std::vector<uint32_t>(8, R));
    EXPECT_EQ(ImageList_Add(il, narrow, nullptr), -1);
    EXPECT_EQ(ImageList_Add(il, nullptr, nullptr), -1);
    EXPECT_FALSE(ImageList_Replace(il, 0, narrow, nullptr));
    EXPECT_TRUE(ImageList_Destroy(il));
    // A destroyed handle is recognised and refused, and the count for it is 0.
    EXPECT_FALSE(ImageList_Destroy(il)); // already gone
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    DeleteObject(narrow);
}

} // namespace
