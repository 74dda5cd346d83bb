// Group clicks on a shown tool bar: on an X server (Xvfb, SDL's X11 driver) xdotool clicks a group
// button of an outline whose buttons are solid colours; the X screen, read with xwd and judged with
// python's PIL, shows the group's children below it and the next button pushed down by their
// described heights, and after a second click the children gone and the button back. The shown
// window lives in a second run of this test program (the peer below), driven through files.
#include "WOXToolBar.h"

#include <win32/present.h>
#include <windows.h>

#include "TestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Names the directory both processes share. When it is unset the peer test skips itself, so a
// plain run of this program opens no window on a display.
constexpr const char* kPeerDirVariable = "MOVANTO_TOOLBAR_PEER_DIR";

// Pairs a button with its colour as text, because the same string goes into the description as the
// background colour and to the python script as the colour to look for.
struct Colour {
    const char* button;
    const char* rgb;
};
// The order counts: WriteDescription pairs the entries by index with its heights and widths. The
// colours must differ from one another, or two buttons would share a box.
const Colour kColours[] = {{"IDC_A", "255,0,0"},    {"IDC_G", "0,255,0"},   {"IDC_G1", "0,0,255"},
                           {"IDC_G2", "255,255,0"}, {"IDC_C", "0,255,255"}};

// A 2 x 2 grey BMP: a button paints its background colour only over a state bitmap.
void WriteStateBitmap(const fs::path& path) {
    const unsigned char bmp[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                   0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 128, 128, 128, 128, 128, 128, 0, 0, 128, 128, 128, 128, 128, 128,
                                   0, 0};
    // The length is given explicitly because the bytes contain zeros, at which a string built from
    // a plain pointer would end.
    WriteFileText(path, std::string(reinterpret_cast<const char*>(bmp), sizeof bmp));
}

// Writes three files that refer to each other: Bar.ini names controls.ini as its template file,
// and the templates there draw on state.bmp. Each rect starts at 0,0, so a button's place can come
// only from the outline while its size comes from the rect.
void WriteDescription(const fs::path& dir) {
    WriteStateBitmap(dir / "state.bmp");
    std::string templates = "[general]\ndib0=state.bmp\n";
    std::string description = "[dialog]\ncontrolTemplateFile=controls.ini\n";
    // Indexed like kColours, giving A 20, G 25, G1 15, G2 18 and C 30. The heights all differ, so
    // a sum that takes the wrong button shows up in the expected boxes.
    const int heights[] = {20, 25, 15, 18, 30};
    const int widths[] = {80, 80, 60, 60, 80};
    for (int i = 0; i < 5; ++i) {
        templates += std::string("[t") + kColours[i].button + "]\ncontrolClass=CWOX_UniButton\nstandardButtonDib=dib0\nbackgroundColor=" +
                     kColours[i].rgb + "\n";
        description += std::string("[") + kColours[i].button + "]\ntype=CWOX_UniButton\ntemplate=t" +
                       kColours[i].button + "\nstyle=WS_CHILD|WS_VISIBLE\nrect=0,0," + std::to_string(widths[i]) + "," +
                       std::to_string(heights[i]) + "\n";
    }
    // The second number is the place in the top list and the third the place among the children,
    // with 00 for the top button itself. IDC_G1 and IDC_G2 are therefore children of IDC_G.
    description += "[TREE_ELEMENTS]\n01.01.00=IDC_A\n01.02.00=IDC_G\n01.02.01=IDC_G1\n01.02.02=IDC_G2\n"
                   "01.03.00=IDC_C\n";
    WriteFileText(dir / "controls.ini", templates);
    WriteFileText(dir / "Bar.ini", description);
}

// The other process reads the file as soon as it appears. Writing under another name in the same
// directory and renaming lets it see either no file or the whole text, not a half-written line.
void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

