// The SSE2 row forms of the neighbourhood filters: eight output bytes per step. The integer
// kernel multiplies pairs of taps at once (pmaddwd); the float kernel adds the taps in the order
// of the plain form, so both give its bytes.
#include "IplFiltersInternal.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace iplfilters {

namespace {

// Computes the inner bytes of a row with SSE2, 8 per step, for integer, narrow integer and float
// kernels. Source bytes are widened, weighted and summed over the kernel's rows and columns, then
// saturated back to bytes. The dispatching functions choose a body with constant loop bounds for
// common square sizes and a general one otherwise. Each returns the first byte it did not write,
// and the caller completes the span with the plain table.
inline __m128i Load8Wide(const BYTE* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Reads only 4 bytes, so the upper half of a step ends at the step's last byte and not beyond it.
// The copy through memcpy allows any alignment.
inline __m128 Load4Float(const BYTE* p) {
    int32_t word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
}

// Builds the repeated tap pair for pmaddwd, the first tap in the low word. Masking keeps a
// negative first tap out of the high word: -1 and 2 give 0x0002FFFF. Both taps must fit 16 bits,
// which ConvolveImage checks.
inline __m128i TapPair(int first, int second) {
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(first) & 0xFFFFu) |
                                               (static_cast<uint32_t>(second) << 16)));
}

// Sums in 32 bits, four output bytes in each of two registers. Template sizes other than 0
// override the run-time sizes so the loops can be unrolled.
template <int kFixedCols, int kFixedRows>
int ConvolveIntSse2Body(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                        int channels, int begin, int end, int shift, BYTE* out) {
    const int offset = anchorX * channels;
    if (kFixedCols)
        nCols = kFixedCols;
    if (kFixedRows)
        nRows = kFixedRows;
    const __m128i count = _mm_cvtsi32_si128(shift);
    int k = begin;
    // With 20 bytes to do, two steps run and the last 4 are left to the caller.
    for (; k + 8 <= end; k += 8) {
        __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
        for (int j = 0; j < nRows; ++j) {
            // Points at the pixel under the kernel's left column for output byte k; column i lies
            // i * channels bytes further, so channels never mix.
            const BYTE* s = rows[j] + k - offset;
            const int* t = taps + j * nCols;
            for (int i = 0; i < nCols; i += 2) {
                const __m128i a = Load8Wide(s + i * channels);
                // An odd last column has no partner, so zeros stand in and the load past the
                // kernel is avoided.
                const bool pair = i + 1 < nCols;
                const __m128i b = pair ? Load8Wide(s + (i + 1) * channels) : _mm_setzero_si128();
                const __m128i w = TapPair(t[i], pair ? t[i + 1] : 0);
                // The low unpack carries output bytes 0-3 and the high one 4-7, each as a pixel
                // pair matching the tap pair.
                low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
                high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
            }
        }
        low = _mm_sra_epi32(low, count);
        high = _mm_sra_epi32(high, count);
        // Two saturating packs do the clamping: a sum of 70000 becomes 32767 and then 255, and a
        // negative one ends as 0. Packing low before high keeps the bytes in order.
        const __m128i words = _mm_packs_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(words, words));
    }
    return k;
}

// Adds taps one by one, row after row, exactly as FilterFloatByte does; regrouping them could
// change the rounding and so the output bytes.
template <int kFixedCols, int kFixedRows>
int FilterFloatSse2Body(const BYTE* const* rows, int nRows, int nCols, const float* taps, int anchorX,
                        int channels, int begin, int end, BYTE* out) {
    const int offset = anchorX * channels;
    if (kFixedCols)
        nCols = kFixedCols;
    if (kFixedRows)
        nRows = kFixedRows;
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    int k = begin;
    for (; k + 8 <= end; k += 8) {
        __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
        for (int j = 0; j < nRows; ++j) {
            const BYTE* s = rows[j] + k - offset;
            const float* t = taps + j * nCols;
            for (int i = 0; i < nCols; ++i) {
                const __m128 w = _mm_set1_ps(t[i]);
                low = _mm_add_ps(low, _mm_mul_ps(w, Load4Float(s + i * channels)));
                high = _mm_add_ps(high, _mm_mul_ps(w, Load4Float(s + i * channels + 4)));
            }
        }
        // The clamp comes first, so both packs below only narrow values already within 0 to 255.
        // Halves round by the current mode, like lrintf in the plain form.
        const __m128i a = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(low, zero), top));
        const __m128i b = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(high, zero), top));
        const __m128i words = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(words, words));
    }
    return k;
}

// Uses one 16-bit sum per output byte, avoiding the pairing and the second register. It is correct
// only for kernels that meet the narrow limit, because the additions wrap.
template <int kFixedCols, int kFixedRows>
int ConvolveNarrowSse2Body(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                           int channels, int begin, int end, int shift, BYTE* out) {
    const int offset = anchorX * channels;
    if (kFixedCols)
        nCols = kFixedCols;
    if (kFixedRows)
        nRows = kFixedRows;
    const __m128i count = _mm_cvtsi32_si128(shift);
    int k = begin;
    for (; k + 8 <= end; k += 8) {
        __m128i sum = _mm_setzero_si128();
        for (int j = 0; j < nRows; ++j) {
            const BYTE* s = rows[j] + k - offset;
            const int* t = taps + j * nCols;
            for (int i = 0; i < nCols; ++i)
                sum = _mm_add_epi16(sum, _mm_mullo_epi16(Load8Wide(s + i * channels),
                                                         _mm_set1_epi16(static_cast<short>(t[i]))));
        }
        // An arithmetic shift keeps negative sums negative, so the unsigned pack turns them into 0
        // and not 255.
        sum = _mm_sra_epi16(sum, count);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(sum, sum));
    }
    return k;
}

// Only square 3x3 and 5x5 kernels have fixed bodies; the zero arguments select run-time sizes.
int ConvolveNarrowSse2(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                       int channels, int begin, int end, int shift, BYTE* out) {
    if (nCols == 3 && nRows == 3)
        return ConvolveNarrowSse2Body<3, 3>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift,
                                            out);
    if (nCols == 5 && nRows == 5)
        return ConvolveNarrowSse2Body<5, 5>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift,
                                            out);
    return ConvolveNarrowSse2Body<0, 0>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
}

int ConvolveIntSse2(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX, int channels,
                    int begin, int end, int shift, BYTE* out) {
    // The kernels the program uses get their loops unrolled.
    if (nCols == 3 && nRows == 3)
        return ConvolveIntSse2Body<3, 3>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
    if (nCols == 5 && nRows == 5)
        return ConvolveIntSse2Body<5, 5>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
    return ConvolveIntSse2Body<0, 0>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
}

// Float kernels also get a fixed 7x7 body. Every branch computes the same sums.
int FilterFloatSse2(const BYTE* const* rows, int nRows, int nCols, const float* taps, int anchorX,
                    int channels, int begin, int end, BYTE* out) {
    if (nCols == 3 && nRows == 3)
        return FilterFloatSse2Body<3, 3>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
    if (nCols == 5 && nRows == 5)
        return FilterFloatSse2Body<5, 5>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
    if (nCols == 7 && nRows == 7)
        return FilterFloatSse2Body<7, 7>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
    return FilterFloatSse2Body<0, 0>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
}

} // namespace

const TFilterRows& Sse2Rows() {
    // Entry order matters: the integer entries share a signature, so the compiler wouldn't notice
    // a swap.
    static const TFilterRows table{ConvolveIntSse2, ConvolveNarrowSse2, FilterFloatSse2};
    return table;
}

} // namespace iplfilters
