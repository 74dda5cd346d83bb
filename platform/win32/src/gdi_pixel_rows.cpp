#include "gdi_pixel_rows.h"

#include <immintrin.h>

namespace win32::gdi {

void FillPixels(uint32_t* row, size_t count, uint32_t value) {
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i)), spread));
    if (count - i > 4)
        WidenPlain(src + 3 * i, out + i, count - i - 4);
    if (i < count)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + count - 4),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * count - 16)), spreadEnd));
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
