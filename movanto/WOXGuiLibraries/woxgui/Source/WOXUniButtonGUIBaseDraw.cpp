// The button painter's draw entries, its render into the control's surface (background, hooks,
// text, marker, icon, focus mark) and cutting state bitmaps from the skin.
#include "WOXUniButtonGUIBase.h"

#include "WOXUniButtonGUIBaseState.h"

#include "WOXBlitPaintInfo.h"
#include "WOXControlUtilities.h"
#include "WOXDIB.h"
#include "WOXMemoryRC.h"

#include <algorithm>
#include <utility>

namespace {

// An empty or negative size is skipped, so callers can pass computed lengths unchecked.
void Fill(HDC dc, int x, int y, int width, int height, COLORREF colour) {
    if (width <= 0 || height <= 0)
        return;
    // FillRect leaves out the right and bottom edge, so x 10 with width 5 paints the columns 10 to
    // 14.
    const RECT rect{x, y, x + width, y + height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A bitmap object without pixels counts as no image, the same as a null pointer.
bool HasImage(const WOXDIBPtr& bitmap) {
    return bitmap && !bitmap->IsEmpty();
}

// The blit record of the options block.
WOXBitmapPaintInfo PaintInfoOf(const tagsWOXGUIGenericOptions& options) {
    WOXBitmapPaintInfo info = MakeDefaultPaintInfo(options.centreMode);
    info.flags = options.flags;
    info.source = options.source.ToRECT();
    info.inner = options.centre.ToRECT();
    info.borders = options.borders.ToRECT();
    // A side mode of 0 means the default mode. With sides 4, 0, 4, 2 and a default of 1, the top
    // gets 1 and the others keep their own.
    auto side = [&](int32_t mode) { return mode == 0 ? int32_t(options.defaultMode) : mode; };
    info.left = side(options.sideModes.left);
    info.top = side(options.sideModes.top);
    info.right = side(options.sideModes.right);
    info.bottom = side(options.sideModes.bottom);
    // An operation of 0 stands for a plain copy.
    info.ROP = options.rasterOperation ? options.rasterOperation : SRCCOPY;
    info.transparency = options.colourKey;
    info.alpha = options.alpha;
    return info;
}

// A corner length: the side divided by the divisor; a divisor of 0 (or less) keeps the full side.
int Relative(int side, int divisor) {
    // Integer division: a side of 100 with divisor 6 gives 16.
    return divisor > 0 ? side / divisor : side;
}

} // namespace

// ---- the four looks -----------------------------------------------------------------------------

void CWOX_UniButtonGUIBase::Select(WOXDIBPtr bitmap, int fontSlot, int colourEntry) {
    // Has to come before Render: a different bitmap clears the valid bit here, and Render would
    // otherwise return with the old drawing.
    SetCurrentBitmap(std::move(bitmap));
    SelectCurrentFont(fontSlot);
    // A negative entry keeps the colour chosen by an earlier draw entry.
    if (m_state && colourEntry >= 0)
        m_state->textColour = colourEntry;
}

void CWOX_UniButtonGUIBase::DrawNormal(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!m_state)
        return;
    // Normally a slot from the first to the fifth. Any other value is replaced by WOXB_DIB_INVALID
    // and leaves the bitmap null; the look is still rendered, but without a background.
    const int32_t index = m_state->standardBitmapIndex;
    WOXDIBPtr bitmap;
    if (index >= WOXB_DIB_STANDARD && index <= WOXB_DIB_FIFTH)
        bitmap = GetStateBitmap(index);
    else
        m_state->standardBitmapIndex = WOXB_DIB_INVALID;
    Select(bitmap, 0, WOXB_COLOR_TEXT);
    Render(surface, control);
}

void CWOX_UniButtonGUIBase::DrawDisabled(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!m_state || !surface || !control)
        return;
    // Render makes these checks too, but the grey copy below needs the device context before
    // Render is reached.
    CDC* dc = surface->GetDC();
    if (!dc || !dc->GetSafeHdc())
        return;
    WOXDIBPtr candidate;
    if (m_state->bitmapIndices[2] != WOXB_DIB_INVALID)
        candidate = GetStateBitmap(m_state->bitmapIndices[2]);
    // For a checked button this index overrides the one above, even if its slot turns out to be
    // empty; the grey copy then steps in.
    if (control->HasFlag(WOXCTRL_FLG_CHECKED) && m_state->bitmapIndices[3] != WOXB_DIB_INVALID)
        candidate = GetStateBitmap(m_state->bitmapIndices[3]);
    if (!HasImage(candidate)) {
        // A grey copy of what the button shows otherwise, drawn straight into the surface.
        const WOXDIBPtr mouseOver = GetStateBitmap(WOXB_DIB_MOUSEOVER);
        // First choice is the mouse-over bitmap while the mouse is over the button, then the
        // bitmap shown last, then the standard one. This must run before Select, which replaces
        // the current bitmap.
        WOXDIBPtr grey = control->HasFlag(WOXCTRL_FLG_MOUSEOVER) && HasImage(mouseOver) ? mouseOver
                         : HasImage(m_state->currentBitmap) ? m_state->currentBitmap
                                                            : GetStateBitmap(WOXB_DIB_STANDARD);
        if (HasImage(grey))
            grey->DrawGrey(dc->GetSafeHdc(), 0, 0, -1.0f);
    }
    // Without an image in the candidate, Render skips DrawBackground, so its colour fill does not
    // wipe out the grey copy.
    Select(candidate, 2, WOXB_COLOR_DISABLED_TEXT);
    Render(surface, control);
}

