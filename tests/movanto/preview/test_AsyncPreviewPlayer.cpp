// The asynchronous preview player hosted in a plain dialog: an arrangement of an ffmpeg-made clip
// painted into the dialog by the worker (compared with ffmpeg's frame), the player on a virtual
// clock (looping, toggling, frame stepping), coalesced requests, a slow worker start, a frame lock
// held too long, the dialog destroyed while the worker paints, and 25 frames a second for real.
#include "preview/AsyncPreviewPlayer.h"

#include "../Formate/import/AviFixtures.h"
#include "AsyncPreviewPlayerFixtures.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "PumpUntil.h"
#include "TestSupport.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoPreviewServices.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include "VideoStandardForTests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace avifixtures;

namespace {

const int kW = 64, kH = 48;
const int kTimeId = 100;

// ---- The source: one clip of ffmpeg's counter pattern on a video arrangement -------------------

std::atomic<IWOXVideoStream*> g_reader{nullptr};
std::atomic<int> g_blockLookupMs{0};

IUnknown* Lookup(const ProjektInfo*) {
    if (const int ms = g_blockLookupMs.exchange(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    IWOXVideoStream* reader = g_reader.load();
    if (reader)
        reader->AddRef();
    return reader;
}

IWOXVideoStream* OpenAvi(const std::string& path) {
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    if (!plugIn)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
    plugIn->Release();
    if (stream && stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK) {
        stream->Release();
        stream = nullptr;
    }
    return stream;
}

// The test's player, which paints the test's movie: it ends before the movie goes.
std::unique_ptr<CVideo>* g_testPlayer = nullptr;

struct Movie : OneClipMovie {
    explicit Movie(int32_t length) : OneClipMovie(length, kW, kH) {}
    ~Movie() {
        if (g_testPlayer)
            g_testPlayer->reset();
    }
};

// ---- The dialog: a picture area and a static that shows the time code -----------------------

struct Shown {
    std::string text;
    DWORD at;
};
std::vector<Shown> g_shown;
std::function<void()> g_onFirstText;
WNDPROC g_staticProc = nullptr;

LRESULT CALLBACK TimeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT && lParam) {
        g_shown.push_back({reinterpret_cast<const char*>(lParam), timeGetTime()});
        if (g_shown.size() == 1 && g_onFirstText) {
            auto hook = std::move(g_onFirstText);
            g_onFirstText = nullptr;
            hook();
        }
    }
    return CallWindowProcA(g_staticProc, window, message, wParam, lParam);
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The time code of a position at 25 frames a second.
std::string Code(int32_t position) {
    const int32_t frames = position / 1920;
    char text[32];
    std::snprintf(text, sizeof text, "00:00:%02d:%02d", frames / 25, frames % 25);
    return text;
}

class AsyncPreviewPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_testPlayer = &player;
        RegisterVideoFrameRequestServices();
        RegisterVideoPreviewServices();
        SetVideoSourceReaderLookup(&Lookup);
        g_shown.clear();
        g_onFirstText = nullptr;
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 200;
        t.cy = 120;
        t.caption = "Preview";
        t.AddItem("STATIC", "", WS_VISIBLE, kTimeId, 120, 10, 70, 12);
        dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &t, nullptr, &PlainDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        time = GetDlgItem(dialog, kTimeId);
        ASSERT_NE(time, nullptr);
        g_staticProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(time, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimeProc)));
    }
    void TearDown() override {
        player.reset();
        g_testPlayer = nullptr;
        if (dialog && IsWindow(dialog))
            DestroyWindow(dialog);
        SetPreviewPlayerClock(nullptr);
        SetPreviewPlayerStartDelay(0);
        if (IWOXVideoStream* r = g_reader.exchange(nullptr))
            r->Release();
        SetVideoSourceReaderLookup(nullptr);
        UnregisterVideoPreviewServices();
    }
    // A clip of two seconds read by the movie's clip.
    bool OpenClip() {
        if (!HaveFfmpeg())
            return false;
        clipPath = dir.file("clip.avi");
        if (!MakeAvi(clipPath, "testsrc=size=64x48:rate=25:duration=2", "-c:v rawvideo -pix_fmt bgr24"))
            return false;
        g_reader.store(OpenAvi(clipPath));
        return g_reader.load() != nullptr;
    }
    void Make(ProjektInfo* arrangement, PlayListEntry* object, int32_t start, int32_t end) {
        player = std::make_unique<CVideo>(dialog, GetDC(dialog), RECT{0, 0, kW, kH}, arrangement, object,
                                          start, end);
        player->SetTimeDisplay(time);
    }
    // The painted picture against ffmpeg's frame n: the PSNR in dB.
    double Psnr(int64_t n) {
        const Bytes expected = FfmpegFrame(dir, clipPath, n);
        EXPECT_EQ(expected.size(), size_t(kW * kH * 3));
        if (expected.size() != size_t(kW * kH * 3))
            return 0.0;
        HDC dc = GetDC(dialog);
        double squares = 0.0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                const uint8_t* want = &expected[size_t(y * kW + x) * 3]; // B, G, R
                const int got[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
                for (int k = 0; k < 3; ++k)
                    squares += double(got[k] - want[k]) * double(got[k] - want[k]);
            }
        ReleaseDC(dialog, dc);
        const double mse = squares / (kW * kH * 3);
        return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }

    testsupport::ScopedTempDir dir;
    std::string clipPath;
    HWND dialog = nullptr;
    HWND time = nullptr;
    std::unique_ptr<CVideo> player;
};

