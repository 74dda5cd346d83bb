// Blits against hand-computed pixel tables: raster operations, stretch modes, mirroring,
// monochrome conversion, masks, alpha blending and transparent copies.
#include "test_gdi_support.h"

#include <pixman.h>

#include <functional>
#include <random>
#include <thread>
#include <vector>

using gditest::Canvas;

namespace {

constexpr uint32_t S = 0x00F0CC33; // source
constexpr uint32_t D = 0x0055AA0F; // destination
constexpr uint32_t P = 0x0033F00C; // pattern (brush)

struct RopCase {
    const char* name;
    DWORD rop;
    uint32_t expected;
};

} // namespace

TEST(GdiBlit, TernaryRasterOperationsCombineSourcePatternAndDestination) {
    const RopCase cases[] = {
        {"SRCCOPY", SRCCOPY, S},
        {"SRCPAINT", SRCPAINT, S | D},
        {"SRCAND", SRCAND, S & D},
        {"SRCINVERT", SRCINVERT, S ^ D},
        {"SRCERASE", SRCERASE, S & ~D},
        {"NOTSRCCOPY", NOTSRCCOPY, ~S},
        {"NOTSRCERASE", NOTSRCERASE, ~(S | D)},
        {"MERGECOPY", MERGECOPY, P & S},
        {"MERGEPAINT", MERGEPAINT, ~S | D},
        {"PATCOPY", PATCOPY, P},
        {"PATPAINT", PATPAINT, P | ~S | D},
        {"PATINVERT", PATINVERT, P ^ D},
        {"DSTINVERT", DSTINVERT, ~D},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
        {"0xB8074A (PSDPxax)", 0x00B8074A, ((P ^ D) & S) ^ P},
    };
    Canvas src(4, 4), dst(4, 4);
    for (const RopCase& c : cases) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                src.set(x, y, S);
                dst.set(x, y, D);
            }
        HBRUSH brush = CreateSolidBrush(RGB((P >> 16) & 0xFF, (P >> 8) & 0xFF, P & 0xFF));
        HGDIOBJ old = SelectObject(dst.dc, brush);
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
        SelectObject(dst.dc, old);
        DeleteObject(brush);
        EXPECT_EQ(dst.at(1, 1), c.expected & 0xFFFFFF) << c.name;
        EXPECT_EQ(dst.at(2, 2), c.expected & 0xFFFFFF) << c.name;
        EXPECT_EQ(dst.at(0, 0), D) << c.name << ": outside the rectangle";
        EXPECT_EQ(dst.at(3, 3), D) << c.name << ": outside the rectangle";
    }
}

TEST(GdiBlit, CopyKeepsAlphaAndHonoursClipAndSourceBounds) {
    Canvas src(4, 4), dst(8, 8, RGB(0, 0, 0));
    src.set(0, 0, 0x80112233);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.raw(0, 0), 0x80112233u);

    // Pixels whose source lies outside the source bitmap stay as they were.
    dst.fillAll(RGB(0, 0, 0));
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(dst.at(2, 2), 0u);

    dst.fillAll(RGB(0, 0, 0));
    IntersectClipRect(dst.dc, 1, 1, 3, 3);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.count(0xFFFFFF), 4);
    EXPECT_EQ(dst.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(dst.at(0, 0), 0u);
}

TEST(GdiBlit, OverlappingCopyWithinOneSurfaceScrolls) {
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x)
        c.set(x, 0, static_cast<uint32_t>(x + 1));
    ASSERT_TRUE(BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY));
    const uint32_t expected[] = {1, 1, 2, 3, 4, 5};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(c.at(x, 0), expected[x]) << x;
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 5, 1, c.dc, 1, 0, SRCCOPY));
    const uint32_t back[] = {1, 2, 3, 4, 5, 5};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(c.at(x, 0), back[x]) << x;
}

