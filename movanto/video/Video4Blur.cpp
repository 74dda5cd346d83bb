// Blur and sharpen of the built-in chain: the plain box blur with its float kernel and the 3 × 3
// sharpening convolution on the image library's view of the frame (alpha plane included), or the
// selective, edge-preserving forms on the colour bytes alone.
#include "video/Video4.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "imaging/ImageKernels.h"
#include "imaging/IplFilters.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "video/FxMeasure.h"
#include "video/IplViews.h"
#include "video/IplWorkImage.h"
#include "video/Video4Lock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace {

const char kUnit[] = "Video4";

// The largest radius the vector form of the selective blur takes.
constexpr int32_t kSelectiveBlurVectorRadius = 4;

// Only the low byte of mode reaches the activity tests, here and in CurveOn; the bits above it are
// dropped.
bool On(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsObjectEffectActive(object, id, mode & 0xFFu) != 0;
}
bool CurveOn(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsRubberCurveActive(object, id, static_cast<int32_t>(mode & 0xFFu)) != 0;
}

// A negative height, which marks a top-down bitmap, passes. Zero or negative widths and a zero
// height do not, so the loops and divisions behind this test have at least one pixel to work on.
bool Is24(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 24 && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}

// Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes, of which the last is padding. The 64-bit start keeps wide rows from
// overflowing.
int64_t Stride(const BITMAPINFOHEADER* h) {
    return (int64_t{h->biWidth} * h->biBitCount + 31) / 32 * 4;
}
// The sign only tells the row order. The filters here look equally far up and down, so they can
// walk the rows in memory order either way.
int32_t Height(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

// Frame bytes that fit the allocator's 32-bit sizes, else 0.
int32_t FrameBytes(const BITMAPINFOHEADER* h) {
    // The product is formed in 64 bits and only then compared. The 0 for an oversized frame stops
    // DoBlurSharpenFX at its first test and makes CopyBits return null.
    const int64_t bytes = Stride(h) * Height(h);
    return bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
}

// A copy of the frame's bits (memory type 52), or null.
BYTE* CopyBits(const BITMAPINFOHEADER* h, const BYTE* bits) {
    // The caller owns the copy and hands it back to CoreFree with the same byte count and memory
    // type.
    const int32_t bytes = FrameBytes(h);
    BYTE* copy = bytes ? static_cast<BYTE*>(CoreAlloc(bytes, static_cast<TMemoryType>(52))) : nullptr;
    if (copy)
        std::memcpy(copy, bits, static_cast<size_t>(bytes));
    return copy;
}

// The selective threshold L from the value of FX_SEL_BLUR.
int32_t SelectiveThreshold(int32_t t) {
    // Maps -32768..32767 onto 0..255 and lifts 0 to 1: t = 0 gives 32768 × 255 / 65535 = 127. The
    // lower limit matters because SelectiveBlur and SelectiveSharpen do nothing at all for a
    // threshold below 1.
    return std::max<int32_t>(1, static_cast<int32_t>((int64_t{t} + 32768) * 255 / 65535));
}

// Limits before converting, since a value outside 0..255 would not survive the cast to a byte. The
// rounding follows the current floating-point mode; in the default one a tie goes to the even
// number, so 2.5 becomes 2.
BYTE RoundSaturate(float v) {
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    return static_cast<BYTE>(__builtin_lrintf(v));
}

// The pixels nearer than r to an edge, each with the part of the kernel inside the image scaled to
// a sum of 1.
void FilterEdgesRenormalised(const IplImage* src, IplImage* dst, const float* kernel, int n) {
    // src must hold the unfiltered pixels and be a different image from dst, because neighbours
    // are still read after pixels beside them have been written.
    const int r = n / 2, w = src->width, h = src->height, c = src->nChannels;
    for (int y = 0; y < h; ++y) {
        const bool edgeRow = y < r || y >= h - r;
        BYTE* out = reinterpret_cast<BYTE*>(dst->imageData) + int64_t{y} * dst->widthStep;
        for (int x = 0; x < w; ++x) {
            // Jumps from the first interior column to the last one, and the loop's increment then
            // lands on w - r. With w = 10 and r = 1, x goes 0, 1 (set to 8), 9. If the image is no
            // wider than 2 × r, no column qualifies and the whole row is computed here.
            if (!edgeRow && x >= r && x < w - r) {
                x = w - r - 1; // the interior belongs to the full kernel
                continue;
            }
            // Kernel row j lies on image row y + j - r, so these limits keep just the rows and
            // columns inside the image. At y = 0 with n = 3, j starts at 1 and the kernel row
            // above the picture is left out.
            const int j0 = std::max(0, r - y), j1 = std::min(n, h - y + r);
            const int i0 = std::max(0, r - x), i1 = std::min(n, w - x + r);
            // The sum of the kernel weights that fall inside the image. In a corner of a uniform 3
            // × 3 kernel four weights of 1/9 remain, the sum is 4/9 and each counts as 1/4, so the
            // edges do not darken. The centre weight is always included, which keeps the divisor
            // above zero.
            float sum = 0.0f;
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i)
                    sum = sum + kernel[j * n + i];
            for (int ch = 0; ch < c; ++ch) {
                float v = 0.0f;
                for (int j = j0; j < j1; ++j) {
                    const BYTE* row =
                        reinterpret_cast<const BYTE*>(src->imageData) + int64_t{y + j - r} * src->widthStep;
                    for (int i = i0; i < i1; ++i)
                        v = v + (kernel[j * n + i] / sum) * static_cast<float>(row[(x + i - r) * c + ch]);
                }
                out[x * c + ch] = RoundSaturate(v);
            }
        }
    }
}

