// The list view ("SysListView32"): rows of items, each with an item data word, a state word and
// one text per sub-item. The report view shows a header child ("SysHeader32") over the rows and
// one cell per column, the column's sub-item text aligned as the column says; the other views
// show the item texts as one column. The parent hears of inserted and deleted items, selection
// changes and clicks through WM_NOTIFY. With LVS_EX_CHECKBOXES (or a state image list) each
// item keeps a state image slot left of its label: state image 1 shows an empty box, 2 a ticked
// one, and a click on the box or the space key flips between them, told as LVN_ITEMCHANGED.
#include "ctl_internal.h"

#include "win32/crt.h"
#include "win32/strings.h"
#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A column names the sub-item whose text it shows, so the order of the columns and the order of an
// item's texts are independent of each other.
struct Column {
    std::string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
};

// The texts grow on demand in SetText, so items in one list may hold different numbers of them.
// TextOf reads a missing one as empty.
struct Item {
    std::vector<std::string> texts; // by sub-item, [0] the item's own label
    // Carries the LVIS flags and, in the bits of LVIS_STATEIMAGEMASK, the one-based number of the
    // state image, with 0 for none.
    UINT state = 0;
    LPARAM param = 0;
};

// One per window: made in WM_NCCREATE, freed in WM_NCDESTROY and reached in between through State.
struct ListState {
    std::vector<Column> columns;
    std::vector<Item> items;
    HWND header = nullptr;
    int itemHeight = 16;
    // Index of the first row shown. Code may set it out of range as long as UpdateScroll runs
    // afterwards and clamps it.
    int top = 0;
    bool focused = false;
    // True while the list itself writes to the header, so that HeaderNotice does not take the
    // resulting change notice for a user's drag.
    bool syncingHeader = false;
    DWORD exStyle = 0;
    HIMAGELIST images[3] = {}; // by LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
    // The colours set by LVM_SETBKCOLOR, LVM_SETTEXTCOLOR and LVM_SETTEXTBKCOLOR (CLR_NONE: the
    // system's window colours; a text background of CLR_NONE leaves the background under the text).
    COLORREF background = CLR_NONE;
    COLORREF textColour = CLR_NONE;
    COLORREF textBackground = CLR_NONE;
};

// The first item after `after` (-1: from the start) whose label is the text (case ignored; with
// LVFI_PARTIAL its beginning) or whose data word is the value; with LVFI_WRAP the search goes on
// from the start. -1 when none.
int FindItem(const ListState* st, int after, const LVFINDINFOA* find) {
    if (!find || !(find->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_PARAM)))
        return -1;
    const int n = static_cast<int>(st->items.size());
    // The item `after` is itself skipped: 4 starts the search at 5, and -1 or anything lower
    // starts it at 0.
    const int first = std::max(-1, after) + 1;
    auto matches = [&](int i) {
        const Item& item = st->items[static_cast<size_t>(i)];
        // The data word takes precedence: with LVFI_PARAM set, the text flags have no say in the
        // match.
        if (find->flags & LVFI_PARAM)
            return item.param == find->lParam;
        if (!find->psz)
            return false;
        // The two branches make a temporary string, a copy when there is a label, and the
        // reference keeps it alive to the end of the lambda.
        const std::string& label = item.texts.empty() ? std::string() : item.texts[0];
        if (find->flags & LVFI_PARTIAL)
            return label.size() >= strlen(find->psz) &&
                   _strnicmp(label.c_str(), find->psz, strlen(find->psz)) == 0;
        return lstrcmpiA(label.c_str(), find->psz) == 0;
    };
    for (int i = first; i < n; ++i)
        if (matches(i))
            return i;
    // The second pass stops after the starting item, so no item is tested twice. With 5 items and
    // `after` 2 the order is 3, 4, then 0, 1, 2.
    if (find->flags & LVFI_WRAP)
        for (int i = 0; i < std::min(first, n); ++i)
            if (matches(i))
                return i;
    return -1;
}

bool HasCheckBoxes(const ListState* st) {
    return (st->exStyle & LVS_EX_CHECKBOXES) != 0;
}
// Width of the state image slot at the start of each label, 0 without state images.
int StateSlot(const ListState* st) {
    // Painting, hit testing and label rectangles take the slot width from here, which keeps the
    // drawn box and the clickable box in the same place.
    return HasCheckBoxes(st) || st->images[LVSIL_STATE] ? win32::ctl::kStateImageWidth : 0;
}
// The image number sits in bits 12 to 15, so a state of 0x2003 gives 2. An answer of 0 means that
// the item has no state image.
int StateImageOf(UINT state) {
    return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
}

// Null before WM_NCCREATE and after WM_NCDESTROY. Code that has just called out to the parent also
// compares it with its own `st` to learn whether that state still belongs to the window.
ListState* State(HWND hwnd) {
    return win32::ctl::StateOf<ListState>(hwnd);
}
DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}
bool IsReport(HWND hwnd) {
    return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT;
}
int Count(const ListState* st) {
    return static_cast<int>(st->items.size());
}
bool ValidItem(const ListState* st, int i) {
    return i >= 0 && i < Count(st);
}

