// Control render contexts: the surface made on first use, the per-pixel-alpha mark, the blit
// modes, and bitmaps drawn onto a render context.
#include "WOXBlitPaintInfo.h"
#include "WOXMemoryRC.h"
#include "test_DrawSurface.h"
#include "test_MemoryDrawingControl.h"

#include <gtest/gtest.h>

namespace {

using memtest::RgbAt;

void FillRC(CWOXControlRC& rc, uint32_t bgra) {
    ASSERT_NE(rc.GetDC(), nullptr);
    GdiFlush();
    auto* pixels = reinterpret_cast<uint32_t*>(rc.GetBits());
    for (int i = 0; i < rc.GetWidth() * rc.GetHeight(); ++i)
        pixels[i] = bgra;
}

TEST(MemoryDrawingRC, SurfaceIsMadeOnFirstUseAndOnlyWithASize) {
    CWOXControlRC none;
    EXPECT_EQ(none.GetDC(), nullptr);
    EXPECT_TRUE(none.HasPerPixelAlpha()); // no surface yet
    CWOXControlRC negative(-3, 5);
    EXPECT_EQ(negative.GetDC(), nullptr);

    CWOXControlRC rc(8, 4);
    EXPECT_FALSE(rc.HasSurface());
    CDC* dc = rc.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(rc.GetDC(), dc);
    EXPECT_FALSE(rc.HasPerPixelAlpha());
    rc.SetPerPixelAlpha(true);
    EXPECT_TRUE(rc.HasPerPixelAlpha());
    rc.SetSize(0, 0);
    EXPECT_FALSE(rc.HasSurface());
    EXPECT_EQ(rc.GetDC(), nullptr);
}

TEST(MemoryDrawingRC, BlitModesCopyBlendOrSkip) {
    struct Case {
        int32_t mode;
        uint8_t alpha;
        RECT dest;
        BOOL result;
        uint32_t inside;  // pixel at (dest.left + 1, dest.top + 1)
        uint32_t outside; // pixel at (0, 0)
    } cases[] = {
        {WOXRC_BLIT_COPY, 255, {2, 2, 6, 6}, TRUE, 0x204060, 0x000000},
        {7, 255, {2, 2, 6, 6}, TRUE, 0x204060, 0x000000},                // unknown modes copy
        {WOXRC_BLIT_ALPHA, 255, {0, 0, 8, 8}, TRUE, 0x204060, 0x204060}, // stretched to 8 x 8
        {WOXRC_BLIT_NONE, 255, {0, 0, 4, 4}, FALSE, 0x000000, 0x000000},
        {WOXRC_BLIT_COPY, 255, {3, 3, 3, 9}, FALSE, 0x000000, 0x000000}, // empty destination
    };
    for (const Case& c : cases) {
        CWOXControlRC source(4, 4), target(10, 10);
        FillRC(source, 0xFF204060);
        FillRC(target, 0xFF000000);
        WOXControlRCBlitParams params;
        params.mode = c.mode;
        params.alpha = c.alpha;
        EXPECT_EQ(source.Blit(target.GetDC(), c.dest, params), c.result) << c.mode;
        EXPECT_EQ(RgbAt(target, c.dest.left + 1, c.dest.top + 1), c.inside) << c.mode;
        EXPECT_EQ(RgbAt(target, 0, 0), c.outside) << c.mode;
    }
    CWOXControlRC source(4, 4), empty(4, 4);
    FillRC(source, 0xFF204060);
    EXPECT_FALSE(source.Blit(nullptr, {0, 0, 4, 4}, {}));
    CWOXControlRC target(4, 4);
    EXPECT_FALSE(empty.Blit(target.GetDC(), {0, 0, 4, 4}, {})); // no surface to copy
}

TEST(MemoryDrawingRC, BitmapsDrawOntoTheTargetAndMarkItsAlpha) {
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    // Left half red, right half blue, 4 x 2.
    CWOX_DIB picture = drawtest::MakePicture(4, 2, [&](int x, int) { return x < 2 ? red : blue; });
    picture.DrawOnTarget(nullptr, 0, 0); // nothing to draw on: nothing happens

    CWOXControlRC rc(8, 8);
    FillRC(rc, 0xFF000000);
    rc.SetPerPixelAlpha(true);
    picture.DrawOnTarget(&rc, 1, 1);
    EXPECT_FALSE(rc.HasPerPixelAlpha()); // the picture is not premultiplied
    EXPECT_EQ(RgbAt(rc, 1, 1), 0xC80000u);
    EXPECT_EQ(RgbAt(rc, 4, 2), 0x0000C8u);
    EXPECT_EQ(RgbAt(rc, 5, 1), 0x000000u);

    FillRC(rc, 0xFF000000);
    picture.DrawPartOnTarget(&rc, 0, 0, 2, 2, 2, 0); // the blue half
    EXPECT_EQ(RgbAt(rc, 0, 0), 0x0000C8u);
    EXPECT_EQ(RgbAt(rc, 2, 0), 0x000000u);

    FillRC(rc, 0xFF000000);
    picture.DrawStretchedOnTarget(&rc, 0, 0, 8, 4, 0, 0, 4, 2);
    EXPECT_EQ(RgbAt(rc, 1, 3), 0xC80000u);
    EXPECT_EQ(RgbAt(rc, 7, 0), 0x0000C8u);

    FillRC(rc, 0xFF000000);
    WOXBitmapPaintInfo stretch = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    picture.DrawOperationOnTarget(&rc, {0, 0, 8, 8}, stretch);
    EXPECT_EQ(RgbAt(rc, 0, 7), 0xC80000u);
    EXPECT_EQ(RgbAt(rc, 7, 7), 0x0000C8u);

    // A premultiplied picture sets the mark.
    CWOX_DIB glass;
    ASSERT_TRUE(glass.CreateBlank(2, 2, 32, 0));
    ASSERT_TRUE(glass.PremultiplyAlpha());
    glass.DrawOnTarget(&rc, 0, 0);
    EXPECT_TRUE(rc.HasPerPixelAlpha());
}

} // namespace
