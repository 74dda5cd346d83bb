// The tree-list control driven by real X input: on an X server (Xvfb, SDL's X11 driver) xdotool
// clicks, Ctrl- and Shift-clicks, presses, drags and ticks check boxes; after each step the
// selection, order and check states the peer (a second run of this program) reports equal the
// rules; ImageMagick's import of the screen equals the control's own off-screen capture.
#include "WOXTreeListCtrl.h"

#include "TestSupport.h"

#include <win32/present.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::ReadFileText;
using testsupport::StartBackground;
using testsupport::StopProcess;
using testsupport::WaitForFile;
using testsupport::WriteFileText;

// Names the directory through which the two processes talk. An ordinary test run leaves it unset,
// so the peer test skips itself; the driver sets it on the command line of the second run.
constexpr const char* kPeerDirVariable = "MOVANTO_TREELIST_PEER_DIR";

// The text goes to a ".tmp" name first and the rename puts it in place in one step. Whoever waits
// for the final name to appear therefore never reads a half-written answer.
void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

// Walks the children of the root from first to last, so all three lists come out in row order and
// not in click order: ticking or selecting r3 before r1 still gives "r1 r3". The trailing newline
// is part of what the driver compares.
std::string State(CWOXTreeListCtrl* ctrl) {
    std::string selected, order, checked;
    for (TreeElement* e = ctrl->GetChildItem(TLI_ROOT); e; e = ctrl->GetNextSiblingItem(e)) {
        order += std::string(order.empty() ? "" : " ") + e->text;
        if (e->state & TLIS_SELECTED)
            selected += std::string(selected.empty() ? "" : " ") + e->text;
        if (e->state & TLIS_CHECKED)
            checked += std::string(checked.empty() ? "" : " ") + e->text;
    }
    return "sel=" + selected + "|order=" + order + "|checked=" + checked + "\n";
}