// Pixels [x0, x1) of row y of the edge-preserving blur.
void SelectiveBlurPixels(const BYTE* srcBits, BYTE* dstBits, int64_t stride, int32_t w, int32_t h, int32_t y,
                         int32_t xBegin, int32_t xEnd, int32_t threshold, int32_t radius) {
    // a is the total weight the neighbours have when all of them equal the centre: radius 1 and
    // threshold 10 give 8 × 10 = 80. It stays the divisor near the edges too, where fewer
    // neighbours exist.
    const int64_t side = 2 * radius + 1;
    const int64_t a = (side * side - 1) * threshold;
    const int32_t y0 = std::max(0, y - radius), y1 = std::min(h - 1, y + radius);
    BYTE* out = dstBits + y * stride;
    for (int32_t x = xBegin; x < xEnd; ++x) {
        const int32_t x0 = std::max(0, x - radius), x1 = std::min(w - 1, x + radius);
        // Each channel is weighted by its own differences, so one channel of a pixel can be
        // smoothed while another keeps its value across an edge.
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t c = srcBits[y * stride + x * 3 + ch];
            int64_t weights = 0, sum = 0;
            for (int32_t yy = y0; yy <= y1; ++yy) {
                const BYTE* row = srcBits + yy * stride + ch;
                for (int32_t xx = x0; xx <= x1; ++xx) {
                    if (xx == x && yy == y)
                        continue;
                    const int32_t v = row[xx * 3];
                    // The weight falls linearly with the difference and ends at the threshold:
                    // with threshold 10, a neighbour 4 levels away counts 6, and one 10 or more
                    // levels away counts nothing.
                    const int32_t wi = threshold - (c > v ? c - v : v - c);
                    if (wi > 0) {
                        weights += wi;
                        sum += int64_t{wi} * v;
                    }
                }
            }
            // Missing and unlike neighbours leave their share to the centre; the division
            // rounds, so a uniform picture stays exactly as it is.
            const int64_t s = sum + c * (a - weights);
            // With radius 1, threshold 10 and a centre of 100, four neighbours of 104 weigh 6 each
            // and four of 200 weigh 0. Then weights = 24, sum = 2496, s = 2496 + 100 × 56 = 8096,
            // and (8096 + 40) / 80 gives 101: the strong edge has no influence.
            out[x * 3 + ch] = static_cast<BYTE>(std::min<int64_t>(255, (s + a / 2) / a));
        }
    }
}

