#include "WOXSurfaceCopy.h"

#include "WOXDIB.h"

#include <algorithm>
#include <cstddef>

#include <immintrin.h>

namespace {

constexpr uint32_t kAlpha = 0xFF000000u;

// One row of count pixels: the source's colour under the destination's alpha byte, pixels of
// the key colour left out where keyed. The plain forms read each source pixel byte by byte at
// the row's end, which might end the buffer.
using CopyRowFn = void (*)(const uint8_t* from, uint32_t* to, int count, uint32_t key);

uint32_t Colour24(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

template <int Step, bool Keyed>
void CopyRowPlain(const uint8_t* from, uint32_t* to, int count, uint32_t key) {
    for (int i = 0; i < count; ++i, from += Step) {
        const uint32_t colour = Colour24(from);
        if (!Keyed || colour != key)
            to[i] = (to[i] & kAlpha) | colour;
    }
}

// Four pixels a step: sixteen source bytes are read for the twelve of four 24-bit pixels, so
// the wide steps stop while at least six pixels (eighteen bytes) are left in the row; the row's
// last four pixels are then taken from the sixteen bytes that end it. Steps may overlap: a pixel
// written twice gets the same value. The destination's bytes are kept where keep has its bits
// set (the alpha bytes, and whole pixels of the key colour).
template <int Step, bool Keyed>
__attribute__((target("sse4.1"), always_inline)) inline void CopyFour(const uint8_t* from, uint32_t* to,
                                                                      __m128i spread, __m128i keys) {
    const __m128i alpha = _mm_set1_epi32(int(kAlpha));
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i colour = Step == 3 ? _mm_shuffle_epi8(raw, spread) : _mm_andnot_si128(alpha, raw);
    __m128i keep = alpha;
    if (Keyed)
        keep = _mm_or_si128(keep, _mm_cmpeq_epi32(colour, keys));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_blendv_epi8(colour, old, keep));
}

template <int Step, bool Keyed>
__attribute__((target("sse4.1"))) void CopyRowWide(const uint8_t* from, uint32_t* to, int count,
                                                   uint32_t key) {
    const __m128i keys = _mm_set1_epi32(int(key));
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i spreadEnd = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const int reach = Step == 3 ? 6 : 4;
    if (count < reach) {
        CopyRowPlain<Step, Keyed>(from, to, count, key);
        return;
    }
    int i = 0;
    for (; i + 12 + reach <= count; i += 16, from += 16 * Step, to += 16) {
        CopyFour<Step, Keyed>(from, to, spread, keys);
        CopyFour<Step, Keyed>(from + 4 * Step, to + 4, spread, keys);
        CopyFour<Step, Keyed>(from + 8 * Step, to + 8, spread, keys);
        CopyFour<Step, Keyed>(from + 12 * Step, to + 12, spread, keys);
    }
    for (; i + reach <= count; i += 4, from += 4 * Step, to += 4)
        CopyFour<Step, Keyed>(from, to, spread, keys);
    if (i < count) {
        // Up to five 24-bit pixels are left: all but the last four one by one.
        const int left = count - i;
        if (left > 4)
            CopyRowPlain<Step, Keyed>(from, to, left - 4, key);
        if (Step == 3)
            CopyFour<Step, Keyed>(from + 3 * left - 16, to + left - 4, spreadEnd, keys);
        else
            CopyFour<Step, Keyed>(from + 4 * (left - 4), to + left - 4, spread, keys);
    }
}

CopyRowFn PickCopyRow(int step, bool keyed) {
    static const bool wide = __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
    if (step == 3)
        return wide ? (keyed ? CopyRowWide<3, true> : CopyRowWide<3, false>)
                    : (keyed ? CopyRowPlain<3, true> : CopyRowPlain<3, false>);
    return wide ? (keyed ? CopyRowWide<4, true> : CopyRowWide<4, false>)
                : (keyed ? CopyRowPlain<4, true> : CopyRowPlain<4, false>);
}

} // namespace

