// The media-file preview checked from outside, on an X server of its own: an ffmpeg testsrc AVI
// of 30000/1001 frames a second with 48000 Hz sound is the preview arrangement of the docked
// monitor; a mark-in set at an arbitrary sample lies on a frame boundary of the rate ffprobe
// reads, and going to it shows ffmpeg's frame there in the monitor's video area (ImageMagick's
// import against ffmpeg's frame scaled to the area, PSNR).
#include "preview/DockedMonitor.h"
#include "preview/MediaFilePreview.h"
#include "preview/VideoMonitor.h"
#include "preview/VideoPreviewServices.h"

#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"

#include "PumpUntil.h"
#include "TestSupport.h"

#include <win32/present.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::HaveTool;
using testsupport::RunCommand;

constexpr const char* kPeerDirVariable = "MOVANTO_FILE_PREVIEW_PEER_DIR";
constexpr int kAreaW = 384, kAreaH = 288;
constexpr int32_t kMarkAt = 40000; // samples: inside frame 24 at 1601.6 samples a frame

// The GUI thread's messages dispatched for a while.
void PumpFor(int ms) {
    const DWORD start = GetTickCount();
    testsupport::PumpUntil([&] { return GetTickCount() - start >= DWORD(ms); });
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == ','))
        text.pop_back();
    return text;
}

} // namespace

