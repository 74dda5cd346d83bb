// The neighbourhood filters of the image library: the plain, SSE2 and AVX2 forms give the same
// bytes, edges are replicated, bad arguments write nothing, and the results agree with opencv's
// filter2D and scipy's correlate (ipl_filters_check.py).
#include "imaging/ImageKernels.h"
#include "imaging/IplFilters.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs a fixed table of filter calls over small pictures and checks the bytes they write. Calls
// supplies the table, RunCall turns an entry into the matching library call, and Make and Noise
// prepare the pictures. The tests compare the vector forms with the plain one, check flat and
// stepped pictures against results worked out by hand, and make sure refused calls leave the
// destination alone. The last test writes calls, inputs and results to one file for a Python
// script to judge. The chosen kernel level is shared state, so the test that changes it puts it
// back.
struct Deleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};
using Image = std::unique_ptr<IplImage, Deleter>;

// The fill goes into pixels and padding alike, so it can serve as a flat picture or as a mark for
// bytes that must not be written.
Image Make(int channels, int width, int height, uint8_t fill = 0xEE) {
    Image image(iplCreateImageHeader(channels, 0, IPL_DEPTH_8U, channels == 1 ? "GRAY" : "RGB",
                                     channels == 1 ? "G" : "BGR", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                     IPL_ALIGN_DWORD, width, height));
    EXPECT_TRUE(image && iplAllocateImage(image.get(), 1, fill));
    return image;
}

// Writes the pixels only, so the padding keeps its fill. The same seed gives the same bytes on
// each run, which makes a failure repeatable.
void Noise(IplImage* image, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < image->height; ++y)
        for (int k = 0; k < image->width * image->nChannels; ++k)
            image->imageData[y * image->widthStep + k] = char(rng());
}

// Copies the whole buffer with its padding, so comparing two results also compares the bytes
// between rows.
std::vector<uint8_t> Bytes(const IplImage* image) {
    return {image->imageData, image->imageData + image->imageSize};
}

// One filter call as the tests run it.
struct Call {
    const char* name;
    int kind; // 0 fixed filter, 1 integer kernel, 2 float kernel
    int filter;
    // A fixed filter needs only its number to run, but its size and anchor must still be right,
    // because the last test writes them to the script's file.
    int cols, rows, ax, ay, shift;
    std::vector<int> taps;
    std::vector<float> weights;
};

// The function returns void so that ASSERT can be used in it; a failure there leaves only this
// function, and the calling test goes on.
void RunCall(const Call& c, const IplImage* src, IplImage* dst) {
    if (c.kind == 0) {
        iplFixedFilter(src, dst, c.filter);
    } else if (c.kind == 1) {
        IplConvKernel* k = iplCreateConvKernel(c.cols, c.rows, c.ax, c.ay, c.taps.data(), c.shift);
        ASSERT_NE(k, nullptr);
        iplConvolve2D(src, dst, &k, 1, IPL_SUM);
        iplDeleteConvKernel(k);
    } else {
        iplFilterFloat2D(src, dst, c.weights.data(), c.cols, c.rows, c.ax, c.ay);
    }
}

std::vector<float> BoxWeights(int n, float outer) {
    std::vector<float> w(size_t(n * n), 0.0f);
    // Shares what the border leaves among the inner taps so that the weights sum to 1. For n = 5
    // and outer = 0.011 the 16 border taps take 0.176, and each of the 9 inner ones gets 0.824 /
    // 9, about 0.0916. n must be at least 3, or this divides by zero.
    const float inner = (1.0f - float(4 * n - 4) * outer) / float((n - 2) * (n - 2));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            w[size_t(y * n + x)] = (x == 0 || y == 0 || x == n - 1 || y == n - 1) ? outer : inner;
    return w;
}

