// Shared pieces of the system's control classes and the dialog manager.
#pragma once

#include "win32/commctrl.h"
#include "win32/gdi.h"
#include "win32/user.h"

#include <string>

namespace win32::ctl {

// Class registration, one per control family (called from RegisterSystemClasses).
void RegisterStaticClass();
void RegisterButtonClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterTrackBarClass();
void RegisterScrollBarClass();
void RegisterHeaderClass();
void RegisterToolTipClass();
void RegisterDateTimeClass();
void RegisterStatusBarClass();
void RegisterTreeViewClass();
void RegisterProgressClass();
void RegisterDialogClass();
void RegisterUpDownClass();
void RegisterMonthCalClass();
void RegisterTabClass();
void RegisterListViewClass();

// The per-window state of a control lives behind a pointer in its first extra bytes.
template <class T> T* StateOf(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}
template <class T> void SetState(HWND hwnd, T* state) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}

// WM_COMMAND to the parent with the control's id and the notification code. A control that is
// part of another one (the list of a combo box) notifies that control instead.
void NotifyParent(HWND hwnd, int code);
HWND NotifyTarget(HWND hwnd);
// What the list of a combo box tells the combo box when an item was clicked.
constexpr int kListItemClicked = 0x7F01;
void SetNotifyTarget(HWND hwnd, HWND target);

// Asks the parent for the brush and colours of a WM_CTLCOLOR* message; without an answer the
// given system colour fills the background.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT msg, int defaultColor);

// The window's text as a string.
std::string WindowText(HWND hwnd);

// Selects the control's font (WM_GETFONT) or the GUI font into the DC; answers the old font.
HGDIOBJ SelectControlFont(HWND hwnd, HDC hdc);

// An arrow button of a scroll bar or spin control: the raised (pressed: sunken) face with a
// solid triangle pointing to `to` (0 up, 1 down, 2 left, 3 right), grey when disabled.
void DrawArrowButton(HDC hdc, const RECT& r, int to, bool pressed, bool enabled = true);

// A sunken check box in `box` on the `face` brush, empty, ticked (BST_CHECKED) or grey
// (BST_INDETERMINATE).
void DrawCheckBox(HDC hdc, const RECT& box, HBRUSH face, UINT check);

// Width of the state image slot that list and tree views keep left of an item's label.
constexpr int kStateImageWidth = 16;

// State image `index` (1-based) of a list or tree item centred in `slot`: the image of the
// control's state image list when it has one, else the stock check boxes (1 empty, 2 ticked).
void DrawStateImage(HDC hdc, HIMAGELIST list, int index, const RECT& slot, bool enabled);

// Removes single '&' prefixes (a doubled one stays as one '&'); answers the mnemonic character
// in lower case, 0 when there is none.
char MnemonicOf(const std::string& text);

// The first row a vertical WM_VSCROLL code leads to in a list of rows shown a page at a time
// (the thumb codes take the bar's track position); false for a code that does not scroll.
// The caller clamps the row to its range.
bool ScrolledTopRow(HWND hwnd, int code, int top, int page, int count, int* out);

// The row the keys Up, Down, Page Up, Page Down, Home and End move to from the current one (-1:
// none yet) among rows 0..last, a page being the given number of rows; false for other keys.
bool KeyedRow(UINT vk, int current, int last, int page, int* out);

} // namespace win32::ctl
