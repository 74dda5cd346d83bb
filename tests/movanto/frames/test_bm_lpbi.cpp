// Packed bitmaps: size rules, allocation, the clipping of copies, fills, pixels and lines.
#include "frames/bm_lpbi.h"

#include "FramesTestSupport.h"
#include "../model/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns one packed block and frees it with the number it was allocated with. Copying is forbidden,
// as two owners would free the same block. The header is null when the allocation was refused, so
// tests that depend on it check it first.
struct DIB {
    BITMAPINFOHEADER* header;
    explicit DIB(LONG w, LONG h, WORD bits = 24) : header(AllocDIB(w, h, bits, 41)) {}
    ~DIB() { FreeDIB(header, 41); }
    BYTE* bits() const { return GetDIBBits(header); }
    DIB(const DIB&) = delete;
    DIB& operator=(const DIB&) = delete;
};

// The colour of picture pixel (x, y) of a 24-bit bitmap (y = 0 is the top row).
COLORREF At(const DIB& d, LONG x, LONG y) {
    // GetPixel24 counts stored rows, which begin at the bottom. In a picture of four rows, y = 0
    // therefore reads stored row 3.
    return GetPixel24(d.header, d.bits(), static_cast<LONG>(GetDIBStride(d.header)), x,
                      d.header->biHeight - 1 - y);
}

// The seed makes two pictures of the same size differ, so a copied pixel can be told from one that
// was there before. Here y is a stored row, counted from the bottom.
void Pattern(const DIB& d, int seed) {
    const LONG stride = static_cast<LONG>(GetDIBStride(d.header));
    for (LONG y = 0; y < d.header->biHeight; ++y)
        for (LONG x = 0; x < d.header->biWidth; ++x)
            SetPixel24(d.header, d.bits(), stride, x, y, RGB(x * 7 + seed, y * 11 + seed, (x ^ y) + seed));
}

} // namespace

TEST(PackedBitmap, SizesFollowTheHeaderWithoutOverflow) {
    struct Case {
        LONG width, height;
        WORD bits;
        DWORD compression, clrUsed;
        DWORD stride, image, packed;
    };
    // Some rows in numbers: 721 * 3 = 2163 bytes round up to 2164; 256 colours add 1024 bytes; bit
    // fields add three masks of 4 bytes. The last count times 4 is 2^32, which would wrap to 0 in
    // 32 bits, so the packed size is refused while stride and image size still hold.
    const Case cases[] = {
        {720, 576, 24, BI_RGB, 0, 2160, 2160 * 576, 40 + 2160 * 576},
        {721, -3, 24, BI_RGB, 0, 2164, 2164 * 3, 40 + 2164 * 3},        // top-down: absolute height
        {5, 2, 8, BI_RGB, 256, 8, 16, 40 + 1024 + 16},                  // the table counts in the packed size
        {720, 576, 12, FOURCC_YV12, 0, 0, 1080 * 576, 40 + 1080 * 576}, // planar: size but no rows
        {-4, 10, 24, BI_RGB, 0, 0, 0, 40},                              // negative width: stride 0
        {16, 16, 32, BI_BITFIELDS, 0, 64, 1024, 40 + 12 + 1024},
        {16, 16, 24, MakeFourCC('M', 'J', 'P', 'G'), 0, 0, 0, 40}, // unknown code: no computed size
        {100000, 100000, 32, BI_RGB, 0, 400000, 0, 0},             // beyond 31 bits: refused
        {4, 4, 24, BI_RGB, 0x40000000, 12, 48, 0},                 // a huge colour count
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER h{0, c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, c.clrUsed, 0};
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        EXPECT_EQ(GetDIBStride(&h), c.stride);
        EXPECT_EQ(GetDIBPackedSize(&h), c.packed);
        // The two calls above have filled the field in, so the functions write to the header they
        // are given.
        EXPECT_EQ(h.biSize, 40u); // biSize 0 reads as 40 and is written back
        EXPECT_EQ(GetDIBImageSize(&h), c.image);
    }
}

