// AVX2 forms of the conversion kernels, compiled for AVX2 only inside this file and used only
// when the processor reports AVX2 (the rest of the program stays plain x86-64).
#include "RuViCore/SampleConvertKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
#if defined(__clang__) // clang takes the target per function, not from the GCC pragma
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace sampleconvert {
namespace {

// 16-bit results: NaN lanes become 0 and the top is clipped in float; the pack's saturation clips
// the bottom (a conversion overflow gives the most negative integer, which saturates as well).
inline __m256i To16(__m256 y, __m256 hi) {
    y = _mm256_and_ps(y, _mm256_cmp_ps(y, y, _CMP_ORD_Q));
    return _mm256_cvtps_epi32(_mm256_min_ps(y, hi));
}

// Two groups of eight 32-bit values in order to sixteen 16-bit values in order.
inline void Store16x16(int16_t* d, __m256i a, __m256i b) {
    __m256i p = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), p);
}

// 24-bit results: both clips keep a NaN (the constant is the first operand), so only a NaN lane
// converts to 0x80000000, whose low three bytes are the 0 that a NaN sample gives.
inline __m256i To24(__m256 y, __m256 lo, __m256 hi) {
    return _mm256_cvtps_epi32(_mm256_max_ps(lo, _mm256_min_ps(hi, y)));
}

// Sixteen 32-bit values (24-bit range) to 48 packed bytes. Each 16-byte store carries 12 bytes;
// the next one overwrites its last four, and the last one writes 4 bytes beyond the 48: callers
// leave that room.
inline void Store24x16(uint8_t* d, __m256i a, __m256i b) {
    const __m256i pick = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    a = _mm256_shuffle_epi8(a, pick);
    b = _mm256_shuffle_epi8(b, pick);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm256_extracti128_si256(a, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 24), _mm256_castsi256_si128(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 36), _mm256_extracti128_si256(b, 1));
}

// 24 packed bytes to eight sign-extended 32-bit values; reads exactly those 24 bytes.
inline __m256i Load24x8(const uint8_t* s) {
    const __m256i spread = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                            -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    return _mm256_srai_epi32(_mm256_shuffle_epi8(v, spread), 8);
}

void FloatTo16(int16_t* dst, const float* src, int32_t n) {
    const __m256 scale = _mm256_set1_ps(kFloatTo16), hi = _mm256_set1_ps(kMax16);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i r0 = To16(_mm256_mul_ps(_mm256_loadu_ps(src + i), scale), hi);
        __m256i r1 = To16(_mm256_mul_ps(_mm256_loadu_ps(src + i + 8), scale), hi);
        __m256i r2 = To16(_mm256_mul_ps(_mm256_loadu_ps(src + i + 16), scale), hi);
        __m256i r3 = To16(_mm256_mul_ps(_mm256_loadu_ps(src + i + 24), scale), hi);
        Store16x16(dst + i, r0, r1);
        Store16x16(dst + i + 16, r2, r3);
    }
    if (i < n)
        ScalarKernels().FloatTo16(dst + i, src + i, n - i);
}

void FloatTo16Dither(int16_t* dst, const float* src, const float* noise, int32_t n) {
    const __m256 scale = _mm256_set1_ps(kFloatTo24), unit = _mm256_set1_ps(kDitherUnit),
                 hi = _mm256_set1_ps(kMax16);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256 y0 = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(src + i), scale), _mm256_loadu_ps(noise + i));
        __m256 y1 =
            _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(src + i + 8), scale), _mm256_loadu_ps(noise + i + 8));
        Store16x16(dst + i, To16(_mm256_mul_ps(y0, unit), hi), To16(_mm256_mul_ps(y1, unit), hi));
    }
    if (i < n)
        ScalarKernels().FloatTo16Dither(dst + i, src + i, noise + i, n - i);
}

void FloatTo24(uint8_t* dst, const float* src, int32_t n) {
    const __m256 scale = _mm256_set1_ps(kFloatTo24), lo = _mm256_set1_ps(kMin24), hi = _mm256_set1_ps(kMax24);
    int32_t i = 0;
    for (; i + 18 <= n; i += 16) { // two samples beyond the group hold the last store's spill
        __m256i a = To24(_mm256_mul_ps(_mm256_loadu_ps(src + i), scale), lo, hi);
        __m256i b = To24(_mm256_mul_ps(_mm256_loadu_ps(src + i + 8), scale), lo, hi);
        Store24x16(dst + 3 * i, a, b);
    }
    if (i < n)
        ScalarKernels().FloatTo24(dst + 3 * i, src + i, n - i);
}

void FloatTo24Dither(uint8_t* dst, const float* src, const float* noise, int32_t n) {
    const __m256 scale = _mm256_set1_ps(kFloatTo24), unit = _mm256_set1_ps(kDitherUnit);
    const __m256 lo = _mm256_set1_ps(kMin24), hi = _mm256_set1_ps(kMax24);
    int32_t i = 0;
    for (; i + 18 <= n; i += 16) {
        __m256 ya = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(src + i), scale),
                                  _mm256_mul_ps(_mm256_loadu_ps(noise + i), unit));
        __m256 yb = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(src + i + 8), scale),
                                  _mm256_mul_ps(_mm256_loadu_ps(noise + i + 8), unit));
        Store24x16(dst + 3 * i, To24(ya, lo, hi), To24(yb, lo, hi));
    }
    if (i < n)
        ScalarKernels().FloatTo24Dither(dst + 3 * i, src + i, noise + i, n - i);
}

