// The bitmap object: BMP bytes refused or loaded, the copy, tint, blend and append rules, the
// smoothing scaler behind Resize, and the layer form dropping its device copy when the picture
// changes.
#include "FramesTestSupport.h"
#include "frames/bm_cdib.h"
#include "frames/bm_lpbi_pixels.h"
#include "frames/bm_lpbi_scale.h"
#include "WOXBlitOperation.h"
#include "WOXDIB.h"
#include "TestSupport.h"
#include "win32/resources.h"

#include <afx.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first, as BMP files do, whatever the byte order of the machine. The caller
// must have sized the buffer, since nothing checks that at + 1 lies inside it.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Signed values are cast before they come here, so a height of -3 is stored as 0xFFFFFFFD and
// reads back as -3.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A plain BMP: file header, 40-byte info header, colour table and rows (stride padded to 4).
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t colours, uint32_t compression = 0,
              const Bytes* data = nullptr) {
    // Bits are rounded up to whole 32-bit words: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8
    // bytes a row. The 64-bit product keeps large widths from overflowing before the division.
    const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
    // A top-down picture has a negative height but the same number of rows, so the sign is taken
    // off for the size. Given data replace the computed size, because run-length bytes have no
    // fixed row length.
    const size_t pixels = data ? data->size() : size_t(stride * (height < 0 ? -height : height));
    // Rows start right behind the colour table: four colours give 14 + 40 + 16 = 70.
    const uint32_t offset = 14 + 40 + 4 * colours;
    Bytes b(offset + pixels);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    // Plain rows leave the image size at 0, which BMP allows for uncompressed pictures. The
    // resource test relies on this to see the loader fill the size in.
    Put32(b, 34, data ? uint32_t(data->size()) : 0);
    Put32(b, 46, colours);
    // Entry 2 is 0x020406, stored as 06 04 02 00, so a table that is shifted or has its colours
    // swapped no longer compares equal.
    for (uint32_t i = 0; i < colours; ++i)
        Put32(b, 54 + 4 * i, 0x010203u * i);
    // The pattern runs through the padding bytes as well, which lets the tests compare whole
    // strides with one memcmp.
    for (size_t i = 0; i < pixels; ++i)
        b[offset + i] = data ? (*data)[i] : uint8_t(i * 7 + 1);
    return b;
}

// The bytes are taken by value because CMemFile attaches to a writable buffer instead of copying
// it. The parameter outlives the local file object, so the buffer stays valid for the whole load.
bool LoadBytes(CDIB& dib, Bytes bytes) {
    CMemFile file(bytes.data(), UINT(bytes.size()));
    return dib.LoadBMP(file);
}

TEST(CDIBLoadBMP, ReadsRowsAndTableOfPlainFiles) {
    const Bytes file = MakeBmp(5, 3, 8, 4);
    CDIB dib;
    ASSERT_TRUE(LoadBytes(dib, file));
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetHeight(), 3);
    EXPECT_EQ(dib.GetBitCount(), 8);
    EXPECT_EQ(dib.GetColorCount(), 4u);
    // The rows begin at 54 + 16 = 70 in the file, and 8 * 3 = 24 bytes cover three rows with their
    // padding.
    EXPECT_EQ(std::memcmp(dib.GetBits(), file.data() + 54 + 16, 8 * 3), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(dib.GetHeader()) + 40, file.data() + 54, 16), 0);
}

// The old 12-byte core header has 16-bit sizes and three-byte colours. The loader has to turn
// these into the 40-byte header and four-byte entries that the object holds.
TEST(CDIBLoadBMP, WidensCoreHeaderColourEntries) {
    // 14 + 12 + 6 + 4 = 36 bytes: two colours of three bytes and one padded row for three 1-bit
    // pixels.
    Bytes b(14 + 12 + 2 * 3 + 4);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 14 + 12 + 6);
    Put32(b, 14, 12);
    // Width, height, planes and depth follow each other as 16-bit fields from offset 18, unlike
    // the 32-bit sizes that MakeBmp writes.
    Put16(b, 18, 3);
    Put16(b, 20, 1);
    Put16(b, 22, 1);
    Put16(b, 24, 1);
    const uint8_t table[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(b.data() + 26, table, 6);
    b[32] = 0xA0;
    CDIB dib;
    ASSERT_TRUE(LoadBytes(dib, b));
    const uint8_t* t = reinterpret_cast<uint8_t*>(dib.GetHeader()) + 40;
    // Each entry keeps its byte order and gains a zero fourth byte. Copying the six bytes
    // unchanged would shift the second colour by one.
    const uint8_t want[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    EXPECT_EQ(std::memcmp(t, want, 8), 0);
    EXPECT_EQ(dib.GetBits()[0], 0xA0);
}

TEST(CDIBLoadBMP, RefusesBadFilesWithoutReadingOutside) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
    };
    // Every case starts from a valid 5 x 3 file with 256 colours, whose table ends at 54 + 1024 =
    // 1078 and whose length is 1102 bytes. The 70000 x 70000 case announces 4,900,000,000 row
    // bytes, more than 32 bits can hold, so a product taken in 32 bits would wrap to a smaller
    // size. A file cut to 64 bytes holds just 10 of the 1024 table bytes.
    const Case cases[] = {
        {"not BM", [](Bytes& b) { b[0] = 'X'; }},
        {"zero height", [](Bytes& b) { Put32(b, 22, 0); }},
        {"negative height", [](Bytes& b) { Put32(b, 22, uint32_t(-3)); }},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); }},
        {"huge size", [](Bytes& b) { Put32(b, 18, 0x7FFFFFFF), Put32(b, 22, 0x7FFFFFFF); }},
        {"rows past 32 bits", [](Bytes& b) { Put32(b, 18, 70000), Put32(b, 22, 70000); }},
        {"colours above 2^bits", [](Bytes& b) { Put32(b, 46, 257); }},
        {"truncated rows", [](Bytes& b) { b.resize(b.size() - 1); }},
        {"truncated table", [](Bytes& b) { b.resize(54 + 10); }},
        {"offset past the end", [](Bytes& b) { Put32(b, 10, 0x7FFFFFF0); }},
        {"offset inside the table", [](Bytes& b) { Put32(b, 10, 54); }},
        {"other header size", [](Bytes& b) { Put32(b, 14, 64); }},
        {"bit fields", [](Bytes& b) { Put32(b, 30, 3); }},
        {"RLE8 on 4 bits",
         [](Bytes& b) {
             // Both fields must change together: compression 1 is the run-length form for 8-bit
             // pixels and contradicts a depth of 4.
             Put16(b, 28, 4);
             Put32(b, 30, 1);
         }},
        {"two planes", [](Bytes& b) { Put16(b, 26, 2); }},
        {"depth 7", [](Bytes& b) { Put16(b, 28, 7); }},
        {"header only", [](Bytes& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        Bytes bytes = MakeBmp(5, 3, 8, 256);
        c.spoil(bytes);
        CDIB dib;
        // The object holds a picture before the load, so the IsEmpty check below shows that a
        // refused file also drops the old picture. LoadFromResource follows the opposite rule and
        // keeps it.
        ASSERT_TRUE(dib.Create(2, 2, 24, 0));
        EXPECT_FALSE(LoadBytes(dib, bytes)) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
    }
}

