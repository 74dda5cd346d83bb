// Status-bar progress: the program-wide flag, the status progress record and the recorded state
// of the bar.
#include "audio/samples/StatusProgress.h"

#include "audio/samples/VPointer.h"
#include "core/AppServices.h"
#include "core/MessageDrain.h"
#include "core/TextHelpers.h"
#include "model/records/SampleInfo.h"

#include <cstdio>
#include <atomic>
#include <mutex>

namespace {

// Keeps one program-wide progress display: a start records text and range, updates turn positions
// into a bar length, and the end clears the record. The running flag, the recorded state and the
// start time are shared under g_stateLock, and the painter is called with that lock held. Message
// pumping happens before the lock is taken, so that window procedures reached by it can query the
// state. The continue and offline flags are independent atomics that starting and ending a display
// leave unchanged.
constexpr UINT IDS_PROGRESS_COUNTER = 3523;   // "%s %d de %d"
constexpr UINT IDS_PROGRESS_REMAINING = 3524; // "%s, temps restant: %s"
constexpr DWORD kRedrawMillis = 25;

// The progress as it runs, guarded by g_stateLock (a processing thread may move it).
bool g_running = false;
// This record lets the plain status functions share the start code of the sample pointers; only
// its progress fields are used here.
VPointer g_statusRecord{};
StatusProgressState g_state;
int32_t g_mode = 0;
DWORD g_startTime = 0;
DWORD g_lastRedraw = 0;
std::mutex g_stateLock;
// Cleared by the GUI thread to stop a processing run, which asks it between its blocks.
std::atomic<bool> g_continue{true};
// Set and cleared by the GUI thread around an offline beat analysis; read by any thread.
std::atomic<bool> g_offlineBusy{false};
// "Special"/"RemoveTimerMessages", read at each start: pumping runs once per page.
std::atomic<int> g_removeTimers{-1};

// The position is clamped to the range first, so the result lies between 0 and
// PROGRESS_BAR_PIXELS. For a range of 100 to 300 and position 150 it is 50 * 200 / 200 = 50
// pixels. The 64-bit parameters keep the product from overflowing for 32-bit sample positions, and
// an empty or reversed range gives 0 instead of a division by zero.
int32_t BarPixels(int64_t start, int64_t end, int64_t position) {
    if (end <= start)
        return 0;
    if (position < start)
        position = start;
    if (position > end)
        position = end;
    return static_cast<int32_t>((position - start) * PROGRESS_BAR_PIXELS / (end - start));
}

std::string Format(const char* format, const char* text, int32_t n, int32_t m) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, text, n, m);
    return buffer;
}

std::atomic<StatusProgressPainter> g_painter{nullptr};

// The bar is drawn anew only when its length changes, at most every 25 ms.
void Redraw(int32_t pixels, bool force) {
    // Callers hold g_stateLock, which is not recursive, so a painter must not call back into
    // functions here that take it. A redraw skipped for time leaves barPixels at the old length,
    // so the next update still sees the difference. The unsigned tick subtraction stays right when
    // the tick count wraps.
    const DWORD now = GetTickCount();
    if (pixels == g_state.barPixels && !force)
        return;
    if (!force && now - g_lastRedraw < kRedrawMillis)
        return;
    g_state.barPixels = pixels;
    g_lastRedraw = now;
    ++g_state.redraws;
    if (StatusProgressPainter paint = g_painter.load())
        paint(true, pixels, g_state.shownText.c_str());
}

// The estimate assumes a constant speed: with 10 of 40 units done in 5000 ms, 5000 * 30 / 10 /
// 1000 gives 15 seconds, shown as 00:00:15. The check for a position beyond the start also keeps
// the divisor above zero. The line is always built from the original text, so earlier estimates do
// not pile up in it.
void ShowRemainingTime() {
    if (g_mode != PROGRESS_MODE_TIME || g_state.end <= g_state.start || g_state.position <= g_state.start)
        return;
    const double elapsed = static_cast<double>(GetTickCount() - g_startTime);
    const double done = static_cast<double>(g_state.position - g_state.start);
    const double left = static_cast<double>(g_state.end - g_state.position);
    const int64_t seconds = static_cast<int64_t>(elapsed * left / done / 1000.0);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    char line[1200];
    std::snprintf(line, sizeof line, LoadResStringDefault(IDS_PROGRESS_REMAINING, "%s, temps restant: %s"),
                  g_state.text.c_str(), clock);
    g_state.shownText = line;
}

} // namespace

