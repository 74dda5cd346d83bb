#include "WOXDrawDIBCache.h"

#include "WOXDrawDIB.h"
#include "WOXMemoryLayer.h"
#include "WOXNinePart.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <string>

using drawtest::Surface;

namespace {

constexpr int kW = 20, kH = 12, kDestW = 57, kDestH = 31;
constexpr COLORREF kBackground = RGB(40, 90, 140);

// Every pixel different, the border bands unlike the middle: a scaling filter that read a
// neighbouring piece would show.
uint8_t Channel(int x, int y, int c) {
    const bool border = x < 4 || x >= kW - 4 || y < 3 || y >= kH - 3;
    return uint8_t(17 * x + 29 * y + 61 * c + (border ? 120 : 0));
}

CWOX_DIB MakeSource(int bitCount, bool premultiplied) {
    CWOX_DIB dib;
    EXPECT_TRUE(dib.CreateBlank(kW, kH, bitCount, 0));
    const int bytes = bitCount / 8;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < bytes; ++c)
                dib.GetRowPointer(y)[x * bytes + c] = c == 3 ? uint8_t(55 + 10 * x) : Channel(x, y, c);
    if (premultiplied)
        EXPECT_TRUE(dib.PremultiplyAlpha());
    return dib;
}

WOXBitmapPaintInfo Record(int centre, int sides, DWORD rop, uint32_t flags) {
    WOXBitmapPaintInfo record = MakeDefaultPaintInfo(uint16_t(centre));
    record.borders = RECT{4, 3, 4, 3};
    record.left = record.top = record.right = record.bottom = sides;
    record.ROP = rop;
    record.flags |= flags;
    return record;
}

// The drawing without kept copies: the picture widened into a zeroed 32-bit surface of its own
// and the nine parts drawn from there.
void DrawUnkept(const CWOX_DIB& dib, const Surface& dst, const RECT& dest, WOXBitmapPaintInfo record) {
    Surface widened(kW, kH, RGB(0, 0, 0));
    dib.Draw(widened.dc(), 0, 0, SRCCOPY);
    if (record.source.right == 0)
        record.source = dib.GetFullRect();
    ASSERT_TRUE(DrawBitmapGeneric(dst.dc(), dest, widened.dc(), record, dib.IsPremultiplied()));
}

void ExpectSamePixels(const Surface& a, const Surface& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.Raw(x, y) != b.Raw(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace

// A kept working copy and its kept pieces draw exactly what widening the picture anew draws, at
// the first draw and at the next ones, for every depth, scaling mode and raster operation.
TEST(DrawDIBCacheTest, KeptCopiesDrawWhatAFreshCopyDraws) {
    struct Picture {
        int bitCount;
        bool premultiplied;
    };
    const Picture pictures[] = {{24, false}, {32, false}, {32, true}, {8, false}};
    struct Case {
        const char* name;
        WOXBitmapPaintInfo record;
    };
    const Case cases[] = {
        {"stretched", Record(WOXDIB_IMG_STRETCH, WOXDIB_IMG_STRETCH, SRCCOPY, 0)},
        {"tiled centre", Record(WOXDIB_IMG_TILEX | WOXDIB_IMG_TILEY, WOXDIB_IMG_STRETCH, SRCCOPY, 0)},
        {"stretched tiles", Record(WOXDIB_IMG_STRETCH | WOXDIB_IMG_TILEX, WOXDIB_IMG_TILEY, SRCCOPY, 0)},
        {"inverting", Record(WOXDIB_IMG_STRETCH, WOXDIB_IMG_STRETCH, SRCINVERT, 0)},
        {"transparent", Record(WOXDIB_IMG_STRETCH, WOXDIB_IMG_STRETCH, SRCCOPY, WOXDIB_IMG_FLAG_TRANSPARENT)},
    };
    const RECT dest{3, 2, 3 + kDestW, 2 + kDestH};
    for (const Picture& p : pictures) {
        const CWOX_DIB dib = MakeSource(p.bitCount, p.premultiplied);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(p.bitCount) + (p.premultiplied ? " premultiplied " : " ") + c.name);
            Surface expected(kDestW + 6, kDestH + 4, kBackground);
            DrawUnkept(dib, expected, dest, c.record);
            ReleaseKeptWorkingCopies();
            for (int draw = 0; draw < 3; ++draw) {
                Surface drawn(kDestW + 6, kDestH + 4, kBackground);
                ASSERT_TRUE(dib.DrawOperation(drawn.dc(), dest, c.record));
                ExpectSamePixels(drawn, expected);
            }
        }
    }
}

// Pixels written straight into the bits, a second picture of the same size and a changed header
// all draw their own picture, never the kept copy of another one.
TEST(DrawDIBCacheTest, APictureChangedThroughItsBitsIsWidenedAnew) {
    ReleaseKeptWorkingCopies();
    const WOXBitmapPaintInfo record = Record(WOXDIB_IMG_STRETCH, WOXDIB_IMG_STRETCH, SRCCOPY, 0);
    const RECT dest{0, 0, kDestW, kDestH};
    CWOX_DIB dib = MakeSource(24, false);
    CWOX_DIB other = MakeSource(24, false);
    drawtest::SetPixel24(other, 0, 0, RGB(1, 2, 3));
    auto expectDraws = [&](const CWOX_DIB& picture) {
        Surface expected(kDestW, kDestH, kBackground), drawn(kDestW, kDestH, kBackground);
        DrawUnkept(picture, expected, dest, record);
        ASSERT_TRUE(picture.DrawOperation(drawn.dc(), dest, record));
        ExpectSamePixels(drawn, expected);
    };
    expectDraws(dib);
    // One pixel of a corner and one of the stretched middle, written through the row pointers.
    drawtest::SetPixel24(dib, 1, 1, RGB(250, 0, 0));
    expectDraws(dib);
    drawtest::SetPixel24(dib, kW / 2, kH / 2, RGB(0, 250, 0));
    expectDraws(dib);
    expectDraws(other);
    expectDraws(dib);
    // The same bytes read bottom-up and top-down are different pictures.
    dib.GetHeader()->bmiHeader.biHeight = -kH;
    expectDraws(dib);
}