void CWOX_UniButtonGUIBase::DrawHighlighted(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!m_state)
        return;
    // Without text the entry stays -1, and Select leaves the text colour alone.
    int colour = -1;
    if (control && control->HasFlag(WOXCTRL_FLG_HASTEXT))
        colour = control->HasFlag(WOXCTRL_FLG_PUSHED) && !control->HasFlag(WOXCTRL_FLG_CHECKED)
                     ? WOXB_COLOR_TEXT
                     : WOXB_COLOR_HIGHLIGHT_TEXT;
    Select(GetStateBitmap(WOXB_DIB_MOUSEOVER), 3, colour);
    Render(surface, control);
}

void CWOX_UniButtonGUIBase::DrawPushed(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!m_state)
        return;
    // Without a control the style is 0, which selects the pressed bitmap and the pushed text
    // colour; Render then returns without painting.
    const DWORD style = control ? control->GetStyle() : 0;
    WOXDIBPtr bitmap = GetStateBitmap(WOXB_DIB_PRESSED);
    // The replacement needs the status style, the mouse over the button and a set index together.
    // If any is missing, the pressed bitmap stays.
    if ((style & WOXB_STATUS) && control && control->HasFlag(WOXCTRL_FLG_MOUSEOVER) &&
        m_state->bitmapIndices[1] != WOXB_DIB_INVALID)
        bitmap = GetStateBitmap(m_state->bitmapIndices[1]);
    Select(bitmap, 1,
           (style & WOXB_HILITE_PRESSED_TXT) ? WOXB_COLOR_HILITE_PRESSED_TEXT : WOXB_COLOR_PUSHED_TEXT);
    Render(surface, control);
}

// ---- the render ---------------------------------------------------------------------------------

void CWOX_UniButtonGUIBase::Render(IWOXMemoryRC* surface, CWOX_ControlBase* control) {
    if (!m_state || !surface || !control)
        return;
    CDC* dc = surface->GetDC();
    // A valid drawing ends the call here, before any hook is fired. The surface is expected to
    // still hold the last result.
    if (!dc || !dc->GetSafeHdc() || IsValid())
        return;
    const CSize size = control->GetSize();
    const CWOX_Sender sender = MakeSender(control);
    // Without an image not even the background colour is filled, and the surface keeps what it
    // held.
    if (HasImage(m_state->currentBitmap))
        DrawBackground(dc, surface, control, size);
    // Fired whether or not there was a bitmap, so a listener can supply the whole background
    // itself.
    FireBackgroundDrawn(sender, dc);
    if (control->HasFlag(WOXCTRL_FLG_HASTEXT))
        RenderText(dc, surface, control, size);
    DrawMarker(dc);
    const RECT iconRect = m_state->iconRect.ToRECT();
    FireDrawIcon(sender, surface, m_state->icon, &iconRect);
    // Drawn last, so that the mark lies above text, marker and icon.
    if (!(control->GetStyle() & WOXB_NO_FOCUSFRAME) && control->HasFlag(WOXCTRL_FLG_FOCUS))
        DrawFocusMark(dc, size);
    // Set once every layer is done; the early returns above leave the bit as they found it.
    m_state->stateWord |= 1u;
}

