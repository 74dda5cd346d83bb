// Source geometry and preview painting: the standard frame table, the cached aspect ratio and
// frame rate (the reader answered by a fake registered through the hooks), thumbnail copies and
// the coloured bars.
#include "frames/PreviewGeometry.h"
#include "frames/SourceGeometryHooks.h"
#include "frames/bm_lpbi.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "RuViCore/CoreLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Stands in for the reader behind the two hooks. The hooks take plain function pointers, so the
// state is static: calls counts both queries together, while aspect and rate hold whatever the
// last test put there, since SetUp resets only calls.
struct FakeReader {
    static inline int calls = 0;
    static inline double aspect = -1.0;
    static inline double rate = 0.0;
    static double Aspect(ProjektInfo*) { return ++calls, aspect; }
    static double Rate(ProjektInfo*) { return ++calls, rate; }
};

// Gives every test a wave project whose sample list holds one sample, with the fake registered for
// both queries. Tests steer the code through the flags of that sample and the project's cached
// values.
class SourceGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CountedListInit(&project.pi_SampleInfoList, -1);
        // The list links the sample through its own node, so project and sample have to live
        // equally long; both are members of the fixture.
        ListAddTail(&project.pi_SampleInfoList.list, &sample.si_Node, &project.pi_SampleInfoList.count, -1);
        project.pi_Type = PI_TYPE_WAVE;
        FakeReader::calls = 0;
        SetReaderAspectRatioQuery(&FakeReader::Aspect);
        SetReaderFrameRateQuery(&FakeReader::Rate);
    }
    void TearDown() override {
        // The hooks are global and outlive the fixture, so they are cleared to keep the fake from
        // answering other tests.
        SetReaderAspectRatioQuery(nullptr);
        SetReaderFrameRateQuery(nullptr);
    }
    ProjektInfo project{};
    SampleInfo sample{};
};

TEST(StandardFrameAspect, TableRowsAndOthers) {
    struct Case {
        LONG w, h;
        bool found;
    };
    // The match is on exact sides in this order: 576x720 is not found although 720x576 is, and
    // 704x576 is no row of the table.
    const Case cases[] = {{720, 480, true},  {720, 576, true}, {360, 288, true}, {352, 288, true},
                          {352, 240, true},  {640, 576, true}, {360, 576, true}, {704, 576, false},
                          {576, 720, false}, {0, 0, false}};
    for (const Case& c : cases) {
        // Starts from 0 for each size so that a value left by the previous row cannot pass for a
        // result.
        double aspect = 0.0;
        EXPECT_EQ(LookupStandardFrameAspect(c.w, c.h, &aspect), c.found) << c.w << "x" << c.h;
        if (c.found)
            EXPECT_DOUBLE_EQ(aspect, 4.0 / 3.0);
    }
}

TEST_F(SourceGeometryTest, PicturesTakeTheTableOrTheirSides) {
    sample.si_Flags = SI_PICTURE;
    struct Case {
        int32_t w, h;
        double want;
    };
    // 720x576 is in the table and gives 4/3, not its own 1.25. 704x576 is not, so its sides give
    // about 1.222. A zero width gives 0.
    for (const Case& c : {Case{720, 576, 4.0 / 3.0}, Case{704, 576, 704.0 / 576.0}, Case{0, 576, 0.0}}) {
        // Zero means nothing is cached yet; without this reset a case could be answered with the
        // ratio of the one before.
        project.pi_AspectRatio = 0.0;
        project.pi_Res[0] = c.w;
        project.pi_Res[1] = c.h;
        EXPECT_DOUBLE_EQ(GetSampleAspectRatio(&project), c.want) << c.w;
    }
    EXPECT_EQ(FakeReader::calls, 0);
}

