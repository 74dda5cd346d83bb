// 128-bit row routines of the image kernels (SSE2 only), exact to the plain forms. Internal:
// included after ImageKernelBodies.h by the SSE2 unit and, compiled for AVX2, by the AVX2 unit.
#pragma once

#include <emmintrin.h>

namespace {

// Handles rows in fixed vector steps and returns how many bytes, pixels, pairs or blocks were
// completed, so that the caller can finish the rest with a plain routine. A row shorter than one
// step returns 0 and is left untouched. Rows may start at any address, since they go through
// unaligned loads and stores; the aligned loads touch local arrays only. The RGB conversions first
// split 8 pixels into 16-bit channels with Deinterleave8, compute in wider lanes and narrow the
// results with saturation. Nothing is kept between calls, and the rotations take their masks from
// the caller.
KERNEL_INLINE __m128i Load16(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
KERNEL_INLINE void Store16(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
KERNEL_INLINE __m128i Load8(const BYTE* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
KERNEL_INLINE void Store8(BYTE* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}
KERNEL_INLINE void Store4(BYTE* p, __m128i v) {
    const int32_t word = _mm_cvtsi128_si32(v);
    // Copies exactly four bytes, so nothing beyond the current chroma blocks is overwritten.
    std::memcpy(p, &word, 4);
}

// ---- Byte kernels ----

// (s * inverse + d * alpha) >> 15 of 8 bytes held as 16-bit values.
KERNEL_INLINE __m128i EchoBlend8x16(__m128i s16, __m128i d16, __m128i weights) {
    // Interleaving s and d lets one multiply-add form s * inverse + d * alpha in 32 bits. With
    // alpha 16384, s = 200 and d = 100 give (200 * 16383 + 100 * 16384) >> 15 = 149.
    const __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s16, d16), weights), 15);
    const __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s16, d16), weights), 15);
    return _mm_packs_epi32(lo, hi);
}

KERNEL_INLINE size_t EchoBlendSse2(BYTE* dst, const BYTE* src, int alpha, size_t count) {
    // Each 32-bit lane holds the source weight in its low half and the destination weight in its
    // high half. alpha must lie in 0..0x7FFF, or a weight would turn negative as a signed 16-bit
    // value. The weights add up to 32767, not 32768, so blending 255 with 255 yields 254.
    const __m128i weights = _mm_set1_epi32((0x7FFF - alpha) | (alpha << 16));
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    // Written as i + 16 <= count because count - 16 would wrap around for short spans, count being
    // unsigned.
    for (; i + 16 <= count; i += 16) {
        const __m128i s = Load16(src + i), d = Load16(dst + i);
        const __m128i lo = EchoBlend8x16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), weights);
        const __m128i hi = EchoBlend8x16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), weights);
        Store16(dst + i, _mm_packus_epi16(lo, hi));
    }
    return i;
}

KERNEL_INLINE size_t MaskAddSse2(BYTE* bytes, size_t count, BYTE mask, BYTE offset) {
    const __m128i m = _mm_set1_epi8(static_cast<char>(mask)), o = _mm_set1_epi8(static_cast<char>(offset));
    size_t i = 0;
    // The addition wraps at 256: byte 0xFF with mask 0xF0 and offset 0x20 becomes 0x10.
    for (; i + 16 <= count; i += 16)
        Store16(bytes + i, _mm_add_epi8(o, _mm_and_si128(Load16(bytes + i), m)));
    return i;
}

KERNEL_INLINE size_t SignMaskSse2(BYTE* bytes, size_t count) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    // The comparison is signed, so bytes 0x80 to 0xFF become 0xFF and bytes 0x00 to 0x7F become 0.
    for (; i + 16 <= count; i += 16)
        Store16(bytes + i, _mm_cmplt_epi8(Load16(bytes + i), zero));
    return i;
}

// ---- Channel kernels on groups of 16 pixels (48 bytes, three registers) ----