void CWOX_UniButtonGUIBase::DrawBackground(CDC* dc, IWOXMemoryRC* surface, CWOX_ControlBase* control,
                                           const CSize& size) {
    HDC hdc = dc->GetSafeHdc();
    // Covers the whole control first, because the bitmap may not. With a control 40 high and a
    // horizontal bitmap of 24, rows 24 to 39 show this colour.
    Fill(hdc, 0, 0, size.cx, size.cy, GetColour(WOXB_COLOR_BACKGROUND).ToColorRef());
    const WOXGenericOptionsPtr options = m_state->genericOptions;
    // The options are required even for the plain Draw below: without them the colour fill is all
    // that appears.
    if (!options)
        return;
    const CWOX_DIB& bitmap = *m_state->currentBitmap;
    if (control->GetExtendedStyle() & WOXB_XFLG_GENERICDRAWING) {
        RECT target{0, 0, size.cx, size.cy};
        if (options->type == WOXB_GENERIC_HORIZONTAL) // the bitmap keeps its own height
            target.bottom = bitmap.GetAbsHeight();
        // Written into the options block itself, so whoever holds the same block sees the target
        // of the last generic drawing.
        options->lastRect = CWOXRect{target.left, target.top, target.right, target.bottom};
        bitmap.DrawOperationOnTarget(surface, target, PaintInfoOf(*options));
    } else {
        // Drawn at the origin in its own size, without fitting it to the control.
        bitmap.Draw(hdc, 0, 0);
    }
}

void CWOX_UniButtonGUIBase::DrawMarker(CDC* dc) {
    const CWOXRect m = m_state->markerRect;
    // An empty rectangle is how the marker is switched off, border included.
    if (m.Width() == 0 || m.Height() == 0)
        return;
    HDC hdc = dc->GetSafeHdc();
    const WOXDIBPtr marker = GetStateBitmap(WOXB_DIB_MARKER);
    // The bitmap is placed at the corner of the rectangle without being scaled to it; the plain
    // fill uses the full rectangle.
    if (HasImage(marker))
        marker->Draw(hdc, m.left, m.top);
    else
        Fill(hdc, m.left, m.top, m.Width(), m.Height(), GetColour(WOXB_COLOR_MARKER).ToColorRef());
    if (!(m_state->markerStyle & WOXB_MST_BORDER))
        return;
    const int l = m.left, t = m.top, r = m.right, b = m.bottom;
    const COLORREF dark = RGB(129, 130, 135), light = RGB(242, 242, 242);
    // The dark frame is one pixel smaller than the rectangle, leaving its last column and row to
    // the light lines. For 10, 5, 30, 17 the frame covers x 10 to 28 and y 5 to 15; the light
    // lines lie at x 29 and y 16.
    Fill(hdc, l, t, r - l - 1, 1, dark);
    Fill(hdc, r - 2, t, 1, b - t - 1, dark);
    Fill(hdc, l, b - 2, r - l - 1, 1, dark);
    Fill(hdc, l, t, 1, b - t - 1, dark);
    Fill(hdc, r - 1, t + 1, 1, b - t - 1, light);
    Fill(hdc, l + 1, b - 1, r - l - 1, 1, light);
}

