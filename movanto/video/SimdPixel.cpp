/*
 * Changes a 24-bit picture in place through routines of one shape: bad input is turned away, the
 * picture's bytes or pixels are counted, and one index runs through a scalar head, a vector middle
 * and a scalar tail. The head ends where the destination is aligned, which the middle's aligned
 * loads and stores depend on; sources are read unaligned. Without SSE2 the index stays at 0 and
 * the tail does the whole picture. The blends take 16 pixels at a time, since 48 bytes fill three
 * registers and leave the destination aligned.
 */
#include "video/SimdPixel.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline uint8_t Sat(uint32_t v) {
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Pixels (or bytes) to walk one at a time before p is aligned to align bytes, at most limit.
inline size_t StepsToAlign(const void* p, size_t align, size_t unit, size_t limit) {
    // A unit of 3 also reaches a 16-byte boundary, within 15 steps, because 3 and 16 share no
    // factor: an address 5 past a boundary takes 9 pixels, 5 + 27 = 32. If limit comes first,
    // nothing is left for the vector blocks, so the missing alignment does no harm.
    size_t steps = 0;
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    while (steps < limit && (at & (align - 1)) != 0) {
        at += unit;
        ++steps;
    }
    return steps;
}

// The weights add up to 255 but the shift divides by 256, so a byte can lose a step: 200 under
// alpha 0 becomes 200 × 255 >> 8 = 199.
inline void BlendStep(uint8_t* d, const uint8_t* s, uint32_t a) {
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
}

// Alpha and volume multiply to one weight of at most 65025, and each product is cut before the
// sum. With a = v = 128 the weight is 16384, so s = 200 over d = 100 gives 74 + 50 = 124.
inline void BlendVolumeStep(uint8_t* d, const uint8_t* s, uint32_t a, uint32_t v) {
    const uint32_t av = a * v;
    for (int c = 0; c < 3; ++c)
        d[c] = Sat(((d[c] * (65535 - av)) >> 16) + ((s[c] * av) >> 16));
}

#if defined(__SSE2__)
// (d × dw >> 8) + (s × sw >> 8), saturated, for 16 bytes with 16-bit weights per byte.
inline __m128i WeightedSum(__m128i d, __m128i s, __m128i dwLo, __m128i dwHi, __m128i swLo, __m128i swHi) {
    // Only the low 16 bits of a product are kept, so weights must not exceed 256; 255 × 256 =
    // 65280 still fits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_adds_epu16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), dwLo), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), swLo), 8));
    const __m128i hi = _mm_adds_epu16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), dwHi), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), swHi), 8));
    return _mm_packus_epi16(lo, hi);
}

// The 16 alpha bytes of a block spread to the 48 bytes of its pixels.
inline void SpreadAlpha(uint8_t (&out)[52], const uint8_t* alpha, uint32_t volume) {
    for (int i = 0; i < 16; ++i) {
        // Volume 0 selects the alpha unscaled, as AlphaBlendSSE2 asks for it; otherwise alpha 128
        // at volume 128 becomes 64.
        const uint32_t a = volume ? (alpha[i] * volume) >> 8 : alpha[i];
        const uint32_t three = a * 0x010101u;
        // Four bytes are written for three, and the next pixel overwrites the surplus one. The
        // last write ends at index 48, so the buffer needs more than 48 bytes.
        std::memcpy(out + 3 * i, &three, 4);
    }
}

// The blend's blocks store through the cache: a block of 48 bytes shares a cache line with the
// next block, which reads that line back at once; streaming stores would stall on every such
// partly written line (many times slower on a busy memory bus). The other routines stream.
inline void StoreBlend(uint8_t* d, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d), v);
}

// One block of 16 pixels blended through spread alpha bytes (destination aligned).
inline void BlendBlock(uint8_t* d, const uint8_t* s, const uint8_t* spread) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (int k = 0; k < 3; ++k) {
        // This load is an aligned one, so the callers' spread buffers must keep their alignas(16).
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(spread + 16 * k));
        const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
        const __m128i dv = _mm_load_si128(reinterpret_cast<const __m128i*>(d + 16 * k));
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        StoreBlend(d + 16 * k,
                   WeightedSum(dv, sv, _mm_sub_epi16(full, aLo), _mm_sub_epi16(full, aHi), aLo, aHi));
    }
}

