// The video clock runs on a multimedia timer beside waveOut output and draws the frame of the
// audio position whenever the picture fell out of its tolerance; a held right mouse button
// freezes the audio-derived frame, and the clock then runs on by the elapsed time.
#include "audio/VideoClock.h"

#include "audio/DirectSoundOutput.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/GlobalLocks.h"
#include "core/SystemInfo.h"
#include "frames/CacheMonitorMarks.h"
#include "frames/FrameCache.h"
#include "model/Snapping.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "win32/timeapi.h"
#include "win32/user.h"

#include <ddraw.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

namespace {

constexpr UINT kVideoTimerMs = 2;
constexpr COLORREF kClockTickColour = 0x000000;

// The clock's timer, drawing object and last frame, guarded by CLOCK_LOCK (the start, the stop
// and each tick hold it).
UINT g_timerId = 0;
UINT g_timerPeriod = 0;
IDirectDraw* g_directDraw = nullptr;
int32_t g_rememberedFrame = -1;
DWORD g_rememberedTime = 0;
// Vertical blanks seen by the clock's ticks, for the frame cache's timing display; guarded by
// CLOCK_LOCK.
uint32_t g_blanksSeen = 0;
std::atomic<uint32_t> g_ticks{0};

CRITICAL_SECTION* ClockSection() {
    return GetGlobalCriticalSection(GL_VIDEO_CLOCK);
}

#define CLOCK_LOCK() CCountedLock clockLock(ClockSection(), __FILE__, __LINE__, 0)

void CALLBACK VideoTimerCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    TimeFuncVideo();
    g_ticks.fetch_add(1, std::memory_order_relaxed); // counted when it ends
}

double SamplesPerFrame(const ProjektInfo* vip) {
    return vip->pi_FrameRate > 0 ? vip->pi_Periods / vip->pi_FrameRate : 0;
}

} // namespace

bool IsVideoClockEnabled() {
    return SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback != 0 && IsFrameCacheInUse();
}

int32_t ExtrapolateFrame(int32_t rememberedFrame, double frameRate, uint32_t elapsedMs) {
    return rememberedFrame + static_cast<int32_t>(frameRate * elapsedMs / 1000);
}

bool VideoClockShouldDraw(int32_t frame, int32_t lastFrame) {
    return frame + 10 < lastFrame || lastFrame < frame;
}

void StepStartMarker(ProjektInfo* vip, int32_t frames) {
    if (!vip || vip->pi_FrameRate <= 0 || vip->pi_Periods <= 0)
        return;
    const int64_t step = static_cast<int64_t>(SamplesPerFrame(vip)) * frames;
    vip->RangeInfo.ri_Left = static_cast<int32_t>(
        std::clamp<int64_t>(vip->RangeInfo.ri_Left + step, 0, std::max(0, vip->pi_Size)));
}

void DrawCacheFrame(ProjektInfo* vip, int32_t position) {
    if (!vip)
        return;
    CPlayStepMeasure measure(EPlayStepPoint::DrawCacheFrame);
    // No display mode offers a frame queue: the cached frame is shown, or without the cache the
    // frame rendered directly.
    DrawFrameFromCache(vip, position);
    if (SaveSampleBase.ssb_CursorDrawMode == 2)
        ProcessPositionQueues(GetPlayUnitOfProject(vip), 0, 0);
    // The cache's bookkeeping after a draw: an overload ends once enough frames lie ahead.
    UpdateCacheOverload(vip, position);
}

void RedrawCurrentFrame(ProjektInfo* vip) {
    if (vip)
        DrawRealTimeBMPandAvi(vip, vip->RangeInfo.ri_Left, 0);
}

// ---- requests to the GUI thread -------------------------------------------------------------

namespace {

constexpr int32_t kNoFrame = INT32_MIN;

std::atomic<HWND> g_requestWindow{nullptr};
std::atomic<bool> g_requestPosted{false};
// The project the requests are about: they apply only while it is still the current one.
std::atomic<ProjektInfo*> g_requestProject{nullptr};
std::atomic<int32_t> g_framePosition{kNoFrame};
std::atomic<bool> g_redrawCurrent{false};
std::atomic<int32_t> g_markerSteps{0};
std::atomic<int32_t> g_monitorFrame{kNoFrame};

void PostRequests(ProjektInfo* vip) {
    g_requestProject.store(vip, std::memory_order_release);
    if (g_requestPosted.exchange(true, std::memory_order_acq_rel))
        return; // the message on its way takes this one too
    HWND window = g_requestWindow.load(std::memory_order_acquire);
    if (!window || !PostMessageA(window, WM_PLAY_REQUESTS, 0, 0))
        g_requestPosted.store(false, std::memory_order_release);
}

} // namespace

void SetPlaybackRequestWindow(HWND window) {
    g_requestWindow.store(window, std::memory_order_release);
}

void RequestCacheFrame(ProjektInfo* vip, int32_t position) {
    g_framePosition.store(position, std::memory_order_release);
    PostRequests(vip);
}

void RequestCurrentFrameRedraw(ProjektInfo* vip) {
    g_redrawCurrent.store(true, std::memory_order_release);
    PostRequests(vip);
}

void RequestStartMarkerStep(ProjektInfo* vip, int32_t frames) {
    g_markerSteps.fetch_add(frames, std::memory_order_acq_rel);
    PostRequests(vip);
}

void RequestCacheMonitorFrame(int32_t frame) {
    g_monitorFrame.store(frame, std::memory_order_release);
}

