// Tool tips of CWnd (EnableToolTips): one tip window per thread follows the mouse over the
// child controls of the windows that asked for tips; the text comes from the window with
// TTN_NEEDTEXT.
#include "win_internal.h"

#include <afxcmn.h>

#include <memory>

namespace {

struct TipState {
    CToolTipCtrl tip;
    HWND owner = nullptr; // the window whose tool is registered
    INT_PTR lastHit = -1;
    TOOLINFO lastInfo{};
    bool hasTool = false;

    ~TipState() {
        // At thread end the window manager may be gone: let go of the handle only.
        tip.Detach();
    }
};

thread_local std::unique_ptr<TipState> t_tips;

TipState& Tips() {
    if (!t_tips)
        t_tips = std::make_unique<TipState>();
    return *t_tips;
}

bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN || message == WM_NCMBUTTONDOWN;
}

void DropTool(TipState& st) {
    if (st.hasTool && st.tip.m_hWnd)
        st.tip.SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&st.lastInfo));
    st.hasTool = false;
    st.lastHit = -1;
    st.owner = nullptr;
}

// The mouse message of a window with tips: the tool under the mouse is (re)registered and the
// message relayed so the tip shows after the delay.
void FilterToolTipMessage(CWnd* pOwner, MSG* pMsg) {
    TipState& st = Tips();
    if (!IsMouseMessage(pMsg->message)) {
        if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
            if (st.tip.m_hWnd)
                st.tip.Pop();
        }
        return;
    }
    if (!st.tip.m_hWnd) {
        st.hasTool = false;
        CWnd* pTop = pOwner->GetTopLevelParent();
        if (!st.tip.Create(pTop ? pTop : pOwner, TTS_ALWAYSTIP))
            return;
    }
    CPoint point = pMsg->pt;
    pOwner->ScreenToClient(&point);
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    INT_PTR hit = pOwner->OnToolHitTest(point, &ti);
    if (hit != st.lastHit || pOwner->m_hWnd != st.owner) {
        DropTool(st);
        if (hit != -1) {
            if (!ti.hwnd)
                ti.hwnd = pOwner->m_hWnd;
            if (st.tip.SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti))) {
                st.lastInfo = ti;
                st.hasTool = true;
                st.owner = pOwner->m_hWnd;
                st.lastHit = hit;
                st.tip.Activate(TRUE);
            }
        }
    }
    if (st.hasTool) {
        st.tip.RelayEvent(pMsg);
        if (IsButtonDown(pMsg->message))
            st.tip.Pop();
    }
}

} // namespace

BOOL CWnd::EnableToolTips(BOOL bEnable) {
    if (bEnable) {
        m_nFlags |= WF_TOOLTIPS;
        return TRUE;
    }
    m_nFlags &= ~WF_TOOLTIPS;
    if (t_tips && t_tips->owner == m_hWnd)
        DropTool(*t_tips);
    return TRUE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    // The visible child under the point (disabled ones too: they may explain why).
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(hChild))
            continue;
        CRect rect;
        ::GetWindowRect(hChild, &rect);
        ScreenToClient(&rect);
        if (!rect.PtInRect(point))
            continue;
        if (pTI) {
            pTI->hwnd = m_hWnd;
            pTI->uId = reinterpret_cast<UINT_PTR>(hChild);
            pTI->uFlags |= TTF_IDISHWND;
            pTI->lpszText = LPSTR_TEXTCALLBACK;
            if (!(::SendMessageA(hChild, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
                pTI->uFlags |= TTF_CENTERTIP;
        }
        return ::GetDlgCtrlID(hChild);
    }
    return -1;
}

void PASCAL CWnd::CancelToolTips(BOOL) {
    if (t_tips && t_tips->tip.m_hWnd)
        t_tips->tip.Pop();
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
    if (m_nFlags & WF_TOOLTIPS)
        FilterToolTipMessage(this, pMsg);
    return FALSE;
}