TEST(GdiBlit, StretchNearestPicksThePixelUnderEachCentre) {
    Canvas src(4, 2), dst(8, 4);
    const uint32_t a = 0x000001, b = 0x000002, c = 0x000003, d = 0x000004;
    src.set(0, 0, a);
    src.set(1, 0, b);
    src.set(0, 1, c);
    src.set(1, 1, d);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    // 2x2 -> 4x4: every source pixel becomes a 2x2 block.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    const uint32_t up[4][4] = {{a, a, b, b}, {a, a, b, b}, {c, c, d, d}, {c, c, d, d}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.at(x, y), up[y][x]) << x << "," << y;

    // Shrinking by 2 (pixman) and by 3/2 (own loop) keep the pixels under the centres.
    for (int x = 0; x < 4; ++x)
        src.set(x, 0, static_cast<uint32_t>(10 + x));
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), 10u);
    EXPECT_EQ(dst.at(1, 0), 12u);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), 10u);
    EXPECT_EQ(dst.at(1, 0), 12u);
}

TEST(GdiBlit, StretchFastAndGenericPathsAgree) {
    // SRCCOPY goes through pixman where the ratio is exact; SRCPAINT onto black reads the same
    // source pixels through the span loop.
    std::mt19937 rng(7);
    Canvas src(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            src.set(x, y, rng() & 0xFFFFFF);
    const int sizes[][4] = {
        {37, 23, 74, 46}, {36, 22, 18, 11}, {37, 23, 148, 23}, {30, 20, 45, 10}, {37, 23, 41, 29}};
    for (const auto& s : sizes) {
        Canvas a(s[2], s[3], RGB(0, 0, 0)), b(s[2], s[3], RGB(0, 0, 0));
        SetStretchBltMode(a.dc, COLORONCOLOR);
        SetStretchBltMode(b.dc, COLORONCOLOR);
        ASSERT_TRUE(StretchBlt(a.dc, 0, 0, s[2], s[3], src.dc, 0, 0, s[0], s[1], SRCCOPY));
        ASSERT_TRUE(StretchBlt(b.dc, 0, 0, s[2], s[3], src.dc, 0, 0, s[0], s[1], SRCPAINT));
        int diff = 0;
        for (int y = 0; y < s[3]; ++y)
            for (int x = 0; x < s[2]; ++x)
                diff += a.at(x, y) != b.at(x, y);
        EXPECT_EQ(diff, 0) << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
}

TEST(GdiBlit, AndOrStretchModesKeepEliminatedPixels) {
    Canvas src(4, 1), dst(2, 1);
    const uint32_t w = 0xFFFFFF, k = 0;
    uint32_t row[] = {w, k, w, w};
    for (int x = 0; x < 4; ++x)
        src.set(x, 0, row[x]);
    SetStretchBltMode(dst.dc, BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), k); // the black pixel survives the AND
    EXPECT_EQ(dst.at(1, 0), w);
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), w); // deleted scan
    uint32_t inv[] = {k, w, k, k};
    for (int x = 0; x < 4; ++x)
        src.set(x, 0, inv[x]);
    SetStretchBltMode(dst.dc, WHITEONBLACK);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), w);
    EXPECT_EQ(dst.at(1, 0), k);
}

TEST(GdiBlit, HalftoneAveragesWhenShrinking) {
    Canvas src(4, 4), dst(2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            src.set(x, y, ((x + y) & 1) ? 0xFFFFFF : 0);
    SetStretchBltMode(dst.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 4, 4, SRCCOPY));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            int v = dst.at(x, y) & 0xFF;
            EXPECT_NEAR(v, 128, 2) << x << "," << y;
        }
}

TEST(GdiBlit, NegativeExtentsMirror) {
    Canvas src(3, 1), dst(3, 1);
    for (int x = 0; x < 3; ++x)
        src.set(x, 0, static_cast<uint32_t>(x + 1));
    ASSERT_TRUE(StretchBlt(dst.dc, 2, 0, -3, 1, src.dc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), 3u);
    EXPECT_EQ(dst.at(1, 0), 2u);
    EXPECT_EQ(dst.at(2, 0), 1u);
}

