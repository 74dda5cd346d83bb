/*
 * Snaps window rectangles during a drag and, once a move or size is done, records which window
 * edges share a line. OnEnterSizeMove must run first: OnMoving builds on the start rectangle and
 * cursor it saves, and the first OnSizing step without Control fills m_dragged with the linked
 * neighbours that are then sized along. OnMoved and OnSized compare the window with m_lastPoint
 * and m_lastRect, carry or scale other windows, and refresh the links through UpdateLinks.
 * m_lastRect holds client areas in screen coordinates, while m_relRect holds window rectangles in
 * MDI client coordinates with fractions. Changes to several windows go through ApplyBatch.
 */
#include "layout/LayoutDock.h"

#include "layout/Layout.h"
#include "layout/LayoutHelpers.h"
#include "layout/LayoutWnd.h"
#include "layout/ScreenLayoutManager.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One edge, the edge facing it, and the low and high edges of the other axis, which give the span
// used to test whether two windows overlap.
struct EdgeRow {
    int edge, opposite, cross1, cross2;
};
// The row order matters: FindLinkEdge returns the first row that matches, and in SnapMovingRect a
// later row can overwrite what an earlier one set.
constexpr EdgeRow kEdges[4] = {
    {DOCK_EDGE_LEFT, DOCK_EDGE_RIGHT, DOCK_EDGE_TOP, DOCK_EDGE_BOTTOM},
    {DOCK_EDGE_RIGHT, DOCK_EDGE_LEFT, DOCK_EDGE_TOP, DOCK_EDGE_BOTTOM},
    {DOCK_EDGE_TOP, DOCK_EDGE_BOTTOM, DOCK_EDGE_LEFT, DOCK_EDGE_RIGHT},
    {DOCK_EDGE_BOTTOM, DOCK_EDGE_TOP, DOCK_EDGE_LEFT, DOCK_EDGE_RIGHT},
};

// The dragged edges of a WM_SIZING value (the rest DOCK_EDGE_NONE).
void SizingEdges(UINT sizing, int* edges) {
    // The array must have room for four entries. Callers skip the DOCK_EDGE_NONE slots, so an
    // unknown sizing value drags no edge.
    for (int i = 0; i < 4; ++i)
        edges[i] = DOCK_EDGE_NONE;
    switch (sizing) {
    case WMSZ_LEFT: edges[0] = DOCK_EDGE_LEFT; break;
    case WMSZ_TOP: edges[0] = DOCK_EDGE_TOP; break;
    case WMSZ_RIGHT: edges[0] = DOCK_EDGE_RIGHT; break;
    case WMSZ_BOTTOM: edges[0] = DOCK_EDGE_BOTTOM; break;
    // A corner drags two edges, one on each axis, so they can be snapped independently.
    case WMSZ_TOPLEFT: edges[0] = DOCK_EDGE_TOP, edges[1] = DOCK_EDGE_LEFT; break;
    case WMSZ_TOPRIGHT: edges[0] = DOCK_EDGE_TOP, edges[1] = DOCK_EDGE_RIGHT; break;
    case WMSZ_BOTTOMLEFT: edges[0] = DOCK_EDGE_BOTTOM, edges[1] = DOCK_EDGE_LEFT; break;
    case WMSZ_BOTTOMRIGHT: edges[0] = DOCK_EDGE_BOTTOM, edges[1] = DOCK_EDGE_RIGHT; break;
    default: break;
    }
}

// Without a window or handle the result is the zero rectangle. In UpdateLinks such a rectangle
// never reaches an overlap of one pixel, so it forms no link.
RECT WindowRectOf(const CLayoutWnd* wnd) {
    RECT r{};
    if (wnd && wnd->GetLayoutHwnd())
        ::GetWindowRect(wnd->GetLayoutHwnd(), &r);
    return r;
}

// GetClientRect starts at 0,0, so the rectangle is shifted by the screen position of the client
// origin. The result is comparable with WindowRectOf, but without the window's frame.
RECT ClientScreenRect(const CLayoutWnd* wnd) {
    RECT r{};
    HWND h = wnd ? wnd->GetLayoutHwnd() : nullptr;
    if (!h)
        return r;
    ::GetClientRect(h, &r);
    POINT tl{0, 0};
    ::ClientToScreen(h, &tl);
    OffsetRect(&r, tl.x, tl.y);
    return r;
}

