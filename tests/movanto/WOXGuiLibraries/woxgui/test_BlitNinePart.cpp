#include "WOXNinePart.h"

#include "WOXDrawDIB.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

using drawtest::Surface;

namespace {

constexpr COLORREF kBack = RGB(50, 50, 50);
constexpr COLORREF kMarker = RGB(255, 255, 255);
constexpr COLORREF kTL = RGB(200, 0, 0), kTR = RGB(0, 200, 0), kBL = RGB(0, 0, 200), kBR = RGB(200, 200, 0);
constexpr COLORREF kTop = RGB(10, 100, 10), kBottom = RGB(10, 10, 100), kLeft = RGB(100, 10, 10);
constexpr COLORREF kRight = RGB(100, 100, 10), kCentre = RGB(0, 150, 150);

// 30 x 30 with 10-pixel borders: a solid colour per part and a marker in each outer corner pixel.
CWOX_DIB FramePicture() {
    return drawtest::MakePicture(30, 30, [](int x, int y) {
        if ((x == 0 || x == 29) && (y == 0 || y == 29))
            return kMarker;
        const int col = x < 10 ? 0 : x < 20 ? 1 : 2;
        const int row = y < 10 ? 0 : y < 20 ? 1 : 2;
        const COLORREF parts[3][3] = {{kTL, kTop, kTR}, {kLeft, kCentre, kRight}, {kBL, kBottom, kBR}};
        return parts[row][col];
    });
}

// The colour of every part of a 100 x 60 frame: sampled at the part's corners and middle.
void ExpectPart(const Surface& s, const RECT& r, COLORREF colour, const char* part) {
    SCOPED_TRACE(part);
    const POINT points[] = {{r.left, r.top},
                            {r.right - 1, r.top},
                            {r.left, r.bottom - 1},
                            {r.right - 1, r.bottom - 1},
                            {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
    for (const POINT& p : points)
        EXPECT_EQ(s.At(p.x, p.y), colour) << p.x << "," << p.y;
}

} // namespace

TEST(BlitNinePart, StretchedFrameKeepsCornersAndStretchesEdgesAndCentre) {
    CWOX_DIB picture = FramePicture();
    Surface s(100, 60, kBack);
    ASSERT_TRUE(picture.DrawWithMargins(s.dc(), RECT{0, 0, 100, 60}, RECT{0, 0, 0, 0}, RECT{10, 10, 10, 10},
                                        WOXDIB_IMG_STRETCH, nullptr, nullptr, WOX_CENTER_FROM_PICTURE));
    EXPECT_EQ(s.At(0, 0), kMarker);
    EXPECT_EQ(s.At(99, 0), kMarker);
    EXPECT_EQ(s.At(0, 59), kMarker);
    EXPECT_EQ(s.At(99, 59), kMarker);
    ExpectPart(s, RECT{1, 1, 10, 10}, kTL, "top-left");
    ExpectPart(s, RECT{90, 1, 99, 10}, kTR, "top-right");
    ExpectPart(s, RECT{1, 50, 10, 59}, kBL, "bottom-left");
    ExpectPart(s, RECT{90, 50, 99, 59}, kBR, "bottom-right");
    ExpectPart(s, RECT{10, 0, 90, 10}, kTop, "top");
    ExpectPart(s, RECT{10, 50, 90, 60}, kBottom, "bottom");
    ExpectPart(s, RECT{0, 10, 10, 50}, kLeft, "left");
    ExpectPart(s, RECT{90, 10, 100, 50}, kRight, "right");
    ExpectPart(s, RECT{10, 10, 90, 50}, kCentre, "centre");
}

struct ModeCase {
    const char* name;
    int centreMode;
    RECT sides; // left, top, right, bottom modes
    COLORREF centreColour;
    COLORREF top, left, centre; // expected; kBack: left undrawn
};

TEST(BlitNinePart, SideModesSpareAndCentreColour) {
    const ModeCase cases[] = {
        {"top mode 0 takes the centre mode", WOXDIB_IMG_STRETCH, RECT{1, 0, 1, 1}, WOX_CENTER_FROM_PICTURE,
         kTop, kLeft, kCentre},
        {"spare centre leaves centre and mode-0 edges out", WOXDIB_IMG_SPARE, RECT{0, 1, 0, 0},
         WOX_CENTER_FROM_PICTURE, kTop, kBack, kBack},
        {"spare edge", WOXDIB_IMG_STRETCH, RECT{WOXDIB_IMG_SPARE, 0, 0, 0}, WOX_CENTER_FROM_PICTURE, kTop,
         kBack, kCentre},
        {"centre colour fills the centre", WOXDIB_IMG_STRETCH, RECT{0, 0, 0, 0}, RGB(0, 255, 0), kTop, kLeft,
         RGB(0, 255, 0)},
    };
    CWOX_DIB picture = FramePicture();
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(100, 60, kBack);
        ASSERT_TRUE(picture.DrawWithMargins(s.dc(), RECT{0, 0, 100, 60}, RECT{0, 0, 30, 30},
                                            RECT{10, 10, 10, 10}, c.centreMode, &c.sides, nullptr,
                                            c.centreColour));
        ExpectPart(s, RECT{10, 0, 90, 10}, c.top, "top");
        ExpectPart(s, RECT{0, 10, 10, 50}, c.left, "left");
        ExpectPart(s, RECT{10, 10, 90, 50}, c.centre, "centre");
        ExpectPart(s, RECT{1, 1, 10, 10}, kTL, "corner");
    }
}

struct TileCase {
    const char* name;
    int mode;
    int destWidth, destHeight;
};

// A 16 x 4 source whose colour encodes its coordinates, tiled into the destination.
TEST(BlitNinePart, TilingRepeatsTheSourcePartAndCutsTheLastTile) {
    const TileCase cases[] = {
        {"across", WOXDIB_IMG_TILEX, 40, 4},
        {"down", WOXDIB_IMG_TILEY, 16, 10},
        {"both", WOXDIB_IMG_TILEX | WOXDIB_IMG_TILEY, 40, 10},
    };
    Surface src(16, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            src.Set(x, y, (uint32_t(x * 10) << 16) | (uint32_t(y * 40) << 8));
    InitGenericBltOperations();
    const WOXBltOperationPtr op = GetBitBltOperation();
    const WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface dst(48, 12, kBack);
        ASSERT_TRUE(DrawTiled(op.Get(), dst.dc(), RECT{0, 0, c.destWidth, c.destHeight}, src.dc(),
                              RECT{0, 0, 16, 4}, c.mode, &record));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool inside = x < c.destWidth && y < c.destHeight;
                const COLORREF expected = inside ? RGB((x % 16) * 10, (y % 4) * 40, 0) : kBack;
                ASSERT_EQ(dst.At(x, y), expected) << x << "," << y;
            }
    }
    Surface dst(4, 4);
    EXPECT_FALSE(DrawTiled(op.Get(), dst.dc(), RECT{0, 0, 0, 4}, src.dc(), RECT{0, 0, 16, 4}, 0, &record));
    EXPECT_FALSE(DrawTiled(op.Get(), dst.dc(), RECT{0, 0, 4, 4}, src.dc(), RECT{3, 0, 3, 4}, 0, &record));
    EXPECT_FALSE(DrawTiled(nullptr, dst.dc(), RECT{0, 0, 4, 4}, src.dc(), RECT{0, 0, 4, 4}, 0, &record));
}

