// CWnd operations over the window manager: styles, text, size and position, painting, timers,
// focus, the window tree and the descendants.
#include "win_internal.h"

#include <afxpriv.h>

#include <vector>

namespace {

// Forwards CWnd calls to the Win32 window manager through m_hWnd, and wraps the handles that come
// back with the FromHandle functions. Beside m_hWnd the code keeps m_hWndOwner, a logical owner
// that the system does not know about and that the owner searches prefer. The members with logic
// of their own change style bits, centre a window, climb parents and owners, search descendants
// and update the controls of a dialog. Walks that send messages copy the child handles first and
// test each with IsWindow before use, because a handler may change the tree meanwhile. The plain
// forwards do not test m_hWnd, while the searches for a top-level window, frame or descendant
// return null without it.
std::vector<HWND> ChildrenOf(HWND hWnd) {
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    return children;
}

// Looks at direct children only, in Z order, so with duplicate ids the topmost child wins. Returns
// null when none matches.
HWND ChildById(HWND hParent, int nID) {
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::GetDlgCtrlID(h) == nID)
            return h;
    return nullptr;
}

// The parent of a child, the owner of a top-level window (the logical owner first).
HWND ParentOwner(HWND hWnd) {
    // Only a permanent object can hold an owner set with SetOwner. GetOwner itself falls back to
    // the parent when none was set.
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
        return afx::Hwnd(pWnd->GetOwner());
    // Without an object the system's own relation decides: WS_CHILD windows have a parent, others
    // at most an owner.
    return (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hWnd) : ::GetWindow(hWnd, GW_OWNER);
}

} // namespace

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

// Shared by the four ModifyStyle members; index selects the normal or the extended style word.
// Bits are removed before others are added, so a bit in both masks ends up set. Removing
// 0x10000000 and adding 0x00010000 turns 0x50000000 into 0x40010000.
static BOOL ModifyStyleAt(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, index));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    // An unchanged word skips both calls, so FALSE also means that nFlags had no effect.
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, index, static_cast<LONG>(newStyle));
    // The system keeps frame data cached, so a change that alters the frame shows only after a
    // call with SWP_FRAMECHANGED in nFlags. The fixed flags keep size, position, Z order and
    // activation as they are.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleAt(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleAt(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleAt(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleAt(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// The logical owner takes precedence over the parent. ParentOwner relies on this, so SetOwner also
// redirects the searches that climb through it.
CWnd* CWnd::GetOwner() const {
    return m_hWndOwner ? CWnd::FromHandle(m_hWndOwner) : GetParent();
}
// Records the handle only. The window manager's owner, as read with GW_OWNER, stays the same, and
// no check is made that the handle is still valid later.
void CWnd::SetOwner(CWnd* pOwnerWnd) {
    m_hWndOwner = afx::Hwnd(pOwnerWnd);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendNotifyMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    SendMessageToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

void PASCAL CWnd::SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                           BOOL bOnlyPerm) {
    // The list is taken first: a handler may destroy siblings.
    for (HWND hChild : ChildrenOf(hWnd)) {
        // A handler called for an earlier child may have destroyed this one since the list was
        // taken.
        if (!::IsWindow(hChild))
            continue;
        // Permanent objects are called directly through CallWndProc, which records the message for
        // Default and reflection just as a message from the system would. Children without an
        // object are skipped here, but a deep walk still goes down into them.
        if (bOnlyPerm) {
            if (CWnd* pWnd = CWnd::FromHandlePermanent(hChild))
                afx::CallWndProc(pWnd, hChild, message, wParam, lParam);
        } else {
            ::SendMessageA(hChild, message, wParam, lParam);
        }
        // The message just handled may have destroyed the child, so the handle is tested again
        // before the descent.
        if (bDeep && ::IsWindow(hChild) && ::GetWindow(hChild, GW_CHILD))
            SendMessageToDescendants(hChild, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

// ---------------------------------------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
    // The reported length excludes the terminator, hence length + 1 in the copy below: a text of 5
    // characters needs a count of 6, or its last character would be cut off.
    int length = ::GetWindowTextLengthA(m_hWnd);
    if (length <= 0) {
        rString.Empty();
        return;
    }
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(length), length + 1);
    // The length asked for can exceed what was copied, as the text may change in between or the
    // system may overestimate it. Releasing the buffer sets the string's length by its terminator.
    rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthA(m_hWnd);
}
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(afx::Handle(pFont)), bRedraw);
}
CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
}
// Hands back the previous icon of that size, which the window no longer uses; neither icon is
// destroyed here.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                  reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}
BOOL CWnd::SetMenu(CMenu* pMenu) {
    return ::SetMenu(m_hWnd, afx::Hmenu(pMenu));
}
void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

