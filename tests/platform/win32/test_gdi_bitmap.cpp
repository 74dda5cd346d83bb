// Bitmaps and DIBs: DIB sections of every depth both ways up, the DIB transfer calls, device
// bitmaps, and bad sizes.
#include "test_gdi_support.h"

#include <vector>

using gditest::Canvas;

namespace {

struct Info {
    BITMAPINFOHEADER h{};
    RGBQUAD colors[256]{};
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Info MakeInfo(int w, int h, int bpp, int colors = 0) {
    Info i;
    i.h.biSize = sizeof(BITMAPINFOHEADER);
    i.h.biWidth = w;
    i.h.biHeight = h;
    i.h.biPlanes = 1;
    i.h.biBitCount = static_cast<WORD>(bpp);
    i.h.biClrUsed = static_cast<DWORD>(colors);
    return i;
}

HBRUSH Solid(COLORREF c) {
    return CreateSolidBrush(c);
}

} // namespace

TEST(GdiBitmap, DibSectionsOfEveryDepthDrawIntoTheirBits) {
    struct Case {
        int bpp;
        bool bottomUp;
    } cases[] = {{1, true}, {4, false}, {8, true}, {16, false}, {24, true}, {32, true}, {32, false}};
    for (const Case& c : cases) {
        Info info = MakeInfo(8, 4, c.bpp, c.bpp <= 8 ? 2 : 0);
        if (!c.bottomUp)
            info.h.biHeight = -4;
        info.colors[0] = RGBQUAD{0, 0, 0, 0};
        info.colors[1] = RGBQUAD{0, 0, 255, 0}; // red
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bmp, nullptr) << c.bpp;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        // Red over the top row only.
        RECT top{0, 0, 8, 1};
        HBRUSH red = Solid(RGB(255, 0, 0));
        FillRect(dc, &top, red);
        DeleteObject(red);
        int stride = static_cast<int>(((8 * c.bpp + 31) / 32) * 4);
        const auto* b = static_cast<const uint8_t*>(bits);
        const uint8_t* topRow = b + (c.bottomUp ? 3 * stride : 0);
        const uint8_t* otherRow = b + (c.bottomUp ? 0 : 3 * stride);
        switch (c.bpp) {
        case 1:
            EXPECT_EQ(topRow[0], 0xFF) << c.bpp;
            break;
        case 4:
            EXPECT_EQ(topRow[0], 0x11) << c.bpp;
            break;
        case 8:
            EXPECT_EQ(topRow[0], 1) << c.bpp;
            break;
        case 16:
            EXPECT_EQ(topRow[0] | (topRow[1] << 8), 0x7C00) << c.bpp;
            break;
        case 24:
            EXPECT_EQ(topRow[2], 255) << c.bpp;
            EXPECT_EQ(topRow[0], 0) << c.bpp;
            break;
        case 32:
            EXPECT_EQ(topRow[2], 255) << c.bpp;
            break;
        }
        EXPECT_EQ(otherRow[0], 0) << c.bpp;
        // Writing the bits directly shows in the next GDI call.
        std::vector<uint8_t> zero(static_cast<size_t>(stride) * 4, 0);
        std::memcpy(bits, zero.data(), zero.size());
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << c.bpp;
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
}

TEST(GdiBitmap, GetDIBitsDescribesAndConverts) {
    Canvas c(3, 2);
    c.set(0, 0, 0x112233);
    c.set(2, 1, 0x445566);
    // Query.
    Info q{};
    q.h.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(GetDIBits(c.dc, c.bmp, 0, 0, nullptr, q.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(q.h.biWidth, 3);
    EXPECT_EQ(q.h.biHeight, -2); // a top-down section says so
    EXPECT_EQ(q.h.biBitCount, 32);
    // 24-bit bottom-up copy: scan 0 is the bottom row.
    Info out = MakeInfo(3, 2, 24);
    std::vector<uint8_t> bits(12 * 2, 0xEE);
    ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, bits.data(), out.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits[6], 0x66);
    EXPECT_EQ(bits[8], 0x44);
    EXPECT_EQ(bits[12 + 0], 0x33);
    EXPECT_EQ(bits[12 + 2], 0x11);
    // A band: only scan 1 (the top row).
    std::vector<uint8_t> one(12, 0);
    ASSERT_EQ(GetDIBits(c.dc, c.bmp, 1, 5, one.data(), out.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(one[2], 0x11);
}

TEST(GdiBitmap, SetDIBitsAndStretchDIBitsCountBottomUpRowsFromTheBottom) {
    // A 1x4 column, stored bottom-up: memory rows D, C, B, A, shown top to bottom as A B C D.
    Info info = MakeInfo(1, 4, 32);
    const uint32_t A = 0xA, B = 0xB, C = 0xC, D = 0xD;
    uint32_t column[4] = {D, C, B, A};
    Canvas c(1, 4, RGB(0, 0, 0));
    ASSERT_EQ(SetDIBits(c.dc, c.bmp, 0, 4, column, info.get(), DIB_RGB_COLORS), 4);
    EXPECT_EQ(c.at(0, 0), A);
    EXPECT_EQ(c.at(0, 3), D);
    // Source rows 1..2 counted from the bottom are C and B, shown upright as B over C.
    Canvas out(1, 2, RGB(0, 0, 0));
    ASSERT_EQ(StretchDIBits(out.dc, 0, 0, 1, 2, 0, 1, 1, 2, column, info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(out.at(0, 0), B);
    EXPECT_EQ(out.at(0, 1), C);
    // Top-down DIBs count from the top.
    Info td = MakeInfo(1, -4, 32);
    uint32_t down[4] = {A, B, C, D};
    ASSERT_EQ(StretchDIBits(out.dc, 0, 0, 1, 2, 0, 1, 1, 2, down, td.get(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(out.at(0, 0), B);
    EXPECT_EQ(out.at(0, 1), C);
    // Stretching a 24-bit DIB 2x.
    Info i24 = MakeInfo(2, 1, 24);
    uint8_t px[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0};
    Canvas wide(4, 2, RGB(0, 0, 0));
    ASSERT_EQ(StretchDIBits(wide.dc, 0, 0, 4, 2, 0, 0, 2, 1, px, i24.get(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(wide.at(1, 1), 0x030201u);
    EXPECT_EQ(wide.at(2, 0), 0x060504u);
}

TEST(GdiBitmap, UnscaledDIBCopiesDrawTheVisibleSourceOnlyAtEveryDepth) {
    // A 6x5 DIB drawn unscaled at (2, 1) from source (3, 1) with a width of 5: its last two
    // columns lie outside the DIB, and a clip of two boxes hides the rest of the canvas. The
    // canvas must show the DIB's pixel wherever the clip and the DIB allow, and keep its own
    // elsewhere, whether the rows are copied straight or combined through a raster operation.
    constexpr int W = 6, H = 5, xd = 2, yd = 1, xs = 3, ys = 1, ws = 5, hs = 3;
    const uint32_t fill = 0x00204060;
    auto colour = [](int x, int y) {
        return uint32_t(0x10 * x + 1) << 16 | uint32_t(0x20 * y + 2) << 8 | 0x33;
    };
    for (int bpp : {8, 24})
        for (bool bottomUp : {true, false})
            for (DWORD rop : {DWORD(SRCCOPY), DWORD(SRCINVERT)}) {
                SCOPED_TRACE(testing::Message() << bpp << " bits, bottom-up " << bottomUp << ", rop " << rop);
                Info info = MakeInfo(W, bottomUp ? H : -H, bpp, bpp == 8 ? W * H : 0);
                const int stride = (W * bpp / 8 + 3) & ~3;
                std::vector<uint8_t> bits(size_t(stride) * H);
                for (int y = 0; y < H; ++y) // y from the top
                    for (int x = 0; x < W; ++x) {
                        uint8_t* p = bits.data() + size_t(bottomUp ? H - 1 - y : y) * stride + x * bpp / 8;
                        const uint32_t c = colour(x, y);
                        if (bpp == 8) {
                            *p = uint8_t(y * W + x);
                            info.colors[y * W + x] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
                        } else {
                            p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
                        }
                    }
                Canvas canvas(10, 6, RGB(0x20, 0x40, 0x60));
                HRGN clip = CreateRectRgn(0, 0, 4, 6), more = CreateRectRgn(5, 2, 10, 3);
                CombineRgn(clip, clip, more, RGN_OR);
                SelectClipRgn(canvas.dc, clip);
                DeleteObject(clip);
                DeleteObject(more);
                ASSERT_EQ(StretchDIBits(canvas.dc, xd, yd, ws, hs, xs, ys, ws, hs, bits.data(), info.get(),
                                        DIB_RGB_COLORS, rop),
                          hs);
                // Source rows count from the bottom for bottom-up DIBs.
                const int topRow = bottomUp ? H - (ys + hs) : ys;
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x) {
                        const bool clipped = !(x < 4 || (x >= 5 && y == 2));
                        const int sx = xs + x - xd, sy = topRow + y - yd;
                        const bool drawn = !clipped && x >= xd && x < xd + ws && y >= yd && y < yd + hs &&
                                           sx < W && sy >= 0 && sy < H;
                        const uint32_t want = !drawn           ? fill
                                              : rop == SRCCOPY ? colour(sx, sy)
                                                               : colour(sx, sy) ^ fill;
                        ASSERT_EQ(canvas.at(x, y), want) << "at " << x << "," << y;
                    }
            }
}

TEST(GdiBitmap, SetDIBitsToDeviceDrawsBands) {
    Info info = MakeInfo(2, 4, 8, 4);
    for (int i = 0; i < 4; ++i)
        info.colors[i] = RGBQUAD{static_cast<BYTE>(i * 10), 0, 0, 0};
    // The whole image is scans 0..3 (bottom to top) with palette indices 0..3; hand over scans 2..3.
    uint8_t band[8] = {2, 2, 0, 0, 3, 3, 0, 0};
    Canvas c(2, 4, RGB(255, 255, 255));
    ASSERT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 4, 0, 0, 2, 2, band, info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(c.at(0, 0), 30u); // scan 3 is the top row
    EXPECT_EQ(c.at(0, 1), 20u);
    EXPECT_EQ(c.at(0, 2), 0xFFFFFFu); // scans 0..1 were not given
}

TEST(GdiBitmap, RleImagesDecodeAndMalformedOnesAreRefused) {
    Info info = MakeInfo(4, 2, 8, 2);
    info.h.biCompression = BI_RLE8;
    info.colors[1] = RGBQUAD{255, 255, 255, 0};
    // Bottom row: 4 x index 1; top row: absolute run 0 1 0 1; end.
    uint8_t rle[] = {4, 1, 0, 0, 0, 4, 0, 1, 0, 1, 0, 1};
    info.h.biSizeImage = sizeof(rle);
    Canvas c(4, 2, RGB(9, 9, 9));
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, rle, info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.at(0, 1), 0xFFFFFFu);
    EXPECT_EQ(c.at(0, 0), 0u);
    EXPECT_EQ(c.at(1, 0), 0xFFFFFFu);
    uint8_t bad[] = {0, 200, 1}; // an absolute run past the end
    info.h.biSizeImage = sizeof(bad);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, bad, info.get(), DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiBitmap, BadSizesAndHeadersFailWithoutHarm) {
    // Zero sizes give the one-pixel monochrome bitmap, as documented.
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(CreateBitmap(0, 0, 1, 1, nullptr)),
              GetCurrentObject(fresh, OBJ_BITMAP));
    DeleteDC(fresh);
    SetLastError(0);
    EXPECT_EQ(CreateBitmap(-5, 4, 1, 32, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
    Canvas c(2, 2);
    EXPECT_EQ(CreateCompatibleBitmap(c.dc, -1, 3), nullptr);
    void* bits = reinterpret_cast<void*>(1);
    Info zero = MakeInfo(0, 4, 32);
    EXPECT_EQ(CreateDIBSection(nullptr, zero.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    Info depth = MakeInfo(4, 4, 7);
    EXPECT_EQ(CreateDIBSection(nullptr, depth.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    Info header = MakeInfo(4, 4, 32);
    header.h.biSize = 17;
    EXPECT_EQ(CreateDIBSection(nullptr, header.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    Info huge = MakeInfo(100000, 100000, 32);
    EXPECT_EQ(CreateDIBSection(nullptr, huge.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 1, 1, 0, 0, 1, 1, nullptr, header.get(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetDIBits(c.dc, nullptr, 0, 1, nullptr, header.get(), DIB_RGB_COLORS), 0);
}

TEST(GdiBitmap, CompatibleBitmapsFollowTheDC) {
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAP bm{};
    // Documented trap: a fresh memory DC holds a monochrome bitmap, so this one is monochrome.
    HBITMAP mono = CreateCompatibleBitmap(mem, 4, 4);
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    GetObject(colour, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 16);
    // Drawing into a monochrome bitmap picks black or white.
    HGDIOBJ old = SelectObject(mem, mono);
    RECT r{0, 0, 4, 4};
    HBRUSH light = Solid(RGB(200, 200, 200)), dark = Solid(RGB(100, 0, 0));
    FillRect(mem, &r, light);
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 255, 255));
    FillRect(mem, &r, dark);
    EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 0, 0));
    BYTE packed[8] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof(packed), packed), 8); // word-aligned rows
    SetPixel(mem, 0, 0, RGB(255, 255, 255));
    GetBitmapBits(mono, sizeof(packed), packed);
    EXPECT_EQ(packed[0], 0x80);
    SelectObject(mem, old);
    // Bits of a colour device bitmap go in and out as 32-bit rows.
    uint32_t in[16];
    for (int i = 0; i < 16; ++i)
        in[i] = 0x00010203u * static_cast<uint32_t>(i);
    EXPECT_EQ(SetBitmapBits(colour, sizeof(in), in), static_cast<LONG>(sizeof(in)));
    uint32_t outBits[16] = {};
    EXPECT_EQ(GetBitmapBits(colour, sizeof(outBits), outBits), static_cast<LONG>(sizeof(outBits)));
    EXPECT_EQ(outBits[5], in[5]);
    for (HGDIOBJ o : {reinterpret_cast<HGDIOBJ>(mono), reinterpret_cast<HGDIOBJ>(colour),
                      reinterpret_cast<HGDIOBJ>(light), reinterpret_cast<HGDIOBJ>(dark)})
        DeleteObject(o);
    DeleteDC(mem);
    DeleteDC(screen);
}

TEST(GdiBitmap, ColourTablesOfPaletteSections) {
    Info info = MakeInfo(2, 1, 8, 2);
    info.colors[0] = RGBQUAD{0, 0, 0, 0};
    info.colors[1] = RGBQUAD{0, 255, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    static_cast<uint8_t*>(bits)[1] = 1;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    RGBQUAD blue{255, 0, 0, 0};
    EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &blue), 1u);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
    RGBQUAD got[4]{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 4, got), 2u);
    EXPECT_EQ(got[1].rgbBlue, 255);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    // PALETTEINDEX colours take the selected palette's entries.
    struct {
        WORD version, count;
        PALETTEENTRY e[2];
    } lp{0x300, 2, {{1, 2, 3, 0}, {200, 100, 50, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    Canvas c(1, 1);
    SelectPalette(c.dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(c.dc), 2u);
    SetPixel(c.dc, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(c.at(0, 0), 0xC86432u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 90, 60)), 1u);
    SelectPalette(c.dc, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    LOGPALETTE empty{0x300, 0, {}};
    EXPECT_EQ(CreatePalette(&empty), nullptr);
}
