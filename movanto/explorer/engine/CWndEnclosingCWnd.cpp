// The window that takes another one in.
#include "explorer/engine/CWndEnclosingCWnd.h"

BEGIN_MESSAGE_MAP(CWndEnclosingCWnd, CWnd)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWndEnclosingCWnd::~CWndEnclosingCWnd() {
    if (GetSafeHwnd())
        DestroyWindow();
}

void CWndEnclosingCWnd::OnDestroy() {
    // The enclosed window is its creator's: it leaves, hidden, before this window's children go.
    if (m_pEnclosed && m_pEnclosed->GetSafeHwnd() && ::GetParent(m_pEnclosed->m_hWnd) == m_hWnd) {
        m_pEnclosed->ShowWindow(SW_HIDE);
        m_pEnclosed->SetParent(GetParent());
    }
    CWnd::OnDestroy();
}

BOOL CWndEnclosingCWnd::CreateEnclosing(CWnd* enclosed, CWnd* parent, UINT id) {
    if (!parent || !enclosed)
        return FALSE;
    RECT rect{0, 0, 10, 10};
    if (enclosed->GetSafeHwnd())
        enclosed->GetClientRect(&rect);
    if (!CWnd::CreateEx(WS_EX_CONTROLPARENT, nullptr, "WOX CWnd Enclosing Wnd", WS_CHILD, rect, parent, id,
                        nullptr))
        return FALSE;
    m_pEnclosed = enclosed;
    if (enclosed->GetSafeHwnd()) {
        enclosed->SetParent(this);
        enclosed->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

BOOL CWndEnclosingCWnd::SetEnclosedWindow(CWnd* window) {
    m_pEnclosed = window;
    if (!window || !window->GetSafeHwnd())
        return FALSE;
    if (GetSafeHwnd())
        window->SetParent(this);
    window->ShowWindow(SW_HIDE);
    return TRUE;
}

void CWndEnclosingCWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_pEnclosed && m_pEnclosed->GetSafeHwnd()) {
        m_pEnclosed->MoveWindow(0, 0, cx, cy, FALSE);
        m_pEnclosed->Invalidate();
    }
}

void CWndEnclosingCWnd::OnShowWindow(BOOL show, UINT status) {
    if (m_pEnclosed && m_pEnclosed->GetSafeHwnd())
        m_pEnclosed->ShowWindow(show ? SW_SHOW : SW_HIDE);
    CWnd::OnShowWindow(show, status);
}
