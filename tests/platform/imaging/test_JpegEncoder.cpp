// The program's one JPEG encoder, read from outside: ImageMagick names the sampling each chroma
// choice asks for, and djpeg's pixels lie near the picture given, for BGR and BGRA rows stored
// top-down or bottom-up and for raw planes; the caller's header in front of the data survives.
#include "imaging/JpegEncoder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A smooth picture: red across, green down, blue a diagonal.
uint8_t Channel(int c, int x, int y) {
    // Within the 50 by 38 picture used below every value fits a byte: the largest are 49 * 4 =
    // 196, 37 * 4 = 148 and (49 + 37) * 2 = 172. A picture wider than 64 would wrap red from 252
    // to 0, and that hard edge would cost the smoothness the PSNR bound counts on.
    return uint8_t(c == 0 ? x * 4 : c == 1 ? y * 4 : (x + y) * 2);
}

std::string Save(const testsupport::ScopedTempDir& dir, const std::string& name,
                 const JpegMemoryDestination& out, int32_t skip) {
    int32_t length = 0;
    uint8_t* data = nullptr;
    EXPECT_TRUE(out.GetCompressed(&length, &data));
    const std::string path = dir.file(name);
    // The length from GetCompressed includes the caller's header, so skip is taken off both the
    // pointer and the length, and the file begins with the JPEG data. The stream is a temporary
    // that closes at the end of this statement, so the tools find the file complete.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data) + skip, length - skip);
    return path;
}

