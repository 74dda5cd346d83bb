// Registration of the system's window classes and the helpers the controls share.
#include "ctl_internal.h"

#include <algorithm>

#include <cctype>

namespace win32 {

// A window class must exist before CreateWindowExA can name it. The date-time picker creates
// up-down and month calendar windows only when one of its own windows is created or dropped down,
// so it does not need those classes while its own is being registered.
void RegisterSystemClasses() {
    ctl::RegisterStaticClass();
    ctl::RegisterButtonClass();
    ctl::RegisterEditClass();
    ctl::RegisterListBoxClass();
    ctl::RegisterComboBoxClass();
    ctl::RegisterTrackBarClass();
    ctl::RegisterScrollBarClass();
    ctl::RegisterHeaderClass();
    ctl::RegisterToolTipClass();
    ctl::RegisterDateTimeClass();
    ctl::RegisterStatusBarClass();
    ctl::RegisterTreeViewClass();
    ctl::RegisterProgressClass();
    ctl::RegisterDialogClass();
    ctl::RegisterUpDownClass();
    ctl::RegisterMonthCalClass();
    ctl::RegisterTabClass();
    ctl::RegisterListViewClass();
}

} // namespace win32

namespace win32::ctl {

namespace {
// SetNotifyTarget and NotifyTarget meet only through this property name, so both must use the same
// string.
constexpr const char* kNotifyProp = "Movanto.NotifyTarget";
}

// A target stored on the window wins over its parent. Popups need this, because GetParent gives a
// popup's owner, which need not be the control that opened it.
HWND NotifyTarget(HWND hwnd) {
    if (HANDLE h = GetPropA(hwnd, kNotifyProp))
        return reinterpret_cast<HWND>(h);
    return GetParent(hwnd);
}

void SetNotifyTarget(HWND hwnd, HWND target) {
    SetPropA(hwnd, kNotifyProp, reinterpret_cast<HANDLE>(target));
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word: id 5 with
// EN_CHANGE (0x0300) arrives as 0x03000005. Both are cut to 16 bits, and the call returns only
// after the target has handled the message.
void NotifyParent(HWND hwnd, int code) {
    HWND parent = NotifyTarget(hwnd);
    if (!parent)
        return;
    int id = GetDlgCtrlID(hwnd);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Asks the parent first through a WM_CTLCOLOR message, whose handler may set the colours of hdc
// and answer a brush. Without a parent or an answer, system colours are set here instead. The
// caller must not delete the brush, which may belong to the parent or the system.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT msg, int defaultColor) {
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, msg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
    if (!brush) {
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(defaultColor));
        brush = GetSysColorBrush(defaultColor);
    }
    return brush;
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    if (n <= 0)
        return {};
    // One extra char makes room for the terminator that GetWindowTextA writes; the resize below
    // drops it again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    int got = GetWindowTextA(hwnd, s.data(), n + 1);
    // The length asked for beforehand may exceed what was copied, so the count really copied
    // decides the size, and a failure gives an empty string.
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

void DrawCheckBox(HDC hdc, const RECT& box, HBRUSH face, UINT check) {
    RECT b = box;
    FillRect(hdc, &b, face);
    DrawEdge(hdc, &b, EDGE_SUNKEN, BF_RECT);
    // Three pixels go on each side for the sunken edge and a gap, so a 13-pixel box leaves a
    // 7-pixel inside for the mark.
    RECT in = b;
    InflateRect(&in, -3, -3);
    if (check == BST_INDETERMINATE) {
        FillRect(hdc, &in, GetSysColorBrush(COLOR_BTNSHADOW));
    } else if (check == BST_CHECKED) {
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        for (int d = 0; d < 2; ++d) { // a two-pixel tick
            MoveToEx(hdc, in.left, in.top + 3 + d, nullptr);
            LineTo(hdc, in.left + 2, in.top + 5 + d);
            LineTo(hdc, in.right, in.top - 1 + d);
        }
        // The old pen goes back so that the caller's DC is left as it came; a stock pen needs no
        // deleting.
        SelectObject(hdc, oldPen);
    }
}

// Draws the list's image centred in the slot or, with no list, a 13-pixel check box in which index
// 1 is unchecked and 2 or more is checked.
void DrawStateImage(HDC hdc, HIMAGELIST list, int index, const RECT& slot, bool enabled) {
    if (index <= 0)
        return;
    if (list) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        // The index names the list's image directly; image 0 goes unused, index 0 meaning
        // "no state image".
        ImageList_Draw(list, index, hdc, slot.left + (slot.right - slot.left - cx) / 2,
                       slot.top + (slot.bottom - slot.top - cy) / 2, ILD_NORMAL);
        return;
    }
    const int size = 13;
    int left = slot.left + (slot.right - slot.left - size) / 2;
    int top = slot.top + (slot.bottom - slot.top - size) / 2;
    RECT b{left, top, left + size, top + size};
    DrawCheckBox(hdc, b, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE),
                 index >= 2 ? BST_CHECKED : BST_UNCHECKED);
}

