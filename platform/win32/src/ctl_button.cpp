// The "Button" class: push, default push, check boxes (two and three states), radio buttons,
// group boxes and owner-drawn buttons, with mouse and space-bar clicking.
#include "ctl_internal.h"

#include "win32/strings.h"

#include <algorithm>

#include <vector>

namespace {

// Implements the window procedure of the button control and the painting of its styles. ButtonProc
// allocates one ButtonState per window at WM_NCCREATE and frees it at WM_NCDESTROY; the handlers
// in between change that state and invalidate the window, and Paint later picks a painter by the
// style's type bits. A mouse or space-bar press goes through SetPushed, and its release goes
// through Click, which updates the check mark of the auto types before telling the parent. Check
// changes travel as BM_SETCHECK messages, so the rules in that handler apply to clicks as well.
// Fonts and images are held as handles and never deleted here.
struct ButtonState {
    HFONT font = nullptr;
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false; // the left button went down on us and we hold the capture
    HANDLE image = nullptr;
    WPARAM imageType = IMAGE_BITMAP;
};

UINT TypeOf(DWORD style) {
    return style & BS_TYPEMASK;
}
DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Used for the dialog code alone. Paint does not ask it, because the push look is what remains
// there once the other types are ruled out.
bool IsPush(UINT type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX;
}
bool IsCheck(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadio(UINT type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

void Redraw(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Auto radio buttons uncheck the other auto radio buttons of their group.
void CheckInGroup(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The siblings are collected before any message is sent, so the walk does not depend on the
    // window order staying the same while BM_SETCHECK is handled.
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        siblings.push_back(c);
    size_t pos = 0;
    while (pos < siblings.size() && siblings[pos] != hwnd)
        ++pos;
    if (pos == siblings.size())
        return;
    // A group runs from the nearest WS_GROUP sibling at or before the button, or from the first
    // sibling, up to the next WS_GROUP. With A(group) B C(group) D, a click on B covers A and B
    // and stops at C.
    size_t first = pos;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP))
        --first;
    for (size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (StyleOf(siblings[i]) & WS_GROUP))
            break;
        HWND c = siblings[i];
        if (c == hwnd || TypeOf(StyleOf(c)) != BS_AUTORADIOBUTTON)
            continue;
        // The type bits mean something else in other window classes, so a sibling counts as a
        // radio button only if its class name matches too.
        char cls[16] = {};
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpiA(cls, WC_BUTTONA) == 0)
            SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
}

// Applies the automatic state change first and notifies afterwards, so a parent that asks for the
// check state inside BN_CLICKED gets the new one. The non-auto types are left for the parent to
// change. The notification may lead to the window being destroyed, so callers return without
// touching st again.
void Click(HWND hwnd, ButtonState* st) {
    UINT type = TypeOf(StyleOf(hwnd));
    if (type == BS_AUTOCHECKBOX)
        SendMessageA(hwnd, BM_SETCHECK, st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (type == BS_AUTO3STATE)
        SendMessageA(hwnd, BM_SETCHECK, (st->check + 1) % 3, 0);
    else if (type == BS_AUTORADIOBUTTON)
        CheckInGroup(hwnd);
    win32::ctl::NotifyParent(hwnd, BN_CLICKED);
}

void DrawLabel(HWND hwnd, HDC hdc, RECT rc, UINT fmt) {
    std::string text = win32::ctl::WindowText(hwnd);
    if (text.empty())
        return;
    // The previous font is put back before returning, since the DC belongs to the caller.
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &rc, fmt);
    SelectObject(hdc, old);
}

UINT HorizontalFormat(DWORD style, UINT fallback) {
    // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves both as the mask and as a
    // value. With neither bit set the caller's default applies: centred for push buttons, left for
    // the others.
    switch (style & BS_CENTER) {
    case BS_LEFT:
        return DT_LEFT;
    case BS_RIGHT:
        return DT_RIGHT;
    case BS_CENTER:
        return DT_CENTER;
    default:
        return fallback;
    }
}

// The natural size of the button's picture (an icon's colour bitmap, else its mask's upper half).
SIZE ImageSizeOf(const ButtonState* st) {
    SIZE size{0, 0};
    BITMAP bm{};
    if (st->imageType == IMAGE_ICON) {
        ICONINFO info{};
        // GetIconInfo hands out new bitmaps that the caller owns, which is why both are deleted
        // below, whichever one supplied the size.
        if (!GetIconInfo(reinterpret_cast<HICON>(st->image), &info))
            return size;
        if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) {
            size = SIZE{bm.bmWidth, bm.bmHeight};
        } else if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm)) {
            // An icon without a colour bitmap stacks its two masks in one bitmap, so a 32x64 mask
            // means a 32x32 picture.
            size = SIZE{bm.bmWidth, bm.bmHeight / 2};
        }
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
    } else if (GetObjectA(st->image, sizeof bm, &bm)) {
        size = SIZE{bm.bmWidth, bm.bmHeight};
    }
    return size;
}

