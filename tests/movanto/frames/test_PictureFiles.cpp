// Picture files against the outside readers and writers: djpeg, ImageMagick, exiftool.
#include "PictureTestSupport.h"
#include "FramesTestSupport.h"

#include "RuViCore/CoreFile.h"
#include "core/ScrambledFileBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace picturetest;

namespace {

// Each test gets a new fixture object and with it a new directory, so the tests can all use names
// such as photo.jpg.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at the first tool that is missing, and the test body is then not
        // run.
        for (const char* tool : {"convert", "djpeg", "exiftool", "identify"})
            if (!testsupport::HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
    }
    testsupport::ScopedTempDir dir;
};

// The bytes of one PIL band set ("RGB", or "A" for the alpha band).
bool PilBytes(const std::string& path, const std::string& bands, std::string* out) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        return false;
    // The picture is made RGBA before its alpha band is taken, so one without alpha gives 255
    // throughout instead of an error.
    const std::string code = bands == "A" ? "im.convert('RGBA').getchannel('A').tobytes()" : "im.convert('RGB').tobytes()";
    // The pixels go out through stdout.buffer because they are raw bytes, not text. The path is
    // passed as an argument, outside the Python code, which uses single quotes since the shell
    // string around it has double ones.
    return Shell(python + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); sys.stdout.buffer.write(" +
                     code + ")\" '" + path + "'",
                 out);
}

// The kind depends on the opened content and on the name, so both are handed over. A file that
// can't be opened gives -1.
int KindOf(const std::string& path) {
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
    if (!file)
        return -1;
    const int kind = GetPictureFileKind(file, path.c_str());
    CoreFileClose(file);
    return kind;
}

// Works on a copy, in place through the attached buffer, with the default key. The same call turns
// scrambled bytes back into plain ones, which the tests below use in both directions.
std::vector<uint8_t> Scrambled(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> bytes = plain;
    CScrambledFileBuffer buffer;
    buffer.Attach(bytes.data(), bytes.size());
    // An expectation is used because the asserting macros return without a value and can't stand
    // in a function that returns a vector.
    EXPECT_TRUE(buffer.Scramble());
    return bytes;
}

} // namespace

TEST_F(PictureFiles, JpegDecodesAsDjpegDoes) {
    // At 61 pixels a row has 183 bytes and is padded to 184, so a mistake in the row padding would
    // shift the pixels and show.
    const std::string path = MakeJpeg(dir, "photo.jpg", 61, 37);
    DibHolder held;
    DWORD flags = 0;
    ASSERT_TRUE(LoadImageFileToDIB(&held.dib, &held.alpha, path.c_str(), &flags));
    EXPECT_EQ(held.dib->biBitCount, 24);
    EXPECT_EQ(held.alpha, nullptr);
    EXPECT_TRUE(SameBytes(DibToRgb(held.dib), Djpeg(path)));
}

