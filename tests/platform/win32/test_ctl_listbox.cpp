/*
 * Drives Win32 list boxes through their messages and checks sorting, searching, selection, owner
 * drawing and key handling. The tests share the parent-window fixture: a list is created as a
 * child with a control id, filled by messages and then asked for its state. What the list tells
 * its parent is counted by id and code, or seen by a window procedure that a test puts in place of
 * the usual one. Such a procedure has to be installed before the messages it should catch are
 * sent.
 */
#include "test_ctl_support.h"

#include <cstring>

namespace {

using ListBoxTest = ctltest::ParentWindow;

// LB_GETTEXT is given no buffer size, so items read through this helper must be shorter than 64
// characters. The "<err>" text keeps a failed read apart from an item whose text is empty.
std::string ItemText(HWND lb, int i) {
    char buf[64] = {};
    return SendMessageA(lb, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)) == LB_ERR ? "<err>" : buf;
}

TEST_F(ListBoxTest, SortedAddFindAndItemData) {
    HWND lb = Child(WC_LISTBOXA, "", LBS_SORT | LBS_NOTIFY, 5, 120, 100);
    // The strings go in unsorted; ignoring case they settle as Apple 0, apple pie 1, banana 2,
    // pear 3, and the indexes below rely on that.
    for (const char* s : {"pear", "Apple", "banana", "apple pie"})
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ItemText(lb, 0), "Apple");
    EXPECT_EQ(ItemText(lb, 1), "apple pie");
    EXPECT_EQ(ItemText(lb, 3), "pear");
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 1, 0), 9);
    // A start of -1 puts the search before the first item, so item 0 is itself a candidate.
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("APP")), 0);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("app")), 1); // starts after 0
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("app")), 0); // wraps
    EXPECT_EQ(
        SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("APPLE")), 0);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("appl")),
              LB_ERR);
    // Item 2 is banana. Its value must follow it: once zebra goes in at 0, banana stands at 3 and
    // still answers 1234.
    EXPECT_EQ(SendMessageA(lb, LB_SETITEMDATA, 2, 1234), TRUE);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 2, 0), 1234);
    // Inserting at a position never sorts.
    EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zebra")), 0);
    EXPECT_EQ(ItemText(lb, 0), "zebra");
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 3, 0), 1234);
    // Out of range answers LB_ERR.
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // Deleting answers the number of items left, 5 - 1 = 4.
    EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 0, 0), 4);
    SendMessageA(lb, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("a")),
              LB_ERR);
}

TEST_F(ListBoxTest, SingleSelectionFollowsClicksKeysAndDeletes) {
    HWND lb = Child(WC_LISTBOXA, "", LBS_NOTIFY, 6, 120, 100);
    for (const char* s : {"a", "b", "c", "d"})
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    RECT r;
    ASSERT_EQ(SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 0);
    win32::InjectClick(lb, r.left + 3, r.top + 2);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(6, LBN_SELCHANGE), 1);
    // Injected keys name no window, so they go to the one with the focus, which the click gave to
    // the list.
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_DOWN, false);
    win32::InjectKey(VK_DOWN, true); // stops at the last item
    win32::InjectKey(VK_DOWN, false);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
    // One for the click and one for the move from 2 to 3; the second Down leaves the selection
    // where it is and adds none.
    EXPECT_EQ(Count(6, LBN_SELCHANGE), 2);
    // Programmatic selection does not notify.
    EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(Count(6, LBN_SELCHANGE), 2);
    SendMessageA(lb, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 0); // the same item, moved up
    // This time the selected item itself goes, and the selection does not pass to a neighbour.
    SendMessageA(lb, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(lb, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("d")), 1);
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, MultipleSelection) {
    HWND lb = Child(WC_LISTBOXA, "", LBS_MULTIPLESEL, 7, 120, 100);
    for (const char* s : {"a", "b", "c"})
        SendMessageA(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // A list with this style refuses LB_SETCURSEL; items are selected with LB_SETSEL, which takes
    // the state first and the index second.
    EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 0, 0), LB_ERR);
    SendMessageA(lb, LB_SETSEL, TRUE, 0);
    SendMessageA(lb, LB_SETSEL, TRUE, 2);
    EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 2);
    int sel[4] = {};
    // The 4 is the room in sel counted in ints; the answer is how many indexes were written.
    EXPECT_EQ(SendMessageA(lb, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(sel)), 2);
    EXPECT_EQ(sel[0], 0);
    EXPECT_EQ(sel[1], 2);
    RECT r;
    SendMessageA(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    win32::InjectClick(lb, r.left + 3, r.top + 2); // a click toggles
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 2, 0), 0);
    // An index of -1 applies the state to the whole list, the item just cleared included.
    SendMessageA(lb, LB_SETSEL, TRUE, static_cast<LPARAM>(-1));
    EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 3);
}

TEST_F(ListBoxTest, OwnerDrawnItemsKeepTheirValueAndAreDrawnByTheParent) {
    // A lambda turned into a window procedure cannot capture, so what it records lives in a
    // static, emptied first because statics outlast one run of the test.
    static std::vector<ULONG_PTR> drawn;
    drawn.clear();
    // Installed before the list exists, since a fixed-height owner-drawn list asks for its item
    // height while it is being created.
    SetWindowLongPtrA(parent, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                          if (m == WM_MEASUREITEM) {
                              reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 20;
                              return TRUE;
                          }
                          if (m == WM_DRAWITEM) {
                              drawn.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemData);
                              return TRUE;
                          }
                          return ctltest::ParentProc(h, m, w, l);
                      }));
    HWND lb = Child(WC_LISTBOXA, "", LBS_OWNERDRAWFIXED, 8, 120, 100);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 20);
    // Without LBS_HASSTRINGS the lParam is kept as the item's value and not read as a pointer to
    // text.
    SendMessageA(lb, LB_ADDSTRING, 0, 0x1111);
    SendMessageA(lb, LB_ADDSTRING, 0, 0x2222);
    EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 1, 0), 0x2222);
    ULONG_PTR v = 0;
    EXPECT_EQ(SendMessageA(lb, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&v)), static_cast<LRESULT>(sizeof v));
    EXPECT_EQ(v, 0x1111u);
    EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), 0x2222), 1);
    // Paints at once instead of waiting for the message loop, so both draw requests are recorded
    // before the comparison.
    UpdateWindow(lb);
    EXPECT_EQ(drawn, (std::vector<ULONG_PTR>{0x1111, 0x2222}));
}

// A list that wants keyboard input asks its owner about each key with the key and the caret;
// the owner's answer takes the key, leaves it to the list or names the item to move to. A list
// without the style asks nothing, and an owner that does not answer leaves the key to the list.
TEST_F(ListBoxTest, KeysGoToTheOwnerFirstWhenTheListWantsThem) {
    static std::vector<std::pair<WPARAM, LPARAM>> asked;
    asked.clear();
    SetWindowLongPtrA(parent, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                          if (m == WM_VKEYTOITEM) {
                              asked.emplace_back(w, l);
                              switch (LOWORD(w)) {
                              // -2 means the owner has dealt with the key, -1 asks for the list's
                              // usual action, and zero or more is the index to move to.
                              case 'X':
                                  return -2;
                              case 'Z':
                                  return 0;
                              case VK_END:
                                  break; // the default answer
                              default:
                                  return -1;
                              }
                          }
                          return ctltest::ParentProc(h, m, w, l);
                      }));
    HWND lb = Child(WC_LISTBOXA, "", LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 9, 120, 100);
    HWND plain = Child(WC_LISTBOXA, "", LBS_NOTIFY, 10, 120, 100);
    for (HWND list : {lb, plain})
        for (const char* s : {"a", "b", "c", "d"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(lb, LB_SETCURSEL, 1, 0);
    // The cases run on from one another, starting at 1: Down moves to 2, X is swallowed and stays
    // at 2, Up returns to 1, Z is sent to 0 by the owner, and End goes to the last item, 3.
    struct Case {
        WPARAM key;
        int selected;
    } cases[] = {{VK_DOWN, 2}, {'X', 2}, {VK_UP, 1}, {'Z', 0}, {VK_END, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int caret = static_cast<int>(SendMessageA(lb, LB_GETCURSEL, 0, 0));
        asked.clear();
        SendMessageA(lb, WM_KEYDOWN, c.key, 0);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(LOWORD(asked[0].first), c.key);
        EXPECT_EQ(HIWORD(asked[0].first), caret);
        EXPECT_EQ(asked[0].second, reinterpret_cast<LPARAM>(lb));
        EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), c.selected);
    }
    asked.clear();
    SendMessageA(plain, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(asked.empty());
    // Nothing was selected in this list, so the first Down lands on item 0.
    EXPECT_EQ(SendMessageA(plain, LB_GETCURSEL, 0, 0), 0);
}

} // namespace
