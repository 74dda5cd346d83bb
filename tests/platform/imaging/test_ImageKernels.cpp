#include "imaging/ImageKernels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<BYTE>(rng() & 0xFF);
    return b;
}

// Variants the processor offers besides the plain form.
std::vector<const TImageKernelTable*> FastVariants() {
    std::vector<const TImageKernelTable*> v;
    if (Sse2ImageKernels())
        v.push_back(Sse2ImageKernels());
    if (Avx2ImageKernels())
        v.push_back(Avx2ImageKernels());
    return v;
}

BITMAPINFOHEADER Header24(int width, int height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    return h;
}

// Sizes that are below, at and above every group size; offsets make every row unaligned.
const int kWidths[] = {1, 2, 3, 5, 7, 15, 16, 17, 31, 33, 47, 48, 66};
const int kHeights[] = {1, 2, 3, 5};
constexpr int kOffset = 3;

} // namespace

// Every processor-specific form gives exactly the plain form's bytes, including the padding and
// guard bytes it must not touch.
TEST(ImageKernelVariants, EqualThePlainFormOnOddSizesAndUnalignedRows) {
    const TImageKernelTable& plain = PlainImageKernels();
    const auto variants = FastVariants();
    if (variants.empty())
        GTEST_SKIP() << "no SIMD forms on this processor";
    unsigned seed = 1;
    for (const TImageKernelTable* fast : variants) {
        for (int w : kWidths) {
            for (int h : kHeights) {
                SCOPED_TRACE(std::string(fast->name) + " " + std::to_string(w) + "x" + std::to_string(h));
                const int stride = 3 * w + 5; // never a multiple of 4 or 16
                const size_t image = static_cast<size_t>(stride) * h + 64;
                const Bytes src = RandomBytes(image, ++seed);
                const Bytes base = RandomBytes(image, ++seed);
                auto same = [&](auto&& apply) {
                    Bytes a = base, b = base;
                    apply(plain, a.data() + kOffset);
                    apply(*fast, b.data() + kOffset);
                    EXPECT_EQ(a, b);
                };
                const int alphas[] = {0, 1, 0x4000, 0x7FFF};
                for (int alpha : alphas)
                    same([&](const TImageKernelTable& t, BYTE* d) {
                        t.echoBlend24(d, src.data() + 1, alpha, w, h);
                    });
                same([&](const TImageKernelTable& t, BYTE* d) { t.maskAddBytes(d, w * h * 3, 0x3C, 0xF1); });
                same([&](const TImageKernelTable& t, BYTE* d) { t.signMaskBytes(d, w * h * 3); });
                same([&](const TImageKernelTable& t, BYTE* d) { t.rotateChannelsLeft(d, stride, w, h); });
                same([&](const TImageKernelTable& t, BYTE* d) { t.rotateChannelsRight(d, stride, w, h); });
                same([&](const TImageKernelTable& t, BYTE* d) { t.maskChannels(d, stride, w, h); });
                for (int radius : {1, 2})
                    same([&](const TImageKernelTable& t, BYTE* d) {
                        t.smoothInterior(src.data() + 2, d, stride, w, h, 200, radius);
                    });
                same([&](const TImageKernelTable& t, BYTE* d) {
                    t.rgb24ToYuy2(d, src.data() + 1, 2 * w + 6, stride, w, h);
                });
                // YV12 reads rows of exactly 3 * width bytes.
                same([&](const TImageKernelTable& t, BYTE* d) {
                    const int yStride = w + 9;
                    BYTE* y = d;
                    BYTE* v = y + yStride * h;
                    BYTE* u = v + (yStride / 2) * ((h + 1) / 2);
                    t.rgb24ToYv12(y, u, v, src.data() + 1, w, h, yStride);
                });
                same([&](const TImageKernelTable& t, BYTE* d) {
                    const int yStride = w + 3, cStride = w / 2 + 5;
                    t.yuy2ToYv12(src.data() + 1, 2 * w, 2 * w + 7, d, d + yStride * h,
                                 d + yStride * h + cStride * h, yStride, cStride, h);
                });
                same([&](const TImageKernelTable& t, BYTE* d) {
                    const int yStride = w + 3, cStride = w / 2 + 5;
                    const BYTE* y = src.data() + 1;
                    const BYTE* u = y + yStride * h;
                    const BYTE* v = u + cStride * ((h + 1) / 2);
                    t.yv12ToYuy2(y, u, v, d, w, h, yStride, cStride, 2 * w + 2);
                });
            }
        }
    }
}

