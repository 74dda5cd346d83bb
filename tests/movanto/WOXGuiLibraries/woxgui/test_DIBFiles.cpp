// Picture files checked from outside: BMPs of every header kind, PNGs with alpha and JPEGs made by
// ImageMagick load to the pixels ImageMagick reports; saved JPEGs read back with djpeg; broken
// files fail and keep the picture that was there.
#include "WOXDIB.h"
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <win32/filereplace.h>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector rather than an error, so a caller notices a
// missing file only through the size or contents it checks afterwards.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Puts four bytes together lowest first, the order BMP headers use, whatever the host's own order:
// 28 00 00 00 (hex) gives 40. The index is not checked, so at + 4 must not exceed the size.
uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The counterpart of Get32: overwrites four bytes in place and never grows the vector. Negative
// values go in as their two's complement, so uint32_t(-13) reads back as -13 through an int32_t.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Only a zero result counts as success. The command is a shell line, which is why callers put
// single quotes around paths and leave option lists unquoted so that they split into arguments.
bool Shell(const std::string& command, std::string* out = nullptr) {
    return testsupport::RunCommand(command, out) == 0;
}

bool HaveTool(const char* tool) {
    return Shell(std::string("command -v ") + tool + " >/dev/null 2>&1");
}

// ImageMagick's own reading of a file: RGBA bytes, 8 bits each, rows from the top.
Bytes MagickPixels(const std::string& path) {
    std::string out;
    // A failed conversion gives an empty vector. Callers therefore compare the size with 13 * 7 *
    // 4 = 364 before they index into the result.
    if (!Shell("convert '" + path + "' -depth 8 rgba:- 2>/dev/null", &out))
        return {};
    return Bytes(out.begin(), out.end());
}

// A V4/V5 bit-field BMP rewritten with a 40-byte information header followed by its three masks.
Bytes WithInfoHeaderAndMasks(const Bytes& v5) {
    // Fixed places in a BMP: file size at byte 2, pixel offset at 10, information header from 14
    // on. The first 40 bytes of a V4/V5 header have the layout of the short header and the masks
    // come right behind them, so both parts can be copied as they are.
    const uint32_t headerSize = Get32(v5, 14);
    const uint32_t offset = Get32(v5, 10);
    Bytes out(v5.begin(), v5.begin() + 14 + 40);
    Put32(out, 14, 40);
    out.insert(out.end(), v5.begin() + 14 + 40, v5.begin() + 14 + 52); // red, green, blue masks
    // Taken before the pixels are appended, so it is where they will start: 14 + 40 + 12 = 66. The
    // file size further down must be read after the append, when the vector has its final length.
    const uint32_t pixelOffset = uint32_t(out.size());
    out.insert(out.end(), v5.begin() + offset, v5.end());
    Put32(out, 10, pixelOffset);
    Put32(out, 2, uint32_t(out.size()));
    // Confirms that the input really had a V4 or longer header. It is an EXPECT because the ASSERT
    // macros return without a value and can't be used in a function that returns one.
    EXPECT_GE(headerSize, 108u);
    return out;
}

// A bottom-up BMP with a 40-byte header rewritten as top-down (negative height, rows reversed).
Bytes TopDown(const Bytes& bmp) {
    Bytes out = bmp;
    // Width, height and depth are read from their places in the 40-byte header (18, 22 and 28). A
    // 12-byte core header keeps them elsewhere, so such a file must not be passed in.
    const int32_t width = int32_t(Get32(bmp, 18)), height = int32_t(Get32(bmp, 22));
    const int bits = bmp[28] | bmp[29] << 8;
    // Rows are padded to a multiple of four bytes: 13 pixels at 24 bits are 312 bits, (312 + 31) /
    // 32 = 10 words, 40 bytes. Whole rows move with their padding, so for 7 rows the first one
    // written is the source's row 6.
    const size_t stride = size_t((width * bits + 31) / 32 * 4), offset = Get32(bmp, 10);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(&out[offset + stride * row], &bmp[offset + stride * (height - 1 - row)], stride);
    Put32(out, 22, uint32_t(-height));
    return out;
}

