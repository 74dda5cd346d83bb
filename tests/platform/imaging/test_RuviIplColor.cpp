// HLS conversion and dilation of the image library, judged by python's colorsys and scipy.
#include "imaging/RuviIpl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Releases header and pixel memory in one call, so a test may leave early through an ASSERT
// without leaking its images.
struct Deleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using Image = std::unique_ptr<IplImage, Deleter>;

// The model names the colour space and seq the order of the channels in memory. The two are
// independent: an "RGB" image with the sequence "BGR" stores blue first.
Image Make(int channels, int width, int height, const char* model = "RGB", const char* seq = "RGB") {
    Image image(iplCreateImageHeader(channels, 0, IPL_DEPTH_8U, model, seq, IPL_DATA_ORDER_PIXEL,
                                     IPL_ORIGIN_BL, IPL_ALIGN_DWORD, width, height));
    EXPECT_TRUE(image && iplAllocateImage(image.get(), 1, 0xEE)); // pads show any stray write
    return image;
}

// Steps by the image's own channel count, so it serves the images of one, three and four channels
// alike. At x = 0 it also gives the start of a row.
uint8_t* At(IplImage* image, int x, int y) {
    return reinterpret_cast<uint8_t*>(image->imageData) + y * image->widthStep + x * image->nChannels;
}

// Reads the number after the key, or gives -1 when the key is missing. The errors and difference
// counts looked up here are not negative, so -1 can be told from a real result.
double Value(const std::string& out, const std::string& key) {
    const size_t at = out.find(key + " ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + key.size() + 1));
}

} // namespace

TEST(RuviIplColour, HlsBothWaysAgreeWithColorsys) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    // A 17-step grid of every channel plus random colours, one picture 4913 + 1088 pixels wide
    // (a row with one byte of padding).
    std::vector<uint8_t> colours;
    // The last step reaches 256 and is cut to 255; converted to a byte as it is, it would wrap to
    // 0 and the grid would lose full intensity.
    for (int r = 0; r <= 256; r += 16)
        for (int g = 0; g <= 256; g += 16)
            for (int b = 0; b <= 256; b += 16)
                colours.insert(colours.end(), {uint8_t(std::min(r, 255)), uint8_t(std::min(g, 255)),
                                               uint8_t(std::min(b, 255))});
    std::mt19937 rng(7);
    // Adds single bytes until there are 6001 * 3 = 18003 of them. A row of that length is padded
    // to 18004, which leaves the one byte checked below.
    while (colours.size() < 6001 * 3)
        colours.push_back(uint8_t(rng()));
    const int width = int(colours.size() / 3);
    Image rgb = Make(3, width, 1, "RGB", "BGR");
    Image hls = Make(3, width, 1, "HLS", "HLS");
    for (int x = 0; x < width; ++x) { // stored blue first, as the sequence says
        At(rgb.get(), x, 0)[0] = colours[3 * x + 2];
        At(rgb.get(), x, 0)[1] = colours[3 * x + 1];
        At(rgb.get(), x, 0)[2] = colours[3 * x];
    }
    iplRGB2HLS(rgb.get(), hls.get());
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    std::vector<uint8_t> records;
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = At(hls.get(), x, 0);
        // A full turn of hue is stored in 180 steps of two degrees so that it fits a byte: blue at
        // 240 degrees becomes 120.
        ASSERT_LT(p[0], 180) << x;
        // A record is six bytes, the input triple and then the result. The first width records go
        // from RGB to HLS, the next width records from HLS to RGB, and the script is given the
        // width along with the file.
        records.insert(records.end(),
                       {colours[3 * x], colours[3 * x + 1], colours[3 * x + 2], p[0], p[1], p[2]});
    }
    EXPECT_EQ(uint8_t(hls->imageData[hls->widthStep - 1]), 0xEE) << "row padding written";
    // Back: random HLS triples with the hue in range.
    Image hlsIn = Make(3, width, 1, "HLS", "HLS");
    for (int x = 0; x < width; ++x) {
        uint8_t* p = At(hlsIn.get(), x, 0);
        p[0] = uint8_t(rng() % 180);
        p[1] = uint8_t(rng());
        p[2] = uint8_t(rng());
    }
    // Reuses the rgb image as the destination. Its colours from the first half are already in the
    // records, so they may be overwritten.
    iplHLS2RGB(hlsIn.get(), rgb.get());
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    for (int x = 0; x < width; ++x) {
        const uint8_t* h = At(hlsIn.get(), x, 0);
        const uint8_t* c = At(rgb.get(), x, 0);
        // The destination's sequence is "BGR", so red is read from byte 2 and the record holds
        // red, green, blue as in the first half.
        records.insert(records.end(), {h[0], h[1], h[2], c[2], c[1], c[0]});
    }
    testsupport::ScopedTempDir dir;
    std::ofstream(dir.file("hls.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(
                  python + " " MOVANTO_SOURCE_DIR "/tests/platform/imaging/ipl_colour_check.py hls " +
                      dir.file("hls.bin") + " " + std::to_string(width),
                  &out),
              0)
        << out;
    EXPECT_LE(Value(out, "hue_error"), 1.0) << out;
    EXPECT_LE(Value(out, "lightness_error"), 1.0) << out;
    EXPECT_LE(Value(out, "saturation_error"), 1.0) << out;
    EXPECT_LE(Value(out, "rgb_error"), 1.0) << out;
    // A missing rgb_error is read as -1 and would pass the upper bound; this lower bound makes it
    // fail.
    EXPECT_GE(Value(out, "rgb_error"), 0.0) << out;
}

