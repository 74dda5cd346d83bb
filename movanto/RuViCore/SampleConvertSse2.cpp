// SSE2 forms of the conversion kernels (every x86-64 processor has SSE2).
#include "RuViCore/SampleConvertKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

namespace sampleconvert {
namespace {

// 16-bit results: NaN lanes become 0 and the top is clipped in float; the pack's saturation clips
// the bottom (a conversion overflow gives the most negative integer, which saturates as well).
inline __m128i To16(__m128 y, __m128 hi) {
    // A NaN is unequal to itself, so its lane gets a zero mask. This must come before the minimum,
    // which returns its second operand for a NaN and would turn the sample into full scale.
    y = _mm_and_ps(y, _mm_cmpord_ps(y, y));
    // Without the clip at the top, a large positive sample would overflow to the most negative
    // integer and be packed as -32768 instead of 32767.
    return _mm_cvtps_epi32(_mm_min_ps(y, hi));
}

// 24-bit results: both clips keep a NaN (the constant is the first operand), so only a NaN lane
// converts to 0x80000000, whose low three bytes are the 0 that a NaN sample gives.
inline __m128i To24(__m128 y, __m128 lo, __m128 hi) {
    // With the operands the other way round, a NaN would leave the minimum as the upper limit,
    // 8388352, and be written as a loud sample instead of silence.
    return _mm_cvtps_epi32(_mm_max_ps(lo, _mm_min_ps(hi, y)));
}

// Converts groups of eight and leaves the rest to the scalar loop: for n = 19 two groups cover 16
// samples and the scalar form does the last 3. Nothing past n is read or written.
void FloatTo16(int16_t* dst, const float* src, int32_t n) {
    const __m128 scale = _mm_set1_ps(kFloatTo16), hi = _mm_set1_ps(kMax16);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i a = To16(_mm_mul_ps(_mm_loadu_ps(src + i), scale), hi);
        __m128i b = To16(_mm_mul_ps(_mm_loadu_ps(src + i + 4), scale), hi);
        // The pack joins the two groups of four in order and limits each lane to 16 bits, so -2.0,
        // which converts to about -65536, becomes -32768.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(a, b));
    }
    if (i < n)
        ScalarKernels().FloatTo16(dst + i, src + i, n - i);
}

// Reads one noise value for each sample, so the table needs n floats from the given start. The
// noise is in 24-bit units: a value of 256 moves the result by one 16-bit step.
void FloatTo16Dither(int16_t* dst, const float* src, const float* noise, int32_t n) {
    const __m128 scale = _mm_set1_ps(kFloatTo24), unit = _mm_set1_ps(kDitherUnit), hi = _mm_set1_ps(kMax16);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128 ya = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(src + i), scale), _mm_loadu_ps(noise + i));
        __m128 yb = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(src + i + 4), scale), _mm_loadu_ps(noise + i + 4));
        // The noise is added before the scaling, in the same order as the scalar loop; another
        // order could round differently and break the bit-for-bit match.
        __m128i a = To16(_mm_mul_ps(ya, unit), hi);
        __m128i b = To16(_mm_mul_ps(yb, unit), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(a, b));
    }
    if (i < n)
        ScalarKernels().FloatTo16Dither(dst + i, src + i, noise + i, n - i);
}

// Writes exactly 12 bytes, so a group that ends at the end of the buffer does not run over it, as
// a full 16-byte store would.
inline void Store24x4(uint8_t* d, __m128i v) {
    // The aligned store below faults on an address that is not a multiple of 16.
    alignas(16) int32_t t[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), v);
    for (int k = 0; k < 4; ++k)
        Write24(d + 3 * k, t[k]);
}

// Each group of four samples fills 12 bytes. For n = 6 the vector loop writes bytes 0 to 11 and
// the scalar form bytes 12 to 17.
void FloatTo24(uint8_t* dst, const float* src, int32_t n) {
    const __m128 scale = _mm_set1_ps(kFloatTo24), lo = _mm_set1_ps(kMin24), hi = _mm_set1_ps(kMax24);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        Store24x4(dst + 3 * i, To24(_mm_mul_ps(_mm_loadu_ps(src + i), scale), lo, hi));
    if (i < n)
        ScalarKernels().FloatTo24(dst + 3 * i, src + i, n - i);
}

