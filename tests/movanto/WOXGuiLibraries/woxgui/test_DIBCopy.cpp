// Blank bitmaps and copies of parts: unscaled, tiled, stretched and border-preserving.
#include "WOXDIB.h"
#include "WOXDIBLoaders.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Every pixel (x, y) gets blue x, green y, red 100.
void MakeGrid(CWOX_DIBBase& dib, int width, int height, int bits = 24) {
    ASSERT_TRUE(dib.CreateBlank(width, height, bits, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dib.GetRowPointer(y) + x * (bits / 8);
            const uint8_t channels[3] = {uint8_t(x), uint8_t(y), 100};
            for (int c = 0; c < bits / 8 && c < 3; ++c)
                p[c] = channels[c];
        }
}

COLORREF Grid(int x, int y) {
    return RGB(100, y, x);
}

COLORREF At(const CWOX_DIBBase& dib, int x, int y) {
    return dib.GetPixel(POINT{x, y});
}

} // namespace

TEST(DIBCopy, BlankBitmapsHaveAGreyRampAndZeroedPixels) {
    WOXDIBData record;
    ASSERT_TRUE(LoadDIBFromParams(&record, 5, -3, 8, 16));
    const BITMAPINFOHEADER& h = record.header->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(h.biClrUsed, 16u);
    EXPECT_EQ(record.flags, WOXDIB_FLAG_OWNED);
    for (int i : {0, 17, 255}) {
        EXPECT_EQ(record.header->bmiColors[i].rgbRed, i);
        EXPECT_EQ(record.header->bmiColors[i].rgbReserved, 0);
    }
    for (int i = 0; i < 8 * 3; ++i)
        ASSERT_EQ(record.bits[i], 0);
    FreeDIBData(&record);
    EXPECT_EQ(record.header, nullptr);

    // More colours than the header has room for, or negative sizes: refused.
    EXPECT_FALSE(LoadDIBFromParams(&record, 5, 3, 8, 257));
    EXPECT_FALSE(LoadDIBFromParams(&record, -5, 3, 24, 0));
    EXPECT_FALSE(LoadDIBFromParams(&record, 1 << 20, 1 << 20, 32, 0));
    EXPECT_EQ(record.header, nullptr);
}

TEST(DIBCopy, UnscaledCopiesTakeOnlyByteDepths) {
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(4, 4, 16, 0));
    const RECT all{0, 0, 4, 4};
    WOXDIBData record;
    EXPECT_FALSE(CopyDIBRect(&record, &source, &all));
    for (int bits : {8, 24, 32}) {
        CWOX_DIB dib, copy;
        MakeGrid(dib, 4, 4, bits);
        const RECT part{1, 2, 3, 4};
        ASSERT_TRUE(copy.CopyFrom(dib, &part)) << bits;
        EXPECT_EQ(copy.GetBitCount(), bits);
        EXPECT_EQ(copy.GetRowPointer(0)[0], 1) << bits; // blue of source (1, 2)
    }
}

// A 24-bit bitmap's header may end right where its allocation does: the copy reads no byte past it.
// The header sits against a page that may not be read.
TEST(DIBCopy, CopiesReadNoColourTableTheSourceHasNot) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<uint8_t*>(pages) + page, page, PROT_NONE), 0);
    auto* header = reinterpret_cast<BITMAPINFO*>(static_cast<uint8_t*>(pages) + page - sizeof(BITMAPINFOHEADER));
    header->bmiHeader = BITMAPINFOHEADER{};
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = 4;
    header->bmiHeader.biHeight = 2;
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = 24;
    uint8_t bits[2 * 12] = {};
    {
        CWOX_DIB source, copy;
        source.Adopt(header, bits, false, false);
        const RECT part{1, 0, 3, 2};
        ASSERT_TRUE(copy.CopyFrom(source, &part));
        EXPECT_EQ(copy.GetWidth(), 2);
        EXPECT_EQ(copy.GetHeader()->bmiHeader.biSize, 40u);
        source.Adopt(nullptr, nullptr, false, false);
    }
    munmap(pages, 2 * page);
}

