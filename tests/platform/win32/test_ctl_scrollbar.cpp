/*
 * Drives the scroll bar control with messages and injected mouse input, then checks three things:
 * the position it keeps, the WM_VSCROLL messages it sends and the pixels it paints. The fixture
 * replaces the parent's window procedure with one that records each scroll message in a shared
 * list and never moves the bar in reply, so the position changes only when a test sets it. The
 * first paint test builds the expected picture with GDI on a canvas of its own. The second
 * compares a bar that has painted before with a newly created one. Input takes effect only once
 * the pending messages are pumped, and pixels are read after UpdateWindow has forced the paint.
 */
#include "test_ctl_support.h"
#include "test_gdi_support.h"

namespace {

// Request code and position of each recorded message. It lives outside the fixture because the
// window procedure is a plain function without access to the test object, so SetUp has to empty it
// for each test.
std::vector<std::pair<int, int>> g_events;

class ScrollBarTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_events.clear();
        // The unary plus turns the lambda into a function pointer, which works only while it
        // captures nothing. Whatever it does not record, and the recorded messages too, still go
        // on to ParentProc.
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              // A scroll bar control passes its own handle in lParam, while a
                              // window's built-in scroll bar passes zero. The position is cast to
                              // SHORT so that a negative one would keep its sign.
                              if (m == WM_VSCROLL && l)
                                  g_events.push_back({LOWORD(w), static_cast<SHORT>(HIWORD(w))});
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        bar = Child(WC_SCROLLBARA, "", SBS_VERT, 8, 16, 200);
        // Range 0 to 99 with a page of 10: the last position that still shows a full page is 99 -
        // 10 + 1 = 90.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
        SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    }
    HWND bar = nullptr;
};

TEST_F(ScrollBarTest, PositionIsClampedByRangeAndPage) {
    // The answer is the position before the call, which is 0 here, not the clamped new one.
    EXPECT_EQ(SendMessageA(bar, SBM_SETPOS, 200, TRUE), 0);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 90); // max - page + 1
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)));
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_EQ(si.nPos, 90);
    si.cbSize = 3; // a wrong size changes nothing
    EXPECT_FALSE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si)));
    // The ends are swapped into 10 to 50 and the page of 10 stays, so the old position 90 is
    // pulled down to 50 - 10 + 1 = 41.
    SendMessageA(bar, SBM_SETRANGE, 50, 10); // reversed range
    int lo = 0, hi = 0;
    SendMessageA(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 50);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 41);
}

