#include "gdi_pixel_rows.h"

#include <immintrin.h>

namespace win32::gdi {

namespace {

void FillPixelsSse2(uint32_t* row, size_t count, uint32_t value) {
    size_t i = 0;
    // Single pixels up to a sixteen-byte boundary, then whole registers, then the rest.
    for (; i < count && (reinterpret_cast<uintptr_t>(row + i) & 15) != 0; ++i)
        row[i] = value;
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; i + 16 <= count; i += 16) {
        auto* p = reinterpret_cast<__m128i*>(row + i);
        _mm_store_si128(p, v);
        _mm_store_si128(p + 1, v);
        _mm_store_si128(p + 2, v);
        _mm_store_si128(p + 3, v);
    }
    for (; i + 4 <= count; i += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(row + i), v);
    for (; i < count; ++i)
        row[i] = value;
}

// Thirty-two bytes a store: a quarter less time than sixteen on wide rows (backgrounds).
__attribute__((target("avx2"))) void FillPixelsAvx2(uint32_t* row, size_t count, uint32_t value) {
    size_t i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(row + i) & 31) != 0; ++i)
        row[i] = value;
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    for (; i + 32 <= count; i += 32) {
        auto* p = reinterpret_cast<__m256i*>(row + i);
        _mm256_store_si256(p, v);
        _mm256_store_si256(p + 1, v);
        _mm256_store_si256(p + 2, v);
        _mm256_store_si256(p + 3, v);
    }
    for (; i + 8 <= count; i += 8)
        _mm256_store_si256(reinterpret_cast<__m256i*>(row + i), v);
    for (; i < count; ++i)
        row[i] = value;
}

} // namespace

void FillPixels(uint32_t* row, size_t count, uint32_t value) {
    static const bool wide = __builtin_cpu_supports("avx2");
    // Short runs (glyph spans, frame lines) gain nothing from the wider registers.
    if (wide && count >= 64)
        FillPixelsAvx2(row, count, value);
    else
        FillPixelsSse2(row, count, value);
}

void FillPixelBlock(uint32_t* first, size_t count, uint32_t value) {
#if defined(__x86_64__)
    // A string store over the whole block: on long runs (a window's background) the processor
    // writes whole cache lines without reading them first, a tenth faster than the wide
    // registers row by row there. Below that length it gains nothing.
    constexpr size_t kLong = 16384;
    if (count >= kLong) {
        asm volatile("rep stosl" : "+D"(first), "+c"(count) : "a"(value) : "memory");
        return;
    }
#endif
    FillPixels(first, count, value);
}

namespace {

inline bool MaskBit(const uint8_t* bits, int c) {
    return (bits[c >> 3] >> (c & 7)) & 1;
}

void WriteMaskedPixelsPlain(uint32_t* first, ptrdiff_t strideBytes, const uint8_t* bits, size_t rowBytes,
                            int col0, int col1, int rows, uint32_t value) {
    auto* rowBytesOut = reinterpret_cast<uint8_t*>(first);
    for (int r = 0; r < rows; ++r, rowBytesOut += strideBytes, bits += rowBytes) {
        uint32_t* p = reinterpret_cast<uint32_t*>(rowBytesOut);
        for (int c = col0; c < col1; ++c)
            if (MaskBit(bits, c))
                p[c - col0] = value;
    }
}

// Eight pixels a step, each set or kept by its bit: no branch per covered run, which is what
// the short runs of small text cost.
__attribute__((target("avx2"))) void WriteMaskedPixelsAvx2(uint32_t* first, ptrdiff_t strideBytes,
                                                           const uint8_t* bits, size_t rowBytes, int col0,
                                                           int col1, int colLimit, int rows, uint32_t value) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value));
    const __m256i lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    auto* rowBytesOut = reinterpret_cast<uint8_t*>(first);

    for (int r = 0; r < rows; ++r, rowBytesOut += strideBytes, bits += rowBytes) {
        uint32_t* p = reinterpret_cast<uint32_t*>(rowBytesOut);
        int c = col0;
        for (; c < col1 && c + 8 <= colLimit; c += 8) {
            // The byte holding bit c and the next one (the row keeps a byte past col1).
            const unsigned pair = bits[c >> 3] | (static_cast<unsigned>(bits[(c >> 3) + 1]) << 8);
            const unsigned eight = (pair >> (c & 7)) & 0xFF;
            const __m256i set = _mm256_cmpeq_epi32(
                _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(eight)), lanes), lanes);
            auto* at = reinterpret_cast<__m256i*>(p + (c - col0));
            _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), v, set));
        }
        for (; c < col1; ++c)
            if (MaskBit(bits, c))
                p[c - col0] = value;
    }
}