void Int16ToFloat(float* dst, const int16_t* src, int32_t n) {
    // From the end, each group loaded before it is stored (see the SSE2 form).
    if (n <= 0)
        return;
    const __m256 scale = _mm256_set1_ps(kScale16ToFloat);
    int32_t whole = n & ~15;
    if (whole < n)
        ScalarKernels().Int16ToFloat(dst + whole, src + whole, n - whole);
    for (int32_t i = whole - 16; i >= 0; i -= 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        __m256 fa = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(a)), scale);
        __m256 fb = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(b)), scale);
        _mm256_storeu_ps(dst + i, fa);
        _mm256_storeu_ps(dst + i + 8, fb);
    }
}

void Split16ToFloat(float* left, float* right, const int16_t* src, int32_t frames) {
    const __m256 scale = _mm256_set1_ps(kScale16ToFloat);
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        __m256i l = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
        __m256i r = _mm256_srai_epi32(v, 16);
        _mm256_storeu_ps(left + i, _mm256_mul_ps(_mm256_cvtepi32_ps(l), scale));
        _mm256_storeu_ps(right + i, _mm256_mul_ps(_mm256_cvtepi32_ps(r), scale));
    }
    if (i < frames)
        ScalarKernels().Split16ToFloat(left + i, right + i, src + 2 * i, frames - i);
}

void Split16(const int16_t* src, int16_t* left, int16_t* right, int32_t frames) {
    int32_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * i + 16));
        Store16x16(left + i, _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16),
                   _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
        Store16x16(right + i, _mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16));
    }
    if (i < frames)
        ScalarKernels().Split16(src + 2 * i, left + i, right + i, frames - i);
}

void Interleave16(const int16_t* left, const int16_t* right, int16_t* dst, int32_t frames) {
    int32_t i = 0;
    for (; i + 16 <= frames; i += 16) {
        __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + i));
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + i));
        __m256i lo = _mm256_unpacklo_epi16(l, r), hi = _mm256_unpackhi_epi16(l, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 16),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    if (i < frames)
        ScalarKernels().Interleave16(left + i, right + i, dst + 2 * i, frames - i);
}

void Int24ToFloat(float* dst, const uint8_t* src, int32_t n, float scale) {
    const __m256 s = _mm256_set1_ps(scale);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i, _mm256_mul_ps(_mm256_cvtepi32_ps(Load24x8(src + 3 * i)), s));
    if (i < n)
        ScalarKernels().Int24ToFloat(dst + i, src + 3 * i, n - i, scale);
}

void Split24ToFloat(float* left, float* right, const uint8_t* src, int32_t frames) {
    // Eight frames (48 bytes) per round, each lane loaded with two whole frames, and shuffled to
    // [L L R R] per lane; 64-bit unpacking then gives eight left and eight right values in order.
    const __m256i pickLo = _mm256_setr_epi8(-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11, //
                                            -1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11);
    const __m256i pickHi = _mm256_setr_epi8(-1, 0, 1, 2, -1, 6, 7, 8, -1, 3, 4, 5, -1, 9, 10, 11, //
                                            -1, 4, 5, 6, -1, 10, 11, 12, -1, 7, 8, 9, -1, 13, 14, 15);
    const __m256 s = _mm256_set1_ps(kScale24ToFloat);
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const uint8_t* p = src + 6 * i;
        // Frames 0,1 | 4,5 and 2,3 | 6,7 (the last lane starts 4 bytes early to stay inside).
        __m256i v1 = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
        __m256i v2 = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 1);
        v1 = _mm256_srai_epi32(_mm256_shuffle_epi8(v1, pickLo), 8);
        v2 = _mm256_srai_epi32(_mm256_shuffle_epi8(v2, pickHi), 8);
        __m256 l = _mm256_cvtepi32_ps(_mm256_unpacklo_epi64(v1, v2));
        __m256 r = _mm256_cvtepi32_ps(_mm256_unpackhi_epi64(v1, v2));
        _mm256_storeu_ps(left + i, _mm256_mul_ps(l, s));
        _mm256_storeu_ps(right + i, _mm256_mul_ps(r, s));
    }
    if (i < frames)
        ScalarKernels().Split24ToFloat(left + i, right + i, src + 6 * i, frames - i);
}

const TKernelTable kAvx2 = {"avx2",          FloatTo16,    FloatTo16Dither, FloatTo24,
                            FloatTo24Dither, Int16ToFloat, Split16ToFloat,  Split16,
                            Interleave16,    Int24ToFloat, Split24ToFloat};

} // namespace
} // namespace sampleconvert

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

namespace sampleconvert {

const TKernelTable* Avx2Kernels() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported ? &kAvx2 : nullptr;
}

} // namespace sampleconvert

#endif