std::atomic<DWORD> g_virtualNow{1000}; // the play step reads it on the timer's thread
DWORD VirtualClock() {
    return g_virtualNow.load();
}

} // namespace

TEST_F(AsyncPreviewPlayerTest, WorkerPaintsTheRequestedFrameOfTheClipAsFfmpegDecodesIt) {
    if (!OpenClip())
        GTEST_SKIP() << "ffmpeg missing";
    Movie movie(96000);
    Make(&movie.arrangement, nullptr, 0, 96000);
    EXPECT_EQ(GetAsyncPreviewPlayer(), player.get());
    ASSERT_TRUE(player->IsQueueReady());
    HDC dc = nullptr;
    RECT rect{};
    ASSERT_TRUE(AsyncPreviewPlayerWindow(&dc, &rect));
    EXPECT_EQ(rect.right, kW);

    for (int32_t frame : {7, 31}) {
        g_shown.clear();
        // The time code follows the paint: while it is being shown (the worker waiting for the
        // display), the picture is there already.
        double psnrAtText = 0.0;
        g_onFirstText = [&] { psnrAtText = Psnr(frame); };
        player->ShowVideoAtPositionAsynch(frame * 1920 + 100);
        ASSERT_TRUE(testsupport::PumpUntil([] { return !g_shown.empty(); }));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return player->Position() == frame * 1920 + 100; }));
        EXPECT_GE(psnrAtText, 30.0) << "frame " << frame;
        EXPECT_EQ(g_shown.back().text, Code(frame * 1920)) << frame;
    }
    player->Close();
    EXPECT_EQ(GetAsyncPreviewPlayer(), nullptr);
    EXPECT_FALSE(AsyncPreviewPlayerWindow(&dc, &rect));
    EXPECT_FALSE(player->ShowFrameAt(0)) << "no DC after Close";
}

TEST_F(AsyncPreviewPlayerTest, PlaysOnTheClockLoopsAtTheRangeEndAndTogglesAroundTheStoredPosition) {
    g_virtualNow = 1000;
    SetPreviewPlayerClock(&VirtualClock);
    Movie movie(96000);
    Make(&movie.arrangement, nullptr, 9600, 57600); // 0.2 s to 1.2 s
    EXPECT_DOUBLE_EQ(player->GetSamplesPerMillisecond(), 48.0);
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_STOPPED);
    EXPECT_EQ(player->Position(), 9600);

    player->Play();
    g_virtualNow += 500;
    EXPECT_EQ(player->CurrentPlayPosition(), 9600 + 24000);
    // Past the end the range starts again.
    g_virtualNow += 600;
    EXPECT_EQ(player->CurrentPlayPosition(), 9600);
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_PLAYING);
    g_virtualNow += 100;
    EXPECT_EQ(player->CurrentPlayPosition(), 9600 + 4800);

    // Requests and positions while playing change nothing.
    g_shown.clear();
    player->ShowVideoAtPositionAsynch(20000);
    EXPECT_EQ(player->SetPosition(20000), 0);
    testsupport::PumpUntil([start = GetTickCount()] { return GetTickCount() - start > 100; });
    for (const Shown& s : g_shown)
        EXPECT_NE(s.text, Code(20000 - 9600)) << "a scrub request painted while playing";

    player->TogglePlay(30000); // pauses, stores
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_PAUSED);
    EXPECT_EQ(player->StoredPosition(), 30000);
    EXPECT_EQ(player->StopAtStored(), 30000);
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_STOPPED);
    EXPECT_EQ(player->Position(), 30000);
    player->TogglePlay(0); // from the stored position
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_PLAYING);
    g_virtualNow += 10;
    EXPECT_EQ(player->CurrentPlayPosition(), 30000 + 480);
    player->Stop();
    EXPECT_EQ(player->Position(), 9600);

    // Positions are kept inside the range.
    EXPECT_EQ(player->SetPosition(100), 9600);
    EXPECT_EQ(player->SetPosition(90000), 57599);
    player->GoToStart();
    EXPECT_EQ(player->StoredPosition(), 9600);
}