// Each of the other formats as ImageMagick writes it, read back by ImageMagick.
TEST_F(PictureFiles, OtherFormatsReadAsImageMagickReadsThem) {
    ASSERT_TRUE(Shell("convert -size 61x37 gradient:orange-navy -swirl 120 -depth 8 '" + dir.file("base.png") + "'"));
    // The options make the picture in its format. GIF pixels are either transparent or opaque, so
    // t.gif cuts its alpha at column 30 where a.png and a.tga use a ramp.
    struct Case {
        const char* name;
        const char* options;
        // Tells whether the loader must give an alpha plane. If not, the plane must stay null and
        // the colours are compared instead.
        bool alpha;
    } cases[] = {
        {"p.png", "", false},
        {"a.png", "-alpha set -channel A -fx 'i/w' +channel PNG32:", true},
        {"p.gif", "", false},
        {"t.gif", "-alpha set -channel A -fx 'i<30?0:1' +channel", true},
        {"p.tif", "-depth 8", false},
        {"a.tif", "-depth 8 -alpha set -channel A -fx 'j/h' +channel", true},
        {"p.tga", "", false},
        {"r.tga", "-compress RLE", false},
        {"a.tga", "-alpha set -channel A -fx 'i/w' +channel", true},
        {"p.ppm", "-depth 8", false},
        {"w.ppm", "-depth 16", false},
        {"p.pgm", "-depth 8", false},
        {"p.pcx", "", false},
        {"c.pcx", "-colors 50 -type Palette", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        std::string options = c.options;
        std::string prefix;
        // PNG32: is no option but a prefix of the output name, so it is moved there: a.png is
        // written as 'PNG32:<path>'. Everything from the prefix on is erased, so it has to stand
        // last in the options.
        const size_t colon = options.find("PNG32:");
        if (colon != std::string::npos) {
            prefix = "PNG32:";
            options.erase(colon);
        }
        ASSERT_TRUE(Shell("convert '" + dir.file("base.png") + "' " + options + " '" + prefix + path + "'"));
        EXPECT_EQ(KindOf(path), PICTURE_KIND_OTHER);
        DibHolder held;
        // The thumbnail is asked for although these files carry none. The loader must give the
        // full picture and clear the flag to say so.
        DWORD flags = PICTURE_LOAD_THUMBNAIL;
        ASSERT_TRUE(LoadImageFileToDIB(&held.dib, &held.alpha, path.c_str(), &flags));
        EXPECT_EQ(flags, 0u);
        ASSERT_EQ(held.dib->biBitCount, 24);
        // ImageMagick reads back its own TGA files upside down (their descriptor says bottom-up
        // rows); PIL reads them as the format says.
        const bool tga = std::string(c.name).ends_with(".tga");
        // For pictures with alpha the plane alone is compared; their colours are checked by the
        // cases without alpha.
        if (c.alpha) {
            std::string alpha;
            ASSERT_TRUE(tga ? PilBytes(path, "A", &alpha)
                            : Shell("convert '" + path + "' -alpha extract -depth 8 gray:-", &alpha));
            ASSERT_NE(held.alpha, nullptr);
            EXPECT_TRUE(SameBytes(PlaneToGray(held.alpha), alpha));
        } else {
            EXPECT_EQ(held.alpha, nullptr);
            std::string rgb;
            if (tga)
                ASSERT_TRUE(PilBytes(path, "RGB", &rgb));
            else
                rgb = MagickRgb(path);
            EXPECT_TRUE(SameBytes(DibToRgb(held.dib), rgb));
        }
    }
}

TEST_F(PictureFiles, KindsFollowContentAndExtension) {
    const std::string jpeg = MakeJpeg(dir, "photo.jpg", 32, 16);
    const std::vector<uint8_t> bytes = ReadBytes(jpeg);
    // The same JPEG bytes appear under several names, so a different kind can come only from the
    // extension, and the letter case of the extension must not matter.
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
        int kind;
    } cases[] = {
        {"photo.JPEG", bytes, PICTURE_KIND_JPEG},
        {"stream.tif", bytes, PICTURE_KIND_OTHER},   // a .tif holding a JPEG stream
        {"cache.woxc2", bytes, PICTURE_KIND_UNKNOWN}, // side data, whatever it holds
        {"cache.WOXC", bytes, PICTURE_KIND_UNKNOWN},
        {"scrambled.WOXB", Scrambled(bytes), PICTURE_KIND_WOXB},
        {"plain.woxb", bytes, PICTURE_KIND_JPEG},
        {"text.txt", std::vector<uint8_t>(100, 'x'), PICTURE_KIND_UNKNOWN},
        {"empty.png", {}, PICTURE_KIND_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written afresh for each case, the empty one included, so KindOf finds a file
        // to open and does not answer -1.
        WriteBytes(dir.file(c.name), c.content);
        EXPECT_EQ(KindOf(dir.file(c.name)), c.kind);
    }
    // The JPEG behind .tif still loads, through the other formats' reader.
    DibHolder held;
    // The alpha and flags pointers may be null when the caller wants neither.
    ASSERT_TRUE(LoadImageFileToDIB(&held.dib, nullptr, dir.file("stream.tif").c_str(), nullptr));
    EXPECT_TRUE(SameBytes(DibToRgb(held.dib), Djpeg(jpeg)));
}

TEST_F(PictureFiles, WoxbScrambledWithAnotherKeyIsNoPicture) {
    const std::vector<uint8_t> bytes = ReadBytes(MakeJpeg(dir, "photo.jpg", 32, 16));
    std::vector<uint8_t> other = bytes;
    // The buffer is given its own key here, where Scrambled uses the default one.
    CScrambledFileBuffer buffer("another key of twenty-eight!", 0);
    buffer.Attach(other.data(), other.size());
    ASSERT_TRUE(buffer.Scramble());
    WriteBytes(dir.file("other.woxb"), other);
    // The extension alone does not make a WOXB: the content must also turn into a picture under
    // the default key.
    EXPECT_EQ(KindOf(dir.file("other.woxb")), PICTURE_KIND_UNKNOWN);
    EXPECT_FALSE(LoadImageFileToDIB(nullptr, nullptr, dir.file("other.woxb").c_str(), nullptr));
}

// Scrambling twice gives the plain bytes; the descrambled picture and its embedded preview
// decode as djpeg decodes the plain file and the stream behind its second start marker.
TEST_F(PictureFiles, WoxbAgainstDjpegAndCmp) {
    const std::string photo = MakeJpeg(dir, "photo.jpg", 160, 120);
    // The preview is the negative of the picture, so a reader that shrank the full picture instead
    // of reading the preview would give other pixels.
    const std::string thumb = MakeJpeg(dir, "thumb.jpg", 40, 30, "-negate");
    // The <= form of the tag takes its value from a file, and -overwrite_original changes the
    // photo in place without a backup copy beside it.
    ASSERT_TRUE(Shell("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' '" + photo + "'"));
    WriteBytes(dir.file("photo.woxb"), Scrambled(ReadBytes(photo)));
    WriteBytes(dir.file("back.jpg"), Scrambled(ReadBytes(dir.file("photo.woxb"))));
    // cmp -s prints nothing and succeeds only when both files are equal byte for byte.
    EXPECT_TRUE(Shell("cmp -s '" + photo + "' '" + dir.file("back.jpg") + "'"));

    DibHolder full;
    int32_t total = 0;
    ASSERT_TRUE(LoadWOXBToDIB(dir.file("photo.woxb").c_str(), &full.dib, &total, nullptr));
    EXPECT_TRUE(SameBytes(DibToRgb(full.dib), Djpeg(photo)));
    // The reported size is the 40-byte header plus the pixels; a 24-bit picture has no colour
    // table between them.
    EXPECT_EQ(total, int32_t(40 + full.dib->biSizeImage));

    DibHolder preview;
    DWORD flags = PICTURE_LOAD_THUMBNAIL;
    ASSERT_TRUE(LoadImageFileToDIB(&preview.dib, nullptr, dir.file("photo.woxb").c_str(), &flags));
    // The flag staying set tells the caller that the preview was given and not the full picture.
    EXPECT_EQ(flags, PICTURE_LOAD_THUMBNAIL);
    ASSERT_TRUE(Shell("exiftool -b -ThumbnailImage '" + photo + "' > '" + dir.file("embedded.jpg") + "'"));
    EXPECT_TRUE(SameBytes(DibToRgb(preview.dib), Djpeg(dir.file("embedded.jpg"))));
    // 40 is the preview's width; the full picture has 160.
    EXPECT_EQ(preview.dib->biWidth, 40);

    // Without a preview the full picture is decoded and the flag cleared.
    const std::string bare = MakeJpeg(dir, "bare.jpg", 48, 32);
    WriteBytes(dir.file("bare.woxb"), Scrambled(ReadBytes(bare)));
    DibHolder whole;
    // The flag is in and out, so it is set again before each load.
    flags = PICTURE_LOAD_THUMBNAIL;
    ASSERT_TRUE(LoadImageFileToDIB(&whole.dib, nullptr, dir.file("bare.woxb").c_str(), &flags));
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(SameBytes(DibToRgb(whole.dib), Djpeg(bare)));
}

// The preview's end is found by its segments: a comment in it holding the bytes of an end
// marker (PIL writes it, exiftool embeds the preview) neither cuts it short nor hides it.
TEST_F(PictureFiles, AWoxbPreviewWithAnEndMarkerInsideASegmentIsReadWhole) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string photo = MakeJpeg(dir, "photo.jpg", 160, 120);
    const std::string thumb = dir.file("thumb.jpg");
    // The comment holds the bytes x, FF, D9, y. The doubled backslashes leave single ones for
    // Python, which turns them into the two marker bytes.
    ASSERT_TRUE(Shell(python + " -c \"import sys; from PIL import Image; Image.new('RGB', (40, 30), (200, 30, 60))"
                               ".save(sys.argv[1], 'JPEG', comment=b'x\\xff\\xd9y')\" '" + thumb + "'"));
    const std::vector<uint8_t> thumbBytes = ReadBytes(thumb);
    const uint8_t end[] = {0xFF, 0xD9};
    // The search leaves out the last two bytes, where the real end marker stands. A hit therefore
    // proves that the pair also occurs inside the file; without it the test would pass without
    // testing anything.
    ASSERT_NE(std::search(thumbBytes.begin(), thumbBytes.end() - 2, end, end + 2), thumbBytes.end() - 2);
    ASSERT_TRUE(Shell("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' '" + photo + "'"));
    WriteBytes(dir.file("photo.woxb"), Scrambled(ReadBytes(photo)));

    DibHolder preview;
    DWORD flags = PICTURE_LOAD_THUMBNAIL;
    ASSERT_TRUE(LoadImageFileToDIB(&preview.dib, nullptr, dir.file("photo.woxb").c_str(), &flags));
    EXPECT_EQ(flags, PICTURE_LOAD_THUMBNAIL);
    EXPECT_EQ(preview.dib->biWidth, 40);
    // The preview is compared with the thumbnail file itself. A reader that stopped at the pair in
    // the comment would have cut it off before the picture data.
    EXPECT_TRUE(SameBytes(DibToRgb(preview.dib), Djpeg(thumb)));
}

