// The shared draw-mode windows: the window objects, the program-wide map and the view's share.
#include "views/DrawModeWindows.h"

#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "views/ArrangerView.h"

#include <com/unknown.h>

#include <map>
#include <set>
#include <new>

namespace views {

namespace {

#define STORYBOARD_WINDOW_CLASS "MovantoStoryboardDrawMode"

enum class Kind { Arranger, Storyboard };

// The arranger window is the arranger's own window (ArrangerView.h) made a child of the view; the
// single-line storyboard window shows the storyboard's frame.
class DrawModeWindow final : public CUnknown, public IDrawModeWindow, public IDrawModeWindowMouseHandler {
public:
    explicit DrawModeWindow(Kind kind) : CUnknown("DrawModeWindow", nullptr), m_kind(kind) {}
    ~DrawModeWindow() override { Destroy(); }
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IDrawModeWindow))
            return GetInterface(static_cast<IDrawModeWindow*>(this), object);
        if (IsEqualIID(riid, IID_IDrawModeWindowMouseHandler))
            return GetInterface(static_cast<IDrawModeWindowMouseHandler*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

    STDMETHODIMP Create(ProjektInfo* arrangement, HWND parent, LONG key) override {
        if (!arrangement || !parent || !IsWindow(parent))
            return E_FAIL;
        RECT r{};
        GetClientRect(parent, &r);
        if (m_kind == Kind::Arranger) {
            m_hwnd = CreateArrangerWindow(arrangement, parent, r);
        } else {
            if (!RegisterStoryboardClass())
                return E_FAIL;
            m_hwnd = CreateWindowExA(0, STORYBOARD_WINDOW_CLASS, "", WS_CHILD, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        }
        if (!m_hwnd)
            return E_FAIL;
        LONG style = GetWindowLongA(m_hwnd, GWL_STYLE);
        style = (style & ~static_cast<LONG>(WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        SetWindowLongA(m_hwnd, GWL_STYLE, style);
        SetParent(m_hwnd, parent);
        m_key = key;
        return S_OK;
    }
    STDMETHODIMP Destroy() override {
        if (!m_hwnd || !IsWindow(m_hwnd))
            return E_FAIL;
        const BOOL done = DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        return done ? S_OK : E_FAIL;
    }
    STDMETHODIMP Show(int command) override {
        const BOOL wasVisible = IsVisible();
        if (m_hwnd)
            ShowWindow(m_hwnd, command);
        return wasVisible ? S_OK : E_FAIL;
    }
    STDMETHODIMP Move(const RECT* r) override {
        if (m_hwnd && r)
            MoveWindow(m_hwnd, r->left, r->top, r->right - r->left, r->bottom - r->top, TRUE);
        return S_OK;
    }
    STDMETHODIMP_(BOOL) IsVisible() override { return m_hwnd && IsWindowVisible(m_hwnd); }
    STDMETHODIMP_(BOOL) ContainsWindow(HWND window) override {
        return m_hwnd && window && (window == m_hwnd || IsChild(m_hwnd, window));
    }
    STDMETHODIMP_(HWND) GetHwnd() override { return m_hwnd; }
    STDMETHODIMP EnableToolTips(BOOL enable) override {
        m_toolTips = enable != FALSE;
        return S_OK;
    }
    STDMETHODIMP_(LONG) GetKey() override { return m_key; }
    STDMETHODIMP SetViewWindow(HWND view) override {
        if (view != m_view) {
            m_view = view;
            if (m_hwnd)
                InvalidateRect(m_hwnd, nullptr, TRUE);
        }
        return S_OK;
    }
    STDMETHODIMP_(HWND) GetViewWindow() override { return m_view; }
    STDMETHODIMP Reserved1() override { return S_OK; }
    STDMETHODIMP Reserved2() override { return S_OK; }

    STDMETHODIMP AutoScroll(POINT, BOOL) override { return E_FAIL; }
    STDMETHODIMP Operation2() override { return E_NOTIMPL; }
    STDMETHODIMP Operation3() override { return E_NOTIMPL; }
    STDMETHODIMP SetDragValue(LONG value) override {
        m_dragValue = value;
        return S_OK;
    }

private:
    static LRESULT CALLBACK StoryboardProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_ERASEBKGND)
            return 1;
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HBRUSH brush = CreateSolidBrush(ARRANGER_BACKGROUND);
            FillRect(dc, &ps.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    static bool RegisterStoryboardClass() {
        WNDCLASSA wc{};
        if (GetClassInfoA(nullptr, STORYBOARD_WINDOW_CLASS, &wc))
            return true;
        wc.lpfnWndProc = StoryboardProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = STORYBOARD_WINDOW_CLASS;
        return RegisterClassA(&wc) != 0;
    }

    Kind m_kind;
    LONG m_key = -1;
    HWND m_hwnd = nullptr;
    HWND m_view = nullptr;
    bool m_toolTips = false;
    LONG m_dragValue = 0;
};

// The program-wide map from key to window; every entry holds one reference per attached view.
std::map<LONG, IDrawModeWindow*> g_map;
// The views holding their references: one attachment and one release each.
std::set<HWND> g_attachedViews;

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

void PointWindowAt(IDrawModeWindow* w, ProjektInfo* arrangement) {
    if (arrangement && w->GetKey() == 0)
        if (HWND h = w->GetHwnd(); h && ArrangementOfWindow(h))
            AttachArrangerWindow(h, arrangement);
}

} // namespace

HRESULT CreateDrawModeWindow(REFCLSID clsid, IDrawModeWindow** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    DrawModeWindow* made = nullptr;
    if (IsEqualGUID(clsid, CLSID_CArrangerDrawModeWindow))
        made = new (std::nothrow) DrawModeWindow(Kind::Arranger);
    else if (IsEqualGUID(clsid, CLSID_CStoryBoardDrawModeWindow))
        made = new (std::nothrow) DrawModeWindow(Kind::Storyboard);
    else if (IsEqualGUID(clsid, CLSID_CMultiLineSBDrawModeWindow)) {
        IDrawModeWindow* w = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawModeWindow,
                                       reinterpret_cast<void**>(&w))) &&
            w) {
            *out = w;
            return S_OK;
        }
        return E_OUTOFMEMORY;
    }
    if (!made)
        return E_OUTOFMEMORY;
    return made->NonDelegatingQueryInterface(IID_IDrawModeWindow, reinterpret_cast<void**>(out));
}

