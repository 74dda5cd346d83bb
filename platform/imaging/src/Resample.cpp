// Tap tables and the two-pass separable resampler.
#include "imaging/Resample.h"

#include "imaging/ImageKernels.h"
#include "imaging/PictureBands.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The passes' integer loops are worth vectorising (their sums are exact, in any order).
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")

namespace {

constexpr int32_t kOne = 1 << kResampleWeightBits;
// The horizontal pass keeps this many fraction bits of its sums.
constexpr int kMidBits = 7;
constexpr int kMidShift = kResampleWeightBits - kMidBits;
constexpr int kOutShift = kResampleWeightBits + kMidBits;

bool Valid(int pixels, int sourcePixels, double dstSize, double srcSize) {
    return pixels > 0 && sourcePixels > 0 && dstSize > 0 && srcSize > 0 && std::isfinite(dstSize) &&
           std::isfinite(srcSize);
}

double Cubic(double t) {
    // Catmull-Rom kernel.
    t = std::fabs(t);
    if (t < 1)
        return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2)
        return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

// Adds a pixel whose taps reach outside the source: weights of pixels outside go to the edge.
void AddClamped(TResampleTaps& taps, int first, const double* w, int count, int sourcePixels) {
    int lo = std::clamp(first, 0, sourcePixels - 1);
    int hi = std::clamp(first + count - 1, 0, sourcePixels - 1);
    double folded[8] = {};
    for (int k = 0; k < count; ++k)
        folded[std::clamp(first + k, 0, sourcePixels - 1) - lo] += w[k];
    taps.Add(lo, folded, hi - lo + 1);
}

// The sums of one pixel's taps, all channels at once: two taps per multiply-add of 16-bit
// pixels and weights (the weights must fit in 16 bits), exact like the plain sums. Each tap
// reads four bytes, so a three-channel pixel's last tap must not be the row's last pixel.
#if defined(__SSE2__)
template <int C> inline __m128i TapSums(const uint8_t* p, const int32_t* w, int count) {
    const __m128i zero = _mm_setzero_si128();
    auto pixel = [&](int k) {
        int32_t v;
        std::memcpy(&v, p + k * C, 4);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero);
    };
    __m128i acc = zero;
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        const __m128i pair = _mm_unpacklo_epi16(pixel(k), pixel(k + 1));
        const __m128i weight = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w[k]) & 0xFFFFu) |
                                                                   (static_cast<uint32_t>(w[k + 1]) << 16)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, weight));
    }
    if (k < count) {
        const __m128i single = _mm_unpacklo_epi16(pixel(k), zero);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(single, _mm_set1_epi32(static_cast<int32_t>(
                                                              static_cast<uint32_t>(w[k]) & 0xFFFFu))));
    }
    return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kMidShift - 1))), kMidShift);
}
#endif

template <int C>
void Horizontal(const uint8_t* row, const TResampleTaps& x, int begin, int end, int32_t* out, int wideBelow) {
    const int32_t* first = x.first.data();
    const int32_t* start = x.start.data();
    const int32_t* weights = x.weights.data();
    for (int i = begin; i < end; ++i) {
        const uint8_t* p = row + static_cast<ptrdiff_t>(first[i]) * C;
        const int32_t* w = weights + start[i];
        const int count = start[i + 1] - start[i];
#if defined(__SSE2__)
        if constexpr (C == 3 || C == 4) {
            if (first[i] + count <= wideBelow) {
                const __m128i sums = TapSums<C>(p, w, count);
                if constexpr (C == 4) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * C), sums);
                } else {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * C), sums);
                    out[i * C + 2] = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 2, 2, 2)));
                }
                continue;
            }
        }
#endif
        int32_t s[C] = {};
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < C; ++c)
                s[c] += w[k] * p[k * C + c];
        for (int c = 0; c < C; ++c)
            out[i * C + c] = (s[c] + (1 << (kMidShift - 1))) >> kMidShift;
    }
}

