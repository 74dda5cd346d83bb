// The skinned date-time picker with its drop button and up-down part, and the platform's up-down
// control it takes over.
#include "WOXButtonTemplate.h"
#include "WOXComboBoxTemplate.h"
#include "WOXControlFactory.h"
#include "WOXDIBModes.h"
#include "WOXDateTimeCtrl.h"
#include "test_DrawSurface.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <win32/commctrl.h>
#include <win32/present.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Stands in for a dialog that owns the controls: it logs what they report through WM_NOTIFY and
// WM_VSCROLL, can veto an up-down step and can offer a brush for edit colours. The tests clear the
// logs before an action whose messages they count.
class Parent : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            // Logged before the veto below, so a refused step still shows up in codes and deltas.
            codes.push_back(nm->code);
            if (nm->code == UDN_DELTAPOS) {
                deltas.push_back(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
                // A nonzero answer to UDN_DELTAPOS tells the up-down control to drop the step;
                // returning here also keeps the base class from answering instead.
                if (refuse)
                    return 1;
            }
        }
        // The low word of wParam is the scroll code, which the tests pick out with LOWORD.
        if (message == WM_VSCROLL)
            scrolls.push_back(static_cast<int>(wParam));
        // The base class goes first because it gives the child a chance to answer its own colour
        // message; the brush below is just the fallback.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        // The parent's own colour, where the child answered nothing for itself (the result is
        // then the default one).
        if (message == WM_CTLCOLOREDIT && editBrush &&
            result == ::DefWindowProcA(GetSafeHwnd(), message, wParam, lParam))
            return reinterpret_cast<LRESULT>(editBrush);
        return result;
    }
    std::vector<UINT> codes;
    std::vector<int> deltas, scrolls;
    // Not owned: the test that sets it also deletes it. Null turns the colour answer off.
    HBRUSH editBrush = nullptr;
    bool refuse = false;
};

class UpDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override { parent.DestroyWindow(); }
    // The control is 16 by 30 pixels, so its two arrows meet at y = 15. The caller destroys the
    // window, or leaves it to go with the parent.
    HWND Make(DWORD style) {
        return CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 16, 30,
                               parent.GetSafeHwnd(), reinterpret_cast<HMENU>(7), nullptr, nullptr);
    }
    // Sends a complete click in client coordinates, with x = 8 in the middle of the control. The
    // button has to come up again, since the closing SB_ENDSCROLL belongs to the pair of scroll
    // messages the tests expect.
    static void Click(HWND w, int y) {
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, y));
        SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(8, y));
    }
    static int Pos(HWND w) { return static_cast<int>(SendMessageA(w, UDM_GETPOS32, 0, 0)); }
    Parent parent;
};

