// The docked video monitor checked from outside, on an X server of its own: frame 37 of an
// ffmpeg testsrc AVI (read by the program's AVI reader) painted through the display mode into the
// monitor's video area, read back with ImageMagick's import and compared with ffmpeg's frame 37
// scaled to the area (PSNR), the frame's corners against the skin bitmap, and the full screen that
// a double click and the popup menu's command switch, measured with xwininfo.
#include "preview/DockedMonitor.h"
#include "preview/VideoMonitor.h"
#include "preview/VideoPreviewServices.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "frames/MediaSubtypes.h"
#include "model/records/ProjektInfo.h"
#include "video/Video1.h"
#include "video/VideoOutput.h"

#include "TestSupport.h"

#include <win32/present.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::RunCommand;

// Both switch and path: the peer test skips itself when this is unset, so a plain run of all tests
// opens no window; the parent test sets it to the folder the two processes share.
constexpr const char* kPeerDirVariable = "MOVANTO_MONITOR_PEER_DIR";
// The area is 1.2 times the 320x240 clip in both directions, so the picture is scaled without
// changing its 4:3 shape. ffmpeg scales the reference to the same two numbers.
constexpr int kFrame = 37, kAreaW = 384, kAreaH = 288;

// Holds the peer's own reference to the decoded frame, released at the end of the peer test.
IWOXVideoFrame* g_frame = nullptr;

// Stands in for the arrangement's renderer: it ignores the project and the position, so a paint at
// any position gets the one decoded frame.
IWOXVideoFrame* Render(ProjektInfo*, int32_t, const VideoFrameRequest*, DWORD, IWOXVideoAllocator*,
                       VideoOutputDevice*) {
    // The caller gets a reference of its own; without this, its release would use up the one that
    // g_frame stands for.
    if (g_frame)
        g_frame->AddRef();
    return g_frame;
}