LONG DrawModeWindowKey(int32_t drawMode) {
    return drawMode == 0 || drawMode == 2 ? 0 : drawMode;
}

void AttachDrawModeWindows(HWND view, ProjektInfo* arrangement) {
    if (!view)
        return;
    if (!g_attachedViews.insert(view).second) {
        ReparentDrawModeWindows(view, arrangement, true);
        return;
    }
    for (const ClassEntry& c : kClasses) {
        const LONG key = c.keyBits ? FirstDrawModeWith(c.keyBits) : 0;
        if (key < 0 || g_map.count(key))
            continue;
        IDrawModeWindow* w = nullptr;
        // The creation's reference becomes this view's; the window itself is made below.
        if (SUCCEEDED(CreateDrawModeWindow(*c.clsid, &w)) && w)
            g_map[key] = w;
    }
    for (auto it = g_map.begin(); it != g_map.end();) {
        IDrawModeWindow* w = it->second;
        if (w->GetHwnd()) {
            w->AddRef();
        } else if (FAILED(w->Create(arrangement, view, it->first))) {
            // A window that cannot be made leaves the map.
            w->Release();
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
        const HWND old = ParentOf(h);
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
    if (!parent || (parent != view && parent != ParentOf(view)))
        return E_FAIL;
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
    PointWindowAt(target, arrangement);
    const bool wasHidden = !target->IsVisible();
    IDrawModeWindow* previous = nullptr;
    if (wasHidden)
        for (auto& [key, w] : g_map)
            if (w != target && IsOwnDrawModeWindow(view, w->GetHwnd()) && w->IsVisible())
                previous = w;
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
    if (wasHidden) {
        if (target->IsVisible())
            SetFocus(target->GetHwnd());
        if (arrangement)
            SetMyViews(arrangement, false);
    }
    target->Release();
}

void PlaceDrawModeWindows(HWND view) {
    if (!view)
        return;
    RECT r{};
    if (HWND placeholder = GetDlgItem(view, IDC_PLACEHOLDER)) {
        GetWindowRect(placeholder, &r);
        MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetClientRect(view, &r);
    }
    for (auto& [key, w] : g_map)
        if (IsOwnDrawModeWindow(view, w->GetHwnd()))
            w->Move(&r);
}

bool IsOwnDrawModeWindow(HWND view, HWND window) {
    return window && IsWindow(window) && view && GetParent(window) == view;
}

void ReleaseDrawModeWindows(HWND view) {
    if (!g_attachedViews.erase(view))
        return;
    for (auto& [key, w] : g_map) {
        IDrawModeWindowStatic* s = nullptr;
        if (SUCCEEDED(w->QueryInterface(IID_IDrawModeWindowStatic, reinterpret_cast<void**>(&s))) && s) {
            s->OnViewDestroyed(view);
            s->Release();
        }
    }
    for (auto it = g_map.begin(); it != g_map.end();) {
        IDrawModeWindow* w = it->second;
        const bool own = IsOwnDrawModeWindow(view, w->GetHwnd());
        if (w->Release() == 0) {
            it = g_map.erase(it);
            continue;
        }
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

} // namespace views
