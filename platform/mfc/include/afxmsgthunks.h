// The dispatch functions behind the message-map entries (afxmsgmap.h): one per handler
// signature, made for each handler at compile time. Each unpacks wParam/lParam as the message
// defines them and converts the handler through the framework's signature, so a handler of the
// wrong type does not compile.
#pragma once

#include "afxapp.h"
#include "afxmenu.h"
#include "afxwnd.h"

class CListBox;
class CScrollBar;

namespace afx {

inline CWnd* W(CCmdTarget* t) {
    return static_cast<CWnd*>(t);
}
inline CWnd* Wnd(WPARAM h) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(h));
}
inline CWnd* Wnd(LPARAM h) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(h));
}
inline CPoint Pt(LPARAM lParam) {
    return CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}
template <class P> inline P Ptr(LPARAM lParam) {
    return reinterpret_cast<P>(lParam);
}

#define AFX_WND_THUNK(name, sig, ...)                                                                        \
    template <auto Fn> LRESULT name(CCmdTarget* t, const AFX_MSGCALL& c) {                                   \
        constexpr auto pf = static_cast<sig>(Fn);                                                            \
        (void)c;                                                                                             \
        __VA_ARGS__                                                                                          \
    }

AFX_WND_THUNK(Msg_v_v, void (CWnd::*)(), (W(t)->*pf)(); return 0;)
AFX_WND_THUNK(Msg_i_cs, int (CWnd::*)(LPCREATESTRUCT), return (W(t)->*pf)(Ptr<LPCREATESTRUCT>(c.lParam));)
AFX_WND_THUNK(Msg_b_cs, BOOL (CWnd::*)(LPCREATESTRUCT), return (W(t)->*pf)(Ptr<LPCREATESTRUCT>(c.lParam));)
AFX_WND_THUNK(Msg_v_move, void (CWnd::*)(int, int),
              (W(t)->*pf)(static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam)));
              return 0;)
AFX_WND_THUNK(Msg_v_size, void (CWnd::*)(UINT, int, int),
              (W(t)->*pf)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_u_rect, void (CWnd::*)(UINT, LPRECT),
              (W(t)->*pf)(static_cast<UINT>(c.wParam), Ptr<LPRECT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_v_activate, void (CWnd::*)(UINT, CWnd*, BOOL),
              (W(t)->*pf)(LOWORD(c.wParam), Wnd(c.lParam), HIWORD(c.wParam));
              return 0;)
AFX_WND_THUNK(Msg_v_b_dw, void (CWnd::*)(BOOL, DWORD),
              (W(t)->*pf)(static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_Ww, void (CWnd::*)(CWnd*), (W(t)->*pf)(Wnd(c.wParam)); return 0;)
AFX_WND_THUNK(Msg_v_Wl, void (CWnd::*)(CWnd*), (W(t)->*pf)(Wnd(c.lParam)); return 0;)
AFX_WND_THUNK(Msg_v_b, void (CWnd::*)(BOOL), (W(t)->*pf)(static_cast<BOOL>(c.wParam)); return 0;)
AFX_WND_THUNK(Msg_b_D, BOOL (CWnd::*)(CDC*),
              return (W(t)->*pf)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));)
AFX_WND_THUNK(Msg_v_b_u, void (CWnd::*)(BOOL, UINT),
              (W(t)->*pf)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_h_D_W_u, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT),
              const AFX_CTLCOLOR* ctl = Ptr<AFX_CTLCOLOR*>(c.lParam);
              return reinterpret_cast<LRESULT>((W(t)->*pf)(CDC::FromHandle(ctl->hDC),
                                                           CWnd::FromHandle(ctl->hWnd), ctl->nCtlType));)
AFX_WND_THUNK(Msg_h_D_u, HBRUSH (CWnd::*)(CDC*, UINT), const AFX_CTLCOLOR* ctl = Ptr<AFX_CTLCOLOR*>(c.lParam);
              return reinterpret_cast<LRESULT>((W(t)->*pf)(CDC::FromHandle(ctl->hDC), ctl->nCtlType));)
