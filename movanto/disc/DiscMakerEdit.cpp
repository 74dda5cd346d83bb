#include "disc/DiscMakerEdit.h"

#include "disc/DiscMaker.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutTypes.h"

BOOL CDiscMakerEdit::CreateTab(CWnd* parent) {
    RECT area{0, 0, 720, 480};
    if (parent && parent->GetSafeHwnd())
        ::GetClientRect(parent->m_hWnd, &area);
    const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | WS_CLIPCHILDREN;
    if (!CreateEx(0, nullptr, "DiscMaker", style, area, parent, IDD_DISCMAKER_EDIT))
        return FALSE;
    if (auto* layout = dynamic_cast<CLayoutWnd*>(this))
        layout->RegisterLayoutWindow("DiscMaker", LAYOUT_WINDOW_VISIBLE_BURN, GetScreenLayoutManager(), TRUE);
    return TRUE;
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
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    if (message == WM_MOVE)
        NotifyEditTabMoved();
    return result;
}

CDiscMakerEditLayoutWnd& GetDiscMakerEditWindow() {
    static auto* window = new CDiscMakerEditLayoutWnd;
    return *window;
}
