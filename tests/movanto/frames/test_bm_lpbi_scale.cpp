// The scaling blits: the sampling rules at their edges, clipping at the same scale, the
// dispatcher's choices and results, the sub-pixel placement's codes, and refusals that write
// nothing.
#include "frames/bm_lpbi_scale.h"

#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Owns one AllocDIB block, freed once because copying is deleted. The accessors are const although
// they give writable pixels: the wrapper stays fixed, not the picture.
struct DIB {
    BITMAPINFOHEADER* header;
    explicit DIB(LONG w, LONG h, WORD bits = 24) : header(AllocDIB(w, h, bits, 41)) {}
    ~DIB() { FreeDIB(header, 41); }
    BYTE* bits() const { return GetDIBBits(header); }
    LONG stride() const { return static_cast<LONG>(GetDIBStride(header)); }
    // The pixel bytes alone, row padding included, for comparing whole pictures before and after a
    // call.
    std::vector<BYTE> bytes() const { return std::vector<BYTE>(bits(), bits() + GetDIBImageSize(header)); }
    // Byte of picture pixel (x, y), y = 0 the top row.
    BYTE& at(LONG x, LONG y, int channel = 0) const {
        // Rows are stored bottom first, so the top row is memory row height - 1. In a 24-bit
        // picture channel 0 is blue, 1 green and 2 red. Needs 8 bits or more per pixel.
        return bits()[(header->biHeight - 1 - y) * stride() + x * (header->biBitCount / 8) + channel];
    }
    RECT whole() const { return RECT{0, 0, header->biWidth, header->biHeight}; }
    DIB(const DIB&) = delete;
    DIB& operator=(const DIB&) = delete;
};

// Each channel is a ramp that wraps at 256, with a small bend from (x * y) & 3 so that it is not a
// plain gradient. Different seeds give different pictures. Row padding is not written.
void Fill(const DIB& d, int seed) {
    for (LONG y = 0; y < d.header->biHeight; ++y)
        for (LONG x = 0; x < d.header->biWidth; ++x)
            for (int c = 0; c < d.header->biBitCount / 8; ++c)
                d.at(x, y, c) = static_cast<BYTE>(x * 13 + y * 7 + c * 50 + seed + ((x * y) & 3));
}

// An 8-bit plane whose pixels hold their column (or row) number.
void Numbered(const DIB& d, bool rows) {
    // Values are stored as bytes, so sizes up to 256 keep every number distinct.
    for (LONG y = 0; y < d.header->biHeight; ++y)
        for (LONG x = 0; x < d.header->biWidth; ++x)
            d.at(x, y) = static_cast<BYTE>(rows ? y : x);
}

} // namespace