void PumpFor(int ms) {
    // Waits while still dispatching messages, which a plain sleep would not do: paints, clicks and
    // menu keys are handled only while this loop runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// xwininfo's geometry of a window: x y width height.
std::string Geometry(const std::string& display, const std::string& id) {
    std::string out;
    RunCommand("xwininfo -display " + display + " -id " + id +
                   " | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} "
                   "/Height:/{h=$NF} END{print x, y, w, h}'",
               &out);
    // When xwininfo gives no geometry, awk still prints its separating blanks; stripping them
    // turns a failed lookup into an empty text.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

// The peer: the program's monitor on the display named by DISPLAY showing frame 37; writes where
// its client and video areas are and ends on "quit".
TEST(VideoMonitorPeerOnDisplay, ShowsTheFrameUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by VideoMonitorOnXvfb with " << kPeerDirVariable;
    // Has to happen before the presenter starts. The check that follows insists on a real display,
    // because the parent grabs its picture from the X server.
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    const fs::path dir = dirText;
    RegisterVideoFrameRequestServices();
    RegisterVideoPreviewServices();

    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    ASSERT_NE(plugIn, nullptr);
    IWOXVideoStream* stream = AsReaderWrapper(plugIn);
    ASSERT_EQ(stream->InitVideoStream((dir / "clip.avi").string().c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ASSERT_EQ(stream->BeginFrameRead(2, 0, 0), S_OK);
    // The clip runs at 25 frames a second, 40 ms each, so frame 37 starts at 37 * 40 = 1480 ms.
    int64_t position = kFrame * 40;
    ASSERT_EQ(GetRGB24Frame(stream, &position, &g_frame, 0, __FILE__, __LINE__), S_OK);

    auto arrangement = std::make_unique<ProjektInfo>();
    arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement->pi_Res[0] = 320;
    arrangement->pi_Res[1] = 240;
    arrangement->pi_AspectRatio = 4.0 / 3.0;
    // The arrangement carries just a type, a resolution and an aspect ratio and has no media, so
    // the picture has to come from Render.
    SetOutputFrameRenderer(&Render);

    auto* monitor = new CTheNewZavirGraphics;
    monitor->SetSkinFile(MOVANTO_SOURCE_DIR "/resources/Bitmaps/newtrako/newtrako.ini");
    monitor->SetCreateBarAtCreation(false);
    SetVideoMonitorSkinFile(MOVANTO_SOURCE_DIR "/resources/skin/videomonitor.bmp");
    ASSERT_TRUE(monitor->CreateModeless(IDD_VIDEO_MONITOR, nullptr));
    ::SetWindowPos(monitor->m_hWnd, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    monitor->SetVideoAreaSize(kAreaW, kAreaH);
    monitor->ShowWindow(SW_SHOW);
    PumpFor(200);
    PaintRealTimeFrame(arrangement.get(), kFrame * 1920, 0);
    PumpFor(200);
    // The picture must have reached the X server before "ready" appears, since the parent takes
    // its screenshot soon after seeing that file.
    win32::FlushPresenter(5000);

    POINT client{0, 0};
    ::ClientToScreen(monitor->m_hWnd, &client);
    RECT c{}, video{};
    ::GetClientRect(monitor->m_hWnd, &c);
    GetVideoMonitorRect(&video, 2);
    // Eight numbers in the order the parent reads them: client x, y, width, height, then video x,
    // y, width, height. The client rectangle starts at 0, so its right and bottom are the width
    // and height.
    std::ostringstream where;
    where << client.x << " " << client.y << " " << c.right << " " << c.bottom << " " << video.left << " "
          << video.top << " " << (video.right - video.left) << " " << (video.bottom - video.top) << "\n";
    testsupport::WriteFileText(dir / "ready.tmp", where.str());
    // Written under another name and then renamed, so that the parent, which waits for the name
    // "ready", cannot read a half-written line.
    fs::rename(dir / "ready.tmp", dir / "ready");
    // The limit ends the peer even if the parent dies without writing "quit".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        PumpFor(20);
        // The existence of "state" is the whole question; its content is not read. It is removed
        // before answering, so one request gives one answer.
        if (fs::exists(dir / "state", ec)) {
            fs::remove(dir / "state", ec);
            testsupport::WriteFileText(dir / "fullscreen.tmp", IsVideoMonitorFullScreen() ? "1\n" : "0\n");
            fs::rename(dir / "fullscreen.tmp", dir / "fullscreen");
        }
    }
    CloseGraphicsWindow();
    // Render must be detached before the frame is released below, otherwise a late paint could be
    // handed a frame that is already gone.
    SetOutputFrameRenderer(nullptr);
    UnregisterVideoPreviewServices();
    g_frame->Release();
    plugIn->Release();
}

TEST(VideoMonitorOnXvfb, ShowsFrame37AndSwitchesFullScreenFromTheMouseAndTheMenu) {
    for (const char* tool : {"Xvfb", "import", "ffmpeg", "xdotool", "xwininfo", "/usr/bin/python3"})
        if (!HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "1024x768x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    const std::string avi = dir.file("clip.avi"), reference = dir.file("reference.png");
    // 3 s at 25 frames a second give 75 frames, so frame 37 exists. Raw video keeps codec losses
    // out of the PSNR.
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=3 -c:v rawvideo "
                         "-pix_fmt bgr24 '" + avi + "'"),
              0);
    // select counts from 0, as the peer's time of 1480 ms does. The comma inside eq() is escaped
    // because a bare one would end the filter.
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -i '" + avi + "' -vf 'select=eq(n\\," + std::to_string(kFrame) +
                         "),scale=" + std::to_string(kAreaW) + ":" + std::to_string(kAreaH) +
                         ":flags=bilinear' -frames:v 1 '" + reference + "'"),
              0);
    // The peer is this same test binary started again, with a filter that leaves only the peer
    // test to run.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int peer = testsupport::StartBackground(
        "env -u MOVANTO_HEADLESS DISPLAY=" + xvfb.Display() + " SDL_VIDEODRIVER=x11 " + kPeerDirVariable + "=" +
        dir.str() + " " + self + " --gtest_filter=VideoMonitorPeerOnDisplay.* >" + dir.file("peer.log") + " 2>&1");
    ASSERT_GT(peer, 0);
    const bool ready = testsupport::WaitForFile(dir.path() / "ready", 30000);
    int wx = 0, wy = 0, ww = 0, wh = 0, vx = 0, vy = 0, vw = 0, vh = 0;
    std::string judged, window, normal, full, restored, menuFull, menuRestored, out;
    // xdotool finds its display through the environment, unlike import and xwininfo, which get it
    // as an argument.
    const std::string x = "DISPLAY=" + xvfb.Display() + " ";
    auto askFullScreen = [&] {
        std::error_code ec;
        // The previous answer has to go first, or the wait below would end at once and return the
        // old state.
        fs::remove(dir.path() / "fullscreen", ec);
        testsupport::WriteFileText(dir.path() / "state", "1");
        testsupport::WaitForFile(dir.path() / "fullscreen", 5000);
        return testsupport::ReadFileText(dir.path() / "fullscreen");
    };
    // The monitor's X window by its caption " (W x H)" (a changed frame style may make a new one).
    auto monitorWindow = [&] {
        // The id is looked up again on every call and kept outside the lambda, so the check near
        // the end can tell whether the last search found a window.
        window.clear();
        RunCommand(x + "xdotool search --name '^ [(][0-9]+ x [0-9]+[)]$' | head -1", &window);
        while (!window.empty() && window.back() == '\n')
            window.pop_back();
        return Geometry(xvfb.Display(), window);
    };
    // The state and the window's geometry once the switch has been made, asked again for up to
    // 15 s: a loaded machine may take longer than a moment to hand the clicks and keys on, and the
    // X server learns the window's new place after the monitor has set its state.
    auto onceSwitched = [&](const std::string& expected) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // State and geometry are compared as one text: "1", its newline, then "0 0 1024 768" for a
        // monitor covering the screen. On a timeout the last text seen is returned, so the failed
        // comparison shows it.
        std::string seen = askFullScreen() + monitorWindow();
        while (seen != expected && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            seen = askFullScreen() + monitorWindow();
        }
        return seen;
    };
    // Without a peer there is nothing to measure; the test still goes on to stop the process and
    // then reports the peer's log.
    if (ready) {
        std::istringstream(testsupport::ReadFileText(dir.path() / "ready")) >> wx >> wy >> ww >> wh >> vx >> vy >>
            vw >> vh;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunCommand("import -display " + xvfb.Display() + " -window root png:" + dir.file("screen.png") + " 2>&1",
                   &out);
        RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/preview/judge_monitor_screen.py " +
                       dir.file("screen.png") + " " + reference + " " MOVANTO_SOURCE_DIR
                       "/resources/skin/videomonitor.bmp " +
                       std::to_string(wx) + " " + std::to_string(wy) + " " + std::to_string(ww) + " " +
                       std::to_string(wh) + " " + std::to_string(vx) + " " + std::to_string(vy) + " " +
                       std::to_string(vw) + " " + std::to_string(vh) + " 2>&1",
                   &judged);
        // Taken before the first click, as the geometry that both ways back from full screen must
        // restore exactly.
        normal = monitorWindow();
        // The middle of the video area in screen coordinates. The point also lies inside the
        // full-screen window, so the same double click switches back.
        const std::string inVideo = std::to_string(vx + vw / 2) + " " + std::to_string(vy + vh / 2);
        RunCommand(x + "xdotool mousemove " + inVideo + " click --repeat 2 --delay 60 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        full = onceSwitched("1\n0 0 1024 768");
        RunCommand(x + "xdotool mousemove " + inVideo + " click --repeat 2 --delay 60 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        restored = onceSwitched("0\n" + normal);
        // The right-click menu (a window of its own): its second entry is 34263.
        auto visibleWindows = [&] {
            std::string list;
            RunCommand(x + "xdotool search --onlyvisible --name '' 2>/dev/null | wc -l", &list);
            return std::atoi(list.c_str());
        };
        auto chooseSecondEntry = [&](const std::string& at) {
            // The menu is recognised by the number of visible windows rising, so the count has to
            // be taken before the right click.
            const int before = visibleWindows();
            RunCommand(x + "xdotool mousemove " + at + " click 3");
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (visibleWindows() <= before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // The first Down selects the first entry and the second Down the second; sent before
            // the menu is open, the keys would miss it.
            RunCommand(x + "xdotool key Down Down Return");
        };
        chooseSecondEntry(inVideo);
        menuFull = onceSwitched("1\n0 0 1024 768");
        // The middle of the 1024x768 screen, which the full-screen monitor now covers.
        chooseSecondEntry("512 384");
        menuRestored = onceSwitched("0\n" + normal);
    }
    // The peer is ended before the first fatal check, because a failing ASSERT leaves the function
    // at once and would skip the stop.
    testsupport::WriteFileText(dir.path() / "quit", "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testsupport::StopProcess(peer);
    ASSERT_TRUE(ready) << testsupport::ReadFileText(dir.file("peer.log"));
    EXPECT_EQ(vw, kAreaW);
    EXPECT_EQ(vh, kAreaH);
    // Both start at failing values: if the script prints no verdict, 0 stays below 30 and 999
    // differs from 0.
    double psnr = 0;
    int corners = 999;
    std::istringstream verdict(judged);
    std::string word;
    while (verdict >> word) {
        if (word == "psnr")
            verdict >> psnr;
        else if (word == "corners")
            verdict >> corners;
    }
    EXPECT_GE(psnr, 30.0) << judged;
    std::printf("%s", judged.c_str());
    EXPECT_EQ(corners, 0) << judged;
    // Guards the comparisons below: with no window found, normal and the restored geometry would
    // both be empty and agree.
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(full, "1\n0 0 1024 768") << normal;
    EXPECT_EQ(restored, "0\n" + normal);
    EXPECT_EQ(menuFull, "1\n0 0 1024 768");
    EXPECT_EQ(menuRestored, "0\n" + normal);
}
