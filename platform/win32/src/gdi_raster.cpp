// Raster operations and the span fillers every drawing call ends in.
#include "gdi_internal.h"
#include "gdi_pixel_rows.h"

#include <algorithm>

namespace win32::gdi {

// Combines a pen or brush pixel p with the pixel d already there, all bits at once. R2_XORPEN with
// 0x00FFFFFF turns 0x00123456 into 0x00EDCBA9 and a second time back again, which InvertRect and
// DrawFocusRect build on. An unknown code acts as R2_COPYPEN.
uint32_t Rop2(int rop, uint32_t p, uint32_t d) {
    switch (rop) {
    case R2_BLACK:
        return 0;
    case R2_NOTMERGEPEN:
        return ~(p | d);
    case R2_MASKNOTPEN:
        return ~p & d;
    case R2_NOTCOPYPEN:
        return ~p;
    case R2_MASKPENNOT:
        return p & ~d;
    case R2_NOT:
        return ~d;
    case R2_XORPEN:
        return p ^ d;
    case R2_NOTMASKPEN:
        return ~(p & d);
    case R2_MASKPEN:
        return p & d;
    case R2_NOTXORPEN:
        return ~(p ^ d);
    case R2_NOP:
        return d;
    case R2_MERGENOTPEN:
        return ~p | d;
    case R2_MERGEPENNOT:
        return p | ~d;
    case R2_MERGEPEN:
        return p | d;
    case R2_WHITE:
        return 0x00FFFFFFu;
    case R2_COPYPEN:
    default:
        return p;
    }
}

// Ternary raster operation: bit (P<<2 | S<<1 | D) of rop gives the result bit.
uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    // Each set bit of rop adds the positions where P, S and D have that bit's combination. For
    // 0xCC, bits 2, 3, 6 and 7 are set: the four terms that contain s, whatever p and d are, so
    // the result is s, a plain source copy.
    uint32_t r = 0;
    if (rop & 0x01)
        r |= ~p & ~s & ~d;
    if (rop & 0x02)
        r |= ~p & ~s & d;
    if (rop & 0x04)
        r |= ~p & s & ~d;
    if (rop & 0x08)
        r |= ~p & s & d;
    if (rop & 0x10)
        r |= p & ~s & ~d;
    if (rop & 0x20)
        r |= p & ~s & d;
    if (rop & 0x40)
        r |= p & s & ~d;
    if (rop & 0x80)
        r |= p & s & d;
    return r;
}

namespace {
// Remainder that is never negative for a positive m. C++ gives -1 % 8 as -1, and this makes it 7,
// so patterns go on evenly to the left of and above their origin.
inline int Mod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}
} // namespace

// Paints columns x0 up to but not including x1 of row y. It does no clipping: the span has to lie
// inside the surface, which the callers below see to by cutting it to the clip boxes first.
void FillSpanRaw(Surface& s, int y, int x0, int x1, const Paint& paint, int rop2) {
    if (paint.none || x0 >= x1 || rop2 == R2_NOP)
        return;
    uint32_t* row = s.row(y);
    if (paint.solid) {
        // A plain copy does not depend on the old pixels, so the row filler can write without
        // reading.
        if (rop2 == R2_COPYPEN) {
            FillPixels(row + x0, static_cast<size_t>(x1 - x0), paint.color);
            return;
        }
        for (int x = x0; x < x1; ++x)
            row[x] = Rop2(rop2, paint.color, row[x]);
        return;
    }
    // Pattern row for this y, counted from the paint's origin: with orgY 5 and ph 8, row 3 gives
    // Mod(-2, 8) = 6. A paint that is neither none nor solid must have pw and ph above zero.
    int py = Mod(y - paint.orgY, paint.ph);
    const uint32_t* prow = &paint.pat[static_cast<size_t>(py) * static_cast<size_t>(paint.pw)];
    // No patOpaque means the whole pattern paints. Otherwise it is laid out like pat, and a zero
    // entry leaves the surface pixel alone.
    const uint8_t* orow = paint.patOpaque.empty()
                              ? nullptr
                              : &paint.patOpaque[static_cast<size_t>(py) * static_cast<size_t>(paint.pw)];
    int px = Mod(x0 - paint.orgX, paint.pw);
    for (int x = x0; x < x1; ++x) {
        if (!orow || orow[px])
            row[x] = rop2 == R2_COPYPEN ? prow[px] : Rop2(rop2, prow[px], row[x]);
        // Wrapping by hand spares a division for every pixel.
        if (++px == paint.pw)
            px = 0;
    }
}