#if defined(__SSE2__) && defined(__x86_64__)
// The across sums of two pixels at once, one per 128-bit half, with the weights of every pixel
// in pairs padded to the same count (zero weights add nothing, and integer sums are exact in
// any grouping, so the bytes are those of TapSums). paired holds weight pair j of pixel i four
// times at (j * width + i) * 4, so that two neighbours' pairs load at once. A pixel pair whose
// padded reads would pass wideBelow goes through the plain loop.
template <int C>
__attribute__((target("avx2"))) void HorizontalAvx2(const uint8_t* row, const TResampleTaps& x, int begin, int end,
                                                    int32_t* out, int wideBelow, const int32_t* paired, int pairs) {
    const int32_t* first = x.first.data();
    const int width = x.Size();
    // Two neighbouring pixels from one eight-byte read, spread into 16-bit pairs (channel c of
    // both pixels side by side), as the unpacks of TapSums lay them out.
    const __m256i spread = C == 4 ? _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4,
                                                     -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1)
                                  : _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, 0, -1, 3,
                                                     -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    auto eight = [](const uint8_t* p) {
        long long v;
        std::memcpy(&v, p, 8);
        return v;
    };
    int i = begin;
    for (; i + 1 < end; i += 2) {
        if (first[i] + 2 * pairs > wideBelow || first[i + 1] + 2 * pairs > wideBelow) {
            Horizontal<C>(row, x, i, i + 2, out, wideBelow);
            continue;
        }
        const uint8_t* p = row + static_cast<ptrdiff_t>(first[i]) * C;
        const uint8_t* q = row + static_cast<ptrdiff_t>(first[i + 1]) * C;
        __m256i acc = _mm256_setzero_si256();
        for (int j = 0; j < pairs; ++j) {
            const __m256i both = _mm256_shuffle_epi8(
                _mm256_setr_epi64x(eight(p + 2 * j * C), 0, eight(q + 2 * j * C), 0), spread);
            const __m256i weights =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(paired + (static_cast<size_t>(j) * width + i) * 4));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(both, weights));
        }
        const __m256i sums =
            _mm256_srai_epi32(_mm256_add_epi32(acc, _mm256_set1_epi32(1 << (kMidShift - 1))), kMidShift);
        if constexpr (C == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * C), sums);
        } else {
            // The first pixel's fourth lane lands where the second pixel's first value goes next.
            const __m128i hi = _mm256_extracti128_si256(sums, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * C), _mm256_castsi256_si128(sums));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i * C + 3), hi);
            out[i * C + 5] = _mm_cvtsi128_si32(_mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 2, 2, 2)));
        }
    }
    if (i < end)
        Horizontal<C>(row, x, i, end, out, wideBelow);
}
#endif

// Two taps per pixel (a single tap padded with a zero weight on the same pixel).
template <int C>
void Horizontal2(const uint8_t* row, int n, const int32_t* offsets, const int32_t* w0, const int32_t* w1,
                 int32_t* out) {
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = row + offsets[i];
        const int32_t a = w0[i], b = w1[i];
        for (int c = 0; c < C; ++c)
            out[i * C + c] = (a * p[c] + b * p[C + c] + (1 << (kMidShift - 1))) >> kMidShift;
    }
}

#if defined(__x86_64__)
// Horizontal2<3> for the pixels whose eight bytes from their first tap lie in the row and whose
// weights fit in 16 bits: both taps' channels paired and multiplied and added at once, exactly
// the plain sums. Each pixel stores a fourth value (0) over the next pixel's first, which the
// next pixel writes afterwards: the caller leaves the range's last pixel to the plain loop.
__attribute__((target("avx2"))) void Horizontal2RgbAvx2(const uint8_t* row, int n, const int32_t* offsets,
                                                        const int32_t* w0, const int32_t* w1, int32_t* out) {
    const __m128i order = _mm_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i round = _mm_set1_epi32(1 << (kMidShift - 1));
    for (int i = 0; i < n; ++i) {
        __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[i]));
        p = _mm_cvtepu8_epi16(_mm_shuffle_epi8(p, order));
        const __m128i w = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w0[i]) & 0xFFFFu) |
                                                              (static_cast<uint32_t>(w1[i]) << 16)));
        const __m128i sums = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(p, w), round), kMidShift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * static_cast<ptrdiff_t>(i)), sums);
    }
}
#endif

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The pixels at the start of a row of the given pixels (channels bytes each) that have the colour
// of its first pixel: every byte there equals the byte one pixel before it.
int LeadingRun(const uint8_t* row, int pixels, int channels) {
    const size_t bytes = static_cast<size_t>(pixels) * channels;
    size_t i = static_cast<size_t>(channels);
    while (i + 8 <= bytes && Load64(row + i) == Load64(row + i - channels))
        i += 8;
    while (i < bytes && row[i] == row[i - channels])
        ++i;
    return static_cast<int>(i / channels);
}

