/*
 * Draws the controls of a surface into its device context and marks areas for repainting.
 * SCtrlPaint walks the tree: a root sets the global zoom and paints its background, containers
 * pass on to their children, and a leaf gets its picture, then frames and text, then its value
 * box. SCtrlRedraw and SCtrlInvalidate set the surface's two repaint flags, which decide whether
 * the next paint also covers the background. Controls are laid out in skin coordinates; calls made
 * straight to GDI convert them with ZX and ZY, which rely on the zoom the root has set.
 */
#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Both root kinds are included, so that SCtrlPaint goes on to the children once the root's
// background is done.
bool IsContainer(const SCtrl* c) {
    return (c->kind >= SCTRL_GROUP && c->kind <= SCTRL_SECTION_LAST) || c->kind == SCTRL_ROOT_EMBEDDED ||
           c->kind == SCTRL_ROOT;
}

// Levels and fader values pass through here on their way to pixels; one that is NaN or infinite is
// drawn at 0 instead of at an undefined position.
int Trunc(double v) {
    return std::isfinite(v) ? int(std::clamp(v, -2147483647.0, 2147483647.0)) : 0;
}

// Mode 3 is the one mode that scales; in the others skin coordinates are already pixels.
bool Zoomed(const SCtrlSurface* s) {
    return s && s->zoomMode == 3;
}

int ZX(const SCtrlSurface* s, double v) {
    // The factor is the global zoom, not the surface's own field, so the result depends on the
    // root having set it. At 1.5, x 101 becomes 151.
    return Zoomed(s) ? Trunc(v * NSMZoomX()) : Trunc(v);
}

int ZY(const SCtrlSurface* s, double v) {
    return Zoomed(s) ? Trunc(v * NSMZoomY()) : Trunc(v);
}

RECT ZoomedRect(const SCtrlSurface* s, int l, int t, int r, int b) {
    // The edges are converted, not the width. Two controls that meet at x 15 both get 11 at a zoom
    // of 0.75, so no gap or overlap appears between them.
    return RECT{ZX(s, l), ZY(s, t), ZX(s, r), ZY(s, b)};
}

