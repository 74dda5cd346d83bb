// Injected input: mouse routing, hit testing, activation, double clicks, capture, keys and
// characters, wheel, mouse tracking, focus, accelerators.
#include "test_user_support.h"

#include "win32/timeapi.h"

#include "win32/synch.h"

using namespace usertest;
using win32::InjectClick;
using win32::InjectKey;
using win32::InjectMouseButton;
using win32::InjectMouseMove;
using win32::MouseButton;

namespace {

using UserInput = UserTest;

// Keeps the order of arrival and leaves out hit tests, cursor and activation messages, so a test
// can compare the whole list. A window that got no mouse message gives an empty one.
std::vector<UINT> MouseOf(HWND h) {
    return Rec().Of(h, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                        WM_RBUTTONUP, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCMOUSEMOVE, WM_NCLBUTTONDBLCLK});
}

TEST_F(UserInput, ClickReachesTheWindowUnderTheCursorInClientCoordinates) {
    HWND top = MakeTop(100, 100, 300, 200, WS_POPUP | WS_BORDER | WS_VISIBLE);
    HWND child = MakeChild(top, 50, 40, 100, 80);
    // Lets the messages of window creation run out before the log is cleared; they would otherwise
    // mix with those of the click.
    Pump();
    Rec().log.clear();
    // The one-pixel border puts the client area of `top` at (101,101) and the child at (151,141).
    // The point (161,146) is therefore (10,5) in the child.
    InjectMouseMove(100 + 1 + 60, 100 + 1 + 45);
    InjectMouseButton(MouseButton::Left, true, 161, 146);
    InjectMouseButton(MouseButton::Left, false, 161, 146);
    Pump();
    EXPECT_EQ(MouseOf(child), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    const Received* down = Rec().Last(child, WM_LBUTTONDOWN);
    EXPECT_EQ(down->lParam, MAKELPARAM(10, 5));
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON));
    // The button is already up when this message is made, so its flag is gone from wParam.
    EXPECT_EQ(Rec().Last(child, WM_LBUTTONUP)->wParam, 0u);
    // The system asked where the mouse was and let the window set the cursor.
    EXPECT_GE(Rec().Count(child, WM_NCHITTEST), 1);
    const Received* sc = Rec().Last(child, WM_SETCURSOR);
    ASSERT_TRUE(sc);
    EXPECT_EQ(LOWORD(sc->lParam), HTCLIENT);
    EXPECT_EQ(MouseOf(top), std::vector<UINT>{});

    // The border is non-client: the frame gets WM_NCLBUTTONDOWN with the hit code.
    Rec().log.clear();
    // x = 100 is the border column itself, one pixel left of the client area. Non-client messages
    // keep screen coordinates, so lParam is (100,150) unchanged.
    InjectMouseMove(100, 150);
    InjectMouseButton(MouseButton::Left, true, 100, 150);
    InjectMouseButton(MouseButton::Left, false, 100, 150);
    Pump();
    const Received* nc = Rec().Last(top, WM_NCLBUTTONDOWN);
    ASSERT_TRUE(nc);
    EXPECT_EQ(nc->wParam, static_cast<WPARAM>(HTBORDER));
    EXPECT_EQ(nc->lParam, MAKELPARAM(100, 150));
}

TEST_F(UserInput, ClickingAnInactiveWindowActivatesIt) {
    HWND a = MakeTop(0, 0, 100, 100);
    HWND b = MakeTop(200, 0, 100, 100);
    // The window made last is the active one, which leaves `a` inactive for the click.
    EXPECT_EQ(GetActiveWindow(), b);
    Rec().log.clear();
    InjectClick(a, 10, 10);
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    // The order matters: the window is asked first, then activated, and only then gets the press.
    auto seq = Rec().Of(a, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN});
    EXPECT_EQ(seq, (std::vector<UINT>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}));
    // The low word tells an activation by mouse from other kinds; the high word is the minimized
    // flag and is masked off.
    EXPECT_EQ(LOWORD(Rec().Last(a, WM_ACTIVATE)->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(LOWORD(Rec().Last(b, WM_ACTIVATE)->wParam), WA_INACTIVE);
    // Activation also raises the window to the top of the Z order.
    EXPECT_EQ(GetTopWindow(nullptr), a);

    // MA_ACTIVATEANDEAT activates but swallows the click.
    Rec().handlers[b] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_MOUSEACTIVATE)
            return false;
        *r = MA_ACTIVATEANDEAT;
        // True means the handler has answered and *r is the result; false leaves the message to
        // the default handling.
        return true;
    };
    Rec().log.clear();
    InjectClick(b, 10, 10);
    Pump();
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(Rec().Count(b, WM_LBUTTONDOWN), 0);
    // Only the press is eaten; the release still arrives, so a window can see an up without a
    // down.
    EXPECT_EQ(Rec().Count(b, WM_LBUTTONUP), 1);
}