// The pixels at the end of the row that have the colour of its last pixel.
int TrailingRun(const uint8_t* row, int pixels, int channels) {
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(pixels) * channels;
    ptrdiff_t j = bytes - channels - 1; // the last byte that has a byte one pixel after it
    while (j >= 7 && Load64(row + j - 7) == Load64(row + j - 7 + channels))
        j -= 8;
    while (j >= 0 && row[j] == row[j + channels])
        --j;
    return j < 0 ? pixels : pixels - 1 - static_cast<int>(j / channels);
}

#if defined(__x86_64__)
// The same two scans 32 bytes at a time: the first byte (from the second pixel on) that differs
// from the byte one pixel before it, and the last one (before the last pixel) that differs from
// the byte one pixel after it; the bytes the plain forms find.
__attribute__((target("avx2"))) int LeadingRunAvx2(const uint8_t* row, int pixels, int channels) {
    const size_t bytes = static_cast<size_t>(pixels) * channels;
    size_t i = static_cast<size_t>(channels);
    while (i + 32 <= bytes) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i - channels));
        const uint32_t same = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
        if (same != 0xFFFFFFFFu)
            return static_cast<int>((i + __builtin_ctz(~same)) / channels);
        i += 32;
    }
    while (i < bytes && row[i] == row[i - channels])
        ++i;
    return static_cast<int>(i / channels);
}

__attribute__((target("avx2"))) int TrailingRunAvx2(const uint8_t* row, int pixels, int channels) {
    const ptrdiff_t bytes = static_cast<ptrdiff_t>(pixels) * channels;
    ptrdiff_t j = bytes - channels - 1; // the last byte that has a byte one pixel after it
    while (j >= 31) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j - 31));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j - 31 + channels));
        const uint32_t same = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
        if (same != 0xFFFFFFFFu) {
            j = j - 31 + (31 - __builtin_clz(~same));
            return pixels - 1 - static_cast<int>(j / channels);
        }
        j -= 32;
    }
    while (j >= 0 && row[j] == row[j + channels])
        --j;
    return j < 0 ? pixels : pixels - 1 - static_cast<int>(j / channels);
}
#endif

// A pixel's bytes as one number.
inline int64_t ColourOf(const uint8_t* p, int channels) {
    int64_t v = 0;
    for (int c = 0; c < channels; ++c)
        v = v << 8 | p[c];
    return v;
}

// n pixels of the across sums of one colour: its bytes << kMidBits, the first pixel written and
// then copied onto the rest in doubling blocks.
void FillSums(int32_t* out, int n, const uint8_t* colour, int channels) {
    if (n <= 0)
        return;
    for (int c = 0; c < channels; ++c)
        out[c] = colour[c] << kMidBits;
    const size_t total = static_cast<size_t>(n) * channels;
    for (size_t done = static_cast<size_t>(channels); done < total;) {
        const size_t block = std::min(done, total - done);
        std::memcpy(out + done, out, block * sizeof(int32_t));
        done += block;
    }
}