// The interior of row y (pixels radius .. width - radius) sixteen bytes at a time, radius 1 to 4,
// from pixel radius + firstPixel on; returns the pixels done from x = radius. The same results
// as the plain form: a weight, a product and A (at most 80 × 255) are exact in 16 bits, the sums
// in 32, and the quotient of the rounded sum (below 2^24) by A truncates to the plain form's
// integer in single precision, since it lies at least 1 / A below the next integer.
int32_t SelectiveBlurRowSse2(const BYTE* srcBits, BYTE* dstBits, int64_t stride, int32_t w, int32_t y,
                             int32_t threshold, int32_t radius, int32_t firstPixel = 0) {
    // Rows y - radius to y + radius are read without limits, so the caller may pass interior rows
    // only. Source and destination must be separate buffers, as in the plain form.
    const int32_t side = 2 * radius + 1;
    const int32_t a = (side * side - 1) * threshold;
    const __m128i zero = _mm_setzero_si128(), level = _mm_set1_epi8(static_cast<char>(threshold));
    const __m128i total = _mm_set1_epi16(static_cast<short>(a));
    const __m128i half = _mm_set1_epi32(a / 2);
    const __m128 divisor = _mm_set1_ps(static_cast<float>(a));
    // begin, end and k are byte offsets within the row, not pixels. A step of 16 bytes may split a
    // pixel, which does no harm because every byte is computed alone from the bytes of its own
    // channel, 3 × dx away.
    const int32_t begin = 3 * radius, end = 3 * (w - radius);
    const BYTE* centreRow = srcBits + y * stride;
    int32_t k = begin + 3 * firstPixel;
    // The furthest neighbour load starts 3 × radius bytes after k and so ends at 3 × w at the
    // latest, inside the row's pixel bytes.
    for (; k + 16 <= end; k += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centreRow + k));
        __m128i wLow = zero, wHigh = zero, s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            const BYTE* row = srcBits + (y + dy) * stride + k;
            for (int32_t dx = -radius; dx <= radius; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * dx));
                // One of the two saturating differences is always 0, so the OR yields the absolute
                // difference: c = 100 and v = 96 give 4 | 0 = 4.
                const __m128i d = _mm_or_si128(_mm_subs_epu8(c, v), _mm_subs_epu8(v, c));
                // Saturation replaces the plain form's test for a positive weight: level 10 less a
                // difference of 12 becomes 0 instead of wrapping to 254.
                const __m128i wt = _mm_subs_epu8(level, d);
                const __m128i wl = _mm_unpacklo_epi8(wt, zero), wh = _mm_unpackhi_epi8(wt, zero);
                wLow = _mm_add_epi16(wLow, wl);
                wHigh = _mm_add_epi16(wHigh, wh);
                // A product is at most 255 × 255 = 65025, so its low 16 bits are the whole
                // product. It has to be widened with zeros; sign extension would turn values above
                // 32767 negative.
                const __m128i pl = _mm_mullo_epi16(wl, _mm_unpacklo_epi8(v, zero));
                const __m128i ph = _mm_mullo_epi16(wh, _mm_unpackhi_epi8(v, zero));
                s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(pl, zero));
                s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(pl, zero));
                s2 = _mm_add_epi32(s2, _mm_unpacklo_epi16(ph, zero));
                s3 = _mm_add_epi32(s3, _mm_unpackhi_epi16(ph, zero));
            }
        }
        // c × (A − Σw) in 32 bits from the 16-bit halves of the products.
        const __m128i cl = _mm_unpacklo_epi8(c, zero), ch = _mm_unpackhi_epi8(c, zero);
        // The weight sum never exceeds A, so the rest is 0 to 20400. Multiplied by a centre of up
        // to 255 it no longer fits 16 bits, hence the low and high halves that are joined below.
        const __m128i ml = _mm_sub_epi16(total, wLow), mh = _mm_sub_epi16(total, wHigh);
        const __m128i lo0 = _mm_mullo_epi16(cl, ml), hi0 = _mm_mulhi_epu16(cl, ml);
        const __m128i lo1 = _mm_mullo_epi16(ch, mh), hi1 = _mm_mulhi_epu16(ch, mh);
        __m128i q[4] = {
            _mm_add_epi32(s0, _mm_unpacklo_epi16(lo0, hi0)), _mm_add_epi32(s1, _mm_unpackhi_epi16(lo0, hi0)),
            _mm_add_epi32(s2, _mm_unpacklo_epi16(lo1, hi1)), _mm_add_epi32(s3, _mm_unpackhi_epi16(lo1, hi1))};
        for (__m128i& v : q)
            v = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_add_epi32(v, half)), divisor));
        // The packs undo the unpacks in the same order, so each result returns to its byte
        // position. The quotients lie in 0..255 and saturation changes none of them.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dstBits + y * stride + k), bytes);
    }
    // Whole pixels only: the plain form finishes from the first pixel not fully written.
    return (k - begin) / 3;
}

