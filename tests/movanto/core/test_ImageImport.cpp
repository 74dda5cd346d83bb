/*
 * Checks the BMP and JPEG importers, and the facade that chooses between them, against hand-made
 * files with known pixels and against ImageMagick and djpeg. Imported pictures are 24-bit,
 * bottom-up and in blue, green, red order, so TopDownRgb brings them into the order of the outside
 * tools before a comparison. Bad BMPs come from MakeBmp, which writes whatever it is told, or from
 * patching files that ImageMagick wrote. Opening such a file succeeds; the refusal is expected
 * from GetInfo, Import or LoadImage. Tests that depend on an outside tool skip themselves where it
 * is missing.
 */
#include "core/ImageImport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The shell's "command -v" exits with 0 if it finds the tool, so nothing of the tool itself is
// run. The name goes into the command unquoted and must be a plain word.
bool HaveTool(const char* tool) {
    return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null") == 0;
}

// A failed command and one that prints nothing both give an empty string, so callers have to check
// the size or content of what they get.
std::string RunOutput(const std::string& command) {
    std::string out;
    return testsupport::RunCommand(command, &out) == 0 ? out : std::string();
}

// RGB rows, top to bottom, out of a bottom-up BGR bitmap: the order `convert ... rgb:-` and
// PPM files use.
std::string TopDownRgb(const BITMAPINFOHEADER* header, const uint8_t* rows) {
    // The height must be positive: a top-down header, with its negative height, would give an
    // empty string.
    const int32_t w = header->biWidth, h = header->biHeight;
    std::string rgb;
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = 0; x < w; ++x) {
            // The last stored row is the top of the picture. In a 15 × 7 picture with 48-byte
            // rows, the second pixel of the top row lies at 48 × 6 + 3 = 291. Widening to 64 bits
            // keeps the product from overflowing.
            const uint8_t* p = rows + int64_t(Rows24Stride(w)) * y + 3 * x;
            rgb += char(p[2]);
            rgb += char(p[1]);
            rgb += char(p[0]);
        }
    return rgb;
}