TEST(CDIBLoadBMP, RunLengthDataAreDecodedAndClippedAtTheRow) {
    // RLE8: a run of 3 of index 2, an absolute run of 2 (5, 6), end of line; a run past the row
    // (4 pixels wide picture, run of 9), end of picture.
    const Bytes data = {3, 2, 0, 3, 5, 6, 7, 0, 0, 0, 9, 1, 0, 1};
    // Bytes 0, 3 open an absolute run of the indices 5, 6, 7, followed by a 0 that pads it to an
    // even length. The first run has already filled three of the four columns, so 5 still fits
    // while 6 and 7 are consumed and dropped. The decoder must step over them and the pad byte to
    // find the end-of-line code.
    const Bytes file = MakeBmp(4, 2, 8, 8, 1, &data);
    CDIB dib;
    ASSERT_TRUE(LoadBytes(dib, file));
    EXPECT_EQ(dib.GetBitCount(), 8);
    const uint8_t* rows = dib.GetBits();
    // Stored row 0 holds 2 2 2 5 (the absolute run is cut at the row's end); row 1 is all 1.
    const uint8_t want0[4] = {2, 2, 2, 5}, want1[4] = {1, 1, 1, 1};
    // The rows are four bytes apart, as 4 pixels of 8 bits need no padding. The run of nine in the
    // second line is likewise cut to four.
    EXPECT_EQ(std::memcmp(rows, want0, 4), 0);
    EXPECT_EQ(std::memcmp(rows + 4, want1, 4), 0);
    // The held bits are decoded, so the header must say so. A header still marked as run-length
    // data would make later readers decode plain rows.
    EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(dib.GetHeader())->biCompression, DWORD(BI_RGB));
}

TEST(CDIBLoadBMP, TruncatedRunLengthDataStayInside) {
    // Announces an absolute run of 200 indices with two bytes left, so the decoder has to check
    // the remaining data as well as the remaining row.
    const Bytes data = {0, 200, 1, 2};
    Bytes file = MakeBmp(4, 2, 8, 8, 1, &data);
    Put32(file, 34, 4);
    CDIB dib;
    LoadBytes(dib, file); // refused or decoded as far as it goes; never read past the data
    SUCCEED();
}

// The object is handed out even when nothing could be loaded, so the caller owns it and must
// delete it whatever the result says.
TEST(LoadDIBFromFileTest, HandsOutTheObjectAlsoOnFailure) {
    CDIB* made = nullptr;
    EXPECT_FALSE(LoadDIBFromFile("/nonexistent/picture.bmp", &made, false, true));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CLayerDIB*>(made), nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDIB)));
    delete made;
}

TEST(CDIBTest, CreateAndDerivedSizes) {
    CDIB dib;
    // 7 pixels of 4 bits are 28 bits, which round up to one 4-byte word. The packed size adds the
    // header and 16 table entries of 4 bytes: 40 + 64 + 12 = 116.
    ASSERT_TRUE(dib.Create(7, 3, 4, 16));
    EXPECT_EQ(dib.GetStride(), 4);
    EXPECT_EQ(dib.GetImageSize(), 12u);
    EXPECT_EQ(dib.GetPackedSize(), 40u + 64u + 12u);
    // At 4 bits two pixels share a byte, so a pixel has no address of its own and the answer is
    // null.
    EXPECT_EQ(dib.GetPixelAddress(0, 0), nullptr);
    {
        framestest::FailingCoreAlloc failing;
        EXPECT_FALSE(dib.Create(9, 9, 24, 0));
    }
    // Create has to obtain the new block before it gives up the old one, otherwise a failed
    // allocation would lose the picture.
    EXPECT_EQ(dib.GetWidth(), 7); // the old bitmap stays
    EXPECT_FALSE(dib.Create(-1, 3, 24, 0));
    // 8 bits can index 256 colours, so a table of 300 is refused.
    EXPECT_FALSE(dib.Create(3, 3, 8, 300));
}