TEST_F(UpDownTest, ArrowsStepWithinTheRangeAndTellTheParent) {
    // The first arrow moves from low towards high, so with the range 10..0 it takes 5 to 4. With
    // UDS_WRAP a step past 10 lands on 0 and the reverse. The last row spans 4,000,000,000, more
    // than a signed 32-bit int holds, so a range width computed in int would overflow.
    const struct {
        DWORD style;
        int low, high, start;
        int clickY; // 5 the first arrow, 25 the second
        int want;
    } cases[] = {
        {0, 0, 10, 5, 5, 6},       {0, 0, 10, 5, 25, 4},     {0, 0, 10, 10, 5, 10}, // held at the end
        {UDS_WRAP, 0, 10, 10, 5, 0}, {UDS_WRAP, 0, 10, 0, 25, 10}, {0, 10, 0, 5, 5, 4}, // a reversed range
        {0, -2000000000, 2000000000, 1999999999, 5, 2000000000},
    };
    for (const auto& c : cases) {
        HWND w = Make(c.style);
        ASSERT_NE(w, nullptr);
        SendMessageA(w, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
        SendMessageA(w, UDM_SETPOS32, 0, c.start);
        ASSERT_EQ(Pos(w), c.start);
        // Dropped here so that the count below covers the click alone.
        parent.scrolls.clear();
        Click(w, c.clickY);
        EXPECT_EQ(Pos(w), c.want) << c.style << " " << c.low << ".." << c.high << " from " << c.start;
        // Two messages are due even when the position is held at the end of its range: the
        // position report, then the end of scrolling.
        ASSERT_EQ(parent.scrolls.size(), 2u);
        EXPECT_EQ(LOWORD(parent.scrolls[0]), SB_THUMBPOSITION);
        EXPECT_EQ(LOWORD(parent.scrolls[1]), SB_ENDSCROLL);
        DestroyWindow(w);
    }
    HWND w = Make(0);
    SendMessageA(w, UDM_SETRANGE32, 0, 10);
    SendMessageA(w, UDM_SETPOS32, 0, 50); // clamped
    EXPECT_EQ(Pos(w), 10);
    parent.refuse = true; // the parent refuses the step
    // Setting the position by message works while the parent refuses steps; the veto concerns the
    // click, which still reports its delta of 1.
    SendMessageA(w, UDM_SETPOS32, 0, 3);
    Click(w, 5);
    EXPECT_EQ(Pos(w), 3);
    EXPECT_EQ(parent.deltas.back(), 1);
    int low = 0, high = 0;
    SendMessageA(w, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
    DestroyWindow(w);
}

TEST_F(UpDownTest, BuddyShowsThePosition) {
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 30, 10, 50, 20, parent.GetSafeHwnd(), nullptr,
                                nullptr, nullptr);
    // UDS_SETBUDDYINT makes the control write its position into the buddy's text. The buddy is
    // named by message, before the position is set, so the step from 41 shows up there as 42.
    HWND w = Make(UDS_SETBUDDYINT);
    SendMessageA(w, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageA(w, UDM_SETRANGE32, 0, 100);
    SendMessageA(w, UDM_SETPOS32, 0, 41);
    Click(w, 5);
    char text[16] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(w, UDM_GETBUDDY, 0, 0)), edit);
}

// A picker that records the mouse messages it gets.
class Picker : public CWOX_DateTimeCtrl {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Recorded before the base class acts on them, including clicks the drop button passes on.
        // The casts to short keep the sign, so a point left of or above the client area stays
        // negative instead of turning into about 65,000.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            mouse.push_back({message, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))});
        return CWOX_DateTimeCtrl::WindowProc(message, wParam, lParam);
    }
    struct Mouse {
        UINT message;
        CPoint at;
    };
    std::vector<Mouse> mouse;
};

// A listener that claims the new drop button by returning true. It keeps plain pointers for
// comparison and owns neither object.
struct TakesButton : CWOX_DateTimeCtrlListener {
    bool OnCreateDropButton(const CWOX_Sender&, CWOX_UniButton* b, const WOXUniButtonTemplate* t) override {
        button = b;
        seenTemplate = t;
        return true;
    }
    CWOX_UniButton* button = nullptr;
    const WOXUniButtonTemplate* seenTemplate = nullptr;
};

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    }
    void TearDown() override {
        // The child goes first, while its parent window still exists.
        picker.DestroyWindow();
        parent.DestroyWindow();
    }
    // Describes a picker of 200 by 24 pixels in the parent's client area; the numbers in the tests
    // below rest on that size. The caller adds the parts and their templates.
    WOXDateTimeCreate Record(uint32_t flags, DWORD style = 0) {
        WOXDateTimeCreate r;
        r.flags = flags;
        r.rect = RECT{10, 10, 210, 34};
        r.pParent = &parent;
        r.id = 50;
        r.style = WS_CHILD | WS_VISIBLE | style;
        return r;
    }
    Parent parent;
    Picker picker;
};

