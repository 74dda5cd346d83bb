/*
 * Adds, measures and converts blocks of audio samples, several at a time where the processor
 * allows. Each function walks its block with one index: the vector loops take whole groups, widest
 * first, and the plain loop at the end finishes what is left, or does everything without SSE2.
 * Loads and stores on the caller's blocks use the unaligned forms, so the blocks need no special
 * alignment. Stereo blocks are interleaved with left first, and the groups hold whole frames,
 * which keeps even lanes left and odd lanes right.
 */
#include "audio/BlockKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// The wide forms of the float kernels: eight lanes doing what the four of the SSE2 forms do, on
// processors that have AVX2.
const bool g_wide = __builtin_cpu_supports("avx2");

// The attribute allows AVX2 instructions in this function alone, so it may run only behind g_wide.
// The return value is the index where the caller goes on: of 22 floats it adds 16, the SSE2 loop 4
// and the plain loop 2.
__attribute__((target("avx2"))) int32_t AddFloatsWide(float* dst, const float* src, int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(dst + i, _mm256_add_ps(_mm256_loadu_ps(dst + i), _mm256_loadu_ps(src + i)));
    return i;
}

// The peaks of the first frames (a multiple of four) into l and r.
__attribute__((target("avx2"))) int32_t StereoPeaksWide(const float* block, int32_t frames, float* l,
                                                        float* r) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 peaks = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m256 v = _mm256_and_ps(_mm256_loadu_ps(block + 2 * i), magnitude);
        // The instruction returns its second operand when either one is NaN, so peaks must stay
        // second.
        peaks = _mm256_max_ps(v, peaks); // a NaN lane keeps the peak
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peaks);
    *l = std::max(std::max(lanes[0], lanes[2]), std::max(lanes[4], lanes[6]));
    *r = std::max(std::max(lanes[1], lanes[3]), std::max(lanes[5], lanes[7]));
    return i;
}
#endif

} // namespace

void AddFloatBlock(float* dst, const float* src, int32_t count) {
    int32_t i = 0;
#if defined(__x86_64__)
    if (g_wide)
        i = AddFloatsWide(dst, src, count);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
#endif
    for (; i < count; ++i)
        dst[i] += src[i];
}

// Sums are not clamped: starting from 0, 65536 full-scale blocks still fit in 32 bits.
void AddInt16ToInt32Block(int32_t* dst, const int16_t* src, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        // Pairing each sample with itself puts it in the upper half of a 32-bit lane, and the
        // arithmetic shift brings it down with its sign: -2 stays -2.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Sign-extend the eight samples to 32 bits.
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d, _mm_add_epi32(_mm_loadu_si128(d), low));
        _mm_storeu_si128(d + 1, _mm_add_epi32(_mm_loadu_si128(d + 1), high));
    }
#endif
    for (; i < count; ++i)
        dst[i] += src[i];
}

void StereoPeaksFloat(const float* block, int32_t frames, float* left, float* right) {
    float l = 0.0f, r = 0.0f;
    int32_t i = 0;
#if defined(__x86_64__)
    if (g_wide)
        i = StereoPeaksWide(block, frames, &l, &r);
#endif
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peaks = _mm_setzero_ps();
    for (; i + 2 <= frames; i += 2) {
        const __m128 v = _mm_and_ps(_mm_loadu_ps(block + 2 * i), magnitude);
        peaks = _mm_max_ps(v, peaks); // a NaN lane keeps the peak, as the plain loop does
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peaks);
    l = std::max(l, std::max(lanes[0], lanes[2]));
    r = std::max(r, std::max(lanes[1], lanes[3]));
#endif
    for (; i < frames; ++i) {
        // std::max keeps its first argument when the comparison is false, so l and r must come
        // first for a NaN to be passed over.
        l = std::max(l, std::fabs(block[2 * i]));
        r = std::max(r, std::fabs(block[2 * i + 1]));
    }
    *left = l;
    *right = r;
}

void StereoPeaks16(const int16_t* block, int32_t frames, int32_t* left, int32_t* right) {
    // Highest and lowest values are kept apart because the magnitude of -32768 does not fit in 16
    // bits; negating in 32 bits at the end gives 32768.
    int32_t lMax = 0, lMin = 0, rMax = 0, rMin = 0, i = 0;
#if defined(__SSE2__)
    __m128i highs = _mm_setzero_si128(), lows = _mm_setzero_si128();
    for (; i + 4 <= frames; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2 * i));
        highs = _mm_max_epi16(highs, v);
        lows = _mm_min_epi16(lows, v);
    }
    alignas(16) int16_t h[8], m[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(h), highs);
    _mm_store_si128(reinterpret_cast<__m128i*>(m), lows);
    for (int k = 0; k < 8; k += 2) {
        lMax = std::max<int32_t>(lMax, h[k]);
        rMax = std::max<int32_t>(rMax, h[k + 1]);
        lMin = std::min<int32_t>(lMin, m[k]);
        rMin = std::min<int32_t>(rMin, m[k + 1]);
    }
#endif
    for (; i < frames; ++i) {
        lMax = std::max<int32_t>(lMax, block[2 * i]);
        lMin = std::min<int32_t>(lMin, block[2 * i]);
        rMax = std::max<int32_t>(rMax, block[2 * i + 1]);
        rMin = std::min<int32_t>(rMin, block[2 * i + 1]);
    }
    *left = std::max(lMax, -lMin);
    *right = std::max(rMax, -rMin);
}