TEST(RuviIplColour, ChannelSequenceAndInPlaceConversion) {
    // Pure red read through "RGB" (first byte red) and "BGR" (first byte blue) gives hue 0 and
    // 120 (blue); converted in place and back it returns within the rounding.
    Image image = Make(3, 2, 1, "RGB", "RGB");
    // Points at both pixels of the row: bytes 0 to 2 are the red one, bytes 3 to 5 a mixed colour
    // that gives the round trip a less simple case.
    uint8_t* p = At(image.get(), 0, 0);
    p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 30, p[4] = 160, p[5] = 90;
    Image hls = Make(3, 2, 1, "HLS", "HLS");
    iplRGB2HLS(image.get(), hls.get());
    EXPECT_EQ(At(hls.get(), 0, 0)[0], 0);
    // Lightness is half of 255 for a pure colour, 127.5, and is rounded up to 128.
    EXPECT_EQ(At(hls.get(), 0, 0)[1], 128);
    EXPECT_EQ(At(hls.get(), 0, 0)[2], 255);
    // Changes only the header; the pixel bytes stay 255, 0, 0. The conversion must therefore look
    // at the sequence on each call, as the same bytes now mean blue.
    std::memcpy(image->channelSeq, "BGR", 3);
    iplRGB2HLS(image.get(), hls.get());
    EXPECT_EQ(At(hls.get(), 0, 0)[0], 120);
    // Copied before the conversion in place, since p points into the image that is about to be
    // overwritten.
    const std::vector<uint8_t> before(p, p + 6);
    iplRGB2HLS(image.get(), image.get());
    EXPECT_EQ(p[0], 120); // the hue of the first pixel, written over it
    iplHLS2RGB(image.get(), image.get());
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(p[i], before[i], 1) << i;
}

