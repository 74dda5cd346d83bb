// The up-down control ("msctls_updown32"): two arrow buttons stepping a 32-bit position within
// a range. A step is proposed to the parent with UDN_DELTAPOS (a non-zero answer refuses it),
// then made (wrapping with UDS_WRAP, else held at the ends) and told with WM_VSCROLL, or
// WM_HSCROLL for UDS_HORZ (SB_THUMBPOSITION with the position, SB_ENDSCROLL on release). With
// UDS_SETBUDDYINT the buddy window shows the position as its text. The first arrow (top, or
// right with UDS_HORZ) steps toward the range's maximum.
#include "ctl_internal.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keeps one heap-allocated state per control window, created at WM_NCCREATE and freed at
// WM_NCDESTROY, and works from it in between. Mouse presses and arrow keys both end in Step, which
// asks the parent, moves the position, refreshes the buddy and tells the parent, in that order.
// The UDM_ messages change the same fields directly, without asking or telling the parent. low may
// be larger than high, so the two ends are put in order before a position is limited or wrapped.
struct UpDownState {
    int low = 0;
    int high = 100;
    int pos = 0;
    HWND buddy = nullptr;
    int pressed = 0; // 1 first arrow, -1 second arrow, 0 none
};

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Does nothing without a buddy or without UDS_SETBUDDYINT, so callers need not test either first.
void ShowInBuddy(HWND hwnd, const UpDownState* st) {
    if (!st->buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT))
        return;
    // The longest text is "-2147483648", 11 characters and the terminator, so 16 bytes hold every
    // int.
    char text[16];
    std::snprintf(text, sizeof text, "%d", st->pos);
    SetWindowTextA(st->buddy, text);
}

// std::clamp needs its lower bound first, and a range may run downward: with low 100 and high 0, a
// position of 120 becomes 100.
int Clamp(const UpDownState* st, int pos) {
    return std::clamp(pos, std::min(st->low, st->high), std::max(st->low, st->high));
}

// One step of the first (toward = 1) or second (toward = -1) arrow.
void Step(HWND hwnd, UpDownState* st, int toward) {
    // In a range from 100 down to 0 the direction is -1, so the first arrow (toward 1) gives a
    // delta of -1 and still moves toward high.
    const int direction = st->high >= st->low ? 1 : -1;
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = st->pos;
    nm.iDelta = toward * direction;
    HWND parent = GetParent(hwnd);
    // The parent receives the address of nm and may change iDelta before it returns; the sum below
    // reads the field back, so a step can be larger than one.
    if (parent && SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) != 0)
        return; // refused
    const long long lo = std::min(st->low, st->high), hi = std::max(st->low, st->high);
    // The sum is made in 64 bits because a position at the end of the int range plus a delta would
    // overflow an int.
    long long next = static_cast<long long>(st->pos) + nm.iDelta;
    // Wrapping lands on the opposite end and drops the excess: in 0 to 100, position 98 with a
    // delta of 5 gives 103, which becomes 0 with UDS_WRAP and 100 without.
    if (next > hi)
        next = (StyleOf(hwnd) & UDS_WRAP) ? lo : hi;
    else if (next < lo)
        next = (StyleOf(hwnd) & UDS_WRAP) ? hi : lo;
    st->pos = static_cast<int>(next);
    ShowInBuddy(hwnd, st);
    InvalidateRect(hwnd, nullptr, FALSE);
    if (parent) {
        const UINT msg = (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        // Only the low 16 bits of the position fit beside the scroll code; a parent with a larger
        // range has to ask with UDM_GETPOS32.
        SendMessageA(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(st->pos)),
                     reinterpret_cast<LPARAM>(hwnd));
    }
}

// Which arrow lies under the client point: 1 the first, -1 the second.
int ArrowAt(HWND hwnd, int x, int y) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The halves must match the split in Paint, or a click would press the other arrow. In a
    // client area 17 wide the middle is 8, so x = 8 already belongs to the first arrow.
    if (StyleOf(hwnd) & UDS_HORZ)
        return x >= (rc.right - rc.left) / 2 ? 1 : -1;
    return y < (rc.bottom - rc.top) / 2 ? 1 : -1;
}