void AddStereo16ToFloat(float* track, const int16_t* samples, int32_t frames) {
    int32_t i = 0;
    const int32_t count = 2 * frames;
#if defined(__SSE2__)
    // A sample of -32768 becomes -1.0. The sum is not limited here, so the track may go beyond 1.
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        const __m128 low = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
        const __m128 high = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
        _mm_storeu_ps(track + i, _mm_add_ps(_mm_loadu_ps(track + i), _mm_mul_ps(low, scale)));
        _mm_storeu_ps(track + i + 4, _mm_add_ps(_mm_loadu_ps(track + i + 4), _mm_mul_ps(high, scale)));
    }
#endif
    for (; i < count; ++i)
        track[i] += samples[i] * (1.0f / 32768.0f);
}

void AddStereo16Saturating(int16_t* track, const int16_t* samples, int32_t frames) {
    int32_t i = 0;
    const int32_t count = 2 * frames;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        __m128i* t = reinterpret_cast<__m128i*>(track + i);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        _mm_storeu_si128(t, _mm_adds_epi16(_mm_loadu_si128(t), v));
    }
#endif
    // The operands are added as int, so 30000 + 10000 reaches the clamp as 40000 and ends as
    // 32767, matching the saturating addition above.
    for (; i < count; ++i)
        track[i] = static_cast<int16_t>(std::clamp(track[i] + samples[i], -32768, 32767));
}

// Scales, rounds, clamps to 16 bits and then shifts right, in that order, so clips are counted at
// full scale whatever the shift. The counts are added to the caller's totals.
void ConvertFloatMixTo16(const float* mix, int16_t* out, int32_t count, int32_t shift, uint32_t* leftClips,
                         uint32_t* rightClips) {
    uint32_t left = 0, right = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f), bound = _mm_set1_ps(40000.0f), half = _mm_set1_ps(0.5f);
    const __m128i one = _mm_set1_epi32(1), top = _mm_set1_epi32(32767), bottom = _mm_set1_epi32(-32768);
    const __m128i count16 = _mm_cvtsi32_si128(shift);
    __m128i clips = _mm_setzero_si128();
    // round half away from zero: the truncated value, moved one away from zero when the part cut
    // off is at least a half (exact for these magnitudes).
    const auto round = [&](__m128 x, __m128i* clipped) {
        const __m128 nan = _mm_cmpunord_ps(x, x);
        // The conversion below cannot represent values beyond the 32-bit range, so x is bounded
        // first; 40000 lies far enough outside 16 bits to still be seen as a clip.
        const __m128 xc = _mm_max_ps(_mm_min_ps(x, bound), _mm_sub_ps(_mm_setzero_ps(), bound));
        const __m128i t = _mm_cvttps_epi32(xc);
        const __m128 frac = _mm_sub_ps(xc, _mm_cvtepi32_ps(t));
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(frac, half));
        const __m128i down = _mm_castps_si128(_mm_cmple_ps(frac, _mm_sub_ps(_mm_setzero_ps(), half)));
        // A mask is all ones where it applies, so the and leaves 1 or 0: 2.5 has t 2 and becomes
        // 3, -2.5 becomes -3.
        __m128i r = _mm_add_epi32(t, _mm_sub_epi32(_mm_and_si128(up, one), _mm_and_si128(down, one)));
        // Tested after rounding: 32767.4 is no clip, 32767.5 becomes 32768 and is one.
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(r, top), _mm_cmplt_epi32(r, bottom));
        *clipped = _mm_or_si128(outside, _mm_castps_si128(nan));
        return _mm_andnot_si128(_mm_castps_si128(nan), r);
    };
    for (; i + 8 <= count; i += 8) {
        __m128i c0, c1;
        const __m128i a = round(_mm_mul_ps(_mm_loadu_ps(mix + i), scale), &c0);
        const __m128i b = round(_mm_mul_ps(_mm_loadu_ps(mix + i + 4), scale), &c1);
        // The masks are -1 where set, so subtracting them counts upwards.
        clips = _mm_sub_epi32(clips, _mm_add_epi32(c0, c1)); // lanes 0, 2 left; 1, 3 right
        const __m128i packed = _mm_packs_epi32(a, b);        // clamped to 16 bits
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sra_epi16(packed, count16));
    }
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clips);
    left = static_cast<uint32_t>(lanes[0] + lanes[2]);
    right = static_cast<uint32_t>(lanes[1] + lanes[3]);
#endif
    for (; i < count; ++i) {
        const float v = std::round(mix[i] * 32768.0f);
        // The negated test is also true for NaN, which therefore counts as a clip and is written
        // as 0, as in the vector loop.
        if (!(v >= -32768.0f && v <= 32767.0f))
            ++(i & 1 ? right : left);
        const int16_t s = static_cast<int16_t>(v == v ? std::clamp(v, -32768.0f, 32767.0f) : 0.0f);
        // The shift rounds down: with shift 1, 5 becomes 2 and -5 becomes -3.
        out[i] = static_cast<int16_t>(s >> shift);
    }
    *leftClips += left;
    *rightClips += right;
}
