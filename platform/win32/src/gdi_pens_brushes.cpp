// Pens and brushes, and what a brush paints with on a given DC.
#include "gdi_internal.h"

#include <cstdlib>

namespace win32::gdi {

namespace {

// 8x8 hatch patterns, one byte per row, bit 7 the leftmost pixel.
const BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

HBRUSH RegisterBrush(const std::shared_ptr<Brush>& b) {
    return reinterpret_cast<HBRUSH>(Register(b));
}

// Copies a bitmap's pixels into a pattern brush.
bool CopyPattern(Brush& b, const std::shared_ptr<Bitmap>& bmp) {
    if (!bmp || !bmp->surface)
        return false;
    // Has to come before the loop, which reads pixels from the surface.
    if (bmp->shadowed())
        bmp->importBits();
    b.patWidth = bmp->width;
    b.patHeight = bmp->height;
    b.patMono = bmp->mono();
    b.pattern.resize(static_cast<size_t>(b.patWidth) * static_cast<size_t>(b.patHeight));
    for (int y = 0; y < b.patHeight; ++y) {
        const uint32_t* row = bmp->surface->row(y);
        for (int x = 0; x < b.patWidth; ++x) {
            uint32_t p = row[x];
            // A mono pattern is stored as 0 or 1 rather than as colours, ignoring the top byte,
            // because BrushPaint picks the two colours from the DC at paint time.
            b.pattern[static_cast<size_t>(y) * static_cast<size_t>(b.patWidth) + static_cast<size_t>(x)] =
                b.patMono ? ((p & 0xFFFFFFu) ? 1u : 0u) : p;
        }
    }
    return true;
}

// Reads a DIB whose header, colour table and pixels lie in one block, and stores it as top-down
// pixels. No length is passed, so the caller must supply a block as large as its header implies.
bool PatternFromPackedDib(Brush& b, const void* packed, UINT usage) {
    if (!packed)
        return false;
    const auto* info = static_cast<const BITMAPINFO*>(packed);
    DibFormat f;
    // Run-length data has no fixed row size, and the loop below finds rows by multiplying the
    // stride.
    if (!ParseDibFormat(info, usage, nullptr, f) || f.compression == BI_RLE8 || f.compression == BI_RLE4)
        return false;
    // The pixels start after the table, whose entries are 2-byte palette indices or 4-byte
    // colours. With a 40-byte header and 256 colours they start at 40 + 1024 = 1064, or at 40 +
    // 512 = 552 for indices.
    size_t colorBytes = (usage == DIB_PAL_COLORS ? 2u : 4u) * f.colors.size();
    // A 40-byte header has no room for the bit-field masks, so three 4-byte masks follow it in
    // place of a table.
    if (f.compression == BI_BITFIELDS && info->bmiHeader.biSize == 40)
        colorBytes = 12;
    const auto* bits = static_cast<const uint8_t*>(packed) + info->bmiHeader.biSize + colorBytes;
    b.patWidth = f.width;
    b.patHeight = f.height;
    b.pattern.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
    for (int y = 0; y < f.height; ++y) {
        // Bottom-up DIBs store the last row first: with height 8, pattern row 0 comes from source
        // row 7.
        int srcRow = f.bottomUp ? f.height - 1 - y : y;
        ReadDibRow(f, bits + static_cast<size_t>(srcRow) * static_cast<size_t>(f.stride),
                   &b.pattern[static_cast<size_t>(y) * static_cast<size_t>(f.width)], 0, f.width);
    }
    return true;
}

} // namespace

Paint SolidPaint(uint32_t pixel) {
    Paint p;
    p.none = false;
    p.solid = true;
    p.color = pixel;
    return p;
}

// Resolves a brush against the DC's present colours, background mode and brush origin. The result
// is a snapshot, so later changes to the DC need a new call.
Paint BrushPaint(DC& dc, const Brush* b, POINT surfaceOrigin) {
    Paint p;
    // Returned before none is cleared, so a null brush yields a Paint that draws nothing.
    if (!b || b->style == BS_NULL)
        return p;
    p.none = false;
    // The brush origin is relative to the DC; adding the surface origin keeps the pattern aligned
    // with the DC wherever it lies on the surface.
    p.orgX = dc.st.brushOrg.x + surfaceOrigin.x;
    p.orgY = dc.st.brushOrg.y + surfaceOrigin.y;
    if (b->style == BS_SOLID) {
        p.color = ColorToPixel(dc, b->dcBrush ? dc.st.dcBrushColor : b->color);
        return p;
    }
    p.solid = false;
    if (b->style == BS_HATCHED) {
        p.pw = p.ph = 8;
        p.pat.resize(64);
        uint32_t fg = ColorToPixel(dc, b->color);
        uint32_t bg = ColorToPixel(dc, dc.st.bkColor);
        bool opaque = dc.st.bkMode == OPAQUE;
        // The opacity mask is only filled for a transparent background. In OPAQUE mode it stays
        // empty and the gaps are painted with bg.
        if (!opaque)
            p.patOpaque.resize(64);
        // A hatch outside 0 to 5 falls back to the first pattern, which keeps the table index in
        // range.
        const BYTE* rows = kHatches[b->hatch >= 0 && b->hatch < 6 ? b->hatch : 0];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit 7 is column 0, so the row byte 0x08, which has only bit 3 set, lights column
                // 4.
                bool on = (rows[y] >> (7 - x)) & 1;
                p.pat[static_cast<size_t>(y * 8 + x)] = on ? fg : bg;
                if (!opaque)
                    p.patOpaque[static_cast<size_t>(y * 8 + x)] = on ? 1 : 0;
            }
        return p;
    }
    p.pw = b->patWidth;
    p.ph = b->patHeight;
    // A pattern without area cannot be tiled, so it paints nothing.
    if (p.pw <= 0 || p.ph <= 0) {
        p.none = true;
        return p;
    }
    // Copied because the loops below recolour it, while the brush keeps its stored pixels for
    // other DCs.
    p.pat = b->pattern;
    if (b->patMono) {
        // In a mono pattern, set pixels take the background colour and clear ones the text colour.
        // A hatch works the other way round: its set bits are the foreground.
        uint32_t fg = ColorToPixel(dc, dc.st.textColor);
        uint32_t bg = ColorToPixel(dc, dc.st.bkColor);
        for (auto& v : p.pat)
            v = v ? bg : fg;
    } else if (dc.mono()) {
        for (auto& v : p.pat)
            v = MonoOf(v);
    }
    return p;
}

