/*
 * Draws the state of the frame caches and timing plots into one debug window. Calls from playback
 * come in through the hook table kMonitorMarks, are dropped if the display mode does not match,
 * and are then drawn at once on the window's own thread or noted in the pending table. A timer
 * empties that table on the window's thread, so other threads do not wait for the drawing of their
 * marks. Two locks stay apart: g_monitorLock covers the pointer to the window, g_pendingLock only
 * the table. RegisterCacheMonitor has to run before any mark arrives here.
 */
#include "frames/CacheMonitor.h"

#include <afxwin.h>

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "frames/FrameCache.h"

#include "win32/dialog.h"
#include "core/ServiceSeams.h"

#include <afxres.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

// Holds the caller's table by pointer, not a copy, so that table must stay alive for as long as it
// is set.
std::atomic<const CacheMonitorServices*> g_services{nullptr};
// Stands in when no table is set: every entry is null, so callers test single entries and never
// the table itself.
const CacheMonitorServices kNoServices{};

// Guards the program-wide pointer and every drawing; the monitor draws on its own (the GUI)
// thread only.
std::recursive_mutex g_monitorLock;
CDynamicFrameCache* g_monitor = nullptr;
std::atomic<DWORD> g_monitorThread{0};

// What other threads (the video clock, the feeder) ask the monitor to draw: kept in a fixed
// table under a short lock of its own, never the drawing's, and drawn by the monitor's timer.
constexpr UINT_PTR kPendingTimer = 1;
constexpr UINT kPendingMs = 20;
enum class Pending { Picture, Time, FrameTime, ClockTick };
// Which fields count depends on the kind. Picture uses a as the frame; Time uses colour and time;
// FrameTime uses a as the frame and b as milliseconds; ClockTick uses time, colour and a as a 0/1
// flag for several frames.
struct PendingMark {
    Pending kind;
    COLORREF colour;
    DWORD time;
    int32_t a, b;
};
std::mutex g_pendingLock;
PendingMark g_pending[256];
size_t g_pendingCount = 0; // marks beyond the table are dropped until the next timer

// The owner is 0 until a dialog has initialised. That counts as the right thread, so the caller
// takes the direct path and does nothing when g_monitor is null.
bool OnMonitorThread() {
    const DWORD owner = g_monitorThread.load(std::memory_order_acquire);
    return owner == 0 || owner == GetCurrentThreadId();
}

// A new picture replaces the waiting one in its place, so the table holds one picture at most, and
// the replacement works even when all 256 places are taken. Other kinds are appended in the order
// of the calls.
void AddPending(const PendingMark& m) {
    std::lock_guard<std::mutex> lock(g_pendingLock);
    if (m.kind == Pending::Picture)
        for (size_t i = 0; i < g_pendingCount; ++i)
            if (g_pending[i].kind == Pending::Picture) {
                g_pending[i] = m; // only the newest picture counts
                return;
            }
    if (g_pendingCount < std::size(g_pending))
        g_pending[g_pendingCount++] = m;
}
DWORD g_lastTitle = 0;
// Tells "no caption yet" apart from a caption set at time 0. Both title variables are used under
// g_monitorLock.
bool g_titleSet = false;

const CacheMonitorServices& Services() {
    const CacheMonitorServices* s = g_services.load();
    return s ? *s : kNoServices;
}

// GetCurrentVIP is asked only when the service entry is missing; a null returned by the service
// itself is passed on.
ProjektInfo* CurrentArrangement() {
    const CacheMonitorServices& s = Services();
    return s.currentArrangement ? s.currentArrangement() : GetCurrentVIP();
}

// Maps a frame number to a pixel, column by column from the top, with column 0 left free. With 100
// rows, frame 250 lands at x = 1 + 2 = 3, y = 50. Negative numbers are skipped, so callers can
// pass -1 for "none" unchecked. More than one pixel runs to the right, over the columns of frames
// n + rows and up.
struct FramePixels {
    HDC dc;
    int rows;
    void Frame(int32_t n, COLORREF colour, int pixels = 1) const {
        if (n < 0 || rows <= 0)
            return;
        const int x = 1 + n / rows;
        const int y = n % rows;
        for (int i = 0; i < pixels; ++i)
            SetPixel(dc, x + i, y, colour);
    }
};

} // namespace