TEST(PackedBitmap, EightBitBitmapsKeepTheirBitsAtFortyWhileThePaletteRuleImpliesATable) {
    DIB d(10, 10, 8);
    ASSERT_NE(d.header, nullptr);
    // The header of such a block names no colours, so AllocDIB leaves no room for a table and the
    // pixels follow at once. GetDIBPaletteBits reckons with 256 entries and lands at 40 + 1024 =
    // 1064. The two addresses must not be mixed for 8-bit pictures.
    EXPECT_EQ(d.bits() - reinterpret_cast<BYTE*>(d.header), 40);
    EXPECT_EQ(GetDIBPaletteBits(d.header) - reinterpret_cast<BYTE*>(d.header), 1064);
    EXPECT_EQ(GetDIBColorCount(d.header), 256u);
    BITMAPINFOHEADER* info = AllocBitmapInfo(2, 2, 8);
    ASSERT_NE(info, nullptr);
    // The table follows the 40-byte header directly and is filled with a grey ramp, entry i being
    // grey i.
    const auto* table = reinterpret_cast<const RGBQUAD*>(info + 1);
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_EQ(table[128].rgbGreen, 128);
    EXPECT_EQ(table[255].rgbBlue, 255);
    FreeBitmapInfo(info);
}

TEST(PackedBitmap, RefusedAllocationsLeaveNothing) {
    // Taken before the first attempt and compared at the end, so a block that a refused call
    // forgot to free would show up.
    framestest::AllocationSnapshot before;
    EXPECT_EQ(AllocDIB(0, 10, 24, 41), nullptr);
    EXPECT_EQ(AllocDIB(-5, 10, 24, 41), nullptr);
    EXPECT_EQ(AllocDIB(10, 0, 24, 41), nullptr);
    EXPECT_EQ(AllocDIB(10, 10, 0, 41), nullptr);
    EXPECT_EQ(AllocDIB(70000, 70000, 32, 41), nullptr); // stride x height beyond 31 bits
    {
        framestest::FailingCoreAlloc failing;
        EXPECT_EQ(AllocDIB(16, 16, 24, 41), nullptr);
        EXPECT_EQ(AllocBitmapInfo(16, 16, 8), nullptr);
    }
    EXPECT_TRUE(before.Unchanged());
}

TEST(PackedBitmap, CopyBitmapClipsBothSidesAndKeepsPixelsInStep) {
    struct Case {
        RECT source;
        LONG x, y;
    };
    const Case cases[] = {
        {{0, 0, 20, 12}, -5, -3}, // partly left of and above the destination
        {{3, 2, 9, 7}, 10, 4},    // inside
        {{-4, -4, 30, 30}, 2, 2}, // the source rectangle reaches outside the source
        {{0, 0, 20, 12}, 14, 6},  // reaching past the right and bottom
        {{0, 0, 20, 12}, 0, 0},   // whole rows: the one-move path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source.left << "," << c.source.top << " to " << c.x << "," << c.y);
        // Equal widths are what make the one-move path possible in the last case. The destination
        // has three rows fewer, so that path must clip the height as well.
        DIB src(20, 12), dst(20, 9);
        Pattern(src, 1);
        Pattern(dst, 100);
        // The copy overwrites the destination, so its old colours are kept, row by row, at index y
        // * 20 + x.
        std::vector<COLORREF> before;
        for (LONG y = 0; y < 9; ++y)
            for (LONG x = 0; x < 20; ++x)
                before.push_back(At(dst, x, y));
        EXPECT_TRUE(CopyBitmap(dst.header, dst.bits(), c.x, c.y, src.header, src.bits(), &c.source));
        for (LONG y = 0; y < 9; ++y) {
            for (LONG x = 0; x < 20; ++x) {
                // The source rectangle is clipped to its picture first; its clipped corner lands on (x, y).
                const LONG left = std::max<LONG>(c.source.left, 0), top = std::max<LONG>(c.source.top, 0);
                // For the rectangle starting at (-4, -4) and placed at (2, 2), source pixel (0, 0)
                // lands on (2, 2) and not on (6, 6). A destination of -5 instead shifts the
                // source, so column 0 shows source column 5.
                const LONG sx = x - c.x + left, sy = y - c.y + top;
                const bool copied = sx >= left && sx < std::min<LONG>(c.source.right, 20) && sy >= top &&
                                    sy < std::min<LONG>(c.source.bottom, 12);
                ASSERT_EQ(At(dst, x, y), copied ? At(src, sx, sy) : before[y * 20 + x]) << x << "," << y;
            }
        }
    }
}