// ---------------------------------------------------------------------------------------------

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
// Takes edges and passes on a size: left 10 and right 110 give a width of 100. The rectangle is in
// the parent's client coordinates for a child, in screen coordinates for a top-level window.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                 lpRect->bottom - lpRect->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, afx::Hwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}
void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}
void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}
void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const {
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    return ::SetWindowPlacement(m_hWnd, lpwndpl);
}
int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) {
    return ::SetWindowRgn(m_hWnd, hRgn, bRedraw);
}
int CWnd::GetWindowRgn(HRGN hRgn) const {
    return ::GetWindowRgn(m_hWnd, hRgn);
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}
// Converts the rectangle as two points, which relies on RECT holding left, top, right and bottom
// in that order. The + 1 steps over one POINT to the lower right corner.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}
void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, afx::Hwnd(pwndTo), lpPoint, nCount);
}
// The count of 2 makes the system treat the points as one rectangle, which matters for mirrored
// windows.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, afx::Hwnd(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
}

// Two rectangles drive the result: rcCenter is what to centre on, rcArea is what the window must
// stay within. For a top-level window both are in screen coordinates, for a child both are in the
// parent's client coordinates, matching what SetWindowPos expects in each case.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    DWORD dwStyle = GetStyle();
    HWND hWndCenter = afx::Hwnd(pAlternateOwner);
    // A window passed by the caller is used as it is; only a parent or owner found here is asked
    // for a substitute.
    if (!pAlternateOwner) {
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
        if (hWndCenter) {
            // The owner may name another window to centre on.
            HWND hWndTemp = reinterpret_cast<HWND>(::SendMessageA(hWndCenter, WM_QUERYCENTERWND, 0, 0));
            if (hWndTemp)
                hWndCenter = hWndTemp;
        }
    }
    CRect rcDlg;
    GetWindowRect(&rcDlg);
    CRect rcArea;
    CRect rcCenter;
    if (!(dwStyle & WS_CHILD)) {
        // Not on a hidden or minimised window.
        if (hWndCenter) {
            DWORD centerStyle = static_cast<DWORD>(::GetWindowLongA(hWndCenter, GWL_STYLE));
            // Such a window has no useful position on screen, so the handle is dropped and the
            // monitor's work area takes its place below.
            if (!(centerStyle & WS_VISIBLE) || (centerStyle & WS_MINIMIZE))
                hWndCenter = nullptr;
        }
        MONITORINFO mi{};
        // GetMonitorInfo fails unless the size is filled in first.
        mi.cbSize = sizeof(mi);
        // With nothing to centre on, the window goes to the middle of the monitor that holds the
        // main window, or of the primary monitor if the main window lies on none.
        if (!hWndCenter) {
            ::GetMonitorInfoA(::MonitorFromWindow(afx::Hwnd(AfxGetMainWnd()), MONITOR_DEFAULTTOPRIMARY), &mi);
            rcCenter = mi.rcWork;
            rcArea = mi.rcWork;
        } else {
            ::GetWindowRect(hWndCenter, &rcCenter);
            ::GetMonitorInfoA(::MonitorFromWindow(hWndCenter, MONITOR_DEFAULTTONEAREST), &mi);
            // The limit is the work area of the owner's monitor, so the window avoids the taskbar
            // and does not move to another screen.
            rcArea = mi.rcWork;
        }
    } else {
        // A child is placed in its parent's client coordinates, even when it is centred on some
        // other window. That is why rcCenter is mapped to the parent at the end of this branch.
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        if (!hWndCenter)
            hWndCenter = hWndParent;
        ::GetClientRect(hWndCenter, &rcCenter);
        ::MapWindowPoints(hWndCenter, hWndParent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
    }
    // Middle of the target less half the window: a target from 100 to 500 and a window 200 wide
    // give 300 - 100 = 200.
    int xLeft = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
    int yTop = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
    // Kept inside the area.
    if (xLeft + rcDlg.Width() > rcArea.right)
        xLeft = rcArea.right - rcDlg.Width();
    // The left and top limits come last, so a window too large for the area keeps its upper left
    // corner in view. In an area from 0 to 800, a width of 1000 first gives -200 and then 0.
    if (xLeft < rcArea.left)
        xLeft = rcArea.left;
    if (yTop + rcDlg.Height() > rcArea.bottom)
        yTop = rcArea.bottom - rcDlg.Height();
    if (yTop < rcArea.top)
        yTop = rcArea.top;
    // The size of -1 by -1 is ignored because of SWP_NOSIZE.
    SetWindowPos(nullptr, xLeft, yTop, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Grows a client rectangle in place to the window rectangle that the current styles need. No menu
// bar is counted, as the menu argument is FALSE. With adjustBorder the sunken client edge is left
// out of the sum.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
    DWORD dwExStyle = GetExStyle();
    if (nAdjustType == adjustBorder)
        dwExStyle &= ~WS_EX_CLIENTEDGE;
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, dwExStyle);
}