// The pixel bytes of a binary PPM.
std::string PpmPixels(const std::string& ppm, int* width, int* height) {
    std::istringstream in(ppm);
    std::string magic;
    int maxval;
    in >> magic >> *width >> *height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more, as >> would
    // do, could swallow pixels that happen to have the value of a blank or a newline.
    in.get();
    return ppm.substr(size_t(in.tellg()));
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the low byte first, as BMP fields are stored: 40 becomes 40, 0, 0, 0. The four bytes must
// already exist, since nothing is appended.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP of our own: header fields, a palette and rows as given.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, int bits, uint32_t compression,
                             const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows) {
    // 54 bytes are the 14-byte file header and the 40-byte info header; fields not set below stay
    // 0. Nothing is checked for consistency, which is what lets tests ask for impossible sizes,
    // foreign compressions or missing rows.
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(54 + palette.size() + rows.size()));
    // The rows start right behind the palette, so this offset has to grow with it.
    Put32(b, 10, uint32_t(54 + palette.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    Put32(b, 30, compression);
    // A palette entry has four bytes. An empty palette gives 0, which in a BMP means the default
    // number of colours for the depth.
    Put32(b, 46, uint32_t(palette.size() / 4));
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// A top-down copy of a bottom-up BMP: the rows reversed and the height negated.
void WriteTopDown(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int32_t w, h;
    uint16_t bits;
    uint32_t offset;
    // The fields are copied out because they are not aligned in the file: the offset starts at
    // byte 10, the width at 18.
    memcpy(&offset, &b[10], 4);
    memcpy(&w, &b[18], 4);
    memcpy(&h, &b[22], 4);
    memcpy(&bits, &b[28], 2);
    // Rows are padded to whole groups of 32 bits. 15 pixels of 1 bit take 4 bytes, and 15 of 24
    // bits are 360 bits, rounded up to 384, or 48 bytes.
    const size_t stride = size_t(((int64_t(w) * bits + 31) / 32) * 4);
    // Everything in front of the rows, the palette included, is taken over unchanged.
    std::vector<uint8_t> out(b.begin(), b.begin() + offset);
    for (int32_t y = h - 1; y >= 0; --y)
        out.insert(out.end(), b.begin() + long(offset + stride * size_t(y)),
                   b.begin() + long(offset + stride * size_t(y + 1)));
    // The source must be bottom-up: only a positive height read above makes the loop run and the
    // negated one mean top-down.
    Put32(out, 22, uint32_t(-h));
    WriteBytes(to, out);
}

} // namespace

TEST(ImageImport, BmpOfEveryDepthMatchesImageMagick) {
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick not installed";
    testsupport::ScopedTempDir dir;
    // With 15 pixels a row, the 1-bit and 4-bit rows end in the middle of a byte, and the 24-bit
    // rows need padding. Random colours make a swapped channel or a shifted pixel show.
    const std::string src = dir.file("src.png");
    ASSERT_EQ(testsupport::RunCommand("convert -size 15x7 xc: +noise Random '" + src + "'"), 0);
    struct Case {
        const char* name;
        const char* options;
    } cases[] = {{"b1.bmp", "-type bilevel"},
                 {"b4.bmp", "-colors 16 -type Palette -compress none"},
                 {"b8.bmp", "-colors 200 -type Palette -compress none"},
                 {"b24.bmp", "-type TrueColor"},
                 {"b32.bmp", "-define bmp3:alpha=true -alpha on"}};
    for (const Case& c : cases) {
        const std::string bmp = dir.file(c.name);
        ASSERT_EQ(testsupport::RunCommand("convert '" + src + "' " + c.options + " BMP3:'" + bmp + "'"), 0)
            << c.name;
        const std::string topDown = dir.file(std::string("td_") + c.name);
        WriteTopDown(bmp, topDown);
        // The reference is made from the BMP and not from the PNG, because the options above may
        // have reduced the colours on the way.
        const std::string expected = RunOutput("convert '" + bmp + "' -depth 8 rgb:-");
        // Catches a failed command too, whose output would be empty.
        ASSERT_EQ(expected.size(), 15u * 7 * 3) << c.name;
        // Both files show the same picture, so one reference serves for both row orders.
        for (const std::string& file : {bmp, topDown}) {
            CImageImport import;
            ASSERT_EQ(import.Open(file.c_str()), IMPORT_OK);
            EXPECT_EQ(import.CurrentIndex(), 1);
            BITMAPINFOHEADER* bitmap = nullptr;
            int32_t size = 0;
            ASSERT_EQ(import.LoadImage(&bitmap, &size, nullptr), IMPORT_OK) << file;
            EXPECT_EQ(size, 40 + 48 * 7); // 15 × 3 = 45 bytes, padded to 48
            EXPECT_EQ(bitmap->biBitCount, 24);
            EXPECT_EQ(bitmap->biHeight, 7);
            // The pixels follow the 40-byte header directly: a 24-bit bitmap from the importer has
            // no palette in between.
            EXPECT_EQ(TopDownRgb(bitmap, reinterpret_cast<uint8_t*>(bitmap) + 40), expected) << file;
        }
    }
}

TEST(ImageImport, BmpConvertersFollowTheirRules) {
    testsupport::ScopedTempDir dir;
    // 16 bits, 5-5-5: 0x7FFF is (248, 248, 248); pure blue, green and red.
    std::vector<uint8_t> rows16 = {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C};
    WriteBytes(dir.file("p16.bmp"), MakeBmp(4, 1, 16, BI_RGB, {}, rows16));
    CBmpImport bmp;
    ASSERT_EQ(bmp.Open(dir.file("p16.bmp").c_str()), IMPORT_OK);
    BITMAPINFOHEADER* bitmap = nullptr;
    int32_t size = 0;
    ASSERT_EQ(bmp.LoadImage(&bitmap, &size, nullptr), IMPORT_OK);
    const uint8_t* px = reinterpret_cast<uint8_t*>(bitmap) + 40;
    // Five bits become eight by shifting, so the full 31 gives 31 × 8 = 248 and not 255. In stored
    // order, blue first, 0x001F gives 248, 0, 0 and 0x7C00 gives 0, 0, 248.
    const uint8_t expected16[] = {248, 248, 248, 248, 0, 0, 0, 248, 0, 0, 0, 248};
    EXPECT_EQ(memcmp(px, expected16, sizeof expected16), 0);

    // 4 bits: the high nibble is the first pixel.
    std::vector<uint8_t> palette4(16 * 4, 0);
    // Palette entries are stored as blue, green, red and a spare byte, hence + 2 for red and + 0
    // for blue.
    palette4[1 * 4 + 2] = 200; // index 1 red
    palette4[2 * 4 + 0] = 100; // index 2 blue
    WriteBytes(dir.file("p4.bmp"), MakeBmp(3, 1, 4, BI_RGB, palette4, {0x12, 0x00, 0x00, 0x00}));
    CBmpImport four;
    ASSERT_EQ(four.Open(dir.file("p4.bmp").c_str()), IMPORT_OK);
    ASSERT_EQ(four.LoadImage(&bitmap, &size, nullptr), IMPORT_OK);
    px = reinterpret_cast<uint8_t*>(bitmap) + 40;
    // px[2] is the red byte of the first pixel and px[3] the blue byte of the second. Reading the
    // nibbles of 0x12 the other way round would leave both at 0.
    EXPECT_EQ(px[2], 200); // first pixel: index 1
    EXPECT_EQ(px[3], 100); // second pixel: index 2

    // infoResult is the exact code wanted from GetInfo; LoadImage just has to fail. The huge
    // picture would need 100000 × 100000 × 3 = 30 billion bytes, more than the 32-bit sizes used
    // here can express.
    struct Bad {
        const char* name;
        std::vector<uint8_t> file;
        int infoResult;
    } bad[] = {
        {"bitfields.bmp", MakeBmp(4, 1, 16, BI_BITFIELDS, std::vector<uint8_t>(12, 0), rows16),
         IMPORT_NOT_MINE},
        {"rle.bmp", MakeBmp(4, 1, 8, 1, std::vector<uint8_t>(1024, 0), {0, 0, 0, 1}), IMPORT_NOT_MINE},
        {"short.bmp", std::vector<uint8_t>{'B', 'M', 0, 0}, IMPORT_NOT_MINE},
        {"huge.bmp", MakeBmp(100000, 100000, 24, BI_RGB, {}, {}), IMPORT_BAD_ARGUMENT},
    };
    for (Bad& b : bad) {
        WriteBytes(dir.file(b.name), b.file);
        CBmpImport import;
        ASSERT_EQ(import.Open(dir.file(b.name).c_str()), IMPORT_OK);
        ImagePictureInfo info;
        EXPECT_EQ(import.GetInfo(&info, 1), b.infoResult) << b.name;
        EXPECT_NE(import.LoadImage(&bitmap, &size, nullptr), IMPORT_OK) << b.name;
    }
    // A palette larger than the depth can address, and rows cut short: failures, no reads past.
    std::vector<uint8_t> bogus = MakeBmp(4, 2, 1, BI_RGB, std::vector<uint8_t>(4 * 300, 0), {0xF0, 0, 0, 0});
    // A depth of 1 addresses two colours where the header claims 300, and two rows of 4 bytes are
    // needed where 4 bytes are present.
    WriteBytes(dir.file("bogus.bmp"), bogus);
    CBmpImport bogusImport;
    bogusImport.Open(dir.file("bogus.bmp").c_str());
    EXPECT_EQ(bogusImport.LoadImage(&bitmap, &size, nullptr), IMPORT_FAILED);
}

// A direct conversion of a header with a height of -2^31 is refused, never negated.
TEST(ImageImport, ConvertersRefuseTheHeightWithoutAPositiveCounterpart) {
    // Room for the header, a full palette of 256 colours and some rows, so that a refusal below
    // can't come from a buffer that is too small.
    std::vector<uint8_t> source(40 + 4 * 256 + 64, 0), destination(40 + 64, 0);
    auto* s = reinterpret_cast<BITMAPINFOHEADER*>(source.data());
    auto* d = reinterpret_cast<BITMAPINFOHEADER*>(destination.data());
    s->biSize = d->biSize = 40;
    s->biWidth = d->biWidth = 1;
    s->biPlanes = d->biPlanes = 1;
    s->biBitCount = 8;
    d->biBitCount = 24;
    // The positive counterpart of -2^31 would be 2^31, one more than an int32_t can hold. Both
    // headers get the same height, so the refusal does not hang on a difference between them.
    for (int32_t height : {INT32_MIN, 0}) {
        s->biHeight = height;
        d->biHeight = height;
        EXPECT_NE(ConvertTo24(s, int32_t(source.size()), d, int32_t(destination.size())), IMPORT_OK)
            << height;
    }
    // The counter-check: with the same buffers, an ordinary top-down source of one row converts
    // into a bottom-up destination. It is the height that was refused above, not the sign or the
    // set-up.
    s->biHeight = -1;
    d->biHeight = 1;
    EXPECT_EQ(ConvertTo24(s, int32_t(source.size()), d, int32_t(destination.size())), IMPORT_OK);
}

TEST(ImageImport, FacadePicksByExtensionAndFallsBack) {
    testsupport::ScopedTempDir dir;
    std::vector<uint8_t> rows24(4, 0);
    // A blue value of 9 marks the one pixel, so that the last check can recognise it after the
    // detour over the wrong importer.
    rows24[0] = 9;
    WriteBytes(dir.file("pic.bmp"), MakeBmp(1, 1, 24, BI_RGB, {}, rows24));
    std::filesystem::copy_file(dir.file("pic.bmp"), dir.file("misnamed.JPG"));
    CImageImport import;
    EXPECT_EQ(import.Open(dir.file("x.png").c_str()), IMPORT_FAILED);
    EXPECT_EQ(import.CurrentIndex(), -1);
    ASSERT_EQ(import.Open(dir.file("misnamed.JPG").c_str()), IMPORT_OK);
    // Index 0 is the JPEG importer. It is chosen by the extension, in capitals here, although the
    // content is a BMP.
    EXPECT_EQ(import.CurrentIndex(), 0);
    ImagePictureInfo info;
    ASSERT_EQ(import.GetInfo(&info, 1), IMPORT_OK); // the JPEG importer fails, the BMP one reads it
    // The facade stays with the importer that could read the file, and LoadImage below goes on
    // from there.
    EXPECT_EQ(import.CurrentIndex(), 1);
    EXPECT_EQ(info.width, 1);
    BITMAPINFOHEADER* bitmap = nullptr;
    int32_t size = 0;
    ASSERT_EQ(import.LoadImage(&bitmap, &size, nullptr), IMPORT_OK);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(bitmap)[40], 9);

    CImageImport none;
    EXPECT_EQ(none.GetInfo(&info, 1), IMPORT_NO_FILE);
}