TEST(GdiBlit, MonochromeConversionUsesTextAndBackgroundColours) {
    HDC monoDC = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(monoDC, mono);
    Canvas colour(4, 1);
    uint32_t row[] = {0xFF00FF, 0x102030, 0xFF00FF, 0xFFFFFF};
    for (int x = 0; x < 4; ++x)
        colour.set(x, 0, row[x]);
    // Colour -> mono: the source's background colour becomes white (1), the rest black (0).
    SetBkColor(colour.dc, RGB(255, 0, 255));
    ASSERT_TRUE(BitBlt(monoDC, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(monoDC, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDC, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(monoDC, 3, 0), RGB(0, 0, 0));

    // Mono -> colour: 0 takes the destination's text colour, 1 its background colour.
    Canvas out(4, 1);
    SetTextColor(out.dc, RGB(1, 2, 3));
    SetBkColor(out.dc, RGB(200, 100, 50));
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, 4, 1, monoDC, 0, 0, SRCCOPY));
    EXPECT_EQ(out.at(0, 0), 0xC86432u);
    EXPECT_EQ(out.at(1, 0), 0x010203u);

    // The classic transparent blit: mask AND, then source with its key turned black, OR... as
    // programs do it with SRCAND / SRCPAINT.
    Canvas scene(4, 1, RGB(0, 0, 255));
    SetTextColor(scene.dc, RGB(0, 0, 0));
    SetBkColor(scene.dc, RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(scene.dc, 0, 0, 4, 1, monoDC, 0, 0, SRCAND));
    EXPECT_EQ(scene.at(0, 0), 0x0000FFu); // masked-out pixel keeps the scene
    EXPECT_EQ(scene.at(1, 0), 0u);

    SelectObject(monoDC, old);
    DeleteObject(mono);
    DeleteDC(monoDC);
}

TEST(GdiBlit, MaskBltChoosesForegroundOrBackgroundOperation) {
    Canvas src(2, 1, RGB(255, 0, 0)), dst(2, 1, RGB(0, 255, 0));
    const BYTE maskBits[] = {0x80, 0x00}; // first pixel 1, second 0
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
    // Foreground SRCCOPY where the mask is 1, background "keep destination" (0xAA) elsewhere.
    ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, mask, 0, 0, (0xAAu << 24) | SRCCOPY));
    EXPECT_EQ(dst.at(0, 0), 0xFF0000u);
    EXPECT_EQ(dst.at(1, 0), 0x00FF00u);
    DeleteObject(mask);
}

TEST(GdiBlit, PatBltWithBrushesAndInversion) {
    Canvas c(8, 2, RGB(0, 0, 0));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, red);
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 4, 2, PATCOPY));
    ASSERT_TRUE(PatBlt(c.dc, 2, 0, 4, 1, DSTINVERT));
    EXPECT_EQ(c.at(0, 0), 0xFF0000u);
    EXPECT_EQ(c.at(2, 0), 0x00FFFFu);
    EXPECT_EQ(c.at(4, 0), 0xFFFFFFu);
    EXPECT_EQ(c.at(2, 1), 0xFF0000u);
    // Negative extents count from the other corner.
    ASSERT_TRUE(PatBlt(c.dc, 8, 2, -1, -1, WHITENESS));
    EXPECT_EQ(c.at(7, 1), 0xFFFFFFu);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY)); // needs a source
    SelectObject(c.dc, old);
    DeleteObject(red);
}

namespace {
struct BlendCase {
    const char* name;
    uint32_t src, dst;
    BYTE constant;
    BYTE format;
    uint32_t expected; // ARGB
};
} // namespace

