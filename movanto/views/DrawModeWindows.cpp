// The shared draw-mode windows: the window objects, the program-wide map and the view's share.
#include "views/DrawModeWindows.h"

#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "views/ArrangerDrawModeWindow.h"
#include "views/ArrangerView.h"

#include <map>
#include <set>
#include <new>

namespace views {

namespace {

// The program-wide map from key to window; every entry holds one reference per attached view.
std::map<LONG, IDrawModeWindow*> g_map; // GUI thread only
// The views holding their references: one attachment and one release each.
std::set<HWND> g_attachedViews; // GUI thread only

// One row per window class. Attaching turns keyBits into a map key, so the key follows the
// draw-mode table instead of being fixed here.
struct ClassEntry {
    const CLSID* clsid;
    uint64_t keyBits; // 0: key 0; else the first draw mode carrying these bits
};
constexpr ClassEntry kClasses[] = {
    {&CLSID_CArrangerDrawModeWindow, 0},
    {&CLSID_CStoryBoardDrawModeWindow, DRAWMODE_SINGLE_LINE},
    {&CLSID_CMultiLineSBDrawModeWindow, DRAWMODE_MULTI_LINE},
};

HWND ParentOf(HWND w) {
    return w ? GetParent(w) : nullptr;
}

// Null for a null pointer and for a window not built on CArrOrSBDrawModeWndBase. Callers must test
// the result before handing the track area over.
CArrOrSBDrawModeWndBase* Own(IDrawModeWindow* w) {
    return w ? dynamic_cast<CArrOrSBDrawModeWndBase*>(w) : nullptr;
}

// The track area (the arranger's rows) is made once, by the arranger's window. It shows the
// arrangement of the view that shows a window, and lies in the window shown: the single-line
// storyboard's holds it while it is shown, the arranger's otherwise.
void PlaceTrackArea(IDrawModeWindow* shown, ProjektInfo* arrangement) {
    // Key 0 is the arranger's entry. Without it, or before its track window exists, there is
    // nothing to place.
    auto it = g_map.find(0);
    CArrOrSBDrawModeWndBase* arranger = it == g_map.end() ? nullptr : Own(it->second);
    const HWND track = arranger ? arranger->TrackWindow() : nullptr;
    if (!track || !::IsWindow(track))
        return;
    CArrOrSBDrawModeWndBase* holder = Own(shown);
    // A shown window without the common base cannot hold the track area, so it goes back to the
    // arranger. Past this line holder is not null.
    if (!holder || holder == arranger)
        holder = arranger;
    // The other windows let go of the track area before the holder takes it, so two of them do not
    // claim it at once.
    for (auto& [key, w] : g_map)
        if (CArrOrSBDrawModeWndBase* own = Own(w); own && own != arranger && own != holder)
            own->LetTrackWindowGo();
    holder->HoldTrackWindow(track);
    if (arrangement)
        arranger->ShowArrangement(arrangement);
}

} // namespace

HRESULT CreateDrawModeWindow(REFCLSID clsid, IDrawModeWindow** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CArrOrSBDrawModeWndBase* made = nullptr;
    if (IsEqualGUID(clsid, CLSID_CArrangerDrawModeWindow))
        made = new (std::nothrow) CArrangerDrawModeWindow;
    else if (IsEqualGUID(clsid, CLSID_CStoryBoardDrawModeWindow))
        made = new (std::nothrow) CStoryBoardDrawModeWindow;
    else if (IsEqualGUID(clsid, CLSID_CMultiLineSBDrawModeWindow)) {
        IDrawModeWindow* w = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawModeWindow,
                                       reinterpret_cast<void**>(&w))) &&
            w) {
            *out = w;
            return S_OK;
        }
        // Whatever error CoCreateInstance gave, the caller sees E_OUTOFMEMORY, the same answer as
        // for a failed allocation or an unknown class id.
        return E_OUTOFMEMORY;
    }
    if (!made)
        return E_OUTOFMEMORY;
    return made->QueryInterface(IID_IDrawModeWindow, reinterpret_cast<void**>(out));
}

LONG DrawModeWindowKey(int32_t drawMode) {
    return drawMode == 0 || drawMode == 2 ? 0 : drawMode;
}