// ---------------------------------------------------------------------------------------------

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) {
    // This DC is given back with EndPaint and the same PAINTSTRUCT, not with ReleaseDC.
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}
void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) {
    ::EndPaint(m_hWnd, lpPaint);
}
// The DC is borrowed from the system and must go back through ReleaseDC on the same window, as
// must those from GetWindowDC and GetDCEx.
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}
CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}
CDC* CWnd::GetDCEx(CRgn* prgnClip, DWORD flags) {
    // The region is dereferenced for its handle, so a null pointer has to be turned into a null
    // handle first. The other members that take a CRgn do the same.
    return CDC::FromHandle(::GetDCEx(m_hWnd, prgnClip ? static_cast<HRGN>(*prgnClip) : nullptr, flags));
}
int CWnd::ReleaseDC(CDC* pDC) {
    return ::ReleaseDC(m_hWnd, afx::Hdc(pDC));
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
// While redraw is off, changes to the window are not painted. Turning it on again does not repaint
// what was missed, so callers usually invalidate the window afterwards.
void CWnd::SetRedraw(BOOL bRedraw) {
    ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) {
    return ::GetUpdateRect(m_hWnd, lpRect, bErase);
}
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) {
    return ::GetUpdateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, bErase);
}
// A null rectangle stands for the whole client area. The area is only marked here; painting
// follows with the next WM_PAINT.
void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
    ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr, bErase);
}
void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}
void CWnd::ValidateRgn(CRgn* pRgn) {
    ::ValidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(*pRgn) : nullptr);
}
BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
void CWnd::ShowOwnedPopups(BOOL bShow) {
    ::ShowOwnedPopups(m_hWnd, bShow);
}
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(*prgnUpdate) : nullptr, flags);
}
// The system locks one window at a time, so this fails while another window is locked.
BOOL CWnd::LockWindowUpdate() {
    return ::LockWindowUpdate(m_hWnd);
}
// The null handle releases whichever window is locked; m_hWnd plays no part.
void CWnd::UnlockWindowUpdate() {
    ::LockWindowUpdate(nullptr);
}
void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}
int CWnd::ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate,
                         LPRECT lpRectUpdate, UINT flags) {
    return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip,
                            prgnUpdate ? static_cast<HRGN>(*prgnUpdate) : nullptr, lpRectUpdate, flags);
}
BOOL CWnd::SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
    return ::SetLayeredWindowAttributes(m_hWnd, crKey, bAlpha, dwFlags);
}
BOOL CWnd::GetLayeredWindowAttributes(COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) const {
    return ::GetLayeredWindowAttributes(m_hWnd, pcrKey, pbAlpha, pdwFlags);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                        void(CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD)) {
    // With a null lpfnTimer the ticks arrive as WM_TIMER messages of this window. Reusing an id
    // replaces the running timer.
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

// ---------------------------------------------------------------------------------------------

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
// The result describes the state before the call: nonzero if the window was disabled, zero if it
// was enabled.
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}
CWnd* PASCAL CWnd::GetActiveWindow() {
    return CWnd::FromHandle(::GetActiveWindow());
}
CWnd* CWnd::SetActiveWindow() {
    return CWnd::FromHandle(::SetActiveWindow(m_hWnd));
}
CWnd* PASCAL CWnd::GetForegroundWindow() {
    return CWnd::FromHandle(::GetForegroundWindow());
}
BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
CWnd* PASCAL CWnd::GetCapture() {
    return CWnd::FromHandle(::GetCapture());
}
// Returns the window that had the mouse capture before, not this one. SetFocus and SetActiveWindow
// likewise return the previous holder.
CWnd* CWnd::SetCapture() {
    return CWnd::FromHandle(::SetCapture(m_hWnd));
}
CWnd* PASCAL CWnd::GetFocus() {
    return CWnd::FromHandle(::GetFocus());
}
CWnd* CWnd::SetFocus() {
    return CWnd::FromHandle(::SetFocus(m_hWnd));
}
CWnd* PASCAL CWnd::GetDesktopWindow() {
    return CWnd::FromHandle(::GetDesktopWindow());
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return CWnd::FromHandle(ChildById(m_hWnd, nID));
}
// Gives the raw handle without creating a CWnd for it. When no child has the id, *phWnd becomes
// null; a null phWnd is ignored.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
    if (phWnd)
        *phWnd = ChildById(m_hWnd, nID);
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
// Returns the previous id. Later lookups by id and the ids used in notification routing follow the
// new value.
int CWnd::SetDlgCtrlID(int nID) {
    return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID)));
}