AFX_WND_THUNK(Msg_b_W_u_u, BOOL (CWnd::*)(CWnd*, UINT, UINT),
              return (W(t)->*pf)(Wnd(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
AFX_WND_THUNK(Msg_i_W_u_u, int (CWnd::*)(CWnd*, UINT, UINT),
              return (W(t)->*pf)(Wnd(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));)
AFX_WND_THUNK(Msg_v_mmi, void (CWnd::*)(MINMAXINFO*), (W(t)->*pf)(Ptr<MINMAXINFO*>(c.lParam)); return 0;)
AFX_WND_THUNK(Msg_v_i_dis, void (CWnd::*)(int, LPDRAWITEMSTRUCT),
              (W(t)->*pf)(static_cast<int>(c.wParam), Ptr<LPDRAWITEMSTRUCT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_v_i_mis, void (CWnd::*)(int, LPMEASUREITEMSTRUCT),
              (W(t)->*pf)(static_cast<int>(c.wParam), Ptr<LPMEASUREITEMSTRUCT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_v_i_del, void (CWnd::*)(int, LPDELETEITEMSTRUCT),
              (W(t)->*pf)(static_cast<int>(c.wParam), Ptr<LPDELETEITEMSTRUCT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_i_i_cmp, int (CWnd::*)(int, LPCOMPAREITEMSTRUCT),
              return (W(t)->*pf)(static_cast<int>(c.wParam), Ptr<LPCOMPAREITEMSTRUCT>(c.lParam));)
AFX_WND_THUNK(Msg_v_wp, void (CWnd::*)(WINDOWPOS*), (W(t)->*pf)(Ptr<WINDOWPOS*>(c.lParam)); return 0;)
AFX_WND_THUNK(Msg_v_b_nccs, void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*),
              (W(t)->*pf)(static_cast<BOOL>(c.wParam), Ptr<NCCALCSIZE_PARAMS*>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_l_p, LRESULT (CWnd::*)(CPoint), return (W(t)->*pf)(Pt(c.lParam));)
AFX_WND_THUNK(Msg_b_b, BOOL (CWnd::*)(BOOL), return (W(t)->*pf)(static_cast<BOOL>(c.wParam));)
AFX_WND_THUNK(Msg_u_v, UINT (CWnd::*)(), return static_cast<LRESULT>((W(t)->*pf)());)
AFX_WND_THUNK(Msg_v_u_p, void (CWnd::*)(UINT, CPoint), (W(t)->*pf)(static_cast<UINT>(c.wParam), Pt(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_u_u_p, void (CWnd::*)(UINT, UINT, CPoint),
              (W(t)->*pf)(GET_KEYSTATE_WPARAM(c.wParam), GET_XBUTTON_WPARAM(c.wParam), Pt(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_b_u_s_p, BOOL (CWnd::*)(UINT, short, CPoint),
              return (W(t)->*pf)(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), Pt(c.lParam));)
AFX_WND_THUNK(Msg_v_u_s_p, void (CWnd::*)(UINT, short, CPoint),
              (W(t)->*pf)(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)), Pt(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_key, void (CWnd::*)(UINT, UINT, UINT),
              (W(t)->*pf)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_u_l, void (CWnd::*)(UINT, LPARAM), (W(t)->*pf)(static_cast<UINT>(c.wParam), c.lParam);
              return 0;)
AFX_WND_THUNK(Msg_v_timer, void (CWnd::*)(UINT_PTR), (W(t)->*pf)(static_cast<UINT_PTR>(c.wParam)); return 0;)
AFX_WND_THUNK(Msg_v_u_u, void (CWnd::*)(UINT, UINT),
              (W(t)->*pf)(LOWORD(c.wParam), static_cast<UINT>(static_cast<short>(HIWORD(c.wParam))));
              return 0;)
AFX_WND_THUNK(Msg_v_M, void (CWnd::*)(CMenu*),
              (W(t)->*pf)(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)));
              return 0;)
AFX_WND_THUNK(Msg_v_M_u_b, void (CWnd::*)(CMenu*, UINT, BOOL),
              (W(t)->*pf)(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam),
                          HIWORD(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_M_u, void (CWnd::*)(CMenu*, UINT),
              (W(t)->*pf)(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), static_cast<UINT>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_menuselect, void (CWnd::*)(UINT, UINT, HMENU),
              (W(t)->*pf)(LOWORD(c.wParam), HIWORD(c.wParam), Ptr<HMENU>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_l_menuchar, LRESULT (CWnd::*)(UINT, UINT, CMenu*),
              return (W(t)->*pf)(LOWORD(c.wParam), HIWORD(c.wParam),
                                 CMenu::FromHandle(Ptr<HMENU>(c.lParam)));)
AFX_WND_THUNK(Msg_v_u_Wl, void (CWnd::*)(UINT, CWnd*),
              (W(t)->*pf)(static_cast<UINT>(c.wParam), Wnd(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_W_p, void (CWnd::*)(CWnd*, CPoint), (W(t)->*pf)(Wnd(c.wParam), Pt(c.lParam)); return 0;)
AFX_WND_THUNK(Msg_v_u_sz, void (CWnd::*)(UINT, LPCTSTR),
              (W(t)->*pf)(static_cast<UINT>(c.wParam), Ptr<LPCTSTR>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_display, void (CWnd::*)(UINT, int, int),
              (W(t)->*pf)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_v_drop, void (CWnd::*)(HDROP), (W(t)->*pf)(reinterpret_cast<HDROP>(c.wParam)); return 0;)
AFX_WND_THUNK(Msg_b_help, BOOL (CWnd::*)(HELPINFO*), return (W(t)->*pf)(Ptr<HELPINFO*>(c.lParam));)
AFX_WND_THUNK(Msg_v_i_ss, void (CWnd::*)(int, LPSTYLESTRUCT),
              (W(t)->*pf)(static_cast<int>(c.wParam), Ptr<LPSTYLESTRUCT>(c.lParam));
              return 0;)
AFX_WND_THUNK(Msg_b_v, BOOL (CWnd::*)(), return (W(t)->*pf)();)
AFX_WND_THUNK(Msg_b_u_dw, BOOL (CWnd::*)(UINT, DWORD_PTR),
              return (W(t)->*pf)(static_cast<UINT>(c.wParam), static_cast<DWORD_PTR>(c.lParam));)
AFX_WND_THUNK(Msg_v_mdiactivate, void (CWnd::*)(BOOL, CWnd*, CWnd*),
              (W(t)->*pf)(reinterpret_cast<HWND>(c.lParam) == W(t)->m_hWnd, Wnd(c.lParam), Wnd(c.wParam));
              return 0;)
AFX_WND_THUNK(Msg_v_appcommand, void (CWnd::*)(CWnd*, UINT, UINT, UINT),
              (W(t)->*pf)(Wnd(c.wParam), static_cast<UINT>(GET_APPCOMMAND_LPARAM(c.lParam)),
                          static_cast<UINT>(HIWORD(c.lParam) & FAPPCOMMAND_MASK), LOWORD(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_l_D_u, LRESULT (CWnd::*)(CDC*, UINT),
              return (W(t)->*pf)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)),
                                 static_cast<UINT>(c.lParam));)
AFX_WND_THUNK(Msg_v_dis, void (CWnd::*)(LPDRAWITEMSTRUCT), (W(t)->*pf)(Ptr<LPDRAWITEMSTRUCT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_v_mis, void (CWnd::*)(LPMEASUREITEMSTRUCT), (W(t)->*pf)(Ptr<LPMEASUREITEMSTRUCT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_v_del, void (CWnd::*)(LPDELETEITEMSTRUCT), (W(t)->*pf)(Ptr<LPDELETEITEMSTRUCT>(c.lParam));
              return TRUE;)
AFX_WND_THUNK(Msg_i_cmp, int (CWnd::*)(LPCOMPAREITEMSTRUCT),
              return (W(t)->*pf)(Ptr<LPCOMPAREITEMSTRUCT>(c.lParam));)
AFX_WND_THUNK(Msg_i_u_u, int (CWnd::*)(UINT, UINT), return (W(t)->*pf)(LOWORD(c.wParam), HIWORD(c.wParam));)
AFX_WND_THUNK(Msg_l_w_l, LRESULT (CWnd::*)(WPARAM, LPARAM), return (W(t)->*pf)(c.wParam, c.lParam);)

#undef AFX_WND_THUNK

// CScrollBar and CListBox derive from CWnd alone, so a CWnd of such a control is one (the
// framework passes the control's CWnd, temporary or not, as the framework always has).
template <auto Fn> LRESULT Msg_v_scroll(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(Fn);
    (W(t)->*pf)(LOWORD(c.wParam), static_cast<UINT>(static_cast<short>(HIWORD(c.wParam))),
                reinterpret_cast<CScrollBar*>(Wnd(c.lParam)));
    return 0;
}
template <auto Fn> LRESULT Msg_i_u_Lb_u(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<int (CWnd::*)(UINT, CListBox*, UINT)>(Fn);
    return (W(t)->*pf)(LOWORD(c.wParam), reinterpret_cast<CListBox*>(Wnd(c.lParam)), HIWORD(c.wParam));
}

template <auto Fn> LRESULT Thread_v_w_l(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<void (CWinThread::*)(WPARAM, LPARAM)>(Fn);
    (static_cast<CWinThread*>(t)->*pf)(c.wParam, c.lParam);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Commands and notifications: the answer is whether the command counts as handled.

template <auto Fn> LRESULT Cmd_v(CCmdTarget* t, const AFX_MSGCALL&) {
    constexpr auto pf = static_cast<void (CCmdTarget::*)()>(Fn);
    (t->*pf)();
    return TRUE;
}
template <auto Fn> LRESULT Cmd_b(CCmdTarget* t, const AFX_MSGCALL&) {
    constexpr auto pf = static_cast<BOOL (CCmdTarget::*)()>(Fn);
    return (t->*pf)();
}
template <auto Fn> LRESULT Cmd_v_u(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<void (CCmdTarget::*)(UINT)>(Fn);
    (t->*pf)(c.nID);
    return TRUE;
}
template <auto Fn> LRESULT Cmd_b_u(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<BOOL (CCmdTarget::*)(UINT)>(Fn);
    return (t->*pf)(c.nID);
}
template <auto Fn> LRESULT CmdUI(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<void (CCmdTarget::*)(CCmdUI*)>(Fn);
    CCmdUI* pCmdUI = static_cast<CCmdUI*>(c.pExtra);
    pCmdUI->m_bContinueRouting = FALSE;
    (t->*pf)(pCmdUI);
    BOOL handled = !pCmdUI->m_bContinueRouting;
    pCmdUI->m_bContinueRouting = FALSE;
    return handled;
}
template <auto Fn> LRESULT Notify_v(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(Fn);
    const AFX_NOTIFY* n = static_cast<const AFX_NOTIFY*>(c.pExtra);
    (t->*pf)(n->pNMHDR, n->pResult);
    return TRUE;
}
template <auto Fn> LRESULT Notify_b(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(Fn);
    const AFX_NOTIFY* n = static_cast<const AFX_NOTIFY*>(c.pExtra);
    return (t->*pf)(n->pNMHDR, n->pResult);
}
template <auto Fn> LRESULT Notify_v_u(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(Fn);
    const AFX_NOTIFY* n = static_cast<const AFX_NOTIFY*>(c.pExtra);
    (t->*pf)(c.nID, n->pNMHDR, n->pResult);
    return TRUE;
}
template <auto Fn> LRESULT Notify_b_u(CCmdTarget* t, const AFX_MSGCALL& c) {
    constexpr auto pf = static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(Fn);
    const AFX_NOTIFY* n = static_cast<const AFX_NOTIFY*>(c.pExtra);
    return (t->*pf)(c.nID, n->pNMHDR, n->pResult);
}

} // namespace afx