TEST(CDIBTest, TintKeysAndWeights) {
    CDIB source;
    ASSERT_TRUE(source.Create(2, 1, 24, 0));
    uint8_t* p = source.GetBits();
    // The bytes lie in blue, green, red order. The key 0x102030 therefore reads as 0xRRGGBB,
    // whereas the tint colour is a COLORREF with red in the low byte. Passing the key through
    // RGB() would swap its red and blue.
    const uint8_t pixels[6] = {0x30, 0x20, 0x10, 200, 100, 50}; // first pixel is the key 0x102030
    std::memcpy(p, pixels, 6);
    struct Case {
        double weight;
        uint8_t b, g, r;
    };
    const COLORREF colour = RGB(255, 0, 0);
    // weight 1: the source; weight 0: the colour; 0.5: (v * 128 + c * 128) >> 8.
    const Case cases[] = {{1.0, 200, 100, 50}, {0.0, 0, 0, 255}, {0.5, 100, 50, 152}, {2.0, 200, 100, 50}};
    // At 0.5 the red channel is (50 * 128 + 255 * 128) >> 8 = 39040 >> 8 = 152, with the fraction
    // cut off. A weight of 2.0 gives the same result as 1.0, so values above the range are
    // clamped.
    for (const Case& c : cases) {
        CDIB out;
        ASSERT_TRUE(out.TintFrom(&source, 0x102030, colour, c.weight));
        const uint8_t* o = out.GetBits();
        EXPECT_EQ(o[0], 0);
        EXPECT_EQ(o[1], 0);
        // The key pixel takes the full colour at each tested weight, even at 1.0, where the other
        // pixel keeps its source value.
        EXPECT_EQ(o[2], 255) << "key pixels take the colour";
        EXPECT_EQ(o[3], c.b) << c.weight;
        EXPECT_EQ(o[4], c.g) << c.weight;
        EXPECT_EQ(o[5], c.r) << c.weight;
    }
    CDIB eight, out;
    ASSERT_TRUE(eight.Create(2, 2, 8, 256));
    // An 8-bit picture stores indices, not colours, so there is nothing to mix and the call is
    // refused.
    EXPECT_FALSE(out.TintFrom(&eight, 0, 0, 1.0));
}

TEST(CDIBTest, AppendRowsPutsTheGivenRowsAtTheBottom) {
    CDIB top, bottom;
    ASSERT_TRUE(top.Create(2, 1, 24, 0));
    ASSERT_TRUE(bottom.Create(2, 2, 24, 0));
    std::memset(top.GetBits(), 0xAA, top.GetImageSize());
    std::memset(bottom.GetBits(), 0x11, bottom.GetImageSize());
    ASSERT_TRUE(top.AppendDIB(&bottom));
    EXPECT_EQ(top.GetHeight(), 3);
    // Rows are stored bottom first, so putting a picture underneath means placing its rows at the
    // start of the block and moving the old ones behind them.
    EXPECT_EQ(top.GetBits()[0], 0x11);
    // Two 24-bit pixels take 6 bytes, padded to 8. The old single row thus begins after the two
    // new ones, at byte 16.
    EXPECT_EQ(top.GetBits()[2 * 8], 0xAA);
    CDIB narrow;
    ASSERT_TRUE(narrow.Create(3, 1, 24, 0));
    // Widths must agree, as one block has one stride. The refusal leaves the three rows as they
    // were.
    EXPECT_FALSE(top.AppendDIB(&narrow));
    EXPECT_EQ(top.GetHeight(), 3);
    CDIB empty;
    // An empty object has no width to compare, so it takes over the size of the picture it is
    // given.
    ASSERT_TRUE(empty.AppendDIB(&bottom));
    EXPECT_EQ(empty.GetHeight(), 2);
}

