// The TN fader driven by real X input: on an X server (Xvfb, SDL's X11 driver) xdotool clicks
// right of the thumb (12 pixels from its middle: beside it, inside the 150-pixel fader even at
// the track's end) and double-clicks on it; after each step the value and the number of
// notifications the peer (a second run of this program, showing the fader in a window) reports
// follow the fader's rules.
#include "legacy/TN_Fader.h"

#include "TestSupport.h"

#include <win32/present.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// Does two things: its presence turns the peer test on, and its value names the folder through
// which both processes exchange "ready", "request-N", "state-N" and "quit".
constexpr const char* kPeerDirVariable = "MOVANTO_FADER_PEER_DIR";
// Counted in the peer process only; the test process sees it through the state files.
int g_notifications = 0;

// The reader acts as soon as the file exists. Renaming a finished file within the same folder
// makes it appear complete, so no half-written line is read.
void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Only position changes count. The notice of a release is another message, so a click that
    // steps once reports 1.
    if (m == TNM_FADER_HPOS)
        ++g_notifications;
    return DefWindowProcA(h, m, w, l);
}

// The peer: a window with a fader of maximum 100 (150 x 18, thumb 20, default 50); a request
// "set V" puts the fader at V and forgets the notifications, every request is answered with
// "pos THUMB-PIXEL NOTIFICATIONS".
TEST(FaderOnDisplay, ShowsTheFaderUntilAskedToQuit) {
    // In an ordinary run of the whole test program the variable is unset and this test is skipped.
    if (!std::getenv(kPeerDirVariable))
        GTEST_SKIP() << "run by FaderOnXvfb with " << kPeerDirVariable;
    // Has to be set before the presenter starts, whose mode the next line checks.
    setenv("MOVANTO_HEADLESS", "0", 1);
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    const fs::path dir = std::getenv(kPeerDirVariable);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "FaderXvfbHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "FaderXvfbHost", "host", WS_POPUP | WS_VISIBLE, 100, 100, 300, 100,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    TN_Fader fader;
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 160, 28),
                             CWnd::FromHandle(host), 1234));
    fader.Init(1234, 100, 50, 0, 50, CWnd::FromHandle(host), nullptr, nullptr, nullptr, TNF_HORIZONTAL);
    fader.SetThumbSize(20, 18);
    ::UpdateWindow(host);
    win32::FlushPresenter();
    // The fader's own corner in screen pixels, which the test process adds to each of its mouse
    // positions.
    POINT origin{0, 0};
    ::ClientToScreen(fader.m_hWnd, &origin);
    // Written last, after the windows are made and the presenter is flushed, because the test
    // process begins to click once this file exists.
    WriteAtomically(dir / "ready", std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n");
    // Lets the peer end by itself if the test process dies without writing "quit".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ec;
    int answered = 0;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        // All waiting input is handled before a request is looked for, so the answer includes the
        // clicks that have already arrived.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Requests are numbered from 1 and answered strictly in turn. A skipped number would leave
        // the peer waiting for it.
        const fs::path request = dir / ("request-" + std::to_string(answered + 1));
        if (fs::exists(request, ec)) {
            std::istringstream words(ReadFileText(request));
            fs::remove(request, ec);
            std::string verb;
            int value = 0;
            // A plain "ask" has no number to read, so the condition fails and only the state is
            // reported.
            if (words >> verb >> value && verb == "set") {
                // The move itself does not notify, and the count restarts at 0, so the next state
                // shows only what the following clicks caused.
                fader.SetPos(value, false);
                g_notifications = 0;
            }
            ++answered;
            WriteAtomically(dir / ("state-" + std::to_string(answered)),
                            std::to_string(fader.GetPos()) + " " + std::to_string(fader.ThumbPixel()) + " " +
                                std::to_string(g_notifications) + "\n");
        }
        win32::FlushPresenter();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fader.DestroyWindow();
    DestroyWindow(host);
}