inline uint8_t Clamp8(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The pass down: rows of across sums weighted, added, rounded and clamped. The AVX2 forms are
// the same integer loops (their sums are exact in any order), eight lanes at a time.
inline void DownTwo(uint8_t* row, const int32_t* a, const int32_t* b, int32_t wa, int32_t wb, size_t n) {
    constexpr int32_t kRound = 1 << (kOutShift - 1);
    for (size_t i = 0; i < n; ++i)
        row[i] = Clamp8((wa * a[i] + wb * b[i] + kRound) >> kOutShift);
}
// Three and four rows in one pass, their products added in the order of the running sum.
inline void DownThree(uint8_t* row, const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* w,
                      size_t n) {
    constexpr int32_t kRound = 1 << (kOutShift - 1);
    const int32_t wa = w[0], wb = w[1], wc = w[2];
    for (size_t i = 0; i < n; ++i)
        row[i] = Clamp8((kRound + wa * a[i] + wb * b[i] + wc * c[i]) >> kOutShift);
}
inline void DownFour(uint8_t* row, const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d,
                     const int32_t* w, size_t n) {
    constexpr int32_t kRound = 1 << (kOutShift - 1);
    const int32_t wa = w[0], wb = w[1], wc = w[2], wd = w[3];
    for (size_t i = 0; i < n; ++i)
        row[i] = Clamp8((kRound + wa * a[i] + wb * b[i] + wc * c[i] + wd * d[i]) >> kOutShift);
}
inline void DownAdd(int32_t* sum, const int32_t* r, int32_t w, size_t n) {
    for (size_t i = 0; i < n; ++i)
        sum[i] += w * r[i];
}
inline void DownOut(uint8_t* row, const int32_t* sum, size_t n) {
    for (size_t i = 0; i < n; ++i)
        row[i] = Clamp8(sum[i] >> kOutShift);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void DownTwoAvx2(uint8_t* row, const int32_t* a, const int32_t* b, int32_t wa,
                                                 int32_t wb, size_t n) {
    DownTwo(row, a, b, wa, wb, n);
}
__attribute__((target("avx2"))) void DownThreeAvx2(uint8_t* row, const int32_t* a, const int32_t* b,
                                                   const int32_t* c, const int32_t* w, size_t n) {
    DownThree(row, a, b, c, w, n);
}
__attribute__((target("avx2"))) void DownFourAvx2(uint8_t* row, const int32_t* a, const int32_t* b, const int32_t* c,
                                                  const int32_t* d, const int32_t* w, size_t n) {
    DownFour(row, a, b, c, d, w, n);
}
__attribute__((target("avx2"))) void DownAddAvx2(int32_t* sum, const int32_t* r, int32_t w, size_t n) {
    DownAdd(sum, r, w, n);
}
__attribute__((target("avx2"))) void DownOutAvx2(uint8_t* row, const int32_t* sum, size_t n) {
    DownOut(row, sum, n);
}
#endif

} // namespace

void TResampleTaps::Reset(int pixels) {
    first.clear();
    start.clear();
    weights.clear();
    first.reserve(static_cast<size_t>(pixels));
    start.reserve(static_cast<size_t>(pixels) + 1);
    weights.reserve(static_cast<size_t>(pixels) * 2);
    start.push_back(0);
    maxTaps = 0;
}

void TResampleTaps::Add(int firstPixel, const double* realWeights, int count) {
    double total = 0;
    for (int k = 0; k < count; ++k)
        total += realWeights[k];
    // Drop zero weights at both ends so that no pixel reads more than it needs.
    int lo = 0, hi = count;
    while (lo < hi - 1 && realWeights[lo] == 0)
        ++lo;
    while (hi - 1 > lo && realWeights[hi - 1] == 0)
        --hi;
    first.push_back(firstPixel + lo);
    if (total <= 0) {
        weights.push_back(kOne);
        for (int k = lo + 1; k < hi; ++k)
            weights.push_back(0);
    } else {
        // Cumulative rounding keeps the sum exactly one.
        double cumulative = 0;
        int32_t given = 0;
        for (int k = lo; k < hi; ++k) {
            cumulative += realWeights[k];
            const int32_t upto = static_cast<int32_t>(std::lround(cumulative / total * kOne));
            weights.push_back(upto - given);
            given = upto;
        }
    }
    start.push_back(static_cast<int32_t>(weights.size()));
    maxTaps = std::max(maxTaps, hi - lo);
}

bool BuildNearestTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize) {
    if (!Valid(pixels, sourcePixels, dstSize, srcSize))
        return false;
    taps.Reset(pixels);
    const double one = 1.0;
    for (int i = 0; i < pixels; ++i) {
        const int s = static_cast<int>(std::floor((i + 0.5) * srcSize / dstSize));
        taps.Add(std::clamp(s, 0, sourcePixels - 1), &one, 1);
    }
    return true;
}

bool BuildLinearTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize) {
    if (!Valid(pixels, sourcePixels, dstSize, srcSize))
        return false;
    taps.Reset(pixels);
    for (int i = 0; i < pixels; ++i) {
        const double t = std::clamp((i + 0.5) * srcSize / dstSize - 0.5, 0.0, double(sourcePixels - 1));
        const int s = static_cast<int>(t);
        const double f = t - s;
        const double w[2] = {1 - f, f};
        taps.Add(s, w, s + 1 < sourcePixels ? 2 : 1);
    }
    return true;
}

