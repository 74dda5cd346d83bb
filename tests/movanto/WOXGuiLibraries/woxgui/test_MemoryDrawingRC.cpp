// Control surfaces: the bitmap made on first use, the drawing bracket, transparency and the
// visibility mask, the blit modes, and bitmaps drawn onto a surface.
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
    EXPECT_FALSE(none.IsTransparent());
    EXPECT_TRUE(none.IsBuffered());
    EXPECT_EQ(none.GetSurfaceSize(), CSize(0, 0));
    CWOXControlRC negative(-3, 5);
    EXPECT_EQ(negative.GetDC(), nullptr);

    CWOXControlRC rc(8, 4);
    EXPECT_FALSE(rc.HasSurface());
    CDC* dc = rc.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(rc.GetDC(), dc);
    EXPECT_FALSE(rc.IsTransparent());
    rc.SetTransparent(true);
    EXPECT_TRUE(rc.IsTransparent());
    EXPECT_EQ(rc.GetSurfaceFlags(), WOXRC_SURFACE_TRANSPARENT);

    // The same size keeps the bitmap; a new one gives a bitmap of the new size.
    uint8_t* bits = rc.GetBits();
    rc.SurfaceSize = CSize(8, 4);
    EXPECT_EQ(rc.GetBits(), bits);
    rc.SetSurfaceSize(5, 6);
    EXPECT_EQ(rc.GetBits(), nullptr);
    ASSERT_EQ(rc.GetDC(), dc); // the memory DC stays
    BITMAP made{};
    ASSERT_TRUE(GetObject(GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP), sizeof(made), &made));
    EXPECT_EQ(made.bmWidth, 5);
    EXPECT_EQ(made.bmHeight, 6);
    EXPECT_EQ(made.bmBitsPixel, 32);
    // A zero size keeps the last memory DC and bitmap in use.
    rc.SetSurfaceSize(0, 0);
    EXPECT_FALSE(rc.HasSurface());
    EXPECT_EQ(rc.GetDC(), dc);
}

TEST(MemoryDrawingRC, DirectDrawingUsesTheAttachedDC) {
    CWOXControlRC target(6, 6);
    ASSERT_NE(target.GetDC(), nullptr);
    CWOXControlRC rc(4, 4);
    rc.SurfaceFlags = WOXRC_SURFACE_DIRECT;
    EXPECT_FALSE(rc.IsBuffered());
    rc.AttachDC(target.GetDC());
    EXPECT_EQ(rc.GetDC(), target.GetDC());
    EXPECT_FALSE(rc.BlitSimple(target.GetDC(), {0, 0, 4, 4}, WOXRC_BLIT_PAINT));
    rc.DetachDC();
    EXPECT_EQ(rc.GetDC(), nullptr);
}

// One drawing bracket on a transparent surface with an opaque pixel at (2, 3).
void DrawOnePixel(CWOXControlRC& rc) {
    rc.AttachDC(nullptr);
    CDC* dc = rc.GetDC();
    ASSERT_NE(dc, nullptr);
    rc.ClearSurface();
    SetPixel(dc->GetSafeHdc(), 2, 3, RGB(10, 20, 30)); // GDI leaves alpha 0
    GdiFlush();
    rc.GetBits()[(3 * rc.GetWidth() + 2) * 4 + 3] = 0xFF;
    rc.DetachDC();
}

TEST(MemoryDrawingRC, TransparentSurfaceKeepsTheMaskOfWhatWasDrawn) {
    CWOXControlRC rc(8, 6);
    DrawOnePixel(rc);
    ASSERT_TRUE(rc.IsTransparent());
    CWOXControlRC::Mask mask = rc.GetVisibilityMask();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(rc.IsPointVisible(2, 3));
    EXPECT_FALSE(rc.IsPointVisible(0, 0));
    EXPECT_FALSE(rc.IsPointVisible(-1, 3));

    // Built once per size: a second drawing does not rebuild it.
    rc.AttachDC(nullptr);
    rc.ClearSurface();
    rc.DetachDC();
    EXPECT_TRUE(rc.IsPointVisible(2, 3));

    // After a resize and before the next drawing every point counts as visible.
    rc.SetSurfaceSize(10, 6);
    EXPECT_TRUE(mask->IsEmpty());
    EXPECT_TRUE(rc.IsPointVisible(0, 0));
    DrawOnePixel(rc);
    EXPECT_FALSE(rc.IsPointVisible(0, 0));
    EXPECT_TRUE(rc.IsPointVisible(2, 3));
}