inline void CopyBlock48(uint8_t* d, const uint8_t* s) {
    for (int k = 0; k < 3; ++k)
        StoreBlend(d + 16 * k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k)));
}

// Which of the 16 alpha bytes equal value, as a 16-bit mask.
inline int AlphaEquals(const uint8_t* alpha, int value) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha));
    // The callers compare with 0xFFFF, which means that all 16 alpha bytes match.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(value))));
}
#endif

} // namespace

void ScaleBytesSSE2(uint8_t* pixels, uint8_t factor, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    // The row padding of a 24-bit bitmap is scaled along with the pixels: width 5 gives 15 + 1 =
    // 16 bytes a row, width 6 gives 18 + 2 = 20.
    const size_t count = static_cast<size_t>(height) * (3 * static_cast<size_t>(width) + width % 4);
    const uint32_t f = factor;
    size_t i = 0;
#if defined(__SSE2__)
    for (const size_t head = StepsToAlign(pixels, 16, 1, count); i < head; ++i)
        pixels[i] = static_cast<uint8_t>((pixels[i] * f + 128) >> 8);
    const __m128i zero = _mm_setzero_si128();
    const __m128i fv = _mm_set1_epi16(static_cast<short>(f));
    const __m128i half = _mm_set1_epi16(128);
    for (; i + 32 <= count; i += 32) {
        for (int k = 0; k < 2; ++k) {
            __m128i* at = reinterpret_cast<__m128i*>(pixels + i + 16 * k);
            const __m128i v = _mm_load_si128(at);
            // The largest sum, 255 × 255 + 128 = 65153, fits 16 bits, so the blocks give the same
            // bytes as the single steps.
            const __m128i lo =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), fv), half), 8);
            const __m128i hi =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), fv), half), 8);
            _mm_stream_si128(at, _mm_packus_epi16(lo, hi));
        }
    }
    // Streaming stores are weakly ordered; the fence makes them visible before any store that
    // follows.
    _mm_sfence();
#endif
    for (; i < count; ++i)
        pixels[i] = static_cast<uint8_t>((pixels[i] * f + 128) >> 8);
}

void AddBytesSSE2(uint8_t* dst, const uint8_t* src, int32_t width, int32_t rows) {
    if (!dst || !src || width <= 0 || rows <= 0)
        return;
    const size_t count = 3 * static_cast<size_t>(width) * static_cast<size_t>(rows);
    size_t i = 0;
#if defined(__SSE2__)
    // Aligned to 64 rather than 16, so that the four streaming stores of a round fill one whole
    // cache line.
    for (const size_t head = StepsToAlign(dst, 64, 1, count); i < head; ++i)
        dst[i] = Sat(dst[i] + src[i]);
    for (; i + 64 <= count; i += 64) {
        for (int k = 0; k < 4; ++k) {
            __m128i* d = reinterpret_cast<__m128i*>(dst + i + 16 * k);
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16 * k));
            _mm_stream_si128(d, _mm_adds_epu8(_mm_load_si128(d), s));
        }
    }
    _mm_sfence();
#endif
    for (; i < count; ++i)
        dst[i] = Sat(dst[i] + src[i]);
}

void AlphaBlendSSE2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t width, int32_t rows) {
    if (!dst || !src || !alpha || width <= 0 || rows <= 0)
        return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(rows);
    size_t i = 0;
#if defined(__SSE2__)
    // Counted in pixels, not bytes, so that the alpha index stays in step with the colour.
    for (const size_t head = StepsToAlign(dst, 16, 3, pixels); i < head; ++i)
        BlendStep(dst + 3 * i, src + 3 * i, alpha[i]);
    alignas(16) uint8_t spread[52];
    for (; i + 16 <= pixels; i += 16) {
        // A fully transparent block is left untouched, without the rounding loss of the single
        // steps; an opaque one is likewise copied exactly.
        if (AlphaEquals(alpha + i, 0) == 0xFFFF)
            continue;
        if (AlphaEquals(alpha + i, 255) == 0xFFFF) {
            CopyBlock48(dst + 3 * i, src + 3 * i);
            continue;
        }
        SpreadAlpha(spread, alpha + i, 0);
        BlendBlock(dst + 3 * i, src + 3 * i, spread);
    }
#endif
    for (; i < pixels; ++i)
        BlendStep(dst + 3 * i, src + 3 * i, alpha[i]);
}