TEST_F(SourceGeometryTest, VideoAsksTheReaderAndCachesItsAnswer) {
    sample.si_Flags = SI_VIDEO;
    FakeReader::aspect = 16.0 / 9.0;
    EXPECT_DOUBLE_EQ(GetSampleAspectRatio(&project), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(GetSampleAspectRatio(&project), 16.0 / 9.0);
    // Two requests but one call: the second answer came from the project's cached ratio.
    EXPECT_EQ(FakeReader::calls, 1);
    // A failed query caches -1, which a wave project asks again next time.
    project.pi_AspectRatio = 0.0;
    FakeReader::aspect = -1.0;
    EXPECT_DOUBLE_EQ(GetSampleAspectRatio(&project), -1.0);
    EXPECT_DOUBLE_EQ(GetSampleAspectRatio(&project), -1.0);
    // One call from the successful query plus two from the failed ones, as the cached -1 did not
    // stop the second request.
    EXPECT_EQ(FakeReader::calls, 3);
    SetReaderAspectRatioQuery(nullptr);
    project.pi_AspectRatio = 0.0;
    EXPECT_DOUBLE_EQ(GetSampleAspectRatio(&project), -1.0) << "no reader registered";
    EXPECT_DOUBLE_EQ(GetSampleAspectRatio(nullptr), 0.0);
    // Calls the computing function directly, so the -1 cached above plays no part; a sample that
    // is only sound has ratio 0.
    sample.si_Flags = SI_WAVE;
    EXPECT_DOUBLE_EQ(ComputeSampleAspectRatio(&project), 0.0);
}

TEST_F(SourceGeometryTest, FrameRateOnlyForPlainVideo) {
    FakeReader::rate = 25.0;
    sample.si_Flags = SI_VIDEO;
    EXPECT_DOUBLE_EQ(GetSampleFrameRate(&project), 25.0);
    EXPECT_DOUBLE_EQ(GetSampleFrameRate(&project), 25.0);
    EXPECT_EQ(FakeReader::calls, 1);
    // Clears the cached 25 so that the flags are looked at again. The fake would still answer 25,
    // so the 0 expected below comes from the stereo flag.
    project.pi_FrameRate = 0.0;
    sample.si_Flags = SI_VIDEO | SI_STEREO;
    EXPECT_DOUBLE_EQ(GetSampleFrameRate(&project), 0.0);
}

// Owns a 24-bit DIB filled with one colour and frees it at the end of the scope, also when an
// ASSERT leaves the test early.
struct Picture {
    BITMAPINFOHEADER* header;
    explicit Picture(LONG w, LONG h) : header(AllocFilledDIB(w, h, 24, 19, RGB(10, 20, 30))) {}
    ~Picture() { FreeDIB(header, 19); }
};

TEST(ThumbnailCopy, SizesFollowTheAspectRatio) {
    SetThumbnailCopySize(72, THUMBNAIL_AUTO_WIDTH);
    struct Case {
        LONG w, h, wantW, wantH;
    };
    // A picture too narrow for one column keeps the thumbnail height at width 1.
    const Case cases[] = {{720, 576, 90, 72}, {160, 90, 128, 72}, {1, 1000, 1, 72}, {1000, 1, 72000, 72}};
    // With the height fixed at 72 the width is 72 * w / h: 720x576 gives 90, from the sides and
    // not from the 4:3 table, which would give 96. 1000x1 would need 72000 columns.
    for (const Case& c : cases) {
        Picture source(c.w, c.h);
        ASSERT_NE(source.header, nullptr);
        BITMAPINFOHEADER* thumb = MakeThumbnailCopy(source.header, 0x0000FF);
        if (c.wantW > 32767) {
            EXPECT_EQ(thumb, nullptr) << "a thumbnail wider than a picture may be is refused";
            continue;
        }
        ASSERT_NE(thumb, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(thumb->biWidth, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(thumb->biHeight, c.wantH) << c.w << "x" << c.h;
        EXPECT_EQ(thumb->biBitCount, 24);
        // Rows are padded to four bytes: 90 pixels take 270 bytes, so the stride is 272. Column 0
        // must show the source colour, not the mark colour passed above, because marking is off.
        EXPECT_EQ(GetPixel24(thumb, GetDIBBits(thumb), (3 * c.wantW + 3) & ~3, 0, c.wantH / 2),
                  RGB(10, 20, 30));
        FreeDIB(thumb, 19);
    }
    EXPECT_EQ(MakeThumbnailCopy(nullptr, 0), nullptr);
}

TEST(ThumbnailCopy, MarksOutCacheFramesWithABorder) {
    // Height comes first: the thumbnail is 30 wide and 20 high whatever the sides of the source.
    SetThumbnailCopySize(20, 30);
    SetDebugMarkFrames(DEBUG_MARK_OUTCACHE_FRAMES);
    Picture source(64, 64);
    BITMAPINFOHEADER* thumb = MakeThumbnailCopy(source.header, RGB(255, 0, 0));
    // Both settings are global, so they are put back before the ASSERT, which would leave the test
    // at once on failure.
    SetDebugMarkFrames(0);
    SetThumbnailCopySize(72, THUMBNAIL_AUTO_WIDTH);
    ASSERT_NE(thumb, nullptr);
    const LONG stride = (3 * 30 + 3) & ~3;
    // The border is three pixels wide: columns 2 and 27 of 0 to 29 are still marked, column 3
    // already shows the picture.
    EXPECT_EQ(GetPixel24(thumb, GetDIBBits(thumb), stride, 2, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel24(thumb, GetDIBBits(thumb), stride, 27, 17), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel24(thumb, GetDIBBits(thumb), stride, 3, 10), RGB(10, 20, 30));
    FreeDIB(thumb, 19);
}

TEST(ColoredBars, OneLineForEightRowsUpToTwenty) {
    // One line for each full eight rows, at most 20: 100 / 8 gives 12, 200 / 8 gives 25 and is cut
    // to 20, 7 / 8 gives none.
    for (auto [height, lines] : {std::pair{100, 12}, std::pair{200, 20}, std::pair{7, 0}}) {
        Picture p(4, height);
        DrawColoredBars(p.header, GetDIBBits(p.header));
        const LONG stride = 12;
        int orange = 0;
        for (LONG y = 0; y < height; ++y) {
            // Lines run from the top of the picture: stored rows from the end.
            const COLORREF c = GetPixel24(p.header, GetDIBBits(p.header), stride, 3, height - 1 - y);
            // A COLORREF holds blue, green, red from the high byte down, so this is red 255, green
            // 165, blue 0. Every hit lies above row lines and the count equals lines, so the bars
            // fill the top rows without a gap.
            if (c == 0x00A5FF) {
                EXPECT_LT(y, lines);
                ++orange;
            }
        }
        EXPECT_EQ(orange, lines) << height;
    }
}

TEST(PaintVideoTest, WithoutBitsFillsDarkGrey) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no colours.
    HBITMAP target = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(memory, target);
    HDRAWDIB drawDib = DrawDibOpen();
    // Only the target rectangle is filled: pixel 3,3 lies inside it, pixel 0,0 outside.
    PaintVideo(drawDib, memory, RECT{2, 2, 6, 6}, nullptr, nullptr, RECT{0, 0, 0, 0}, false);
    EXPECT_EQ(GetPixel(memory, 3, 3), RGB(64, 64, 64));
    EXPECT_NE(GetPixel(memory, 0, 0), RGB(64, 64, 64));
    Picture p(4, 4);
    PaintVideo(drawDib, memory, RECT{0, 0, 8, 8}, p.header, GetDIBBits(p.header), RECT{0, 0, 4, 4}, false);
    EXPECT_EQ(GetPixel(memory, 7, 7), RGB(10, 20, 30));
    DrawDibClose(drawDib);
    // A bitmap cannot be deleted properly while selected into a DC, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(target);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A frame of smooth colours as a track shows it: its thumbnail copy drawn by PaintVideo into a
// tile of a small row, in a DC with the stretch mode it was made with, against the frame itself
// area-averaged to the tile.
TEST(PaintVideoTest, ATileOfASmallRowKeepsTheFramesColours) {
    const LONG w = 1280, h = 720;
    BITMAPINFOHEADER* frame = AllocFilledDIB(w, h, 24, 19, 0);
    ASSERT_NE(frame, nullptr);
    const LONG stride = (3 * w + 3) & ~3;
    BYTE* bits = GetDIBBits(frame);
    // Stored rows are bottom-up: row y of the picture is stored row h - 1 - y.
    auto colour = [&](LONG x, LONG y, int c) {
        // Channels are numbered red, green, blue, and each stays within 128 plus or minus 90, so
        // 38 to 218 always fits a BYTE.
        const double u = double(x) / w, v = double(y) / h;
        const double value[3] = {128 + 90 * std::sin(6.0 * u + 1.0), 128 + 90 * std::cos(5.0 * v + 2.0 * u),
                                 128 + 90 * std::sin(4.0 * (u + v))};
        return value[c];
    };
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) // blue, green, red
                bits[(h - 1 - y) * stride + 3 * x + c] = BYTE(std::lround(colour(x, y, 2 - c)));
    SetThumbnailCopySize(72, THUMBNAIL_AUTO_WIDTH);
    BITMAPINFOHEADER* thumb = MakeThumbnailCopy(frame, 0);
    ASSERT_NE(thumb, nullptr);
    HDRAWDIB drawDib = DrawDibOpen();
    const int tw = 24, th = 13; // a 16:9 tile of a 13-pixel row
    for (const int mode : {BLACKONWHITE, COLORONCOLOR, HALFTONE}) {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP target = CreateCompatibleBitmap(screen, tw, th);
        HGDIOBJ old = SelectObject(memory, target);
        SetStretchBltMode(memory, mode);
        PaintVideo(drawDib, memory, RECT{0, 0, tw, th}, thumb, GetDIBBits(thumb),
                   RECT{0, 0, thumb->biWidth, thumb->biHeight}, false);
        EXPECT_EQ(GetStretchBltMode(memory), mode) << "the DC's stretch mode is left as it was";
        double squares = 0;
        for (int ty = 0; ty < th; ++ty)
            for (int tx = 0; tx < tw; ++tx) {
                const COLORREF shown = GetPixel(memory, tx, ty);
                const int got[3] = {GetRValue(shown), GetGValue(shown), GetBValue(shown)};
                // The frame's pixels under the tile's pixel, sampled on a grid.
                for (int c = 0; c < 3; ++c) {
                    double sum = 0;
                    int n = 0;
                    // Multiplying before dividing makes neighbouring tile pixels meet without gap
                    // or overlap. Pixel 0,0 covers columns 0 to 52 and rows 0 to 54, which at a
                    // step of 4 gives 14 x 14 samples.
                    for (LONG y = ty * h / th; y < (ty + 1) * h / th; y += 4)
                        for (LONG x = tx * w / tw; x < (tx + 1) * w / tw; x += 4, ++n)
                            sum += colour(x, y, c);
                    squares += (got[c] - sum / n) * (got[c] - sum / n);
                }
            }
        // The mean runs over 24 * 13 * 3 = 936 channel values. 30 dB allows a mean square error of
        // about 65, or roughly 8 levels per channel.
        const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (tw * th * 3)));
        EXPECT_GE(psnr, 30.0) << "stretch mode " << mode;
        SelectObject(memory, old);
        DeleteObject(target);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    DrawDibClose(drawDib);
    FreeDIB(thumb, 19);
    FreeDIB(frame, 19);
}

} // namespace