TEST(CDIBTest, CopyAndBlendRefuseRectanglesOutside) {
    CDIB dst, src, mask;
    ASSERT_TRUE(dst.Create(4, 4, 24, 0));
    ASSERT_TRUE(src.Create(4, 4, 24, 0));
    ASSERT_TRUE(mask.Create(4, 4, 24, 0));
    std::memset(dst.GetBits(), 100, dst.GetImageSize());
    std::memset(src.GetBits(), 200, src.GetImageSize());
    std::memset(mask.GetBits(), 128, mask.GetImageSize());
    // In turn: left of the picture, one column too wide, right before left, and empty. These calls
    // refuse such rectangles outright instead of clipping them, unlike CopyBitmap on packed
    // bitmaps.
    const RECT bad[] = {{-1, 0, 2, 2}, {0, 0, 5, 2}, {2, 2, 1, 3}, {0, 0, 0, 0}};
    for (const RECT& r : bad) {
        EXPECT_FALSE(dst.CopyRectFrom(src.GetHeader(), r, POINT{0, 0}));
        EXPECT_FALSE(dst.BlendMasked(src.GetHeader(), r, mask.GetHeader(), POINT{0, 0}, POINT{0, 0}, false));
    }
    // The source rectangle is fine here, but two columns placed at x = 3 would need a fifth column
    // in a picture of four.
    EXPECT_FALSE(dst.CopyRectFrom(src.GetHeader(), RECT{0, 0, 2, 2}, POINT{3, 0}));
    EXPECT_EQ(dst.GetBits()[0], 100);
    // (127 * 100 + 128 * 200 + 127) / 255 = 150; premultiplied: min(127 * 100 + 255 * 200 + 127, 65025) /
    // 255.
    ASSERT_TRUE(dst.BlendMasked(src.GetHeader(), RECT{0, 0, 1, 1}, mask.GetHeader(), POINT{0, 0}, POINT{0, 3},
                                false));
    // The last point is the destination, counted from the top: row 3 of 4 is the first stored row,
    // so the result appears at byte 0. In numbers, 12700 + 25600 + 127 = 38427, and 38427 / 255 is
    // 150.
    EXPECT_EQ(dst.GetBits()[0], 150);
    ASSERT_TRUE(
        dst.BlendMasked(src.GetHeader(), RECT{0, 0, 1, 1}, mask.GetHeader(), POINT{0, 0}, POINT{1, 3}, true));
    // Pixel 1 of the same row starts at byte 3. With the premultiplied flag the source is not
    // scaled by the mask again: 12700 + 51000 + 127 = 63827, and 63827 / 255 is 250. The cap of
    // 65025 keeps bright sums from passing 255.
    EXPECT_EQ(dst.GetBits()[3], 250);
    ASSERT_TRUE(dst.CopyRectFrom(src.GetHeader(), RECT{0, 0, 1, 1}, POINT{3, 3}));
    EXPECT_EQ(dst.GetBits()[9], 200);
}

TEST(CDIBTest, DesaturateGreysAndHalvesOnly24Bits) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(1, 1, 24, 0));
    uint8_t* p = dib.GetBits();
    p[0] = 10, p[1] = 20, p[2] = 61;
    // The grey is the plain mean, (10 + 20 + 61) / 3 = 30 after cutting. The pixels are changed in
    // place, so p stays valid through both calls.
    dib.Desaturate(1);
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[2], 30);
    // Works on the grey left by the first call, so 30 becomes 15.
    dib.Desaturate(2);
    EXPECT_EQ(p[1], 15);
    CDIB eight;
    ASSERT_TRUE(eight.Create(4, 1, 8, 256));
    eight.GetBits()[0] = 77;
    // Averaging would treat neighbouring indices as colour channels, so pictures of other depths
    // are left untouched.
    eight.Desaturate(1);
    EXPECT_EQ(eight.GetBits()[0], 77);
}

TEST(SmoothStretch24Test, CopiesUnscaledAndKeepsFlatPicturesFlat) {
    CDIB src;
    ASSERT_TRUE(src.Create(3, 2, 24, 0));
    for (DWORD i = 0; i < src.GetImageSize(); ++i)
        src.GetBits()[i] = uint8_t(i * 9);
    CDIB same(&src);
    ASSERT_TRUE(same.Resize(3, 2));
    // Nine bytes are the three pixels of a row. The three padding bytes are left out, since a
    // scaler need not carry them over.
    for (LONG y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(same.GetPixelAddress(0, y), src.GetPixelAddress(0, y), 9), 0) << y;
    CDIB flat;
    ASSERT_TRUE(flat.Create(5, 4, 24, 0));
    std::memset(flat.GetBits(), 90, flat.GetImageSize());
    // The sizes enlarge, shrink, and shrink one way while growing the other. A flat picture must
    // stay at exactly 90 in each, which fails as soon as the filter weights of a pixel do not add
    // up to one or rounding drifts.
    for (auto size : {std::pair{11, 9}, std::pair{2, 2}, std::pair{1, 17}}) {
        CDIB copy(&flat);
        ASSERT_TRUE(copy.Resize(size.first, size.second));
        for (LONG y = 0; y < size.second; ++y)
            for (LONG x = 0; x < size.first; ++x)
                ASSERT_EQ(*copy.GetPixelAddress(x, y), 90) << size.first << "x" << size.second;
    }
}

TEST(SmoothStretch24Test, RefusesBadHeadersAndClipsTheBlock) {
    CDIB src, dst;
    ASSERT_TRUE(src.Create(4, 4, 24, 0));
    ASSERT_TRUE(dst.Create(4, 4, 24, 0));
    std::memset(dst.GetBits(), 7, dst.GetImageSize());
    std::memset(src.GetBits(), 200, src.GetImageSize());
    EXPECT_FALSE(SmoothStretch24(nullptr, src.GetBits(), dst.GetHeader(), dst.GetBits(), 0, 0, 4, 4));
    EXPECT_FALSE(SmoothStretch24(src.GetHeader(), src.GetBits(), dst.GetHeader(), dst.GetBits(), 0, 0, 0, 4));
    // The header is altered in place to reach the compression check and must be set back
    // afterwards, or the clipping call below would be refused as well.
    src.GetHeader()->biCompression = BI_RLE8;
    EXPECT_FALSE(SmoothStretch24(src.GetHeader(), src.GetBits(), dst.GetHeader(), dst.GetBits(), 0, 0, 4, 4));
    src.GetHeader()->biCompression = BI_RGB;
    // A block at (2, 2) of 8 x 8 is cut at the picture's right and bottom edges.
    ASSERT_TRUE(SmoothStretch24(src.GetHeader(), src.GetBits(), dst.GetHeader(), dst.GetBits(), 2, 2, 8, 8));
    // The block would reach from 2 to 10 but the picture ends at 4, so columns and rows 2 and 3
    // are written. The pixels at x = 1 keep the 7.
    EXPECT_EQ(*dst.GetPixelAddress(1, 1), 7);
    EXPECT_EQ(*dst.GetPixelAddress(2, 2), 200);
    EXPECT_EQ(*dst.GetPixelAddress(3, 3), 200);
    EXPECT_EQ(*dst.GetPixelAddress(1, 3), 7);
}

