// The mixer's bitmaps: the cache and its search path, loading failures, drawing with the colour key
// and greyed at natural size, opaque below it, parts, tiling, and the 24-bit scaler (checked
// against python3-pil's bilinear resize).
#include "MixerTestFiles.h"
#include "NewStyleMixer/nsm_bitmap.h"
#include "NewStyleMixer/nsm_state.h"
#include "RuViCore/CoreMemory.h"

#include "DibSurface.h"
#include "ShownMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using mixertest::Scratch;
using mixertest::WriteBmp24;
using testsupport::DibSurface;
using testsupport::ShownMessages;

namespace {

constexpr uint32_t kKey = 0x00FF00FF;
constexpr uint32_t kBackground = 0xFF123456;

// A 6 x 4 picture: key pixels on the diagonal, every other pixel its own colour.
uint32_t Pattern(int x, int y) {
    if (x == y)
        return kKey;
    return uint32_t((x * 40) << 16 | (y * 60) << 8 | (x + y) * 20);
}

class NSMBitmaps : public ::testing::Test {
protected:
    void SetUp() override {
        NSMSetZoom(1.0, 1.0);
        WriteBmp24(scratch.dir / "skin" / "pattern.bmp", 6, 4, Pattern);
        NSMInitBitmapCache(&cache, (scratch.dir / "skin").c_str());
    }
    void TearDown() override {
        NSMFreeBitmapCache(&cache);
        NSMSetZoom(1.0, 1.0);
    }
    void Fill(DibSurface& s) {
        for (int i = 0; i < s.w * s.h; ++i)
            s.bits[i] = kBackground;
    }
    Scratch scratch;
    NSMBitmapCache cache{};
};

} // namespace

TEST_F(NSMBitmaps, CacheFindsEachNameOnceAlongTheSearchPath) {
    ShownMessages shown;
    NSMBitmap* first = NSMFindBitmap(&cache, "pattern.bmp", 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state, NSM_DIB);
    EXPECT_EQ(first->userValue, 3);
    EXPECT_EQ(first->width, 6);
    EXPECT_EQ(first->height, 4);
    std::filesystem::remove(scratch.dir / "skin" / "pattern.bmp");
    EXPECT_EQ(NSMFindBitmap(&cache, "pattern.bmp", 0), first) << "a cached name is never read again";
    EXPECT_EQ(cache.count, 1);

    // A bad file is reported once and stays in the cache, empty.
    std::ofstream(scratch.dir / "skin" / "bad.bmp") << "BMnot a bitmap at all";
    NSMBitmap* bad = NSMFindBitmap(&cache, "bad.bmp", 0);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->state, NSM_EMPTY);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find(" is not a Legitimate DIB File!"), std::string::npos) << shown.texts[0];
    EXPECT_EQ(NSMFindBitmap(&cache, "bad.bmp", 0), bad);
    EXPECT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(NSMFindBitmap(&cache, "missing.bmp", 0), nullptr);
}

// Each failure leaves the record empty with its own message.
TEST_F(NSMBitmaps, LoadFailuresAreReported) {
    ShownMessages shown;
    NSMBitmap* b = NSMNewBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->colourKey, kNSMDefaultKey);
    EXPECT_EQ(b->backgroundMode, TRANSPARENT);
    const std::string missing = (scratch.dir / "none.bmp").string();
    EXPECT_EQ(NSMLoadBitmapFile(b, missing.c_str()), 0);
    EXPECT_EQ(b->state, NSM_EMPTY);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "Can't open bitmapfile " + missing);
    // Rows cut short: the picture is not drawn from bytes the file did not hold.
    const auto good = scratch.dir / "skin" / "pattern.bmp";
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto cut = scratch.dir / "cut.bmp";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 5);
    EXPECT_EQ(NSMLoadBitmapFile(b, cut.c_str()), 0);
    EXPECT_EQ(b->state, NSM_EMPTY);
    EXPECT_EQ(b->dib, nullptr);
    ASSERT_EQ(shown.texts.size(), 2u);
    EXPECT_EQ(shown.texts[1], cut.string() + " is not a Legitimate DIB File!");
    EXPECT_EQ(NSMLoadBitmapFile(b, good.c_str()), 1);
    EXPECT_EQ(b->state, NSM_DIB);
    EXPECT_NE(b->palette, nullptr) << "a 24-bit DIB gets the colour cube";
    NSMReleaseBitmap(b);
    EXPECT_EQ(b->state, NSM_EMPTY);
    EXPECT_EQ(b->dib, nullptr);
    NSMFreeBitmap(nullptr, b);
}

