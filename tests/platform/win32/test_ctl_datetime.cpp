/*
 * Drives a date picker child with messages and injected keys, then checks its text, its stored
 * date and the change notifications its parent receives. The fixture swaps in its own window
 * procedure on the parent, which counts DTN_DATETIMECHANGE and keeps the last reported date in two
 * globals. Keyboard tests must give the picker focus first and pump the queue before reading
 * results, because injected input takes effect when the messages are dispatched.
 */
#include "test_ctl_support.h"

namespace {

// Global because the window procedure below is a plain function pointer and cannot capture the
// fixture; SetUp resets it so tests do not see each other's counts.
int g_changes = 0;
SYSTEMTIME g_last{};

class DateTimeTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_changes = 0;
        // Must follow ParentWindow::SetUp, which the parent window comes from. The unary plus
        // turns the captureless lambda into a function pointer, which reinterpret_cast can then
        // turn into a LONG_PTR.
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == DTN_DATETIMECHANGE) {
                                  ++g_changes;
                                  g_last = reinterpret_cast<NMDATETIMECHANGE*>(l)->st;
                                  return 0;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
    }
    // Leaves wDayOfWeek and the time at zero, so a correct weekday read back later was worked out
    // by the control.
    static SYSTEMTIME Date(int y, int m, int d) {
        SYSTEMTIME t{};
        t.wYear = static_cast<WORD>(y);
        t.wMonth = static_cast<WORD>(m);
        t.wDay = static_cast<WORD>(d);
        return t;
    }
    static std::string Text(HWND h) {
        char buf[64] = {};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }
    static void Keys(std::initializer_list<UINT> vks) {
        for (UINT vk : vks) {
            win32::InjectKey(vk, true);
            win32::InjectKey(vk, false);
        }
        win32::PumpPendingMessages();
    }
};

TEST_F(DateTimeTest, SetGetAndValidation) {
    HWND dt = Child(DATETIMEPICK_CLASSA, "", 0, 3, 120, 22);
    SYSTEMTIME t = Date(2024, 2, 29);
    EXPECT_TRUE(SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t)));
    SYSTEMTIME got{};
    EXPECT_EQ(SendMessageA(dt, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
    EXPECT_EQ(got.wDay, 29);
    EXPECT_EQ(got.wDayOfWeek, 4); // a Thursday
    EXPECT_EQ(Text(dt), "29.02.2024");
    SYSTEMTIME bad = Date(2023, 2, 29);
    EXPECT_FALSE(SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
    EXPECT_FALSE(SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_NONE, 0)); // only with DTS_SHOWNONE
    // A null buffer is answered with GDT_ERROR.
    EXPECT_EQ(SendMessageA(dt, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
    SYSTEMTIME range[2] = {Date(2024, 1, 1), Date(2024, 12, 31)};
    EXPECT_TRUE(SendMessageA(dt, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range)));
    SYSTEMTIME outside = Date(2025, 1, 1);
    EXPECT_FALSE(SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&outside)));
    EXPECT_TRUE(SendMessageA(dt, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("yyyy'-'MM'-'dd")));
    EXPECT_EQ(Text(dt), "2024-02-29");
    // Setting the date, range or format by message sends no change notification; those are kept
    // for edits by the user.
    EXPECT_EQ(g_changes, 0);
}

TEST_F(DateTimeTest, KeysEditFieldByField) {
    HWND dt = Child(DATETIMEPICK_CLASSA, "", 0, 4, 120, 22);
    SYSTEMTIME t = Date(2024, 1, 31);
    SendMessageA(dt, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
    SetFocus(dt);
    // Right moves from the day to the month field. 31 January plus one month becomes 29 February,
    // as 2024 is a leap year.
    Keys({VK_RIGHT, VK_UP}); // month up: the day is kept inside February
    EXPECT_EQ(Text(dt), "29.02.2024");
    // Month and day both changed, yet the parent hears of it once.
    EXPECT_EQ(g_changes, 1);
    EXPECT_EQ(g_last.wMonth, 2);
    Keys({VK_LEFT, VK_UP}); // day past the month's end wraps to 1
    EXPECT_EQ(Text(dt), "01.02.2024");
    win32::InjectText("15");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(dt), "15.02.2024");
    Keys({VK_RIGHT}); // typing filled the day and moved on to the month; now on the year
    win32::InjectText("2031");
    win32::PumpPendingMessages();
    EXPECT_EQ(Text(dt), "15.02.2031");

    HWND tm = Child(DATETIMEPICK_CLASSA, "", DTS_TIMEFORMAT | DTS_SHOWNONE, 5, 120, 22);
    SYSTEMTIME at{};
    at.wYear = 2024;
    at.wMonth = 5;
    at.wDay = 1;
    at.wHour = 23;
    at.wMinute = 59;
    SendMessageA(tm, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(Text(tm), "23:59:00");
    SetFocus(tm);
    Keys({VK_UP});
    // The hour wraps from 23 to 00 and the minutes stay as they were.
    EXPECT_EQ(Text(tm), "00:59:00");
    EXPECT_TRUE(SendMessageA(tm, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(SendMessageA(tm, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&at)), GDT_NONE);
}

} // namespace