bool IsChild(const CLayoutWnd* wnd) {
    return wnd && wnd->GetLayoutHwnd() && (::GetWindowLongA(wnd->GetLayoutHwnd(), GWL_STYLE) & WS_CHILD);
}

// Shared borders count as inside, so a window flush with the outer rectangle is still contained.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A change of a double edge taken as whole pixels: below one pixel (fraction cut) counts as none,
// else rounded half away from zero, so the stored fractions survive.
double WholeChange(double change) {
    // With a stored left of 33.33 and a window at 33 the change is -0.33 and the stored value
    // stays. At 44 the change is 10.67, taken as 11, giving 44.33.
    if (std::trunc(change) == 0.0)
        return 0.0;
    return RoundToInt(change, 0.5);
}

// The sign bit of GetAsyncKeyState means the key is down at this moment, so pressing or releasing
// it takes effect in the middle of a drag.
bool ShiftHeld() {
    return ::GetAsyncKeyState(VK_SHIFT) < 0;
}
bool ControlHeld() {
    return ::GetAsyncKeyState(VK_CONTROL) < 0;
}

} // namespace

// Every value other than top, right and bottom yields the left edge, DOCK_EDGE_NONE included, so
// callers must filter that value out first.
int& RectEdge(RECT& rect, int edge) {
    switch (edge) {
    case DOCK_EDGE_TOP: return rect.top;
    case DOCK_EDGE_RIGHT: return rect.right;
    case DOCK_EDGE_BOTTOM: return rect.bottom;
    default: return rect.left;
    }
}

// The cast only serves to share the switch above; the edge is read and returned by value, so the
// const rectangle is not changed.
int RectEdge(const RECT& rect, int edge) {
    return RectEdge(const_cast<RECT&>(rect), edge);
}

DockEdges::DockEdges() {
    edges[0].edge = DOCK_EDGE_LEFT;
    edges[1].edge = DOCK_EDGE_TOP;
    edges[2].edge = DOCK_EDGE_RIGHT;
    edges[3].edge = DOCK_EDGE_BOTTOM;
}

// Edge constants are multiples of four, so DOCK_EDGE_RIGHT (8) gives slot 2. DOCK_EDGE_NONE and
// other values give null, which Find passes on to its callers.
DockInfo* DockEdges::Edge(int edge) {
    if (edge < 0 || edge > 12 || edge % 4)
        return nullptr;
    return &edges[edge / 4];
}

// ---- Links ----

DockInfo* CLayoutDockInfo::Find(tLayoutWndID id, int edge) {
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : it->second.Edge(edge);
}

const DockInfo* CLayoutDockInfo::Find(tLayoutWndID id, int edge) const {
    auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : const_cast<DockEdges&>(it->second).Edge(edge);
}

// Without chains, both windows must record each other with exactly these edges. With chains, a
// path over other windows is enough: if A's right edge is linked to B's left and B's left to C's
// left, then A's right counts as linked to C's left.
bool CLayoutDockInfo::IsLinked(tLayoutWndID a, int ea, tLayoutWndID b, int eb, tLayoutWndID excluded,
                               bool chains) const {
    if (!chains) {
        const DockInfo* da = Find(a, ea);
        const DockInfo* db = Find(b, eb);
        if (!da || !db)
            return false;
        auto x = da->links.find(b);
        auto y = db->links.find(a);
        return x != da->links.end() && x->second == eb && y != db->links.end() && y->second == ea;
    }
    return IsLinkedVisit(a, ea, b, eb, excluded, 0);
}

// Depth-first walk along the links. Each step tests the direct link first, then continues from
// every neighbour.
bool CLayoutDockInfo::IsLinkedVisit(tLayoutWndID a, int ea, tLayoutWndID b, int eb, tLayoutWndID excluded,
                                    int depth) const {
    // Links can form rings, and excluded only prevents stepping straight back to the previous
    // window, so the depth limit is what ends the walk.
    if (depth > 64)
        return false;
    if (IsLinked(a, ea, b, eb, 0, false))
        return true;
    const DockInfo* da = Find(a, ea);
    if (!da || !Find(b, eb))
        return false;
    // Paths through b itself are skipped: a's link to b on another edge must not count as reaching
    // eb.
    for (const auto& [c, ec] : da->links)
        if (c != b && c != excluded && IsLinkedVisit(c, ec, b, eb, a, depth + 1))
            return true;
    return false;
}