TEST(DIBCopy, ScaledCopiesTileAndStretch) {
    CWOX_DIB source;
    MakeGrid(source, 10, 10);
    const RECT part{0, 0, 10, 10};
    struct Case {
        int mode, width, height;
        int x, y;
        COLORREF expected;
    } cases[] = {
        {WOXDIB_IMG_TILEX, 25, 10, 13, 4, Grid(3, 4)}, // second copy
        {WOXDIB_IMG_TILEX, 25, 10, 24, 9, Grid(4, 9)}, // third copy, cut after 5 columns
        {WOXDIB_IMG_TILEX, 25, 12, 3, 11, 0},          // no vertical tiling: the rest stays zero
        {WOXDIB_IMG_TILEY, 10, 25, 4, 23, Grid(4, 3)},
        {WOXDIB_IMG_TILEX | WOXDIB_IMG_TILEY, 25, 25, 21, 22, Grid(1, 2)},
        {WOXDIB_IMG_NOSTRETCH, 15, 15, 9, 9, Grid(9, 9)},
        {WOXDIB_IMG_NOSTRETCH, 15, 15, 12, 3, 0},
        {WOXDIB_IMG_STRETCH, 20, 20, 1, 1, Grid(0, 0)}, // a quarter step from the corner rounds to it
    };
    for (const Case& c : cases) {
        CWOX_DIB copy;
        ASSERT_TRUE(copy.CopyFrom(source, &part, c.width, c.height, c.mode, 1)) << c.mode;
        EXPECT_EQ(copy.GetWidth(), c.width);
        EXPECT_EQ(copy.GetAbsHeight(), c.height);
        EXPECT_EQ(At(copy, c.x, c.y), c.expected) << c.mode << " " << c.x << "," << c.y;
    }
    // The same size as the part is the unscaled copy.
    CWOX_DIB same;
    ASSERT_TRUE(same.CopyFrom(source, &part, 10, 10, WOXDIB_IMG_STRETCH, 1));
    EXPECT_EQ(At(same, 7, 2), Grid(7, 2));
}

TEST(DIBCopy, BorderCopiesKeepCornersAndAdaptTheMiddle) {
    // 30 x 30: corners hold their own colours, the rest is the grid.
    CWOX_DIB source;
    MakeGrid(source, 30, 30);
    const RECT sourceRect{0, 0, 30, 30};
    const RECT borders{10, 10, 10, 10};
    CWOX_DIB framed;
    ASSERT_TRUE(framed.CopyFromEx(source, &sourceRect, &borders, 100, 60, WOXDIB_IMG_STRETCH, nullptr, 0));
    EXPECT_EQ(framed.GetWidth(), 100);
    EXPECT_EQ(framed.GetAbsHeight(), 60);
    struct Probe {
        int x, y;
        COLORREF expected;
    } probes[] = {
        {0, 0, Grid(0, 0)},     {9, 9, Grid(9, 9)},     // top-left corner unscaled
        {95, 3, Grid(25, 3)},   {90, 50, Grid(20, 20)}, // top-right and bottom-right corners
        {3, 55, Grid(3, 25)},                           // bottom-left
        {5, 30, Grid(5, 15)},                           // left edge stretched to 40 rows
        {50, 5, Grid(15, 5)},                           // top edge stretched to 80 columns
        {10, 10, Grid(10, 10)}, {89, 49, Grid(19, 19)}, // the centre's corners
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(framed, p.x, p.y), p.expected) << p.x << "," << p.y;
    EXPECT_STREQ(framed.GetName().GetString(), source.GetName().GetString());

    // Side modes apart from the centre: the left edge tiles instead of stretching.
    const RECT sides{WOXDIB_IMG_TILEY, WOXDIB_IMG_STRETCH, WOXDIB_IMG_STRETCH, WOXDIB_IMG_STRETCH};
    ASSERT_TRUE(framed.CopyFromEx(source, &sourceRect, &borders, 100, 60, WOXDIB_IMG_STRETCH, &sides, 0));
    EXPECT_EQ(At(framed, 4, 21), Grid(4, 11)); // row 11 of the strip repeats every 10 rows
    EXPECT_EQ(At(framed, 4, 31), Grid(4, 11));

    // No borders at all: a scaled copy with the centre mode.
    const RECT none{0, 0, 0, 0};
    ASSERT_TRUE(framed.CopyFromEx(source, &sourceRect, &none, 60, 30, WOXDIB_IMG_TILEX, nullptr, 0));
    EXPECT_EQ(At(framed, 31, 4), Grid(1, 4));
}