void AlphaBlendVolumeSSE2(uint8_t* dst, const uint8_t* src, const uint8_t* alpha, int32_t width, int32_t rows,
                          uint32_t volume) {
    if (!dst || !src || !alpha || width <= 0 || rows <= 0)
        return;
    const uint32_t v = volume > 255 ? 255 : volume;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(rows);
    size_t i = 0;
#if defined(__SSE2__)
    for (const size_t head = StepsToAlign(dst, 16, 3, pixels); i < head; ++i)
        BlendVolumeStep(dst + 3 * i, src + 3 * i, alpha[i], v);
    alignas(16) uint8_t spread[52];
    // For opaque blocks the weights add up to 256: at volume 128, s = 200 over d = 100 gives 100 +
    // 50 = 150.
    const __m128i dw = _mm_set1_epi16(static_cast<short>(256 - v));
    const __m128i sw = _mm_set1_epi16(static_cast<short>(v));
    for (; i + 16 <= pixels; i += 16) {
        if (AlphaEquals(alpha + i, 0) == 0xFFFF)
            continue;
        uint8_t* d = dst + 3 * i;
        const uint8_t* s = src + 3 * i;
        if (AlphaEquals(alpha + i, 255) == 0xFFFF) {
            // Full volume must copy here, since weights of 255 and 1 would not reproduce the
            // source exactly.
            if (v == 255) {
                CopyBlock48(d, s);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
                const __m128i dv = _mm_load_si128(reinterpret_cast<const __m128i*>(d + 16 * k));
                StoreBlend(d + 16 * k, WeightedSum(dv, sv, dw, dw, sw, sw));
            }
            continue;
        }
        SpreadAlpha(spread, alpha + i, v);
        BlendBlock(d, s, spread);
    }
#endif
    for (; i < pixels; ++i)
        BlendVolumeStep(dst + 3 * i, src + 3 * i, alpha[i], v);
}

void CrossFadeSSE2(uint8_t* dst, uint32_t dstVolume, const uint8_t* src, uint32_t srcVolume, int32_t width,
                   int32_t rows) {
    // With a width divisible by 4 a 24-bit row has no padding, so the picture can be walked as a
    // single run.
    if (!dst || !src || width <= 0 || rows <= 0 || width % 4 != 0)
        return;
    // Clamping to 256 keeps the 16-bit products of WeightedSum from overflowing.
    const uint32_t dv = dstVolume > 256 ? 256 : dstVolume;
    const uint32_t sv = srcVolume > 256 ? 256 : srcVolume;
    const size_t count = 3 * static_cast<size_t>(width) * static_cast<size_t>(rows);
    size_t i = 0;
#if defined(__SSE2__)
    for (const size_t head = StepsToAlign(dst, 16, 1, count); i < head; ++i)
        dst[i] = Sat((src[i] * sv + dst[i] * dv) >> 8);
    const __m128i dw = _mm_set1_epi16(static_cast<short>(dv));
    const __m128i sw = _mm_set1_epi16(static_cast<short>(sv));
    for (; i + 32 <= count; i += 32) {
        for (int k = 0; k < 2; ++k) {
            __m128i* d = reinterpret_cast<__m128i*>(dst + i + 16 * k);
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16 * k));
            // Each product is cut on its own here, while the single steps cut the sum: 101 and 101
            // at volumes 128 and 128 give 50 + 50 = 100 in a block but 101 outside.
            _mm_stream_si128(d, WeightedSum(_mm_load_si128(d), s, dw, dw, sw, sw));
        }
    }
    _mm_sfence();
#endif
    for (; i < count; ++i)
        dst[i] = Sat((src[i] * sv + dst[i] * dv) >> 8);
}
