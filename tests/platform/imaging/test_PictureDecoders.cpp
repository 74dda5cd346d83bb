// The picture decoders against outside writers and readers: every corpus file decodes to the
// pixels ImageMagick or djpeg reads from it; JPEG reductions match djpeg -scale; broken BMP files
// are refused with the reason.
#include "PictureCorpus.h"

#include "imaging/BmpDecoder.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PictureFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using picturecorpus::Bytes;
using picturecorpus::Kind;

// Builds the corpus anew for each test, since GoogleTest constructs a fixture per test. The tests
// reach the files either through the list, which also carries the expected pixels and header
// fields, or by name through dir.
class PictureDecoders : public ::testing::Test {
protected:
    void SetUp() override {
        files = picturecorpus::Make(dir);
        // Skipping in SetUp also keeps the test body from running, so the tests may rely on the
        // named files without checking for them.
        if (files.empty())
            GTEST_SKIP() << "ImageMagick or libjpeg-turbo's tools are not installed";
    }
    testsupport::ScopedTempDir dir;
    std::vector<picturecorpus::File> files;
};

// Our BGRA as RGBA, and the largest channel difference from the outside reader's pixels (alpha
// only where the file carries one).
int LargestDifference(const PictureImage& image, const picturecorpus::File& f) {
    // 1000 lies above any possible channel difference, 255 at most, so a wrong size can't be
    // mistaken for a poor match. The check also keeps the loop below inside both buffers.
    if (image.width != f.width || image.height != f.height || f.rgba.size() != image.bgra.size())
        return 1000;
    int worst = 0;
    for (size_t i = 0; i < image.bgra.size(); i += 4) {
        const uint8_t ours[4] = {image.bgra[i + 2], image.bgra[i + 1], image.bgra[i], image.bgra[i + 3]};
        // The cast to uint8_t matters where char is signed: a stored 200 would otherwise read as
        // -56 and give a false difference of 256.
        for (int k = 0; k < (f.alphaMeant ? 4 : 3); ++k)
            worst = std::max(worst, std::abs(int(ours[k]) - int(uint8_t(f.rgba[i + size_t(k)]))));
    }
    return worst;
}

} // namespace

TEST_F(PictureDecoders, EveryFileGivesTheOutsideReadersPixels) {
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const Bytes bytes = picturecorpus::ReadBytes(f.path);
        PictureImage image;
        if (f.kind == Kind::Bmp) {
            BmpError error = BmpError::None;
            ASSERT_TRUE(DecodeBmpPicture(bytes.data(), bytes.size(), &image, &error)) << int(error);
            // The header is read separately to prove that the file really is the variant the
            // corpus meant to write; otherwise matching pixels could hide that a header size or
            // compression went untested.
            BmpHeader header;
            ASSERT_TRUE(ReadBmpHeader(bytes.data(), bytes.size(), &header));
            EXPECT_EQ(header.headerSize, f.headerSize);
            EXPECT_EQ(header.bitCount, f.bitCount);
            EXPECT_EQ(header.compression, f.compression);
            EXPECT_EQ(header.topDown, f.topDown);
            EXPECT_EQ(image.hasAlpha, f.alphaMeant);
        } else {
            const char* extension = f.kind == Kind::Jpeg ? ".jpg" : "";
            ASSERT_TRUE(DecodePictureFormat(bytes.data(), bytes.size(), extension, &image));
        }
        // 5- and 6-bit fields widen to the full range as ImageMagick widens them.
        EXPECT_EQ(LargestDifference(image, f), 0);
    }
}