// A null result is possible, and callers test for it before selecting. These pens belong to the
// program state and must not be deleted here.
HPEN Pen(int index) {
    if (index < 0 || index >= kNSMPenSlots)
        return nullptr;
    return NSMState().pens[index];
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    // FillRect leaves out the right and bottom edges, so a rectangle one unit high gives a line of
    // one pixel.
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The bitmap a slot shows: the control's own, else (with the part moved to where the control lies)
// the parent's, or the grandparent's following the parent's state.
NSMBitmap* SlotImage(SCtrl* c, int slot, RECT* part) {
    if (c->bitmaps[slot]) {
        *part = c->parts[slot];
        // A part whose right edge is not positive means that the whole bitmap is used. Other
        // places in this code read parts the same way.
        if (part->right <= 0)
            *part = RECT{0, 0, c->bitmaps[slot]->width, c->bitmaps[slot]->height};
        return c->bitmaps[slot];
    }
    // Looks two levels up. At the second level the parent's button state may choose another slot,
    // so the image follows the state of the panel the control sits on.
    SCtrl* p = c->parent;
    for (int level = 0; p && level < 2; ++level, p = p->parent) {
        int s = slot;
        if (level == 1 && c->parent && (c->parent->state & SCF_BKGBYSTATE) &&
            p->bitmaps[c->parent->buttonState])
            s = std::clamp(c->parent->buttonState, 0, 9);
        if (NSMBitmap* b = p->bitmaps[s]) {
            const RECT& own = p->parts[s];
            // The place in the image is the start of the ancestor's part plus the control's offset
            // from that ancestor. With a part starting at 50, the ancestor at 100 and the control
            // at 130, the piece begins at 80.
            const int ox = own.right > 0 ? own.left : 0, oy = own.right > 0 ? own.top : 0;
            const int dx = c->left - p->left, dy = c->top - p->top;
            *part = RECT{ox + dx, oy + dy, ox + dx + c->width, oy + dy + c->height};
            return b;
        }
    }
    return nullptr;
}

void DrawSlot(SCtrl* c, HDC dc, int slot, int x, int y) {
    if (!c->bitmaps[slot])
        return;
    NSMDrawBitmap(c->bitmaps[slot], dc, x, y, &c->parts[slot], 0);
}

// The fader's rectangle in the DC it is composed in: the memory DC at (0, 0), or the window.
struct FaderTarget {
    HDC dc;
    int x, y; // skin coordinates of the control's top-left in that DC
    // When set, the picture is not on screen yet and PaintVFader has to copy it to the window.
    bool memory;
};

FaderTarget TargetOf(SCtrlFader* f) {
    SCtrlSurface* s = f->surface;
    // Only vertical faders are composed in memory. PaintVFader and SCtrlDrawBackground both ask
    // here, so background and thumb end up in the same place.
    const bool memory =
        s->memoryDC && !(f->backgroundMode == 4 && s->directDrawing) && f->kind == SCTRL_VFADER;
    if (memory)
        return FaderTarget{s->memoryDC, 0, 0, true};
    return FaderTarget{s->dc, f->left, f->top, false};
}

void PaintButton(SCtrlButton* b, HDC dc) {
    SCtrlSurface* s = b->surface;
    if (s->drawBitmaps) {
        const bool lit = (b->state & SCF_HOVER) != 0;
        const int st = b->buttonState;
        int slot = -1;
        bool parentOn = false;
        // At rest the button shows slot 1. If it has no such picture and the style allows, the
        // matching piece of the parent is drawn in its place.
        if (st == 0 && !lit) {
            slot = 1;
            if ((b->style & SCS_PARENTIMAGE) && !b->bitmaps[1] && !s->directDrawing)
                SCtrlDrawParentPart(b, 0, false);
        } else if (st == 0) {
            // The parent's hover picture goes before the button's own.
            if (b->parent && b->parent->bitmaps[8])
                SCtrlDrawParentPart(b, 8, false);
            else
                slot = 8;
        } else if (st >= 1 && st <= 8 && b->bitmaps[st + 1]) {
            // State n uses slot n + 1, so the pressed look that ButtonMouse sets as state 2 shows
            // bitmaps[3].
            slot = st + 1;
        } else {
            // No picture of its own for this state: the parent's slot 1 stands in for a button at
            // 1 or one marked to use the parent's image, and the rest show their normal picture.
            parentOn = b->parentImage || st == 1;
            slot = parentOn ? -1 : 1;
            if (parentOn)
                SCtrlDrawParentPart(b, 1, false);
        }
        if (slot >= 0)
            DrawSlot(b, dc, slot, b->left, b->top);
    }
    // A colour of -1 means none. Any other is filled over the whole button and covers the bitmap
    // drawn above, while text is added later and stays visible.
    if (b->colours2[1] != -1)
        Fill(dc, ZoomedRect(s, b->left, b->top, b->right, b->bottom), COLORREF(b->colours2[1]));
    if ((b->mode & SCB_EDGE) && s->drawLines && b->buttonState)
        SCtrlDrawBevel(b, true);
}

void PaintVFader(SCtrlFader* f) {
    SCtrlSurface* s = f->surface;
    NSMProgramState& st = NSMState();
    FaderTarget t = TargetOf(f);
    if (s->drawBitmaps) {
        // zoomedFaderScale is a percentage: at 50 the small picture is used as long as the
        // vertical zoom is below 0.5.
        if (f->smallBitmap && st.zoomedFaderScale * 0.01 > NSMZoomY())
            NSMDrawBitmap(f->smallBitmap, t.dc, t.x, t.y, nullptr, 0);
        else if (f->backgroundMode == 4)
            SCtrlDrawBackground(f, nullptr);
        else
            NSMDrawBitmap(f->bitmaps[0], t.dc, t.x, t.y, &f->parts[0], 0);
        int slot = 1;
        // Away from its default or highlighted, the fader shows thumb 1, or 5 when its button
        // state is set. At the default it prefers 6 with the state set, then 2, and falls back to
        // 1.
        if ((f->style & SCS_HIGHLIGHTED) || SCtrlOffDefault(f)) {
            if (f->buttonState != 0 && f->bitmaps[5])
                slot = 5;
        } else if (f->buttonState != 0 && f->bitmaps[6]) {
            slot = 6;
        } else if (f->bitmaps[2]) {
            slot = 2;
        }
        // A disabled fader shows its track without a thumb.
        if (!(f->style & SCS_DISABLED))
            NSMDrawBitmap(f->bitmaps[slot], t.dc, t.x + f->geometry[kVThumbX], t.y + SCtrlThumbTop(f),
                          &f->parts[slot], 0);
        // A negative marker means there is none. The marker is placed by the same formula as the
        // thumb, so both line up at equal values.
        if (f->marker >= 0 && f->markerBitmap)
            NSMDrawBitmap(f->markerBitmap, t.dc, t.x + f->geometry[kVThumbX],
                          t.y + Trunc((f->height - f->geometry[kVThumbLength]) * (1 - f->marker)), nullptr,
                          0);
    }
    // The fader was put together in memory and reaches the window in a single copy, so background
    // and thumb do not flicker. The copy works in pixels, hence the zoomed size.
    if (t.memory) {
        const int w = ZX(s, f->width), h = ZY(s, f->height);
        // Keeps the largest fader size drawn so far, limited to 800 pixels each way.
        st.faderMaxWidth = std::min(800, std::max(st.faderMaxWidth, w));
        st.faderMaxHeight = std::min(800, std::max(st.faderMaxHeight, h));
        BitBlt(s->dc, ZX(s, f->left), ZY(s, f->top), w, h, s->memoryDC, 0, 0, SRCCOPY);
    }
}

void PaintHSlider(SCtrlFader* f, HDC dc) {
    SCtrlSurface* s = f->surface;
    const bool off = (f->style & SCS_HIGHLIGHTED) || SCtrlOffDefault(f);
    const RECT p2 = f->parts[2];
    const int thumb = f->geometry[kHThumbLength];
    // A slot 2 picture as wide as the slider is a level bar, not a thumb. It is cut off at the
    // value, so 300 pixels at 0.25 show the first 75, and nothing else is drawn here.
    if (f->bitmaps[2] && (p2.right - p2.left) == f->width && f->colours2[1] == -1) {
        SCtrlDrawBackground(f, nullptr);
        RECT bar = p2;
        bar.right = bar.left + Trunc((p2.right - p2.left) * f->value);
        NSMDrawBitmapPart(f->bitmaps[2], dc, f->left, f->top, &bar, 0);
        return;
    }
    bool drewBitmaps = false;
    if (s->drawBitmaps) {
        drewBitmaps = true;
        // At the default the slider may show a quieter background: its own slot 4, else the
        // parent's slot 1. Otherwise the usual background is used.
        if (!off && f->bitmaps[4])
            DrawSlot(f, dc, 4, f->left, f->top);
        else if (!off && f->parent && f->parent->bitmaps[1])
            SCtrlDrawParentPart(f, 1, false);
        else
            SCtrlDrawBackground(f, nullptr);
        const int slot = f->bitmaps[2] ? 2 : 1;
        // The thumb moves over the width less its own length, so at value 1 its right edge meets
        // that of the slider.
        if (f->bitmaps[slot])
            DrawSlot(f, dc, slot, f->left + Trunc((f->width - thumb) * f->value),
                     f->top + f->geometry[kHThumbY]);
    }
    const bool noThumb = !f->bitmaps[2] && !f->bitmaps[1];
    // Without a thumb picture the position would not be visible, so a line is drawn; a fill colour
    // asks for a bar up to that line as well.
    if ((noThumb || f->colours2[1] != -1) && s->drawLines) {
        const int x = f->left + 1 + Trunc((f->width - 2) * f->value);
        if (f->colours2[1] != -1) {
            RECT bar{f->left + f->bar[0], f->top + f->bar[1], f->left + f->bar[2], f->top + f->bar[3]};
            // A bar area without width stands for the inside of the slider, one unit in from each
            // edge.
            if (f->bar[2] - f->bar[0] <= 0)
                bar = RECT{f->left + 1, f->top + 1, f->right - 1, f->bottom - 1};
            int32_t colour = f->colours2[1];
            // Button states 0 to 3 choose colours 1 to 4, and a missing one leaves the first
            // colour in place. At the default, over bitmaps, colour 4 goes before both.
            if (f->buttonState >= 0 && f->buttonState <= 3 && f->colours2[1 + f->buttonState] != -1)
                colour = f->colours2[1 + f->buttonState];
            if (!off && drewBitmaps && f->colours2[4] != -1)
                colour = f->colours2[4];
            // At low values the line can lie left of where the bar begins. The maximum then gives
            // an empty rectangle, not a reversed one.
            Fill(dc, ZoomedRect(s, bar.left, bar.top, std::max<int>(bar.left, x), bar.bottom),
                 COLORREF(colour));
        }
        HPEN pen = Pen(off ? 11 : 12);
        HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
        MoveToEx(dc, ZX(s, x), ZY(s, f->top + 1), nullptr);
        LineTo(dc, ZX(s, x), ZY(s, f->bottom - 2));
        if (old)
            SelectObject(dc, old);
    }
}

void PaintKnob(SCtrlFader* f, HDC dc) {
    SCtrlSurface* s = f->surface;
    if (s->drawBitmaps)
        SCtrlDrawBackground(f, nullptr);
    if (!s->drawLines)
        return;
    const bool off = (f->style & SCS_HIGHLIGHTED) || SCtrlOffDefault(f);
    const int32_t colour = off ? f->colours2[1] : f->colours2[4];
    // A knob with its own colour gets a pen made for this paint, which must be deleted at the end;
    // the shared pens must not be.
    HPEN own = colour != -1 ? CreatePen(PS_SOLID, 2, COLORREF(colour)) : nullptr;
    HPEN pen = own ? own : Pen(off ? 11 : 12);
    const int cx = f->left + f->geometry[kKCentreX], cy = f->top + f->geometry[kKCentreY];
    // Draws a pointer from the inner radius to the tip at the angle SCtrlKnobTip uses. The
    // previous pen is selected again after each line, because a pen still selected in the context
    // cannot be deleted.
    auto line = [&](double value, HPEN with) {
        const POINT tip = SCtrlKnobTip(f, value);
        const double a = (4 - 5 * value) * M_PI / 3;
        const int inner = f->geometry[kKInner];
        const int sx = cx + Trunc(inner * std::cos(a)), sy = cy - Trunc(inner * std::sin(a));
        HGDIOBJ old = with ? SelectObject(dc, with) : nullptr;
        MoveToEx(dc, ZX(s, sx), ZY(s, sy), nullptr);
        LineTo(dc, ZX(s, tip.x), ZY(s, tip.y));
        if (old)
            SelectObject(dc, old);
    };
    line(f->value, pen);
    // The marker line is drawn second and lies on top of the value line where they meet.
    if (f->marker >= 0)
        line(f->marker, Pen(13));
    if (own)
        DeleteObject(own);
}

void PaintScrollBar(SCtrlScrollBar* b, HDC dc) {
    SCtrlSurface* s = b->surface;
    const int v = s->visibleStrips, first = s->firstStrip, total = s->totalStrips;
    if (total > v && total > 0) {
        // These edges are also what ScrollMouse tests clicks against. With a width of 211, 40
        // strips, 10 visible and the first at 20, the thumb runs from 106 to 156.
        b->thumbStart = first * (b->width - 11) / total + 6;
        b->thumbEnd = (b->width - 11) * v / total + b->thumbStart;
    } else {
        // Everything fits, so there is no thumb; equal edges mean the same to the code below and
        // to the mouse code, where no x can lie between them.
        b->thumbStart = b->thumbEnd = 0;
    }
    if (s->drawBitmaps && b->bitmaps[0]) {
        NSMDrawBitmapStretched(b->bitmaps[0], dc, b->left, b->top, b->left, b->right, 0,
                               b->bitmaps[0]->width);
        if (b->bitmaps[1]) {
            // Without a thumb range the thumb picture is stretched over the whole bar, which shows
            // that nothing is hidden.
            if (b->thumbEnd > b->thumbStart)
                NSMDrawBitmapStretched(b->bitmaps[1], dc, b->left + b->thumbStart, b->top,
                                       b->left + b->thumbStart, b->left + b->thumbEnd, 0,
                                       b->bitmaps[1]->width);
            else
                NSMDrawBitmapStretched(b->bitmaps[1], dc, b->left, b->top, b->left, b->right, 0,
                                       b->bitmaps[1]->width);
        }
        return;
    }
    if (b->thumbEnd <= b->thumbStart)
        return;
    const RECT thumb =
        ZoomedRect(s, b->left + b->thumbStart, b->top + 1, b->left + b->thumbEnd, b->bottom - 1);
    // At a vertical zoom of 0.4 or less the thumb gets a separate colour.
    Fill(dc, thumb, COLORREF(NSMZoomY() <= 0.4 ? b->smallThumbColour : b->thumbColour));
    if (!(b->frameFlags & 1)) {
        HGDIOBJ old = Pen(3) ? SelectObject(dc, Pen(3)) : nullptr;
        // Left and top edges use one pen, bottom and right the other, which makes the thumb look
        // raised.
        POINT light[3] = {
            {thumb.left, thumb.bottom - 1}, {thumb.left, thumb.top}, {thumb.right - 1, thumb.top}};
        Polyline(dc, light, 3);
        if (Pen(1))
            SelectObject(dc, Pen(1));
        POINT dark[3] = {{thumb.left, thumb.bottom - 1},
                         {thumb.right - 1, thumb.bottom - 1},
                         {thumb.right - 1, thumb.top}};
        Polyline(dc, dark, 3);
        if (old)
            SelectObject(dc, old);
    }
}

void PaintPoints(SCtrlPoints* p, HDC dc) {
    SCtrlSurface* s = p->surface;
    DrawSlot(p, dc, 0, p->left, p->top);
    if (!s->drawLines)
        return;
    SCtrlDrawText(p, nullptr);
    RECT area{p->left + p->area[0], p->top + p->area[1], p->left + p->area[2], p->top + p->area[3]};
    // An area without width means the whole control less a border of one unit.
    if (area.right - area.left <= 0)
        area = RECT{p->left + 1, p->top + 1, p->right - 1, p->bottom - 1};
    const COLORREF colour = COLORREF(p->colours2[1] != -1 ? p->colours2[1] : p->pointColours[0]);
    for (int i = 0; i < 2; ++i) {
        const double x = p->points[i][0], y = p->points[i][1];
        // Written as a negated test so that a NaN coordinate is skipped too, since its comparisons
        // are all false.
        if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1))
            continue;
        const int px = area.left + Trunc(x * (area.right - area.left));
        // y counts upwards from the bottom of the area: 0 lies on the bottom edge and 1 on the top
        // edge.
        const int py = area.bottom - Trunc(y * (area.bottom - area.top));
        // A flat and an upright bar, each 3 by 1 skin units, cross at the point and form a small
        // plus sign.
        Fill(dc, ZoomedRect(s, px - 1, py, px + 2, py + 1), colour);
        Fill(dc, ZoomedRect(s, px, py - 1, px + 1, py + 2), colour);
    }
}

