#include "preview/AsyncPreviewPlayer.h"

#include "Formate/import/ImportInterfaces.h"
#include "SOLEN/QV_Fader.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "dialogs/TimeFormatting.h"
#include "frames/PhotoCache.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "audio/TransportShuttle.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"
#include "video/VideoFrameAllocator.h"
#include "video/VideoOutput.h"
#include "win32/realtime.h"

#include <mmsystem.h>
#include <objbase.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kUnit[] = "Graphics";
const char kDisplayClass[] = "CVideoPlayerDisplayWindow";
const UINT kMsgDisplay = WM_APP + 0x31;
const DWORD kFrameLockWaitMs = 500;
const DWORD kStartedWaitMs = 500;
const UINT kTimerPeriodMs = 40;
// How often the worker looks for the play step's newest position while playing.
const DWORD kStepPollMs = 4;

std::atomic<CVideo*> g_player{nullptr};
std::atomic<int32_t> g_loopStart{-1};
std::atomic<DWORD (*)()> g_clock{nullptr};
std::atomic<DWORD> g_startDelay{0};

DWORD Now() {
    DWORD (*clock)() = g_clock.load();
    return clock ? clock() : timeGetTime();
}

bool IsPictureObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & (SI_PICTURE | SI_TITLE));
}

bool IsVideoObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & SI_VIDEO);
}

// Positions are rounded to whole samples after the frame arithmetic.
int32_t ToSample(double value) {
    return static_cast<int32_t>(std::llround(value));
}

} // namespace

// ---- Construction and end ----------------------------------------------------------------------

