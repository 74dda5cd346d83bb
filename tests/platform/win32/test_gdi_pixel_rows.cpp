// The raster's row kernels through the calls that use them: solid fills of every run length and
// start (the aligned wide stores, their heads and tails) and 24-bit DIB rows of every width and
// start widened into a 32-bit DIB section, plain row copies of every width and placement, each
// against the pixel rule written out here.
#include <windows.h>

#include "DibSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Wide enough for the widest stores' runs (64 pixels and more) with their heads and tails.
constexpr int kW = 150, kH = 2;

struct Section : testsupport::DibSurface {
    Section() : DibSurface(kW, kH) {}
    void Scribble() {
        for (int i = 0; i < kW * kH; ++i)
            bits[i] = 0xA5000000u | uint32_t(i * 7919);
    }
};

} // namespace

TEST(GdiPixelRows, SolidFillsOfEveryLengthAndStart) {
    Section s;
    ASSERT_NE(s.bits, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    const uint32_t pixel = 0x000C2238u; // fills write the colour with a zero alpha byte
    for (int left = 0; left < 9; ++left)
        for (int width = 0; left + width <= kW; ++width) {
            s.Scribble();
            std::vector<uint32_t> before(s.bits, s.bits + kW * kH);
            const RECT r{left, 1, left + width, 2};
            ASSERT_TRUE(FillRect(s.dc, &r, brush));
            for (int i = 0; i < kW * kH; ++i) {
                const bool inside = i / kW == 1 && i % kW >= left && i % kW < left + width;
                ASSERT_EQ(s.bits[i], inside ? pixel : before[size_t(i)])
                    << "start " << left << ", width " << width << ", pixel " << i;
            }
        }
    DeleteObject(brush);
}

// Fills as wide as the surface run over many rows at once: in top-down and bottom-up sections,
// long blocks and short ones, the first and last rows, a rectangle wider than the surface.
TEST(GdiPixelRows, SolidFillsOfWholeRowsInBothRowOrders) {
    constexpr int w = 150, h = 200;
    HBRUSH brush = CreateSolidBrush(RGB(12, 34, 56));
    const uint32_t pixel = 0x000C2238u;
    for (const bool bottomUp : {false, true}) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, bottomUp ? h : -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        ASSERT_NE(p, nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        auto* bits = static_cast<uint32_t*>(p);
        const RECT cases[] = {{0, 0, w, h},  {0, 3, w, 150}, {0, 5, w, 9},       {0, 0, w, 1},
                              {0, h - 1, w, h}, {-5, 40, w + 5, 190}, {0, 150, w, h + 7}};
        for (const RECT& r : cases) {
            for (int i = 0; i < w * h; ++i)
                bits[i] = 0xA5000000u | uint32_t(i * 7919);
            std::vector<uint32_t> before(bits, bits + w * h);
            ASSERT_TRUE(FillRect(dc, &r, brush));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = size_t((bottomUp ? h - 1 - y : y) * w + x);
                    const bool inside = y >= r.top && y < r.bottom;
                    ASSERT_EQ(bits[i], inside ? pixel : before[i])
                        << (bottomUp ? "bottom-up" : "top-down") << ", rows " << r.top << ".." << r.bottom
                        << ", pixel " << x << "," << y;
                }
        }
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    DeleteObject(brush);
}

TEST(GdiPixelRows, TwentyFourBitRowsOfEveryWidthAndStart) {
    Section s;
    ASSERT_NE(s.bits, nullptr);
    // One bottom-up 24-bit row of kW pixels (stride rounded to four bytes).
    std::vector<uint8_t> row((kW * 3 + 3) & ~3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t(i * 37 + 11);
    BITMAPINFO line{};
    line.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (int start = 0; start < 4; ++start)
        for (int width = 1; start + width <= kW; ++width) {
            s.Scribble();
            std::vector<uint32_t> before(s.bits, s.bits + kW * kH);
            line.bmiHeader.biWidth = start + width; // the whole row is read, so its width varies too
            ASSERT_EQ(SetDIBitsToDevice(s.dc, 0, 0, DWORD(width), 1, start, 0, 0, 1, row.data(), &line,
                                        DIB_RGB_COLORS),
                      1);
            for (int i = 0; i < kW * kH; ++i) {
                uint32_t want = before[size_t(i)];
                if (i < width) {
                    const uint8_t* p = row.data() + 3 * (start + i);
                    want = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
                }
                ASSERT_EQ(s.bits[i], want) << "start " << start << ", width " << width << ", pixel " << i;
            }
        }
}

// Plain copies between two DIB sections: every width up to a few wide steps, placed at every
// four-byte offset of a page against the source, so that each of the two copy directions (the
// one chosen by how the rows fall against each other in memory) is taken; pixels outside the
// copied rectangle keep their values.
TEST(GdiPixelRows, PlainCopiesOfEveryWidthAtEveryPageOffset) {
    constexpr int kWide = 1100, kSrcX = 5;
    testsupport::DibSurface from(kWide, 2), to(kWide, 2);
    ASSERT_NE(from.bits, nullptr);
    ASSERT_NE(to.bits, nullptr);
    for (int i = 0; i < kWide * 2; ++i)
        from.bits[i] = 0x11000000u | uint32_t(i * 2654435761u >> 8);
    for (int width : {1, 3, 4, 5, 15, 16, 17, 33, 70}) {
        for (int x = 0; x + width <= kWide && x < 1024; ++x) {
            for (int i = 0; i < kWide * 2; ++i)
                to.bits[i] = 0xA5A5A5A5u;
            ASSERT_TRUE(BitBlt(to.dc, x, 1, width, 1, from.dc, kSrcX, 0, SRCCOPY));
            for (int i = 0; i < kWide * 2; ++i) {
                const int px = i % kWide;
                const bool inside = i / kWide == 1 && px >= x && px < x + width;
                const uint32_t want = inside ? from.bits[kSrcX + px - x] : 0xA5A5A5A5u;
                ASSERT_EQ(to.bits[i], want) << "width " << width << ", at " << x << ", pixel " << i;
            }
        }
    }
}

// Plain copies through a clip of several boxes (a rectangle with a hole) at placements that put
// part of the source outside its bitmap: a pixel changes exactly where the clip lets it through
// and its source exists.
TEST(GdiPixelRows, PlainCopiesThroughAClipOfSeveralBoxes) {
    constexpr int kSw = 9, kSh = 7, kDw = 16, kDh = 12;
    testsupport::DibSurface from(kSw, kSh), to(kDw, kDh);
    for (int i = 0; i < kSw * kSh; ++i)
        from.bits[i] = 0x22000000u | uint32_t(i + 1);
    const RECT outer{2, 1, 14, 11}, hole{5, 4, 9, 7};
    const struct {
        int x, y, w, h, sx, sy;
    } cases[] = {{0, 0, 16, 12, 0, 0}, {3, 2, 9, 7, 0, 0}, {1, 1, 12, 10, -2, -1}, {6, 3, 10, 9, 4, 2}};
    for (const auto& c : cases) {
        for (int i = 0; i < kDw * kDh; ++i)
            to.bits[i] = 0xA5A5A5A5u;
        IntersectClipRect(to.dc, outer.left, outer.top, outer.right, outer.bottom);
        ExcludeClipRect(to.dc, hole.left, hole.top, hole.right, hole.bottom);
        ASSERT_TRUE(BitBlt(to.dc, c.x, c.y, c.w, c.h, from.dc, c.sx, c.sy, SRCCOPY));
        SelectClipRgn(to.dc, nullptr);
        for (int y = 0; y < kDh; ++y)
            for (int x = 0; x < kDw; ++x) {
                const POINT p{x, y};
                const bool clipped = PtInRect(&outer, p) && !PtInRect(&hole, p);
                const int sx = c.sx + x - c.x, sy = c.sy + y - c.y;
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 &&
                                    sx < kSw && sy >= 0 && sy < kSh;
                const uint32_t want = clipped && inside ? from.bits[sy * kSw + sx] : 0xA5A5A5A5u;
                ASSERT_EQ(to.bits[y * kDw + x], want)
                    << "case at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
    }
}

namespace {

// A bottom-up 32-bit DIB section (rows stored from the last up) selected into a memory DC.
struct BottomUpSection {
    BottomUpSection(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bmp);
    }
    ~BottomUpSection() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    uint32_t& at(int x, int y) { return bits[(h - 1 - y) * w + x]; } // y counted from the top
    int w, h;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

} // namespace

// Plain copies between bottom-up sections and a top-down one land each source row on the
// destination row of the same picture position.
TEST(GdiPixelRows, PlainCopiesBetweenBottomUpAndTopDownRows) {
    BottomUpSection from(9, 7), to(16, 12);
    testsupport::DibSurface top(16, 12);
    ASSERT_NE(from.bits, nullptr);
    ASSERT_NE(to.bits, nullptr);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            from.at(x, y) = 0x33000000u | uint32_t(y * 16 + x);
    for (int i = 0; i < 16 * 12; ++i)
        to.bits[i] = top.bits[i] = 0xA5A5A5A5u;
    ASSERT_TRUE(BitBlt(to.dc, 3, 2, 8, 6, from.dc, 1, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(top.dc, 3, 2, 8, 6, from.dc, 1, 0, SRCCOPY));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 11 && y >= 2 && y < 8;
            const uint32_t want = inside ? from.at(x - 3 + 1, y - 2) : 0xA5A5A5A5u;
            ASSERT_EQ(to.at(x, y), want) << "bottom-up at " << x << ", " << y;
            ASSERT_EQ(top.bits[y * 16 + x], want) << "top-down at " << x << ", " << y;
        }
}
