// Window positions: z-order, SetWindowPos and its messages, ShowWindow with minimised and
// maximised states, placements, deferred positioning, reparenting and window regions.
#include "user_internal.h"

namespace win32::user {
namespace {

// SetWindowPos adds these two bits to the flags it sends with WM_WINDOWPOSCHANGED, and
// DefWindowPosChanged reads them to leave out WM_SIZE or WM_MOVE.
constexpr UINT kNoClientSize = 0x0800; // internal: the client area kept its size
constexpr UINT kNoClientMove = 0x1000; // internal: the client area did not move

bool IsTopmost(const Window* w) {
    return (w->exStyle & WS_EX_TOPMOST) != 0;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Moves the windows owned by w (recursively) above it, keeping their order.
void RaiseOwned(Window* w) {
    // Only children of the desktop are reordered here; for other windows the call does nothing.
    if (!IsTopLevel(w))
        return;
    auto& sib = w->parent->children;
    // The owned windows are collected first because relinking them changes the sibling vector
    // being scanned.
    std::vector<Window*> owned;
    for (Window* o : sib)
        if (o->owner == w)
            owned.push_back(o);
    // Going backwards keeps the order, since each window is put in front of the last. With A above
    // B, B is raised first and then A, so A ends up above B again.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        Window* o = *it;
        UnlinkWindow(o);
        LinkWindow(w->parent, o, HWND_TOP);
        // Windows owned by o must land above o itself, so this runs after o has its new place and
        // before the next one is raised.
        RaiseOwned(o);
    }
}

// Needs the user lock released by the caller, because the top-level path sends WM_GETMINMAXINFO to
// the window procedure.
RECT MaximizedRect(Window* w, HWND hwnd) {
    if (IsTopLevel(w)) {
        MINMAXINFO mmi;
        GetMinMaxInfo(hwnd, &mmi);
        return MakeRect(mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                        mmi.ptMaxPosition.y + mmi.ptMaxSize.y);
    }
    Lock l(UserLock());
    RECT in = NonClientInsets(w->style, w->exStyle, false);
    RECT pc = w->parent->client;
    // A maximised child lets its frame hang outside the parent, so that its client area just fills
    // the parent's. With insets 4, 23, 4, 4 and a 300x200 parent client the result is (-4, -23,
    // 304, 204).
    return MakeRect(-in.left, -in.top, Width(pc) + in.right, Height(pc) + in.bottom);
}

RECT MinimizedRect(Window* w) {
    int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    // A minimised top-level window is parked far off the screen, while a child sits in the bottom
    // left corner of its parent's client area.
    if (IsTopLevel(w))
        return MakeRect(-32000, -32000, -32000 + cx, -32000 + cy);
    Lock l(UserLock());
    RECT pc = w->parent->client;
    return MakeRect(0, Height(pc) - cy, cx, Height(pc));
}

// Changes the minimised/maximised state; answers the window's new rectangle.
RECT ChangeState(HWND hwnd, Window* w, ShowState to) {
    // The hook runs before any state changes, so it still sees the window in its old state and
    // rectangle.
    if (HasHooks(CurrentQueue(), WH_CBT))
        CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd),
                  to == ShowState::Maximized   ? SW_MAXIMIZE
                  : to == ShowState::Minimized ? SW_MINIMIZE
                                               : SW_RESTORE);
    // The target is worked out before the lock is taken, since MaximizedRect may send a message.
    // For a return to normal it is filled in further down from normalRect.
    RECT target;
    if (to == ShowState::Maximized)
        target = MaximizedRect(w, hwnd);
    else if (to == ShowState::Minimized)
        target = MinimizedRect(w);
    Lock l(UserLock());
    // The restore rectangle is saved only when leaving the normal state. Going from maximised to
    // minimised must not overwrite it with the maximised rectangle.
    if (w->show == ShowState::Normal)
        w->normalRect = w->window;
    w->show = to;
    // Both bits are cleared first so that at most one of them is set afterwards and the style
    // agrees with show.
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (to == ShowState::Maximized)
        w->style |= WS_MAXIMIZE;
    else if (to == ShowState::Minimized)
        w->style |= WS_MINIMIZE;
    else
        target = w->normalRect;
    return target;
}

// One open set of deferred moves. Its address serves as the HDWP, and it lives from
// BeginDeferWindowPos until EndDeferWindowPos or a failed DeferWindowPos deletes it.
struct DeferInfo {
    std::vector<WINDOWPOS> moves;
};
// The open sets, used under the user lock. A handle counts as valid only while its pointer is in
// this list. The vector is never destroyed, so it outlasts static destruction at exit.
std::vector<DeferInfo*>& DeferList() {
    static auto* list = new std::vector<DeferInfo*>();
    return *list;
}

} // namespace