TEST(MemoryDrawingRC, OpaqueSurfaceNeverBuildsAMask) {
    CWOXControlRC rc(4, 4);
    rc.AttachDC(nullptr);
    ASSERT_NE(rc.GetDC(), nullptr);
    rc.DetachDC();
    EXPECT_FALSE(rc.GetVisibilityMask());
    EXPECT_TRUE(rc.IsPointVisible(0, 0));
    EXPECT_TRUE(rc.IsPointVisible(3, 3));
}

TEST(MemoryDrawingRC, BitmapIsUnselectedBetweenBracketsAndAfterBlits) {
    CWOXControlRC rc(4, 4), target(4, 4);
    ASSERT_NE(target.GetDC(), nullptr);
    rc.AttachDC(target.GetDC());
    CDC* dc = rc.GetDC();
    ASSERT_NE(dc, nullptr);
    rc.DetachDC();
    HGDIOBJ selected = GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP);
    rc.AttachDC(target.GetDC());
    EXPECT_NE(GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP), selected);
    EXPECT_TRUE(rc.BlitSimple(target.GetDC(), {0, 0, 4, 4}, WOXRC_BLIT_PAINT));
    EXPECT_EQ(GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP), selected);
    ASSERT_EQ(rc.GetDC(), dc); // selects it again
    EXPECT_NE(GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP), selected);
}

TEST(MemoryDrawingRC, BlitModesCopyBlendOrSkip) {
    struct Case {
        int32_t mode;
        uint8_t alpha;
        RECT dest;
        bool result;
        uint32_t inside;  // pixel at (dest.left + 1, dest.top + 1)
        uint32_t outside; // pixel at (0, 0)
    } cases[] = {
        {WOXRC_BLIT_COPY, 255, {2, 2, 6, 6}, true, 0x204060, 0x000000},
        {7, 255, {2, 2, 6, 6}, true, 0x204060, 0x000000},                // unknown modes copy
        {WOXRC_BLIT_ALPHA, 255, {0, 0, 8, 8}, true, 0x204060, 0x204060}, // stretched to 8 x 8
        {WOXRC_BLIT_NONE, 255, {0, 0, 4, 4}, false, 0x000000, 0x000000},
        {WOXRC_BLIT_COPY, 255, {3, 3, 3, 9}, false, 0x000000, 0x000000}, // empty destination
        {WOXRC_BLIT_ALPHA, 128, {0, 0, 4, 4}, true, 0x102030, 0x102030}, // half of 0x204060 over black
        {WOXRC_BLIT_PAINT, 0, {1, 1, 5, 5}, true, 0x204060, 0x000000},   // paint handlers copy
    };
    for (const Case& c : cases) {
        CWOXControlRC source(4, 4), target(10, 10);
        FillRC(source, 0xFF204060);
        FillRC(target, 0xFF000000);
        BlitParameters params;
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

TEST(MemoryDrawingRC, BitmapsDrawOntoTheSurfaceAndSetItsTransparency) {
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    // Left half red, right half blue, 4 x 2.
    CWOX_DIB picture = drawtest::MakePicture(4, 2, [&](int x, int) { return x < 2 ? red : blue; });
    picture.DrawOnTarget(nullptr, 0, 0); // nothing to draw on: nothing happens

    CWOXControlRC rc(8, 8);
    FillRC(rc, 0xFF000000);
    rc.SetTransparent(true);
    picture.DrawOnTarget(&rc, 1, 1);
    EXPECT_FALSE(rc.IsTransparent()); // the picture is not premultiplied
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

    // A premultiplied picture makes the surface transparent.
    CWOX_DIB glass;
    ASSERT_TRUE(glass.CreateBlank(2, 2, 32, 0));
    ASSERT_TRUE(glass.PremultiplyAlpha());
    glass.DrawOnTarget(&rc, 0, 0);
    EXPECT_TRUE(rc.IsTransparent());
}

} // namespace
