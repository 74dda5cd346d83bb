// CCtrlView, CTreeView and CListView: views whose windows are controls.
#include "win_internal.h"

#include <afxcview.h>

// As the frames make their views.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

IMPLEMENT_DYNCREATE(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CTreeView, CCtrlView)
IMPLEMENT_DYNCREATE(CListView, CCtrlView)

BEGIN_MESSAGE_MAP(CCtrlView, CView)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs) {
    if (m_strClass.IsEmpty()) {
        // A control view without its control class has nothing to show.
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    cs.lpszClass = m_strClass;
    cs.style |= static_cast<LONG>(m_dwDefaultStyle);
    return CView::PreCreateWindow(cs);
}

void CCtrlView::OnDraw(CDC*) {}

void CCtrlView::OnPaint() {
    Default();
}

CTreeView::CTreeView() : CCtrlView(WC_TREEVIEW, AFX_WS_DEFAULT_VIEW) {}

CTreeView::~CTreeView() {
    m_ctrl.m_hWnd = nullptr;
}

CTreeCtrl& CTreeView::GetTreeCtrl() const {
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

CListView::CListView() : CCtrlView(WC_LISTVIEW, AFX_WS_DEFAULT_VIEW) {}

CListView::~CListView() {
    m_ctrl.m_hWnd = nullptr;
}

CListCtrl& CListView::GetListCtrl() const {
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}
