// AVX-512 form of the float to 16-bit conversion, compiled for AVX-512 only inside this file and
// used only when the processor reports it; the table's other kernels are the AVX2 ones.
#include "RuViCore/SampleConvertKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl"))), apply_to = function)
#endif

namespace sampleconvert {
namespace {

// Sixteen samples under the mask: the top clipped in float, NaN lanes set to 0 by the clip's
// zeroing mask, the bottom (and an overflow's most negative integer) clipped by the
// saturating narrowing store. Rounding is the current mode's, as in the other tables.
inline void FloatTo16x16(int16_t* dst, const float* src, __mmask16 lanes, __m512 scale, __m512 hi) {
    const __m512 y = _mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, src), scale);
    const __mmask16 numbers = _mm512_mask_cmp_ps_mask(lanes, y, y, _CMP_ORD_Q);
    const __m512i v = _mm512_maskz_cvtps_epi32(lanes, _mm512_maskz_min_ps(numbers, y, hi));
    _mm512_mask_cvtsepi32_storeu_epi16(dst, lanes, v);
}

void FloatTo16(int16_t* dst, const float* src, int32_t n) {
    const __m512 scale = _mm512_set1_ps(kFloatTo16), hi = _mm512_set1_ps(kMax16);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        FloatTo16x16(dst + i, src + i, 0xFFFF, scale, hi);
        FloatTo16x16(dst + i + 16, src + i + 16, 0xFFFF, scale, hi);
    }
    for (; i < n; i += 16) {
        const int32_t left = n - i;
        FloatTo16x16(dst + i, src + i, left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1), scale,
                     hi);
    }
}

} // namespace
} // namespace sampleconvert

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

namespace sampleconvert {

const TKernelTable* Avx512Kernels() {
    static const TKernelTable* table = []() -> const TKernelTable* {
        __builtin_cpu_init();
        const TKernelTable* avx2 = Avx2Kernels();
        if (!avx2 || !__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bw") ||
            !__builtin_cpu_supports("avx512vl"))
            return nullptr;
        static TKernelTable t = *avx2;
        t.pszName = "avx512";
        t.FloatTo16 = FloatTo16;
        return &t;
    }();
    return table;
}

} // namespace sampleconvert

#endif