void PaintRootBackground(SCtrlSurface* s, HDC dc) {
    // When only controls have changed, the background is left as it is; painting it would cover
    // everything and force all controls to be drawn again. With neither flag set, for instance
    // when the window was uncovered, it is painted.
    if (!s->drawBitmaps || !(s->backgroundNeedsRepaint || !s->controlsNeedRepaint))
        return;
    s->backgroundNeedsRepaint = 0;
    s->controlsNeedRepaint = 0;
    if (s->backgroundMode == 0) {
        DrawSlot(s, dc, 0, 0, 0);
    } else if (s->backgroundMode == 1) {
        NSMBitmap* b = s->bitmaps[0];
        if (!b)
            return;
        const RECT& part = s->parts[0];
        // Height of one row of tiles: that of the part, else of the bitmap, else 95.
        const int th = part.right > 0 ? part.bottom - part.top : b->height > 0 ? b->height : 95;
        RECT client{};
        if (s->window)
            GetClientRect(s->window, &client);
        else
            client = RECT{0, 0, ZX(s, s->right), ZY(s, s->bottom)};
        NSMProgramState& st = NSMState();
        const double zx = st.zoomX, zy = st.zoomY;
        // The client area is measured in pixels, so tiling runs at zoom 1. The old zoom must be
        // put back afterwards, or the controls painted next would be unscaled.
        NSMSetZoom(1.0, 1.0);
        // The test on th prevents an endless loop with a part that has no height.
        for (int y = 0; y < client.bottom && th > 0; y += th)
            NSMTileBitmap(b, dc, 0, client.right, y, part.right > 0 ? &part : nullptr);
        NSMSetZoom(zx, zy);
    } else if (NSMServices().drawPanelBackground) {
        NSMServices().drawPanelBackground(s, dc);
    } else {
        DrawSlot(s, dc, 0, 0, 0);
    }
}