// exiftool writes the thumbnail in either byte order behind the JFIF segment; ours equals
// djpeg of what exiftool reads back.
TEST_F(PictureFiles, ExifThumbnailInBothByteOrders) {
    const std::string thumb = MakeJpeg(dir, "thumb.jpg", 40, 30, "-negate");
    for (const char* order : {"II", "MM"}) {
        SCOPED_TRACE(order);
        const std::string photo = MakeJpeg(dir, std::string("photo") + order + ".jpg", 120, 90);
        ASSERT_TRUE(Shell("exiftool -q -overwrite_original -ExifByteOrder=" + std::string(order) +
                        " '-ThumbnailImage<=" + thumb + "' '" + photo + "'"));
        // The order is read back because a photo written in the other order would make both rounds
        // test the same one. II is little-endian, MM big-endian.
        std::string orderSeen;
        ASSERT_TRUE(Shell("exiftool -s3 -ExifByteOrder '" + photo + "'", &orderSeen));
        EXPECT_NE(orderSeen.find(std::string(order) == "MM" ? "Big" : "Little"), std::string::npos);
        const std::vector<uint8_t> bytes = ReadBytes(photo);
        ASSERT_GT(bytes.size(), 4u);
        // Bytes 0 and 1 are the start marker and byte 2 is the FF of the first segment, so byte 3
        // is its type. E0 means that the search has to step over a segment before it reaches the
        // Exif data.
        EXPECT_EQ(bytes[3], 0xE0); // the JFIF segment comes first
        DibHolder held;
        int32_t total = 0;
        ASSERT_TRUE(LoadExifThumbnail(photo.c_str(), &held.dib, &total));
        // The redirection overwrites t.jpg in each round, so the comparison uses this round's
        // thumbnail.
        ASSERT_TRUE(Shell("exiftool -b -ThumbnailImage '" + photo + "' > '" + dir.file("t.jpg") + "'"));
        EXPECT_TRUE(SameBytes(DibToRgb(held.dib), Djpeg(dir.file("t.jpg"))));
        // The general loader must reach the same preview when asked for a thumbnail, and leave the
        // flag set.
        DibHolder viaLoad;
        DWORD flags = PICTURE_LOAD_THUMBNAIL;
        ASSERT_TRUE(LoadImageFileToDIB(&viaLoad.dib, nullptr, photo.c_str(), &flags));
        EXPECT_EQ(flags, PICTURE_LOAD_THUMBNAIL);
        EXPECT_EQ(viaLoad.dib->biWidth, 40);
    }
}