TEST(CLayerDIBTest, ChangedPixelsDropTheLayer) {
    CLayerDIB dib;
    ASSERT_TRUE(dib.CreateFromRect(RECT{0, 0, 4, 3}, 24, 0));
    EXPECT_EQ(dib.GetCreateRect().right, 4);
    std::memset(dib.GetBits(), 0, dib.GetImageSize());
    // EnsureLayer returns true when it had to build the device copy and false when one was already
    // there, so false is not a failure here.
    ASSERT_TRUE(dib.EnsureLayer());
    EXPECT_FALSE(dib.EnsureLayer()) << "the same picture keeps its layer";
    // Every change of the picture, also one keeping its size, drops the device copy.
    const std::function<void(CLayerDIB&)> changes[] = {
        [](CLayerDIB& d) { d.Desaturate(2); },
        [](CLayerDIB& d) { d.PixelsChanged(); },
        [](CLayerDIB& d) { d.Create(4, 3, 24, 0); },
        [](CLayerDIB& d) {
            // The small picture's pixels are not set, because the test asks whether the copy drops
            // the layer and not what it copied.
            CDIB other;
            other.Create(1, 1, 24, 0);
            d.CopyRectFrom(other.GetHeader(), RECT{0, 0, 1, 1}, POINT{0, 0});
        },
    };
    for (const auto& change : changes) {
        // After the first round the layer built at the end of the previous one still exists.
        // HasLayer is asked first because EnsureLayer would then return false and fail the
        // assertion.
        ASSERT_TRUE(dib.HasLayer() || dib.EnsureLayer());
        change(dib);
        EXPECT_FALSE(dib.HasLayer());
        // True means a new layer was built, which shows that the old one was really dropped.
        EXPECT_TRUE(dib.EnsureLayer());
    }
}

TEST(CLayerDIBTest, DrawsTheNewPixelsAfterAnEdit) {
    CLayerDIB dib;
    ASSERT_TRUE(dib.Create(2, 2, 24, 0));
    std::memset(dib.GetBits(), 0, dib.GetImageSize());
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 2, 2);
    HGDIOBJ old = SelectObject(memory, target);
    dib.DrawAt(memory, 0, 0);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 0, 0));
    // Writing through GetBits bypasses the object, which cannot notice it. PixelsChanged must
    // follow such an edit, or DrawAt could go on painting the device copy made from the black
    // pixels.
    std::memset(dib.GetBits(), 0xFF, dib.GetImageSize());
    dib.PixelsChanged();
    dib.DrawAt(memory, 0, 0);
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 255, 255));
    // GDI does not delete a bitmap that is still selected into a device context, so the old object
    // goes back first. The same order is kept by the other tests that draw.
    SelectObject(memory, old);
    DeleteObject(target);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A memory device context with a bitmap of the size, filled with a colour.
struct Target {
    // The members are initialised in the order they are declared, and each needs the ones above
    // it: the screen for the memory context, both for the bitmap and its selection. Reordering
    // them would use handles that are not set yet.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap;
    HGDIOBJ old;
    Target(int w, int h, COLORREF fill)
        : bitmap(CreateCompatibleBitmap(screen, w, h)), old(SelectObject(dc, bitmap)) {
        // The known fill colour lets the tests tell pixels that a draw left alone from pixels it
        // painted.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(dc, x, y, fill);
    }
    ~Target() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
};

// A 2 x 2 picture: top row red, green; bottom row blue, white.
void FourColours(CDIB& dib) {
    // A failed assertion in a helper leaves the helper alone and not the calling test, and gtest
    // requires such helpers to return void.
    ASSERT_TRUE(dib.Create(2, 2, 24, 0));
    const COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    for (int i = 0; i < 4; ++i) {
        // GetPixelAddress counts rows from the top, so index 2 (column 0, row 1) is the bottom
        // left pixel although its row is stored first.
        BYTE* p = dib.GetPixelAddress(i % 2, i / 2);
        p[0] = GetBValue(colours[i]), p[1] = GetGValue(colours[i]), p[2] = GetRValue(colours[i]);
    }
}

TEST(CDIBDrawing, DrawDibScalesAndStretchesIntoTheRectangle) {
    CDIB dib;
    FourColours(dib);
    Target target(8, 8, RGB(1, 2, 3));
    // Each source pixel covers 2 x 2 target pixels, so (3, 3) shows the white bottom right pixel
    // and (5, 5) lies outside the drawn area.
    ASSERT_TRUE(dib.DrawDibScaled(target.dc, 0, 0, 4, 4, 0, 0, 2, 2));
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target.dc, 5, 5), RGB(1, 2, 3));
    ASSERT_TRUE(dib.DrawDibToRect(target.dc, RECT{4, 4, 8, 8}));
    // Bottom left is blue and top right is green, which would come out exchanged if the rows were
    // drawn upside down.
    EXPECT_EQ(GetPixel(target.dc, 4, 7), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(target.dc, 7, 4), RGB(0, 255, 0));
    EXPECT_FALSE(dib.DrawDibScaled(target.dc, 0, 0, 0, 4, 0, 0, 2, 2));
    EXPECT_FALSE(dib.DrawDibStretched(nullptr, 0, 0, 4, 4));
    CDIB empty;
    EXPECT_FALSE(empty.DrawDibStretched(target.dc, 0, 0, 4, 4));
}

