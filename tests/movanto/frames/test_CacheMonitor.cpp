// The cache monitor: its placement and open state in the debug ini, the picture of the caches,
// the GPU caption, the time plots and the keys it passes on.
#include "frames/CacheMonitor.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "frames/FrameCache.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"

#include <windows.h>

#include "win32/userinject.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The service table below holds captureless lambdas and a window procedure, neither of which can
// reach the fixture, so what they hand out or record lives in these globals. SetUp fills them for
// each test and TearDown clears the arrangement pointer.
ProjektInfo* g_arrangement = nullptr;
HWND g_arranger = nullptr;
std::vector<UINT> g_posted; // keys that reached the recording window

// Fixed answers in place of a running playback, given in the order of the struct's members. The
// numbers are chosen so that the marks don't overlap: object count at 12, GPU entry at 30, sound
// clock at 40, wall clock at 44, play unit at 50. The memory figures come back in the caption test
// as 8 - 3 = 5 slots in use and 256 - 56 = 200 MB free.
const CacheMonitorServices kServices = {
    [] { return g_arrangement; },
    [](ProjektInfo*, int32_t frame) { return frame == 12 ? int32_t{2} : int32_t{1}; },
    [](ProjektInfo*, int32_t* capacity, int32_t* freeSlots, int64_t* total, int64_t* used) {
        *capacity = 8;
        *freeSlots = 3;
        *total = int64_t{256} << 20;
        *used = int64_t{56} << 20;
        return true;
    },
    [](ProjektInfo*, int32_t slot) { return slot == 0 ? int32_t{30} : int32_t{-1}; },
    [] { return int32_t{400}; }, // 10 pixels of bar
    [](ProjektInfo*, int32_t* ds, int32_t* wave, int32_t* clock) {
        *ds = 40;
        *wave = -1;
        *clock = 44;
    },
    [](int32_t* frames, int32_t max) {
        // With no room in the caller's array nothing is written and the count is 0.
        if (max < 1)
            return int32_t{0};
        frames[0] = 50;
        return int32_t{1};
    },
    [] { return g_arranger; },
};

// Both test windows use this procedure and append to the same list, so the list tells which keys
// came through and in what order. Messages still go on to the default handling.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN)
        g_posted.push_back(static_cast<UINT>(wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class CacheMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // sample base.
        ASSERT_EQ(InitSampleBase(), 1);
        // The tests change the global settings freely; TearDown writes this copy back.
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        SetSaveSampleBaseDefaults();
        // The process id in the name keeps test processes that run side by side from sharing one
        // ini.
        m_ini = (std::filesystem::temp_directory_path() / ("woxdbgdlg_" + std::to_string(getpid()) + ".ini"))
                    .string();
        // A file left by an earlier run would supply a status and a placement, while the tests
        // start from an ini without entries.
        std::filesystem::remove(m_ini);
        CWOX_DebugDialog::SetDebugIniPath(m_ini.c_str());
        m_arrangement = std::make_unique<ProjektInfo>();
        // Fields not set below read as zero.
        std::memset(m_arrangement.get(), 0, sizeof(ProjektInfo));
        m_arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        // 48000 positions a second at 25 frames a second make 1920 positions per frame, the factor
        // the picture test uses when it stores frames.
        m_arrangement->pi_FrameRate = 25.0;
        m_arrangement->pi_Periods = 48000;
        g_arrangement = m_arrangement.get();
        // The services answer the monitor's questions; the registration hands the monitor's
        // drawing to the playback side. Without the second step the update calls reach no window,
        // as the caption test shows.
        SetCacheMonitorServices(&kServices);
        RegisterCacheMonitor();
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "CacheMonitorTestWindow";
        // Nothing here unregisters the class, so later tests in the same process find the name
        // taken. The result is therefore not checked, and the windows are created by class name.
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
        g_arranger = CreateWindowExA(0, wc.lpszClassName, "arranger", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                     nullptr, nullptr, nullptr, nullptr);
        m_parentWnd.Attach(m_parent);
        g_posted.clear();
    }
    void TearDown() override {
        // The monitor goes first, while the ini path and the services are still set: it writes its
        // status and placement as its window goes, and that has to land in the test's ini before
        // the file is removed.
        if (CDynamicFrameCache* m = GetCacheMonitor())
            m->DestroyWindow();
        // Detached before the handle is destroyed, so that the wrapper's destructor has no window
        // left to destroy.
        m_parentWnd.Detach();
        DestroyWindow(m_parent);
        DestroyWindow(g_arranger);
        win32::PumpPendingMessages();
        SetCacheMonitorServices(nullptr);
        SetCacheMonitorMarkHooks(nullptr);
        CWOX_DebugDialog::SetDebugIniPath(nullptr);
        std::filesystem::remove(m_ini);
        // Frames a test stored are dropped while the sample base still exists.
        FlushOutFrameCache();
        SaveSampleBase = *m_saved;
        FreeSampleBase();
        g_arrangement = nullptr;
    }
    int Status() {
        // The default -7 stands for a missing entry, which keeps it apart from the stored values 0
        // (closed) and 1 (open).
        return static_cast<int>(GetPrivateProfileIntA("dbgdlg_2475", "status", -7, m_ini.c_str()));
    }

    std::string m_ini;
    HWND m_parent = nullptr;
    CWnd m_parentWnd;
    std::unique_ptr<ProjektInfo> m_arrangement;
    std::unique_ptr<TSaveSampleBase> m_saved;
};