TEST_F(PictureFiles, HeaderOnlyRequests) {
    const std::string jpeg = MakeJpeg(dir, "photo.jpg", 61, 37);
    DibHolder held;
    DWORD flags = PICTURE_LOAD_HEADER_ONLY;
    ASSERT_TRUE(LoadImageFileToDIB(&held.dib, nullptr, jpeg.c_str(), &flags));
    EXPECT_EQ(held.dib->biWidth, 61);
    EXPECT_EQ(held.dib->biHeight, 37);
    // Rows are padded to four bytes: 61 * 3 = 183, plus 1 is 184, times 37 rows is 6808. The size
    // is filled in although no pixels are loaded.
    EXPECT_EQ(held.dib->biSizeImage, DWORD((61 * 3 + 1) * 37));
    // The block is the 40-byte header alone, so it is freed by hand with that size, which differs
    // from the size its fields describe.
    CoreFree(held.dib, 40, PICTURE_MEMORY_TYPE);
    // Cleared so that held does not keep a freed block, and so that the null checks in the loop
    // below mean something.
    held.dib = nullptr;

    ASSERT_TRUE(Shell("convert '" + jpeg + "' BMP3:'" + dir.file("p.bmp") + "'"));
    WriteBytes(dir.file("p.woxb"), Scrambled(ReadBytes(jpeg)));
    for (const char* name : {"p.bmp", "p.woxb"}) {
        SCOPED_TRACE(name);
        // Header-only requests are refused for these two kinds. The quiet flag is set beside it to
        // show that the loader clears only the request it can't meet.
        flags = PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_QUIET;
        EXPECT_FALSE(LoadImageFileToDIB(&held.dib, nullptr, dir.file(name).c_str(), &flags));
        EXPECT_EQ(flags, DWORD(PICTURE_LOAD_QUIET));
        EXPECT_EQ(held.dib, nullptr);
    }
}