void AttachDrawModeWindows(HWND view, ProjektInfo* arrangement) {
    if (!view)
        return;
    // A view counts once however often it attaches. A repeated call takes no new references and
    // only adopts the windows again, which keeps the count in step with the single release in
    // ReleaseDrawModeWindows.
    if (!g_attachedViews.insert(view).second) {
        ReparentDrawModeWindows(view, arrangement, true);
        return;
    }
    for (const ClassEntry& c : kClasses) {
        // FirstDrawModeWith answers a negative number when no mode carries the bits, and that
        // class is then left out. A key already in the map keeps its window, so a second view
        // shares it.
        const LONG key = c.keyBits ? FirstDrawModeWith(c.keyBits) : 0;
        if (key < 0 || g_map.count(key))
            continue;
        IDrawModeWindow* w = nullptr;
        // The creation's reference becomes this view's; the window itself is made below.
        if (SUCCEEDED(CreateDrawModeWindow(*c.clsid, &w)) && w)
            g_map[key] = w;
    }
    // Gives this view its one reference per window. A window just created already carries it from
    // creation, while one with an HWND was made for an earlier view and needs AddRef. With two
    // views attached, the map's windows thus hold two references each.
    for (auto it = g_map.begin(); it != g_map.end();) {
        IDrawModeWindow* w = it->second;
        if (w->GetHwnd()) {
            w->AddRef();
        } else if (FAILED(w->Create(arrangement, view, it->first))) {
            // A window that cannot be made leaves the map.
            w->Release();
            // erase returns the following entry, so the loop continues without the increment at
            // its end.
            it = g_map.erase(it);
            continue;
        }
        w->SetViewWindow(view);
        ++it;
    }
    ReparentDrawModeWindows(view, arrangement, true);
}

void ReparentDrawModeWindows(HWND view, ProjektInfo* arrangement, bool activate) {
    if (!activate || !view)
        return;
    for (auto& [key, w] : g_map) {
        HWND h = w->GetHwnd();
        if (!h || ParentOf(h) == view)
            continue;
        // The old parent is read before SetParent replaces it, because OnParentChanged needs both.
        const HWND old = ParentOf(h);
        // SetParent does not change the style bits itself. A window detached by
        // ReleaseDrawModeWindows has lost WS_CHILD and must get it back before it is put into the
        // view.
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_CHILD);
        SetParent(h, view);
        IDrawModeWindowStatic* s = nullptr;
        if (SUCCEEDED(w->QueryInterface(IID_IDrawModeWindowStatic, reinterpret_cast<void**>(&s))) && s) {
            s->OnParentChanged(old, view);
            s->Release();
        }
        w->SetViewWindow(view);
    }
    if (arrangement)
        ActivateDrawModeWindow(view, arrangement, arrangement->pi_DrawMode, false);
}

HRESULT FindDrawModeWindow(HWND view, int32_t drawMode, IDrawModeWindow** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto it = g_map.find(DrawModeWindowKey(drawMode));
    if (it == g_map.end())
        return E_FAIL;
    const HWND parent = ParentOf(it->second->GetHwnd());
    // Besides the view's own children, a window lying next to the view under the same parent is
    // accepted. A detached window has no parent and is not found.
    if (!parent || (parent != view && parent != ParentOf(view)))
        return E_FAIL;
    // The caller owns this reference and must release it, as GetDrawModeWindowWnd and
    // ActivateDrawModeWindow do.
    it->second->AddRef();
    *out = it->second;
    return S_OK;
}

HWND GetDrawModeWindowWnd(HWND view, int32_t drawMode) {
    IDrawModeWindow* w = nullptr;
    if (FAILED(FindDrawModeWindow(view, drawMode, &w)) || !w)
        return nullptr;
    const HWND h = w->GetHwnd();
    w->Release();
    return h;
}

void ActivateDrawModeWindow(HWND view, ProjektInfo* arrangement, int32_t drawMode, bool notify) {
    IDrawModeWindow* target = nullptr;
    if (FAILED(FindDrawModeWindow(view, drawMode, &target)) || !target)
        return;
    // The track area moves into the target before the target is shown. The visibility and the
    // previous window are read next, because the loop that shows and hides would change both
    // answers.
    PlaceTrackArea(target, arrangement);
    const bool wasHidden = !target->IsVisible();
    IDrawModeWindow* previous = nullptr;
    if (wasHidden)
        for (auto& [key, w] : g_map)
            if (w != target && IsOwnDrawModeWindow(view, w->GetHwnd()) && w->IsVisible())
                previous = w;
    // Each window is switched and told in turn, in key order. While one handles
    // OnDrawModeWindowChanged, windows with higher keys may still be in their old state.
    for (auto& [key, w] : g_map) {
        if (!IsOwnDrawModeWindow(view, w->GetHwnd()))
            continue;
        w->Show(w == target ? SW_SHOW : SW_HIDE);
        if (!wasHidden || !notify)
            continue;
        IDrawModeWindowNotification* n = nullptr;
        if (SUCCEEDED(w->QueryInterface(IID_IDrawModeWindowNotification, reinterpret_cast<void**>(&n))) &&
            n) {
            n->OnDrawModeWindowChanged(target, previous);
            n->Release();
        }
    }
    // Focus and layout change only on a real switch, so activating the window already shown does
    // not pull the focus away from another control.
    if (wasHidden) {
        if (target->IsVisible())
            SetFocus(target->GetHwnd());
        if (arrangement)
            SetMyViews(arrangement, false);
    }
    target->Release();
}

