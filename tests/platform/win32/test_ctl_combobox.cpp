/*
 * Drives the combo box through keys, clicks, typing and messages, on the same kind of parent
 * window, with Child and Count, as the button tests. The dropped list is a popup of its own, so
 * DroppedList looks for it among the thread's windows. For owner drawing, the parent's procedure
 * is swapped for RecordingParent, which copies requests into the record behind g_record and hands
 * all but the measuring to g_parentProc. That swap has to be in place before the combo box is
 * created, and is undone before the record goes out of scope.
 */
#include "test_ctl_support.h"

namespace {

using ComboBoxTest = ctltest::ParentWindow;

HWND DroppedList(HWND combo) {
    // The list is the combo's popup: the only visible ListBox owned by the parent's window.
    HWND found = nullptr;
    // Only top-level windows are visited, so a list box inside another window is not mistaken for
    // the popup. The lambda captures nothing, as the callback must be a plain function, and
    // returns its find through the LPARAM. Null is the answer while no list is showing.
    EnumThreadWindows(
        GetWindowThreadProcessId(combo, nullptr),
        [](HWND h, LPARAM p) -> BOOL {
            char cls[16] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (std::string(cls) == WC_LISTBOXA && IsWindowVisible(h))
                *reinterpret_cast<HWND*>(p) = h;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(ComboBoxTest, DropDownListSelectsWithKeysAndTheDroppedList) {
    HWND cb = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_TABSTOP, 3, 120, 150);
    for (const char* s : {"Low", "Medium", "High"})
        SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(cb, CB_SETITEMDATA, 1, 55), TRUE);
    EXPECT_EQ(SendMessageA(cb, CB_GETITEMDATA, 1, 0), 55);
    RECT wr;
    GetWindowRect(cb, &wr);
    EXPECT_LT(wr.bottom - wr.top, 150); // only the field stays; the rest is the dropped list
    // Adding items selects none of them.
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 2, 0), 2);
    char buf[32];
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "High");
    // A selection set by message does not notify the parent; the counts below come from the key
    // and the click.
    EXPECT_EQ(Count(3, CBN_SELCHANGE), 0);

    SetFocus(cb);
    // Up moves from index 2 to 1 without opening the list, and counts as a change.
    win32::InjectKey(VK_UP, true);
    win32::InjectKey(VK_UP, false);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(3, CBN_SELCHANGE), 1);

    win32::InjectClick(cb, 5, 5);
    win32::PumpPendingMessages();
    EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Count(3, CBN_DROPDOWN), 1);
    HWND list = DroppedList(cb);
    ASSERT_NE(list, nullptr);
    RECT item;
    // The rectangle is in the list's client coordinates, the same kind InjectClick is given, so
    // the small offsets land inside the first item.
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    win32::InjectClick(list, item.left + 3, item.top + 2);
    win32::PumpPendingMessages();
    EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 0);
    // One change from the key and one from this click; the accepted choice and the closing are
    // each reported once, for the click alone.
    EXPECT_EQ(Count(3, CBN_SELCHANGE), 2);
    EXPECT_EQ(Count(3, CBN_SELENDOK), 1);
    EXPECT_EQ(Count(3, CBN_CLOSEUP), 1);
    // The list is a separate window, but choosing in it must not take the focus from the combo
    // box.
    EXPECT_EQ(GetFocus(), cb);
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "Low");
}

TEST_F(ComboBoxTest, DropDownHasAnEditAndBadIndexesFail) {
    HWND cb = Child(WC_COMBOBOXA, "", CBS_DROPDOWN | CBS_SORT, 4, 120, 150);
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    char buf[8] = {};
    // Sorting puts "a" at index 0 although it was added second. The answer is the length without
    // the terminator.
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 1);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(buf)), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_GETITEMDATA, 5, 0), CB_ERR);
    // This fills the edit with "b" and selects it, which is why the typing below replaces the text
    // instead of adding to it.
    SendMessageA(cb, CB_SETCURSEL, 1, 0);
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "b");
    SetFocus(cb);
    win32::InjectText("xy");
    win32::PumpPendingMessages();
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "xy"); // the selected text was replaced
    // At least one notice for each typed letter; more are accepted.
    EXPECT_GE(Count(4, CBN_EDITCHANGE), 2);
    SendMessageA(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 0);
    // Clearing the items must clear the edit's text as well.
    EXPECT_EQ(GetWindowTextLengthA(cb), 0);
    DestroyWindow(cb);
    EXPECT_EQ(DroppedList(cb), nullptr);
}

} // namespace