void FloatTo24Dither(uint8_t* dst, const float* src, const float* noise, int32_t n) {
    const __m128 scale = _mm_set1_ps(kFloatTo24), unit = _mm_set1_ps(kDitherUnit);
    const __m128 lo = _mm_set1_ps(kMin24), hi = _mm_set1_ps(kMax24);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 y = _mm_mul_ps(_mm_loadu_ps(src + i), scale);
        // Here the noise alone is scaled, as the samples are already in 24-bit units; in
        // FloatTo16Dither the sum is.
        __m128 d = _mm_mul_ps(_mm_loadu_ps(noise + i), unit);
        Store24x4(dst + 3 * i, To24(_mm_add_ps(y, d), lo, hi));
    }
    if (i < n)
        ScalarKernels().FloatTo24Dither(dst + 3 * i, src + i, noise + i, n - i);
}

inline void Widen8(const int16_t* s, float* d, __m128 scale) {
    // All eight samples are in the register before the first store, which in place may overwrite
    // them.
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // Pairing each sample with itself puts it in the upper half of a 32-bit lane, and the
    // arithmetic shift brings it down with its sign: 0x8000 becomes 0x80008000, then -32768, and
    // scales to -1.0.
    __m128 lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
    __m128 hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
    _mm_storeu_ps(d, _mm_mul_ps(lo, scale));
    _mm_storeu_ps(d + 4, _mm_mul_ps(hi, scale));
}

void Int16ToFloat(float* dst, const int16_t* src, int32_t n) {
    // From the end, loading each group before storing it: in place the output of a group only
    // covers input that has been read already.
    if (n <= 0)
        return;
    const __m128 scale = _mm_set1_ps(kScale16ToFloat);
    // Rounds down to a multiple of eight, 19 to 16. This relies on n being positive: -3 would
    // round to -8 and leave a false tail of 5 samples.
    int32_t whole = n & ~7;
    // The tail goes first because the groups would overwrite it in place: with n = 19, samples 16
    // to 18 lie in bytes 32 to 37, inside the output of the group starting at sample 8.
    if (whole < n)
        ScalarKernels().Int16ToFloat(dst + whole, src + whole, n - whole);
    for (int32_t i = whole - 8; i >= 0; i -= 8)
        Widen8(src + i, dst + i, scale);
}

void Split16ToFloat(float* left, float* right, const int16_t* src, int32_t frames) {
    const __m128 scale = _mm_set1_ps(kScale16ToFloat);
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        // A lane holds one frame with the left sample in its low half. Shifting up and back
        // extends its sign, while the right sample needs only the shift down: 0x0002FFFF gives
        // left -1 and right 2.
        __m128i l = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        __m128i r = _mm_srai_epi32(v, 16);
        _mm_storeu_ps(left + i, _mm_mul_ps(_mm_cvtepi32_ps(l), scale));
        _mm_storeu_ps(right + i, _mm_mul_ps(_mm_cvtepi32_ps(r), scale));
    }
    if (i < frames)
        ScalarKernels().Split16ToFloat(left + i, right + i, src + 2 * i, frames - i);
}

void Split16(const int16_t* src, int16_t* left, int16_t* right, int32_t frames) {
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 8));
        __m128i la = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                lb = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        __m128i ra = _mm_srai_epi32(a, 16), rb = _mm_srai_epi32(b, 16);
        // The lanes already hold 16-bit values, so the saturating pack only narrows them and
        // changes none.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + i), _mm_packs_epi32(la, lb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + i), _mm_packs_epi32(ra, rb));
    }
    if (i < frames)
        ScalarKernels().Split16(src + 2 * i, left + i, right + i, frames - i);
}

void Interleave16(const int16_t* left, const int16_t* right, int16_t* dst, int32_t frames) {
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
        // The low halves give frames 0 to 3 as left, right pairs and the high halves frames 4 to
        // 7.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i + 8), _mm_unpackhi_epi16(l, r));
    }
    if (i < frames)
        ScalarKernels().Interleave16(left + i, right + i, dst + 2 * i, frames - i);
}

// Packed 24-bit needs byte shuffles that SSE2 lacks.
void Int24ToFloat(float* dst, const uint8_t* src, int32_t n, float scale) {
    ScalarKernels().Int24ToFloat(dst, src, n, scale);
}
void Split24ToFloat(float* left, float* right, const uint8_t* src, int32_t frames) {
    ScalarKernels().Split24ToFloat(left, right, src, frames);
}

// The entries are matched by position, so their order must follow the fields of TKernelTable. The
// names mean the functions of this namespace, including the two that only forward to the scalar
// table.
const TKernelTable kSse2 = {"sse2",          FloatTo16,    FloatTo16Dither, FloatTo24,
                            FloatTo24Dither, Int16ToFloat, Split16ToFloat,  Split16,
                            Interleave16,    Int24ToFloat, Split24ToFloat};

} // namespace

const TKernelTable& Sse2Kernels() {
    return kSse2;
}

} // namespace sampleconvert

#endif
