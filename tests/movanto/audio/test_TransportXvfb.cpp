// The bands driven by real X input: on an X server (Xvfb, SDL's X11 driver) xdotool drags the
// shuttle and turns the mouse wheel over the jog of a shown strip; the shuttle's state is read
// back from the program that shows them (a second run of this test program, the peer below),
// which the test drives through files.
#include "TransportWindowFixture.h"

#include "audio/TransportCommands.h"
#include "audio/TransportState.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/CursorStepping.h"

#include <win32/timeapi.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace transporttest;
using testsupport::HaveTool;
using testsupport::ReadFileText;
using testsupport::StartBackground;
using testsupport::StopProcess;
using testsupport::WaitForFile;
using testsupport::WriteFileText;

constexpr const char* kPeerDirVariable = "MOVANTO_TRANSPORT_PEER_DIR";

void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

// The peer's fixture: shown, not headless.
class TransportOnDisplay : public TransportWindowTest {
protected:
    void SetUp() override {
        if (!std::getenv(kPeerDirVariable))
            GTEST_SKIP() << "run by TransportOnXvfb with " << kPeerDirVariable;
        unsetenv("MOVANTO_HEADLESS");
        TransportWindowTest::SetUp();
    }
};

// Shows a shuttle and a jog in a host window on the display named by DISPLAY, writes "ready"
// with their screen points, answers "state-request" with the shuttle's state and ends on "quit".
TEST_F(TransportOnDisplay, ShowsTheBandsUntilAskedToQuit) {
    ASSERT_EQ(win32::GetPresenterMode(), win32::PresenterMode::Display);
    const fs::path dir = std::getenv(kPeerDirVariable);
    ProjektInfo* arrangement = model_.AddArrangement(2, 480000);
    static ProjektInfo* target;
    target = arrangement;
    TransportNeighbours().getVideoMonitorVIP = [] { return target; };
    TestMonitorWindow window(ini_, 600, 120);
    ::MoveWindow(window.Host(), 100, 100, 600, 120, TRUE);
    auto* shuttle = new CAutoDeleteControl<CZavirShuttleControl_CButton>;
    shuttle->SetBandFile(SHUTTLE_BAND_FILE, BAND_STYLE_FLAT);
    ASSERT_TRUE(
        shuttle->Create("", WS_VISIBLE | SS_NOTIFY, RECT{100, 20, 300, 44}, window.GetHostWindow(), 1));
    auto* jog = new CAutoDeleteControl<CZavirJogControl_CButton>;
    jog->SetBandFile(JOG_BAND_FILE, BAND_STYLE_CYLINDER);
    ASSERT_TRUE(jog->Create("", WS_VISIBLE | SS_NOTIFY, RECT{100, 70, 300, 94}, window.GetHostWindow(), 2));
    ::UpdateWindow(window.Host());
    win32::FlushPresenter();
    auto screen = [](HWND w, int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(w, &p);
        return std::to_string(p.x) + " " + std::to_string(p.y) + " ";
    };
    WriteAtomically(dir / "ready", screen(shuttle->m_hWnd, 100, 12) + screen(shuttle->m_hWnd, 199, 12) +
                                       screen(shuttle->m_hWnd, 150, 12) + screen(jog->m_hWnd, 100, 12) +
                                       "\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The application's pre-translation: the wheel goes to the band under the mouse.
            if (TransportPreTranslateMessage(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (fs::exists(dir / "state-request", ec)) {
            fs::remove(dir / "state-request", ec);
            CTransportShuttleButtons& s = GetTransportShuttle();
            std::ostringstream state;
            state << s.GetAction() << " " << shuttle->GetDeflection() << " " << s.GetSpeed() << " "
                  << s.GetOffset() * 25.0 << "\n";
            WriteAtomically(dir / "state", state.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (GetTransportShuttle().IsActive())
        GetTransportShuttle().Stop();
    GetTransportShuttle().SetAction(SHUTTLE_ACTION_NONE);
}

class TransportOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed";
        xvfb_ = std::make_unique<testsupport::ScopedXvfb>(dir_, "1024x768x24");
        display_ = xvfb_->Display();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb_->Log();
    }
    void TearDown() override {
        if (peer_ > 0) {
            WriteFileText(dir_.path() / "quit", "1");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            StopProcess(peer_);
        }
        xvfb_.reset();
    }
    int X(const std::string& args) {
        const int rc = xvfb_->Xdotool(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return rc;
    }
    // action, deflection, speed and jog offset in frames.
    std::vector<double> PeerState() {
        std::error_code ec;
        fs::remove(dir_.path() / "state", ec);
        WriteFileText(dir_.path() / "state-request", "1");
        if (!WaitForFile(dir_.path() / "state", 10000))
            return {};
        std::istringstream in(ReadFileText(dir_.path() / "state"));
        std::vector<double> v(4);
        for (double& x : v)
            in >> x;
        return v;
    }
    std::string P(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

    testsupport::ScopedTempDir dir_;
    std::string display_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int peer_ = 0;
};

TEST_F(TransportOnXvfb, ShuttleDragsAndJogNotchesReadBackFromTheShuttle) {
    peer_ =
        StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir_.str() +
                        " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=TransportOnDisplay.* >" + dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream ready(ReadFileText(dir_.path() / "ready"));
    int cx, cy, ex, ey, hx, hy, jx, jy;
    ASSERT_TRUE(ready >> cx >> cy >> ex >> ey >> hx >> hy >> jx >> jy);
    ASSERT_EQ(PeerState().size(), 4u);
    // The right edge is the last pixel column: (w - 1 - w/2) / w * 2 of a deflection.
    const double edge = (199.0 - 100.0) / 200.0 * 2.0;
    struct Drag {
        int x, y;
        bool shift;
        double deflection, speed;
    } drags[] = {{ex, ey, false, edge, 9.0},
                 {hx, hy, false, 0.5, 2.0},
                 {ex, ey, true, edge, 90.0},
                 {hx, hy, true, 0.5, 20.0}};
    for (const Drag& d : drags) {
        std::vector<double> s;
        // Input the X server took before the window was ready to take it is given once more,
        // only while the drag has not started at all.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ASSERT_EQ(X("mousemove " + P(cx, cy)), 0);
            if (d.shift)
                ASSERT_EQ(X("keydown Shift_L"), 0);
            ASSERT_EQ(X("mousedown 1"), 0);
            ASSERT_EQ(X("mousemove " + P(d.x, d.y)), 0);
            for (int wait = 0; wait < 10; ++wait) {
                s = PeerState();
                if (s.size() == 4 && std::abs(s[1] - d.deflection) < 1e-9)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (s.size() != 4 || s[0] != SHUTTLE_ACTION_NONE || s[1] != 0.0)
                break;
            ASSERT_EQ(X("mouseup 1"), 0);
            if (d.shift)
                ASSERT_EQ(X("keyup Shift_L"), 0);
        }
        ASSERT_EQ(s.size(), 4u) << ReadFileText(dir_.file("peer.log"));
        EXPECT_EQ(s[0], SHUTTLE_ACTION_SHUTTLE);
        EXPECT_NEAR(s[1], d.deflection, 1e-9);
        EXPECT_NEAR(s[2], d.speed, 1e-9) << "shift " << d.shift;
        ASSERT_EQ(X("mouseup 1"), 0);
        if (d.shift)
            ASSERT_EQ(X("keyup Shift_L"), 0);
        s = PeerState();
        ASSERT_EQ(s.size(), 4u);
        EXPECT_EQ(s[0], SHUTTLE_ACTION_NONE);
        EXPECT_EQ(s[1], 0.0);
    }
    // Wheel notches over the jog (the shuttle keeps the focus from its drags): button 5 turns
    // towards the user (a frame on), 4 away.
    struct Notch {
        int button;
        bool shift;
        double frames;
    } notches[] = {{5, false, 1.0}, {4, false, -1.0}, {5, true, 5.0}};
    for (const Notch& n : notches) {
        ASSERT_EQ(X("mousemove " + P(jx, jy)), 0);
        if (n.shift)
            ASSERT_EQ(X("keydown Shift_L"), 0);
        ASSERT_EQ(X("click " + std::to_string(n.button)), 0);
        if (n.shift)
            ASSERT_EQ(X("keyup Shift_L"), 0);
        std::vector<double> s;
        for (int wait = 0; wait < 10; ++wait) {
            s = PeerState();
            if (s.size() == 4 && std::abs(s[3] - n.frames) < 1e-9)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_EQ(s.size(), 4u);
        EXPECT_NEAR(s[3], n.frames, 1e-9) << "button " << n.button << " shift " << n.shift;
        EXPECT_EQ(s[0], SHUTTLE_ACTION_NONE);
    }
}

} // namespace

namespace {

constexpr const char* kArrowPeerDirVariable = "MOVANTO_TRANSPORT_ARROW_PEER_DIR";

// The peer's clock: timeGetTime reads it, the driver advances it.
DWORD g_peerClock = 100000;
DWORD PeerClock() {
    return g_peerClock;
}

class TransportArrowOnDisplay : public TransportWindowTest {
protected:
    void SetUp() override {
        if (!std::getenv(kArrowPeerDirVariable))
            GTEST_SKIP() << "run by TransportArrowOnXvfb with " << kArrowPeerDirVariable;
        unsetenv("MOVANTO_HEADLESS");
        TransportWindowTest::SetUp();
    }
};

// Shows a monitor on the display with a previewed file (paused, 25 frames a second) and answers
// "state" with the shuttle's action, position and speed and "advance N" by moving its clock N ms
// on and stepping the shuttle once, as the main frame's timer does; ends on "quit".
TEST_F(TransportArrowOnDisplay, AnswersTheShuttlesStateUntilAskedToQuit) {
    ASSERT_EQ(win32::GetPresenterMode(), win32::PresenterMode::Display);
    const fs::path dir = std::getenv(kArrowPeerDirVariable);
    static ProjektInfo* preview;
    preview = model_.AddArrangement(1, 480000);
    preview->pi_FrameRate = 25.0;
    model_.AddObject(model_.Track(preview, 0), 0, 480000);
    TransportNeighbours().getPreviewVIP = [] { return preview; };
    const win32::TimeSource previousClock = win32::SetTimeGetTimeSource(&PeerClock);
    struct PausedMonitor : TestMonitorWindow {
        using TestMonitorWindow::TestMonitorWindow;
        bool QueryPreviewState(int* state) override {
            *state = PREVIEW_STATE_SMARTPREVIEW_PAUSED;
            return true;
        }
    } window(ini_, 600, 120);
    ::MoveWindow(window.Host(), 100, 100, 600, 120, TRUE);
    ::UpdateWindow(window.Host());
    win32::FlushPresenter();
    // The preview's cursor stands two seconds in.
    MarkerDescriptor cursor{96000, 96000, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(preview, MT_START, &cursor, nullptr), nullptr);
    ASSERT_EQ(MoveRangeStartMarker(preview, 96000, -1, 0), 1);
    POINT centre{300, 60};
    ::ClientToScreen(window.Host(), &centre);
    WriteAtomically(dir / "ready", std::to_string(centre.x) + " " + std::to_string(centre.y) + "\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (TransportPreTranslateMessage(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (fs::exists(dir / "command", ec)) {
            const std::string command = ReadFileText(dir / "command");
            fs::remove(dir / "command", ec);
            if (command.rfind("advance ", 0) == 0) {
                g_peerClock += DWORD(std::stoul(command.substr(8)));
                GetTransportShuttle().Step();
            }
            CTransportShuttleButtons& s = GetTransportShuttle();
            std::ostringstream state;
            state << s.GetAction() << " " << s.GetCurrentPosition() << " " << s.GetSpeed() << "\n";
            WriteAtomically(dir / "state", state.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (GetTransportShuttle().IsActive())
        GetTransportShuttle().Stop();
    GetTransportShuttle().SetAction(SHUTTLE_ACTION_NONE);
    win32::SetTimeGetTimeSource(previousClock);
}

class TransportArrowOnXvfb : public TransportOnXvfb {
protected:
    // action, position and speed after the command.
    std::vector<double> Ask(const std::string& command) {
        std::error_code ec;
        fs::remove(dir_.path() / "state", ec);
        WriteAtomically(dir_.path() / "command", command);
        if (!WaitForFile(dir_.path() / "state", 10000))
            return {};
        std::istringstream in(ReadFileText(dir_.path() / "state"));
        std::vector<double> v(3);
        for (double& x : v)
            in >> x;
        return v;
    }
};

TEST_F(TransportArrowOnXvfb, LeftArrowShowsOneFrameBackAtOnceAndMovesAfter250ms) {
    peer_ =
        StartBackground("env -u MOVANTO_HEADLESS " + std::string(kArrowPeerDirVariable) + "=" + dir_.str() +
                        " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=TransportArrowOnDisplay.* >" + dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream ready(ReadFileText(dir_.path() / "ready"));
    int x = 0, y = 0;
    ASSERT_TRUE(ready >> x >> y);
    ASSERT_EQ(X("mousemove " + P(x, y)), 0);
    ASSERT_EQ(X("click 1"), 0); // the monitor takes the keyboard
    std::vector<double> s = Ask("state");
    ASSERT_EQ(s.size(), 3u) << ReadFileText(dir_.file("peer.log"));
    ASSERT_EQ(s[0], SHUTTLE_ACTION_NONE);
    const double start = 96000.0; // where the preview stands
    ASSERT_EQ(X("keydown Left"), 0);
    for (int wait = 0; wait < 10 && s.size() == 3 && s[0] != SHUTTLE_ACTION_LEFT_KEY; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s = Ask("state");
    }
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], SHUTTLE_ACTION_LEFT_KEY);
    // One frame back at once (48000 / 25 samples), and no speed yet.
    EXPECT_NEAR(s[1], start - 1920.0, 1e-6);
    EXPECT_EQ(s[2], 0.0);
    // 250 ms of the peer's clock pass without a move.
    s = Ask("advance 250");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_NEAR(s[1], start - 1920.0, 1e-6);
    EXPECT_EQ(s[2], 0.0);
    // Past them the key winds backwards at real time.
    s = Ask("advance 1");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2], -1.0);
    s = Ask("advance 100");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_LT(s[1], start - 1920.0);
    // Released: the next step ends the action.
    ASSERT_EQ(X("keyup Left"), 0);
    s = Ask("advance 10");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], SHUTTLE_ACTION_NONE);
}

} // namespace