bool BuildCubicTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize) {
    if (!Valid(pixels, sourcePixels, dstSize, srcSize))
        return false;
    taps.Reset(pixels);
    for (int i = 0; i < pixels; ++i) {
        const double t = (i + 0.5) * srcSize / dstSize - 0.5;
        const int s = static_cast<int>(std::floor(t));
        double w[4];
        for (int k = 0; k < 4; ++k)
            w[k] = Cubic(t - (s - 1 + k));
        AddClamped(taps, s - 1, w, 4, sourcePixels);
    }
    return true;
}

bool BuildAreaTaps(TResampleTaps& taps, int pixels, int sourcePixels, double dstSize, double srcSize) {
    if (!Valid(pixels, sourcePixels, dstSize, srcSize))
        return false;
    const double scale = srcSize / dstSize;
    if (scale <= 1)
        return BuildLinearTaps(taps, pixels, sourcePixels, dstSize, srcSize);
    taps.Reset(pixels);
    std::vector<double> w;
    for (int i = 0; i < pixels; ++i) {
        const double a = std::clamp(i * scale, 0.0, double(sourcePixels));
        const double b = std::clamp((i + 1) * scale, 0.0, double(sourcePixels));
        int s0 = static_cast<int>(std::floor(a));
        int s1 = static_cast<int>(std::ceil(b));
        if (s1 <= s0) {
            // A pixel beyond the source: it takes the last source pixel.
            const double one = 1.0;
            taps.Add(std::min(s0, sourcePixels - 1), &one, 1);
            continue;
        }
        w.assign(static_cast<size_t>(s1 - s0), 0.0);
        for (int s = s0; s < s1; ++s)
            w[s - s0] = std::min<double>(s + 1, b) - std::max<double>(s, a);
        taps.Add(s0, w.data(), s1 - s0);
    }
    return true;
}

bool ResampleSeparable(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* destination,
                       ptrdiff_t destinationStep, int channels, const TResampleTaps& x,
                       const TResampleTaps& y, TResampleWork& work, const int32_t* spans) {
    return ResampleSeparableRows(source, sourceStep, destination, destinationStep, channels, x, y, work, 0,
                                 y.Size(), spans);
}