// Area averaging written from the areas themselves: source pixel i spans [i * dw, (i + 1) * dw)
// and destination pixel o spans [o * sw, (o + 1) * sw) on a common scale; each output is the
// integer mean of the overlaps, across first (a byte per channel), then down.
Bytes AreaAveragedByOverlap(const Bytes& src, int sw, int sh, int dw, int dh) {
    auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
        return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    Bytes across(static_cast<size_t>(sh) * dw * 3), out(static_cast<size_t>(dh) * dw * 3);
    for (int y = 0; y < sh; ++y)
        for (int o = 0; o < dw; ++o)
            for (int ch = 0; ch < 3; ++ch) {
                int64_t sum = 0;
                for (int i = 0; i < sw; ++i)
                    sum += overlap(int64_t{i} * dw, int64_t{i + 1} * dw, int64_t{o} * sw, int64_t{o + 1} * sw) *
                           src[(static_cast<size_t>(y) * sw + i) * 3 + ch];
                across[(static_cast<size_t>(y) * dw + o) * 3 + ch] = static_cast<BYTE>(sum / sw);
            }
    for (int o = 0; o < dh; ++o)
        for (int x = 0; x < dw * 3; ++x) {
            int64_t sum = 0;
            for (int i = 0; i < sh; ++i)
                sum += overlap(int64_t{i} * dh, int64_t{i + 1} * dh, int64_t{o} * sh, int64_t{o + 1} * sh) *
                       across[static_cast<size_t>(i) * dw * 3 + x];
            out[static_cast<size_t>(o) * dw * 3 + x] = static_cast<BYTE>(sum / sh);
        }
    return out;
}

TEST(ImageKernelVariants, AreaDownscaleAveragesTheCoveredAreasInEveryForm) {
    std::vector<const TImageKernelTable*> tables = FastVariants();
    tables.insert(tables.begin(), &PlainImageKernels());
    struct Size {
        int sw, sh, dw, dh;
    };
    // Cut shares, whole factors, equal sizes, a wider destination, a picture to a button, a line
    // too long for the channels to be summed in one word; eight-row blocks with rows left below.
    for (const TImageKernelTable* t : tables)
        for (const Size z : {Size{6, 2, 4, 2}, Size{66, 34, 17, 5}, Size{40, 40, 40, 40}, Size{8, 4, 11, 3},
                             Size{1, 1, 1, 1}, Size{720, 576, 213, 171}, Size{720, 576, 158, 29},
                             Size{517, 19, 100, 7}, Size{8300, 2, 7, 1}}) {
            const Bytes src = RandomBytes(static_cast<size_t>(z.sw) * z.sh * 3, z.sw + z.dw);
            Bytes dst(static_cast<size_t>(z.dw) * z.dh * 3, 0x77);
            std::vector<uint32_t> temp((AreaDownscaleScratchBytes(z.sw, z.sh, z.dw, z.dh) + 3) / 4);
            std::vector<const BYTE*> in;
            std::vector<BYTE*> out;
            for (int y = 0; y < z.sh; ++y)
                in.push_back(src.data() + static_cast<size_t>(y) * z.sw * 3);
            for (int y = 0; y < z.dh; ++y)
                out.push_back(dst.data() + static_cast<size_t>(y) * z.dw * 3);
            t->areaDownscale(in.data(), z.sw, z.sh, out.data(), z.dw, z.dh, reinterpret_cast<BYTE*>(temp.data()));
            EXPECT_EQ(dst, AreaAveragedByOverlap(src, z.sw, z.sh, z.dw, z.dh))
                << t->name << " " << z.sw << "x" << z.sh << "->" << z.dw << "x" << z.dh;
        }
}

// The allowed level picks the dispatchers' table and never exceeds what the processor runs.
TEST(ImageKernelLevel, PicksTheTableAndStaysWithinTheProcessor) {
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    EXPECT_EQ(ImageKernelLevel(), supported); // nothing lowered it yet
    EXPECT_EQ(Sse2ImageKernels() != nullptr, supported >= TImageKernelLevel::Sse2);
    EXPECT_EQ(Avx2ImageKernels() != nullptr, supported >= TImageKernelLevel::Avx2);
    const struct {
        TImageKernelLevel level;
        const char* name;
    } cases[] = {{TImageKernelLevel::Plain, "plain"},
                 {TImageKernelLevel::Sse2, "sse2"},
                 {TImageKernelLevel::Avx2, "avx2"}};
    for (const auto& c : cases) {
        SetImageKernelLevel(c.level);
        if (c.level > supported) {
            EXPECT_EQ(ImageKernelLevel(), supported);
            continue;
        }
        EXPECT_EQ(ImageKernelLevel(), c.level);
        EXPECT_STREQ(ActiveImageKernels().name, c.name);
    }
    SetImageKernelLevel(supported);
}