TEST(CDIBDrawing, TransparentAndColourKeyedDrawsLeaveTheKeyOut) {
    CDIB dib;
    FourColours(dib);
    // The blit function is shared state outside the object. It is reset right after the draw so
    // that later tests do not run with the emulation.
    SetTransparentBlit(&TransparentBltEmulation);
    Target target(4, 4, RGB(1, 2, 3));
    ASSERT_TRUE(dib.DrawTransparent(target.dc, 1, 1, RGB(0, 255, 0)));
    SetTransparentBlit(nullptr);
    EXPECT_EQ(GetPixel(target.dc, 1, 1), RGB(255, 0, 0));
    // The green pixel would land on (2, 1), but it equals the key, so the background shows there.
    EXPECT_EQ(GetPixel(target.dc, 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(255, 255, 255));
    Target keyed(4, 4, RGB(1, 2, 3));
    // A width and height of -1 stand for the whole picture here: the second row is drawn too. This
    // key is a COLORREF, unlike the one of TintFrom.
    ASSERT_TRUE(dib.DrawColorKeyed(keyed.dc, 0, 0, 0, 0, -1, -1, RGB(255, 0, 0)));
    EXPECT_EQ(GetPixel(keyed.dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(keyed.dc, 0, 1), RGB(0, 0, 255));
    // Starting at source column 1, two columns would need a third one in a picture of two.
    EXPECT_FALSE(dib.DrawColorKeyed(keyed.dc, 0, 0, 1, 0, 2, 2, 0)) << "past the picture: nothing drawn";
}

// The bytes of a command's output read as unsigned decimal numbers ("od -tu1").
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> values;
    std::istringstream in(text);
    int v;
    // Reading stops at the first word that is not a number, so the commands must print nothing but
    // values.
    while (in >> v)
        values.push_back(v);
    return values;
}

// Top-down red, green, blue bytes of a bitmap object after conversion to 24 bits.
std::vector<int> RgbRows(CDIB& dib) {
    std::vector<int> out;
    for (LONG y = 0; y < dib.GetHeight(); ++y)
        for (LONG x = 0; x < dib.GetWidth(); ++x) {
            // Needs a 24-bit picture, since it reads three bytes per pixel. They are turned from
            // the stored blue, green, red into the order that the outside tools print.
            const BYTE* p = dib.GetPixelAddress(x, y);
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
    return out;
}

struct ResourceFolder {
    testsupport::ScopedTempDir dir;
    ResourceFolder() { win32::SetBitmapResourceFolder(dir.str().c_str()); }
    // The destructor body runs before the members are destroyed, so the folder setting is cleared
    // while the directory still exists.
    ~ResourceFolder() { win32::SetBitmapResourceFolder(nullptr); }
    void Put(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary that is flushed and closed at the end of the statement, so the
        // file is complete when Put returns.
        std::ofstream(dir.file(name + ".bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST(CDIBLoadFromResource, TakesTableAndRowsAndRefusesWhatItCannotHold) {
    ResourceFolder folder;
    const Bytes plain = MakeBmp(5, 3, 8, 4);
    folder.Put("131", plain);
    // The same picture behind a 108-byte header: table and rows follow that header.
    Bytes v4(14 + 108 + 16 + 24);
    // Takes the file header and the 40 known fields, then corrects the pixel offset to 138 and the
    // header size to 108. The remaining 68 header bytes stay zero.
    std::memcpy(v4.data(), plain.data(), 14 + 40);
    Put32(v4, 10, 14 + 108 + 16);
    Put32(v4, 14, 108);
    std::memcpy(v4.data() + 14 + 108, plain.data() + 54, 16 + 24);
    folder.Put("V4", v4);
    folder.Put("TOPDOWN", MakeBmp(2, -2, 24, 0));
    folder.Put("FIELDS", MakeBmp(2, 2, 32, 3, BI_BITFIELDS));

    CDIB dib;
    // A numeric resource id is looked up as its decimal name, here the file 131.bmp.
    ASSERT_TRUE(dib.LoadFromResource(MAKEINTRESOURCE(131)));
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetColorCount(), 4u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(dib.GetHeader()) + 40, plain.data() + 54, 16 + 24), 0);
    CDIB fromV4;
    ASSERT_TRUE(fromV4.LoadFromResource("V4"));
    EXPECT_EQ(fromV4.GetHeader()->biSize, 40u);
    // The file says 0 for the image size, so 24 = 8 * 3 must have been computed. The longer header
    // has also been cut down to the 40 bytes the object keeps.
    EXPECT_EQ(fromV4.GetHeader()->biSizeImage, 24u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(fromV4.GetHeader()) + 40, plain.data() + 54, 16 + 24),
              0);

    const BITMAPINFOHEADER* before = dib.GetHeader();
    for (LPCSTR name : {"MISSING", "TOPDOWN", "FIELDS", "a/b", static_cast<LPCSTR>(nullptr)}) {
        EXPECT_FALSE(dib.LoadFromResource(name)) << (name ? name : "null");
        // Comparing the address, not just the size, shows that a refused load did not even replace
        // the block.
        EXPECT_EQ(dib.GetHeader(), before) << "the held picture stays";
    }
}

TEST(CDIBLoadFromResource, ImageMagickPictureEqualsItsOwnDecoding) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    ResourceFolder folder;
    const std::string path = folder.dir.file("PAL.bmp");
    ASSERT_EQ(testsupport::RunCommand(
                  "convert -size 9x4 gradient:yellow-navy -type Palette -colors 12 BMP3:" + path),
              0);
    std::string rgb;
    // Without -v, od shortens repeated lines to a star, at which Numbers would stop reading.
    ASSERT_EQ(testsupport::RunCommand("convert " + path + " -depth 8 rgb:- | od -An -v -tu1", &rgb), 0);
    CDIB dib;
    ASSERT_TRUE(dib.LoadFromResource("PAL"));
    // Twelve colours fit into 4 bits, but the tool may also write 8, so both depths are accepted.
    EXPECT_TRUE(dib.GetBitCount() == 4 || dib.GetBitCount() == 8) << dib.GetBitCount();
    BITMAPINFOHEADER* wide = ConvertToDIB24(dib.GetHeader());
    ASSERT_TRUE(wide);
    CDIB full;
    ASSERT_TRUE(full.CreateFromHeader(wide, GetDIBBits(wide)));
    // CreateFromHeader has made its own copy by now, so the converted block can go before full is
    // read.
    FreeDIB(wide, 17);
    EXPECT_EQ(RgbRows(full), Numbers(rgb));
}

TEST(CDIBDrawing, DrawToScreenPaintsOntoTheDisplay) {
    CDIB dib;
    FourColours(dib);
    // The result equals the picture's two rows. An empty object gives 0, which callers can take as
    // nothing drawn.
    EXPECT_EQ(dib.DrawToScreen(3, 2), 2);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 3, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(screen, 4, 3), RGB(255, 255, 255));
    ReleaseDC(nullptr, screen);
    CDIB grey;
    ASSERT_TRUE(grey.Create(1, 1, 8, 256));
    grey.GetBits()[0] = 77;
    EXPECT_NE(grey.DrawToScreen(0, 0), 0);
    screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 0, 0), RGB(77, 77, 77)) << "8-bit pictures show their index as grey";
    ReleaseDC(nullptr, screen);
    CDIB empty;
    EXPECT_EQ(empty.DrawToScreen(0, 0), 0);
}