// Frames and texts after a control's own drawing.
void PaintDecorations(SCtrl* c) {
    SCtrlSurface* s = c->surface;
    // With line drawing off, frames and bevels are left out and just the text is drawn.
    if (!s->drawLines) {
        SCtrlDrawText(c, nullptr);
        return;
    }
    // A control with a frame colour of its own gets that frame first; the state frames below are
    // drawn over it.
    if (c->colours2[5] != -1)
        SCtrlDrawFrame(c, -1, nullptr);
    const SCtrlButton* b = SCtrlAsButton(c);
    // One of these frames at most is chosen, in this order: marked, click-focus mode, selection. A
    // marked control therefore shows no selection frame.
    if ((c->state & SCF_MARKED) || (b && b->buttonState > 10)) {
        SCtrlDrawFrame(c, c->id == 285 ? 16 : 5, nullptr);
    } else if (s->interaction & SCI_CLICKFOCUS) {
        SCtrlDrawFrame(c, s->focused == c ? 5 : 0, nullptr);
    } else if ((s->interaction & SCI_SELFRAMES) && c->id == 200) {
        const SCtrlFader* f = SCtrlAsFader(c);
        const bool inverted =
            (c->linkOptions & SCL_INVERTED) && !(f && (f->faderFlags & SCFF_NOINVERTTOGGLE));
        // A single selected control gets no frame; frames appear from two on. The focused one uses
        // pen 9 or 10 and the others 8 or 7, the first of each pair for inverted links.
        if ((c->style & SCS_SELECTED) && s->selectedCount > 1)
            SCtrlDrawFrame(c, s->focused == c ? (inverted ? 9 : 10) : (inverted ? 8 : 7), nullptr);
        else if (!(c->style & SCS_SELECTED) && SCtrlLinkGroupNumber(c->linkGroup) > 0) {
            // A control that is not selected but belongs to a link group shows the group's number
            // in its corner.
            char text[16];
            std::snprintf(text, sizeof text, "%d", SCtrlLinkGroupNumber(c->linkGroup));
            HDC dc = s->dc;
            HGDIOBJ old = NSMFont(s->fontSlots[1]) ? SelectObject(dc, NSMFont(s->fontSlots[1])) : nullptr;
            SetTextColor(dc, 0x00FFFFFF);
            SetBkMode(dc, TRANSPARENT);
            RECT r = ZoomedRect(s, c->left + 2, c->top + 2, c->right, c->bottom);
            DrawTextA(dc, text, -1, &r, DT_SINGLELINE);
            if (old)
                SelectObject(dc, old);
        }
    }
    // While a group is being assigned, its members are outlined in addition to any frame above.
    if (s->assignGroup && c->linkGroup == s->assignGroup)
        SCtrlDrawFrame(c, 5, nullptr);
    if (c->style & SCS_BEVEL)
        SCtrlDrawBevel(c, false);
    else if (c->style & SCS_FRAME)
        SCtrlDrawFrame(c, 0, nullptr);
    // Text comes last so that no frame or bevel covers it.
    SCtrlDrawText(c, nullptr);
}