void StartPointerProgress(VPointer* pointer, int32_t start, int32_t end, const char* text, int32_t n,
                          int32_t m, int32_t mode) {
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_running = true;
    g_removeTimers = CAppServices::ReadSettingInt("Special", "RemoveTimerMessages", 1);
    // A null pointer is allowed and starts only the status display. For a real one, the flag set
    // here is what makes UpdatePointerProgress react to its block changes.
    if (pointer) {
        pointer->vp_ProgressStart = start;
        pointer->vp_ProgressPos = start;
        pointer->vp_ProgressEnd = end;
        pointer->vp_ProgressFlag = 1;
    }
    const char* t = text ? text : "";
    g_state = StatusProgressState{};
    g_state.running = true;
    // The counter text needs a sensible pair: with the fallback format, n 2 and m 5 give "text 2
    // de 5", while m 0 or an n above m falls back to the plain text.
    g_state.text = mode == PROGRESS_MODE_COUNTER && m > 0 && m >= n
                       ? Format(LoadResStringDefault(IDS_PROGRESS_COUNTER, "%s %d de %d"), t, n, m)
                       : std::string(t);
    g_state.shownText = g_state.text;
    g_state.start = start;
    g_state.end = end;
    g_state.position = start;
    g_mode = mode;
    g_startTime = GetTickCount();
    // The redraw is forced because the fresh state already has length 0, and an ordinary call
    // would find nothing changed and not show the new text.
    Redraw(0, true);
}

void StartPointerProgressRes(VPointer* pointer, int32_t start, int32_t end, UINT textId, int32_t n, int32_t m,
                             int32_t mode) {
    const std::string text = LoadResString(textId);
    StartPointerProgress(pointer, start, end, text.c_str(), n, m, mode);
}

void StartStatusProgress(int32_t start, int32_t end, UINT textId, int32_t n, int32_t m, int32_t mode) {
    StartPointerProgressRes(&g_statusRecord, start, end, textId, n, m, mode);
}

void StartStatusProgressText(int32_t start, int32_t end, const char* text, int32_t n, int32_t m,
                             int32_t mode) {
    StartPointerProgress(&g_statusRecord, start, end, text, n, m, mode);
}

int UpdateStatusProgress(int32_t position, int pump) {
    if (pump) {
        // Pumping comes before the lock: a paint handler that asks for the progress state takes
        // the same mutex and would block this thread for good.
        PumpPaintMessages();
        // Input stays queued while the progress runs, so the key state is the user's only way
        // to stop the operation.
        if (GetAsyncKeyState(VK_ESCAPE) & 0x8000)
            SetContinueFlag(false);
    }
    std::lock_guard<std::mutex> guard(g_stateLock);
    if (!g_running)
        return 0;
    // A negative value is a step, not a position: at 100, a call with -25 moves to 125. The sum is
    // made in 64 bits and then capped at the end of the range, so it fits 32 bits again.
    int64_t p = position < 0 ? static_cast<int64_t>(g_state.position) - position : position;
    if (p > g_state.end)
        p = g_state.end;
    g_state.position = static_cast<int32_t>(p);
    g_statusRecord.vp_ProgressPos = g_state.position;
    ShowRemainingTime();
    Redraw(BarPixels(g_state.start, g_state.end, g_state.position), false);
    return 1;
}

