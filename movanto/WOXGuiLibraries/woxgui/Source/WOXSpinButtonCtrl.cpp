#include "WOXSpinButtonCtrl.h"

#include "WOXDIB.h"
#include "WOXDIBModes.h"

#include <win32/commctrl.h>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_SpinButtonCtrl, CWnd)

BEGIN_MESSAGE_MAP(CWOX_SpinButtonCtrl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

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

bool CWOX_SpinButtonCtrl::ConfigureFromTemplate(CWnd* parent, UINT id, const WOXSpinButtonTemplate* look) {
    if (!look)
        return false;
    const WOXSpinButtonCreate defaults;
    CWnd* owner = parent ? parent : GetParent();
    const UINT controlId = id ? id : defaults.id;
    if (!GetSafeHwnd()) {
        if (look->dwOptions & WOXSP_OPT_CREATE) {
            if (!owner ||
                !CreateEx(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, defaults.rect, owner, controlId))
                return false;
        } else if (look->dwOptions & WOXSP_OPT_SUBCLASS) {
            if (!owner || !SubclassDlgItem(controlId, owner))
                return false;
        }
    }
    if (!GetSafeHwnd())
        return false;
    SetControlId(::GetDlgCtrlID(GetSafeHwnd()));
    if (look->dwOptions & WOXSP_OPT_MOVEWINDOW) {
        CRect r;
        GetWindowRect(&r);
        if (CWnd* above = GetParent())
            above->ScreenToClient(&r);
        const RECT& c = look->rcCorrection;
        r.left += c.left;
        r.top += c.top;
        r.right += c.right;
        r.bottom += c.bottom;
        // A correction that turns the window inside out leaves it one pixel across.
        r.right = std::max(r.right, r.left + 1);
        r.bottom = std::max(r.bottom, r.top + 1);
        SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (look->dwOptions & WOXSP_OPT_INIT)
        m_spinFlags = look->dwFlags;
    if (look->dwOptions & WOXSP_OPT_SETDIBS) {
        m_look = *look;
        Invalidate(FALSE);
    }
    return true;
}

bool CWOX_SpinButtonCtrl::OwnerDrawn() const {
    return (m_spinFlags & WOXSP_FLAG_OWNERDRAWN) && m_look.pDIBs[WOXSP_DEFAULT_UP] &&
           m_look.pDIBs[WOXSP_DEFAULT_DOWN] && !m_look.pDIBs[WOXSP_DEFAULT_UP]->IsEmpty() &&
           !m_look.pDIBs[WOXSP_DEFAULT_DOWN]->IsEmpty();
}

RECT CWOX_SpinButtonCtrl::ArrowRect(int arrow) const {
    CRect client(0, 0, 0, 0);
    if (GetSafeHwnd())
        GetClientRect(&client);
    const bool across = GetSafeHwnd() && (CWnd::GetStyle() & UDS_HORZ);
    RECT r = client;
    if (across) {
        const LONG middle = client.left + client.Width() / 2;
        (arrow == 0 ? r.right : r.left) = middle;
    } else {
        const LONG middle = client.top + client.Height() / 2;
        (arrow == 0 ? r.bottom : r.top) = middle;
    }
    return r;
}

int CWOX_SpinButtonCtrl::ArrowAt(CPoint point) const {
    for (int arrow = 0; arrow < 2; ++arrow) {
        const RECT r = ArrowRect(arrow);
        if (::PtInRect(&r, point))
            return arrow;
    }
    return -1;
}

int CWOX_SpinButtonCtrl::ImageOfArrow(int arrow) const {
    if (arrow != 0 && arrow != 1)
        return -1;
    int image = WOXSP_DEFAULT_UP + arrow;
    if (m_pressedArrow == arrow)
        image = WOXSP_PRESSED_UP + arrow;
    else if (m_hotArrow == arrow)
        image = WOXSP_HILITE_UP + arrow;
    const CWOX_DIB* picture = m_look.pDIBs[image];
    return picture && !picture->IsEmpty() ? image : WOXSP_DEFAULT_UP + arrow;
}

void CWOX_SpinButtonCtrl::SetArrowStates(int pressed, int hot) {
    if (pressed == m_pressedArrow && hot == m_hotArrow)
        return;
    m_pressedArrow = pressed;
    m_hotArrow = hot;
    if (OwnerDrawn() && GetSafeHwnd())
        Invalidate(FALSE);
}

BOOL CWOX_SpinButtonCtrl::OnEraseBkgnd(CDC* dc) {
    if (OwnerDrawn())
        return TRUE; // the arrows cover the whole client
    return CWnd::OnEraseBkgnd(dc);
}

void CWOX_SpinButtonCtrl::OnPaint() {
    if (!OwnerDrawn()) {
        Default();
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    for (int arrow = 0; arrow < 2; ++arrow) {
        const int image = ImageOfArrow(arrow);
        const CWOX_DIB& picture = *m_look.pDIBs[image];
        RECT source = m_look.rcPlacements[image];
        if (source.right <= source.left || source.bottom <= source.top)
            source = picture.GetFullRect();
        const RECT dest = ArrowRect(arrow);
        picture.DrawWithMargins(dc, dest, source, m_look.rcBorders[image], WOXDIB_IMG_STRETCH, nullptr,
                                nullptr, CLR_INVALID);
    }
    ::EndPaint(GetSafeHwnd(), &ps);
}

void CWOX_SpinButtonCtrl::OnLButtonDown(UINT, CPoint point) {
    SetArrowStates(ArrowAt(point), m_hotArrow);
    Default();
}

void CWOX_SpinButtonCtrl::OnLButtonUp(UINT, CPoint point) {
    SetArrowStates(-1, ArrowAt(point));
    Default();
}

void CWOX_SpinButtonCtrl::OnMouseMove(UINT flags, CPoint point) {
    if (!m_trackingLeave && GetSafeHwnd()) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        m_trackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    // An arrow stays pressed while the button that pressed it is held.
    SetArrowStates((flags & MK_LBUTTON) ? m_pressedArrow : -1, ArrowAt(point));
    Default();
}

void CWOX_SpinButtonCtrl::OnMouseLeave() {
    m_trackingLeave = false;
    SetArrowStates(-1, -1);
    Default();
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
        ::SendMessageA(GetSafeHwnd(), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&l),
                       reinterpret_cast<LPARAM>(&h));
    if (low)
        *low = l;
    if (high)
        *high = h;
}
