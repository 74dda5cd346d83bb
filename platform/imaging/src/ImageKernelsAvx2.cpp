// The AVX2 forms: 256-bit colour conversions and byte kernels; the channel kernels and the
// YUY2/YV12 reorderings use the 128-bit rows, here encoded for AVX2.
// Everything this unit includes comes first, so that only this unit's own code (internal
// linkage) is compiled for AVX2 and nothing shared with other units is.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#include "ImageKernelsInternal.h"

#if defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("avx2")
#if defined(__clang__) // clang takes the target per function, not from the GCC pragma
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC optimize("O3")

#include "ImageKernelBodies.h"
#include "ImageKernelsSse2Rows.h"
#include "ImageKernelsDrivers.h"

namespace {

KERNEL_INLINE __m256i Load32(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KERNEL_INLINE void Store32(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Shuffle controls that gather channel c of 16 pixels from the three 16-byte parts of 48 bytes.
struct TGatherControls {
    __m128i c[3][3]; // [channel][part]
};

KERNEL_INLINE TGatherControls MakeGatherControls() {
    TGatherControls g;
    for (int ch = 0; ch < 3; ++ch)
        for (int part = 0; part < 3; ++part) {
            alignas(16) BYTE m[16];
            for (int k = 0; k < 16; ++k) {
                const int at = 3 * k + ch;
                m[k] = (at / 16 == part) ? static_cast<BYTE>(at % 16) : 0x80;
            }
            g.c[ch][part] = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
        }
    return g;
}

// 16 pixels -> 16 bytes of each channel.
KERNEL_INLINE void Gather16(const BYTE* p, const TGatherControls& g, __m128i out[3]) {
    const __m128i a = Load16(p), b = Load16(p + 16), c = Load16(p + 32);
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, g.c[ch][0]), _mm_shuffle_epi8(b, g.c[ch][1])),
                               _mm_shuffle_epi8(c, g.c[ch][2]));
}

// The 256-bit twin of Yuy2From8: each 128-bit lane holds 8 pixels and gives their 16 bytes.
KERNEL_INLINE __m256i Yuy2From16(__m256i b, __m256i g, __m256i r) {
    const __m256i cBG = _mm256_set1_epi32(6416 | (272 << 16));
    const __m256i cRG = _mm256_set1_epi32(16829 | (32767 << 16));
    const __m256i round = _mm256_set1_epi32(0x108000);
    const __m256i yl = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(b, g), cBG),
                                          _mm256_madd_epi16(_mm256_unpacklo_epi16(r, g), cRG)),
                         round),
        16);
    const __m256i yh = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(b, g), cBG),
                                          _mm256_madd_epi16(_mm256_unpackhi_epi16(r, g), cRG)),
                         round),
        16);
    const __m256i y16 = _mm256_packs_epi32(yl, yh);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i ysum = _mm256_madd_epi16(y16, ones);
    const __m256i s = _mm256_sub_epi32(_mm256_madd_epi16(_mm256_or_si256(ysum, _mm256_slli_epi32(ysum, 16)),
                                                         _mm256_set1_epi32(32767 | (5388 << 16))),
                                       _mm256_set1_epi32(1220960));
    const __m256i du =
        _mm256_srai_epi32(_mm256_sub_epi32(_mm256_slli_epi32(_mm256_madd_epi16(b, ones), 15), s), 10);
    const __m256i dv =
        _mm256_srai_epi32(_mm256_sub_epi32(_mm256_slli_epi32(_mm256_madd_epi16(r, ones), 15), s), 10);
    const __m256i bias = _mm256_set1_epi32(0x808000);
    const __m256i u =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(du, _mm256_set1_epi32(507)), bias), 16);
    const __m256i v =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(dv, _mm256_set1_epi32(642)), bias), 16);
    const __m256i uv = _mm256_packs_epi32(u, v);
    const __m256i uvi = _mm256_unpacklo_epi16(uv, _mm256_srli_si256(uv, 8));
    return _mm256_packus_epi16(_mm256_unpacklo_epi16(y16, uvi), _mm256_unpackhi_epi16(y16, uvi));
}

KERNEL_INLINE __m256i RoundYv12x8(__m256 x) {
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(0.5f)));
}
// Eight 32-bit results -> 8 bytes (saturating, as the plain rounding's 255 cap).
KERNEL_INLINE __m128i Pack8Bytes(__m256i t) {
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    return _mm_packus_epi16(w, w);
}

