// Icons taken out of image lists: the mask follows the list's transparent pixels (all black for
// a list without a mask), the icon draws scaled, and each icon is freed by DestroyIcon.
#include "test_ctl_support.h"
#include "test_gdi_support.h"

#include "win32/errors.h"

namespace {

// Builds a top-down bitmap whose first row is the first w entries of px. The caller owns it and
// must supply w * h pixels.
HBITMAP Strip(int w, int h, const std::vector<uint32_t>& px) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memcpy(bits, px.data(), px.size() * 4);
    return b;
}

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, M = 0xFF00FF, B = 0x0000FF;

TEST(ImageListIconTest, MaskedAndUnmaskedListsGiveIconsThatDrawTheImage) {
    struct Case {
        const char* name;
        UINT flags;
        uint32_t cornerAfterDraw; // the magenta pixel of image 1 over a blue canvas
    };
    // With a mask the magenta pixel is transparent and the blue canvas shows; without one it is
    // drawn as magenta.
    const Case cases[] = {{"masked 24-bit list", ILC_COLOR24 | ILC_MASK, B},
                          {"24-bit list without mask: black mask, every pixel shows", ILC_COLOR24, M}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HIMAGELIST il = ImageList_Create(2, 2, c.flags, 2, 2);
        ASSERT_NE(il, nullptr);
        // Image 1 is the right half, with rows G M and G G, so its magenta pixel is at the top
        // right.
        HBITMAP strip = Strip(4, 2, {R, R, G, M, R, R, G, G});
        // The same call serves both lists. In the list without a mask the key colour has no effect
        // and the pixel stays magenta.
        ASSERT_EQ(ImageList_AddMasked(il, strip, RGB(255, 0, 255)), 0);
        HICON icon = ImageList_GetIcon(il, 1, ILD_NORMAL);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectA(info.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted here;
        // the icon does not need them to draw.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        // Drawn at twice the size: each pixel becomes a 2 x 2 block.
        gditest::Canvas canvas(4, 4, RGB(0, 0, 255));
        // The DC's colours do not colour the mask.
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        // These are the reverse of a DC's default black text on white. Blits from a monochrome
        // bitmap take their colours from the DC, so a mask drawn that way would come out inverted.
        SetBkColor(canvas.dc, RGB(0, 0, 0));
        ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 4, 4, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(canvas.at(0, 0), G);
        EXPECT_EQ(canvas.at(1, 1), G);
        EXPECT_EQ(canvas.at(3, 3), G);
        // Source pixel (1, 0) fills x 2 to 3 and y 0 to 1 at double size; this check and the next
        // take opposite corners of that block.
        EXPECT_EQ(canvas.at(2, 0), c.cornerAfterDraw);
        EXPECT_EQ(canvas.at(3, 1), c.cornerAfterDraw);
        EXPECT_TRUE(DestroyIcon(icon));
        // The first call freed the icon, so a second one on the same handle must fail.
        EXPECT_FALSE(DestroyIcon(icon));
        DeleteObject(strip);
        ImageList_Destroy(il);
    }
}

TEST(ImageListIconTest, IndexOutsideTheListOrABadListGivesNoIcon) {
    HIMAGELIST il = ImageList_Create(2, 2, ILC_COLOR24 | ILC_MASK, 1, 1);
    ASSERT_NE(il, nullptr);
    // The list has room for one image but holds none, so even index 0 is out of range.
    EXPECT_EQ(ImageList_GetIcon(il, 0, ILD_NORMAL), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ImageList_GetIcon(il, -1, ILD_NORMAL), nullptr);
    ImageList_Destroy(il);
    // Tries the handle of a list that has been destroyed; the next line tries a null one.
    EXPECT_EQ(ImageList_GetIcon(il, 0, ILD_NORMAL), nullptr);
    EXPECT_EQ(ImageList_GetIcon(nullptr, 0, ILD_NORMAL), nullptr);
}

TEST(ImageListIconTest, AlphaListsKeepTheirAlphaInTheIcon) {
    HIMAGELIST il = ImageList_Create(1, 1, ILC_COLOR32, 1, 1);
    ASSERT_NE(il, nullptr);
    // The alpha is straight, meaning the red is stored at full strength: 255 * 128 / 255 over
    // black gives 128.
    HBITMAP strip = Strip(1, 1, {0x80FF0000u}); // red at alpha 128
    ASSERT_EQ(ImageList_Add(il, strip, nullptr), 0);
    HICON icon = ImageList_GetIcon(il, 0, ILD_NORMAL);
    ASSERT_NE(icon, nullptr);
    gditest::Canvas canvas(1, 1, RGB(0, 0, 0));
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 1, 1, 0, nullptr, DI_NORMAL));
    const uint32_t p = canvas.at(0, 0);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
    // Green and blue must be exactly 0, as neither the image nor the canvas has any.
    EXPECT_EQ(p & 0xFFFF, 0u);
    DestroyIcon(icon);
    DeleteObject(strip);
    ImageList_Destroy(il);
}

} // namespace