// Gives each test its own folder with the small source picture src.ppm, from which Make derives
// files of other formats. A skip or a failed assertion in SetUp keeps the test body from running,
// so the tests can rely on ImageMagick being there.
class DIBFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick is not installed";
        // 13 x 7 (odd widths give row padding at every depth) with colours in all corners.
        ASSERT_TRUE(Shell("convert -size 13x7 xc: -sparse-color bilinear "
                          "'0,0 red 12,0 blue 0,6 green 12,6 yellow' '" +
                          dir.file("src.ppm") + "'"));
    }
    // Makes a file from the source picture; a name may start with ImageMagick's format prefix
    // ("BMP3:b.bmp"). Returns the file's path.
    std::string Make(const std::string& options, const std::string& name) {
        // For "BMP3:b.bmp" the colon is at 4, so the format is "BMP3:" and the file is b.bmp in
        // the test's folder. Without a colon the format stays empty and ImageMagick goes by the
        // extension.
        const size_t colon = name.find(':');
        const std::string format = colon == std::string::npos ? "" : name.substr(0, colon + 1);
        const std::string path = dir.file(name.substr(colon == std::string::npos ? 0 : colon + 1));
        EXPECT_TRUE(
            Shell("convert '" + dir.file("src.ppm") + "' " + options + " " + format + "'" + path + "'"))
            << options;
        return path;
    }
    testsupport::ScopedTempDir dir;
};

} // namespace

