// The visibility mask: row layout, building from a picture's colours and from a surface's alpha,
// scaling, and what an emptied mask answers.
#include "WOXVisibilityMask.h"
#include "test_DrawSurface.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A GDI DIB section of the depth, every pixel's bytes from `pixel` (bytes per pixel each).
struct Section {
    Section(int width, int height, int bits, const std::vector<uint8_t>& pixel) {
        // A header and a full colour table: at 8 bits and below GDI reads 2^bits entries.
        struct {
            BITMAPINFOHEADER bmiHeader;
            RGBQUAD bmiColors[256];
        } info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = WORD(bits);
        info.bmiHeader.biCompression = BI_RGB;
        void* memory = nullptr;
        bitmap.Attach(CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                       &memory, nullptr, 0));
        data = static_cast<uint8_t*>(memory);
        stride = ((width * bits + 31) / 32) * 4;
        const size_t bytes = pixel.size();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(data + y * stride + x * bytes, pixel.data(), bytes);
    }
    uint8_t* At(int x, int y, int bytes) { return data + y * stride + x * bytes; }
    CBitmap bitmap;
    uint8_t* data = nullptr;
    int stride = 0;
};

TEST(VisibilityMask, RowsArePaddedTo16Bits) {
    EXPECT_EQ(CVisibilityMask::StrideFor(17), 32u);
    EXPECT_EQ(CVisibilityMask::StrideFor(16), 16u);
    EXPECT_EQ(CVisibilityMask::StrideFor(1), 16u);
    CVisibilityMask fresh;
    EXPECT_TRUE(fresh.IsEmpty());
    EXPECT_FALSE(fresh.IsVisible(0, 0));
}

TEST(VisibilityMask, PictureColoursWithin32OfTheKeyAreVisible) {
    const COLORREF key = RGB(100, 100, 100);
    // Column 0 the key, 1 off by 18 each (972), 2 off by 19 each (1083), 3 far away.
    const COLORREF columns[] = {key, RGB(118, 118, 118), RGB(81, 81, 81), RGB(0, 200, 0)};
    CWOX_DIB picture = drawtest::MakePicture(17, 2, [&](int x, int) { return columns[x % 4]; });
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromDIB(&picture, POINT{0, 0}));
    EXPECT_EQ(mask.GetStride(), 32u);
    EXPECT_EQ(mask.GetRows(), 2);
    EXPECT_EQ(mask.GetWidth(), 17u);
    for (uint32_t x = 0; x < 17; ++x)
        for (uint32_t y = 0; y < 2; ++y)
            EXPECT_EQ(mask.IsVisible(x, y), x % 4 < 2) << x << "," << y;
    // Outside: x equal to the width, or coordinates that were negative.
    EXPECT_FALSE(mask.IsVisible(17, 0));
    EXPECT_FALSE(mask.IsVisible(uint32_t(-1), 0));
    EXPECT_FALSE(mask.IsVisible(0, uint32_t(-1)));
    // The most significant bit is the leftmost pixel: 1100 1100 ... in the first byte.
    EXPECT_EQ(mask.GetBits()[0], 0xCC);

    // A key point outside the picture reads magenta: nothing near it here.
    ASSERT_TRUE(mask.CreateFromDIB(&picture, POINT{-5, 0}));
    EXPECT_FALSE(mask.IsVisible(0, 0));

    CWOX_DIB empty;
    EXPECT_FALSE(mask.CreateFromDIB(&empty, POINT{0, 0}));
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_FALSE(mask.CreateFromDIB(nullptr, POINT{0, 0}));
}

TEST(VisibilityMask, AlphaOfA32BitBitmapGivesTheShape) {
    Section section(20, 3, 32, {9, 9, 9, 0});
    section.At(17, 2, 4)[3] = 1;
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromBitmap(&section.bitmap));
    EXPECT_EQ(mask.GetWidth(), 20u);
    EXPECT_EQ(mask.GetHeight(), 3u);
    int set = 0;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            set += mask.IsVisible(x, y);
    EXPECT_EQ(set, 1);
    EXPECT_TRUE(mask.IsVisible(17, 2));
}