void DrawImage(HDC hdc, const ButtonState* st, int x, int y, SIZE size) {
    if (st->imageType == IMAGE_ICON) {
        DrawIconEx(hdc, x, y, reinterpret_cast<HICON>(st->image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, st->image);
    BitBlt(hdc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before the DC is deleted, and it must be free to be
    // selected again at the next paint.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void PaintPush(HWND hwnd, HDC hdc, ButtonState* st, DWORD style, RECT rc) {
    FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORBTN, COLOR_BTNFACE));
    if (TypeOf(style) == BS_DEFPUSHBUTTON) {
        // The default button gives up one pixel on each side to the dark frame; the edge, label
        // and focus rectangle then work from the smaller rectangle.
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&rc, -1, -1);
    }
    DrawEdge(hdc, &rc, st->pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT text = rc;
    InflateRect(&text, -2, -2);
    // Label and picture shift by one pixel while pressed. The focus rectangle is derived from rc
    // and stays where it is.
    if (st->pushed)
        OffsetRect(&text, 1, 1);
    const bool imageOnly = (style & (BS_ICON | BS_BITMAP)) != 0;
    if (st->image) {
        const SIZE size = ImageSizeOf(st);
        // Alone the picture is centred; beside a text it stands at the left of the text.
        const int x = imageOnly ? (text.left + text.right - size.cx) / 2 : text.left + 2;
        const int y = (text.top + text.bottom - size.cy) / 2;
        DrawImage(hdc, st, x, y, size);
        // The 6 is the 2-pixel margin before the picture plus a 4-pixel gap after it: a 16-pixel
        // picture at left + 2 puts the text at left + 22.
        if (!imageOnly)
            text.left += size.cx + 6;
    }
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so multi-line labels start at the
    // top.
    UINT fmt = HorizontalFormat(style, DT_CENTER) |
               ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
    // A picture-only style that has no picture yet still shows its text.
    if (!(imageOnly && st->image))
        DrawLabel(hwnd, hdc, text, fmt);
    if (st->focused) {
        RECT f = rc;
        InflateRect(&f, -3, -3);
        DrawFocusRect(hdc, &f);
    }
}

void PaintCheckOrRadio(HWND hwnd, HDC hdc, ButtonState* st, DWORD style, RECT rc) {
    FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORBTN, COLOR_BTNFACE));
    const int box = 13;
    bool leftText = (style & BS_LEFTTEXT) != 0;
    // Centres the 13-pixel box vertically: in a height of 20 it covers rows 3 to 15.
    int top = (rc.top + rc.bottom - box) / 2;
    int left = leftText ? rc.right - box : rc.left;
    RECT b{left, top, left + box, top + box};
    bool radio = IsRadio(TypeOf(style));
    HBRUSH face = GetSysColorBrush(st->pushed || !IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (radio) {
        HGDIOBJ oldBrush = SelectObject(hdc, face);
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        Ellipse(hdc, b.left, b.top, b.right - 1, b.bottom - 1);
        if (st->check == BST_CHECKED) {
            // The brush returned here is ignored because oldBrush already holds the one to
            // restore.
            SelectObject(hdc, GetStockObject(BLACK_BRUSH));
            Ellipse(hdc, b.left + 3, b.top + 3, b.right - 4, b.bottom - 4);
        }
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
    } else {
        win32::ctl::DrawCheckBox(hdc, b, face, st->check);
    }
    RECT text = rc;
    if (leftText)
        text.right = b.left - 4;
    else
        text.left = b.right + 4;
    UINT fmt = HorizontalFormat(style, DT_LEFT) |
               ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
    DrawLabel(hwnd, hdc, text, fmt);
    if (st->focused) {
        RECT f = text;
        InflateRect(&f, 1, 0);
        DrawFocusRect(hdc, &f);
    }
}