// The peer: the monitor on the display named by DISPLAY with the clip as the file preview, gone
// to its mark-in; writes the mark and where the video area is, and ends on "quit".
TEST(FilePreviewPeerOnDisplay, ShowsTheMarkInUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by FilePreviewOnXvfb with " << kPeerDirVariable;
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    const fs::path dir = dirText;
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterVideoFrameRequestServices();
    RegisterVideoPreviewServices();

    // The clip's wave project as the loader leaves it: listed, one video sample, the reader.
    const std::string clip = (dir / "clip.avi").string();
    ProjektInfo project{};
    SampleInfo sample{};
    project.pi_Type = PI_TYPE_WAVE;
    project.pi_Periods = 48000;
    project.pi_Size = project.RangeInfo.ri_Right = 96000;
    std::strncpy(project.pi_DirName, (dir.string() + "/").c_str(), sizeof project.pi_DirName - 1);
    std::strncpy(project.pi_FileName, "clip.avi", sizeof project.pi_FileName - 1);
    CountedListInit(&project.pi_SampleInfoList);
    sample.si_Flags = SI_VIDEO;
    ListAddTail(&project.pi_SampleInfoList.list, &sample.si_Node, &project.pi_SampleInfoList.count, 0);
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    ASSERT_NE(plugIn, nullptr);
    plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&project.pi_VideoReader));
    plugIn->Release();
    ASSERT_EQ(project.pi_VideoReader->InitVideoStream(clip.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
    ListAddTail(&SampleBase->sb_ProjektList.list, &project.pi_Node, &SampleBase->sb_ProjektList.count, 0);

    auto* monitor = new CTheNewZavirGraphics;
    monitor->SetSkinFile(MOVANTO_SOURCE_DIR "/resources/Bitmaps/newtrako/newtrako.ini");
    monitor->SetCreateBarAtCreation(false);
    SetVideoMonitorSkinFile(MOVANTO_SOURCE_DIR "/resources/skin/videomonitor.bmp");
    ASSERT_TRUE(monitor->CreateModeless(IDD_VIDEO_MONITOR, nullptr));
    ::SetWindowPos(monitor->m_hWnd, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    monitor->SetVideoAreaSize(kAreaW, kAreaH);
    monitor->ShowWindow(SW_SHOW);
    // Past the display mode's first repaint of its window.
    PumpFor(1000);

    // Going to the mark-in as the transport does.
    ASSERT_TRUE(SetPreviewVIP(&project));
    SetPreviewMarkIn(&project, kMarkAt);
    const int32_t in = GetPreviewMarkIn(&project);
    SetPreviewPosition(&project, in);
    const bool drawn = DrawPreviewObjectFrame(&project, NextPreviewPosition(&project, in), nullptr);
    PumpFor(100);
    win32::FlushPresenter(5000);

    RECT video{};
    GetVideoMonitorRect(&video, 2);
    std::ostringstream where;
    where << in << " " << (drawn ? 1 : 0) << " " << (monitor->IsFilePreviewShown() ? 1 : 0) << " "
          << video.left << " " << video.top << " " << (video.right - video.left) << " "
          << (video.bottom - video.top) << "\n";
    testsupport::WriteFileText(dir / "ready.tmp", where.str());
    fs::rename(dir / "ready.tmp", dir / "ready");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ec;
    while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until)
        PumpFor(20);
    EndFilePreview();
    EXPECT_FALSE(monitor->IsFilePreviewShown());
    CloseGraphicsWindow();
    UnregisterVideoPreviewServices();
    ListRemove(&project.pi_Node, &SampleBase->sb_ProjektList.count, 0);
    project.pi_VideoReader->Release();
    project.pi_VideoReader = nullptr;
    FreeSampleBase();
}

TEST(FilePreviewOnXvfb, TheMarkInLiesOnAFrameAndShowsFfmpegsFrameThere) {
    for (const char* tool : {"Xvfb", "import", "ffmpeg", "ffprobe", "/usr/bin/python3"})
        if (!HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "1024x768x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    const std::string avi = dir.file("clip.avi"), reference = dir.file("reference.png");
    ASSERT_EQ(
        RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=2 -f lavfi "
                   "-i sine=frequency=440:sample_rate=48000:duration=2 -c:v rawvideo -pix_fmt bgr24 -c:a "
                   "pcm_s16le '" +
                   avi + "'"),
        0);
    std::string rateText, sampleRateText;
    RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 '" + avi +
                   "'",
               &rateText);
    RunCommand("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 '" + avi +
                   "'",
               &sampleRateText);
    rateText = Trimmed(rateText);
    const size_t slash = rateText.find('/');
    ASSERT_NE(slash, std::string::npos) << rateText;
    const double rate = std::stod(rateText.substr(0, slash)) / std::stod(rateText.substr(slash + 1));
    const int sampleRate = std::stoi(Trimmed(sampleRateText));
    ASSERT_EQ(sampleRate, 48000);

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int peer = testsupport::StartBackground(
        "env -u MOVANTO_HEADLESS DISPLAY=" + xvfb.Display() + " SDL_VIDEODRIVER=x11 " + kPeerDirVariable +
        "=" + dir.str() + " " + self + " --gtest_filter=FilePreviewPeerOnDisplay.* >" + dir.file("peer.log") +
        " 2>&1");
    ASSERT_GT(peer, 0);
    const bool ready = testsupport::WaitForFile(dir.path() / "ready", 30000);
    int32_t in = -1;
    int drawn = 0, shown = 0, vx = 0, vy = 0, vw = 0, vh = 0;
    std::string judged, out;
    if (ready) {
        std::istringstream(testsupport::ReadFileText(dir.path() / "ready")) >> in >> drawn >> shown >> vx >>
            vy >> vw >> vh;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunCommand("import -display " + xvfb.Display() + " -window root png:" + dir.file("screen.png") +
                       " 2>&1",
                   &out);
    }
    testsupport::WriteFileText(dir.path() / "quit", "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testsupport::StopProcess(peer);
    ASSERT_TRUE(ready) << testsupport::ReadFileText(dir.file("peer.log"));
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(shown) << "the monitor knows it shows a file preview";

    // The mark on a frame boundary of ffprobe's rate, at or before where it was set.
    const double perFrame = sampleRate / rate;
    const int64_t n = std::llround(in / perFrame);
    EXPECT_LE(std::fabs(in - n * perFrame), 1.0) << in;
    EXPECT_LE(in, kMarkAt);
    EXPECT_GT(in + perFrame, kMarkAt);

    ASSERT_EQ(RunCommand("ffmpeg -v error -y -i '" + avi + "' -vf 'select=eq(n\\," + std::to_string(n) +
                         "),scale=" + std::to_string(vw) + ":" + std::to_string(vh) +
                         ":flags=bilinear' -frames:v 1 '" + reference + "'"),
              0);
    // The judge of the monitor's screen: the video area against the reference (the window
    // rectangle given is the video area's, so that its corners are not asked of the skin).
    RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR "/tests/movanto/preview/judge_monitor_screen.py " +
                   dir.file("screen.png") + " " + reference +
                   " " MOVANTO_SOURCE_DIR "/resources/skin/videomonitor.bmp " + std::to_string(vx) + " " +
                   std::to_string(vy) + " " + std::to_string(vw) + " " + std::to_string(vh) + " " +
                   std::to_string(vx) + " " + std::to_string(vy) + " " + std::to_string(vw) + " " +
                   std::to_string(vh) + " 2>&1",
               &judged);
    double psnr = 0;
    std::istringstream verdict(judged);
    for (std::string word; verdict >> word;)
        if (word == "psnr")
            verdict >> psnr;
    std::printf("mark-in %d (frame %lld): %s", in, static_cast<long long>(n), judged.c_str());
    EXPECT_GE(psnr, 30.0) << judged;
}