TEST_F(DateTimeTest, DropButtonCoversTheRightStripAndPassesClicksOn) {
    // Two settings work together: WOXDTP_PARTS turns the parts step on, and the parts field says
    // which parts to make.
    WOXDateTimeCreate r = Record(WOXDTP_CREATE | WOXDTP_PARTS);
    r.parts = WOXDTP_PART_DROPBUTTON;
    ASSERT_TRUE(picker.CreateFromDescription(r));
    CRect client;
    picker.GetClientRect(&client);
    ASSERT_EQ(client.Size(), CSize(200, 24));
    RECT button;
    picker.GetDropButtonRect(&button);
    // The strip is as wide as the system's vertical scroll bar, so expected positions are computed
    // from that metric and not written as numbers.
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(button.left, 200 - w);
    EXPECT_EQ(button.right, 200);
    EXPECT_EQ(button.top, 0);
    EXPECT_EQ(button.bottom, 24);
    ASSERT_NE(picker.GetDropButton().GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetParent(picker.GetDropButton().GetSafeHwnd()), picker.GetSafeHwnd());
    // Without this style the picker's own painting would run over the button, which is a child
    // window on top of it.
    EXPECT_TRUE(picker.GetStyle() & WS_CLIPCHILDREN);
    picker.GetDropButton().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    picker.GetDropButton().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    ASSERT_EQ(picker.mouse.size(), 2u);
    EXPECT_EQ(picker.mouse[0].message, UINT(WM_LBUTTONDOWN));
    // The button sits at (200 - w, 0) in the picker, so its local point (3, 4) arrives shifted by
    // that much: with a strip of 17 pixels, at (186, 4).
    EXPECT_EQ(picker.mouse[0].at, CPoint(200 - w + 3, 4));
    EXPECT_EQ(picker.mouse[1].message, UINT(WM_LBUTTONUP));
    EXPECT_EQ(picker.mouse[1].at, CPoint(200 - w + 3, 4));
    // The button follows the picker's enabling.
    picker.EnableWindow(FALSE);
    EXPECT_FALSE(picker.GetDropButton().IsWindowEnabled());
    picker.EnableWindow(TRUE);
    EXPECT_TRUE(picker.GetDropButton().IsWindowEnabled());
}

TEST_F(DateTimeTest, APickerMadeDisabledMakesItsButtonDisabledAndListenersMayTakeIt) {
    TakesButton listener;
    // Registered ahead of CreateParts, which is where the callback comes from. The mask of 0 does
    // not hold this callback back.
    picker.AddListenerWithMask(&listener, 0);
    // A window created with WS_DISABLED has had no later change of state to pass on, so the button
    // has to take the state over when it is made.
    ASSERT_TRUE(picker.CreateFromDescription(Record(WOXDTP_CREATE, WS_DISABLED)));
    WOXUniButtonTemplate t;
    ASSERT_TRUE(picker.CreateParts(WOXDTP_PART_DROPBUTTON, &t, nullptr));
    EXPECT_FALSE(picker.GetDropButton().IsWindowEnabled());
    EXPECT_EQ(listener.button, &picker.GetDropButton());
    EXPECT_EQ(listener.seenTemplate, &t);
    // The listener is a local while the picker belongs to the fixture and lives longer; left
    // registered, it would be a dangling pointer during TearDown.
    picker.RemoveListener(&listener);
}

TEST_F(DateTimeTest, UpDownPartStepsTheEditedField) {
    // DTS_UPDOWN makes the native picker create an up-down child of its own, which the spin part
    // then takes over.
    WOXDateTimeCreate r = Record(WOXDTP_CREATE | WOXDTP_PARTS, DTS_UPDOWN);
    r.parts = WOXDTP_PART_SPIN;
    WOXSpinButtonCreate spin;
    spin.flags = WOXSPIN_MOVEWINDOW;
    spin.rect = RECT{180, 0, 200, 24};
    // The template is passed by pointer and has to stay alive until the picker has been created.
    r.pSpinTemplate = &spin;
    ASSERT_TRUE(picker.CreateFromDescription(r));
    ASSERT_NE(picker.GetSpin().GetSafeHwnd(), nullptr);
    // The spin object is attached to the picker's existing first child; no second window is made.
    EXPECT_EQ(picker.GetSpin().GetSafeHwnd(), ::GetWindow(picker.GetSafeHwnd(), GW_CHILD));
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 2;
    // The test does not depend on which field is selected. From 28 February 2024 one step up gives
    // 29 February, 28 March or 28 February 2025, so a single field changes; a day such as the 31st
    // could be clamped by a month step and change two.
    st.wDay = 28;
    ASSERT_TRUE(picker.SetTime(&st));
    SYSTEMTIME before{};
    picker.GetTime(&before);
    picker.GetSpin().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3)); // the upper arrow
    picker.GetSpin().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    SYSTEMTIME after{};
    picker.GetTime(&after);
    const int changes = (after.wDay != before.wDay) + (after.wMonth != before.wMonth) + (after.wYear != before.wYear);
    EXPECT_EQ(changes, 1);
    bool told = false;
    for (UINT code : parent.codes)
        told = told || code == DTN_DATETIMECHANGE;
    EXPECT_TRUE(told);
    // A picker without an up-down child leaves the step without effect.
    CWOX_DateTimeCtrl plain;
    ASSERT_TRUE(plain.CreateFromDescription(Record(WOXDTP_CREATE)));
    // There is no up-down child to take over here, so the call reports failure.
    EXPECT_FALSE(plain.SubclassSpin(&spin));
    plain.DestroyWindow();
}

