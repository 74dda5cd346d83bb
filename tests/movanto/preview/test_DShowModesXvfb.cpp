// The filter-graph display modes on an X server (Xvfb, SDL's X11 driver), the screen read with
// ImageMagick's import and judged with numpy: frame 25 of ffmpeg's 720x576 testsrc in a 400x300
// window, whole and with a visible rectangle of half the width, through types 3 and 4 (frames the
// program sends, and an AVI through the file graph as a capture preview) and type 5 (the file
// graph), against ffmpeg's scaling and crop; an interlaced frame shown 1:1 by the VMR9 with line
// replicate against ffmpeg's field filter; an overlay device mode with two owner windows, both
// showing the frame, the second device's inner mode a VMR9 mode. The shown windows live in a
// second run of this test program (the peer below), driven through files.
#include "DShowModeTestSupport.h"
#include "preview/DShowDeviceVideoMode.h"
#include "preview/VideoModeFactory.h"

#include <dshow/graph.h>
#include <win32/present.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::WriteFileText;
using namespace dshowtest;

// The parent test sets this to a case's directory when it starts the peer. Through that directory
// the two processes share the inputs "case", "frame.yuy2" and "clip.avi", then "ready" from the
// peer and "quit" from the parent.
constexpr const char* kPeerDirVariable = "MOVANTO_DSHOW_PEER_DIR";

// The parent polls for the file's existence and reads it at once, so the name may appear only with
// the whole text behind it. The rename gives that because the temporary file lies in the same
// directory.
void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

// What the peer shows: mode type, output kind (2: frame.yuy2 painted, 1: clip.avi previewed),
// visible width, window size, 1 for a second window (device mode), 1 for line replicate.
struct PeerCase {
    // The fields stand in the order the "case" file lists them: {3, 2, 360, 400, 300, 0, 0} is
    // type 3, painted, 360 of 720 columns visible, in one 400x300 window without line replicate. w
    // starts at 0 so that an unread case is noticed.
    int type = 0, kind = 0, visibleWidth = 720, w = 0, h = 0, twoWindows = 0, lineReplicate = 0;
};

