// The AVX2 row forms of the neighbourhood filters: sixteen output bytes per step, the same
// arithmetic as the SSE2 forms in 256-bit registers.
// Everything this unit includes comes first, so that only this unit's own code is compiled for
// AVX2.
#include <windows.h>

#include <cstdint>
#include <immintrin.h>

#include "IplFiltersInternal.h"

#if defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("avx2")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

namespace iplfilters {

namespace {

// Computes the inner bytes of a row with AVX2, for integer, narrow integer and float kernels. Each
// body widens source bytes, adds the weighted taps in two registers or one, and stores saturated
// bytes through Store16. The bodies stop at the last full step of 16 and return that position, so
// the caller must finish the row from there. Most of the care goes into byte order, because
// 256-bit packs and unpacks work within each 128-bit lane. Where the target isn't x86-64, the
// table is the plain one.
inline __m256i Load16Wide(const BYTE* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Reads exactly 8 bytes, so the second load at +8 ends where the 16-byte step ends.
inline __m256 Load8Float(const BYTE* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// 16 words in order to 16 saturated bytes.
inline void Store16(BYTE* out, __m256i words) {
    // Packing the register with itself leaves bytes 0-7 in quarter 0 and bytes 8-15 in quarter 2;
    // the permutation brings those two together in the low half. Negative words become 0 and words
    // above 255 become 255.
    const __m256i bytes = _mm256_packus_epi16(words, words);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0x08)));
}

// Nonzero template sizes replace the run-time ones, giving the compiler constant loop bounds; 0
// keeps the arguments. The sums are 32-bit, so this body serves kernels too large for the narrow
// one.
template <int kFixedCols, int kFixedRows>
int ConvolveIntAvx2Body(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                        int channels, int begin, int end, int shift, BYTE* out) {
    const int offset = anchorX * channels;
    if (kFixedCols)
        nCols = kFixedCols;
    if (kFixedRows)
        nRows = kFixedRows;
    const __m128i count = _mm_cvtsi32_si128(shift);
    int k = begin;
    // A step needs 16 whole output bytes left, which keeps loads inside the rows and stores inside
    // the span.
    for (; k + 16 <= end; k += 16) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (int j = 0; j < nRows; ++j) {
            const BYTE* s = rows[j] + k - offset;
            const int* t = taps + j * nCols;
            for (int i = 0; i < nCols; i += 2) {
                const __m256i a = Load16Wide(s + i * channels);
                // With an odd number of columns the last tap is paired with zero pixels and a zero
                // tap, so nothing is read past the kernel.
                const bool pair = i + 1 < nCols;
                const __m256i b = pair ? Load16Wide(s + (i + 1) * channels) : _mm256_setzero_si256();
                // Puts tap i in the low word and tap i + 1 in the high word of each 32-bit
                // element. The mask stops a negative first tap from spilling its sign bits into
                // the second: taps 2 and -1 give 0xFFFF0002.
                const __m256i w = _mm256_set1_epi32(
                    static_cast<int32_t>((static_cast<uint32_t>(t[i]) & 0xFFFFu) |
                                         (static_cast<uint32_t>(pair ? t[i + 1] : 0) << 16)));
                // Interleaving a and b places the two pixels beside their taps, so each madd
                // yields a * t[i] + b * t[i + 1] as one 32-bit sum.
                low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
                high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
            }
        }
        // In each lane the low half holds four bytes and the high half the next four: packing
        // the two halves back lane by lane restores the order.
        Store16(out + k, _mm256_packs_epi32(_mm256_sra_epi32(low, count), _mm256_sra_epi32(high, count)));
    }
    return k;
}

// Multiplies and adds stay separate and run tap by tap in the plain form's order, because float
// sums depend on the order of rounding.
template <int kFixedCols, int kFixedRows>
int FilterFloatAvx2Body(const BYTE* const* rows, int nRows, int nCols, const float* taps, int anchorX,
                        int channels, int begin, int end, BYTE* out) {
    const int offset = anchorX * channels;
    if (kFixedCols)
        nCols = kFixedCols;
    if (kFixedRows)
        nRows = kFixedRows;
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
    int k = begin;
    for (; k + 16 <= end; k += 16) {
        __m256 low = _mm256_setzero_ps(), high = _mm256_setzero_ps();
        for (int j = 0; j < nRows; ++j) {
            const BYTE* s = rows[j] + k - offset;
            const float* t = taps + j * nCols;
            for (int i = 0; i < nCols; ++i) {
                const __m256 w = _mm256_set1_ps(t[i]);
                low = _mm256_add_ps(low, _mm256_mul_ps(w, Load8Float(s + i * channels)));
                high = _mm256_add_ps(high, _mm256_mul_ps(w, Load8Float(s + i * channels + 8)));
            }
        }
        // Clamping before the conversion keeps the integers within 0 to 255. The conversion
        // follows the current rounding mode as lrintf does; by default 2.5 becomes 2 and 3.5
        // becomes 4.
        const __m256i a = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(low, zero), top));
        const __m256i b = _mm256_cvtps_epi32(_mm256_min_ps(_mm256_max_ps(high, zero), top));
        // Lane by lane the pack gives bytes 0-3, 8-11 | 4-7, 12-15: put the quarters in order.
        Store16(out + k, _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
    }
    return k;
}

