/*
 * Keeps a window's stored opacity and colour key in step with the layered attributes Windows holds
 * for it. Both setters store first and then push through ApplyLayeredAttributes, so values set
 * before the window exists are kept and take effect when CreateOver applies them. FollowParent
 * depends on the handle that a successful CreateOver has stored.
 */
#include "WOXLayeredWindow.h"

#include <algorithm>

CWOX_LayeredWindow::CWOX_LayeredWindow() = default;

// The opacity property goes first (it tells its animations), then the window.
CWOX_LayeredWindow::~CWOX_LayeredWindow() = default;

void CWOX_ConstantAlphaWindow::SetOpacity(short value) {
    CWOX_LayeredWindow::SetOpacity(value);
    ApplyLayeredAttributes();
}

void CWOX_ConstantAlphaWindow::SetColorKey(COLORREF key) {
    m_colorKey = key;
    ApplyLayeredAttributes();
}

BOOL CWOX_ConstantAlphaWindow::ApplyLayeredAttributes() {
    HWND hwnd = GetSafeHwnd();
    if (!hwnd || !IsWindow(hwnd))
        return FALSE;
    // Only the byte sent is clamped: 300 goes out as 255 and -5 as 0, where a bare cast would wrap
    // 300 to 44.
    const BYTE alpha = static_cast<BYTE>(std::clamp<int>(GetOpacity(), 0, 255));
    return ::SetLayeredWindowAttributes(hwnd, m_colorKey, alpha, LWA_COLORKEY | LWA_ALPHA);
}

BOOL CWOX_DecorationWindow::CreateOver(HWND parent) {
    if (!parent || !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT rect{};
    ::GetWindowRect(parent, &rect);
    // For a WS_POPUP window the parent handle names the owner, so position and size are screen
    // coordinates, just as GetWindowRect gives them.
    if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, nullptr, "", WS_POPUP, rect.left,
                  rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr))
        return FALSE;
    m_hCovered = parent;
    ApplyLayeredAttributes();
    return TRUE;
}

BOOL CWOX_DecorationWindow::FollowParent() {
    HWND hwnd = GetSafeHwnd();
    if (!hwnd || !m_hCovered || !IsWindow(m_hCovered))
        return FALSE;
    RECT rect{};
    ::GetWindowRect(m_hCovered, &rect);
    return ::SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SafeShowWindow(HWND hwnd, int showCommand) {
    if (!hwnd || !IsWindow(hwnd))
        return FALSE;
    ::ShowWindow(hwnd, showCommand);
    return TRUE;
}

BOOL SafeShowWindow(const CWnd* wnd, int showCommand) {
    return SafeShowWindow(wnd ? wnd->GetSafeHwnd() : nullptr, showCommand);
}