// A mask of the bytes of a 48-byte group whose position in its pixel is `which`.
KERNEL_INLINE __m128i PixelPositionMask(int part, int which) {
    alignas(16) BYTE m[16];
    // 16 is not a multiple of 3, so each register starts at another position in the pixel: part 1
    // begins at byte 16, position 1, and part 2 at byte 32, position 2. That is why every part
    // needs its own masks.
    for (int j = 0; j < 16; ++j)
        m[j] = ((16 * part + j) % 3 == which) ? 0xFF : 0x00;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

struct TGroupMasks {
    __m128i pos[3][3]; // [part][position in pixel]
};

KERNEL_INLINE TGroupMasks MakeGroupMasks() {
    TGroupMasks g;
    for (int part = 0; part < 3; ++part)
        for (int which = 0; which < 3; ++which)
            g.pos[part][which] = PixelPositionMask(part, which);
    return g;
}

#define SEL(a, m) _mm_and_si128(a, m)

// Turns the bytes 10, 20, 30 of a pixel into 20, 30, 10. The row is shifted as a whole both ways,
// and the position masks then pick the right source for each byte.
KERNEL_INLINE int RotateLeftRowSse2(BYTE* p, int width, const TGroupMasks& g) {
    int x = 0;
    for (; x + 16 <= width; x += 16, p += 48) {
        // All three registers are loaded before the first store, because the work is in place and
        // neighbouring parts borrow bytes from each other.
        const __m128i a = Load16(p), b = Load16(p + 16), c = Load16(p + 32);
        // next byte (positions 0 and 1) and the byte two before (position 2)
        const __m128i n0 = _mm_or_si128(_mm_srli_si128(a, 1), _mm_slli_si128(b, 15));
        const __m128i n1 = _mm_or_si128(_mm_srli_si128(b, 1), _mm_slli_si128(c, 15));
        // No carry from the next group is needed: the zero shifted into byte 47 lies at position
        // 2, which is taken from p2. Likewise the two zeros at the start of p0 lie at positions 0
        // and 1.
        const __m128i n2 = _mm_srli_si128(c, 1);
        const __m128i p0 = _mm_slli_si128(a, 2);
        const __m128i p1 = _mm_or_si128(_mm_slli_si128(b, 2), _mm_srli_si128(a, 14));
        const __m128i p2 = _mm_or_si128(_mm_slli_si128(c, 2), _mm_srli_si128(b, 14));
        Store16(p, _mm_or_si128(SEL(n0, _mm_or_si128(g.pos[0][0], g.pos[0][1])), SEL(p0, g.pos[0][2])));
        Store16(p + 16, _mm_or_si128(SEL(n1, _mm_or_si128(g.pos[1][0], g.pos[1][1])), SEL(p1, g.pos[1][2])));
        Store16(p + 32, _mm_or_si128(SEL(n2, _mm_or_si128(g.pos[2][0], g.pos[2][1])), SEL(p2, g.pos[2][2])));
    }
    return x;
}

// The inverse of RotateLeftRowSse2: 10, 20, 30 becomes 30, 10, 20.
KERNEL_INLINE int RotateRightRowSse2(BYTE* p, int width, const TGroupMasks& g) {
    int x = 0;
    for (; x + 16 <= width; x += 16, p += 48) {
        const __m128i a = Load16(p), b = Load16(p + 16), c = Load16(p + 32);
        // byte before (positions 1 and 2) and the byte two after (position 0)
        const __m128i p0 = _mm_slli_si128(a, 1);
        const __m128i p1 = _mm_or_si128(_mm_slli_si128(b, 1), _mm_srli_si128(a, 15));
        const __m128i p2 = _mm_or_si128(_mm_slli_si128(c, 1), _mm_srli_si128(b, 15));
        const __m128i n0 = _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(b, 14));
        const __m128i n1 = _mm_or_si128(_mm_srli_si128(b, 2), _mm_slli_si128(c, 14));
        // The zeros shifted into bytes 46 and 47 lie at positions 1 and 2, which come from p2, so
        // the group needs no bytes from its neighbours.
        const __m128i n2 = _mm_srli_si128(c, 2);
        Store16(p, _mm_or_si128(SEL(p0, _mm_or_si128(g.pos[0][1], g.pos[0][2])), SEL(n0, g.pos[0][0])));
        Store16(p + 16, _mm_or_si128(SEL(p1, _mm_or_si128(g.pos[1][1], g.pos[1][2])), SEL(n1, g.pos[1][0])));
        Store16(p + 32, _mm_or_si128(SEL(p2, _mm_or_si128(g.pos[2][1], g.pos[2][2])), SEL(n2, g.pos[2][0])));
    }
    return x;
}

