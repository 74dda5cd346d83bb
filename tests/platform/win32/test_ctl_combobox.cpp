#include "test_ctl_support.h"

namespace {

using ComboBoxTest = ctltest::ParentWindow;

HWND DroppedList(HWND combo) {
    // The list is the combo's popup: the only visible ListBox owned by the parent's window.
    HWND found = nullptr;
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
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 2, 0), 2);
    char buf[32];
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "High");
    EXPECT_EQ(Count(3, CBN_SELCHANGE), 0);

    SetFocus(cb);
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
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    win32::InjectClick(list, item.left + 3, item.top + 2);
    win32::PumpPendingMessages();
    EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Count(3, CBN_SELCHANGE), 2);
    EXPECT_EQ(Count(3, CBN_SELENDOK), 1);
    EXPECT_EQ(Count(3, CBN_CLOSEUP), 1);
    EXPECT_EQ(GetFocus(), cb);
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "Low");
}

TEST_F(ComboBoxTest, DropDownHasAnEditAndBadIndexesFail) {
    HWND cb = Child(WC_COMBOBOXA, "", CBS_DROPDOWN | CBS_SORT, 4, 120, 150);
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
    SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    char buf[8] = {};
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), 1);
    EXPECT_STREQ(buf, "a");
    EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(buf)), CB_ERR);
    EXPECT_EQ(SendMessageA(cb, CB_GETITEMDATA, 5, 0), CB_ERR);
    SendMessageA(cb, CB_SETCURSEL, 1, 0);
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "b");
    SetFocus(cb);
    win32::InjectText("xy");
    win32::PumpPendingMessages();
    GetWindowTextA(cb, buf, sizeof buf);
    EXPECT_STREQ(buf, "xy"); // the selected text was replaced
    EXPECT_GE(Count(4, CBN_EDITCHANGE), 2);
    SendMessageA(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(GetWindowTextLengthA(cb), 0);
    DestroyWindow(cb);
    EXPECT_EQ(DroppedList(cb), nullptr);
}

} // namespace