// A plain window has nothing to exchange; classes with data bound to controls override this.
void CWnd::DoDataExchange(CDataExchange*) {}

// ---------------------------------------------------------------------------------------------

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    return CWnd::FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}
CWnd* CWnd::ChildWindowFromPoint(POINT point, UINT nFlags) const {
    return CWnd::FromHandle(::ChildWindowFromPointEx(m_hWnd, point, nFlags));
}
CWnd* PASCAL CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
    return CWnd::FromHandle(::FindWindowA(lpszClassName, lpszWindowName));
}
CWnd* PASCAL CWnd::FindWindowEx(HWND hwndParent, HWND hwndChildAfter, LPCTSTR lpszClass, LPCTSTR lpszWindow) {
    return CWnd::FromHandle(::FindWindowExA(hwndParent, hwndChildAfter, lpszClass, lpszWindow));
}
CWnd* CWnd::GetNextWindow(UINT nFlag) const {
    return CWnd::FromHandle(::GetWindow(m_hWnd, nFlag));
}
// The first child in Z order is the topmost one, so this looks below the window and not above it.
CWnd* CWnd::GetTopWindow() const {
    return CWnd::FromHandle(::GetWindow(m_hWnd, GW_CHILD));
}
CWnd* CWnd::GetWindow(UINT nCmd) const {
    return CWnd::FromHandle(::GetWindow(m_hWnd, nCmd));
}
CWnd* CWnd::GetLastActivePopup() const {
    return CWnd::FromHandle(::GetLastActivePopup(m_hWnd));
}
BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return ::IsChild(m_hWnd, afx::Hwnd(pWnd));
}
// For a popup the system call returns the owner, so loops that climb with this function can pass
// from a dialog to the window that owns it.
CWnd* CWnd::GetParent() const {
    return CWnd::FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return CWnd::FromHandle(::SetParent(m_hWnd, afx::Hwnd(pWndNewParent)));
}
CWnd* PASCAL CWnd::WindowFromPoint(POINT point) {
    return CWnd::FromHandle(::WindowFromPoint(point));
}

// Climbs through logical owners as well as parents, so the result can lie outside the system's own
// parent chain. A window with nothing above it returns itself.
CWnd* CWnd::GetTopLevelParent() const {
    if (!m_hWnd)
        return nullptr;
    HWND hWndParent = m_hWnd;
    // Logical owners are set freely and may form a ring, such as A owned by B and B owned by A.
    // The limit of 256 steps ends the climb there.
    for (int guard = 0; guard < 256; ++guard) {
        HWND hWndNext = ParentOwner(hWndParent);
        if (!hWndNext)
            break;
        hWndParent = hWndNext;
    }
    return CWnd::FromHandle(hWndParent);
}