// Each file is read twice, by ImageMagick and by LoadFile, and compared pixel by pixel from the
// top row down. That catches swapped channels, flipped rows and wrong padding alike.
TEST_F(DIBFiles, BmpOfEveryKindLoadsToImageMagicksPixels) {
    // The files that ImageMagick is not asked to write directly are prepared here, before the
    // table that names them with "-". The order counts: each rewritten file is made from one
    // already on disk.
    Make("-define bmp:subtype=RGB565", "BMP:v5-565.bmp");
    Make("-define bmp:subtype=RGB555", "BMP:v5-555.bmp");
    WriteBytes(dir.file("fields565.bmp"), WithInfoHeaderAndMasks(ReadBytes(dir.file("v5-565.bmp"))));
    WriteBytes(dir.file("fields555.bmp"), WithInfoHeaderAndMasks(ReadBytes(dir.file("v5-555.bmp"))));
    Make("", "BMP3:b24.bmp");
    WriteBytes(dir.file("topdown.bmp"), TopDown(ReadBytes(dir.file("b24.bmp"))));
    Make("-alpha set -channel A -fx 0.5 +channel -define bmp3:alpha=true", "BMP3:topdown32src.bmp");
    WriteBytes(dir.file("topdown32.bmp"), TopDown(ReadBytes(dir.file("topdown32src.bmp"))));

    struct Case {
        std::string options, name; // made by ImageMagick unless options is "-"
        int bits, headerSize;
        int green6; // bits of the green channel when 16-bit (for ImageMagick's rounding)
    } cases[] = {
        {"-monochrome", "BMP3:b1.bmp", 1, 40, 0},
        {"-colors 16 -type Palette -compress None", "BMP3:b4.bmp", 4, 40, 0},
        {"-colors 200 -type Palette -compress None", "BMP3:b8.bmp", 8, 40, 0},
        {"-", "b24.bmp", 24, 40, 0},
        {"-alpha set -channel A -fx 0.5 +channel -define bmp3:alpha=true", "BMP3:b32.bmp", 32, 40, 0},
        {"-", "fields565.bmp", 16, 40, 6},
        {"-", "fields555.bmp", 16, 40, 5},
        {"-", "topdown.bmp", 24, 40, 0},
        {"-", "topdown32.bmp", 32, 40, 0},
        {"-monochrome", "BMP2:core1.bmp", 1, 12, 0},
        {"-colors 16 -type Palette", "BMP2:core4.bmp", 4, 12, 0},
        {"-colors 200 -type Palette", "BMP2:core8.bmp", 8, 12, 0},
        {"", "BMP2:core24.bmp", 24, 12, 0},
    };
    for (const Case& c : cases) {
        const std::string path = c.options == "-" ? dir.file(c.name) : Make(c.options, c.name);
        // Checks the test's own input: should ImageMagick choose another header kind, the case
        // would no longer cover what its row in the table says.
        ASSERT_EQ(int(Get32(ReadBytes(path), 14)), c.headerSize) << c.name;
        const Bytes expected = MagickPixels(path);
        ASSERT_EQ(expected.size(), size_t(13 * 7 * 4)) << c.name;

        CWOX_DIB dib;
        ASSERT_TRUE(dib.LoadFile(path.c_str())) << c.name;
        EXPECT_EQ(dib.GetBitCount(), c.bits) << c.name;
        EXPECT_EQ(dib.GetHeader()->bmiHeader.biSize, 40u) << c.name;
        EXPECT_EQ(dib.GetRect().right, 13);
        EXPECT_EQ(dib.GetRect().bottom, 7);
        // A palette may list fewer colours than the depth can address but never more: at most 16
        // for 4 bits. The reserved bytes have to be zero, also for core headers, whose file
        // entries have only three bytes.
        if (c.bits <= 8) {
            EXPECT_LE(dib.GetHeader()->bmiHeader.biClrUsed, 1u << c.bits);
            for (DWORD i = 0; i < dib.GetHeader()->bmiHeader.biClrUsed; ++i)
                ASSERT_EQ(dib.GetHeader()->bmiColors[i].rgbReserved, 0) << c.name;
        }
        // A COLORREF comparison covers only red, green and blue, so alpha is taken from the fourth
        // byte of each raw pixel. It is stored row by row from the top, the same order as
        // ImageMagick's output.
        Bytes alpha;
        if (c.bits == 32)
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                    alpha.push_back(dib.GetRowPointer(y)[4 * x + 3]);
        // Pictures below 24 bits are converted before the comparison, so these cases test the
        // conversion along with the loader.
        if (c.bits < 24) {
            ASSERT_TRUE(dib.ConvertDepth(24)) << c.name;
        }
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const uint8_t* im = &expected[size_t(4 * (13 * y + x))];
                int r = im[0], g = im[1], b = im[2];
                // Example for five bits: a stored 16 is scaled by ImageMagick to 132, lround(132 *
                // 31 / 255.0) brings back 16, and 16 << 3 gives the expected 128. With six green
                // bits the factor is 63 and the shift is 2.
                if (c.bits == 16) { // our channels are the stored bits shifted up, ImageMagick's scaled
                    r = int(std::lround(r * 31 / 255.0)) << 3;
                    b = int(std::lround(b * 31 / 255.0)) << 3;
                    g = c.green6 == 6 ? int(std::lround(g * 63 / 255.0)) << 2
                                      : int(std::lround(g * 31 / 255.0)) << 3;
                }
                ASSERT_EQ(dib.GetPixel(POINT{x, y}), RGB(r, g, b)) << c.name << " at " << x << "," << y;
                if (c.bits == 32) {
                    ASSERT_NEAR(alpha[size_t(13 * y + x)], im[3], 1) << c.name;
                }
            }
    }
}

