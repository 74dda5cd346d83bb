// The "ListBox" class: strings or owner-drawn items with item data, single, multiple and
// extended selection, sorting, searching, mouse and keyboard selection, LBN_ notifications.
#include "ctl_internal.h"

#include "win32/strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using win32::ctl::NotifyTarget;

// In a list without strings, `data` holds the value the caller added and `text` stays empty.
// `selected` counts only in multiple and extended selection boxes; a single-selection box goes by
// ListState::cur instead, so IsSelected is the place to ask.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// One per window, created in WM_NCCREATE, deleted in WM_NCDESTROY and reached through the window's
// extra bytes in between.
struct ListState {
    std::vector<Item> items;
    int cur = -1; // the selection of a single-selection box, the caret item otherwise
    // The row drawn at the top of the client area. Painting, hit testing and LB_GETITEMRECT all
    // count their rows from it.
    int top = 0;
    // 0 means not measured yet; ItemHeight fills it in on first use.
    int itemHeight = 0;
    HFONT font = nullptr;
    bool focused = false;
    int horizontalExtent = 0; // LB_SETHORIZONTALEXTENT: the width that WS_HSCROLL scrolls over
};

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}
bool Multi(DWORD style) {
    return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool OwnerDraw(DWORD style) {
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// Owner-drawn boxes without LBS_HASSTRINGS keep the caller's value in place of a string.
bool HasStrings(DWORD style) {
    return !OwnerDraw(style) || (style & LBS_HASSTRINGS);
}
int Count(const ListState* st) {
    return static_cast<int>(st->items.size());
}

// One height serves all rows. It is measured once from the control's font and cached until
// WM_SETFONT resets it to 0 or LB_SETITEMHEIGHT replaces it.
int ItemHeight(HWND hwnd, ListState* st) {
    if (st->itemHeight > 0)
        return st->itemHeight;
    HDC hdc = GetDC(hwnd);
    TEXTMETRICA tm{};
    if (hdc) {
        HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
        GetTextMetricsA(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(hwnd, hdc);
    }
    // Without a DC or metrics the zeroed `tm` leads to 16. The result has to be positive, because
    // callers divide by it.
    st->itemHeight = tm.tmHeight > 0 ? tm.tmHeight : 16;
    return st->itemHeight;
}

// Boxes without LBS_NOTIFY stay silent. kListItemClicked does not pass through here, so a combo
// box hears of clicks whatever the list's style.
void Notify(HWND hwnd, int code) {
    if (StyleOf(hwnd) & LBS_NOTIFY)
        win32::ctl::NotifyParent(hwnd, code);
}

void Redraw(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Scrolls by the least amount that brings the row fully into view. With a client height of 100 and
// rows of 16, six rows fit: from top 0, index 9 gives top 4, which shows rows 4 to 9. An index of
// -1 leaves the view alone. The caller does the redrawing.
void EnsureVisible(HWND hwnd, ListState* st, int index) {
    if (index < 0)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // At least one row counts as visible even in a window lower than a row; with 0 the last branch
    // would set top to the row after the wanted one.
    int visible = std::max(1, static_cast<int>(rc.bottom) / ItemHeight(hwnd, st));
    if (index < st->top)
        st->top = index;
    else if (index >= st->top + visible)
        st->top = index - visible + 1;
}

// Adds a row for LB_ADDSTRING and answers where it landed. `value` is a string pointer or the
// caller's own value, depending on HasStrings.
int Insert(HWND hwnd, ListState* st, int index, LPARAM value) {
    DWORD style = StyleOf(hwnd);
    Item item;
    if (HasStrings(style))
        item.text = value ? reinterpret_cast<const char*>(value) : "";
    else
        item.data = static_cast<ULONG_PTR>(value);
    if (index < 0 || index > Count(st))
        index = Count(st);
    // Sorting applies only to rows headed for the end; a valid earlier index is kept as given.
    if (index == Count(st) && (style & LBS_SORT) && HasStrings(style)) {
        // The binary search relies on the rows already standing in this case-insensitive order. An
        // equal string goes after the ones present: "pear" added to "apple", "Pear", "plum" gets
        // index 2.
        auto it =
            std::upper_bound(st->items.begin(), st->items.end(), item, [](const Item& a, const Item& b) {
                return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0;
            });
        index = static_cast<int>(it - st->items.begin());
    }
    st->items.insert(st->items.begin() + index, std::move(item));
    // Keeps the same item selected when a row is put in before it: with cur 2, an insertion at 1
    // makes it 3. Without a selection cur is -1, below any index, and stays.
    if (st->cur >= index && !Multi(style))
        ++st->cur;
    Redraw(hwnd);
    return index;
}

// Searches from the row after `after` and wraps round, so each row is tried once and `after`
// itself comes last: with 5 rows and `after` 3 the order is 4, 0, 1, 2, 3. In a list without
// strings `text` is the value to look for and is not dereferenced, which is why null is allowed
// there.
int Find(const ListState* st, DWORD style, int after, const char* text, bool exact) {
    int n = Count(st);
    if (n == 0 || (!text && HasStrings(style)))
        return LB_ERR;
    size_t len = HasStrings(style) ? std::strlen(text) : 0;
    // -1 and positions outside the list both start the search at row 0.
    int start = (after < -1 || after >= n) ? -1 : after;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const Item& it = st->items[static_cast<size_t>(i)];
        if (!HasStrings(style)) {
            if (it.data == reinterpret_cast<ULONG_PTR>(text))
                return i;
            continue;
        }
        // The inexact search compares only the first `len` characters, so "ap" finds "Apple". The
        // size test comes first to rule out rows shorter than the text.
        bool match = exact ? lstrcmpiA(it.text.c_str(), text) == 0
                           : it.text.size() >= len && lstrcmpiA(it.text.substr(0, len).c_str(), text) == 0;
        if (match)
            return i;
    }
    return LB_ERR;
}

void SelectOnly(ListState* st, int index) {
    for (size_t i = 0; i < st->items.size(); ++i)
        st->items[i].selected = static_cast<int>(i) == index;
}

// Moves the selection to index as a click or a key would, notifying when it changed.
void UserSelect(HWND hwnd, ListState* st, int index, bool toggle) {
    // A click below the last row arrives here as -1 and changes nothing.
    if (index < 0 || index >= Count(st))
        return;
    DWORD style = StyleOf(hwnd);
    if (style & LBS_NOSEL)
        return;
    bool changed = false;
    // In a multiple selection box only a click or the space bar (`toggle`) changes the selected
    // state; the other keys just move the caret and send no LBN_SELCHANGE.
    if (style & LBS_MULTIPLESEL) {
        if (toggle) {
            st->items[static_cast<size_t>(index)].selected = !st->items[static_cast<size_t>(index)].selected;
            changed = true;
        }
    } else if (style & LBS_EXTENDEDSEL) {
        // The row becomes the only selected one, and the change is reported even if it was
        // selected before.
        SelectOnly(st, index);
        changed = true;
    } else {
        // Has to be compared before cur is overwritten below.
        changed = st->cur != index;
    }
    st->cur = index;
    EnsureVisible(hwnd, st, index);
    Redraw(hwnd);
    // Comes last because the parent's handler runs inside this call and may change or destroy the
    // list; `st` is not touched afterwards.
    if (changed)
        Notify(hwnd, LBN_SELCHANGE);
}

// With top 3 and rows of 16, y 40 gives 3 + 2 = row 5. The test for a negative y is needed because
// integer division rounds towards zero: -5 / 16 is 0 and would hit the top row.
int ItemFromPoint(HWND hwnd, ListState* st, int y) {
    int i = st->top + y / ItemHeight(hwnd, st);
    return (y >= 0 && i < Count(st)) ? i : -1;
}

// `i` must be a valid row, since the multi-selection branch indexes the items directly.
bool IsSelected(HWND hwnd, const ListState* st, int i) {
    return Multi(StyleOf(hwnd)) ? st->items[static_cast<size_t>(i)].selected : st->cur == i;
}

void Paint(HWND hwnd, ListState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The parent may set the DC's colours while answering, so this has to come before the text
    // colour is read below.
    HBRUSH brush = win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    FillRect(hdc, &rc, brush);
    DWORD style = StyleOf(hwnd);
    int h = ItemHeight(hwnd, st);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    // Kept because selected rows change the DC's text colour, and the normal rows after them need
    // the original again.
    COLORREF text = GetTextColor(hdc);
    for (int i = st->top; i < Count(st); ++i) {
        RECT r{0, (i - st->top) * h, rc.right, (i - st->top + 1) * h};
        // A row that is partly visible at the bottom is still drawn; the loop ends at the first
        // one that starts below the client area.
        if (r.top >= rc.bottom)
            break;
        const Item& it = st->items[static_cast<size_t>(i)];
        bool sel = IsSelected(hwnd, st, i);
        if (OwnerDraw(style)) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(i);
            // Rows are redrawn whole in each paint, so the owner is not asked for separate
            // selection or focus updates.
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (sel ? ODS_SELECTED : 0) | (st->focused && i == st->cur ? ODS_FOCUS : 0) |
                            (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = r;
            dis.itemData = it.data;
            // A combo box's list asks its combo box, which hands the request on.
            if (HWND parent = NotifyTarget(hwnd))
                SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (sel) {
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, IsWindowEnabled(hwnd) ? text : GetSysColor(COLOR_GRAYTEXT));
        }
        SetBkMode(hdc, TRANSPARENT);
        RECT tr = r;
        tr.left += 2;
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
        DrawTextA(hdc, it.text.c_str(), static_cast<int>(it.text.size()), &tr, fmt);
        // Drawn after the text, on the finished row, as DrawFocusRect inverts the pixels already
        // there.
        if (st->focused && i == st->cur)
            DrawFocusRect(hdc, &r);
    }
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the default
// handling. `style` and `n` are taken once on entry, so code that changes the items or calls out
// to another window must count again before relying on `n`.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<ListState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    DWORD style = StyleOf(hwnd);
    int n = st ? Count(st) : 0;
    // The cast to int turns a WPARAM of -1 into a negative number, which fails the test. `n` is
    // captured by reference.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new ListState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        if (style & LBS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_LISTBOX;
            mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            // The owner gets the font's height as a preset, so one that does not answer leaves a
            // usable value.
            mis.itemHeight = static_cast<UINT>(ItemHeight(hwnd, st));
            // The window the list was made for: for a popup list (a combo box's) that is its
            // creator, not the top-level owner.
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            if (HWND parent = cs && cs->hwndParent ? cs->hwndParent : GetParent(hwnd))
                SendMessageA(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            if (mis.itemHeight > 0)
                st->itemHeight = static_cast<int>(mis.itemHeight);
        }
        return 0;
    case WM_NCDESTROY:
        delete st;
        // With the pointer cleared, any later message takes the default path instead of reaching
        // the deleted state.
        win32::ctl::SetState<ListState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself; erasing first would only add flicker.
        return 1;
    case WM_GETDLGCODE:
        // Keeps the dialog manager from using the arrow keys and characters for its own
        // navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        // A fixed owner-drawn height came from the parent or from LB_SETITEMHEIGHT and outlives a
        // font change; otherwise the next ItemHeight call measures the new font.
        if (!(style & LBS_OWNERDRAWFIXED))
            st->itemHeight = 0;
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        st->focused = msg == WM_SETFOCUS;
        Redraw(hwnd);
        Notify(hwnd, st->focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rc;
        ScreenToClient(hwnd, &pt);
        GetClientRect(hwnd, &rc);
        return PtInRect(&rc, pt) ? HTCLIENT : DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_MOUSEACTIVATE:
        if (NotifyTarget(hwnd) != GetParent(hwnd))
            return MA_NOACTIVATE; // the list of a combo box leaves the focus where it is
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
        if (NotifyTarget(hwnd) == GetParent(hwnd))
            SetFocus(hwnd);
        // SetFocus runs focus handlers, this list's and its parent's among them, before it
        // returns, and one of them may have destroyed the window along with `st`.
        if (!IsWindow(hwnd))
            return 0;
        int i = ItemFromPoint(hwnd, st, GET_Y_LPARAM(lParam));
        UserSelect(hwnd, st, i, true);
        // Sent even when the row was already selected and UserSelect had nothing to report. The
        // window is checked again because the LBN_SELCHANGE handler ran in between.
        if (i >= 0 && IsWindow(hwnd) && NotifyTarget(hwnd) != GetParent(hwnd))
            win32::ctl::NotifyParent(hwnd, win32::ctl::kListItemClicked);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (ItemFromPoint(hwnd, st, GET_Y_LPARAM(lParam)) >= 0)
            Notify(hwnd, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        // A list that wants keyboard input first offers the key to its owner, which takes it
        // (-2), leaves it to the list (-1) or names the item the list moves to.
        if (style & LBS_WANTKEYBOARDINPUT)
            if (HWND owner = GetParent(hwnd)) {
                const LRESULT r = SendMessageA(owner, WM_VKEYTOITEM, MAKEWPARAM(LOWORD(wParam), st->cur),
                                               reinterpret_cast<LPARAM>(hwnd));
                // The owner may have changed or destroyed the list meanwhile.
                st = IsWindow(hwnd) ? win32::ctl::StateOf<ListState>(hwnd) : nullptr;
                if (!st || r == -2)
                    return 0;
                // `n` dates from before the owner was asked.
                n = Count(st);
                if (r >= 0) {
                    if (n > 0)
                        UserSelect(hwnd, st, std::clamp(static_cast<int>(r), 0, n - 1), false);
                    return 0;
                }
            }
        RECT rc;
        GetClientRect(hwnd, &rc);
        int page = std::max(1, static_cast<int>(rc.bottom) / ItemHeight(hwnd, st));
        // May leave the range in the switch below and is clamped after it. With no current row
        // (-1), Down leads to 0 and Up to -2, which becomes 0.
        int to = st->cur;
        switch (wParam) {
        case VK_UP:
            to = st->cur - 1;
            break;
        case VK_DOWN:
            to = st->cur + 1;
            break;
        case VK_PRIOR:
            to = st->cur - page;
            break;
        case VK_NEXT:
            to = st->cur + page;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = n - 1;
            break;
        case VK_SPACE:
            if (style & LBS_MULTIPLESEL)
                UserSelect(hwnd, st, st->cur, true);
            return 0;
        default:
            return 0;
        }
        // An empty list must not reach std::clamp, whose upper bound would then be -1, below the
        // lower one. With 10 rows and a page of 6, Page Down from row 8 gives 14 and ends at 9.
        if (n > 0)
            UserSelect(hwnd, st, std::clamp(to, 0, n - 1), false);
        return 0;
    }
    case LB_ADDSTRING:
        return Insert(hwnd, st, -1, lParam);
    case LB_INSERTSTRING: {
        int i = static_cast<int>(wParam);
        // An index equal to the count is accepted and appends, as does a negative one.
        if (i > n)
            return LB_ERR;
        // Inserting never sorts: the position is the caller's.
        Item item;
        if (HasStrings(style))
            item.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        else
            item.data = static_cast<ULONG_PTR>(lParam);
        if (i < 0)
            i = n;
        st->items.insert(st->items.begin() + i, std::move(item));
        if (st->cur >= i && !Multi(style))
            ++st->cur;
        Redraw(hwnd);
        return i;
    }
    case LB_DELETESTRING: {
        if (!valid(wParam))
            return LB_ERR;
        int i = static_cast<int>(wParam);
        // Copied before the erase, as WM_DELETEITEM has to carry the data of a row that is already
        // gone.
        Item gone = st->items[static_cast<size_t>(i)];
        st->items.erase(st->items.begin() + i);
        // Deleting the current row leaves none current; deleting an earlier one shifts the index
        // so that it follows its item, for example from 4 to 3 when row 2 goes.
        if (st->cur == i)
            st->cur = -1;
        else if (st->cur > i)
            --st->cur;
        if (OwnerDraw(style)) {
            DELETEITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.hwndItem = hwnd;
            dis.itemData = gone.data;
            if (HWND parent = NotifyTarget(hwnd))
                SendMessageA(parent, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        Redraw(hwnd);
        return Count(st);
    }
    case LB_RESETCONTENT:
        st->items.clear();
        st->cur = -1;
        st->top = 0;
        Redraw(hwnd);
        return 0;
    case LB_SETHORIZONTALEXTENT: {
        st->horizontalExtent = std::max(0, static_cast<int>(wParam));
        if (StyleOf(hwnd) & WS_HSCROLL) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            const int width = rc.right - rc.left;
            // The range is the part that does not fit: an extent of 300 in a width of 200 scrolls
            // from 0 to 100.
            SetScrollRange(hwnd, SB_HORZ, 0, st->horizontalExtent > width ? st->horizontalExtent - width : 0, TRUE);
        }
        return 0;
    }
    case LB_GETHORIZONTALEXTENT:
        return st->horizontalExtent;
    case LB_GETCOUNT:
        return n;
    case LB_GETTEXT:
        if (!valid(wParam) || !lParam)
            return LB_ERR;
        if (!HasStrings(style)) {
            ULONG_PTR d = st->items[wParam].data;
            std::memcpy(reinterpret_cast<void*>(lParam), &d, sizeof d);
            return sizeof d;
        }
        // The terminator is copied too but not counted in the answer, so the caller's buffer needs
        // LB_GETTEXTLEN plus one bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), st->items[wParam].text.c_str(),
                    st->items[wParam].text.size() + 1);
        return static_cast<LRESULT>(st->items[wParam].text.size());
    case LB_GETTEXTLEN:
        if (!valid(wParam))
            return LB_ERR;
        return HasStrings(style) ? static_cast<LRESULT>(st->items[wParam].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
        return valid(wParam) ? static_cast<LRESULT>(st->items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(wParam))
            return LB_ERR;
        st->items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_SETCURSEL: {
        if (Multi(style))
            return LB_ERR;
        int i = static_cast<int>(wParam);
        // An index outside the list clears the selection. No notification is sent, as the change
        // comes from the program and not from the user.
        st->cur = valid(wParam) ? i : -1;
        EnsureVisible(hwnd, st, st->cur);
        Redraw(hwnd);
        return st->cur >= 0 || i == -1 ? st->cur : LB_ERR;
    }
    case LB_GETCURSEL:
        // With multiple selection this answers the caret row, and only while that row is selected.
        if (Multi(style))
            return st->cur >= 0 && st->cur < n && st->items[static_cast<size_t>(st->cur)].selected ? st->cur
                                                                                                   : LB_ERR;
        return st->cur >= 0 ? st->cur : LB_ERR;
    case LB_SETSEL: {
        if (!Multi(style))
            return LB_ERR;
        int i = static_cast<int>(lParam);
        // -1 applies to all rows and leaves the caret where it is; a single row also becomes the
        // caret row.
        if (i == -1) {
            for (Item& it : st->items)
                it.selected = wParam != 0;
        } else if (i >= 0 && i < n) {
            st->items[static_cast<size_t>(i)].selected = wParam != 0;
            st->cur = i;
        } else {
            return LB_ERR;
        }
        Redraw(hwnd);
        return 0;
    }
    case LB_GETSEL:
        return valid(wParam) ? (IsSelected(hwnd, st, static_cast<int>(wParam)) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
        if (!Multi(style))
            return LB_ERR;
        return std::count_if(st->items.begin(), st->items.end(), [](const Item& it) { return it.selected; });
    case LB_GETSELITEMS: {
        if (!Multi(style) || !lParam)
            return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int max = static_cast<int>(wParam), k = 0;
        // Stops when the caller's array is full: rows 1, 4 and 6 selected with room for 2 gives 1
        // and 4, and the answer 2.
        for (int i = 0; i < n && k < max; ++i)
            if (st->items[static_cast<size_t>(i)].selected)
                out[k++] = i;
        return k;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(st, style, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam),
                    msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = Find(st, style, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
        if (i == LB_ERR)
            return LB_ERR;
        if (Multi(style))
            SelectOnly(st, i);
        st->cur = i;
        EnsureVisible(hwnd, st, i);
        Redraw(hwnd);
        return i;
    }
    case LB_GETTOPINDEX:
        return st->top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list too, so a reset to the top works without rows.
        if (!valid(wParam) && !(wParam == 0 && n == 0))
            return LB_ERR;
        st->top = static_cast<int>(wParam);
        Redraw(hwnd);
        return 0;
    case LB_GETCARETINDEX:
        return st->cur;
    case LB_SETCARETINDEX:
        if (!valid(wParam))
            return LB_ERR;
        st->cur = static_cast<int>(wParam);
        EnsureVisible(hwnd, st, st->cur);
        Redraw(hwnd);
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight(hwnd, st);
    case LB_SETITEMHEIGHT:
        // 0 is refused because it would mark the height as not measured.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        st->itemHeight = LOWORD(lParam);
        Redraw(hwnd);
        return 0;
    case LB_GETITEMRECT: {
        if (!valid(wParam) || !lParam)
            return LB_ERR;
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Rows above the top one get negative coordinates: with top 3 and rows of 16, row 1 spans
        // -32 to -16.
        int h = ItemHeight(hwnd, st);
        *reinterpret_cast<RECT*>(lParam) = RECT{0, (static_cast<int>(wParam) - st->top) * h, rc.right,
                                                (static_cast<int>(wParam) - st->top + 1) * h};
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        int y = GET_Y_LPARAM(lParam);
        int i = ItemFromPoint(hwnd, st, y);
        if (i >= 0)
            return MAKELRESULT(static_cast<WORD>(i), 0);
        // The high word 1 says the point is on no row; the low word then names the last row, or 0
        // in an empty list.
        return MAKELRESULT(static_cast<WORD>(std::max(0, n - 1)), 1);
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterListBoxClass() {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK and LBN_DBLCLK would not be
    // sent.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ListBoxProc;
    // Room for the state pointer that StateOf and SetState keep at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_LISTBOXA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