TEST(ImageImport, JpegAtEveryReductionMatchesDjpeg) {
    if (!HaveTool("convert") || !HaveTool("djpeg"))
        GTEST_SKIP() << "ImageMagick or djpeg not installed";
    testsupport::ScopedTempDir dir;
    const std::string jpg = dir.file("photo.jpg");
    // Neither side is a multiple of 2, 4 or 8, so every reduction has to round and a wrong
    // rounding shows in the sizes.
    ASSERT_EQ(testsupport::RunCommand("convert -size 641x479 xc: +noise Random -blur 0x2 -quality 90 '" +
                                      jpg + "'"),
              0);
    CJpgImport import;
    ASSERT_EQ(import.Open(jpg.c_str()), IMPORT_OK);
    ImagePictureInfo info;
    ASSERT_EQ(import.GetInfo(&info, 1), IMPORT_OK);
    EXPECT_EQ(info.width, 641);
    EXPECT_EQ(info.height, 479);
    EXPECT_EQ(info.capabilities, 0x17);

    struct Case {
        int denominator, flags;
    } cases[] = {{1, 0},
                 {2, IMPORT_REDUCE_HALF},
                 {4, IMPORT_REDUCE_QUARTER},
                 {8, IMPORT_REDUCE_EIGHTH},
                 {8, IMPORT_REDUCE_HALF | IMPORT_REDUCE_EIGHTH}};
    for (const Case& c : cases) {
        // Reduced sizes are rounded up, as djpeg does: 641 × 479 gives 321 × 240 at 1/2, 161 × 120
        // at 1/4 and 81 × 60 at 1/8.
        const int32_t w = (641 + c.denominator - 1) / c.denominator,
                      h = (479 + c.denominator - 1) / c.denominator;
        // Rows just big enough for the reduced picture (for 1/8 with both flags: too small for 1/2).
        std::vector<uint8_t> rows(size_t(Rows24Stride(w)) * size_t(h));
        BITMAPINFOHEADER header{};
        ImageImportOptions options;
        // The flags say which reductions are allowed, and the room decides among them. At 1/8
        // there are 244 × 60 = 14640 bytes while 1/2 would need 964 × 240 = 231360, so with both
        // flags set Import has to go down to 1/8.
        options.reductions = c.flags;
        ASSERT_EQ(import.Import(&header, rows.data(), int32_t(rows.size()), &options), IMPORT_OK)
            << c.denominator;
        EXPECT_EQ(header.biWidth, w);
        EXPECT_EQ(header.biHeight, h);
        int pw, ph;
        const std::string pixels = PpmPixels(
            RunOutput("djpeg -scale 1/" + std::to_string(c.denominator) + " -ppm '" + jpg + "'"), &pw, &ph);
        ASSERT_EQ(pw, w);
        ASSERT_EQ(ph, h);
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 921117 bytes of pixels.
        EXPECT_TRUE(TopDownRgb(&header, rows.data()) == pixels) << "differs at 1/" << c.denominator;
    }
    // Rows too small for any offered reduction.
    std::vector<uint8_t> tiny(100);
    BITMAPINFOHEADER header{};
    ImageImportOptions half;
    half.reductions = IMPORT_REDUCE_HALF;
    // Half size needs 231360 bytes and 100 are offered. Without options, in the next call, the
    // full size is wanted, which needs still more.
    EXPECT_EQ(import.Import(&header, tiny.data(), int32_t(tiny.size()), &half), IMPORT_FAILED);
    EXPECT_EQ(import.Import(&header, tiny.data(), int32_t(tiny.size()), nullptr), IMPORT_FAILED);

    // A picture cut short still decodes (the end marker is supplied); garbage is an error.
    std::ifstream in(jpg, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WriteBytes(dir.file("cut.jpg"),
               std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    CJpgImport cut;
    cut.Open(dir.file("cut.jpg").c_str());
    BITMAPINFOHEADER* bitmap = nullptr;
    int32_t size = 0;
    EXPECT_EQ(cut.LoadImage(&bitmap, &size, nullptr), IMPORT_OK);
    std::vector<uint8_t> broken = bytes;
    // Starts behind the first two bytes, so the file still opens with the JPEG start marker and
    // the failure has to come from what follows it.
    for (size_t i = 2; i < 400 && i < broken.size(); ++i)
        broken[i] = uint8_t(i * 7);
    WriteBytes(dir.file("broken.jpg"), broken);
    CJpgImport garbage;
    garbage.Open(dir.file("broken.jpg").c_str());
    EXPECT_NE(garbage.LoadImage(&bitmap, &size, nullptr), IMPORT_OK);

    // Cut inside its markers, before any picture: refused, and the header read ends (a cut right
    // behind a marker's first byte once made the decoder read the same bytes for ever).
    for (size_t length : {size_t(2), size_t(3), size_t(4), size_t(11), size_t(21)}) {
        // With the usual 18-byte JFIF segment behind the 2-byte start marker, lengths 3 and 21 end
        // right behind a marker's first byte (2 + 18 + 1 = 21), 4 ends behind a whole marker and
        // 11 inside the segment.
        WriteBytes(dir.file("head.jpg"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
        CJpgImport head;
        head.Open(dir.file("head.jpg").c_str());
        ImagePictureInfo info;
        EXPECT_NE(head.GetInfo(&info, 1), IMPORT_OK) << length;
        EXPECT_NE(head.LoadImage(&bitmap, &size, nullptr), IMPORT_OK) << length;
    }
}

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// BMPs written by ImageMagick with one header field spoilt: each is refused with the code of its
// fault, the facade answers as the BMP importer does however often it is asked, and ImageMagick
// refuses the impossible ones too.
TEST(ImageImport, MalformedBmpHeadersAreRefusedWithTheirCodes) {
    if (!HaveTool("convert") || !HaveTool("identify"))
        GTEST_SKIP() << "ImageMagick not installed";
    testsupport::ScopedTempDir dir;
    const std::string p8 = dir.file("p8.bmp"), p24 = dir.file("p24.bmp");
    ASSERT_EQ(testsupport::RunCommand("convert -size 7x5 xc: +noise Random -colors 200 -type Palette "
                                      "-compress none BMP3:'" +
                                      p8 + "'"),
              0);
    ASSERT_EQ(
        testsupport::RunCommand("convert -size 7x5 xc: +noise Random -type TrueColor BMP3:'" + p24 + "'"), 0);
    // One header field to overwrite: where it starts, how many bytes it has and its new value. A
    // negative number is given as its unsigned 32-bit pattern.
    struct Field {
        size_t offset, width;
        uint32_t value;
    };
    // infoCode, importCode and loadCode are the answers of GetInfo, Import and LoadImage. In the
    // table LoadImage repeats the code of GetInfo if that one refuses, and the code of Import
    // otherwise; a new case should keep to this. outsideRefuses says that ImageMagick can't read
    // the file either.
    struct Case {
        const char* name;
        std::vector<Field> fields;
        size_t cutTo; // 0: whole
        int infoCode, importCode, loadCode;
        bool outsideRefuses;
    };
    const Case cases[] = {
        {"as written", {}, 0, IMPORT_OK, IMPORT_OK, IMPORT_OK, false},
        {"height -2^31",
         {{22, 4, 0x80000000u}},
         0,
         IMPORT_BAD_ARGUMENT,
         IMPORT_BAD_ARGUMENT,
         IMPORT_BAD_ARGUMENT,
         true},
        {"width 0", {{18, 4, 0}}, 0, IMPORT_BAD_ARGUMENT, IMPORT_BAD_ARGUMENT, IMPORT_BAD_ARGUMENT, true},
        {"width -7",
         {{18, 4, uint32_t(-7)}},
         0,
         IMPORT_BAD_ARGUMENT,
         IMPORT_BAD_ARGUMENT,
         IMPORT_BAD_ARGUMENT,
         true},
        {"height 0", {{22, 4, 0}}, 0, IMPORT_BAD_ARGUMENT, IMPORT_BAD_ARGUMENT, IMPORT_BAD_ARGUMENT, true},
        // 3 × width wraps to 4 bytes a row in 32 bits.
        {"width 0x55555556",
         {{18, 4, 0x55555556u}},
         0,
         IMPORT_BAD_ARGUMENT,
         IMPORT_BAD_ARGUMENT,
         IMPORT_BAD_ARGUMENT,
         true},
        {"depth 0", {{28, 2, 0}}, 0, IMPORT_OK, IMPORT_UNSUPPORTED, IMPORT_UNSUPPORTED, true},
        {"depth 7", {{28, 2, 7}}, 0, IMPORT_OK, IMPORT_UNSUPPORTED, IMPORT_UNSUPPORTED, true},
        {"bit fields", {{30, 4, 3}}, 0, IMPORT_NOT_MINE, IMPORT_UNSUPPORTED, IMPORT_NOT_MINE, false},
        {"run lengths", {{30, 4, 1}}, 0, IMPORT_NOT_MINE, IMPORT_UNSUPPORTED, IMPORT_NOT_MINE, false},
        {"core header size", {{14, 4, 12}}, 0, IMPORT_NOT_MINE, IMPORT_FAILED, IMPORT_NOT_MINE, true},
        {"header size 2^31-1", {{14, 4, 0x7FFFFFFFu}}, 0, IMPORT_OK, IMPORT_FAILED, IMPORT_FAILED, true},
        {"colours 2^32-1", {{46, 4, 0xFFFFFFFFu}}, 0, IMPORT_OK, IMPORT_FAILED, IMPORT_FAILED, true},
        {"colours 300", {{46, 4, 300}}, 0, IMPORT_OK, IMPORT_FAILED, IMPORT_FAILED, true},
        {"rows past the end", {{10, 4, 100000}}, 0, IMPORT_OK, IMPORT_FAILED, IMPORT_FAILED, true},
        {"no BM", {{0, 2, 0x4142}}, 0, IMPORT_NOT_MINE, IMPORT_FAILED, IMPORT_NOT_MINE, true},
        {"cut in the header", {}, 30, IMPORT_NOT_MINE, IMPORT_FAILED, IMPORT_NOT_MINE, true},
        {"cut in the rows", {}, 100, IMPORT_OK, IMPORT_FAILED, IMPORT_FAILED, true},
    };
    for (const std::string& source : {p8, p24}) {
        const std::vector<uint8_t> original = ReadBytes(source);
        // The cuts at 30 and 100 bytes must really shorten the file, and the patched fields must
        // lie inside it.
        ASSERT_GT(original.size(), 100u);
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + " in " + source;
            std::vector<uint8_t> bytes = original;
            // Low byte first: 0x4142 at offset 0 writes 0x42 and 0x41, which is "BA" in place of
            // "BM".
            for (const Field& f : c.fields)
                for (size_t i = 0; i < f.width; ++i)
                    bytes[f.offset + i] = uint8_t(f.value >> (8 * i));
            if (c.cutTo)
                bytes.resize(c.cutTo);
            const std::string path = dir.file("case.bmp");
            WriteBytes(path, bytes);
            const bool outsideReads = testsupport::RunCommand("identify '" + path + "' >/dev/null 2>&1") == 0;
            // Bit fields and run lengths are left out here. The importer refuses them, but they
            // are legal in a BMP, so the table makes no claim about ImageMagick's answer.
            if (c.outsideRefuses || c.loadCode == IMPORT_OK) {
                EXPECT_EQ(outsideReads, !c.outsideRefuses) << what;
            }

            CBmpImport bmp;
            ASSERT_EQ(bmp.Open(path.c_str()), IMPORT_OK);
            ImagePictureInfo info;
            EXPECT_EQ(bmp.GetInfo(&info, 1), c.infoCode) << what;
            BITMAPINFOHEADER header{};
            // The intact 7 × 5 picture needs 24 × 5 = 120 bytes, so a refusal is never due to lack
            // of room.
            std::vector<uint8_t> rows(4096);
            EXPECT_EQ(bmp.Import(&header, rows.data(), int32_t(rows.size()), nullptr), c.importCode) << what;

            CImageImport facade;
            ASSERT_EQ(facade.Open(path.c_str()), IMPORT_OK);
            // Asking twice shows that a refusal leaves nothing behind: the second answer must not
            // change because other importers were tried after the first.
            for (int ask = 0; ask < 2; ++ask) {
                EXPECT_EQ(facade.GetInfo(&info, 1), c.infoCode) << what << ", ask " << ask;
                BITMAPINFOHEADER* bitmap = nullptr;
                int32_t size = 0;
                EXPECT_EQ(facade.LoadImage(&bitmap, &size, nullptr), c.loadCode) << what << ", ask " << ask;
                // A bitmap is handed out exactly when loading succeeds; after a refusal the
                // pointer has to be null.
                EXPECT_EQ(bitmap != nullptr, c.loadCode == IMPORT_OK) << what;
            }
        }
    }
}

TEST(ImageImport, FacadeForgetsARefusedFile) {
    testsupport::ScopedTempDir dir;
    WriteBytes(dir.file("pic.bmp"), MakeBmp(1, 1, 24, BI_RGB, {}, std::vector<uint8_t>(4, 0)));
    CImageImport import;
    ASSERT_EQ(import.Open(dir.file("pic.bmp").c_str()), IMPORT_OK);
    // The refused Open has to end the earlier one as well. Otherwise a caller that overlooks the
    // result would go on with the previous picture.
    EXPECT_EQ(import.Open(dir.file("pic.png").c_str()), IMPORT_FAILED);
    ImagePictureInfo info;
    EXPECT_EQ(import.GetInfo(&info, 1), IMPORT_NO_FILE); // not the picture opened before
}