// Makes the mode, adds a second device if the case has two windows, then paints the same picture
// once on each device. A mode stored in *mode is the caller's to close and release. *secondType is
// written only for two windows.
HRESULT ShowPainted(const PeerCase& c, HWND* windows, const std::vector<uint8_t>& yuy2, IWoxVideoMode** mode,
                    int* secondType) {
    VideoModeParams p = ModeParams(c.type, VM_OUTPUT_PLAYBACK, windows[0], c.w, c.h);
    // Centres the visible part in the 720 columns: a width of 360 gives 180 to 540, and 720 gives
    // the whole frame.
    p.visibleRect = RECT{(720 - c.visibleWidth) / 2, 0, (720 + c.visibleWidth) / 2, 576};
    if (c.lineReplicate) {
        p.deinterlaceMode = DEINTERLACE_LineReplicate;
        p.interlaceFlags = 129;
        // 720/576 is the shape of the window in this case, so the picture fills it without scaling
        // or bars, and each screen row can be compared with one frame row.
        p.aspectRatio = 720.0 / 576.0;
    }
    HRESULT hr = CreateVideoModeFromParams(&p, nullptr, mode, nullptr, 0);
    if (FAILED(hr))
        return hr;
    // The cast is unchecked: it relies on the factory answering the painted playback cases with a
    // device mode.
    auto* devices = static_cast<CWoxDShowDeviceVideoMode*>(*mode);
    std::vector<GUID> ids;
    VideoOutputDeviceInfo active{};
    devices->DoDeviceAction(&active, VMD_GET_ACTIVE);
    // The first device came with the mode and its id is asked for here; the second id is known
    // only after VMD_ADD has filled it in.
    ids.push_back(active.deviceId);
    if (c.twoWindows) {
        VideoOutputDeviceInfo d{};
        d.cbSize = sizeof d;
        d.sourceRect = RECT{0, 0, 720, 576};
        d.viewWindow[2] = d.viewWindow[3] = 1.0;
        d.aspectRatio = 4.0 / 3.0;
        d.windowRect = RECT{0, 0, c.w, c.h};
        d.window = windows[1];
        hr = devices->DoDeviceAction(&d, VMD_ADD);
        if (FAILED(hr))
            return hr;
        ids.push_back(d.deviceId);
        *secondType = devices->InnerMode(d.deviceId)->StoredParams().ModeType;
    }
    for (const GUID& id : ids) {
        VideoOutputDeviceInfo pick{};
        pick.deviceId = id;
        // PaintVideo is given no device, so the one to be painted has to be made active first.
        devices->DoDeviceAction(&pick, VMD_ACTIVATE);
        IWOXVideoFrame* frame = Yuy2Frame(yuy2, 720, 576);
        hr = devices->PaintVideo(frame, 0);
        frame->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// The clip through the file graph in a graph of the caller's, handed to the mode as capture owners
// do, connected to the mode's input filter from outside and run to its end.
HRESULT ShowPreviewed(const PeerCase& c, HWND window, const std::string& clip, IWoxVideoMode** mode,
                      IGraphBuilder** graph) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph));
    if (FAILED(hr))
        return hr;
    VideoModeParams p = ModeParams(c.type, VM_OUTPUT_CAPTURE_PREVIEW, window, c.w, c.h);
    p.visibleRect = RECT{(720 - c.visibleWidth) / 2, 0, (720 + c.visibleWidth) / 2, 576};
    const VideoModeGraphInfo extra{0, 1, *graph};
    hr = CreateVideoModeFromParams(&p, &extra, mode, nullptr, 0);
    if (FAILED(hr))
        return hr;
    IBaseFilter* reader = nullptr;
    IBaseFilter* splitter = nullptr;
    hr = AddFileGraph(*graph, clip, &reader, &splitter);
    // The pointers start as null and hr is carried from step to step, so the releases below serve
    // both a complete run and one that failed part way.
    IPin* in = nullptr;
    if (SUCCEEDED(hr))
        hr = GetVideoModeInputPin(*mode, &in, TRUE);
    IPin* out = nullptr;
    if (SUCCEEDED(hr) && dshow::FindUnconnectedOutputPin(splitter, &out) == 0) {
        // Connect may put further filters between the two pins; the MPEG-4 clip needs a decoder
        // there before the mode can show it.
        hr = (*graph)->Connect(out, in);
        out->Release();
    }
    if (in)
        in->Release();
    if (reader)
        reader->Release();
    if (splitter)
        splitter->Release();
    IWoxDShowVideoMode* graphMode = nullptr;
    if (SUCCEEDED(hr))
        hr = (*mode)->QueryInterface(IID_IWoxDShowVideoMode, reinterpret_cast<void**>(&graphMode));
    if (SUCCEEDED(hr)) {
        // This comes after Connect, when the mode's input already has its source.
        hr = graphMode->BuildGraph(0);
        graphMode->Release();
    }
    if (FAILED(hr))
        return hr;
    VideoModeParams place = p;
    // The mask names the fields this record offers: the owner window and the three rectangles,
    // with the same values the mode was created from.
    place.validMask = VMP_WINDOW_RECT | VMP_OWNER_WINDOW | VMP_VISIBLE_RECT | VMP_FRAME_RECT;
    (*mode)->SetParams(&place);
    IMediaControl* control = nullptr;
    hr = (*graph)->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(hr))
        return hr;
    hr = control->Run();
    control->Release();
    // Run may answer S_FALSE while the graph is still starting, so only a failure code ends here.
    // The 26 frames at 25 per second last about one second, well inside the 20 second limit, and
    // the last one is frame 25.
    return FAILED(hr) ? hr : WaitForCompletion(*graph, 20000);
}

// The child side of the screen test: it reads its case, shows the picture, reports the window
// positions in "ready" and keeps the windows alive until "quit" appears. In an ordinary run of the
// test program the variable is unset and the test skips.
TEST(DShowOnDisplayPeer, ShowsTheFrameUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by DShowModesOnXvfb with " << kPeerDirVariable;
    const fs::path dir = dirText;
    PeerCase c;
    // The order must match the line the parent writes; "3 2 360 400 300 0 0" is the half-width
    // VMR9 case.
    std::istringstream(ReadFileText(dir / "case")) >> c.type >> c.kind >> c.visibleWidth >> c.w >> c.h >>
        c.twoWindows >> c.lineReplicate;
    ASSERT_GT(c.w, 0);
    unsetenv("MOVANTO_HEADLESS");
    // Nothing would reach the X server from a headless presenter, so any mode but Display ends the
    // peer here.
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    HWND windows[2] = {vfwtest::MakeOwnerWindow(c.w, c.h), nullptr};
    if (c.twoWindows) {
        windows[1] = vfwtest::MakeOwnerWindow(c.w, c.h);
        // Keeps the second window clear of the first, since the parent's capture of the root
        // window shows only what is uncovered. For a width of 400 it is moved to x 430 and ends at
        // 830, inside the 1280 pixel screen.
        MoveWindow(windows[1], 30 + c.w, 10, c.w, c.h, TRUE);
    }
    IWoxVideoMode* mode = nullptr;
    IGraphBuilder* graph = nullptr;
    int secondType = -1;
    HRESULT hr;
    if (c.kind == VM_OUTPUT_PLAYBACK) {
        const std::string bytes = ReadFileText(dir / "frame.yuy2");
        hr = ShowPainted(c, windows, std::vector<uint8_t>(bytes.begin(), bytes.end()), &mode, &secondType);
    } else {
        hr = ShowPreviewed(c, windows[0], (dir / "clip.avi").string(), &mode, &graph);
    }
    // A failure leaves "ready" unwritten; the parent's wait then runs out and it prints this
    // process's log.
    ASSERT_EQ(hr, S_OK);
    // The picture is flushed before "ready" is written, because the parent starts capturing as
    // soon as it sees that file.
    win32::FlushPresenter();
    std::string ready;
    for (HWND w : windows)
        if (w) {
            POINT origin{0, 0};
            // The parent cuts the picture out of a capture of the whole screen, so it needs the
            // client area's corner in screen coordinates.
            ClientToScreen(w, &origin);
            ready += std::to_string(origin.x) + " " + std::to_string(origin.y) + " ";
        }
    // One window gives "x y inner -1"; two give "x y x y inner 3" when the second device's inner
    // mode is the VMR9.
    WriteAtomically(dir / "ready", ready + "inner " + std::to_string(secondType) + "\n");
    // The time limit ends the peer even if the parent dies without writing "quit".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        win32::FlushPresenter(200);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The mode goes before the graph and the windows it uses, and every interface is released
    // before CoUninitialize.
    mode->Close(31);
    mode->Release();
    if (graph)
        graph->Release();
    for (HWND w : windows)
        if (w)
            DestroyWindow(w);
    CoUninitialize();
    win32::StopPresenter();
}