namespace {

// A block of one colour copied over what was there: the commonest fill (backgrounds, edges,
// frames). Blocks a few pixels wide, the lines of frames and edges above all, are written down
// their columns in place; wider ones go row by row through the row filler.
void FillSolidBlock(Surface& s, int x0, int y0, int x1, int y1, uint32_t color) {
    const int w = x1 - x0;
    if (w <= 0 || y1 <= y0)
        return;
    // The first row makes the pixels the surface's own; the others are stepped to by the stride.
    uint8_t* rowBytes = reinterpret_cast<uint8_t*>(s.row(y0) + x0);
    // Signed, since a bottom-up surface has a negative stride.
    const ptrdiff_t stride = s.stride();
    if (w <= 4) {
        for (int y = y0; y < y1; ++y, rowBytes += stride) {
            uint32_t* row = reinterpret_cast<uint32_t*>(rowBytes);
            for (int x = 0; x < w; ++x)
                row[x] = color;
        }
        return;
    }
    // Rows as wide as the surface follow one another in memory (upwards for a bottom-up one).
    if (static_cast<ptrdiff_t>(w) * 4 == (stride < 0 ? -stride : stride)) {
        // The filler runs upwards through memory, so it has to start at the lowest address. With a
        // stride of -400 and ten rows that is the last row, 3600 bytes before the first.
        uint8_t* lowest = stride < 0 ? rowBytes + static_cast<ptrdiff_t>(y1 - y0 - 1) * stride : rowBytes;
        FillPixelBlock(reinterpret_cast<uint32_t*>(lowest), static_cast<size_t>(w) * static_cast<size_t>(y1 - y0),
                       color);
        return;
    }
    for (int y = y0; y < y1; ++y, rowBytes += stride)
        FillPixels(reinterpret_cast<uint32_t*>(rowBytes), static_cast<size_t>(w), color);
}

} // namespace

// r is in surface coordinates. The boxes of a region do not overlap, so no pixel is painted twice,
// which an XOR would show as a hole.
void FillRectClipped(DrawScope& scope, const RECT& r, const Paint& paint, int rop2) {
    if (paint.none || r.left >= r.right || r.top >= r.bottom || rop2 == R2_NOP)
        return;
    int n = 0;
    const pixman_box32_t* b = scope.clip().boxes(&n);
    Surface& s = scope.surface();
    const bool solidCopy = paint.solid && rop2 == R2_COPYPEN;
    // True when the result does not depend on the pixels already there: a copy with no gaps in the
    // pattern.
    const bool opaqueCopy = rop2 == R2_COPYPEN && (paint.solid || paint.patOpaque.empty());
    // Holds only if a single clip box and the rectangle both cover the whole surface; anything
    // less leaves old pixels that must be kept. The call comes before the first row is fetched for
    // writing.
    if (opaqueCopy && n == 1 && b[0].x1 <= 0 && b[0].y1 <= 0 && b[0].x2 >= s.width() && b[0].y2 >= s.height() &&
        r.left <= 0 && r.top <= 0 && r.right >= s.width() && r.bottom >= s.height())
        s.aboutToOverwrite(); // every pixel is painted over
    for (int i = 0; i < n; ++i) {
        if (b[i].y1 >= r.bottom)
            break; // bands are sorted by y
        int x0 = std::max<int>(b[i].x1, r.left), x1 = std::min<int>(b[i].x2, r.right);
        int y0 = std::max<int>(b[i].y1, r.top), y1 = std::min<int>(b[i].y2, r.bottom);
        if (x0 >= x1 || y0 >= y1)
            continue;
        if (solidCopy) {
            FillSolidBlock(s, x0, y0, x1, y1, paint.color);
            continue;
        }
        for (int y = y0; y < y1; ++y)
            FillSpanRaw(s, y, x0, x1, paint, rop2);
    }
}

// rgn is in surface coordinates. The intersection is made in a copy, so the caller's region stays
// as it was.
void FillRegionClipped(DrawScope& scope, const Region& rgn, const Paint& paint, int rop2) {
    Region r = rgn;
    r.intersect(scope.clip());
    int n = 0;
    const pixman_box32_t* b = r.boxes(&n);
    Surface& s = scope.surface();
    for (int i = 0; i < n; ++i)
        for (int y = b[i].y1; y < b[i].y2; ++y)
            FillSpanRaw(s, y, b[i].x1, b[i].x2, paint, rop2);
}

// mask holds a byte per pixel, stride bytes to a row, and any value but zero paints. ox and oy are
// where its top left corner lands on the surface.
void FillMask(DrawScope& scope, const uint8_t* mask, int stride, int w, int h, int ox, int oy,
              const Paint& paint, int rop2) {
    if (paint.none)
        return;
    int n = 0;
    const pixman_box32_t* b = scope.clip().boxes(&n);
    Surface& s = scope.surface();
    for (int i = 0; i < n; ++i) {
        // A box above or below the mask gives y1 <= y0, and the row loop then does not run.
        int y0 = std::max<int>(b[i].y1, oy), y1 = std::min<int>(b[i].y2, oy + h);
        int cx0 = std::max<int>(b[i].x1, ox), cx1 = std::min<int>(b[i].x2, ox + w);
        if (cx0 >= cx1)
            continue;
        for (int y = y0; y < y1; ++y) {
            // Shifted back by ox so that surface columns index it directly: with ox 10, m[12] is
            // byte 2 of the mask row.
            const uint8_t* m = mask + static_cast<ptrdiff_t>(y - oy) * stride - ox;
            int x = cx0;
            while (x < cx1) {
                while (x < cx1 && !m[x])
                    ++x;
                int start = x;
                while (x < cx1 && m[x])
                    ++x;
                // The last run of a row can be empty when the mask ends in zeros; FillSpanRaw
                // ignores it.
                FillSpanRaw(s, y, start, x, paint, rop2);
            }
        }
    }
}

// A pixel outside the surface or the clip is dropped silently, so callers can plot whole frames
// without cutting them first.
void PlotClipped(DrawScope& scope, int x, int y, uint32_t pixel, int rop2) {
    Surface& s = scope.surface();
    if (x < 0 || y < 0 || x >= s.width() || y >= s.height() || !scope.clip().contains(x, y))
        return;
    uint32_t* p = s.row(y) + x;
    *p = Rop2(rop2, pixel, *p);
}

} // namespace win32::gdi
