// Painted frames checked from outside: on an X server (Xvfb, SDL's X11 driver) a 16:9 frame in a
// 400x300 monitor window, read back with ImageMagick's import and compared with the window's
// capture by PIL; and the TV crop frame of a 720x576 frame found by PIL in a BMP file.
#include "video/VideoOutput.h"
#include "video/VideoOverlays.h"

#include "TestSupport.h"
#include "audio/samples/SaveSampleBase.h"
#include "frames/MediaSubtypes.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"

#include <win32/present.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::RunCommand;

// Serves two purposes: its presence tells the peer test to run instead of skipping, and its value
// is the directory through which the two processes exchange files.
constexpr const char* kPeerDirVariable = "MOVANTO_VIDEO_PEER_DIR";

// Built from the source directory fixed at compile time, so the script is found whatever the
// working directory is.
std::string CheckScript() {
    return std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/video/video_output_check.py";
}

// The render and window hooks take no context from the test, so both objects reach them through
// globals. They must be set before the hooks are registered: Render uses g_frame without a null
// check.
IWOXVideoFrame* g_frame = nullptr;
HWND g_window = nullptr;

IWOXVideoFrame* Render(ProjektInfo*, int32_t, const VideoFrameRequest*, DWORD, IWOXVideoAllocator*,
                       VideoOutputDevice*) {
    g_frame->AddRef();
    return g_frame;
}

// A 720x576 frame of aspect 16:9 whose every pixel is lit (a diagonal ramp, never black).
IWOXVideoFrame* RampFrame() {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{720, 576}, 16.0 / 9.0, 0);
    IWOXVideoFrame* f = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    BITMAPINFOHEADER* h = f->GetBitmapInfo();
    const LONG stride = (h->biWidth * 3 + 3) & ~3;
    // Red runs from 40 to 239, green from 60 to 239 and blue stays at 90. No pixel is black, so a
    // black row on the screen must belong to a bar.
    for (LONG y = 0; y < 576; ++y)
        for (LONG x = 0; x < 720; ++x)
            SetPixel24(h, f->GetBits(), stride, x, y, RGB(40 + x % 200, 60 + y % 180, 90));
    return f;
}

bool WriteBmp(const fs::path& path, IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    // Rows are padded to four bytes: 720 * 3 = 2160 needs no padding, and 576 rows make 1244160
    // bytes.
    const uint32_t image = static_cast<uint32_t>(((h->biWidth * 3 + 3) & ~3) * std::abs(h->biHeight));
    BITMAPFILEHEADER fh{};
    // Stored low byte first, this puts the letters "BM" at the start of the file.
    fh.bfType = 0x4D42;
    // A 24-bit picture has no palette, so the pixels follow the two headers directly, at 14 + 40 =
    // 54.
    fh.bfOffBits = sizeof fh + sizeof *h;
    fh.bfSize = fh.bfOffBits + image;
    // A copy, so that the image size can be filled in without changing the frame's own header.
    BITMAPINFOHEADER info = *h;
    info.biSizeImage = image;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(frame->GetBits()), image);
    return static_cast<bool>(out);
}

} // namespace

