// A plain child window that takes another window in, so that a window made elsewhere can be
// placed, sized and shown like a control of a skinned dialog. It never owns the window it holds.
#pragma once

#include <afxwin.h>

class CWndEnclosingCWnd : public CWnd {
public:
    CWndEnclosingCWnd() = default;
    ~CWndEnclosingCWnd() override;

    // A hidden child "WOX CWnd Enclosing Wnd" of the parent, as large as the enclosed window's
    // client area (10 x 10 when it has no window yet). FALSE without parent or enclosed window.
    BOOL CreateEnclosing(CWnd* enclosed, CWnd* parent, UINT id);
    // Takes the window in (made a hidden child of this one); FALSE for null or a window-less one.
    BOOL SetEnclosedWindow(CWnd* window);
    CWnd* GetEnclosedWindow() const { return m_pEnclosed; }

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pEnclosed = nullptr;
};
