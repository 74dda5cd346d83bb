#include "WOXSurfaceCopy.h"

#include "WOXDIB.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

CWOXDCPixels::CWOXDCPixels(HDC dc) {
    if (!dc)
        return;
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (!selected || GetObject(selected, sizeof(section), &section) != int(sizeof(section)) ||
        !section.dsBm.bmBits || section.dsBm.bmBitsPixel != 32)
        return;
    POINT viewport{}, window{};
    GetViewportOrgEx(dc, &viewport);
    GetWindowOrgEx(dc, &window);
    if (viewport.x || viewport.y || window.x || window.y)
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
    const int bpp = bitmap.GetBitCount();
    if (bpp != 24 && bpp != 32)
        return false;
    const int bw = bitmap.GetWidth(), bh = bitmap.GetAbsHeight();
    const int left = std::max({x, int(m_clip.left), 0, x - sx}), top = std::max({y, int(m_clip.top), 0, y - sy});
    const int right = std::min({x + w, int(m_clip.right), m_width, x + (bw - sx)});
    const int bottom = std::min({y + h, int(m_clip.bottom), m_height, y + (bh - sy)});
    if (right <= left || bottom <= top)
        return true;
    const int step = bpp / 8, count = right - left;
    const uint32_t keyValue = (uint32_t(GetRValue(key)) << 16) | (uint32_t(GetGValue(key)) << 8) | GetBValue(key);
    // Row addresses step by a fixed amount in both pictures (upwards in memory for bottom-up ones).
    const uint8_t* firstFrom = bitmap.GetRowPointer(sy + (top - y)) + size_t(sx + (left - x)) * step;
    const ptrdiff_t fromStep = bh > 1 ? bitmap.GetRowPointer(1) - bitmap.GetRowPointer(0) : 0;
    uint8_t* firstTo = m_bits + size_t(m_topDown ? top : m_height - 1 - top) * m_stride + size_t(left) * 4;
    const ptrdiff_t toStep = m_topDown ? m_stride : -ptrdiff_t(m_stride);
    for (int row = top; row < bottom; ++row) {
        const uint8_t* from = firstFrom + (row - top) * fromStep;
        auto* to = reinterpret_cast<uint32_t*>(firstTo + (row - top) * toStep);
        if (!keyed) {
            // Four-byte loads for all but the row's last pixel, which might end the buffer.
            int i = 0;
            for (; i + 1 < count; ++i, from += step) {
                uint32_t colour;
                std::memcpy(&colour, from, 4);
                to[i] = (to[i] & 0xFF000000u) | (colour & 0x00FFFFFFu);
            }
            to[i] = (to[i] & 0xFF000000u) | uint32_t(from[0]) | (uint32_t(from[1]) << 8) | (uint32_t(from[2]) << 16);
            continue;
        }
        for (int i = 0; i < count; ++i, from += step) {
            const uint32_t colour = uint32_t(from[0]) | (uint32_t(from[1]) << 8) | (uint32_t(from[2]) << 16);
            if (colour != keyValue)
                to[i] = (to[i] & 0xFF000000u) | colour;
        }
    }
    return true;
}

bool CopyBitmapPartToDC(HDC dc, const CWOX_DIBBase& bitmap, int x, int y, int w, int h, int sx, int sy, bool keyed,
                        COLORREF key) {
    return CWOXDCPixels(dc).Copy(bitmap, x, y, w, h, sx, sy, keyed, key);
}