TEST_F(UserInput, AClickInsideTheActiveWindowAsksTheChildAndItsParents) {
    // A click on a child of the window that is already active still asks the child, and through
    // DefWindowProc its parents, whether to activate: that is where a view takes the keys back.
    HWND top = MakeTop(0, 0, 300, 200);
    HWND pane = MakeChild(top, 0, 0, 200, 200, 1);
    HWND inner = MakeChild(pane, 10, 10, 100, 100, 2);
    ASSERT_EQ(GetActiveWindow(), top);
    Rec().log.clear();
    InjectClick(inner, 5, 5);
    Pump();
    // The question climbs from the clicked window to its top-level parent. Each window asked gets
    // the same top-level window in wParam, and the hit code and mouse message in lParam.
    for (HWND asked : {inner, pane, top}) {
        const Received* m = Rec().Last(asked, WM_MOUSEACTIVATE);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->wParam, reinterpret_cast<WPARAM>(top));
        EXPECT_EQ(LOWORD(m->lParam), HTCLIENT);
        EXPECT_EQ(HIWORD(m->lParam), WM_LBUTTONDOWN);
    }
    // The active window is not activated again, and the click arrives.
    EXPECT_EQ(Rec().Count(top, WM_ACTIVATE), 0);
    EXPECT_EQ(Rec().Count(inner, WM_LBUTTONDOWN), 1);

    // A parent's "no activation, eat it" swallows the press inside the active window too.
    Rec().handlers[pane] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_MOUSEACTIVATE)
            return false;
        *r = MA_NOACTIVATEANDEAT;
        return true;
    };
    Rec().log.clear();
    InjectClick(inner, 5, 5);
    Pump();
    // The pane answers itself and does not reach DefWindowProc, so the question stops there and
    // `top` is not asked.
    EXPECT_EQ(Rec().Count(top, WM_MOUSEACTIVATE), 0);
    EXPECT_EQ(Rec().Count(inner, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(Rec().Count(inner, WM_LBUTTONUP), 1);
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(UserInput, KeysTypedRightAfterAClickGoToTheWindowTheClickActivated) {
    // A user clicks a window and presses Alt+F4 before the program has read the click: the keys
    // belong to the window the click gives the focus, as they would on the system.
    HWND a = MakeTop(0, 0, 100, 100);
    HWND b = MakeTop(200, 0, 100, 100);
    ASSERT_EQ(GetFocus(), b);
    Rec().log.clear();
    // Nothing is pumped between the click and the keys, so `b` still has the focus when they are
    // injected. The receiver must be settled when a key is read, not when it is injected.
    InjectClick(a, 10, 10);
    InjectKey('Q', true);
    InjectKey('Q', false);
    Pump();
    EXPECT_EQ(Rec().Count(a, WM_KEYDOWN), 1);
    EXPECT_EQ(Rec().Count(b, WM_KEYDOWN), 0);
    InjectClick(b, 10, 10);
    // Alt+F4 is queued behind the click on `b`. Reading the click activates `b`, so the keys close
    // `b` and leave `a` alone.
    InjectKey(VK_MENU, true);
    InjectKey(VK_F4, true);
    InjectKey(VK_F4, false);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_FALSE(IsWindow(b));
    EXPECT_TRUE(IsWindow(a));

    // Without a focus the active window takes a key as a system key; once a window has the
    // focus again the same key is an ordinary one.
    SetFocus(nullptr);
    Rec().log.clear();
    // Injected while no window has the focus, but read after SetFocus(a). The choice between
    // WM_KEYDOWN and WM_SYSKEYDOWN also falls at the read, so the ordinary kind is expected.
    InjectKey('W', true);
    SetFocus(a);
    InjectKey('W', false);
    Pump();
    EXPECT_EQ(Rec().Of(a, {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}),
              (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(UserInput, DoubleClicksNeedTheClassStyleAndComeOnce) {
    HWND dbl = MakeTop(0, 0, 100, 100);
    // This window class does not ask for double clicks, so the second of two quick clicks stays a
    // plain press.
    HWND plain = MakeTop(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, 0, nullptr, "RecorderNoDbl");
    // The second click completes a pair and uses it up, so the third starts afresh: down, double,
    // down, and not two doubles.
    for (int i = 0; i < 3; ++i)
        InjectClick(dbl, 20, 20);
    InjectClick(plain, 20, 20);
    InjectClick(plain, 20, 20);
    Pump();
    EXPECT_EQ(Rec().Of(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
    EXPECT_EQ(Rec().Of(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    // Too far apart is two single clicks.
    Rec().log.clear();
    InjectClick(dbl, 20, 20);
    // 20 pixels away is outside the rectangle in which a second click still counts as part of a
    // double click.
    InjectClick(dbl, 40, 20);
    Pump();
    EXPECT_EQ(Rec().Count(dbl, WM_LBUTTONDBLCLK), 0);
}

TEST_F(UserInput, CaptureTakesTheMouseEverywhereUntilReleasedOrDestroyed) {
    HWND a = MakeTop(0, 0, 100, 100);
    HWND b = MakeTop(300, 300, 100, 100);
    // SetCapture returns the window that held the capture before, null when there was none.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    Rec().log.clear();
    InjectMouseMove(350, 350); // over b
    Pump();
    EXPECT_EQ(Rec().Count(b, WM_MOUSEMOVE), 0);
    ASSERT_TRUE(Rec().Last(a, WM_MOUSEMOVE));
    // The client area of `a` starts at (0,0), so screen and client coordinates are the same here.
    EXPECT_EQ(Rec().Last(a, WM_MOUSEMOVE)->lParam, MAKELPARAM(350, 350));
    InjectMouseMove(-10, 20);
    Pump();
    // Coordinates are signed 16-bit values. LOWORD would turn -10 into 65526, so the signed macro
    // is needed.
    EXPECT_EQ(GET_X_LPARAM(Rec().Last(a, WM_MOUSEMOVE)->lParam), -10);

    EXPECT_EQ(SetCapture(b), a);
    // The loser is told at once, without a pump, and lParam names the window that took the
    // capture.
    EXPECT_EQ(Rec().Last(a, WM_CAPTURECHANGED)->lParam, reinterpret_cast<LPARAM>(b));
    DestroyWindow(b); // with the capture
    // The capture ends with its window, so the next move is routed by position again.
    EXPECT_EQ(GetCapture(), nullptr);
    InjectMouseMove(50, 50);
    Pump();
    EXPECT_TRUE(Rec().Last(a, WM_MOUSEMOVE));
    SetCapture(a);
    EXPECT_TRUE(ReleaseCapture());
    // On a plain release no window takes over, so lParam is 0.
    EXPECT_EQ(Rec().Last(a, WM_CAPTURECHANGED)->lParam, 0);
}

TEST_F(UserInput, KeysGiveKeyMessagesCharactersAndKeyState) {
    HWND h = MakeTop();
    SHORT shiftSeen = 0;
    Rec().handlers[h] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
        // GetKeyState follows the messages read so far, not the injected ones. All keys are queued
        // before the pump, yet while 'A' is handled Shift still counts as down.
        if (m == WM_KEYDOWN && w == 'A')
            shiftSeen = GetKeyState(VK_SHIFT);
        return false;
    };
    Rec().log.clear();
    InjectKey(VK_SHIFT, true);
    InjectKey('A', true);
    InjectKey('A', false);
    InjectKey(VK_SHIFT, false);
    InjectKey('2', true);
    InjectKey('2', false);
    InjectKey(VK_LEFT, true);
    InjectKey(VK_LEFT, true); // auto-repeat
    InjectKey(VK_LEFT, false);
    Pump();
    std::vector<WPARAM> chars;
    for (const Received& r : Rec().log)
        if (r.hwnd == h && r.msg == WM_CHAR)
            chars.push_back(r.wParam);
    // Shift is held for the letter and released before the digit, and the arrow key makes no
    // character.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'A', '2'}));
    // The high bit of the SHORT means "down", so a held key reads as negative.
    EXPECT_LT(shiftSeen, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    std::vector<LPARAM> left;
    for (const Received& r : Rec().log)
        if (r.hwnd == h && (r.msg == WM_KEYDOWN || r.msg == WM_KEYUP) && r.wParam == VK_LEFT)
            left.push_back(r.lParam);
    ASSERT_EQ(left.size(), 3u);
    // Bits 16 to 23 of lParam hold the scan code.
    EXPECT_EQ((left[0] >> 16) & 0xFF, static_cast<LPARAM>(MapVirtualKeyA(VK_LEFT, MAPVK_VK_TO_VSC)));
    EXPECT_TRUE(left[0] & (1 << 24));  // extended key
    EXPECT_FALSE(left[0] & (1 << 30)); // was up
    EXPECT_TRUE(left[1] & (1 << 30));  // repeat: was down
    // Bit 31 is set on a release; the cast limits the test to the low 32 bits.
    EXPECT_TRUE(static_cast<DWORD>(left[2]) & 0x80000000u);

    // Alt combinations are system keys; Alt+F4 closes the window through DefWindowProc.
    Rec().log.clear();
    InjectKey(VK_MENU, true);
    InjectKey('X', true);
    InjectKey('X', false);
    InjectKey(VK_MENU, false);
    Pump();
    // Alt itself is a system key too, hence two downs before the character and two ups after it.
    // No ordinary key message or WM_CHAR may appear among them.
    EXPECT_EQ(Rec().Of(h, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYDOWN, WM_CHAR}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
    EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0);
    // Left unpumped on purpose, so the next line can tell the asynchronous state from the one that
    // follows the messages.
    InjectKey(VK_MENU, true);
    EXPECT_LT(GetAsyncKeyState(VK_MENU), 0); // the asynchronous state follows at once
    InjectKey(VK_F4, true);
    InjectKey(VK_F4, false);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserInput, TypedTextArrivesAsUtf8Characters) {
    HWND h = MakeTop();
    Rec().log.clear();
    win32::InjectText("aZ é");
    Pump();
    std::string typed;
    // Each WM_CHAR carries one byte. The four characters come as five messages, since "é" takes
    // two bytes in UTF-8, and joining the bytes restores the text.
    for (const Received& r : Rec().log)
        if (r.hwnd == h && r.msg == WM_CHAR)
            typed.push_back(static_cast<char>(r.wParam));
    EXPECT_EQ(typed, "aZ é");
    // Keys marked as having their text sent separately type nothing themselves.
    Rec().log.clear();
    InjectKey('Q', true, true);
    InjectKey('Q', false, true);
    win32::InjectChar('q');
    Pump();
    // One character, from InjectChar alone; an unmarked key press would have added a second.
    EXPECT_EQ(Rec().Count(h, WM_CHAR), 1);
}

TEST_F(UserInput, WheelGoesToTheFocusAndBubblesUp) {
    HWND top = MakeTop(0, 0, 200, 200);
    HWND child = MakeChild(top, 0, 0, 50, 50);
    SetFocus(child);
    Rec().log.clear();
    // The point (150,150) is outside the 50 by 50 child. That the child still gets the message
    // shows that the wheel follows the focus and not the pointer.
    win32::InjectMouseWheel(-WHEEL_DELTA, 150, 150);
    Pump();
    const Received* w = Rec().Last(child, WM_MOUSEWHEEL);
    ASSERT_TRUE(w);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w->wParam), -WHEEL_DELTA);
    EXPECT_EQ(w->lParam, MAKELPARAM(150, 150)); // screen coordinates
    // The child leaves the message to DefWindowProc, which hands it on to the parent.
    EXPECT_EQ(Rec().Count(top, WM_MOUSEWHEEL), 1);
}

TEST_F(UserInput, TrackMouseEventReportsLeaveAndHover) {
    HWND a = MakeTop(0, 0, 100, 100);
    // Takes the pointer at (250,50), so that moving there leaves `a`.
    MakeTop(200, 0, 100, 100);
    InjectMouseMove(50, 50);
    Pump();
    // The last field is the hover time in milliseconds; the 40 ms sleep below outlasts it.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, a, 30};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
    // TME_QUERY asks for nothing new: it fills the structure with the tracking now in force.
    TrackMouseEvent(&q);
    EXPECT_EQ(q.hwndTrack, a);
    Sleep(40);
    Pump();
    ASSERT_TRUE(Rec().Last(a, WM_MOUSEHOVER));
    EXPECT_EQ(Rec().Last(a, WM_MOUSEHOVER)->lParam, MAKELPARAM(50, 50));
    InjectMouseMove(250, 50);
    Pump();
    EXPECT_EQ(Rec().Count(a, WM_MOUSELEAVE), 1);
    // The pointer enters and leaves `a` again without a new request, so no further leave message
    // may come.
    InjectMouseMove(50, 50);
    InjectMouseMove(250, 50);
    Pump();
    EXPECT_EQ(Rec().Count(a, WM_MOUSELEAVE), 1); // tracking ends with the leave
    // Asking while the mouse is elsewhere reports the leave at once.
    ASSERT_TRUE(TrackMouseEvent(&tme));
    // The pointer is still at (250,50) over the other window, so the request is answered straight
    // away.
    Pump();
    EXPECT_EQ(Rec().Count(a, WM_MOUSELEAVE), 2);
    // The size field is how the call recognizes the structure, so a wrong one is refused.
    tme.cbSize = 3;
    EXPECT_FALSE(TrackMouseEvent(&tme));
}

TEST_F(UserInput, TransparentAndDisabledWindowsPassClicksOn) {
    HWND top = MakeTop(0, 0, 200, 200);
    HWND label = MakeChild(top, 10, 10, 50, 50, 1);
    // HTTRANSPARENT makes the hit test go on to the window beneath, here the parent.
    Rec().handlers[label] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (m != WM_NCHITTEST)
            return false;
        *r = HTTRANSPARENT;
        return true;
    };
    HWND off = MakeChild(top, 100, 10, 50, 50, 2, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    Rec().log.clear();
    InjectClick(label, 5, 5);
    InjectClick(off, 5, 5);
    Pump();
    EXPECT_EQ(Rec().Count(label, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(Rec().Count(off, WM_LBUTTONDOWN), 0);
    // One press came through the transparent label and one through the disabled child.
    EXPECT_EQ(Rec().Count(top, WM_LBUTTONDOWN), 2);

    // A disabled top-level window (owner of a modal dialog) takes no clicks.
    EnableWindow(top, FALSE);
    Rec().log.clear();
    InjectClick(top, 150, 150);
    Pump();
    EXPECT_EQ(Rec().Count(top, WM_LBUTTONDOWN), 0);
}

TEST_F(UserInput, FocusMovesWithMessagesAndLeavesHiddenWindows) {
    HWND top = MakeTop();
    HWND a = MakeChild(top, 0, 0, 10, 10, 1);
    HWND b = MakeChild(top, 20, 0, 10, 10, 2);
    // SetFocus returns the previous holder: `top` got the focus when it was created and activated.
    EXPECT_EQ(SetFocus(a), top);
    Rec().log.clear();
    EXPECT_EQ(SetFocus(b), a);
    // Each side is told about the other: the loser learns who gets the focus, the winner who had
    // it.
    EXPECT_EQ(Rec().Last(a, WM_KILLFOCUS)->wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(Rec().Last(b, WM_SETFOCUS)->wParam, reinterpret_cast<WPARAM>(a));
    ShowWindow(b, SW_HIDE);
    // A hidden window cannot keep the focus, so it passes to the parent.
    EXPECT_EQ(GetFocus(), top);
    EnableWindow(a, FALSE);
    EXPECT_EQ(SetFocus(a), nullptr); // disabled windows cannot take it
    EXPECT_EQ(GetFocus(), top);
    DestroyWindow(top);
    // No other top-level window is left to take over, so both focus and activation end up null.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(UserInput, AcceleratorsTurnKeysIntoCommands) {
    HWND h = MakeTop();
    ACCEL table[] = {{FVIRTKEY | FCONTROL, 'S', 101}, {FVIRTKEY, VK_F5, 102}};
    HACCEL acc = CreateAcceleratorTableA(table, 2);
    ASSERT_TRUE(acc);
    Rec().log.clear();
    InjectKey(VK_CONTROL, true);
    InjectKey('S', true);
    InjectKey('S', false);
    InjectKey(VK_CONTROL, false);
    // S without Control does not match the first entry, so it goes on as an ordinary key.
    InjectKey('S', true);
    InjectKey('S', false);
    InjectKey(VK_F5, true);
    InjectKey(VK_F5, false);
    MSG m;
    int translated = 0;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Must come before TranslateMessage and DispatchMessageA: a key that became a command is
        // not to reach the window as a key as well.
        if (TranslateAcceleratorA(h, acc, &m)) {
            ++translated;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Ctrl+S and F5 count once each, on the press; the releases are not translated.
    EXPECT_EQ(translated, 2);
    std::vector<WPARAM> cmds;
    for (const Received& r : Rec().log)
        if (r.hwnd == h && r.msg == WM_COMMAND)
            cmds.push_back(r.wParam);
    // The high word 1 marks a command that came from an accelerator; a menu choice has 0 there.
    EXPECT_EQ(cmds, (std::vector<WPARAM>{MAKEWPARAM(101, 1), MAKEWPARAM(102, 1)}));
    ACCEL back[2];
    EXPECT_EQ(CopyAcceleratorTableA(acc, back, 2), 2);
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    // The handle died with the first call, so a second destroy fails.
    EXPECT_FALSE(DestroyAcceleratorTable(acc));
}

TEST_F(UserInput, CursorShapesAndPosition) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
    ASSERT_TRUE(arrow);
    EXPECT_NE(arrow, beam);
    EXPECT_EQ(win32::StandardCursorId(beam), 32513u);
    // Not the id of a standard shape, so there is nothing to load.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
    SetCursor(beam);
    EXPECT_EQ(GetCursor(), beam);
    // Moving over a window with a class cursor sets it.
    HWND h = MakeTop(0, 0, 100, 100);
    InjectMouseMove(20, 20);
    Pump();
    // The cursor set by hand lasts only until the next move over a window whose class has its own.
    EXPECT_EQ(GetCursor(), arrow);
    SetCursorPos(30, 40);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 30);
    EXPECT_EQ(p.y, 40);
    RECT clip = {10, 10, 50, 50};
    ClipCursor(&clip);
    InjectMouseMove(90, 90);
    GetCursorPos(&p);
    // The right edge of the clip rectangle is exclusive: 90 is pulled back to 49, not 50.
    EXPECT_EQ(p.x, 49);
    // The clip holds for the pointer as a whole and would limit the moves of later tests.
    ClipCursor(nullptr);
    (void)h;
}

} // namespace

// The test clock decides double clicks and message times: a second click one tick past the
// double-click time is a new single click.
TEST_F(UserInput, TheManualClockDecidesDoubleClicksAndMessageTimes) {
    HWND dbl = MakeTop(0, 0, 100, 100);
    // From here the time moves only through AdvanceTickCount, which makes the limit testable to
    // the tick.
    win32::SetManualTickCount(true, 5000);
    ASSERT_TRUE(win32::IsManualTickCount());
    EXPECT_EQ(GetTickCount(), 5000u);
    const UINT limit = GetDoubleClickTime();
    std::vector<DWORD> times;
    Rec().handlers[dbl] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK)
            times.push_back(GetMessageTime());
        return false;
    };
    // With a limit of 500 the four clicks fall at 5000, 5500, 5510 and 6011. The second is exactly
    // 500 later and doubles. The third comes 10 later, but the pair is used up. The fourth comes
    // 501 after the third and is single.
    InjectClick(dbl, 20, 20);
    win32::AdvanceTickCount(limit);
    InjectClick(dbl, 20, 20); // exactly at the limit: double
    win32::AdvanceTickCount(10);
    InjectClick(dbl, 20, 20);
    win32::AdvanceTickCount(limit + 1);
    InjectClick(dbl, 20, 20); // one past: single
    // Everything is read at the final time, so the different times seen by the handler are those
    // of the injection.
    Pump();
    // Back to the real clock before the checks, so a failing one cannot leave the time standing
    // still.
    win32::SetManualTickCount(false);
    EXPECT_FALSE(win32::IsManualTickCount());
    EXPECT_EQ(Rec().Of(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    EXPECT_EQ(times, (std::vector<DWORD>{5000, 5000 + limit, 5010 + limit, 5011 + 2 * limit}));
}

TEST_F(UserInput, ProgramCursorsAreRegisteredShapes) {
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1022)), nullptr);
    win32::RegisterCursorResource(1022, 32646); // shown as the four-way arrow
    HCURSOR move = LoadCursorA(nullptr, MAKEINTRESOURCEA(1022));
    ASSERT_NE(move, nullptr);
    // Another module handle gives the same cursor: the id alone decides.
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEA(1022)), move);
    EXPECT_EQ(win32::ProgramCursorId(move), 1022u);
    EXPECT_EQ(win32::StandardCursorId(move), 32646u);
    // A standard cursor has no program id, which is reported as 0.
    EXPECT_EQ(win32::ProgramCursorId(LoadCursorA(nullptr, IDC_WAIT)), 0u);
    EXPECT_EQ(win32::StandardCursorId(LoadCursorA(nullptr, IDC_WAIT)), 32514u);
    win32::RegisterCursorResource(1023, 5); // not a shape: refused
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1023)), nullptr);
    HCURSOR old = SetCursor(move);
    EXPECT_EQ(GetCursor(), move);
    // Puts back the cursor that was set before, since it outlives the windows of the test.
    SetCursor(old);
}
