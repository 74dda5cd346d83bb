// uidemo from outside: headless with a capture, and on an X server (Xvfb, SDL's X11 driver) with
// real X input from xdotool, comparing the X screen with the window's own capture.
#include <windows.h>

#include "win32/png.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::RunCommand;
using testsupport::StartBackground;
using testsupport::StopProcess;
using testsupport::WaitForFile;

std::string UiDemoPath() {
    return std::string(MOVANTO_BINARY_DIR) + "/tools/uidemo/uidemo";
}

TEST(UiDemo, RunsHeadlessAndCaptures) {
    if (!fs::exists(UiDemoPath()))
        GTEST_SKIP() << "uidemo is not built";
    testsupport::ScopedTempDir dir;
    const std::string png = dir.file("demo.png");
    std::string out;
    ASSERT_EQ(RunCommand("MOVANTO_HEADLESS=1 DISPLAY= timeout 30 " + UiDemoPath() + " --capture " + png +
                             " --exit-after 200 2>&1",
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("headless"), std::string::npos) << out;
    win32::SurfacePtr image = win32::LoadPng(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 480);
    EXPECT_EQ(image->height(), 320);
}

// With no display (a dead X display, or no desktop session at all) and headless not forced, the
// demo still runs, headless.
TEST(UiDemo, NoDisplayFallsBackToHeadless) {
    if (!fs::exists(UiDemoPath()))
        GTEST_SKIP() << "uidemo is not built";
    for (const char* env : {"DISPLAY=:9999 WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11",
                            "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"}) {
        testsupport::ScopedTempDir dir;
        std::string out;
        ASSERT_EQ(RunCommand(std::string("env -u MOVANTO_HEADLESS ") + env + " timeout 30 " + UiDemoPath() +
                                 " --capture " + dir.file("d.png") + " --exit-after 100 2>&1",
                             &out),
                  0)
            << env << ": " << out;
        EXPECT_NE(out.find("headless"), std::string::npos) << env << ": " << out;
        EXPECT_TRUE(fs::exists(dir.file("d.png"))) << env;
    }
}

class XvfbDemo : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"}) {
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        if (!fs::exists(UiDemoPath()))
            GTEST_SKIP() << "uidemo is not built";
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, "800x600x24");
        display_ = xvfb_->Display();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    }
    void TearDown() override {
        if (demo_ > 0) {
            testsupport::WriteFileText(dir_.path() / "quit", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            StopProcess(demo_);
        }
        xvfb_.reset();
    }
    int X(const std::string& args) { return xvfb_->Xdotool(args); }

    testsupport::ScopedTempDir dir_;
    std::string display_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int demo_ = 0;
};