TEST_F(DIBFiles, BrokenBmpFilesFailAndKeepThePicture) {
    const std::string goodPath = Make("-colors 200 -type Palette -compress None", "BMP3:good.bmp");
    const Bytes good = ReadBytes(goodPath);
    const Bytes good24 = ReadBytes(Make("", "BMP3:good24.bmp"));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Copies a sound file and overwrites one 32-bit field, so each case breaks a single thing. The
    // offsets used below are 2 file size, 10 pixel offset, 14 header size, 18 width, 22 height, 30
    // compression and 46 colours used.
    auto mutate = [&](const char* what, const Bytes& base, size_t at, uint32_t value) {
        Bytes b = base;
        Put32(b, at, value);
        cases.push_back({what, b});
    };
    cases.push_back({"empty", {}});
    cases.push_back({"file header only", Bytes(good.begin(), good.begin() + 14)});
    // The colour table starts at byte 54 with four bytes per entry, so 200 bytes end inside the
    // 37th entry.
    cases.push_back({"truncated colour table", Bytes(good.begin(), good.begin() + 200)});
    cases.push_back({"truncated pixels", Bytes(good.begin(), good.end() - 5)});
    Bytes notBm = good;
    notBm[0] = 'X';
    cases.push_back({"not BM", notBm});
    mutate("108-byte header", good, 14, 108);
    mutate("more colours than 8 bits address", good, 46, 300);
    mutate("offset past the file", good, 10, uint32_t(good.size() + 10));
    mutate("file size below the offset", good, 2, 100);
    // All bytes are present here and only the declared file size is 20 too small. The picture
    // needs 7 rows of 40 bytes, 280 in all, so the loader has to hold the declared size against
    // that as well.
    mutate("pixels smaller than stride x height", good24, 2, uint32_t(good24.size() - 20));
    mutate("absurd width", good24, 18, 1000000);
    mutate("negative width", good24, 18, uint32_t(-13));
    mutate("zero height", good24, 22, 0);
    // This value has no positive counterpart in 32 bits, so simply negating it to get the row
    // count would overflow.
    mutate("most negative height", good24, 22, 0x80000000u);
    mutate("run-length compression", good, 30, BI_RLE8);
    Bytes badDepth = good24;
    // The depth is a 16-bit field, and changing its low byte is enough because the high byte of 24
    // is already zero.
    badDepth[28] = 7;
    cases.push_back({"7 bits", badDepth});

    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadFile(goodPath.c_str()));
    // Remembered once before the loop. Every failed load must leave this same 8-bit picture in
    // place, while the name does change to the path that was tried.
    const COLORREF corner = dib.GetPixel(POINT{0, 0});
    for (const Case& c : cases) {
        const std::string path = dir.file("broken.bmp");
        WriteBytes(path, c.bytes);
        EXPECT_FALSE(dib.LoadFile(path.c_str())) << c.what;
        EXPECT_EQ(dib.GetWidth(), 13) << c.what;
        EXPECT_EQ(dib.GetBitCount(), 8) << c.what;
        EXPECT_EQ(dib.GetPixel(POINT{0, 0}), corner) << c.what;
        EXPECT_STREQ(dib.GetName().GetString(), path.c_str()) << c.what;
    }
    EXPECT_FALSE(dib.LoadFile(dir.file("missing.bmp").c_str()));
    EXPECT_FALSE(dib.LoadFile(dir.str().c_str())); // a folder
    EXPECT_EQ(dib.GetWidth(), 13);
}

TEST_F(DIBFiles, LoadFileChoosesTheReaderByExtension) {
    Make("", "BMP3:pic.bmp");
    Make("-quality 95", "pic.jpg");
    Make("", "pic.png");
    // The upper-case name shows that the extension is matched without regard to case.
    std::rename(dir.file("pic.jpg").c_str(), dir.file("PIC.JPEG").c_str());
    CWOX_DIB dib;
    EXPECT_TRUE(dib.LoadFile(dir.file("PIC.JPEG").c_str()));
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_TRUE(dib.LoadFile(dir.file("pic.png").c_str()));
    EXPECT_EQ(dib.GetBitCount(), 32);
    EXPECT_TRUE(dib.IsPremultiplied());
    // An unknown extension fails without reading, but the name is the path.
    std::rename(dir.file("pic.bmp").c_str(), dir.file("pic.gif").c_str());
    EXPECT_FALSE(dib.LoadFile(dir.file("pic.gif").c_str()));
    EXPECT_STREQ(dib.GetName().GetString(), dir.file("pic.gif").c_str());
    // Still the depth of the PNG loaded before, so the refused file changed the name but not the
    // picture.
    EXPECT_EQ(dib.GetBitCount(), 32);
    // A BMP named .jpg is not a JPEG.
    std::rename(dir.file("pic.gif").c_str(), dir.file("pic.jpg").c_str());
    EXPECT_FALSE(dib.LoadFile(dir.file("pic.jpg").c_str()));
    EXPECT_FALSE(dib.LoadFile(nullptr));
}