TEST(ImageKernelReference, PixelEffectValues) {
    // Weights are 0x7FFF - alpha and alpha over 0x8000: each end loses one unit of a non-zero byte.
    Bytes dst = {0, 1, 128, 255, 200, 7};
    const Bytes src = {255, 0, 10, 1, 0, 100};
    Bytes d = dst;
    EchoBlend24(d.data(), src.data(), 0, 2, 1);
    EXPECT_EQ(d, (Bytes{254, 0, 9, 0, 0, 99}));
    d = dst;
    EchoBlend24(d.data(), src.data(), 0x7FFF, 2, 1);
    EXPECT_EQ(d, (Bytes{0, 0, 127, 254, 199, 6}));

    Bytes s = {0x00, 0x7F, 0x80, 0xFF};
    SignMaskBytes(s.data(), 4);
    EXPECT_EQ(s, (Bytes{0x00, 0x00, 0xFF, 0xFF}));
    Bytes m = {0xFF, 0x0F, 0x10};
    MaskAddBytes(m.data(), 3, 0x0F, 0xF8);
    EXPECT_EQ(m, (Bytes{0x07, 0x07, 0xF8}));

    Bytes px = {1, 2, 3, 0xFF, 0xFF, 0xFF, 9};
    RotateChannelsLeft(px.data(), 7, 1, 1);
    EXPECT_EQ(px, (Bytes{2, 3, 1, 0xFF, 0xFF, 0xFF, 9}));
    RotateChannelsRight(px.data(), 7, 2, 1);
    EXPECT_EQ(px, (Bytes{1, 2, 3, 0xFF, 0xFF, 0xFF, 9}));
    MaskChannels(px.data(), 7, 2, 1);
    EXPECT_EQ(px, (Bytes{0, 0, 0, 0x70, 0x70, 0xE0, 9}));
}

TEST(ImageKernelReference, EdgePreservingSmoothInteriorOnly) {
    const int w = 5, h = 4, stride = (3 * w + 3) & ~3;
    const BITMAPINFOHEADER info = Header24(w, h);
    struct Case {
        BYTE value;
        BYTE expected;
    };
    // A = 80, e = 819: the halved neighbours drop the low bit, so 101 also gives 99.
    for (const Case c : {Case{100, 99}, Case{101, 99}}) {
        Bytes src(stride * h, c.value), dst(stride * h, 7);
        ASSERT_EQ(EdgePreservingSmooth24(&info, src.data(), &info, dst.data(), 10, 1), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const bool interior = x >= 1 && x < w - 1 && y >= 1 && y < h - 1;
                    EXPECT_EQ(dst[y * stride + 3 * x + ch], interior ? c.expected : 7) << x << "," << y;
                }
    }
    Bytes src(stride * h, 100), dst(stride * h, 7);
    const BITMAPINFOHEADER other = Header24(w + 1, h);
    EXPECT_EQ(EdgePreservingSmooth24(&info, src.data(), &info, dst.data(), 10, 3), 0);
    EXPECT_EQ(EdgePreservingSmooth24(&info, src.data(), &info, dst.data(), 0, 1), 0);
    EXPECT_EQ(EdgePreservingSmooth24(&info, src.data(), &other, dst.data(), 10, 1), 0);
    EXPECT_EQ(dst, Bytes(stride * h, 7));
}