// A 100 x 40 source with a 20 x 10 inner area, drawn 300 wide: the inner area stays unscaled
// where its centre falls (50 x 3 - 10 = 140) and the rest stretches around it.
TEST(BlitNinePart, InnerAreaKeepsItsSizeAtTheScaledCentre) {
    Surface src(100, 40, RGB(0, 0, 90));
    for (int y = 15; y < 25; ++y)
        for (int x = 40; x < 60; ++x)
            src.Set(x, y, (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0xFF);
    InitGenericBltOperations();
    const WOXBitmapPaintInfo record = MakeDefaultPaintInfo();
    Surface dst(300, 40, kBack);
    ASSERT_TRUE(DrawPartWithInner(GetBitBltOperation().Get(), dst.dc(), RECT{0, 0, 300, 40}, src.dc(),
                                  RECT{0, 0, 100, 40}, RECT{40, 15, 60, 25}, WOXDIB_IMG_STRETCH, &record));
    for (int y = 15; y < 25; ++y)
        for (int x = 40; x < 60; ++x)
            ASSERT_EQ(dst.At(100 + x, y), RGB(x, y, 0xFF)) << x << "," << y;
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 90));
    EXPECT_EQ(dst.At(139, 20), RGB(0, 0, 90));
    EXPECT_EQ(dst.At(160, 20), RGB(0, 0, 90));
    EXPECT_EQ(dst.At(299, 39), RGB(0, 0, 90));
    EXPECT_EQ(dst.At(150, 14), RGB(0, 0, 90));
}

