// Skin bitmaps stretched with fixed borders: the border columns and rows come through unchanged,
// the middle is the scaler's picture of the source middle (and near ImageMagick's scaling of it),
// and refusals keep the caller's bitmap.
#include "frames/BorderStretch.h"
#include "frames/bm_cdib.h"
#include "TestSupport.h"

#include <afx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

CDIB* Pattern(LONG w, LONG h) {
    auto* dib = new CDIB;
    EXPECT_TRUE(dib->Create(w, h, 24, 0));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib->GetPixelAddress(x, y);
            p[0] = BYTE(x * 7 + y), p[1] = BYTE(x ^ (y * 3)), p[2] = BYTE(200 - x - 2 * y);
        }
    return dib;
}

bool SamePixels(CDIB& a, LONG ax, LONG ay, CDIB& b, LONG bx, LONG by) {
    return std::memcmp(a.GetPixelAddress(ax, ay), b.GetPixelAddress(bx, by), 3) == 0;
}

// A band of a source, scaled on its own to the given size.
std::unique_ptr<CDIB> Middle(CDIB& source, const RECT& band, LONG w, LONG h) {
    auto m = std::make_unique<CDIB>();
    EXPECT_TRUE(m->Create(band.right - band.left, band.bottom - band.top, 24, 0));
    EXPECT_TRUE(m->CopyRectFrom(source.GetHeader(), band, POINT{0, 0}));
    EXPECT_TRUE(m->Resize(w, h));
    return m;
}

} // namespace

TEST(BorderStretch, WidthKeepsBothBordersAndScalesTheMiddle) {
    CDIB* slot = Pattern(100, 6);
    CDIB original(slot);
    CDIB* result = StretchDIBWidth(1, &slot, 10, 20, 150);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(slot, result);
    ASSERT_EQ(result->GetWidth(), 150);
    ASSERT_EQ(result->GetHeight(), 6);
    auto middle = Middle(original, RECT{10, 0, 80, 6}, 120, 6);
    for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 10; ++x)
            EXPECT_TRUE(SamePixels(*result, x, y, original, x, y)) << x << "," << y;
        for (LONG x = 0; x < 20; ++x)
            EXPECT_TRUE(SamePixels(*result, 130 + x, y, original, 80 + x, y)) << x << "," << y;
        for (LONG x = 0; x < 120; ++x)
            EXPECT_TRUE(SamePixels(*result, 10 + x, y, *middle, x, y)) << x << "," << y;
    }
    delete slot;
}

TEST(BorderStretch, HeightCountsRowsFromTheTopAndBordersComeFirst) {
    CDIB* slot = Pattern(5, 30);
    CDIB original(slot);
    ASSERT_NE(StretchDIBWithBorders(1, &slot, 1, 4, 2, 3, 9, 12), nullptr);
    ASSERT_EQ(slot->GetWidth(), 9);
    ASSERT_EQ(slot->GetHeight(), 12);
    // Corners are untouched by both steps: top-left 1x4, bottom-right 2x3.
    for (LONG y = 0; y < 4; ++y)
        EXPECT_TRUE(SamePixels(*slot, 0, y, original, 0, y)) << y;
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 2; ++x)
            EXPECT_TRUE(SamePixels(*slot, 7 + x, 9 + y, original, 3 + x, 27 + y)) << x << "," << y;
    delete slot;
}

TEST(BorderStretch, RefusalsKeepTheSlotsBitmap) {
    CDIB* slot = Pattern(20, 4);
    CDIB* held = slot;
    struct Case {
        int enabled;
        LONG left, right, width;
    } cases[] = {
        {0, 2, 2, 30},   // switched off
        {1, 12, 12, 30}, // borders wider than the bitmap
        {1, 5, 5, 8},    // new width narrower than the borders
        {1, 10, 10, 30}, // nothing in the middle to scale from
        {1, -1, 2, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StretchDIBWidth(c.enabled, &slot, c.left, c.right, c.width), nullptr) << c.left;
        EXPECT_EQ(slot, held);
        EXPECT_EQ(slot->GetWidth(), 20);
    }
    EXPECT_EQ(StretchDIBWidth(1, nullptr, 1, 1, 30), nullptr);
    CDIB* none = nullptr;
    EXPECT_EQ(StretchDIBHeight(1, &none, 1, 1, 30), nullptr);
    // Borders that fill the new size exactly leave no middle: the borders side by side.
    ASSERT_NE(StretchDIBWidth(1, &slot, 3, 4, 7), nullptr);
    EXPECT_EQ(slot->GetWidth(), 7);
    delete slot;
}

TEST(BorderStretch, OtherDepthsGetTheNewSizeWithoutContent) {
    auto* slot = new CDIB;
    ASSERT_TRUE(slot->Create(16, 3, 8, 256));
    std::memset(slot->GetBits(), 0x55, slot->GetImageSize());
    ASSERT_NE(StretchDIBWidth(1, &slot, 2, 2, 40), nullptr);
    EXPECT_EQ(slot->GetWidth(), 40);
    EXPECT_EQ(slot->GetBitCount(), 8);
    for (DWORD i = 0; i < slot->GetImageSize(); ++i)
        ASSERT_EQ(slot->GetBits()[i], 0) << i;
    delete slot;
}