// The peer: a host window with a control of six movable rows; answers "state-N" requests and
// "capture" with the control's own painting.
TEST(TreeListOnDisplay, ShowsTheControlUntilAskedToQuit) {
    if (!std::getenv(kPeerDirVariable))
        GTEST_SKIP() << "run by TreeListOnXvfb with " << kPeerDirVariable;
    // Set before the presenter starts; the check that follows stops the test unless real display
    // mode was chosen, because xdotool needs a window on the X server to click.
    setenv("MOVANTO_HEADLESS", "0", 1);
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    const fs::path dir = std::getenv(kPeerDirVariable);
    CWnd host;
    // The host is 400 x 300 and the control covers only its upper left 300 x 200, which leaves
    // host area beside and below the control for the driver's activating click at 350, 250.
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
    auto* ctrl = dynamic_cast<CWOXTreeListCtrl*>(
        CreateWOXTreeListCtrl(&host, RECT{0, 0, 300, 200}, nullptr, nullptr, 900, 0, 0, 0));
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetStyle(TLS_MULTISELECT | TLS_CHECKBOXES | TLS_LINES);
    // The driver's arithmetic depends on this height: row r covers y from 20r to 20r + 19, so six
    // rows end at 120 and y = 190 lies below them.
    ctrl->SetItemHeight(20);
    ctrl->SetExStyle(TLXS_FILLBACKGROUND);
    ctrl->SetSelectionColor(RGB(30, 60, 160));
    // All rows can be dragged. Just r2 and r5 get a check state, and it is the unticked one, so
    // the "checked" list starts empty and r5 has a box for the driver to tick.
    for (int i = 0; i < 6; ++i)
        ctrl->InsertItemWithState(("r" + std::to_string(i)).c_str(), 0,
                                  TLIS_MOVABLE | (i == 5 || i == 2 ? TLIS_UNCHECKED : 0), TLI_ROOT, TLI_LAST);
    ::UpdateWindow(host.m_hWnd);
    win32::FlushPresenter();
    // The control's client corner in screen coordinates. The driver adds it to each position it
    // clicks and crops its screenshot at it, so "ready" must be written after the window stands
    // where it will stay.
    POINT origin{0, 0};
    ::ClientToScreen(ctrl->m_hWnd, &origin);
    WriteAtomically(dir / "ready", std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n");
    // The time limit ends the peer even when the driver dies without leaving a "quit" file.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ec;
    // Counts in step with the driver's asked_: both start at 0, so the first exchange is request-1
    // and state-1.
    int answered = 0;
    std::string events;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        // The queue is emptied before any request is looked at, so input that has already arrived
        // is reflected in the state reported in the same round.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Notes the mouse messages for the control as message@y/wParam. A left press in the
            // middle of r1 gives "513@30/1". The notes go to events.log to help explain a failure;
            // no check reads them.
            if (msg.hwnd == ctrl->m_hWnd && msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
                events += std::to_string(msg.message) + "@" + std::to_string(GET_Y_LPARAM(msg.lParam)) + "/" +
                          std::to_string(msg.wParam) + " ";
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Looking just for the next number keeps answers and questions paired: a state file with
        // number N can come only from request N.
        const fs::path request = dir / ("request-" + std::to_string(answered + 1));
        if (fs::exists(request, ec)) {
            fs::remove(request, ec);
            ++answered;
            WriteAtomically(dir / ("state-" + std::to_string(answered)), State(ctrl));
            std::ofstream(dir / "events.log", std::ios::app) << answered << ": " << events << "\n";
            events.clear();
        }
        // The repaint of the window and the off-screen painting happen in the same round with no
        // messages handled between them, so both show the same control state.
        if (fs::exists(dir / "capture", ec)) {
            fs::remove(dir / "capture", ec);
            ctrl->InvalidateRect(nullptr, FALSE);
            ::UpdateWindow(ctrl->m_hWnd);
            win32::FlushPresenter();
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = 300;
            // A negative height stores the rows top down, the order in which the driver's Python
            // script reads them. With 32 bits a row takes 300 * 4 = 1200 bytes and needs no
            // padding.
            bi.bmiHeader.biHeight = -200;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            HDC dc = ::CreateCompatibleDC(nullptr);
            HBITMAP bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            // The DC's previous bitmap is kept so that it can be selected back: a bitmap must not
            // be deleted while it is selected into a DC.
            HGDIOBJ old = ::SelectObject(dc, bmp);
            ctrl->PaintWindow(dc, RECT{0, 0, 300, 200});
            // The pixel memory belongs to the bitmap, so it is written out before the bitmap is
            // deleted. The temporary stream closes at the end of this statement, which completes
            // the file before "captured" announces it.
            std::ofstream(dir / "capture.raw", std::ios::binary)
                .write(static_cast<const char*>(bits), 300 * 200 * 4);
            ::SelectObject(dc, old);
            ::DeleteObject(bmp);
            ::DeleteDC(dc);
            WriteAtomically(dir / "captured", "1\n");
        }
        win32::FlushPresenter();
        // Keeps the loop from spinning, while requests and the quit file are still noticed within
        // about 10 ms of idle time.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DestroyWOXTreeListCtrl(ctrl);
}

class TreeListOnXvfb : public ::testing::Test {
protected:
    // A skip here prevents the test body from running, but TearDown still runs, so it has to cope
    // with a peer and a server that were never started.
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import", "compare"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        if (testsupport::SystemPython().empty())
            GTEST_SKIP() << "python3 with PIL is needed";
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, "800x600x24");
        display_ = xvfb_->Display();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    }
    // The peer goes before the X server, as it is a client of that server. The quit file lets it
    // leave its loop and destroy the control; StopProcess then deals with one that did not react
    // within 300 ms.
    void TearDown() override {
        if (peer_ > 0) {
            WriteFileText(dir_.path() / "quit", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            StopProcess(peer_);
        }
        xvfb_.reset();
    }
    // The pause gives the input time to travel through the X server to the peer before the next
    // question is asked. The result is xdotool's exit code.
    int X(const std::string& args) {
        const int rc = xvfb_->Xdotool(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return rc;
    }
    // Asks for the state and waits for the file with the same number. On a timeout the peer's log
    // is returned in place of a state, so the comparison fails and its message shows what the peer
    // printed.
    std::string Ask() {
        ++asked_;
        WriteFileText(dir_.path() / ("request-" + std::to_string(asked_)), "1");
        const fs::path state = dir_.path() / ("state-" + std::to_string(asked_));
        if (!WaitForFile(state, 10000))
            return "no answer: " + ReadFileText(dir_.file("peer.log"));
        return ReadFileText(state);
    }
    // Turns a position inside the control into the screen position xdotool wants: with the origin
    // at 100, 100, At(150, 30) gives "250 130".
    std::string At(int x, int y) const { return std::to_string(ox_ + x) + " " + std::to_string(oy_ + y); }
    testsupport::ScopedTempDir dir_;
    std::string display_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    // Stays 0 until a peer is started, which is how TearDown knows whether there is one to stop.
    int peer_ = 0;
    int asked_ = 0;
    int ox_ = 0, oy_ = 0;
};

TEST_F(TreeListOnXvfb, ClicksDragsAndTicksFollowTheRulesAndTheScreenIsTheCapture) {
    // /proc/<pid>/exe is this very test program; the pid is filled in here, because "self" would
    // mean the process that looks it up. The filter limits the second run to the peer test, and
    // its output goes to peer.log for the failure messages.
    peer_ =
        StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir_.str() +
                        " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=TreeListOnDisplay.* >" + dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream(ReadFileText(dir_.path() / "ready")) >> ox_ >> oy_;
    // The middle of row r: 30 for r1, 110 for r5.
    auto row = [](int r) { return r * 20 + 10; };
    struct Step {
        const char* what;
        std::string commands;
        const char* expected;
    };
    // The steps build on one another, so their order matters. The drag ends at y = 95, below the
    // middle (90) of r4, which covers 80 to 99; r2 leaves its place and lands before r4, giving r0
    // r1 r3 r2 r4 r5. The check box is hit at x = 30, the row itself at x = 150.
    const Step steps[] = {
        {"click r1", "mousemove " + At(150, row(1)) + " click 1",
         "sel=r1|order=r0 r1 r2 r3 r4 r5|checked=\n"},
        {"Ctrl-click r3", "mousemove " + At(150, row(3)) + " keydown ctrl click 1 keyup ctrl",
         "sel=r1 r3|order=r0 r1 r2 r3 r4 r5|checked=\n"},
        {"Shift-click r4: the range from the first selected",
         "mousemove " + At(150, row(4)) + " keydown shift click 1 keyup shift",
         "sel=r1 r2 r3 r4|order=r0 r1 r2 r3 r4 r5|checked=\n"},
        {"a plain press on r2 keeps the selection", "mousemove " + At(150, row(2)) + " mousedown 1",
         "sel=r1 r2 r3 r4|order=r0 r1 r2 r3 r4 r5|checked=\n"},
        {"and its release reduces it to r2", "mouseup 1", "sel=r2|order=r0 r1 r2 r3 r4 r5|checked=\n"},
        {"dragging r2 to the lower half of r4 drops it in front of r4",
         // after the double-click time: this press is no second click
         "sleep 0.7 mousemove " + At(150, row(2)) + " mousedown 1 sleep 0.2 mousemove " + At(150, row(3)) +
             " sleep 0.2 mousemove " + At(150, 4 * 20 + 15) + " sleep 0.2 mouseup 1",
         "sel=r2|order=r0 r1 r3 r2 r4 r5|checked=\n"},
        {"a click in r5's check box ticks it", "mousemove " + At(30, row(5)) + " click 1",
         "sel=r2|order=r0 r1 r3 r2 r4 r5|checked=r5\n"},
        {"a click below the rows selects nothing new", "mousemove " + At(150, 190) + " click 1",
         "sel=r2|order=r0 r1 r3 r2 r4 r5|checked=r5\n"},
    };
    // Without a window manager the first click activates the host window; the peer has handled
    // it once it answers.
    ASSERT_EQ(X("mousemove " + At(350, 250) + " click 1 sleep 0.5"), 0);
    // Fixes the starting point: the activating click must have left the selection, the order and
    // the check states untouched.
    ASSERT_EQ(Ask(), "sel=|order=r0 r1 r2 r3 r4 r5|checked=\n");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A failing xdotool ends the test, since later steps would start from the wrong state. A
        // wrong answer is merely recorded, and the remaining steps still run.
        ASSERT_EQ(X(s.commands), 0);
        EXPECT_EQ(Ask(), s.expected);
    }
    // The screen shows what the control paints off screen.
    X("mousemove 700 500");
    WriteFileText(dir_.path() / "capture", "1");
    ASSERT_TRUE(WaitForFile(dir_.path() / "captured", 10000)) << ReadFileText(dir_.file("peer.log"));
    // Leaves the X server time to show the repaint before import reads the screen.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string python = testsupport::SystemPython();
    // BGRX matches the bytes of the 32-bit bitmap: blue, green, red and a fourth byte that is
    // ignored.
    const std::string toPng =
        "import sys\nfrom PIL import Image\n"
        "Image.frombytes('RGB', (300, 200), open(sys.argv[1], 'rb').read(), 'raw', 'BGRX')"
        ".save(sys.argv[2])\n";
    WriteFileText(dir_.path() / "topng.py", toPng);
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir_.file("topng.py") + " " + dir_.file("capture.raw") +
                                      " " + dir_.file("capture.png")),
              0);
    // The crop cuts the control's rectangle out of the whole screen, for example 300x200+100+100.
    // "+repage" then drops the offset, so the picture starts at 0, 0 like the capture it is
    // compared with.
    ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display_ + " import -window root -crop 300x200+" +
                                      std::to_string(ox_) + "+" + std::to_string(oy_) + " +repage " +
                                      dir_.file("screen.png")),
              0);
    std::string out;
    // AE counts the pixels that differ. compare prints the count on its error stream, hence the
    // redirection, and "null:" discards the difference picture.
    testsupport::RunCommand("compare -metric AE " + dir_.file("capture.png") + " " + dir_.file("screen.png") +
                                " null: 2>&1",
                            &out);
    // The text is the verdict: one differing pixel fails the test, and so does an error message
    // from compare.
    EXPECT_EQ(out, "0");
}

} // namespace