// Adds the link on both sides, or returns false if the edges are already connected, even through a
// chain. A window is never linked to itself.
bool CLayoutDockInfo::Link(tLayoutWndID a, int ea, tLayoutWndID b, int eb) {
    if (a == b)
        return false;
    // Indexing creates missing entries, so the Find calls below return null only for an invalid
    // edge.
    m_map[a];
    m_map[b];
    DockInfo* da = Find(a, ea);
    DockInfo* db = Find(b, eb);
    if (!da || !db || IsLinked(a, ea, b, eb, 0, true))
        return false;
    // An edge holds at most one link per other window. If ea was linked to a different edge of b,
    // that link is removed on both sides first; otherwise b's old edge would keep a one-sided
    // entry.
    auto x = da->links.find(b);
    if (x != da->links.end()) {
        if (DockInfo* old = Find(b, x->second))
            old->links.erase(a);
        da->links.erase(x);
    }
    // The same clean-up seen from b, whose edge eb may still point to another edge of a.
    auto y = db->links.find(a);
    if (y != db->links.end()) {
        if (DockInfo* old = Find(a, y->second))
            old->links.erase(b);
        db->links.erase(y);
    }
    da->links[b] = eb;
    db->links[a] = ea;
    return true;
}

// Removes only a direct link; two edges joined through other windows stay connected. A successful
// IsLinked guarantees that both Find calls below return an entry.
bool CLayoutDockInfo::Unlink(tLayoutWndID a, int ea, tLayoutWndID b, int eb) {
    if (!IsLinked(a, ea, b, eb, 0, false))
        return false;
    Find(a, ea)->links.erase(b);
    Find(b, eb)->links.erase(a);
    return true;
}

// Chains count here, so a neighbour that reaches this edge only through a third window is found
// too.
int CLayoutDockInfo::FindLinkEdge(tLayoutWndID a, int ea, tLayoutWndID b) const {
    for (const EdgeRow& row : kEdges)
        if (IsLinked(a, ea, b, row.edge, 0, true))
            return row.edge;
    return DOCK_EDGE_NONE;
}

// ---- Dock ----

CLayoutDock::CLayoutDock(CScreenLayoutManager* manager, CLayout* layout) : m_manager(manager), m_layout(layout) {}

// The main frame and the MDI client must not dock to each other, in either order. All other pairs
// may, but a null window never does.
bool CLayoutDock::CanDock(const CLayoutWnd* a, const CLayoutWnd* b) {
    if (!a || !b)
        return false;
    const tLayoutWndID x = a->m_id, y = b->m_id;
    return !((x == LAYOUT_WINDOW_VISIBLE_MAINFRAME && y == LAYOUT_WINDOW_VISIBLE_MDICLIENT) ||
             (x == LAYOUT_WINDOW_VISIBLE_MDICLIENT && y == LAYOUT_WINDOW_VISIBLE_MAINFRAME));
}

// Window ids are single bits of the layout's mask, so a bitwise test decides membership.
bool CLayoutDock::InWindowSet(const CLayoutWnd* w) const {
    return w && m_layout && (m_layout->GetVisibleWindows() & w->m_id);
}

bool CLayoutDock::InAllowedSet(const CLayoutWnd* w) const {
    return w && m_layout && (m_layout->GetAllowedWindows() & w->m_id);
}