TEST_F(CacheMonitorTest, OpenStateAndPlacementLiveInTheDebugIni) {
    EXPECT_FALSE(OpenCacheMonitorAtStart(&m_parentWnd)) << "no entry: not opened at start";
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(OpenCacheMonitor(&m_parentWnd), m) << "one monitor at most";
    EXPECT_EQ(Status(), -7) << "status and placement are written when the window goes";
    ::SetWindowPos(m->GetSafeHwnd(), nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT before{};
    ::GetWindowRect(m->GetSafeHwnd(), &before);
    // OK of the monitor closes it: the pointer is cleared, the ini says closed.
    SendMessageA(m->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    win32::PumpPendingMessages();
    EXPECT_EQ(GetCacheMonitor(), nullptr);
    EXPECT_EQ(Status(), 0);
    char placement[64] = {};
    GetPrivateProfileStringA("dbgdlg_2475", "placement", "", placement, sizeof(placement), m_ini.c_str());
    // A prefix test: rfind from position 0 matches only at the start. The blank after 77 keeps a
    // value such as 770 from passing.
    EXPECT_EQ(std::string(placement).rfind("123 77 ", 0), 0u) << placement;
    EXPECT_FALSE(OpenCacheMonitorAtStart(&m_parentWnd));
    // Python's ini reader sees the same section and values.
    std::string seen;
    // The subtraction p[2]-p[0] yields the window's width, so the four numbers are edges, not a
    // position and a size. Converting each token with int also makes the script fail on a
    // malformed placement.
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                  "c.read(sys.argv[1]); s=c['dbgdlg_2475']; p=[int(v) for v in s['placement'].split()]; "
                  "print(s['status'], p[0], p[2]-p[0])\" '" +
                      m_ini + "'",
                  &seen),
              0);
    EXPECT_EQ(seen, "0 123 " + std::to_string(before.right - before.left) + "\n");
    // Sets the entry as a monitor still open at the end of a session leaves it, so the start opens
    // the monitor again at the stored place.
    WritePrivateProfileStringA("dbgdlg_2475", "status", "1", m_ini.c_str());
    ASSERT_TRUE(OpenCacheMonitorAtStart(&m_parentWnd));
    RECT after{};
    ::GetWindowRect(GetCacheMonitor()->GetSafeHwnd(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(CacheMonitorTest, APlacementOfFewerThanFourNumbersIsNotTaken) {
    // Four words but only three numbers. Had these been used, the left edge would be -30000, which
    // the check below rules out.
    WritePrivateProfileStringA("dbgdlg_2475", "placement", "-30000 -30000 -29000 junk", m_ini.c_str());
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    RECT rc{};
    ::GetWindowRect(m->GetSafeHwnd(), &rc);
    EXPECT_GT(rc.left, -30000);
}

// A thread other than the monitor's (the feeder, the video clock) draws nothing itself: what it
// asks for is drawn by the monitor's timer on the monitor's thread, the newest picture only.
TEST_F(CacheMonitorTest, OtherThreadsRequestsAreDrawnByTheMonitorsTimer) {
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    HWND hwnd = m->GetSafeHwnd();
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // The picture fills the upper half of the client area, one pixel per frame, running down a
    // column and then on to the next.
    const int rows = client.bottom / 2;
    // Keeps the frames the test looks at in the first column.
    ASSERT_GT(rows, 60);
    HDC dc = ::GetDC(hwnd);
    // Column n / rows, shifted by one pixel, and row n % rows. With 100 rows frame 130 would lie
    // at (2, 30); frames 7 and 10 lie at x = 1.
    auto at = [&](int32_t n) { return GetPixel(dc, 1 + n / rows, n % rows); };
    RECT topHalf{0, 0, client.right, rows};
    // White occurs nowhere in the expected picture, so a pixel still white proves that nothing was
    // drawn over it.
    FillRect(dc, &topHalf, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The join guarantees that both requests were made before the pixels are read.
    std::thread([] {
        UpdateCacheMonitor(7);
        UpdateCacheMonitor(10);
    }).join();
    EXPECT_EQ(at(10), RGB(255, 255, 255)) << "not drawn on the asking thread";
    ::SendMessageA(hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(at(10), CACHE_MONITOR_CURRENT);
    EXPECT_EQ(at(7), RGB(0, 0, 0)) << "the older picture is replaced, not drawn";
    ::ReleaseDC(hwnd, dc);
}

TEST_F(CacheMonitorTest, ThePictureMarksEachFrameAtItsPlace) {
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    // One preload frame makes the first entry ahead of the current frame count as preload and the
    // second as an ordinary one.
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 1;
    SetCopySpeedTestRunning(true); // lets the cache store without playback
    // Stored at positions 21 * 1920 = 40320 and 22 * 1920 = 42240. Both lie ahead of frame 10,
    // which gives the bottom row its two entries.
    for (int32_t frame : {21, 22}) {
        IWOXVideoFrame* f = NewVideoFrame(AllocDIB(8, 4, 24, 18), nullptr, -1.0, 0, true, 18);
        ASSERT_EQ(StoreOutFrame(g_arrangement, f, int64_t{frame} * 1920), 1);
        // Drops the test's own reference; the frames are looked up in the cache from here on.
        f->Release();
    }
    SetCopySpeedTestRunning(false);
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    RECT client{};
    ::GetClientRect(m->GetSafeHwnd(), &client);
    const int rows = client.bottom / 2;
    ASSERT_GT(rows, 60);
    // Called on the monitor's own thread, the drawing is done when the call returns, so no timer
    // message is needed here.
    UpdateCacheMonitor(10);
    HDC dc = ::GetDC(m->GetSafeHwnd());
    // The offset dx looks at neighbouring columns: the marks of the current frame and of the sound
    // clock reach one pixel to the right.
    auto at = [&](int32_t n, int dx = 0) { return GetPixel(dc, 1 + n / rows + dx, n % rows); };
    struct Case {
        int32_t frame;
        int dx;
        COLORREF colour;
    } cases[] = {
        {12, 0, CACHE_MONITOR_MULTI_OBJECT},
        {30, 0, CACHE_MONITOR_GPU_ENTRY},
        {22, 0, CACHE_MONITOR_OUT_FRAME},
        {10, 0, CACHE_MONITOR_CURRENT},
        {10, 1, CACHE_MONITOR_CURRENT},
        {40, 1, CACHE_MONITOR_DSOUND},
        {44, 0, CACHE_MONITOR_WALLCLOCK},
        {50, 0, CACHE_MONITOR_PLAY_UNIT},
        {13, 0, RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.frame, c.dx), c.colour) << c.frame;
    // The entries ahead of frame 10 in the bottom row: the preload one red, the next green.
    EXPECT_EQ(GetPixel(dc, 1, rows - 1), CACHE_MONITOR_PRELOAD_AHEAD);
    EXPECT_EQ(GetPixel(dc, 2, rows - 1), CACHE_MONITOR_AHEAD);
    // Only two frames are stored ahead, so the third pixel stays background.
    EXPECT_EQ(GetPixel(dc, 3, rows - 1), RGB(0, 0, 0));
    // The bar takes the row above and ends at x = 10, the length that the service's value of 400
    // leads to.
    EXPECT_EQ(GetPixel(dc, 10, rows - 2), CACHE_MONITOR_UPDATE_BAR);
    EXPECT_EQ(GetPixel(dc, 11, rows - 2), RGB(0, 0, 0));
    // Overloaded, the current frame turns red.
    SampleBase->sb_FrameCacheFlags |= FCF_OVERLOAD;
    UpdateCacheMonitor(10);
    EXPECT_EQ(at(10), CACHE_MONITOR_OVERLOADED);
    // In another display mode the picture is not drawn.
    SaveSampleBase.ssb_CacheDisplayMode = 1;
    RECT topHalf{0, 0, client.right, rows};
    // Wipes the picture drawn before, which would otherwise still show a mark at frame 10.
    FillRect(dc, &topHalf, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    UpdateCacheMonitor(10);
    EXPECT_EQ(at(10), RGB(255, 255, 255));
    ::ReleaseDC(m->GetSafeHwnd(), dc);
}

TEST_F(CacheMonitorTest, TheCaptionShowsTheGpuCacheAtMostEvery200Ms) {
    EXPECT_FALSE(UpdateCacheMonitorTitle(1000)) << "no monitor";
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(UpdateCacheMonitorTitle(1000));
    char caption[160] = {};
    ::GetWindowTextA(m->GetSafeHwnd(), caption, sizeof(caption));
    EXPECT_STREQ(caption, "Dynamic Frame Cache: GPU Cache Size: (5/8) Free GPU RAM: 200 MB");
    // 199 ms after the last accepted update is too early; at 1200 the full 200 ms have passed.
    EXPECT_FALSE(UpdateCacheMonitorTitle(1199));
    EXPECT_TRUE(UpdateCacheMonitorTitle(1200));
    // Without the monitor's drawing handed in, the playback's calls reach no window.
    SetCacheMonitorMarkHooks(nullptr);
    // 3800 ms after the last update the interval can't be the reason for the refusal; the removed
    // hooks are.
    EXPECT_FALSE(UpdateCacheMonitorTitle(5000));
    ::GetWindowTextA(m->GetSafeHwnd(), caption, sizeof(caption));
    EXPECT_STREQ(caption, "Dynamic Frame Cache: GPU Cache Size: (5/8) Free GPU RAM: 200 MB");
    RegisterCacheMonitor();
    // The same time is accepted now, so the refused call didn't count as an update.
    EXPECT_TRUE(UpdateCacheMonitorTitle(5000));
}

TEST_F(CacheMonitorTest, KeysGoToTheParentSpaceToTheArranger) {
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    for (UINT key : {UINT('A'), UINT(VK_SPACE), UINT(VK_F4), UINT(VK_RIGHT)}) {
        MSG msg{m->GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
        m->PreTranslateMessage(&msg);
    }
    // The keys are posted, not sent, and reach the recording procedure only when the queue is
    // pumped.
    win32::PumpPendingMessages();
    // F4 is missing from the list: the monitor doesn't pass it on.
    EXPECT_EQ(g_posted, (std::vector<UINT>{UINT('A'), UINT(VK_SPACE), UINT(VK_RIGHT)}));
}

TEST_F(CacheMonitorTest, StandardPlotsMarkTheMillisecondsSinceTheClear) {
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    RECT client{};
    ::GetClientRect(m->GetSafeHwnd(), &client);
    // The plot's line length is the client width cut to a multiple of 40; a width of 330 gives
    // 320.
    const int w = client.right / 40 * 40;
    const int half = client.bottom / 2;
    const DWORD t0 = m->ClearTime();
    // One pixel per millisecond, wrapping at the line's end: with w = 320 the mark at 327 ms falls
    // on the second line at x = 327 - 320 = 7.
    m->MarkTime(RGB(255, 0, 0), t0 + static_cast<DWORD>(w) + 7);
    m->MarkTimeSpan(RGB(0, 0, 255), t0 + 3, t0 + 5);
    HDC dc = ::GetDC(m->GetSafeHwnd());
    EXPECT_EQ(GetPixel(dc, 7, half + 2), RGB(255, 0, 0));
    // Both ends of the span belong to it, so 3 to 5 ms colour three pixels.
    for (int x : {3, 4, 5})
        EXPECT_EQ(GetPixel(dc, x, half + 1), RGB(0, 0, 255)) << x;
    // F12 clears the window.
    MSG msg{m->GetSafeHwnd(), WM_KEYDOWN, VK_F12, 0, 0, {0, 0}};
    m->PreTranslateMessage(&msg);
    EXPECT_EQ(GetPixel(dc, 7, half + 2), RGB(255, 255, 255));
    ::ReleaseDC(m->GetSafeHwnd(), dc);
}

} // namespace

namespace {

TEST_F(CacheMonitorTest, FrameTimePlotsSitOnTheirGrid) {
    // Set before the monitor is opened, so that it works in the frame time mode from the start.
    SaveSampleBase.ssb_CacheDisplayMode = 1;
    CDynamicFrameCache* m = OpenCacheMonitor(&m_parentWnd);
    ASSERT_NE(m, nullptr);
    m->ClearPlots();
    RECT client{};
    ::GetClientRect(m->GetSafeHwnd(), &client);
    // The grid's width is cut to whole cells of 50 pixels; the plot's slots are counted from it
    // below.
    const int w = client.right / 50 * 50;
    ASSERT_GT(w, 100);
    HDC dc = ::GetDC(m->GetSafeHwnd());
    // Horizontal lines every 5 pixels, darker every 25 and 50; vertical ones every 50 pixels.
    struct Case {
        int x, y;
        COLORREF colour;
    } cases[] = {
        {7, 50, RGB(0xC8, 0xC8, 0xC8)}, {7, 25, RGB(0xD7, 0xD7, 0xD7)}, {7, 5, RGB(0xE6, 0xE6, 0xE6)},
        {50, 7, RGB(0xE6, 0xE6, 0xE6)}, {7, 7, RGB(255, 255, 255)},
    };
    // Row 50 is also a multiple of 25 and 5 and shows the darkest grey, so the coarser line wins.
    // The column x = 7 lies on no vertical line, and (7,7) on no line at all.
    for (const Case& c : cases)
        EXPECT_EQ(GetPixel(dc, c.x, c.y), c.colour) << c.x << "," << c.y;
    // Frame 3 of a 20 ms read: a line of 10 pixels at x = 1 + 6, from y = 1 down.
    CacheMonitorMarkFrameTime(3, 20, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 10), RGB(255, 0, 0));
    // The line ends after 20 / 2 = 10 pixels, so row 11 has the grid's colour or white.
    EXPECT_NE(GetPixel(dc, 7, 11), RGB(255, 0, 0));
    // The slot of a frame past the last wraps to the start.
    const int slots = (client.bottom - 10) * (w / 2) / 50;
    CacheMonitorMarkFrameTime(slots + 4, 4, RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 9, 1), RGB(0, 0, 255));
    ::ReleaseDC(m->GetSafeHwnd(), dc);
}

} // namespace
