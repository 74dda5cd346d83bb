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