TEST(GdiBlit, AlphaBlendMatchesTheBlendFormula) {
    // result = S * SCA + D * (1 - Sa * SCA), products rounded to the nearest of 255ths.
    const BlendCase cases[] = {
        {"constant 128", 0x00C8C8C8, 0x00646464, 128, 0, 0x80969696},
        {"constant 255", 0x00102030, 0x00FFFFFF, 255, 0, 0xFF102030},
        {"per-pixel half", 0x80408000, 0x00C86432, 255, AC_SRC_ALPHA, 0x80A4B219},
        {"per-pixel opaque", 0xFF010203, 0x00C86432, 255, AC_SRC_ALPHA, 0xFF010203},
        {"per-pixel clear", 0x00000000, 0x00C86432, 255, AC_SRC_ALPHA, 0x00C86432},
        {"per-pixel and constant", 0x80408000, 0x00C86432, 128, AC_SRC_ALPHA, 0x40B68B25},
    };
    for (const BlendCase& c : cases) {
        Canvas src(1, 1), dst(3, 1);
        src.set(0, 0, c.src);
        for (int x = 0; x < 3; ++x)
            dst.set(x, 0, c.dst);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, c.constant, c.format};
        ASSERT_TRUE(AlphaBlend(dst.dc, 1, 0, 1, 1, src.dc, 0, 0, 1, 1, bf)) << c.name;
        EXPECT_EQ(dst.raw(1, 0), c.expected) << c.name;
        EXPECT_EQ(dst.raw(0, 0), c.dst) << c.name;
    }
}

// Every source alpha over a spread of destinations, through a clip of two boxes: the same bytes
// as pixman's OVER of the same pixels gives, and nothing outside the clip written. Some rows are
// what masked pictures are, opaque and clear pixels only, here and there one of another alpha.
TEST(GdiBlit, AlphaBlendPerPixelGivesPixmansOverWithinTheClip) {
    constexpr int kW = 256, kH = 64;
    Canvas src(kW, kH), dst(kW, kH);
    std::vector<uint32_t> expected(static_cast<size_t>(kW * kH));
    std::mt19937 random(107);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t a = static_cast<uint32_t>(x);
            auto channel = [&] {
                // Premultiplied, but a few rows break the rule (pixman adds and clamps).
                return y % 16 == 15 ? random() & 0xFFu : a == 0 ? 0u : random() % (a + 1);
            };
            src.set(x, y, (a << 24) | (channel() << 16) | (channel() << 8) | channel());
            if (y % 16 >= 4 && y % 16 < 10) {
                const uint32_t colour = static_cast<uint32_t>(random()) & 0xFFFFFFu;
                src.set(x, y, (x + y) % 41 == 0 ? 0x80402010u : (random() & 3) ? 0xFF000000u | colour : 0u);
            }
            dst.set(x, y, static_cast<uint32_t>(random()));
            expected[static_cast<size_t>(y * kW + x)] = dst.raw(x, y);
        }
    HRGN clip = CreateRectRgn(0, 0, 100, 40);
    HRGN second = CreateRectRgn(120, 20, 256, 64);
    CombineRgn(clip, clip, second, RGN_OR);
    SelectClipRgn(dst.dc, clip);
    const RECT boxes[] = {{0, 0, 100, 40}, {120, 20, 256, 64}};
    // The peer over a copy of the destination, box by box.
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.bits(), kW * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, expected.data(), kW * 4);
    for (const RECT& b : boxes)
        pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, b.left, b.top, 0, 0, b.left, b.top,
                                 b.right - b.left, b.bottom - b.top);
    pixman_image_unref(from);
    pixman_image_unref(to);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, kW, kH, bf));
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differing += dst.raw(x, y) != expected[static_cast<size_t>(y * kW + x)];
    EXPECT_EQ(differing, 0);
    SelectClipRgn(dst.dc, nullptr);
    DeleteObject(clip);
    DeleteObject(second);
}

TEST(GdiBlit, AlphaBlendStretchesAndRefusesBadRectangles) {
    Canvas src(2, 1), dst(4, 1, RGB(0, 0, 0));
    src.set(0, 0, 0xFF0000FF);
    src.set(1, 0, 0xFF00FF00);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, bf));
    EXPECT_EQ(dst.at(0, 0), 0x0000FFu);
    EXPECT_EQ(dst.at(1, 0), 0x0000FFu);
    EXPECT_EQ(dst.at(2, 0), 0x00FF00u);
    SetLastError(0);
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 4, 1, src.dc, 1, 0, 2, 1, bf)); // beyond the source
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -1, 1, src.dc, 0, 0, 1, 1, bf));
    BLENDFUNCTION bad{1, 0, 255, 0};
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bad));
}