TEST_F(ScrollBarTest, ClicksAndDragsAreReportedNotApplied) {
    // On the 16 by 200 bar the down arrow covers y 184 to 200, and at position 0 the thumb covers
    // y 16 to 32, so y 150 falls in the channel below it.
    win32::InjectClick(bar, 8, 195); // the down arrow
    win32::PumpPendingMessages();
    win32::InjectClick(bar, 8, 150); // the channel below the thumb
    win32::PumpPendingMessages();
    EXPECT_EQ(g_events, (std::vector<std::pair<int, int>>{
                            {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // Nobody answered the requests with a new position, so the bar is still at 0. The drag below
    // relies on this: its start at y 20 must hit the thumb at 16 to 32.
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 0);
    g_events.clear();
    // The drag ends at y 400, far below the 200 pixel bar, so the thumb stops at the end of its
    // run and reports 90, the largest position.
    POINT a{8, 20}, b{8, 400};
    ClientToScreen(bar, &a);
    ClientToScreen(bar, &b);
    // These injections take screen coordinates, unlike InjectClick, which takes a window and a
    // point in it. That is why both points are converted first.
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

// The bar as GDI draws it: the channel brush over the whole bar, then each piece in button face
// with a raised (pressed: sunken) edge.
TEST_F(ScrollBarTest, PaintShowsTheChannelBetweenTheArrowsAndTheThumb) {
    HWND across = Child(WC_SCROLLBARA, "", SBS_HORZ, 9, 150, 12);
    HWND tiny = Child(WC_SCROLLBARA, "", SBS_HORZ, 10, 20, 12);
    // One bar state with the place expected for its thumb, measured along the bar from its start.
    // With pressBack the first arrow is held down while the bar is painted and read.
    struct Case {
        HWND* bar;
        int max;
        UINT page;
        int pos;
        bool pressBack;
        int thumbStart, thumbSize;
    };
    // Thumb arithmetic for the tall bar: 200 less two arrows of 16 leaves 168. A page of 10 in 100
    // values gives 168 * 10 / 100 = 16, and position 45 of 90 gives 16 + (168 - 16) * 45 / 90 =
    // 92. Without a page the thumb is 16 long and position 50 of 99 also lands on 92; a page of
    // 100 fills the whole 168. The 150 pixel bar has arrows of 12 and a thumb at 12 + 114 * 30 /
    // 90 = 50.
    const Case cases[] = {
        {&bar, 99, 10, 0, false, 16, 16},     {&bar, 99, 10, 45, false, 92, 16},
        {&bar, 99, 10, 90, false, 168, 16},   {&bar, 99, 0, 50, false, 92, 16},
        {&bar, 99, 100, 0, false, 16, 168},   {&bar, 99, 10, 45, true, 92, 16},
        {&across, 99, 10, 30, false, 50, 12}, {&tiny, 99, 10, 30, false, 10, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << k.pos << " page " << k.page);
        HWND h = *k.bar;
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, k.max, k.page, k.pos, 0};
        SendMessageA(h, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
        RECT rc;
        GetClientRect(h, &rc);
        const bool vertical = h == bar;
        // The button stays down until the pixels have been compared. The press also asks for a
        // line up, but the parent does not apply it, so the thumb is still expected at 92.
        if (k.pressBack) {
            POINT a{4, 4};
            ClientToScreen(h, &a);
            win32::InjectMouseMove(a.x, a.y);
            win32::InjectMouseButton(win32::MouseButton::Left, true, a.x, a.y);
            win32::PumpPendingMessages();
        }
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h);
        gditest::Canvas want(rc.right, rc.bottom, RGB(7, 7, 7));
        FillRect(want.dc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
        // An arrow is as long as the bar is thick, but at most half the bar's length. The 20 by 12
        // bar therefore has two arrows of 10 that meet in the middle, with no room for a thumb.
        const int length = vertical ? rc.bottom : rc.right,
                  arrow = std::min<int>(vertical ? rc.right : rc.bottom, length / 2);
        auto piece = [&](int from, int to) {
            return vertical ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom};
        };
        const RECT pieces[] = {piece(0, arrow), piece(length - arrow, length),
                               piece(k.thumbStart, k.thumbStart + k.thumbSize)};
        for (const RECT& p : pieces) {
            RECT r = p;
            FillRect(want.dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            // The loop variable is a reference, so comparing addresses singles out the first
            // arrow, the one held down.
            DrawEdge(want.dc, &r, k.pressBack && &p == &pieces[0] ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        // Inside their edges the arrow buttons hold their arrows, drawn in the button text's colour.
        HDC dc = GetDC(h);
        int glyph[2] = {0, 0};
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) {
                // The arrow glyphs are not part of the expected picture. Inside an arrow button,
                // two pixels in from its edge, pixels in the text colour are merely counted; every
                // other pixel must match exactly.
                int inArrow = -1;
                for (int a = 0; a < 2; ++a) {
                    RECT in = pieces[a];
                    InflateRect(&in, -2, -2);
                    if (PtInRect(&in, POINT{x, y}))
                        inArrow = a;
                }
                if (inArrow >= 0) {
                    glyph[inArrow] += GetPixel(dc, x, y) == GetSysColor(COLOR_BTNTEXT);
                    continue;
                }
                ASSERT_EQ(GetPixel(dc, x, y), GetPixel(want.dc, x, y)) << x << "," << y;
            }
        EXPECT_GE(glyph[0], 3);
        EXPECT_GE(glyph[1], 3);
        ReleaseDC(h, dc);
        if (k.pressBack) {
            POINT a{4, 4};
            ClientToScreen(h, &a);
            win32::InjectMouseButton(win32::MouseButton::Left, false, a.x, a.y);
            win32::PumpPendingMessages();
        }
    }
}


// A bar keeps what it painted and copies it while nothing it is drawn from has changed: after
// each change (position, page, pressed arrow, enabled state, size, the parent's channel brush, a
// system colour) a bar that painted before shows what a new bar in the same state shows.
TEST_F(ScrollBarTest, APaintAfterAChangeShowsWhatANewBarShows) {
    // Static, so that the lambda can read it without a capture. While it is null the parent
    // answers with the default channel brush. This procedure replaces the one from SetUp, so
    // scroll messages are not recorded in this test.
    static HBRUSH channel = nullptr;
    SetWindowLongPtrA(parent, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                          if (m == WM_CTLCOLORSCROLLBAR && channel)
                              return reinterpret_cast<LRESULT>(channel);
                          return ctltest::ParentProc(h, m, w, l);
                      }));
    HBRUSH red = CreateSolidBrush(RGB(200, 20, 20)), hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 90, 0));
    struct State {
        int pos = 0;
        UINT page = 10;
        bool enabled = true;
        int height = 200;
        HBRUSH brush = nullptr;
        COLORREF face = 0; // COLOR_BTNFACE when not 0
    };
    // Brings a bar into a given state and paints it before returning. The scroll information is
    // set without a redraw, because the invalidation after it repaints the whole bar anyway.
    auto apply = [&](HWND h, const State& k) {
        SetWindowPos(h, nullptr, 0, 0, 16, k.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, k.page, k.pos, 0};
        SendMessageA(h, SBM_SETSCROLLINFO, FALSE, reinterpret_cast<LPARAM>(&si));
        EnableWindow(h, k.enabled);
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h);
    };
    auto pixels = [](HWND h) {
        RECT rc;
        GetClientRect(h, &rc);
        HDC dc = GetDC(h);
        std::vector<COLORREF> out;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                out.push_back(GetPixel(dc, x, y));
        ReleaseDC(h, dc);
        return out;
    };
    const int faceIndex = COLOR_BTNFACE;
    const COLORREF face = GetSysColor(faceIndex);
    // The last state differs from the one before it only in the button face colour, which goes
    // back to normal, so a picture kept from the green round must not be shown again.
    const State states[] = {
        {},
        {.pos = 45},
        {.pos = 45, .page = 50},
        {.pos = 45, .page = 50, .enabled = false},
        {.pos = 45, .page = 50, .height = 120},
        {.pos = 45, .page = 50, .height = 120, .brush = red},
        {.pos = 45, .page = 50, .height = 120, .brush = hatch},
        {.pos = 45, .page = 50, .height = 120, .brush = red, .face = RGB(90, 200, 90)},
        {.pos = 45, .page = 50, .height = 120, .brush = red},
    };
    std::vector<COLORREF> previous;
    for (const State& k : states) {
        SCOPED_TRACE(testing::Message() << "pos " << k.pos << " page " << k.page << " height " << k.height
                                        << (k.enabled ? "" : " disabled") << (k.brush ? " brush" : ""));
        channel = k.brush;
        const COLORREF now = k.face ? k.face : face;
        // Set in every round, also to put the usual face colour back after a round that changed
        // it.
        SetSysColors(1, &faceIndex, &now);
        apply(bar, k);
        // Read before the new bar exists, since Child places both at the same point of the parent.
        const std::vector<COLORREF> painted = pixels(bar);
        HWND fresh = Child(WC_SCROLLBARA, "", SBS_VERT, 11, 16, k.height);
        apply(fresh, k);
        EXPECT_TRUE(painted == pixels(fresh));
        // In the first round the previous picture is empty, so this check says something only from
        // the second state on.
        EXPECT_NE(painted, previous); // each change shows
        previous = painted;
        DestroyWindow(fresh);
    }
    // A press on the up arrow sinks it at once, and rising again restores the bar.
    POINT a{4, 4};
    ClientToScreen(bar, &a);
    win32::InjectMouseMove(a.x, a.y);
    win32::InjectMouseButton(win32::MouseButton::Left, true, a.x, a.y);
    win32::PumpPendingMessages();
    UpdateWindow(bar);
    EXPECT_NE(pixels(bar), previous);
    win32::InjectMouseButton(win32::MouseButton::Left, false, a.x, a.y);
    win32::PumpPendingMessages();
    UpdateWindow(bar);
    EXPECT_TRUE(pixels(bar) == previous);
    // System colours outlive the test window, so the old one is put back for the tests that
    // follow.
    SetSysColors(1, &faceIndex, &face);
    // The parent lives until TearDown and would otherwise go on handing out a deleted brush.
    channel = nullptr;
    DeleteObject(red);
    DeleteObject(hatch);
}

} // namespace
