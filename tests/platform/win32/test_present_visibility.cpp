// What stands on the display follows showing and hiding, not the visible style alone: a skinned
// caption takes the style away for a moment around the default handling of a title change, and a
// window whose redraw is turned off keeps its place on the screen, as on the system. The windows
// run in a child run of this test program with the display set, so that the other tests stay
// headless; xdotool reads what the X server has mapped.
#include <windows.h>

#include "win32/present.h"
#include "win32/user.h"

#include "TestSupport.h"
#include "test_present_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using presenttest::FillProc;

void Settle() {
    EXPECT_TRUE(win32::FlushPresenter(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(win32::FlushPresenter(5000));
}

// How many mapped X windows carry the title.
int MappedWithTitle(const std::string& title) {
    std::string out;
    testsupport::RunCommand("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null", &out);
    int count = 0;
    for (char c : out)
        count += c == '\n';
    return count;
}

// The title of the X window that has the keyboard focus ("" for none).
std::string FocusedTitle() {
    std::string out;
    testsupport::RunCommand("xdotool getwindowfocus getwindowname 2>/dev/null", &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

} // namespace

TEST(PresentVisibility, ChildKeepsItsWindowOnTheScreen) {
    if (!std::getenv("PRESENT_VISIBILITY_RUN"))
        GTEST_SKIP() << "run by StyleTakenAwayForAMomentKeepsTheWindowOnTheDisplay";
    unsetenv("MOVANTO_HEADLESS"); // the test main makes every run headless
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FillProc;
    wc.lpszClassName = "PresentVisibilityFill";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "PresentVisibilityFill", "Visible one", WS_POPUP, 40, 40, 200, 120, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    SetWindowLongPtrA(w, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 0, 0)));
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    Settle();
    EXPECT_EQ(MappedWithTitle("Visible one"), 1);

    // The title changes while the style is away; the presenter hears of the title, not of the
    // style coming back.
    const LONG style = GetWindowLongA(w, GWL_STYLE);
    SetWindowLongA(w, GWL_STYLE, style & ~WS_VISIBLE);
    SetWindowTextA(w, "Visible two");
    Settle();
    SetWindowLongA(w, GWL_STYLE, style);
    Settle();
    EXPECT_EQ(MappedWithTitle("Visible two"), 1) << "the window went with its style taken away for a moment";

    // Redraw off and on again, the window moved meanwhile.
    SendMessageA(w, WM_SETREDRAW, FALSE, 0);
    SetWindowPos(w, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextA(w, "Visible three");
    Settle();
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    Settle();
    EXPECT_EQ(MappedWithTitle("Visible three"), 1) << "the window went with its redraw turned off";

    // Hiding still takes it off the screen, and showing brings it back.
    ShowWindow(w, SW_HIDE);
    Settle();
    EXPECT_EQ(MappedWithTitle("Visible three"), 0);
    ShowWindow(w, SW_SHOWNA);
    Settle();
    EXPECT_EQ(MappedWithTitle("Visible three"), 1);
    DestroyWindow(w);
    Settle();
    EXPECT_EQ(MappedWithTitle("Visible three"), 0);

    // A shown child made a top-level window, the presenter looking while it still has the child
    // style: dropping the style puts it on the display, though nothing moves or shows it then.
    HWND parent = CreateWindowExA(0, "PresentVisibilityFill", "Parent one", WS_POPUP | WS_VISIBLE, 40, 40,
                                  300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND loose = CreateWindowExA(0, "PresentVisibilityFill", "Loose one", WS_CHILD | WS_VISIBLE, 10, 10, 100,
                                 80, parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent && loose);
    Settle();
    EXPECT_EQ(MappedWithTitle("Loose one"), 0);
    RECT place{};
    GetWindowRect(loose, &place);
    SetParent(loose, nullptr);
    SetWindowPos(loose, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    SetWindowLongA(loose, GWL_STYLE, (GetWindowLongA(loose, GWL_STYLE) & ~WS_CHILD) | WS_POPUP);
    SetWindowPos(loose, nullptr, place.left, place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Settle();
    EXPECT_TRUE(IsWindowVisible(loose));
    EXPECT_EQ(MappedWithTitle("Loose one"), 1)
        << "the window made top-level is shown with no window on the display";

    // A window hidden while its style was kept aside takes the kept style back (as a frame does
    // around the destruction of one of its children): it is visible to the program again, and the
    // display shows it.
    const LONG kept = GetWindowLongA(parent, GWL_STYLE);
    ShowWindow(parent, SW_HIDE);
    Settle();
    EXPECT_EQ(MappedWithTitle("Parent one"), 0);
    SetWindowLongA(parent, GWL_STYLE, kept);
    Settle();
    EXPECT_TRUE(IsWindowVisible(parent));
    EXPECT_EQ(MappedWithTitle("Parent one"), 1)
        << "the window visible to the program has no window on the display";

    // A tip shown over the active window and gone again: SDL gave the tip the X server's keyboard
    // focus when it mapped it, and the keys typed afterwards go to the active window again, not to
    // nobody.
    SetActiveWindow(parent);
    SetForegroundWindow(parent);
    Settle();
    EXPECT_EQ(FocusedTitle(), "Parent one");
    HWND tip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, "PresentVisibilityFill",
                               "Tip one", WS_POPUP, 60, 60, 80, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    ShowWindow(tip, SW_SHOWNA);
    Settle();
    EXPECT_EQ(MappedWithTitle("Tip one"), 1);
    EXPECT_EQ(GetActiveWindow(), parent);
    EXPECT_EQ(FocusedTitle(), "Parent one") << "the tip took the keys";
    DestroyWindow(tip);
    Settle();
    EXPECT_EQ(FocusedTitle(), "Parent one") << "the keys went to nobody with the tip";
    DestroyWindow(loose);
    DestroyWindow(parent);
    Settle();
    win32::StopPresenter();
}

TEST(PresentVisibility, StyleTakenAwayForAMomentKeepsTheWindowOnTheDisplay) {
    if (std::getenv("PRESENT_VISIBILITY_RUN"))
        GTEST_SKIP() << "the child run";
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "640x480x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    std::string log;
    EXPECT_EQ(testsupport::RunCommand(
                  "env -u MOVANTO_HEADLESS DISPLAY=" + xvfb.Display() +
                      " SDL_VIDEODRIVER=x11 PRESENT_VISIBILITY_RUN=1 timeout 60 /proc/" +
                      std::to_string(getpid()) +
                      "/exe --gtest_filter=PresentVisibility.ChildKeepsItsWindowOnTheScreen 2>&1",
                  &log),
              0)
        << log;
}