// The direction `to` is 0 for up, 1 for down, 2 for left and anything else for right.
void DrawArrowButton(HDC hdc, const RECT& box, int to, bool pressed, bool enabled) {
    RECT r = box;
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A 17 by 17 button gives s = (17 - 4) / 4 = 3, hence a triangle 4 * 3 = 12 pixels along its
    // base and 2 * 3 = 6 deep. The lower bound of 1 keeps a shape on tiny buttons.
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The triangle's base is about half the button across, its height half the base.
    const int s = std::max(1, (std::min(w, h) - 4) / 4);
    // A pressed button moves its arrow one pixel right and down, in step with the sunken edge.
    const int shift = pressed ? 1 : 0;
    const int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
    POINT tri[3];
    switch (to) {
    case 0:
        tri[0] = POINT{cx, cy - s};
        tri[1] = POINT{cx - 2 * s, cy + s};
        tri[2] = POINT{cx + 2 * s, cy + s};
        break;
    case 1:
        tri[0] = POINT{cx, cy + s};
        tri[1] = POINT{cx - 2 * s, cy - s};
        tri[2] = POINT{cx + 2 * s, cy - s};
        break;
    case 2:
        tri[0] = POINT{cx - s, cy};
        tri[1] = POINT{cx + s, cy - 2 * s};
        tri[2] = POINT{cx + s, cy + 2 * s};
        break;
    default:
        tri[0] = POINT{cx + s, cy};
        tri[1] = POINT{cx - s, cy - 2 * s};
        tri[2] = POINT{cx - s, cy + 2 * s};
        break;
    }
    HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // Without a pen, Polygon only fills, so no outline in another colour surrounds the arrow.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    Polygon(hdc, tri, 3);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
}

// Answers the object that was selected before; the caller selects it back when the drawing is
// done.
HGDIOBJ SelectControlFont(HWND hwnd, HDC hdc) {
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    if (!font)
        font = GetStockObject(DEFAULT_GUI_FONT);
    return SelectObject(hdc, font);
}

// Finds the first char marked by a single '&', in lower case, or 0 if there is none. A doubled '&'
// stands for the sign itself and is stepped over: "A && &Bc" gives 'b'.
char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Turns a scroll code into a new top row, answering false for codes that do not scroll. The row is
// not clamped: SB_LINEUP at row 0 gives -1 and SB_BOTTOM gives count, so the caller must bring it
// into range.
bool ScrolledTopRow(HWND hwnd, int code, int top, int page, int count, int* out) {
    page = page < 1 ? 1 : page;
    switch (code) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = count;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The drag position is read from the scroll bar, since only the code is passed in and
        // SCROLLINFO carries the full 32 bits.
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(hwnd, SB_VERT, &si))
            top = si.nTrackPos;
        break;
    }
    default:
        return false;
    }
    *out = top;
    return true;
}

// A negative current means that no row is selected: both up and down then lead to row 0 of a
// filled list. False means the key does not move the selection and out is untouched.
bool KeyedRow(UINT vk, int current, int last, int page, int* out) {
    switch (vk) {
    case VK_UP:
        *out = current < 0 ? 0 : std::max(0, current - 1);
        return true;
    case VK_DOWN:
        *out = std::min(last, current + 1);
        return true;
    case VK_PRIOR:
        *out = std::max(0, current - page);
        return true;
    case VK_NEXT:
        *out = std::min(last, std::max(0, current) + page);
        return true;
    case VK_HOME:
        *out = 0;
        return true;
    case VK_END:
        *out = last;
        return true;
    default:
        return false;
    }
}

} // namespace win32::ctl