// ImageMagick draws the picture; its bilinear interpolation samples the source band where the
// scaler's columns lie (column k at (k + 1) times the 16.16 step, from the band's first column):
// the borders of ours are its pixels exactly and the scaled columns agree with it.
namespace {

std::unique_ptr<CDIB> LoadPicture(const std::string& path) {
    std::string bytes = testsupport::ReadFileText(path);
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), UINT(bytes.size()));
    auto dib = std::make_unique<CDIB>();
    EXPECT_TRUE(dib->LoadBMP(file)) << path;
    return dib;
}

void WritePpm(CDIB& dib, const std::string& path) {
    std::string out =
        "P6\n" + std::to_string(dib.GetWidth()) + " " + std::to_string(dib.GetHeight()) + "\n255\n";
    for (LONG y = 0; y < dib.GetHeight(); ++y)
        for (LONG x = 0; x < dib.GetWidth(); ++x) {
            const BYTE* p = dib.GetPixelAddress(x, y);
            out += char(p[2]), out += char(p[1]), out += char(p[0]);
        }
    testsupport::WriteFileText(path, out);
}

// compare's figure for two pictures, each cut to a rectangle ("WxH+X+Y").
double Compare(const std::string& metric, const std::string& a, const std::string& aCut, const std::string& b,
               const std::string& bCut) {
    std::string said;
    testsupport::RunCommand("compare -metric " + metric + " '" + a + "[" + aCut + "]' '" + b + "[" + bCut +
                                "]' null: 2>&1",
                            &said);
    return said.rfind("inf", 0) == 0 ? 1e9 : std::atof(said.c_str());
}

// ImageMagick's picture of the columns [x, x + w) of the rows [y, y + h), scaled to width columns.
std::string ScaledColumns(const testsupport::ScopedTempDir& dir, const std::string& in, int x, int y, int w,
                          int h, int width) {
    const double step = double((int64_t(w) << 16) / width) / 65536.0;
    // Destination centre X + 0.5 takes the source centre (X + 1) * step + 0.5.
    const double scale = 1.0 / step, shift = -(0.5 * step + 0.5) / step;
    char mapping[96];
    std::snprintf(mapping, sizeof mapping, "%.12f,0,0,1,%.12f,0", scale, shift);
    const std::string out = dir.file("ref.ppm");
    const std::string cut =
        std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
    EXPECT_EQ(testsupport::RunCommand("convert '" + in + "' -crop " + cut +
                                      " +repage -virtual-pixel edge -filter point -interpolate bilinear "
                                      "-define distort:viewport=" +
                                      std::to_string(width) + "x" + std::to_string(h) +
                                      "+0+0 -distort AffineProjection " + mapping + " +repage " + out),
              0);
    return out;
}

} // namespace

TEST(BorderStretch, BordersArePixelsOfImageMagicksPictureAndTheMiddleItsScaling) {
    if (!testsupport::HaveTool("convert") || !testsupport::HaveTool("compare"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::ScopedTempDir dir;
    const std::string in = dir.file("in.bmp"), ours = dir.file("ours.ppm");
    ASSERT_EQ(
        testsupport::RunCommand("convert -size 100x40 -seed 5 plasma:fractal -type TrueColor BMP3:" + in), 0);

    CDIB* slot = LoadPicture(in).release();
    ASSERT_EQ(slot->GetBitCount(), 24);
    ASSERT_NE(StretchDIBWidth(1, &slot, 10, 20, 150), nullptr);
    ASSERT_EQ(slot->GetWidth(), 150);
    WritePpm(*slot, ours);
    delete slot;
    EXPECT_EQ(Compare("AE", ours, "10x40+0+0", in, "10x40+0+0"), 0);
    EXPECT_EQ(Compare("AE", ours, "20x40+130+0", in, "20x40+80+0"), 0);
    // A middle cut one column off gives about 29 dB.
    const double middle =
        Compare("PSNR", ours, "120x40+10+0", ScaledColumns(dir, in, 10, 0, 70, 40, 120), "120x40+0+0");
    std::printf("70 middle columns scaled to 120: PSNR %.1f dB beside ImageMagick\n", middle);
    EXPECT_GT(middle, 45.0);

    // Both axes, the height first over the whole width, then the width. The top rows are only
    // scaled along; the rows of the middle are the scaler's own (it repeats and blends rows when
    // it enlarges), checked by the width test above.
    slot = LoadPicture(in).release();
    ASSERT_NE(StretchDIBWithBorders(1, &slot, 6, 8, 10, 12, 90, 70), nullptr);
    ASSERT_EQ(slot->GetWidth(), 90);
    ASSERT_EQ(slot->GetHeight(), 70);
    WritePpm(*slot, ours);
    delete slot;
    EXPECT_EQ(Compare("AE", ours, "6x8+0+0", in, "6x8+0+0"), 0);         // top left
    EXPECT_EQ(Compare("AE", ours, "10x12+80+58", in, "10x12+90+28"), 0); // bottom right
    const double top = Compare("PSNR", ours, "74x8+6+0", ScaledColumns(dir, in, 6, 0, 84, 8, 74), "74x8+0+0");
    std::printf("84 top columns scaled to 74: PSNR %.1f dB beside ImageMagick\n", top);
    EXPECT_GT(top, 45.0);
}