TEST(RuviIplColour, UnusableImagesAreRefusedUntouched) {
    Image rgb = Make(3, 4, 2);
    Image other = Make(3, 5, 2);
    Image grey = Make(1, 4, 2, "GRAY", "G");
    // The letters of this sequence name none of the channels red, green and blue, so the converter
    // cannot tell which byte is which.
    Image noSeq = Make(3, 4, 2, "RGB", "XYZ");
    // Takes the whole pixel block with its row padding, so a stray write to the padding would be
    // noticed as well.
    const std::vector<uint8_t> before(rgb->imageData, rgb->imageData + rgb->imageSize);
    struct Case {
        const IplImage* from;
        IplImage* to;
    } cases[] = {{nullptr, rgb.get()},
                 {rgb.get(), nullptr},
                 {other.get(), rgb.get()},
                 {grey.get(), rgb.get()},
                 {noSeq.get(), rgb.get()}};
    for (const Case& c : cases) {
        // The status outlives a call, so it is set back to OK before each conversion; otherwise
        // the error of the previous one would satisfy the check.
        iplSetErrStatus(IPL_StsOk);
        iplRGB2HLS(c.from, c.to);
        EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
        iplSetErrStatus(IPL_StsOk);
        // In this direction the RGB side is the destination. The image with the unusable sequence
        // is therefore moved there, as its sequence would not matter on the HLS side.
        iplHLS2RGB(c.from == noSeq.get() ? rgb.get() : c.from, c.from == noSeq.get() ? noSeq.get() : c.to);
        EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    }
    EXPECT_EQ(std::vector<uint8_t>(rgb->imageData, rgb->imageData + rgb->imageSize), before);
    iplDilate(rgb.get(), other.get(), 1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplDilate(rgb.get(), rgb.get(), -1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    iplDilate(grey.get(), rgb.get(), 1);
    EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg);
    // rgb was the destination of the last two dilations, so an image changed before its arguments
    // were checked would differ here.
    EXPECT_EQ(std::vector<uint8_t>(rgb->imageData, rgb->imageData + rgb->imageSize), before);
}

TEST(RuviIplColour, DilationGrowsEachChannelByTheSquare) {
    // One bright pixel per channel at different places of a 6 x 5 picture: each grows into a
    // 3 x 3 (one pass) or 5 x 5 (two passes) square clipped by the edges; padding stays.
    struct Case {
        // Also the reach of the square: each pass takes the maximum over a 3 x 3 neighbourhood and
        // adds one pixel on every side. No passes must give a plain copy.
        int passes;
        bool inPlace;
    } cases[] = {{1, false}, {1, true}, {2, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passes << " " << c.inPlace);
        Image src = Make(3, 6, 5);
        // Sets the pixels but not the padding. That keeps 0xEE, which is 238 and brighter than any
        // pixel, so padding taken for a neighbour would show up at the right edge.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                std::memset(At(src.get(), x, y), 10, 3);
        At(src.get(), 2, 2)[0] = 200;
        At(src.get(), 0, 0)[1] = 100;
        At(src.get(), 5, 4)[2] = 50;
        Image dst = Make(3, 6, 5);
        // In place, a pixel must still be computed from the old values of its neighbours. Reading
        // ones already grown would carry the bright spot further than one pixel in a single pass.
        IplImage* target = c.inPlace ? src.get() : dst.get();
        std::vector<uint8_t> original(src->imageData, src->imageData + src->imageSize);
        iplDilate(src.get(), target, c.passes);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        const int r = c.passes;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const uint8_t* p = At(target, x, y);
                // The three channels have their spots in different places, so a mix-up between
                // channels would show. With one pass the 200 at (2, 2) fills x and y from 1 to 3,
                // while the 100 in the corner covers only the 2 x 2 pixels inside the picture.
                EXPECT_EQ(p[0], std::abs(x - 2) <= r && std::abs(y - 2) <= r ? 200 : 10) << x << "," << y;
                EXPECT_EQ(p[1], x <= r && y <= r ? 100 : 10) << x << "," << y;
                EXPECT_EQ(p[2], x >= 5 - r && y >= 4 - r ? 50 : 10) << x << "," << y;
            }
        // A row is 6 * 3 = 18 bytes padded to 20, so this is the second padding byte of the first
        // row.
        EXPECT_EQ(uint8_t(target->imageData[target->widthStep - 1]), 0xEE);
    }
}

TEST(RuviIplColour, DilationAgreesWithScipy) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    std::mt19937 rng(11);
    // Besides an ordinary picture there is one a single pixel wide and one a single row high,
    // where the square reaches over both opposite edges at once.
    struct Case {
        int width, height, channels, passes;
    } cases[] = {{37, 23, 3, 1}, {1, 9, 1, 2}, {13, 1, 4, 3}};
    for (const Case& c : cases) {
        Image src = Make(c.channels, c.width, c.height, c.channels == 1 ? "GRAY" : "RGB",
                         c.channels == 1 ? "G" : "RGB");
        Image dst = Make(c.channels, c.width, c.height, c.channels == 1 ? "GRAY" : "RGB",
                         c.channels == 1 ? "G" : "RGB");
        std::vector<uint8_t> bytes;
        // Fills the source and keeps a packed copy without the row padding. About one byte in
        // seven may take any value and the rest stay below 40, so there are bright spots to grow
        // over a dark ground.
        for (int y = 0; y < c.height; ++y)
            for (int i = 0; i < c.width * c.channels; ++i)
                bytes.push_back(At(src.get(), 0, y)[i] = uint8_t(rng() % 7 == 0 ? rng() : rng() % 40));
        iplDilate(src.get(), dst.get(), c.passes);
        ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
        // The result follows the source in the same packed layout. The file has no header, so the
        // script gets width, height, channels and passes as arguments.
        for (int y = 0; y < c.height; ++y)
            bytes.insert(bytes.end(), At(dst.get(), 0, y), At(dst.get(), 0, y) + c.width * c.channels);
        testsupport::ScopedTempDir dir;
        std::ofstream(dir.file("d.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(
                      python + " " MOVANTO_SOURCE_DIR "/tests/platform/imaging/ipl_colour_check.py dilate " +
                          dir.file("d.bin") + " " + std::to_string(c.width) + " " + std::to_string(c.height) +
                          " " + std::to_string(c.channels) + " " + std::to_string(c.passes),
                      &out),
                  0)
            << out;
        // A missing key gives -1 and fails this as well, so a script that printed no result cannot
        // pass.
        EXPECT_EQ(Value(out, "dilate_differences"), 0.0) << out;
    }
}