void SetCacheMonitorServices(const CacheMonitorServices* services) {
    NoteServiceSeam("SetCacheMonitorServices", services != nullptr);
    g_services.store(services);
    NoteServiceTableSource("SetCacheMonitorServices", [] { return g_services.load(); });
}

void RegisterCacheMonitorTemplate() {
    // The static makes the registration happen once per process, however many monitors are built.
    // The constructor calls it, so the template is known before OpenCacheMonitor calls
    // CreateDebugDialog.
    static const bool once = [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
        t.cx = 320;
        t.cy = 240;
        t.caption = "Dynamic Frame Cache";
        // The buttons exist for the dialog manager's Enter and Escape; they are not shown.
        t.AddItem("Button", "OK", BS_DEFPUSHBUTTON, IDOK, 0, 0, 1, 1);
        t.AddItem("Button", "Cancel", BS_PUSHBUTTON, IDCANCEL, 0, 0, 1, 1);
        win32::RegisterDialogTemplate(IDD_CACHE_MONITOR, t);
        return true;
    }();
    (void)once;
}

BEGIN_MESSAGE_MAP(CDynamicFrameCache, CWOX_DebugDialog)
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDynamicFrameCache::CDynamicFrameCache(CWnd* parent) : CWOX_DebugDialog(IDD_CACHE_MONITOR, parent, TRUE) {
    RegisterCacheMonitorTemplate();
}

CDynamicFrameCache::~CDynamicFrameCache() = default;

BOOL CDynamicFrameCache::OnInitDialog() {
    CWOX_DebugDialog::OnInitDialog();
    m_clearTime = timeGetTime();
    // From here on, marks from other threads go to the pending table. The release pairs with the
    // acquire in OnMonitorThread.
    g_monitorThread.store(GetCurrentThreadId(), std::memory_order_release);
    SetTimer(kPendingTimer, kPendingMs, nullptr);
    return TRUE;
}

void CDynamicFrameCache::OnTimer(UINT_PTR id) {
    if (id != kPendingTimer)
        return;
    // The marks are copied out and drawn from the copy, so the lock is held only for the copy and
    // playback threads do not wait for GDI.
    PendingMark marks[std::size(g_pending)];
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        count = g_pendingCount;
        std::copy(g_pending, g_pending + count, marks);
        // Reset under the same lock as the copy; otherwise a mark added between the two would be
        // lost.
        g_pendingCount = 0;
    }
    for (size_t i = 0; i < count; ++i) {
        const PendingMark& m = marks[i];
        switch (m.kind) {
        case Pending::Picture:
            // The mode was tested when the mark was noted, but it can have changed since; a mark
            // for another mode is dropped here.
            if (SaveSampleBase.ssb_CacheDisplayMode == 0)
                DrawCachePicture(m.a);
            break;
        case Pending::Time:
            if (SaveSampleBase.ssb_CacheDisplayMode == 0)
                MarkTime(m.colour, m.time);
            break;
        case Pending::FrameTime:
            if (SaveSampleBase.ssb_CacheDisplayMode == 1)
                MarkFrameTime(m.a, m.b, m.colour);
            break;
        case Pending::ClockTick:
            if (SaveSampleBase.ssb_CacheDisplayMode == 2)
                MarkClockTick(m.time, m.a != 0, m.colour);
            break;
        }
    }
}

void CDynamicFrameCache::OnDestroy() {
    KillTimer(kPendingTimer);
    {
        // Taking the lock lets a drawing that runs through the global pointer finish first; later
        // callers find null.
        std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
        if (g_monitor == this)
            g_monitor = nullptr;
    }
    CWOX_DebugDialog::OnDestroy();
}

void CDynamicFrameCache::PostNcDestroy() {
    CWOX_DebugDialog::PostNcDestroy();
    // The object ends with its window, so it must come from new, and no pointer to it may be used
    // once the window is gone.
    delete this;
}

