// The guide grid window.
#include "easyfx/ZezaFx_Reticule.h"

namespace {

// Draws with whatever pen the caller has selected. Between BeginPath and EndPath, as in Shape, the
// same calls record a path and draw nothing.
void DrawGrid(HDC dc, const RECT& client) {
    for (const GridLine& l : ReticuleGridLines(client)) {
        ::MoveToEx(dc, l.x1, l.y1, nullptr);
        ::LineTo(dc, l.x2, l.y2);
    }
}

} // namespace

// The width alone sets the number of lines, used in both directions. A client area of 640 by 480
// gives n = 6, with rows 68 and columns 91 pixels apart; a width below 100 gives none.
std::vector<GridLine> ReticuleGridLines(const RECT& c) {
    std::vector<GridLine> lines;
    const int n = (c.right - c.left) / 100;
    if (n <= 0)
        return lines;
    const int dy = (c.bottom - c.top) / (n + 1), dx = (c.right - c.left) / (n + 1);
    for (int i = 1; i <= n; ++i)
        lines.push_back({c.left, c.top + i * dy, c.right, c.top + i * dy});
    for (int i = 1; i <= n; ++i)
        lines.push_back({c.left + i * dx, c.top, c.left + i * dx, c.bottom});
    return lines;
}

BEGIN_MESSAGE_MAP(CZezaFx_Reticule, CWnd)
ON_WM_ERASEBKGND()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CZezaFx_Reticule::CZezaFx_Reticule(CWnd* target) : m_target(target) {
    // Without a target window no grid window is created, and the destructor then has nothing to
    // destroy.
    if (!target || !target->GetSafeHwnd())
        return;
    CWnd* parent = target->GetParent();
    const LPCTSTR cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                            HBRUSH(::GetStockObject(NULL_BRUSH)),
                                            ::LoadIconA(nullptr, IDI_APPLICATION));
    RECT r;
    // The target's client area is converted through screen coordinates into the parent's, because
    // the grid is a sibling lying over the target.
    target->GetClientRect(&r);
    target->ClientToScreen(&r);
    if (parent)
        parent->ScreenToClient(&r);
    if (!CreateEx(WS_EX_LEFT, cls, "ReticuleWnd", WS_CHILD, r, parent, 0))
        return;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Shape();
}

CZezaFx_Reticule::~CZezaFx_Reticule() {
    if (GetSafeHwnd())
        DestroyWindow();
}

// Cuts the window down to the grid lines, so the target stays visible and reachable by the mouse
// between them.
void CZezaFx_Reticule::Shape() {
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // WidenPath takes the line width from the selected pen, so the pen stays selected until the
    // path has been widened.
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, pen);
    RECT client;
    GetClientRect(&client);
    ::BeginPath(dc);
    DrawGrid(dc, client);
    ::EndPath(dc);
    ::WidenPath(dc);
    ::SelectObject(dc, old);
    if (HRGN region = ::PathToRegion(dc))
        ::SetWindowRgn(m_hWnd, region, TRUE); // the window owns the region now
    ::DeleteObject(pen);
    ::ReleaseDC(m_hWnd, dc);
}

// The grid is painted here, while erasing; the class brush is a null brush and fills nothing. The
// old objects are selected back before the pen is deleted.
BOOL CZezaFx_Reticule::OnEraseBkgnd(CDC* dc) {
    if (!dc || !dc->GetSafeHdc())
        return FALSE;
    CWnd::OnEraseBkgnd(dc);
    const HDC h = dc->GetSafeHdc();
    HPEN pen = ::CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(h, pen);
    HGDIOBJ oldBrush = ::SelectObject(h, ::GetStockObject(NULL_BRUSH));
    const int oldRop = ::SetROP2(h, R2_COPYPEN);
    RECT client;
    GetClientRect(&client);
    DrawGrid(h, client);
    ::SetROP2(h, oldRop);
    ::SelectObject(h, oldBrush);
    ::SelectObject(h, oldPen);
    ::DeleteObject(pen);
    return TRUE;
}

void CZezaFx_Reticule::OnWindowPosChanged(WINDOWPOS* position) {
    CWnd::OnWindowPosChanged(position);
    // Another sibling raised above the grid: the grid goes back on top.
    if (position && position->hwndInsertAfter != HWND_TOP && !(position->flags & SWP_NOZORDER))
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