TEST_F(DateTimeTest, BorderInsetsFrameTheClientAreaOnce) {
    ASSERT_TRUE(picker.CreateFromDescription(Record(WOXDTP_CREATE)));
    // Set on purpose: custom insets replace the system edge, and the check below wants the style
    // gone.
    picker.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    CWOX_DIB skin;
    ASSERT_TRUE(skin.CreateBlank(40, 20, 24, 0));
    skin.Fill(RGB(10, 200, 30));
    tagsWOXGUIGenericOptions request;
    request.defaultMode = WOXDIB_IMG_STRETCH; // the skin is stretched over the client area
    ASSERT_TRUE(picker.SetBackground(&skin, request));
    EXPECT_FALSE(picker.SetBackground(nullptr, request));
    EXPECT_EQ(picker.GetBackground().GetWidth(), 40); // the old one stays
    picker.SetBorderInsets(RECT{2, 2, 2, 2});
    EXPECT_FALSE(picker.GetExStyle() & WS_EX_CLIENTEDGE);
    // The counter shows whether a frame recalculation was asked for. Setting equal insets again
    // must leave it alone, which spares a needless layout and repaint.
    const int recalculated = picker.GetFrameRecalculations();
    picker.SetBorderInsets(RECT{2, 2, 2, 2});
    EXPECT_EQ(picker.GetFrameRecalculations(), recalculated);
    CRect client, window;
    picker.GetClientRect(&client);
    picker.GetWindowRect(&window);
    // The insets come off both sides, 2 + 2 pixels in each direction, so a 200 by 24 window keeps
    // a client area of 196 by 20.
    EXPECT_EQ(client.Width(), window.Width() - 4);
    EXPECT_EQ(client.Height(), window.Height() - 4);
    // The skin paints the background.
    drawtest::Surface s(200, 24, RGB(0, 0, 0));
    // The erase message carries the device context in wParam, so the background can be painted
    // into a memory surface and read back.
    picker.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.dc()), 0);
    EXPECT_EQ(s.At(100, 10), RGB(10, 200, 30));
    // Zero insets: the client area is the whole window again.
    picker.SetBorderInsets(RECT{0, 0, 0, 0});
    picker.GetClientRect(&client);
    EXPECT_EQ(client.Width(), window.Width());
}