void PaintValueBox(SCtrlFader* f) {
    SCtrlSurface* s = f->surface;
    // The text is brought up to date even when the box is then not drawn, so valueText matches the
    // value in either case.
    SCtrlFormatValue(f);
    // At a vertical zoom of 0.6 or less the digits would be too small, and a box that starts above
    // the skin's top edge is left out as well.
    if (NSMZoomY() <= 0.6 || f->box[1] + f->top < 0)
        return;
    RECT box{f->left + f->box[0], f->top + f->box[1], f->left + f->box[0] + f->box[2],
             f->top + f->box[1] + f->box[3]};
    // The background under the box is restored first; otherwise new digits would be written over
    // the old ones.
    if (!(f->faderFlags & SCFF_NOBOXBKG))
        SCtrlDrawBackground(f, &box);
    if (s->interaction & SCI_CLICKFOCUS)
        SCtrlDrawFrame(f, 5, &box);
    HDC dc = s->dc;
    const int slot = (f->style & SCS_SMALLFONT)  ? s->fontSlots[1]
                     : (f->style & SCS_BOLDFONT) ? s->fontSlots[2]
                                                 : s->fontSlots[0];
    HGDIOBJ old = NSMFont(slot) ? SelectObject(dc, NSMFont(slot)) : nullptr;
    int32_t colour;
    // The first condition that holds decides: disabled, then snapshot, then highlighted or away
    // from the default. A colour of -1 gives way to the surface's default below.
    if (f->style & SCS_DISABLED)
        colour = s->inactiveTextColour;
    else if (f->state & SCF_SNAPSHOT)
        colour = int32_t(NSMState().activeSnapshotText);
    else if ((f->style & SCS_HIGHLIGHTED) || SCtrlOffDefault(f))
        colour = f->textColours[0];
    else
        colour = f->textColours[1];
    if (colour == -1)
        colour = s->defaultTextColour;
    SetTextColor(dc, COLORREF(colour));
    SetBkMode(dc, TRANSPARENT);
    // Zoomed, the text starts at the box's top left corner; unzoomed, it is centred in the box.
    if (Zoomed(s)) {
        TextOutA(dc, ZX(s, box.left), ZY(s, box.top), f->valueText, int(std::strlen(f->valueText)));
    } else {
        DrawTextA(dc, f->valueText, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (old)
        SelectObject(dc, old);
}

bool ClipSkips(SCtrl* c, HDC dc) {
    SCtrlSurface* s = c->surface;
    const RECT r = ZoomedRect(s, c->left, c->top, c->right, c->bottom);
    // A control outside the clip area is usually skipped. The cases below are those that may still
    // have something to show.
    if (RectVisible(dc, &r))
        return false;
    switch (c->kind) {
    case SCTRL_VFADER:
    case SCTRL_HSLIDER:
    case SCTRL_KNOB: {
        const auto* f = static_cast<SCtrlFader*>(c);
        // The value box can lie outside the fader's rectangle, so the fader is drawn if either of
        // the two is visible.
        if (!(f->faderFlags & SCFF_VALUEBOX))
            return true;
        const RECT box = ZoomedRect(s, f->left + f->box[0], f->top + f->box[1],
                                    f->left + f->box[0] + f->box[2], f->top + f->box[1] + f->box[3]);
        return !RectVisible(dc, &box);
    }
    case SCTRL_STATIC:
    case SCTRL_CUSTOM:
    case SCTRL_WINDOW:
        // A separator one unit high can shrink to nothing when zoomed: at 0.5, edges 10 and 11
        // both become 5. It is still drawn as a line, so an empty rectangle must not hide it.
        return !(c->height <= 1 && (c->style & SCS_FRAME));
    default:
        return !IsContainer(c);
    }
}

} // namespace

int SCtrlThumbTop(const SCtrlFader* f) {
    // The top of the travel is value 1. With a height of 120, a thumb of 20 and a value of 0.25,
    // the thumb starts 75 below the fader's top.
    return Trunc((f->height - f->geometry[kVThumbLength]) * (1 - f->value));
}

int SCtrlLinkGroupNumber(int32_t g) {
    // Groups are numbered in blocks of a thousand from 70000, and each block starts again at 1:
    // 70000 and 71000 both give 1, and 70004 gives 5. Smaller ids give 0, which the painter takes
    // as nothing to show.
    if (g < 70000)
        return 0;
    for (int k = 0; k < 6; ++k)
        if (g < 71000 + 1000 * k)
            return g - (69999 + 1000 * k);
    return g - 75999;
}

void SCtrlInvalidate(SCtrl* c) {
    if (!c || !c->surface)
        return;
    SCtrlSurface* s = c->surface;
    if (c->kind == SCTRL_ROOT || c->kind == SCTRL_ROOT_EMBEDDED) {
        // Clearing the controls flag and setting the other makes PaintRootBackground run on the
        // next paint.
        s->controlsNeedRepaint = 0;
        s->backgroundNeedsRepaint = 1;
        if (s->window)
            InvalidateRect(s->window, nullptr, FALSE);
        return;
    }
    // The background flag is set before the visibility test, so a control that has just been
    // hidden still has the background painted over it.
    if (c->style & SCS_REPAINTBKG)
        s->backgroundNeedsRepaint = 1;
    if (!s->window || !(c->state & SCF_VISIBLE))
        return;
    RECT r = ZoomedRect(s, c->left, c->top, c->right, c->bottom);
    InvalidateRect(s->window, &r, FALSE);
    if (SCtrlFader* f = SCtrlAsFader(c))
        if (f->faderFlags & SCFF_VALUEBOX) {
            // The value box may lie outside the control, so it needs an area of its own.
            RECT box = ZoomedRect(s, f->left + f->box[0], f->top + f->box[1], f->left + f->box[0] + f->box[2],
                                  f->top + f->box[1] + f->box[3]);
            InvalidateRect(s->window, &box, FALSE);
        }
}

void SCtrlRedraw(SCtrl* c) {
    if (!c || !c->surface)
        return;
    // Exactly one of the flags is set here. For a root, SCtrlInvalidate then clears the controls
    // flag again, so a root redraw includes its background.
    if (c->style & SCS_REPAINTBKG)
        c->surface->backgroundNeedsRepaint = 1;
    else
        c->surface->controlsNeedRepaint = 1;
    SCtrlInvalidate(c);
}

void SCtrlPaint(SCtrl* c) {
    if (!c || !c->surface || !(c->state & SCF_VISIBLE) || !NSMState().layoutReady)
        return;
    SCtrlSurface* s = c->surface;
    HDC dc = s->dc;
    if (!dc)
        return;
    // Resets an origin that something else may have left in the context, as all positions here
    // count from the window's corner.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    if (c->kind == SCTRL_ROOT || c->kind == SCTRL_ROOT_EMBEDDED) {
        // The zoom is global, so it has to be set before anything below the root is measured or
        // drawn.
        if (Zoomed(s))
            NSMSetZoom(s->zoomX, s->zoomY);
        else
            NSMSetZoom(1.0, 1.0);
        PaintRootBackground(s, dc);
    }
    if (IsContainer(c)) {
        auto* k = static_cast<SCtrlContainer*>(c);
        // Children are painted in list order, so a later one covers an earlier one where they
        // overlap.
        for (TListNode* n = ListFirst(k->children); n; n = ListNext(n))
            SCtrlPaint(reinterpret_cast<SCtrl*>(n));
        if (c->kind == 103 || c->kind == 104) {
            const NSMEngineServices& services = NSMServices();
            TListHeader* tracks = services.mixerTracks ? services.mixerTracks() : nullptr;
            for (TListNode* n = tracks ? ListFirst(tracks) : nullptr; n; n = ListNext(n)) {
                SCtrl* strip = nullptr;
                int32_t counter = 0;
                NSMStripIterGet(n, &strip, &counter);
                // The strip may be null here; SCtrlPaint returns at once in that case.
                SCtrlPaint(strip);
            }
        }
        return;
    }
    if (ClipSkips(c, dc))
        return;
    switch (c->kind) {
    case SCTRL_BUTTON:
        PaintButton(static_cast<SCtrlButton*>(c), dc);
        break;
    case SCTRL_VFADER:
        // A vertical fader without bitmaps is drawn only where there is a memory context.
        if (s->drawBitmaps || s->memoryDC)
            PaintVFader(static_cast<SCtrlFader*>(c));
        break;
    case SCTRL_HSLIDER:
        PaintHSlider(static_cast<SCtrlFader*>(c), dc);
        break;
    case SCTRL_KNOB:
        PaintKnob(static_cast<SCtrlFader*>(c), dc);
        break;
    case SCTRL_SCROLLBAR:
        PaintScrollBar(static_cast<SCtrlScrollBar*>(c), dc);
        break;
    case SCTRL_METER: {
        auto* m = static_cast<SCtrlMeter*>(c);
        // The level source and the meter's own bar are independent, so a meter can have either,
        // both or neither.
        if (!(m->meterFlags & SCM_NOSOURCE) && NSMServices().drawLevelSource)
            NSMServices().drawLevelSource(m, s->owner, dc);
        if (m->meterFlags & SCM_OWNBAR)
            SCtrlDrawMeter(m, dc, false, (s->interaction & SCI_GREYED) != 0);
        break;
    }
    case SCTRL_POINTS:
        PaintPoints(static_cast<SCtrlPoints*>(c), dc);
        break;
    case SCTRL_CUSTOM:
        // A custom control without a drawing function falls through and is shown like a plain one,
        // by its own bitmap or the parent's.
        if (static_cast<SCtrlCustom*>(c)->draw) {
            static_cast<SCtrlCustom*>(c)->draw(c, dc);
            break;
        }
        [[fallthrough]];
    default:
        if (c->bitmaps[0])
            DrawSlot(c, dc, 0, c->left, c->top);
        else if ((c->style & SCS_PARENTIMAGE) && !s->directDrawing)
            SCtrlDrawParentPart(c, 0, false);
        break;
    }
    PaintDecorations(c);
    // The box goes on top of everything else, including frames and the control's text.
    if (SCtrlFader* f = SCtrlAsFader(c))
        if (f->faderFlags & SCFF_VALUEBOX)
            PaintValueBox(f);
}