// The same as SelectiveBlurRowSse2 thirty-two bytes at a time: every step stays inside its
// 128-bit lane, so each lane does what the SSE2 form does with its sixteen bytes. Returns the
// pixels done from x = radius.
__attribute__((target("avx2"))) int32_t SelectiveBlurRowAvx2(const BYTE* srcBits, BYTE* dstBits,
                                                             int64_t stride, int32_t w, int32_t y,
                                                             int32_t threshold, int32_t radius) {
    // Compiled for AVX2 whatever the rest of the file targets, so it may run only after the
    // processor's level has been checked, as SelectiveBlur does. The demands on y and on the
    // buffers are those of the SSE2 form.
    const int32_t side = 2 * radius + 1;
    const int32_t a = (side * side - 1) * threshold;
    const __m256i zero = _mm256_setzero_si256(), level = _mm256_set1_epi8(static_cast<char>(threshold));
    const __m256i total = _mm256_set1_epi16(static_cast<short>(a));
    const __m256i half = _mm256_set1_epi32(a / 2);
    const __m256 divisor = _mm256_set1_ps(static_cast<float>(a));
    const int32_t begin = 3 * radius, end = 3 * (w - radius);
    const BYTE* centreRow = srcBits + y * stride;
    int32_t k = begin;
    for (; k + 32 <= end; k += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centreRow + k));
        __m256i wLow = zero, wHigh = zero, s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            const BYTE* row = srcBits + (y + dy) * stride + k;
            for (int32_t dx = -radius; dx <= radius; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 3 * dx));
                const __m256i d = _mm256_or_si256(_mm256_subs_epu8(c, v), _mm256_subs_epu8(v, c));
                const __m256i wt = _mm256_subs_epu8(level, d);
                const __m256i wl = _mm256_unpacklo_epi8(wt, zero), wh = _mm256_unpackhi_epi8(wt, zero);
                wLow = _mm256_add_epi16(wLow, wl);
                wHigh = _mm256_add_epi16(wHigh, wh);
                const __m256i pl = _mm256_mullo_epi16(wl, _mm256_unpacklo_epi8(v, zero));
                const __m256i ph = _mm256_mullo_epi16(wh, _mm256_unpackhi_epi8(v, zero));
                s0 = _mm256_add_epi32(s0, _mm256_unpacklo_epi16(pl, zero));
                s1 = _mm256_add_epi32(s1, _mm256_unpackhi_epi16(pl, zero));
                s2 = _mm256_add_epi32(s2, _mm256_unpacklo_epi16(ph, zero));
                s3 = _mm256_add_epi32(s3, _mm256_unpackhi_epi16(ph, zero));
            }
        }
        const __m256i cl = _mm256_unpacklo_epi8(c, zero), ch = _mm256_unpackhi_epi8(c, zero);
        const __m256i ml = _mm256_sub_epi16(total, wLow), mh = _mm256_sub_epi16(total, wHigh);
        const __m256i lo0 = _mm256_mullo_epi16(cl, ml), hi0 = _mm256_mulhi_epu16(cl, ml);
        const __m256i lo1 = _mm256_mullo_epi16(ch, mh), hi1 = _mm256_mulhi_epu16(ch, mh);
        __m256i q[4] = {_mm256_add_epi32(s0, _mm256_unpacklo_epi16(lo0, hi0)),
                        _mm256_add_epi32(s1, _mm256_unpackhi_epi16(lo0, hi0)),
                        _mm256_add_epi32(s2, _mm256_unpacklo_epi16(lo1, hi1)),
                        _mm256_add_epi32(s3, _mm256_unpackhi_epi16(lo1, hi1))};
        for (__m256i& v : q)
            v = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(v, half)), divisor));
        // Unpack and pack both work within 128-bit lanes and cancel each other out, so no
        // permutation across the lanes is needed before storing.
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dstBits + y * stride + k), bytes);
    }
    // The rest of the interior sixteen bytes at a time, from the first pixel not fully written.
    return SelectiveBlurRowSse2(srcBits, dstBits, stride, w, y, threshold, radius, (k - begin) / 3);
}

} // namespace