#undef SEL

KERNEL_INLINE int MaskChannelsRowSse2(BYTE* p, int width) {
    alignas(16) BYTE m[48];
    // The three-byte pattern lines up with 16-byte registers again only after 48 bytes, hence
    // three masks. Positions 0 and 1 keep the bits of 0x70, position 2 those of 0xE0.
    for (int j = 0; j < 48; ++j)
        m[j] = (j % 3 == 2) ? 0xE0 : 0x70;
    const __m128i m0 = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
    const __m128i m1 = _mm_load_si128(reinterpret_cast<const __m128i*>(m + 16));
    const __m128i m2 = _mm_load_si128(reinterpret_cast<const __m128i*>(m + 32));
    int x = 0;
    for (; x + 16 <= width; x += 16, p += 48) {
        Store16(p, _mm_and_si128(Load16(p), m0));
        Store16(p + 16, _mm_and_si128(Load16(p + 16), m1));
        Store16(p + 32, _mm_and_si128(Load16(p + 32), m2));
    }
    return x;
}

// ---- RGB24 -> YUY2 ----

// 8 pixels given as 16-bit B, G, R values -> 16 bytes Y0 U Y1 V.
KERNEL_INLINE __m128i Yuy2From8(__m128i b, __m128i g, __m128i r) {
    // The green weight 33039 does not fit a signed 16-bit factor, so it is split into 272 here and
    // 32767 in cRG, and green takes part in both multiply-adds.
    const __m128i cBG = _mm_set1_epi32(6416 | (272 << 16)); // 33039 = 272 + 32767
    const __m128i cRG = _mm_set1_epi32(16829 | (32767 << 16));
    // This is 16 * 65536 + 32768: the luma offset 16 plus one half for rounding. White gives (255
    // * 56284 + 0x108000) >> 16 = 235 and black gives 16.
    const __m128i round = _mm_set1_epi32(0x108000);
    const __m128i yl =
        _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(b, g), cBG),
                                                   _mm_madd_epi16(_mm_unpacklo_epi16(r, g), cRG)),
                                     round),
                       16);
    const __m128i yh =
        _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(b, g), cBG),
                                                   _mm_madd_epi16(_mm_unpackhi_epi16(r, g), cRG)),
                                     round),
                       16);
    const __m128i y16 = _mm_packs_epi32(yl, yh);
    const __m128i ones = _mm_set1_epi16(1);
    // Adds the two lumas of each pair, since U and V are computed once per pair.
    const __m128i ysum = _mm_madd_epi16(y16, ones);
    // 38155 is also too large for a signed 16-bit factor, so the sum is copied into both halves of
    // its lane and multiplied by 32767 and 5388. 1220960 is 32 * 38155, which removes the offset
    // 16 of both lumas: s = (Y0 + Y1 - 32) * 38155.
    const __m128i s = _mm_sub_epi32(_mm_madd_epi16(_mm_or_si128(ysum, _mm_slli_epi32(ysum, 16)),
                                                   _mm_set1_epi32(32767 | (5388 << 16))), // 38155
                                    _mm_set1_epi32(1220960));
    // The shift by 10 brings the difference into signed 16-bit range, which the next multiply-add
    // relies on as it uses only the low half of each lane. For a pure blue pair the lumas are 41
    // each, s is 50 * 38155 and du is 14456.
    const __m128i du = _mm_srai_epi32(_mm_sub_epi32(_mm_slli_epi32(_mm_madd_epi16(b, ones), 15), s), 10);
    const __m128i dv = _mm_srai_epi32(_mm_sub_epi32(_mm_slli_epi32(_mm_madd_epi16(r, ones), 15), s), 10);
    // 128 * 65536 plus one half, so a zero difference lands on the neutral 128. The blue pair
    // above gives (14456 * 507 + 0x808000) >> 16 = 240.
    const __m128i bias = _mm_set1_epi32(0x808000);
    const __m128i u = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(du, _mm_set1_epi32(507)), bias), 16);
    const __m128i v = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(dv, _mm_set1_epi32(642)), bias), 16);
    const __m128i uv = _mm_packs_epi32(u, v);                          // u0..u3 v0..v3
    const __m128i uvi = _mm_unpacklo_epi16(uv, _mm_srli_si128(uv, 8)); // u0 v0 u1 v1 ...
    return _mm_packus_epi16(_mm_unpacklo_epi16(y16, uvi), _mm_unpackhi_epi16(y16, uvi));
}

