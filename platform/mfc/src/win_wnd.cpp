// CWnd: attaching to windows, subclassing, creation through the framework's creation hook and
// the framework's window classes.
#include "win_internal.h"

#include <cstdio>
#include <set>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace {

bool IsInsertAfterValue(HWND h) {
    return h == HWND_BOTTOM || h == HWND_TOPMOST || h == HWND_NOTOPMOST;
}

// Attaches the window being created to the CWnd that asked for it, before its first message.
LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    afx::ThreadState& st = afx::State();
    if (code == HCBT_CREATEWND && st.pWndInit) {
        CWnd* pWndInit = st.pWndInit;
        st.pWndInit = nullptr;
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        pWndInit->Attach(hWnd);
        pWndInit->PreSubclassWindow();
        WNDPROC oldWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        if (oldWndProc != &AfxWndProc)
            *pWndInit->GetSuperWndProcAddr() = oldWndProc;
    }
    return ::CallNextHookEx(st.hHookCbt, code, wParam, lParam);
}

std::mutex g_classLock;

// Registers a class of the framework (DefWindowProc as its procedure; the CWnd subclasses it).
LPCTSTR RegisterFrameworkClass(const std::string& name, UINT style, HCURSOR cursor, HBRUSH background,
                               HICON icon) {
    static std::set<std::string> names;
    std::lock_guard<std::mutex> g(g_classLock);
    auto it = names.find(name);
    if (it != names.end())
        return it->c_str();
    WNDCLASSA wc{};
    HINSTANCE instance = AfxGetInstanceHandle();
    if (!::GetClassInfoA(instance, name.c_str(), &wc)) {
        wc = WNDCLASSA{};
        wc.style = style;
        wc.lpfnWndProc = &::DefWindowProcA;
        wc.hInstance = instance;
        wc.hIcon = icon;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.lpszClassName = name.c_str();
        if (!::RegisterClassA(&wc))
            return nullptr;
    }
    return names.insert(name).first->c_str();
}

} // namespace

namespace afx {

LPCTSTR DefaultWndClass() {
    static LPCTSTR name = RegisterFrameworkClass("AfxWnd", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                                 ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    return name;
}

LPCTSTR FrameOrViewClass() {
    static LPCTSTR name = RegisterFrameworkClass(
        "AfxFrameOrView", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)), nullptr);
    return name;
}

LPCTSTR MDIFrameClass() {
    static LPCTSTR name = RegisterFrameworkClass("AfxMDIFrame", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                                 ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    return name;
}

} // namespace afx

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    char name[128];
    std::snprintf(name, sizeof(name), "Afx:%p:%x:%p:%p:%p", static_cast<void*>(AfxGetInstanceHandle()),
                  nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                  static_cast<void*>(hIcon));
    LPCTSTR registered = RegisterFrameworkClass(name, nClassStyle, hCursor, hbrBackground, hIcon);
    if (!registered)
        AfxThrowResourceException();
    return registered;
}

WNDPROC AFXAPI AfxGetAfxWndProc() {
    return &AfxWndProc;
}

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) {
    afx::ThreadState& st = afx::State();
    if (st.cbtHookCount++ == 0 && !st.hHookCbt)
        st.hHookCbt = ::SetWindowsHookExA(WH_CBT, &CbtFilterHook, nullptr, ::GetCurrentThreadId());
    st.pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate() {
    afx::ThreadState& st = afx::State();
    BOOL attached = st.pWndInit == nullptr;
    st.pWndInit = nullptr;
    if (st.cbtHookCount > 0 && --st.cbtHookCount == 0 && st.hHookCbt) {
        ::UnhookWindowsHookEx(st.hHookCbt);
        st.hHookCbt = nullptr;
    }
    return attached;
}

// ---------------------------------------------------------------------------------------------

CWnd::~CWnd() {
    if (!m_hWnd || IsInsertAfterValue(m_hWnd))
        return;
    // The object's own window goes with it.
    if (afx::WndMap().LookupPermanent(m_hWnd) == this)
        DestroyWindow();
    if (m_hWnd)
        Detach();
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    if (CWnd* permanent = afx::WndMap().LookupPermanent(hWnd))
        return permanent;
    afx::ThreadState& st = afx::State();
    auto it = st.tempWnd.find(hWnd);
    if (it != st.tempWnd.end())
        return it->second;
    CWnd* temp = afx::NewTempWnd(hWnd);
    temp->m_hWnd = hWnd;
    st.tempWnd.emplace(hWnd, temp);
    return temp;
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    return hWnd ? afx::WndMap().LookupPermanent(hWnd) : nullptr;
}

void PASCAL CWnd::DeleteTempMap() {
    afx::ThreadState& st = afx::State();
    auto temps = std::move(st.tempWnd);
    st.tempWnd.clear();
    for (auto& [key, wnd] : temps) {
        wnd->m_hWnd = nullptr;
        delete wnd;
    }
}

BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    m_hWnd = hWndNew;
    afx::WndMap().SetPermanent(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd && !IsInsertAfterValue(hWnd))
        afx::WndMap().RemovePermanent(hWnd, this);
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::PreSubclassWindow() {}

WNDPROC* CWnd::GetSuperWndProcAddr() {
    return &m_pfnSuper;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!::IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A window that already goes through a CWnd cannot get a second one.
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC)) == &AfxWndProc &&
        afx::WndMap().LookupPermanent(hWnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC oldWndProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (!oldWndProc) {
        Detach();
        return FALSE;
    }
    if (oldWndProc != &AfxWndProc)
        *GetSuperWndProcAddr() = oldWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hWndControl = nullptr;
    if (pParent)
        pParent->GetDlgItem(static_cast<int>(nID), &hWndControl);
    if (!hWndControl) {
        SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
        return FALSE;
    }
    return SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
    WNDPROC* lplpfn = GetSuperWndProcAddr();
    if (m_hWnd && *lplpfn)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*lplpfn));
    *lplpfn = nullptr;
    return Detach();
}

// ---------------------------------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = afx::DefaultWndClass();
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // A CWnd made this way is always a child.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    afx::SpanOf(rect.left, rect.right), afx::SpanOf(rect.top, rect.bottom),
                    afx::Hwnd(pParentWnd), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    afx::SpanOf(rect.left, rect.right), afx::SpanOf(rect.top, rect.bottom),
                    afx::Hwnd(pParentWnd), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd) {
        // One window per object.
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }

    AfxHookWindowCreate(this);
    HWND hWnd =
        ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                          cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // The hook never ran: the window was refused before it existed; the object cleans up as
    // after a destroyed window. After a failure `this` may be gone (frames delete themselves).
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    HWND hWndOrig = m_hWnd;
    bool permanent = afx::WndMap().LookupPermanent(hWndOrig) == this;
    BOOL result = ::DestroyWindow(hWndOrig);
    // A permanent object was detached by OnNcDestroy and may be deleted by now.
    if (!permanent)
        Detach();
    else if (!result && afx::WndMap().LookupPermanent(hWndOrig) == this && !::IsWindow(hWndOrig))
        Detach();
    return result;
}
