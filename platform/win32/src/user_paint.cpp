// The painting protocol: update regions, WM_PAINT/WM_ERASEBKGND/WM_NCPAINT, BeginPaint and
// EndPaint, window DCs on the window's surface, scrolling.
#include "user_internal.h"

#include <span>

namespace win32::user {
namespace {

// Read and written under the window manager's lock. CollectPaintTargets and FindIn stop at this
// window, so its subtree is passed over too; its update regions go on growing meanwhile.
HWND g_locked = nullptr; // LockWindowUpdate

int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}

// The client area moved to the origin: a client rectangle of (10,30)-(110,80) gives
// (0,0)-(100,50).
RECT ClientLocal(const Window* w) {
    return MakeRect(0, 0, W(w->client), H(w->client));
}

// Sets the hint FindWindowToPaint tests before it walks the tree, then wakes the thread that owns
// the window. w->queue must not be null.
void Touch(Window* w) {
    w->queue->maybePaint = true;
    WakeQueue(*w->queue, QS_PAINT);
}

// RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, the window's own WS_CLIPCHILDREN style
// decides.
bool ChildrenFollow(const Window* w, UINT flags) {
    if (flags & RDW_ALLCHILDREN)
        return true;
    if (flags & RDW_NOCHILDREN)
        return false;
    return !(w->style & WS_CLIPCHILDREN);
}

// Caller holds the lock. `area` is in w's client coordinates; null means all of it.
void ApplyRedraw(Window* w, const Region* area, UINT flags) {
    if (w->isDesktop || w->destroyed)
        return;
    if ((flags & RDW_INVALIDATE) && !IsVisibleChain(w))
        return; // hidden windows are painted whole when they are shown
    const RECT client = ClientLocal(w);
    // The whole client area needs no region of its own unless children follow.
    const bool follow = ChildrenFollow(w, flags) && !w->children.empty();
    Region a;
    // Past this point `a` is filled only when an area was given or children follow; otherwise the
    // plain rectangle `client` stands for it, and `a` must not be read.
    if (area || follow) {
        a = area ? *area : Region(client);
        a.Intersect(client);
    }
    const bool empty = (area || follow) ? a.Empty() : RectEmpty(client);
    if (flags & RDW_INVALIDATE) {
        bool changed = false;
        if (!empty) {
            if (area || follow)
                w->update.Add(a);
            else
                w->update.Add(client);
            changed = true;
            if (flags & RDW_ERASE)
                w->erase = true;
        }
        if (flags & RDW_FRAME) {
            w->ncPaint = true;
            changed = true;
        }
        if (flags & RDW_INTERNALPAINT) {
            w->internalPaint = true;
            changed = true;
        }
        if (changed && w->queue)
            Touch(w);
    } else if (flags & RDW_VALIDATE) {
        if (area || follow)
            w->update.Subtract(a);
        else
            w->update.Subtract(client);
        // An erase mark is set above only along with a non-empty area; it is dropped here once
        // nothing is left to erase.
        if ((flags & RDW_NOERASE) || w->update.Empty())
            w->erase = false;
        if (flags & RDW_NOFRAME)
            w->ncPaint = false;
        if (flags & RDW_NOINTERNALPAINT)
            w->internalPaint = false;
    }
    if (!follow)
        return;
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        // Children's rectangles are in this window's client coordinates. With a = (0,0)-(20,40), a
        // child window at (10,10)-(60,60) and its client area at (12,30)-(58,58), ca is
        // (10,10)-(20,40), then (-2,-20)-(8,10) after the offset; the recursive call clips it to
        // (0,0)-(8,10).
        Region ca = a;
        ca.Intersect(c->window);
        if (ca.Empty())
            continue;
        ca.Offset(-c->client.left, -c->client.top);
        UINT cf = flags;
        // The frame of a child lies in the parent's area too.
        if ((flags & RDW_INVALIDATE) &&
            (c->client.left != c->window.left || c->client.top != c->window.top ||
             c->client.right != c->window.right || c->client.bottom != c->window.bottom))
            cf |= RDW_FRAME;
        ApplyRedraw(c, &ca, cf);
    }
}