bool ResampleSeparableRows(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* destination,
                           ptrdiff_t destinationStep, int channels, const TResampleTaps& x,
                           const TResampleTaps& y, TResampleWork& work, int firstRow, int endRow,
                           const int32_t* spans) {
    if (!source || !destination || x.Size() == 0 || y.Size() == 0 ||
        (channels != 1 && channels != 3 && channels != 4) || firstRow < 0 || endRow > y.Size() ||
        firstRow >= endRow)
        return false;
    const int width = x.Size();
    const size_t rowValues = static_cast<size_t>(width) * channels;
    const int slots = std::max(y.maxTaps, 1);
    work.rows.resize(rowValues * slots);
    work.rowIds.assign(static_cast<size_t>(slots), -1);
    work.lead.assign(static_cast<size_t>(slots), -1);
    work.trail.assign(static_cast<size_t>(slots), -1);
    work.leadEnd.assign(static_cast<size_t>(slots), 0);
    work.trailStart.assign(static_cast<size_t>(slots), width);
    work.sum.resize(rowValues);
    // Tables of two taps: offsets and weight pairs laid out for the fixed loop. A pixel whose
    // second tap would read past the source's last pixel reads from one pixel further left.
    int sourceWidth = 0; // the pixels the table reads
    for (int i = 0; i < width; ++i)
        sourceWidth = std::max(sourceWidth, x.first[i] + x.start[i + 1] - x.start[i]);
    const bool pairs = x.maxTaps <= 2 && sourceWidth > 1;
    // The pixels whose taps may take the four-byte reads of the vector sums: below the last pixel
    // read for three channels, every one for four; none when a weight needs more than 16 bits.
    int wideBelow = channels == 4 ? sourceWidth : sourceWidth - 1;
    for (const int32_t w : x.weights)
        if (w < -32768 || w > 32767)
            wideBelow = 0;
    std::vector<int32_t>& offsets = work.offsets;
    std::vector<int32_t>& w0 = work.w0;
    std::vector<int32_t>& w1 = work.w1;
    if (pairs) {
        offsets.resize(static_cast<size_t>(width));
        w0.resize(static_cast<size_t>(width));
        w1.resize(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i) {
            const int count = x.start[i + 1] - x.start[i];
            int first = x.first[i];
            int32_t a = x.weights[x.start[i]], b = count > 1 ? x.weights[x.start[i] + 1] : 0;
            if (count == 1 && first + 1 >= sourceWidth) {
                first -= 1;
                b = a;
                a = 0;
            }
            offsets[i] = first * channels;
            w0[i] = a;
            w1[i] = b;
        }
    }
    // The leading pixels of a two-tap table of three channels that the vector sums may take: their
    // eight-byte reads inside the pixels the table reads, their weights within 16 bits.
    int pairedBelow = 0;
#if defined(__x86_64__)
    if (pairs && channels == 3 && ImageKernelLevel() == TImageKernelLevel::Avx2) {
        const int32_t rowBytes = sourceWidth * channels;
        while (pairedBelow < width && offsets[pairedBelow] >= 0 && offsets[pairedBelow] + 8 <= rowBytes &&
               w0[pairedBelow] >= -32768 && w0[pairedBelow] <= 32767 && w1[pairedBelow] >= -32768 &&
               w1[pairedBelow] <= 32767)
            ++pairedBelow;
    }
#endif
    // The weights in pairs for the AVX2 sums of three and four channels.
    const int weightPairs = (x.maxTaps + 1) / 2;
#if defined(__SSE2__) && defined(__x86_64__)
    const bool pairedSums = !pairs && (channels == 3 || channels == 4) && wideBelow > 0 && weightPairs <= 8 &&
                            ImageKernelLevel() == TImageKernelLevel::Avx2;
#else
    const bool pairedSums = false;
#endif
    if (pairedSums) {
        std::vector<int32_t>& paired = work.pairedWeights;
        paired.assign(static_cast<size_t>(width) * weightPairs * 4, 0);
        for (int i = 0; i < width; ++i) {
            const int count = x.start[i + 1] - x.start[i];
            const int32_t* w = x.weights.data() + x.start[i];
            for (int j = 0; j < weightPairs; ++j) {
                const uint32_t lo = 2 * j < count ? static_cast<uint32_t>(w[2 * j]) & 0xFFFFu : 0u;
                const uint32_t hi = 2 * j + 1 < count ? static_cast<uint32_t>(w[2 * j + 1]) << 16 : 0u;
                int32_t* at = paired.data() + (static_cast<size_t>(j) * width + i) * 4;
                at[0] = at[1] = at[2] = at[3] = static_cast<int32_t>(lo | hi);
            }
        }
    }
    // A pixel whose taps all read one colour c comes out as c << kMidBits, exactly what its sum
    // gives when its weights add up to one (they do, unless a table was made by hand): the
    // leading and trailing pixels of a row in one colour (the fill around a turned picture, the
    // margins of a frame) take that without their sums.
    bool runsApply = sourceWidth > 0;
    for (int i = 0; i < width && runsApply; ++i) {
        int32_t total = 0;
        for (int k = x.start[i]; k < x.start[i + 1]; ++k)
            total += x.weights[k];
        runsApply = total == kOne;
    }
    // Both made monotonic, so that the pixels inside a run are found by halving.
    std::vector<int32_t>& reach = work.reach;
    std::vector<int32_t>& nearest = work.nearest;
    if (runsApply) {
        reach.resize(static_cast<size_t>(width));
        nearest.resize(static_cast<size_t>(width));
        for (int i = 0; i < width; ++i)
            reach[i] = std::max(i ? reach[i - 1] : 0, x.first[i] + x.start[i + 1] - x.start[i]);
        for (int i = width - 1; i >= 0; --i)
            nearest[i] = std::min(i + 1 < width ? nearest[i + 1] : INT32_MAX, x.first[i]);
    }
#if defined(__x86_64__)
    const bool scanWide = ImageKernelLevel() == TImageKernelLevel::Avx2;
#endif
    // A run found shorter than it is gives the same bytes: its pixels are then summed, which
    // gives them the run's colour all the same.
    auto horizontal = [&](const uint8_t* in, int32_t* out, int r) {
        int begin = 0, end = width;
        if (runsApply) {
            const int32_t spanFirst = spans ? spans[2 * r] : 0, spanEnd = spans ? spans[2 * r + 1] : 0;
            const bool oneColour = spans && spanFirst >= spanEnd;
#if defined(__x86_64__)
            const int lead = oneColour ? sourceWidth
                             : spans   ? std::clamp(spanFirst, 0, sourceWidth)
                             : scanWide ? LeadingRunAvx2(in, sourceWidth, channels)
                                        : LeadingRun(in, sourceWidth, channels);
#else
            const int lead = oneColour ? sourceWidth
                             : spans   ? std::clamp(spanFirst, 0, sourceWidth)
                                       : LeadingRun(in, sourceWidth, channels);
#endif
            begin = static_cast<int>(std::upper_bound(reach.begin(), reach.end(), lead) - reach.begin());
            if (lead < sourceWidth) {
#if defined(__x86_64__)
                const int from = spans      ? std::clamp(spanEnd, lead, sourceWidth)
                                 : sourceWidth - (scanWide ? TrailingRunAvx2(in, sourceWidth, channels)
                                                           : TrailingRun(in, sourceWidth, channels));
#else
                const int from = spans ? std::clamp(spanEnd, lead, sourceWidth)
                                       : sourceWidth - TrailingRun(in, sourceWidth, channels);
#endif
                end = static_cast<int>(std::lower_bound(nearest.begin(), nearest.end(), from) - nearest.begin());
                end = std::max(end, begin);
            }
            // The slot may hold the same colours from its last row: only the pixels beyond what
            // it holds are written (the sums between are made afresh below).
            const int slot = static_cast<int>((out - work.rows.data()) / static_cast<ptrdiff_t>(rowValues));
            const uint8_t* last = in + static_cast<ptrdiff_t>(sourceWidth - 1) * channels;
            const int64_t leadColour = ColourOf(in, channels), trailColour = ColourOf(last, channels);
            const int leadTo = std::min(begin, end);
            const int leadFrom = work.lead[slot] == leadColour ? std::min(work.leadEnd[slot], leadTo) : 0;
            FillSums(out + static_cast<ptrdiff_t>(leadFrom) * channels, leadTo - leadFrom, in, channels);
            const int trailTo = work.trail[slot] == trailColour ? std::max(work.trailStart[slot], end) : width;
            FillSums(out + static_cast<ptrdiff_t>(end) * channels, trailTo - end, last, channels);
            work.lead[slot] = leadColour;
            work.leadEnd[slot] = leadTo;
            work.trail[slot] = trailColour;
            work.trailStart[slot] = end;
        }
        if (begin >= end)
            return;
        if (pairs) {
            const int n = end - begin;
            const int32_t *o = offsets.data() + begin, *a = w0.data() + begin, *b = w1.data() + begin;
            int32_t* into = out + static_cast<ptrdiff_t>(begin) * channels;
            switch (channels) {
            case 1:
                Horizontal2<1>(in, n, o, a, b, into);
                break;
            case 3: {
#if defined(__x86_64__)
                // The vector sums up to the range's last pixel or the last they may take.
                const int paired = std::clamp(std::min(pairedBelow, end - 1) - begin, 0, n);
                if (paired > 0)
                    Horizontal2RgbAvx2(in, paired, o, a, b, into);
#else
                const int paired = 0;
#endif
                Horizontal2<3>(in, n - paired, o + paired, a + paired, b + paired, into + 3 * paired);
                break;
            }
            default:
                Horizontal2<4>(in, n, o, a, b, into);
                break;
            }
            return;
        }
#if defined(__SSE2__) && defined(__x86_64__)
        if (pairedSums) {
            if (channels == 3)
                HorizontalAvx2<3>(in, x, begin, end, out, wideBelow, work.pairedWeights.data(), weightPairs);
            else
                HorizontalAvx2<4>(in, x, begin, end, out, wideBelow, work.pairedWeights.data(), weightPairs);
            return;
        }
#endif
        switch (channels) {
        case 1:
            Horizontal<1>(in, x, begin, end, out, 0);
            break;
        case 3:
            Horizontal<3>(in, x, begin, end, out, wideBelow);
            break;
        default:
            Horizontal<4>(in, x, begin, end, out, wideBelow);
            break;
        }
    };
    auto rowOf = [&](int r) -> const int32_t* {
        const int slot = r % slots;
        int32_t* out = work.rows.data() + rowValues * slot;
        if (work.rowIds[slot] != r) {
            horizontal(source + sourceStep * r, out, r);
            work.rowIds[slot] = r;
        }
        return out;
    };
    int32_t* sum = work.sum.data();
    constexpr int32_t kRound = 1 << (kOutShift - 1);
#if defined(__x86_64__)
    const bool avx2 = ImageKernelLevel() == TImageKernelLevel::Avx2;
#else
    const bool avx2 = false;
#endif
    for (int j = firstRow; j < endRow; ++j) {
        const int r0 = y.first[j];
        const int32_t* w = y.weights.data() + y.start[j];
        const int count = y.start[j + 1] - y.start[j];
        uint8_t* row = destination + destinationStep * j;
        if (count <= 2) {
            const int32_t* a = rowOf(r0);
            const int32_t* b = count == 2 ? rowOf(r0 + 1) : a;
            const int32_t wa = w[0], wb = count == 2 ? w[1] : 0;
#if defined(__x86_64__)
            if (avx2) {
                DownTwoAvx2(row, a, b, wa, wb, rowValues);
                continue;
            }
#endif
            DownTwo(row, a, b, wa, wb, rowValues);
            continue;
        }
        if (count <= 4) {
            // The ring holds every row of the pixel at once (it has a slot for each tap).
            const int32_t* a = rowOf(r0);
            const int32_t* b = rowOf(r0 + 1);
            const int32_t* c = rowOf(r0 + 2);
            const int32_t* d = count == 4 ? rowOf(r0 + 3) : nullptr;
#if defined(__x86_64__)
            if (avx2) {
                if (d)
                    DownFourAvx2(row, a, b, c, d, w, rowValues);
                else
                    DownThreeAvx2(row, a, b, c, w, rowValues);
                continue;
            }
#endif
            if (d)
                DownFour(row, a, b, c, d, w, rowValues);
            else
                DownThree(row, a, b, c, w, rowValues);
            continue;
        }
        std::fill(sum, sum + rowValues, kRound);
        for (int k = 0; k < count; ++k) {
            const int32_t* across = rowOf(r0 + k);
#if defined(__x86_64__)
            if (avx2) {
                DownAddAvx2(sum, across, w[k], rowValues);
                continue;
            }
#endif
            DownAdd(sum, across, w[k], rowValues);
        }
#if defined(__x86_64__)
        if (avx2) {
            DownOutAvx2(row, sum, rowValues);
            continue;
        }
#endif
        DownOut(row, sum, rowValues);
    }
    return true;
}