// Keeps sums in 16-bit words, twice as many per register as the 32-bit body. The caller must have
// checked the range of the taps, since these additions wrap instead of saturating.
template <int kFixedCols, int kFixedRows>
int ConvolveNarrowAvx2Body(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                           int channels, int begin, int end, int shift, BYTE* out) {
    const int offset = anchorX * channels;
    if (kFixedCols)
        nCols = kFixedCols;
    if (kFixedRows)
        nRows = kFixedRows;
    const __m128i count = _mm_cvtsi32_si128(shift);
    int k = begin;
    // Two steps at once: the second's loads overlap the first's multiplies.
    for (; k + 32 <= end; k += 32) {
        __m256i sum = _mm256_setzero_si256(), next = _mm256_setzero_si256();
        for (int j = 0; j < nRows; ++j) {
            const BYTE* s = rows[j] + k - offset;
            const int* t = taps + j * nCols;
            for (int i = 0; i < nCols; ++i) {
                // The cast loses nothing here: the range check limits a narrow kernel's taps to
                // -128 through 128.
                const __m256i w = _mm256_set1_epi16(static_cast<short>(t[i]));
                sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(Load16Wide(s + i * channels), w));
                next = _mm256_add_epi16(next, _mm256_mullo_epi16(Load16Wide(s + i * channels + 16), w));
            }
        }
        Store16(out + k, _mm256_sra_epi16(sum, count));
        Store16(out + k + 16, _mm256_sra_epi16(next, count));
    }
    // Runs at most once, for a remainder of 16 to 31 bytes.
    for (; k + 16 <= end; k += 16) {
        __m256i sum = _mm256_setzero_si256();
        for (int j = 0; j < nRows; ++j) {
            const BYTE* s = rows[j] + k - offset;
            const int* t = taps + j * nCols;
            for (int i = 0; i < nCols; ++i)
                sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(Load16Wide(s + i * channels),
                                                               _mm256_set1_epi16(static_cast<short>(t[i]))));
        }
        sum = _mm256_sra_epi16(sum, count);
        Store16(out + k, sum);
    }
    // Equals begin when the span was shorter than 16 bytes.
    return k;
}

// Both sides must match a fixed size; a 3x5 kernel takes the general body.
int ConvolveNarrowAvx2(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX,
                       int channels, int begin, int end, int shift, BYTE* out) {
    if (nCols == 3 && nRows == 3)
        return ConvolveNarrowAvx2Body<3, 3>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift,
                                            out);
    if (nCols == 5 && nRows == 5)
        return ConvolveNarrowAvx2Body<5, 5>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift,
                                            out);
    return ConvolveNarrowAvx2Body<0, 0>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
}

int ConvolveIntAvx2(const BYTE* const* rows, int nRows, int nCols, const int* taps, int anchorX, int channels,
                    int begin, int end, int shift, BYTE* out) {
    // The kernels the program uses get their loops unrolled.
    if (nCols == 3 && nRows == 3)
        return ConvolveIntAvx2Body<3, 3>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
    if (nCols == 5 && nRows == 5)
        return ConvolveIntAvx2Body<5, 5>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
    return ConvolveIntAvx2Body<0, 0>(rows, nRows, nCols, taps, anchorX, channels, begin, end, shift, out);
}

// Has a 7x7 case besides the sizes of the integer forms; the result doesn't depend on which body
// runs.
int FilterFloatAvx2(const BYTE* const* rows, int nRows, int nCols, const float* taps, int anchorX,
                    int channels, int begin, int end, BYTE* out) {
    if (nCols == 3 && nRows == 3)
        return FilterFloatAvx2Body<3, 3>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
    if (nCols == 5 && nRows == 5)
        return FilterFloatAvx2Body<5, 5>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
    if (nCols == 7 && nRows == 7)
        return FilterFloatAvx2Body<7, 7>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
    return FilterFloatAvx2Body<0, 0>(rows, nRows, nCols, taps, anchorX, channels, begin, end, out);
}

} // namespace

// The functions in this table execute AVX2 instructions, so it may be used only after the
// processor's support is established, as ActiveRows does through the kernel level.
const TFilterRows& Avx2Rows() {
    // The entries are positional. The first two have the same signature, so swapping them would
    // compile and send large sums through 16-bit arithmetic.
    static const TFilterRows table{ConvolveIntAvx2, ConvolveNarrowAvx2, FilterFloatAvx2};
    return table;
}

} // namespace iplfilters

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#else

namespace iplfilters {
// Keeps the function available on other targets, with a table that obeys the same calling rules.
const TFilterRows& Avx2Rows() {
    return PlainRows();
}
} // namespace iplfilters

#endif
