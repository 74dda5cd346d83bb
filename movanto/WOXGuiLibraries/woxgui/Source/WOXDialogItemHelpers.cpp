#include "WOXDialogItemHelpers.h"

#include <string>

namespace {

bool IsLiveWindow(HWND hwnd) {
    return hwnd && IsWindow(hwnd);
}

HWND SafeHwnd(const CWnd* wnd) {
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    return IsLiveWindow(hwnd) ? hwnd : nullptr;
}

} // namespace

HWND GetSafeDlgItem(const CWnd* dialog, int id) {
    HWND hwnd = SafeHwnd(dialog);
    if (!hwnd)
        return nullptr;
    HWND item = ::GetDlgItem(hwnd, id);
    return IsLiveWindow(item) ? item : nullptr;
}

namespace {

// Applies act to the live item; FALSE when there is none.
template <typename Act> BOOL WithDlgItem(const CWnd* dialog, int id, Act&& act) {
    HWND item = GetSafeDlgItem(dialog, id);
    if (!item)
        return FALSE;
    act(item);
    return TRUE;
}

} // namespace

BOOL SafeShowDlgItem(const CWnd* dialog, int id, int show) {
    return WithDlgItem(dialog, id, [show](HWND item) { ::ShowWindow(item, show); });
}

BOOL SafeEnableDlgItem(const CWnd* dialog, int id, BOOL enable) {
    return WithDlgItem(dialog, id, [enable](HWND item) { ::EnableWindow(item, enable); });
}

BOOL SafeSetDlgItemFocus(const CWnd* dialog, int id, BOOL focus) {
    if (!SafeHwnd(dialog))
        return FALSE;
    HWND item = GetSafeDlgItem(dialog, id);
    if (focus && item)
        ::SetFocus(item);
    return TRUE;
}

BOOL SafeGetDlgItemRect(const CWnd* dialog, int id, RECT* rect) {
    HWND item = GetSafeDlgItem(dialog, id);
    if (!item || !rect)
        return FALSE;
    RECT r{};
    ::GetWindowRect(item, &r);
    ::MapWindowPoints(nullptr, SafeHwnd(dialog), reinterpret_cast<POINT*>(&r), 2);
    *rect = r;
    return TRUE;
}

BOOL SafeSetDlgItemPos(const CWnd* dialog, int id, const CWnd* insertAfter, const RECT& rect, UINT flags) {
    HWND item = GetSafeDlgItem(dialog, id);
    if (!item)
        return FALSE;
    return ::SetWindowPos(item, insertAfter ? insertAfter->GetSafeHwnd() : nullptr, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, flags);
}

BOOL SafeSetDlgItemText(const CWnd* dialog, int id, const char* text) {
    HWND item = GetSafeDlgItem(dialog, id);
    return item ? ::SetWindowTextA(item, text ? text : "") : FALSE;
}

BOOL SafeCheckDlgButton(const CWnd* dialog, int id, UINT state) {
    HWND hwnd = SafeHwnd(dialog);
    if (!hwnd || !GetSafeDlgItem(dialog, id))
        return FALSE;
    return ::CheckDlgButton(hwnd, id, state);
}

UINT SafeIsDlgButtonChecked(const CWnd* dialog, int id) {
    HWND hwnd = SafeHwnd(dialog);
    if (!hwnd || !GetSafeDlgItem(dialog, id))
        return 0;
    return ::IsDlgButtonChecked(hwnd, id);
}

BOOL IsDlgItemEnabled(const CWnd* dialog, int id) {
    HWND item = GetSafeDlgItem(dialog, id);
    return (item && ::IsWindowEnabled(item)) ? TRUE : FALSE;
}

int SafeGetWindowText(HWND window, char* text, int size) {
    if (!IsLiveWindow(window))
        return -1;
    if (!text || size <= 0)
        return ::GetWindowTextLengthA(window);
    return ::GetWindowTextA(window, text, size);
}

int SafeGetWindowText(const CWnd* window, CString& text) {
    HWND hwnd = SafeHwnd(window);
    if (!hwnd)
        return -1;
    const int length = ::GetWindowTextLengthA(hwnd);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    const int copied = ::GetWindowTextA(hwnd, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(copied));
    text = buffer.c_str();
    return copied;
}

BOOL SafeSetWindowText(HWND window, const char* text) {
    return IsLiveWindow(window) ? ::SetWindowTextA(window, text ? text : "") : FALSE;
}

BOOL SafeSetWindowText(const CWnd* window, const char* text) {
    return SafeSetWindowText(SafeHwnd(window), text);
}

BOOL SafeGetWindowRect(HWND window, RECT* rect) {
    if (!IsLiveWindow(window) || !rect)
        return FALSE;
    return ::GetWindowRect(window, rect);
}

BOOL SafeGetWindowRect(const CWnd* window, RECT* rect) {
    return SafeGetWindowRect(SafeHwnd(window), rect);
}

BOOL SafeSetButtonCheck(HWND button, UINT state) {
    if (!IsLiveWindow(button))
        return FALSE;
    ::SendMessageA(button, BM_SETCHECK, state, 0);
    return TRUE;
}

UINT SafeGetButtonCheck(HWND button) {
    return IsLiveWindow(button) ? static_cast<UINT>(::SendMessageA(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL SafeEnableWindow(HWND window, BOOL enable) {
    // As EnableWindow: nonzero when the window was disabled before.
    return IsLiveWindow(window) ? ::EnableWindow(window, enable) : FALSE;
}

BOOL SafeIsWindowEnabled(HWND window) {
    return (IsLiveWindow(window) && ::IsWindowEnabled(window)) ? TRUE : FALSE;
}

BOOL SafeIsWindowVisible(HWND window) {
    return (IsLiveWindow(window) && ::IsWindowVisible(window)) ? TRUE : FALSE;
}

void SafeShowDlgItemList(const CWnd* dialog, int show, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == 0)
            break;
        SafeShowDlgItem(dialog, id, show);
    }
}

void SafeEnableDlgItemList(const CWnd* dialog, BOOL enable, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == 0)
            break;
        SafeEnableDlgItem(dialog, id, enable);
    }
}