RECT GetDrawModePlacementRect(HWND window) {
    RECT r{};
    if (!window)
        return r;
    if (HWND placeholder = GetDlgItem(window, IDC_PLACEHOLDER)) {
        GetWindowRect(placeholder, &r);
        // The rectangle is passed as two points, its top left and bottom right corners, going from
        // screen to client coordinates.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetClientRect(window, &r);
    }
    return r;
}

void PlaceDrawModeWindows(HWND view) {
    if (!view)
        return;
    const RECT r = GetDrawModePlacementRect(view);
    for (auto& [key, w] : g_map)
        if (IsOwnDrawModeWindow(view, w->GetHwnd()))
            w->Move(&r);
}

// Only a direct child counts, which is stricter than FindDrawModeWindow. Showing, hiding and
// moving therefore leave alone windows that another view has adopted.
bool IsOwnDrawModeWindow(HWND view, HWND window) {
    return window && IsWindow(window) && view && GetParent(window) == view;
}

void ReleaseDrawModeWindows(HWND view) {
    // A view that never attached, or was already released, has no references to give back, so a
    // second call does nothing.
    if (!g_attachedViews.erase(view))
        return;
    // The windows hear of the view's end in a pass of their own, while all of them are still
    // alive, before references are dropped.
    for (auto& [key, w] : g_map) {
        IDrawModeWindowStatic* s = nullptr;
        if (SUCCEEDED(w->QueryInterface(IID_IDrawModeWindowStatic, reinterpret_cast<void**>(&s))) && s) {
            s->OnViewDestroyed(view);
            s->Release();
        }
    }
    for (auto it = g_map.begin(); it != g_map.end();) {
        IDrawModeWindow* w = it->second;
        // Asked before Release, since the object may be gone afterwards. A result of 0 means this
        // was the last reference, and the entry leaves the map without w being touched again.
        const bool own = IsOwnDrawModeWindow(view, w->GetHwnd());
        if (w->Release() == 0) {
            it = g_map.erase(it);
            continue;
        }
        // Windows destroys child windows along with their parent. A window that other views still
        // hold must therefore leave this view, and it stays hidden without a parent until
        // ReparentDrawModeWindows adopts it.
        if (own) {
            HWND h = w->GetHwnd();
            w->Show(SW_HIDE);
            SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~static_cast<LONG>(WS_CHILD));
            SetParent(h, nullptr);
            w->SetViewWindow(nullptr);
        }
        ++it;
    }
}

size_t DrawModeWindowCount() {
    return g_map.size();
}

void AdoptDrawModeChild(HWND window, HWND parent) {
    LONG style = GetWindowLongA(window, GWL_STYLE);
    // WS_POPUP and WS_CHILD exclude each other, so the one is cleared as the other is set.
    style = (style & ~static_cast<LONG>(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetWindowLongA(window, GWL_STYLE, style);
    SetParent(window, parent);
}

HRESULT ShowDrawModeChild(HWND window, int command) {
    if (!window)
        return E_FAIL;
    return ShowWindow(window, command) ? S_OK : E_FAIL;
}

HRESULT MoveDrawModeChild(HWND window, const RECT* r) {
    // MoveWindow takes a width and a height, not corners: left 10 and right 110 give a width of
    // 100. A missing window or rectangle is passed over and still answers S_OK.
    if (window && r)
        MoveWindow(window, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
    return S_OK;
}

BOOL DrawModeChildContains(HWND window, HWND other) {
    // The window counts as containing itself. GetParent gives the owner of a popup, so popups
    // owned by the window or its children count too.
    for (HWND h = other; h && window; h = GetParent(h))
        if (h == window)
            return TRUE;
    return FALSE;
}

HRESULT SetDrawModeChildView(HWND window, HWND* view, HWND newView) {
    if (newView != *view) {
        *view = newView;
        if (window)
            InvalidateRect(window, nullptr, TRUE);
    }
    return S_OK;
}

} // namespace views