// Paints the top half in an off-screen bitmap. Later layers overwrite earlier ones where they
// meet, so the order of the steps decides which colour stays visible: objects, source entries, GPU
// entries, output frames, then the play positions. A negative f leaves out whatever depends on the
// current frame.
void CDynamicFrameCache::DrawCachePicture(int32_t f) {
    HWND hwnd = GetSafeHwnd();
    RECT client{};
    if (!hwnd || !::GetClientRect(hwnd, &client))
        return;
    const int width = client.right, half = client.bottom / 2;
    if (width <= 0 || half <= 0)
        return;
    ProjektInfo* arrangement = CurrentArrangement();
    if (!arrangement)
        return;
    HDC windowDC = ::GetDC(hwnd);
    if (!windowDC)
        return;
    HDC dc = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, width, half);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT top{0, 0, width, half};
    FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const FramePixels px{dc, half};
    const CacheMonitorServices& s = Services();

    // Looks at 50 frames from f on and marks those where more than one video object lies.
    if (f >= 0 && s.videoObjectsAt)
        for (int32_t n = f; n < f + 50; ++n)
            if (s.videoObjectsAt(arrangement, n) > 1)
                px.Frame(n, CACHE_MONITOR_MULTI_OBJECT);
    std::vector<FrameCacheListing> entries;
    ListInFrames(&entries);
    for (const FrameCacheListing& e : entries)
        px.Frame(e.frameNumber, CACHE_MONITOR_SOURCE_ENTRY);
    int32_t capacity = 0, freeSlots = 0;
    int64_t totalMemory = 0, usedMemory = 0;
    if (s.gpuCache && s.gpuCacheFrame &&
        s.gpuCache(arrangement, &capacity, &freeSlots, &totalMemory, &usedMemory))
        for (int32_t slot = 0; slot < capacity; ++slot)
            px.Frame(s.gpuCacheFrame(arrangement, slot), CACHE_MONITOR_GPU_ENTRY);
    ListOutFrames(&entries);
    int ahead = 0;
    for (const FrameCacheListing& e : entries) {
        px.Frame(e.generation, CACHE_MONITOR_OUT_GENERATION);
        // Drawn after the generation, so this colour wins when both numbers are equal.
        px.Frame(e.frameNumber, CACHE_MONITOR_OUT_FRAME);
        if (f >= 0 && e.frameNumber > f) {
            // The bottom row is a bar with one pixel for each output frame beyond f, whatever the
            // gaps between them. With 5 preload frames and 8 entries ahead, x = 1 to 5 are red and
            // 6 to 8 green.
            const bool preload = ahead < SaveSampleBase.ssb_NumberOfPreLoadFrames;
            SetPixel(dc, 1 + ahead, half - 1, preload ? CACHE_MONITOR_PRELOAD_AHEAD : CACHE_MONITOR_AHEAD);
            ++ahead;
        }
    }
    // Rows half - 2 and half - 3 are used, above the bar of frames ahead, hence the minimum of 3
    // rows. One pixel stands for 40 ms: 400 ms give a bar of 10 pixels, cut off at the window's
    // width.
    if (s.msSincePositionUpdate && half >= 3) {
        const int length = std::clamp(s.msSincePositionUpdate() / 40, 0, width - 1);
        for (int x = 1; x <= length; ++x) {
            SetPixel(dc, x, half - 2, CACHE_MONITOR_UPDATE_BAR);
            SetPixel(dc, x, half - 3, CACHE_MONITOR_UPDATE_BAR);
        }
    }
    if (f >= 0)
        px.Frame(f, IsCacheOverloaded(arrangement) ? CACHE_MONITOR_OVERLOADED : CACHE_MONITOR_CURRENT, 2);
    if (s.playPositions) {
        // Starting at -1 means a position the service does not fill in is not drawn.
        int32_t ds = -1, wave = -1, clock = -1;
        s.playPositions(arrangement, &ds, &wave, &clock);
        px.Frame(ds, CACHE_MONITOR_DSOUND, 2);
        px.Frame(wave, CACHE_MONITOR_WAVEOUT, 2);
        px.Frame(clock, CACHE_MONITOR_WALLCLOCK, 2);
    }
    if (s.playUnitFrames) {
        int32_t frames[16];
        // The count is clamped because the service could report more than the array holds; without
        // it the loop could read past frames.
        const int32_t count = std::clamp(s.playUnitFrames(frames, 16), 0, 16);
        for (int32_t i = 0; i < count; ++i)
            px.Frame(frames[i], CACHE_MONITOR_PLAY_UNIT);
    }
    // One copy at the end, so the window never shows a half-drawn picture.
    BitBlt(windowDC, 0, 0, width, half, dc, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected, so the old one goes back first.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ::ReleaseDC(hwnd, windowDC);
}