// Lists a parent before its children, the order in which PaintNow then paints them. Below the
// first level RDW_ALLCHILDREN is added, so the style and flags of w decide only whether to descend
// at all.
void CollectPaintTargets(Window* w, UINT flags, std::vector<HWND>& out) {
    // A window locked by LockWindowUpdate paints nothing of its tree until it is released.
    if (!(w->style & WS_VISIBLE) || (g_locked && w->handle == g_locked))
        return;
    if (NeedsPaint(w))
        out.push_back(w->handle);
    if (!ChildrenFollow(w, flags))
        return;
    for (Window* c : w->children)
        CollectPaintTargets(c, flags | RDW_ALLCHILDREN, out);
}

// Depth first, parent before child. A window of another thread is not returned, but its children
// are still searched, as they may belong to q.
Window* FindIn(Window* w, ThreadQueue& q) {
    if (!(w->style & WS_VISIBLE) || (g_locked && w->handle == g_locked))
        return nullptr;
    if (w->threadId == q.threadId && NeedsPaint(w))
        return w;
    for (Window* c : w->children)
        if (Window* f = FindIn(c, q))
            return f;
    return nullptr;
}

// The DCs handed out (GetDC, BeginPaint, the background erase) until ReleaseDC.
struct DCRecord {
    HDC hdc;
    HWND hwnd;
    HRGN owned; // a GetDCEx region the system deletes on release
};
std::vector<DCRecord>& DCs() {
    static auto* v = new std::vector<DCRecord>();
    return *v;
}

// Released DCs parked for the next one a window asks for (guarded by the window manager's
// lock): a paint then costs no DC made and destroyed, for its background and for itself.
constexpr size_t kSpareDCs = 8;
std::vector<HDC>& SpareDCs() {
    static auto* v = new std::vector<HDC>();
    return *v;
}

// Caller holds the lock.
HDC TakeWindowDC(HWND hwnd, SurfacePtr surface, POINT origin, const RECT& visible) {
    // Takes the most recently parked DC first. One that cannot be reused is deleted and the next
    // tried; the surface is therefore moved only into the final creation.
    auto& spare = SpareDCs();
    while (!spare.empty()) {
        HDC hdc = spare.back();
        spare.pop_back();
        if (ReuseWindowSurfaceDC(hdc, hwnd, surface, origin, visible))
            return hdc;
        DeleteWindowSurfaceDC(hdc);
    }
    return CreateWindowSurfaceDC(hwnd, std::move(surface), origin, visible);
}

// Caller holds the lock. A released DC goes back to the spares unless they are enough: false
// then, the caller destroys it.
bool GiveBackWindowDC(HDC hdc) {
    if (SpareDCs().size() >= kSpareDCs || !ParkWindowSurfaceDC(hdc))
        return false;
    SpareDCs().push_back(hdc);
    return true;
}

// A DC on the window (whole window or client area), honouring its window region.
HDC MakeWindowDC(Window* w, bool whole) {
    // Brings the surface up to the window's current size, creating it if need be, before a DC is
    // pointed at it.
    ResizeSurface(w);
    // Both values are in surface coordinates: a 100 by 50 client area at (4,24) in its window
    // gives the origin (4,24) and the visible rectangle (4,24)-(104,74).
    POINT origin = whole ? POINT{0, 0} : ClientOriginInWindow(w);
    RECT visible =
        whole ? MakeRect(0, 0, W(w->window), H(w->window)) : RectOffset(ClientLocal(w), origin.x, origin.y);
    HDC hdc;
    if (!whole && w->cls && (w->cls->style & CS_OWNDC)) {
        if (!w->ownDC)
            w->ownDC = CreateWindowSurfaceDC(w->handle, w->surface, origin, visible);
        else
            RetargetWindowSurfaceDC(w->ownDC, w->surface, origin, visible);
        hdc = w->ownDC;
        if (hdc)
            SetWindowSurfaceDCRegion(hdc, nullptr);
    } else {
        hdc = TakeWindowDC(w->handle, w->surface, origin, visible);
    }
    if (hdc && w->hasRegion) {
        const auto& rects = w->region.Rects();
        SetWindowSurfaceDCRects(hdc, rects.data(), rects.size());
    }
    return hdc;
}