// A palette BMP with the OS/2 core header reads into the same 24-bit picture as its Windows twin,
// and both equal what ImageMagick reads.
TEST_F(PictureFiles, Os2AndWindowsBmp) {
    const std::string jpeg = MakeJpeg(dir, "photo.jpg", 33, 21);
    ASSERT_TRUE(Shell("convert '" + jpeg + "' -colors 16 -type Palette BMP2:'" + dir.file("os2.bmp") + "'"));
    // The Windows file is made from the OS/2 one, not from the JPEG, so both have the same reduced
    // colours and can be compared exactly.
    ASSERT_TRUE(Shell("convert '" + dir.file("os2.bmp") + "' -type Palette BMP3:'" + dir.file("win.bmp") + "'"));
    const std::vector<uint8_t> os2 = ReadBytes(dir.file("os2.bmp"));
    ASSERT_GT(os2.size(), 18u);
    // The header follows the 14-byte file header and starts with its own size, so the low byte of
    // that size is at 14. This makes sure that the core header is really what gets tested.
    ASSERT_EQ(os2[14], 12); // the core header
    DibHolder a, b;
    a.dib = LoadBMPToDIB24(dir.file("os2.bmp").c_str());
    b.dib = LoadBMPToDIB24(dir.file("win.bmp").c_str());
    ASSERT_NE(a.dib, nullptr);
    ASSERT_NE(b.dib, nullptr);
    EXPECT_TRUE(SameBytes(DibToRgb(a.dib), DibToRgb(b.dib)));
    EXPECT_TRUE(SameBytes(DibToRgb(a.dib), MagickRgb(dir.file("win.bmp"))));
    EXPECT_EQ(KindOf(dir.file("os2.bmp")), PICTURE_KIND_BMP);
}

// ImageMagick reads our BMP files of 8 and 24 bits with the same pixels, depth and colours.
TEST_F(PictureFiles, SavedBmpReadByImageMagick) {
    // Seven pixels of 8 bits give a stride of 8, so each row ends in one padding byte that must
    // not turn up as a pixel.
    BITMAPINFOHEADER* eight = AllocBitmapInfo(7, 5, 8);
    ASSERT_NE(eight, nullptr);
    // A colour count of 0 in the header stands for the full 256 entries of an 8-bit picture.
    const DWORD colours = eight->biClrUsed ? eight->biClrUsed : 256;
    // The colour table begins right behind the 40-byte header.
    auto* palette = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(eight) + 40);
    // The fields of RGBQUAD run blue, green, red. Entry 100 has blue 100, green 155 and red 300 -
    // 256 = 44, so swapped channels or a wrong index give another colour.
    for (DWORD i = 0; i < colours; ++i)
        palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    std::vector<BYTE> bits(GetDIBStride(eight) * 5);
    // The values wrap at 256, but 7 is odd, so the 40 bytes, padding included, all differ and a
    // row or column out of place shows.
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = BYTE(i * 7);
    ASSERT_EQ(SaveDIBAsBMP(dir.file("eight.bmp").c_str(), eight, bits.data()), S_OK);
    std::string info;
    ASSERT_TRUE(Shell("identify -format '%w %h %z %[type]' '" + dir.file("eight.bmp") + "'", &info));
    // Width, height and depth are compared with the first letter of the type, P for a palette
    // picture; the rest of the type's name is left open.
    EXPECT_EQ(info.substr(0, 7), "7 5 8 P");
    // Pixel by pixel through the palette.
    std::string expected;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // The rows are stored bottom-up, so the top row y = 0 is row 4 of the buffer. Its
            // first pixel is bits[32] = 224, which is the colour blue 224, green 31, red 160.
            const RGBQUAD c = palette[bits[size_t(4 - y) * GetDIBStride(eight) + size_t(x)]];
            expected += char(c.rgbRed);
            expected += char(c.rgbGreen);
            expected += char(c.rgbBlue);
        }
    EXPECT_TRUE(SameBytes(MagickRgb(dir.file("eight.bmp")), expected));
    const std::vector<uint8_t> file = ReadBytes(dir.file("eight.bmp"));
    ASSERT_GE(file.size(), 14u);
    // The file size is stored little-endian from byte 2. Three of its four bytes are enough for a
    // file this small.
    EXPECT_EQ(file.size(), size_t(file[2] | (file[3] << 8) | (file[4] << 16)));
    // The offset of the pixels must count the file header, the information header and the whole
    // colour table: 14 + 40 + 1024 = 1078 with 256 colours.
    EXPECT_EQ(file[10] | (file[11] << 8), 14 + 40 + int(colours) * 4);
    FreeBitmapInfo(eight);

    DibHolder photo;
    // A null path gives null and no crash; photo is still empty for the load that follows.
    photo.dib = LoadBMPToDIB24(nullptr);
    EXPECT_EQ(photo.dib, nullptr);
    const std::string jpeg = MakeJpeg(dir, "photo.jpg", 29, 17);
    ASSERT_TRUE(LoadImageFileToDIB(&photo.dib, nullptr, jpeg.c_str(), nullptr));
    // At 29 pixels a row has 87 bytes and one of padding, so the 24-bit way is also tried with
    // padded rows.
    ASSERT_EQ(SaveDIBAsBMP(dir.file("24.bmp").c_str(), photo.dib, GetDIBBits(photo.dib)), S_OK);
    info.clear();
    ASSERT_TRUE(Shell("identify -format '%w %h %z' '" + dir.file("24.bmp") + "'", &info));
    EXPECT_EQ(info, "29 17 8");
    EXPECT_TRUE(SameBytes(MagickRgb(dir.file("24.bmp")), DibToRgb(photo.dib)));
    EXPECT_EQ(SaveDIBAsBMP(dir.file("x.bmp").c_str(), nullptr, nullptr), E_FAIL);
    // The directory does not exist, so the file can't be created and the save reports E_FAIL.
    EXPECT_EQ(SaveDIBAsBMP((dir.file("missing") + "/x.bmp").c_str(), photo.dib, GetDIBBits(photo.dib)), E_FAIL);
}