// Compares the given rectangle with every other allowed window and sets or clears the links of
// each edge pair. It also removes links when one of the two windows is no longer visible, which is
// why hidden but allowed windows are not skipped.
void CLayoutDock::UpdateLinks(CLayoutWnd* window, const RECT& r) {
    if (!m_manager || !InAllowedSet(window))
        return;
    for (CLayoutWnd* other : m_manager->GetWindows()) {
        if (other == window || other->m_id == window->m_id || !InAllowedSet(other) || !CanDock(window, other))
            continue;
        const RECT s = WindowRectOf(other);
        const bool both = InWindowSet(window) && InWindowSet(other);
        const tLayoutWndID w = window->m_id, v = other->m_id;
        for (const EdgeRow& row : kEdges) {
            const int e = row.edge, o = row.opposite;
            // Edges on the same line link only if the windows share at least one pixel along it.
            // Spans 0..50 and 40..90 overlap by 10 and qualify; 0..50 and 50..90 overlap by 0, so
            // windows meeting only at a corner stay unlinked.
            const bool overlap = std::min(RectEdge(r, row.cross2), RectEdge(s, row.cross2)) -
                                     std::max(RectEdge(r, row.cross1), RectEdge(s, row.cross1)) >= 1;
            auto set = [&](int ew, int ev, bool on) {
                if (on)
                    m_links.Link(w, ew, v, ev);
                else
                    m_links.Unlink(w, ew, v, ev);
            };
            set(e, o, RectEdge(r, e) == RectEdge(s, o) && overlap && both);
            set(e, e, RectEdge(r, e) == RectEdge(s, e) && overlap && both);
            set(o, e, RectEdge(r, o) == RectEdge(s, e) && overlap && both);
            set(o, o, RectEdge(r, o) == RectEdge(s, o) && overlap && both);
        }
    }
}

// The table is not cleared first: UpdateLinks corrects each pair of allowed windows and drops the
// links whose edges no longer meet.
void CLayoutDock::RebuildAllLinks() {
    if (!m_manager)
        return;
    for (CLayoutWnd* wnd : m_manager->GetWindows())
        UpdateLinks(wnd, WindowRectOf(wnd));
}

void CLayoutDock::OnEnterSizeMove(CLayoutWnd* window) {
    m_startRect = WindowRectOf(window);
    ::GetCursorPos(&m_startCursor);
    // Tells the first OnSizing step without Control to collect the neighbours. Clearing m_dragged
    // keeps those of the previous drag from being sized again.
    m_firstSizingStep = 1;
    m_dragged.clear();
}

void CLayoutDock::OnMoving(CLayoutWnd* window, RECT* rect) {
    if (!window || !rect)
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // The position comes from the start rectangle plus the whole cursor travel, not from the
    // rectangle passed in. An earlier snap therefore does not build up, and the window comes free
    // once the cursor has gone far enough.
    RECT n = m_startRect;
    OffsetRect(&n, cursor.x - m_startCursor.x, cursor.y - m_startCursor.y);
    // The main frame never snaps, and holding Shift turns snapping off; in both cases the caller's
    // rectangle stays as it was.
    if (window->m_id == LAYOUT_WINDOW_VISIBLE_MAINFRAME || ShiftHeld())
        return;
    SnapMovingRect(window, &n);
    *rect = n;
}

void CLayoutDock::SnapMovingRect(CLayoutWnd* window, RECT* n) {
    if (!m_manager || !n)
        return;
    // Distances are measured from this unsnapped copy, so one snap cannot pull the window into the
    // range of the next. If several edges qualify on an axis, the last one found wins.
    const RECT o = *n;
    for (CLayoutWnd* other : m_manager->GetWindows()) {
        if (other == window || !InWindowSet(other) || !CanDock(window, other))
            continue;
        const RECT s = WindowRectOf(other);
        for (const EdgeRow& row : kEdges) {
            int t;
            // Touching the neighbour is tried before aligning with its same edge. The distance
            // must be smaller than m_snapDistance: with the default of 20, a gap of 19 snaps and
            // one of 20 does not.
            if (std::abs(RectEdge(o, row.edge) - RectEdge(s, row.opposite)) < m_snapDistance)
                t = RectEdge(s, row.opposite);
            else if (std::abs(RectEdge(o, row.edge) - RectEdge(s, row.edge)) < m_snapDistance)
                t = RectEdge(s, row.edge);
            else
                continue;
            // The opposite edge moves by the same amount, which keeps the size. With left 112,
            // right 312 and a target of 100, the result is 100 and 300.
            RectEdge(*n, row.edge) = t;
            RectEdge(*n, row.opposite) = RectEdge(o, row.opposite) + (t - RectEdge(o, row.edge));
        }
    }
}