void CDynamicFrameCache::DrawGrid(HDC dc, const RECT& client) {
    const int mode = SaveSampleBase.ssb_CacheDisplayMode;
    if (mode != 1 && mode != 2)
        return;
    // Lines lie 5 pixels apart, darker at 25 and darkest at 50. MarkFrameTime draws one pixel per
    // 2 ms, so in mode 1 they stand for 10, 50 and 100 ms.
    for (int y = 0; y <= client.bottom - 10; y += 5) {
        COLORREF colour = y % 50 == 0   ? RGB(0xC8, 0xC8, 0xC8)
                          : y % 25 == 0 ? RGB(0xD7, 0xD7, 0xD7)
                                        : RGB(0xE6, 0xE6, 0xE6);
        for (int x = 0; x < client.right; ++x)
            SetPixel(dc, x, y, colour);
    }
    // In mode 1, 50 pixels are 25 frames at two pixels each. In mode 2 the step is a fraction and
    // is summed as a double, so the lines fall at 0, 33, 66 and 100 without drifting.
    const double step = mode == 1 ? 50.0 : 100.0 / 3.0;
    for (double x = 0.0; x < client.right; x += step)
        for (int y = 0; y < client.bottom; ++y)
            SetPixel(dc, static_cast<int>(x), y, RGB(0xE6, 0xE6, 0xE6));
}

void CDynamicFrameCache::ClearPlots() {
    HWND hwnd = GetSafeHwnd();
    RECT client{};
    if (!hwnd || !::GetClientRect(hwnd, &client))
        return;
    // The time plots count from this moment, so it has to move together with the wiping of the
    // window.
    m_clearTime = timeGetTime();
    HDC dc = ::GetDC(hwnd);
    if (!dc)
        return;
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawGrid(dc, client);
    ::ReleaseDC(hwnd, dc);
}

void CDynamicFrameCache::MarkTime(COLORREF colour, DWORD now) {
    MarkTimeSpan(colour, now, now);
}

// Plots one pixel per millisecond in rows of w pixels below the middle. With a client area of 330
// by 200, w is 320 and half is 100, so 1000 ms after the clear lands at x = 1000 % 320 = 40, y =
// 101 + 3 = 104.
void CDynamicFrameCache::MarkTimeSpan(COLORREF colour, DWORD from, DWORD to) {
    HWND hwnd = GetSafeHwnd();
    RECT client{};
    if (!hwnd || !::GetClientRect(hwnd, &client))
        return;
    const int w = client.right / 40 * 40;
    const int half = client.bottom / 2;
    if (w <= 0 || half <= 0)
        return;
    const DWORD limit = static_cast<DWORD>(half) * static_cast<DWORD>(client.right);
    // The difference is unsigned, so it stays right when timeGetTime wraps. A start older than the
    // clear time wraps to a huge value and begins a new plot too.
    if (from - m_clearTime > limit) {
        ClearPlots();
        // Replaces the time ClearPlots just took, so this mark starts at the plot's origin.
        m_clearTime = from;
    }
    HDC dc = ::GetDC(hwnd);
    if (!dc)
        return;
    for (DWORD now = from;; ++now) {
        const DWORD t = now - m_clearTime;
        if (t <= limit)
            SetPixel(dc, static_cast<int>(t % static_cast<DWORD>(w)),
                     half + 1 + static_cast<int>(t / static_cast<DWORD>(w)), colour);
        // The end is found by equality, which also works across the wrap of the clock. A reversed
        // span, or one longer than the plot, stops after its first millisecond.
        if (now == to || to - from > limit)
            break;
    }
    ::ReleaseDC(hwnd, dc);
}