TEST_F(PictureFiles, SavedJpegQuality) {
    DibHolder photo;
    ASSERT_TRUE(LoadImageFileToDIB(&photo.dib, nullptr, MakeJpeg(dir, "photo.jpg", 64, 48).c_str(), nullptr));
    // Zero and negative values ask for the default quality, which is 75; 40 must be kept as given.
    for (int quality : {0, -5, 40}) {
        SCOPED_TRACE(quality);
        const std::string out = dir.file("q" + std::to_string(quality) + ".jpg");
        ASSERT_TRUE(SaveDIBAsJPEG(out.c_str(), photo.dib, GetDIBBits(photo.dib), quality));
        std::string q;
        // %Q is worked out by ImageMagick from the file's quantization tables, so it shows what
        // the encoder really used.
        ASSERT_TRUE(Shell("identify -format %Q '" + out + "'", &q));
        EXPECT_EQ(q, std::to_string(quality <= 0 ? 75 : quality));
    }
    EXPECT_FALSE(SaveDIBAsJPEG(dir.file("n.jpg").c_str(), nullptr, nullptr, 0));
}

// Broken files fail cleanly and leave nothing allocated.
TEST_F(PictureFiles, BadFilesFailWithoutLeaks) {
    const std::vector<uint8_t> jpeg = ReadBytes(MakeJpeg(dir, "photo.jpg", 64, 48));
    ASSERT_TRUE(Shell("convert '" + dir.file("photo.jpg") + "' '" + dir.file("p.png") + "'"));
    ASSERT_TRUE(Shell("convert '" + dir.file("photo.jpg") + "' -depth 8 '" + dir.file("p.tif") + "'"));
    const std::vector<uint8_t> png = ReadBytes(dir.file("p.png"));
    const std::vector<uint8_t> tif = ReadBytes(dir.file("p.tif"));
    std::vector<uint8_t> corrupt = jpeg;
    // 64 bytes of FF in the middle damage the data while the start of the file stays valid, so the
    // failure comes after decoding has begun.
    for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i)
        corrupt[i] = 0xFF;
    // The cases fail at different stages: header.bmp ends inside the 14-byte file header,
    // short.pcx has the length of a PCX header and nothing behind it, and huge.ppm claims 99999 x
    // 99999 pixels, about 30 GB as 24-bit rows, with one byte of data.
    struct Case {
        const char* name;
        std::vector<uint8_t> content;
    } cases[] = {
        {"truncated.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))},
        {"corrupt.jpg", corrupt},
        {"truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
        {"truncated.tif", std::vector<uint8_t>(tif.begin(), tif.begin() + 200)},
        {"header.bmp", {'B', 'M', 0, 0}},
        {"huge.ppm", {'P', '6', ' ', '9', '9', '9', '9', '9', ' ', '9', '9', '9', '9', '9', ' ', '2', '5', '5', '\n', 0}},
        {"short.pcx", std::vector<uint8_t>(128, 0x0A)},
    };
    // Taken after the input is prepared, so the difference at the end comes from the loads alone.
    const framestest::AllocationSnapshot before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.file(c.name), c.content);
        // Declared inside the loop, so each case starts with null pointers and the check for null
        // is not met by an earlier result.
        DibHolder held;
        EXPECT_FALSE(LoadImageFileToDIB(&held.dib, &held.alpha, dir.file(c.name).c_str(), nullptr));
        EXPECT_EQ(held.dib, nullptr);
    }
    // A missing file and an empty path are plain failures, also when the caller passes no place
    // for a result.
    EXPECT_FALSE(LoadImageFileToDIB(nullptr, nullptr, dir.file("vanished.jpg").c_str(), nullptr));
    EXPECT_FALSE(LoadImageFileToDIB(nullptr, nullptr, "", nullptr));
    EXPECT_TRUE(before.Unchanged());
}

