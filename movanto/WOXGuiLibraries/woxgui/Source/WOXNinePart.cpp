// The nine-part engine: corners unscaled, edges and centre tiled or stretched around an optional
// fixed-size inner area, each part through the copy primitive the caller hands down.
#include "WOXNinePart.h"

#include "WOXDrawDIBCache.h"
#include "WOXMemoryLayer.h"

#include <algorithm>

namespace {

// Zero or negative for an empty or inverted rectangle, which DrawTiled relies on to skip cells
// that have no room.
int Width(const RECT& r) {
    return r.right - r.left;
}

int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Tells "no inner area" from a rectangle that is merely empty: {5, 5, 5, 5} does not count as all
// zero.
bool AllZero(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// A record without a raster operation is treated as a plain copy.
DWORD RopOf(const WOXBitmapPaintInfo& record) {
    return record.ROP ? record.ROP : SRCCOPY;
}

} // namespace

bool DrawBitmapGeneric(HDC dst, const RECT& dest, HDC src, const WOXBitmapPaintInfo& record,
                       bool premultiplied) {
    if (Width(record.source) <= 0 || Height(record.source) <= 0)
        return false;
    // Has to run before the shared operations are fetched below.
    InitGenericBltOperations();
    // This call's own reference: another thread releasing the shared instances cannot pull it away.
    const WOXBltOperationPtr op = premultiplied ? GetAlphaBlendOperation() : GetBitBltOperation();
    // The transparency flag counts for plain copies; a premultiplied picture ignores it and goes
    // through the blend operation.
    if (!premultiplied && (record.flags & WOXDIB_IMG_FLAG_TRANSPARENT))
        return DrawWithBordersTransparent(op.Get(), dst, dest, src, record);
    return DrawWithBorders(op.Get(), dst, dest, src, record);
}

// Builds the part in a working layer and brings it to the target in one copy. The first tile is
// placed at the layer's origin, copied along the row, and the finished row is then copied
// downwards. Tiling and stretching combine: with TILEX and STRETCH, a 10 x 10 source for a 25 x 40
// target gives a layer of 25 x 10, which is then stretched in height alone. Returns false for an
// empty source or target, which callers use to pass cells without checking them.
bool DrawTiled(IWOXGenericBltOperation* op, HDC dst, const RECT& destPart, HDC src, const RECT& srcPart,
               int mode, const WOXBitmapPaintInfo* record) {
    const int dw = Width(destPart), dh = Height(destPart);
    const int sw = Width(srcPart), sh = Height(srcPart);
    if (!op || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;

    // A stretched result is scaled from a layer of exactly the tiled size: the scaling filter
    // reads neighbours of the edge pixels, and zeroed pixels beyond the tiles would darken them.
    const int tileWidth = (mode & WOXDIB_IMG_TILEX) ? std::max(sw, dw) : sw;
    const int tileHeight = (mode & WOXDIB_IMG_TILEY) ? std::max(sh, dh) : sh;
    const bool stretch = (mode & WOXDIB_IMG_STRETCH) != 0;
    // A plain copy of an untiled piece of a kept working copy is kept with it.
    if (stretch && !(mode & (WOXDIB_IMG_TILEX | WOXDIB_IMG_TILEY)) && record && RopOf(*record) == SRCCOPY &&
        dynamic_cast<CWOXGenericBltOperationBitBlt*>(op)) {
        // The kept piece has its own origin, hence source position 0, 0. Without one, drawing goes
        // on through the layer.
        if (HDC piece = FindKeptPiece(src, srcPart)) {
            op->BltStretched(dst, destPart.left, destPart.top, dw, dh, piece, 0, 0, sw, sh, record);
            return true;
        }
    }
    const BITMAPINFO header = stretch ? MakeWorkingHeader32(tileWidth, tileHeight)
                                      : MakeWorkingHeader32(std::max(dw, sw), std::max(dh, sh));
    CWOXDCLayer layer(dst, &header);
    if (!layer.IsReady())
        return false;
    HDC work = layer.GetLayerDC();
    op->Blt(work, 0, 0, sw, sh, src, srcPart.left, srcPart.top, record);
    if (mode & WOXDIB_IMG_TILEX) {
        // A 10 pixel tile for a width of 25 is copied to 10 and 20; the layer's edge cuts off the
        // last one.
        for (int x = sw; x < dw; x += sw)
            op->Blt(work, x, 0, sw, sh, work, 0, 0, record);
    }
    if (mode & WOXDIB_IMG_TILEY) {
        // Copies whole rows of tileWidth, so the row above must be complete first.
        for (int y = sh; y < dh; y += sh)
            op->Blt(work, 0, y, tileWidth, sh, work, 0, 0, record);
    }
    if (stretch)
        op->BltStretched(dst, destPart.left, destPart.top, dw, dh, work, 0, 0, tileWidth, tileHeight, record);
    else
        op->Blt(dst, destPart.left, destPart.top, dw, dh, work, 0, 0, record);
    return true;
}

// Splits the part into up to nine cells around the inner area: eight are tiled or stretched by
// mode, the inner one is copied in its own size. Cells without width or height are dropped by
// DrawTiled, so its results are ignored here.
bool DrawPartWithInner(IWOXGenericBltOperation* op, HDC dst, const RECT& destPart, HDC src,
                       const RECT& srcPart, const RECT& innerPart, int mode,
                       const WOXBitmapPaintInfo* record) {
    const RECT& D = destPart;
    const RECT& S = srcPart;
    const RECT& C = innerPart;
    const int cw = Width(C), ch = Height(C);
    if (cw == 0 && ch == 0)
        return DrawTiled(op, dst, D, src, S, mode, record);

    // The inner area keeps its size where its centre falls when the source is scaled to D.
    const int sw = Width(S), sh = Height(S);
    // Source 0 to 100 with an inner area from 40 to 60 and a target width of 200 gives 50 * 200 /
    // 100 - 10 = 90, so the inner area lies at 90 to 110. When it spans the whole source width the
    // offset is 0. The product is taken in 64 bits so that large coordinates cannot overflow.
    const int ox = sw == cw || sw == 0 ? 0 : int(int64_t(C.left + cw / 2 - S.left) * Width(D) / sw - cw / 2);
    const int oy = sh == ch || sh == 0 ? 0 : int(int64_t(C.top + ch / 2 - S.top) * Height(D) / sh - ch / 2);
    const int ix = D.left + ox, iy = D.top + oy;

    // The four cells diagonal to the inner area come first.
    DrawTiled(op, dst, RECT{ix + cw, iy + ch, D.right, D.bottom}, src,
              RECT{C.right, C.bottom, S.right, S.bottom}, mode, record);
    DrawTiled(op, dst, RECT{D.left, iy + ch, ix, D.bottom}, src, RECT{S.left, C.bottom, C.left, S.bottom},
              mode, record);
    DrawTiled(op, dst, RECT{ix + cw, D.top, D.right, iy}, src, RECT{C.right, S.top, S.right, C.top}, mode,
              record);
    DrawTiled(op, dst, RECT{D.left, D.top, ix, iy}, src, RECT{S.left, S.top, C.left, C.top}, mode, record);
    // The cells above and below exist when the inner area has a width, those to its left and right
    // when it has a height.
    if (cw != 0) {
        DrawTiled(op, dst, RECT{ix, D.top, ix + cw, iy}, src, RECT{C.left, S.top, C.right, C.top}, mode,
                  record);
        DrawTiled(op, dst, RECT{ix, iy + ch, ix + cw, D.bottom}, src,
                  RECT{C.left, C.bottom, C.right, S.bottom}, mode, record);
    }
    if (ch != 0) {
        DrawTiled(op, dst, RECT{D.left, iy, ix, iy + ch}, src, RECT{S.left, C.top, C.left, C.bottom}, mode,
                  record);
        DrawTiled(op, dst, RECT{ix + cw, iy, D.right, iy + ch}, src, RECT{C.right, C.top, S.right, C.bottom},
                  mode, record);
    }
    // DrawTiled checks op for itself, but this direct call needs its own check.
    if (cw != 0 && ch != 0 && op)
        op->Blt(dst, ix, iy, cw, ch, src, C.left, C.top, record);
    return true;
}

// Draws edges, then corners, then the centre. Borders have the same thickness in source and
// target, so edges change in length alone and corners are copied unscaled.
bool DrawWithBorders(IWOXGenericBltOperation* op, HDC dst, const RECT& dest, HDC src,
                     const WOXBitmapPaintInfo& record) {
    if (!op)
        return false;
    const RECT& D = dest;
    const RECT& S = record.source;
    const RECT& I = record.inner;
    const bool hasInner = !AllZero(I);
    int l = record.borders.left, t = record.borders.top, r = record.borders.right, b = record.borders.bottom;

    // Borders stay outside the inner area.
    if (hasInner) {
        // One source pixel stays free between border and inner area: with S.left 0, a border of 12
        // and I.left 10, the border shrinks to 9. The other three sides follow the same rule.
        if (S.left + l >= I.left)
            l = I.left - S.left - 1;
        if (S.top + t >= I.top)
            t = I.top - S.top - 1;
        if (I.right >= S.right - r)
            r = S.right - I.right - 1;
        if (I.bottom >= S.bottom - b)
            b = S.bottom - I.bottom - 1;
    }

    const int centre = record.center;
    // A side mode of 0 inherits the centre's mode, so a spared centre also spares the edges that
    // set no mode.
    auto modeOf = [centre](int32_t side) { return side == 0 ? centre : int(side); };
    auto edge = [&](int border, int32_t side, const RECT& from, const RECT& to, const RECT& inner) {
        const int mode = modeOf(side);
        if (border != 0 && mode != WOXDIB_IMG_SPARE)
            DrawPartWithInner(op, dst, to, src, from, hasInner ? inner : RECT{0, 0, 0, 0}, mode, &record);
    };
    // The inner area is projected onto each edge at full border thickness. The matching piece of
    // the edge therefore keeps its size, and the parts to either side of it are tiled or
    // stretched.
    edge(b, record.bottom, RECT{S.left + l, S.bottom - b, S.right - r, S.bottom},
         RECT{D.left + l, D.bottom - b, D.right - r, D.bottom},
         RECT{I.left, S.bottom - b, I.right, S.bottom});
    edge(r, record.right, RECT{S.right - r, S.top + t, S.right, S.bottom - b},
         RECT{D.right - r, D.top + t, D.right, D.bottom - b}, RECT{S.right - r, I.top, S.right, I.bottom});
    edge(t, record.top, RECT{S.left + l, S.top, S.right - r, S.top + t},
         RECT{D.left + l, D.top, D.right - r, D.top + t}, RECT{I.left, S.top, I.right, S.top + t});
    edge(l, record.left, RECT{S.left, S.top + t, S.left + l, S.bottom - b},
         RECT{D.left, D.top + t, D.left + l, D.bottom - b}, RECT{S.left, I.top, S.left + l, I.bottom});

    // Corners depend on their two borders being non-zero, not on any mode, so they are drawn even
    // when edges and centre are spared.
    if (r != 0 && b != 0)
        op->Blt(dst, D.right - r, D.bottom - b, r, b, src, S.right - r, S.bottom - b, &record);
    if (l != 0 && b != 0)
        op->Blt(dst, D.left, D.bottom - b, l, b, src, S.left, S.bottom - b, &record);
    if (r != 0 && t != 0)
        op->Blt(dst, D.right - r, D.top, r, t, src, S.right - r, S.top, &record);
    if (l != 0 && t != 0)
        op->Blt(dst, D.left, D.top, l, t, src, S.left, S.top, &record);

    // Skips the solid centre colour as well as the picture's centre.
    if (centre == WOXDIB_IMG_SPARE)
        return true;
    const RECT centreDest{D.left + l, D.top + t, D.right - r, D.bottom - b};
    if (record.centerColor == WOX_CENTER_FROM_PICTURE) {
        DrawPartWithInner(op, dst, centreDest, src, RECT{S.left + l, S.top + t, S.right - r, S.bottom - b}, I,
                          centre, &record);
    } else {
        // An opaque text output with no characters fills the rectangle with the background colour,
        // without a brush. The previous colour is put back, since the DC belongs to the caller.
        const COLORREF old = SetBkColor(dst, record.centerColor);
        ExtTextOut(dst, 0, 0, ETO_OPAQUE, &centreDest, "", 0, nullptr);
        SetBkColor(dst, old);
    }
    return true;
}

// Composes the nine parts in a layer of the target's size with its origin at 0, 0, then lets one
// transparent copy bring the result over. If composing fails, dst is left untouched.
bool DrawWithBordersTransparent(IWOXGenericBltOperation* op, HDC dst, const RECT& dest, HDC src,
                                const WOXBitmapPaintInfo& record) {
    const RECT area{0, 0, Width(dest), Height(dest)};
    CWOXDCLayer layer(dst, area, false);
    if (!layer.GetLayerDC())
        return false;
    if (!DrawWithBorders(op, layer.GetLayerDC(), area, src, record))
        return false;
    return TransparentCopy(dst, dest, layer.GetLayerDC(), area, record.transparency);
}
