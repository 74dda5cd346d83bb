// The frame: hit testing of its parts, moving and sizing with the mouse, caption buttons.
#include "test_user_support.h"

#include "win32/synch.h"

using namespace usertest;
using win32::InjectKey;
using win32::InjectMouseButton;
using win32::InjectMouseMove;
using win32::MouseButton;

namespace {

using UserNonClient = UserTest;

void Drag(POINT from, POINT to) {
    InjectMouseMove(from.x, from.y);
    InjectMouseButton(MouseButton::Left, true, from.x, from.y);
    InjectMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    InjectMouseMove(to.x, to.y);
    InjectMouseButton(MouseButton::Left, false, to.x, to.y);
}

TEST_F(UserNonClient, HitTestNamesTheFrameParts) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL);
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {150, 150, HTCLIENT}, {101, 150, HTLEFT},    {398, 150, HTRIGHT},       {150, 101, HTTOP},
        {150, 298, HTBOTTOM}, {101, 101, HTTOPLEFT}, {398, 298, HTBOTTOMRIGHT}, {150, 112, HTCAPTION},
        {389, 112, HTCLOSE},  {388, 200, HTVSCROLL}, {50, 50, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(UserNonClient, DraggingTheCaptionMovesAndTheBorderSizes) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Pump();
    Rec().log.clear();
    Drag(POINT{200, 112}, POINT{260, 152});
    Pump();
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(Rec().Count(h, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(Rec().Count(h, WM_EXITSIZEMOVE), 1);
    EXPECT_GE(Rec().Count(h, WM_MOVING), 1);

    Rec().log.clear();
    Drag(POINT{r.right - 2, 250}, POINT{r.right + 48, 250});
    Pump();

    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 350);
    EXPECT_GE(Rec().Count(h, WM_SIZING), 1);
}

// A quit posted while the mouse moves a window, or while a press waits to become a drag, ends
// that loop and stays in the queue: the program's message loop still ends.
TEST_F(UserNonClient, AQuitDuringAModalLoopEndsItAndStaysForTheMessageLoop) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Pump();
    Rec().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_ENTERSIZEMOVE)
            PostQuitMessage(9);
        return false;
    };
    Rec().log.clear();
    Drag(POINT{200, 112}, POINT{260, 152});
    Pump();
    EXPECT_EQ(Rec().Count(h, WM_EXITSIZEMOVE), 1);
    MSG quit{};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) << "the move loop lost the quit";
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 9u);
    Rec().handlers.erase(h);

    PostQuitMessage(4);
    EXPECT_FALSE(DragDetect(h, POINT{200, 150}));
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) << "the drag check lost the quit";
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 4u);
    ReleaseCapture();
}

// A caption or border press sent while no button is held (a bar handing its press on, or a
// press already released) starts no move or size: the capture stays where it was and the window
// does not follow the mouse afterwards.
TEST_F(UserNonClient, APressSentWithTheButtonUpNeitherMovesNorSizes) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND bar = MakeChild(h, 0, 0, 100, 20);
    Pump();
    Rec().log.clear();
    for (WPARAM hit : {static_cast<WPARAM>(HTCAPTION), static_cast<WPARAM>(HTRIGHT)}) {
        SetCapture(bar);
        SendMessageA(h, WM_NCLBUTTONDOWN, hit, MAKELPARAM(hit == HTCAPTION ? 200 : 398, 150));
        EXPECT_EQ(GetCapture(), bar) << hit;
        InjectMouseMove(260, 182);
        Pump();
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left, 100) << hit;
        EXPECT_EQ(r.top, 100) << hit;
        EXPECT_EQ(r.right, 400) << hit;
        ReleaseCapture();
    }
    EXPECT_EQ(Rec().Count(h, WM_ENTERSIZEMOVE), 0);
}

// Escape in the middle of a caption drag puts the window back and ends the move, also when no
// window has the focus (the key then comes as a system key); the release and moves after it
// leave the window where it is.
TEST_F(UserNonClient, EscapeDuringAMovePutsTheWindowBack) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Pump();
    SetDoubleClickTime(20); // each round's press is a press, not the second half of a double click
    for (bool focused : {true, false}) {
        Sleep(30);
        SetFocus(focused ? h : nullptr);
        Rec().log.clear();
        InjectMouseMove(200, 112);
        InjectMouseButton(MouseButton::Left, true, 200, 112);
        InjectMouseMove(230, 132);
        InjectKey(VK_ESCAPE, true);
        InjectKey(VK_ESCAPE, false);
        InjectMouseMove(260, 152);
        InjectMouseButton(MouseButton::Left, false, 260, 152);
        InjectMouseMove(300, 182);
        Pump();
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left, 100) << focused;
        EXPECT_EQ(r.top, 100) << focused;
        EXPECT_EQ(Rec().Count(h, WM_EXITSIZEMOVE), 1) << focused;
    }
    SetDoubleClickTime(500);
}

TEST_F(UserNonClient, CaptionButtonsActOnRelease) {
    HWND h = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Pump();
    // Pressed on the close box but released elsewhere: nothing happens.
    Drag(POINT{389, 112}, POINT{200, 200});
    Pump();
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(Rec().Count(h, WM_CLOSE), 0);
    SetDoubleClickTime(20); // the next press is a press, not the second half of a double click
    Sleep(30);
    InjectMouseMove(389, 112);
    InjectMouseButton(MouseButton::Left, true, 389, 112);
    InjectMouseButton(MouseButton::Left, false, 389, 112);
    Pump();
    EXPECT_EQ(Rec().Count(h, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(h));
    SetDoubleClickTime(500);

    // A double click on the caption maximises.
    HWND m = MakeTop(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Pump();
    for (int i = 0; i < 2; ++i) {
        InjectMouseButton(MouseButton::Left, true, 200, 112);
        InjectMouseButton(MouseButton::Left, false, 200, 112);
    }
    Pump();
    EXPECT_TRUE(IsZoomed(m));
}

} // namespace
