// Window scroll bars: range, page and position, showing and hiding with the range, the frame
// they take, and the mouse on them.
#include "test_user_support.h"

using namespace usertest;

namespace {

using UserScroll = UserTest;

// The bar belongs to the frame, so its presence is read in two ways: from the WS_VSCROLL bit and
// from the client width, which loses SM_CXVSCROLL pixels while the bar is shown.
TEST_F(UserScroll, RangeDecidesWhetherTheBarIsShown) {
    HWND h = MakeTop(0, 0, 200, 200);
    RECT before;
    GetClientRect(h, &before);
    // nMax is inclusive: 0 to 999 is 1000 units, so with a page of 100 the last position is 999 -
    // 100 + 1 = 900, which is where the request for 5000 ends.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 999, 100, 0, 0};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 0);
    EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & WS_VSCROLL);
    RECT after;
    GetClientRect(h, &after);
    EXPECT_EQ(before.right - after.right, GetSystemMetrics(SM_CXVSCROLL));

    // Positions stop where the last page begins.
    EXPECT_EQ(SetScrollPos(h, SB_VERT, 5000, TRUE), 0);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 900);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 999);
    EXPECT_EQ(si.nPage, 100u);
    int mn = -1, mx = -1;
    ASSERT_TRUE(GetScrollRange(h, SB_VERT, &mn, &mx));
    EXPECT_EQ(mx, 999);

    // Nothing to scroll: the bar goes, unless it is to stay disabled.
    si = {sizeof si, SIF_RANGE | SIF_PAGE, 0, 50, 100, 0, 0};
    // A page of 100 covers all 51 units of 0 to 50, which leaves 0 as the sole position.
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongPtrA(h, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(h, &after);
    EXPECT_EQ(after.right, before.right);
    // The page still covers the range here; the flag alone keeps the horizontal bar.
    si.fMask |= SIF_DISABLENOSCROLL;
    ShowScrollBar(h, SB_HORZ, TRUE);
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
    EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & WS_HSCROLL);
    si.cbSize = 1;
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(MakeTop(), SB_VERT, &si));
}

TEST_F(UserScroll, ClicksOnTheBarSendScrollMessages) {
    HWND h = MakeTop(0, 0, 200, 200);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    UpdateWindow(h);
    // The window is a frameless popup at 0, 0, so screen and window coordinates agree and 200 -
    // bar / 2 is the middle of the bar's width.
    int bar = GetSystemMetrics(SM_CXVSCROLL);
    auto codes = [&] {
        std::vector<WORD> out;
        for (const Received& r : Rec().log)
            if (r.hwnd == h && r.msg == WM_VSCROLL)
                out.push_back(LOWORD(r.wParam));
        return out;
    };
    Rec().log.clear();
    // The down arrow, then the trough below the thumb.
    win32::InjectMouseMove(200 - bar / 2, 195);
    win32::InjectMouseButton(win32::MouseButton::Left, true, 200 - bar / 2, 195);
    win32::InjectMouseButton(win32::MouseButton::Left, false, 200 - bar / 2, 195);
    win32::InjectMouseMove(200 - bar / 2, 150);
    win32::InjectMouseButton(win32::MouseButton::Left, true, 200 - bar / 2, 150);
    win32::InjectMouseButton(win32::MouseButton::Left, false, 200 - bar / 2, 150);
    Pump();
    EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
    // Dragging the thumb reports its track position.
    Rec().log.clear();
    // Nothing answers the scroll codes with SetScrollPos, so the position is still 0 and the thumb
    // sits directly below the upper arrow.
    int thumbY = bar + 3;
    win32::InjectMouseMove(200 - bar / 2, thumbY);
    win32::InjectMouseButton(win32::MouseButton::Left, true, 200 - bar / 2, thumbY);
    win32::InjectMouseMove(200 - bar / 2, 200 - bar - 5);
    win32::InjectMouseButton(win32::MouseButton::Left, false, 200 - bar / 2, 200 - bar - 5);
    Pump();
    auto c = codes();
    // The shortest drag is SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL. The check also keeps
    // c.size() - 2 from wrapping.
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c.front(), SB_THUMBTRACK);
    EXPECT_EQ(c[c.size() - 2], SB_THUMBPOSITION);
    // Points into the log, so it must be read before another message is recorded.
    const Received* last = nullptr;
    for (const Received& r : Rec().log)
        if (r.hwnd == h && r.msg == WM_VSCROLL && LOWORD(r.wParam) == SB_THUMBPOSITION)
            last = &r;
    ASSERT_TRUE(last);
    // The last position is 99 - 10 + 1 = 90; a drag almost to the lower arrow has to reach at
    // least 80.
    EXPECT_GE(HIWORD(last->wParam), 80);
}

} // namespace
