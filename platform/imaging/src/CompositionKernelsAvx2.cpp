// The AVX2 forms of the composition kernels: the plain bodies widened to 256-bit vectors.
// Everything this unit includes from outside comes first, so that only its own code (internal
// linkage) is compiled for AVX2.
#include <windows.h>

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "CompositionKernelsInternal.h"

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC optimize("O3", "tree-vectorize")

#include "CompositionKernelBodies.h"

namespace {
COMPOSITION_KERNEL_TABLE(kAvx2Bodies, "avx2")

// The warp row for three channels, four pixels at a time: the same integer sums as the plain
// body (two taps across, two down, in 8-bit fractions) for groups of four fully covered pixels
// whose four source pixels lie inside the picture without clamping; every other pixel goes
// through the plain body. The source bytes come by plain loads: a gather of four is slower.
void Avx2WarpRow(BYTE* out, const int32_t* xs, const int32_t* ys, const BYTE* flags, int pixels, const BYTE* src,
                 ptrdiff_t srcStride, int width, int height, int channels) {
    if (channels != 3 || srcStride <= 0 || width < 3 || height < 2 || srcStride > INT32_MAX / height) {
        WarpRowDispatch(out, xs, ys, flags, pixels, src, srcStride, width, height, channels);
        return;
    }
    const __m128i maxX = _mm_set1_epi32(width - 3), maxY = _mm_set1_epi32(height - 2);
    const __m128i stride = _mm_set1_epi32(static_cast<int32_t>(srcStride)), zero = _mm_setzero_si128();
    const __m128i byteMask = _mm_set1_epi32(255), full = _mm_set1_epi32(256);
    // Byte pairs (left, right) of each channel of the first or second pixel of a 128-bit half.
    const __m256i pairsOfFirst = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, 0, -1, 3,
                                                  -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m256i pairsOfSecond = _mm256_setr_epi8(8, -1, 11, -1, 9, -1, 12, -1, 10, -1, 13, -1, -1, -1, -1, -1, 8,
                                                   -1, 11, -1, 9, -1, 12, -1, 10, -1, 13, -1, -1, -1, -1, -1);
    const __m256i compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                             6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i evenPixels = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i oddPixels = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256i full8 = _mm256_set1_epi32(256), round = _mm256_set1_epi32(32768);
    int i = 0;
    // A turned row walks the picture across its rows, which the processor's own prefetching does
    // not follow: the two source rows of the point kAhead pixels on are asked for early.
    constexpr int kAhead = 48;
    for (; i + 4 <= pixels; i += 4) {
        if (i + kAhead < pixels) {
            const int32_t ax = xs[i + kAhead] >> 16, ay = ys[i + kAhead] >> 16;
            if (ax >= 0 && ay >= 0 && ax < width && ay + 1 < height) {
                const BYTE* p = src + ay * srcStride + 3 * ax;
                _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(p + srcStride), _MM_HINT_T0);
            }
        }
        uint32_t coverage;
        std::memcpy(&coverage, flags + i, 4);
        const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + i));
        const __m128i Y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + i));
        const __m128i x0 = _mm_srai_epi32(X, 16), y0 = _mm_srai_epi32(Y, 16);
        __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(zero, x0), _mm_cmpgt_epi32(x0, maxX));
        outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(zero, y0), _mm_cmpgt_epi32(y0, maxY)));
        if (coverage != 0xFFFFFFFFu || !_mm_testz_si128(outside, outside)) {
            WarpRowDispatch(out + 3 * i, xs + i, ys + i, flags + i, 4, src, srcStride, width, height, 3);
            continue;
        }
        const __m128i fx = _mm_and_si128(_mm_srai_epi32(X, 8), byteMask);
        const __m128i fy = _mm_and_si128(_mm_srai_epi32(Y, 8), byteMask);
        const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(y0, stride), _mm_add_epi32(x0, _mm_add_epi32(x0, x0)));
        // Eight bytes from each pixel's top-left: its colour and its right neighbour's, pixel k in
        // 64-bit lane k. Four plain loads per row beat a gather.
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), offset);
        auto lanes = [&](const BYTE* row) {
            auto two = [row](int32_t first, int32_t second) {
                const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first));
                return _mm_castpd_si128(
                    _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(row + second)));
            };
            return _mm256_inserti128_si256(_mm256_castsi128_si256(two(at[0], at[1])), two(at[2], at[3]), 1);
        };
        const __m256i top = lanes(src);
        const __m256i bottom = lanes(src + srcStride);
        // (256 - fx) in the low half of each lane, fx in the high half: one multiply-add per channel.
        const __m256i across = _mm256_castsi128_si256(_mm_or_si128(_mm_sub_epi32(full, fx), _mm_slli_epi32(fx, 16)));
        const __m256i down = _mm256_castsi128_si256(fy);
        auto sample = [&](const __m256i& pairs, const __m256i& pick) {
            const __m256i w = _mm256_permutevar8x32_epi32(across, pick);
            const __m256i f = _mm256_permutevar8x32_epi32(down, pick);
            const __m256i t = _mm256_madd_epi16(_mm256_shuffle_epi8(top, pairs), w);
            const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(bottom, pairs), w);
            const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(t, _mm256_sub_epi32(full8, f)),
                                                 _mm256_mullo_epi32(b, f));
            return _mm256_srli_epi32(_mm256_add_epi32(sum, round), 16);
        };
        // Pixels 0 and 2, and 1 and 3 (one per 128-bit half), packed back to 0, 1 | 2, 3.
        const __m256i even = sample(pairsOfFirst, evenPixels), odd = sample(pairsOfSecond, oddPixels);
        const __m256i words = _mm256_packus_epi32(even, odd);
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(words, words), compact);
        alignas(32) BYTE result[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(result), bytes);
        std::memcpy(out + 3 * i, result, 6);
        std::memcpy(out + 3 * i + 6, result + 16, 6);
    }
    if (i < pixels)
        WarpRowDispatch(out + 3 * i, xs + i, ys + i, flags + i, pixels - i, src, srcStride, width, height, channels);
}

const TCompositionKernelTable kAvx2Composition = {"avx2",
                                                  kAvx2BodiesScaleLevels,
                                                  kAvx2BodiesMix,
                                                  kAvx2BodiesAntiFlicker,
                                                  kAvx2BodiesKeyAlpha,
                                                  kAvx2BodiesShift,
                                                  kAvx2BodiesShiftAlpha,
                                                  kAvx2BodiesQuarterTurn,
                                                  Avx2WarpRow,
                                                  kAvx2BodiesBlendAlpha,
                                                  kAvx2BodiesBlendAlphaOver};
} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

namespace imagekernels {
const TCompositionKernelTable& Avx2CompositionTable() {
    return kAvx2Composition;
}
} // namespace imagekernels
#else
namespace imagekernels {
const TCompositionKernelTable& Avx2CompositionTable() {
    return PlainCompositionKernels();
}
} // namespace imagekernels
#endif