TEST(GdiBlit, TransparentBltSkipsTheKeyColour) {
    Canvas src(2, 1), dst(4, 1, RGB(0, 0, 255));
    src.set(0, 0, 0xFF00FF);
    src.set(1, 0, 0x123456);
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.at(0, 0), 0x0000FFu);
    EXPECT_EQ(dst.at(1, 0), 0x0000FFu);
    EXPECT_EQ(dst.at(2, 0), 0x123456u);
    EXPECT_EQ(dst.at(3, 0), 0x123456u);
}

TEST(GdiBlit, PixelsThroughClipAndBadHandles) {
    Canvas c(4, 4);
    EXPECT_EQ(SetPixel(c.dc, 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(10, 20, 30));
    EXPECT_EQ(c.at(1, 2), 0x0A141Eu);
    EXPECT_EQ(GetPixel(c.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);
    ExcludeClipRect(c.dc, 0, 0, 1, 1);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(0, 0, 0)), CLR_INVALID);
    EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
    SetLastError(0);
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS)); // no source needed
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

// Two threads copying A to B and B to A at once, each through the three copying calls: both DCs
// are locked in one order whichever is the source, so neither waits for the other for ever.
TEST(GdiBlit, CrosswiseCopiesOnTwoThreadsFinishWithTheirPixels) {
    constexpr uint32_t kA = 0xFF2040A0u, kB = 0xFF90C010u; // opaque, so AlphaBlend copies them
    Canvas a(8, 8), b(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            a.set(x, y, kA);
            b.set(x, y, kB);
        }
    // Each copies the other's right half (never written) into its own left half.
    auto copier = [](HDC to, HDC from) {
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        bool ok = true;
        for (int i = 0; i < 3000 && ok; ++i) {
            switch (i % 3) {
            case 0:
                ok = BitBlt(to, 0, 0, 4, 8, from, 4, 0, SRCCOPY) != FALSE;
                break;
            case 1:
                ok = TransparentBlt(to, 0, 0, 4, 8, from, 4, 0, 4, 8, RGB(255, 0, 255)) != FALSE;
                break;
            default:
                ok = AlphaBlend(to, 0, 0, 4, 8, from, 4, 0, 4, 8, blend) != FALSE;
            }
        }
        return ok;
    };
    bool okAB = false, okBA = false;
    std::thread ab([&] { okAB = copier(b.dc, a.dc); });
    std::thread ba([&] { okBA = copier(a.dc, b.dc); });
    ab.join();
    ba.join();
    EXPECT_TRUE(okAB && okBA);
    GdiFlush();
    EXPECT_EQ(a.at(0, 0), kB & 0xFFFFFF);
    EXPECT_EQ(a.at(7, 7), kA & 0xFFFFFF);
    EXPECT_EQ(b.at(3, 5), kA & 0xFFFFFF);
    EXPECT_EQ(b.at(4, 5), kB & 0xFFFFFF);
}

namespace {

// A 32-bit device bitmap in a memory DC of its own.
struct DeviceBitmap {
    DeviceBitmap(int w, int h) : w(w), h(h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bmp);
    }
    ~DeviceBitmap() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    DeviceBitmap(const DeviceBitmap&) = delete;
    DeviceBitmap& operator=(const DeviceBitmap&) = delete;
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out(static_cast<size_t>(w * h));
        GetBitmapBits(bmp, static_cast<LONG>(out.size() * 4), out.data());
        return out;
    }
    void fill(const RECT& r, COLORREF c) const {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    int w, h;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
};

} // namespace

