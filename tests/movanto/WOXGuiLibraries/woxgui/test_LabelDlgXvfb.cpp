// The label editor and the column header driven by real X input: on an X server (Xvfb, SDL's X11
// driver) xdotool types into a CWOX_LabelDlg and ends it with Return, Escape or a click
// elsewhere, and drags a header column; a second run of this test program (the peer below)
// shows them and reports through files.
#include "WOXLabelDlg.h"

#include "TestSupport.h"

#include <afxcmn.h>
#include <win32/present.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// Runs this test program a second time and lets the two processes talk through files in one
// directory. The fixture starts Xvfb, and its test starts the peer, which finds the directory in
// this environment variable; without the variable the peer test skips itself. The peer writes
// screen positions to "ready", then polls for "open-N", "order-request" and "quit", and answers
// with "opened-N", "closed-N" and "order". The driver waits for an answer before it goes on, so
// input is sent to a window that is already up.
constexpr const char* kPeerDirVariable = "MOVANTO_LABELDLG_PEER_DIR";

// The other process polls for the final name and reads at once, so the file must appear with its
// whole text. The text goes to a .tmp file in the same directory, and the rename then puts it in
// place in one step.
void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

// Turns a close into a file. The peer's loop raises round before it creates an editor, so the
// number matches the request: the second editor, ended by Escape, gives "Neu|1" in closed-2.
struct Reporter : CWOX_LabelDlgListener {
    void OnLabelDlgClosed(const CWOX_Sender& sender) override {
        auto* dlg = static_cast<CWOX_LabelDlg*>(sender.GetOwner());
        const bool cancelled = (dlg->GetState() & CWOX_LabelDlg::kStateCancelled) != 0;
        WriteAtomically(dir / ("closed-" + std::to_string(round)),
                        dlg->GetText() + "|" + (cancelled ? "1" : "0") + "\n");
    }
    fs::path dir;
    int round = 0;
};

// Gives a client point in screen coordinates, which xdotool's mousemove needs. The trailing space
// lets several results be joined into one line and read back with >>.
std::string Screen(HWND w, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(w, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y) + " ";
}