// The timer's play step is a real-time section: the checker ends the test at a lock, an
// allocation, a posted message or a file call inside it. On a clock that runs past the range's
// end, the step starts the range again itself (nothing else asks for the position here), and the
// worker shows what the step handed over: the time display goes back to the range's start.
TEST_F(AsyncPreviewPlayerTest, ThePlayStepLoopsTheRangeAsARealTimeSection) {
    g_virtualNow = 1000;
    SetPreviewPlayerClock(&VirtualClock);
    Movie movie(96000);
    Make(&movie.arrangement, nullptr, 9600, 57600); // 0.2 s to 1.2 s
    player->Play();
    const auto shows = [](const std::string& text) {
        return testsupport::PumpUntil([&] {
            for (const Shown& s : g_shown)
                if (s.text == text)
                    return true;
            return false;
        });
    };
    g_virtualNow += 500;
    ASSERT_TRUE(shows(Code(24000))) << "no step showed 0.5 s into the range";
    g_shown.clear();
    g_virtualNow += 600; // 1.3 s: past the end
    ASSERT_TRUE(shows(Code(0))) << "the step did not start the range again";
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_PLAYING);
    g_shown.clear();
    g_virtualNow += 100; // from the range's start again
    EXPECT_TRUE(shows(Code(4800)));
    player->Pause();
    EXPECT_EQ(player->State(), PREVIEW_PLAYER_PAUSED);
}

TEST_F(AsyncPreviewPlayerTest, FrameStepsFollowTheObjectsVideoThenTheArrangementThenTheStandard) {
    const bool ffmpeg = HaveFfmpeg();
    IWOXVideoStream* ntsc = nullptr;
    if (ffmpeg) {
        const std::string path = dir.file("ntsc.avi");
        ASSERT_TRUE(
            MakeAvi(path, "testsrc=size=32x24:rate=30000/1001:duration=1", "-c:v rawvideo -pix_fmt bgr24"));
        ASSERT_DOUBLE_EQ(Rational(Probe(path)["r_frame_rate"]), 30000.0 / 1001.0);
        ntsc = OpenAvi(path);
        ASSERT_NE(ntsc, nullptr);
    }
    Movie movie(480000);
    movie.source.pi_VideoReader = ntsc;
    ProjektInfo ntscArrangement = movie.arrangement;
    ntscArrangement.pi_FrameRate = 30000.0 / 1001.0;
    const int32_t standard = GetDefaultVideoStandard();

    enum Source { kObjectVideo, kArrangement25, kArrangementNtsc, kPal, kNtsc };
    struct Case {
        Source source;
        bool forward;
        int32_t from, to;
    } cases[] = {
        // 1601.6 samples a frame of the clip.
        {kObjectVideo, true, 1000, 1602},
        {kObjectVideo, true, 1602, 3203}, // on a boundary: one whole frame
        {kObjectVideo, true, 3203, 4805},
        {kObjectVideo, false, 3203, 1602},
        {kObjectVideo, false, 1602, 0},
        {kObjectVideo, false, 2000, 1602},
        // 1920 a frame of the arrangement.
        {kArrangement25, true, 1000, 1920},
        {kArrangement25, true, 1920, 3840},
        {kArrangement25, false, 1920, 0},
        {kArrangement25, false, 5000, 3840},
        {kArrangement25, false, 0, 0}, // the range start holds
        // The arrangement's own frames are whole samples.
        {kArrangementNtsc, true, 1602, 3204},
        // Without arrangement and object: 48000 Hz and the television standard.
        {kPal, true, 0, 1920},
        {kPal, false, 3000, 1920},
        {kNtsc, true, 0, 1602},
        {kNtsc, true, 1602, 3203},
    };
    for (const Case& c : cases) {
        if (c.source == kObjectVideo && !ntsc)
            continue;
        ProjektInfo* arrangement = nullptr;
        PlayListEntry* object = nullptr;
        if (c.source == kObjectVideo) {
            arrangement = &movie.arrangement;
            object = &movie.clip;
        } else if (c.source == kArrangement25) {
            arrangement = &movie.arrangement;
        } else if (c.source == kArrangementNtsc) {
            arrangement = &ntscArrangement;
        }
        UseVideoStandardForTest(c.source == kNtsc ? 1 : 0);
        CVideo p(nullptr, nullptr, RECT{0, 0, kW, kH}, arrangement, object, 0, 480000);
        if (c.forward)
            p.StepForward(c.from);
        else
            p.StepBackward(c.from);
        EXPECT_EQ(p.StoredPosition(), c.to)
            << "source " << c.source << (c.forward ? " forward from " : " back from ") << c.from;
        EXPECT_EQ(p.Position(), c.to);
    }
    UseVideoStandardForTest(standard);
    if (ntsc) {
        EXPECT_NEAR(CVideo::GetSamplesPerSourceFrame(&movie.source), 1601.6, 1e-9);
        ntsc->Release();
    }
    ProjektInfo readerless{};
    readerless.pi_Periods = 48000;
    EXPECT_EQ(CVideo::GetSamplesPerSourceFrame(&readerless), -1.0);
    EXPECT_EQ(CVideo::GetSamplesPerSourceFrame(nullptr), -1.0);
}

