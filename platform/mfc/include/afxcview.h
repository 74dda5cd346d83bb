// Views that are controls: CCtrlView (a view whose window is of a control class), CTreeView
// (the tree view) and CListView (the list view). The control draws itself; the view only keeps
// its place in the frame.
#pragma once

#include "afxcmn.h"
#include "afxdocview.h"

class CCtrlView : public CView {
    DECLARE_DYNCREATE(CCtrlView)
public:
    CCtrlView() = default;
    CCtrlView(LPCTSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass), m_dwDefaultStyle(dwStyle) {}
    ~CCtrlView() override = default;

    // The control class and the styles that creation adds.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDraw(CDC* pDC) override;

    CString m_strClass;
    DWORD m_dwDefaultStyle = 0;

protected:
    // The control paints itself.
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CTreeView : public CCtrlView {
    DECLARE_DYNCREATE(CTreeView)
public:
    CTreeView();
    ~CTreeView() override;
    // The view's window as the tree control.
    CTreeCtrl& GetTreeCtrl() const;

private:
    // Speaks to the view's window without being in the window map.
    mutable CTreeCtrl m_ctrl;
};

class CListView : public CCtrlView {
    DECLARE_DYNCREATE(CListView)
public:
    CListView();
    ~CListView() override;
    // The view's window as the list control.
    CListCtrl& GetListCtrl() const;

private:
    mutable CListCtrl m_ctrl;
};