// A copy of all of one device bitmap onto all of another may leave the two one block of pixels
// until either is drawn on: whichever is drawn on next, by any call, the other keeps exactly
// what it showed, and a copy that is cut by a clip or an offset copies as ever.
TEST(GdiBlit, WholeCopiesBetweenDeviceBitmapsKeepEachItsOwnPixels) {
    constexpr int W = 48, H = 20;
    DeviceBitmap a(W, H), b(W, H), c(W, H);
    auto paintA = [&](COLORREF base) {
        a.fill(RECT{0, 0, W, H}, base);
        a.fill(RECT{5, 3, 30, 9}, RGB(200, 10, 10));
        SetPixel(a.dc, 47, 19, RGB(1, 2, 3));
    };
    paintA(RGB(20, 200, 40));
    const std::vector<uint32_t> first = a.pixels();
    ASSERT_TRUE(BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(b.pixels(), first);

    // Written through each kind of call, one at a time: the other keeps its pixels.
    const std::function<void(HDC)> writers[] = {
        [](HDC dc) { SetPixel(dc, 2, 2, RGB(9, 9, 9)); },
        [](HDC dc) { TextOut(dc, 1, 1, "Ab", 2); },
        [&](HDC dc) { PatBlt(dc, 0, 0, W, H, DSTINVERT); },
        [&](HDC dc) { HBRUSH br = CreateSolidBrush(RGB(7, 7, 70)); RECT all{0, 0, W, H};
                      FillRect(dc, &all, br); DeleteObject(br); }, // all of it painted over
        [&](HDC dc) { BitBlt(dc, 3, 0, W, H, c.dc, 0, 0, SRCCOPY); }, // an offset copy
    };
    for (size_t k = 0; k < std::size(writers); ++k) {
        for (bool writeSource : {true, false}) {
            paintA(RGB(20, 200, 40));
            ASSERT_TRUE(BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY));
            const DeviceBitmap& written = writeSource ? a : b;
            const DeviceBitmap& kept = writeSource ? b : a;
            writers[k](written.dc);
            EXPECT_EQ(kept.pixels(), first) << "writer " << k << (writeSource ? " on the source" : " on the copy");
            EXPECT_NE(written.pixels(), first) << "writer " << k;
        }
    }
    // Pixels set by their bits, and a chain of copies.
    paintA(RGB(20, 200, 40));
    BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY);
    BitBlt(c.dc, 0, 0, W, H, b.dc, 0, 0, SRCCOPY);
    std::vector<uint32_t> bits(static_cast<size_t>(W * H), 0x00123456u);
    SetBitmapBits(b.bmp, static_cast<DWORD>(bits.size() * 4), bits.data());
    EXPECT_EQ(a.pixels(), first);
    EXPECT_EQ(c.pixels(), first);
    EXPECT_EQ(b.pixels(), bits);
    // Through a clip the copy leaves the outside alone.
    b.fill(RECT{0, 0, W, H}, RGB(0, 0, 0));
    IntersectClipRect(b.dc, 0, 0, W / 2, H);
    BitBlt(b.dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY);
    SelectClipRgn(b.dc, nullptr);
    EXPECT_EQ(GetPixel(b.dc, 7, 4), RGB(200, 10, 10));
    EXPECT_EQ(GetPixel(b.dc, W - 1, H - 1), RGB(0, 0, 0));
}

// The same onto a window: what the window shows stays while the bitmap is drawn on anew.
TEST(GdiBlit, WholeCopyOntoAWindowKeepsWhatItShows) {
    constexpr int W = 40, H = 24;
    HWND wnd = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(wnd, nullptr);
    DeviceBitmap a(W, H);
    a.fill(RECT{0, 0, W, H}, RGB(30, 60, 90));
    a.fill(RECT{4, 4, 10, 10}, RGB(250, 0, 0));
    HDC dc = GetDC(wnd);
    ASSERT_TRUE(BitBlt(dc, 0, 0, W, H, a.dc, 0, 0, SRCCOPY));
    a.fill(RECT{0, 0, W, H}, RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(250, 0, 0));
    EXPECT_EQ(GetPixel(dc, 30, 20), RGB(30, 60, 90));
    SetPixel(dc, 30, 20, RGB(1, 1, 1));
    EXPECT_EQ(GetPixel(a.dc, 30, 20), RGB(0, 255, 0));
    ReleaseDC(wnd, dc);
    DestroyWindow(wnd);
}
