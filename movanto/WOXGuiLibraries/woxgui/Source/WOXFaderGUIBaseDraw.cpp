// The fader painter's drawing (track, fill, thumb) and the loading of its bitmap slots, plainly
// copied or built to the control's size by the track recipe.
#include "WOXFader.h"
#include "WOXFaderGUIBase.h"

#include "WOXControlUtilities.h"
#include "WOXGenericOptionsBlit.h"
#include "WOXMemoryLayer.h"
#include "WOXMemoryRC.h"
#include "WOXSurfaceCopy.h"

#include <algorithm>

namespace {

// The surface's pixels prepared once per render for every 1:1 copy of that render (nothing in a
// render changes the surface's clipping, origin or selected bitmap).
struct PreparedSurface {
    HDC dc = nullptr;
    const CWOXDCPixels* pixels = nullptr;
};
// One per thread, so renders on different threads don't see each other's surface.
thread_local PreparedSurface t_prepared;

// Publishes the prepared pixels for the length of a scope. The destructor puts back what was there
// before, so nested renders work, and it does so before m_pixels is destroyed, so t_prepared never
// points at dead pixels. Copying is forbidden because t_prepared holds the address of this
// object's member.
class PrepareSurface {
public:
    explicit PrepareSurface(HDC dc) : m_pixels(dc), m_saved(t_prepared) { t_prepared = {dc, &m_pixels}; }
    ~PrepareSurface() { t_prepared = m_saved; }
    PrepareSurface(const PrepareSurface&) = delete;
    PrepareSurface& operator=(const PrepareSurface&) = delete;

private:
    CWOXDCPixels m_pixels;
    PreparedSurface m_saved;
};

bool CopyPart(HDC dc, const CWOX_DIBBase& b, int x, int y, int w, int h, int sx, int sy, bool keyed = false) {
    // The prepared pixels belong to one DC, so a different DC takes the one-off path below. A
    // false result tells the caller to draw by other means.
    if (t_prepared.pixels && t_prepared.dc == dc)
        return t_prepared.pixels->Copy(b, x, y, w, h, sx, sy, keyed);
    return CopyBitmapPartToDC(dc, b, x, y, w, h, sx, sy, keyed);
}

// A w x h part of the bitmap from (sx, sy), rows counted from the bitmap's top, drawn 1:1 at
// (x, y); keyed leaves magenta out.
void Part(HDC dc, const CWOX_DIB& b, int x, int y, int w, int h, int sx, int sy, bool keyed) {
    if (b.IsEmpty() || w <= 0 || h <= 0)
        return;
    // Keep the part inside the bitmap.
    const int right = std::min(sx + w, b.GetWidth()), bottom = std::min(sy + h, b.GetAbsHeight());
    // Moving the start has to shift the target too, or the picture would slide. With sx = -3, x =
    // 10 and w = 20 in a wide bitmap, right is already fixed at 17; x becomes 13, sx 0 and w 17,
    // so column 0 still lands where it would have been.
    if (sx < 0) {
        x -= sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        sy = 0;
    }
    // Recomputed from the clipped edges; the result is zero or negative when the part lies wholly
    // outside the bitmap.
    w = right - sx;
    h = bottom - sy;
    if (w <= 0 || h <= 0)
        return;
    if (CopyPart(dc, b, x, y, w, h, sx, sy, keyed))
        return;
    // Part counts rows from the top, while a bottom-up bitmap is addressed from its last row: with
    // 40 rows, sy = 5 and h = 10 the part starts 25 rows from the bottom. The plain draw uses this
    // number only for a positive height, which marks a bottom-up bitmap.
    const int fromBottom = b.GetAbsHeight() - sy - h;
    if (keyed)
        b.DrawPartColorKey(dc, x, y, sx, fromBottom, w, h, RGB(255, 0, 255));
    else
        b.DrawPart(dc, x, y, w, h, sx, b.GetHeight() > 0 ? fromBottom : sy);
}

void Whole(HDC dc, const CWOX_DIB& b, int x, int y, bool keyed) {
    Part(dc, b, x, y, b.GetWidth(), b.GetAbsHeight(), 0, 0, keyed);
}

void Solid(HDC dc, int x, int y, int w, int h, COLORREF c) {
    if (w <= 0 || h <= 0)
        return;
    // FillRect leaves out the right and bottom edges, so x + w and y + h give exactly w by h
    // pixels.
    const RECT r{x, y, x + w, y + h};
    if (HBRUSH brush = CreateSolidBrush(c)) {
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
}

} // namespace

void CWOX_FaderGUIBase::Render(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    // A set bit 0 means the look has been drawn and nothing is done until Stale clears it.
    if (!surface || !control || !m_look || (m_look->state & 1u))
        return;
    auto* fader = dynamic_cast<CWOX_Fader*>(control);
    if (!fader)
        return;
    CDC* cdc = surface->GetDC();
    if (!cdc)
        return;
    const CWOXSize size = control->GetSize();
    const RECT client{0, 0, size.cx, size.cy};
    // All geometry comes before any drawing: DrawTrack reads thumbPos and defaultPos, while
    // DrawFill and DrawThumb read thumbRect.
    LayoutTrack(control);
    ThumbPos = ValueToPixel(fader->GetPos(), fader);
    DefaultPos = ValueToPixel(fader->GetDefaultPos(), fader);
    LayoutThumb(client, control);
    if (surface->IsTransparent())
        surface->ClearSurface();
    const HDC dc = cdc->GetSafeHdc();
    // Lives until Render returns, so the track, fill and thumb copies to this DC share one
    // preparation.
    const PrepareSurface prepared(dc);
    DrawTrack(dc, client, control, surface);
    const DWORD style = control->GetStyle(), flags = control->GetFlags();
    // The fill lies over the track and under the thumb, hence the order of the calls. A disabled
    // fader shows no fill.
    if ((style & WOXF_FILL_BITMAP) && (flags & WOXCTRL_FLG_ENABLED))
        DrawFill(dc, client, control, surface);
    if (flags & WOXCTRL_FLG_THUMBSHOWN)
        DrawThumb(dc, client, control);
    // Set only at the end: the early returns above, for instance for a missing DC, leave the bit
    // clear and the next call tries again.
    m_look->state |= 1u;
}

// Chooses one track look, flat bar first, then the system groove, then the bitmap, and finally
// puts the default marker on top of whichever was drawn.
void CWOX_FaderGUIBase::DrawTrack(HDC dc, const RECT& c, CWOX_ControlBase* control, IWOXMemoryRC* surface) {
    const FaderLook& k = *m_look;
    const DWORD style = control->GetStyle();
    const bool horizontal = (style & WOXF_HORIZONTAL) != 0;
    const int w = c.right - c.left, h = c.bottom - c.top;
    if (!(style & WOXF_FLAT_BAR)) {
        if (style & WOXF_SYSTEM_LOOK) {
            FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
            HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            // Both pens are needed for the groove. If one can't be created only the button face
            // remains, and the other pen is still deleted below.
            if (shadow && light) {
                HGDIOBJ old = SelectObject(dc, shadow);
                if (horizontal) {
                    // The groove is two lines around the middle: for h = 20 the shadow is at row 9
                    // and the highlight at row 10. LineTo leaves out its end point, so ending at
                    // c.right still paints the last column.
                    const int y = c.top + h / 2 - 1;
                    MoveToEx(dc, c.left, y, nullptr);
                    LineTo(dc, c.right, y);
                    SelectObject(dc, light);
                    MoveToEx(dc, c.left, y + 1, nullptr);
                    LineTo(dc, c.right, y + 1);
                } else {
                    const int x = c.left + w / 2 - 1;
                    MoveToEx(dc, x, c.top, nullptr);
                    LineTo(dc, x, c.bottom);
                    SelectObject(dc, light);
                    MoveToEx(dc, x + 1, c.top, nullptr);
                    LineTo(dc, x + 1, c.bottom);
                }
                // The DC's own pen goes back first, because a pen must not be deleted while it is
                // selected.
                SelectObject(dc, old);
            }
            if (shadow)
                DeleteObject(shadow);
            if (light)
                DeleteObject(light);
        } else if (const CWOX_DIB* track = k.bitmaps[WOXF_TRACK].Get(); track && !track->IsEmpty()) {
            if ((style & WOXF_DRAW_BY_RECIPE) && k.recipes[0]) {
                k.recipes[0]->lastRect = CWOXRect{};
                DrawByRecipe(*track, surface, c, *k.recipes[0]);
            } else if (track->GetWidth() != w || track->GetAbsHeight() != h ||
                       !CopyPart(dc, *track, c.left, c.top, w, h, 0, 0)) {
                // Reached when the bitmap's size differs from the client area or when the 1:1 copy
                // reported failure.
                track->DrawStretched(dc, c.left, c.top, w, h, 0, 0, track->GetWidth(), track->GetAbsHeight(),
                                     SRCCOPY);
            }
        }
    } else if (horizontal) {
        const auto* fader = static_cast<const CWOX_Fader*>(control);
        COLORREF frame = k.colours[2].ToColorRef();
        if (k.thumbPos <= 1 && (style & WOXF_START_FRAME_COLOUR))
            frame = k.colours[3].ToColorRef();
        const bool atDefault = fader->GetPos() == fader->GetDefaultPos();
        const WOXColor& barDefault = k.colours[1];
        // A default colour with -1 in red, green and blue counts as unset; the bar then keeps
        // colour 0 even at the default value.
        const bool defaultSet = !(barDefault.red == -1 && barDefault.green == -1 && barDefault.blue == -1);
        const COLORREF fill = (atDefault && defaultSet) ? barDefault.ToColorRef() : k.colours[0].ToColorRef();
        // For a 100 by 20 client with thumbPos 40, the fill takes columns 0 to 39 and the rest 40
        // to 99, both in rows 1 to 18. They cover the side columns, so the vertical frame lines
        // must be drawn after them. The right one also supplies the last pixel that the w - 1 wide
        // top and bottom lines leave out.
        Solid(dc, c.left, c.top, w - 1, 1, frame);
        Solid(dc, c.left, c.top + 1, k.thumbPos - c.left, h - 2, fill);
        Solid(dc, k.thumbPos, c.top + 1, c.right - k.thumbPos, h - 2, k.colours[4].ToColorRef());
        Solid(dc, c.left, c.bottom - 1, w - 1, 1, frame);
        Solid(dc, c.left, c.top, 1, h, frame);
        Solid(dc, c.right - 1, c.top, 1, h, frame);
        // The dividing line at the thumb position is left out at the default value, and at 0,
        // where it would fall on the left frame line.
        if (!atDefault && k.thumbPos != 0)
            Solid(dc, k.thumbPos, c.top, 1, h, frame);
    }
    if (const CWOX_DIB* marker = k.bitmaps[WOXF_MARKER].Get(); marker && !marker->IsEmpty()) {
        // The marker is centred on defaultPos along the axis and in the client area across it. A
        // marker 5 pixels wide at defaultPos 50 starts 3 pixels earlier and covers columns 47 to
        // 51.
        const int mw = marker->GetWidth(), mh = marker->GetAbsHeight();
        if (horizontal)
            Whole(dc, *marker, k.defaultPos + c.left - (mw + 1) / 2, c.top + (h - mh) / 2, false);
        else
            Whole(dc, *marker, c.left + (w - mw) / 2, k.defaultPos + c.top - (mh + 1) / 2, false);
    }
}

void CWOX_FaderGUIBase::DrawFill(HDC dc, const RECT& c, CWOX_ControlBase* control, IWOXMemoryRC* surface) {
    const FaderLook& k = *m_look;
    const CWOX_DIB* fill = k.bitmaps[WOXF_FILL].Get();
    if (!fill || fill->IsEmpty())
        return;
    // The filled side reaches to the far edge of the thumb, so no gap shows beneath it. A
    // horizontal fader fills from the left to thumbRect.right; a vertical one from thumbRect.top
    // to the bottom, so in a client 100 high with the thumb's top at 30, rows 30 to 99.
    RECT covered = c;
    if (control->GetStyle() & WOXF_HORIZONTAL)
        covered.right = k.thumbRect.right;
    else
        covered.top = k.thumbRect.top;
    if (covered.right <= covered.left || covered.bottom <= covered.top)
        return;
    if ((control->GetStyle() & WOXF_DRAW_BY_RECIPE) && k.recipes[2]) {
        k.recipes[2]->lastRect = CWOXRect{};
        // The recipe stretches the fill over the whole client area in a separate layer, and only
        // the covered part is then taken over. Stretching straight into the covered part would
        // rescale the picture with every move of the thumb.
        CWOXDCLayer layer(dc, c, true);
        if (!layer.IsReady())
            return;
        DrawWithOptions(*fill, layer.GetLayerDC(), c, *k.recipes[2]);
        // A premultiplied fill is blended by its own alpha, with 255 adding no further fading; if
        // no blend function is available, nothing is drawn. Any other fill overwrites the track.
        if (fill->IsPremultiplied()) {
            if (WOXAlphaBlendProc blend = GetAlphaBlendProc())
                blend(dc, covered.left, covered.top, covered.right - covered.left, covered.bottom - covered.top,
                      layer.GetLayerDC(), covered.left, covered.top, covered.right - covered.left,
                      covered.bottom - covered.top, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
        } else {
            BitBlt(dc, covered.left, covered.top, covered.right - covered.left, covered.bottom - covered.top,
                   layer.GetLayerDC(), covered.left, covered.top, SRCCOPY);
        }
        (void)surface;
        return;
    }
    // Source and target offsets are the same, so the bitmap acts as a full-size picture that the
    // thumb uncovers. Part cuts off whatever lies beyond the bitmap.
    Part(dc, *fill, covered.left, covered.top, covered.right - covered.left, covered.bottom - covered.top,
         covered.left, covered.top, false);
}

void CWOX_FaderGUIBase::DrawThumb(HDC dc, const RECT& c, CWOX_ControlBase* control) {
    FaderLook& k = *m_look;
    auto* fader = static_cast<CWOX_Fader*>(control);
    const DWORD style = control->GetStyle(), flags = control->GetFlags();
    const CWOXRect T = k.thumbRect;
    const int tw = T.right - T.left, th = T.bottom - T.top;
    const bool keyed = (style & WOXF_THUMB_KEYED) != 0;
    SmartPointer<FaderAnimation> animation = fader->GetAnimation();
    if (animation && (style & WOXF_ANIMATED_THUMB)) {
        const FaderAnimation& a = *animation;
        // While the animation isn't active all three pieces are drawn. While it is, the middle
        // stays and rightSide picks the single side piece that joins it. The middle keeps its
        // leftWidth offset even when the left piece is left out.
        const bool all = !a.active;
        if ((all || !a.rightSide) && a.left)
            Whole(dc, *a.left, T.left, T.top, false);
        if (a.middle)
            Whole(dc, *a.middle, T.left + a.leftWidth, T.top, false);
        if ((all || a.rightSide) && a.right)
            Whole(dc, *a.right, T.right - a.rightWidth, T.top, false);
        // An animated thumb replaces all the bitmap variants and the outline below.
        return;
    }
    const CWOX_DIB* thumb = k.bitmaps[WOXF_THUMB].Get();
    // An empty bitmap counts as none, so the branches below need to test only the pointer.
    if (thumb && thumb->IsEmpty())
        thumb = nullptr;
    if (!(style & WOXF_BAR_MODE)) {
        if (!(style & WOXF_PROPORTIONAL)) {
            const CWOX_DIB* overlay = k.bitmaps[WOXF_THUMB_OVERLAY_BITMAP].Get();
            const CWOX_DIB* pressed = k.bitmaps[WOXF_THUMB_PRESSED].Get();
            const CWOX_DIB* atDefault = k.bitmaps[WOXF_THUMB_DEFAULT].Get();
            // The order decides: the overlay wins over the pressed picture, and that over the one
            // for the default value. The overlay is drawn with magenta left out whatever
            // WOXF_THUMB_KEYED says.
            if ((style & WOXF_THUMB_OVERLAY) && overlay && !overlay->IsEmpty()) {
                Whole(dc, *overlay, T.left, T.top, true);
            } else if ((flags & WOXCTRL_FLG_THUMBPRESSED) && pressed && !pressed->IsEmpty()) {
                Whole(dc, *pressed, T.left, T.top, false);
            } else if (fader->GetPos() == fader->GetDefaultPos()) {
                if (atDefault && !atDefault->IsEmpty())
                    Whole(dc, *atDefault, T.left, T.top, keyed);
                else if (thumb)
                    Part(dc, *thumb, T.left, T.top, tw, th, 0, 0, false);
            } else if (thumb) {
                Whole(dc, *thumb, T.left, T.top, keyed);
            }
        } else if (thumb) {
            if ((style & WOXF_DRAW_BY_RECIPE) && k.recipes[1]) {
                tagsWOXGUIGenericOptions& recipe = *k.recipes[1];
                // The recipe outlives this render, so the key bit has to be cleared as well as
                // set, or a key from an earlier render would stay on.
                if (keyed) {
                    recipe.flags |= 1u;
                    recipe.colourKey = RGB(255, 0, 255);
                } else {
                    recipe.flags &= ~1u;
                }
                recipe.lastRect = CWOXRect{};
                thumb->DrawOperation(dc, T.ToRECT(), MakePaintInfo(recipe));
            } else if (style & WOXF_HORIZONTAL) {
                // The thumb is joined from the two ends of the bitmap and the middle is skipped.
                // With tw = 30 and a bitmap 100 wide, columns 0 to 14 make the left half and 85 to
                // 99 the right.
                Part(dc, *thumb, T.left, T.top, tw / 2, th, 0, 0, keyed);
                Part(dc, *thumb, T.left + tw / 2, T.top, tw / 2, th, thumb->GetWidth() - tw / 2, 0, keyed);
            } else {
                // The same along the height: the upper half comes from the top of the bitmap, the
                // lower half from its end.
                Part(dc, *thumb, T.left, T.top, tw, th / 2, 0, 0, keyed);
                Part(dc, *thumb, T.left, T.top + th / 2, tw, th / 2, 0, thumb->GetAbsHeight() - th / 2, keyed);
            }
            const StylePtr outline = k.thumbStyle;
            if (outline && outline->enabled) {
                HPEN pen = CreatePen(outline->penStyle, outline->penWidth, outline->penColor);
                // The hollow brush keeps Rectangle from painting over the thumb picture. It is a
                // stock object, so it is selected out again but not deleted.
                HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
                HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
                if (style & WOXF_HORIZONTAL) {
                    const int d = (c.bottom - k.thumbHeight - c.top) / 2;
                    Rectangle(dc, c.left, c.top + d, c.left + k.thumbWidth, c.bottom - d);
                } else {
                    const int d = (c.right - k.thumbWidth - c.left) / 2;
                    Rectangle(dc, c.left + d, c.top, c.right - d, c.top + k.thumbHeight);
                }
                if (oldPen)
                    SelectObject(dc, oldPen);
                SelectObject(dc, oldBrush);
                if (pen)
                    DeleteObject(pen);
            }
        }
    } else if (thumb) {
        // Bar mode shows the stretch between the default and the current position, whichever comes
        // first. With defaultPos 50 and thumbPos 80 it copies columns 50 to 79 to the same place;
        // when both are equal nothing is drawn.
        const int lo = std::min(k.defaultPos, k.thumbPos), hi = std::max(k.defaultPos, k.thumbPos);
        if (hi > lo) {
            if (style & WOXF_HORIZONTAL)
                Part(dc, *thumb, lo, c.top, hi - lo, c.bottom - c.top, lo, c.top, false);
            else
                Part(dc, *thumb, c.left, lo, c.right - c.left, hi - lo, c.left, lo, false);
        }
    }
}

// Assembles the picture from the region by recipe 0. False means no usable result, and LoadBitmap
// then leaves the slot as it was.
bool CWOX_FaderGUIBase::BuildStretched(CWOX_DIB& destination, const CWOX_DIB& source, const RECT& r,
                                       CWOX_ControlBase* control) {
    auto* fader = dynamic_cast<CWOX_Fader*>(control);
    if (!fader || !(control->GetStyle() & WOXF_BUILD_BY_RECIPE) || source.IsEmpty() || !m_look ||
        !m_look->recipes[0])
        return false;
    const tagsWOXGUIGenericOptions& recipe = *m_look->recipes[0];
    const CWOXRect E = recipe.borders;
    const CWOXSize size = control->GetSize();
    const int cx = size.cx, cy = size.cy, bpp = source.GetBitCount();
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    destination.FreeBits();
    // Copies one part of the source, tiled to w by h when both are positive and at its own size
    // otherwise. An empty part copies nothing and counts as success only if a target side is zero.
    const auto piece = [&](CWOX_DIB& out, RECT part, int w, int h, int mode) {
        if (part.right <= part.left || part.bottom <= part.top)
            return w == 0 || h == 0;
        return w > 0 && h > 0 ? out.CopyFrom(source, &part, w, h, mode, 1) : out.CopyFrom(source, &part);
    };
    switch (recipe.type) {
    case 1: { // vertical three-part
        // The caps keep their height and the single row below the top cap is tiled between them.
        // With cy = 200, top 10 and bottom 20, the middle is 170 rows from row 10 and the bottom
        // cap starts at row 180. Without room for a middle the build fails.
        const int middleH = cy - E.bottom - E.top;
        CWOX_DIB top, middle, bottom;
        if (middleH <= 0 || !destination.CreateBlank(rw, cy, bpp, 0))
            return false;
        if (piece(middle, RECT{r.left, r.top + E.top, r.right, r.top + E.top + 1}, rw, middleH, WOXDIB_IMG_TILEY))
            middle.PasteInto(destination, 0, E.top);
        if (E.top > 0 && piece(top, RECT{r.left, r.top, r.right, r.top + E.top}, 0, 0, 0))
            top.PasteInto(destination, 0, 0);
        if (E.bottom > 0 && piece(bottom, RECT{r.left, r.bottom - E.bottom, r.right, r.bottom}, 0, 0, 0))
            bottom.PasteInto(destination, 0, cy - E.bottom);
        return true;
    }
    case 3: { // horizontal three-part
        // The same scheme turned sideways: the side pieces keep their width and the one column
        // next to the left piece is tiled to middleW.
        const int middleW = cx - E.right - E.left;
        CWOX_DIB left, middle, right;
        if (middleW <= 0 || !destination.CreateBlank(cx, rh, bpp, 0))
            return false;
        if (piece(middle, RECT{r.left + E.left, r.top, r.left + E.left + 1, r.bottom}, middleW, rh, WOXDIB_IMG_TILEX))
            middle.PasteInto(destination, E.left, 0);
        if (E.left > 0 && piece(left, RECT{r.left, r.top, r.left + E.left, r.bottom}, 0, 0, 0))
            left.PasteInto(destination, 0, 0);
        if (E.right > 0 && piece(right, RECT{r.right - E.right, r.top, r.right, r.bottom}, 0, 0, 0))
            right.PasteInto(destination, cx - E.right, 0);
        return true;
    }
    case 2: { // vertical, a centre piece at the default position
        // The borders are read differently here: right is the height of the centre piece and left
        // its offset from the top of the region, as the centre copy below shows.
        const int cH = E.right, tH = E.top, bH = E.bottom;
        // The product is taken in 64 bits because height times value could overflow a 32-bit long.
        const long lo = fader->GetRangeMin(), hi = fader->GetRangeMax();
        // An empty range puts the centre piece where the minimum puts it: at the bottom.
        const int u = hi != lo ? int((int64_t(cy - cH) * (fader->GetDefaultPos() - lo)) / (hi - lo)) : 0;
        // G is the height of the upper fill. With cy = 200, cH = 20, both caps 10 and the default
        // halfway through the range, u is 90, G is 200 - 10 - 10 - 100 = 80 and lowerH is 80. The
        // centre piece takes rows 90 to 109 and the bottom cap starts at 190.
        const int G = cy - (cH + 1) / 2 - tH - (u + cH / 2);
        const int lowerH = cy - bH - cH - tH - G;
        if (!destination.CreateBlank(rw, cy, bpp, 0))
            return false;
        CWOX_DIB top, centre, bottom, upperFill, lowerFill;
        int uH = 0;
        if (G > 0 && piece(upperFill, RECT{r.left, r.top + E.top, r.right, r.top + E.top + 1}, rw, G, WOXDIB_IMG_TILEY)) {
            upperFill.PasteInto(destination, 0, tH);
            // Taken from the fill actually made. It stays 0 when there is none, and the pieces
            // below then move up against the top cap.
            uH = upperFill.GetAbsHeight();
        }
        if (lowerH > 0 &&
            piece(lowerFill, RECT{r.left, r.bottom - E.bottom - 1, r.right, r.bottom - E.bottom}, rw, lowerH,
                  WOXDIB_IMG_TILEY))
            lowerFill.PasteInto(destination, 0, tH + uH + cH);
        if (tH > 0 && piece(top, RECT{r.left, r.top, r.right, r.top + E.top}, 0, 0, 0))
            top.PasteInto(destination, 0, 0);
        if (cH > 0 && piece(centre, RECT{r.left, r.top + E.left, r.right, r.top + E.left + E.right}, 0, 0, 0))
            centre.PasteInto(destination, 0, tH + uH);
        if (bH > 0 && piece(bottom, RECT{r.left, r.bottom - E.bottom, r.right, r.bottom}, 0, 0, 0))
            bottom.PasteInto(destination, 0, tH + uH + cH + std::max(lowerH, 0));
        return true;
    }
    case 4:
    case 5: {
        const bool horizontal = (control->GetStyle() & WOXF_HORIZONTAL) != 0;
        // With this bit the size across the axis comes from the source region instead of the
        // control: a 40 by 12 region for a horizontal control of 300 by 30 gives 300 by 12.
        const bool own = (control->GetStyle() & WOXF_KEEP_CROSS_SIZE) != 0;
        const int w = (!horizontal && own) ? rw : cx;
        const int h = (horizontal && own) ? rh : cy;
        const WOXDIBBorders edges = E.ToRECT();
        const CWOXRect& in = recipe.sideModes;
        // The inner rectangle is passed on only if at least one of its four values is nonzero;
        // otherwise the call gets a null pointer.
        const bool inner = in.left || in.top || in.right || in.bottom;
        const RECT innerRect = in.ToRECT();
        return destination.CopyFromEx(source, &r, &edges, w, h, recipe.type == 5 ? 6 : recipe.defaultMode,
                                      inner ? &innerRect : nullptr, recipe.centreMode);
    }
    default:
        return false;
    }
}

// Returns 0 for a missing look or control, an index out of range or a rejected region. A null
// source and a failed build both return 1 and leave the bitmap in the slot unchanged, so 1 alone
// doesn't prove that a new picture was stored.
int CWOX_FaderGUIBase::LoadBitmap(int index, const CWOX_DIB* source, const RECT* sourceRect,
                                  CWOX_ControlBase* control) {
    if (!m_look || !control || index < 0 || index >= WOXF_BITMAP_COUNT)
        return 0;
    if (!source)
        return 1;
    RECT region = sourceRect ? *sourceRect : m_look->loadRects[index].ToRECT();
    RECT accepted{};
    if (!ValidateSourceRect(&accepted, source, &region))
        return 0;
    // Remembered before the picture is built, so a later call without a rectangle reuses this
    // region even if the build fails.
    m_look->loadRects[index] = CWOXRect{accepted.left, accepted.top, accepted.right, accepted.bottom};
    const DWORD style = control->GetStyle();
    // The track needs only the build bit, the marker is always copied plainly, and the other slots
    // need the proportional bit too, since only such a thumb changes its size.
    const bool build = index == WOXF_TRACK ? (style & WOXF_BUILD_BY_RECIPE) != 0
                       : index == WOXF_MARKER
                           ? false
                           : (style & WOXF_BUILD_BY_RECIPE) && (style & WOXF_PROPORTIONAL);
    BitmapPtr bitmap(new CWOX_DIB);
    const bool made = build ? BuildStretched(*bitmap, *source, accepted, control) : bitmap->CopyFrom(*source, &accepted);
    if (!made)
        return 1;
    SetBitmapSlot(index, bitmap);
    // The thumb's size follows its new picture, which for a built one is the assembled size, not
    // that of the source region.
    if (index == WOXF_THUMB && !bitmap->IsEmpty()) {
        m_look->thumbWidth = bitmap->GetHeader() ? bitmap->GetWidth() : -1;
        m_look->thumbHeight = bitmap->GetAbsHeight();
    }
    return 1;
}
