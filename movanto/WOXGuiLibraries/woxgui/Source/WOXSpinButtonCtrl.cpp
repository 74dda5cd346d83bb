#include "WOXSpinButtonCtrl.h"

#include <win32/commctrl.h>

#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_SpinButtonCtrl, CWnd)

CWOX_SpinButtonCtrl::~CWOX_SpinButtonCtrl() {
    if (GetSafeHwnd())
        UnsubclassWindow();
}

bool CWOX_SpinButtonCtrl::AttachToNative(HWND upDown) {
    if (!upDown || GetSafeHwnd())
        return false;
    char name[64] = {};
    if (!::GetClassNameA(upDown, name, sizeof name) || std::strcmp(name, UPDOWN_CLASSA) != 0)
        return false;
    return SubclassWindow(upDown) != FALSE;
}

bool CWOX_SpinButtonCtrl::ConfigureFromRecord(CWnd* parent, UINT id, const WOXSpinButtonCreate* record) {
    if (!record)
        return false;
    CWnd* owner = parent ? parent : record->pParent;
    const UINT controlId = id ? id : record->id;
    if (!GetSafeHwnd()) {
        if (record->flags & WOXSPIN_CREATE) {
            if (!CreateEx(0, UPDOWN_CLASSA, "", record->style | WS_CHILD, record->rect, owner, controlId))
                return false;
        } else if (record->flags & WOXSPIN_SUBCLASS) {
            if (!owner || !SubclassDlgItem(controlId, owner))
                return false;
        }
    }
    if (!GetSafeHwnd())
        return false;
    SetControlId(static_cast<int>(controlId));
    if (record->flags & WOXSPIN_MOVEWINDOW)
        SetWindowPos(nullptr, record->rect.left, record->rect.top, record->rect.right - record->rect.left,
                     record->rect.bottom - record->rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (record->flags & WOXSPIN_RANGE)
        SetRange32(record->low, record->high);
    if (record->flags & WOXSPIN_POSITION)
        SetPos32(record->position);
    return true;
}

int CWOX_SpinButtonCtrl::GetPos32() const {
    return GetSafeHwnd() ? static_cast<int>(::SendMessageA(GetSafeHwnd(), UDM_GETPOS32, 0, 0)) : 0;
}

int CWOX_SpinButtonCtrl::SetPos32(int position) {
    return GetSafeHwnd() ? static_cast<int>(::SendMessageA(GetSafeHwnd(), UDM_SETPOS32, 0, position)) : 0;
}

void CWOX_SpinButtonCtrl::SetRange32(int low, int high) {
    if (GetSafeHwnd())
        ::SendMessageA(GetSafeHwnd(), UDM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void CWOX_SpinButtonCtrl::GetRange32(int* low, int* high) const {
    int l = 0, h = 0;
    if (GetSafeHwnd())
        ::SendMessageA(GetSafeHwnd(), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&l), reinterpret_cast<LPARAM>(&h));
    if (low)
        *low = l;
    if (high)
        *high = h;
}