KERNEL_INLINE __m256 ToFloat8(__m128i bytes8) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes8));
}

KERNEL_INLINE __m256 LumaX8(__m256 b, __m256 g, __m256 r) {
    __m256 x = _mm256_add_ps(_mm256_set1_ps(16.0f), _mm256_mul_ps(r, _mm256_set1_ps(kYR)));
    x = _mm256_add_ps(x, _mm256_mul_ps(g, _mm256_set1_ps(kYG)));
    return _mm256_add_ps(x, _mm256_mul_ps(b, _mm256_set1_ps(kYB)));
}
KERNEL_INLINE __m256 UX8(__m256 b, __m256 g, __m256 r) {
    __m256 x = _mm256_sub_ps(_mm256_set1_ps(128.0f), _mm256_mul_ps(r, _mm256_set1_ps(kUR)));
    x = _mm256_sub_ps(x, _mm256_mul_ps(g, _mm256_set1_ps(kUG)));
    return _mm256_add_ps(x, _mm256_mul_ps(b, _mm256_set1_ps(kUB)));
}
KERNEL_INLINE __m256 VX8(__m256 b, __m256 g, __m256 r) {
    __m256 x = _mm256_add_ps(_mm256_set1_ps(128.0f), _mm256_mul_ps(r, _mm256_set1_ps(kVR)));
    x = _mm256_sub_ps(x, _mm256_mul_ps(g, _mm256_set1_ps(kVG)));
    return _mm256_sub_ps(x, _mm256_mul_ps(b, _mm256_set1_ps(kVB)));
}

// The luma bytes of 16 gathered pixels.
KERNEL_INLINE __m128i Luma16(const __m128i c[3]) {
    const __m128i lo = Pack8Bytes(RoundYv12x8(LumaX8(ToFloat8(c[0]), ToFloat8(c[1]), ToFloat8(c[2]))));
    const __m128i hi =
        Pack8Bytes(RoundYv12x8(LumaX8(ToFloat8(_mm_srli_si128(c[0], 8)), ToFloat8(_mm_srli_si128(c[1], 8)),
                                      ToFloat8(_mm_srli_si128(c[2], 8)))));
    return _mm_unpacklo_epi64(lo, hi);
}

// The mean of each block's four pixels (the even and odd pixel of both rows): 8 values.
KERNEL_INLINE __m256 BlockMean8(__m128i top16, __m128i bottom16) {
    const __m256i t = _mm256_cvtepu8_epi16(top16), b = _mm256_cvtepu8_epi16(bottom16);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(t, low), _mm256_srli_epi32(t, 16)),
                         _mm256_add_epi32(_mm256_and_si256(b, low), _mm256_srli_epi32(b, 16)));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(sum), _mm256_set1_ps(0.25f));
}