// Sixteen pixels a step, written through the mask register the step's sixteen bits make: the
// pixels of clear bits are neither written nor read, so a step costs one store whatever the
// pattern, and the row's last step needs no single pixels. Only the bits of columns before col1
// are taken (nothing is written past it) and only the mask bytes that hold them are read.
__attribute__((target("avx512f"))) void WriteMaskedPixelsAvx512(uint32_t* first, ptrdiff_t strideBytes,
                                                                const uint8_t* bits, size_t rowBytes,
                                                                int col0, int col1, int rows,
                                                                uint32_t value) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(value));
    const int lastByte = (col1 - 1) >> 3;
    auto* rowBytesOut = reinterpret_cast<uint8_t*>(first);
    for (int r = 0; r < rows; ++r, rowBytesOut += strideBytes, bits += rowBytes) {
        uint32_t* p = reinterpret_cast<uint32_t*>(rowBytesOut);
        for (int c = col0; c < col1; c += 16) {
            const int at = c >> 3;
            uint32_t window = bits[at];
            if (at + 1 <= lastByte)
                window |= static_cast<uint32_t>(bits[at + 1]) << 8;
            if (at + 2 <= lastByte)
                window |= static_cast<uint32_t>(bits[at + 2]) << 16;
            uint32_t sixteen = (window >> (c & 7)) & 0xFFFFu;
            if (col1 - c < 16)
                sixteen &= (1u << (col1 - c)) - 1u;
            _mm512_mask_storeu_epi32(p + (c - col0), static_cast<__mmask16>(sixteen), v);
        }
    }
}

} // namespace

void WriteMaskedPixels(uint32_t* first, ptrdiff_t strideBytes, const uint8_t* bits, size_t rowBytes, int col0,
                       int col1, int colLimit, int rows, uint32_t value) {
    static const bool wide = __builtin_cpu_supports("avx2");
    static const bool widest = __builtin_cpu_supports("avx512f");
    if (col0 >= col1 || rows <= 0)
        return;
    if (widest)
        WriteMaskedPixelsAvx512(first, strideBytes, bits, rowBytes, col0, col1, rows, value);
    else if (wide)
        WriteMaskedPixelsAvx2(first, strideBytes, bits, rowBytes, col0, col1, colLimit, rows, value);
    else
        WriteMaskedPixelsPlain(first, strideBytes, bits, rowBytes, col0, col1, rows, value);
}

namespace {

// From the end of the row to its start. A forward copy whose destination lies a little above
// its source in the low twelve address bits makes each load wait on an older store to another
// address with the same low bits (4K aliasing); copying downwards no load meets such a store.
void CopyPixelsDown(const uint32_t* src, uint32_t* out, size_t count) {
    size_t i = count;
    for (; i >= 16; i -= 16) {
        const auto* from = reinterpret_cast<const __m128i*>(src + i - 16);
        auto* to = reinterpret_cast<__m128i*>(out + i - 16);
        const __m128i d = _mm_loadu_si128(from + 3), c = _mm_loadu_si128(from + 2);
        const __m128i b = _mm_loadu_si128(from + 1), a = _mm_loadu_si128(from);
        _mm_storeu_si128(to + 3, d);
        _mm_storeu_si128(to + 2, c);
        _mm_storeu_si128(to + 1, b);
        _mm_storeu_si128(to, a);
    }
    for (; i >= 4; i -= 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i - 4),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i - 4)));
    for (; i > 0; --i)
        out[i - 1] = src[i - 1];
}

} // namespace

void CopyPixels(const uint32_t* src, uint32_t* out, size_t count) {
    const uintptr_t ahead = (reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(src)) & 4095;
    if (ahead != 0 && ahead < 512) {
        CopyPixelsDown(src, out, count);
        return;
    }
    size_t i = 0;
    // As the fill: stores aligned to sixteen bytes, loads wherever the source row falls.
    for (; i < count && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i)
        out[i] = src[i];
    for (; i + 16 <= count; i += 16) {
        const auto* from = reinterpret_cast<const __m128i*>(src + i);
        auto* to = reinterpret_cast<__m128i*>(out + i);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
        _mm_store_si128(to, a);
        _mm_store_si128(to + 1, b);
        _mm_store_si128(to + 2, c);
        _mm_store_si128(to + 3, d);
    }
    for (; i + 4 <= count; i += 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(out + i),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    for (; i < count; ++i)
        out[i] = src[i];
}

void CopyPixelRows(const uint32_t* src, ptrdiff_t srcStrideBytes, uint32_t* out, ptrdiff_t outStrideBytes,
                   size_t count, int rows) {
    const auto* from = reinterpret_cast<const uint8_t*>(src);
    auto* to = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < rows; ++y, from += srcStrideBytes, to += outStrideBytes)
        CopyPixels(reinterpret_cast<const uint32_t*>(from), reinterpret_cast<uint32_t*>(to), count);
}

namespace {

void WidenPlain(const uint8_t* src, uint32_t* out, int count) {
    for (int i = 0; i < count; ++i, src += 3)
        out[i] = src[0] | (src[1] << 8) | (static_cast<uint32_t>(src[2]) << 16);
}

// Sixteen bytes are read for the twelve of four pixels, so the wide steps stop while six pixels
// are left; of the up to five left the last four come from the sixteen bytes that end the row.
__attribute__((target("ssse3"))) void WidenSsse3(const uint8_t* src, uint32_t* out, int count) {
    if (count < 6) {
        WidenPlain(src, out, count);
        return;
    }
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i spreadEnd = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    int i = 0;
    for (; i + 6 <= count; i += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i)), spread));
    if (count - i > 4)
        WidenPlain(src + 3 * i, out + i, count - i - 4);
    if (i < count)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + count - 4),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * count - 16)),
                             spreadEnd));
}

} // namespace

void WidenRow24(const uint8_t* src, uint32_t* out, int count) {
    static const bool wide = __builtin_cpu_supports("ssse3");
    if (wide)
        WidenSsse3(src, out, count);
    else
        WidenPlain(src, out, count);
}

} // namespace win32::gdi
