#include "disc/DiscMakerEdit.h"
#include "disc/DiscFillLevel.h"

#include "disc/DiscMaker.h"
#include "disc/DiscPreviewWindow.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutTypes.h"

#include <win32/dialog.h>

namespace {

// A child is not told when its top-level window moves: the top-level window of the tab is
// watched, and its moves are reported as the tab's.
HWND g_watchedRoot = nullptr; // GUI thread only
WNDPROC g_rootProc = nullptr; // GUI thread only

LRESULT CALLBACK WatchRootMoves(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC next = g_rootProc;
    if (message == WM_NCDESTROY && wnd == g_watchedRoot) {
        ::SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
        g_watchedRoot = nullptr;
        g_rootProc = nullptr;
    }
    const LRESULT result = next ? ::CallWindowProcA(next, wnd, message, wParam, lParam)
                                : ::DefWindowProcA(wnd, message, wParam, lParam);
    if (message == WM_MOVE && wnd == g_watchedRoot)
        GetDiscMakerEditWindow().NotifyEditTabMoved();
    return result;
}

void WatchRoot(HWND tab) {
    HWND root = tab ? ::GetAncestor(tab, GA_ROOT) : nullptr;
    if (!root || root == tab || root == g_watchedRoot)
        return;
    g_rootProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(root, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchRootMoves)));
    g_watchedRoot = g_rootProc ? root : nullptr;
}

// Back to the top-level window's own procedure, unless someone subclassed it after us.
void StopWatchingRoot() {
    if (!g_watchedRoot)
        return;
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(g_watchedRoot, GWLP_WNDPROC)) == &WatchRootMoves) {
        ::SetWindowLongPtrA(g_watchedRoot, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_rootProc));
        g_watchedRoot = nullptr;
        g_rootProc = nullptr;
    }
}

} // namespace

void RegisterDiscMakerEditTemplate() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.caption = "DiscMaker";
    t.cx = 480;
    t.cy = 320;
    win32::RegisterDialogTemplate(IDD_DISCMAKER_EDIT, t);
}

BOOL CDiscMakerEdit::CreateTab(CWnd* parent) {
    RECT area{0, 0, 720, 480};
    if (parent && parent->GetSafeHwnd())
        ::GetClientRect(parent->m_hWnd, &area);
    RegisterDiscMakerEditTemplate();
    if (!CreateModeless(IDD_DISCMAKER_EDIT, parent) || !GetSafeHwnd())
        return FALSE;
    if (parent && parent->GetSafeHwnd()) {
        // Inside the main frame's client the tab is a child surface; without a parent it stands on
        // its own.
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE,
                            (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
        ::SetParent(m_hWnd, parent->m_hWnd);
    }
    ::SetWindowTextA(m_hWnd, "DiscMaker");
    ::SetWindowPos(m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_SHOWNA);
    if (auto* layout = dynamic_cast<CLayoutWnd*>(this))
        layout->RegisterLayoutWindow("DiscMaker", LAYOUT_WINDOW_VISIBLE_BURN, GetScreenLayoutManager(), TRUE);
    WatchRoot(m_hWnd);
    return TRUE;
}

BOOL CDiscMakerEdit::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    LoadDialogDescription("mainscreen/CDiscMakerEdit.ini", TRUE, nullptr, TRUE);
    return TRUE;
}

BOOL CDiscMakerEdit::PreTranslateMessage(MSG* message) {
    if (message && message->message == WM_KEYDOWN)
        return FALSE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(message);
}

void CDiscMakerEdit::NotifyEditTabMoved() {
    if (!GetSafeHwnd())
        return;
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    NotifyDiscMakerWindowMoved(origin.x, origin.y, origin.x - m_lastX, origin.y - m_lastY);
    m_lastX = origin.x;
    m_lastY = origin.y;
}

LRESULT CDiscMakerEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY)
        StopWatchingRoot();
    // Hidden, as when another screen is shown, the tab takes its preview away, which gives the
    // display mode back to the video monitor.
    if (message == WM_SHOWWINDOW && !wParam)
        DestroyDiscPreviewWindow();
    const LRESULT result = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
    if (message == WM_MOVE)
        NotifyEditTabMoved();
    if (message == WM_SIZE)
        PlaceDiscFillLevelWindow();
    return result;
}

CDiscMakerEditLayoutWnd& GetDiscMakerEditWindow() {
    static auto* window = new CDiscMakerEditLayoutWnd;
    return *window;
}