// Area averaging across, eight rows in the lanes at once: each block's pixels are laid out column
// by column first (pixel i of the eight rows side by side, a dword each), so that every output
// takes its span's pixels with one load each. The channels are summed apart in 32-bit lanes (blue with red in the
// halves of one lane while a span's whole pixels are added) and divided as AreaDivide does, with
// the same factor. Left to the plain loop: divisors without a 32-bit factor, spans of more than
// 257 pixels (their halves would overflow) and the rows below the last whole block.
int AreaAcrossAvx2(const BYTE* const* rows, int sw, int sh, int dw, const TAreaSpan* spans,
                   const TAreaDivider& byWidth, BYTE* temp, size_t tempRow, uint32_t* columns) {
    if (!byWidth.factor || byWidth.factor > UINT32_MAX)
        return 0;
    for (int o = 0; o < dw; ++o)
        if (spans[o].count > 257)
            return 0;
    const __m256i factor = _mm256_set1_epi64x(static_cast<long long>(byWidth.factor));
    const __m256i whole = _mm256_set1_epi32(dw), byte = _mm256_set1_epi32(0xFF),
                  halves = _mm256_set1_epi32(0x00FF00FF), low = _mm256_set1_epi32(0xFFFF);
    auto divide = [&](__m256i x) {
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, factor), 40);
        const __m256i odd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), factor), 40);
        return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
    };
    // Pixel i of the block's rows, blue to red in the low three bytes of each lane.
    auto pixels = [columns](int i) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(columns + kAreaBlockRows * i));
    };
    // Four pixels of 12 bytes into four lanes.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int y = 0;
    for (; y + kAreaBlockRows <= sh; y += kAreaBlockRows) {
        // Eight pixels of each row at a time (while the loads of 16 bytes stay inside the rows),
        // spread into lanes and transposed eight by eight; the last pixels one by one.
        int i = 0;
        for (; i + 10 <= sw; i += 8) {
            __m256i r[kAreaBlockRows];
            for (int l = 0; l < kAreaBlockRows; ++l) {
                const BYTE* p = rows[y + l] + 3 * i;
                const __m128i lo = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), spread);
                const __m128i hi =
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), spread);
                r[l] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
            }
            const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
            const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
            const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
            const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
            // u0..u3: pixels 0..3 (low halves) and 4..7 (high halves) of rows 0..3; u4..u7 of rows 4..7.
            const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
            const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
            const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
            const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
            auto* c = reinterpret_cast<__m256i*>(columns + kAreaBlockRows * i);
            _mm256_store_si256(c + 0, _mm256_permute2x128_si256(u0, u4, 0x20));
            _mm256_store_si256(c + 1, _mm256_permute2x128_si256(u1, u5, 0x20));
            _mm256_store_si256(c + 2, _mm256_permute2x128_si256(u2, u6, 0x20));
            _mm256_store_si256(c + 3, _mm256_permute2x128_si256(u3, u7, 0x20));
            _mm256_store_si256(c + 4, _mm256_permute2x128_si256(u0, u4, 0x31));
            _mm256_store_si256(c + 5, _mm256_permute2x128_si256(u1, u5, 0x31));
            _mm256_store_si256(c + 6, _mm256_permute2x128_si256(u2, u6, 0x31));
            _mm256_store_si256(c + 7, _mm256_permute2x128_si256(u3, u7, 0x31));
        }
        for (int l = 0; l < kAreaBlockRows; ++l)
            for (int k = i; k < sw; ++k) {
                const BYTE* p = rows[y + l] + 3 * k;
                columns[kAreaBlockRows * k + l] = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            }
        BYTE* block = temp + static_cast<size_t>(y) * tempRow;
        for (int o = 0; o < dw; ++o) {
            const TAreaSpan span = spans[o];
            const __m256i p = pixels(span.first);
            const __m256i fw = _mm256_set1_epi32(static_cast<int>(span.firstUnits));
            __m256i b = _mm256_mullo_epi32(_mm256_and_si256(p, byte), fw);
            __m256i g = _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte), fw);
            __m256i r = _mm256_mullo_epi32(_mm256_srli_epi32(p, 16), fw);
            if (span.count > 1) {
                __m256i br = _mm256_setzero_si256(), gg = _mm256_setzero_si256();
                for (int j = 1; j + 1 < span.count; ++j) {
                    const __m256i q = pixels(span.first + j);
                    br = _mm256_add_epi32(br, _mm256_and_si256(q, halves));
                    gg = _mm256_add_epi32(gg, _mm256_and_si256(_mm256_srli_epi32(q, 8), byte));
                }
                const __m256i q = pixels(span.first + span.count - 1);
                const __m256i lw = _mm256_set1_epi32(static_cast<int>(span.lastUnits));
                b = _mm256_add_epi32(b, _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(br, low), whole),
                                                         _mm256_mullo_epi32(_mm256_and_si256(q, byte), lw)));
                g = _mm256_add_epi32(
                    g, _mm256_add_epi32(_mm256_mullo_epi32(gg, whole),
                                        _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(q, 8), byte), lw)));
                r = _mm256_add_epi32(r, _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(br, 16), whole),
                                                         _mm256_mullo_epi32(_mm256_srli_epi32(q, 16), lw)));
            }
            const __m256i v = _mm256_or_si256(
                divide(b), _mm256_or_si256(_mm256_slli_epi32(divide(g), 8), _mm256_slli_epi32(divide(r), 16)));
            alignas(32) uint32_t out[kAreaBlockRows];
            _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
            BYTE* t = block + 3 * static_cast<size_t>(o);
            // A dword each, its fourth byte overwritten by the next output; the last output's
            // three bytes alone, so that nothing lands beyond the row.
            if (o + 1 < dw) {
                for (int l = 0; l < kAreaBlockRows; ++l)
                    std::memcpy(t + l * tempRow, &out[l], 4);
            } else {
                for (int l = 0; l < kAreaBlockRows; ++l) {
                    t[l * tempRow] = static_cast<BYTE>(out[l]);
                    t[l * tempRow + 1] = static_cast<BYTE>(out[l] >> 8);
                    t[l * tempRow + 2] = static_cast<BYTE>(out[l] >> 16);
                }
            }
        }
    }
    return y;
}