// up stands for the first arrow in both layouts: it points up in a vertical control and right in a
// horizontal one.
void DrawArrow(HDC hdc, RECT r, bool up, bool horizontal, bool pressed) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A quarter of the shorter side, but at least 1 so that a tiny button still gets a triangle:
    // 16 by 10 gives 2.
    const int s = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT tri[3];
    if (horizontal) {
        const int d = up ? s : -s;
        tri[0] = POINT{cx + d, cy};
        tri[1] = POINT{cx - d, cy - s};
        tri[2] = POINT{cx - d, cy + s};
    } else {
        const int d = up ? -s : s;
        tri[0] = POINT{cx, cy + d};
        tri[1] = POINT{cx - s, cy - d};
        tri[2] = POINT{cx + s, cy - d};
    }
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // The null pen leaves the triangle without an outline. Neither the system colour brush nor the
    // stock pen is ours to delete; they only have to be selected out again.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Polygon(hdc, tri, 3);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
}

void Paint(HWND hwnd, const UpDownState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    const bool horizontal = (StyleOf(hwnd) & UDS_HORZ) != 0;
    RECT first = rc, second = rc;
    if (horizontal) {
        // The first arrow takes the right half here, whereas in the vertical layout it takes the
        // top half.
        first.left = second.right = (rc.left + rc.right) / 2;
    } else {
        first.bottom = second.top = (rc.top + rc.bottom) / 2;
    }
    DrawArrow(hdc, first, true, horizontal, st->pressed == 1);
    DrawArrow(hdc, second, false, horizontal, st->pressed == -1);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // There is no state before WM_NCCREATE or after WM_NCDESTROY, yet windows do get messages
    // then, so those go to the default procedure.
    auto* st = win32::ctl::StateOf<UpDownState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new UpDownState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        if (StyleOf(hwnd) & UDS_AUTOBUDDY)
            st->buddy = GetWindow(hwnd, GW_HWNDPREV);
        return 0;
    case WM_NCDESTROY:
        delete st;
        // Clearing the pointer keeps a later message from reaching the freed state.
        win32::ctl::SetState<UpDownState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    // DrawArrow fills both halves completely, so erasing first would only cause flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        if (!IsWindowEnabled(hwnd))
            return 0;
        st->pressed = ArrowAt(hwnd, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // With the capture, the release arrives here even if the pointer has left the control, so
        // pressed does not stay set.
        SetCapture(hwnd);
        Step(hwnd, st, st->pressed);
        return 0;
    case WM_LBUTTONUP:
        // A release without a press that began here is ignored, so the parent gets no stray
        // SB_ENDSCROLL.
        if (st->pressed) {
            st->pressed = 0;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            InvalidateRect(hwnd, nullptr, FALSE);
            if (HWND parent = GetParent(hwnd))
                SendMessageA(parent, (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                             MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(st->pos)), reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    case WM_KEYDOWN:
        if (StyleOf(hwnd) & UDS_ARROWKEYS) {
            if (wParam == VK_UP || wParam == VK_RIGHT)
                Step(hwnd, st, 1);
            else if (wParam == VK_DOWN || wParam == VK_LEFT)
                Step(hwnd, st, -1);
        }
        return 0;
    case UDM_SETRANGE:
        // The 16-bit form packs the maximum in the low word and the minimum in the high word, both
        // signed: MAKELONG(100, 0) means 0 to 100. UDM_SETRANGE32 passes the minimum in wParam
        // instead.
        st->low = static_cast<short>(HIWORD(lParam));
        st->high = static_cast<short>(LOWORD(lParam));
        st->pos = Clamp(st, st->pos);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(st->high), static_cast<WORD>(st->low));
    case UDM_SETRANGE32:
        st->low = static_cast<int>(wParam);
        st->high = static_cast<int>(lParam);
        st->pos = Clamp(st, st->pos);
        return 0;
    case UDM_GETRANGE32:
        // Either pointer may be null when the caller wants only the other end.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = st->low;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = st->high;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int previous = st->pos;
        // The 16-bit message carries a signed low word: 0xFFFF means -1, not 65535.
        const int wanted = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
        st->pos = Clamp(st, wanted);
        ShowInBuddy(hwnd, st);
        InvalidateRect(hwnd, nullptr, FALSE);
        return msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<short>(previous)) : previous;
    }
    case UDM_GETPOS:
        // The high word 0 reports success. A position beyond 16 bits is cut: 70000 comes back as
        // 4464.
        return MAKELONG(static_cast<WORD>(st->pos), 0);
    case UDM_GETPOS32:
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return st->pos;
    case UDM_SETBUDDY: {
        HWND previous = st->buddy;
        st->buddy = reinterpret_cast<HWND>(wParam);
        // A new buddy shows the current position at once instead of waiting for the next step.
        ShowInBuddy(hwnd, st);
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(st->buddy);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterUpDownClass() {
    WNDCLASSA wc{};
    // A global class can be used by every module in the process, whichever one registered it.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = UpDownProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = UPDOWN_CLASSA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