// A left border reaching into the inner area ends one pixel before it: the column before the
// inner area then belongs to the stretched top edge.
TEST(BlitNinePart, BordersAreLimitedToStayOutsideTheInnerArea) {
    Surface src(60, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            src.Set(x, y, uint32_t(x * 4) << 16);
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    record.source = RECT{0, 0, 60, 20};
    record.inner = RECT{20, 5, 40, 15};
    record.borders = RECT{30, 2, 2, 2};
    InitGenericBltOperations();
    Surface dst(120, 20, kBack);
    EXPECT_FALSE(DrawWithBorders(nullptr, dst.dc(), RECT{0, 0, 120, 20}, src.dc(), record));
    ASSERT_TRUE(DrawWithBorders(GetBitBltOperation().Get(), dst.dc(), RECT{0, 0, 120, 20}, src.dc(), record));
    EXPECT_EQ(dst.At(18, 0), RGB(18 * 4, 0, 0)); // corner of 19 columns
    EXPECT_EQ(dst.At(25, 0), RGB(19 * 4, 0, 0)); // stretched column 19, not column 25
}

TEST(BlitNinePart, GenericDrawPicksPrimitiveByPictureKind) {
    Surface src(10, 10, RGB(255, 0, 255));
    src.Set(5, 5, 0x00AABBCCu);
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_NOSTRETCH);
    Surface dst(10, 10, kBack);
    EXPECT_FALSE(DrawBitmapGeneric(dst.dc(), RECT{0, 0, 10, 10}, src.dc(), record, false)); // empty source
    record.source = RECT{0, 0, 10, 10};
    record.flags = WOXDIB_IMG_FLAG_TRANSPARENT;
    ASSERT_TRUE(DrawBitmapGeneric(dst.dc(), RECT{0, 0, 10, 10}, src.dc(), record, false));
    EXPECT_EQ(dst.At(0, 0), kBack);
    EXPECT_EQ(dst.At(5, 5), RGB(0xAA, 0xBB, 0xCC));

    // Premultiplied: per-pixel alpha, so the transparent pixels leave the destination as it was
    // where a plain copy would have written them.
    Surface alpha(10, 10);
    alpha.Set(5, 5, 0xFF112233u);
    record.flags = 0;
    Surface blended(10, 10, kBack);
    ASSERT_TRUE(DrawBitmapGeneric(blended.dc(), RECT{0, 0, 10, 10}, alpha.dc(), record, true));
    EXPECT_EQ(blended.At(0, 0), kBack);
    EXPECT_EQ(blended.At(5, 5), RGB(0x11, 0x22, 0x33));
    Surface copied(10, 10, kBack);
    ASSERT_TRUE(DrawBitmapGeneric(copied.dc(), RECT{0, 0, 10, 10}, alpha.dc(), record, false));
    EXPECT_EQ(copied.At(0, 0), RGB(0, 0, 0));
}

// A premultiplied half-transparent picture stretched by the nine-part path blends over the
// destination; a transparent record leaves magenta out of a stretched plain picture.
TEST(BlitNinePart, DrawOperationBlendsAlphaAndKeysTransparency) {
    CWOX_DIB alpha;
    ASSERT_TRUE(alpha.CreateBlank(4, 4, 32, 0));
    for (int y = 0; y < 4; ++y) {
        uint8_t* row = alpha.GetRowPointer(y);
        for (int x = 0; x < 4; ++x) {
            row[x * 4 + 0] = 0;
            row[x * 4 + 1] = 0;
            row[x * 4 + 2] = 255;
            row[x * 4 + 3] = 128;
        }
    }
    ASSERT_TRUE(alpha.PremultiplyAlpha());
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    Surface s(8, 8, RGB(0, 0, 255));
    ASSERT_TRUE(alpha.DrawOperation(s.dc(), RECT{0, 0, 8, 8}, record));
    const COLORREF mixed = s.At(4, 4);
    EXPECT_NEAR(GetRValue(mixed), 128, 2);
    EXPECT_NEAR(GetBValue(mixed), 127, 2);

    CWOX_DIB keyed =
        drawtest::MakePicture(4, 4, [](int x, int) { return x < 2 ? RGB(255, 0, 255) : RGB(9, 9, 9); });
    Surface t(8, 4, kBack);
    ASSERT_TRUE(keyed.DrawOperationTransparent(t.dc(), RECT{0, 0, 8, 4}, record));
    EXPECT_EQ(t.At(1, 1), kBack);
    EXPECT_EQ(t.At(6, 1), RGB(9, 9, 9));
}