// The month's weeks as the calendar's hit test reports them: rows of seven day numbers from Monday,
// 0 for the cells of the neighbouring months, rows without a day of the month left out.
std::string WeeksByHitTest(HWND calendar) {
    // The layout is recovered from outside: each pixel of the calendar's minimum size is
    // hit-tested, the first hit of a day marks its cell, and the distinct cell positions become
    // the grid.
    RECT need{0, 0, 0, 0};
    SendMessageA(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    std::map<int, POINT> corner; // day -> first point hit (the cell's top-left)
    for (int y = 0; y < need.bottom; ++y)
        for (int x = 0; x < need.right; ++x) {
            MCHITTESTINFO info{};
            info.cbSize = sizeof info;
            info.pt = POINT{x, y};
            // Days of the neighbouring months come back with other hit codes and so stay out;
            // their cells end up as 0. The count check keeps the first hit, which in this scan
            // order is the top-left corner of the cell.
            if (SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) == MCHT_CALENDARDATE &&
                !corner.count(info.st.wDay))
                corner[info.st.wDay] = info.pt;
        }
    // Sorted sets turn the corners into rows from top to bottom and columns from left to right. A
    // month has at least 28 days and so touches all seven weekdays, which guarantees seven
    // columns.
    std::set<int> rows, cols;
    for (const auto& [day, p] : corner) {
        rows.insert(p.y);
        cols.insert(p.x);
    }
    std::ostringstream out;
    for (int row : rows) {
        out << '[';
        int c = 0;
        for (int col : cols) {
            int shown = 0;
            for (const auto& [day, p] : corner)
                if (p.y == row && p.x == col)
                    shown = day;
            // The separator follows Python's way of printing a list, since the result is compared
            // as text. February 2024 begins on a Thursday, so its first row reads [0, 0, 0, 1, 2,
            // 3, 4].
            out << (c++ ? ", " : "") << shown;
        }
        out << ']';
    }
    return out.str();
}

TEST(MonthCalendar, WeeksFromMondayEqualPythonsCalendar) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    // Edge cases of the calendar: 2000 is a leap year and 1900 is not, February 2021 fills exactly
    // four rows from a Monday on, and January 2023 begins on a Sunday and needs six.
    const int months[][2] = {{2024, 2}, {2026, 12}, {2021, 2}, {2023, 1}, {2000, 2}, {1900, 2}, {2030, 6}, {2015, 11}};
    HWND calendar = CreateWindowExA(0, MONTHCAL_CLASSA, "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(calendar, nullptr);
    std::string ours, script = "import calendar\nc = calendar.Calendar(0)\n";
    for (const auto& m : months) {
        SYSTEMTIME t{};
        t.wYear = WORD(m[0]);
        t.wMonth = WORD(m[1]);
        // The 15th exists in every month, so the date is valid whatever the month; selecting it
        // brings that month into view.
        t.wDay = 15;
        ASSERT_TRUE(SendMessageA(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&t)));
        ours += WeeksByHitTest(calendar) + "\n";
        // One print per month, with its weeks joined without a separator, matches the line built
        // for the control.
        script += "print(''.join(str(w) for w in c.monthdayscalendar(" + std::to_string(m[0]) + ", " +
                  std::to_string(m[1]) + ")))\n";
    }
    DestroyWindow(calendar);
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("weeks.py"), script);
    std::string theirs;
    ASSERT_EQ(testsupport::RunCommand(python + " '" + dir.file("weeks.py") + "'", &theirs), 0) << theirs;
    EXPECT_EQ(ours, theirs);
}