TEST_F(PictureFiles, JpegTestBySizeAndFormat) {
    const std::string jpeg = MakeJpeg(dir, "photo.jpg", 64, 48);
    const int64_t size = int64_t(std::filesystem::file_size(jpeg));
    // A limit of -1 means no limit. Otherwise the file must be smaller than the limit: its own
    // size is refused, one byte more is accepted.
    EXPECT_TRUE(IsJpegPictureFile(jpeg.c_str(), -1, true));
    EXPECT_TRUE(IsJpegPictureFile(jpeg.c_str(), size + 1, true));
    EXPECT_FALSE(IsJpegPictureFile(jpeg.c_str(), size, true));
    ASSERT_TRUE(Shell("convert '" + jpeg + "' '" + dir.file("p.png") + "'"));
    EXPECT_FALSE(IsJpegPictureFile(dir.file("p.png").c_str(), -1, false));
    ASSERT_TRUE(Shell("convert '" + jpeg + "' -compress JPEG '" + dir.file("j.tif") + "'"));
    // With false as the last argument a TIFF with JPEG compression passes too; with true it does
    // not. The PNG above is refused even with false.
    EXPECT_TRUE(IsJpegPictureFile(dir.file("j.tif").c_str(), -1, false));
    EXPECT_FALSE(IsJpegPictureFile(dir.file("j.tif").c_str(), -1, true));
    EXPECT_FALSE(IsJpegPictureFile("", -1, false));
}

