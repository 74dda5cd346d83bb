// The colour conversions beside ffmpeg's (libswscale, BT.601 limited range) on the same pictures.
#include "imaging/ImageKernels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
constexpr int W = 66, H = 34; // tails after every vector group

bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") == 0;
}

void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs ffmpeg on a raw picture and returns its raw output.
Bytes Ffmpeg(const testsupport::ScopedTempDir& dir, const Bytes& input, const char* inFormat,
             const char* outFormat, const char* options = "") {
    const std::string in = dir.file("in.raw"), out = dir.file("out.raw");
    WriteBytes(in, input);
    const std::string cmd = std::string("ffmpeg -loglevel error -y -f rawvideo -pix_fmt ") + inFormat +
                            " -s " + std::to_string(W) + "x" + std::to_string(H) + " -i " + in + " " +
                            options + " -pix_fmt " + outFormat + " -f rawvideo " + out;
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    return ReadBytes(out);
}

// An R, G, B picture, top row first: random, or a smooth gradient.
Bytes Picture(bool smooth) {
    std::mt19937 rng(7);
    Bytes rgb(static_cast<size_t>(W) * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            BYTE* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
            if (smooth) {
                p[0] = static_cast<BYTE>(40 + x * 2 + y);
                p[1] = static_cast<BYTE>(30 + x + 2 * y);
                p[2] = static_cast<BYTE>(220 - x * 2 - y);
            } else {
                p[0] = static_cast<BYTE>(rng());
                p[1] = static_cast<BYTE>(rng());
                p[2] = static_cast<BYTE>(rng());
            }
        }
    return rgb;
}

// Our 24-bit bottom-up B, G, R bitmap of the picture, rows of `stride` bytes.
Bytes ToBitmap(const Bytes& rgb, int stride) {
    Bytes bmp(static_cast<size_t>(stride) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const BYTE* s = &rgb[(static_cast<size_t>(y) * W + x) * 3];
            BYTE* d = &bmp[static_cast<size_t>(H - 1 - y) * stride + 3 * x];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    return bmp;
}

int MaxDifference(const BYTE* a, const BYTE* b, size_t n) {
    int worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

} // namespace

TEST(ImageKernelFfmpeg, Rgb24ToYuy2WithinOneOfLibswscale) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    testsupport::ScopedTempDir dir;
    const Bytes rgb = Picture(false);
    const Bytes theirs = Ffmpeg(dir, rgb, "rgb24", "yuyv422");
    ASSERT_EQ(theirs.size(), static_cast<size_t>(W) * H * 2);
    const Bytes bmp = ToBitmap(rgb, Rgb24RowBytes(W));
    Bytes ours(theirs.size());
    ConvertRGB24ToYUY2(ours.data(), bmp.data(), 2 * W, Rgb24RowBytes(W), W, H, 0);
    EXPECT_LE(MaxDifference(ours.data(), theirs.data(), ours.size()), 1);
}

TEST(ImageKernelFfmpeg, Rgb24ToYv12WithinOneOfLibswscale) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    testsupport::ScopedTempDir dir;
    const size_t ySize = static_cast<size_t>(W) * H, cSize = ySize / 4;
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "random");
        const Bytes rgb = Picture(smooth);
        // libswscale's area filter averages each 2 x 2 block for the chroma as ours does (its
        // default bicubic one reaches into the neighbouring blocks).
        const Bytes theirs = Ffmpeg(dir, rgb, "rgb24", "yuv420p", "-sws_flags area"); // Y, U, V
        ASSERT_EQ(theirs.size(), ySize + 2 * cSize);
        const Bytes bmp = ToBitmap(rgb, 3 * W);
        Bytes ours(theirs.size()); // YV12: Y, V, U
        ConvertRGB24ToYV12(ours.data(), ours.data() + ySize + cSize, ours.data() + ySize, bmp.data(), W, H,
                           W);
        EXPECT_LE(MaxDifference(ours.data(), theirs.data(), ySize), 1);
        // The chroma of each 2 x 2 block, random pixels or smooth.
        EXPECT_LE(MaxDifference(ours.data() + ySize + cSize, theirs.data() + ySize, cSize), 1) << "U";
        EXPECT_LE(MaxDifference(ours.data() + ySize, theirs.data() + ySize + cSize, cSize), 1) << "V";
    }
}

// YUY2 <-> YV12 with chroma that changes across the picture but not between the two rows of a
// pair, so that any vertical chroma filter agrees with ours and the layout is what is checked.
TEST(ImageKernelFfmpeg, Yuy2AndYv12AgreeWithLibswscale) {
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    testsupport::ScopedTempDir dir;
    std::mt19937 rng(3);
    Bytes yuy2(static_cast<size_t>(W) * H * 2);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W / 2; ++i) {
            BYTE* p = &yuy2[static_cast<size_t>(y) * W * 2 + 4 * i];
            p[0] = static_cast<BYTE>(16 + rng() % 220);
            p[2] = static_cast<BYTE>(16 + rng() % 220);
            p[1] = static_cast<BYTE>(60 + 3 * i);
            p[3] = static_cast<BYTE>(200 - 2 * i);
        }
    const size_t ySize = static_cast<size_t>(W) * H, cSize = ySize / 4;
    const Bytes theirs420 = Ffmpeg(dir, yuy2, "yuyv422", "yuv420p");
    ASSERT_EQ(theirs420.size(), ySize + 2 * cSize);
    Bytes ours420(theirs420.size());
    ConvertYUY2ToYV12(yuy2.data(), 2 * W, 2 * W, ours420.data(), ours420.data() + ySize,
                      ours420.data() + ySize + cSize, W, W / 2, H);
    EXPECT_LE(MaxDifference(ours420.data(), theirs420.data(), ours420.size()), 1);

    const Bytes theirs422 = Ffmpeg(dir, theirs420, "yuv420p", "yuyv422");
    ASSERT_EQ(theirs422.size(), yuy2.size());
    Bytes ours422(yuy2.size());
    ConvertYV12ToYUY2(theirs420.data(), theirs420.data() + ySize, theirs420.data() + ySize + cSize,
                      ours422.data(), W, H, W, W / 2, 2 * W);
    EXPECT_LE(MaxDifference(ours422.data(), theirs422.data(), ours422.size()), 1);
}
