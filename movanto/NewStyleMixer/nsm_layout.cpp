/*
 * Shifts, shows and hides controls that already exist; nothing is created or freed here. Moves run
 * through MoveIn, which walks a control tree, goes from a strip container on to the strips of the
 * project's tracks, and lets MoveOne change the edges, the visible bit and the child window. Strip
 * placement, section toggles and scroll-bar moves build on that walk and share the surface's
 * scroll fields and the panel's collapsed bits. NSMRelayout places the strips before it hides
 * sections, because showing a strip also sets the visible bit on what it holds.
 */
#include "NewStyleMixer/nsm_layout.h"

#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/sctrl.h"
#include "model/ModelWalk.h"

#include <afxwin.h>

#include <cstdlib>

namespace {

// The tracks whose strips a strip container of the surface holds: the tracks of the project the
// surface belongs to.
ProjektInfo* StripsOwner(const SCtrl* c) {
    return c && c->surface ? static_cast<ProjektInfo*>(c->surface->owner) : nullptr;
}

// The edges and the parent-relative position take the same offset, so width and height stay right
// untouched. A negative show leaves the visible bit alone, and a window control takes its HWND
// along.
void MoveOne(SCtrl* c, int dx, int dy, int show) {
    c->left += dx;
    c->right += dx;
    c->top += dy;
    c->bottom += dy;
    c->relX += dx;
    c->relY += dy;
    if (show == 0)
        c->state &= ~SCF_VISIBLE;
    else if (show > 0)
        c->state |= SCF_VISIBLE;
    c->state |= SCF_MOVED;
    if (c->kind == SCTRL_WINDOW) {
        auto* w = static_cast<SCtrlWindow*>(c);
        if (w->window && w->window->GetSafeHwnd()) {
            HWND h = w->window->GetSafeHwnd();
            if (show >= 0)
                ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
            if (dx || dy) {
                WINDOWPLACEMENT p{};
                p.length = sizeof p;
                if (::GetWindowPlacement(h, &p)) {
                    ::OffsetRect(&p.rcNormalPosition, dx, dy);
                    // SetWindowPlacement applies showCmd too, and GetWindowPlacement does not
                    // report a hidden window as SW_HIDE, so without this a plain move would bring
                    // a hidden window back on screen.
                    if (!(c->state & SCF_VISIBLE))
                        p.showCmd = SW_HIDE;
                    ::SetWindowPlacement(h, &p);
                }
            }
        }
    }
}

// A control whose parent moves with it keeps its place relative to the parent.
void MoveIn(SCtrl* c, int dx, int dy, int show, int section, bool pair, bool parentMoved) {
    if (!c)
        return;
    // The group is compared without its sign because it may be stored negated, as the master
    // column's Make does. The children of a control that does not match are still searched; one
    // that matches there has its relative position changed, since its parent stayed.
    const bool moved = section == 0 || section == std::abs(c->visualGroup);
    if (moved) {
        const int rx = c->relX, ry = c->relY;
        MoveOne(c, dx, dy, show);
        if (parentMoved) {
            c->relX = rx;
            c->relY = ry;
        }
    }
    if (auto* k = SCtrlAsContainer(c)) {
        for (TListNode* n = ListFirst(k->children); n; n = ListNext(n)) {
            auto* child = reinterpret_cast<SCtrl*>(n);
            // In pair mode a kind 102 control inside another is left out with all it holds.
            // NSMLayoutStrips gives each track's strip a call of its own, so a nested strip would
            // otherwise be shifted twice.
            if (pair && c->kind == 102 && child->kind == 102)
                continue;
            MoveIn(child, dx, dy, show, section, pair, moved);
        }
        // The strips are reached through the tracks, not through the container's child list.
        // Passing moved on lets them keep their relative position when the container itself was
        // shifted.
        if (c->kind == 103 || c->kind == 104) {
            if (ProjektInfo* owner = StripsOwner(c))
                for (SampleInfo* t = modelwalk::FirstTrack(owner); t; t = modelwalk::NextTrack(t))
                    if (SCtrl* strip = NSMGetStrip(t, -1))
                        MoveIn(strip, dx, dy, show, section, pair, moved);
        }
    }
}

SCtrlSurface* OwnerSurface(ProjektInfo* owner) {
    return NSMGetPanel(owner, 1);
}

} // namespace