// Measured from the header window itself, so Layout must have sized it first. It is 0 whenever the
// style hides the header, although the hidden window keeps its size.
int HeaderHeight(HWND hwnd, ListState* st) {
    if (!st->header || !IsReport(hwnd) || (StyleOf(hwnd) & LVS_NOCOLUMNHEADER))
        return 0;
    RECT r;
    GetWindowRect(st->header, &r);
    return r.bottom - r.top;
}

int RowsPerPage(HWND hwnd, ListState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Counts whole rows, leaving out one that is cut off at the bottom. A client height of 200
    // with a header of 24 and rows of 16 gives 176 / 16 = 11. A window shorter than its header
    // gives 0.
    return std::max(0, (static_cast<int>(rc.bottom) - HeaderHeight(hwnd, st)) / std::max(1, st->itemHeight));
}

void UpdateScroll(HWND hwnd, ListState* st) {
    int page = RowsPerPage(hwnd, st);
    // Keeps the last page filled: 30 items at 11 to a page let `top` reach 19. This comes before
    // the LVS_NOSCROLL exit because painting and hit testing use `top` in lists without a bar too.
    st->top = std::clamp(st->top, 0, std::max(0, Count(st) - page));
    // The bar shows while there is more than a page of rows, as with WS_VSCROLL.
    if (StyleOf(hwnd) & LVS_NOSCROLL)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range end is inclusive, hence the minus one. With 30 items and a page of 11 the bar runs
    // to 29 - 11 + 1 = 19, the same limit as the clamp above.
    si.nMax = std::max(0, Count(st) - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = st->top;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// The header over the whole width in the report view, hidden in the others.
void Layout(HWND hwnd, ListState* st) {
    if (!st->header)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool show = IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER);
    WINDOWPOS wp{};
    HDLAYOUT layout{&rc, &wp};
    // The header answers by filling `wp`, from which its preferred height `cy` is taken. The call
    // is made for a hidden header as well, so it has its size ready when the view changes.
    SendMessageA(st->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    SetWindowPos(st->header, nullptr, 0, 0, rc.right > 0 ? static_cast<int>(rc.right) : wp.cx, wp.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // The page size depends on the header's height, so the scroll range is worked out after the
    // header has been placed.
    UpdateScroll(hwnd, st);
}

// To be called after anything that alters the number of rows, `top` or the columns. A change that
// affects just the look of the rows needs no more than the InvalidateRect.
void Changed(HWND hwnd, ListState* st) {
    UpdateScroll(hwnd, st);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// SendMessageA returns after the parent has handled the notice, and the parent may delete items or
// destroy the list in the meantime. Pointers and references into the state must be checked again
// afterwards. Without a parent the answer is 0.
LRESULT Notify(HWND hwnd, NMHDR& hdr, UINT code) {
    hdr.hwndFrom = hwnd;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    hdr.code = code;
    HWND parent = GetParent(hwnd);
    return parent ? SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

LRESULT NotifyList(HWND hwnd, UINT code, int item, UINT newState = 0, UINT oldState = 0, UINT changed = 0,
                   LPARAM param = 0) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.lParam = param;
    // `hdr` is the first member of NMLISTVIEW, so the address Notify sends serves the parent as a
    // pointer to the whole structure.
    return Notify(hwnd, nm.hdr, code);
}

const std::string& TextOf(const Item& item, int subItem) {
    // Static, so that the reference returned for a missing text stays valid after the call.
    static const std::string empty;
    return subItem >= 0 && subItem < static_cast<int>(item.texts.size())
               ? item.texts[static_cast<size_t>(subItem)]
               : empty;
}

void SetText(Item& item, int subItem, const char* text) {
    // LPSTR_TEXTCALLBACKA is a marker and not an address, so it is caught before the pointer is
    // read. The stored text then stays as it was.
    if (subItem < 0 || text == LPSTR_TEXTCALLBACKA)
        return;
    // Writing sub-item 3 of an item that has just its label makes four texts, with 1 and 2 empty.
    if (static_cast<int>(item.texts.size()) <= subItem)
        item.texts.resize(static_cast<size_t>(subItem) + 1);
    item.texts[static_cast<size_t>(subItem)] = text ? text : "";
}

int CopyText(const std::string& text, char* out, int size) {
    if (!out || size <= 0)
        return 0;
    // One byte is kept for the terminator, so the text is cut rather than overrun: "Editor" into a
    // buffer of 4 gives "Edi" and the answer 3.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.data(), n, out);
    out[n] = '\0';
    return static_cast<int>(n);
}

// State changes of one item, told to the parent when the state word changed.
void ChangeState(HWND hwnd, ListState* st, int i, UINT state, UINT mask) {
    Item& item = st->items[static_cast<size_t>(i)];
    UINT old = item.state;
    // Bits outside the mask keep their value. From 0x1003, a state of 0x2000 with the mask 0xF000
    // gives 0x2003: the box is ticked and the selection and focus bits stay.
    item.state = (old & ~mask) | (state & mask);
    if (item.state != old) {
        InvalidateRect(hwnd, nullptr, TRUE);
        // The last step on purpose: the parent may insert or delete items while handling the
        // notice, after which `item` could refer to freed memory.
        NotifyList(hwnd, LVN_ITEMCHANGED, i, item.state, old, LVIF_STATE, item.param);
    }
}

// Selects one item (the others lose the selection in LVS_SINGLESEL or when asked) and moves
// the focus mark to it.
void SelectOnly(HWND hwnd, ListState* st, int target) {
    // The other items are cleared first, so the parent hears of the lost selection before it hears
    // of the new one. An item that had neither flag sends nothing.
    for (int i = 0; i < Count(st); ++i)
        if (i != target)
            ChangeState(hwnd, st, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // Tested after the loop because the parent may have removed items while handling the notices
    // above.
    if (ValidItem(st, target))
        ChangeState(hwnd, st, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void EnsureVisible(HWND hwnd, ListState* st, int i) {
    // At least 1, so that in a window too low for a whole row the item still becomes the top row.
    int page = std::max(1, RowsPerPage(hwnd, st));
    // Scrolls by the least amount that brings the row in. With a page of 10 and `top` 0, item 12
    // gives 12 - 10 + 1 = 3, so rows 3 to 12 show. An item already in view moves nothing.
    if (i < st->top)
        st->top = i;
    else if (i >= st->top + page)
        st->top = i - page + 1;
    Changed(hwnd, st);
}

// Left edge of a column in client coordinates.
int ColumnLeft(const ListState* st, int column) {
    int x = 0;
    // Passing the number of columns gives the full width of the row. Widths of 100, 60 and 40 give
    // 160 for column 2 and 200 for 3.
    for (int c = 0; c < column && c < static_cast<int>(st->columns.size()); ++c)
        x += st->columns[static_cast<size_t>(c)].width;
    return x;
}

RECT RowRect(HWND hwnd, ListState* st, int i) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Item `top` lies right under the header, and items before it get a smaller y. With a header
    // of 24, `top` 5 and rows of 16, item 7 starts at 24 + 2 * 16 = 56.
    int y = HeaderHeight(hwnd, st) + (i - st->top) * st->itemHeight;
    // In the report view a row is as wide as its columns together, which may be less or more than
    // the window.
    int right = IsReport(hwnd) ? ColumnLeft(st, static_cast<int>(st->columns.size())) : rc.right;
    return RECT{0, y, right, y + st->itemHeight};
}

// Answers the item under the point or -1. In the report view `subItem` receives the column's
// sub-item number and not its position; in the other views the whole width of the row counts as
// the item.
int HitTest(HWND hwnd, ListState* st, POINT pt, UINT* flags, int* subItem) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    *flags = LVHT_NOWHERE;
    *subItem = 0;
    int headerH = HeaderHeight(hwnd, st);
    if (pt.y < headerH || pt.x < 0 || pt.x >= rc.right || pt.y >= rc.bottom) {
        if (pt.y < headerH)
            *flags = LVHT_ABOVE;
        return -1;
    }
    // The reverse of the sum in RowRect. With a header of 24, `top` 5 and rows of 16, y = 60 gives
    // 5 + 36 / 16 = 7.
    int i = st->top + (pt.y - headerH) / std::max(1, st->itemHeight);
    if (!ValidItem(st, i))
        return -1;
    if (IsReport(hwnd)) {
        int x = 0;
        for (size_t c = 0; c < st->columns.size(); ++c) {
            // The right edge belongs to the next column, so a column of width 0 cannot be hit.
            if (pt.x >= x && pt.x < x + st->columns[c].width) {
                *flags = c == 0 && pt.x < x + StateSlot(st) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
                *subItem = st->columns[c].subItem;
                return i;
            }
            x += st->columns[c].width;
        }
        // A point to the right of the last column misses the item, even at the height of its row.
        return -1;
    }
    *flags = pt.x < StateSlot(st) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
    return i;
}

// Draws the background and then each visible row cell by cell. WM_ERASEBKGND does no erasing, so
// the whole client area has to be filled here or old pixels would stay.
void Paint(HWND hwnd, ListState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (st->background != CLR_NONE) {
        HBRUSH fill = CreateSolidBrush(st->background);
        FillRect(hdc, &rc, fill);
        DeleteObject(fill);
    } else {
        // This brush belongs to the system and is not deleted, unlike the one created above.
        FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    }
    HGDIOBJ oldFont = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    const bool report = IsReport(hwnd);
    // Without the focus the selection shows just with LVS_SHOWSELALWAYS, and then in the button
    // face colour with ordinary text.
    const bool showSel = st->focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
    // The grey of a disabled window comes before a colour set by LVM_SETTEXTCOLOR.
    const COLORREF text = !IsWindowEnabled(hwnd)       ? GetSysColor(COLOR_GRAYTEXT)
                          : st->textColour != CLR_NONE ? st->textColour
                                                       : GetSysColor(COLOR_WINDOWTEXT);
    for (int i = st->top; i < Count(st); ++i) {
        RECT row = RowRect(hwnd, st, i);
        if (row.top >= rc.bottom)
            break;
        const Item& item = st->items[static_cast<size_t>(i)];
        const bool selected = (item.state & LVIS_SELECTED) && showSel;
        // The other views run through the cell code once, with the full row as the cell and
        // sub-item 0 as its text.
        const size_t columns = report ? st->columns.size() : 1;
        for (size_t c = 0; c < columns; ++c) {
            RECT cell = row;
            int subItem = 0;
            int fmt = LVCFMT_LEFT;
            if (report) {
                cell.left = ColumnLeft(st, static_cast<int>(c));
                cell.right = cell.left + st->columns[c].width;
                subItem = st->columns[c].subItem;
                fmt = st->columns[c].fmt;
            }
            // The selection marks the item's label, the first column after the state image.
            if (selected && c == 0) {
                RECT mark = cell;
                mark.left += StateSlot(st);
                FillRect(hdc, &mark, GetSysColorBrush(st->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
                SetTextColor(hdc, st->focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
            } else {
                if (st->textBackground != CLR_NONE) {
                    HBRUSH under = CreateSolidBrush(st->textBackground);
                    FillRect(hdc, &cell, under);
                    DeleteObject(under);
                }
                SetTextColor(hdc, text);
            }
            RECT inner = cell;
            // The slot is taken from the first cell whether or not the item has a state image, so
            // labels line up down the list.
            if (c == 0 && StateSlot(st)) {
                RECT slot{cell.left, cell.top, cell.left + StateSlot(st), cell.bottom};
                win32::ctl::DrawStateImage(hdc, st->images[LVSIL_STATE], StateImageOf(item.state), slot,
                                           IsWindowEnabled(hwnd) != FALSE);
                inner.left += StateSlot(st);
            }
            inner.left += c == 0 ? 2 : 6;
            inner.right -= 2;
            // The margins can use up a narrow cell. In a later column of width 8, the 6 on the
            // left and 2 on the right leave nothing to draw in.
            if (inner.right <= inner.left)
                continue;
            UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                         : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                       : DT_LEFT;
            const std::string& s = TextOf(item, subItem);
            // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
            // DT_VCENTER works together with DT_SINGLELINE, and text too long for the cell ends in
            // an ellipsis.
            DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &inner,
                      align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (st->focused && (item.state & LVIS_FOCUSED)) {
            RECT label = row;
            // The first column starts at x = 0, so its width is also its right edge.
            if (report && !st->columns.empty())
                label.right = st->columns[0].width;
            label.left += StateSlot(st);
            DrawFocusRect(hdc, &label);
        }
    }
    // The control's font must be out of the device context before EndPaint gives the context back.
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

void MeasureItemHeight(HWND hwnd, ListState* st) {
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    TEXTMETRICA tm{};
    // If the metrics can't be read, the former height stays. A text height of 13 gives rows of 15,
    // while one of 10 is raised to the minimum of 14.
    if (GetTextMetricsA(hdc, &tm))
        st->itemHeight = std::max(14, static_cast<int>(tm.tmHeight) + 2);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
}

// `hd` borrows the column's text buffer, so it has to be sent before the column is changed or
// moved.
void HeaderItem(const Column& col, HDITEMA& hd) {
    hd.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    hd.cxy = col.width;
    hd.pszText = const_cast<LPSTR>(col.text.c_str());
    // The left, right and centre bits have the same values in the LVCFMT and HDF sets, so they
    // pass over without translation.
    hd.fmt = HDF_STRING | (col.fmt & LVCFMT_JUSTIFYMASK);
}

// Expects the column to be in `columns` already. Header items and columns share the same index, so
// each insertion or deletion has to be made on both sides.
void SyncHeader(ListState* st, int column, bool insert) {
    if (!st->header)
        return;
    HDITEMA hd{};
    HeaderItem(st->columns[static_cast<size_t>(column)], hd);
    st->syncingHeader = true;
    SendMessageA(st->header, insert ? HDM_INSERTITEMA : HDM_SETITEMA, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&hd));
    st->syncingHeader = false;
}

// Fields outside the mask keep their value, which lets the same code serve a new column with its
// defaults and a change to an existing one. Negative widths and sub-items become 0.
void ApplyColumn(Column& col, const LVCOLUMNA& lc) {
    if ((lc.mask & LVCF_TEXT) && lc.pszText)
        col.text = lc.pszText;
    if (lc.mask & LVCF_WIDTH)
        col.width = std::max(0, lc.cx);
    if (lc.mask & LVCF_FMT)
        col.fmt = lc.fmt;
    if (lc.mask & LVCF_SUBITEM)
        col.subItem = std::max(0, lc.iSubItem);
}

int InsertColumn(HWND hwnd, ListState* st, int at, const LVCOLUMNA* lc) {
    if (!lc || at < 0)
        return -1;
    // A position past the end appends: 9 in a list of two columns becomes 2, and the caller gets
    // that 2 back.
    at = std::min(at, static_cast<int>(st->columns.size()));
    Column col;
    // The default for a column given without LVCF_SUBITEM, so it has to be set before ApplyColumn.
    // Columns moved to the right keep their own sub-item and go on showing the same texts.
    col.subItem = at;
    ApplyColumn(col, *lc);
    st->columns.insert(st->columns.begin() + at, col);
    SyncHeader(st, at, true);
    Changed(hwnd, st);
    return at;
}

int InsertItem(HWND hwnd, ListState* st, const LVITEMA* lv) {
    // An item is created through its label, so a sub-item number is refused here. Further texts
    // are set afterwards on the finished item.
    if (!lv || lv->iSubItem != 0 || lv->iItem < 0)
        return -1;
    int at = std::min(lv->iItem, Count(st));
    Item item;
    if (lv->mask & LVIF_TEXT)
        SetText(item, 0, lv->pszText);
    if (lv->mask & LVIF_PARAM)
        item.param = lv->lParam;
    if (lv->mask & LVIF_STATE)
        item.state = lv->state & lv->stateMask;
    // An item that brings no state image starts with the empty box. One that already names an
    // image, such as 2 for ticked, keeps it.
    if (HasCheckBoxes(st) && StateImageOf(item.state) == 0)
        item.state |= INDEXTOSTATEIMAGEMASK(1);
    st->items.insert(st->items.begin() + at, std::move(item));
    Changed(hwnd, st);
    // Sent once the item is in place, so the parent can already query it. Afterwards just the
    // local index is used.
    NotifyList(hwnd, LVN_INSERTITEM, at);
    return at;
}

bool DeleteItem(HWND hwnd, ListState* st, int i) {
    if (!ValidItem(st, i))
        return false;
    // The notice goes out while the item still exists, so the parent can read it and release what
    // its data word refers to.
    NotifyList(hwnd, LVN_DELETEITEM, i, 0, 0, 0, st->items[static_cast<size_t>(i)].param);
    // The parent may have destroyed the list or removed items meanwhile, so window, state and
    // index are tested again before the erase.
    if (!IsWindow(hwnd) || State(hwnd) != st || !ValidItem(st, i))
        return false;
    st->items.erase(st->items.begin() + i);
    Changed(hwnd, st);
    return true;
}

// LVN_DELETEALLITEMS first; a TRUE answer spares the parent one LVN_DELETEITEM per item.
void DeleteAll(HWND hwnd, ListState* st) {
    if (st->items.empty())
        return;
    bool each = NotifyList(hwnd, LVN_DELETEALLITEMS, -1) == 0;
    if (!IsWindow(hwnd) || State(hwnd) != st)
        return;
    std::vector<Item> gone;
    // The items move to a local vector first. The list is thus already empty when the notices go
    // out, and the loop does not depend on the state should the parent destroy the window.
    gone.swap(st->items);
    st->top = 0;
    if (each)
        for (size_t i = 0; i < gone.size(); ++i)
            NotifyList(hwnd, LVN_DELETEITEM, static_cast<int>(i), 0, 0, 0, gone[i].param);
    if (IsWindow(hwnd) && State(hwnd) == st)
        Changed(hwnd, st);
}

// Starts after `start`, so -1 includes the first item. With both flags an item must be selected
// and focused; with neither, the next item is the answer.
int NextItem(const ListState* st, int start, UINT flags) {
    for (int i = start + 1; i < Count(st); ++i) {
        UINT s = st->items[static_cast<size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED))
            continue;
        if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED))
            continue;
        return i;
    }
    return -1;
}

void KeyDown(HWND hwnd, ListState* st, WPARAM vk) {
    if (st->items.empty())
        return;
    int current = NextItem(st, -1, LVNI_FOCUSED);
    int last = Count(st) - 1;
    // One row less than fits, so a page step keeps a row of the old page in view: 11 visible rows
    // give steps of 10.
    int page = std::max(1, RowsPerPage(hwnd, st) - 1);
    int target;
    // `current` is -1 when no item has the focus mark. A key that yields no target row leaves the
    // selection alone.
    if (!win32::ctl::KeyedRow(vk, current, last, page, &target))
        return;
    SelectOnly(hwnd, st, target);
    // SelectOnly has notified the parent, so the list is checked before it is scrolled.
    if (IsWindow(hwnd) && State(hwnd) == st)
        EnsureVisible(hwnd, st, target);
}

void Scroll(HWND hwnd, ListState* st, int code) {
    int top = st->top;
    if (!win32::ctl::ScrolledTopRow(hwnd, code, top, RowsPerPage(hwnd, st), Count(st), &top))
        return;
    st->top = top;
    Changed(hwnd, st);
}

// Notices of the header child: a column width changed by dragging, a column clicked.
LRESULT HeaderNotice(HWND hwnd, ListState* st, const NMHDR* hdr) {
    // Notices from any window other than the header are answered with 0 and go no further.
    if (!hdr || hdr->hwndFrom != st->header)
        return 0;
    if (hdr->code == HDN_ITEMCHANGEDA && !st->syncingHeader) {
        const auto* nm = reinterpret_cast<const NMHEADERA*>(hdr);
        if (nm->iItem >= 0 && nm->iItem < static_cast<int>(st->columns.size())) {
            HDITEMA hd{};
            hd.mask = HDI_WIDTH;
            // The width is read back from the header, so that the cells follow what the header
            // actually shows.
            if (SendMessageA(st->header, HDM_GETITEMA, static_cast<WPARAM>(nm->iItem),
                             reinterpret_cast<LPARAM>(&hd)))
                st->columns[static_cast<size_t>(nm->iItem)].width = hd.cxy;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    } else if (hdr->code == HDN_ITEMCLICKA) {
        const auto* nm = reinterpret_cast<const NMHEADERA*>(hdr);
        NMLISTVIEW lv{};
        lv.iItem = -1;
        // Holds the position of the clicked column, not the sub-item it shows. The item is -1
        // because the click concerns no row.
        lv.iSubItem = nm->iItem;
        Notify(hwnd, lv.hdr, LVN_COLUMNCLICK);
    }
    return 0;
}

// The check box of an item flips between its empty (1) and ticked (2) state image.
void ToggleCheck(HWND hwnd, ListState* st, int i) {
    if (!HasCheckBoxes(st) || !ValidItem(st, i))
        return;
    // Any image other than 2, including none at all, turns into the ticked one.
    int next = StateImageOf(st->items[static_cast<size_t>(i)].state) == 2 ? 1 : 2;
    ChangeState(hwnd, st, i, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// Answers the previous extended style. Check boxes given to a list show empty on every item
// that had no state image; taken away, they take the state images with them.
DWORD SetExtendedStyle(HWND hwnd, ListState* st, DWORD mask, DWORD style) {
    DWORD old = st->exStyle;
    // A mask of 0 stands for every bit, so the given style replaces the old one completely.
    // Otherwise the bits outside the mask are kept.
    if (mask == 0)
        mask = 0xFFFFFFFFu;
    st->exStyle = (old & ~mask) | (style & mask);
    bool had = (old & LVS_EX_CHECKBOXES) != 0;
    // Runs just when the check box style was switched. The states are written directly, so the
    // parent gets no LVN_ITEMCHANGED for them.
    if (had != HasCheckBoxes(st))
        for (Item& item : st->items) {
            if (!had && StateImageOf(item.state) == 0)
                item.state |= INDEXTOSTATEIMAGEMASK(1);
            else if (had)
                item.state &= ~static_cast<UINT>(LVIS_STATEIMAGEMASK);
        }
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    ListState* st = State(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        win32::ctl::SetState(hwnd, new ListState);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        MeasureItemHeight(hwnd, st);
        // Created without WS_VISIBLE; Layout shows it if the view calls for a header. The row
        // height is measured beforehand because Layout works out the page size from it.
        st->header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | HDS_HORZ | HDS_BUTTONS, 0, 0, 0, 0, hwnd,
                                     nullptr, nullptr, nullptr);
        Layout(hwnd, st);
        return 0;
    case WM_DESTROY:
        // Done here rather than in WM_NCDESTROY, while the state still exists, so that the parent
        // can release the data words of the remaining items.
        DeleteAll(hwnd, st);
        return 0;
    case WM_NCDESTROY:
        delete st;
        // The pointer is cleared right after the delete, so a later message cannot reach the freed
        // state.
        win32::ctl::SetState<ListState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
        DefWindowProcA(hwnd, msg, wParam, lParam);
        // The header needs the new font before Layout asks for its height, and the rows must be
        // measured before the page size is computed.
        if (st->header)
            SendMessageA(st->header, WM_SETFONT, wParam, lParam);
        MeasureItemHeight(hwnd, st);
        Layout(hwnd, st);
        Changed(hwnd, st);
        return 0;
    case WM_STYLECHANGED:
        Layout(hwnd, st);
        Changed(hwnd, st);
        return 0;
    case WM_SIZE:
        Layout(hwnd, st);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done; Paint fills the background in the same pass as the rows,
        // which avoids flicker.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY:
        return HeaderNotice(hwnd, st, reinterpret_cast<const NMHDR*>(lParam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        st->focused = msg == WM_SETFOCUS;
        // The selection colour and the focus frame depend on `focused`, so the rows must be drawn
        // again.
        InvalidateRect(hwnd, nullptr, TRUE);
        NMHDR hdr{};
        Notify(hwnd, hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        // Moving the focus sends notices to the parent, which may have destroyed the list by now.
        if (!IsWindow(hwnd) || State(hwnd) != st)
            return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags;
        int sub;
        int i = HitTest(hwnd, st, pt, &flags, &sub);
        // A press on an item's check box flips it and leaves the selection alone.
        if (i >= 0 && flags == LVHT_ONITEMSTATEICON && HasCheckBoxes(st)) {
            // A double click arrives as a button press followed by WM_LBUTTONDBLCLK, so the box
            // flips on the first and not again on the second.
            if (msg == WM_LBUTTONDOWN)
                ToggleCheck(hwnd, st, i);
        } else if (i >= 0) {
            SelectOnly(hwnd, st, i);
        }
        if (!IsWindow(hwnd))
            return 0;
        NMHDR hdr{};
        // Sent for a press on the box or on empty space too, and after the check or selection has
        // changed, so the parent sees the new state.
        Notify(hwnd, hdr, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        NMHDR hdr{};
        Notify(hwnd, hdr, NM_RCLICK);
        return 0;
    }
    case WM_KEYDOWN:
        // With no focused item NextItem gives -1, which ToggleCheck turns away.
        if (wParam == VK_SPACE)
            ToggleCheck(hwnd, st, NextItem(st, -1, LVNI_FOCUSED));
        else
            KeyDown(hwnd, st, wParam);
        return 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(SetExtendedStyle(hwnd, st, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam)));
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(st->exStyle);
    case LVM_SETIMAGELIST: {
        // `wParam` is unsigned, so this one comparison covers every index outside the three slots.
        if (wParam > LVSIL_STATE)
            return 0;
        HIMAGELIST old = st->images[wParam];
        st->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return wParam > LVSIL_STATE ? 0 : reinterpret_cast<LRESULT>(st->images[wParam]);
    case WM_VSCROLL:
        Scroll(hwnd, st, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // Each full notch of WHEEL_DELTA moves three rows: a delta of 240 lowers `top` by 6. The
        // result may leave the valid range, and Changed clamps it.
        st->top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        Changed(hwnd, st);
        return 0;
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(st->header);
    case LVM_INSERTCOLUMNA:
        return InsertColumn(hwnd, st, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMNA: {
        int c = static_cast<int>(wParam);
        auto* lc = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!lc || c < 0 || c >= static_cast<int>(st->columns.size()))
            return FALSE;
        ApplyColumn(st->columns[static_cast<size_t>(c)], *lc);
        SyncHeader(st, c, false);
        Changed(hwnd, st);
        return TRUE;
    }
    case LVM_GETCOLUMNA: {
        int c = static_cast<int>(wParam);
        auto* lc = reinterpret_cast<LVCOLUMNA*>(lParam);
        if (!lc || c < 0 || c >= static_cast<int>(st->columns.size()))
            return FALSE;
        const Column& col = st->columns[static_cast<size_t>(c)];
        if (lc->mask & LVCF_TEXT)
            CopyText(col.text, lc->pszText, lc->cchTextMax);
        if (lc->mask & LVCF_WIDTH)
            lc->cx = col.width;
        if (lc->mask & LVCF_FMT)
            lc->fmt = col.fmt;
        if (lc->mask & LVCF_SUBITEM)
            lc->iSubItem = col.subItem;
        return TRUE;
    }
    case LVM_DELETECOLUMN: {
        int c = static_cast<int>(wParam);
        if (c < 0 || c >= static_cast<int>(st->columns.size()))
            return FALSE;
        // The items keep their texts and the remaining columns their sub-item numbers, so each of
        // those columns still shows the same text as before.
        st->columns.erase(st->columns.begin() + c);
        if (st->header) {
            st->syncingHeader = true;
            SendMessageA(st->header, HDM_DELETEITEM, wParam, 0);
            st->syncingHeader = false;
        }
        Changed(hwnd, st);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        int c = static_cast<int>(wParam);
        if (!IsReport(hwnd) || c < 0 || c >= static_cast<int>(st->columns.size()))
            return 0;
        return st->columns[static_cast<size_t>(c)].width;
    }
    case LVM_SETCOLUMNWIDTH: {
        int c = static_cast<int>(wParam);
        if (c < 0 || c >= static_cast<int>(st->columns.size()))
            return FALSE;
        st->columns[static_cast<size_t>(c)].width =
            std::max(0, static_cast<int>(static_cast<short>(LOWORD(lParam))));
        SyncHeader(st, c, false);
        Changed(hwnd, st);
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return Count(st);
    case LVM_INSERTITEMA:
        return InsertItem(hwnd, st, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_SETITEMA: {
        auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
        if (!lv || !ValidItem(st, lv->iItem) || lv->iSubItem < 0)
            return FALSE;
        Item& item = st->items[static_cast<size_t>(lv->iItem)];
        if (lv->mask & LVIF_TEXT)
            SetText(item, lv->iSubItem, lv->pszText);
        // The data word and the state belong to the whole item, so they are accepted just with
        // sub-item 0, while a text may go to any sub-item.
        if (lv->iSubItem == 0 && (lv->mask & LVIF_PARAM))
            item.param = lv->lParam;
        // Comes after the text and the data word, so the notice already carries the new data word.
        // `item` is not used again once the parent has been told.
        if (lv->iSubItem == 0 && (lv->mask & LVIF_STATE))
            ChangeState(hwnd, st, lv->iItem, lv->state, lv->stateMask);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMA: {
        auto* lv = reinterpret_cast<LVITEMA*>(lParam);
        if (!lv || !ValidItem(st, lv->iItem) || lv->iSubItem < 0)
            return FALSE;
        const Item& item = st->items[static_cast<size_t>(lv->iItem)];
        if (lv->mask & LVIF_TEXT)
            CopyText(TextOf(item, lv->iSubItem), lv->pszText, lv->cchTextMax);
        if (lv->mask & LVIF_PARAM)
            lv->lParam = item.param;
        // Just the bits named in the mask are reported, and the rest read as 0.
        if (lv->mask & LVIF_STATE)
            lv->state = item.state & lv->stateMask;
        return TRUE;
    }
    case LVM_SETITEMTEXTA: {
        auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!lv || !ValidItem(st, i) || lv->iSubItem < 0)
            return FALSE;
        SetText(st->items[static_cast<size_t>(i)], lv->iSubItem, lv->pszText);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMTEXTA: {
        auto* lv = reinterpret_cast<LVITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!lv || !ValidItem(st, i))
            return 0;
        return CopyText(TextOf(st->items[static_cast<size_t>(i)], lv->iSubItem), lv->pszText, lv->cchTextMax);
    }
    case LVM_DELETEITEM:
        return DeleteItem(hwnd, st, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        DeleteAll(hwnd, st);
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(st, static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_SETITEMSTATE: {
        auto* lv = reinterpret_cast<const LVITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!lv)
            return FALSE;
        // Index -1 addresses every item. Each one whose state word really changes sends its own
        // notice.
        if (i == -1) {
            for (int k = 0; k < Count(st); ++k)
                ChangeState(hwnd, st, k, lv->state, lv->stateMask);
            return TRUE;
        }
        if (!ValidItem(st, i))
            return FALSE;
        ChangeState(hwnd, st, i, lv->state, lv->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        int i = static_cast<int>(wParam);
        return ValidItem(st, i) ? static_cast<LRESULT>(st->items[static_cast<size_t>(i)].state & lParam) : 0;
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        int i = static_cast<int>(wParam);
        if (!r || !ValidItem(st, i))
            return FALSE;
        // The caller passes the wanted part in `left`, which the rectangle is about to overwrite,
        // so it is read first.
        int code = r->left;
        *r = RowRect(hwnd, st, i);
        // The label ends with the first column and leaves out the state image. Other codes receive
        // the whole row.
        if (code == LVIR_LABEL) {
            if (IsReport(hwnd) && !st->columns.empty())
                r->right = st->columns[0].width;
            r->left += StateSlot(st);
        }
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* ht = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!ht)
            return -1;
        ht->iItem = HitTest(hwnd, st, ht->pt, &ht->flags, &ht->iSubItem);
        return ht->iItem;
    }
    case LVM_ENSUREVISIBLE: {
        int i = static_cast<int>(wParam);
        if (!ValidItem(st, i))
            return FALSE;
        EnsureVisible(hwnd, st, i);
        return TRUE;
    }
    case LVM_FINDITEMA:
        return FindItem(st, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
    case LVM_SETTEXTBKCOLOR: {
        // The three messages differ just in the field they write, so a reference picks it. Storing
        // CLR_NONE brings back the default for that field.
        COLORREF& slot = msg == LVM_SETBKCOLOR     ? st->background
                         : msg == LVM_SETTEXTCOLOR ? st->textColour
                                                   : st->textBackground;
        slot = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETBKCOLOR:
        // An unset colour is answered with the system colour that Paint uses. The text background
        // below has no such substitute and may come back as CLR_NONE.
        return st->background != CLR_NONE ? st->background : GetSysColor(COLOR_WINDOW);
    case LVM_GETTEXTCOLOR:
        return st->textColour != CLR_NONE ? st->textColour : GetSysColor(COLOR_WINDOWTEXT);
    case LVM_GETTEXTBKCOLOR:
        return st->textBackground;
    case LVM_GETTOPINDEX:
        return st->top;
    case LVM_GETCOUNTPERPAGE:
        return RowsPerPage(hwnd, st);
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterListViewClass() {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and so send no NM_DBLCLK.
    // CS_GLOBALCLASS lets other modules in the process create the control by its class name.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = ListProc;
    // Leaves room for one pointer in each window of the class.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_LISTVIEWA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl
