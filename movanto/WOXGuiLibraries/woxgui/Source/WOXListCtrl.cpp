// The skinned report list.
#include "WOXListCtrl.h"

IMPLEMENT_DYNAMIC(CWOX_ListCtrl, CListCtrl)

void CWOX_ListCtrl::EnableCheckBoxes(bool on) {
    const DWORD style = GetExtendedStyle();
    SetExtendedStyle(on ? (style | LVS_EX_CHECKBOXES) : (style & ~LVS_EX_CHECKBOXES));
}

void CWOX_ListCtrl::SetColours(COLORREF background, COLORREF textBackground, COLORREF text) {
    if (!GetSafeHwnd())
        return;
    SendMessage(LVM_SETBKCOLOR, 0, background);
    SendMessage(LVM_SETTEXTBKCOLOR, 0, textBackground);
    SendMessage(LVM_SETTEXTCOLOR, 0, text);
}

int CWOX_ListCtrl::FindItemByText(const char* text, int after) const {
    if (!GetSafeHwnd() || !text)
        return -1;
    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = text;
    return static_cast<int>(
        ::SendMessageA(m_hWnd, LVM_FINDITEM, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(&find)));
}

void CWOX_ListCtrl::MakeSingleColumn(const char* heading) {
    if (!GetSafeHwnd())
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    while (DeleteColumn(0)) {
    }
    InsertColumn(0, heading ? heading : "", LVCFMT_LEFT, client.right);
}

int CWOX_ListCtrl::AppendItem(const char* label) {
    return InsertItem(GetItemCount(), label ? label : "");
}
