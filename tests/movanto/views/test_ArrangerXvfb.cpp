// One real drag: on an X server (Xvfb, SDL's X11 driver) xdotool presses, moves and releases
// over an object of a shown arranger window; the object ends where the same gesture given
// headless to the arranger's mouse handling puts its twin. The shown window lives in a second
// run of this test program (the peer below), which the test drives through files.
#include "views/ArrangerView.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerMouse.h"
#include "model/ArrangerRows.h"
#include "model/ModelWalk.h"
#include "model/TrackViews.h"
#include "model/records/ProjektInfo.h"

#include <win32/present.h>
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using searchtest::TestModel;

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::ReadFileText;
using testsupport::RunCommand;
using testsupport::StartBackground;
using testsupport::StopProcess;
using testsupport::WaitForFile;
using testsupport::WriteFileText;

constexpr const char* kPeerDirVariable = "MOVANTO_ARRANGER_PEER_DIR";
constexpr RECT kWindowRect{40, 40, 840, 440};

// The scene both sides build: four tracks, one object on the first, raster off so that the
// drag follows the mouse to the sample.
struct Scene {
    ProjektInfo* arrangement = nullptr;
    PlayListEntry* object = nullptr;
    HWND window = nullptr;
    POINT press{}, middle{}, release{}; // client pixels
};

Scene MakeScene(TestModel& model) {
    Scene s;
    s.arrangement = model.AddArrangement(4, 1000000);
    s.arrangement->pi_RasterOn = 0;
    s.object = model.AddObject(model.Track(s.arrangement, 0), 100000, 200000, model.Media(SI_MEMORY));
    for (int i = 0; i < 4; ++i) {
        model.Track(s.arrangement, i)->si_TrackViews[0].tvs_Start = 0;
        model.Track(s.arrangement, i)->si_TrackViews[0].tvs_End = 1000000;
    }
    s.window = views::CreateArrangerWindow(s.arrangement, nullptr, kWindowRect);
    if (!s.window)
        return s;
    const TrackViewState& row = model.Track(s.arrangement, 0)->si_TrackViews[0];
    const int32_t x0 = (PositionToViewXClamped(&row, 100000) + PositionToViewXClamped(&row, 200000)) / 2;
    const int32_t y0 = row.tvs_Y + row.tvs_Height / 2 - 5;
    // Down by two rows and right: a track change and a move in time at once.
    const TrackViewState& target = model.Track(s.arrangement, 2)->si_TrackViews[0];
    s.press = POINT{x0, y0};
    s.release = POINT{x0 + 137, target.tvs_Y + target.tvs_Height / 2 - 5};
    s.middle = POINT{(s.press.x + s.release.x) / 2, (s.press.y + s.release.y) / 2};
    return s;
}

// Where the object is: its span and the index of its track.
std::string Placement(ProjektInfo* a, PlayListEntry* object) {
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o == object)
                return std::to_string(o->ple_StartZeit) + " " + std::to_string(o->ple_EndZeit) + " " +
                       std::to_string(index);
    return "gone";
}

void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path); // the reader never sees half a file
}

std::string ScreenPoint(HWND window, POINT p) {
    ClientToScreen(window, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// The peer: shows the scene on the display named by DISPLAY, writes "ready" with the gesture's
// screen points, answers "state-request" with the object's placement in "state", and ends on
// "quit". Only run by the test below.
TEST(ArrangerOnDisplayPeer, ShowsTheSceneUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by ArrangerOnXvfb with " << kPeerDirVariable;
    const fs::path dir = dirText;
    unsetenv("MOVANTO_HEADLESS"); // the test main makes every test headless; the peer is shown
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    views::RegisterArrangerViews();
    TestModel model;
    Scene s = MakeScene(model);
    ASSERT_NE(s.window, nullptr);
    UpdateWindow(s.window);
    win32::FlushPresenter();
    WriteAtomically(dir / "ready", ScreenPoint(s.window, s.press) + " " + ScreenPoint(s.window, s.middle) +
                                       " " + ScreenPoint(s.window, s.release) + "\n");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (fs::exists(dir / "state-request", ec)) {
            fs::remove(dir / "state-request", ec);
            WriteAtomically(dir / "state", Placement(s.arrangement, s.object) + "\n");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DestroyWindow(s.window);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(s.arrangement);
    win32::StopPresenter();
}

class ArrangerOnXvfb : public ::testing::Test {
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
    int X(const std::string& args) { return xvfb_->Xdotool(args); }
    std::string PeerState() {
        std::error_code ec;
        fs::remove(dir_.path() / "state", ec);
        WriteFileText(dir_.path() / "state-request", "1");
        if (!WaitForFile(dir_.path() / "state", 10000))
            return "";
        return ReadFileText(dir_.path() / "state");
    }

    testsupport::ScopedTempDir dir_;
    std::string display_;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb_;
    int peer_ = 0;
};

TEST_F(ArrangerOnXvfb, ARealDragEndsWhereTheSyntheticGestureDoes) {
    // The headless twin first: the placement the gesture must give.
    views::RegisterArrangerViews();
    TestModel model;
    Scene twin = MakeScene(model);
    ASSERT_NE(twin.window, nullptr);
    const std::string before = Placement(twin.arrangement, twin.object) + "\n";
    ArrangerLButtonDown(nullptr, twin.arrangement, twin.press.x, twin.press.y, MK_LBUTTON, 0, false);
    ArrangerMouseMove(twin.arrangement, twin.middle.x, twin.middle.y, MK_LBUTTON, 0, 0);
    ArrangerMouseMove(twin.arrangement, twin.release.x, twin.release.y, MK_LBUTTON, 0, 0);
    ArrangerLButtonUp(nullptr, twin.arrangement, twin.release.x, twin.release.y, 0);
    const std::string expected = Placement(twin.arrangement, twin.object) + "\n";
    DestroyWindow(twin.window);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(twin.arrangement);
    ASSERT_NE(expected, before);                                         // the gesture moves it
    ASSERT_NE(expected.substr(expected.rfind(' ')), " 0\n") << expected; // onto another track

    peer_ =
        StartBackground("env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir_.str() +
                        " DISPLAY=" + display_ + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
                        "/exe --gtest_filter=ArrangerOnDisplayPeer.* >" + dir_.file("peer.log") + " 2>&1");
    ASSERT_GT(peer_, 0);
    ASSERT_TRUE(WaitForFile(dir_.path() / "ready", 20000)) << ReadFileText(dir_.file("peer.log"));
    std::istringstream ready(ReadFileText(dir_.path() / "ready"));
    int px, py, mx, my, rx, ry;
    ASSERT_TRUE(ready >> px >> py >> mx >> my >> rx >> ry);
    ASSERT_EQ(PeerState(), before);

    // Input the X server took before the window was ready to take it is given once more, only
    // while the object has not moved at all.
    std::string state;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(X("mousemove " + std::to_string(px) + " " + std::to_string(py)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(X("mousedown 1"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(X("mousemove " + std::to_string(mx) + " " + std::to_string(my)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(X("mousemove " + std::to_string(rx) + " " + std::to_string(ry)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_EQ(X("mouseup 1"), 0);
        for (int wait = 0; wait < 10; ++wait) {
            state = PeerState();
            if (state == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (state != before)
            break;
    }
    EXPECT_EQ(state, expected) << ReadFileText(dir_.file("peer.log"));
}

} // namespace