void PaintGroup(HWND hwnd, HDC hdc, DWORD style, RECT rc) {
    HBRUSH brush = win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(hdc, &rc, brush);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    RECT frame = rc;
    // Lowers the top line by half the text height so that it meets the middle of the caption: with
    // a height of 16 the frame starts 8 pixels down.
    frame.top += tm.tmHeight / 2;
    DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = win32::ctl::WindowText(hwnd);
    if (text.empty())
        return;
    RECT t{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
    old = win32::ctl::SelectControlFont(hwnd, hdc);
    RECT measure = t;
    // DT_CALCRECT draws nothing and only resizes the rectangle to the text. The control font must
    // be selected for the width to match what DrawLabel draws.
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(hdc, old);
    measure.left -= 2;
    measure.right = std::min(measure.right + 2, t.right);
    FillRect(hdc, &measure, brush);
    DrawLabel(hwnd, hdc, t, HorizontalFormat(style, DT_LEFT) | DT_SINGLELINE);
}

// Hands the whole drawing to the parent through WM_DRAWITEM and draws nothing itself. The action
// is always ODA_DRAWENTIRE, since state changes repaint the full button rather than a part of it.
void PaintOwner(HWND hwnd, HDC hdc, ButtonState* st, RECT rc) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (st->pushed ? ODS_SELECTED : 0) | (st->focused ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = rc;
    if (HWND parent = GetParent(hwnd))
        SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, ButtonState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = StyleOf(hwnd);
    UINT type = TypeOf(style);
    if (type == BS_OWNERDRAW)
        PaintOwner(hwnd, hdc, st, rc);
    else if (type == BS_GROUPBOX)
        PaintGroup(hwnd, hdc, style, rc);
    else if ((IsCheck(type) || IsRadio(type)) && !(style & BS_PUSHLIKE))
        PaintCheckOrRadio(hwnd, hdc, st, style, rc);
    else {
        // A push-like check box or radio button looks pressed while it is checked or
        // indeterminate. The change is made in a copy, because writing it to the real state would
        // make the button count as held down.
        ButtonState shown = *st;
        shown.pushed = st->pushed || ((IsCheck(type) || IsRadio(type)) && st->check != BST_UNCHECKED);
        PaintPush(hwnd, hdc, &shown, style, rc);
    }
    EndPaint(hwnd, &ps);
}

// Does nothing when the state stays the same, so mouse moves and key repeat while the button is
// held cause neither repaints nor repeated notifications.
void SetPushed(HWND hwnd, ButtonState* st, bool pushed) {
    if (st->pushed == pushed)
        return;
    st->pushed = pushed;
    Redraw(hwnd);
    if (StyleOf(hwnd) & BS_NOTIFY)
        win32::ctl::NotifyParent(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<ButtonState>(hwnd);
    // Messages can arrive before WM_NCCREATE and after the state is freed; they get default
    // handling, so the cases below may use st freely, apart from WM_NCCREATE itself.
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    DWORD style = StyleOf(hwnd);
    UINT type = TypeOf(style);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new ButtonState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
        delete st;
        // Clearing the stored pointer makes later messages take the early return above instead of
        // using freed memory.
        win32::ctl::SetState<ButtonState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as done to avoid flicker: the painters fill it themselves, and
        // for owner-drawn buttons it is left to the parent.
        return 1;
    case WM_NCHITTEST:
        // A group box surrounds other controls, so mouse hits pass through it to the windows
        // beneath.
        return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    // These codes let the dialog manager move the default border between push buttons and the
    // selection between radio buttons.
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPush(type) || type == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default handler has to store the new text or enabled state before the repaint reads
        // it.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return r;
    }
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_SETFOCUS:
        st->focused = true;
        Redraw(hwnd);
        if (style & BS_NOTIFY)
            win32::ctl::NotifyParent(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        // Losing the focus cancels a press in progress: the button pops up and no click is
        // reported.
        if (st->tracking && GetCapture() == hwnd)
            ReleaseCapture();
        st->tracking = false;
        SetPushed(hwnd, st, false);
        Redraw(hwnd);
        if (style & BS_NOTIFY)
            win32::ctl::NotifyParent(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        // These buttons report the second press as a double click and start no tracking, so the
        // following release does nothing. For the rest it counts as an ordinary press, which keeps
        // fast clicking responsive.
        if (type == BS_OWNERDRAW || IsRadio(type) || (style & BS_NOTIFY)) {
            win32::ctl::NotifyParent(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX)
            return 0;
        SetFocus(hwnd);
        // SetFocus runs focus handlers in other windows, and one of them may destroy this button
        // and free st with it.
        if (!IsWindow(hwnd))
            return 0;
        SetCapture(hwnd);
        st->tracking = true;
        SetPushed(hwnd, st, true);
        return 0;
    case WM_MOUSEMOVE:
        if (st->tracking) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Capture keeps the moves coming when the mouse leaves the button. Sliding off
            // releases the look, sliding back presses it again, and the state at button-up decides
            // whether it is a click.
            SetPushed(hwnd, st, PtInRect(&rc, pt) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!st->tracking)
            return 0;
        // Tracking ends before the capture is released, because ReleaseCapture sends
        // WM_CAPTURECHANGED at once and that handler would treat it as a cancelled press. The
        // pushed state is saved before SetPushed clears it.
        st->tracking = false;
        bool wasPushed = st->pushed;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        SetPushed(hwnd, st, false);
        if (wasPushed)
            Click(hwnd, st);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Reached with tracking still on when the capture is lost before the button comes up, so
        // the press is dropped without a click.
        if (st->tracking) {
            st->tracking = false;
            SetPushed(hwnd, st, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) {
            SetPushed(hwnd, st, true);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
        // A space-bar release counts only if the button is down, so a key pressed in another
        // window and released here does not click.
        if (wParam == VK_SPACE && st->pushed) {
            SetPushed(hwnd, st, false);
            Click(hwnd, st);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && type != BS_GROUPBOX)
            Click(hwnd, st);
        return 0;
    case BM_GETCHECK:
        return (IsCheck(type) || IsRadio(type)) ? st->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        if (!IsCheck(type) && !IsRadio(type))
            return 0;
        // Values are reduced to 0 to 3. The indeterminate value 2 survives on three-state types
        // only; elsewhere it becomes checked, as does 3.
        UINT v = static_cast<UINT>(wParam) & 3u;
        if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            v = BST_CHECKED;
        if (v == 3)
            v = BST_CHECKED;
        if (v != st->check) {
            st->check = v;
            Redraw(hwnd);
        }
        // A checked radio button takes the tab stop of its group, as the dialog manager expects.
        if (IsRadio(type))
            SetWindowLongA(hwnd, GWL_STYLE,
                           static_cast<LONG>(v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP)));
        return 0;
    }
    case BM_GETSTATE:
        // The check value occupies the low two bits and the flags lie above them, so a checked
        // button with the focus gives 1 | 8 = 9.
        return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, st, wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Button styles live in the low word and general window styles in the high word, so
        // visibility, tab stop and group bits survive the change.
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((style & 0xFFFF0000u) | (wParam & 0xFFFFu)));
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        // The previous handle is returned only if it was of the same kind; the button deletes
        // neither handle.
        HANDLE old = st->imageType == wParam ? st->image : nullptr;
        st->image = reinterpret_cast<HANDLE>(lParam);
        st->imageType = wParam;
        Redraw(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return wParam == st->imageType ? reinterpret_cast<LRESULT>(st->image) : 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterButtonClass() {
    WNDCLASSA wc{};
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, and CS_GLOBALCLASS lets every
    // module in the process use the class.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ButtonProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_BUTTONA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