CVideo::CVideo(HWND window, HDC dc, const RECT& outputRect, ProjektInfo* arrangement, PlayListEntry* object,
               int32_t rangeStart, int32_t rangeEnd, int32_t cacheLevel)
    : m_position(rangeStart), m_playClock(PlayClock(rangeStart, 0)), m_outputRect(outputRect),
      m_window(window), m_dc(dc), m_object(object), m_rangeStart(rangeStart), m_rangeEnd(rangeEnd),
      m_stored(rangeStart) {
    if (arrangement && arrangement->pi_Type == PI_TYPE_ARRANGEMENT) {
        m_arrangement = arrangement;
        if (arrangement->pi_Periods > 0)
            m_samplesPerMs = arrangement->pi_Periods * 0.001;
    }
    if (FAILED(GetGlobalVideoAllocator(&m_allocator)))
        m_allocator = nullptr;
    if (IsPictureObject(object)) {
        if (BMPObject* bitmaps = GetBMPObject(object->ple_PI)) {
            m_savedCacheLevel = bitmaps->SetCacheLevel(cacheLevel);
            m_cacheLevelRaised = m_savedCacheLevel != cacheLevel;
        }
    }
    g_player.store(this);
    m_frameLock = CreateMutexA(nullptr, FALSE, nullptr);

    WNDCLASSA wc{};
    wc.lpfnWndProc = &CVideo::DisplayProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kDisplayClass;
    RegisterClassA(&wc); // fails harmlessly once registered
    m_displayWindow = CreateWindowExA(0, kDisplayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    if (m_displayWindow)
        SetWindowLongPtrA(m_displayWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    StartThread();
}

CVideo::~CVideo() {
    Close();
    if (m_frameLock)
        CloseHandle(m_frameLock);
}

void CVideo::StartThread() {
    m_stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_startedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_stopEvent || !m_startedEvent) {
        TraceLog("%s(%ld) CVideo: ERROR no events - every frame is shown synchronously\n", kUnit,
                 LONG(__LINE__));
        return;
    }
    m_running.store(true);
    DWORD id = 0;
    m_thread = CreateThread(nullptr, 0, &CVideo::ThreadMain, this, CREATE_SUSPENDED, &id);
    if (!m_thread) {
        m_running.store(false);
        TraceLog("%s(%ld) CVideo: ERROR the worker thread could not be started\n", kUnit, LONG(__LINE__));
        return;
    }
    m_threadId.store(id);
    SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(m_thread);
    // The queue exists once the worker says so; a slow start leaves requests synchronous until then.
    if (WaitForSingleObject(m_startedEvent, kStartedWaitMs) == WAIT_OBJECT_0)
        m_queueReady.store(true);
    else
        TraceLog("%s(%ld) CVideo: WARNING the worker's queue was not ready after %lu ms\n", kUnit,
                 LONG(__LINE__), ULONG(kStartedWaitMs));
}

void CVideo::StopThread() {
    if (m_thread) {
        SetThreadPriority(m_thread, THREAD_PRIORITY_NORMAL);
        SetEvent(m_stopEvent);
        // Messages sent to this thread meanwhile (the fader, the time display) go through.
        for (;;) {
            const DWORD r = MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r != WAIT_OBJECT_0 + 1)
                break;
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    m_running.store(false);
    m_threadId.store(0);
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    if (m_startedEvent)
        CloseHandle(m_startedEvent);
    m_stopEvent = m_startedEvent = nullptr;
}

void CVideo::Close() {
    if (m_closed)
        return;
    m_closed = true;
    m_state.store(PREVIEW_PLAYER_STOPPED);
    StopClock();
    StopThread();
    {
        // A synchronous paint of another thread ends before the DC goes.
        FrameLockScope lock(m_frameLock, INFINITE);
        HDC dc = m_dc.exchange(nullptr);
        if (dc && m_window && IsWindow(m_window))
            ReleaseDC(m_window, dc);
    }
    if (m_cacheLevelRaised && m_object) {
        if (BMPObject* bitmaps = GetBMPObject(m_object->ple_PI)) {
            bitmaps->SetCacheLevel(m_savedCacheLevel);
            bitmaps->Invalidate(2);
            m_object->ple_Flags |= PLE_CHANGED;
        }
        m_cacheLevelRaised = false;
    }
    if (m_allocator) {
        m_allocator->Release();
        m_allocator = nullptr;
    }
    if (m_displayWindow) {
        DestroyWindow(m_displayWindow);
        m_displayWindow = nullptr;
    }
    CVideo* self = this;
    g_player.compare_exchange_strong(self, nullptr);
    g_loopStart.store(-1);
}

// ---- Transport -------------------------------------------------------------------------------------

void CVideo::PostMainFrameCommand(UINT command) const {
    if (HWND main = GetMainFrameHwnd())
        PostMessageA(main, WM_COMMAND, command, 0);
}

CVideo::FrameLockScope::FrameLockScope(HANDLE lock, DWORD waitMs)
    : m_lock(lock), m_held(lock && WaitForSingleObject(lock, waitMs) == WAIT_OBJECT_0) {}

void CVideo::FrameLockScope::Unlock() {
    if (m_held)
        ReleaseMutex(m_lock);
    m_held = false;
}

// State and position change together under the frame lock, so that a play step of the worker
// never stores its position after a stop; without the lock in 500 ms the change goes ahead.
void CVideo::WarnWithoutLock(const FrameLockScope& scope) {
    if (!scope.Held())
        TraceLog("%s(%ld) CVideo: WARNING state changed without the frame lock\n", kUnit, LONG(__LINE__));
}

void CVideo::Play() {
    {
        FrameLockScope change(m_frameLock, kFrameLockWaitMs);
        WarnWithoutLock(change);
        m_playClock.store(PlayClock(m_position.load(), Now()));
        m_state.store(PREVIEW_PLAYER_PLAYING);
    }
    if (m_sourceKind.load() == PREVIEW_PLAYER_SOURCE_TRANSPORT) {
        g_loopStart.store(ClockStart(m_playClock.load()));
        PostMainFrameCommand(ID_PREVIEW_PLAYER_LOOP_PLAY);
    }
    // The worker waits for messages while not playing: this one makes it look for the steps.
    if (const DWORD worker = m_threadId.load(); worker && m_queueReady.load())
        PostThreadMessageA(worker, WM_NULL, 0, 0);
}

void CVideo::Pause() {
    if (m_sourceKind.load() == PREVIEW_PLAYER_SOURCE_TRANSPORT)
        PostMainFrameCommand(ID_PREVIEW_PLAYER_STOP_PLAY);
    FrameLockScope change(m_frameLock, kFrameLockWaitMs);
    WarnWithoutLock(change);
    m_state.store(PREVIEW_PLAYER_PAUSED);
    StopClock();
}

void CVideo::Stop() {
    const int32_t kind = m_sourceKind.load();
    if (kind == PREVIEW_PLAYER_SOURCE_TRANSPORT)
        PostMainFrameCommand(ID_PREVIEW_PLAYER_STOP_PLAY);
    {
        FrameLockScope change(m_frameLock, kFrameLockWaitMs);
        WarnWithoutLock(change);
        m_state.store(PREVIEW_PLAYER_STOPPED);
        m_position.store(m_rangeStart);
        m_playClock.store(PlayClock(m_rangeStart, 0));
    }
    if (kind == PREVIEW_PLAYER_SOURCE_ARRANGEMENT || kind == PREVIEW_PLAYER_SOURCE_TRANSPORT)
        ShowFrameAt(m_rangeStart);
}

void CVideo::TogglePlay(int32_t position) {
    switch (m_state.load()) {
    case PREVIEW_PLAYER_PLAYING:
        Pause();
        m_stored.store(position);
        break;
    case PREVIEW_PLAYER_STOPPED: {
        int32_t stored = m_stored.load();
        ApplyStoredPosition(&stored);
        m_stored.store(stored);
        Play();
        break;
    }
    default:
        Play();
        break;
    }
}

int32_t CVideo::StopAtStored() {
    Stop();
    int32_t stored = m_stored.load();
    ApplyStoredPosition(&stored);
    m_stored.store(stored);
    return stored;
}

void CVideo::GoToStart() {
    if (Playing())
        Stop();
    int32_t stored = m_rangeStart;
    ApplyStoredPosition(&stored);
    m_stored.store(stored);
}

double CVideo::FrameStep() const {
    if (IsVideoObject(m_object)) {
        const double step = GetSamplesPerSourceFrame(m_object->ple_PI);
        if (step > 0.0)
            return step;
    }
    if (m_arrangement) {
        const double step = static_cast<double>(VipFramesToSamples(m_arrangement, 1.0));
        if (step > 0.0)
            return step;
    }
    const double fps = GetDefaultVideoStandard() == 1 ? 30000.0 / 1001.0 : 25.0;
    return 48000.0 / fps;
}

// The position rounded to a whole step in the direction; one step further when it lay on one.
void CVideo::Step(int32_t position, int direction) {
    if (Playing())
        return;
    const double step = FrameStep();
    const double steps = position / step;
    int32_t next = ToSample((direction < 0 ? std::floor(steps) : std::ceil(steps)) * step);
    if (next == position)
        next = ToSample(std::round((position + direction * step) / step) * step);
    ApplyStoredPosition(&next);
    m_stored.store(next);
}

void CVideo::StepBackward(int32_t position) {
    Step(position, -1);
}

void CVideo::StepForward(int32_t position) {
    Step(position, 1);
}

int32_t CVideo::SetPosition(int32_t position) {
    if (Playing())
        return 0;
    ApplyStoredPosition(&position);
    m_stored.store(position);
    return position;
}

void CVideo::ApplyStoredPosition(int32_t* position) {
    if (!position)
        return;
    const int32_t last = m_rangeEnd > m_rangeStart ? m_rangeEnd - 1 : m_rangeStart;
    int32_t p = *position;
    if (p > last)
        p = last;
    if (p < m_rangeStart)
        p = m_rangeStart;
    *position = p;
    FrameLockScope change(m_frameLock, kFrameLockWaitMs);
    WarnWithoutLock(change);
    if (!Playing())
        m_position.store(p);
}

int32_t CVideo::CurrentPlayPosition() {
    if (m_sourceKind.load() == PREVIEW_PLAYER_SOURCE_TRANSPORT)
        return static_cast<int32_t>(GetTransportShuttle().GetCurrentPosition());
    return PlayedPosition(Now());
}

int32_t CVideo::PlayedPosition(DWORD now) {
    uint64_t clock = m_playClock.load();
    if (!ClockTime(clock))
        return m_position.load();
    const double elapsed = static_cast<double>(static_cast<DWORD>(now - ClockTime(clock)));
    const double position = ClockStart(clock) + elapsed * m_samplesPerMs;
    if (position < m_rangeEnd)
        return static_cast<int32_t>(position);
    // The range starts again now; a stop, a pause or a play of another thread meanwhile wins.
    if (m_playClock.compare_exchange_strong(clock, PlayClock(m_rangeStart, now)))
        return m_rangeStart;
    return ClockTime(clock) ? ClockStart(clock) : m_position.load();
}

void CVideo::PlayStep() {
    if (!Playing() || m_sourceKind.load() == PREVIEW_PLAYER_SOURCE_TRANSPORT)
        return;
    m_stepPosition.store(PlayedPosition(Now()), std::memory_order_relaxed);
    m_steps.fetch_add(1, std::memory_order_release);
}

void CVideo::ShowSteppedFrame() {
    const uint32_t steps = m_steps.load(std::memory_order_acquire);
    if (steps == m_stepsShown)
        return;
    m_stepsShown = steps;
    if (Playing() && m_sourceKind.load() != PREVIEW_PLAYER_SOURCE_TRANSPORT)
        ShowFrame(m_stepPosition.load(std::memory_order_relaxed), true);
}

// ---- Frames ------------------------------------------------------------------------------------

void CVideo::ShowVideoAtPositionAsynch(int32_t position) {
    if (Playing())
        return;
    if (!m_queueReady.load() && m_startedEvent && WaitForSingleObject(m_startedEvent, 0) == WAIT_OBJECT_0)
        m_queueReady.store(true);
    const DWORD thread = m_threadId.load();
    if (thread && m_running.load() && m_queueReady.load() &&
        PostThreadMessageA(thread, WM_HSCROLL, static_cast<WPARAM>(static_cast<uint32_t>(position)), 0))
        return;
    TraceLog("%s(%ld) CVideo::ShowVideoAtPositionAsynch thread not running or queue not created!\n", kUnit,
             LONG(__LINE__));
    ShowFrameAt(position);
}

bool CVideo::ShowFrameAt(int32_t position) {
    return ShowFrame(position, false);
}

bool CVideo::ShowFrame(int32_t position, bool playStep) {
    FrameLockScope lock(m_frameLock, kFrameLockWaitMs);
    if (!lock.Held()) {
        TraceLog("%s(%ld) CVideo::ShowFrameAt WARNING frame lock not had in %lu ms, no frame\n", kUnit,
                 LONG(__LINE__), ULONG(kFrameLockWaitMs));
        return false;
    }
    if (playStep && !Playing())
        return false; // stopped or paused since the tick
    m_position.store(position);
    if (!m_dc.load())
        return false;
    VideoOutputDevice* device = CreateVideoOutputDevicePtr(m_arrangement);
    if (!device)
        return false;
    VideoFrameRequest request{};
    InitVideoFrameRequestForDevice(&request, m_arrangement, device->mode);
    IWOXVideoFrame* frame = nullptr;
    const int32_t kind = m_sourceKind.load();
    if (kind == PREVIEW_PLAYER_SOURCE_OBJECT) {
        if (m_object)
            frame = GetPLEVideoFrameAtPosition(m_object, position, &request, 0, m_allocator);
    } else if (kind == PREVIEW_PLAYER_SOURCE_ARRANGEMENT ||
               (kind == PREVIEW_PLAYER_SOURCE_TRANSPORT && !Playing())) {
        if (m_arrangement)
            frame = GetVideoFrameFromVIPDefault(m_arrangement, position, &request, 0, m_allocator);
    }
    lock.Unlock();
    const bool painted = frame && m_arrangement;
    if (painted)
        PaintFrameToDevice(device, frame, m_allocator, m_arrangement, position, GetOutputOverlayFlags(0));
    if (frame)
        frame->Release();
    ReleaseVideoOutputDevice(device);
    if (painted)
        m_framesPainted.fetch_add(1, std::memory_order_release);
    // The displays live on the creating thread: told after the lock, so that a GUI thread waiting
    // for the lock never holds up the worker's message to it, and after the paint, so that the
    // time shown is that of the picture on the screen.
    UpdateDisplays(position);
    return painted;
}

void CVideo::UpdateDisplays(int32_t position) {
    if (!m_displayWindow)
        return;
    const bool here = GetCurrentThreadId() == GetWindowThreadProcessId(m_displayWindow, nullptr);
    if (here) {
        DisplayProc(m_displayWindow, kMsgDisplay, static_cast<WPARAM>(static_cast<uint32_t>(position)), 0);
        return;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutA(m_displayWindow, kMsgDisplay, static_cast<WPARAM>(static_cast<uint32_t>(position)), 0,
                        SMTO_ABORTIFHUNG, 500, &result);
}

LRESULT CALLBACK CVideo::DisplayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kMsgDisplay)
        return DefWindowProcA(window, message, wParam, lParam);
    auto* self = reinterpret_cast<CVideo*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self)
        return 0;
    const int32_t position = static_cast<int32_t>(static_cast<uint32_t>(wParam));
    if (QV_Fader* fader = self->m_fader.load()) {
        const int32_t atMaximum = self->m_faderPositions.load();
        const int32_t value =
            atMaximum > 0 ? int32_t(std::lround(double(position) * fader->GetMax() / atMaximum)) : position;
        if (fader->GetSafeHwnd() && value >= 0 && value <= fader->GetMax())
            fader->SetPosSilent(value);
    }
    if (HWND display = self->m_timeDisplay.load(); display && IsWindow(display)) {
        const PlayListEntry* object = self->m_object;
        const ProjektInfo* source = object ? object->ple_PI : self->m_arrangement;
        const int64_t shown = self->m_sourceKind.load() == PREVIEW_PLAYER_SOURCE_TRANSPORT
                                  ? position
                                  : int64_t{position} - self->m_rangeStart;
        int32_t h = 0, m = 0, s = 0, f = 0;
        SplitVipTimecode(source, shown < 0 ? 0 : shown, &h, &m, &s, &f);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h, m, s, f);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(display, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 500,
                            &result);
    }
    (void)lParam;
    return 0;
}

// ---- The worker ----------------------------------------------------------------------------------

DWORD WINAPI CVideo::ThreadMain(void* self) {
    return static_cast<CVideo*>(self)->Run();
}

void CALLBACK CVideo::TimerTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    win32::RealTimeSection realTime("video play step");
    reinterpret_cast<CVideo*>(user)->PlayStep();
}

DWORD CVideo::Run() {
    if (const DWORD delay = g_startDelay.load())
        Sleep(delay);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // makes the queue
    SetEvent(m_startedEvent);
    const MMRESULT timer =
        timeSetEvent(kTimerPeriodMs, 2, &CVideo::TimerTick, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    DWORD result = 0;
    m_stepsShown = m_steps.load(std::memory_order_acquire);
    for (;;) {
        // While playing the worker looks for the steps' positions every few milliseconds.
        result = MsgWaitForMultipleObjects(1, &m_stopEvent, FALSE, Playing() ? kStepPollMs : INFINITE,
                                           QS_ALLINPUT);
        if (result == WAIT_TIMEOUT) {
            ShowSteppedFrame();
            continue;
        }
        if (result != WAIT_OBJECT_0 + 1)
            break;
        ShowSteppedFrame();
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            continue;
        // Only the newest frame request counts; anything else ends the draining and is dropped.
        MSG next;
        while (PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE)) {
            if (next.message != WM_HSCROLL)
                break;
            msg = next;
        }
        if (msg.message == WM_HSCROLL)
            ShowFrameAt(static_cast<int32_t>(static_cast<uint32_t>(msg.wParam)));
    }
    if (timer)
        timeKillEvent(timer);
    m_running.store(false);
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

// ---- Displays and geometry ---------------------------------------------------------------------

void CVideo::SetPositionFader(QV_Fader* fader, int32_t positionAtMaximum) {
    m_faderPositions.store(positionAtMaximum);
    m_fader.store(fader);
}

void CVideo::SetTimeDisplay(HWND window) {
    m_timeDisplay.store(window);
}

void CVideo::SetSourceKind(int32_t kind) {
    m_sourceKind.store(kind);
}

bool CVideo::OutputWindow(HDC* dc, RECT* rect) const {
    HDC own = m_dc.load();
    if (!own)
        return false;
    if (dc)
        *dc = own;
    if (rect)
        *rect = m_outputRect;
    return true;
}

double CVideo::GetSamplesPerSourceFrame(const ProjektInfo* project) {
    if (!project || !project->pi_VideoReader || project->pi_Periods <= 0)
        return -1.0;
    VideoStreamInfo info;
    std::memset(&info, 0, sizeof info);
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    if (project->pi_VideoReader->GetStreamInfo(&info) != S_OK || !(info.vsi_FrameRate > 0.0) ||
        !std::isfinite(info.vsi_FrameRate))
        return -1.0;
    return project->pi_Periods / info.vsi_FrameRate;
}

CVideoWoxPlaybackVideoModeCallback::CVideoWoxPlaybackVideoModeCallback(CVideo* player)
    : CWoxPlaybackVideoModeCallback(nullptr), m_player(player) {}

STDMETHODIMP CVideoWoxPlaybackVideoModeCallback::Detach() {
    m_player.store(nullptr);
    return CWoxPlaybackVideoModeCallback::Detach();
}

void CVideoWoxPlaybackVideoModeCallback::RepaintTarget() {
    // The player may have gone since the callback was bound: only the one that exists now paints.
    CVideo* player = m_player.load();
    if (player && player == g_player.load())
        player->ShowFrameAt(player->Position());
}

IWoxPlaybackVideoModeCallback* CreatePlayerRepaintCallback() {
    CVideo* player = g_player.load();
    return player ? new CVideoWoxPlaybackVideoModeCallback(player) : nullptr;
}

CVideo* GetAsyncPreviewPlayer() {
    return g_player.load();
}

int32_t GetAsyncPreviewLoopStart() {
    return g_loopStart.load();
}

bool AsyncPreviewPlayerWindow(HDC* dc, RECT* rect) {
    CVideo* player = g_player.load();
    return player && player->OutputWindow(dc, rect);
}

void SetPreviewPlayerClock(DWORD (*clock)()) {
    g_clock.store(clock);
}

void SetPreviewPlayerStartDelay(DWORD milliseconds) {
    g_startDelay.store(milliseconds);
}

int32_t IntegerScaleSize(int32_t source, int32_t target) {
    if (source == target)
        return target;
    if (source <= 0 || target <= 0)
        return 0;
    if (target >= source)
        return (target / source) * source;
    int32_t i = (source + target - 1) / target;
    while (i < source && source % i != 0)
        ++i;
    const int32_t size = source / i;
    return size < 1 ? 1 : size;
}

void CalcAspectFitRect(RECT* out, const RECT& target, SIZE source, double aspect) {
    if (!out)
        return;
    *out = RECT{};
    const LONG tw = target.right - target.left, th = target.bottom - target.top;
    if (source.cx <= 0 || source.cy <= 0 || !(aspect >= 0.1 && aspect <= 10.0) || tw <= 0 || th <= 0)
        return;
    if (std::fabs(static_cast<double>(tw) / th - aspect) < 1e-6) {
        *out = target;
        return;
    }
    // Square pixels: the width the height shows at the aspect.
    const LONG squareWidth = std::max<LONG>(1, static_cast<LONG>(std::lround(source.cy * aspect)));
    LONG w, h;
    if (aspect > static_cast<double>(tw) / th) {
        w = std::max<LONG>(1, IntegerScaleSize(squareWidth, tw));
        h = std::max<LONG>(1, static_cast<LONG>(std::lround(w / aspect)));
    } else {
        h = std::max<LONG>(1, IntegerScaleSize(source.cy, th));
        w = std::max<LONG>(1, static_cast<LONG>(std::lround(h * aspect)));
    }
    out->left = target.left + (tw - w) / 2;
    out->top = target.top + (th - h) / 2;
    out->right = out->left + w;
    out->bottom = out->top + h;
}