// Each frame has a fixed slot two pixels wide, in rows 50 pixels high. With 400 by 310 there are
// 300 * 200 / 50 = 1200 slots; frame 250 goes to x = 1 + 500 % 400 = 101, y = 1 + 1 * 50 = 51, and
// 40 ms make a line of 20 pixels. Frame 1450 falls on the same slot and is drawn over the old
// line.
void CDynamicFrameCache::MarkFrameTime(int32_t frame, int32_t durationMs, COLORREF colour) {
    HWND hwnd = GetSafeHwnd();
    RECT client{};
    if (!hwnd || !::GetClientRect(hwnd, &client) || frame < 0)
        return;
    const int w = client.right / 50 * 50;
    const int slots = (client.bottom - 10) * (w / 2) / 50;
    if (w <= 0 || slots <= 0)
        return;
    const int slot = frame % slots;
    const int x = 1 + (2 * slot) % w;
    const int y = 1 + (2 * slot / w) * 50;
    HDC dc = ::GetDC(hwnd);
    if (!dc)
        return;
    for (int i = 0; i < std::max(0, durationMs) / 2 && y + i < client.bottom; ++i)
        SetPixel(dc, x, y + i, colour);
    ::ReleaseDC(hwnd, dc);
}

void CDynamicFrameCache::MarkClockTick(DWORD now, bool severalFrames, COLORREF colour) {
    HWND hwnd = GetSafeHwnd();
    RECT client{};
    if (!hwnd || !::GetClientRect(hwnd, &client))
        return;
    const int w = client.right / 1666 * 1666;
    const DWORD t = now - m_clearTime;
    // A window narrower than 1666 pixels makes w zero; its plain width then serves as the row
    // length and keeps the modulo off zero.
    const int width = w > 0 ? w : client.right;
    if (width <= 0 || client.bottom <= 21)
        return;
    const int x = 1 + static_cast<int>(t % static_cast<DWORD>(width));
    // Rows are 25 pixels apart and wrap to the top; the 21 keeps a run of 20 pixels inside the
    // window. With 1000 by 521, t = 2345 gives x = 346 and y = 1 + 50 % 500 = 51.
    const int y =
        1 + static_cast<int>((t / static_cast<DWORD>(width)) * 25 % static_cast<DWORD>(client.bottom - 21));
    HDC dc = ::GetDC(hwnd);
    if (!dc)
        return;
    for (int i = 0; i < (severalFrames ? 20 : 1); ++i)
        SetPixel(dc, x, y + i, colour);
    ::ReleaseDC(hwnd, dc);
}

BOOL CDynamicFrameCache::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        case VK_F12:
            ClearPlots();
            return TRUE;
        case VK_SPACE: {
            const CacheMonitorServices& s = Services();
            if (HWND arranger = s.arrangerWindow ? s.arrangerWindow() : nullptr)
                ::PostMessageA(arranger, pMsg->message, pMsg->wParam, pMsg->lParam);
            // The key counts as handled even without an arranger window, so the dialog never sees
            // the space bar.
            return TRUE;
        }
        case VK_F4:
        // F4 and Escape go on to the dialog's own handling; other keys not listed here are posted
        // to the parent and end here.
        case VK_ESCAPE:
            break;
        default:
            if (HWND parent = ::GetParent(GetSafeHwnd()))
                ::PostMessageA(parent, pMsg->message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    return CWOX_DebugDialog::PreTranslateMessage(pMsg);
}

// ---- the program's entry points --------------------------------------------------------------

CDynamicFrameCache* OpenCacheMonitor(CWnd* parent) {
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    // The lock is recursive, so messages handled on this thread while the window is made or
    // destroyed can take it again.
    if (!g_monitor) {
        auto* monitor = new CDynamicFrameCache(parent);
        g_monitor = monitor;
        if (!monitor->CreateDebugDialog()) {
            g_monitor = nullptr;
            delete monitor;
            return nullptr;
        }
        // A new window gets its first caption without the 200 ms wait left from the one before.
        g_titleSet = false;
    }
    g_monitor->ShowWindow(SW_SHOWNOACTIVATE);
    if (HWND main = GetMainFrameHwnd())
        ::SetFocus(main);
    return g_monitor;
}