TEST(ImageKernelReference, AreaDownscaleAveragesAndRefusesOddSources) {
    // One row pair of six grey pixels into four: the shares of the cut pixels carry over.
    const int sw = 6, sh = 2, dw = 4, dh = 2;
    const BITMAPINFOHEADER si = Header24(sw, sh), di = Header24(dw, dh);
    Bytes src(Rgb24RowBytes(sw) * sh), dst(Rgb24RowBytes(dw) * dh, 0xEE);
    const BYTE row[6] = {0, 30, 60, 90, 120, 150};
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int ch = 0; ch < 3; ++ch)
                src[y * Rgb24RowBytes(sw) + 3 * x + ch] = static_cast<BYTE>(row[x] + ch);
    ASSERT_TRUE(AreaDownscale24({&si, src.data(), nullptr}, {&di, dst.data(), nullptr}));
    const int expected[4] = {10, 50, 100, 140};
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(dst[y * Rgb24RowBytes(dw) + 3 * x + ch], expected[x] + ch) << x;

    // 4 x 4 into 2 x 2: plain means of the 2 x 2 blocks.
    const BITMAPINFOHEADER s4 = Header24(4, 4), d2 = Header24(2, 2);
    Bytes big(Rgb24RowBytes(4) * 4), small(Rgb24RowBytes(2) * 2, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int ch = 0; ch < 3; ++ch)
                big[y * Rgb24RowBytes(4) + 3 * x + ch] = static_cast<BYTE>(x * 10 + y * 40);
    ASSERT_TRUE(AreaDownscale24({&s4, big.data(), nullptr}, {&d2, small.data(), nullptr}));
    EXPECT_EQ(small[0], 5 + 20);
    EXPECT_EQ(small[3], 25 + 20);
    EXPECT_EQ(small[Rgb24RowBytes(2)], 5 + 100);

    const BITMAPINFOHEADER odd = Header24(5, 2);
    Bytes untouched(Rgb24RowBytes(dw) * dh, 0x5A);
    Bytes oddSrc(Rgb24RowBytes(5) * 2, 1);
    EXPECT_FALSE(AreaDownscale24({&odd, oddSrc.data(), nullptr}, {&di, untouched.data(), nullptr}));
    EXPECT_EQ(untouched, Bytes(Rgb24RowBytes(dw) * dh, 0x5A));
}

TEST(ImageKernelReference, ColourConversionValuesAndOrientation) {
    // Two rows of two pixels, bottom-up: the bottom row black, the top row white.
    const Bytes bgr = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
    Bytes yuy2(8);
    ConvertRGB24ToYUY2(yuy2.data(), bgr.data(), 4, 8, 2, 2, 0);
    EXPECT_EQ(yuy2, (Bytes{235, 128, 235, 128, 16, 128, 16, 128})); // output top-down

    // YV12: V plane, then U plane; the chroma of a block is that of the mean of its four pixels.
    const Bytes block = {
        0, 255, 0,   255, 0,   0, // bottom row: green, blue (bottom-right)
        0, 0,   255, 0,   255, 0, // top row: red (top-left), green
    };
    Bytes planes(4 + 1 + 1, 0);
    ConvertRGB24ToYV12(planes.data(), planes.data() + 5, planes.data() + 4, block.data(), 2, 2, 2);
    EXPECT_EQ(planes[0], 82);  // red
    EXPECT_EQ(planes[1], 145); // green
    EXPECT_EQ(planes[3], 41);  // blue
    // The mean of red, two greens and blue is (63.75, 127.5, 63.75) in B, G, R.
    EXPECT_EQ(planes[5], 109); // U = 128 - 0.148 * 63.75 - 0.291 * 127.5 + 0.439 * 63.75 = 109.45
    EXPECT_EQ(planes[4], 105); // V = 128 + 0.439 * 63.75 - 0.368 * 127.5 - 0.071 * 63.75 = 104.54
}

TEST(ImageKernelReference, Yuy2AndYv12Reorder) {
    // 4 x 2 YUY2 -> YV12: the two rows' chroma averaged, truncating.
    const Bytes yuy2 = {10, 100, 11, 200, 12, 50, 13, 60, 20, 101, 21, 203, 22, 51, 23, 62};
    Bytes y(8), u(2), v(2);
    ConvertYUY2ToYV12(yuy2.data(), 8, 8, y.data(), u.data(), v.data(), 4, 2, 2);
    EXPECT_EQ(y, (Bytes{10, 11, 12, 13, 20, 21, 22, 23}));
    EXPECT_EQ(u, (Bytes{100, 50}));
    EXPECT_EQ(v, (Bytes{201, 61}));

    // Back: each chroma row serves two output rows.
    Bytes out(16);
    ConvertYV12ToYUY2(y.data(), u.data(), v.data(), out.data(), 4, 2, 4, 2, 8);
    EXPECT_EQ(out, (Bytes{10, 100, 11, 201, 12, 50, 13, 61, 20, 100, 21, 201, 22, 50, 23, 61}));
}
