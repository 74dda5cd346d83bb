// A top-level window with a region is shown on the display in that outline: under Xvfb the
// screen shows the window inside its region and what lies below it outside. The drawing runs in
// a child run of this test program with the display set, so that the other tests stay headless.
#include <windows.h>

#include "win32/gdi.h"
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
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(win32::FlushPresenter(5000));
}

HWND Show(int x, int y, int w, int h, COLORREF colour, HRGN region) {
    HWND hwnd = CreateWindowExA(0, "PresentShapeFill", "", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    if (region)
        SetWindowRgn(hwnd, region, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    Settle();
    return hwnd;
}

// The screen as the X server composes it (ImageMagick's import of the root with what is on it).
void Screenshot(const std::string& png) {
    ASSERT_EQ(testsupport::RunCommand("import -window root " + png + " 2>/dev/null"), 0);
}

} // namespace

// The child run: a green window below, a red one with a notch cut out of its region on top; the
// screen before and after the region is given up.
TEST(PresentShape, ChildShowsAWindowInItsRegion) {
    const char* out = std::getenv("PRESENT_SHAPE_SCREEN");
    if (!out)
        GTEST_SKIP() << "run by WindowShowsOnlyItsRegionOnTheDisplay";
    unsetenv("MOVANTO_HEADLESS"); // the test main makes every run headless
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FillProc;
    wc.lpszClassName = "PresentShapeFill";
    RegisterClassA(&wc);
    HWND under = Show(0, 0, 640, 480, RGB(0, 255, 0), nullptr);
    HRGN all = CreateRectRgn(0, 0, 200, 150), notch = CreateRectRgn(0, 0, 60, 50);
    CombineRgn(all, all, notch, RGN_DIFF);
    DeleteObject(notch);
    HWND w = Show(100, 100, 200, 150, RGB(255, 0, 0), all);
    Screenshot(std::string(out) + ".shaped.png");
    SetWindowRgn(w, nullptr, TRUE);
    Settle();
    Screenshot(std::string(out) + ".whole.png");
    DestroyWindow(w);
    DestroyWindow(under);
    win32::StopPresenter();
}

TEST(PresentShape, WindowShowsOnlyItsRegionOnTheDisplay) {
    if (std::getenv("PRESENT_SHAPE_SCREEN"))
        GTEST_SKIP() << "the child run";
    for (const char* tool : {"Xvfb", "import"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with PIL is needed";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "640x480x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    const std::string screen = dir.file("screen");
    std::string log;
    ASSERT_EQ(testsupport::RunCommand("env -u MOVANTO_HEADLESS DISPLAY=" + xvfb.Display() +
                                          " SDL_VIDEODRIVER=x11 PRESENT_SHAPE_SCREEN=" + screen + " timeout 60 /proc/" +
                                          std::to_string(getpid()) +
                                          "/exe --gtest_filter=PresentShape.ChildShowsAWindowInItsRegion 2>&1",
                                      &log),
              0)
        << log;
    auto probe = [&](const std::string& png) {
        std::string pixels;
        EXPECT_EQ(testsupport::RunCommand(
                      python + " -c \"import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGB')\n"
                               "print(' '.join('%02x%02x%02x' % im.getpixel(p) for p in "
                               "[(130,120),(170,120),(130,170),(299,249),(300,250)]))\" " +
                          png,
                      &pixels),
                  0);
        return pixels;
    };
    // In the notch and outside the window the green window below shows; elsewhere the red one.
    EXPECT_EQ(probe(screen + ".shaped.png"), "00ff00 ff0000 ff0000 ff0000 00ff00\n") << log;
    // Without its region the window covers its whole rectangle again.
    EXPECT_EQ(probe(screen + ".whole.png"), "ff0000 ff0000 ff0000 ff0000 00ff00\n") << log;
}