void CLayoutDock::OnSizing(CLayoutWnd* window, UINT sizing, RECT* rect) {
    if (!m_layout || !window || !rect || window->m_id == LAYOUT_WINDOW_VISIBLE_MAINFRAME || ShiftHeld())
        return;
    int edges[4];
    SizingEdges(sizing, edges);
    const bool control = ControlHeld();
    // Neighbours are collected once per drag, before anything is resized, so the set stays the
    // same while edges move. Holding Control leaves the neighbours alone, and the flag stays set
    // until a step without it.
    if (!control && m_firstSizingStep) {
        CollectDragged(window, edges);
        m_firstSizingStep = 0;
    }
    SnapSizingRect(window, edges, rect);
    if (!control)
        ResizeDragged(window, *rect, edges);
}

// Expects m_layout to be set, which OnSizing checks. The MDI client and maximized windows are
// never sized along. In a corner drag a window can be entered twice, once for each dragged edge.
void CLayoutDock::CollectDragged(CLayoutWnd* window, const int* edges) {
    m_dragged.clear();
    if (!m_manager)
        return;
    const uint32_t maximized = m_layout->GetMaximizedWindows();
    for (CLayoutWnd* other : m_manager->GetWindows()) {
        if (other == window || !InWindowSet(other) || other->m_id == LAYOUT_WINDOW_VISIBLE_MDICLIENT ||
            (maximized & other->m_id))
            continue;
        for (int i = 0; i < 4; ++i) {
            if (edges[i] == DOCK_EDGE_NONE)
                continue;
            const int e = m_links.FindLinkEdge(window->m_id, edges[i], other->m_id);
            if (e != DOCK_EDGE_NONE)
                m_dragged.push_back({edges[i], other, e});
        }
    }
}

void CLayoutDock::SnapSizingRect(CLayoutWnd* window, const int* edges, RECT* n) {
    if (!m_manager)
        return;
    for (const EdgeRow& row : kEdges) {
        for (int i = 0; i < 4; ++i) {
            if (edges[i] != row.edge)
                continue;
            // Starting at m_snapDistance means only closer edges qualify, and the nearest wins.
            // The edge is written after the search, so all distances refer to the same position:
            // from 505, an edge at 500 beats one at 512.
            int best = m_snapDistance, target = RectEdge(*n, row.edge);
            for (CLayoutWnd* other : m_manager->GetWindows()) {
                if (other == window || !InWindowSet(other) || !CanDock(window, other))
                    continue;
                // A neighbour that follows this edge is no target, since its old position would
                // hold the edge back. Windows that may not dock with one of the dragged windows
                // are left out as well.
                bool dragged = false, docks = true;
                for (const tTempDockInfo& d : m_dragged) {
                    dragged = dragged || (d.window == other && d.edge == row.edge);
                    docks = docks && CanDock(other, d.window);
                }
                if (dragged || !docks)
                    continue;
                const RECT s = WindowRectOf(other);
                const int d1 = std::abs(RectEdge(*n, row.edge) - RectEdge(s, row.opposite));
                const int d2 = std::abs(RectEdge(*n, row.edge) - RectEdge(s, row.edge));
                if (std::min(d1, d2) < best) {
                    best = std::min(d1, d2);
                    // On equal distances the touching edge is preferred to the aligned one.
                    target = d1 <= d2 ? RectEdge(s, row.opposite) : RectEdge(s, row.edge);
                }
            }
            RectEdge(*n, row.edge) = target;
        }
    }
}

bool CLayoutDock::ApplyBatch(const std::vector<std::pair<CLayoutWnd*, RECT>>& moves, bool log) {
    if (moves.empty())
        return true;
    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(moves.size()));
    if (!batch)
        return false;
    for (const auto& [wnd, r] : moves) {
        HWND h = wnd->GetLayoutHwnd();
        RECT target = r;
        HWND parent = ::GetParent(h);
        // DeferWindowPos expects a child's position in its parent's client coordinates, while the
        // rectangles here are in screen coordinates. GetParent also returns the owner of a popup,
        // hence the extra WS_CHILD test.
        if (parent && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
            POINT a{r.left, r.top};
            ::ScreenToClient(parent, &a);
            OffsetRect(&target, a.x - r.left, a.y - r.top);
        }
        // Each call may return a different handle, which must be used for the next one. After a
        // null the batch is abandoned, and EndDeferWindowPos must not be called.
        batch = ::DeferWindowPos(batch, h, nullptr, target.left, target.top, target.right - target.left,
                                 target.bottom - target.top, SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOZORDER);
        if (!batch) {
            if (log)
                TraceLog("%s(%ld): ERROR: DeferWindowPos returns %08lx\n", __FILE__, static_cast<int32_t>(__LINE__),
                         static_cast<uint32_t>(::GetLastError()));
            return false;
        }
    }
    return ::EndDeferWindowPos(batch) != FALSE;
}