bool ResampleSeparableBands(const uint8_t* source, ptrdiff_t sourceStep, uint8_t* destination,
                            ptrdiff_t destinationStep, int channels, const TResampleTaps& x,
                            const TResampleTaps& y, TResampleWork& work, std::vector<TResampleWork>& bandWork,
                            const int32_t* spans) {
    // Below about this many destination values a band is not worth handing over.
    constexpr int64_t kBandValues = 32768;
    TPictureBands* helpers = ThreadPictureBands();
    const int rows = y.Size();
    const int64_t values = int64_t{x.Size()} * channels * rows;
    int bands = helpers ? static_cast<int>(std::min<int64_t>(helpers->Threads(), values / kBandValues)) : 1;
    bands = std::min(bands, rows / 8);
    if (bands <= 1)
        return ResampleSeparable(source, sourceStep, destination, destinationStep, channels, x, y, work,
                                 spans);
    if (bandWork.size() < static_cast<size_t>(bands - 1))
        bandWork.resize(static_cast<size_t>(bands - 1));
    // Each band makes the source rows its taps reach across afresh, so rows shared by two bands
    // are made twice, the same both times.
    std::atomic<bool> done{true};
    helpers->Run(bands, [&](int band) {
        const int first = static_cast<int>(int64_t{rows} * band / bands);
        const int end = static_cast<int>(int64_t{rows} * (band + 1) / bands);
        TResampleWork& mine = band == 0 ? work : bandWork[static_cast<size_t>(band - 1)];
        if (!ResampleSeparableRows(source, sourceStep, destination, destinationStep, channels, x, y, mine,
                                   first, end, spans))
            done.store(false, std::memory_order_relaxed);
    });
    return done.load(std::memory_order_relaxed);
}