namespace {

// A JPEG start with an Exif block written field by field (little-endian): IFD0 at 8, linked to
// IFD1 holding the thumbnail offset and length, or the changes a case makes to it.
struct ExifBuilder {
    // The offsets in the Exif data count from the start of this vector, not from the start of the
    // file. The setters below don't check the range, so a case that writes further out has to
    // enlarge it first.
    std::vector<uint8_t> tiff; // from the TIFF header on
    void U16(size_t at, uint16_t v) {
        tiff[at] = uint8_t(v);
        tiff[at + 1] = uint8_t(v >> 8);
    }
    void U32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tiff[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    // An entry takes 12 bytes: tag and format of two bytes each, then count and value of four
    // each. The next entry therefore starts at at + 12.
    void Entry(size_t at, uint16_t tag, uint16_t format, uint32_t count, uint32_t value) {
        U16(at, tag);
        U16(at + 2, format);
        U32(at + 4, count);
        U32(at + 8, value);
    }
    // IFD0 at 8 (one entry, a link to IFD1 at 26), IFD1 at 26 with tags 513 and 514, thumbnail
    // bytes at 64.
    ExifBuilder() : tiff(96, 0) {
        tiff[0] = 'I';
        tiff[1] = 'I';
        U16(2, 42);
        U32(4, 8);
        U16(8, 1);
        Entry(10, 0x0112, 3, 1, 1); // orientation
        // The link follows the entries: 8 + 2 for the count + 12 for one entry is 22. In the same
        // way the link of IFD1, with two entries, is at 26 + 2 + 24 = 52.
        U32(22, 26);
        U16(26, 2);
        Entry(28, 513, 4, 1, 64);
        // The thumbnail takes bytes 64 to 95 and so ends exactly with the 96 bytes of data; one
        // more would be too many.
        Entry(40, 514, 4, 1, 32);
        U32(52, 0);
    }
    std::vector<uint8_t> File(int segmentsBefore = 1) const {
        std::vector<uint8_t> f = {0xFF, 0xD8};
        for (int i = 0; i < segmentsBefore; ++i) {
            // Each of these segments has 18 bytes: two for the marker and 16 as its length field
            // says, which counts itself.
            const uint8_t app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
            f.insert(f.end(), app0, app0 + sizeof app0);
        }
        // The length counts its own two bytes, the six of the Exif mark and the data, but not the
        // marker: 2 + 6 + 96 = 104. It is written high byte first, whatever the order inside the
        // data.
        const size_t length = 2 + 6 + tiff.size();
        f.push_back(0xFF);
        f.push_back(0xE1);
        f.push_back(uint8_t(length >> 8));
        f.push_back(uint8_t(length));
        const char exif[] = {'E', 'x', 'i', 'f', 0, 0};
        f.insert(f.end(), exif, exif + 6);
        f.insert(f.end(), tiff.begin(), tiff.end());
        return f;
    }
};

} // namespace

TEST(ExifThumbnailSearch, BadExifDataGivesNoThumbnail) {
    {
        const ExifBuilder good;
        const std::vector<uint8_t> f = good.File();
        uint32_t offset = 0, length = 0;
        ASSERT_TRUE(FindExifThumbnailInMemory(f.data(), f.size(), &offset, &length));
        // The segment data start behind 2 + 18 + 4 bytes, the TIFF header 6 bytes later.
        EXPECT_EQ(offset, 2u + 18u + 4u + 6u + 64u);
        EXPECT_EQ(length, 32u);
    }
    // In the first case 64 + 33 = 97 goes past the 96 bytes. The loop links IFD1 to itself at 26
    // with an empty thumbnail, so the search must end by itself. 0x20000001 values of 8 bytes come
    // to 0x100000008, which would wrap to a harmless 8 in 32 bits. The rational at 80 is 64 / 2 =
    // 32, a valid length.
    struct Case {
        const char* name;
        void (*change)(ExifBuilder&);
        // The Exif segment may be the 20th at most: 19 segments before it are stepped over, 20 are
        // too many.
        int segmentsBefore;
        bool found;
    } cases[] = {
        {"one byte beyond the data", [](ExifBuilder& b) { b.Entry(40, 514, 4, 1, 33); }, 1, false},
        {"offset beyond the segment", [](ExifBuilder& b) { b.Entry(28, 513, 4, 1, 4000); }, 1, false},
        {"looping link", [](ExifBuilder& b) { b.U32(54 - 2, 26); b.Entry(40, 514, 4, 1, 0); }, 1, false},
        {"count x size past 32 bits", [](ExifBuilder& b) { b.Entry(28, 513, 5, 0x20000001, 64); }, 1, false},
        {"byte order", [](ExifBuilder& b) { b.tiff[0] = 'X'; }, 1, false},
        {"not 42", [](ExifBuilder& b) { b.U16(2, 43); }, 1, false},
        {"APP1 after 20 segments", [](ExifBuilder&) {}, 20, false},
        {"APP1 as the 20th segment", [](ExifBuilder&) {}, 19, true},
        {"directory end at the data end", [](ExifBuilder& b) { b.tiff.resize(64 + 32); }, 1, true},
        {"short rational", [](ExifBuilder& b) { b.Entry(40, 514, 5, 1, 80); b.U32(80, 64); b.U32(84, 2); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifBuilder b;
        // The change is made before File is called, as File copies the data and takes the segment
        // length from their size.
        c.change(b);
        const std::vector<uint8_t> f = b.File(c.segmentsBefore);
        uint32_t offset = 0, length = 0;
        EXPECT_EQ(FindExifThumbnailInMemory(f.data(), f.size(), &offset, &length), c.found);
    }
}

// IFD1 reached through four nested sub-directory links is read; through five it is not.
TEST(ExifThumbnailSearch, NestingDepthIsLimited) {
    for (int depth : {4, 5}) {
        SCOPED_TRACE(depth);
        ExifBuilder b;
        // This wipes what the constructor wrote, so the byte order, the 42 and the first link are
        // written again.
        b.tiff.assign(400, 0);
        b.tiff[0] = 'I';
        b.tiff[1] = 'I';
        b.U16(2, 42);
        b.U32(4, 8);
        // Directories at 8, 26, 44, ...: each one entry linking to the next (tag 34665).
        size_t at = 8;
        // A directory with one entry has 2 + 12 + 4 = 18 bytes, so the next begins right behind
        // it. At depth 4 the links are at 8, 26, 44 and 62 and the thumbnail's directory is at 80;
        // at depth 5 it is at 98.
        for (int level = 0; level < depth; ++level, at += 18) {
            b.U16(at, 1);
            b.Entry(at + 2, 34665, 4, 1, uint32_t(at + 18));
            // The ordinary link is zero, so the way on leads only through the entry to the
            // sub-directory.
            b.U32(at + 14, 0);
        }
        b.U16(at, 2);
        // The thumbnail takes bytes 300 to 315 of 400, behind the directories at both depths, so
        // the nesting is the one thing that can make the search fail.
        b.Entry(at + 2, 513, 4, 1, 300);
        b.Entry(at + 14, 514, 4, 1, 16);
        b.U32(at + 26, 0);
        const std::vector<uint8_t> f = b.File();
        uint32_t offset = 0, length = 0;
        EXPECT_EQ(FindExifThumbnailInMemory(f.data(), f.size(), &offset, &length), depth < 5);
    }
}