// Sizes the collected neighbours together with the window itself in one batch. The result is true
// only if a neighbour was given a new edge and the batch succeeded.
bool CLayoutDock::ResizeDragged(CLayoutWnd* window, const RECT& n, const int* edges) {
    std::vector<std::pair<CLayoutWnd*, RECT>> moves;
    // Returns the one planned rectangle of a window, so two edges of a neighbour end up in the
    // same move. A later call can grow the vector, so the pointer must not be kept beyond it.
    auto pending = [&](CLayoutWnd* w) -> RECT* {
        for (auto& m : moves)
            if (m.first == w)
                return &m.second;
        moves.push_back({w, WindowRectOf(w)});
        return &moves.back().second;
    };
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        const int e = edges[i];
        if (e == DOCK_EDGE_NONE)
            continue;
        for (const tTempDockInfo& d : m_dragged) {
            if (d.edge != e || !d.window || !d.window->GetLayoutHwnd())
                continue;
            RECT* r = pending(d.window);
            // Zeroed first, so a minimum the window does not fill in counts as 0 and the edge
            // still cannot pass its opposite one.
            MINMAXINFO mmi{};
            ::SendMessageA(d.window->GetLayoutHwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            const int minW = mmi.ptMinTrackSize.x, minH = mmi.ptMinTrackSize.y;
            const int v = RectEdge(n, e);
            switch (d.linkedEdge) {
            // The minimum size limits the moving edge while the other stays put. With right at
            // 500, minW 150 and v 400, left becomes min(400, 350) = 350.
            case DOCK_EDGE_LEFT: r->left = std::min(v, r->right - minW); break;
            case DOCK_EDGE_TOP: r->top = std::min(v, r->bottom - minH); break;
            case DOCK_EDGE_RIGHT: r->right = std::max(v, r->left + minW); break;
            case DOCK_EDGE_BOTTOM: r->bottom = std::max(v, r->top + minH); break;
            default: break;
            }
            changed = true;
        }
    }
    *pending(window) = n;
    if (!ApplyBatch(moves, true))
        return false;
    return changed;
}

void CLayoutDock::OnMoved(CLayoutWnd* window, POINT p) {
    if (!window || !m_manager)
        return;
    const RECT c = ClientScreenRect(window);
    auto lp = m_lastPoint.find(window);
    if (lp != m_lastPoint.end() && lp->second.x == p.x && lp->second.y == p.y)
        return;
    auto lr = m_lastRect.find(window);
    // An unchanged client size means a pure move. If the size changed too, m_lastRect is left
    // alone, because OnSized needs the old rectangle to notice and scale the change.
    if (lr != m_lastRect.end() && lr->second.right - lr->second.left == c.right - c.left &&
        lr->second.bottom - lr->second.top == c.bottom - c.top) {
        const POINT old = lp != m_lastPoint.end() ? lp->second : POINT{lr->second.left, lr->second.top};
        MoveContainedWindows(window, old, p);
        m_lastRect[window] = c;
        // Child windows travel with their parent without a move message of their own, so their
        // stored screen rectangles are refreshed here.
        for (CLayoutWnd* other : m_manager->GetWindows())
            if (other != window && InWindowSet(other) && IsChild(other))
                m_lastRect[other] = ClientScreenRect(other);
    }
    if (CLayoutWnd* mdi = m_manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MDICLIENT)) {
        RECT w = WindowRectOf(window);
        POINT a{w.left, w.top}, b{w.right, w.bottom};
        ::ScreenToClient(mdi->GetLayoutHwnd(), &a);
        ::ScreenToClient(mdi->GetLayoutHwnd(), &b);
        auto rel = m_relRect.find(window);
        if (rel != m_relRect.end()) {
            // All four edges shift by the same whole-pixel change, so the stored width and height
            // keep their fractions.
            const double dx = WholeChange(a.x - rel->second.left), dy = WholeChange(a.y - rel->second.top);
            rel->second.left += dx;
            rel->second.right += dx;
            rel->second.top += dy;
            rel->second.bottom += dy;
        } else {
            m_relRect[window] = CDblRect{double(a.x), double(a.y), double(b.x), double(b.y)};
        }
    }
    UpdateLinks(window, WindowRectOf(window));
    m_lastPoint[window] = p;
}