// Limits a DC to part of the window, given in surface (window) coordinates.
void LimitDC(Window* w, HDC hdc, Region area) {
    if (w->hasRegion)
        area.Intersect(w->region);
    const auto& rects = area.Rects();
    SetWindowSurfaceDCRects(hdc, rects.data(), rects.size());
}

void Erase(HWND hwnd) {
    HDC hdc;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w || !w->erase)
            return;
        // Cleared before the message goes out: a nested call then finds nothing to do, and an
        // invalidation from inside the handler sets the mark anew.
        w->erase = false;
        Region area = w->update;
        POINT o = ClientOriginInWindow(w);
        area.Offset(o.x, o.y);
        hdc = MakeWindowDC(w, false);
        if (!hdc)
            return;
        LimitDC(w, hdc, area);
        DCs().push_back({hdc, hwnd, nullptr}); // so that ReleaseDC frees it
    }
    // Sent without the lock, since the handler is program code that may call back into this module
    // or destroy the window; ReleaseDC finds the DC by its record, not by the window.
    SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    ReleaseDC(hwnd, hdc);
}

void SendNcPaintIfNeeded(HWND hwnd) {
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w || !w->ncPaint)
            return;
        w->ncPaint = false;
    }
    // The 1 stands for the whole frame and is not a real region; GetDCEx knows it as kEntire.
    SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}

// Frame and background first, as an immediate update does, then the client.
void PaintNow(const std::vector<HWND>& targets, bool eraseOnly) {
    // Handles, not pointers, because a message sent here may destroy windows later in the list;
    // Lookup then finds nothing and they are skipped.
    for (HWND h : targets) {
        SendNcPaintIfNeeded(h);
        Erase(h);
        if (eraseOnly)
            continue;
        {
            Lock l(UserLock());
            Window* w = Lookup(h);
            // Asked again because the two steps above may have settled it: a window that only had
            // its frame pending has ncPaint cleared by now and gets no WM_PAINT.
            if (!w || !NeedsPaint(w))
                continue;
        }
        SendMessageA(h, WM_PAINT, 0, 0);
        Lock l(UserLock());
        // An internal paint is used up by one WM_PAINT even if the handler never calls BeginPaint;
        // the update region is not cleared here, so it stays pending in that case.
        if (Window* w = Lookup(h))
            w->internalPaint = false;
    }
}

} // namespace

bool NeedsPaint(const Window* w) {
    return !w->isDesktop && !w->destroyed && (!w->update.Empty() || w->ncPaint || w->internalPaint);
}

Window* FindWindowToPaint(ThreadQueue& q, HWND filter) {
    if (!q.maybePaint)
        return nullptr;
    Lock l(UserLock());
    if (filter) {
        Window* f = Lookup(filter);
        if (!f || !IsVisibleChain(f))
            return nullptr;
        return FindIn(f, q);
    }
    for (Window* t : Desktop()->children)
        if (Window* f = FindIn(t, q))
            return f;
    // Cleared only after a full walk. A tree hidden from the walk by LockWindowUpdate raises the
    // hint again when the unlock invalidates it.
    q.maybePaint = false;
    return nullptr;
}

void InvalidateWhole(Window* w, bool erase, bool frame) {
    Lock l(UserLock());
    if (!Lookup(w->handle))
        return;
    UINT flags = RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0) | (frame ? RDW_FRAME : 0);
    ApplyRedraw(w, nullptr, flags);
}