// Puts w into the parent's child list, whose front is the top of the z-order. Under the desktop
// the topmost windows come first, before the normal ones. The window must be unlinked beforehand
// or it would be listed twice, and the callers here hold the user lock.
void LinkWindow(Window* parent, Window* w, HWND insertAfter) {
    w->parent = parent;
    auto& sib = parent->children;
    // Topmost and normal bands exist only among the desktop's children; elsewhere the extended
    // style is neither changed nor considered.
    bool top = parent->isDesktop;
    if (insertAfter == HWND_TOPMOST && top)
        w->exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST && top)
        w->exStyle &= ~WS_EX_TOPMOST;
    // First place a non-topmost window may take among top-level siblings.
    auto firstNormal = [&] {
        auto it = sib.begin();
        if (top)
            while (it != sib.end() && IsTopmost(*it))
                ++it;
        return it;
    };
    // A topmost window sent to the bottom keeps its style and becomes the last of the topmost
    // band, still above the normal windows.
    if (insertAfter == HWND_BOTTOM) {
        if (top && IsTopmost(w)) {
            sib.insert(firstNormal(), w);
            return;
        }
        sib.push_back(w);
        return;
    }
    // HWND_NOTOPMOST has already cleared the style above, so such a window lands at the head of
    // the normal band, just below the topmost ones.
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        if (top && !IsTopmost(w))
            sib.insert(firstNormal(), w);
        else
            sib.insert(sib.begin(), w);
        return;
    }
    Window* after = Lookup(insertAfter);
    auto it = after ? std::find(sib.begin(), sib.end(), after) : sib.end();
    // An unknown handle, or one that is not a sibling, is treated like HWND_TOP within the
    // window's own band.
    if (it == sib.end()) {
        sib.insert(top && !IsTopmost(w) ? firstNormal() : sib.begin(), w);
        return;
    }
    // Insertion goes before the iterator, so it is moved one past the window that is to stay
    // directly above.
    ++it;
    // A window placed among the topmost ones becomes topmost, and the other way round.
    if (top) {
        // Take siblings T1, T2 (topmost) and N1. After T1 the next one is T2, so w becomes
        // topmost; after N1 it loses the style. After T2, on the border between the bands, either
        // kind fits and w keeps what it had.
        if (it != sib.end() && IsTopmost(*it))
            w->exStyle |= WS_EX_TOPMOST;
        else if (!IsTopmost(after))
            w->exStyle &= ~WS_EX_TOPMOST;
    }
    sib.insert(it, w);
}

// Leaves w->parent set. RaiseOwned and SetWindowPos rely on that when they pass the same parent to
// LinkWindow straight afterwards.
void UnlinkWindow(Window* w) {
    if (!w->parent)
        return;
    auto& sib = w->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
}

// Window and client rectangles are stored in the parent's client coordinates, so the screen origin
// is the sum of the client origins up to the desktop. A child client at (10, 20) in a frame whose
// client is at (104, 123) starts at (114, 143).
POINT ClientOriginOnScreen(const Window* w) {
    POINT p{0, 0};
    for (; w && !w->isDesktop; w = w->parent) {
        p.x += w->client.left;
        p.y += w->client.top;
    }
    return p;
}

RECT WindowRectOnScreen(const Window* w) {
    // The window rectangle is relative to the parent's client area, so the parent's origin is
    // added and not the window's own.
    POINT o = w->parent ? ClientOriginOnScreen(w->parent) : POINT{0, 0};
    return RectOffset(w->window, o.x, o.y);
}

// Both rectangles share the parent's coordinates, so their difference is the left and top frame
// thickness, such as 4 for a window at 100 with its client at 104.
POINT ClientOriginInWindow(const Window* w) {
    return POINT{w->client.left - w->window.left, w->client.top - w->window.top};
}

// Turns a screen point into the coordinate space in which the window rectangles of this parent's
// children are kept.
void ScreenToWindowOfParent(const Window* parent, POINT* p) {
    POINT o = ClientOriginOnScreen(parent);
    p->x -= o.x;
    p->y -= o.y;
}

void GetMinMaxInfo(HWND hwnd, MINMAXINFO* mmi) {
    // For a null or unknown handle the styles stay zero and the limits are worked out from those.
    DWORD style = 0, exStyle = 0;
    {
        // The styles are copied so that the lock is free again before the message below runs the
        // window procedure.
        Lock l(UserLock());
        if (Window* w = Lookup(hwnd)) {
            style = w->style;
            exStyle = w->exStyle;
        }
    }
    // Maximised, only the sizing border goes past the screen's edges: the caption, the menu and
    // the client area are on the screen.
    const int f = SizingBorder(style, exStyle);
    *mmi = MINMAXINFO{};
    // With a border of 4 on a 1920x1080 screen the size is 1928x1088 at (-4, -4), which puts just
    // the border outside.
    mmi->ptMaxSize.x = ScreenWidth() + 2 * f;
    mmi->ptMaxSize.y = ScreenHeight() + 2 * f;
    mmi->ptMaxPosition.x = -f;
    mmi->ptMaxPosition.y = -f;
    mmi->ptMinTrackSize.x = GetSystemMetrics(SM_CXMINTRACK);
    mmi->ptMinTrackSize.y = GetSystemMetrics(SM_CYMINTRACK);
    mmi->ptMaxTrackSize.x = GetSystemMetrics(SM_CXMAXTRACK);
    mmi->ptMaxTrackSize.y = GetSystemMetrics(SM_CYMAXTRACK);
    // The window gets the defaults and may change them in place, so callers must use the structure
    // as it stands after this call.
    if (hwnd)
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mmi));
}