TEST(DShowModesOnXvfb, FramesOnTheScreenMatchFfmpeg) {
    for (const char* tool : {"Xvfb", "import", "ffmpeg"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL, numpy'") != 0)
        GTEST_SKIP() << "python3 with PIL and numpy judges the screen";
    testsupport::ScopedTempDir media;
    const std::vector<uint8_t> frame = TestsrcYuy2(media, 25);
    // YUY2 takes two bytes a pixel, so a whole frame is 829440 bytes; a short file from ffmpeg
    // stops the test before any case runs.
    ASSERT_EQ(frame.size(), size_t(720 * 576 * 2));
    WriteFileText(media.path() / "frame.yuy2", std::string(frame.begin(), frame.end()));
    // Two successive frames are interleaved, the first giving the top field, so the rows of the
    // other field show a different moment and would be seen if they reached the screen.
    const std::vector<uint8_t> woven = Ffmpeg(media, "woven.yuy2",
                                              "-f lavfi -i testsrc=size=720x576:rate=50 -vf "
                                              "tinterlace=interleave_top -frames:v 1 -pix_fmt yuyv422");
    ASSERT_EQ(woven.size(), size_t(720 * 576 * 2));
    const std::string clip = media.file("clip.avi");
    ASSERT_EQ(
        testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 "
                                "-frames:v 26 -c:v mpeg4 -q:v 2 '" +
                                clip + "'"),
        0);
    // The filter's quote stays open here: the case appends its filter and the ffmpeg command below
    // closes it.
    const std::string fromFrame =
        "-f rawvideo -pix_fmt yuyv422 -s 720x576 -i '" + media.file("frame.yuy2") + "' -vf '";
    // The backslash keeps the comma inside eq() from ending the select filter. Frames count from
    // 0, so 25 is the last of the 26.
    const std::string fromClip = "-i '" + clip + "' -frames:v 1 -vf 'select=eq(n\\,25),";
    const struct {
        const char* name;
        PeerCase c;
        std::string reference; // ffmpeg's input and the start of its quoted filter, which the case ends
        // The window columns to be judged. Half the picture at full height is 200 wide in the 400
        // wide window, which leaves bars of 100 on each side, so left is 100 and the reference
        // holds those 200 columns only.
        int left, width;
        // The scaled cases are held to 30 dB against ffmpeg's scaler; the line replicate case is
        // shown 1:1 and is held to 40.
        double minPsnr;
    } cases[] = {
        {"VMR9, painted", {3, 2, 720, 400, 300, 0, 0}, fromFrame + "scale=400:300", 0, 400, 30},
        {"VMR9, painted, half the width",
         {3, 2, 360, 400, 300, 0, 0},
         fromFrame + "crop=360:576,scale=200:300",
         100,
         200,
         30},
        {"overlay, painted", {4, 2, 720, 400, 300, 0, 0}, fromFrame + "scale=400:300", 0, 400, 30},
        {"overlay, painted, half the width",
         {4, 2, 360, 400, 300, 0, 0},
         fromFrame + "crop=360:576,scale=200:300",
         100,
         200,
         30},
        {"VMR9, previewed", {3, 1, 720, 400, 300, 0, 0}, fromClip + "scale=400:300", 0, 400, 30},
        {"overlay, previewed, half the width",
         {4, 1, 360, 400, 300, 0, 0},
         fromClip + "crop=360:576,scale=200:300",
         100,
         200,
         30},
        {"renderer, previewed", {5, 1, 720, 400, 300, 0, 0}, fromClip + "scale=400:300", 0, 400, 30},
        {"renderer, previewed, half the width",
         {5, 1, 360, 400, 300, 0, 0},
         fromClip + "crop=360:576,scale=200:300",
         100,
         200,
         30},
        {"VMR9, line replicate",
         {3, 2, 720, 720, 576, 0, 1},
         "-f rawvideo -pix_fmt yuyv422 -s 720x576 -i '" + media.file("woven.yuy2") +
             "' -vf 'field=top,scale=iw:ih*2:flags=neighbor",
         0,
         720,
         40},
        {"overlay device mode, two windows",
         {4, 2, 720, 400, 300, 1, 0},
         fromFrame + "scale=400:300",
         0,
         400,
         30},
    };
    testsupport::ScopedTempDir screenDir;
    // One server serves all the cases in turn. It is declared after its directory and so is
    // destroyed before it.
    testsupport::ScopedXvfb xvfb(screenDir, "1280x800x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // A fresh directory for each case, so that no "ready" or "quit" of an earlier one can be
        // taken for its own.
        testsupport::ScopedTempDir dir;
        const PeerCase& c = t.c;
        WriteFileText(dir.path() / "case", std::to_string(c.type) + " " + std::to_string(c.kind) + " " +
                                               std::to_string(c.visibleWidth) + " " + std::to_string(c.w) +
                                               " " + std::to_string(c.h) + " " +
                                               std::to_string(c.twoWindows) + " " +
                                               std::to_string(c.lineReplicate) + "\n");
        // The peer reads one fixed name, so the choice between the plain and the interleaved frame
        // is made here.
        fs::copy_file(c.lineReplicate ? media.path() / "woven.yuy2" : media.path() / "frame.yuy2",
                      dir.path() / "frame.yuy2");
        fs::copy_file(clip, dir.path() / "clip.avi");
        const std::string reference = dir.file("reference.bgr");
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y " + t.reference +
                                          "' -pix_fmt bgr24 -f rawvideo '" + reference + "'"),
                  0);
        // Runs this same executable with only the peer test selected. The path holds this
        // process's own id, because /proc/self would mean whichever process resolves it in the
        // command.
        const int peer = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir.str() +
            " DISPLAY=" + xvfb.Display() + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
            "/exe --gtest_filter=DShowOnDisplayPeer.* >" + dir.file("peer.log") + " 2>&1");
        ASSERT_GT(peer, 0);
        // 30 seconds outlast the 20 the peer allows for playing the clip.
        ASSERT_TRUE(testsupport::WaitForFile(dir.path() / "ready", 30000))
            << ReadFileText(dir.file("peer.log"));
        std::istringstream ready(ReadFileText(dir.path() / "ready"));
        int origins[2][2] = {};
        for (int i = 0; i < 1 + c.twoWindows; ++i)
            ready >> origins[i][0] >> origins[i][1];
        std::string word;
        int inner = -1;
        ready >> word >> inner;
        EXPECT_EQ(inner, c.twoWindows ? VIDEO_MODE_DSHOW_VMR9 : -1);
        for (int i = 0; i < 1 + c.twoWindows; ++i) {
            double psnr = 0;
            // The picture may reach the screen after "ready", so up to 20 captures are taken, 200
            // ms apart, until one passes. A failed capture uses up an attempt, and the last value
            // read is the one checked below.
            for (int attempt = 0; attempt < 20 && psnr < t.minPsnr; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const std::string png = dir.file("screen.png");
                if (testsupport::RunCommand("import -display " + xvfb.Display() + " -window root '" + png +
                                            "'") != 0)
                    continue;
                std::ostringstream command;
                command << python << " " << MOVANTO_SOURCE_DIR
                        << "/tests/movanto/preview/judge_dshow_screen.py '" << png << "' " << origins[i][0]
                        << " " << origins[i][1] << " " << c.w << " " << c.h << " '" << reference << "' "
                        << t.left << " " << t.width;
                std::string out;
                testsupport::RunCommand(command.str(), &out);
                std::istringstream lines(out);
                // Picks the number after the word "psnr" and passes over whatever else the script
                // prints.
                while (lines >> word)
                    if (word == "psnr")
                        lines >> psnr;
            }
            std::printf("%s, window %d: PSNR %.1f dB\n", t.name, i + 1, psnr);
            EXPECT_GE(psnr, t.minPsnr) << "window " << i + 1;
        }
        // Only the file's existence counts here, so a plain write is enough. The pause gives the
        // peer time to close its windows itself before it is stopped.
        WriteFileText(dir.path() / "quit", "1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        testsupport::StopProcess(peer);
    }
}

} // namespace