void ApplyPlaybackRequests() {
    // Requests made from here on post again.
    g_requestPosted.store(false, std::memory_order_release);
    ProjektInfo* vip = g_requestProject.load(std::memory_order_acquire);
    const bool current = vip && vip == GetCurrentVIP();
    if (const int32_t steps = g_markerSteps.exchange(0, std::memory_order_acq_rel); steps && current)
        StepStartMarker(vip, steps);
    if (const int32_t position = g_framePosition.exchange(kNoFrame, std::memory_order_acq_rel);
        position != kNoFrame && current && IsPlayingFlagSet()) {
        const DWORD before = timeGetTime();
        DrawCacheFrame(vip, position);
        ShiftDrawDurations(timeGetTime() - before);
        PlayUnits[0].pu_PlayPosition = position;
    }
    if (g_redrawCurrent.exchange(false, std::memory_order_acq_rel) && current)
        RedrawCurrentFrame(vip);
    if (const int32_t frame = g_monitorFrame.exchange(kNoFrame, std::memory_order_acq_rel); frame != kNoFrame)
        UpdateCacheMonitor(frame);
}

// The clock's rules: the timer id, the drawing object and the remembered frame change under the
// clock's lock; the timer is killed synchronously (a tick in progress ends first) outside it,
// since the tick holds it, and only then is the drawing object let go.
void StartVideoClock() {
    if (!IsVideoClockEnabled())
        return;
    CLOCK_LOCK();
    if (g_timerId)
        return;
    if (SaveSampleBase.ssb_CacheDisplayMode == 2 && !g_directDraw) {
        if (DirectDrawCreate(nullptr, &g_directDraw, nullptr) != DD_OK) {
            g_directDraw = nullptr;
            return;
        }
        g_blanksSeen = 0;
    }
    const UINT period = BeginCallbackTimerPeriod();
    if (!period)
        return;
    g_timerPeriod = period;
    g_timerId = timeSetEvent(kVideoTimerMs, period, VideoTimerCallback, 0,
                             TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (!g_timerId) {
        timeEndPeriod(period);
        g_timerPeriod = 0;
        SetMainFrameInfoText("No Timer 3");
    }
    g_rememberedFrame = -1;
    g_rememberedTime = timeGetTime();
}

void StopVideoClock() {
    UINT id = 0, period = 0;
    {
        CLOCK_LOCK();
        id = g_timerId;
        period = g_timerPeriod;
        g_timerId = g_timerPeriod = 0;
    }
    if (id)
        timeKillEvent(id); // waits for a tick on another thread
    if (period)
        timeEndPeriod(period);
    CLOCK_LOCK();
    // A start meanwhile keeps the drawing object for its own timer.
    if (!g_timerId && g_directDraw) {
        g_directDraw->Release();
        g_directDraw = nullptr;
    }
}

uint32_t VideoClockTickCount() {
    return g_ticks.load(std::memory_order_relaxed);
}

void ResetVideoClock() {
    CLOCK_LOCK();
    g_rememberedFrame = -1;
    g_rememberedTime = timeGetTime();
}

void TimeFuncVideo() {
    if (!IsVideoClockEnabled() || GetPlayStopRequest())
        return;
    // Timed from before the clock's lock is entered until after it is left.
    CPlayStepMeasure measure(EPlayStepPoint::TimeFuncVideo);
    CLOCK_LOCK();
    if (SaveSampleBase.ssb_CacheDisplayMode == 2 && g_directDraw) {
        BOOL blank = FALSE;
        if (g_directDraw->GetVerticalBlankStatus(&blank) == DD_OK && blank)
            ++g_blanksSeen;
    }
    PlayUnit* unit = &PlayUnits[0];
    ProjektInfo* vip = unit->pu_Project;
    // The clock runs only beside waveOut output, where the cursor update leaves the picture to it:
    // it draws whether or not the timer-video flag (the DirectSound feeder's) is set.
    if (!IsPlayingFlagSet() || unit->pu_State != PU_STATE_RUNNING || !CurrentVIPIfItIs(vip) ||
        GetPlayStopRequest() || vip->pi_Periods <= 0)
        return;
    const int32_t position = GetQueuedPlayPosition();
    if (unit->pu_StepDirection == 1 || unit->pu_StepDirection == 2)
        RequestStartMarkerStep(vip, unit->pu_StepDirection == 1 ? 2 : -2);
    int32_t b = SnapProjektPosToFrame(vip, position, 0.5);
    if (vip->pi_FrameRate > 1000)
        return;
    int32_t c = static_cast<int32_t>(static_cast<double>(b) * vip->pi_FrameRate / vip->pi_Periods);
    const DWORD now = timeGetTime();
    if (b > 0 && !(GetAsyncKeyState(VK_RBUTTON) & 0x8000)) {
        g_rememberedFrame = c;
        g_rememberedTime = now;
    } else if (g_rememberedFrame >= 0) {
        c = ExtrapolateFrame(g_rememberedFrame, vip->pi_FrameRate, now - g_rememberedTime);
        b = static_cast<int32_t>(c * SamplesPerFrame(vip));
    }
    const int32_t last = GetLastFrameNumber();
    if (last == -1)
        SetLastFrameNumber(c, 0);
    if (unit->pu_Kind == PU_KIND_PROJECT && vip->pi_Type == PI_TYPE_ARRANGEMENT && c > 0 &&
        VideoClockShouldDraw(c, last)) {
        SetLastFrameNumber(c, 0);
        RequestCacheFrame(vip, b);
        CacheMonitorMarkClockTick(last >= 0 && c - last > 1, kClockTickColour);
    }
}