// A 24-bit GUI bitmap of a smooth pattern.
void Pattern(CWOX_DIB& dib, int w, int h) {
    ASSERT_TRUE(dib.CreateBlank(w, h, 24, 0));
    // The channels change slowly so that JPEG loses little. Blue stays within a byte up to x = 31
    // (8 * 31 = 248) and green up to y = 21; larger pictures would wrap and get hard edges.
    for (int y = 0; y < h; ++y) {
        uint8_t* row = dib.GetRowPointer(y);
        for (int x = 0; x < w; ++x)
            row[3 * x] = uint8_t(8 * x), row[3 * x + 1] = uint8_t(12 * y),
                    row[3 * x + 2] = uint8_t(100 + x + y);
    }
}

std::vector<int> PatternRgb(const CWOX_DIB& dib) {
    std::vector<int> out;
    for (int y = 0; y < dib.GetAbsHeight(); ++y) {
        const uint8_t* row = dib.GetRowPointer(y);
        for (int x = 0; x < dib.GetWidth(); ++x)
            out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return out;
}

TEST(SaveWoxDIBToFileTest, RefusesWhatItCannotWrite) {
    testsupport::ScopedTempDir dir;
    // The picture itself can be written, so each refusal below has a single cause: the path, the
    // missing or empty picture, the extension or the folder.
    CWOX_DIB dib;
    Pattern(dib, 4, 3);
    CWOX_DIB empty;
    EXPECT_FALSE(SaveWoxDIBToFile(nullptr, &dib, false));
    EXPECT_FALSE(SaveWoxDIBToFile("", &dib, false));
    EXPECT_FALSE(SaveWoxDIBToFile(dir.file("a.bmp").c_str(), nullptr, false));
    EXPECT_FALSE(SaveWoxDIBToFile(dir.file("a.bmp").c_str(), &empty, false));
    EXPECT_FALSE(SaveWoxDIBToFile(dir.file("a.png").c_str(), &dib, false));
    EXPECT_FALSE(SaveWoxDIBToFile(dir.file("no/such/folder/a.bmp").c_str(), &dib, false));
}

TEST(SaveWoxDIBToFileTest, OutsideReadersSeeThePicture) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::ScopedTempDir dir;
    CWOX_DIB dib;
    Pattern(dib, 7, 5);
    const std::vector<int> want = PatternRgb(dib);
    ASSERT_TRUE(SaveWoxDIBToFile(dir.file("p.bmp").c_str(), &dib, false));
    // The upper-case extension also checks that the format is chosen without regard to case.
    ASSERT_TRUE(SaveWoxDIBToFile(dir.file("p.JPG").c_str(), &dib, false));
    std::string rgb;
    ASSERT_EQ(
        testsupport::RunCommand("convert " + dir.file("p.bmp") + " -depth 8 rgb:- | od -An -v -tu1", &rgb),
        0);
    EXPECT_EQ(Numbers(rgb), want);
    std::string pil;
    // A second, independent reader guards against a file that one tool merely tolerates. It needs
    // Pillow in that Python.
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"from PIL import Image; import sys; "
                  "print(' '.join(map(str, Image.open(sys.argv[1]).convert('RGB').tobytes())))\" " +
                      dir.file("p.bmp"),
                  &pil),
              0);
    EXPECT_EQ(Numbers(pil), want);
    std::string jpeg;
    ASSERT_EQ(
        testsupport::RunCommand("convert " + dir.file("p.JPG") + " -depth 8 rgb:- | od -An -v -tu1", &jpeg),
        0);
    const std::vector<int> got = Numbers(jpeg);
    // Stops the test before the loop below would index past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    double error = 0;
    for (size_t i = 0; i < got.size(); ++i)
        error += std::abs(got[i] - want[i]);
    // The mean is taken over 7 * 5 * 3 = 105 values, so the summed difference must stay below 630.
    EXPECT_LT(error / double(got.size()), 6.0) << "a lossy copy of the same picture";
}