int SCtrlDrawParentPart(SCtrl* c, int slot, bool toMemory) {
    // The result says whether an ancestor had an image, not whether anything was drawn.
    // SCtrlDrawBackground uses a 0 to fall back on the control's own picture.
    if (!c || !c->parent || slot < 0 || slot > 9 || !c->surface)
        return 0;
    SCtrl* p = c->parent;
    // The wanted piece in the parent's coordinates. Each level climbed further up adds the
    // position of the level just left.
    RECT src{c->relX, c->relY, c->relX + c->width, c->relY + c->height};
    NSMBitmap* b = nullptr;
    RECT part{};
    if (p->bitmaps[slot]) {
        b = p->bitmaps[slot];
        part = p->parts[slot];
    } else if (SCtrl* g = p->parent) {
        int s = slot;
        // For the normal picture a parent may be shown by its state, and the grandparent's slot
        // for that state is then used. The range is tested before the state is used as an index.
        if (slot == 0 && (p->state & SCF_BKGBYSTATE) && p->buttonState >= 0 && p->buttonState <= 9 &&
            g->bitmaps[p->buttonState])
            s = p->buttonState;
        if (g->bitmaps[s]) {
            b = g->bitmaps[s];
            part = g->parts[s];
            // With the control at 20 in its parent and the parent at 100, the piece starts at 120
            // in the grandparent's picture; a part that begins at 10 makes it 130.
            OffsetRect(&src, p->relX, p->relY);
        } else if (g->kind == 102 && g->parent && g->parent->bitmaps[s]) {
            b = g->parent->bitmaps[s];
            part = g->parent->parts[s];
            OffsetRect(&src, p->relX + g->relX, p->relY + g->relY);
        }
    }
    if (!b)
        return 0;
    if (part.right > 0)
        OffsetRect(&src, part.left, part.top);
    if (src.top < 0 || src.top >= src.bottom)
        return 1;
    HDC dc = toMemory && c->surface->memoryDC ? c->surface->memoryDC : c->surface->dc;
    // The memory picture holds just this one control, so it starts at 0, 0 instead of at the
    // control's place in the window.
    const int x = toMemory ? 0 : c->left, y = toMemory ? 0 : c->top;
    NSMDrawBitmapPart(b, dc, x, y, &src, 0);
    return 1;
}

void SCtrlDrawBackground(SCtrl* c, const RECT* box) {
    SCtrlFader* f = SCtrlAsFader(c);
    if (!f || !f->surface)
        return;
    SCtrlSurface* s = f->surface;
    const RECT area = box ? *box : RECT{f->left, f->top, f->right, f->bottom};
    // The control and its value box keep separate copies of what lies beneath them. Being a
    // reference, copy writes the new bitmap straight into the right field.
    NSMBitmap*& copy = box ? f->boxBackground : f->bitmaps[9];
    const int mode = f->backgroundMode;
    // These modes need no copy, as the control's own bitmap is the background. There is nothing to
    // restore for the value box.
    if (mode == 0 || mode == 5) {
        if (box)
            return;
        if (f->kind == SCTRL_VFADER)
            DrawSlot(f, s->dc, 0, f->left, f->top);
        else if (f->bitmaps[1])
            DrawSlot(f, s->dc, 1, f->left, f->top);
        return;
    }
    if (mode == 4) {
        FaderTarget t = TargetOf(f);
        // The piece of the parent is taken anew on each paint. Only the control itself, not its
        // box, falls back on its own slot 0 when no ancestor has a picture.
        if (!SCtrlDrawParentPart(f, 0, t.memory) && !box)
            DrawSlot(f, t.dc, 0, t.x, t.y);
        return;
    }
    // An existing copy is good until the control has moved; after that it would show the
    // background of the old place.
    if (copy && !(f->state & SCF_MOVED) && !s->directDrawing) {
        NSMDrawBitmap(copy, s->dc, area.left, area.top, nullptr, 0);
        return;
    }
    // A new copy of what lies under the control.
    if (mode == 1) {
        // The control's picture has to be in the context before the grab, because the copy is
        // taken from what is drawn there.
        if (!box && f->bitmaps[1])
            DrawSlot(f, s->dc, 1, f->left, f->top);
        RECT zoomed = area;
        copy = NSMGrabArea(&s->cache, s->dc, &zoomed, copy);
    } else if (mode == 2 && s->bitmaps[0]) {
        copy = NSMComposeOffscreen(&s->cache, s->dc, &area, copy, s->bitmaps[0], nullptr);
        NSMDrawBitmap(copy, s->dc, area.left, area.top, nullptr, 0);
    } else if (mode == 3) {
        SCtrlDrawParentPart(f, 0, false);
    }
    // A fader with a value box comes here twice, first for itself and then for the box. The flag
    // must last until the second call, or the box would keep its outdated copy.
    if (!(f->faderFlags & SCFF_VALUEBOX) || box)
        f->state &= ~SCF_MOVED;
}

