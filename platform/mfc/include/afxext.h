// Extensions of the framework: CBitmapButton (an owner-drawn button showing one of up to four
// bitmaps for its states).
#pragma once

#include "afxwin.h"
#include "afxcontrolbar.h"

class CBitmapButton : public CButton {
    DECLARE_DYNAMIC(CBitmapButton)
public:
    CBitmapButton() = default;
    ~CBitmapButton() override;

    // The bitmaps come from the program's bitmap resources; there are none in this layer yet,
    // so these answer FALSE (ERROR_RESOURCE_TYPE_NOT_FOUND) unless the bitmaps are attached to
    // the members directly.
    BOOL LoadBitmaps(LPCTSTR lpszBitmapResource, LPCTSTR lpszBitmapResourceSel = nullptr,
                     LPCTSTR lpszBitmapResourceFocus = nullptr, LPCTSTR lpszBitmapResourceDisabled = nullptr);
    BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                     UINT nIDBitmapResourceDisabled = 0);
    // Subclasses the dialog's button and loads the bitmaps named after its caption ("U", "D",
    // "F", "X" appended).
    BOOL AutoLoad(UINT nID, CWnd* pParent);
    // The button takes the size of its first bitmap.
    void SizeToContent();

    CBitmap m_bitmap;         // up
    CBitmap m_bitmapSel;      // pressed
    CBitmap m_bitmapFocus;    // with the focus
    CBitmap m_bitmapDisabled; // disabled

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};

// The splitter window in its static form: a grid of panes (views) fixed at creation, one or more
// rows and columns, separated by bars the person drags to share the space. A column (row) keeps
// its ideal width (height) and never gets smaller than its minimum unless the window is too
// small; the last column (row) takes what is left.
class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override;

    // nRows x nCols panes (each 1 to 16); the window is child nID of the parent (normally
    // AFX_IDW_PANE_FIRST, so that the frame lays it out over its client area).
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // A view of the class as the pane; sizeInit gives the ideal width and height of its column
    // and row.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const;
    // Places the panes and bars after a size change or new column and row information.
    virtual void RecalcLayout();

    // Width of the bars between panes.
    int m_cxSplitterGap = 6;
    int m_cySplitterGap = 6;

protected:
    struct CRowColInfo {
        int nMinSize = 0;
        int nIdealSize = 0;
        int nCurSize = 0;
    };
    // The column (>= 0) whose right bar, or the row whose bottom bar, is under the point (-1: none).
    int HitColumnBar(CPoint pt) const;
    int HitRowBar(CPoint pt) const;
    void LayoutOneWay(CRowColInfo* info, int count, int total, int gap);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

    int m_nRows = 0;
    int m_nCols = 0;
    CRowColInfo m_colInfo[16];
    CRowColInfo m_rowInfo[16];
    // The bar being dragged: column or row, its index, the offset of the grip inside it.
    int m_dragCol = -1;
    int m_dragRow = -1;
    int m_dragOffset = 0;
};
