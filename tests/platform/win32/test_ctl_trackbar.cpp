/*
 * Checks the Win32 trackbar's range handling, keyboard steps and thumb dragging. The fixture
 * replaces the parent's window procedure so that each WM_HSCROLL from a control is stored in
 * g_scrolls, together with the position the control reports at that very moment. Injected keys and
 * mouse input only reach the control once the message queue is pumped, so the tests pump before
 * they look at the results.
 */
#include "test_ctl_support.h"

namespace {

// pos is what the message carries in its high word, which a trackbar fills in for the thumb codes
// only; trackPos is asked for separately and so is usable with every code.
struct Scroll {
    int code;
    int pos;
    int trackPos; // the control's own position when told
};
std::vector<Scroll> g_scrolls;

class TrackBarTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_scrolls.clear();
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              // A non-zero lParam is the handle of the sending control; a window's
                              // own scroll bar sends zero. The cast to SHORT keeps the sign of a
                              // negative position.
                              if (m == WM_HSCROLL && l)
                                  g_scrolls.push_back({LOWORD(w), static_cast<SHORT>(HIWORD(w)),
                                                       static_cast<int>(SendMessageA(
                                                           reinterpret_cast<HWND>(l), TBM_GETPOS, 0, 0))});
                              return ctltest::ParentProc(h, m, w, l);
                          }));
    }
};

TEST_F(TrackBarTest, RangeAndPositionAreClamped) {
    HWND tb = Child(TRACKBAR_CLASSA, "", TBS_AUTOTICKS, 4, 200, 30);
    EXPECT_EQ(SendMessageA(tb, TBM_GETRANGEMAX, 0, 0), 100);
    SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(10, 50));
    SendMessageA(tb, TBM_SETPOS, TRUE, 70);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 50);
    SendMessageA(tb, TBM_SETPOS, TRUE, -5);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10);
    // Raising the minimum above the current position of 10 drags the position up to 20.
    SendMessageA(tb, TBM_SETRANGEMIN, TRUE, 20);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 20);
    SendMessageA(tb, TBM_SETTICFREQ, 10, 0);
    EXPECT_EQ(SendMessageA(tb, TBM_GETNUMTICS, 0, 0), 4); // 20, 30, 40, 50
    EXPECT_FALSE(SendMessageA(tb, TBM_SETTIC, 0, 60));
    EXPECT_TRUE(SendMessageA(tb, TBM_SETTIC, 0, 35));
    EXPECT_EQ(SendMessageA(tb, TBM_GETTIC, 0, 0), 35);
    EXPECT_TRUE(g_scrolls.empty()); // programmatic changes are not told
}

TEST_F(TrackBarTest, KeysMoveThenNotify) {
    HWND tb = Child(TRACKBAR_CLASSA, "", 0, 5, 200, 30);
    SendMessageA(tb, TBM_SETPAGESIZE, 0, 25);
    SetFocus(tb);
    for (UINT vk : {VK_RIGHT, VK_NEXT, VK_END, VK_LEFT, VK_HOME}) {
        win32::InjectKey(vk, true);
        win32::InjectKey(vk, false);
    }
    win32::PumpPendingMessages();
    std::vector<std::pair<int, int>> got;
    // Comparing trackPos proves that the control moves before it notifies. With a page of 25 the
    // positions run 0, 1, 26, 100, 99, 0, and each key release adds a TB_ENDTRACK at the same
    // position.
    for (const Scroll& s : g_scrolls)
        got.push_back({s.code, s.trackPos});
    std::vector<std::pair<int, int>> want{
        {TB_LINEDOWN, 1},   {TB_ENDTRACK, 1}, {TB_PAGEDOWN, 26}, {TB_ENDTRACK, 26}, {TB_BOTTOM, 100},
        {TB_ENDTRACK, 100}, {TB_LINEUP, 99},  {TB_ENDTRACK, 99}, {TB_TOP, 0},       {TB_ENDTRACK, 0}};
    EXPECT_EQ(got, want);
}

TEST_F(TrackBarTest, DraggingTheThumbTracksAndEndsWithThePosition) {
    HWND tb = Child(TRACKBAR_CLASSA, "", 0, 6, 200, 30);
    RECT th, ch;
    SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
    // The drag starts at the thumb's centre and ends 20 pixels beyond the channel, so the position
    // has to be clamped to the maximum.
    POINT a{(th.left + th.right) / 2, (th.top + th.bottom) / 2}, b{ch.right + 20, a.y};
    ClientToScreen(tb, &a);
    ClientToScreen(tb, &b);
    win32::InjectMouseMove(a.x, a.y);
    win32::InjectMouseButton(win32::MouseButton::Left, true, a.x, a.y);
    win32::PumpPendingMessages(); // input is routed when injected: the capture must be there first
    win32::InjectMouseMove(b.x, b.y);
    win32::InjectMouseButton(win32::MouseButton::Left, false, b.x, b.y);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 100);
    // The number of tracking messages is not fixed, so the sequence is checked from its end; this
    // assertion keeps the index arithmetic from wrapping below zero.
    ASSERT_GE(g_scrolls.size(), 3u);
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 3].code, TB_THUMBTRACK);
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 2].code, TB_THUMBPOSITION);
    EXPECT_EQ(g_scrolls[g_scrolls.size() - 2].pos, 100);
    EXPECT_EQ(g_scrolls.back().code, TB_ENDTRACK);
    // A click in the channel beside the thumb pages toward it.
    g_scrolls.clear();
    // The thumb now stands at the right end, so a click 2 pixels into the channel lies to its
    // left. One default page of 20 takes the position from 100 to 80.
    win32::InjectClick(tb, ch.left + 2, (ch.top + ch.bottom) / 2);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 80);
    ASSERT_FALSE(g_scrolls.empty());
    EXPECT_EQ(g_scrolls.front().code, TB_PAGEUP);
}

} // namespace