void SCtrlDrawBevel(SCtrl* c, bool sunken) {
    if (!c || !c->surface || !c->surface->dc)
        return;
    SCtrlSurface* s = c->surface;
    HDC dc = s->dc;
    // Swapping the pens is all that separates sunken from raised: the first draws the left and top
    // edges, the second the bottom and right.
    HPEN first = Pen(sunken ? 1 : 3), second = Pen(sunken ? 3 : 1);
    HGDIOBJ old = first ? SelectObject(dc, first) : nullptr;
    POINT a[3] = {{ZX(s, c->left + 1), ZY(s, c->bottom - 1)},
                  {ZX(s, c->left + 1), ZY(s, c->top + 1)},
                  {ZX(s, c->right - 1), ZY(s, c->top + 1)}};
    Polyline(dc, a, 3);
    if (second)
        SelectObject(dc, second);
    POINT b[3] = {{ZX(s, c->left + 1), ZY(s, c->bottom - 1)},
                  {ZX(s, c->right - 1), ZY(s, c->bottom - 1)},
                  {ZX(s, c->right - 1), ZY(s, c->top + 2)}};
    Polyline(dc, b, 3);
    if (old)
        SelectObject(dc, old);
}

void SCtrlDrawFrame(SCtrl* c, int pen, const RECT* box) {
    if (!c || !c->surface || !c->surface->dc)
        return;
    SCtrlSurface* s = c->surface;
    HDC dc = s->dc;
    const RECT r0 = box ? *box : RECT{c->left, c->top, c->right, c->bottom};
    RECT r = ZoomedRect(s, r0.left, r0.top, r0.right, r0.bottom);
    const bool greyed = (s->interaction & SCI_GREYED) && !(s->interaction & SCI_CLICKFOCUS);
    if (greyed && pen != 5 && pen != 16 && pen != -1) {
        if (box)
            return;
        // While the surface is greyed, most frames turn into a filled corner. Its size is the
        // selection level, limited to the rectangle's width and height.
        const int n =
            std::min({NSMState().selectionPaintLevel, int(r.right - r.left), int(r.bottom - r.top)});
        HGDIOBJ old = Pen(9) ? SelectObject(dc, Pen(9)) : nullptr;
        for (int k = 1; k <= n; ++k) {
            // Each pass outlines a triangle one pixel larger than the last, and together they fill
            // the corner.
            POINT t[4] = {{r.left, r.top}, {r.left + k, r.top}, {r.left, r.top + k}, {r.left, r.top}};
            Polyline(dc, t, 4);
        }
        if (old)
            SelectObject(dc, old);
        return;
    }
    const COLORREF frame = COLORREF(c->colours2[5]);
    // At this height an outline would fold in on itself, so one horizontal line is drawn instead.
    if (r.bottom - r.top <= 1) {
        if (pen == -1) {
            Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, frame);
        } else {
            HGDIOBJ old = Pen(pen) ? SelectObject(dc, Pen(pen)) : nullptr;
            MoveToEx(dc, r.left, r.top, nullptr);
            LineTo(dc, r.right, r.top);
            if (old)
                SelectObject(dc, old);
        }
        return;
    }
    // Pen -1 stands for the control's own colour, for which there is no shared pen; four fills of
    // one pixel make the frame.
    if (pen == -1) {
        Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, frame);
        Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, frame);
        Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, frame);
        Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, frame);
        return;
    }
    HGDIOBJ old = Pen(pen) ? SelectObject(dc, Pen(pen)) : nullptr;
    // Right and bottom are reduced by one because the rectangle's edges lie just outside it. The
    // fifth point closes the outline.
    POINT outline[5] = {{r.left, r.top},
                        {r.right - 1, r.top},
                        {r.right - 1, r.bottom - 1},
                        {r.left, r.bottom - 1},
                        {r.left, r.top}};
    Polyline(dc, outline, 5);
    if (old)
        SelectObject(dc, old);
}

void SCtrlSetTextColour(HDC dc, SCtrl* c) {
    if (!dc || !c || !c->surface)
        return;
    SCtrlSurface* s = c->surface;
    int32_t colour;
    // Disabled goes before snapshot, and both go before the control's own colour. A colour of -1
    // means the surface's default.
    if (c->style & SCS_DISABLED)
        colour = s->inactiveTextColour;
    else if (c->state & SCF_SNAPSHOT)
        colour = int32_t(NSMState().activeSnapshotText);
    else
        colour = c->colours[2] != -1 ? c->colours[2] : s->defaultTextColour;
    SetTextColor(dc, COLORREF(colour));
}