TEST_F(AsyncPreviewPlayerTest, RequestsPostedDuringAPaintAreCoalescedToTheNewest) {
    Movie movie(480000);
    Make(&movie.arrangement, nullptr, 0, 480000);
    ASSERT_TRUE(player->IsQueueReady());
    // While the worker waits for the first time code, 1000 further requests arrive.
    g_onFirstText = [this] {
        for (int i = 1; i <= 1000; ++i)
            player->ShowVideoAtPositionAsynch(i * 192);
    };
    player->ShowVideoAtPositionAsynch(0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return player->Position() == 1000 * 192; }));
    testsupport::PumpUntil([start = GetTickCount()] { return GetTickCount() - start > 200; });
    EXPECT_LE(g_shown.size(), 2u);
    EXPECT_EQ(g_shown.back().text, Code(1000 * 192));

    // 100 positions posted at once: the last one is painted last.
    g_shown.clear();
    for (int i = 1; i <= 100; ++i)
        player->ShowVideoAtPositionAsynch(i * 1920);
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return !g_shown.empty() && g_shown.back().text == Code(100 * 1920); }));
    testsupport::PumpUntil([start = GetTickCount()] { return GetTickCount() - start > 200; });
    EXPECT_EQ(g_shown.back().text, Code(100 * 1920));
    EXPECT_LT(g_shown.size(), 100u);
}

TEST_F(AsyncPreviewPlayerTest, ASlowWorkerStartNeitherHangsNorLosesRequests) {
    SetPreviewPlayerStartDelay(1500);
    Movie movie(96000);
    const auto before = std::chrono::steady_clock::now();
    Make(&movie.arrangement, nullptr, 0, 96000);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, std::chrono::milliseconds(1200)) << "the constructor waits 500 ms at most";
    EXPECT_FALSE(player->IsQueueReady());
    // Before the queue exists the request is shown here and now.
    player->ShowVideoAtPositionAsynch(5 * 1920);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, Code(5 * 1920));
    EXPECT_EQ(player->Position(), 5 * 1920);
    // Once the worker runs, requests go to it.
    testsupport::PumpUntil([start = GetTickCount()] { return GetTickCount() - start > 1700; });
    g_shown.clear();
    player->ShowVideoAtPositionAsynch(9 * 1920);
    EXPECT_TRUE(player->IsQueueReady());
    EXPECT_TRUE(g_shown.empty()) << "posted, not shown at once";
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return !g_shown.empty() && g_shown.back().text == Code(9 * 1920); }));
}

TEST_F(AsyncPreviewPlayerTest, AFrameLockHeldTooLongGivesNoFrameAndNoHang) {
    if (!OpenClip())
        GTEST_SKIP() << "ffmpeg missing";
    Movie movie(96000);
    Make(&movie.arrangement, nullptr, 0, 96000);
    ASSERT_TRUE(player->ShowFrameAt(0)) << "the clip is there";
    // The worker's fetch stalls in the reader for 1.5 s.
    g_blockLookupMs = 1500;
    player->ShowVideoAtPositionAsynch(3 * 1920);
    ASSERT_TRUE(testsupport::PumpUntil([] { return g_blockLookupMs.load() == 0; }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(player->ShowFrameAt(6 * 1920));
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::milliseconds(1200));
    // The stalled frame still comes.
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return !g_shown.empty() && g_shown.back().text == Code(3 * 1920); }));
}