void SCtrlMove(SCtrl* tree, int dx, int dy, int show, int section) {
    bool pair = false;
    // The test for a positive value matters: -1 has every bit set, so "keep" would otherwise be
    // taken for pair mode.
    if (show > 0 && (show & 16)) {
        pair = true;
        show &= ~16;
    }
    MoveIn(tree, dx, dy, show, section, pair, false);
}

void SCtrlMoveTree(SCtrl* c, int dx, int dy) {
    MoveIn(c, dx, dy, -1, 0, false, false);
}

// Walks the tracks in order, skips as many as the scroll position says, shows the next
// visibleStrips and hides the rest. Strips are then either slid by whole steps of dx and dy or,
// with fixed slots and a nonzero dx, put at computed positions.
void NSMLayoutStrips(ProjektInfo* owner, int dx, int dy) {
    SCtrlSurface* s = OwnerSurface(owner);
    const NSMLayout* l = NSMGetLayout(1);
    SCtrl* area = s ? NSMGetGroup(s, 701) : nullptr;
    if (!s || !l || !area || area->kind != 103)
        return;
    const int p = NSMTracksPerColumn(l);
    int& first = s->firstStrip;
    const int total = s->totalStrips, visible = s->visibleStrips;
    // The clamped value is written back to the surface. With 9 strips, 4 visible and 7 asked for,
    // first becomes 5 and, with two tracks per column, 6; rounding down to 4 would leave the last
    // track out of reach.
    if (first > total - visible) {
        first = total - visible;
        if ((first & 1) && p == 2)
            ++first;
    }
    if (first < 0)
        first = 0;
    if ((first & 1) && p == 2)
        --first;
    const bool fixed = (l->flagsB & NSMB_FIXED_SLOTS) && dx != 0;
    int ordinal = 0, skipped = 0, shown = 0, shiftX = 0, shiftY = 0;
    const int h = visible / 2;
    int lastTarget = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(owner); t; t = modelwalk::NextTrack(t), ++ordinal) {
        SCtrl* strip = NSMGetStrip(t, -1);
        if (!strip)
            continue;
        bool show = false;
        if (p == 2 || (strip->state & SCF_WANTED)) {
            if (skipped < first)
                ++skipped;
            else if (shown < visible) {
                show = true;
                ++shown;
            }
        }
        if (!fixed) {
            const bool visibleNow = (strip->state & SCF_VISIBLE) != 0;
            // A strip that appears pushes itself and its followers on by one step, one that
            // disappears pulls them back. Take dx 60, A at 0, B at 60 and C hidden at 60:
            // scrolling by one shifts A and B by -60 and C by 0, so B lands at 0 and C at 60. With
            // two tracks per column just the even track counts, or the column would step twice.
            if (p != 2 || !(ordinal & 1)) {
                if (show && !visibleNow) {
                    shiftX += dx;
                    shiftY += dy;
                } else if (!show && visibleNow) {
                    shiftX -= dx;
                    shiftY -= dy;
                }
            }
            SCtrlMove(strip, shiftX, shiftY, (show ? 1 : 0) + 16, 0);
            if (!show)
                strip->state &= ~SCF_VISIBLE;
            continue;
        }
        int target = lastTarget;
        if (show) {
            // The second half starts again at the left edge: with 8 visible and dx 60, strips 1 to
            // 4 go to 0, 60, 120, 180 and strips 5 to 8 to the same four places. Hidden strips
            // take the last shown target.
            const int k = shown; // 1-based
            if (k - 1 < h)
                target = (k - 1) * dx;
            else if (k - 1 < visible)
                target = (k - h - 1) * dx;
            else
                target = h * dx;
            lastTarget = target;
        }
        const int base = area->left;
        const int leftNow = strip->left - base;
        if (leftNow == target)
            SCtrlMove(strip, 0, 0, show ? 1 : 0, 0);
        else {
            SCtrlMove(strip, -leftNow, 0, show ? 1 : 0, 0);
            SCtrlMove(strip, target, 0, show ? 1 : 0, 0);
        }
    }
}

