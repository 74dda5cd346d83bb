#include "test_ctl_support.h"

namespace {

std::vector<std::pair<int, int>> g_events;

class ScrollBarTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_events.clear();
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_VSCROLL && l)
                                  g_events.push_back({LOWORD(w), static_cast<SHORT>(HIWORD(w))});
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        bar = Child(WC_SCROLLBARA, "", SBS_VERT, 8, 16, 200);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
        SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
    HWND bar = nullptr;
};

TEST_F(ScrollBarTest, PositionIsClampedByRangeAndPage) {
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 200, TRUE), 0);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 90); // max - page + 1
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)));
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_EQ(si.nPos, 90);
    si.cbSize = 3; // a wrong size changes nothing
    EXPECT_FALSE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)));
    SendMessageA(bar, SBM_SETRANGE, 50, 10); // reversed range
    int lo = 0, hi = 0;
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 50);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 41);
}

TEST_F(ScrollBarTest, ClicksAndDragsAreReportedNotApplied) {
    win32::InjectClick(bar, 8, 195); // the down arrow
    win32::PumpPendingMessages();
    win32::InjectClick(bar, 8, 150); // the channel below the thumb
    win32::PumpPendingMessages();
    EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{
                            {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 0);
    g_events.clear();
    POINT a{8, 20}, b{8, 400};
    ClientToScreen(bar, &a);
    ClientToScreen(bar, &b);
    win32::InjectMouseMove(a.x, a.y);
    win32::InjectMouseButton(win32::MouseButton::Left, true, a.x, a.y);
    win32::PumpPendingMessages();
    win32::InjectMouseMove(b.x, b.y);
    win32::InjectMouseButton(win32::MouseButton::Left, false, b.x, b.y);
    win32::PumpPendingMessages();
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0], (std::pair<int, int>{SB_THUMBTRACK, 90}));
    EXPECT_EQ(g_events[1], (std::pair<int, int>{SB_THUMBPOSITION, 90}));
    EXPECT_EQ(g_events[2].first, SB_ENDSCROLL);
}

} // namespace