// Deinterleaves 8 pixels into 16-bit B, G, R.
KERNEL_INLINE void Deinterleave8(const BYTE* p, __m128i& b, __m128i& g, __m128i& r) {
    alignas(16) int16_t bb[8], gg[8], rr[8];
    // Reads exactly 24 bytes, so the last step of a row does not reach past its end.
    for (int k = 0; k < 8; ++k) {
        bb[k] = p[3 * k];
        gg[k] = p[3 * k + 1];
        rr[k] = p[3 * k + 2];
    }
    b = _mm_load_si128(reinterpret_cast<const __m128i*>(bb));
    g = _mm_load_si128(reinterpret_cast<const __m128i*>(gg));
    r = _mm_load_si128(reinterpret_cast<const __m128i*>(rr));
}

// Pairs done.
KERNEL_INLINE int Rgb24RowToYuy2Sse2(const BYTE* src, BYTE* out, int pairs) {
    int i = 0;
    // Four pairs are 8 pixels, 24 source bytes and 16 output bytes, hence the offsets 6 * i and 4
    // * i.
    for (; i + 4 <= pairs; i += 4) {
        __m128i b, g, r;
        Deinterleave8(src + 6 * i, b, g, r);
        Store16(out + 4 * i, Yuy2From8(b, g, r));
    }
    return i;
}

// ---- RGB24 -> YV12 ----

// Rounds four results as RoundYv12 does and packs them into bytes (low 4 bytes).
KERNEL_INLINE __m128i RoundYv12x4(__m128 x) {
    // Negative values are raised to 0 first, then adding 0.5 and truncating rounds to nearest:
    // 99.6 becomes 100. The results stay in four 32-bit lanes; PackBytes8 narrows them and caps
    // them at 255.
    return _mm_cvttps_epi32(_mm_add_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(0.5f)));
}
KERNEL_INLINE __m128i PackBytes8(__m128i lo, __m128i hi) {
    const __m128i w = _mm_packs_epi32(lo, hi);
    // The same 8 bytes land in both halves, so callers store just the low 8 or 4.
    return _mm_packus_epi16(w, w);
}

KERNEL_INLINE __m128 Yv12LumaX4(__m128i b32, __m128i g32, __m128i r32) {
    const __m128 b = _mm_cvtepi32_ps(b32), g = _mm_cvtepi32_ps(g32), r = _mm_cvtepi32_ps(r32);
    // Keep the order of these additions: float sums depend on it, and a different last bit can
    // change a rounded byte.
    __m128 x = _mm_add_ps(_mm_set1_ps(16.0f), _mm_mul_ps(r, _mm_set1_ps(kYR)));
    x = _mm_add_ps(x, _mm_mul_ps(g, _mm_set1_ps(kYG)));
    return _mm_add_ps(x, _mm_mul_ps(b, _mm_set1_ps(kYB)));
}
KERNEL_INLINE __m128 Yv12UX4(__m128 b, __m128 g, __m128 r) {
    __m128 x = _mm_sub_ps(_mm_set1_ps(128.0f), _mm_mul_ps(r, _mm_set1_ps(kUR)));
    x = _mm_sub_ps(x, _mm_mul_ps(g, _mm_set1_ps(kUG)));
    return _mm_add_ps(x, _mm_mul_ps(b, _mm_set1_ps(kUB)));
}
KERNEL_INLINE __m128 Yv12VX4(__m128 b, __m128 g, __m128 r) {
    __m128 x = _mm_add_ps(_mm_set1_ps(128.0f), _mm_mul_ps(r, _mm_set1_ps(kVR)));
    x = _mm_sub_ps(x, _mm_mul_ps(g, _mm_set1_ps(kVG)));
    return _mm_sub_ps(x, _mm_mul_ps(b, _mm_set1_ps(kVB)));
}

