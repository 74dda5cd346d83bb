// CSplitterWnd in its static form: panes fixed at creation, bars dragged with the mouse.
#include "win_internal.h"

#include <afxext.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (!pParentWnd || nRows < 1 || nRows > 16 || nCols < 1 || nCols > 16) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    m_nRows = nRows;
    m_nCols = nCols;
    CRect client;
    pParentWnd->GetClientRect(&client);
    return CWnd::Create(afx::FrameOrViewClass(), nullptr, dwStyle | WS_CLIPCHILDREN, client, pParentWnd, nID);
}

int CSplitterWnd::IdFromRowCol(int row, int col) const {
    return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext) {
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass ||
        !pViewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)) || GetPane(row, col)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    m_colInfo[col].nIdealSize = std::max(0, static_cast<int>(sizeInit.cx));
    m_rowInfo[row].nIdealSize = std::max(0, static_cast<int>(sizeInit.cy));
    CWnd* pWnd = static_cast<CWnd*>(pViewClass->CreateObject());
    if (!pWnd)
        return FALSE;
    // A view that fails to be made cleans up after itself (PostNcDestroy).
    CRect rect(0, 0, sizeInit.cx, sizeInit.cy);
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this,
                      static_cast<UINT>(IdFromRowCol(row, col)), pContext))
        return FALSE;
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    cyCur = cyMin = 0;
    if (row >= 0 && row < m_nRows) {
        cyCur = m_rowInfo[row].nCurSize;
        cyMin = m_rowInfo[row].nMinSize;
    }
}
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row >= 0 && row < m_nRows) {
        m_rowInfo[row].nIdealSize = std::max(0, cyIdeal);
        m_rowInfo[row].nMinSize = std::max(0, cyMin);
    }
}
void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    cxCur = cxMin = 0;
    if (col >= 0 && col < m_nCols) {
        cxCur = m_colInfo[col].nCurSize;
        cxMin = m_colInfo[col].nMinSize;
    }
}
void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col >= 0 && col < m_nCols) {
        m_colInfo[col].nIdealSize = std::max(0, cxIdeal);
        m_colInfo[col].nMinSize = std::max(0, cxMin);
    }
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return pane ? CWnd::FromHandle(pane) : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) {
    if (!pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd)
        return FALSE;
    int id = ::GetDlgCtrlID(pWnd->m_hWnd) - static_cast<int>(AFX_IDW_PANE_FIRST);
    int row = id / 16, col = id % 16;
    if (id < 0 || row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = row;
    if (pCol)
        *pCol = col;
    return TRUE;
}

// Every pane but the last gets its ideal size, cut to what is left (never below its minimum
// while there is room); the last one takes the rest.
void CSplitterWnd::LayoutOneWay(CRowColInfo* info, int count, int total, int gap) {
    int left = total - gap * (count - 1);
    for (int i = 0; i < count; ++i) {
        int size = i == count - 1 ? left : std::min(info[i].nIdealSize, left);
        if (i < count - 1 && size < info[i].nMinSize)
            size = std::min(info[i].nMinSize, left);
        info[i].nCurSize = std::max(0, size);
        left = std::max(0, left - info[i].nCurSize);
    }
}

void CSplitterWnd::RecalcLayout() {
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    LayoutOneWay(m_colInfo, m_nCols, client.Width(), m_cxSplitterGap);
    LayoutOneWay(m_rowInfo, m_nRows, client.Height(), m_cySplitterGap);
    int y = 0;
    for (int r = 0; r < m_nRows; ++r) {
        int x = 0;
        for (int c = 0; c < m_nCols; ++c) {
            if (CWnd* pane = GetPane(r, c)) {
                CRect want(x, y, x + m_colInfo[c].nCurSize, y + m_rowInfo[r].nCurSize);
                CRect now;
                pane->GetWindowRect(&now);
                ScreenToClient(&now);
                if (now != want)
                    pane->MoveWindow(&want);
            }
            x += m_colInfo[c].nCurSize + m_cxSplitterGap;
        }
        y += m_rowInfo[r].nCurSize + m_cySplitterGap;
    }
    Invalidate();
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CSplitterWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The panes cover the rest; what shows is the bars.
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
}

int CSplitterWnd::HitColumnBar(CPoint pt) const {
    int x = 0;
    for (int c = 0; c < m_nCols - 1; ++c) {
        x += m_colInfo[c].nCurSize;
        if (pt.x >= x && pt.x < x + m_cxSplitterGap)
            return c;
        x += m_cxSplitterGap;
    }
    return -1;
}

int CSplitterWnd::HitRowBar(CPoint pt) const {
    int y = 0;
    for (int r = 0; r < m_nRows - 1; ++r) {
        y += m_rowInfo[r].nCurSize;
        if (pt.y >= y && pt.y < y + m_cySplitterGap)
            return r;
        y += m_cySplitterGap;
    }
    return -1;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt) {
    m_dragCol = HitColumnBar(pt);
    m_dragRow = m_dragCol < 0 ? HitRowBar(pt) : -1;
    if (m_dragCol < 0 && m_dragRow < 0)
        return;
    int start = 0;
    if (m_dragCol >= 0) {
        for (int c = 0; c <= m_dragCol; ++c)
            start += m_colInfo[c].nCurSize + (c < m_dragCol ? m_cxSplitterGap : 0);
        m_dragOffset = pt.x - start;
    } else {
        for (int r = 0; r <= m_dragRow; ++r)
            start += m_rowInfo[r].nCurSize + (r < m_dragRow ? m_cySplitterGap : 0);
        m_dragOffset = pt.y - start;
    }
    SetCapture();
}

// While dragging, the pane before the bar takes the new size; the panes follow at once.
void CSplitterWnd::OnMouseMove(UINT, CPoint pt) {
    if (::GetCapture() != m_hWnd || (m_dragCol < 0 && m_dragRow < 0))
        return;
    if (m_dragCol >= 0) {
        int before = 0;
        for (int c = 0; c < m_dragCol; ++c)
            before += m_colInfo[c].nCurSize + m_cxSplitterGap;
        m_colInfo[m_dragCol].nIdealSize = std::max(0, static_cast<int>(pt.x) - m_dragOffset - before);
    } else {
        int before = 0;
        for (int r = 0; r < m_dragRow; ++r)
            before += m_rowInfo[r].nCurSize + m_cySplitterGap;
        m_rowInfo[m_dragRow].nIdealSize = std::max(0, static_cast<int>(pt.y) - m_dragOffset - before);
    }
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT nFlags, CPoint pt) {
    if (::GetCapture() != m_hWnd)
        return;
    OnMouseMove(nFlags, pt);
    ::ReleaseCapture();
}

void CSplitterWnd::OnCaptureChanged(CWnd*) {
    m_dragCol = m_dragRow = -1;
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (pWnd == this && nHitTest == HTCLIENT) {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        if (HitColumnBar(pt) >= 0) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        if (HitRowBar(pt) >= 0) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}
