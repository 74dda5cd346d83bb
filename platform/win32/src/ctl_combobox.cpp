// The "ComboBox" class: a selection field (an edit for CBS_DROPDOWN and CBS_SIMPLE) over a
// list box that drops down as a popup, with the CB_ messages and CBN_ notifications.
#include "ctl_internal.h"

#include <algorithm>
#include <string>

namespace {

using win32::ctl::NotifyParent;

// Builds a combo box from separate windows: a list box that holds the items and the selection, an
// optional edit, and the combo window that paints the field and arrow. Item messages are
// translated from CB_ to LB_ and passed to the list, so no second copy of the items exists. Create
// makes the inner windows and shrinks the combo to its field; DropDown and CloseUp then show and
// hide the list. What the inner windows report through WM_COMMAND is turned into CBN_
// notifications for the parent. Notifications can destroy the combo, so code that continues after
// one checks IsWindow first.
struct ComboState {
    HWND list = nullptr;
    HWND edit = nullptr;
    HFONT font = nullptr;
    bool dropped = false;
    bool focused = false;
    int listHeight = 100; // the height the template gave: field and dropped list together
    int fieldHeight = 20;
};

// WM_COMMAND tells the inner windows apart by handle, so these numbers serve only as their
// creation ids.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}
// The low two bits hold the kind as a number, not as flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. Testing a single bit would mix them up.
UINT Kind(DWORD style) {
    return style & 3u;
}
int ButtonWidth() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

// Answers CB_ERR when there is no list, as after WM_DESTROY. CB_ERR and LB_ERR are both -1, so
// list results can be returned as combo results unchanged.
LRESULT ToList(ComboState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    return st->list ? SendMessageA(st->list, msg, wParam, lParam) : CB_ERR;
}

std::string ItemText(ComboState* st, int i) {
    LRESULT n = ToList(st, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n == LB_ERR || n < 0)
        return {};
    // LB_GETTEXT writes a terminator that LB_GETTEXTLEN does not count, so the buffer gets one
    // extra byte and is then cut back.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ToList(st, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// The edit (when there is one) shows the selected item.
void ShowSelection(HWND hwnd, ComboState* st) {
    // With nothing selected the edit keeps its text, so a caller that wants it empty has to clear
    // it. EM_SETSEL with 0 and -1 marks the whole text, ready to be typed over.
    if (st->edit) {
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
        if (cur >= 0) {
            std::string t = ItemText(st, cur);
            SetWindowTextA(st->edit, t.c_str());
            SendMessageA(st->edit, EM_SETSEL, 0, -1);
        }
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Places the inner windows within the client area. The edit leaves a one-pixel border and, except
// for CBS_SIMPLE, room for the arrow button. A simple combo's list takes what is below the field:
// a client height of 120 with a field of 22 leaves 98.
void Layout(HWND hwnd, ComboState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD kind = Kind(StyleOf(hwnd));
    if (st->edit) {
        int right = kind == CBS_SIMPLE ? rc.right : rc.right - ButtonWidth();
        MoveWindow(st->edit, 1, 1, std::max(0, right - 2), st->fieldHeight - 2, TRUE);
    }
    if (kind == CBS_SIMPLE && st->list)
        MoveWindow(st->list, 0, st->fieldHeight, rc.right,
                   std::max(0, static_cast<int>(rc.bottom) - st->fieldHeight), TRUE);
}

void CloseUp(HWND hwnd, ComboState* st, bool accept) {
    if (!st->dropped)
        return;
    // Cleared before the notifications go out, so a parent that closes the list again from inside
    // one of them hits the early return.
    st->dropped = false;
    ShowWindow(st->list, SW_HIDE);
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The first notification may have destroyed the combo, and st with it.
    if (IsWindow(hwnd))
        NotifyParent(hwnd, CBN_CLOSEUP);
}

void DropDown(HWND hwnd, ComboState* st) {
    if (st->dropped || Kind(StyleOf(hwnd)) == CBS_SIMPLE || !st->list)
        return;
    // Sent before anything is measured, so a parent may fill the list at this point and the
    // position and selection below take that into account.
    NotifyParent(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd))
        return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // The stored height includes the field, so 100 with a field of 22 leaves 78 for the list. If
    // the template gave only the field's height, the list still gets one item plus 2 pixels for
    // its border.
    int h =
        std::max(st->listHeight - st->fieldHeight, static_cast<int>(ToList(st, LB_GETITEMHEIGHT, 0, 0)) + 2);
    // SWP_NOACTIVATE leaves the focus with the combo, which goes on receiving the keys while the
    // list is open.
    SetWindowPos(st->list, HWND_TOPMOST, wr.left, wr.bottom, wr.right - wr.left, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Scrolled for the list's new size: the selection in view, from the top when it fits.
    int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
    ToList(st, LB_SETTOPINDEX, 0, 0);
    if (cur >= 0)
        ToList(st, LB_SETCARETINDEX, static_cast<WPARAM>(cur), 0);
    st->dropped = true;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// A selection made by the person: through the list, the arrow keys or typing.
void UserSelect(HWND hwnd, ComboState* st, int index) {
    int count = static_cast<int>(ToList(st, LB_GETCOUNT, 0, 0));
    if (count <= 0)
        return;
    // Clamping lets callers pass cur - 1 or cur + 1 unchecked: Up on item 0 asks for -1, becomes
    // 0, equals the current selection and ends without a notification.
    index = std::clamp(index, 0, count - 1);
    if (index == static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0)))
        return;
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the field update and CBN_SELCHANGE have to be done
    // here.
    ToList(st, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelection(hwnd, st);
    NotifyParent(hwnd, CBN_SELCHANGE);
}

void PaintArrow(HDC hdc, const RECT& r, bool pressed) {
    RECT b = r;
    FillRect(hdc, &b, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &b, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A pressed button moves its arrow one pixel right and down, matching the sunken edge.
    int cx = (b.left + b.right) / 2 + (pressed ? 1 : 0), cy = (b.top + b.bottom) / 2 + (pressed ? 1 : 0);
    POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_BTNTEXT));
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Polygon(hdc, tri, 3);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
}

void Paint(HWND hwnd, ComboState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = StyleOf(hwnd);
    RECT field{0, 0, rc.right, std::min(static_cast<int>(rc.bottom), st->fieldHeight)};
    // The brush is fetched before the text colours are set below, so the highlight and grey
    // colours have the last word.
    HBRUSH brush = win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLOREDIT, COLOR_WINDOW);
    FillRect(hdc, &field, brush);
    if (Kind(style) != CBS_SIMPLE) {
        RECT b{field.right - ButtonWidth(), field.top, field.right, field.bottom};
        PaintArrow(hdc, b, st->dropped);
        field.right = b.left;
    }
    // The other kinds have an edit window covering the field, so the selected text is painted here
    // for CBS_DROPDOWNLIST alone.
    if (Kind(style) == CBS_DROPDOWNLIST) {
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
        RECT t = field;
        InflateRect(&t, -2, -2);
        // While the list is open it shows the selection itself, so the field is highlighted only
        // when closed and focused.
        if (st->focused && !st->dropped) {
            FillRect(hdc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (!IsWindowEnabled(hwnd)) {
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        }
        HWND parent = GetParent(hwnd);
        if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && cur >= 0 && parent) {
            // An owner-drawn field shows the current item through the parent.
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(cur);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = ODS_COMBOBOXEDIT | (st->focused && !st->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                            (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = t;
            dis.itemData = static_cast<ULONG_PTR>(ToList(st, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0));
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else if (cur >= 0) {
            std::string text = ItemText(st, cur);
            HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
            SetBkMode(hdc, TRANSPARENT);
            RECT tr = t;
            tr.left += 1;
            // DT_NOPREFIX keeps an ampersand in an item's text as a character instead of
            // underlining the next one.
            DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &tr,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            SelectObject(hdc, old);
        }
        if (st->focused && !st->dropped)
            DrawFocusRect(hdc, &t);
    }
    EndPaint(hwnd, &ps);
}

// The field is the font's height plus 6 pixels. A 13-pixel font gives 19, and if no metrics can be
// read 16 is assumed, giving 22.
int FieldHeightFor(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    TEXTMETRICA tm{};
    if (hdc) {
        HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
        GetTextMetricsA(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(hwnd, hdc);
    }
    return (tm.tmHeight > 0 ? tm.tmHeight : 16) + 6;
}

bool Create(HWND hwnd, ComboState* st, const CREATESTRUCTA* cs) {
    DWORD style = static_cast<DWORD>(cs->style);
    UINT kind = Kind(style);
    // The full height has to be saved from the creation data, because the window is shrunk to the
    // field further down and the list's share would be lost.
    st->listHeight = cs->cy;
    st->fieldHeight = FieldHeightFor(hwnd);
    // Carries the sorting, string and owner-draw choices over to the list. LBS_NOTIFY is needed
    // for it to report selection changes and double clicks.
    DWORD lbStyle = LBS_NOTIFY | (style & CBS_SORT ? LBS_SORT : 0) |
                    (style & CBS_HASSTRINGS ? LBS_HASSTRINGS : 0) |
                    (style & CBS_OWNERDRAWFIXED ? LBS_OWNERDRAWFIXED : 0) |
                    (style & CBS_OWNERDRAWVARIABLE ? LBS_OWNERDRAWVARIABLE : 0);
    // A simple combo shows its list permanently as a child. The other kinds use a popup, which may
    // extend past the parent's edges, and it starts hidden because WS_VISIBLE is missing.
    if (kind == CBS_SIMPLE)
        st->list =
            CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTBOXA, "", WS_CHILD | WS_VISIBLE | lbStyle, 0, 0, 1, 1,
                            hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    else
        st->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WC_LISTBOXA, "",
                                   WS_POPUP | WS_BORDER | lbStyle, 0, 0, 1, 1, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    if (!st->list)
        return false;
    win32::ctl::SetNotifyTarget(st->list, hwnd);
    if (kind != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | (style & CBS_AUTOHSCROLL ? ES_AUTOHSCROLL : 0) |
                   (style & CBS_UPPERCASE ? ES_UPPERCASE : 0) | (style & CBS_LOWERCASE ? ES_LOWERCASE : 0);
        st->edit = CreateWindowExA(0, WC_EDITA, "", es, 0, 0, 1, 1, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
        if (!st->edit)
            return false;
    }
    // Resizing sends WM_SIZE, which runs Layout, so the inner windows must exist by now. A simple
    // combo keeps its full height because the list stays visible inside it.
    if (kind != CBS_SIMPLE)
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, st->fieldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout(hwnd, st);
    return true;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<ComboState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new ComboState);
        // The scroll bars a template asks for belong to the list, never to the field.
        SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        // Returning -1 from WM_CREATE makes the system destroy the window and CreateWindow fail,
        // so a combo without its inner windows is never handed out.
        return Create(hwnd, st, reinterpret_cast<CREATESTRUCTA*>(lParam)) ? 0 : -1;
    case WM_DESTROY:
        // A child list is destroyed by the system along with the combo, so only the popup form is
        // destroyed here.
        if (st->list && IsWindow(st->list) && !(GetWindowLongA(st->list, GWL_STYLE) & WS_CHILD))
            DestroyWindow(st->list);
        // Later messages during destruction then get CB_ERR from ToList instead of reaching a dead
        // window.
        st->list = nullptr;
        return 0;
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<ComboState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the field itself, so erasing first would only add flicker.
        return 1;
    case WM_SIZE:
        Layout(hwnd, st);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        auto* m = reinterpret_cast<const MSG*>(lParam);
        // With the list open, Enter and Escape must close it, so they are claimed from the dialog
        // manager. With it closed they keep working the dialog's default and cancel buttons.
        if (st->dropped && m && m->message == WM_KEYDOWN &&
            (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (st->edit)
            SendMessageA(st->edit, WM_SETFONT, wParam, lParam);
        if (st->list)
            SendMessageA(st->list, WM_SETFONT, wParam, lParam);
        // The field height depends on the font, so it is measured again before the inner windows
        // are placed.
        st->fieldHeight = FieldHeightFor(hwnd);
        Layout(hwnd, st);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_SETFOCUS:
        st->focused = true;
        // Passing the focus on sends WM_KILLFOCUS back to this window with the edit as the
        // receiver; that case returns early, so the move does not count as leaving the combo.
        if (st->edit) {
            SetFocus(st->edit);
            SendMessageA(st->edit, EM_SETSEL, 0, -1);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wParam);
        if (to && (to == st->edit || to == st->list))
            return 0;
        st->focused = false;
        // Leaving the combo closes an open list as cancelled, which notifies the parent, hence the
        // IsWindow check before going on.
        CloseUp(hwnd, st, false);
        if (IsWindow(hwnd)) {
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, CBN_KILLFOCUS);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        // If the edit already has the focus it is left alone, so its text is not selected again.
        // The check that follows is there because focus handlers may destroy the window.
        if (GetFocus() != hwnd && GetFocus() != st->edit)
            SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return 0;
        if (st->dropped)
            CloseUp(hwnd, st, false);
        else
            DropDown(hwnd, st);
        return 0;
    case WM_KEYDOWN: {
        bool alt = GetKeyState(VK_MENU) < 0;
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
        switch (wParam) {
        case VK_F4:
            // F4 toggles the list, and closing it this way counts as accepting the selection, as
            // Enter does.
            st->dropped ? CloseUp(hwnd, st, true) : DropDown(hwnd, st);
            return 0;
        case VK_RETURN:
            CloseUp(hwnd, st, true);
            return 0;
        case VK_ESCAPE:
            CloseUp(hwnd, st, false);
            return 0;
        case VK_UP:
            UserSelect(hwnd, st, cur - 1);
            return 0;
        case VK_DOWN:
            if (alt)
                DropDown(hwnd, st);
            else
                UserSelect(hwnd, st, cur < 0 ? 0 : cur + 1);
            return 0;
        case VK_HOME:
            UserSelect(hwnd, st, 0);
            return 0;
        case VK_END:
            // With an empty list this asks for -1, and UserSelect returns because the count is 0.
            UserSelect(hwnd, st, static_cast<int>(ToList(st, LB_GETCOUNT, 0, 0)) - 1);
            return 0;
        default:
            return 0;
        }
    }
    case WM_SYSKEYDOWN:
        // With Alt held the arrows arrive as system keys; they open or close the list instead of
        // moving the selection.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            st->dropped ? CloseUp(hwnd, st, true) : DropDown(hwnd, st);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
        // Typing the first letter of an item selects it (drop-down lists).
        if (st->edit || wParam < ' ')
            return 0;
        char s[2] = {static_cast<char>(wParam), 0};
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
        // LB_FINDSTRING starts after the given item and wraps round, so repeating a letter cycles
        // through its matches. With Apple, Avocado and Banana and Apple selected, "a" gives
        // Avocado and the next "a" gives Apple again.
        int i = static_cast<int>(
            ToList(st, LB_FINDSTRING, static_cast<WPARAM>(cur), reinterpret_cast<LPARAM>(s)));
        if (i >= 0)
            UserSelect(hwnd, st, i);
        return 0;
    }
    case WM_MEASUREITEM: {
        // The list's owner-drawn items are measured by the combo box's parent, as its items.
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        HWND parent = GetParent(hwnd);
        if (!mis || mis->CtlType != ODT_LISTBOX || !parent)
            return FALSE;
        // The structure is changed in place rather than copied, because the parent writes the
        // measured size into it and the list reads it from there.
        mis->CtlType = ODT_COMBOBOX;
        mis->CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        return SendMessageA(parent, WM_MEASUREITEM, mis->CtlID, lParam);
    }
    case WM_DRAWITEM: {
        // The list's owner-drawn items are drawn by the combo box's parent, as its items.
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HWND parent = GetParent(hwnd);
        if (!dis || dis->hwndItem != st->list || !parent)
            return FALSE;
        // Drawing returns nothing through the structure, so a copy is relabelled as the combo's
        // and the list's own data stays unchanged.
        DRAWITEMSTRUCT relayed = *dis;
        relayed.CtlType = ODT_COMBOBOX;
        relayed.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        relayed.hwndItem = hwnd;
        return SendMessageA(parent, WM_DRAWITEM, relayed.CtlID, reinterpret_cast<LPARAM>(&relayed));
    }
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        int code = HIWORD(wParam);
        if (from == st->list) {
            // The list has already changed its selection by now, so the field is refreshed first
            // and a parent reading the combo during the notification sees the new item.
            if (code == LBN_SELCHANGE) {
                ShowSelection(hwnd, st);
                NotifyParent(hwnd, CBN_SELCHANGE);
            } else if (code == win32::ctl::kListItemClicked) {
                // A click on an item ends the choice, so the list closes as accepted. For a simple
                // combo CloseUp does nothing, since its list is never marked as dropped.
                CloseUp(hwnd, st, true);
            } else if (code == LBN_DBLCLK) {
                NotifyParent(hwnd, CBN_DBLCLK);
            }
        } else if (from == st->edit) {
            if (code == EN_CHANGE)
                NotifyParent(hwnd, CBN_EDITCHANGE);
            else if (code == EN_UPDATE)
                NotifyParent(hwnd, CBN_EDITUPDATE);
        }
        return 0;
    }
    case WM_SETTEXT:
        if (st->edit)
            return SendMessageA(st->edit, WM_SETTEXT, wParam, lParam);
        {
            // Without an edit, setting the text means selecting the item that matches it in full;
            // if there is none the selection stays and CB_ERR is returned.
            int i = static_cast<int>(ToList(st, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
            if (i < 0)
                return CB_ERR;
            ToList(st, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (st->edit)
            return SendMessageA(st->edit, msg, wParam, lParam);
        int cur = static_cast<int>(ToList(st, LB_GETCURSEL, 0, 0));
        std::string t = cur >= 0 ? ItemText(st, cur) : std::string();
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(t.size());
        if (!lParam || wParam == 0)
            return 0;
        // The buffer size includes the terminator, so "Medium" with a size of 4 is stored as "Med"
        // and 3 is returned. The check for 0 above keeps the subtraction from wrapping round.
        size_t n = std::min(t.size(), static_cast<size_t>(wParam) - 1);
        t.copy(reinterpret_cast<char*>(lParam), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_ENABLE:
        // The edit takes input directly, so disabling the combo alone would still leave the text
        // editable.
        if (st->edit)
            EnableWindow(st->edit, wParam ? TRUE : FALSE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case CB_ADDSTRING:
        return ToList(st, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ToList(st, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        LRESULT r = ToList(st, LB_DELETESTRING, wParam, lParam);
        // The field may be showing the item just removed, so it is painted again.
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case CB_RESETCONTENT:
        ToList(st, LB_RESETCONTENT, 0, 0);
        // The edit holds its own copy of the text, which emptying the list does not touch.
        if (st->edit)
            SetWindowTextA(st->edit, "");
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(st, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
        return ToList(st, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
        LRESULT r = ToList(st, LB_SETCURSEL, wParam, 0);
        // A negative index clears the selection. ShowSelection leaves the edit alone in that case,
        // so the text is emptied here. No CBN_SELCHANGE is sent, because that notification is kept
        // for choices made by the user.
        if (st->edit && static_cast<int>(wParam) < 0)
            SetWindowTextA(st->edit, "");
        ShowSelection(hwnd, st);
        return r;
    }
    case CB_GETLBTEXT:
        return ToList(st, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(st, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA:
        return ToList(st, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return ToList(st, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
        return ToList(st, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(st, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT r = ToList(st, LB_SELECTSTRING, wParam, lParam);
        if (r != LB_ERR)
            ShowSelection(hwnd, st);
        return r;
    }
    case CB_GETTOPINDEX:
        return ToList(st, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return ToList(st, LB_SETTOPINDEX, wParam, 0);
    case CB_GETITEMHEIGHT:
        return static_cast<int>(wParam) == -1 ? st->fieldHeight : ToList(st, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
            if (LOWORD(lParam) == 0)
                return CB_ERR;
            // Index -1 addresses the field rather than a list item. The same 6 pixels are added as
            // in FieldHeightFor, so a height of 16 gives a field of 22.
            st->fieldHeight = LOWORD(lParam) + 6;
            Layout(hwnd, st);
            return CB_OKAY;
        }
        return ToList(st, LB_SETITEMHEIGHT, 0, lParam);
    case CB_SHOWDROPDOWN:
        // Closing by message is reported to the parent as cancelled.
        wParam ? DropDown(hwnd, st) : CloseUp(hwnd, st, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return st->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
        if (lParam) {
            RECT* r = reinterpret_cast<RECT*>(lParam);
            GetWindowRect(hwnd, r);
            // Computed from the stored height, so the answer is the same whether the list is open
            // or closed: a top of 50 and a height of 100 give a bottom of 150.
            r->bottom = r->top + std::max(st->listHeight, st->fieldHeight);
        }
        return TRUE;
    case CB_LIMITTEXT:
        // The comma operator discards the edit's own reply and returns TRUE; a combo without an
        // edit answers CB_ERR.
        return st->edit ? (SendMessageA(st->edit, EM_LIMITTEXT, wParam, 0), TRUE) : CB_ERR;
    case CB_GETEDITSEL:
        return st->edit ? SendMessageA(st->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        // Start and end arrive as 16-bit halves and have to be sign-extended: an end of -1 means
        // up to the end of the text, while unextended it would be position 65535.
        return st->edit ? (SendMessageA(st->edit, EM_SETSEL,
                                        static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                                        static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam)))),
                           TRUE)
                        : CB_ERR;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterComboBoxClass() {
    WNDCLASSA wc{};
    // CS_DBLCLKS makes quick second presses arrive as WM_LBUTTONDBLCLK, and CS_GLOBALCLASS makes
    // the class available to every module in the process.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ComboProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_COMBOBOXA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