class FaderOnXvfb : public ::testing::Test {
protected:
    // The -1 values remain when no answer comes, and they match no expected position or count.
    struct State {
        int pos = -1, thumb = -1, notes = -1;
    };
    void SetUp() override {
        // Skipping here leaves SetUp at once. TearDown still runs, and finds peer_ at 0 and
        // possibly no server.
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, "800x600x24");
        display_ = xvfb_->Display();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    }
    void TearDown() override {
        if (peer_ > 0) {
            // The peer is asked to leave first and has 300 ms for it, then it is stopped, and only
            // then does the X server it draws on go away.
            WriteFileText(dir_.path() / "quit", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            StopProcess(peer_);
        }
        xvfb_.reset();
    }
    int X(const std::string& args) {
        const int rc = xvfb_->Xdotool(args);
        // xdotool returns before the peer has necessarily seen the input; the pause gives the
        // events time to arrive before the next request.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return rc;
    }
    // Sends one request and waits up to 10 seconds for the state with the same number. asked_ has
    // to advance in step with the peer's own count, so each request goes through here.
    State Ask(const std::string& request = "ask") {
        ++asked_;
        WriteFileText(dir_.path() / ("request-" + std::to_string(asked_)), request);
        State s;
        const fs::path state = dir_.path() / ("state-" + std::to_string(asked_));
        if (WaitForFile(state, 10000))
            std::istringstream(ReadFileText(state)) >> s.pos >> s.thumb >> s.notes;
        return s;
    }
    // Turns a point inside the fader into the "x y" text xdotool expects, using the origin read
    // from "ready".
    std::string At(int x, int y) const { return std::to_string(ox_ + x) + " " + std::to_string(oy_ + y); }
    // Declared before xvfb_, which is built on it, so the folder outlives the server when the
    // fixture is destroyed.
    testsupport::ScopedTempDir dir_;
    std::string display_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int peer_ = 0;
    int asked_ = 0;
    int ox_ = 0, oy_ = 0;
};

TEST_F(FaderOnXvfb, AClickBesideTheThumbStepsToTheEndAndADoubleClickTogglesTheDefault) {
    // The peer is this same executable, reached through /proc, with the filter set to the peer
    // test. MOVANTO_HEADLESS is removed from its environment and SDL is pointed at the Xvfb
    // display.
    peer_ =
        StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir_.str() +
                        " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=FaderOnDisplay.* >" + dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream(ReadFileText(dir_.path() / "ready")) >> ox_ >> oy_;
    // Without a window manager the first click activates the window; away from the fader.
    ASSERT_EQ(X("mousemove " + At(250, 70) + " click 1 sleep 0.5"), 0);
    ASSERT_EQ(Ask().pos, 50) << ReadFileText(dir_.file("peer.log"));
    // The step is 2 units: 98 just reaches 100, while 99 has no room for it, stays and notifies
    // nothing.
    const struct { int from, to, notes; } clicks[] = {{98, 100, 1}, {99, 99, 0}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.from);
        const State before = Ask("set " + std::to_string(c.from));
        ASSERT_EQ(before.pos, c.from);
        // After the double-click time: each click stands alone.
        ASSERT_EQ(X("sleep 0.7 mousemove " + At(before.thumb + 12, 9) + " click 1"), 0);
        const State after = Ask();
        EXPECT_EQ(after.pos, c.to);
        EXPECT_EQ(after.notes, c.notes);
    }
    State s = Ask("set 80");
    for (int expected : {50, 80}) {
        // Two clicks 80 ms apart form the double click, and the 0.7 s before them keep them apart
        // from the previous pair. The thumb moves with each toggle, so the position comes from the
        // latest state.
        ASSERT_EQ(X("sleep 0.7 mousemove " + At(s.thumb, 9) + " click --repeat 2 --delay 80 1"), 0);
        s = Ask();
        EXPECT_EQ(s.pos, expected);
    }
}

} // namespace