// The expected lists follow ceil((k + 1) * from / to) - 1 for destination pixel k. From 8 to 4
// that takes 1, 3, 5, 7, the last column of each pair, not the first. From 3 to 7, pixel 4 gives
// ceil(15 / 7) - 1 = 2.
TEST(NearestStretch, TakesTheColumnWhereTheStepRunsOut) {
    struct Case {
        LONG from, to;
        std::vector<int> picked;
    } cases[] = {
        {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {8, 4, {1, 3, 5, 7}},
        {3, 7, {0, 0, 1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        for (bool rows : {false, true}) {
            // The picture is one pixel thick in the other direction, so one axis is tested at a
            // time and the same lists serve for columns and rows.
            DIB src(rows ? 1 : c.from, rows ? c.from : 1, 8), dst(rows ? 1 : c.to, rows ? c.to : 1, 8);
            Numbered(src, rows);
            const RECT sr = src.whole(), dr = dst.whole();
            ASSERT_TRUE(StretchNearest8(dst.header, dst.bits(), &dr, src.header, src.bits(), &sr));
            std::vector<int> got;
            for (LONG k = 0; k < c.to; ++k)
                got.push_back(rows ? dst.at(0, k) : dst.at(k, 0));
            // From 8 to 4 the rows picked are 6, 4, 2, 0 counted from the top at the bottom end
            // first, so got starts as {0, 2, 4, 6}. Counting from the last row makes it {7, 5, 3,
            // 1}, and reversing gives the column list {1, 3, 5, 7}.
            if (rows) {
                // Rows are walked from the bottom: the rule counts from the last row.
                for (int& v : got)
                    v = c.from - 1 - v;
                std::reverse(got.begin(), got.end());
            }
            EXPECT_EQ(got, c.picked) << c.from << " -> " << c.to << (rows ? " rows" : " columns");
        }
    }
}

TEST(NearestStretch, PalettePicturesGoThroughTwentyFourBits) {
    DIB src(4, 2, 8);
    // AllocDIB leaves no colour table: make a packed bitmap with one.
    std::vector<BYTE> block(40 + 256 * 4 + 8 * 2, 0);
    // The block holds the header, 256 colours of 4 bytes and two rows of four 8-bit pixels, which
    // need no padding.
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    ASSERT_TRUE(InitDIBHeader(h, 4, 2, 8, 256, false));
    // The table starts right behind the 40-byte header; the scaler is given only the header and
    // the rows, so it has to find the colours there itself.
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(block.data() + 40);
    table[1] = RGBQUAD{10, 20, 30, 0};
    table[2] = RGBQUAD{200, 100, 50, 0};
    BYTE* rows = GetDIBBits(h);
    // Both rows first get index 1 in all 8 bytes; two pixels are then overwritten.
    std::memset(rows, 1, 8);
    rows[4] = rows[5] = 2; // the top row (stored second, rows of 4 bytes) starts with index 2
    // The width doubles and the height stays, so the two pixels of index 2 cover destination
    // columns 0 to 3 of the top row.
    DIB dst(8, 2);
    const RECT sr{0, 0, 4, 2}, dr = dst.whole();
    ASSERT_TRUE(StretchNearest24(dst.header, dst.bits(), &dr, h, rows, &sr));
    EXPECT_EQ(dst.at(0, 0, 0), 200); // blue, green, red of entry 2
    EXPECT_EQ(dst.at(0, 0, 1), 100);
    EXPECT_EQ(dst.at(0, 0, 2), 50);
    // The far corner comes from the bottom row, index 1: blue 10 and red 30, already looked up in
    // the table.
    EXPECT_EQ(dst.at(7, 1, 0), 10);
    EXPECT_EQ(dst.at(7, 1, 2), 30);
}

TEST(BilinearStretch, OnePixelWideTakesTheFirstColumnAndCornersMeetCorners) {
    // The widths are chosen for exact steps: 17 pixels have 16 gaps over the source's 8, half a
    // source pixel each, and 9 rows have 8 gaps over 4. So even positions need no blending.
    DIB src(9, 5, 8), one(1, 5, 8), wide(17, 9, 8);
    Fill(src, 3);
    // A single column has no gap to spread over the source, so the sampling stays at column 0. The
    // height is unchanged, so each row must come through exactly.
    RECT sr = src.whole(), dr = one.whole();
    ASSERT_TRUE(StretchBilinear8(one.header, one.bits(), &dr, src.header, src.bits(), &sr));
    for (LONG y = 0; y < 5; ++y)
        EXPECT_EQ(one.at(0, y), src.at(0, y)) << y;
    dr = wide.whole();
    ASSERT_TRUE(StretchBilinear8(wide.header, wide.bits(), &dr, src.header, src.bits(), &sr));
    EXPECT_EQ(wide.at(0, 0), src.at(0, 0));
    EXPECT_EQ(wide.at(16, 0), src.at(8, 0));
    EXPECT_EQ(wide.at(0, 8), src.at(0, 4));
    EXPECT_EQ(wide.at(16, 8), src.at(8, 4));
    // Destination column 2 is at 2 * 8 / 16 = 1, exactly on a source pixel.
    EXPECT_EQ(wide.at(2, 0), src.at(1, 0)); // every second destination pixel is a source pixel
}

TEST(StretchCopy, ALeftCutDrawsTheVisiblePartAtTheSameScale) {
    DIB src(40, 20), whole(80, 40), cut(70, 40);
    Fill(src, 9);
    SetVideoEngineFlags(0x10000007u);
    const RECT sr = src.whole();
    // Both rectangles are 80 wide and 40 high, so the scale is 2 in either case. The second starts
    // 10 columns left of its picture and leaves 70 visible, so column x there matches column x +
    // 10 of the full drawing.
    const RECT wr{0, 0, 80, 40}, cr{-10, 0, 70, 40};
    ASSERT_TRUE(StretchCopyBitmap(whole.header, whole.bits(), &wr, src.header, src.bits(), &sr));
    ASSERT_TRUE(StretchCopyBitmap(cut.header, cut.bits(), &cr, src.header, src.bits(), &sr));
    // The comparison starts at column 1, leaving out the column at the cut. A scaler that squeezed
    // the whole source into the visible part would drift away from the full drawing along the row.
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 1; x < 70; ++x)
            ASSERT_EQ(cut.at(x, y, 1), whole.at(x + 10, y, 1)) << x << "," << y;
}

TEST(ResampleBitmap, WholeFactorsUseTheBoxAverageAndSameSizesCopy) {
    // 720 to 360 and 576 to 288 are both exactly 2. Every row here is a multiple of 4 bytes long,
    // so there is no padding to upset the byte comparisons.
    DIB src(720, 576), half(360, 288), boxed(360, 288), same(720, 576);
    Fill(src, 1);
    ASSERT_TRUE(ResampleBitmap(half.header, half.bits(), src.header, src.bits(), false));
    ASSERT_TRUE(BoxReduce24(src.bits(), boxed.bits(), 360, 288, 2, 2));
    EXPECT_EQ(half.bytes(), boxed.bytes());
    // Worked out by hand for one pixel, so the test does not rest on the box routine alone. The
    // four red values are 215, 230, 222 and 238; their sum of 905 divided by 4 is 226 with the
    // rest dropped.
    const int mean = (src.at(100, 50, 2) + src.at(101, 50, 2) + src.at(100, 51, 2) + src.at(101, 51, 2)) / 4;
    EXPECT_EQ(half.at(50, 25, 2), mean);
    ASSERT_TRUE(ResampleBitmap(same.header, same.bits(), src.header, src.bits(), false));
    EXPECT_EQ(same.bytes(), src.bytes());
}

TEST(ResampleBitmap, AnswersWhatTheScalerDid) {
    // Sound headers whose rows pass 31 bits: the first checks pass, every scaler refuses, and
    // the answer (and ResizeDIB's) says so instead of handing out unwritten pixels.
    BITMAPINFOHEADER huge{};
    // A row takes 120000 bytes and 40000 of them make 4.8 thousand million, past the 2147483647
    // that 31 bits can hold.
    huge.biSize = 40;
    huge.biWidth = 40000;
    huge.biHeight = 40000;
    huge.biPlanes = 1;
    huge.biBitCount = 24;
    huge.biCompression = BI_RGB;
    // Far fewer bytes than the header promises, so a scaler that started reading the picture would
    // run off the end of this buffer.
    std::vector<BYTE> few(64, 0x11);
    DIB dst(7, 7);
    // A known filling, so that a partly written result would be seen. 40000 is no multiple of 7,
    // so these calls do not qualify for the box average.
    std::memset(dst.bits(), 0x5A, GetDIBImageSize(dst.header));
    const auto before = dst.bytes();
    for (bool nearest : {false, true})
        EXPECT_FALSE(ResampleBitmap(dst.header, dst.bits(), &huge, few.data(), nearest)) << nearest;
    EXPECT_EQ(dst.bytes(), before);
    EXPECT_EQ(ResizeDIB(&huge, few.data(), 7, 7, false), nullptr);
    EXPECT_EQ(ResizeDIB(&huge, few.data(), 10, 10, false), nullptr); // a whole factor: the box refuses

    DIB src(30, 20);
    Fill(src, 2);
    // A null answer therefore stands for a refusal and also for nothing to do; a caller who must
    // tell them apart has to compare the sizes first.
    EXPECT_EQ(ResizeDIB(src.header, src.bits(), 30, 20, false), nullptr); // unchanged size
    // Wider by half and lower by a broken factor, so neither the copy nor the box average applies.
    // The caller frees the new bitmap.
    BITMAPINFOHEADER* made = ResizeDIB(src.header, src.bits(), 45, 13, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->biWidth, 45);
    EXPECT_EQ(made->biHeight, 13);
    FreeDIB(made, 17);
}

TEST(Scalers, RefuseBadInputAndWriteNothing) {
    DIB src(16, 12), dst(10, 8), grey(10, 8, 8), greySrc(16, 12, 8);
    Fill(src, 4);
    std::memset(dst.bits(), 0x77, GetDIBImageSize(dst.header));
    std::memset(grey.bits(), 0x77, GetDIBImageSize(grey.header));
    const auto before = dst.bytes(), greyBefore = grey.bytes();
    // The spoilt headers are copies used with the real pixels of src, so each differs from a
    // working call in its header alone.
    BITMAPINFOHEADER planar = *src.header;
    planar.biCompression = FOURCC_YV12;
    planar.biBitCount = 12;
    BITMAPINFOHEADER negative = *src.header;
    negative.biWidth = -16;
    BITMAPINFOHEADER flat = *src.header;
    flat.biHeight = 0;
    BITMAPINFOHEADER huge = *src.header;
    // 1073741823 pixels of 3 bytes are more than a signed 32-bit row length can hold, before the
    // height even comes in.
    huge.biWidth = INT_MAX / 2;
    // Both rectangles fit their pictures, so the cases that use good fail because of their source,
    // not their placement.
    const RECT good = dst.whole(), sr = src.whole();
    const RECT empty{3, 3, 3, 6}, inverted{5, 5, 2, 2}, outside{100, 100, 120, 120};
    // One row for each cause of refusal; the same rows are run through the four 24-bit scalers in
    // the loop.
    struct Case {
        const char* name;
        BITMAPINFOHEADER* source;
        const BYTE* bits;
        const RECT* rect;
    } cases[] = {
        {"null source", nullptr, src.bits(), &good},
        {"null bits", src.header, nullptr, &good},
        {"null rectangle", src.header, src.bits(), nullptr},
        {"planar", &planar, src.bits(), &good},
        {"negative width", &negative, src.bits(), &good},
        {"zero height", &flat, src.bits(), &good},
        {"rows past 31 bits", &huge, src.bits(), &good},
        {"empty rectangle", src.header, src.bits(), &empty},
        {"inverted rectangle", src.header, src.bits(), &inverted},
        {"rectangle outside", src.header, src.bits(), &outside},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(StretchNearest24(dst.header, dst.bits(), c.rect, c.source, c.bits, &sr)) << c.name;
        EXPECT_FALSE(StretchBilinear24(dst.header, dst.bits(), c.rect, c.source, c.bits, &sr)) << c.name;
        EXPECT_FALSE(StretchCopyBitmap(dst.header, dst.bits(), c.rect, c.source, c.bits, &sr)) << c.name;
        // AreaScale24 takes its rectangle by value, so the null case cannot be put to it. The
        // check is for anything but S_OK because a rectangle with nothing to draw answers S_FALSE,
        // while bad arguments give an error code.
        if (c.rect)
            EXPECT_NE(AreaScale24(dst.header, dst.bits(),
                                  TAreaRect{double(c.rect->left), double(c.rect->top), double(c.rect->right),
                                            double(c.rect->bottom)},
                                  c.source, c.bits, sr, FALSE),
                      S_OK)
                << c.name;
    }
    // Depths that do not pair up.
    EXPECT_FALSE(StretchNearest8(grey.header, grey.bits(), &good, src.header, src.bits(), &sr));
    EXPECT_FALSE(StretchBilinear8(grey.header, grey.bits(), &good, src.header, src.bits(), &sr));
    EXPECT_FALSE(StretchCopyBitmap(grey.header, grey.bits(), &good, src.header, src.bits(), &sr));
    EXPECT_FALSE(ResampleBitmap(grey.header, grey.bits(), src.header, src.bits(), false));
    EXPECT_EQ(AreaScale8(grey.header, grey.bits(), TAreaRect{0, 0, 5, 5}, src.header, src.bits(), sr),
              E_INVALIDARG);
    EXPECT_EQ(
        AreaScale24(dst.header, dst.bits(), TAreaRect{0, 0, 5, 5}, greySrc.header, greySrc.bits(), sr, FALSE),
        E_INVALIDARG);
    // Box reduction: null, non-positive sizes and factors, sizes that overflow.
    EXPECT_FALSE(BoxReduce24(nullptr, dst.bits(), 10, 8, 1, 1));
    EXPECT_FALSE(BoxReduce24(src.bits(), dst.bits(), 0, 8, 1, 1));
    // Sizes that would fit src and dst are kept here, so the factor is what gets refused.
    EXPECT_FALSE(BoxReduce24(src.bits(), dst.bits(), 10, 8, -1, 1));
    EXPECT_FALSE(BoxReduce8(src.bits(), grey.bits(), 10, 8, 1, 0));
    // The source width is the product of the destination width and the factor, and 10 * INT_MAX
    // does not fit an int.
    EXPECT_FALSE(BoxReduce24(src.bits(), dst.bits(), 10, 8, INT_MAX, 1));
    EXPECT_FALSE(BoxReduce8(src.bits(), grey.bits(), INT_MAX, INT_MAX, 2, 2));
    // Compared once after all the calls, so a write by any of them shows up here.
    EXPECT_EQ(dst.bytes(), before);
    EXPECT_EQ(grey.bytes(), greyBefore);
}

TEST(AreaScale, ResultCodesAndCoverage) {
    DIB src(10, 10), dst(32, 32);
    // A white source over a black destination makes each written byte the coverage itself, on a
    // scale of 0 to 255.
    std::memset(src.bits(), 255, GetDIBImageSize(src.header));
    std::memset(dst.bits(), 0, GetDIBImageSize(dst.header));
    const auto before = dst.bytes();
    const RECT sr = src.whole();
    // S_FALSE means valid arguments but nothing to draw, as opposed to E_INVALIDARG for arguments
    // that cannot be used.
    struct Case {
        TAreaRect rect;
        HRESULT expected;
    } nothing[] = {
        {{-20, 3, -5, 9}, S_FALSE}, // left of the picture
        {{40, 3, 50, 9}, S_FALSE},  // right of it
        {{5, 5, 5, 9}, S_FALSE},    // empty
        {{9, 9, 3, 3}, S_FALSE},    // inverted
        {{3, 40, 9, 50}, S_FALSE},  // below
    };
    for (const Case& c : nothing)
        EXPECT_EQ(AreaScale24(dst.header, dst.bits(), c.rect, src.header, src.bits(), sr, FALSE), c.expected);
    // Here the source rectangle is what misses: it starts at 20 in a picture of 10 by 10, while
    // the destination is fine.
    const RECT away{20, 20, 30, 30};
    EXPECT_EQ(AreaScale24(dst.header, dst.bits(), TAreaRect{1, 1, 5, 5}, src.header, src.bits(), away, FALSE),
              S_FALSE);
    EXPECT_EQ(dst.bytes(), before);

    // The target is 10 wide and high like the source, so nothing is scaled and just the half-pixel
    // offset is seen. Column 10 is covered from 10.5 to 11, half of 255, rounded to 128; the
    // corner pixel is covered by a quarter, 64.
    ASSERT_EQ(AreaScale24(dst.header, dst.bits(), TAreaRect{10.5, 10.5, 20.5, 20.5}, src.header, src.bits(),
                          sr, FALSE),
              S_OK);
    EXPECT_EQ(dst.at(9, 15), 0);
    EXPECT_EQ(dst.at(10, 15), 128);
    EXPECT_EQ(dst.at(15, 20), 128);
    EXPECT_EQ(dst.at(10, 10), 64);
    EXPECT_EQ(dst.at(15, 15), 255);
    // The rectangle ends at 20.5, so column 20 is the last one touched.
    EXPECT_EQ(dst.at(21, 15), 0);
    // With the blend flag the border is the picture itself; the coverage belongs to the alpha.
    std::memset(dst.bits(), 0, GetDIBImageSize(dst.header));
    // Same place, but the edge pixels are now full 255 instead of being mixed with the black
    // behind them.
    ASSERT_EQ(AreaScale24(dst.header, dst.bits(), TAreaRect{10.5, 10.5, 20.5, 20.5}, src.header, src.bits(),
                          sr, TRUE),
              S_OK);
    EXPECT_EQ(dst.at(10, 15), 255);
    EXPECT_EQ(dst.at(10, 10), 255);
}

TEST(AlphaCoverageMask, WritesCoverageInsideAndNothingOutside) {
    DIB plane(16, 12, 8);
    // The filling of 7 is neither no coverage nor full coverage, so pixels outside the rectangle
    // are shown to be left alone rather than cleared.
    std::memset(plane.bits(), 7, GetDIBImageSize(plane.header));
    // On whole coordinates the right and bottom edges are exclusive: columns 2 to 8 and rows 3 to
    // 7 get 255, with no partial pixels.
    ASSERT_TRUE(AlphaCoverageMask(plane.header, plane.bits(), TAreaRect{2, 3, 9, 8}));
    for (LONG y = 0; y < 12; ++y)
        for (LONG x = 0; x < 16; ++x)
            ASSERT_EQ(plane.at(x, y), (x >= 2 && x < 9 && y >= 3 && y < 8) ? 255 : 7) << x << "," << y;
    std::memset(plane.bits(), 0, GetDIBImageSize(plane.header));
    // Each edge now cuts a pixel in half, so the last column moves from 8 to 9.
    ASSERT_TRUE(AlphaCoverageMask(plane.header, plane.bits(), TAreaRect{2.5, 3.5, 9.5, 8.5}));
    EXPECT_EQ(plane.at(2, 5), 128);
    EXPECT_EQ(plane.at(9, 5), 128);
    EXPECT_EQ(plane.at(5, 3), 128);
    EXPECT_EQ(plane.at(5, 5), 255);
    // In a corner the two edge coverages are multiplied: 128 * 128 / 255 is 64 after integer
    // division.
    EXPECT_EQ(plane.at(2, 3), 128 * 128 / 255);
    EXPECT_EQ(plane.at(1, 5), 0);
    // A mask needs an 8-bit plane; a 24-bit picture is refused, and so is a plane without bits.
    DIB colour(4, 4);
    EXPECT_FALSE(AlphaCoverageMask(colour.header, colour.bits(), TAreaRect{0, 0, 2, 2}));
    EXPECT_FALSE(AlphaCoverageMask(plane.header, nullptr, TAreaRect{0, 0, 2, 2}));
}

TEST(IplResize, RegionsBoundTheWorkAndBadArgumentsSetTheStatus) {
    IplImage* src = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "G", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                         IPL_ALIGN_DWORD, 8, 8);
    IplImage* dst = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "G", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                         IPL_ALIGN_DWORD, 16, 16);
    // The images start with flat values, 200 and 9, so no interpolation can change the source's
    // value and any pixel tells whether it was written.
    ASSERT_TRUE(iplAllocateImage(src, 1, 200));
    ASSERT_TRUE(iplAllocateImage(dst, 1, 9));
    // The region covers columns and rows 4 to 11 of the 16, exactly the size of the source at
    // factor 8 to 8.
    dst->roi = iplCreateROI(0, 4, 4, 8, 8);
    for (int interpolation : {IPL_INTER_NN, IPL_INTER_LINEAR, IPL_INTER_CUBIC, IPL_INTER_SUPER}) {
        // iplResize returns nothing, so success or failure is read from the library's error status
        // afterwards.
        iplResize(src, dst, 8, 8, 8, 8, interpolation);
        EXPECT_EQ(iplGetErrStatus(), IPL_StsOk);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
                // imageData is plain char, in which 200 may be negative; the cast makes the
                // comparison with 200 work.
                ASSERT_EQ(static_cast<BYTE>(dst->imageData[y * dst->widthStep + x]), inside ? 200 : 9)
                    << interpolation << " " << x << "," << y;
            }
    }
    // Taken after the last good resize; every refused call below has to leave these bytes as they
    // are.
    const std::vector<char> before(dst->imageData, dst->imageData + dst->imageSize);
    iplResize(src, dst, 0, 8, 8, 8, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    // Put back to OK so that the next check cannot be met by this error.
    iplSetErrStatus(IPL_StsOk);
    // 7 is none of the four interpolation modes tried above.
    iplResize(src, dst, 8, 8, 8, 8, 7);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplSetErrStatus(IPL_StsOk);
    // Starting at column 4, a width of 20 would end at 24 in an image 16 wide.
    dst->roi->width = 20; // past the image
    iplResize(src, dst, 8, 8, 8, 8, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplResize(nullptr, dst, 8, 8, 8, 8, IPL_INTER_LINEAR);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    EXPECT_EQ(std::vector<char>(dst->imageData, dst->imageData + dst->imageSize), before);
    iplSetErrStatus(IPL_StsOk);
    EXPECT_EQ(iplCreateROI(0, -1, 0, 4, 4), nullptr);
    // The region is freed by itself and the pointer cleared, so that iplDeallocate does not find a
    // region that is already gone.
    iplDeleteROI(dst->roi);
    dst->roi = nullptr;
    iplDeallocate(src, IPL_IMAGE_ALL);
    iplDeallocate(dst, IPL_IMAGE_ALL);
}

TEST(AreaScale, SpansOfOneColourGiveTheSameBytes) {
    // A turned picture's scratch: one colour around a written span on each row (some rows all
    // in it). Told the spans (in memory rows), exactly or wider, the scaler draws what it draws
    // without them, into a fractional or whole rectangle, blended or mixed, from the whole
    // source or a rectangle that cuts the spans; the 8-bit plane likewise.
    for (const WORD depth : {WORD(24), WORD(8)}) {
        const int channels = depth / 8;
        DIB src(61, 50, depth);
        // Both lists hold two numbers for each row, the first column and the column after the
        // last, in memory order from the bottom row up.
        std::vector<int32_t> exact, wider;
        for (LONG row = 0; row < 50; ++row) { // memory row
            const LONG y = 49 - row;
            // Rows 6 to 43 get a span with slanting ends: row 25 runs from 3 to 54, row 6 from 22
            // to 45. The rows outside that range have first equal to end, an empty span.
            const int first = row < 6 || row > 43 ? 0 : std::abs(25 - int(row)) + 3;
            const int end = row < 6 || row > 43 ? 0 : 61 - std::abs(20 - int(row)) - 2;
            // Pixels outside the span all hold 16 + c. That is the promise the scaler relies on
            // when it is told the spans, so the surroundings must be exactly one colour.
            for (LONG x = 0; x < 61; ++x)
                for (int c = 0; c < channels; ++c)
                    src.at(x, y, c) = x >= first && x < end ? BYTE((x * 37 + y * 11 + c * 90) % 251) : BYTE(16 + c);
            exact.push_back(first);
            exact.push_back(end);
            // The wider list still encloses each span, by up to 2 columns on the left and 1 on the
            // right, limited to the picture. Empty rows claim the single column 30, which holds
            // the surrounding colour.
            wider.push_back(first >= end ? 30 : std::max(0, first - int(row % 3)));
            wider.push_back(first >= end ? 31 : std::min(61, end + int(row % 2)));
        }
        // The whole source, a part inset on all sides, and a part starting at column 30, which
        // cuts through the spans.
        const RECT rects[] = {src.whole(), RECT{5, 4, 50, 44}, RECT{30, 0, 61, 50}};
        // A fractional place inside the destination, one on whole pixels, and one that runs out on
        // the left at -4.5 and below at 40.75 in a picture 36 rows high.
        const TAreaRect places[] = {{3.25, 2.5, 31.75, 26.125}, {3, 2, 33, 27}, {-4.5, 1.5, 20.25, 40.75}};
        for (const RECT& sr : rects)
            for (const TAreaRect& place : places)
                for (const BOOL blend : {FALSE, TRUE}) {
                    // AreaScale8 has no blend argument, so a second pass would repeat the first.
                    if (depth == 8 && blend)
                        continue;
                    SCOPED_TRACE(testing::Message() << "depth " << depth << " rect " << sr.left << "," << sr.top
                                                    << " place " << place.x0 << " blend " << blend);
                    // Every run draws onto a new picture with the same filling, so edge pixels
                    // mixed with the background are comparable from run to run.
                    auto draw = [&](const int32_t* spans) {
                        DIB dst(40, 36, depth);
                        Fill(dst, 3);
                        const HRESULT hr =
                            depth == 8 ? AreaScale8(dst.header, dst.bits(), place, src.header, src.bits(), sr, spans)
                                       : AreaScale24(dst.header, dst.bits(), place, src.header, src.bits(), sr,
                                                     blend, spans);
                        EXPECT_EQ(hr, S_OK);
                        return dst.bytes();
                    };
                    // The drawing without spans is the reference for both lists.
                    const std::vector<BYTE> plain = draw(nullptr);
                    EXPECT_EQ(draw(exact.data()), plain);
                    EXPECT_EQ(draw(wider.data()), plain);
                }
    }
}

TEST(AreaScale, ASourceInsideTheDestinationIsReadBeforeItIsWritten) {
    // Scaling a whole picture into a smaller rectangle of itself, lower down: the rows are made
    // apart and then copied, as from a copy of the picture.
    for (const BOOL blend : {FALSE, TRUE}) {
        // The copy starts with the same pixels as the picture, so the area outside the target
        // rectangle has to agree in the end as well.
        DIB picture(48, 20), copy(48, 20);
        Fill(picture, 9);
        std::memcpy(copy.bits(), picture.bits(), GetDIBImageSize(picture.header));
        const RECT whole = picture.whole();
        // The reference: source and destination are separate here, so no write can disturb a later
        // read. The target is 36 by 15, three quarters of the source each way.
        ASSERT_EQ(AreaScale24(copy.header, copy.bits(), TAreaRect{4, 3, 40, 18}, picture.header, picture.bits(),
                              whole, blend),
                  S_OK);
        // The same call with the picture as its own destination. Had rows been written as they
        // were made, later rows would be computed from scaled pixels and differ from the
        // reference.
        ASSERT_EQ(AreaScale24(picture.header, picture.bits(), TAreaRect{4, 3, 40, 18}, picture.header,
                              picture.bits(), whole, blend),
                  S_OK);
        EXPECT_EQ(picture.bytes(), copy.bytes()) << "blend " << blend;
    }
}