// The deepest visible window under a screen point; disabled children stop the search at
// their parent. Windows in `skip` are passed over.
Window* WindowAtPoint(POINT pt, const std::vector<HWND>* skip) {
    // Skipped windows are compared by handle, so an entry for a window destroyed in the meantime
    // is never followed as a pointer.
    auto skipped = [&](const Window* w) {
        return skip && std::find(skip->begin(), skip->end(), w->handle) != skip->end();
    };
    // Regions are relative to the window's own top left corner, so callers must convert the point
    // first.
    auto inRegion = [](const Window* w, POINT windowPt) {
        return !w->hasRegion || w->region.Contains(windowPt);
    };
    Window* found = nullptr;
    // The list runs from top to bottom, so the first hit is the window in front. Disabled
    // top-level windows are still found; only disabled children are treated specially below.
    for (Window* t : Desktop()->children) {
        if (!(t->style & WS_VISIBLE) || skipped(t))
            continue;
        if (!PtInRect(&t->window, pt) || !inRegion(t, POINT{pt.x - t->window.left, pt.y - t->window.top}))
            continue;
        found = t;
        break;
    }
    if (!found)
        return nullptr;
    // Each pass goes one level deeper, with the point converted to the client coordinates of the
    // window found so far.
    for (;;) {
        POINT o = ClientOriginOnScreen(found);
        POINT local{pt.x - o.x, pt.y - o.y};
        RECT clientLocal = MakeRect(0, 0, Width(found->client), Height(found->client));
        // A point on the frame belongs to the window itself, because children live only in the
        // client area.
        if (!PtInRect(&clientLocal, local))
            return found;
        Window* next = nullptr;
        for (Window* c : found->children) {
            if (!(c->style & WS_VISIBLE) || skipped(c))
                continue;
            if (!PtInRect(&c->window, local) ||
                !inRegion(c, POINT{local.x - c->window.left, local.y - c->window.top}))
                continue;
            next = c;
            break;
        }
        // A disabled child still covers the siblings beneath it: the search ends at the parent and
        // does not try the next one.
        if (!next || (next->style & WS_DISABLED))
            return found;
        found = next;
    }
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

// Works in stages: settle the request, let the window change it, apply z-order and visibility,
// recompute the client area, store the rectangles, then repaint, activate and report. Messages are
// sent with the lock released, and after those that come midway the handle is looked up again
// because a handler may have destroyed the window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    LRESULT forwarded;
    // On a call from another thread the whole operation is carried out through the owner thread
    // and its result is handed back.
    if (RunOnOwnerThread(
            hwnd, [=] { return static_cast<LRESULT>(SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags)); },
            &forwarded))
        return static_cast<BOOL>(forwarded);
    DispatchScope scope;
    Window* w;
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    {
        Lock l(UserLock());
        w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w->isDesktop) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        bool visible = (w->style & WS_VISIBLE) != 0;
        // Showing a visible window or hiding a hidden one is dropped here, so the later steps see
        // these flags only for a real change.
        if ((wp.flags & SWP_SHOWWINDOW) && visible)
            wp.flags &= ~SWP_SHOWWINDOW;
        if ((wp.flags & SWP_HIDEWINDOW) && !visible)
            wp.flags &= ~SWP_HIDEWINDOW;
        // The current values replace ignored arguments, so a WM_WINDOWPOSCHANGING handler sees the
        // real position and size.
        if (wp.flags & SWP_NOMOVE) {
            wp.x = w->window.left;
            wp.y = w->window.top;
        }
        if (wp.flags & SWP_NOSIZE) {
            wp.cx = Width(w->window);
            wp.cy = Height(w->window);
        }
        if (insertAfter == hwnd)
            wp.flags |= SWP_NOZORDER;
        if (!(wp.flags & SWP_NOZORDER) && insertAfter && insertAfter != HWND_TOP &&
            insertAfter != HWND_BOTTOM && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
            Window* a = Lookup(insertAfter);
            if (!a || a->parent != w->parent)
                wp.flags |= SWP_NOZORDER; // not a sibling: the order stays
        }
    }
    if (!(wp.flags & SWP_NOSENDCHANGING)) {
        SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        // w was looked up before the message, so it may be used further only if the handle still
        // resolves.
        if (!Lookup(hwnd))
            return FALSE;
    }
    // The handler may have written negative sizes, which would give an inverted rectangle.
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);

    RECT oldWindow, oldClient, newWindow;
    bool wasVisible, nowVisible, sizeChanged, moved, zChanged = false, top;
    UINT clsStyle;
    {
        Lock l(UserLock());
        oldWindow = w->window;
        oldClient = w->client;
        newWindow = MakeRect(wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy);
        // Flags and coordinates are weighed again because the handler may have altered either. The
        // flag wins: with SWP_NOMOVE the rectangle is shifted back to the old origin whatever x
        // and y now say.
        if (wp.flags & SWP_NOMOVE)
            newWindow = RectOffset(newWindow, oldWindow.left - newWindow.left, oldWindow.top - newWindow.top);
        if (wp.flags & SWP_NOSIZE) {
            newWindow.right = newWindow.left + Width(oldWindow);
            newWindow.bottom = newWindow.top + Height(oldWindow);
        }
        sizeChanged = Width(newWindow) != Width(oldWindow) || Height(newWindow) != Height(oldWindow);
        moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        if (!(wp.flags & SWP_NOZORDER) && w->parent) {
            // The whole order is compared, not just the place of w, because RaiseOwned may move
            // other windows even when w stays put.
            auto before = w->parent->children;
            UnlinkWindow(w);
            LinkWindow(w->parent, w, wp.hwndInsertAfter ? wp.hwndInsertAfter : HWND_TOP);
            if (!(wp.flags & SWP_NOOWNERZORDER))
                RaiseOwned(w);
            zChanged = before != w->parent->children;
        }
        if (wp.flags & SWP_SHOWWINDOW) {
            w->style |= WS_VISIBLE;
            w->mapped = true;
        }
        if (wp.flags & SWP_HIDEWINDOW) {
            w->style &= ~WS_VISIBLE;
            w->mapped = false;
        }
        nowVisible = (w->style & WS_VISIBLE) != 0;
        // Message-only windows are left out, so the Host calls and the activation below do not
        // apply to them.
        top = IsTopLevel(w) && !w->messageOnly;
        clsStyle = w->cls ? w->cls->style : 0;
    }

    // Without a recalculation the client area simply travels with the window.
    RECT newClient = RectOffset(oldClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    // SWP_FRAMECHANGED asks for the recalculation even at the same size, which is needed when
    // style bits have changed the frame.
    if (sizeChanged || (wp.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS p{};
        // On the way in the first rectangle is the new window rectangle; the handler replaces it
        // with the new client rectangle.
        p.rgrc[0] = newWindow;
        p.rgrc[1] = oldWindow;
        p.rgrc[2] = oldClient;
        p.lppos = &wp;
        SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        if (!Lookup(hwnd))
            return FALSE;
        newClient = p.rgrc[0];
        // The answer is held to the window's edges, and crossed edges become an empty area instead
        // of an inverted one. For window (0, 0, 100, 5) and answer (4, 23, 96, 1) the bottom
        // becomes 23, giving height 0.
        newClient.left = std::max(newClient.left, newWindow.left);
        newClient.top = std::max(newClient.top, newWindow.top);
        newClient.right = std::max(newClient.left, std::min(newClient.right, newWindow.right));
        newClient.bottom = std::max(newClient.top, std::min(newClient.bottom, newWindow.bottom));
    }
    bool clientSized = Width(newClient) != Width(oldClient) || Height(newClient) != Height(oldClient);
    bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
    // When the client area shifts within the frame, for instance because the top inset grew, the
    // old content no longer lines up and everything is redrawn.
    bool originShift = (newClient.left - newWindow.left) != (oldClient.left - oldWindow.left) ||
                       (newClient.top - newWindow.top) != (oldClient.top - oldWindow.top);
    {
        Lock l(UserLock());
        w->window = newWindow;
        w->client = newClient;
        // normalRect follows the window only in the normal state, so it keeps the restore position
        // while maximised or minimised.
        if (w->show == ShowState::Normal)
            w->normalRect = newWindow;
    }
    if (sizeChanged)
        SurfaceSizeChanged(w);

    if (!(wp.flags & SWP_NOREDRAW)) {
        if (nowVisible && (wp.flags & SWP_SHOWWINDOW)) {
            InvalidateWhole(w, true, true);
        } else if (nowVisible) {
            bool redrawAll = (wp.flags & SWP_FRAMECHANGED) || originShift ||
                             ((clsStyle & CS_HREDRAW) && Width(newClient) != Width(oldClient)) ||
                             ((clsStyle & CS_VREDRAW) && Height(newClient) != Height(oldClient));
            if (redrawAll) {
                InvalidateWhole(w, true, true);
            } else if (sizeChanged || clientSized) {
                // Only the newly gained part needs painting. Growing from 100x50 to 120x50 adds
                // the strip (100, 0, 120, 50); shrinking adds nothing, yet the frame is still
                // marked for repainting.
                Region grow(MakeRect(0, 0, Width(newClient), Height(newClient)));
                grow.Subtract(MakeRect(0, 0, Width(oldClient), Height(oldClient)));
                Lock l(UserLock());
                w->ncPaint = true;
                if (!grow.Empty()) {
                    w->update.Add(grow);
                    w->erase = true;
                }
                WakeQueue(*w->queue, QS_PAINT);
            }
        }
        // A child that moved, resized, hid or changed order may uncover its parent, so the area it
        // used to occupy is invalidated there.
        if (wasVisible && !top && (moved || sizeChanged || (wp.flags & SWP_HIDEWINDOW) || zChanged)) {
            Lock l(UserLock());
            if (Lookup(hwnd) && w->parent)
                InvalidateParentArea(w, oldWindow);
        }
    }
    if (wp.flags & SWP_HIDEWINDOW)
        OnWindowHidden(w);

    if (top) {
        if (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
            HostShown(hwnd, nowVisible);
        if (moved || sizeChanged)
            HostMoved(hwnd);
        if (zChanged)
            HostZOrder(hwnd);
    }
    // Activation is the default for visible top-level windows; callers that do not want it must
    // pass SWP_NOACTIVATE.
    if (top && nowVisible && !(wp.flags & SWP_NOACTIVATE)) {
        bool activatable;
        {
            Lock l(UserLock());
            activatable =
                !(w->exStyle & WS_EX_NOACTIVATE) && !(w->style & WS_DISABLED) && !(w->style & WS_CHILD);
        }
        // The lock is already released here, and a window that is active already is not activated
        // a second time.
        if (activatable && ActiveWindow() != hwnd)
            ActivateWindow(hwnd, WA_ACTIVE);
    }
    // The window may be gone after the steps above. The change itself was carried out, so the
    // answer is still TRUE.
    if (!Lookup(hwnd))
        return TRUE;
    // The final message reports the rectangle really applied, which may differ from the request
    // where SWP_NOMOVE or SWP_NOSIZE took effect.
    WINDOWPOS done = wp;
    done.x = newWindow.left;
    done.y = newWindow.top;
    done.cx = Width(newWindow);
    done.cy = Height(newWindow);
    if (!clientSized)
        done.flags |= kNoClientSize;
    if (!clientMoved)
        done.flags |= kNoClientMove;
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    return TRUE;
}

namespace win32::user {

// DefWindowProc's answer to WM_WINDOWPOSCHANGED: WM_MOVE and WM_SIZE for what changed.
void DefWindowPosChanged(HWND hwnd, const WINDOWPOS* wp) {
    if (!wp)
        return;
    RECT client;
    DWORD style;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return;
        // Both values are copied before anything is sent, so WM_SIZE does not need the window to
        // be looked up again after WM_MOVE.
        client = w->client;
        style = w->style;
    }
    // The position is that of the client area in the parent's client coordinates, with x in the
    // low word and y in the high word.
    if (!(wp->flags & kNoClientMove))
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (!(wp->flags & kNoClientSize)) {
        WPARAM kind = (style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                      : (style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                              : SIZE_RESTORED;
        SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(Width(client), Height(client)));
    }
}

// DefWindowProc's answer to WM_WINDOWPOSCHANGING: the tracking limits of resizable windows.
void DefWindowPosChanging(HWND hwnd, WINDOWPOS* wp) {
    if (!wp || (wp->flags & SWP_NOSIZE))
        return;
    DWORD style;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w)
            return;
        style = w->style;
    }
    // Resizable means a thick frame, or a plain overlapped window with neither WS_POPUP nor
    // WS_CHILD. Maximised and minimised windows are exempt, as their rectangles come from the
    // state and not from the tracking limits.
    if (!((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) ||
        (style & (WS_MAXIMIZE | WS_MINIMIZE)))
        return;
    MINMAXINFO mmi;
    GetMinMaxInfo(hwnd, &mmi);
    // With limits 120 and 2000 a width of 50 becomes 120 and 2500 becomes 2000. Should the limits
    // cross, the minimum wins.
    wp->cx = std::max(static_cast<int>(mmi.ptMinTrackSize.x),
                      std::min(wp->cx, static_cast<int>(mmi.ptMaxTrackSize.x)));
    wp->cy = std::max(static_cast<int>(mmi.ptMinTrackSize.y),
                      std::min(wp->cy, static_cast<int>(mmi.ptMaxTrackSize.y)));
}

} // namespace win32::user

// Neither reorders nor activates the window; a false repaint also suppresses the invalidation in
// SetWindowPos.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!repaint)
        flags |= SWP_NOREDRAW;
    return SetWindowPos(hwnd, nullptr, x, y, width, height, flags);
}