TEST_F(DateTimeTest, TheSkinnedButtonOpensTheCalendarWhoseClickedDayArrives) {
    WOXDateTimeCreate r = Record(WOXDTP_CREATE | WOXDTP_PARTS);
    r.parts = WOXDTP_PART_DROPBUTTON;
    ASSERT_TRUE(picker.CreateFromDescription(r));
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 12;
    st.wDay = 28;
    st.wHour = 21;
    st.wMinute = 5;
    ASSERT_TRUE(picker.SetTime(&st));
    // Counts one notification code in the parent's log, read afresh at each call, so clearing the
    // log restarts the count.
    auto count = [&](UINT code) {
        int n = 0;
        for (UINT c : parent.codes)
            n += c == code;
        return n;
    };
    auto press = [&] {
        picker.GetDropButton().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
        picker.GetDropButton().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    };
    press();
    EXPECT_EQ(count(DTN_DROPDOWN), 1);
    // The picker hands out the calendar window while it is dropped down and 0 otherwise, which the
    // checks further down use to tell that it has closed.
    HWND calendar = reinterpret_cast<HWND>(picker.SendMessage(DTM_GETMONTHCAL));
    ASSERT_NE(calendar, nullptr);
    SYSTEMTIME shown{};
    SendMessageA(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown.wDay, 28);
    // Click the cell of the 3rd: found by the calendar's own hit test.
    RECT need{};
    SendMessageA(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    // The -1 means not found yet; both loops stop as soon as it is replaced, and the assertion
    // after them catches a search without a hit.
    POINT third{-1, -1};
    for (int y = 0; y < need.bottom && third.x < 0; ++y)
        for (int x = 0; x < need.right && third.x < 0; ++x) {
            MCHITTESTINFO info{};
            info.cbSize = sizeof info;
            info.pt = POINT{x, y};
            // The day number alone would be ambiguous: behind December 2026 the grid can also show
            // 3 January. The hit code limits the search to the month itself, and the click goes
            // two pixels inside the cell, off its edge.
            if (SendMessageA(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)) == MCHT_CALENDARDATE &&
                info.st.wDay == 3)
                third = POINT{x + 2, y + 2};
        }
    ASSERT_GE(third.x, 0);
    parent.codes.clear();
    // Pressing the button is enough to choose a day: the change and the closing are both expected
    // without a WM_LBUTTONUP.
    SendMessageA(calendar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(third.x, third.y));
    EXPECT_EQ(count(DTN_DATETIMECHANGE), 1);
    EXPECT_EQ(count(DTN_CLOSEUP), 1);
    EXPECT_EQ(picker.SendMessage(DTM_GETMONTHCAL), 0);
    SYSTEMTIME now{};
    picker.GetTime(&now);
    EXPECT_EQ(now.wDay, 3);
    EXPECT_EQ(now.wMonth, 12);
    EXPECT_EQ(now.wHour, 21); // the time of day stays
    // Escape closes it again without a change.
    press();
    calendar = reinterpret_cast<HWND>(picker.SendMessage(DTM_GETMONTHCAL));
    ASSERT_NE(calendar, nullptr);
    parent.codes.clear();
    // Escape closes the calendar with DTN_CLOSEUP alone, so the date chosen before stays.
    SendMessageA(calendar, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(count(DTN_CLOSEUP), 1);
    EXPECT_EQ(count(DTN_DATETIMECHANGE), 0);
    EXPECT_EQ(picker.SendMessage(DTM_GETMONTHCAL), 0);
}

TEST(DateTimeCtrl, TheFactoryMakesItFromADescription) {
    // The registration has to come before the lookup by class name.
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_DateTimeCtrl", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    WOXControlDescription d;
    d.rcPlacement = {10, 20, 150, 44};
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 111;
    CWnd* made = ops.create();
    // Creation is split in two: create makes the C++ object, and setup gives it a window from the
    // description, parent and id in the context.
    ASSERT_TRUE(ops.setup(made, context));
    EXPECT_EQ(parent.GetDlgItem(111), made);
    char name[64] = {};
    ::GetClassNameA(made->GetSafeHwnd(), name, sizeof name);
    EXPECT_STREQ(name, DATETIMEPICK_CLASSA);
    // The window is destroyed before the object behind it; the object then goes back to the
    // factory that made it.
    made->DestroyWindow();
    ops.destroy(made);
    parent.DestroyWindow();
}

// Templates name the steps the factory adds to creating and placing the picker.
TEST(DateTimeCtrl, TheFactoryTakesTheTemplatesSteps) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_DateTimeCtrl", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    WOXUniButtonTemplate button;
    CWOX_DIB picture;
    ASSERT_TRUE(picture.CreateBlank(20, 10, 24, 0));
    picture.Fill(RGB(1, 2, 3));
    // The options select the steps and the flags the parts. Flags without WOXDTP_PARTS have no
    // effect, while a requested spin is still reported as 2 by GetParts although there is no
    // up-down child to attach to. The last row runs the steps together.
    const struct {
        DWORD options, flags;
        uint32_t parts;
        bool button, font;
        int backgroundWidth;
        RECT insets;
    } cases[] = {
        {0, WOXDTP_PART_DROPBUTTON, 0, false, false, 0, {0, 0, 0, 0}}, // flags without the parts step
        {WOXDTP_PARTS, WOXDTP_PART_DROPBUTTON, 1, true, false, 0, {0, 0, 0, 0}},
        {WOXDTP_PARTS, WOXDTP_PART_SPIN, 2, false, false, 0, {0, 0, 0, 0}}, // no native up-down: nothing
        {WOXDTP_FONT, 0, 0, false, true, 0, {0, 0, 0, 0}},
        {WOXDTP_BACKGROUND, 0, 0, false, false, 8, {0, 0, 0, 0}},
        {WOXDTP_INSETS, 0, 0, false, false, 0, {2, 3, 2, 3}},
        {WOXDTP_CREATE | WOXDTP_PARTS | WOXDTP_FONT | WOXDTP_BACKGROUND | WOXDTP_INSETS, WOXDTP_PART_DROPBUTTON, 1,
         true, true, 8, {2, 3, 2, 3}},
    };
    for (const auto& c : cases) {
        // The template is filled in completely for each case, so a step that ran without its
        // option would show up as a font, background or inset nobody asked for.
        WOXDateTimeTemplate t;
        t.dwOptions = c.options;
        t.dwFlags = c.flags;
        t.dropDownTemplate.pRecord = &button;
        t.dropDownTemplate.className = "CWOX_UniButton";
        t.font.lfHeight = 20;
        std::strcpy(t.font.lfFaceName, "Arial");
        t.pBackgroundDIB = &picture;
        // Just this 8 by 6 part of the 20 by 10 picture is taken, hence the expected width of 8.
        t.background.source = RECT{0, 0, 8, 6};
        t.rcNonClientEdge = RECT{2, 3, 2, 3};
        WOXControlDescription d;
        d.rcPlacement = {10, 20, 150, 44};
        WOXControlCreateContext context;
        context.pDescription = &d;
        context.pParent = &parent;
        context.nId = 111;
        // The context points at locals of this loop pass, which live until the picker has been
        // destroyed at its end.
        context.pTemplateRecord = &t;
        auto* made = static_cast<CWOX_DateTimeCtrl*>(ops.create());
        ASSERT_TRUE(ops.setup(made, context)) << c.options;
        EXPECT_EQ(made->GetParts(), c.parts) << c.options;
        EXPECT_EQ(made->GetDropButton().GetSafeHwnd() != nullptr, c.button) << c.options;
        // WM_GETFONT answers 0 as long as no font has been set, which tells a skipped font step
        // from one that ran.
        EXPECT_EQ(made->SendMessage(WM_GETFONT) != 0, c.font) << c.options;
        EXPECT_EQ(made->GetBackground().IsEmpty() ? 0 : made->GetBackground().GetWidth(), c.backgroundWidth)
            << c.options;
        const RECT insets = made->GetBorderInsets();
        EXPECT_EQ(insets.left, c.insets.left) << c.options;
        EXPECT_EQ(insets.top, c.insets.top) << c.options;
        CRect window, client;
        made->GetWindowRect(&window);
        made->GetClientRect(&client);
        // The insets have to reach the real window frame: left 2 and right 2 narrow the client
        // area by 4, top 3 and bottom 3 lower it by 6.
        EXPECT_EQ(window.Width() - client.Width(), c.insets.left + c.insets.right) << c.options;
        EXPECT_EQ(window.Height() - client.Height(), c.insets.top + c.insets.bottom) << c.options;
        made->DestroyWindow();
        ops.destroy(made);
    }
    parent.DestroyWindow();
}

// The picker answers its reflected control colour with no brush: the parent's colour shows.
TEST_F(DateTimeTest, TheParentsColourPaintsThePicker) {
    parent.editBrush = CreateSolidBrush(RGB(0, 200, 0));
    ASSERT_TRUE(picker.CreateFromDescription(Record(WOXDTP_CREATE)));
    win32::SurfacePtr image = win32::ComposeWindow(picker.GetSafeHwnd());
    ASSERT_TRUE(image);
    // The mask removes the top byte, which is not part of the colour. 200 is 0xC8 and sits in the
    // middle byte.
    EXPECT_EQ(image->pixel(150, 2) & 0xFFFFFFu, 0x00C800u); // BGRA: green only
    // The picker goes before the brush, so nothing can paint with a deleted handle; clearing
    // editBrush then keeps the parent from handing it out during TearDown.
    picker.DestroyWindow();
    DeleteObject(parent.editBrush);
    parent.editBrush = nullptr;
}

} // namespace