namespace {

// Holds copies, because the structures behind the message pointers are valid only while the
// message is handled. The DC handles in them serve for comparison, not for drawing.
struct OwnerDrawRecord {
    std::vector<DRAWITEMSTRUCT> drawn;
    std::vector<MEASUREITEMSTRUCT> measured;
};
// Null turns recording off, and RecordingParent then merely forwards.
OwnerDrawRecord* g_record = nullptr;
WNDPROC g_parentProc = nullptr;

// Drawing is recorded and still passed on, while measuring is answered here. The measure copy is
// taken before the height is set, so it shows what the combo box asked and not the 21 it was told.
LRESULT CALLBACK RecordingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_record && msg == WM_DRAWITEM)
        g_record->drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (g_record && msg == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        g_record->measured.push_back(*mis);
        mis->itemHeight = 21;
        return TRUE;
    }
    return CallWindowProcA(g_parentProc, hwnd, msg, wParam, lParam);
}

} // namespace

// An owner-drawn drop-down list: its items, in the dropped list and in the field, are measured and
// drawn by the combo box's parent as the combo box's own (its type, id and window), the field's
// with ODS_COMBOBOXEDIT.
TEST_F(ComboBoxTest, OwnerDrawnItemsAreDrawnByTheParentAsTheComboBoxs) {
    OwnerDrawRecord record;
    g_record = &record;
    // In place before the combo box is created, because a fixed-height owner-drawn one asks for
    // its item height during creation. A later swap would leave record.measured empty.
    g_parentProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingParent)));
    // CBS_HASSTRINGS makes the control keep the texts, so the item data is free to hold the 77 set
    // below.
    HWND cb = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 7, 120, 150);
    ASSERT_FALSE(record.measured.empty());
    EXPECT_EQ(record.measured.front().CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(record.measured.front().CtlID, 7u);
    for (const char* s : {"Vacances", "Anniversaire", "Mariage"})
        SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(cb, CB_SETITEMDATA, 1, 77);
    SendMessageA(cb, CB_SETCURSEL, 1, 0);
    // Forgets the draws caused by the setup, so that the forced repaint leaves exactly one
    // request, the field's.
    record.drawn.clear();
    InvalidateRect(cb, nullptr, TRUE);
    UpdateWindow(cb);
    ASSERT_EQ(record.drawn.size(), 1u);
    const DRAWITEMSTRUCT field = record.drawn.front();
    EXPECT_EQ(field.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(field.CtlID, 7u);
    EXPECT_EQ(field.hwndItem, cb);
    // The field shows the selected item, so it must carry that item's index and data.
    EXPECT_EQ(field.itemID, 1u);
    EXPECT_EQ(field.itemData, 77u);
    EXPECT_TRUE(field.itemState & ODS_COMBOBOXEDIT);

    record.drawn.clear();
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DroppedList(cb);
    ASSERT_NE(list, nullptr);
    UpdateWindow(list);
    std::vector<UINT> items;
    for (const DRAWITEMSTRUCT& d : record.drawn) {
        // Opening the list may repaint the field too. Its requests have the edit bit and the same
        // DC as before, and are skipped so that only list rows are counted.
        if (d.hDC == field.hDC && (d.itemState & ODS_COMBOBOXEDIT))
            continue; // the field again
        EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
        EXPECT_EQ(d.CtlID, 7u);
        EXPECT_EQ(d.hwndItem, cb);
        EXPECT_FALSE(d.itemState & ODS_COMBOBOXEDIT);
        EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 21) << "the parent's measured height";
        items.push_back(d.itemID);
    }
    // Each row is drawn once and in order. Three rows of 21 pixels take 63, which the 150 given at
    // creation has room for.
    EXPECT_EQ(items, (std::vector<UINT>{0, 1, 2}));
    SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
    // Both go back before the local record dies; a message arriving later would otherwise write
    // into it through g_record.
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parentProc));
    g_record = nullptr;
}