void InvalidateParentArea(Window* w, const RECT& rectInParent) {
    Window* p = w->parent;
    if (!p || p->isDesktop)
        return;
    Region a(rectInParent); // the window's rectangle is in its parent's client coordinates
    // ApplyRedraw needs the lock held and none is taken here, so the caller must hold it. Siblings
    // under the rectangle are left out by RDW_NOCHILDREN.
    ApplyRedraw(p, &a, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

void ResizeSurface(Window* w) {
    // MakeWindowDC calls this with the lock already held, so the lock must allow the same thread
    // to take it twice.
    Lock l(UserLock());
    int cx = std::max(1, W(w->window)), cy = std::max(1, H(w->window));
    // A deferred size change forces a new surface even if the size has come back to the old one:
    // after 100 wide, 40 and 100 again, keepWidth is 40 and only the first 40 columns are copied.
    const bool resized = w->surfaceResized;
    w->surfaceResized = false;
    if (w->surface && !resized && w->surface->width() == cx && w->surface->height() == cy)
        return;
    auto s = std::make_shared<Surface>(cx, cy);
    s->guardPixels(); // shown by the presenter while the window's thread draws into it
    if (w->surface) {
        const auto pixels = LockPixels(*w->surface); // a DC may still draw into the old one
        int mw = std::min(cx, w->surface->width()), mh = std::min(cy, w->surface->height());
        if (resized) {
            mw = std::min(mw, w->keepWidth);
            mh = std::min(mh, w->keepHeight);
        }
        const Surface& old = *w->surface;
        for (int y = 0; y < mh; ++y)
            memcpy(s->row(y), old.row(y), static_cast<size_t>(mw) * 4);
    }
    w->surface = s;
}

// Puts the reallocation off until ResizeSurface next runs, so a series of sizes costs one new
// surface, unless something else holds a pointer to the present one.
void SurfaceSizeChanged(Window* w) {
    Lock l(UserLock());
    if (!w->surface)
        return; // made at its first use, at the size of then
    if (w->surface.use_count() > 1) {
        ResizeSurface(w); // a DC draws into it: its pixels must move over now
        return;
    }
    int cx = std::max(1, W(w->window)), cy = std::max(1, H(w->window));
    // The first change records the old surface's size; the minimum below then follows smaller
    // sizes down and does not grow back, as pixels once cut off are gone.
    if (!w->surfaceResized) {
        w->surfaceResized = true;
        w->keepWidth = w->surface->width();
        w->keepHeight = w->surface->height();
    }
    w->keepWidth = std::min(w->keepWidth, cx);
    w->keepHeight = std::min(w->keepHeight, cy);
}

void NotifyPainted(HWND hwnd) {
    HWND top;
    {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        if (!w || w->messageOnly)
            return;
        top = TopLevelOf(w)->handle;
    }
    HostPainted(top);
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

namespace win32 {

SurfacePtr GetWindowSurface(HWND hwnd) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w || w->isDesktop)
        return w ? ScreenSurface() : nullptr;
    ResizeSurface(w);
    return w->surface;
}

BOOL GetClientOriginInSurface(HWND hwnd, POINT* origin) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w || !origin)
        return FALSE;
    *origin = w->isDesktop ? POINT{0, 0} : ClientOriginInWindow(w);
    return TRUE;
}

void PaintPendingWindows() {
    ThreadQueue& q = CurrentQueue();
    q.maybePaint = true;
    std::vector<HWND> stubborn;
    // Painting one window can invalidate others, so passes repeat until no target is left, with
    // the count as an upper bound. A window still pending at the end of a pass is left out of
    // later ones, or it would keep the loop going.
    for (int i = 0; i < 10000; ++i) {
        std::vector<HWND> targets;
        {
            Lock l(UserLock());
            for (Window* t : Desktop()->children)
                if (t->threadId == q.threadId)
                    CollectPaintTargets(t, RDW_ALLCHILDREN, targets);
        }
        targets.erase(std::remove_if(targets.begin(), targets.end(),
                                     [&](HWND h) {
                                         return std::find(stubborn.begin(), stubborn.end(), h) !=
                                                stubborn.end();
                                     }),
                      targets.end());
        if (targets.empty())
            return;
        PaintNow(targets, false);
        Lock l(UserLock());
        for (HWND h : targets)
            if (Window* w = Lookup(h); w && NeedsPaint(w))
                stubborn.push_back(h); // never validates itself: painted once
    }
}

} // namespace win32

BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
    // One window needs no list of its own: invalidating one is the common case.
    std::vector<HWND> tops;
    HWND one[1] = {hwnd};
    const HWND* roots = one;
    size_t rootCount = 1;
    {
        Lock l(UserLock());
        if (!hwnd) {
            for (Window* t : Desktop()->children)
                tops.push_back(t->handle);
            roots = tops.data();
            rootCount = tops.size();
            if (!(flags & (RDW_INVALIDATE | RDW_VALIDATE)) && !(flags & (RDW_UPDATENOW | RDW_ERASENOW)))
                return TRUE;
        } else {
            if (!LookupOrFail(hwnd))
                return FALSE;
        }
    }
    Region area;
    // A region takes precedence over a rectangle; with neither, ApplyRedraw gets null and treats
    // the client area as a whole.
    bool whole = !update && !region;
    if (region)
        area = Region::FromHrgn(region);
    else if (update)
        area = Region(*update);
    for (HWND h : std::span<const HWND>(roots, rootCount)) {
        Lock l(UserLock());
        Window* w = Lookup(h);
        if (!w)
            continue;
        UINT f = flags;
        if (!hwnd)
            f |= RDW_ALLCHILDREN | RDW_FRAME;
        if (f & (RDW_INVALIDATE | RDW_VALIDATE)) {
            if (whole && (f & RDW_INVALIDATE) && (f & RDW_FRAME))
                w->ncPaint = IsVisibleChain(w) || w->ncPaint;
            ApplyRedraw(w, whole ? nullptr : &area, f);
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        std::vector<HWND> targets;
        {
            Lock l(UserLock());
            for (HWND h : std::span<const HWND>(roots, rootCount))
                if (Window* w = Lookup(h))
                    CollectPaintTargets(w, hwnd ? flags : (flags | RDW_ALLCHILDREN), targets);
        }
        // RDW_ERASENOW without RDW_UPDATENOW sends the frame and background messages only and
        // leaves WM_PAINT for later.
        PaintNow(targets, !(flags & RDW_UPDATENOW));
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // With a null window `rect` and `erase` are ignored: the top-level windows and their children
    // are invalidated whole, frames included, and their backgrounds erased at once.
    if (!hwnd)
        return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!hwnd)
        return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
    return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    // A null window does the opposite of validating: everything is invalidated, which is what
    // Windows documents for this call.
    if (!hwnd)
        return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    if (!hwnd)
        return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ERASENOW);
    return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL UpdateWindow(HWND hwnd) {
    // Tested here because RedrawWindow would take a null handle to mean all top-level windows.
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool doErase = false;
    BOOL nonEmpty;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        RECT b = w->update.Bounds();
        if (rect)
            *rect = b;
        nonEmpty = !w->update.Empty();
        // Decided under the lock, acted on after it, since Erase sends a message. The rectangle
        // and the result describe the region as it was before that.
        doErase = erase && w->erase && nonEmpty;
    }
    if (doErase) {
        SendNcPaintIfNeeded(hwnd);
        Erase(hwnd);
    }
    return nonEmpty;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    Region r;
    bool doErase;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w || !region)
            return ERROR;
        r = w->update;
        doErase = erase && w->erase && !r.Empty();
    }
    HRGN copy = r.ToHrgn();
    int type = copy ? CombineRgn(region, copy, nullptr, RGN_COPY) : ERROR;
    if (copy)
        DeleteObject(copy);
    if (doErase) {
        SendNcPaintIfNeeded(hwnd);
        Erase(hwnd);
    }
    return type;
}

int ExcludeUpdateRgn(HDC dc, HWND hwnd) {
    Region r;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return ERROR;
        r = w->update;
    }
    HRGN rgn = r.ToHrgn();
    if (!rgn)
        return ERROR;
    // Cuts the area still to be painted out of the DC's clip, so drawing outside WM_PAINT leaves
    // it for the coming paint.
    int type = ExtSelectClipRgn(dc, rgn, RGN_DIFF);
    DeleteObject(rgn);
    return type;
}