void NSMApplySectionVisibility(ProjektInfo* owner, int which) {
    (void)which;
    SCtrlSurface* s = OwnerSurface(owner);
    const NSMLayout* l = NSMGetLayout(1);
    NSMPanel* panel = NSMPanelOf(owner);
    if (!s || !l || !panel)
        return;
    const uint32_t collapsed = panel->collapsed;
    if (SCtrl* head = NSMGetGroup(s, 700)) {
        const bool keep = (l->flagsA & NSMA_HIDEFX_BUTTON) != 0;
        if (s->visibleStrips == 0) {
            if (panel->mode == 1) {
                if (!keep)
                    head->state |= SCF_VISIBLE;
                if (SCtrl* c = SCtrlFind(s, 652, -1, -1))
                    c->state &= ~SCF_VISIBLE;
            } else {
                head->state &= ~SCF_VISIBLE;
            }
        } else if (!keep) {
            head->state |= SCF_VISIBLE;
        }
    }
    bool hidden[kNSMSections] = {};
    for (int i = 0; i < l->sectionOrderCount && i < kNSMSections; ++i) {
        const int d = l->sectionOrder[i];
        if (d < 0 || d >= kNSMSections)
            continue;
        hidden[d] = l->sectionBit[d] && (collapsed & static_cast<uint32_t>(l->sectionBit[d]));
        // Section 6 without a height of its own follows section 9, or 2 when 9 has no height
        // either. This reads results of earlier rounds, so it counts on those sections standing
        // before 6 in sectionOrder.
        if (d == 6 && l->sectionHeight[6] == 0)
            hidden[6] = hidden[6] || (l->sectionHeight[9] == 0 ? hidden[2] : hidden[9]);
        if (hidden[d])
            SCtrlMove(s, 0, 0, 0, d);
    }
    const bool show10 = !(hidden[2] && hidden[1]);
    SCtrlMove(s, 0, 0, show10 ? 1 : 0, 10);
    SCtrlMove(s, 0, 0, show10 ? 1 : 0, 11);
    SCtrlMove(s, 0, 0, hidden[2] ? 0 : 1, 12);
    SCtrlMove(s, 0, 0, (!hidden[1] && !hidden[2]) ? 1 : 0, 13);
    if (panel->mode != 1)
        for (int32_t id : {411, 421, 414, 415})
            if (SCtrl* c = SCtrlFind(s, id, -1, -1))
                c->state &= ~SCF_VISIBLE;
}

void NSMRelayout(ProjektInfo* owner, int dx, int dy) {
    NSMLayoutStrips(owner, dx, dy);
    NSMApplySectionVisibility(owner, -1);
}

// Runs through the sections in display order and adds up the height change, so the toggled section
// and those after it move while those before it stay. With heights 50, 80, 200, closing the second
// moves the second and third by -80 and returns -80. A key that is not in the order returns 0.
int NSMToggleSection(SCtrlSurface* surface, int key, int flags) {
    const NSMLayout* l = NSMGetLayout(1);
    if (!surface || !l)
        return 0;
    NSMPanel* panel = NSMPanelOf(static_cast<ProjektInfo*>(surface->owner));
    const bool closing = (flags & 1) != 0;
    int s = 0;
    int a = -1; // remembered show state, -1 none
    bool sawThree = false;
    for (int i = 0; i < l->sectionOrderCount && i < kNSMSections; ++i) {
        const int d = l->sectionOrder[i];
        if (d < 0 || d >= kNSMSections)
            continue;
        if (d == 3)
            sawThree = true;
        int c = -1, delta = 0;
        if (d == key) {
            delta = closing ? -l->sectionHeight[d] : l->sectionHeight[d];
            if (flags & 2) {
                if (panel) {
                    if (closing)
                        panel->collapsed |= static_cast<uint32_t>(l->sectionBit[d]);
                    else
                        panel->collapsed &= ~static_cast<uint32_t>(l->sectionBit[d]);
                }
                c = closing ? 0 : 1;
            }
        }
        if (d == 2 && l->sectionHeight[6] == 0 && l->sectionHeight[9] == 0)
            a = c;
        if (d == 9 && l->sectionHeight[6] == 0 && l->sectionHeight[9] != 0)
            a = c;
        if (d == 6 && a != -1)
            c = a;
        s += delta;
        if (s != 0 || c != -1)
            SCtrlMove(surface, 0, s, c, d);
    }
    if (!sawThree) {
        SCtrlMove(surface, 0, s, -1, 4);
        SCtrlMove(surface, 0, s, -1, 5);
        SCtrlMove(surface, 0, s, 1, 3);
    }
    return s;
}