// Turns the command into a target state and a set of SetWindowPos flags, then applies both in one
// call. The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
    LRESULT forwarded;
    if (RunOnOwnerThread(
            hwnd, [=] { return static_cast<LRESULT>(ShowWindow(hwnd, cmd)); }, &forwarded))
        return static_cast<BOOL>(forwarded);
    DispatchScope scope;
    Window* w;
    bool wasVisible, child;
    ShowState state;
    {
        Lock l(UserLock());
        w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w->isDesktop) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        child = (w->style & WS_CHILD) != 0;
        state = w->show;
    }
    // Size and position are left alone unless a state change below supplies a rectangle.
    UINT swp = SWP_NOSIZE | SWP_NOMOVE;
    bool show = true;
    bool haveRect = false;
    RECT target{};
    ShowState to = state;
    switch (cmd) {
    // The state is not touched, so a maximised window that is hidden comes back maximised with
    // SW_SHOW.
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        show = false;
        swp |= SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    // show stays true in these cases, so a hidden window becomes visible in its minimised form
    // without being activated.
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        to = ShowState::Minimized;
        break;
    case SW_SHOWMINIMIZED:
        to = ShowState::Minimized;
        break;
    case SW_SHOWMAXIMIZED:
        to = ShowState::Maximized;
        break;
    case SW_SHOWNA:
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOWNOACTIVATE:
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
        // Only a minimised window is restored here; a maximised one stays as it is.
        if (state == ShowState::Minimized)
            to = ShowState::Normal;
        break;
    case SW_SHOW:
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        to = ShowState::Normal;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (to != state) {
        // This already updates the style and state and yields the rectangle for the SetWindowPos
        // call below. The frame flag is needed because the changed style bits can alter the
        // insets.
        target = ChangeState(hwnd, w, to);
        haveRect = true;
        swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
        swp |= SWP_FRAMECHANGED;
    }
    if (show)
        swp |= SWP_SHOWWINDOW;
    // Children are shown in place, without activation or a change of order.
    if (child)
        swp |= SWP_NOACTIVATE | SWP_NOZORDER;
    // WM_SHOWWINDOW announces only a real change of visibility; minimising a visible window does
    // not send it.
    if (show != wasVisible) {
        SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!Lookup(hwnd))
            return wasVisible;
    }
    // Without a state change target is all zeros, which has no effect because SWP_NOSIZE and
    // SWP_NOMOVE are still set.
    if (show != wasVisible || haveRect)
        SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, swp);
    else if (show && !(swp & SWP_NOACTIVATE) && !child)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    return wasVisible ? TRUE : FALSE;
}