TEST_F(AsyncPreviewPlayerTest, TheDialogDestroyedWhileTheWorkerPaintsEndsCleanly) {
    if (!OpenClip())
        GTEST_SKIP() << "ffmpeg missing";
    Movie movie(96000);
    Make(&movie.arrangement, nullptr, 0, 96000);
    player->Play();
    ASSERT_TRUE(testsupport::PumpUntil([] { return g_shown.size() >= 3; }));
    DestroyWindow(dialog);
    dialog = nullptr;
    testsupport::PumpUntil([start = GetTickCount()] { return GetTickCount() - start > 200; });
    player->Stop();
    player->Close();
    EXPECT_FALSE(player->IsThreadRunning());
    EXPECT_EQ(GetAsyncPreviewPlayer(), nullptr);
}

TEST_F(AsyncPreviewPlayerTest, PlayingFiveSecondsPaintsEveryFortyMilliseconds) {
    Movie movie(480000);
    Make(&movie.arrangement, nullptr, 0, 480000);
    player->Play();
    const DWORD start = GetTickCount();
    testsupport::PumpUntil([&] { return GetTickCount() - start >= 5000; });
    player->Pause();
    ASSERT_GE(g_shown.size(), 50u);
    const double mean = double(g_shown.back().at - g_shown.front().at) / double(g_shown.size() - 1);
    EXPECT_GT(mean, 40.0 / 1.05) << g_shown.size() << " frames";
    EXPECT_LT(mean, 40.0 * 1.05) << g_shown.size() << " frames";
}

TEST(AsyncPreviewGeometry, IntegerScaleSizeAndAspectFit) {
    struct Scale {
        int32_t source, target, size;
    } scales[] = {
        {100, 100, 100}, {0, 50, 0},      {50, 0, 0},     {-4, 50, 0}, {100, 250, 200},
        {100, 99, 50},   {720, 400, 360}, {720, 100, 90}, {7, 3, 1},   {9, 4, 3},
    };
    for (const Scale& s : scales)
        EXPECT_EQ(IntegerScaleSize(s.source, s.target), s.size) << s.source << " into " << s.target;

    struct Fit {
        RECT target;
        SIZE source;
        double aspect;
        RECT out;
    } fits[] = {
        {{0, 0, 400, 300}, {720, 576}, 4.0 / 3.0, {0, 0, 400, 300}},       // the target has the aspect
        {{0, 0, 1000, 300}, {720, 576}, 4.0 / 3.0, {308, 6, 692, 294}},    // taller: the height steps
        {{10, 10, 410, 510}, {720, 576}, 16.0 / 9.0, {82, 188, 338, 332}}, // wider: the width steps
        {{0, 0, 400, 300}, {0, 576}, 4.0 / 3.0, {0, 0, 0, 0}},
        {{0, 0, 400, 300}, {720, 576}, 12.0, {0, 0, 0, 0}},
        {{0, 0, 0, 300}, {720, 576}, 4.0 / 3.0, {0, 0, 0, 0}},
    };
    for (const Fit& f : fits) {
        RECT out{1, 1, 1, 1};
        CalcAspectFitRect(&out, f.target, f.source, f.aspect);
        EXPECT_TRUE(EqualRect(&out, &f.out))
            << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    }
}

TEST_F(AsyncPreviewPlayerTest, ADisplayModesRepaintRequestShowsThePlayersCurrentFrame) {
    EXPECT_EQ(CreatePlayerRepaintCallback(), nullptr) << "no player";
    Movie movie(96000);
    Make(&movie.arrangement, nullptr, 0, 96000);
    player->SetPosition(4 * 1920);
    IWoxPlaybackVideoModeCallback* callback = CreatePlayerRepaintCallback();
    ASSERT_NE(callback, nullptr);
    g_shown.clear();
    // A request from a display mode's own thread reaches the GUI thread.
    std::thread mode([callback] { callback->OnModeNeedsRepaint(0); });
    ASSERT_TRUE(testsupport::PumpUntil([] { return !g_shown.empty(); }));
    mode.join();
    EXPECT_EQ(g_shown.back().text, Code(4 * 1920));
    callback->Detach();
    g_shown.clear();
    callback->OnModeNeedsRepaint(0);
    testsupport::PumpUntil([start = GetTickCount()] { return GetTickCount() - start > 100; });
    EXPECT_TRUE(g_shown.empty()) << "a detached callback paints nothing of the player";
    callback->Release();
}