BOOL LockWindowUpdate(HWND hwnd) {
    HWND unlock = nullptr;
    {
        Lock l(UserLock());
        if (hwnd) {
            if (!LookupOrFail(hwnd))
                return FALSE;
            // A handle left over from a destroyed window fails Lookup and so does not block a new
            // lock.
            if (g_locked && Lookup(g_locked))
                return FALSE; // one window at a time
            g_locked = hwnd;
            return TRUE;
        }
        unlock = g_locked;
        g_locked = nullptr;
    }
    // The paint search passed over the tree while it was locked, so it is invalidated whole, with
    // frames and children.
    if (unlock && IsWindow(unlock))
        RedrawWindow(unlock, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HideCaretForPaint(hwnd);
    SendNcPaintIfNeeded(hwnd);
    HDC hdc;
    bool erase;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w) {
            ShowCaretAfterPaint(hwnd);
            return nullptr;
        }
        // The update region may reach past a client area that has shrunk since it was recorded;
        // rcPaint is the bounds of what is left, in client coordinates.
        Region area = w->update;
        area.Intersect(ClientLocal(w));
        ps->rcPaint = area.Bounds();
        erase = w->erase && !area.Empty();
        // Cleared before the program draws, so an invalidation during WM_ERASEBKGND or the
        // painting starts a new region and brings another WM_PAINT. `area` and `erase` had to be
        // taken first.
        w->update.Clear();
        w->erase = false;
        w->internalPaint = false;
        hdc = MakeWindowDC(w, false);
        if (!hdc) {
            ShowCaretAfterPaint(hwnd);
            return nullptr;
        }
        POINT o = ClientOriginInWindow(w);
        area.Offset(o.x, o.y);
        LimitDC(w, hdc, area);
        DCs().push_back({hdc, hwnd, nullptr});
    }
    ps->hdc = hdc;
    ps->fErase = FALSE;
    // A handler that returns 0 did not erase, and fErase then tells the program to do it.
    if (erase)
        ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps)
        return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    ShowCaretAfterPaint(hwnd);
    return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    const HRGN kEntire = reinterpret_cast<HRGN>(1); // WM_NCPAINT's "the whole frame"
    if (hwnd == GetDesktopWindow())
        hwnd = nullptr;
    if (!hwnd) {
        SurfacePtr screen = ScreenSurface();
        Lock l(UserLock());
        HDC hdc =
            TakeWindowDC(nullptr, screen, POINT{0, 0}, MakeRect(0, 0, screen->width(), screen->height()));
        if (hdc)
            DCs().push_back({hdc, nullptr, nullptr});
        return hdc;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return nullptr;
    bool whole = (flags & DCX_WINDOW) != 0;
    HDC hdc = MakeWindowDC(w, whole);
    if (!hdc)
        return nullptr;
    HRGN owned = nullptr;
    // kEntire is not a real region and must not reach FromHrgn or DeleteObject, so it is sorted
    // out here and the DC keeps the limits MakeWindowDC gave it.
    if (clip && clip != kEntire && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The region is in screen coordinates; the DC's limits are in window coordinates.
        RECT wr = WindowRectOnScreen(w);
        Region r = Region::FromHrgn(clip);
        // For a window at (200,100), a region of (210,110)-(230,120) becomes (10,10)-(30,20).
        r.Offset(-wr.left, -wr.top);
        Region area(whole ? MakeRect(0, 0, W(w->window), H(w->window))
                          : RectOffset(ClientLocal(w), ClientOriginInWindow(w).x, ClientOriginInWindow(w).y));
        if (flags & DCX_INTERSECTRGN)
            area.Intersect(r);
        else
            area.Subtract(r);
        LimitDC(w, hdc, area);
        // From here the region belongs to the DC's record and ReleaseDC deletes it; the caller
        // must not. On the earlier failure returns it is still the caller's.
        owned = clip;
    }
    DCs().push_back({hdc, hwnd, owned});
    return hdc;
}

HDC GetDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, 0);
}
HDC GetWindowDC(HWND hwnd) {
    return GetDCEx(hwnd, nullptr, DCX_WINDOW);
}

int ReleaseDC(HWND hwnd, HDC dc) {
    if (!dc)
        return 0;
    HRGN owned = nullptr;
    bool known = false, own = false, parked = false;
    HWND of = nullptr;
    {
        Lock l(UserLock());
        auto& list = DCs();
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Released DCs are handed out again: a window releases only a DC it holds.
            if (it->hdc != dc || (hwnd && it->hwnd && it->hwnd != hwnd))
                continue;
            known = true;
            owned = it->owned;
            of = it->hwnd;
            list.erase(it);
            break;
        }
        if (!known) {
            // Own DCs may be released any number of times.
            Window* w = Lookup(hwnd);
            if (w && w->ownDC == dc)
                return 1;
            return 0;
        }
        Window* w = Lookup(of);
        // Tested against the window in the record, since hwnd may be null. An own DC stays with
        // its window; others are parked or, if the spares are full, deleted below.
        own = w && w->ownDC == dc;
        if (own)
            SetWindowSurfaceDCRegion(dc, nullptr);
        else
            parked = GiveBackWindowDC(dc);
    }
    if (!own && !parked)
        DeleteWindowSurfaceDC(dc);
    if (owned)
        DeleteObject(owned);
    // Releasing is the moment the drawing counts as finished, so the host is told now; a screen DC
    // has no window to report.
    if (of)
        NotifyPainted(of);
    return 1;
}

HWND WindowFromDC(HDC dc) {
    return WindowFromSurfaceDC(dc);
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT updateRect, UINT flags) {
    Region uncovered;
    std::vector<HWND> children;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return ERROR;
        ResizeSurface(w);
        RECT client = ClientLocal(w);
        RECT area = scroll ? RectIntersect(*scroll, client) : client;
        RECT limit = clip ? RectIntersect(*clip, client) : client;
        // Scrolling a 100 by 100 client area with dy = -10: src is (0,0)-(100,100), dst is
        // (0,0)-(100,90), and uncovered below becomes (0,90)-(100,100).
        RECT src = RectIntersect(area, limit);
        RECT dst = RectIntersect(RectOffset(src, dx, dy), limit);
        // Move the pixels (through a copy: the areas overlap).
        POINT o = ClientOriginInWindow(w);
        Surface& s = *w->surface;
        if (!RectEmpty(dst)) {
            const auto pixels = LockPixels(s); // inside the window manager's lock
            int cw = W(dst), ch = H(dst);
            std::vector<uint32_t> tmp(static_cast<size_t>(cw) * static_cast<size_t>(ch));
            for (int y = 0; y < ch; ++y) {
                // Where the pixels come from: with dst.top 0 and dy -10, row 0 is read from row
                // 10, plus the client origin within the surface.
                int sy = dst.top - dy + y + o.y, sx = dst.left - dx + o.x;
                if (sy >= 0 && sy < s.height())
                    memcpy(&tmp[static_cast<size_t>(y) * cw], s.row(sy) + sx, static_cast<size_t>(cw) * 4);
            }
            for (int y = 0; y < ch; ++y) {
                int ty = dst.top + y + o.y;
                if (ty >= 0 && ty < s.height())
                    memcpy(s.row(ty) + dst.left + o.x, &tmp[static_cast<size_t>(y) * cw],
                           static_cast<size_t>(cw) * 4);
            }
            s.touch();
        }
        uncovered = Region(src);
        uncovered.Subtract(dst);
        // Pending updates inside the scrolled area move with it.
        Region inside = w->update;
        inside.Intersect(src);
        // With dy = -10 a pending (0,50)-(100,60) becomes (0,40)-(100,50). It is taken out of its
        // old place first, or that would be painted as well.
        if (!inside.Empty()) {
            w->update.Subtract(src);
            inside.Offset(dx, dy);
            inside.Intersect(limit);
            w->update.Add(inside);
        }
        if (flags & SW_INVALIDATE) {
            Region u = uncovered;
            ApplyRedraw(w, &u, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_NOCHILDREN);
        }
        // Only handles are gathered here; the children are moved after the lock is released,
        // because SetWindowPos can send messages. Without a scroll rectangle all children go
        // along.
        if (flags & SW_SCROLLCHILDREN)
            for (Window* c : w->children)
                if (!scroll || !RectEmpty(RectIntersect(c->window, area)))
                    children.push_back(c->handle);
    }
    for (HWND c : children) {
        RECT r;
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(hwnd, &p);
        SetWindowPos(c, nullptr, p.x + dx, p.y + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (updateRect)
        *updateRect = uncovered.Bounds();
    if (update) {
        HRGN r = uncovered.ToHrgn();
        if (r) {
            CombineRgn(update, r, nullptr, RGN_COPY);
            DeleteObject(r);
        }
    }
    NotifyPainted(hwnd);
    if (uncovered.Empty())
        return NULLREGION;
    return uncovered.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Children move along only when the whole client area scrolls.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