// The size grows by 2 for every 25000 steps, and in between the outer ring fades in from 0 to the
// weight of a full box, so the blur grows without jumps. Value 0 gives a = 32768, n = 5, outer =
// 7768 / 25000 / 25 = 0.0124 and inner = (1 - 16 × 0.0124) / 9 = 0.089.
void BuildBoxBlurKernel(int32_t value, float* kernel, int* size) {
    // The upper limit keeps n at 7 or less, which is what the caller's kernel buffer is sized for.
    const int32_t a = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + 32768, 0, 65535));
    const int n = 3 + 2 * (a / 25000);
    const float outer = static_cast<float>(double(a % 25000) / 25000.0 / double(n * n));
    const float inner = static_cast<float>((1.0 - double(4 * n - 4) * outer) / double((n - 2) * (n - 2)));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            kernel[y * n + x] = (x == 0 || y == 0 || x == n - 1 || y == n - 1) ? outer : inner;
    *size = n;
}

void BoxBlurImage(IplImage* image, int32_t value) {
    if (!image || !image->imageData || image->depth != IPL_DEPTH_8U ||
        (image->nChannels != 1 && image->nChannels != 3 && image->nChannels != 4))
        return;
    // At -32768 the outer ring would weigh 0 and the single inner cell 1, so the copy and both
    // passes are spared.
    if (int64_t{value} + 32768 <= 0)
        return; // the identity kernel
    float kernel[kBoxBlurKernelMax * kBoxBlurKernelMax];
    int n = 0;
    BuildBoxBlurKernel(value, kernel, &n);
    // The unfiltered pixels move to the work image and the result goes back into image; filtering
    // in place would mix already blurred neighbours into later pixels.
    IplImage* work = GetIplWorkImage(image);
    if (!work || !CopyIplPixels(image, work)) {
        TraceLog("%s(%ld) BoxBlurImage ERROR: no work image -> no blur\n", kUnit, int32_t(__LINE__));
        return;
    }
    iplFilterFloat2D(work, image, kernel, n, n, n / 2, n / 2);
    // Must follow the full-kernel pass, so that whatever that pass left within n / 2 pixels of an
    // edge is replaced.
    FilterEdgesRenormalised(work, image, kernel, n);
}