void CWOX_UniButtonGUIBase::DrawFocusMark(CDC* dc, const CSize& size) {
    HDC hdc = dc->GetSafeHdc();
    const tagsWOXBBorderStyle& style = m_state->borderStyle;
    const int l = style.inset.left, t = style.inset.top;
    const int r = size.cx - style.inset.right, b = size.cy - style.inset.bottom;
    const int T = style.thickness;
    const COLORREF colour = GetColour(WOXB_COLOR_FOCUS).ToColorRef();
    // Insets that use up the whole control leave nothing to mark.
    if (r <= l || b <= t)
        return;
    // The parity of x + y decides on each pixel, on all four sides alike, so the dots agree at the
    // corners. From 0, 0 the top row gets x 1, 3, 5 and the left column y 1, 3, 5.
    if (style.styleFlags & WOXB_BST_DOTTED) {
        for (int x = l; x < r; ++x) {
            if ((x + t) % 2)
                SetPixelV(hdc, x, t, colour);
            if ((x + b - 1) % 2)
                SetPixelV(hdc, x, b - 1, colour);
        }
        for (int y = t; y < b; ++y) {
            if ((l + y) % 2)
                SetPixelV(hdc, l, y, colour);
            if ((r - 1 + y) % 2)
                SetPixelV(hdc, r - 1, y, colour);
        }
        return;
    }
    const int width = r - l, height = b - t;
    // Full sides are the starting value, so without a length bit the strokes run from corner to
    // corner.
    int D = width, E = height;
    if (style.styleFlags & WOXB_BST_ABSOLUTE) {
        D = style.cornerX;
        E = style.cornerY;
    } else if (style.styleFlags & WOXB_BST_RELATIVE) {
        D = Relative(width, style.cornerX);
        E = Relative(height, style.cornerY);
    }
    const bool complete = (style.styleFlags & WOXB_BST_COMPLETE) != 0;
    if (style.styleFlags & WOXB_BST_FILLSOLID) {
        // The bottom-left and top-right corners are left out of a complete mark, since the other
        // two already cover all four sides at full length.
        if (!complete) {
            Fill(hdc, l, b - T, D, T, colour);
            Fill(hdc, l, b - E, T, E, colour);
        }
        Fill(hdc, r - D, b - T, D, T, colour);
        Fill(hdc, r - T, b - E, T, E, colour);
        if (!complete) {
            Fill(hdc, r - D, t, D, T, colour);
            Fill(hdc, r - T, t, T, E, colour);
        }
        Fill(hdc, l, t, D, T, colour);
        Fill(hdc, l, t, T, E, colour);
    }
    if (style.styleFlags & WOXB_BST_PENLINES) {
        if (complete) { // the corners meet
            // Rounded up so that odd sides close too: a width of 101 gives 51 from either end.
            D = (width + 1) / 2;
            E = (height + 1) / 2;
        }
        HPEN pen = CreatePen(style.penStyle, T, style.penColour);
        HGDIOBJ previous = SelectObject(hdc, pen);
        // Half the pen width, rounded up, moves the lines inwards because GDI centres a wide
        // stroke on its path. A thickness of 2 gives 1, and 3 gives 2.
        const int f = (T + 1) / 2;
        // One L per corner, with the corner itself as the middle point, in the order bottom-left,
        // bottom-right, top-right, top-left.
        const POINT lines[4][3] = {{{l + f + D, b - f}, {l + f, b - f}, {l + f, b - f - E}},
                                   {{r - f - D, b - f}, {r - f, b - f}, {r - f, b - f - E}},
                                   {{r - f, t + f + E}, {r - f, t + f}, {r - f - D, t + f}},
                                   {{l + f + D, t + f}, {l + f, t + f}, {l + f, t + f + E}}};
        for (const auto& line : lines)
            Polyline(hdc, line, 3);
        // The old pen goes back first, because a pen must not be deleted while it is selected into
        // a device context.
        SelectObject(hdc, previous);
        DeleteObject(pen);
    }
}

// ---- state bitmaps from the skin ----------------------------------------------------------------

bool CWOX_UniButtonGUIBase::SetStateBitmapFromSkin(int index, const CWOX_DIB* skin, const RECT* source,
                                                   CWOX_ControlBase* control) {
    RECT rect{};
    if (!m_state || !control || index < 0 || index >= WOXB_COUNT_DIBS ||
        !ValidateSourceRect(&rect, skin, source))
        return false;
    // Kept for GetSourceRect, in coordinates of the skin bitmap.
    m_state->sourceRects[index] = CWOXRect{rect.left, rect.top, rect.right, rect.bottom};
    WOXDIBPtr bitmap(new CWOX_DIB());
    const DWORD style = control->GetStyle();
    const CSize size = control->GetSize();
    const int sourceHeight = rect.bottom - rect.top;
    if (style & WOXB_GENERIC_GRAPHICS) {
        const WOXGenericOptionsPtr options = m_state->genericOptions;
        if (!options)
            return false;
        const RECT borders = options->borders.ToRECT();
        if (options->type == WOXB_GENERIC_GENERATE) {
            const RECT inner = options->sideModes.ToRECT();
            // Four zeros mean that no inner rectangle is given, and null is passed in its place.
            const bool hasInner = inner.left || inner.top || inner.right || inner.bottom;
            const int height = (style & WOXB_BITMAP_SIZE) ? sourceHeight : size.cy;
            // Built at the present width of the control, so after a resize the bitmap keeps the
            // old width until it is cut again.
            bitmap->CopyFromEx(*skin, &rect, &borders, size.cx, height, options->defaultMode,
                               hasInner ? &inner : nullptr, options->centreMode);
        } else {
            const int height = (style & WOXB_MULTILINE) ? std::max<int>(size.cy, sourceHeight) : sourceHeight;
            bitmap->CopyFromEx(*skin, &rect, &borders, size.cx, height, WOXDIB_IMG_TILEX | WOXDIB_IMG_TILEY,
                               nullptr, 1);
        }
    } else if (!bitmap->CopyFrom(*skin, &rect)) {
        return false;
    }
    SetStateBitmap(index, bitmap);
    // A new standard bitmap also becomes the current one at once, without waiting for a draw entry
    // to select it.
    if (index == WOXB_DIB_STANDARD)
        SetCurrentBitmap(bitmap);
    ClearValid();
    return true;
}
