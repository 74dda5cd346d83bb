#include "AudioEffects/BlockPrimitives.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint32_t LeftClipCount = 0;
uint32_t RightClipCount = 0;
uint32_t ScratchClipCount = 0;

namespace {

// One sample: flushed in place; true when it is zero afterwards.
inline bool FlushOne(float& v) {
    if (FlushesToZero(v))
        v = 0.0f;
    return v == 0.0f;
}

#if defined(__SSE2__)
// The lanes of four samples that flush, as all-ones masks.
inline __m128i FlushMask(__m128i bits) {
    const __m128i tiny =
        _mm_cmpgt_epi32(_mm_set1_epi32(0x28000001), _mm_and_si128(bits, _mm_set1_epi32(0x78000000)));
    const __m128i nan =
        _mm_cmpgt_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF)), _mm_set1_epi32(0x7F800000));
    return _mm_or_si128(tiny, nan);
}
#endif

} // namespace

int32_t FlushAndCountZeros(float* samples, int32_t count) {
    int32_t zeros = 0, i = 0;
#if defined(__SSE2__)
    __m128i counted = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const __m128i mask = FlushMask(bits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_andnot_si128(mask, bits));
        counted = _mm_sub_epi32(counted, mask); // a mask lane is -1
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counted);
    zeros = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; i < count; ++i)
        zeros += FlushOne(samples[i]);
    return zeros;
}

void FlushAndCountZerosStereo(float* samples, int32_t frames, int32_t* leftZeros, int32_t* rightZeros) {
    int32_t left = 0, right = 0, i = 0;
#if defined(__SSE2__)
    __m128i counted = _mm_setzero_si128();
    for (; i + 2 <= frames; i += 2) {
        float* at = samples + 2 * i;
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i mask = FlushMask(bits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_andnot_si128(mask, bits));
        counted = _mm_sub_epi32(counted, mask);
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counted);
    left = lanes[0] + lanes[2];
    right = lanes[1] + lanes[3];
#endif
    for (; i < frames; ++i) {
        left += FlushOne(samples[2 * i]);
        right += FlushOne(samples[2 * i + 1]);
    }
    *leftZeros = left;
    *rightZeros = right;
}

void ScaleStereo16Saturate(int16_t* samples, int32_t n, int32_t gainQ16) {
    for (int32_t i = 0; i < n; ++i) {
        const int64_t v = (int64_t(samples[i]) * gainQ16) >> 16;
        if (v > 32767 || v < -32768) {
            const bool right = (reinterpret_cast<uintptr_t>(samples + i) & 2) != 0;
            ++(right ? RightClipCount : LeftClipCount);
        }
        samples[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
    }
}

void ScaleInt16Q16(int16_t* samples, int32_t count, int32_t gainQ16, int32_t stride) {
    for (int32_t i = 0; i < count; ++i) {
        int16_t* s = samples + int64_t(i) * stride;
        const int64_t v = (int64_t(*s) * gainQ16) >> 16;
        if (v > 32767 || v < -32768)
            ++ScratchClipCount;
        *s = int16_t(std::clamp<int64_t>(v, -32768, 32767));
    }
}

void ScaleFloat(float* samples, int32_t count, float gain, int32_t stride) {
    int32_t i = 0;
#if defined(__SSE2__)
    // Whole blocks are scaled on every track of every buffer.
    if (stride == 1) {
        const __m128 g = _mm_set1_ps(gain);
        for (; i + 4 <= count; i += 4)
            _mm_storeu_ps(samples + i, _mm_mul_ps(_mm_loadu_ps(samples + i), g));
    }
#endif
    for (; i < count; ++i)
        samples[int64_t(i) * stride] *= gain;
}