TEST(SystemDrawCapabilitiesTest, SharedWhileBitmapsLiveAndBoundToThePlatform) {
    // Holds only while no CDIB lives anywhere in the process, so a bitmap object leaked by an
    // earlier test or kept in a static would fail it.
    ASSERT_EQ(GetSystemDrawCapabilities(), nullptr) << "no bitmap object alive";
    {
        CDIB first;
        CSystemDrawCapabilities* caps = first.GetCapabilities();
        ASSERT_NE(caps, nullptr);
        EXPECT_TRUE(caps->HasAlphaBlend());
        EXPECT_TRUE(caps->HasTransparentBlt());
        EXPECT_EQ(caps->GetAlphaBlend(), &AlphaBlend);
        EXPECT_EQ(caps->GetTransparentBlt(), &TransparentBlt);
        CDIB second(&first);
        // Objects share one instance instead of each asking the platform again. It goes with the
        // last of them and is built anew for the next.
        EXPECT_EQ(second.GetCapabilities(), caps);
        EXPECT_EQ(GetSystemDrawCapabilities(), caps);
    }
    EXPECT_EQ(GetSystemDrawCapabilities(), nullptr) << "the last bitmap object released it";
    CDIB again;
    EXPECT_NE(again.GetCapabilities(), nullptr);
}

TEST(RenderDIBToDeviceBitmapTest, DrawsIntoTheRectangleOverTheBackground) {
    CDIB dib;
    FourColours(dib);
    HDC screen = GetDC(nullptr);
    const RECT source{0, 0, 2, 2};
    struct Case {
        RECT destination;
        POINT red, white, background;
    };
    // The first case draws at the picture's own size. The second doubles it, so the white pixel
    // covers columns 4 and 5 and rows 2 and 3.
    for (const Case& c :
         {Case{{1, 1, 3, 3}, {1, 1}, {2, 2}, {0, 0}}, Case{{2, 0, 6, 4}, {2, 0}, {5, 3}, {1, 3}}}) {
        CBitmap* made =
            RenderDIBToDeviceBitmap(screen, 6, 4, dib.GetHeader(), source, c.destination, RGB(9, 8, 7));
        ASSERT_NE(made, nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, made->GetSafeHandle());
        EXPECT_EQ(GetPixel(mem, c.red.x, c.red.y), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(mem, c.white.x, c.white.y), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(mem, c.background.x, c.background.y), RGB(9, 8, 7));
        // The returned bitmap belongs to the caller and must be out of the device context before
        // it is deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
        delete made;
    }
    CBitmap* blank = RenderDIBToDeviceBitmap(screen, 3, 3, nullptr, source, source, RGB(1, 2, 3));
    ASSERT_NE(blank, nullptr) << "no picture: the background alone";
    delete blank;
    EXPECT_EQ(RenderDIBToDeviceBitmap(nullptr, 3, 3, dib.GetHeader(), source, source, 0), nullptr);
    EXPECT_EQ(RenderDIBToDeviceBitmap(screen, 0, 3, dib.GetHeader(), source, source, 0), nullptr);
    ReleaseDC(nullptr, screen);
}

TEST(CIconStaticTest, PaintsItsIconAtTheCornerInItsOwnSize) {
    HDC screen = GetDC(nullptr);
    HBITMAP image = CreateCompatibleBitmap(screen, 4, 4);
    // Created without initial bits, its content is undefined until it is filled below. Black means
    // 0 in the mask, which makes the icon opaque everywhere.
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
    {
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, image);
        const RECT all{0, 0, 4, 4};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(mem, &all, red);
        DeleteObject(red);
        SelectObject(mem, mask);
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Frees the mask from the device context; the image was freed when the mask was selected.
        // CreateIconIndirect needs both unselected.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    ICONINFO info{TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    CIconStatic control;
    ASSERT_TRUE(control.Create("", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr));
    control.SetIconHandle(icon);
    EXPECT_EQ(control.GetIconHandle(), icon);
    // RDW_UPDATENOW paints before the call returns, so the pixels can be read without running a
    // message loop.
    control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = ::GetDC(control.GetSafeHwnd());
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(dc, 5, 5), RGB(255, 0, 0)) << "drawn in the icon's size";
    ::ReleaseDC(control.GetSafeHwnd(), dc);
    // The window goes before the icon, because the control still refers to the handle.
    control.DestroyWindow();
    DestroyIcon(icon);
    // CreateIconIndirect copies the two bitmaps, so they still belong to the test.
    DeleteObject(image);
    DeleteObject(mask);
    ReleaseDC(nullptr, screen);
}

} // namespace