// Folders split at ";", with or without their own separator, "\" accepted, tried in order; a
// name is found whatever its case on disk; a candidate past the path limit is skipped.
TEST_F(NSMBitmaps, SearchPathFoldersAreTriedInOrder) {
    const auto d = scratch.dir;
    WriteBmp24(d / "b" / "Both.BMP", 2, 2, [](int, int) { return 0x000000FFu; });
    WriteBmp24(d / "c" / "both.bmp", 3, 3, [](int, int) { return 0x0000FF00u; });
    WriteBmp24(d / "c" / "only.bmp", 4, 4, [](int, int) { return 0x00FF0000u; });
    const std::string tooLong = (d / std::string(250, 'x')).string();
    std::filesystem::create_directories(tooLong);
    WriteBmp24(std::filesystem::path(tooLong) / "only.bmp", 5, 5, [](int, int) { return 0u; });
    std::string backslashed = (d / "b").string() + "\\";
    NSMBitmapCache three{};
    const std::string path =
        (d / "a").string() + ";" + tooLong + ";" + backslashed + ";" + (d / "c").string() + "/";
    NSMInitBitmapCache(&three, path.c_str());
    NSMBitmap* both = NSMFindBitmap(&three, "both.bmp", 0);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->width, 2) << "the second folder, found ignoring case";
    NSMBitmap* only = NSMFindBitmap(&three, "only.bmp", 0);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->width, 4) << "the over-long folder is skipped, not cut";
    // The cache compares names exactly: another case is another record.
    NSMBitmap* upper = NSMFindBitmap(&three, "BOTH.bmp", 0);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, both);
    NSMFreeBitmapCache(&three);
    EXPECT_EQ(three.count, 0);
}

TEST_F(NSMBitmaps, ColourKeyAtNaturalSizeLeavesExactlyTheKeyPixels) {
    NSMBitmap* b = NSMSetTransparent(NSMFindBitmap(&cache, "pattern.bmp", 0), COLORREF(-1));
    ASSERT_EQ(b->state, NSM_DIB_KEYED);
    // Through the surface's rows, and through SetPixel where the clip is no rectangle.
    for (int fallback = 0; fallback < 2; ++fallback) {
        SCOPED_TRACE(fallback);
        DibSurface s(16, 10);
        Fill(s);
        if (fallback) {
            HRGN a = CreateRectRgn(0, 0, 16, 10), c = CreateRectRgn(15, 9, 16, 10);
            CombineRgn(a, a, c, RGN_DIFF);
            SelectClipRgn(s.dc, a);
            DeleteObject(a);
            DeleteObject(c);
        }
        NSMDrawBitmap(b, s.dc, 3, 2, nullptr, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 16; ++x) {
                const int bx = x - 3, by = y - 2;
                const bool inside = bx >= 0 && bx < 6 && by >= 0 && by < 4;
                const uint32_t want =
                    inside && Pattern(bx, by) != kKey ? (0xFF000000u | Pattern(bx, by)) : kBackground;
                ASSERT_EQ(s.bits[y * 16 + x] | 0xFF000000u, want | 0xFF000000u) << x << "," << y;
            }
    }
}

