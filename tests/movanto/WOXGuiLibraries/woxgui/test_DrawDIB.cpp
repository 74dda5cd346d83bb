#include "WOXDrawDIB.h"

#include "WOXMemoryLayer.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

using drawtest::Surface;

namespace {

class DrawDIBTest : public ::testing::Test {
protected:
    void TearDown() override { SetBlendEntryPoints(&AlphaBlend, &TransparentBlt); }
};

COLORREF RowColour(int y) {
    return RGB(y * 5, 100, 200 - y * 3);
}

// 32-bit premultiplied, opaque, with the row colour of each row.
CWOX_DIB OpaqueAlphaPicture(int width, int height) {
    CWOX_DIB dib;
    EXPECT_TRUE(dib.CreateBlank(width, height, 32, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dib.GetRowPointer(y) + x * 4;
            const COLORREF c = RowColour(y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 255;
        }
    EXPECT_TRUE(dib.PremultiplyAlpha());
    return dib;
}

} // namespace

// Source rows of the part draws count from the bottom of a bottom-up picture, for plain and
// premultiplied pictures alike: the top 10 rows of a 50-row picture are at source y 40.
TEST_F(DrawDIBTest, DrawPartCountsSourceRowsFromTheBottom) {
    CWOX_DIB plain = drawtest::MakePicture(8, 50, [](int, int y) { return RowColour(y); });
    CWOX_DIB alpha = OpaqueAlphaPicture(8, 50);
    for (const CWOX_DIB* dib : {&plain, &alpha}) {
        SCOPED_TRACE(dib->IsPremultiplied() ? "premultiplied" : "plain");
        Surface top(8, 10), bottom(8, 10);
        dib->DrawPart(top.dc(), 0, 0, 8, 10, 0, 40);
        dib->DrawPart(bottom.dc(), 0, 0, 8, 10, 0, 0);
        for (int y = 0; y < 10; ++y) {
            EXPECT_EQ(top.At(3, y), RowColour(y));
            EXPECT_EQ(bottom.At(3, y), RowColour(40 + y));
        }
    }
    Surface s(8, 50);
    EXPECT_GT(plain.Draw(s.dc(), 0, 0), 0);
    EXPECT_EQ(alpha.Draw(s.dc(), 0, 0), 0); // a premultiplied draw reports 0 though it drew
    EXPECT_EQ(s.At(0, 49), RowColour(49));
    CWOX_DIB empty;
    EXPECT_EQ(empty.Draw(s.dc(), 0, 0), 0);
    EXPECT_EQ(plain.Draw(nullptr, 0, 0), 0);
}

TEST_F(DrawDIBTest, StretchedAndAlphaDraws) {
    CWOX_DIB plain =
        drawtest::MakePicture(2, 2, [](int x, int) { return x ? RGB(0, 0, 255) : RGB(255, 0, 0); });
    Surface s(8, 4);
    ASSERT_GT(plain.DrawStretched(s.dc(), 0, 0, 8, 4, 0, 0, 2, 2), 0);
    EXPECT_EQ(s.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(s.At(7, 3), RGB(0, 0, 255));

    CWOX_DIB alpha = OpaqueAlphaPicture(4, 4);
    Surface t(4, 4, RGB(0, 0, 0));
    EXPECT_NE(alpha.AlphaDraw(t.dc(), 0, 0, 4, 4, 0, 0, 4, 4, 128), 0);
    EXPECT_NEAR(GetBValue(t.At(0, 0)), GetBValue(RowColour(0)) / 2, 1);
    EXPECT_EQ(plain.AlphaDraw(t.dc(), 0, 0, 2, 2, 0, 0, 2, 2, 255), 0); // only premultiplied pictures
}

TEST_F(DrawDIBTest, DrawTransparentLeavesExactlyMagentaOut) {
    CWOX_DIB dib = drawtest::MakePicture(3, 1, [](int x, int) {
        const COLORREF colours[] = {RGB(255, 0, 255), RGB(255, 0, 254), RGB(1, 2, 3)};
        return colours[x];
    });
    Surface s(3, 1, RGB(9, 9, 9));
    EXPECT_EQ(dib.DrawTransparent(s.dc(), 0, 0), 1);
    EXPECT_EQ(s.At(0, 0), RGB(9, 9, 9));
    EXPECT_EQ(s.At(1, 0), RGB(255, 0, 254));
    EXPECT_EQ(s.At(2, 0), RGB(1, 2, 3));
}

struct KeyCase {
    const char* name;
    bool transparentBlt;
    bool perPixel;
    int tolerance;
    bool nearPixelDrawn, nearPixelTurnedToKey;
};

// (255, 1, 254) lies at distance 2 from magenta.
TEST_F(DrawDIBTest, DrawColorKeyWithTolerance) {
    const KeyCase cases[] = {
        {"blit, tolerance 3", true, false, 3, false, true},
        {"blit, tolerance 0", true, false, 0, true, false},
        {"per pixel, tolerance 3", true, true, 3, false, false},
        {"no blit, tolerance 2", false, false, 2, false, false},
        {"no blit, tolerance 1", false, false, 1, true, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetBlendEntryPoints(&AlphaBlend, c.transparentBlt ? &TransparentBlt : nullptr);
        CWOX_DIB dib = drawtest::MakePicture(3, 2, [](int x, int) {
            const COLORREF colours[] = {RGB(255, 0, 255), RGB(255, 1, 254), RGB(10, 20, 30)};
            return colours[x];
        });
        Surface s(4, 3, RGB(0, 0, 0));
        dib.DrawColorKey(s.dc(), 1, 1, RGB(255, 0, 255), c.tolerance, c.perPixel);
        EXPECT_EQ(s.At(1, 1), RGB(0, 0, 0));
        EXPECT_EQ(s.At(2, 2), c.nearPixelDrawn ? RGB(255, 1, 254) : RGB(0, 0, 0));
        EXPECT_EQ(s.At(3, 1), RGB(10, 20, 30));
        EXPECT_EQ(drawtest::GetPixel24(dib, 1, 0),
                  c.nearPixelTurnedToKey ? RGB(255, 0, 255) : RGB(255, 1, 254));
    }
}

TEST_F(DrawDIBTest, DrawPartColorKeyPaintsNonKeyPixelsOfThePart) {
    // Colour by row from the top; source y 0 is the bottom row.
    CWOX_DIB dib =
        drawtest::MakePicture(4, 4, [](int x, int y) { return x == 1 ? RGB(0, 255, 0) : RowColour(y); });
    Surface s(6, 6, RGB(1, 1, 1));
    EXPECT_EQ(dib.DrawPartColorKey(s.dc(), 1, 1, 0, 0, -1, 2, RGB(0, 255, 0)), 2);
    EXPECT_EQ(s.At(1, 1), RowColour(2));
    EXPECT_EQ(s.At(1, 2), RowColour(3));
    EXPECT_EQ(s.At(2, 1), RGB(1, 1, 1));
    EXPECT_EQ(s.At(1, 3), RGB(1, 1, 1));
    EXPECT_EQ(s.At(3, 1), RowColour(2)) << "the run after the key";
    EXPECT_EQ(s.At(4, 2), RowColour(3));
    EXPECT_EQ(s.At(5, 1), RGB(1, 1, 1));
    // A part that starts right of the picture's left edge.
    s.Fill(RGB(1, 1, 1));
    EXPECT_EQ(dib.DrawPartColorKey(s.dc(), 0, 0, 2, 3, 2, 1, RGB(0, 255, 0)), 1);
    EXPECT_EQ(s.At(0, 0), RowColour(0));
    EXPECT_EQ(s.At(1, 0), RowColour(0));
    EXPECT_EQ(s.At(2, 0), RGB(1, 1, 1));
    s.Fill(RGB(1, 1, 1));
    EXPECT_EQ(dib.DrawPartColorKey(s.dc(), 0, 0, 1, 3, 3, 2, RGB(0, 255, 0)), 0); // past the picture
    EXPECT_EQ(dib.DrawPartColorKey(s.dc(), 0, 0, -1, 0, 2, 2, RGB(0, 255, 0)), 0);
    EXPECT_EQ(s.At(0, 0), RGB(1, 1, 1));
}

TEST_F(DrawDIBTest, DrawColorKeyAlphaBlendsNonKeyPixels) {
    CWOX_DIB dib = drawtest::MakePicture(
        4, 1, [](int x, int) { return x == 2 ? RGB(255, 0, 255) : RGB(255, 255, 255); });
    Surface s(4, 1, RGB(0, 0, 0));
    dib.DrawColorKeyAlpha(s.dc(), 0, 0, RGB(255, 0, 255), 128);
    EXPECT_EQ(s.At(0, 0), RGB(127, 127, 127));
    EXPECT_EQ(s.At(2, 0), RGB(0, 0, 0));
    s.Fill(RGB(0, 0, 0));
    dib.DrawColorKeyAlpha(s.dc(), 0, 0, RGB(255, 0, 255), 255);
    EXPECT_EQ(s.At(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(s.At(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.At(3, 0), RGB(255, 255, 255));
    s.Fill(RGB(0, 0, 0));
    dib.DrawColorKeyAlpha(s.dc(), 0, 0, RGB(255, 0, 255), 0);
    EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0));
}

TEST_F(DrawDIBTest, DrawGreyMixesTowardsTheAverage) {
    struct {
        float strength;
        COLORREF expected;
    } const cases[] = {{1.0f, RGB(50, 100, 150)}, {0.0f, RGB(0, 100, 200)}, {-1.0f, RGB(100, 100, 100)}};
    // RGB(0, 100, 200): blue 200, green 100, red 0 -> average 100.
    CWOX_DIB dib = drawtest::MakePicture(1, 1, [](int, int) { return RGB(0, 100, 200); });
    for (const auto& c : cases) {
        Surface s(1, 1);
        dib.DrawGrey(s.dc(), 0, 0, c.strength);
        EXPECT_EQ(s.At(0, 0), c.expected) << c.strength;
    }
}

TEST_F(DrawDIBTest, DrawOperationAtPictureSizeDrawsDirectly) {
    CWOX_DIB dib = drawtest::MakePicture(3, 3, [](int, int) { return RGB(10, 20, 30); });
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(WOXDIB_IMG_STRETCH);
    record.ROP = BLACKNESS;
    Surface s(5, 5, RGB(1, 1, 1));
    EXPECT_TRUE(dib.DrawOperation(s.dc(), RECT{1, 1, 4, 4}, record));
    EXPECT_EQ(s.At(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(s.At(3, 3), RGB(10, 20, 30));
    EXPECT_EQ(s.At(4, 4), RGB(1, 1, 1));
    EXPECT_FALSE(dib.DrawOperation(nullptr, RECT{1, 1, 4, 4}, record));
}

TEST_F(DrawDIBTest, DrawTextWithAlphaDrawsTextColourOnlyInItsRect) {
    HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    ASSERT_NE(font, nullptr);
    Surface s(80, 30, RGB(0, 0, 0));
    const WOXColour16 red{255, 0, 0};
    EXPECT_FALSE(DrawTextWithAlpha(s.dc(), "", RECT{0, 0, 80, 30}, font, red, DT_LEFT));
    EXPECT_FALSE(DrawTextWithAlpha(s.dc(), "Ab", RECT{0, 0, 0, 30}, font, red, DT_LEFT));
    EXPECT_FALSE(DrawTextWithAlpha(s.dc(), "Ab", RECT{0, 0, 80, 30}, nullptr, red, DT_LEFT));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(s.At(x, y), RGB(0, 0, 0));

    ASSERT_TRUE(DrawTextWithAlpha(s.dc(), "HH", RECT{10, 5, 70, 25}, font, red, DT_LEFT | DT_TOP));
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const COLORREF c = s.At(x, y);
            if (c == RGB(0, 0, 0))
                continue;
            ++lit;
            EXPECT_TRUE(x >= 10 && x < 70 && y >= 5 && y < 25) << x << "," << y;
            EXPECT_EQ(GetGValue(c), 0);
            EXPECT_EQ(GetBValue(c), 0);
        }
    EXPECT_GT(lit, 20);
    DeleteObject(font);
}

TEST_F(DrawDIBTest, AlphaDIBDrawsImageThroughItsMask) {
    CWOX_AlphaDIB dib;
    static_cast<CWOX_DIB&>(dib) =
        drawtest::MakePicture(2, 1, [](int x, int) { return x ? RGB(0, 0, 0) : RGB(40, 50, 60); });
    Surface s(2, 1, RGB(200, 200, 200));
    dib.Draw(s.dc(), 0, 0); // without a mask: opaque
    EXPECT_EQ(s.At(0, 0), RGB(40, 50, 60));
    EXPECT_EQ(s.At(1, 0), RGB(0, 0, 0));

    // Mask white where transparent; the image is black there.
    dib.GetMask() =
        drawtest::MakePicture(2, 1, [](int x, int) { return x ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    s.Fill(RGB(200, 200, 200));
    dib.Draw(s.dc(), 0, 0);
    EXPECT_EQ(s.At(0, 0), RGB(40, 50, 60));
    EXPECT_EQ(s.At(1, 0), RGB(200, 200, 200));

    CBitmap bitmap;
    ASSERT_TRUE(dib.WriteToHBITMAP(&bitmap, -1, -1, RGB(0, 0, 255)));
    BITMAP bm{};
    ASSERT_EQ(bitmap.GetBitmap(&bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 2);
    HDC dc = CreateCompatibleDC(s.dc());
    HGDIOBJ old = SelectObject(dc, static_cast<HBITMAP>(bitmap));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(40, 50, 60));
    SelectObject(dc, old);
    DeleteDC(dc);
}