TEST(PackedBitmap, CopyBitmapRefusesMismatchesAndPlanarPictures) {
    DIB rgb24(8, 8, 24), rgb32(8, 8, 32);
    RECT all{0, 0, 8, 8};
    // No conversion takes place between depths, so differing bit counts are refused.
    EXPECT_FALSE(CopyBitmap(rgb32.header, rgb32.bits(), 0, 0, rgb24.header, rgb24.bits(), &all));
    EXPECT_FALSE(CopyBitmap(rgb24.header, rgb24.bits(), 8, 0, rgb24.header, rgb24.bits(), &all)); // outside
    RECT inverted{6, 6, 2, 2};
    EXPECT_FALSE(CopyBitmap(rgb24.header, rgb24.bits(), 0, 0, rgb24.header, rgb24.bits(), &inverted));
    DIB planar12(8, 8, 12);
    // The block is allocated as plain 12-bit rows and relabelled afterwards. Both layouts need 96
    // bytes for 8 x 8, so the size still fits the new format.
    planar12.header->biCompression = FOURCC_YV12;
    EXPECT_FALSE(CopyBitmap(planar12.header, planar12.bits(), 0, 0, planar12.header, planar12.bits(), &all));
    // An 8-bit picture of a planar format passes the first checks and has no rows.
    DIB planar8(8, 8, 8);
    planar8.header->biCompression = FOURCC_I420;
    modeltest::TraceLogCapture trace;
    EXPECT_FALSE(CopyBitmap(planar8.header, planar8.bits(), 0, 0, planar8.header, planar8.bits(), &all));
    // The message tells which check refused the call: the one that finds no row address, not the
    // earlier ones on depth and rectangle.
    EXPECT_TRUE(trace.Has("CopyBitmap failed to GetBits for source or dest bitmap"));
}

TEST(PackedBitmap, RowOperationsRefuseHeadersThatAnnounceLessThanTheirRows) {
    // biSizeImage smaller than stride x height: a block sized by the header holds fewer rows.
    DIB d(8, 8, 24);
    // Eight rows of 24 bytes need 192, but the header now admits one row. The functions must trust
    // the smaller figure, as they cannot see how large the block really is.
    d.header->biSizeImage = 24;
    RECT part{1, 1, 3, 3};
    EXPECT_FALSE(ClearBitmap(d.header, d.bits(), &part));
    EXPECT_FALSE(FillBitmapRGB(d.header, d.bits(), 0x123456, nullptr));
    RECT all{0, 0, 8, 8};
    EXPECT_FALSE(CopyBitmap(d.header, d.bits(), 0, 0, d.header, d.bits(), &all));
}

TEST(PackedBitmap, FillsCoverTheClippedRectangleOnly) {
    struct Case {
        RECT rect;
        bool result;
    };
    const Case cases[] = {
        {{2, 1, 5, 4}, true},  {{-3, -3, 4, 2}, true}, {{0, 0, 7, 5}, true},   // partly outside, whole
        {{0, 2, 7, 4}, true},                                                  // full width: doubling
        {{5, 1, 2, 4}, false}, {{3, 3, 3, 4}, false},  {{9, 0, 12, 5}, false}, // inverted, empty, outside
    };
    const COLORREF colour = RGB(10, 200, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
        DIB d(7, 5);
        Pattern(d, 3);
        // A twin with the same pattern supplies the expected colours outside the rectangle, and
        // everywhere when the fill is refused.
        DIB orig(7, 5);
        Pattern(orig, 3);
        EXPECT_EQ(FillBitmapColorRef(d.header, d.bits(), colour, &c.rect), c.result);
        for (LONG y = 0; y < 5; ++y)
            for (LONG x = 0; x < 7; ++x) {
                const bool inside =
                    c.result && x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom;
                ASSERT_EQ(At(d, x, y), inside ? colour : At(orig, x, y)) << x << "," << y;
            }
    }
}