KERNEL_INLINE int Yv12LumaRowSse2(const BYTE* src, BYTE* y, int width) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i b, g, r;
        Deinterleave8(src + 3 * x, b, g, r);
        // Channel values are 0 to 255, so interleaving with zero widens them to 32 bits correctly.
        const __m128i lo = RoundYv12x4(Yv12LumaX4(_mm_unpacklo_epi16(b, zero), _mm_unpacklo_epi16(g, zero),
                                                  _mm_unpacklo_epi16(r, zero)));
        const __m128i hi = RoundYv12x4(Yv12LumaX4(_mm_unpackhi_epi16(b, zero), _mm_unpackhi_epi16(g, zero),
                                                  _mm_unpackhi_epi16(r, zero)));
        Store8(y + x, PackBytes8(lo, hi));
    }
    return x;
}

// Blocks done (4 per step).
KERNEL_INLINE int Yv12ChromaRowSse2(const BYTE* top, const BYTE* bottom, BYTE* u, BYTE* v, int blocks) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    int i = 0;
    for (; i + 4 <= blocks; i += 4) {
        __m128i bt, gt, rt, bb, gb, rb;
        Deinterleave8(top + 6 * i, bt, gt, rt);
        Deinterleave8(bottom + 6 * i, bb, gb, rb);
        // the mean of each block's four pixels: the even and odd pixel of both rows
        auto mean = [&](__m128i t, __m128i d) {
            // Each 32-bit lane holds two neighbouring pixels, split by the mask and the shift. The
            // sum is at most 1020 and a quarter of it is exact in float: 10, 11, 12 and 14 give
            // 11.75, which is not rounded before the colour formula.
            const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(t, low), _mm_srli_epi32(t, 16)),
                                              _mm_add_epi32(_mm_and_si128(d, low), _mm_srli_epi32(d, 16)));
            return _mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(0.25f));
        };
        const __m128 b = mean(bt, bb), g = mean(gt, gb), r = mean(rt, rb);
        const __m128i uu = RoundYv12x4(Yv12UX4(b, g, r));
        const __m128i vv = RoundYv12x4(Yv12VX4(b, g, r));
        Store4(u + i, PackBytes8(uu, uu));
        Store4(v + i, PackBytes8(vv, vv));
    }
    return i;
}

// ---- YUY2 <-> YV12 ----

KERNEL_INLINE int Yuy2LumaRowSse2(const BYTE* src, BYTE* y, int width) {
    const __m128i low = _mm_set1_epi16(0xFF);
    int x = 0;
    for (; x + 16 <= width; x += 16)
        Store16(y + x, _mm_packus_epi16(_mm_and_si128(Load16(src + 2 * x), low),
                                        _mm_and_si128(Load16(src + 2 * x + 16), low)));
    return x;
}

KERNEL_INLINE int Yuy2ChromaRowSse2(const BYTE* row0, const BYTE* row1, BYTE* u, BYTE* v, int pairs) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
        // The shift by 8 drops luma and leaves U and V in alternating 16-bit lanes. The mean of
        // the two rows rounds down: 101 and 104 give 102.
        const __m128i a = _mm_srli_epi16(
            _mm_add_epi16(_mm_srli_epi16(Load16(row0 + 4 * i), 8), _mm_srli_epi16(Load16(row1 + 4 * i), 8)),
            1);
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(Load16(row0 + 4 * i + 16), 8),
                                                       _mm_srli_epi16(Load16(row1 + 4 * i + 16), 8)),
                                         1);
        // In each 32-bit lane U is the low half and V the high half, so the mask extracts one and
        // the shift the other.
        Store8(u + i, PackBytes8(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        Store8(v + i, PackBytes8(_mm_srli_epi32(a, 16), _mm_srli_epi32(b, 16)));
    }
    return i;
}

KERNEL_INLINE int Yv12RowToYuy2Sse2(const BYTE* y, const BYTE* u, const BYTE* v, BYTE* out, int pairs) {
    int i = 0;
    for (; i + 8 <= pairs; i += 8) {
        const __m128i yy = Load16(y + 2 * i);
        // Chroma is interleaved first, so that merging it with luma yields the byte order Y0 U Y1
        // V. One step turns 16 lumas and 8 bytes each of U and V into 32 output bytes.
        const __m128i uv = _mm_unpacklo_epi8(Load8(u + i), Load8(v + i));
        Store16(out + 4 * i, _mm_unpacklo_epi8(yy, uv));
        Store16(out + 4 * i + 16, _mm_unpackhi_epi8(yy, uv));
    }
    return i;
}

} // namespace