bool OpenCacheMonitorAtStart(CWnd* parent) {
    if (CWOX_DebugDialog::ReadDebugStatus(IDD_CACHE_MONITOR) == 0)
        return false;
    return OpenCacheMonitor(parent) != nullptr;
}

CDynamicFrameCache* GetCacheMonitor() {
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    // The lock covers only this read; the pointer holds until the window closes and deletes its
    // object.
    return g_monitor;
}

namespace {

// The mode is tested first, so a picture nobody would see costs neither a lock nor a place in the
// table.
void DrawPicture(int32_t frame) {
    if (SaveSampleBase.ssb_CacheDisplayMode != 0)
        return;
    if (!OnMonitorThread())
        return AddPending({Pending::Picture, 0, 0, frame, 0});
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    if (g_monitor)
        g_monitor->DrawCachePicture(frame);
}

// Works in each display mode, unlike the marks. A missing window, arrangement or GPU cache ends
// the call before the title variables change, so the next call tries again at once.
bool SetCaption(DWORD now) {
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    if (!g_monitor || !g_monitor->GetSafeHwnd())
        return false;
    const CacheMonitorServices& s = Services();
    ProjektInfo* arrangement = CurrentArrangement();
    int32_t capacity = 0, freeSlots = 0;
    int64_t total = 0, used = 0;
    if (!arrangement || !s.gpuCache || !s.gpuCache(arrangement, &capacity, &freeSlots, &total, &used))
        return false;
    if (g_titleSet && now - g_lastTitle < 200)
        return false;
    g_lastTitle = now;
    g_titleSet = true;
    char caption[160];
    // Shows used slots and free memory: capacity 64 with 14 free prints (50/64), and 3221225472
    // free bytes shifted by 20 print 3072 MB.
    snprintf(caption, sizeof(caption), "Dynamic Frame Cache: GPU Cache Size: (%ld/%ld) Free GPU RAM: %ld MB",
             static_cast<long>(capacity - freeSlots), static_cast<long>(capacity),
             static_cast<long>((total - used) >> 20));
    ::SetWindowTextA(g_monitor->GetSafeHwnd(), caption);
    return true;
}

void MarkTime(COLORREF colour) {
    if (SaveSampleBase.ssb_CacheDisplayMode != 0)
        return;
    if (!OnMonitorThread())
        return AddPending({Pending::Time, colour, timeGetTime(), 0, 0});
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    if (g_monitor)
        g_monitor->MarkTime(colour, timeGetTime());
}

void MarkFrameTime(int32_t frame, int32_t durationMs, COLORREF colour) {
    if (SaveSampleBase.ssb_CacheDisplayMode != 1)
        return;
    if (!OnMonitorThread())
        return AddPending({Pending::FrameTime, colour, 0, frame, durationMs});
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    if (g_monitor)
        g_monitor->MarkFrameTime(frame, durationMs, colour);
}

void MarkClockTick(bool severalFrames, COLORREF colour) {
    if (SaveSampleBase.ssb_CacheDisplayMode != 2)
        return;
    // The flag travels as 1 or 0 in field a, and OnTimer turns it back.
    if (!OnMonitorThread())
        return AddPending({Pending::ClockTick, colour, timeGetTime(), severalFrames ? 1 : 0, 0});
    std::lock_guard<std::recursive_mutex> lock(g_monitorLock);
    if (g_monitor)
        g_monitor->MarkClockTick(timeGetTime(), severalFrames, colour);
}

// The entries are set by position and must keep the order of the fields in CacheMonitorMarkHooks.
// Only the address is handed on, so the table has static lifetime.
const CacheMonitorMarkHooks kMonitorMarks{&DrawPicture, &SetCaption, &MarkTime, &MarkFrameTime, &MarkClockTick};

} // namespace

void RegisterCacheMonitor() {
    SetCacheMonitorMarkHooks(&kMonitorMarks);
}
