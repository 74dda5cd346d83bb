// Plain, stretched and per-pixel alpha draws of a bitmap into a device context.
#include "WOXDrawDIB.h"

#include "WOXMemoryLayer.h"

#include <cstring>

int CWOX_DIBBase::StretchDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                              int srcHeight, DWORD rop) const {
    if (IsEmpty() || !dc)
        return 0;
    SetStretchBltMode(dc, HALFTONE);
    if (IsPremultiplied()) {
        // Source rows count from the bottom of a bottom-up picture; the blend counts from the top.
        const int topY = GetHeight() > 0 ? GetAbsHeight() - srcY - srcHeight : srcY;
        AlphaDraw(dc, x, y, width, height, srcX, topY, srcWidth, srcHeight, 255);
        return 0;
    }
    SetBrushOrgEx(dc, 0, 0, nullptr);
    return StretchDIBits(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, m_bits, m_header,
                         DIB_RGB_COLORS, rop);
}

int CWOX_DIBBase::Draw(HDC dc, int x, int y, DWORD rop) const {
    // The absolute height: a top-down picture is drawn upright, not mirrored.
    return StretchDraw(dc, x, y, GetWidth(), GetAbsHeight(), 0, 0, GetWidth(), GetAbsHeight(), rop);
}

int CWOX_DIBBase::DrawPart(HDC dc, int x, int y, int width, int height, int srcX, int srcY) const {
    return StretchDraw(dc, x, y, width, height, srcX, srcY, width, height, SRCCOPY);
}

int CWOX_DIBBase::DrawStretched(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                                int srcHeight, DWORD rop) const {
    return StretchDraw(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, rop);
}

int CWOX_DIBBase::AlphaDraw(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                            int srcHeight, BYTE constantAlpha) const {
    if (IsEmpty() || !dc || !IsPremultiplied() || GetBitCount() != 32)
        return 0;
    WOXAlphaBlendProc alphaBlend = GetAlphaBlendProc();
    if (!alphaBlend)
        return 0;
    const BITMAPINFO info = MakeWorkingHeader32(GetWidth(), GetHeight());
    CWOXDCLayer layer(dc, &info);
    if (!layer.IsReady())
        return 0;
    DIBSECTION section{};
    if (GetObject(layer.GetLayerBitmap(), sizeof(section), &section) != int(sizeof(section)) ||
        !section.dsBm.bmBits)
        return 0;
    const int64_t size = GetDIBImageSizeFromHeader(&m_header->bmiHeader);
    const int64_t room = int64_t(section.dsBm.bmWidthBytes) * section.dsBm.bmHeight;
    std::memcpy(section.dsBm.bmBits, m_bits, size_t(size < room ? size : room));
    BLENDFUNCTION blend{};
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = constantAlpha;
    blend.AlphaFormat = AC_SRC_ALPHA;
    return alphaBlend(dc, x, y, width, height, layer.GetLayerDC(), srcX, srcY, srcWidth, srcHeight, blend);
}