TEST_F(XvfbDemo, ScreenMatchesCaptureAndClicksReachTheControls) {
    demo_ = StartBackground("env -u MOVANTO_HEADLESS DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 " +
                            UiDemoPath() + " --control-dir " + dir_.str() + " >" + dir_.file("demo.log") +
                            " 2>&1");
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 15000))
        << testsupport::ReadFileText(dir_.file("demo.log"));
    EXPECT_NE(testsupport::ReadFileText(dir_.file("demo.log")).find("on the display"), std::string::npos);

    int left, top, right, bottom, checkX, checkY, editX, editY;
    std::istringstream ready(testsupport::ReadFileText(dir_.path() / "ready"));
    ASSERT_TRUE(ready >> left >> top >> right >> bottom >> checkX >> checkY >> editX >> editY);
    ASSERT_GE(checkX, 0) << "the demo has no check box";

    // The input travels through the X server and SDL first: the demo is asked for its state
    // until the input has arrived. Input that a loaded machine lost on the way (the window not
    // yet taking it) is given once more, only while its effect is still missing.
    std::string state;
    auto stateShows = [&](const std::string& wanted, int attempts) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            std::error_code ec;
            fs::remove(dir_.path() / "captured", ec);
            testsupport::WriteFileText(dir_.path() / "capture-request", "1");
            if (!WaitForFile(dir_.path() / "captured", 10000))
                return false;
            state = testsupport::ReadFileText(dir_.path() / "state");
            if (state.find(wanted) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    };
    const std::string wantedEdit = editX >= 0 ? "edit=Hi 42\n" : "edit=";
    if (editX >= 0) { // typing goes to the edit control that a click focused
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(X("mousemove " + std::to_string(editX) + " " + std::to_string(editY) + " click 1"), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(X("type --delay 30 'Hi 42'"), 0);
            if (stateShows(wantedEdit, 12) || state.find("edit=\n") == std::string::npos)
                break; // arrived, or something else did: the checks below tell
        }
    }
    // Clicking "Animate" stops the animation (and takes the focus from the edit, so no caret
    // blinks while the screens are compared). The last state asked for goes with the capture.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(X("mousemove " + std::to_string(checkX) + " " + std::to_string(checkY)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(X("click 1"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (stateShows("animating=0", 12))
            break;
    }
    EXPECT_NE(state.find("animating=0"), std::string::npos) << state;
    EXPECT_NE(state.find(wantedEdit), std::string::npos) << state;

    const std::string xwd = dir_.file("screen.xwd"), screenPng = dir_.file("screen.png");
    ASSERT_EQ(RunCommand("xwd -root -silent -display " + display_ + " >" + xwd), 0);
    ASSERT_EQ(RunCommand("convert xwd:" + xwd + " png:" + screenPng + " 2>/dev/null"), 0);
    win32::SurfacePtr screen = win32::LoadPng(screenPng);
    win32::SurfacePtr capture = win32::LoadPng(dir_.file("capture.png"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(capture);
    ASSERT_EQ(capture->width(), right - left);
    ASSERT_EQ(capture->height(), bottom - top);
    ASSERT_LE(right, screen->width());
    ASSERT_LE(bottom, screen->height());
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < capture->height(); ++y) {
        for (int x = 0; x < capture->width(); ++x) {
            if ((capture->pixel(x, y) & 0xFFFFFF) != (screen->pixel(left + x, top + y) & 0xFFFFFF)) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY;
}

} // namespace

namespace {

// A window appears once: mapped, and never unmapped and mapped again as it is first drawn.
TEST_F(XvfbDemo, WindowIsMappedOnceWhenItFirstShows) {
    if (!HaveTool("xev") || !HaveTool("stdbuf"))
        GTEST_SKIP() << "xev is not installed";
    const std::string events = dir_.file("events.txt");
    const int xev = StartBackground("stdbuf -oL xev -display " + display_ + " -root -event substructure >" +
                                    events + " 2>&1");
    ASSERT_GT(xev, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    demo_ = StartBackground("env -u MOVANTO_HEADLESS -u SDL_FRAMEBUFFER_ACCELERATION DISPLAY=" + display_ +
                            " SDL_VIDEODRIVER=x11 " + UiDemoPath() + " --control-dir " + dir_.str() + " >" +
                            dir_.file("demo.log") + " 2>&1");
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 15000))
        << testsupport::ReadFileText(dir_.file("demo.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    StopProcess(xev);
    const std::string log = testsupport::ReadFileText(events);
    auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_GE(count("MapNotify"), 1) << log;
    EXPECT_EQ(count("UnmapNotify"), 0) << log;
}

// Accented letters typed on the X keyboard reach the edit once each, as the same UTF-8 bytes.
TEST_F(XvfbDemo, TypedAccentsArriveByteForByte) {
    demo_ = StartBackground("env -u MOVANTO_HEADLESS DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 " +
                            UiDemoPath() + " --control-dir " + dir_.str() + " >" + dir_.file("demo.log") +
                            " 2>&1");
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 15000))
        << testsupport::ReadFileText(dir_.file("demo.log"));
    int left, top, right, bottom, checkX, checkY, editX, editY;
    std::istringstream ready(testsupport::ReadFileText(dir_.path() / "ready"));
    ASSERT_TRUE(ready >> left >> top >> right >> bottom >> checkX >> checkY >> editX >> editY);
    ASSERT_GE(editX, 0) << "the demo has no edit";
    const std::string typed = "No\xC3\xABl, \xC3\xA9t\xC3\xA9, \xC3\x87" "a";
    std::string state;
    for (int round = 0; round < 3 && state.find("edit=" + typed + "\n") == std::string::npos; ++round) {
        ASSERT_EQ(X("mousemove " + std::to_string(editX) + " " + std::to_string(editY) + " click 1"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(X("key ctrl+a BackSpace"), 0);
        // xdotool binds a letter missing from the keymap alone on a spare key, where X reads it
        // in lower case: the capital is typed as a person does, with Shift.
        ASSERT_EQ(X("type --delay 40 'No\xC3\xABl, \xC3\xA9t\xC3\xA9, '"), 0);
        ASSERT_EQ(X("key --delay 40 shift+ccedilla type --delay 40 a"), 0);
        for (int attempt = 0; attempt < 10; ++attempt) {
            std::error_code ec;
            fs::remove(dir_.path() / "captured", ec);
            testsupport::WriteFileText(dir_.path() / "capture-request", "1");
            ASSERT_TRUE(WaitForFile(dir_.path() / "captured", 10000));
            state = testsupport::ReadFileText(dir_.path() / "state");
            if (state.find("edit=" + typed + "\n") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    EXPECT_NE(state.find("edit=" + typed + "\n"), std::string::npos) << state;
}

// A window the X server moves (a window manager's move; here xdotool's, with none running) takes
// that place: the frame's rectangle follows, and a click at the check box's new place on the
// screen reaches it.
TEST_F(XvfbDemo, AWindowMovedOnTheServerTakesThatPlace) {
    demo_ = StartBackground("env -u MOVANTO_HEADLESS DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 " +
                            UiDemoPath() + " --control-dir " + dir_.str() + " >" + dir_.file("demo.log") +
                            " 2>&1");
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 15000))
        << testsupport::ReadFileText(dir_.file("demo.log"));
    int left, top, right, bottom, checkX, checkY, editX, editY;
    std::istringstream ready(testsupport::ReadFileText(dir_.path() / "ready"));
    ASSERT_TRUE(ready >> left >> top >> right >> bottom >> checkX >> checkY >> editX >> editY);
    ASSERT_GE(checkX, 0) << "the demo has no check box";
    const int dx = 70, dy = 50;
    ASSERT_EQ(X("search --name '^Movanto UI demo$' windowmove %1 " + std::to_string(left + dx) + " " +
                std::to_string(top + dy)),
              0);
    const std::string moved = "window=" + std::to_string(left + dx) + " " + std::to_string(top + dy) + "\n";
    std::string state;
    auto ask = [&] {
        std::error_code ec;
        fs::remove(dir_.path() / "captured", ec);
        testsupport::WriteFileText(dir_.path() / "capture-request", "1");
        if (!WaitForFile(dir_.path() / "captured", 10000))
            return false;
        state = testsupport::ReadFileText(dir_.path() / "state");
        return true;
    };
    for (int attempt = 0; attempt < 20 && state.find(moved) == std::string::npos; ++attempt) {
        ASSERT_TRUE(ask());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(state.find(moved), std::string::npos) << state;
    for (int round = 0; round < 2 && state.find("animating=0") == std::string::npos; ++round) {
        ASSERT_EQ(
            X("mousemove " + std::to_string(checkX + dx) + " " + std::to_string(checkY + dy) + " click 1"),
            0);
        for (int attempt = 0; attempt < 10 && state.find("animating=0") == std::string::npos; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ASSERT_TRUE(ask());
        }
    }
    EXPECT_NE(state.find("animating=0"), std::string::npos) << state;
}

// A program cursor (a PNG with its hot spot, by resource id) reaches the X server as a colour
// cursor: XFixes, read through python's ctypes, hands back its size, hot spot and pixels, which
// equal PIL's reading of the PNG (premultiplied, as X keeps cursor pixels).
TEST_F(XvfbDemo, ProgramCursorsReachTheServerWithTheirPictureAndHotSpot) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || RunCommand(python + " -c 'import PIL, ctypes.util; "
                                              "assert ctypes.util.find_library(\"Xfixes\")'") != 0)
        GTEST_SKIP() << "python3 with PIL and libXfixes are needed";
    demo_ = StartBackground("env -u MOVANTO_HEADLESS DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 " +
                            UiDemoPath() + " --cursor 7101 --control-dir " + dir_.str() + " >" +
                            dir_.file("demo.log") + " 2>&1");
    ASSERT_GT(demo_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 15000))
        << testsupport::ReadFileText(dir_.file("demo.log"));
    int left, top, right, bottom;
    std::istringstream ready(testsupport::ReadFileText(dir_.path() / "ready"));
    ASSERT_TRUE(ready >> left >> top >> right >> bottom);
    const std::string script = dir_.file("cursor.py");
    testsupport::WriteFileText(
        script,
        "import ctypes, ctypes.util, sys\n"
        "from PIL import Image\n"
        "x = ctypes.CDLL(ctypes.util.find_library('X11'))\n"
        "xf = ctypes.CDLL(ctypes.util.find_library('Xfixes'))\n"
        "class Img(ctypes.Structure):\n"
        "    _fields_ = [('x', ctypes.c_short), ('y', ctypes.c_short), ('width', ctypes.c_ushort),\n"
        "                ('height', ctypes.c_ushort), ('xhot', ctypes.c_ushort), ('yhot', ctypes.c_ushort),\n"
        "                ('serial', ctypes.c_ulong), ('pixels', ctypes.POINTER(ctypes.c_ulong)),\n"
        "                ('atom', ctypes.c_ulong), ('name', ctypes.c_char_p)]\n"
        "x.XOpenDisplay.restype = ctypes.c_void_p\n"
        "x.XOpenDisplay.argtypes = [ctypes.c_char_p]\n"
        "xf.XFixesGetCursorImage.restype = ctypes.POINTER(Img)\n"
        "xf.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]\n"
        "d = x.XOpenDisplay(sys.argv[1].encode())\n"
        "im = xf.XFixesGetCursorImage(d).contents\n"
        "png = Image.open(sys.argv[2]).convert('RGBA')\n"
        "px = [im.pixels[i] & 0xFFFFFFFF for i in range(im.width * im.height)]\n"
        "want = [(a << 24) | ((r * a // 255) << 16) | ((g * a // 255) << 8) | (b * a // 255)\n"
        "        for r, g, b, a in png.getdata()]\n"
        "same = (im.width, im.height) == png.size and px == want\n"
        "print(im.width, im.height, im.xhot, im.yhot, int(same))\n");
    // Over an empty part of the frame's client area.
    const std::string at = std::to_string(right - 60) + " " + std::to_string(bottom - 40);
    std::string out;
    for (int attempt = 0; attempt < 25; ++attempt) {
        X("mousemove " + at);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        out.clear();
        RunCommand(python + " " + script + " " + display_ + " " + MOVANTO_IMAGES_DIR + "/drag_drop.png", &out);
        if (out.rfind("32 32 1 1", 0) == 0)
            break;
        X("mousemove " + std::to_string(right - 70) + " " + std::to_string(bottom - 50));
    }
    EXPECT_EQ(out, "32 32 1 1 1\n") << testsupport::ReadFileText(dir_.file("demo.log"));
}

} // namespace
