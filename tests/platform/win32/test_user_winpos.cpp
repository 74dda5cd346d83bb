// Window positions: rectangles and coordinate mapping, SetWindowPos and its messages, states,
// placements, deferred moves, hit testing by point, and the rectangle helpers.
#include "test_user_support.h"

#include "win32/commctrl.h"

#include <thread>

using namespace usertest;

namespace {

using UserWinPos = UserTest;

// Each case grows a known client rectangle and measures how far every side moved. The menu adds 42
// - 23 = 19 to the top, and the tool window style makes the caption 22 - 18 = 4 lower.
TEST_F(UserWinPos, FrameSizesFollowTheStyles) {
    struct Case {
        DWORD style, exStyle;
        BOOL menu;
        RECT insets; // left, top, right, bottom added around the client area
    } cases[] = {
        {WS_POPUP, 0, FALSE, {0, 0, 0, 0}},
        {WS_POPUP | WS_BORDER, 0, FALSE, {1, 1, 1, 1}},
        {WS_OVERLAPPEDWINDOW, 0, FALSE, {4, 23, 4, 4}},
        {WS_OVERLAPPEDWINDOW, 0, TRUE, {4, 42, 4, 4}},
        {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, FALSE, {3, 22, 3, 3}},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, FALSE, {3, 18, 3, 3}},
        {WS_CHILD, WS_EX_CLIENTEDGE, FALSE, {2, 2, 2, 2}},
        {WS_CHILD | WS_BORDER, WS_EX_STATICEDGE, FALSE, {2, 2, 2, 2}},
        {WS_POPUP, WS_EX_DLGMODALFRAME, FALSE, {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        // The coordinates are not 0 and the two sides differ, so mixed-up edges would show in the
        // differences.
        RECT r = {100, 100, 200, 150};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
        EXPECT_EQ(100 - r.left, c.insets.left) << std::hex << c.style;
        EXPECT_EQ(100 - r.top, c.insets.top) << std::hex << c.style;
        EXPECT_EQ(r.right - 200, c.insets.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom - 150, c.insets.bottom) << std::hex << c.style;
    }
    // A created window's client area agrees with AdjustWindowRectEx, scroll bars aside.
    HWND h = MakeTop(50, 60, 300, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    RECT rc, wr;
    GetClientRect(h, &rc);
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.right - wr.left, 300);
    // 8 is the left and right frame of 4 each. AdjustWindowRectEx does not account for the scroll
    // bar, so its width is taken off separately.
    EXPECT_EQ(rc.right, 300 - 8 - GetSystemMetrics(SM_CXVSCROLL));
    // 23 for the frame and caption at the top and 4 at the bottom.
    EXPECT_EQ(rc.bottom, 200 - 27);
}

TEST_F(UserWinPos, CoordinatesMapThroughTheTree) {
    HWND top = MakeTop(100, 50, 400, 300, WS_POPUP | WS_BORDER | WS_VISIBLE);
    HWND child = MakeChild(top, 10, 20, 100, 80, 1, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    RECT wr;
    GetWindowRect(child, &wr);
    // The parent's position, its border of 1, then the child's place in the parent's client area.
    // The child's own edge counts for its client area, which begins 2 further in.
    EXPECT_EQ(wr.left, 100 + 1 + 10);
    EXPECT_EQ(wr.top, 50 + 1 + 20);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 100 + 1 + 10 + 2);
    EXPECT_EQ(p.y, 50 + 1 + 20 + 2);
    ScreenToClient(top, &p);
    // 113 on the screen less the parent's client origin of 101; vertically 73 - 51 = 22.
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 22);
    POINT pts[2] = {{0, 0}, {5, 5}};
    int r = MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ(pts[1].x, 17);
    EXPECT_EQ(pts[1].y, 27);
    // The low word holds the horizontal shift that was added to each point. It is signed, so the
    // cast is needed where a shift can be negative.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(r)), 12);
    // A null target means the screen. The count of 1 converts just pts[0], which the call before
    // had moved to 12, 22.
    MapWindowPoints(top, nullptr, pts, 1);
    EXPECT_EQ(pts[0].x, 100 + 1 + 12);
}

TEST_F(UserWinPos, SetWindowPosReportsOnlyWhatChanged) {
    HWND h = MakeTop(10, 10, 100, 100);
    Rec().log.clear();
    // With SWP_NOSIZE the two zeros are ignored, so no WM_SIZE may follow.
    SetWindowPos(h, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Rec().Of(h, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
    // WM_MOVE carries the client area's origin, which equals the window's here because the popup
    // has no frame.
    EXPECT_EQ(Rec().Last(h, WM_MOVE)->lParam, MAKELPARAM(30, 40));

    // WM_WINDOWPOSCHANGING may change the request.
    Rec().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (m == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(l)->cx = 77;
        // Returning false lets the default procedure run on the changed structure as well.
        return false;
    };
    Rec().log.clear();
    MoveWindow(h, 30, 40, 150, 60, TRUE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 77);
    EXPECT_EQ(r.bottom - r.top, 60);
    EXPECT_EQ(Rec().Last(h, WM_SIZE)->lParam, MAKELPARAM(77, 60));
    // The move asked for 30, 40, where the window already is, so only the size counts as changed.
    EXPECT_EQ(Rec().Count(h, WM_MOVE), 0);

    // Resizable windows keep the minimum tracking size.
    HWND sizable = MakeTop(0, 0, 200, 200, WS_POPUP | WS_THICKFRAME);
    // The request for 5 is raised to the least tracking width, a limit that comes with the sizing
    // frame.
    MoveWindow(sizable, 0, 0, 5, 5, FALSE);
    GetWindowRect(sizable, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
}

TEST_F(UserWinPos, MaximiseMinimiseRestoreAndPlacement) {
    HWND h = MakeTop(40, 30, 320, 240, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(h, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_EQ(Rec().Last(h, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    RECT rc;
    GetClientRect(h, &rc);
    // The client area alone is as wide as the screen, so the side frames lie beyond its edges.
    EXPECT_EQ(rc.right, win32::ScreenWidth());
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // The normal rectangle is kept while the window is maximised: 40 + 320 = 360 for the right
    // edge.
    EXPECT_EQ(wp.rcNormalPosition.left, 40);
    EXPECT_EQ(wp.rcNormalPosition.right, 360);

    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(h));
    EXPECT_FALSE(IsZoomed(h));
    EXPECT_EQ(Rec().Last(h, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    ShowWindow(h, SW_RESTORE);
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.bottom, 270);
    EXPECT_FALSE(IsIconic(h));

    // The structure filled above is used again with a new rectangle. Right and bottom are edges
    // and not sizes, so this is a window of 100 by 100.
    wp.rcNormalPosition = {5, 6, 105, 106};
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(h, &wp));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 106);
    wp.length = 3;
    EXPECT_FALSE(SetWindowPlacement(h, &wp));

    // ShowWindow answers the previous visibility.
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(ShowWindow(h, SW_HIDE));
    // FALSE is again the state before the call; the window is visible afterwards.
    EXPECT_FALSE(ShowWindow(h, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(UserWinPos, HidingOrShowingAParentHidesItsChildren) {
    HWND top = MakeTop(0, 0, 100, 100, WS_POPUP);
    HWND child = MakeChild(top, 0, 0, 10, 10);
    // Visibility is worked out through the parents at the time of asking, so showing the parent is
    // enough and the child's style is never touched.
    EXPECT_FALSE(IsWindowVisible(child)); // its own bit is set, the parent's is not
    EXPECT_TRUE(GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE);
    ShowWindow(top, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(UserWinPos, WindowFromPointSkipsHiddenAndStopsAtDisabled) {
    HWND top = MakeTop(100, 100, 200, 200);
    HWND visible = MakeChild(top, 0, 0, 50, 50, 1);
    HWND hidden = MakeChild(top, 60, 0, 50, 50, 2, WS_CHILD);
    HWND disabled = MakeChild(top, 120, 0, 50, 50, 3, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    // WindowFromPoint takes screen coordinates, so 110, 110 is 10, 10 in the parent. The three
    // children start at 0, 60 and 120 across and leave gaps of 10 between them.
    EXPECT_EQ(WindowFromPoint(POINT{110, 110}), visible);
    EXPECT_EQ(WindowFromPoint(POINT{170, 110}), top);
    EXPECT_EQ(WindowFromPoint(POINT{230, 110}), top);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), nullptr);
    // This search takes the parent's client coordinates and, without flags, finds hidden and
    // disabled children too.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{70, 10}), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{70, 10}, CWP_SKIPINVISIBLE), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{130, 10}, CWP_SKIPDISABLED), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{130, 10}), disabled);
    // Outside the parent the answer is null, while a point inside it that hits no child gives the
    // parent.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 10}), nullptr);

    // A window region cuts the window out of hit testing.
    HRGN rgn = CreateRectRgn(0, 0, 20, 20);
    // After success the system owns the region, so the test must not delete it. It is relative to
    // the window: 10, 10 lies inside the 20 by 20 area, 30, 30 does not, although the window
    // itself reaches to 50.
    ASSERT_TRUE(SetWindowRgn(visible, rgn, FALSE));
    EXPECT_EQ(WindowFromPoint(POINT{110, 110}), visible);
    EXPECT_EQ(WindowFromPoint(POINT{130, 130}), top);
}

TEST_F(UserWinPos, DeferredMovesApplyTogether) {
    HWND top = MakeTop(0, 0, 300, 300);
    HWND a = MakeChild(top, 0, 0, 10, 10, 1);
    HWND b = MakeChild(top, 0, 0, 10, 10, 2);
    // The count is a starting size and not a limit, as three moves are queued. Each call may
    // answer a new handle, which is why d is assigned every time.
    HDWP d = BeginDeferWindowPos(2);
    d = DeferWindowPos(d, a, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
    d = DeferWindowPos(d, b, nullptr, 50, 50, 30, 30, SWP_NOZORDER);
    d = DeferWindowPos(d, a, nullptr, 6, 6, 20, 20, SWP_NOZORDER); // the later move wins
    RECT r;
    // Nothing moves until EndDeferWindowPos.
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 0);
    ASSERT_TRUE(EndDeferWindowPos(d));
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 6);
    GetWindowRect(b, &r);
    EXPECT_EQ(r.right - r.left, 30);
    // The first End used the handle up.
    EXPECT_FALSE(EndDeferWindowPos(d));
    EXPECT_EQ(DeferWindowPos(BeginDeferWindowPos(1), reinterpret_cast<HWND>(0x12340), nullptr, 0, 0, 1, 1, 0),
              nullptr);
}

TEST_F(UserWinPos, RectangleHelpers) {
    RECT r, a = {0, 0, 10, 10}, b = {5, 5, 20, 20}, inverted = {10, 10, 0, 0}, empty = {3, 3, 3, 3};
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    // The array gives a temporary rectangle an address; it lives until the end of the statement.
    EXPECT_TRUE(EqualRect(&r, std::array<RECT, 1>{{{5, 5, 10, 10}}}.data()));
    // A rectangle whose right is less than its left counts as empty. The failed call also clears
    // the result, as the next check shows.
    EXPECT_FALSE(IntersectRect(&r, &a, &inverted));
    EXPECT_TRUE(IsRectEmpty(&r));
    // An empty rectangle adds nothing to a union, even though it lies at 3, 3.
    EXPECT_TRUE(UnionRect(&r, &a, &empty));
    EXPECT_TRUE(EqualRect(&r, &a));
    EXPECT_FALSE(UnionRect(&r, &empty, &inverted));
    RECT top = {0, 0, 10, 4};
    // The strip spans the full width of a, so what is left is still a rectangle: 0, 4 to 10, 10.
    EXPECT_TRUE(SubtractRect(&r, &a, &top));
    EXPECT_EQ(r.top, 4);
    RECT middle = {2, 2, 4, 4};
    EXPECT_TRUE(SubtractRect(&r, &a, &middle));
    EXPECT_TRUE(EqualRect(&r, &a)); // a hole leaves the rectangle as it was
    EXPECT_FALSE(SubtractRect(&r, &a, &a));
    // The left and top edges belong to the rectangle, the right and bottom ones do not.
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&inverted, POINT{5, 5}));
    EXPECT_FALSE(IntersectRect(nullptr, &a, &b));
}

TEST_F(UserWinPos, MonitorAndSystemMetrics) {
    HMONITOR m = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(m);
    EXPECT_EQ(MonitorFromPoint(POINT{-50, -50}, MONITOR_DEFAULTTONULL), nullptr);
    // The same point as before; the flag alone decides between null and the nearest monitor.
    EXPECT_EQ(MonitorFromPoint(POINT{-50, -50}, MONITOR_DEFAULTTONEAREST), m);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoA(m, &mi));
    EXPECT_EQ(mi.rcMonitor.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(mi.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    // The size field tells the call which structure it may fill, so a value that fits none is
    // refused.
    mi.cbSize = 4;
    EXPECT_FALSE(GetMonitorInfoA(m, &mi));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // The work area reaches the bottom of the screen; no bar is taken off.
    EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoA(0xFFFF, 0, &work, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(999), 0u);
    // The shared brush of a colour survives a careless DeleteObject.
    HBRUSH b = GetSysColorBrush(COLOR_WINDOW);
    ASSERT_TRUE(b);
    DeleteObject(b);
    LOGBRUSH lb{};
    // A non-zero answer shows that the handle still names a brush after the DeleteObject.
    ASSERT_NE(GetObjectA(GetSysColorBrush(COLOR_WINDOW), sizeof lb, &lb), 0);
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
}

} // namespace

// Windows answering HTTRANSPARENT (a group box, a static without SS_NOTIFY) give way to the window
// below them; a static with SS_NOTIFY is found itself.
TEST_F(UserWinPos, WindowFromPointLooksThroughTransparentHitTests) {
    HWND top = MakeTop(100, 100, 200, 200);
    HWND below = MakeChild(top, 0, 0, 80, 80, 1);
    HWND notifying = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 40, 40, 40, 40, top,
                                     reinterpret_cast<HMENU>(3), nullptr, nullptr);
    HWND frame = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 100, 100, top,
                                 reinterpret_cast<HMENU>(4), nullptr, nullptr);
    HWND plain = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top,
                                 reinterpret_cast<HMENU>(5), nullptr, nullptr);
    ASSERT_TRUE(notifying && frame && plain);
    // Put the see-through ones on top of the others.
    SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Raised last, so the order from the front is plain, frame, notifying, below.
    SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(POINT{110, 110}), below);
    // 70, 70 in the parent is inside both `notifying` and `below`; the first was created later and
    // is in front.
    EXPECT_EQ(WindowFromPoint(POINT{170, 170}), notifying);
    // 90, 10 in the parent is past the 80 pixels of `below`, where just the two see-through
    // windows of 100 lie.
    EXPECT_EQ(WindowFromPoint(POINT{190, 110}), top) << "nothing but see-through windows: the parent";
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{10, 10}), plain) << "the child search does no hit test";
}

namespace {

using UserHostSize = UserTest;

// A size the display's window manager gives a sizable window is taken as the user's sizing: the
// window's least tracking size holds it, from another thread as from its own.
TEST_F(UserHostSize, AWindowManagersSizeIsHeldByTheTrackingLimits) {
    HWND h = MakeTop(10, 20, 900, 800, WS_POPUP | WS_THICKFRAME | WS_VISIBLE);
    ASSERT_TRUE(h);
    // Installed after the creation, so the window starts at 900 by 800 under the default limits.
    Rec().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT* r) {
        if (m != WM_GETMINMAXINFO)
            return false;
        DefWindowProcA(nullptr, m, 0, l);
        auto* info = reinterpret_cast<MINMAXINFO*>(l);
        info->ptMinTrackSize = POINT{845, 739};
        *r = 0;
        return true;
    };
    const struct {
        int w, h;
        SIZE taken;
    } cases[] = {
        {400, 300, {845, 739}},   // below the least size: held
        {1000, 760, {1000, 760}}, // above it: taken
        {500, 900, {845, 900}},   // each side on its own
    };
    for (const auto& c : cases) {
        // The request comes from a thread that does not own the window. The join makes sure it has
        // been made before this thread pumps its messages and reads the size.
        std::thread host([&] { win32::InjectWindowSize(h, c.w, c.h); });
        host.join();
        win32::PumpPendingMessages();
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_EQ(r.right - r.left, c.taken.cx) << c.w << " x " << c.h;
        EXPECT_EQ(r.bottom - r.top, c.taken.cy) << c.w << " x " << c.h;
        // The place stays.
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
    }
    Rec().handlers.erase(h);
    DestroyWindow(h);
}

} // namespace