// Acts only for the main frame. The frame has already moved, so its client area is put back at the
// old position to find the windows that were completely inside it; child windows move with it
// anyway.
void CLayoutDock::MoveContainedWindows(CLayoutWnd* window, POINT oldPosition, POINT newPosition) {
    if (!window || window->m_id != LAYOUT_WINDOW_VISIBLE_MAINFRAME || !m_manager)
        return;
    RECT client{};
    ::GetClientRect(window->GetLayoutHwnd(), &client);
    OffsetRect(&client, oldPosition.x, oldPosition.y);
    std::vector<std::pair<CLayoutWnd*, RECT>> moves;
    for (CLayoutWnd* other : m_manager->GetWindows()) {
        if (other == window || !InWindowSet(other) || IsChild(other))
            continue;
        RECT r = WindowRectOf(other);
        if (!Inside(r, client))
            continue;
        OffsetRect(&r, newPosition.x - oldPosition.x, newPosition.y - oldPosition.y);
        moves.push_back({other, r});
    }
    ApplyBatch(moves, false);
}

void CLayoutDock::OnSized(CLayoutWnd* window) {
    if (!window || !m_manager)
        return;
    const RECT c = ClientScreenRect(window);
    auto lr = m_lastRect.find(window);
    if (lr != m_lastRect.end() && EqualRect(&lr->second, &c))
        return;
    // On the first call there is no earlier rectangle, so old equals new and nothing is scaled.
    const RECT old = lr != m_lastRect.end() ? lr->second : c;
    // Must run before m_lastRect is overwritten, because it looks up the MDI client's former area
    // there.
    ScaleInMdiClient(window, old, c);
    m_lastRect[window] = c;
    if (CLayoutWnd* mdi = m_manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MDICLIENT)) {
        RECT w = WindowRectOf(window);
        POINT a{w.left, w.top}, b{w.right, w.bottom};
        ::ScreenToClient(mdi->GetLayoutHwnd(), &a);
        ::ScreenToClient(mdi->GetLayoutHwnd(), &b);
        auto rel = m_relRect.find(window);
        if (rel != m_relRect.end()) {
            // Only right and bottom follow the size change; left and top are left to OnMoved.
            rel->second.right += WholeChange((b.x - a.x) - (rel->second.right - rel->second.left));
            rel->second.bottom += WholeChange((b.y - a.y) - (rel->second.bottom - rel->second.top));
        } else {
            m_relRect[window] = CDblRect{double(a.x), double(a.y), double(b.x), double(b.y)};
        }
    }
    UpdateLinks(window, WindowRectOf(window));
}