// The integer kernels stress different limits. In wideSums the positive taps add up to 327, and
// 327 x 255 = 83385 doesn't fit in 16 bits; in beyond16Bits the taps themselves don't fit. The
// weights of signed3 sum to 2.1, so bright areas run past 255. A new entry also changes the record
// count that the last test expects.
std::vector<Call> Calls() {
    return {
        {"laplacian3", 0, IPL_LAPLACIAN_3x3, 3, 3, 1, 1, 0, {}, {}},
        {"laplacian5", 0, IPL_LAPLACIAN_5x5, 5, 5, 2, 2, 0, {}, {}},
        {"sobelH", 0, IPL_SOBEL_3x3_H, 3, 3, 1, 1, 0, {}, {}},
        {"sobelV", 0, IPL_SOBEL_3x3_V, 3, 3, 1, 1, 0, {}, {}},
        {"sharpen11", 1, 0, 3, 3, 1, 1, 5, {-11, -11, -11, -11, 120, -11, -11, -11, -11}, {}},
        {"offAnchor", 1, 0, 4, 2, 0, 1, 2, {1, -2, 3, 1, 2, 0, -1, 4}, {}},
        {"wideSums", 1, 0, 3, 3, 1, 1, 4, {300, -20, 5, 7, -150, 9, 1, 2, 3}, {}},
        {"beyond16Bits", 1, 0, 3, 1, 1, 0, 16, {40000, 70000, -45000}, {}},
        {"box5", 2, 0, 5, 5, 2, 2, 0, {}, BoxWeights(5, 0.011f)},
        {"box7", 2, 0, 7, 7, 3, 3, 0, {}, BoxWeights(7, 0.0173f)},
        {"signed3", 2, 0, 3, 3, 1, 1, 0, {}, {-0.5f, 0.25f, 0.1f, 0.3f, 1.5f, 0.2f, -0.1f, 0.0f, 0.35f}},
    };
}

// The first sizes are smaller than the kernels, so edge handling decides the whole result; the
// wider ones leave tails after the vector groups.
const int kSizes[][2] = {{1, 1}, {2, 2}, {5, 3}, {17, 9}, {33, 7}, {70, 6}};

} // namespace

// Every call, every channel count and size: the vector forms give the plain form's bytes, and
// nothing outside the rows' pixels (the padding) is written.
TEST(IplFilters, VectorFormsEqualThePlainFormByteForByte) {
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    for (const Call& c : Calls())
        for (int channels = 1; channels <= 4; ++channels)
            for (const auto& size : kSizes) {
                Image src = Make(channels, size[0], size[1]);
                Noise(src.get(), uint32_t(channels * 131 + size[0]));
                std::vector<uint8_t> plain;
                for (TImageKernelLevel level :
                     {TImageKernelLevel::Plain, TImageKernelLevel::Sse2, TImageKernelLevel::Avx2}) {
                    // Plain is the first level in the list and is never above the supported one,
                    // so the reference is filled before a vector form is compared with it.
                    if (level > supported)
                        continue;
                    SetImageKernelLevel(level);
                    // A new destination with the same fill for each level: the float filter leaves
                    // the border alone, and those bytes must match too.
                    Image dst = Make(channels, size[0], size[1]);
                    RunCall(c, src.get(), dst.get());
                    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk) << c.name;
                    // For 5 pixels of three channels the row holds 15 bytes in a step of 16, so
                    // one padding byte is checked.
                    for (int y = 0; y < size[1]; ++y)
                        for (int k = size[0] * channels; k < dst->widthStep; ++k)
                            ASSERT_EQ(uint8_t(dst->imageData[y * dst->widthStep + k]), 0xEE) << c.name;
                    if (level == TImageKernelLevel::Plain)
                        plain = Bytes(dst.get());
                    else
                        EXPECT_EQ(Bytes(dst.get()), plain) << c.name << " level " << int(level) << " "
                                                           << channels << "ch " << size[0] << "x" << size[1];
                }
            }
    SetImageKernelLevel(supported);
}

// Flat pictures: the sharpen kernel (weights summing to 1 << shift) keeps them, the contour
// filters (weights summing to 0) make them black, and a one-pixel picture sees only itself.
TEST(IplFilters, FlatPicturesAndReplicatedEdges) {
    for (const Call& c : Calls()) {
        // The float filter doesn't write the border, so a check of the whole picture wouldn't hold
        // for it.
        if (c.kind == 2)
            continue;
        Image src = Make(3, 9, 4, 77), dst = Make(3, 9, 4);
        RunCall(c, src.get(), dst.get());
        const int sum = c.kind == 0 ? 0 : [&] {
            int s = 0;
            for (int t : c.taps)
                s += t;
            return s;
        }();
        // The shift drops the fraction and the result is then clamped. Sharpen gives 77 * 32 >> 5
        // = 77, offAnchor 77 * 8 >> 2 = 154, wideSums 12089 >> 4 = 755, clamped to 255, and
        // beyond16Bits 5005000 >> 16 = 76, not 77.
        const int want = std::clamp((77 * sum) >> c.shift, 0, 255);
        for (int y = 0; y < 4; ++y)
            for (int k = 0; k < 27; ++k)
                ASSERT_EQ(uint8_t(dst->imageData[y * dst->widthStep + k]), want) << c.name;
    }
    // A vertical step: Sobel V answers on the step's two columns only, saturated at 255 on the
    // rising side and 0 on the falling side.
    Image src = Make(1, 6, 3, 0), dst = Make(1, 6, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 6; ++x)
            src->imageData[y * src->widthStep + x] = char(100);
    // Next to the step the taps 1, 2, 1 see a difference of 100, and 4 * 100 = 400 saturates to
    // 255. The top and bottom rows give the same only because the missing rows are replicated.
    iplFixedFilter(src.get(), dst.get(), IPL_SOBEL_3x3_V);
    for (int y = 0; y < 3; ++y) {
        const uint8_t* row = reinterpret_cast<uint8_t*>(dst->imageData + y * dst->widthStep);
        EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0})) << y;
    }
}

