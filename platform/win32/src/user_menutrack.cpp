// Tracking popup menus: the menu windows (class "#32768"), drawn with GDI, and the modal loop
// that follows mouse and keys until an item is chosen or the menu is dismissed. Headless with
// no input waiting, the choice is asked through the answer hook.
#include "user_internal.h"
#include "win32/menuresource.h"

#include "win32/messagebox.h"

namespace win32::user {
namespace {

// OpenLevel creates its windows by this name, so it must match the class that
// RegisterBuiltinClasses registers.
constexpr const char* kMenuClass = "#32768";
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 9;
// Margin around the rows. OpenSubmenu also subtracts it to line a submenu's first row up with its
// parent row.
constexpr int kBorder = 3;
constexpr int kCheckWidth = 18;
constexpr int kArrowWidth = 16;

// One open menu. `items` is read when the level opens and `rects` is filled from it by Measure, so
// both share one index; `hot` is such an index, or -1 when nothing is highlighted.
struct Level {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    std::vector<MenuEntry> items;
    std::vector<RECT> rects; // client coordinates of the menu window
    int hot = -1;
};

// The state of one tracking call, living on the stack of TrackPopupMenuEx. `levels` runs from the
// root menu at the front to the deepest open submenu at the back; `id` has meaning only once
// `chosen` is set.
struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    bool done = false;
    bool chosen = false;
    UINT id = 0;
    bool armed = false; // a button release only chooses after the mouse went over the menu
};

// Set while a menu is tracked on this thread. The window procedure and EndMenu, which get no
// Tracker passed in, reach the state through it.
thread_local Tracker* t_tracker = nullptr;

// Decides whether an item can be chosen or its submenu opened. Highlighting is not bound by it: a
// grayed item can still become hot.
bool Selectable(const MenuEntry& e) {
    return !(e.type & MFT_SEPARATOR) && !(e.state & (MF_GRAYED | MF_DISABLED));
}

// Covers the menu loop, select, popup and command messages. Measuring and drawing requests go to
// the owner regardless, since an owner-drawn item has no other source for its look.
bool Notify(const Tracker& t) {
    return !(t.flags & TPM_NONOTIFY);
}

// Splits at the first tab: "Open\tCtrl+O" gives "Open" here and "Ctrl+O" from Accel. Without a tab
// the whole text is the label.
std::string Label(const std::string& text) {
    return text.substr(0, text.find('\t'));
}
std::string Accel(const std::string& text) {
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

SIZE TextSize(HDC hdc, const std::string& s) {
    RECT r = MakeRect(0, 0, 0, 0);
    // DT_CALCRECT only grows the rectangle and draws nothing; an empty text keeps it at 0 by 0.
    if (!s.empty())
        DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Measures the items (owner-drawn ones through WM_MEASUREITEM) and answers the window size.
SIZE Measure(Tracker& t, Level& lv) {
    // The screen's DC serves for measuring because the menu window does not exist yet; its size is
    // what is being worked out. Without a DC, text rows keep the default height and add no width.
    HDC hdc = GetDC(nullptr);
    HGDIOBJ oldFont = hdc ? SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
    int width = 0, labelWidth = 0, accelWidth = 0;
    std::vector<int> heights;
    for (const MenuEntry& e : lv.items) {
        int h = kItemHeight;
        // A separator that is also owner-drawn is measured by the owner; PaintLevel makes the same
        // distinction and the two must agree.
        if ((e.type & MFT_SEPARATOR) && !(e.type & MFT_OWNERDRAW)) {
            h = kSeparatorHeight;
        } else if (e.type & MFT_OWNERDRAW) {
            // Width and height start at 0 and are read back as the owner left them, so an
            // unanswered message gives a row of no height.
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, e.id, 0, 0, e.data};
            SendMessageA(t.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            h = static_cast<int>(mis.itemHeight);
            // The owner states the width of its content; the check and arrow columns are added on
            // top.
            width = std::max(width, static_cast<int>(mis.itemWidth) + kCheckWidth + kArrowWidth);
        } else if (hdc) {
            SIZE l = TextSize(hdc, Label(e.text));
            SIZE a = TextSize(hdc, Accel(e.text));
            labelWidth = std::max(labelWidth, static_cast<int>(l.cx));
            accelWidth = std::max(accelWidth, static_cast<int>(a.cx));
            h = std::max(kItemHeight, static_cast<int>(l.cy) + 4);
        }
        heights.push_back(h);
    }
    if (hdc) {
        // The old font goes back before the DC is released.
        SelectObject(hdc, oldFont);
        ReleaseDC(nullptr, hdc);
    }
    // Labels and accelerators are measured as separate columns so that accelerators line up. Label
    // 50 and accelerator 40 give 18 + 50 + 56 + 16 = 140; without accelerators it would be 84.
    width = std::max(width, kCheckWidth + labelWidth + (accelWidth ? accelWidth + 16 : 0) + kArrowWidth);
    width = std::max(width, 60);
    lv.rects.clear();
    // Rows are stacked without gaps. Heights 18, 9 and 18 give rows at 3 to 21, 21 to 30 and 30 to
    // 48, and a window 51 high.
    int y = kBorder;
    for (int h : heights) {
        lv.rects.push_back(MakeRect(kBorder, y, kBorder + width, y + h));
        y += h;
    }
    return SIZE{width + 2 * kBorder, y + kBorder};
}

// Draws in the column at the left of the row that Measure reserved with kCheckWidth.
void DrawCheck(HDC hdc, const RECT& r, bool radio, COLORREF color) {
    int cx = r.left + kCheckWidth / 2, cy = (r.top + r.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ op = SelectObject(hdc, pen), ob = SelectObject(hdc, brush);
    if (radio) {
        Ellipse(hdc, cx - 3, cy - 3, cx + 3, cy + 3);
    } else {
        // The same tick drawn three times, each one pixel lower, makes a thick stroke out of a
        // one-pixel pen.
        for (int i = 0; i < 3; ++i) {
            MoveToEx(hdc, cx - 3, cy - 1 + i, nullptr);
            LineTo(hdc, cx - 1, cy + 1 + i);
            LineTo(hdc, cx + 4, cy - 4 + i);
        }
    }
    // Pen and brush must be out of the DC before DeleteObject, since GDI objects should not be
    // deleted while selected.
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
}

void DrawArrow(HDC hdc, const RECT& r, COLORREF color) {
    // Keeps the triangle inside the arrow column: with r.right at 143 its base is at 133 and its
    // tip at 137, both beyond the text, which ends at 127.
    int x = r.right - kArrowWidth / 2 - 2, cy = (r.top + r.bottom) / 2;
    POINT pts[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ op = SelectObject(hdc, pen), ob = SelectObject(hdc, brush);
    Polygon(hdc, pts, 3);
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Draws the whole window from the level's items and rectangles; which row is highlighted comes
// from `hot` alone, so a change of `hot` needs a Repaint to show.
void PaintLevel(Tracker& t, Level& lv, HDC hdc) {
    RECT all;
    GetClientRect(lv.wnd, &all);
    FillRect(hdc, &all, GetSysColorBrush(COLOR_MENU));
    DrawEdge(hdc, &all, EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < lv.items.size() && i < lv.rects.size(); ++i) {
        const MenuEntry& e = lv.items[i];
        RECT r = lv.rects[i];
        bool hot = static_cast<int>(i) == lv.hot;
        bool grayed = (e.state & (MF_GRAYED | MF_DISABLED)) != 0;
        if ((e.type & MFT_SEPARATOR) && !(e.type & MFT_OWNERDRAW)) {
            RECT line =
                MakeRect(r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1);
            DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        // The owner draws everything in its row, highlight and check mark included; it learns of
        // them through the state bits.
        if (e.type & MFT_OWNERDRAW) {
            UINT state = (hot ? ODS_SELECTED : 0) | (grayed ? ODS_GRAYED : 0) |
                         ((e.state & MF_DISABLED) ? ODS_DISABLED : 0) |
                         ((e.state & MFS_CHECKED) ? ODS_CHECKED : 0);
            // For ODT_MENU the window field carries the menu handle, hence the cast.
            DRAWITEMSTRUCT dis{ODT_MENU, 0, e.id,  ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(lv.menu),
                               hdc,      r, e.data};
            SendMessageA(t.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        if (hot)
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Gray wins over hot, so a disabled row under the mouse keeps gray text on the highlight
        // background.
        COLORREF color = GetSysColor(grayed ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        SetTextColor(hdc, color);
        if (e.state & MFS_CHECKED)
            DrawCheck(hdc, r, (e.type & MFT_RADIOCHECK) != 0, color);
        RECT tr = r;
        // The same two columns that Measure added are taken off again, so label and accelerator
        // share exactly the measured width.
        tr.left += kCheckWidth;
        tr.right -= kArrowWidth;
        std::string label = Label(e.text), accel = Accel(e.text);
        DrawTextA(hdc, label.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (!accel.empty())
            DrawTextA(hdc, accel.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        if (e.sub)
            DrawArrow(hdc, r, color);
    }
    SelectObject(hdc, oldFont);
}

// Answers null when no menu is tracked or the window is no longer, or not yet, in the list;
// painting then draws nothing.
Level* LevelOfWindow(HWND hwnd) {
    if (!t_tracker)
        return nullptr;
    for (Level& lv : t_tracker->levels)
        if (lv.wnd == hwnd)
            return &lv;
    return nullptr;
}

LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint runs even when no level is found, because it validates the window; otherwise
        // WM_PAINT would keep coming back.
        HDC hdc = BeginPaint(hwnd, &ps);
        if (hdc) {
            if (Level* lv = LevelOfWindow(hwnd))
                PaintLevel(*t_tracker, *lv, hdc);
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased, since PaintLevel fills the whole client area itself;
        // erasing first would flicker.
        return 1;
    case WM_MOUSEACTIVATE:
        // Clicking a menu must not take activation away from the owner window.
        return MA_NOACTIVATE;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void SendSelect(Tracker& t, Level& lv) {
    if (!Notify(t) || !IsWindow(t.owner))
        return;
    // With no hot item the message carries flags 0xFFFF and a null menu, the form that tells the
    // owner to drop any help text it shows.
    if (lv.hot < 0) {
        SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        return;
    }
    const MenuEntry& e = lv.items[static_cast<size_t>(lv.hot)];
    UINT flags = (e.state & (MF_GRAYED | MF_DISABLED | MFS_CHECKED | MF_HILITE)) | (e.sub ? MF_POPUP : 0) |
                 MF_HILITE | (e.type & MFT_OWNERDRAW);
    // The low word is a position for an item with a submenu but a command id for a plain item;
    // MF_POPUP in the flags tells the owner which.
    WPARAM item = e.sub ? static_cast<WPARAM>(lv.hot) : e.id;
    SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(item), static_cast<WORD>(flags)),
                 reinterpret_cast<LPARAM>(lv.menu));
}

void Repaint(Level& lv) {
    // RDW_UPDATENOW paints before the call returns, so the highlight is on screen before the owner
    // hears of the selection.
    if (lv.wnd)
        RedrawWindow(lv.wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// `keep` is a count, not an index: 1 leaves just the root and 0 closes everything. The deepest
// level goes first, so a submenu closes before its parent.
void CloseLevelsAbove(Tracker& t, size_t keep) {
    while (t.levels.size() > keep) {
        // The level is copied out and removed before its window is destroyed, so handlers run by
        // DestroyWindow or the message below no longer find it in the list.
        Level lv = t.levels.back();
        t.levels.pop_back();
        if (lv.wnd)
            DestroyWindow(lv.wnd);
        if (Notify(t) && IsWindow(t.owner))
            SendMessageA(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(lv.menu), 0);
    }
}

// Opens a menu level at a screen point (left-top, or as the flags align it).
bool OpenLevel(Tracker& t, HMENU menu, int x, int y, UINT align, int index) {
    // Sent before the entries are read, so that what the owner adds, grays or checks in its
    // handler shows up in this opening. `index` is the item's position in the parent menu.
    if (Notify(t) && IsWindow(t.owner))
        SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    Level lv;
    lv.menu = menu;
    if (!GetMenuEntries(menu, &lv.items))
        return false;
    SIZE size = Measure(t, lv);
    // Neither horizontal flag means left-aligned and neither vertical one means top. A menu 146
    // wide, right-aligned at x 500, starts at 354.
    if (align & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (align & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (align & TPM_BOTTOMALIGN)
        y -= size.cy;
    else if (align & TPM_VCENTERALIGN)
        y -= size.cy / 2;
    // Keep the menu on the screen.
    x = std::max(0, std::min(x, ScreenWidth() - static_cast<int>(size.cx)));
    // The outer max wins, so a menu taller than the screen starts at 0 and loses its bottom. On a
    // screen 600 high, a menu of 200 asked for at 500 moves to 400.
    y = std::max(0, std::min(y, ScreenHeight() - static_cast<int>(size.cy)));
    lv.wnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, "", WS_POPUP, x,
                             y, size.cx, size.cy, t.owner, nullptr, nullptr, nullptr);
    if (!lv.wnd)
        return false;
    // The level joins the list before the window is shown, because UpdateWindow sends WM_PAINT at
    // once and the window procedure looks the level up by its window.
    t.levels.push_back(lv);
    ShowWindow(lv.wnd, SW_SHOWNA);
    UpdateWindow(lv.wnd);
    return true;
}

// Opens the submenu of the hot item of `level`, so the caller sets the highlight first. Keys pass
// `selectFirst` so that the arrows have a starting row; the mouse does not.
void OpenSubmenu(Tracker& t, size_t level, bool selectFirst) {
    Level& lv = t.levels[level];
    if (lv.hot < 0)
        return;
    const MenuEntry& e = lv.items[static_cast<size_t>(lv.hot)];
    if (!e.sub || !Selectable(e))
        return;
    // The wanted submenu is already open; reopening it on each mouse move would flicker and send
    // the owner its popup messages again.
    if (t.levels.size() > level + 1 && t.levels[level + 1].menu == e.sub)
        return;
    // A sibling's submenu, with all below it, has to go first, so that the new level lands at
    // index level + 1.
    CloseLevelsAbove(t, level + 1);
    RECT r = t.levels[level].rects[static_cast<size_t>(t.levels[level].hot)];
    // Raised by the border so that the rows line up: for a parent row at 21 the submenu starts at
    // 18, and its first row, 3 further down, is at 21 again.
    POINT p{r.right, r.top - kBorder};
    ClientToScreen(t.levels[level].wnd, &p);
    // OpenLevel pushes onto `levels`, which may reallocate, so references into it taken earlier
    // are dead afterwards; the new level is fetched afresh through back().
    if (OpenLevel(t, e.sub, p.x, p.y, 0, t.levels[level].hot) && selectFirst) {
        Level& sub = t.levels.back();
        for (size_t i = 0; i < sub.items.size(); ++i)
            if (Selectable(sub.items[i])) {
                sub.hot = static_cast<int>(i);
                break;
            }
        Repaint(sub);
    }
}

// Records the choice only; the loop in TrackPopupMenuEx sees `done`, closes the windows and then
// reports the id. Callers have ruled out submenus and disabled items.
void Choose(Tracker& t, const MenuEntry& e) {
    t.done = true;
    t.chosen = true;
    t.id = e.id;
}

// The level and item under a screen point; false when the point is on no menu.
bool HitTest(Tracker& t, POINT screen, size_t* level, int* item) {
    // Runs from the deepest level to the root, as a submenu may overlap its parent and lies on
    // top. Testing before the decrement lets the unsigned index end cleanly at 0.
    for (size_t i = t.levels.size(); i-- > 0;) {
        Level& lv = t.levels[i];
        RECT wr;
        if (!GetWindowRect(lv.wnd, &wr) || !PtInRect(&wr, screen))
            continue;
        POINT p = screen;
        ScreenToClient(lv.wnd, &p);
        *level = i;
        *item = -1;
        // A point on the border hits the window but no row, so the item stays -1 while the result
        // is still true.
        for (size_t k = 0; k < lv.rects.size(); ++k)
            if (PtInRect(&lv.rects[k], p))
                *item = static_cast<int>(k);
        return true;
    }
    return false;
}

void SetHot(Tracker& t, size_t level, int item) {
    Level& lv = t.levels[level];
    // Mouse moves within one row end here, without a repaint or another WM_MENUSELECT to the
    // owner.
    if (lv.hot == item)
        return;
    lv.hot = item;
    Repaint(lv);
    SendSelect(t, lv);
}

void MoveHot(Tracker& t, int step) {
    Level& lv = t.levels.back();
    int n = static_cast<int>(lv.items.size());
    if (n == 0)
        return;
    int i = lv.hot;
    // At most n steps, so a menu made of separators alone ends the search without a change.
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: with five items, Up from row 0 gives
        // (0 - 1 + 5) % 5 = 4, and Down from row 4 gives 0.
        i = (i + step + n) % n;
        if (i < 0)
            i = step > 0 ? 0 : n - 1;
        // Separators are skipped but grayed rows are not; they can be highlighted without being
        // chosen.
        if (!(lv.items[static_cast<size_t>(i)].type & MFT_SEPARATOR)) {
            SetHot(t, t.levels.size() - 1, i);
            return;
        }
    }
}

// Keys act on the deepest open level, wherever the mouse is.
void HandleKey(Tracker& t, WPARAM vk) {
    size_t top = t.levels.size() - 1;
    Level& lv = t.levels[top];
    switch (vk) {
    case VK_UP:
        MoveHot(t, -1);
        break;
    case VK_DOWN:
        MoveHot(t, 1);
        break;
    case VK_RIGHT:
        OpenSubmenu(t, top, true);
        break;
    case VK_LEFT:
    case VK_ESCAPE:
        // `top` used as a count leaves out just the deepest level, so Left and Escape step back
        // one menu at a time.
        if (t.levels.size() > 1)
            CloseLevelsAbove(t, top);
        else if (vk == VK_ESCAPE)
            t.done = true; // Left on the top level is the owner's (a menu bar moves on)
        break;
    case VK_RETURN:
    case VK_SPACE:
        // Enter with nothing highlighted, or on a disabled row, leaves the menu open.
        if (lv.hot >= 0) {
            const MenuEntry& e = lv.items[static_cast<size_t>(lv.hot)];
            if (e.sub)
                OpenSubmenu(t, top, true);
            else if (Selectable(e))
                Choose(t, e);
        }
        break;
    case VK_MENU:
    case VK_F10:
        // Alt and F10 dismiss all levels at once, without a choice.
        t.done = true;
        break;
    default:
        break;
    }
}

void HandleChar(Tracker& t, WPARAM ch) {
    Level& lv = t.levels.back();
    // Folds ASCII letters only; other bytes must match exactly.
    auto lower = [](int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    for (size_t i = 0; i < lv.items.size(); ++i) {
        const std::string& text = lv.items[i].text;
        size_t amp = text.find('&');
        // A doubled ampersand is a literal one, so it is jumped over. In "R&&D &Tools" the search
        // finds 1, sees the pair, goes on from 3 and stops at 5, which makes T the key.
        while (amp != std::string::npos && amp + 1 < text.size() && text[amp + 1] == '&')
            amp = text.find('&', amp + 2);
        if (amp == std::string::npos || amp + 1 >= text.size())
            continue;
        if (lower(static_cast<unsigned char>(text[amp + 1])) != lower(static_cast<int>(ch)))
            continue;
        // The first match wins, also when it is disabled: it is highlighted, nothing is chosen and
        // the owner is not asked.
        SetHot(t, t.levels.size() - 1, static_cast<int>(i));
        if (lv.items[i].sub)
            OpenSubmenu(t, t.levels.size() - 1, true);
        else if (Selectable(lv.items[i]))
            Choose(t, lv.items[i]);
        return;
    }
    if (!Notify(t) || !IsWindow(t.owner))
        return;
    // The owner's answer: the position in the low word, what to do with it in the high word.
    LRESULT answer = SendMessageA(t.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(ch), MF_POPUP),
                                  reinterpret_cast<LPARAM>(lv.menu));
    const int position = LOWORD(answer), action = HIWORD(answer);
    // The position comes from the owner, so it is checked against the item count before it is used
    // as an index.
    if ((action != MNC_EXECUTE && action != MNC_SELECT) || position >= static_cast<int>(lv.items.size()))
        return;
    const MenuEntry& e = lv.items[static_cast<size_t>(position)];
    SetHot(t, t.levels.size() - 1, position);
    if (action == MNC_SELECT)
        return;
    if (e.sub)
        OpenSubmenu(t, t.levels.size() - 1, true);
    else if (Selectable(e))
        Choose(t, e);
}

void HandleMouse(Tracker& t, const MSG& msg) {
    size_t level = 0;
    int item = -1;
    // Uses the screen point stored in the message, because with the capture set the window it
    // names need not be the one under the mouse.
    bool on = HitTest(t, msg.pt, &level, &item);
    bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                msg.message == WM_MBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                msg.message == WM_RBUTTONDBLCLK;
    bool up = msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP;
    if (!on) {
        if (down)
            t.done = true; // a click elsewhere dismisses the menu
        return;
    }
    if (msg.message == WM_MOUSEMOVE || down) {
        // The release of the very click that opened the menu must not choose anything; a move or
        // press over an item is what makes later releases count.
        if (item >= 0)
            t.armed = true;
        // Deeper menus stay open only along the item under the mouse.
        bool keepSub = item >= 0 && t.levels.size() > level + 1 &&
                       t.levels[level].items[static_cast<size_t>(item)].sub == t.levels[level + 1].menu;
        // With levels 0, 1 and 2 open and the mouse on the row of level 0 that owns level 1, keep
        // is 2 and only level 2 closes. On another row keep is 1 and both go.
        CloseLevelsAbove(t, keepSub ? level + 2 : level + 1);
        SetHot(t, level, item);
        // Hovering is enough and there is no delay; OpenSubmenu itself returns early for a
        // disabled row or one already open.
        if (item >= 0 && t.levels[level].items[static_cast<size_t>(item)].sub)
            OpenSubmenu(t, level, false);
        return;
    }
    if (up && item >= 0) {
        // The right button chooses only if the caller asked for it with TPM_RIGHTBUTTON.
        if (msg.message == WM_RBUTTONUP && !(t.flags & TPM_RIGHTBUTTON))
            return;
        if (!t.armed)
            return;
        const MenuEntry& e = t.levels[level].items[static_cast<size_t>(item)];
        // A release on a submenu row is ignored and the menu stays open.
        if (!e.sub && Selectable(e))
            Choose(t, e);
    }
}

void Flatten(HMENU menu, const std::string& prefix, std::vector<std::pair<std::string, MenuEntry>>& out,
             int depth) {
    std::vector<MenuEntry> items;
    // Entries nested more than eight popups below the root are left out.
    if (depth > 8 || !GetMenuEntries(menu, &items))
        return;
    for (const MenuEntry& e : items) {
        if (e.type & MFT_SEPARATOR)
            continue;
        std::string label = Label(e.text);
        // Every ampersand goes, so "&Open" is offered as "Open"; under a popup "&File" it reads
        // "File > Open".
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        if ((e.type & MFT_OWNERDRAW) && label.empty())
            label = "#" + std::to_string(e.id); // an owner-drawn entry without a text of its own
        // A popup contributes its children, not an entry of its own. Disabled items are listed too
        // and are turned down after the answer.
        if (e.sub)
            Flatten(e.sub, prefix + label + " > ", out, depth + 1);
        else
            out.push_back({prefix + label, e});
    }
}

// Headless without waiting input: the answer hook says which item (1-based, 0 for none).
UINT AskForItem(Tracker& t, HMENU menu) {
    if (Notify(t) && IsWindow(t.owner))
        SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    std::vector<std::pair<std::string, MenuEntry>> items;
    Flatten(menu, "", items, 0);
    win32::Question q;
    q.kind = "Menu";
    char caption[256] = "";
    GetWindowTextA(t.owner, caption, sizeof caption);
    q.caption = caption;
    q.defaultAnswer = 0;
    for (auto& [label, e] : items)
        q.buttons.push_back(label);
    int answer = win32::Ask(q);
    // Answer 2 picks items[1]. Zero or a number beyond the list counts as no choice and leaves
    // `chosen` false.
    if (answer < 1 || answer > static_cast<int>(items.size()))
        return 0;
    const MenuEntry& e = items[static_cast<size_t>(answer - 1)].second;
    if (!Selectable(e))
        return 0;
    t.chosen = true;
    t.id = e.id;
    return e.id;
}

bool InputWaiting(ThreadQueue& q) {
    // The lock is held just for the look, so the answer may be outdated once other threads add
    // input.
    std::lock_guard<std::mutex> g(q.m);
    return !q.input.empty();
}

} // namespace

// Has to run before the first menu is opened, since CreateWindowExA finds the window class by its
// name.
void RegisterBuiltinClasses() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = MenuWndProc;
    wc.lpszClassName = kMenuClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassExA(&wc);
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The tracker is per thread, so this catches a menu opened from a handler that runs inside the
    // loop below.
    if (t_tracker) {
        SetLastError(ERROR_BUSY); // one menu at a time per thread
        return FALSE;
    }
    DispatchScope scope;
    Tracker t;
    t.owner = owner;
    t.flags = flags;
    t_tracker = &t;
    ThreadQueue& q = CurrentQueue();
    bool interactive = Host() && Host()->ShowsWindows();
    if (Notify(t))
        SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    // Headless with input already queued still takes the window path, so scripted mouse and key
    // messages go through the same code as real ones.
    if (!interactive && !InputWaiting(q)) {
        AskForItem(t, menu);
    } else if (OpenLevel(t, menu, x, y, flags, 0)) {
        q.inMenu = true;
        // With the capture on the root menu, clicks outside the menus reach this loop too, which
        // is how they dismiss it.
        SetCapture(t.levels.front().wnd);
        MSG msg;
        while (!t.done) {
            if (!TakeModalLoopMessage(&msg, interactive))
                break;
            // Handlers that ran while messages were taken or dispatched may have destroyed the
            // owner or the menu; `levels.front()` is touched only after the empty check.
            if (!IsWindow(owner) || t.levels.empty() || !IsWindow(t.levels.front().wnd))
                break;
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
                HandleMouse(t, msg);
            } else if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK) {
                // A press on a window frame or caption dismisses the menu; merely moving over one
                // does not.
                if (msg.message != WM_NCMOUSEMOVE)
                    t.done = true;
            } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                HandleKey(t, msg.wParam);
            } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
                HandleChar(t, msg.wParam);
            } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
                // consumed by the menu
            } else {
                // Everything else, such as timers and paints, still reaches its window while the
                // menu is open.
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (!interactive && !InputWaiting(q) && !t.done) {
                // Scripted input ran out without a choice: the menu is dismissed.
                MSG rest;
                // Posted messages may remain after the input has run out; the loop goes on until
                // those are handled as well.
                if (!PeekMessageA(&rest, nullptr, 0, 0, PM_NOREMOVE))
                    break;
            }
        }
        // Another window may have taken the capture meanwhile; then it is left alone.
        if (!t.levels.empty() && GetCapture() == t.levels.front().wnd)
            ReleaseCapture();
        CloseLevelsAbove(t, 0);
        q.inMenu = false;
    }
    // Cleared before the closing messages, so an owner that opens another menu from its
    // WM_EXITMENULOOP handler is not refused as busy.
    t_tracker = nullptr;
    if (Notify(t) && IsWindow(owner)) {
        SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // The caller gets the id itself and no WM_COMMAND is posted. Zero stands for no choice, so an
    // item with id 0 cannot be told from a dismissal.
    if (flags & TPM_RETURNCMD)
        return t.chosen ? static_cast<BOOL>(t.id) : 0;
    // Posted, not sent, so the command runs after this call has returned. The id is cut to 16 bits
    // to fit the low word.
    if (t.chosen && Notify(t) && IsWindow(owner))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(t.id), 0), 0);
    // TRUE here means that the tracking ran, not that something was chosen.
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
    if (!t_tracker)
        return FALSE;
    // Only sets the flag; the loop in TrackPopupMenuEx closes the levels. The empty message wakes
    // that loop if it is waiting for input.
    t_tracker->done = true;
    if (!t_tracker->levels.empty())
        PostMessageA(t_tracker->levels.front().wnd, WM_NULL, 0, 0);
    return TRUE;
}