// Follows the system's owner links only and ignores SetOwner. A child window has no such link, so
// for it the result is the child itself.
CWnd* CWnd::GetTopLevelOwner() const {
    if (!m_hWnd)
        return nullptr;
    HWND hWndOwner = m_hWnd;
    for (int guard = 0; guard < 256; ++guard) {
        HWND hWndNext = ::GetWindow(hWndOwner, GW_OWNER);
        if (!hWndNext)
            break;
        hWndOwner = hWndNext;
    }
    return CWnd::FromHandle(hWndOwner);
}

// Stops at the first window without WS_CHILD, which may be this window. Unlike GetTopLevelParent,
// it does not go on to the owner of that window.
CWnd* CWnd::GetParentOwner() const {
    if (!m_hWnd)
        return nullptr;
    HWND hWndParent = m_hWnd;
    for (int guard = 0; guard < 256 && (::GetWindowLongA(hWndParent, GWL_STYLE) & WS_CHILD); ++guard) {
        HWND hWndNext = ParentOwner(hWndParent);
        if (!hWndNext)
            break;
        hWndParent = hWndNext;
    }
    return CWnd::FromHandle(hWndParent);
}

// Starts at the parent, so a frame never finds itself; GetTopLevelFrame depends on this to climb
// from one frame to the next.
CFrameWnd* CWnd::GetParentFrame() const {
    if (!m_hWnd)
        return nullptr;
    for (CWnd* pParent = GetParent(); pParent; pParent = pParent->GetParent()) {
        // The class test comes before the cast, so a window that has no frame object is passed
        // over and the climb goes on.
        if (pParent->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(pParent);
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
    if (!m_hWnd)
        return nullptr;
    // Starts with this window if it is a frame itself, otherwise with the nearest frame above it.
    // The const_cast is needed because the result is not const.
    CFrameWnd* pFrame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this))
                                                           : GetParentFrame();
    // A frame within a frame, such as an MDI child, leads on to the outer one; the last frame
    // found is returned.
    while (pFrame) {
        CFrameWnd* pParent = pFrame->GetParentFrame();
        if (!pParent)
            break;
        pFrame = pParent;
    }
    return pFrame;
}

// Searches in a fixed order: the direct child with the id, after that child's own subtree, and
// then the subtrees of the children in Z order.
static CWnd* DescendantWindow(HWND hWnd, int nID, BOOL bOnlyPerm, int depth) {
    // Bounds the recursion; windows nested deeper than this are not found.
    if (depth > 64)
        return nullptr;
    if (HWND hChild = ChildById(hWnd, nID)) {
        // A child's own child with the same id wins.
        if (::GetWindow(hChild, GW_CHILD)) {
            if (CWnd* pFound = DescendantWindow(hChild, nID, bOnlyPerm, depth + 1))
                return pFound;
        }
        if (!bOnlyPerm)
            return CWnd::FromHandle(hChild);
        // With bOnlyPerm, a match without a permanent object does not end the search; it goes on
        // through the subtrees below.
        if (CWnd* pPerm = CWnd::FromHandlePermanent(hChild))
            return pPerm;
    }
    for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (CWnd* pFound = DescendantWindow(hChild, nID, bOnlyPerm, depth + 1))
            return pFound;
    }
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
    return m_hWnd ? DescendantWindow(m_hWnd, nID, bOnlyPerm, 0) : nullptr;
}

// Picks an owner for a modal window. If pWndTop is given, it may also disable the topmost window
// and report it there, and the caller has to enable that window again afterwards.
CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    HWND hParent = afx::Hwnd(pParent);
    HWND hWnd = hParent;
    if (!hWnd)
        hWnd = afx::Hwnd(AfxGetMainWnd());
    // A popup cannot be owned by a child window.
    while (hWnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    HWND hWndTop = hWnd;
    // Climbs past popups to their owners, so hWndTop ends as the outermost window of the chain.
    for (HWND hWndTemp = hWnd; hWndTemp; hWndTemp = ::GetParent(hWndTemp))
        hWndTop = hWndTemp;
    // Applies only when the caller named no parent: the new window then goes above a dialog that
    // is already open over the main window.
    if (!hParent && hWnd)
        hWnd = ::GetLastActivePopup(hWnd);
    if (pWndTop) {
        // Disabled here only if it was enabled and is not the owner itself, which is left to the
        // modal code. A null result tells the caller that there is nothing to enable again.
        if (hWndTop && ::IsWindowEnabled(hWndTop) && hWndTop != hWnd) {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        } else {
            *pWndTop = nullptr;
        }
    }
    return CWnd::FromHandle(hWnd);
}