TEST_F(DIBFiles, PngWithAlphaLoadsPremultiplied) {
    // Alpha rises by 1/90 per pixel, from 0 at (0, 0) to (12 + 6 * 13) / 90 = 1 at (12, 6), so
    // transparent, partial and opaque pixels are all covered.
    const std::string path =
        Make("-alpha set -channel A -fx '(i+j*13)/90' +channel -define png:color-type=6", "PNG32:alpha.png");
    const Bytes expected = MagickPixels(path);
    ASSERT_EQ(expected.size(), size_t(13 * 7 * 4));
    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadFile(path.c_str()));
    EXPECT_EQ(dib.GetBitCount(), 32);
    EXPECT_GT(dib.GetHeight(), 0);
    EXPECT_TRUE(dib.IsPremultiplied());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint8_t* im = &expected[size_t(4 * (13 * y + x))];
            const uint8_t* ours = dib.GetRowPointer(y) + 4 * x;
            ASSERT_EQ(ours[3], im[3]) << x << "," << y;
            // Our bytes run blue, green, red and ImageMagick's red, green, blue, hence 2 - c. The
            // product is cut, not rounded: colour 200 with alpha 127 gives 25400 / 255 = 99, where
            // rounding would give 100.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ours[c], im[2 - c] * im[3] / 255) << x << "," << y << " channel " << c;
        }
    // The other pixel formats: 32-bit opaque and 24-bit.
    CWOX_DIB opaque, rgb;
    ASSERT_TRUE(opaque.LoadWithGDIPlus(path.c_str(), 2));
    EXPECT_FALSE(opaque.IsPremultiplied());
    // Pixel (0, 0) has alpha 0 in the file, so 255 here shows that the opaque format does not take
    // over the file's alpha.
    EXPECT_EQ(opaque.GetRowPointer(0)[3], 255);
    ASSERT_TRUE(rgb.LoadWithGDIPlus(path.c_str(), 0));
    EXPECT_EQ(rgb.GetBitCount(), 24);
    // Index 90 is the last pixel, 6 * 13 + 12. It is fully opaque, so its colour is the same with
    // or without alpha applied.
    EXPECT_EQ(rgb.GetPixel(POINT{12, 6}), RGB(expected[4 * 90], expected[4 * 90 + 1], expected[4 * 90 + 2]));

    // Broken and absurd PNGs fail.
    Bytes bytes = ReadBytes(path);
    WriteBytes(dir.file("cut.png"), Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    Bytes huge = bytes;
    // The signature, chunk length and chunk type take 16 bytes, so this is the top byte of the
    // big-endian width: 13 becomes 0x7F00000D, over two thousand million pixels.
    huge[16] = 0x7F; // width in the header chunk
    WriteBytes(dir.file("huge.png"), huge);
    for (const char* name : {"cut.png", "huge.png"}) {
        EXPECT_FALSE(dib.LoadFile(dir.file(name).c_str())) << name;
        EXPECT_EQ(dib.GetWidth(), 13) << name;
    }
}

TEST_F(DIBFiles, JpegLoadsBottomUpWithPaddedRows) {
    const std::string path = Make("-quality 92 -sampling-factor 2x2", "pic.jpg");
    const Bytes expected = MagickPixels(path);
    ASSERT_EQ(expected.size(), size_t(13 * 7 * 4));
    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadJPG(path.c_str()));
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(dib.GetHeight(), 7);
    EXPECT_EQ(dib.GetStride(), 40); // 39 + 1 padding
    int worst = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint8_t* im = &expected[size_t(4 * (13 * y + x))];
            const COLORREF ours = dib.GetPixel(POINT{x, y});
            worst = std::max({worst, std::abs(GetRValue(ours) - im[0]), std::abs(GetGValue(ours) - im[1]),
                              std::abs(GetBValue(ours) - im[2])});
        }
    EXPECT_LE(worst, 2); // both decode with libjpeg; upsampling may differ by a step

    const Bytes bytes = ReadBytes(path);
    Bytes huge = bytes;
    // Looks for the frame header, marker FF C0 (baseline) or FF C2 (progressive), starting behind
    // the two-byte start marker. Length and precision take three bytes after the marker, so the
    // high bytes of height and width are at i + 5 and i + 7. 0xEA makes them 59911 and 59917, more
    // than 10 GB at 24 bits.
    for (size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
            huge[i + 5] = huge[i + 7] = 0xEA; // height and width near 60000
            break;
        }
    WriteBytes(dir.file("huge.jpg"), huge);
    WriteBytes(dir.file("garbage.jpg"), Bytes(100, 0x42));
    // Forty bytes keep a genuine JPEG start but end before the picture is complete, unlike the
    // garbage file, which fails from its first byte.
    WriteBytes(dir.file("header.jpg"), Bytes(bytes.begin(), bytes.begin() + 40));
    for (const char* name : {"huge.jpg", "garbage.jpg", "header.jpg"}) {
        EXPECT_FALSE(dib.LoadJPG(dir.file(name).c_str())) << name;
        EXPECT_EQ(dib.GetWidth(), 13) << name;
    }
}