// Messages are pumped even when the pointer carries no progress, so paints are served on every
// call.
void UpdatePointerProgress(VPointer* pointer, BlockEntry* newBlock) {
    PumpPaintMessages();
    if (!pointer || !pointer->vp_ProgressFlag || !newBlock)
        return;
    std::lock_guard<std::mutex> guard(g_stateLock);
    // Moving forward the new block's start is reached, moving backward its end.
    const bool forward = newBlock->be_FirstSample >= pointer->vp_ProgressPos;
    const int32_t at = forward ? newBlock->be_FirstSample : newBlock->be_EndSample;
    // The pointer's own position moves on even when no display runs, since the next call compares
    // against it to find the direction.
    pointer->vp_ProgressPos = at;
    if (!g_running)
        return;
    const int64_t span = static_cast<int64_t>(pointer->vp_ProgressEnd) - pointer->vp_ProgressStart;
    // Backward, the work done is counted from the range's end: with range 0 to 1000, position 900
    // and a new block from 600 to 700, 300 units are done and the bar is 60 pixels long.
    const int64_t done = forward ? at - pointer->vp_ProgressStart : pointer->vp_ProgressEnd - at;
    g_state.position =
        static_cast<int32_t>(g_state.start + (span > 0 ? done * (g_state.end - g_state.start) / span : 0));
    const int32_t pixels = BarPixels(pointer->vp_ProgressStart, pointer->vp_ProgressEnd,
                                     forward ? at : pointer->vp_ProgressStart + done);
    if (pixels != g_state.barPixels) {
        g_state.barPixels = pixels;
        ++g_state.redraws;
    }
}

// Ending twice is harmless to the info line, because only a call that finds a progress running
// clears it. The lock is released before that text is set, so code reached through the main frame
// can take it.
void EndStatusProgress() {
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> guard(g_stateLock);
        wasRunning = g_running;
        g_running = false;
        g_statusRecord.vp_ProgressFlag = 0;
        g_state = StatusProgressState{};
        if (StatusProgressPainter paint = g_painter.load())
            paint(false, 0, "");
    }
    // The operation's text goes with its bar: the info line does not name work that has ended.
    if (wasRunning)
        SetMainFrameInfoText("");
}

void SetStatusProgressPainter(StatusProgressPainter painter) {
    g_painter.store(painter);
}

int PumpPaintMessages() {
    MSG msg;
    HWND mainWindow = GetMainFrameHwnd();
    const bool sysMenu = mainWindow && (GetWindowLongA(mainWindow, GWL_STYLE) & WS_SYSMENU);
    for (;;) {
        // Each round dispatches one message and then looks again, erase before paint before system
        // menu. Windows keeps WM_PAINT pending until the window validates its update region, so a
        // handler that never does would keep this loop going.
        if (PeekMessageKeepingQuit(&msg, nullptr, WM_ERASEBKGND, WM_ERASEBKGND) ||
            PeekMessageKeepingQuit(&msg, nullptr, WM_PAINT, WM_PAINT) ||
            (sysMenu && PeekMessageKeepingQuit(&msg, mainWindow, WM_SYSCOMMAND, WM_SYSCOMMAND))) {
            DispatchMessageA(&msg);
            continue;
        }
        break;
    }
    // A negative value means the setting has not been read yet, which happens when pumping comes
    // before the first start.
    if (g_removeTimers < 0)
        g_removeTimers = CAppServices::ReadSettingInt("Special", "RemoveTimerMessages", 1);
    // The empty body is intended: timer messages are taken out of the queue without being
    // dispatched, so their handlers miss these ticks.
    if (g_removeTimers)
        while (PeekMessageKeepingQuit(&msg, nullptr, WM_TIMER, WM_TIMER)) {
        }
    return 0;
}

// The state is returned by value, so the caller's copy, strings included, stays consistent while a
// processing thread moves the progress.
StatusProgressState GetStatusProgressState() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    return g_state;
}

void ShowStatusMessage(const char* text) {
    std::lock_guard<std::mutex> guard(g_stateLock);
    g_state.message = text ? text : "";
}

bool IsStatusProgressRunning() {
    std::lock_guard<std::mutex> guard(g_stateLock);
    return g_running;
}

// Starting a progress does not set the flag again, so after a cancel it stays false until a caller
// sets it to true.
void SetContinueFlag(bool on) {
    g_continue = on;
}

bool GetContinueFlag() {
    return g_continue;
}

void SetOfflineBusy(bool on) {
    g_offlineBusy = on;
}

bool GetOfflineBusy() {
    return g_offlineBusy;
}