// The float filter writes the interior only; outside it the destination keeps its bytes.
TEST(IplFilters, FloatFilterWritesTheInteriorOnly) {
    Image src = Make(3, 8, 6, 10), dst = Make(3, 8, 6, 0xEE);
    const std::vector<float> w = BoxWeights(5, 0.04f);
    iplFilterFloat2D(src.get(), dst.get(), w.data(), 5, 5, 2, 2);
    ASSERT_EQ(iplGetErrStatus(), IPL_StsOk);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // A 5 x 5 kernel anchored at (2, 2) fits at columns 2 to 5 and rows 2 to 3. Its 25
            // weights of 0.04 sum to 1, so the flat value 10 comes out as 10.
            const bool inner = x >= 2 && x < 6 && y >= 2 && y < 4;
            EXPECT_EQ(uint8_t(dst->imageData[y * dst->widthStep + 3 * x]), inner ? 10 : 0xEE)
                << x << "," << y;
        }
}

// Unknown filters, kernels and images are refused with IPL_StsBadArg and write nothing.
TEST(IplFilters, BadArgumentsWriteNothing) {
    Image src = Make(3, 6, 6), dst = Make(3, 6, 6, 0x11), other = Make(3, 5, 6), grey = Make(1, 6, 6);
    Noise(src.get(), 3);
    const std::vector<uint8_t> before = Bytes(dst.get());
    // A valid kernel that copies the picture, so only the argument named in each case is wrong.
    // Were a call accepted, the noise would replace the 0x11 bytes and show.
    const int taps[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    IplConvKernel* k = iplCreateConvKernel(3, 3, 1, 1, taps, 0);
    IplConvKernel* two[2] = {k, k};
    const float weights[9] = {};
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"filter 0", [&] { iplFixedFilter(src.get(), dst.get(), 0); }},
        {"filter 6", [&] { iplFixedFilter(src.get(), dst.get(), 6); }},
        {"in place", [&] { iplFixedFilter(dst.get(), dst.get(), IPL_LAPLACIAN_3x3); }},
        {"sizes differ", [&] { iplFixedFilter(other.get(), dst.get(), IPL_LAPLACIAN_3x3); }},
        {"channels differ", [&] { iplConvolve2D(grey.get(), dst.get(), &k, 1, IPL_SUM); }},
        {"two kernels", [&] { iplConvolve2D(src.get(), dst.get(), two, 2, IPL_SUM); }},
        {"other combination", [&] { iplConvolve2D(src.get(), dst.get(), &k, 1, 3); }},
        {"null kernel", [&] { iplConvolve2D(src.get(), dst.get(), nullptr, 1, IPL_SUM); }},
        {"float anchor outside", [&] { iplFilterFloat2D(src.get(), dst.get(), weights, 3, 3, 3, 1); }},
        {"float no kernel", [&] { iplFilterFloat2D(src.get(), dst.get(), nullptr, 3, 3, 1, 1); }},
        {"null image", [&] { iplFixedFilter(nullptr, dst.get(), IPL_LAPLACIAN_3x3); }},
    };
    for (const auto& c : cases) {
        // Clears the status left by the previous case, so that each call has to report its own
        // error.
        iplSetErrStatus(IPL_StsOk);
        c.call();
        EXPECT_EQ(iplGetErrStatus(), IPL_StsBadArg) << c.name;
        EXPECT_EQ(Bytes(dst.get()), before) << c.name;
    }
    // The cases hold k by reference and use it when they are called, so it may be deleted only
    // after the loop.
    iplDeleteConvKernel(k);
    iplDeleteConvKernel(nullptr);
    EXPECT_EQ(iplCreateConvKernel(0, 3, 0, 0, taps, 0), nullptr);
    // A shift of 32 is as wide as a 32-bit sum, and C++ leaves such a shift undefined; the kernel
    // is refused when it is created.
    EXPECT_EQ(iplCreateConvKernel(3, 3, 1, 1, taps, 32), nullptr);
    EXPECT_EQ(iplCreateConvKernel(3, 3, 1, 1, nullptr, 0), nullptr);
}