// The peer: a host window with an edit and a header; opens an editor on "open-N", answers
// "order-request" with the header's order, ends on "quit".
TEST(LabelDlgOnDisplay, ShowsEditorsUntilAskedToQuit) {
    if (!std::getenv(kPeerDirVariable))
        GTEST_SKIP() << "run by LabelDlgOnXvfb with " << kPeerDirVariable;
    // Set before StartPresenter, which must come up in display mode for real X input to reach the
    // windows.
    setenv("MOVANTO_HEADLESS", "0", 1);
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    const fs::path dir = std::getenv(kPeerDirVariable);
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr));
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 80, 200, 100}, &host, 7));
    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_DRAGDROP | HDS_FULLDRAG,
                              RECT{0, 150, 300, 170}, &host, 8));
    // Three columns of 100 px fill the 300 px header, so x = 50 lies in the first and x = 280 in
    // the last.
    for (int i = 0; i < 3; ++i) {
        HDITEM item{};
        item.mask = HDI_WIDTH | HDI_TEXT;
        item.cxy = 100;
        item.pszText = const_cast<char*>("col");
        header.InsertItem(i, &item);
    }
    ::UpdateWindow(host.m_hWnd);
    win32::FlushPresenter();
    Reporter reporter;
    reporter.dir = dir;
    // Written after the flush, because the driver starts as soon as this file exists. The four
    // points are an empty spot of the host, the inside of the edit, the first column and the last
    // column; the driver reads the eight numbers in the same order.
    WriteAtomically(dir / "ready", Screen(host.m_hWnd, 300, 40) + Screen(other.m_hWnd, 20, 10) +
                                       Screen(header.m_hWnd, 50, 10) + Screen(header.m_hWnd, 280, 10) + "\n");
    // The limit ends the peer after 120 seconds even if nobody writes "quit".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // With an error code the file functions report a failure here and do not throw out of the
    // loop.
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (CWnd::WalkPreTranslateTree(nullptr, &msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Requests are served in sequence: while round is 0, open-1 is the one name looked for.
        const fs::path open = dir / ("open-" + std::to_string(reporter.round + 1));
        if (fs::exists(open, ec)) {
            fs::remove(open, ec);
            ++reporter.round;
            auto* dlg = new CWOX_LabelDlg;
            dlg->AddListener(&reporter);
            if (dlg->Create(nullptr, "Old", RECT{10, 10, 150, 30}, &host)) {
                ::UpdateWindow(host.m_hWnd);
                win32::FlushPresenter();
                // Comes after the flush, so the editor has been presented before the driver begins
                // to type.
                WriteAtomically(dir / ("opened-" + std::to_string(reporter.round)), "1\n");
            } else {
                // After a failed Create the object still belongs to this code. After a successful
                // one it is not deleted here.
                delete dlg;
            }
        }
        if (fs::exists(dir / "order-request", ec)) {
            // Removed before the answer is written; otherwise the next pass of the loop would
            // answer the same request again.
            fs::remove(dir / "order-request", ec);
            // The element at place i is the index of the column shown there, so "1 2 0" means that
            // the first column now stands last.
            int order[3] = {};
            ::SendMessageA(header.m_hWnd, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
            WriteAtomically(dir / "order", std::to_string(order[0]) + " " + std::to_string(order[1]) + " " +
                                               std::to_string(order[2]) + "\n");
        }
        win32::FlushPresenter();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class LabelDlgOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves SetUp at once, so xvfb_ stays null or display_ empty, and the test
        // body does not run.
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, "800x600x24");
        display_ = xvfb_->Display();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp. Then peer_ is still 0 and there is nobody to
        // ask to quit.
        if (peer_ > 0) {
            WriteFileText(dir_.path() / "quit", "1");
            // Gives the peer, which looks for "quit" about every 10 ms, time to leave by itself
            // before it is stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            StopProcess(peer_);
        }
        // The server goes after its client; reset on an empty pointer does nothing.
        xvfb_.reset();
    }
    // Returns xdotool's exit code. The pause gives the peer time to handle the input before the
    // next command.
    int X(const std::string& args) {
        const int rc = xvfb_->Xdotool(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return rc;
    }
    // Declared before xvfb_, which is built with it, so the directory is destroyed after the
    // server object.
    testsupport::ScopedTempDir dir_;
    std::string display_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int peer_ = 0;
};

TEST_F(LabelDlgOnXvfb, TypedTextAndCancelBitReachTheListenerOnceAndColumnsDrag) {
    // The path under /proc with this process's own pid names the running test binary. "/proc/self"
    // would not do, since the command is started through env. The filter limits the second run to
    // the peer test, and its output goes to peer.log for the failure messages.
    peer_ =
        StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir_.str() +
                        " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=LabelDlgOnDisplay.* >" + dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream ready(ReadFileText(dir_.path() / "ready"));
    int hx, hy, ox, oy, c0x, c0y, c2x, c2y;
    ASSERT_TRUE(ready >> hx >> hy >> ox >> oy >> c0x >> c0y >> c2x >> c2y);
    // Without a window manager the keys go to the window under the pointer.
    ASSERT_EQ(X("mousemove " + std::to_string(hx) + " " + std::to_string(hy)), 0);
    // Clicks the empty spot of the host while no editor is open, so it cannot end one.
    X("click 1");
    struct Case {
        const char* end; // xdotool command ending the editing
        bool click;
        const char* expected;
    };
    const Case cases[] = {
        {"key Return", false, "Neu|0\n"}, {"key Escape", false, "Neu|1\n"}, {nullptr, true, "Neu|0\n"}};
    int round = 0;
    for (const Case& c : cases) {
        ++round;
        SCOPED_TRACE(round);
        WriteFileText(dir_.path() / ("open-" + std::to_string(round)), "1");
        ASSERT_TRUE(WaitForFile(dir_.path() / ("opened-" + std::to_string(round)), 10000))
            << ReadFileText(dir_.file("peer.log"));
        // The pointer has to be inside the host for the keys to arrive, and this spot is clear of
        // both the editor and the edit.
        ASSERT_EQ(X("mousemove " + std::to_string(hx) + " " + std::to_string(hy)), 0);
        // "Neu" replaces "Old" because the editor opens with its whole text selected.
        ASSERT_EQ(X("type --delay 60 Neu"), 0);
        if (c.click)
            ASSERT_EQ(X("mousemove " + std::to_string(ox) + " " + std::to_string(oy) + " click 1"), 0);
        else
            ASSERT_EQ(X(c.end), 0);
        const fs::path closed = dir_.path() / ("closed-" + std::to_string(round));
        ASSERT_TRUE(WaitForFile(closed, 10000)) << ReadFileText(dir_.file("peer.log"));
        EXPECT_EQ(ReadFileText(closed), c.expected);
    }
    // Exactly one notification each: no further file appeared.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(dir_.path() / "closed-4"));
    // A column dragged from the first place to the last.
    ASSERT_EQ(X("mousemove " + std::to_string(c0x) + " " + std::to_string(c0y)), 0);
    ASSERT_EQ(X("mousedown 1"), 0);
    // Small steps make the header see a drag and not one jump. The loop can stop short of the
    // goal, hence the exact move after it: from 50 to 280 it gives 70, 110, 150, 190, 230 and 270,
    // then 280.
    for (int x = c0x + 20; x <= c2x; x += 40)
        ASSERT_EQ(X("mousemove " + std::to_string(x) + " " + std::to_string(c0y)), 0);
    ASSERT_EQ(X("mousemove " + std::to_string(c2x) + " " + std::to_string(c0y)), 0);
    ASSERT_EQ(X("mouseup 1"), 0);
    WriteFileText(dir_.path() / "order-request", "1");
    ASSERT_TRUE(WaitForFile(dir_.path() / "order", 10000));
    EXPECT_EQ(ReadFileText(dir_.path() / "order"), "1 2 0\n");
}

} // namespace