Paint CurrentBrushPaint(DrawScope& scope) {
    return BrushPaint(scope.dc(), scope.dc().st.brush.get(), scope.origin());
}

} // namespace win32::gdi

using namespace win32::gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pen>();
    p->style = static_cast<UINT>(style);
    p->width = width < 0 ? 0 : width;
    p->color = color;
    // Widths 0 and 1 count as cosmetic. WidenPath then uses one device pixel for them, whatever
    // the scaling.
    p->geometric = p->width > 1;
    // Dashed and dotted styles only exist for one-pixel pens.
    if (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
        p->style = PS_SOLID;
    return reinterpret_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

// Unlike CreatePen, takes the geometric flag from the style bits, so a geometric pen may be 1
// wide, and keeps dashed styles at any width.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    DWORD kind = style & PS_STYLE_MASK;
    bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // User style needs 1 to 16 lengths and other styles none. A cosmetic pen must be 1 wide,
    // PS_ALTERNATE must be cosmetic, and the width has to fit the int it is stored in.
    if (!brush || kind > PS_ALTERNATE || (kind == PS_USERSTYLE) != (styleCount > 0) ||
        (styleCount > 0 && (!styles || styleCount > 16)) || (!geometric && width != 1) ||
        (kind == PS_ALTERNATE && geometric) || width > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<Pen>();
    p->extended = true;
    p->style = kind;
    p->width = static_cast<int>(width);
    p->geometric = geometric;
    p->endcap = style & PS_ENDCAP_MASK;
    p->join = style & PS_JOIN_MASK;
    // lbColor is a colour only for solid and hatched brushes; for other styles the pen's colour is
    // 0.
    p->color = brush->lbStyle == BS_SOLID || brush->lbStyle == BS_HATCHED ? brush->lbColor : 0;
    p->brushStyle = brush->lbStyle;
    p->hatch = brush->lbHatch;
    // A null brush leaves nothing to draw with, so it overrides the requested line style.
    if (brush->lbStyle == BS_NULL)
        p->style = PS_NULL;
    for (DWORD i = 0; i < styleCount; ++i)
        p->userStyle.push_back(styles[i]);
    return reinterpret_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = color;
    return RegisterBrush(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = BS_HATCHED;
    b->color = color;
    b->hatch = hatch;
    return RegisterBrush(b);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bmp = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    // The pixels are copied, so later drawing into the bitmap does not alter the brush. A failed
    // lookup leaves bmp null, which CopyPattern refuses.
    if (!CopyPattern(*b, bmp)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return RegisterBrush(b);
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    auto b = std::make_shared<Brush>();
    b->style = BS_PATTERN;
    if (!PatternFromPackedDib(*b, packedDib, usage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return RegisterBrush(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The meaning of lbHatch depends on the style: a hatch index, a bitmap handle or a pointer to
    // a packed DIB. The creator called in each case does the checking and sets the error.
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL: {
        auto b = std::make_shared<Brush>();
        b->style = BS_NULL;
        return RegisterBrush(b);
    }
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
        // For this style the low word of lbColor holds the colour table usage, DIB_RGB_COLORS or
        // DIB_PAL_COLORS, not a colour.
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), LOWORD(lb->lbColor));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}