TEST_F(PictureDecoders, JpegReductionsMatchDjpegScale) {
    for (const auto& f : files) {
        if (f.kind != Kind::Jpeg)
            continue;
        const Bytes bytes = picturecorpus::ReadBytes(f.path);
        for (int denominator : {2, 4, 8}) {
            SCOPED_TRACE(f.name + " at 1/" + std::to_string(denominator));
            JpegDecoder decoder;
            ASSERT_TRUE(decoder.Open(bytes.data(), bytes.size()));
            int32_t w = 0, h = 0;
            // The size is needed first to allocate the rows. libjpeg rounds reduced sizes up, so a
            // width of 13 gives 7, 4 and 2 at 1/2, 1/4 and 1/8; rounding down would fail the
            // comparison with djpeg's size.
            decoder.ScaledSize(denominator, &w, &h);
            const std::string size = picturecorpus::Run("djpeg -rgb -scale 1/" + std::to_string(denominator) +
                                                        " -ppm '" + f.path + "' | identify -format '%w %h' ppm:-");
            EXPECT_EQ(size, std::to_string(w) + " " + std::to_string(h));
            // The -rgb switch makes djpeg write three channels for grey files too, matching the
            // Bgr24 rows.
            const std::string theirs = picturecorpus::Run("djpeg -rgb -scale 1/" + std::to_string(denominator) +
                                                          " -ppm '" + f.path + "' | convert ppm:- -depth 8 rgb:-");
            std::string ours(size_t(w) * size_t(h) * 3, '\0');
            // Bottom-up rows, as the program's bitmaps hold them.
            ASSERT_TRUE(decoder.DecodeRows(BottomUpPixelRows(reinterpret_cast<uint8_t*>(ours.data()), w, h,
                                                             ptrdiff_t(w) * 3, PixelLayout::Bgr24),
                                           denominator));
            std::string rgb;
            // The last row in memory is the top of the picture, so walking y downwards gives
            // djpeg's order, and swapping p[2] and p[0] turns BGR into RGB. At 7 by 4 the top left
            // pixel sits at byte 3 * 7 * 3 = 63.
            for (int32_t y = h - 1; y >= 0; --y)
                for (int32_t x = 0; x < w; ++x) {
                    const char* p = &ours[(size_t(y) * size_t(w) + size_t(x)) * 3];
                    rgb += {p[2], p[1], p[0]};
                }
            EXPECT_EQ(rgb, theirs);
        }
    }
}

TEST_F(PictureDecoders, TruncatedJpegIsGreyBelowOrRefusedWhenStrict) {
    const Bytes whole = picturecorpus::ReadBytes(dir.file("base.jpg"));
    // Cut half way through the scan's data.
    size_t scan = 0;
    // Looks for the start of scan marker, FF DA. Everything before it is kept, so the headers and
    // tables stay whole and only picture data is lost: with the marker at 600 in a file of 1000
    // bytes, the cut falls at 800.
    while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA))
        ++scan;
    // Without a marker the loop stops at the last byte, and the cut would drop just that one.
    ASSERT_LT(scan + 1, whole.size());
    const Bytes cut(whole.begin(), whole.begin() + long(scan + (whole.size() - scan) / 2));
    std::vector<uint8_t> rows(size_t(picturecorpus::kWidth) * picturecorpus::kHeight * 4);
    const PixelRows target = TopDownPixelRows(rows.data(), picturecorpus::kWidth, picturecorpus::kHeight,
                                              picturecorpus::kWidth * 4, PixelLayout::Bgra32);
    JpegDecoder lenient;
    ASSERT_TRUE(lenient.Open(cut.data(), cut.size()));
    EXPECT_TRUE(lenient.DecodeRows(target)) << lenient.Message();
    EXPECT_TRUE(lenient.Truncated());
    JpegDecoder strict;
    // Strict mode still opens the file, because its header is intact; the missing data is noticed
    // only when the rows are decoded.
    ASSERT_TRUE(strict.Open(cut.data(), cut.size(), true));
    EXPECT_FALSE(strict.DecodeRows(target));
    // Too small a target is refused before anything is written.
    JpegDecoder small;
    // The whole file is used here, so the missing row is the only possible cause of the refusal.
    ASSERT_TRUE(small.Open(whole.data(), whole.size()));
    PixelRows tooSmall = target;
    tooSmall.height = picturecorpus::kHeight - 1;
    EXPECT_FALSE(small.DecodeRows(tooSmall));
    const uint8_t text[] = "not a picture at all";
    EXPECT_FALSE(JpegDecoder().Open(text, sizeof text));
}