// Scales the free windows that lay completely inside both the last known frame area and the last
// known MDI client area. If either area is unknown, none is scaled.
void CLayoutDock::ScaleInMdiClient(CLayoutWnd* window, const RECT& o, const RECT& n) {
    if (!window || !m_manager || window->m_id != LAYOUT_WINDOW_VISIBLE_MDICLIENT)
        return;
    CLayoutWnd* frame = m_manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME);
    if (!frame)
        return;
    auto frameRect = m_lastRect.find(frame);
    auto mdiRect = m_lastRect.find(window);
    std::vector<CLayoutWnd*> inside;
    for (CLayoutWnd* other : m_manager->GetWindows()) {
        if (other == frame || other == window || !InWindowSet(other) || IsChild(other))
            continue;
        const RECT r = WindowRectOf(other);
        if (frameRect != m_lastRect.end() && mdiRect != m_lastRect.end() && Inside(r, frameRect->second) &&
            Inside(r, mdiRect->second))
            inside.push_back(other);
    }
    const int newW = n.right - n.left, newH = n.bottom - n.top;
    // The ratio is old size over new, so coordinates are divided by it. From 800 to 1000 it is
    // 0.8, and a left of 200 with a width of 240 becomes 250 and 300. A new size of 0 is replaced
    // by 1 to avoid dividing by zero.
    const double hr = double(o.right - o.left) / (newW ? newW : 1);
    const double vr = double(o.bottom - o.top) / (newH ? newH : 1);
    HWND mdiHwnd = window->GetLayoutHwnd();
    POINT origin{0, 0};
    ::ClientToScreen(mdiHwnd, &origin);
    struct Placed {
        CLayoutWnd* wnd;
        RECT rect; // MDI client coordinates
    };
    // The MDI client comes first, so edges linked to its border take the new border position
    // exactly.
    std::vector<Placed> placed{{window, RECT{0, 0, newW, newH}}};
    std::map<CLayoutWnd*, RECT> result;
    auto pass = [&](bool horizontal) {
        // Handles one axis, from the lowest position upwards. Windows without a stored relative
        // rectangle are left out.
        std::vector<CLayoutWnd*> sorted = inside;
        std::stable_sort(sorted.begin(), sorted.end(), [&](CLayoutWnd* a, CLayoutWnd* b) {
            const RECT ra = WindowRectOf(a), rb = WindowRectOf(b);
            return horizontal ? ra.left < rb.left : ra.top < rb.top;
        });
        const int lo = horizontal ? DOCK_EDGE_LEFT : DOCK_EDGE_TOP;
        const int hi = horizontal ? DOCK_EDGE_RIGHT : DOCK_EDGE_BOTTOM;
        const double ratio = horizontal ? hr : vr;
        for (CLayoutWnd* w : sorted) {
            auto rel = m_relRect.find(w);
            if (rel == m_relRect.end())
                continue;
            CDblRect d = rel->second;
            double& dlo = horizontal ? d.left : d.top;
            double& dhi = horizontal ? d.right : d.bottom;
            const double size = dhi - dlo;
            double nlo = dlo / ratio;
            // A linked low edge takes the whole-pixel coordinate of the first match in placed
            // instead of its own scaled value, so separate rounding opens no gap between them.
            for (const Placed& p : placed) {
                if (m_links.IsLinked(p.wnd->m_id, lo, w->m_id, lo, 0, true)) {
                    nlo = RectEdge(p.rect, lo);
                    break;
                }
                if (m_links.IsLinked(p.wnd->m_id, hi, w->m_id, lo, 0, true)) {
                    nlo = RectEdge(p.rect, hi);
                    break;
                }
            }
            // The high edge follows from the scaled size unless it is linked to a placed high
            // edge, in which case the window stretches or shrinks to reach it.
            double nhi = nlo + size / ratio;
            for (const Placed& p : placed)
                if (m_links.IsLinked(p.wnd->m_id, hi, w->m_id, hi, 0, true)) {
                    nhi = RectEdge(p.rect, hi);
                    break;
                }
            dlo = nlo;
            dhi = nhi;
            // The unrounded values are stored, so the next scaling starts from the fractions and
            // rounding errors do not add up. Only the rectangle given to the window is rounded.
            rel->second = d;
            RECT ir{RoundToInt(d.left, 0.5), RoundToInt(d.top, 0.5), RoundToInt(d.right, 0.5),
                    RoundToInt(d.bottom, 0.5)};
            placed.push_back({w, ir});
            // If the other axis was already handled, its result is taken up here, so each window
            // gets a single move with both changes.
            RECT screen = result.count(w) ? result[w] : WindowRectOf(w);
            RectEdge(screen, lo) = RectEdge(ir, lo) + (horizontal ? origin.x : origin.y);
            RectEdge(screen, hi) = RectEdge(ir, hi) + (horizontal ? origin.x : origin.y);
            result[w] = screen;
        }
    };
    if (o.right - o.left != newW)
        pass(true);
    if (o.bottom - o.top != newH)
        pass(false);
    std::vector<std::pair<CLayoutWnd*, RECT>> moves(result.begin(), result.end());
    ApplyBatch(moves, false);
}