TEST(PackedBitmap, GreyFillsGoBytewiseAndYuyvFillsLeaveAnOddLastColumn) {
    DIB rgb32(3, 2, 32);
    // When all three channels are equal, every byte of a row gets the same value, so the depth
    // does not matter. The fourth byte of each 32-bit pixel is set too.
    EXPECT_TRUE(FillBitmapRGB(rgb32.header, rgb32.bits(), 0x404040, nullptr));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(rgb32.bits()[i], 0x40);
    EXPECT_FALSE(FillBitmapRGB(rgb32.header, rgb32.bits(), 0x102030, nullptr)); // colours need 24 bits

    DIB yuyv(5, 3, 16);
    yuyv.header->biCompression = FOURCC_YUY2;
    std::memset(yuyv.bits(), 0xEE, yuyv.header->biSizeImage);
    // Bytes run Y, U, Y, V. Equal Y and V must not be mistaken for a uniform value, or U would be
    // overwritten with 16.
    EXPECT_TRUE(FillBitmapYUYV(yuyv.header, yuyv.bits(), 16, 128, 16, nullptr)); // Y = V but U differs
    const DWORD stride = GetDIBStride(yuyv.header);
    for (DWORD row = 0; row < 3; ++row) {
        const BYTE* p = yuyv.bits() + row * stride;
        EXPECT_EQ(p[0], 16);
        EXPECT_EQ(p[1], 128);
        EXPECT_EQ(p[7], 16);
        // Pixels are filled in pairs that share U and V. Five pixels hold two pairs, 8 bytes, and
        // the odd one at bytes 8 and 9 keeps its marker.
        EXPECT_EQ(p[8], 0xEE); // the fifth pixel is untouched
        EXPECT_EQ(p[9], 0xEE);
    }
    DIB planar(4, 4, 12);
    planar.header->biCompression = FOURCC_YV12;
    RECT part{0, 0, 2, 2};
    EXPECT_FALSE(ClearBitmap(planar.header, planar.bits(), &part));  // no rows
    // Clearing everything needs the block's size and no row addresses, so it works for planar
    // pictures where a partial clear cannot.
    EXPECT_TRUE(ClearBitmap(planar.header, planar.bits(), nullptr)); // the whole block is known
}

TEST(PackedBitmap, PixelsAndLinesStayInsideThePicture) {
    DIB d(6, 4);
    FillBitmapColorRef(d.header, d.bits(), RGB(0, 0, 0), nullptr);
    const LONG stride = static_cast<LONG>(GetDIBStride(d.header));
    // Outside the picture the answer is the same value as white, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(GetPixel24(d.header, d.bits(), stride, 6, 0), 0x00FFFFFFu);
    EXPECT_EQ(GetPixel24(d.header, d.bits(), stride, 0, -1), 0x00FFFFFFu);
    SetPixel24(d.header, d.bits(), stride, 1, 0, RGB(1, 2, 3)); // stored row 0 is the bottom row
    EXPECT_EQ(At(d, 1, 3), RGB(1, 2, 3));
    EXPECT_EQ(d.bits()[3], 3);                              // blue first
    DrawHLine24(d.header, d.bits(), 4, 2, 0, RGB(9, 9, 9)); // x1 < x0: nothing
    EXPECT_EQ(At(d, 3, 0), RGB(0, 0, 0));
    DrawFrame24(d.header, d.bits(), 2, -2, 9, 2, RGB(255, 0, 0));
    // Top side outside; bottom row 2 from x 2 to 5; left column 2 from 0 to 2; right side outside.
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 6; ++x) {
            // The corners (2, -2) and (9, 2) put the top side above the picture and the right side
            // beyond column 5. The visible parts are clipped, not dropped.
            const bool drawn = (y == 2 && x >= 2) || (x == 2 && y <= 2);
            ASSERT_EQ(At(d, x, y), drawn ? RGB(255, 0, 0) : (x == 1 && y == 3 ? RGB(1, 2, 3) : RGB(0, 0, 0)))
                << x << "," << y;
        }
}