struct TAvx2Rows {
    static size_t EchoBlend(BYTE* d, const BYTE* s, int alpha, size_t n) {
        const __m256i weights = _mm256_set1_epi32((0x7FFF - alpha) | (alpha << 16));
        size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m256i s16 = _mm256_cvtepu8_epi16(Load16(s + i)),
                          d16 = _mm256_cvtepu8_epi16(Load16(d + i));
            const __m256i lo =
                _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(s16, d16), weights), 15);
            const __m256i hi =
                _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(s16, d16), weights), 15);
            const __m256i w = _mm256_packs_epi32(lo, hi); // in lane order again
            Store16(d + i, _mm_packus_epi16(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1)));
        }
        return i;
    }
    static size_t MaskAdd(BYTE* b, size_t n, BYTE mask, BYTE offset) {
        const __m256i m = _mm256_set1_epi8(static_cast<char>(mask)),
                      o = _mm256_set1_epi8(static_cast<char>(offset));
        size_t i = 0;
        for (; i + 32 <= n; i += 32)
            Store32(b + i, _mm256_add_epi8(o, _mm256_and_si256(Load32(b + i), m)));
        return i + MaskAddSse2(b + i, n - i, mask, offset);
    }
    static size_t SignMask(BYTE* b, size_t n) {
        const __m256i zero = _mm256_setzero_si256();
        size_t i = 0;
        for (; i + 32 <= n; i += 32)
            Store32(b + i, _mm256_cmpgt_epi8(zero, Load32(b + i)));
        return i + SignMaskSse2(b + i, n - i);
    }
    static int Rgb24ToYuy2(const BYTE* src, BYTE* out, int pairs) {
        const TGatherControls g = MakeGatherControls();
        int i = 0;
        for (; i + 8 <= pairs; i += 8) {
            __m128i c[3];
            Gather16(src + 6 * i, g, c);
            Store32(out + 4 * i, Yuy2From16(_mm256_cvtepu8_epi16(c[0]), _mm256_cvtepu8_epi16(c[1]),
                                            _mm256_cvtepu8_epi16(c[2])));
        }
        return i;
    }
    static int Yv12Luma(const BYTE* src, BYTE* y, int width) {
        const TGatherControls g = MakeGatherControls();
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            __m128i c[3];
            Gather16(src + 3 * x, g, c);
            const __m128i lo =
                Pack8Bytes(RoundYv12x8(LumaX8(ToFloat8(c[0]), ToFloat8(c[1]), ToFloat8(c[2]))));
            const __m128i hi = Pack8Bytes(
                RoundYv12x8(LumaX8(ToFloat8(_mm_srli_si128(c[0], 8)), ToFloat8(_mm_srli_si128(c[1], 8)),
                                   ToFloat8(_mm_srli_si128(c[2], 8)))));
            Store16(y + x, _mm_unpacklo_epi64(lo, hi));
        }
        return x;
    }
    static constexpr TAreaAcrossRows AreaAcross = &AreaAcrossAvx2;
    // Pixels done of both rows (a multiple of 16): each row gathered once for luma and chroma.
    static int Yv12Pair(const BYTE* top, const BYTE* bottom, BYTE* yTop, BYTE* yBottom, BYTE* u, BYTE* v,
                        int width) {
        const TGatherControls g = MakeGatherControls();
        int x = 0;
        for (; x + 16 <= width; x += 16) {
            __m128i t[3], b[3];
            Gather16(top + 3 * x, g, t);
            Gather16(bottom + 3 * x, g, b);
            Store16(yTop + x, Luma16(t));
            Store16(yBottom + x, Luma16(b));
            const __m256 bb = BlockMean8(t[0], b[0]);
            const __m256 gg = BlockMean8(t[1], b[1]);
            const __m256 rr = BlockMean8(t[2], b[2]);
            Store8(u + x / 2, Pack8Bytes(RoundYv12x8(UX8(bb, gg, rr))));
            Store8(v + x / 2, Pack8Bytes(RoundYv12x8(VX8(bb, gg, rr))));
        }
        return x;
    }
};

TImageKernelTable BuildAvx2Table() {
    return MakeKernelTable<TAvx2Rows>("avx2");
}

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

const TImageKernelTable& imagekernels::Avx2Table() {
    static const TImageKernelTable table = BuildAvx2Table();
    return table;
}

#else

const TImageKernelTable& imagekernels::Avx2Table() {
    return PlainImageKernels();
}

#endif