// PSNR of djpeg's RGB against the picture (in RGB order).
double PsnrAgainstPicture(const std::string& jpeg, int w, int h) {
    const std::string ppm = jpeg + ".ppm";
    // A failed run, like an unexpected header below, gives 0 dB, which fails the callers' bound of
    // 36.
    if (testsupport::RunCommand("djpeg -pnm -outfile '" + ppm + "' '" + jpeg + "'") != 0)
        return 0.0;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int pw = 0, ph = 0, max = 0;
    in >> magic >> pw >> ph >> max;
    // One whitespace byte stands between the maximum and the pixels. Skipping whitespace in
    // general would also swallow pixels that happen to have such a value.
    in.get();
    if (magic != "P6" || pw != w || ph != h)
        return 0.0;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    double sum = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(rgb[(size_t(y) * w + x) * 3 + c]) - Channel(c, x, y);
                sum += d * d;
            }
    const double mse = sum / (double(w) * h * 3);
    // Identical pictures would divide by zero, hence the fixed 99. The bound of 36 dB allows a
    // mean square error of about 65025 / 3981 = 16.3, roughly 4 levels per channel.
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(JpegEncoder, RowsAndPlanesAreReadBackByOutsideReaders) {
    if (!testsupport::HaveTool("djpeg") || !testsupport::HaveTool("identify"))
        GTEST_SKIP() << "libjpeg-turbo's tools or ImageMagick missing";
    testsupport::ScopedTempDir dir;
    const int w = 50, h = 38; // not multiples of the blocks
    struct Case {
        const char* name;
        PixelLayout layout;
        bool bottomUp;
        JpegChroma chroma;
        const char* sampling;
    };
    const Case cases[] = {
        {"bgr420", PixelLayout::Bgr24, true, JpegChroma::Half420, "2x2,1x1,1x1"},
        {"bgra422", PixelLayout::Bgra32, false, JpegChroma::Half422, "2x1,1x1,1x1"},
        {"bgr444", PixelLayout::Bgr24, false, JpegChroma::Full444, "1x1,1x1,1x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bpp = c.layout == PixelLayout::Bgr24 ? 3 : 4;
        // Rows are rounded up to 4 bytes: 150 becomes 152 for BGR, while 200 stays 200 for BGRA.
        const ptrdiff_t stride = (w * bpp + 3) / 4 * 4;
        // The row padding and the alpha bytes keep 0xEE, so an encoder that took them for colour
        // would lower the PSNR.
        std::vector<uint8_t> bits(size_t(stride) * h, 0xEE);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = bits.data() + stride * (c.bottomUp ? h - 1 - y : y);
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    row[x * bpp + k] = Channel(2 - k, x, y); // BGR order
        }
        const PixelRows rows = c.bottomUp ? BottomUpPixelRows(bits.data(), w, h, stride, c.layout)
                                          : TopDownPixelRows(bits.data(), w, h, stride, c.layout);
        JpegMemoryDestination out;
        // A header of the caller's in front of the data.
        out.buffer = static_cast<uint8_t*>(std::malloc(4));
        std::memcpy(out.buffer, "HEAD", 4);
        // Capacity equals the start offset, so there is no room for even one compressed byte and
        // the buffer has to grow.
        out.capacity = 4;
        out.startOffset = 4;
        ASSERT_TRUE(EncodeJpegRows(rows, 90, &out, c.chroma));
        EXPECT_EQ(std::memcmp(out.buffer, "HEAD", 4), 0)
            << "the caller's header survives the buffer's growth";
        // The data must be saved before FreeBuffer, after which GetCompressed has nothing to give.
        const std::string path = Save(dir, std::string(c.name) + ".jpg", out, 4);
        out.FreeBuffer();
        std::string sampling;
        testsupport::RunCommand("identify -format '%[jpeg:sampling-factor]' '" + path + "'", &sampling);
        EXPECT_EQ(sampling, c.sampling);
        EXPECT_GE(PsnrAgainstPicture(path, w, h), 36.0);
    }

    // Raw planes, 4:2:0: the same picture's Y, Cb and Cr (BT.601 full range as JFIF has it).
    std::vector<uint8_t> y(size_t(64) * 16), cb(size_t(32) * 8), cr(size_t(32) * 8);
    // Supplies one band of 16 luma and 8 chroma rows starting at picture row first. Coordinates
    // are clamped, so columns 50 to 63 repeat column 49, and in the band from row 32 the rows past
    // 37 repeat row 37. The three plane buffers are reused, so a band is valid only until the next
    // call.
    const auto fill = [&](int32_t first, JpegRawRows& rows) {
        for (int i = 0; i < 16; ++i)
            for (int x = 0; x < 64; ++x) {
                const int py = std::min(first + i, h - 1), px = std::min(x, w - 1);
                const double r = Channel(0, px, py), g = Channel(1, px, py), b = Channel(2, px, py);
                y[size_t(i) * 64 + x] = uint8_t(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
                // Chroma is taken from the top left pixel of each 2 by 2 block, not averaged.
                // Pixel (10, 4) has r 40, g 16, b 28 and lands in chroma column 5, row 2 of the
                // band.
                if (i % 2 == 0 && x % 2 == 0) {
                    cb[size_t(i / 2) * 32 + x / 2] =
                        uint8_t(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b));
                    cr[size_t(i / 2) * 32 + x / 2] =
                        uint8_t(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b));
                }
            }
        for (int i = 0; i < 16; ++i)
            rows.y[i] = y.data() + size_t(i) * 64;
        for (int i = 0; i < 8; ++i) {
            rows.cb[i] = cb.data() + size_t(i) * 32;
            rows.cr[i] = cr.data() + size_t(i) * 32;
        }
    };
    JpegMemoryDestination raw;
    ASSERT_TRUE(EncodeJpegRawPlanes(w, h, 90, JpegChroma::Half420, fill, &raw));
    const std::string path = Save(dir, "raw.jpg", raw, 0);
    raw.FreeBuffer();
    std::string sampling;
    testsupport::RunCommand("identify -format '%[jpeg:sampling-factor]' '" + path + "'", &sampling);
    EXPECT_EQ(sampling, "2x2,1x1,1x1");
    EXPECT_GE(PsnrAgainstPicture(path, w, h), 36.0);

    // Nothing to encode, or no room to say where: refused.
    JpegMemoryDestination none;
    EXPECT_FALSE(EncodeJpegRows(PixelRows{}, 90, &none));
    EXPECT_FALSE(EncodeJpegRawPlanes(w, h, 90, JpegChroma::Full444, fill, &none))
        << "raw planes are subsampled";
    // A refusal leaves no buffer behind, so there is nothing to free.
    EXPECT_EQ(none.buffer, nullptr);
}

} // namespace
