// The compatibility mode on an X server (Xvfb, SDL's X11 driver): ffmpeg's 720x576 test picture
// shown with the aspect kept in a 400x288 and a 360x288 window; the hardware mixer of the
// component folder shows it as the compatibility mode does. The X screen, read with
// ImageMagick's import and judged with python's PIL, shows black bars beside (above and below)
// the picture, the picture against ffmpeg's own scaling of it at a PSNR of at least 30 dB, and
// the same pixels as the program's capture of the window. The shown window lives in a second run
// of this test program (the peer below), driven through files.
#include "VfWTestSupport.h"
#include "TestSupport.h"
#include "dialogs/VideoModeServices.h"

#include <win32/present.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Names the directory through which the parent test and the peer exchange files. An ordinary run
// of the program leaves it unset, and the peer test then skips itself.
constexpr const char* kPeerDirVariable = "MOVANTO_VFW_PEER_DIR";

// The reader acts as soon as the name exists, so the text must be complete by then. Writing to a
// temporary name in the same directory and renaming it makes the file appear in one step; writing
// it directly could show an empty or half-written origin.
void WriteAtomically(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    WriteFileText(temp, text);
    fs::rename(temp, path);
}

// The peer: shows the picture of frame.rgb through the compatibility mode (or the mode type in
// "type") in a window of the size in "size", captures the window, writes "ready" with its screen
// origin and ends on "quit".
TEST(VfWOnDisplayPeer, ShowsThePictureUntilAskedToQuit) {
    const char* dirText = std::getenv(kPeerDirVariable);
    if (!dirText)
        GTEST_SKIP() << "run by VfWOnXvfb with " << kPeerDirVariable;
    // Everything the peer needs is in this directory before it starts: "size", "frame.rgb" and, in
    // the mixer test alone, "type".
    const fs::path dir = dirText;
    int w = 0, h = 0;
    std::istringstream(ReadFileText(dir / "size")) >> w >> h;
    ASSERT_GT(w, 0);
    const std::string rgb = ReadFileText(dir / "frame.rgb");
    ASSERT_EQ(rgb.size(), size_t(720) * 576 * 3);
    // The parent's command already drops this variable with env -u; dropping it here too, before
    // StartPresenter reads its surroundings, covers a peer started by hand. The assertion below
    // insists on the Display presenter, since the parent judges a real X screen.
    unsetenv("MOVANTO_HEADLESS");
    ASSERT_EQ(win32::StartPresenter(), win32::PresenterMode::Display);
    ResetVideoModesForTesting();
    {
        HWND window = vfwtest::MakeOwnerWindow(w, h);
        ASSERT_NE(window, nullptr);
        vfwtest::WindowOwner owner(window, RECT{0, 0, w, h}, true);
        // Without a "type" file the compatibility mode is shown; the letterbox test relies on this
        // default, while the mixer test writes the file for both of its runs.
        int type = VIDEO_MODE_VFW;
        if (fs::exists(dir / "type"))
            std::istringstream(ReadFileText(dir / "type")) >> type;
        ASSERT_EQ(owner.ActivateVideoMode(type), S_OK);
        IWoxPlaybackVideoMode* paint = nullptr;
        // The interface comes with a reference of its own, given back by paint->Release() before
        // the window is destroyed.
        ASSERT_EQ(owner.mode->QueryInterface(IID_IWoxPlaybackVideoMode, reinterpret_cast<void**>(&paint)), S_OK);
        IWOXVideoFrame* frame =
            vfwtest::MakeRgbFrame(720, 576, reinterpret_cast<const unsigned char*>(rgb.data()));
        ASSERT_NE(frame, nullptr);
        // Handles a pending WM_PAINT now, so that it isn't left to be handled after the picture
        // has been painted.
        UpdateWindow(window);
        ASSERT_EQ(paint->PaintVideo(frame, 0), S_OK);
        // The flush comes before the capture, and the capture before "ready": the parent may open
        // capture.png as soon as it sees that file.
        win32::FlushPresenter();
        ASSERT_TRUE(win32::CaptureWindow(window, (dir / "capture.png").string()));
        // The parent takes the whole root window, so it needs the screen position of the client
        // area's corner to find the picture in it.
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        WriteAtomically(dir / "ready", std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n");
        // The deadline ends a peer whose parent died or gave up before writing "quit"; otherwise
        // it would hold its window open for ever.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // With an error code, a failing look at the directory counts as "no quit yet" instead of
        // throwing out of the loop.
        std::error_code ec;
        while (!fs::exists(dir / "quit", ec) && std::chrono::steady_clock::now() < until) {
            MSG msg;
            // The window still belongs to this thread, so its messages must be handled while the
            // parent takes and judges screens, possibly several times.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            win32::FlushPresenter(200);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        frame->Release();
        paint->Release();
        DestroyWindow(window);
    }
    win32::StopPresenter();
}

// For each window size the parent prepares the files, starts the peer on an X server of its own,
// waits for "ready", compares screen, reference and capture, and then asks the peer to quit.
TEST(VfWOnXvfb, ThePictureIsLetterboxedAndMatchesFfmpegsScaling) {
    for (const char* tool : {"Xvfb", "import", "ffmpeg"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL, numpy'") != 0)
        GTEST_SKIP() << "python3 with PIL and numpy judges the screen";
    // The 720x576 picture is shown as 4:3. In 400x288 the height limits it: 288 * 4 / 3 = 384
    // wide, leaving (400 - 384) / 2 = 8 columns on either side. In 360x288 the width limits it:
    // 360 * 3 / 4 = 270 high, leaving (288 - 270) / 2 = 9 rows above and below.
    const struct {
        int w, h;
        int left, top, pw, ph; // the picture inside the window
    } cases[] = {{400, 288, 8, 0, 384, 288}, {360, 288, 0, 9, 360, 270}};
    for (const auto& c : cases) {
        // A fresh directory per case means that no "ready" or "quit" of the previous case can be
        // mistaken for this one's.
        testsupport::ScopedTempDir dir;
        testsupport::ScopedXvfb xvfb(dir, "640x480x24");
        if (xvfb.Display().empty())
            GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
        // Both commands below start from the same generated frame, so the reference differs from
        // what the peer gets by ffmpeg's scaling alone. The reference has the size of the picture,
        // without the bars.
        const std::string source = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 ";
        ASSERT_EQ(testsupport::RunCommand(source + "-pix_fmt rgb24 -f rawvideo '" + dir.file("frame.rgb") + "'"), 0);
        ASSERT_EQ(testsupport::RunCommand(source + "-vf scale=" + std::to_string(c.pw) + ":" + std::to_string(c.ph) +
                                          " -pix_fmt rgb24 -f rawvideo '" + dir.file("reference.rgb") + "'"),
                  0);
        WriteFileText(dir.path() / "size", std::to_string(c.w) + " " + std::to_string(c.h) + "\n");
        // The peer is this same executable, named through the parent's process id; /proc/self
        // would mean whichever process resolves it. The filter keeps the second run to the peer
        // test, so it doesn't start this test again.
        const int peer = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir.str() + " DISPLAY=" +
            xvfb.Display() + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
            "/exe --gtest_filter=VfWOnDisplayPeer.* >" + dir.file("peer.log") + " 2>&1");
        ASSERT_GT(peer, 0);
        ASSERT_TRUE(testsupport::WaitForFile(dir.path() / "ready", 20000)) << ReadFileText(dir.file("peer.log"));
        int x = 0, y = 0;
        std::istringstream(ReadFileText(dir.path() / "ready")) >> x >> y;
        // The starting values all fail the checks below, so a run in which no screen could be
        // taken or judged can't pass.
        double psnr = 0;
        int bars = 999, capture = 999;
        // The X screen may lag behind the peer's "ready", so the judgement is repeated until all
        // three values are good, at most 20 times with 200 ms before each. A failed import uses up
        // an attempt.
        for (int attempt = 0; attempt < 20 && (bars != 0 || psnr < 30 || capture != 0); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::string png = dir.file("screen.png");
            if (testsupport::RunCommand("import -display " + xvfb.Display() + " -window root '" + png + "'") != 0)
                continue;
            std::ostringstream command;
            command << python << " " << MOVANTO_SOURCE_DIR << "/tests/movanto/preview/judge_vfw_screen.py '" << png
                    << "' '" << dir.file("capture.png") << "' " << x << " " << y << " " << c.w << " " << c.h << " '"
                    << dir.file("reference.rgb") << "' " << c.left << " " << c.top << " " << c.pw << " " << c.ph;
            std::string out;
            testsupport::RunCommand(command.str(), &out);
            // The script's output is read as words, each known name followed by its number; other
            // words are passed over.
            std::istringstream lines(out);
            std::string word;
            while (lines >> word)
                if (word == "bars")
                    lines >> bars;
                else if (word == "psnr")
                    lines >> psnr;
                else if (word == "capture")
                    lines >> capture;
        }
        std::printf("%dx%d: bars %d, PSNR %.1f dB, capture difference %d\n", c.w, c.h, bars, psnr, capture);
        // These are EXPECTs so that a bad picture still reaches the lines below, which end the
        // peer.
        EXPECT_EQ(bars, 0) << c.w << "x" << c.h;
        EXPECT_GE(psnr, 30.0) << c.w << "x" << c.h;
        EXPECT_EQ(capture, 0) << c.w << "x" << c.h;
        WriteFileText(dir.path() / "quit", "1");
        // The peer looks for "quit" once per turn of its loop; the pause gives it time to leave by
        // itself before StopProcess.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        testsupport::StopProcess(peer);
    }
}

// Each mode shown by a peer of its own on one X server; the two screens are judged by PIL.
TEST(HardwareMixerOnXvfb, ShowsWhatTheCompatibilityModeShows) {
    for (const char* tool : {"Xvfb", "import", "ffmpeg"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL, numpy'") != 0)
        GTEST_SKIP() << "python3 with PIL and numpy judges the screen";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "640x480x24");
    if (xvfb.Display().empty())
        GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=1 -frames:v 1 "
                                      "-pix_fmt rgb24 -f rawvideo '" +
                                      dir.file("frame.rgb") + "'"),
              0);
    WriteFileText(dir.path() / "size", "400 288\n");
    std::string origins;
    // The two types are 0 and 6, which is where the names screen0.png and screen6.png further down
    // come from.
    for (int type : {VIDEO_MODE_VFW, VIDEO_MODE_D3D_DRAW}) {
        WriteFileText(dir.path() / "type", std::to_string(type) + "\n");
        // Both files are left over from the first peer when the second starts: an old "ready"
        // would end the wait before anything is shown, and an old "quit" would end the new peer at
        // once. Removing a file that isn't there is no error.
        fs::remove(dir.path() / "ready");
        fs::remove(dir.path() / "quit");
        const int peer = testsupport::StartBackground(
            "env -u MOVANTO_HEADLESS " + std::string(kPeerDirVariable) + "=" + dir.str() + " DISPLAY=" +
            xvfb.Display() + " SDL_VIDEODRIVER=x11 /proc/" + std::to_string(getpid()) +
            "/exe --gtest_filter=VfWOnDisplayPeer.* >" + dir.file("peer.log") + " 2>&1");
        ASSERT_GT(peer, 0);
        ASSERT_TRUE(testsupport::WaitForFile(dir.path() / "ready", 20000)) << ReadFileText(dir.file("peer.log"));
        // Collects "x y" of both peers in the order of the loop; the second window needn't lie
        // where the first did, so each screen is judged with its own origin.
        origins += " " + ReadFileText(dir.path() / "ready");
        // The picture settles before the screen is taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const std::string png = dir.file("screen" + std::to_string(type) + ".png");
        EXPECT_EQ(testsupport::RunCommand("import -display " + xvfb.Display() + " -window root '" + png + "'"), 0);
        WriteFileText(dir.path() / "quit", "1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        testsupport::StopProcess(peer);
    }
    std::istringstream where(origins);
    int x0 = 0, y0 = 0, x6 = 0, y6 = 0;
    where >> x0 >> y0 >> x6 >> y6;
    std::ostringstream command;
    command << python << " " << MOVANTO_SOURCE_DIR << "/tests/movanto/preview/judge_mixer_screen.py '"
            << dir.file("screen0.png") << "' " << x0 << " " << y0 << " '" << dir.file("screen6.png") << "' " << x6
            << " " << y6 << " 400 288";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(command.str(), &out), 0) << out;
    std::istringstream lines(out);
    std::string word;
    // As above, the starting values fail the checks: a PSNR of 0 is below 40, 999 bars are not 0,
    // and a picture of 0 is not above 200.
    double psnr = 0;
    int bars = 999, picture = 0;
    while (lines >> word)
        if (word == "psnr")
            lines >> psnr;
        else if (word == "bars")
            lines >> bars;
        else if (word == "picture")
            lines >> picture;
    std::printf("hardware mixer against the compatibility mode: PSNR %.1f dB, bars %d\n", psnr, bars);
    EXPECT_GE(psnr, 40.0);
    EXPECT_EQ(bars, 0);
    EXPECT_GT(picture, 200);
}

} // namespace