// SWP_NOACTIVATE is not passed, so a visible top-level window is normally activated as well as
// raised.
BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Minimises the window and does not destroy it. ShowWindow's result is the former visibility, so
// it is not passed on as success.
BOOL CloseWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

BOOL OpenIcon(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    ShowWindow(hwnd, SW_RESTORE);
    return TRUE;
}

BOOL ShowOwnedPopups(HWND owner, BOOL show) {
    // Handles are kept instead of pointers because the messages sent in the loop can destroy some
    // of these windows.
    std::vector<HWND> popups;
    {
        Lock l(UserLock());
        Window* o = LookupOrFail(owner);
        if (!o)
            return FALSE;
        for (Window* p : Desktop()->children)
            if (p->owner == o && (p->style & WS_POPUP))
                popups.push_back(p->handle);
    }
    for (HWND p : popups) {
        bool visible = IsWindowVisible(p) != 0;
        if (!show && visible) {
            // The property marks popups hidden by this function. The showing branch tests and
            // removes it in one step, so a popup that was hidden in some other way stays hidden.
            SetPropA(p, "#ShownByOwner", reinterpret_cast<HANDLE>(1));
            SendMessageA(p, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
            SetWindowPos(p, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (show && !visible && RemovePropA(p, "#ShownByOwner")) {
            SendMessageA(p, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
            SetWindowPos(p, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    if (!wp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    wp->showCmd = w->show == ShowState::Minimized   ? SW_SHOWMINIMIZED
                  : w->show == ShowState::Maximized ? SW_SHOWMAXIMIZED
                                                    : SW_SHOWNORMAL;
    wp->ptMinPosition = w->minPos;
    wp->ptMaxPosition = w->maxPos;
    // In the normal state the live rectangle is the restore rectangle; otherwise the one saved
    // when leaving that state is reported.
    wp->rcNormalPosition = w->show == ShowState::Normal ? w->window : w->normalRect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    // The caller must fill in length beforehand; any other size is refused before the window is
    // touched.
    if (!wp || wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShowState state;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        // For a maximised or minimised window this is the place it returns to at the next restore.
        w->normalRect = wp->rcNormalPosition;
        if (wp->flags & WPF_SETMINPOSITION)
            w->minPos = wp->ptMinPosition;
        w->maxPos = wp->ptMaxPosition;
        state = w->show;
    }
    const RECT& r = wp->rcNormalPosition;
    // The move must come before ShowWindow. If that call leaves the normal state, ChangeState
    // saves the current window rectangle as the restore position, and it has to be the new one by
    // then.
    if (state == ShowState::Normal)
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* d = new DeferInfo();
    // The count is only a hint for the allocation. It is capped at 1024, and further moves still
    // fit because the vector grows.
    d->moves.reserve(static_cast<size_t>(std::min(count, 1024)));
    Lock l(UserLock());
    DeferList().push_back(d);
    return reinterpret_cast<HDWP>(d);
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Lock l(UserLock());
    auto* d = reinterpret_cast<DeferInfo*>(info);
    auto& list = DeferList();
    // The pointer is only compared until it is found in the list, so a stale or made-up handle is
    // never dereferenced.
    if (std::find(list.begin(), list.end(), d) == list.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!LookupOrFail(hwnd)) {
        // As the system does, a bad window ends the whole set of moves.
        list.erase(std::find(list.begin(), list.end(), d));
        delete d;
        return nullptr;
    }
    // A second request for the same window replaces the first completely but keeps its place in
    // the sequence.
    for (WINDOWPOS& m : d->moves)
        if (m.hwnd == hwnd) {
            m = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
            return info;
        }
    d->moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    DeferInfo* d = reinterpret_cast<DeferInfo*>(info);
    {
        Lock l(UserLock());
        auto& list = DeferList();
        auto it = std::find(list.begin(), list.end(), d);
        if (it == list.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Taking the set off the list first makes the handle invalid at once, so this call alone
        // owns and deletes it. The lock is released before the moves because SetWindowPos sends
        // messages.
        list.erase(it);
    }
    BOOL ok = TRUE;
    // The moves run in the order they were added. One that fails does not stop the rest, but makes
    // the overall result FALSE.
    for (const WINDOWPOS& m : d->moves)
        if (!SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags))
            ok = FALSE;
    delete d;
    return ok;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    // The desktop answers with the current screen size and not with a stored rectangle.
    if (w->isDesktop) {
        *rect = MakeRect(0, 0, ScreenWidth(), ScreenHeight());
        return TRUE;
    }
    *rect = WindowRectOnScreen(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    if (w->isDesktop) {
        *rect = MakeRect(0, 0, ScreenWidth(), ScreenHeight());
        return TRUE;
    }
    *rect = MakeRect(0, 0, Width(w->client), Height(w->client));
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A style with neither WS_CHILD nor WS_POPUP means an overlapped window, which has a caption
    // even if the caller did not ask for one.
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CAPTION;
    RECT in = NonClientInsets(style, exStyle, menu != FALSE);
    // Grows a client rectangle to the window rectangle around it. With insets 4, 23, 4, 4 the area
    // (0, 0, 200, 100) becomes (-4, -23, 204, 104).
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    POINT o = ClientOriginOnScreen(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    POINT o = ClientOriginOnScreen(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// A null handle on either side stands for the screen, whose origin is (0, 0).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Lock l(UserLock());
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = LookupOrFail(from);
        if (!w)
            return 0;
        a = ClientOriginOnScreen(w);
    }
    if (to) {
        Window* w = LookupOrFail(to);
        if (!w)
            return 0;
        b = ClientOriginOnScreen(w);
    }
    // One offset serves for the whole array. From origin (100, 50) to (30, 20) it is (70, 30), so
    // (5, 5) becomes (75, 35), and the result packs 70 in the low word and 30 in the high word.
    int dx = a.x - b.x, dy = a.y - b.y;
    if (points)
        for (UINT i = 0; i < count; ++i) {
            points[i].x += dx;
            points[i].y += dy;
        }
    // Zero is also a valid result when both origins coincide. Clearing the last error lets callers
    // tell that from a failed lookup.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WindowFromPoint(POINT point) {
    // Windows of this thread that answer HTTRANSPARENT to the hit test (group boxes, statics
    // without SS_NOTIFY) give way to the window below, as for the mouse.
    std::vector<HWND> skipped;
    // Each round passes over one more transparent window and searches again from the top.
    for (int tries = 0;; ++tries) {
        HWND handle = nullptr;
        bool ours = false;
        {
            Lock l(UserLock());
            Window* w = WindowAtPoint(point, &skipped);
            if (!w)
                return nullptr;
            handle = w->handle;
            // Only windows of the calling thread are asked, so this never waits for another thread
            // to answer a message.
            ours = !w->isDesktop && w->threadId == GetCurrentThreadId();
        }
        // The hit test is sent after the lock is released. At most 17 windows are asked; the one
        // found after that is returned unasked.
        if (!ours || tries > 16 || SendMessageA(handle, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)) != HTTRANSPARENT)
            return handle;
        skipped.push_back(handle);
    }
}

// The point is in the parent's client coordinates, and only direct children are examined, from top
// to bottom.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    Lock l(UserLock());
    Window* p = LookupOrFail(parent);
    if (!p)
        return nullptr;
    RECT local = MakeRect(0, 0, Width(p->client), Height(p->client));
    if (p->isDesktop)
        local = MakeRect(0, 0, ScreenWidth(), ScreenHeight());
    // Outside the client area the answer is null, whereas a point inside that hits no child gives
    // the parent itself.
    if (!PtInRect(&local, point))
        return nullptr;
    for (Window* c : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (PtInRect(&c->window, point))
            return c->handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

HWND RealChildWindowFromPoint(HWND parent, POINT point) {
    return ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// Moves a window to the top of another parent's children and returns the former parent, or null on
// failure. The WS_CHILD and WS_POPUP bits are left as they were.
HWND SetParent(HWND child, HWND newParent) {
    LRESULT forwarded;
    if (RunOnOwnerThread(
            child, [=] { return reinterpret_cast<LRESULT>(SetParent(child, newParent)); }, &forwarded))
        return reinterpret_cast<HWND>(forwarded);
    DispatchScope scope;
    HWND old;
    bool visible, wasTop, nowTop;
    Window* w;
    {
        Lock l(UserLock());
        w = LookupOrFail(child);
        if (!w)
            return nullptr;
        Window* p;
        if (newParent == HWND_MESSAGE)
            p = MessageRoot();
        else if (newParent)
            p = LookupOrFail(newParent);
        else
            p = Desktop();
        if (!p)
            return nullptr;
        // A window placed under itself or one of its descendants would close a loop in the parent
        // chain, and walks such as ClientOriginOnScreen would never end.
        if (p == w || IsDescendant(w, p) || w->isDesktop) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        old = w->parent ? w->parent->handle : nullptr;
        visible = (w->style & WS_VISIBLE) != 0;
        wasTop = IsTopLevel(w) && !w->messageOnly;
        // This has to happen before the unlinking, while w->parent still names the parent that is
        // being uncovered.
        if (visible && w->parent && !w->parent->isDesktop)
            InvalidateParentArea(w, w->window);
        // The client area keeps its place inside the window; both move with it.
        UnlinkWindow(w);
        LinkWindow(p, w, HWND_TOP);
        w->messageOnly = p == MessageRoot();
        // An owner is kept only under the desktop, the one place where RaiseOwned and
        // ShowOwnedPopups look for owned windows.
        if (!p->isDesktop)
            w->owner = nullptr;
        nowTop = IsTopLevel(w) && !w->messageOnly;
    }
    // The host side is told only when the window crosses the line between top-level and not; a
    // move from one ordinary parent to another needs neither call.
    if (wasTop && !nowTop)
        HostDestroyed(child);
    if (!wasTop && nowTop) {
        Lock l(UserLock());
        HostCreated(w);
    }
    if (visible)
        InvalidateWhole(w, true, true);
    return old;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    Region r;
    if (region)
        r = Region::FromHrgn(region);
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        // On this failure the region has not been deleted, so it still belongs to the caller.
        if (!w)
            return 0;
        // The flag tells a window without a region from one whose region is empty: the first can
        // be hit anywhere in its rectangle, the second nowhere.
        w->hasRegion = region != nullptr;
        w->region = r;
    }
    // The system owns the region from now on.
    if (region)
        DeleteObject(region);
    if (redraw) {
        Window* w = Lookup(hwnd);
        if (w && IsWindowVisible(hwnd)) {
            InvalidateWhole(w, true, true);
            // A child's new shape may uncover its parent, so the area there is invalidated as
            // well.
            if (!(w->style & WS_CHILD))
                NotifyPainted(hwnd);
            else {
                Lock l(UserLock());
                InvalidateParentArea(w, w->window);
            }
        }
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    Region r;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        // A window without a region gives ERROR, just like a bad handle or a null destination.
        if (!w || !w->hasRegion || !region)
            return ERROR;
        r = w->region;
    }
    // The region is copied under the lock and converted outside it. The temporary handle is
    // deleted here, while the caller's own region receives the contents.
    HRGN copy = r.ToHrgn();
    if (!copy)
        return ERROR;
    int type = CombineRgn(region, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
    return type;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        // The window must already have WS_EX_LAYERED, and child windows are refused.
        if (!(w->exStyle & WS_EX_LAYERED) || (w->style & WS_CHILD)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        w->layered = true;
        w->layerKey = key;
        w->layerAlpha = alpha;
        // Only the two known bits are stored, so GetLayeredWindowAttributes never reports others.
        w->layerFlags = flags & (LWA_ALPHA | LWA_COLORKEY);
    }
    NotifyPainted(hwnd);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    // The style alone is not enough: until SetLayeredWindowAttributes has succeeded once there are
    // no values to report.
    if (!(w->exStyle & WS_EX_LAYERED) || !w->layered) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each output is optional, and a null pointer just skips that value.
    if (key)
        *key = w->layerKey;
    if (alpha)
        *alpha = w->layerAlpha;
    if (flags)
        *flags = w->layerFlags;
    return TRUE;
}