TEST_F(NSMBitmaps, GreyAndZoomedDrawing) {
    NSMBitmap* b = NSMFindBitmap(&cache, "pattern.bmp", 0);
    DibSurface s(16, 10);
    Fill(s);
    NSMDrawBitmap(b, s.dc, 0, 0, nullptr, NSM_DRAW_GREY | NSM_DRAW_KEYED);
    for (int x = 0; x < 6; ++x) {
        const uint32_t c = Pattern(x, 1), got = s.bits[1 * 16 + x] & 0xFFFFFF;
        if (c == kKey) {
            EXPECT_EQ(s.bits[16 + x], kBackground);
            continue;
        }
        const uint32_t g = (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3;
        EXPECT_EQ(got, g | g << 8 | g << 16) << x;
    }
    // At half size a keyed bitmap is drawn opaque, scaled.
    NSMSetTransparent(b, COLORREF(-1));
    Fill(s);
    NSMSetZoom(0.5, 0.5);
    NSMDrawBitmap(b, s.dc, 4, 4, nullptr, 0);
    // The key pixels (0, 0) and (1, 1) are drawn as a colour: their red is in the first pixel.
    EXPECT_GT((s.bits[2 * 16 + 2] >> 16) & 255, 0x60u) << std::hex << s.bits[2 * 16 + 2];
    EXPECT_NE(s.bits[2 * 16 + 4], kBackground);
    EXPECT_EQ(s.bits[2 * 16 + 5], kBackground) << "three columns wide";
    EXPECT_EQ(s.bits[4 * 16 + 2], kBackground) << "two rows high";
    // Below 0.1 parts draw nothing; a zero or non-finite zoom counts as 1.0.
    Fill(s);
    NSMSetZoom(0.05, 0.05);
    const RECT part{0, 0, 6, 4};
    NSMDrawBitmapPart(b, s.dc, 0, 0, &part, 0);
    EXPECT_EQ(s.bits[16 + 2], kBackground);
    NSMSetZoom(0.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(NSMZoomX(), 1.0);
    EXPECT_EQ(NSMZoomY(), 1.0);
}

TEST_F(NSMBitmaps, PartsAreCutToTheBitmapAndTilesEndAtTheirEnd) {
    NSMBitmap* b = NSMFindBitmap(&cache, "pattern.bmp", 0);
    DibSurface s(40, 8);
    const struct {
        RECT part;
        int drawnWidth; // columns drawn from x = 0
    } parts[] = {{{2, 0, 60, 2}, 4}, {{-1, 0, 3, 2}, 0}, {{0, -1, 3, 2}, 0}, {{5, 0, 5, 4}, 0}};
    for (const auto& p : parts) {
        Fill(s);
        NSMDrawBitmapPart(b, s.dc, 0, 0, &p.part, NSM_DRAW_PIXELS);
        int drawn = 0;
        while (drawn < 40 && s.bits[40 + drawn] != kBackground)
            ++drawn;
        EXPECT_EQ(drawn, p.drawnWidth) << p.part.left << "," << p.part.top << "," << p.part.right;
    }
    // A 5-pixel piece tiled from 0 to 12: pieces at 0 and 5, then 2 pixels at 10.
    Fill(s);
    const RECT piece{1, 0, 6, 4};
    NSMTileBitmap(b, s.dc, 0, 12, 0, &piece);
    for (int x = 0; x < 14; ++x) {
        const uint32_t want = x < 12 ? (0xFF000000u | Pattern(1 + x % 5, 3)) : kBackground;
        EXPECT_EQ(s.bits[3 * 40 + x] | 0xFF000000u, want | 0xFF000000u) << x;
    }
}

TEST(NSMScale, CopiesAndRefusals) {
    BITMAPINFOHEADER untouched{};
    untouched.biWidth = 77;
    EXPECT_EQ(NSMInitDIB24(&untouched, 0, 5), nullptr);
    EXPECT_EQ(NSMInitDIB24(&untouched, 5, -1), nullptr);
    EXPECT_EQ(untouched.biWidth, 77);

    // One source row scaled to three gives three equal rows.
    BITMAPINFOHEADER src{}, dst{};
    uint8_t* one = NSMInitDIB24(&src, 7, 1);
    for (int i = 0; i < 21; ++i)
        one[i] = uint8_t(i * 11);
    uint8_t* three = NSMInitDIB24(&dst, 7, 3);
    ASSERT_EQ(NSMScaleDIB24(&src, one, &dst, three, 0, 0, 7, 3, 0), 1);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(std::memcmp(three + r * NSMStride24(7), one, 21), 0) << r;

    // Not 24 bits, compressed, or an empty region: 0 and nothing written.
    std::memset(three, 0xAB, size_t(NSMStride24(7)) * 3);
    BITMAPINFOHEADER eight = src;
    eight.biBitCount = 8;
    BITMAPINFOHEADER runs = src;
    runs.biCompression = BI_RLE8;
    EXPECT_EQ(NSMScaleDIB24(&eight, one, &dst, three, 0, 0, 7, 3, 0), 0);
    EXPECT_EQ(NSMScaleDIB24(&runs, one, &dst, three, 0, 0, 7, 3, 0), 0);
    EXPECT_EQ(NSMScaleDIB24(&src, one, &dst, three, 0, 0, 0, 3, 0), 0);
    EXPECT_EQ(NSMScaleDIB24(nullptr, one, &dst, three, 0, 0, 7, 3, 0), 0);
    for (int i = 0; i < NSMStride24(7) * 3; ++i)
        ASSERT_EQ(three[i], 0xAB);
    CountedFree(one);
    CountedFree(three);
}

// A smooth skin-like picture at 0.5 and 1.25 against python3-pil's BILINEAR; equal sizes copy.
TEST(NSMScale, BilinearAgainstPil) {
    Scratch s;
    const int w = 140, h = 87;
    BITMAPINFOHEADER src{};
    uint8_t* bits = NSMInitDIB24(&src, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = bits + size_t(y) * NSMStride24(w) + 3 * x;
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.09) * std::cos(y * 0.07));
            p[1] = uint8_t(x * 255 / (w - 1));
            p[2] = uint8_t(127 + 120 * std::cos((x + 2 * y) * 0.05));
        }
    mixertest::WritePpmFromDib(s.dir / "src.ppm", bits, w, h);
    const struct {
        const char* name;
        int w, h;
    } sizes[] = {{"same", w, h}, {"half", w / 2, h / 2}, {"up", w * 5 / 4, h * 5 / 4}};
    for (const auto& z : sizes) {
        BITMAPINFOHEADER dst{};
        uint8_t* out = NSMInitDIB24(&dst, z.w, z.h);
        ASSERT_EQ(NSMScaleDIB24(&src, bits, &dst, out, 0, 0, z.w, z.h, 0), 1);
        mixertest::WritePpmFromDib(s.dir / (std::string(z.name) + ".ours.ppm"), out, z.w, z.h);
        CountedFree(out);
    }
    CountedFree(bits);
    const std::string check = std::string("/usr/bin/python3 ") + MOVANTO_SOURCE_DIR +
                              "/tests/movanto/NewStyleMixer/check_scale.py " + s.dir.string();
    EXPECT_EQ(std::system(check.c_str()), 0);
}