TEST_F(DIBFiles, SavedJpegReadsBackWithDjpeg) {
    if (!HaveTool("djpeg"))
        GTEST_SKIP() << "djpeg is not installed";
    // The fraction is rounded to the nearest percent and limited to 0 to 100. NaN needs a result
    // of its own because it compares false with both limits and has no defined conversion to int.
    for (int quality : {0, 55, 100})
        EXPECT_EQ(JpegQualityFromFraction(quality / 100.0f), quality);
    EXPECT_EQ(JpegQualityFromFraction(1.7f), 100);
    EXPECT_EQ(JpegQualityFromFraction(-0.2f), 0);
    EXPECT_EQ(JpegQualityFromFraction(0.555f), 56);
    EXPECT_EQ(JpegQualityFromFraction(std::nanf("")), 0);

    CWOX_DIB dib;
    ASSERT_TRUE(dib.LoadBMP(Make("", "BMP3:pic.bmp").c_str()));
    const std::string out = dir.file("saved.jpg");
    ASSERT_TRUE(dib.SaveJPG(out.c_str(), 0.95f));
    std::string ppm;
    ASSERT_TRUE(Shell("djpeg -pnm '" + out + "'", &ppm));
    ASSERT_EQ(ppm.compare(0, 2, "P6"), 0);
    ASSERT_NE(ppm.find("13 7"), std::string::npos);
    // Binary PPM ends with the pixels, so their start is counted back from the end, 13 * 7 * 3 =
    // 273 bytes, and the length of the text header does not matter.
    const size_t start = ppm.size() - 13 * 7 * 3;
    double total = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const COLORREF ours = dib.GetPixel(POINT{x, y});
            const auto* p = reinterpret_cast<const uint8_t*>(&ppm[start + size_t(3 * (13 * y + x))]);
            total += std::abs(p[0] - GetRValue(ours)) + std::abs(p[1] - GetGValue(ours)) +
                     std::abs(p[2] - GetBValue(ours));
        }
    // JPEG loses detail, so the test limits the mean difference per channel instead of asking for
    // equal pixels. Swapped channels or flipped rows would go far beyond it with these corner
    // colours.
    EXPECT_LT(total / (13 * 7 * 3), 6.0);

    // A save over a picture keeps its rights; a write that fails keeps the picture.
    ASSERT_EQ(chmod(out.c_str(), 0640), 0);
    ASSERT_TRUE(dib.SaveJPG(out.c_str(), 0.5f));
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Taken after the save at 0.5. The save that is made to fail uses 0.95, so an overwritten file
    // would show up as different bytes.
    const Bytes before = ReadBytes(out);
    win32::SetFileReplacementFault(win32::ReplaceStep::Write, ENOSPC);
    EXPECT_FALSE(dib.SaveJPG(out.c_str(), 0.95f));
    // An error of 0 ends the forced failure, so that the refusals below have their own causes.
    win32::SetFileReplacementFault(win32::ReplaceStep::Write, 0);
    EXPECT_EQ(ReadBytes(out), before);

    // Only 24-bit pictures are written, and a failed save leaves the old file whole.
    CWOX_DIB alpha;
    ASSERT_TRUE(alpha.CreateBlank(4, 4, 32, 0));
    EXPECT_FALSE(alpha.SaveJPG(out.c_str(), 0.5f));
    EXPECT_FALSE(CWOX_DIB().SaveJPG(out.c_str(), 0.5f));
    EXPECT_FALSE(dib.SaveJPG(dir.file("no/such/folder/x.jpg").c_str(), 0.5f));
    EXPECT_EQ(ReadBytes(out), before);
}