// ---------------------------------------------------------------------------------------------

BOOL CWnd::FlashWindow(BOOL bInvert) {
    return ::FlashWindow(m_hWnd, bInvert);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    // Without a caption the box would be titled "Error" by the system, so the application's name
    // is used.
    if (!lpszCaption)
        lpszCaption = AfxGetAppName();
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

void CWnd::CreateSolidCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, nullptr, nWidth, nHeight);
}
// The value 1 in place of a bitmap handle asks the system for a gray caret.
void CWnd::CreateGrayCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(1)), nWidth, nHeight);
}
// Width and height are 0 because a bitmap caret takes its size from the bitmap.
void CWnd::CreateCaret(CBitmap* pBitmap) {
    ::CreateCaret(m_hWnd, pBitmap ? static_cast<HBITMAP>(*pBitmap) : nullptr, 0, 0);
}
CPoint PASCAL CWnd::GetCaretPos() {
    CPoint point;
    ::GetCaretPos(&point);
    return point;
}
void PASCAL CWnd::SetCaretPos(POINT point) {
    ::SetCaretPos(point.x, point.y);
}
void CWnd::HideCaret() {
    ::HideCaret(m_hWnd);
}
void CWnd::ShowCaret() {
    ::ShowCaret(m_hWnd);
}

// ---------------------------------------------------------------------------------------------

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    // One state object serves every child in turn; its id and its window are set anew on each
    // pass.
    CCmdUI state;
    CWnd wndTemp; // a stand-in CWnd for each child, so no temporary objects pile up
    for (HWND hChild : ChildrenOf(m_hWnd)) {
        if (!::IsWindow(hChild))
            continue;
        // The handle is only borrowed; wndTemp never owns the child and is not entered in the
        // handle map here.
        wndTemp.m_hWnd = hChild;
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(hChild));
        state.m_pOther = &wndTemp;
        // A control may answer its own update (a reflected update handler).
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hChild)) {
            // Looks in the control's own message map: id 0 and WM_REFLECT_BASE in the high word
            // mark a reflected update, and 0xFFFF is the low half of CN_UPDATE_COMMAND_UI. The
            // qualified call bypasses any OnCmdMsg override.
            if (pWnd->CCmdTarget::OnCmdMsg(0, MAKELONG(0xFFFF, WM_COMMAND + WM_REFLECT_BASE), &state,
                                           nullptr))
                continue;
        }
        // Next comes the map of this window, again without its overrides. Only if neither handles
        // the update does pTarget get it through DoUpdate.
        if (CCmdTarget::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // Only push-button-like controls are disabled for lack of a handler.
        BOOL bDisableTemp = bDisableIfNoHndler;
        if (bDisableTemp) {
            // Edit fields, lists and static texts have no command to handle, so a missing handler
            // must not gray them.
            if ((wndTemp.SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) == 0) {
                bDisableTemp = FALSE;
            } else {
                // The low four bits hold the button type: 0x50010003 gives 3, an automatic check
                // box, which keeps its own state and stays enabled. A push button gives 0 and may
                // be disabled.
                UINT style = wndTemp.GetStyle() & 0x0Fu;
                if (style == BS_AUTOCHECKBOX || style == BS_AUTO3STATE || style == BS_GROUPBOX ||
                    style == BS_AUTORADIOBUTTON)
                    bDisableTemp = FALSE;
            }
        }
        state.DoUpdate(pTarget, bDisableTemp);
    }
    // Let go of the last child before wndTemp is destroyed, as the destructor of a CWnd destroys a
    // window it still holds.
    wndTemp.m_hWnd = nullptr;
}