// The peer: shows the monitor window on the display named by DISPLAY, paints the frame, writes
// the window's capture and "ready" with the window's screen position, and ends on "quit".
TEST(VideoMonitorOnDisplay, PaintsUntilAskedToQuit) {
    // In an ordinary run the variable is missing and the test skips itself; VideoMonitorOnXvfb
    // starts the same program again with the variable set.
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by VideoMonitorOnXvfb with " << kPeerDirVariable;
    // Must come before the presenter starts, as the next line insists on the display mode.
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    const fs::path dir = dirText;
    RegisterVideoFrameRequestServices();
    VideoSettings.vs_KeepAspRatioForVideoMonitor = 1;
    auto arrangement = std::make_unique<ProjektInfo>();
    arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
    arrangement->pi_Res[0] = 720;
    arrangement->pi_Res[1] = 576;
    g_frame = RampFrame();
    g_window = CreateWindowExA(0, "STATIC", "Video monitor", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(g_window);
    VideoOutputServices services{};
    services.getMonitorWindow = [] { return g_window; };
    SetVideoOutputServices(&services);
    SetOutputFrameRenderer(&Render);
    // Handles the window's first paint message now, so that it cannot come after the frame and
    // cover it.
    UpdateWindow(g_window);
    PaintRealTimeFrame(arrangement.get(), 0, 0);
    // Some 200 ms of message handling gives the window time to settle on the display before the
    // capture.
    for (int i = 0; i < 10; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    win32::FlushPresenter(5000);
    ASSERT_TRUE(win32::CaptureWindow(g_window, (dir / "capture.png").string()));
    POINT origin{0, 0};
    ClientToScreen(g_window, &origin);
    // Written under another name and then renamed, so the waiting process cannot find a
    // half-written position. The capture is saved earlier, which means that "ready" also promises
    // capture.png.
    testsupport::WriteFileText(dir / "ready.tmp",
                               std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n");
    fs::rename(dir / "ready.tmp", dir / "ready");
    // A limit of 60 seconds ends the peer even if the parent process dies without writing "quit".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The hooks are taken out before the window and the frame they hand out are destroyed.
    SetOutputFrameRenderer(nullptr);
    SetVideoOutputServices(nullptr);
    DestroyWindow(g_window);
    g_frame->Release();
    // The model closes a project's drawing handle with the project; this one was never the model's.
    if (arrangement->pi_VideoDrawHandle)
        DrawDibClose(static_cast<HDRAWDIB>(arrangement->pi_VideoDrawHandle));
}

TEST(VideoMonitorOnXvfb, ScreenShowsTheFrameOn225CentredRowsAsTheCaptureDoes) {
    for (const char* tool : {"Xvfb", "import", "/usr/bin/python3"})
        if (!HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "800x600x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    // The link leads to the running test program itself, which is started a second time with a
    // filter for the peer test.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int peer = testsupport::StartBackground(
        "env -u MOVANTO_HEADLESS DISPLAY=" + xvfb.Display() + " SDL_VIDEODRIVER=x11 " + kPeerDirVariable +
        "=" + dir.str() + " " + self + " --gtest_filter=VideoMonitorOnDisplay.* >" + dir.file("peer.log") +
        " 2>&1");
    ASSERT_GT(peer, 0);
    // Only noted here and asserted further down: an early return at this point would leave the
    // peer running.
    const bool ready = testsupport::WaitForFile(dir.path() / "ready", 20000);
    std::string out;
    int left = -1, top = -1;
    if (ready) {
        std::istringstream where(testsupport::ReadFileText(dir.path() / "ready"));
        where >> left >> top;
        // Gives the X server time to show what was painted. The screen is then cut at the position
        // the peer reported, not at the 100,100 it asked for, and before "quit" makes the window
        // disappear.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunCommand("import -display " + xvfb.Display() + " -window root -crop 400x300+" +
                       std::to_string(left) + "+" + std::to_string(top) +
                       " +repage png:" + dir.file("screen.png") + " 2>&1",
                   &out);
    }
    testsupport::WriteFileText(dir.path() / "quit", "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testsupport::StopProcess(peer);
    // The checks come after the peer has been stopped, and its log serves as the message when it
    // did not get ready.
    ASSERT_TRUE(ready) << testsupport::ReadFileText(dir.file("peer.log"));
    ASSERT_TRUE(fs::exists(dir.file("screen.png"))) << out;
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + CheckScript() + " monitor " + dir.file("screen.png") + " " +
                             dir.file("capture.png") + " 2>&1",
                         &out),
              0)
        << out;
}

TEST(TVCropFrameOutside, PilFindsTheOutlineAtTheCropValues) {
    if (!HaveTool("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    RegisterVideoFrameRequestServices();
    const TSaveSampleBase saved = SaveSampleBase;
    SaveSampleBase.ssb_AntiCroppingShowFrame = 1;
    for (int32_t& p : SaveSampleBase.ssb_AntiCroppingPercent)
        p = 10;
    auto arrangement = std::make_unique<ProjektInfo>();
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{720, 576}, 0.0, 0);
    IWOXVideoFrame* black = CreateVideoFrameForFormat(&r, VFR_BLACK, 18, __FILE__, __LINE__);
    ASSERT_TRUE(black);
    IWOXVideoFrame* outlined = DrawTVCropFrame(arrangement.get(), black, nullptr);
    // Restored right after the draw, before the checks below can return early.
    SaveSampleBase = saved;
    ASSERT_TRUE(outlined);
    testsupport::ScopedTempDir dir;
    ASSERT_TRUE(WriteBmp(dir.path() / "crop.bmp", outlined));
    std::string out;
    EXPECT_EQ(RunCommand("/usr/bin/python3 " + CheckScript() + " cropframe " + dir.file("crop.bmp") + " 2>&1",
                         &out),
              0)
        << out;
    // Both references belong to the test. The two releases balance even if the call had returned
    // the source frame, which then carries an extra reference.
    outlined->Release();
    black->Release();
}