// The peer: shows the tool bar on the display named by DISPLAY, writes "ready" with the sheet's
// screen origin and the group button's screen centre, and ends on "quit".
TEST(ToolBarOnDisplayPeer, ShowsTheToolBarUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by ToolBarOnXvfb with " << kPeerDirVariable;
    const fs::path dir = dirText;
    // Has to happen before StartPresenter, whose answer is required to be the display mode.
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    {
        // The inner block destroys the bar first, then the host, and both before StopPresenter
        // runs.
        CWnd host;
        // The host stands away from the screen's corner, so screen and client coordinates differ
        // and the origin reported below really matters.
        ASSERT_TRUE(host.CreateEx(0, nullptr, "toolbar", WS_POPUP | WS_VISIBLE, 40, 40, 300, 300, nullptr, nullptr));
        CWOX_ToolBar bar;
        ASSERT_TRUE(bar.Create((dir.string() + "/").c_str(), "Bar.ini", &host));
        bar.SetStyle(WOXTB_STYLE_OUTLINE);
        bar.SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
        bar.LayoutButtons();
        // Painting and flushing come before "ready" is written, so the test does not start looking
        // at a window that has not been drawn yet.
        UpdateWindow(host.GetSafeHwnd());
        win32::FlushPresenter();
        POINT origin{0, 0};
        ClientToScreen(bar.GetSheet()->GetSafeHwnd(), &origin);
        RECT group{};
        // GetWindowRect answers in screen coordinates, which is what xdotool needs. With the group
        // at 0,20,80,45 in the sheet, the centre lies 40 right of and 32 below the sheet's origin.
        GetWindowRect(bar.GetControlByName("IDC_G")->GetSafeHwnd(), &group);
        WriteAtomically(dir / "ready", std::to_string(origin.x) + " " + std::to_string(origin.y) + " " +
                                           std::to_string((group.left + group.right) / 2) + " " +
                                           std::to_string((group.top + group.bottom) / 2) + "\n");
        // The deadline ends the peer even if the test process dies before it can write "quit".
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::error_code ec;
        while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
            MSG msg;
            // PeekMessage does not block, so the loop keeps returning to the check for "quit"; a
            // blocking read would sit there until the next message.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            win32::FlushPresenter(200);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    win32::StopPresenter();
}

// Owns the X server and the peer process. SetUp starts only the server; the test starts the peer
// once the description is written.
class ToolBarOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
            if (!testsupport::HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        python_ = testsupport::SystemPython();
        // Tries the import itself, since python may be installed without these modules.
        if (python_.empty() || testsupport::RunCommand(python_ + " -c 'import PIL, numpy'") != 0)
            GTEST_SKIP() << "python3 with PIL and numpy judges the screen";
        // The 300 x 300 host at 40,40 fits on this screen, and 24 bits of depth keep the pure
        // colours exact for the script.
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, "640x480x24");
        display_ = xvfb_->Display();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    }
    // Also runs after a skip in SetUp, when there is no peer and perhaps no server.
    void TearDown() override {
        if (peer_ > 0) {
            // Asks the peer to end by itself, which its loop notices within a few rounds, and
            // stops the process afterwards in any case. The server goes last, so the peer does not
            // lose its display while closing.
            WriteFileText(dir_.path() / "quit", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            testsupport::StopProcess(peer_);
        }
        xvfb_.reset();
    }
    // The boxes of the buttons' colours on the X screen, relative to the sheet's origin.
    std::map<std::string, std::string> Boxes() {
        const std::string xwd = dir_.file("screen.xwd"), png = dir_.file("screen.png");
        std::map<std::string, std::string> boxes;
        // A failed screenshot gives an empty map, which equals no expected layout, so AwaitBoxes
        // simply tries again.
        if (testsupport::RunCommand("xwd -root -silent -display " + display_ + " >" + xwd) != 0 ||
            testsupport::RunCommand("convert xwd:" + xwd + " png:" + png + " 2>/dev/null") != 0)
            return boxes;
        std::string command = python_ + " " + MOVANTO_SOURCE_DIR +
                              "/tests/movanto/WOXGuiLibraries/woxgui/colour_boxes.py " + png;
        for (const Colour& c : kColours)
            command += std::string(" ") + c.button + "=" + c.rgb;
        std::string out;
        testsupport::RunCommand(command, &out);
        std::istringstream lines(out);
        std::string name, first;
        // A line is either "IDC_G1 none" or a name with four numbers, so the second word is read
        // as text before it is taken for a number.
        while (lines >> name >> first) {
            if (first == "none") {
                boxes[name] = "none";
                continue;
            }
            int l = std::stoi(first), t, r, b;
            lines >> t >> r >> b;
            // With the sheet's origin at 40,40, a screen box of 40 60 120 85 becomes "0,20,80,45".
            boxes[name] = std::to_string(l - originX_) + "," + std::to_string(t - originY_) + "," +
                          std::to_string(r - originX_) + "," + std::to_string(b - originY_);
        }
        return boxes;
    }
    // Waits until the screen shows the layout (the peer paints on its own time).
    std::map<std::string, std::string> AwaitBoxes(const std::map<std::string, std::string>& want) {
        // Returns the last reading instead of a yes or no, so a failed comparison prints what the
        // screen really showed. The 30 pauses of 200 ms allow at least six seconds.
        std::map<std::string, std::string> got;
        for (int attempt = 0; attempt < 30; ++attempt) {
            got = Boxes();
            if (got == want)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return got;
    }

    // Declared before xvfb_, which is built from it, and so destroyed after it.
    testsupport::ScopedTempDir dir_;
    std::string display_, python_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int peer_ = 0;
    // Read from "ready"; Boxes gives sheet coordinates only after that.
    int originX_ = 0, originY_ = 0;
};

TEST_F(ToolBarOnXvfb, GroupClicksMoveTheFollowingButtonsByTheChildrensHeights) {
    WriteDescription(dir_.path());
    // The path through /proc with this process's number runs this same binary. "/proc/self" would
    // not do, as it would name whichever process opens it. The filter keeps the second run to the
    // peer test, and its output lands in a log shown with failures.
    peer_ = testsupport::StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" +
                                         dir_.str() + " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" +
                                         std::to_string(getpid()) + "/exe --gtest_filter=ToolBarOnDisplayPeer.* >" +
                                         dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(testsupport::WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream ready(ReadFileText(dir_.path() / "ready"));
    int gx, gy;
    ASSERT_TRUE(ready >> originX_ >> originY_ >> gx >> gy);

    // Stacked heights: A ends at 20, G at 20 + 25 = 45, C at 45 + 30 = 75.
    const std::map<std::string, std::string> collapsed = {
        {"IDC_A", "0,0,80,20"}, {"IDC_G", "0,20,80,45"}, {"IDC_G1", "none"}, {"IDC_G2", "none"}, {"IDC_C", "0,45,80,75"}};
    // The children stand 10 to the right and take 15 + 18 = 33, so C moves from 45 to 78.
    const std::map<std::string, std::string> expanded = {{"IDC_A", "0,0,80,20"},
                                                         {"IDC_G", "0,20,80,45"},
                                                         {"IDC_G1", "10,45,70,60"},
                                                         {"IDC_G2", "10,60,70,78"},
                                                         {"IDC_C", "0,78,80,108"}};
    // Checked before the click, so that the open layout can only be its result.
    EXPECT_EQ(AwaitBoxes(collapsed), collapsed) << ReadFileText(dir_.file("peer.log"));

    const std::string click = "mousemove " + std::to_string(gx) + " " + std::to_string(gy);
    ASSERT_EQ(xvfb_->Xdotool(click), 0);
    // Lets the peer handle the pointer's move before the button goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xvfb_->Xdotool("click 1"), 0);
    EXPECT_EQ(AwaitBoxes(expanded), expanded) << ReadFileText(dir_.file("peer.log"));

    // The second click elsewhere on the button and after the double-click time: two single clicks.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
    // 20 left of the centre is x = 20 in a button 80 wide, still inside the group.
    ASSERT_EQ(xvfb_->Xdotool("mousemove " + std::to_string(gx - 20) + " " + std::to_string(gy)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xvfb_->Xdotool("click 1"), 0);
    EXPECT_EQ(AwaitBoxes(collapsed), collapsed) << ReadFileText(dir_.file("peer.log"));
}

} // namespace

namespace {

// The same tool bar headless, from its own capture: what the X screen must show.
TEST(ToolBarCapture, TheCaptureShowsTheButtonsWhereTheOutlinePutsThem) {
    std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL, numpy'") != 0)
        GTEST_SKIP() << "python3 with PIL and numpy judges the capture";
    testsupport::ScopedTempDir dir;
    WriteDescription(dir.path());
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "toolbar", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    CWOX_ToolBar bar;
    ASSERT_TRUE(bar.Create((dir.str() + "/").c_str(), "Bar.ini", &host));
    bar.SetStyle(WOXTB_STYLE_OUTLINE);
    bar.SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
    bar.LayoutButtons();
    // Takes a fresh capture on each call. The host is captured from its own corner, so no origin
    // is subtracted and the script's text is compared as it comes.
    auto boxes = [&] {
        const std::string png = dir.file("bar.png");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // string.
        EXPECT_TRUE(win32::CaptureWindow(host.GetSafeHwnd(), png));
        std::string command = python + " " + MOVANTO_SOURCE_DIR +
                              "/tests/movanto/WOXGuiLibraries/woxgui/colour_boxes.py " + png;
        for (const Colour& c : kColours)
            command += std::string(" ") + c.button + "=" + c.rgb;
        std::string out;
        testsupport::RunCommand(command, &out);
        return out;
    };
    EXPECT_EQ(boxes(), "IDC_A 0 0 80 20\nIDC_G 0 20 80 45\nIDC_G1 none\nIDC_G2 none\nIDC_C 0 45 80 75\n");
    // No waiting here: the new layout has to be in place when the call returns, as the next
    // capture follows at once.
    dynamic_cast<CWOX_UniButton*>(bar.GetControlByName("IDC_G"))->SimulateClick();
    EXPECT_EQ(boxes(), "IDC_A 0 0 80 20\nIDC_G 0 20 80 45\nIDC_G1 10 45 70 60\nIDC_G2 10 60 70 78\nIDC_C 0 78 80 108\n");
}

} // namespace