// testsrc-like noise and gradients through every call, judged by opencv and scipy.
TEST(IplFilters, AgreeWithOpencvFilter2DAndScipyCorrelate) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    const int w = 61, h = 23, c = 3;
    Image src = Make(c, w, h);
    Noise(src.get(), 11);
    // The values climb by 4 per byte and wrap at 256, so a row is a sawtooth: byte 63 of row 0 is
    // 252 and byte 64 is 0 again.
    for (int y = 0; y < 8; ++y) // a band of gradients, where rounding matters most
        for (int k = 0; k < w * c; ++k)
            src->imageData[y * src->widthStep + k] = char((k * 4 + y * 9) & 0xFF);
    testsupport::ScopedTempDir dir;
    std::ofstream file(dir.file("filters.bin"), std::ios::binary);
    // Writes 183 bytes per row and leaves out the padding byte that fills the step to 184.
    const auto rows = [&](const IplImage* image) {
        for (int y = 0; y < h; ++y)
            file.write(image->imageData + y * image->widthStep, w * c);
    };
    for (const Call& call : Calls()) {
        // Filled with 0, so the border that the float filter leaves alone reaches the script as
        // zeros.
        Image dst = Make(c, w, h, 0);
        RunCall(call, src.get(), dst.get());
        if (call.kind == 2) {
            // A record is a text line, the raw 4-byte weights or taps, the source rows and then
            // the result rows. The header gives rows before columns, the reverse of the order in
            // the library calls.
            file << "float " << call.rows << " " << call.cols << " " << call.ax << " " << call.ay << "\n";
            file.write(reinterpret_cast<const char*>(call.weights.data()),
                       std::streamsize(4 * call.weights.size()));
        } else {
            std::vector<int> taps = call.taps;
            // Fixed filters carry no taps in the table, so the library's own are written out, 25
            // for the 5 x 5 and 9 for the others. The script can then treat them as integer
            // kernels with shift 0.
            if (call.kind == 0)
                taps = call.filter == IPL_LAPLACIAN_5x5
                           ? std::vector<int>(kIplLaplacian5x5, kIplLaplacian5x5 + 25)
                           : std::vector<int>(call.filter == IPL_LAPLACIAN_3x3 ? kIplLaplacian3x3
                                              : call.filter == IPL_SOBEL_3x3_H ? kIplSobel3x3H
                                                                               : kIplSobel3x3V,
                                              (call.filter == IPL_LAPLACIAN_3x3 ? kIplLaplacian3x3
                                               : call.filter == IPL_SOBEL_3x3_H ? kIplSobel3x3H
                                                                                : kIplSobel3x3V) +
                                                  9);
            file << "int " << call.rows << " " << call.cols << " " << call.ax << " " << call.ay << " "
                 << call.shift << "\n";
            file.write(reinterpret_cast<const char*>(taps.data()), std::streamsize(4 * taps.size()));
        }
        rows(src.get());
        rows(dst.get());
    }
    // Closing flushes the last record; the script starts while this object is still alive and
    // could otherwise read a cut-off file.
    file.close();
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(
                  python + " " MOVANTO_SOURCE_DIR "/tests/platform/imaging/ipl_filters_check.py " +
                      dir.file("filters.bin") + " " + std::to_string(w) + " " + std::to_string(h) + " " +
                      std::to_string(c),
                  &out),
              0)
        << out;
    // Eleven is the number of entries in Calls, so a script that stopped early can't pass.
    EXPECT_NE(out.find("records 11"), std::string::npos) << out;
    EXPECT_NE(out.find("int_differences 0\n"), std::string::npos) << out;
    const auto value = [&](const std::string& key) {
        const size_t at = out.find(key + " ");
        // A missing number becomes 99, which fails the upper bounds below without a separate
        // check.
        return at == std::string::npos ? 99.0 : std::stod(out.substr(at + key.size() + 1));
    };
    EXPECT_LE(value("float_error"), 1.0) << out;
    EXPECT_LE(value("scipy_error"), 1.0) << out;
}