// For which -1 or 1 the strip area, scroll bar and groups follow the change; otherwise the
// surface's height alone is adjusted.
int NSMToggleSectionInWindow(ProjektInfo* owner, int section, int flags, int which) {
    SCtrlSurface* s = OwnerSurface(owner);
    if (!s)
        return 0;
    const int dh = NSMToggleSection(s, section, flags);
    if (which == -1 || which == 1)
        NSMGrowHeight(owner, dh);
    else
        s->height += dh;
    return dh;
}

void NSMMoveById(ProjektInfo* owner, int32_t id, int dx, int dh, int show) {
    SCtrlSurface* s = OwnerSurface(owner);
    SCtrl* c = s ? SCtrlFind(s, id, -1, -1) : nullptr;
    if (!c)
        return;
    // Visibility is kept here; show goes into the wanted bit below, which NSMLayoutStrips reads
    // for strips when columns hold one track.
    SCtrlMove(c, dx, 0, -1, 0);
    c->height += dh;
    c->bottom += dh;
    if (show == 0)
        c->state &= ~SCF_WANTED;
    else if (show > 0)
        c->state |= SCF_WANTED;
}

void NSMResizeStripArea(ProjektInfo* owner, int dw, int dh) {
    SCtrlSurface* s = OwnerSurface(owner);
    SCtrl* area = s ? NSMGetGroup(s, 701) : nullptr;
    if (!area)
        return;
    area->width += dw;
    area->right += dw;
    area->height += dh;
    area->bottom += dh;
    if (dh != 0 && area->kind == 103)
        for (SampleInfo* t = modelwalk::FirstTrack(owner); t; t = modelwalk::NextTrack(t))
            if (SCtrl* strip = NSMGetStrip(t, -1)) {
                strip->height += dh;
                strip->bottom += dh;
            }
}

void NSMMoveScrollBar(ProjektInfo* owner, int dw, int dy, int show) {
    SCtrlSurface* s = OwnerSurface(owner);
    if (!s)
        return;
    if (SCtrl* bar = SCtrlFind(s, 502, -1, -1)) {
        SCtrlMove(bar, 0, dy, show, 0);
        bar->width += dw;
        bar->right += dw;
        if (show == 0)
            bar->state &= ~SCF_WANTED;
        else if (show > 0)
            bar->state |= SCF_WANTED;
    }
    if (SCtrl* right = SCtrlFind(s, 504, -1, 0))
        SCtrlMove(right, dw, dy, show, 0);
    if (SCtrl* left = SCtrlFind(s, 503, -1, 0))
        SCtrlMove(left, 0, dy, show, 0);
    // The second pair of scroll buttons follows downwards only and is shown whatever show says.
    for (int32_t id : {503, 504})
        if (SCtrl* second = SCtrlFind(s, id, -1, 1))
            SCtrlMove(second, 0, dy, 1, 0);
}

void NSMGrowHeight(ProjektInfo* owner, int dh) {
    SCtrlSurface* s = OwnerSurface(owner);
    if (!s)
        return;
    NSMResizeStripArea(owner, 0, dh);
    NSMMoveScrollBar(owner, 0, dh, -1);
    for (int32_t id : {702, 705, 703})
        NSMMoveById(owner, id, 0, dh, -1);
    s->height += dh;
}
