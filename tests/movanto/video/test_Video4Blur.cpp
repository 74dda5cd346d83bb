// Blur and sharpen: the rules' edge cases (their pixels are checked against opencv, scipy and
// numpy by tone_fx_check.py).
#include "video/Video4.h"

#include "imaging/ImageKernels.h"

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

struct Bitmap {
    Bitmap(int32_t w, int32_t h, int bitCount, BYTE fill = 0)
        : stride((w * bitCount / 8 + 3) & ~3), bits(size_t(stride) * h, fill) {
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = WORD(bitCount);
        header.biCompression = BI_RGB;
    }
    void Noise(uint32_t seed) {
        for (BYTE& b : bits)
            b = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    BITMAPINFOHEADER header{};
    int32_t stride;
    std::vector<BYTE> bits;
};

struct Object {
    Object() {
        sample.si_Flags = 0x10;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_EndZeit = 480000;
        SetNewObjectEffectDefaults(&o);
    }
    Object& With(std::initializer_list<std::pair<EffectParamId, int32_t>> effects) {
        for (const auto& [id, value] : effects) {
            SFXSetValue(&o, id, value, 0);
            SFXSetActive(&o, id);
        }
        return *this;
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

void Filter(Bitmap& frame, Object& obj, Bitmap* alpha = nullptr) {
    DoBlurSharpenFX(&frame.header, frame.bits.data(), alpha ? &alpha->header : nullptr,
                    alpha ? alpha->bits.data() : nullptr, &obj.o, &obj.sample, 0, CEffFlags(), 8, 0);
}

} // namespace

// Values that change nothing, and uniform frames that every blur and sharpen keep.
TEST(Video4Blur, NeutralValuesAndUniformFrames) {
    const struct {
        const char* name;
        std::initializer_list<std::pair<EffectParamId, int32_t>> effects;
        bool uniformOnly;
    } cases[] = {
        {"plain blur -32768", {{RFX_BLUR, -32768}}, false},
        {"selective blur -32768", {{FX_SEL_BLUR, 0}, {RFX_BLUR, -32768}}, false},
        {"plain sharpen -32768", {{RFX_SHARPEN, -32768}}, false},
        {"selective sharpen -32768", {{FX_SEL_BLUR, 0}, {RFX_SHARPEN, -32768}}, false},
        {"plain blur -20000", {{RFX_BLUR, -20000}}, true},
        {"plain blur 0", {{RFX_BLUR, 0}}, true},
        {"plain blur 32767", {{RFX_BLUR, 32767}}, true},
        {"plain sharpen 32767", {{RFX_SHARPEN, 32767}}, true},
        {"selective blur 32767", {{FX_SEL_BLUR, 32767}, {RFX_BLUR, 32767}}, true},
        {"selective blur, low threshold", {{FX_SEL_BLUR, -32768}, {RFX_BLUR, 5000}}, true},
        {"selective sharpen 32767", {{FX_SEL_BLUR, -32768}, {RFX_SHARPEN, 32767}}, true},
    };
    for (const auto& c : cases)
        for (BYTE level : {BYTE(0), BYTE(77), BYTE(255)}) {
            Bitmap frame(23, 9, 24, level);
            if (!c.uniformOnly)
                frame.Noise(level + 1u);
            const std::vector<BYTE> before = frame.bits;
            Object obj;
            obj.With(c.effects);
            Filter(frame, obj);
            for (int y = 0; y < 9; ++y)
                ASSERT_EQ(
                    std::memcmp(&frame.bits[size_t(y) * frame.stride], &before[size_t(y) * frame.stride], 69),
                    0)
                    << c.name << " level " << int(level);
        }
}

// The rounded division keeps every frame under threshold 1 (only equal neighbours weigh), at
// every radius; the truncating factor of 65536 / A turned 255 into 254 from radius 2 on.
TEST(Video4Blur, SelectiveBlurWithThresholdOneKeepsTheFrame) {
    Bitmap src(17, 13, 24), dst(17, 13, 24);
    src.Noise(4);
    for (int x = 0; x < 17 * 3; ++x)
        src.bits[size_t(5) * src.stride + x] = 255;
    for (int radius = 1; radius <= 4; ++radius) {
        dst.bits.assign(dst.bits.size(), 0);
        SelectiveBlur(&src.header, src.bits.data(), &dst.header, dst.bits.data(), 1, radius);
        for (int y = 0; y < 13; ++y)
            ASSERT_EQ(std::memcmp(&dst.bits[size_t(y) * dst.stride], &src.bits[size_t(y) * src.stride], 51),
                      0)
                << "radius " << radius;
    }
    // Mismatched sizes, missing bitmaps, radius or threshold 0: nothing written.
    Bitmap other(16, 13, 24);
    const std::vector<BYTE> before = dst.bits;
    SelectiveBlur(&src.header, src.bits.data(), &other.header, dst.bits.data(), 3, 1);
    SelectiveBlur(&src.header, nullptr, &dst.header, dst.bits.data(), 3, 1);
    SelectiveBlur(&src.header, src.bits.data(), &dst.header, dst.bits.data(), 0, 1);
    SelectiveBlur(&src.header, src.bits.data(), &dst.header, dst.bits.data(), 3, 0);
    SelectiveSharpen(&src.header, src.bits.data(), &other.header, dst.bits.data(), 3, 2);
    SelectiveSharpen(&src.header, src.bits.data(), &dst.header, dst.bits.data(), 3, 0);
    EXPECT_EQ(dst.bits, before);
}

// The sharpen at 32767 is centre 120, neighbours -11, shift 5: one bright pixel on grey.
TEST(Video4Blur, PlainSharpenKernelAtItsTop) {
    Bitmap frame(5, 5, 24, 100);
    BYTE* centre = &frame.bits[size_t(2) * frame.stride + 2 * 3];
    centre[0] = centre[1] = centre[2] = 110;
    Object obj;
    obj.With({{RFX_SHARPEN, 32767}});
    Filter(frame, obj);
    EXPECT_EQ(centre[0], (120 * 110 - 11 * 8 * 100) >> 5);         // 137
    EXPECT_EQ(centre[3], (120 * 100 - 11 * (7 * 100 + 110)) >> 5); // its neighbour: 96
    EXPECT_EQ(frame.bits[0], 100);
}

// A 2 × 2 frame has no interior: every pixel takes the renormalised part of the 3 × 3 kernel.
TEST(Video4Blur, TwoByTwoFrameByTheBorderRule) {
    Bitmap frame(2, 2, 24);
    const BYTE values[4] = {0, 40, 200, 255}; // memory order: bottom-left, bottom-right, top-left, top-right
    for (int i = 0; i < 4; ++i)
        std::memset(&frame.bits[size_t(i / 2) * frame.stride + (i % 2) * 3], values[i], 3);
    Object obj;
    obj.With({{RFX_BLUR, -20000}});
    float kernel[49];
    int n = 0;
    BuildBoxBlurKernel(-20000, kernel, &n);
    ASSERT_EQ(n, 3);
    const float inner = kernel[4], outer = kernel[0];
    Filter(frame, obj);
    for (int i = 0; i < 4; ++i) {
        const float sum = inner + 3 * outer;
        const float others = float(values[0] + values[1] + values[2] + values[3] - values[i]);
        const long want = std::lrintf(inner / sum * values[i] + outer / sum * others);
        EXPECT_NEAR(frame.bits[size_t(i / 2) * frame.stride + (i % 2) * 3], want, 1) << i;
    }
}

// The kernel grows without jumps: identity at -32768, the uniform 3 × 3 box inside 5 × 5 at a
// step of 25000, 7 × 7 at the top, weights summing to 1.
TEST(Video4Blur, BoxKernelSizesAndWeights) {
    const struct {
        int32_t value;
        int size;
        float centre, corner;
    } cases[] = {{-32768, 3, 1.0f, 0.0f}, {-7768, 5, 1.0f / 9.0f, 0.0f}, {17232, 7, 1.0f / 25.0f, 0.0f}};
    for (const auto& c : cases) {
        float k[49];
        int n = 0;
        BuildBoxBlurKernel(c.value, k, &n);
        ASSERT_EQ(n, c.size) << c.value;
        EXPECT_FLOAT_EQ(k[n * n / 2], c.centre) << c.value;
        EXPECT_FLOAT_EQ(k[0], c.corner) << c.value;
    }
    for (int32_t v : {-32768, -7769, -7767, 0, 17231, 32767}) {
        float k[49];
        int n = 0;
        BuildBoxBlurKernel(v, k, &n);
        double sum = 0;
        for (int i = 0; i < n * n; ++i)
            sum += k[i];
        EXPECT_NEAR(sum, 1.0, 1e-5) << v;
    }
}

// In plain mode the alpha plane is blurred as a fourth channel; the selective mode leaves it.
TEST(Video4Blur, PlainModeFiltersTheAlphaPlane) {
    Bitmap frame(12, 6, 24, 90), alpha(12, 6, 8, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 6; x < 12; ++x)
            alpha.bits[size_t(y) * alpha.stride + x] = 255;
    const std::vector<BYTE> colours = frame.bits, mask = alpha.bits;
    Object selective;
    selective.With({{FX_SEL_BLUR, 0}, {RFX_BLUR, 32767}});
    Filter(frame, selective, &alpha);
    EXPECT_EQ(alpha.bits, mask);
    Object plain;
    plain.With({{RFX_BLUR, 0}});
    Filter(frame, plain, &alpha);
    EXPECT_EQ(frame.bits, colours) << "uniform colours stay";
    EXPECT_GT(alpha.bits[5], 0);
    EXPECT_LT(alpha.bits[6], 255);
    EXPECT_EQ(alpha.bits[0], 0);
    EXPECT_EQ(alpha.bits[11], 255);
}

// The vector forms of the selective blur (SSE2 and AVX2, radius 1 to 4) give the plain form's
// bytes, down to frames with one interior row or column or none.
TEST(Video4Blur, SelectiveBlurVectorFormEqualsThePlainForm) {
    for (const TImageKernelLevel supported : {TImageKernelLevel::Sse2, TImageKernelLevel::Avx2}) {
        if (supported > SupportedImageKernelLevel())
            continue;
        SCOPED_TRACE(int(supported));
        for (const int width : {5, 6, 9, 21, 70})
            for (const int radius : {1, 2, 3, 4})
                for (const int threshold : {1, 7, 60, 255}) {
                    Bitmap src(width, 9, 24), plain(width, 9, 24), fast(width, 9, 24);
                    src.Noise(uint32_t(width * 7 + threshold));
                    for (int x = 0; x < width * 3; ++x) // a flat band and a hard edge
                        src.bits[size_t(4) * src.stride + x] = x < width * 3 / 2 ? 200 : 10;
                    SetImageKernelLevel(TImageKernelLevel::Plain);
                    SelectiveBlur(&src.header, src.bits.data(), &plain.header, plain.bits.data(), threshold,
                                  radius);
                    SetImageKernelLevel(supported);
                    SelectiveBlur(&src.header, src.bits.data(), &fast.header, fast.bits.data(), threshold,
                                  radius);
                    ASSERT_EQ(fast.bits, plain.bits) << width << " " << radius << " " << threshold;
                }
        // The largest sums: radius 4, threshold 255, a flat bright frame with one dark dot, and a
        // checkerboard of 0 and 255 (every weight 255 or 0).
        for (const int pattern : {0, 1}) {
            Bitmap src(40, 12, 24), plain(40, 12, 24), fast(40, 12, 24);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 40 * 3; ++x)
                    src.bits[size_t(y) * src.stride + x] =
                        pattern ? BYTE(((x / 3 + y) & 1) ? 255 : 0) : BYTE(x == 60 && y == 6 ? 0 : 255);
            SetImageKernelLevel(TImageKernelLevel::Plain);
            SelectiveBlur(&src.header, src.bits.data(), &plain.header, plain.bits.data(), 255, 4);
            SetImageKernelLevel(supported);
            SelectiveBlur(&src.header, src.bits.data(), &fast.header, fast.bits.data(), 255, 4);
            EXPECT_EQ(fast.bits, plain.bits) << pattern;
        }
    }
    SetImageKernelLevel(SupportedImageKernelLevel());
}
