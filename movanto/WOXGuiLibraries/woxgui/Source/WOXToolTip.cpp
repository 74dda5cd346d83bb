#include "WOXToolTip.h"

BOOL CWOX_ToolTip::Create(CWnd* owner) {
    if (!owner || !owner->m_hWnd || !CToolTipCtrl::Create(owner, TTS_ALWAYSTIP | TTS_NOPREFIX))
        return FALSE;
    m_owner = owner->m_hWnd;
    return TRUE;
}

void CWOX_ToolTip::UpdateToolText(const char* text, UINT_PTR toolId, const RECT& rect) {
    if (!m_hWnd || !m_owner || toolId == 0)
        return;
    CWnd* owner = CWnd::FromHandle(m_owner);
    TOOLINFO info{};
    if (!GetToolInfo(info, owner, toolId)) {
        AddTool(owner, text ? text : "", &rect, toolId);
        return;
    }
    SetToolRect(owner, toolId, &rect);
    UpdateTipText(text ? text : "", owner, toolId);
}

void CWOX_ToolTip::Suspend() {
    if (m_hWnd)
        Pop();
}

void CWOX_ToolTip::ShowTool(UINT_PTR toolId) {
    if (!m_hWnd || !m_owner)
        return;
    TOOLINFO info{};
    if (!GetToolInfo(info, CWnd::FromHandle(m_owner), toolId))
        return;
    // The tip shows the tool under the mouse: the owner's mouse over the tool's centre.
    MSG move{};
    move.hwnd = m_owner;
    move.message = WM_MOUSEMOVE;
    const POINT centre{(info.rect.left + info.rect.right) / 2, (info.rect.top + info.rect.bottom) / 2};
    move.lParam = MAKELPARAM(centre.x, centre.y);
    move.pt = centre;
    ::ClientToScreen(m_owner, &move.pt);
    RelayEvent(&move);
    Popup();
    ::UpdateWindow(m_hWnd);
}

bool CWOX_ToolTip::IsTipShown() const {
    return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

CString CWOX_ToolTip::GetShownText() const {
    char text[256] = {};
    if (m_hWnd)
        ::GetWindowTextA(m_hWnd, text, int(sizeof(text)));
    return text;
}

CString CWOX_ToolTip::GetToolText(UINT_PTR toolId) const {
    CString text;
    if (m_hWnd && m_owner)
        GetText(text, CWnd::FromHandle(m_owner), toolId);
    return text;
}