TEST_F(PictureDecoders, BrokenBmpFilesAreRefusedWithTheirReason) {
    const Bytes good = picturecorpus::ReadBytes(dir.file("info8.bmp"));
    const Bytes fields = picturecorpus::ReadBytes(dir.file("info-fields565.bmp"));
    struct Case {
        const char* what;
        Bytes bytes;
        BmpError error;
    };
    // Takes the file by value, so each case breaks its own copy, and writes the value
    // little-endian: 0x10000 becomes 00 00 01 00. The bit count at offset 28 is a 16-bit field,
    // hence the width of 2 there.
    auto with = [](Bytes b, size_t at, uint32_t value, int width = 4) {
        for (int i = 0; i < width; ++i)
            b[at + size_t(i)] = uint8_t(value >> (8 * i));
        return b;
    };
    // Each case spoils one thing, so the reason is unambiguous. Some values sit at the edges of
    // integer arithmetic: 0x80000000 as a height has no positive counterpart in 32 bits, and
    // 0x10000 by 0x10000 pixels is 2^32, which wraps to 0 in 32 bits. An 8-bit picture can use at
    // most 256 colours, so 257 is the first count refused.
    const Case cases[] = {
        {"not BM", with(good, 0, 'X', 1), BmpError::NotBmp},
        {"file header only", Bytes(good.begin(), good.begin() + 14), BmpError::Truncated},
        {"cut in the header", Bytes(good.begin(), good.begin() + 40), BmpError::Truncated},
        {"cut in the colour table", Bytes(good.begin(), good.begin() + 200), BmpError::Truncated},
        {"cut in the rows", Bytes(good.begin(), good.end() - 1), BmpError::Truncated},
        {"pixels past the end", with(good, 10, 0x7FFFFFF0u), BmpError::Truncated},
        {"cut in the masks", Bytes(fields.begin(), fields.begin() + 60), BmpError::Truncated},
        {"64-byte header", with(good, 14, 64), BmpError::UnknownHeader},
        {"zero width", with(good, 18, 0), BmpError::BadSize},
        {"negative width", with(good, 18, uint32_t(-13)), BmpError::BadSize},
        {"zero height", with(good, 22, 0), BmpError::BadSize},
        {"most negative height", with(good, 22, 0x80000000u), BmpError::BadSize},
        {"too many pixels", with(with(good, 18, 0x10000), 22, 0x10000), BmpError::BadSize},
        {"7 bits", with(good, 28, 7, 2), BmpError::BadDepth},
        {"RLE4 on 8 bits", with(good, 30, 2), BmpError::BadDepth},
        {"bit fields on 8 bits", with(good, 30, 3), BmpError::BadDepth},
        {"unknown compression", with(good, 30, 4), BmpError::BadCompression},
        {"RLE stored top-down", with(picturecorpus::ReadBytes(dir.file("rle8.bmp")), 22, uint32_t(-7)),
         BmpError::BadCompression},
        {"257 colours", with(good, 46, 257), BmpError::BadColourTable},
    };
    for (const Case& c : cases) {
        PictureImage image;
        // Starting from None means that a refusal without a reason fails the comparison below.
        BmpError error = BmpError::None;
        EXPECT_FALSE(DecodeBmpPicture(c.bytes.data(), c.bytes.size(), &image, &error)) << c.what;
        EXPECT_EQ(int(error), int(c.error)) << c.what;
        EXPECT_TRUE(image.bgra.empty()) << c.what;
    }
}

// A run-length file whose data stop early or run past the rows is cut, never read or written
// outside: what is not reached stays colour 0.
TEST_F(PictureDecoders, RunLengthDataEndingEarlyOrRunningPastTheRowAreCut) {
    Bytes rle = picturecorpus::ReadBytes(dir.file("rle4.bmp"));
    const size_t start = picturecorpus::Get32(rle, 10);
    // Row 0: a run of 30 pixels (past the 13 of the row), then the data end.
    rle.resize(start);
    // An RLE4 run alternates the two halves of its second byte, so the pixels get indices 1, 2, 1,
    // 2 and so on. The row takes 13 of the 30 and the other 17 must be dropped. No end-of-line or
    // end-of-bitmap code follows.
    rle.insert(rle.end(), {30, 0x12});
    PictureImage image;
    ASSERT_TRUE(DecodeBmpPicture(rle.data(), rle.size(), &image));
    // The file stores its bottom row first, while the decoded picture starts at the top, so the
    // run appears in the last row.
    const uint8_t* bottom = &image.bgra[size_t(picturecorpus::kHeight - 1) * picturecorpus::kWidth * 4];
    EXPECT_EQ(bottom[0], 16);        // index 1: blue 16
    EXPECT_EQ(bottom[4], 32);        // index 2: blue 32
    EXPECT_EQ(image.bgra[0], 0);     // the top row was never reached: index 0
    // Green 255 belongs to colour 0 of the table; it tells a row filled with that colour from one
    // merely left zeroed, which the blue value alone could not.
    EXPECT_EQ(image.bgra[1], 255);
}