CWOXDCPixels::CWOXDCPixels(HDC dc) {
    if (!dc)
        return;
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (!selected || GetObject(selected, sizeof(section), &section) != int(sizeof(section)) ||
        !section.dsBm.bmBits || section.dsBm.bmBitsPixel != 32)
        return;
    // Logical coordinates must be the device's: one mapping of two far apart points shows both a
    // shift (viewport against window origin) and a scale.
    constexpr LONG kFar = 1 << 22;
    POINT probe[2] = {{0, 0}, {kFar, kFar}};
    if (!LPtoDP(dc, probe, 2) || probe[0].x || probe[0].y || probe[1].x != kFar || probe[1].y != kFar)
        return;
    const int kind = GetClipBox(dc, &m_clip);
    if (kind == NULLREGION)
        m_clip = RECT{0, 0, 0, 0};
    else if (kind != SIMPLEREGION)
        return;
    GdiFlush();
    m_width = section.dsBm.bmWidth;
    m_height = section.dsBm.bmHeight;
    m_stride = section.dsBm.bmWidthBytes;
    m_topDown = section.dsBmih.biHeight < 0;
    m_bits = static_cast<uint8_t*>(section.dsBm.bmBits);
}

bool CWOXDCPixels::Copy(const CWOX_DIBBase& bitmap, int x, int y, int w, int h, int sx, int sy, bool keyed,
                        COLORREF key) const {
    if (!m_bits || bitmap.IsEmpty() || bitmap.IsPremultiplied())
        return false;
    CWOXPixelRows rows;
    rows.bitCount = bitmap.GetBitCount();
    rows.width = bitmap.GetWidth();
    rows.height = bitmap.GetAbsHeight();
    rows.top = bitmap.GetRowPointer(0);
    rows.step = rows.height > 1 ? bitmap.GetRowPointer(1) - bitmap.GetRowPointer(0) : 0;
    return Copy(rows, x, y, w, h, sx, sy, keyed, key, false);
}

namespace {

// Grey drawing sets each pixel to its grey level; with the key, key pixels are left out.
void CopyRowGrey(const uint8_t* from, uint32_t* to, int count, int step, bool keyed, uint32_t key) {
    for (int i = 0; i < count; ++i, from += step) {
        const uint32_t colour = Colour24(from);
        if (keyed && colour == key)
            continue;
        const uint32_t g = (uint32_t(from[0]) + from[1] + from[2]) / 3;
        to[i] = (to[i] & kAlpha) | g | (g << 8) | (g << 16);
    }
}

} // namespace

bool CWOXDCPixels::Copy(const CWOXPixelRows& rows, int x, int y, int w, int h, int sx, int sy, bool keyed,
                        COLORREF key, bool grey) const {
    if (!m_bits || !rows.top)
        return false;
    const int bpp = rows.bitCount;
    if (bpp != 24 && bpp != 32)
        return false;
    const int bw = rows.width, bh = rows.height;
    const int left = std::max({x, int(m_clip.left), 0, x - sx}),
              top = std::max({y, int(m_clip.top), 0, y - sy});
    const int right = std::min({x + w, int(m_clip.right), m_width, x + (bw - sx)});
    const int bottom = std::min({y + h, int(m_clip.bottom), m_height, y + (bh - sy)});
    if (right <= left || bottom <= top)
        return true;
    const int step = bpp / 8, count = right - left;
    const uint32_t keyValue =
        (uint32_t(GetRValue(key)) << 16) | (uint32_t(GetGValue(key)) << 8) | GetBValue(key);
    // Row addresses step by a fixed amount in both pictures (upwards in memory for bottom-up ones).
    const uint8_t* firstFrom =
        rows.top + ptrdiff_t(sy + (top - y)) * rows.step + size_t(sx + (left - x)) * step;
    const ptrdiff_t fromStep = rows.step;
    uint8_t* firstTo = m_bits + size_t(m_topDown ? top : m_height - 1 - top) * m_stride + size_t(left) * 4;
    const ptrdiff_t toStep = m_topDown ? m_stride : -ptrdiff_t(m_stride);
    if (grey) {
        for (int row = top; row < bottom; ++row)
            CopyRowGrey(firstFrom + (row - top) * fromStep,
                        reinterpret_cast<uint32_t*>(firstTo + (row - top) * toStep), count, step, keyed,
                        keyValue);
        return true;
    }
    const CopyRowFn copyRow = PickCopyRow(step, keyed);
    for (int row = top; row < bottom; ++row)
        copyRow(firstFrom + (row - top) * fromStep,
                reinterpret_cast<uint32_t*>(firstTo + (row - top) * toStep), count, keyValue);
    return true;
}

bool CopyBitmapPartToDC(HDC dc, const CWOX_DIBBase& bitmap, int x, int y, int w, int h, int sx, int sy,
                        bool keyed, COLORREF key) {
    return CWOXDCPixels(dc).Copy(bitmap, x, y, w, h, sx, sy, keyed, key);
}