TEST(PackedBitmap, ClipBlitRectsGivesEqualRectanglesInsideBothPictures) {
    DIB src(10, 10), dst(6, 6);
    struct Case {
        RECT source, destination;
        bool result;
        RECT wantSource, wantDestination;
    };
    // The right and bottom of the destination are ignored on input; its corner alone counts. In
    // the second case the source is first cut to 4..10, six wide, and the destination then has
    // room for five columns from 1, which gives 4..9 and 1..6.
    const Case cases[] = {
        {{0, 0, 10, 10}, {-2, -3, 0, 0}, true, {2, 3, 8, 9}, {0, 0, 6, 6}},
        {{4, 4, 20, 20}, {1, 1, 0, 0}, true, {4, 4, 9, 9}, {1, 1, 6, 6}},
        {{0, 0, 10, 10}, {6, 0, 0, 0}, false, {}, {}},
        {{10, 0, 12, 5}, {0, 0, 0, 0}, false, {}, {}},
        {{0, 0, 3, 3}, {INT32_MAX - 1, 0, 0, 0}, false, {}, {}}, // no overflow at the far end
    };
    for (const Case& c : cases) {
        // The function clips both rectangles in place, so it works on copies and the table stays
        // intact.
        RECT s = c.source, d = c.destination;
        EXPECT_EQ(ClipBlitRects(dst.header, &d, src.header, &s), c.result);
        if (c.result) {
            EXPECT_TRUE(EqualRect(&s, &c.wantSource));
            EXPECT_TRUE(EqualRect(&d, &c.wantDestination));
        }
    }
}

TEST(PackedBitmap, DuplicatesAndSameSizeCopiesCarryHeaderAndPixels) {
    DIB d(5, 3);
    Pattern(d, 7);
    // A field that follows from neither size nor depth, so it can only match if the header was
    // really copied.
    d.header->biXPelsPerMeter = 2835;
    BITMAPINFOHEADER* copy = DuplicateDIB(d.header, d.bits(), 17);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->biXPelsPerMeter, 2835);
    EXPECT_EQ(std::memcmp(GetDIBBits(copy), d.bits(), d.header->biSizeImage), 0);
    DIB other(5, 3);
    EXPECT_TRUE(CopyDIBSameSize(other.header, other.bits(), copy, GetDIBBits(copy)));
    EXPECT_EQ(std::memcmp(other.bits(), d.bits(), d.header->biSizeImage), 0);
    // Six pixels need a 20-byte row where five need 16, so a plain block copy would put the pixels
    // out of step.
    DIB wider(6, 3);
    EXPECT_FALSE(CopyDIBSameSize(wider.header, wider.bits(), copy, GetDIBBits(copy)));
    FreeDIB(copy, 17);
}

TEST(PackedBitmap, MediaSubtypesOfHeaders) {
    struct Case {
        WORD bits;
        DWORD compression;
        DWORD firstWord; // of the subtype GUID, 0 for the null GUID
    };
    // The planar and YUYV subtypes begin with the four-character code itself, and V422 and YUNV
    // are treated as names for YUY2. Combinations without a match, such as 16-bit RGB, give the
    // null GUID.
    const Case cases[] = {{8, BI_RGB, 0xE436EB7A},       {24, BI_RGB, 0xE436EB7D},
                          {32, BI_RGB, 0xE436EB7E},      {32, FOURCC_RGBA, 0xE436EB7E},
                          {12, FOURCC_YV12, 0x32315659}, {16, FOURCC_V422, 0x32595559},
                          {16, FOURCC_YUNV, 0x32595559}, {16, BI_RGB, 0},
                          {12, FOURCC_I420, 0}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER h{40, 4, 4, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
        GUID g;
        MediaSubtypeFromDIB(&g, &h);
        EXPECT_EQ(g.Data1, c.firstWord) << c.bits << " " << c.compression;
    }
    GUID g;
    // The GUID is written even without a header, so a caller need not initialise it.
    MediaSubtypeFromDIB(&g, nullptr);
    EXPECT_EQ(g.Data1, 0u);
}