void SelectiveBlur(const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits, const BITMAPINFOHEADER* dstHeader,
                   BYTE* dstBits, int32_t threshold, int32_t radius) {
    // Heights are compared with their sign, so both pictures have the same row order. A threshold
    // of at least 1 keeps the divisor of the pixel forms above zero. Overlap is not checked: the
    // caller has to pass a separate source, as DoBlurSharpenFX does with its copy.
    if (!Is24(srcHeader) || !Is24(dstHeader) || !srcBits || !dstBits ||
        srcHeader->biWidth != dstHeader->biWidth || srcHeader->biHeight != dstHeader->biHeight ||
        radius < 1 || threshold < 1 || radius > 16 || threshold > 255)
        return;
    const int32_t w = srcHeader->biWidth, h = Height(srcHeader);
    const int64_t stride = Stride(srcHeader);
    // The vector form takes the interior bytes of the interior rows; the plain form the rest.
    const bool vector = radius <= kSelectiveBlurVectorRadius &&
                        ImageKernelLevel() >= TImageKernelLevel::Sse2 && w > 2 * radius && h > 2 * radius;
    const bool avx2 = vector && ImageKernelLevel() >= TImageKernelLevel::Avx2;
    for (int32_t y = 0; y < h; ++y) {
        if (vector && y >= radius && y < h - radius) {
            const int32_t done =
                avx2 ? SelectiveBlurRowAvx2(srcBits, dstBits, stride, w, y, threshold, radius)
                     : SelectiveBlurRowSse2(srcBits, dstBits, stride, w, y, threshold, radius);
            // The plain form fills both ends. For w = 100 and radius 2 the interior is 288 bytes,
            // AVX2 covers it in nine passes, done is 96, and pixels 0..1 and 98..99 remain. If the
            // interior is shorter than one vector, done is 0 and the plain form computes the whole
            // row.
            SelectiveBlurPixels(srcBits, dstBits, stride, w, h, y, 0, radius, threshold, radius);
            SelectiveBlurPixels(srcBits, dstBits, stride, w, h, y, radius + done, w, threshold, radius);
        } else {
            SelectiveBlurPixels(srcBits, dstBits, stride, w, h, y, 0, w, threshold, radius);
        }
    }
}

void SelectiveSharpen(const BITMAPINFOHEADER* srcHeader, const BYTE* srcBits,
                      const BITMAPINFOHEADER* dstHeader, BYTE* dstBits, int32_t threshold, int32_t strength) {
    if (!Is24(srcHeader) || !Is24(dstHeader) || !srcBits || !dstBits ||
        srcHeader->biWidth != dstHeader->biWidth || srcHeader->biHeight != dstHeader->biHeight ||
        threshold < 1 || strength < 1)
        return;
    const int32_t w = srcHeader->biWidth, h = Height(srcHeader);
    const int64_t stride = Stride(srcHeader);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t y0 = std::max(0, y - 1), y1 = std::min(h - 1, y + 1);
        BYTE* out = dstBits + y * stride;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::max(0, x - 1), x1 = std::min(w - 1, x + 1);
            // Neighbours inside the picture: 8 in the interior, 5 along an edge, 3 in a corner and
            // none in a 1 × 1 picture, for which the maximum below prevents a division by zero.
            const int32_t count = (y1 - y0 + 1) * (x1 - x0 + 1) - 1;
            // All neighbours together weigh -(strength - 1) against the centre's strength, a total
            // of 1, so overall brightness is kept. Strength 3 in the interior gives -2 / 8 = -0.25
            // each.
            const double weight = -double(strength - 1) / double(std::max(count, 1));
            for (int ch = 0; ch < 3; ++ch) {
                const int32_t c = srcBits[y * stride + x * 3 + ch];
                int64_t differences = 0;
                for (int32_t yy = y0; yy <= y1; ++yy)
                    for (int32_t xx = x0; xx <= x1; ++xx)
                        if (xx != x || yy != y) {
                            const int32_t v = srcBits[yy * stride + xx * 3 + ch];
                            differences += c > v ? c - v : v - c;
                        }
                // The limit stays 8 × threshold where fewer neighbours exist, so borders need more
                // contrast: at threshold 10 an interior channel needs an average difference of 10,
                // a corner with three neighbours about 27. Below the limit the source byte is
                // copied, because the destination must be written in full.
                if (differences < 8 * int64_t{threshold}) {
                    out[x * 3 + ch] = static_cast<BYTE>(c);
                    continue;
                }
                // The sum is cut to an integer after each neighbour, not once at the end. With
                // strength 3, a centre of 100 and eight neighbours of 90 it runs 300, 277, 254 and
                // so on down to 116, where the exact sum would be 120. Adding up in floating point
                // first would change the output.
                int64_t sum = int64_t{strength} * c;
                for (int32_t yy = y0; yy <= y1; ++yy)
                    for (int32_t xx = x0; xx <= x1; ++xx)
                        if (xx != x || yy != y)
                            sum = static_cast<int64_t>(double(sum) +
                                                       weight * srcBits[yy * stride + xx * 3 + ch]);
                out[x * 3 + ch] = static_cast<BYTE>(std::clamp<int64_t>(sum, 0, 255));
            }
        }
    }
}

void DoBlurSharpenFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                     BYTE* alphaBits, PlayListEntry* object, SampleInfo*, int32_t position,
                     const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    // A frame too large for 32-bit sizes is turned away here, so the copies and their release
    // below can rely on a non-zero byte count.
    if (!Is24(header) || !bits || !object || !FrameBytes(header))
        return;
    const bool blur =
        (On(object, RFX_BLUR, mode) || CurveOn(object, RFX_BLUR, mode)) && !skip.IsSet(RFX_BLUR);
    const bool sharpen =
        (On(object, RFX_SHARPEN, mode) || CurveOn(object, RFX_SHARPEN, mode)) && !skip.IsSet(RFX_SHARPEN);
    if (!blur && !sharpen)
        return;
    // Static, so the two stopwatches are shared by all calls for the life of the program.
    static CFxStopwatch blurWatch("RFX_BLUR"), sharpenWatch("RFX_SHARPEN");
    CFxMeasure measure(blur ? blurWatch : sharpenWatch, runFlags);
    const int32_t b = EffectValueWithCurve(object, RFX_BLUR, position, mode);
    const int32_t s = EffectValueWithCurve(object, RFX_SHARPEN, position, mode);
    // Only the stored value of FX_SEL_BLUR is used, without a curve. Limiting it keeps the
    // threshold derived from it within 1..255.
    const int32_t t =
        static_cast<int32_t>(std::clamp<int64_t>(LoadEffectValue(object, FX_SEL_BLUR), -32768, 32767));
    const bool selective = On(object, FX_SEL_BLUR, mode) && !skip.IsSet(FX_SEL_BLUR);
    // Held until the function returns. BoxBlurImage and the work image used for sharpening depend
    // on it.
    CVideoEffectLock lock(__LINE__);

    // Plain mode: the frame and its alpha plane as one four-channel picture, or the frame alone.
    const int32_t width = header->biWidth, height = Height(header);
    const int64_t stride = Stride(header);
    // The plane takes part only if its width and signed height match the frame, so that row y of
    // one belongs to row y of the other. In selective mode it is never touched.
    const bool alpha = !selective && alphaHeader && alphaBits && alphaHeader->biBitCount == 8 &&
                       alphaHeader->biWidth == width && alphaHeader->biHeight == header->biHeight;
    BYTE* packed = nullptr;
    int32_t packedBytes = 0;
    BITMAPINFOHEADER packedHeader{};
    IplImage view{};
    if (!selective) {
        // The byte count is kept beside the pointer because CoreFree needs it again.
        if (alpha && int64_t{width} * 4 * height <= INT32_MAX) {
            packedBytes = width * 4 * height;
            packed = static_cast<BYTE*>(CoreAlloc(packedBytes, static_cast<TMemoryType>(12)));
        }
        if (alpha && !packed)
            TraceLog(
                "%s(%ld) DoBlurSharpenFX ERROR: no memory for the frame with alpha -> alpha not filtered\n",
                kUnit, int32_t(__LINE__));
        if (packed) {
            // The plane has its own padded stride, while the packed rows of 4 × width bytes need
            // no padding.
            const int64_t alphaStride = Stride(alphaHeader);
            for (int32_t y = 0; y < height; ++y) {
                const BYTE* p = bits + y * stride;
                const BYTE* q = alphaBits + y * alphaStride;
                BYTE* o = packed + int64_t{y} * width * 4;
                for (int32_t x = 0; x < width; ++x) {
                    o[4 * x] = p[3 * x];
                    o[4 * x + 1] = p[3 * x + 1];
                    o[4 * x + 2] = p[3 * x + 2];
                    o[4 * x + 3] = q[x];
                }
            }
            packedHeader = *header;
            packedHeader.biBitCount = 32;
            // If no view can be made of the packed picture, it is released and the frame alone is
            // filtered; packed being null also tells the end of the function that there is nothing
            // to write back.
            if (!MakeIplView(view, &packedHeader, packed)) {
                CoreFree(packed, packedBytes, static_cast<TMemoryType>(12));
                packed = nullptr;
            }
        }
        if (!packed && !MakeIplView(view, header, bits))
            return;
    }

    if (blur) {
        if (!selective) {
            BoxBlurImage(&view, b);
        } else if (b >= -32767) {
            // d runs from 1 to 65535, which gives a radius of 1 below 21845, 2 below 43690, 3
            // below 65535 and 4 only at the very top. The radius therefore stays within the reach
            // of the vector form.
            const int32_t d = b + 32768;
            const int32_t radius = static_cast<int32_t>(int64_t{d} * 3 / 65535 + 1);
            // Without memory for the copy the frame keeps its pixels and the sharpening below
            // still runs.
            if (BYTE* copy = CopyBits(header, bits)) {
                SelectiveBlur(header, copy, header, bits, SelectiveThreshold(t), radius);
                CoreFree(copy, FrameBytes(header), static_cast<TMemoryType>(52));
            }
        }
    }
    // Works on the blurred result when both effects are on, because the blur has already changed
    // the frame or the packed view in place. At -32768 there is nothing to sharpen.
    if (sharpen && s > -32768) {
        // Without blur the measure opened above already runs on sharpenWatch, so this second one
        // on the same watch is given the additional bit 8.
        CFxMeasure sharpenMeasure(sharpenWatch, blur ? runFlags : runFlags | 8u);
        const int32_t c = s + 32768;
        if (selective) {
            if (BYTE* copy = CopyBits(header, bits)) {
                // The strength is 1 to 4 in steps of 21845. At strength 1 the neighbours weigh
                // nothing, so the lowest third of the range leaves the picture as it is.
                SelectiveSharpen(header, copy, header, bits, SelectiveThreshold(t), c / 21845 + 1);
                CoreFree(copy, FrameBytes(header), static_cast<TMemoryType>(52));
            }
        } else if (IplImage* work = GetIplWorkImage(&view); work && CopyIplPixels(&view, work)) {
            // m is 0 to 11. The taps add up to 32, which the shift by 5 divides out again, so flat
            // areas keep their level. For c = 32768, m = 47 / 8 = 5, the centre is 72 and the
            // neighbours take off 40. Below c = 5464 m is 0 and the kernel changes nothing.
            const int m = c / 683 / 8;
            const int taps[9] = {-m, -m, -m, -m, 32 + 8 * m, -m, -m, -m, -m};
            IplConvKernel kernel{3, 3, 1, 1, const_cast<int*>(taps), 5};
            IplConvKernel* kernels[1] = {&kernel};
            iplConvolve2D(work, &view, kernels, 1, IPL_SUM);
        }
    }

    // Both plain filters worked on the packed copy, so the frame and its plane receive their
    // results only here. The padding at the row ends is not written.
    if (packed) {
        const int64_t alphaStride = Stride(alphaHeader);
        for (int32_t y = 0; y < height; ++y) {
            BYTE* p = bits + y * stride;
            BYTE* q = alphaBits + y * alphaStride;
            const BYTE* o = packed + int64_t{y} * width * 4;
            for (int32_t x = 0; x < width; ++x) {
                p[3 * x] = o[4 * x];
                p[3 * x + 1] = o[4 * x + 1];
                p[3 * x + 2] = o[4 * x + 2];
                q[x] = o[4 * x + 3];
            }
        }
        CoreFree(packed, packedBytes, static_cast<TMemoryType>(12));
    }
}
