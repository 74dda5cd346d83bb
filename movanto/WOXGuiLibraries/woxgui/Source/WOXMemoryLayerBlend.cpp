// Blending one layer into another with the source's constant alpha.
#include "WOXMemoryLayer.h"

#include "WOXBlitOperation.h"

#include <vector>

namespace {

BLENDFUNCTION ConstantAlpha(uint8_t alpha) {
    BLENDFUNCTION blend{};
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = alpha;
    blend.AlphaFormat = 0;
    return blend;
}

// Without AlphaBlend: both bitmaps are read whole as 32-bit pixels and every byte blended alike.
bool BlendBitmapBits(HBITMAP target, HBITMAP source, int width, int height, uint8_t alpha) {
    const int64_t bytes = int64_t(width) * height * 4;
    if (bytes <= 0 || bytes > INT32_MAX)
        return false;
    std::vector<uint8_t> to(static_cast<size_t>(bytes));
    std::vector<uint8_t> from(static_cast<size_t>(bytes));
    if (GetBitmapBits(source, LONG(bytes), from.data()) != bytes)
        return false;
    if (GetBitmapBits(target, LONG(bytes), to.data()) != bytes)
        return false;
    const float x = float(alpha) * (1.0f / 255.0f);
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = uint8_t(x * float(from[i]) + (1.0f - x) * float(to[i]));
    return SetBitmapBits(target, DWORD(bytes), to.data()) != 0;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

bool CWOXDCLayer::BlendFrom(const CWOXDCLayer& source) {
    if (!IsReady() || !source.IsReady())
        return false;
    const WOXDCLayerSurface& s = source.m_surface;
    WOXDCLayerSurface& t = m_surface;
    WOXAlphaBlendProc alphaBlend = GetAlphaBlendProc();

    if (SameRect(s.rect, t.rect)) {
        if (s.offsetX != 0 || s.offsetY != 0 || t.offsetX != 0 || t.offsetY != 0)
            return false;
        if (s.alpha == 255)
            return BitBlt(t.dc, 0, 0, s.rect.right, s.rect.bottom, s.dc, 0, 0, SRCCOPY) != FALSE;
        if (t.alpha == 0)
            return false;
        if (alphaBlend)
            return alphaBlend(t.dc, 0, 0, t.rect.right, t.rect.bottom, s.dc, 0, 0, s.rect.right,
                              s.rect.bottom, ConstantAlpha(s.alpha)) != FALSE;
        return BlendBitmapBits(t.bitmap, s.bitmap, s.rect.right, s.rect.bottom, s.alpha);
    }

    const int x = s.offsetX;
    const int y = s.offsetY;
    if (x >= t.rect.right || y >= t.rect.bottom)
        return false;
    const int width = s.rect.right - s.rect.left;
    const int height = s.rect.bottom - s.rect.top;
    if (s.alpha == 255)
        return BitBlt(t.dc, x, y, width, height, s.dc, 0, 0, SRCCOPY) != FALSE;
    WOXTransparentBltProc transparentBlt = GetTransparentBltProc();
    if (!alphaBlend || !transparentBlt)
        return false;

    // Under the source: the target's pixels; over them a copy with the source drawn in leaving
    // magenta out; that copy blended onto the first and the result put back.
    const RECT area{0, 0, s.rect.right, s.rect.bottom};
    CWOXDCLayer under(t.dc, area, false);
    CWOXDCLayer over(t.dc, area, false);
    if (!under.IsReady() || !over.IsReady())
        return false;
    BitBlt(under.m_surface.dc, 0, 0, area.right, area.bottom, t.dc, x, y, SRCCOPY);
    BitBlt(over.m_surface.dc, 0, 0, area.right, area.bottom, under.m_surface.dc, 0, 0, SRCCOPY);
    transparentBlt(over.m_surface.dc, 0, 0, area.right, area.bottom, s.dc, 0, 0, area.right, area.bottom,
                   WOX_TRANSPARENT_MAGENTA);
    alphaBlend(under.m_surface.dc, 0, 0, area.right, area.bottom, over.m_surface.dc, 0, 0, area.right,
               area.bottom, ConstantAlpha(s.alpha));
    return BitBlt(t.dc, x, y, width, height, under.m_surface.dc, 0, 0, SRCCOPY) != FALSE;
}

bool CWOXDCLayer::TransparentFrom(const CWOXDCLayer& source) {
    if (!IsReady() || !source.IsReady())
        return false;
    const RECT to{0, 0, m_surface.rect.right, m_surface.rect.bottom};
    const RECT from{0, 0, source.m_surface.rect.right, source.m_surface.rect.bottom};
    return TransparentCopy(m_surface.dc, to, source.m_surface.dc, from, WOX_TRANSPARENT_MAGENTA);
}