TEST(VisibilityMask, BitmapsWithoutAlphaAreRefused) {
    // At 24 and 16 bits "the fourth byte" would be the next pixel's; such masks are not built.
    struct Case {
        int bits;
        std::vector<uint8_t> pixel;
    } cases[] = {{24, {0, 0, 255}}, {16, {0xFF, 0x7F}}, {8, {1}}};
    for (const Case& c : cases) {
        Section section(5, 4, c.bits, c.pixel);
        ASSERT_NE(section.bitmap.GetSafeHandle(), nullptr) << c.bits;
        CVisibilityMask mask;
        EXPECT_FALSE(mask.CreateFromBitmap(&section.bitmap)) << c.bits;
        EXPECT_TRUE(mask.IsEmpty()) << c.bits;
    }
    CVisibilityMask mask;
    CBitmap none;
    EXPECT_FALSE(mask.CreateFromBitmap(nullptr));
    EXPECT_FALSE(mask.CreateFromBitmap(&none));
}

TEST(VisibilityMask, ScaleDoublesEveryPixelAndNeedsTheGdiBitmap) {
    // A diagonal on 10 x 10.
    CWOX_DIB picture = drawtest::MakePicture(
        10, 10, [](int x, int y) { return x == y ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromDIB(&picture, POINT{0, 0}));
    mask.Scale(20, 20); // no GDI bitmap yet: nothing changes
    EXPECT_EQ(mask.GetWidth(), 10u);
    ASSERT_TRUE(mask.CreateGdiBitmap());
    EXPECT_FALSE(mask.CreateGdiBitmap()); // kept
    BITMAP mono{};
    ASSERT_TRUE(mask.GetGdiBitmap()->GetObject(sizeof(mono), &mono));
    EXPECT_EQ(mono.bmWidth, 16);
    EXPECT_EQ(mono.bmBitsPixel, 1);
    mask.Scale(0, 20);
    EXPECT_EQ(mask.GetWidth(), 10u);

    mask.Scale(20, 20);
    EXPECT_EQ(mask.GetStride(), 32u);
    EXPECT_EQ(mask.GetWidth(), 20u);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            EXPECT_EQ(mask.IsVisible(x, y), x < 20 && x / 2 == y / 2) << x << "," << y;
    ASSERT_TRUE(mask.GetGdiBitmap()->GetObject(sizeof(mono), &mono));
    EXPECT_EQ(mono.bmWidth, 32);
    EXPECT_EQ(mono.bmHeight, 20);
}

TEST(VisibilityMask, ClearedMaskAnswersFalseWithoutReading) {
    CWOX_DIB picture = drawtest::MakePicture(4, 4, [](int, int) { return RGB(1, 2, 3); });
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromDIB(&picture, POINT{1, 1}));
    EXPECT_TRUE(mask.IsVisible(3, 3));
    mask.Clear();
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_EQ(mask.GetWidth(), 4u); // width and height stay
    EXPECT_EQ(mask.GetBits(), nullptr);
    EXPECT_FALSE(mask.IsVisible(3, 3));
    EXPECT_FALSE(mask.CreateGdiBitmap());
}

// A shape drawn by ImageMagick with antialiased edges: the mask of its 32-bit pixels, written as a
// PBM file, must match the PNG's own alpha as python reads it.
TEST(VisibilityMask, MaskOfAnOutsidePictureMatchesItsAlpha) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick and python3 with PIL judge the mask";
    testsupport::ScopedTempDir dir;
    const std::string png = dir.file("shape.png");
    ASSERT_EQ(testsupport::RunCommand("convert -size 37x21 xc:none -fill 'rgba(200,40,40,0.8)' -draw "
                                      "'circle 18,10 18,2' -draw 'rectangle 0,0 3,20' PNG32:'" +
                                      png + "'"),
              0);
    CWOX_DIB picture;
    ASSERT_TRUE(picture.LoadFile(png.c_str()));
    ASSERT_EQ(picture.GetBitCount(), 32);
    const int width = picture.GetWidth(), height = picture.GetAbsHeight();
    Section section(width, height, 32, {0, 0, 0, 0});
    for (int y = 0; y < height; ++y)
        std::memcpy(section.At(0, y, 4), picture.GetRowPointer(y), size_t(width) * 4);
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromBitmap(&section.bitmap));
    const std::string pbm = dir.file("mask.pbm");
    {
        std::ofstream out(pbm, std::ios::binary);
        out << "P4\n" << mask.GetStride() << ' ' << mask.GetRows() << '\n';
        out.write(reinterpret_cast<const char*>(mask.GetBits()),
                  std::streamsize(mask.GetStride() / 8 * mask.GetRows()));
    }
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_mask_pbm.py";
    std::string said;
    EXPECT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + png + "' '" + pbm + "' 2>&1", &said),
              0)
        << said;
    EXPECT_EQ(said, "ok\n");
}

} // namespace