void SCtrlDrawText(SCtrl* c, const RECT* given) {
    if (!c || !c->surface || !c->text[0] || !c->surface->dc)
        return;
    SCtrlSurface* s = c->surface;
    HDC dc = s->dc;
    int slot = s->fontSlots[0];
    // With several font styles set, the first in this order wins: small, bold, display, large.
    if (c->style & SCS_SMALLFONT)
        slot = s->fontSlots[1];
    else if (c->style & SCS_BOLDFONT)
        slot = s->fontSlots[2];
    else if (c->style & SCS_DISPLAYFONT)
        slot = s->fontSlots[4];
    else if (c->style & SCS_LARGEFONT)
        slot = s->fontSlots[5];
    HGDIOBJ old = NSMFont(slot) ? SelectObject(dc, NSMFont(slot)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const RECT own{c->left, c->top, c->right, c->bottom};
    const RECT base = given ? *given : own;
    RECT r = ZoomedRect(s, base.left, base.top, base.right, base.bottom);
    // Without clipping, a text longer than its control runs on past the edge instead of being cut.
    UINT format = DT_SINGLELINE | DT_NOCLIP;
    if (c->style & SCS_RIGHT) {
        format |= DT_RIGHT | DT_VCENTER;
    } else if (c->style & SCS_CENTRED) {
        format |= DT_CENTER | DT_VCENTER;
        // Unzoomed, the text offset moves the left and top edges, so it shifts the centre by half
        // its size; a rectangle passed in is not used here.
        if (!Zoomed(s))
            r = RECT{c->left + c->textOffset[0], c->top + c->textOffset[1], c->right, c->bottom};
    } else {
        r.left = ZX(s, c->left + c->textOffset[0]);
        r.top = ZY(s, c->top + c->textOffset[1]);
    }
    // Zoomed to 0.8 or less, a shadow one pixel away would blur the small letters, so it is
    // dropped.
    const bool shadow = (c->style & SCS_SHADOW) && (!Zoomed(s) || NSMZoomY() > 0.8);
    if (shadow) {
        // The shadow is drawn first and one pixel lower right, so the text itself lies on top.
        SetTextColor(dc, 0x00FFFFFF);
        RECT sr = r;
        OffsetRect(&sr, 1, 1);
        DrawTextA(dc, c->text, -1, &sr, format);
    }
    SCtrlSetTextColour(dc, c);
    DrawTextA(dc, c->text, -1, &r, format);
    if (old)
        SelectObject(dc, old);
}

void SCtrlDrawMeter(SCtrl* c, HDC dc, bool incremental, bool greyed) {
    if (!c || c->kind != SCTRL_METER || !dc)
        return;
    auto* m = static_cast<SCtrlMeter*>(c);
    RECT litPart{}, darkPart{};
    NSMBitmap* lit = SlotImage(m, 1, &litPart);
    NSMBitmap* dark = SlotImage(m, (m->meterFlags & SCM_SLOT2) ? 2 : 0, &darkPart);
    const bool horizontal = (m->meterFlags & SCM_HORIZONTAL) != 0;
    const int extent = horizontal ? m->width : m->height;
    // The level becomes a length in pixels: 0.3 of a height of 100 gives 30. A NaN level passes
    // the inner clamp, and Trunc turns it into 0.
    const int level = std::clamp(Trunc(extent * std::clamp(m->level, 0.0, 1.0)), 0, extent);
    const int peak = std::clamp(Trunc(extent * std::clamp(m->peak, 0.0, 1.0)), 0, extent);
    SCtrlSurface* s = m->surface;
    // One band [from, to) along the meter (counted from its top, or its left) from an image.
    auto band = [&](NSMBitmap* b, const RECT& part, int from, int to) {
        // An empty or reversed band is skipped, so callers can pass limits that have met without
        // testing them.
        if (!b || to <= from)
            return;
        RECT p = part;
        if (horizontal) {
            p.left = part.left + from;
            p.right = part.left + to;
            NSMDrawBitmapPart(b, dc, m->left + from, m->top, &p, 0);
        } else {
            p.top = part.top + from;
            p.bottom = part.top + to;
            NSMDrawBitmapPart(b, dc, m->left, m->top + from, &p, 0);
        }
    };
    auto litBand = [&](int from, int to) {
        if (to <= from)
            return;
        if (greyed) {
            // Greyed, a vertical meter gets one plain colour and a horizontal one shows no lit
            // part.
            if (!horizontal)
                Fill(dc, ZoomedRect(s, m->left, m->top + from, m->right, m->top + to),
                     NSMState().greyedPeakColour);
            return;
        }
        band(lit, litPart, from, to);
    };
    // Lit from the bottom (vertical) or from the left (horizontal).
    const int litStart = horizontal ? 0 : extent - level, litEnd = horizontal ? level : extent;
    // Lit and dark bands meet at the level without overlapping: at 30 of 100, a vertical meter is
    // dark from 0 to 70 and lit from 70 to 100.
    const int darkStart = horizontal ? level : 0, darkEnd = horizontal ? extent : extent - level;
    // An incremental draw covers only the strip between the old level and the new: from 30 up to
    // 50, a vertical meter lights 50 to 70. A negative drawnLevel means nothing has been drawn
    // yet, so everything is.
    if (incremental && m->drawnLevel >= 0) {
        const int before = m->drawnLevel;
        if (level < before) {
            if (horizontal)
                band(dark, darkPart, level, before);
            else
                band(dark, darkPart, extent - before, extent - level);
        } else if (level > before) {
            if (horizontal)
                litBand(before, level);
            else
                litBand(extent - level, extent - before);
        }
    } else {
        band(dark, darkPart, darkStart, darkEnd);
        litBand(litStart, litEnd);
    }
    m->drawnLevel = level;
    // A peak at or below the level lies inside the lit part and needs no mark.
    if (peak > level) {
        if (horizontal) {
            // The mark is 4 pixels long and is kept inside the meter, so at full peak it ends at
            // the right edge.
            const int at = std::min(peak, extent - 4);
            litBand(std::max(at, 0), std::min(at + 4, extent));
        } else {
            const int at = extent - peak;
            // The mark hangs down from the peak and stops where the lit part begins. At a height
            // of 100, peak 60 and level 30, it covers 40 to 44.
            litBand(at, std::min(at + 4, extent - level));
        }
    }
    m->drawnPeak = peak;
    // The clip lamp shows while the meter holds a clip; otherwise its corner shows the bands.
    if (m->colours2[1] != -1 && (m->state & SCF_CLIPPED))
        Fill(dc, ZoomedRect(s, m->left, m->bottom - 4, m->left + 4, m->bottom), COLORREF(m->colours2[1]));
}

void SCtrlDrawSections(SCtrlSurface* s, SCtrl* group, int x, int slot, int srcOffset, int width,
                       int heightLimit) {
    (void)s;
    // Refuses a group without the wanted flag or without a picture in this slot; the slot range is
    // tested before it is used as an index.
    if (!group || !(group->state & SCF_WANTED) || slot < 0 || slot > 9 || !group->bitmaps[slot] ||
        !group->surface)
        return;
    NSMBitmap* b = group->bitmaps[slot];
    RECT src = group->parts[slot].right > 0 ? group->parts[slot] : RECT{0, 0, b->width, b->height};
    // Cuts one section out of the group's picture. From a part of 0 to 500, an offset of 120 and a
    // width of 80 give 120 to 200, and a section near the end is shortened at the part's edge.
    src.left += srcOffset;
    src.right = std::min<LONG>(src.right, src.left + width);
    // A limit of 0 or less leaves the full height.
    if (heightLimit > 0 && src.bottom - src.top > heightLimit)
        src.bottom = src.top + heightLimit;
    // An x of -1 stands for the group's own left edge.
    if (x == -1)
        x = group->left;
    // Without a layout's section order the whole image is one section.
    NSMDrawBitmapPart(b, group->surface->dc, x, group->top, &src, 0);
}
