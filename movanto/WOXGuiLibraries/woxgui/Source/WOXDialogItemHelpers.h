// Dialog-item and window operations that act only when the windows exist: without a window
// nothing happens, getters answer 0 (or -1 for text lengths). Id lists end with 0.
// SafeShowWindow is in WOXLayeredWindow.h.
#pragma once

#include "WOXLayeredWindow.h"

#include <afxwin.h>

#include <initializer_list>
#include <type_traits>

// The item's window when dialog and item are windows; null otherwise.
HWND GetSafeDlgItem(const CWnd* dialog, int id);

// show is a show command (TRUE = SW_SHOWNORMAL, FALSE = SW_HIDE). FALSE when dialog or item has
// no window.
BOOL SafeShowDlgItem(const CWnd* dialog, int id, int show);
BOOL SafeEnableDlgItem(const CWnd* dialog, int id, BOOL enable);
// Gives the item the focus when focus is TRUE and the windows exist; TRUE when the dialog has a
// window.
BOOL SafeSetDlgItemFocus(const CWnd* dialog, int id, BOOL focus);
// The item's rectangle in the dialog's client coordinates; FALSE (rect untouched) when a window
// is missing.
BOOL SafeGetDlgItemRect(const CWnd* dialog, int id, RECT* rect);
// Position and size from rect (dialog client coordinates) with the SWP_ flags.
BOOL SafeSetDlgItemPos(const CWnd* dialog, int id, const CWnd* insertAfter, const RECT& rect, UINT flags);
BOOL SafeSetDlgItemText(const CWnd* dialog, int id, const char* text);
BOOL SafeCheckDlgButton(const CWnd* dialog, int id, UINT state);
UINT SafeIsDlgButtonChecked(const CWnd* dialog, int id);
// TRUE when dialog and item are windows and the item is enabled.
BOOL IsDlgItemEnabled(const CWnd* dialog, int id);

// Window-handle forms.
int SafeGetWindowText(HWND window, char* text, int size); // the length; -1 without window
int SafeGetWindowText(const CWnd* window, CString& text);
BOOL SafeSetWindowText(HWND window, const char* text);
BOOL SafeSetWindowText(const CWnd* window, const char* text);
BOOL SafeGetWindowRect(HWND window, RECT* rect);
BOOL SafeGetWindowRect(const CWnd* window, RECT* rect);
BOOL SafeSetButtonCheck(HWND button, UINT state);
UINT SafeGetButtonCheck(HWND button);
BOOL SafeEnableWindow(HWND window, BOOL enable);
BOOL SafeIsWindowEnabled(HWND window);
BOOL SafeIsWindowVisible(HWND window);

// The list forms take the ids up to the first 0.
void SafeShowDlgItemList(const CWnd* dialog, int show, std::initializer_list<int> ids);
void SafeEnableDlgItemList(const CWnd* dialog, BOOL enable, std::initializer_list<int> ids);

// (dialog, show, id, ..., 0)
template <class... Ids> void SafeShowDlgItems(const CWnd* dialog, int show, Ids... ids) {
    static_assert((std::is_integral_v<Ids> && ...), "control ids are integers");
    SafeShowDlgItemList(dialog, show, {static_cast<int>(ids)...});
}
// (dialog, enable, id, ..., 0)
template <class... Ids> void SafeEnableDlgItems(const CWnd* dialog, BOOL enable, Ids... ids) {
    static_assert((std::is_integral_v<Ids> && ...), "control ids are integers");
    SafeEnableDlgItemList(dialog, enable, {static_cast<int>(ids)...});
}
