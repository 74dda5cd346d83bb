// The asynchronous preview player of the cleaning dialogs and the style wizard: a range of an
// arrangement, or one object alone, played into a rectangle of a dialog's window independently of
// the program's transport. A worker thread with its own message queue paints the frames, driven by
// a 40 ms multimedia timer while playing and by posted position requests while the user scrubs;
// it paints only the newest request when several wait. At most one player exists at a time.
//
// The GUI thread changes the state and posts requests; the worker reads state, positions and
// times as atomics, and frame fetching is serialised by the frame lock (500 ms at most). The
// fader and the time display are moved on the thread that made the player.
//
// The play step, the timer's tick, is a real-time section: it reads the state and the play clock,
// starts the range again at its end, and hands the position to show to the worker through
// atomics (the worker looks every few milliseconds while playing). It allocates nothing, takes no
// lock, posts no message and touches no file or window; the frame's fetch and paint are the
// worker's.
#pragma once

#include "model/Forward.h"
#include "preview/PlaybackVideoModeCallback.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class QV_Fader;
struct IWOXVideoAllocator;

// What the player renders.
#define PREVIEW_PLAYER_SOURCE_ARRANGEMENT 0
#define PREVIEW_PLAYER_SOURCE_OBJECT 1
#define PREVIEW_PLAYER_SOURCE_TRANSPORT 2 // frames while stopped; the transport plays

#define PREVIEW_PLAYER_PLAYING 1
#define PREVIEW_PLAYER_STOPPED 2
#define PREVIEW_PLAYER_PAUSED 3

// The main frame's commands a player of the transport kind posts.
#define ID_PREVIEW_PLAYER_LOOP_PLAY 33190
#define ID_PREVIEW_PLAYER_STOP_PLAY 33191

class CVideo {
public:
    // dc: the output window's device context, handed over (given back with ReleaseDC on the
    // window in Close; a memory DC without window stays the creator's). The output rectangle is
    // where the picture goes while the player exists. The arrangement is kept only when it is a
    // video arrangement; its sample rate sets the play speed. A picture object's bitmap cache is
    // raised to cacheLevel while the player lives.
    CVideo(HWND window, HDC dc, const RECT& outputRect, ProjektInfo* arrangement, PlayListEntry* object,
           int32_t rangeStart, int32_t rangeEnd, int32_t cacheLevel = 5);
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;
    virtual ~CVideo();
    // Stops playback and the worker, gives back the DC and the allocator, restores the picture's
    // cache level and forgets the program-wide player. Safe to call twice.
    virtual void Close();

    void Play();
    void Pause();
    void Stop();
    void TogglePlay(int32_t position);
    int32_t StopAtStored();
    void GoToStart();
    void StepBackward(int32_t position);
    void StepForward(int32_t position);
    // 0 while playing, else the stored position applied.
    int32_t SetPosition(int32_t position);
    void ApplyStoredPosition(int32_t* position);
    int32_t CurrentPlayPosition();
    // Posts the position to the worker (ignored while playing); without a worker, or before its
    // queue exists, the frame is shown at once and the fact logged.
    void ShowVideoAtPositionAsynch(int32_t position);
    // Fetches and paints one frame on the calling thread; false when no frame was painted (the
    // frame lock not had within 500 ms among the reasons).
    bool ShowFrameAt(int32_t position);

    // The fader shows the position as its share of `positionAtMaximum` (0: the position itself).
    void SetPositionFader(QV_Fader* fader, int32_t positionAtMaximum = 0);
    void SetTimeDisplay(HWND window);
    void SetSourceKind(int32_t kind);
    double GetSamplesPerMillisecond() const { return m_samplesPerMs; }
    // The sample rate over the frame rate of the project's video stream; -1 when unknown.
    static double GetSamplesPerSourceFrame(const ProjektInfo* project);

    int32_t State() const { return m_state.load(); }
    int32_t Position() const { return m_position.load(); }
    int32_t StoredPosition() const { return m_stored.load(); }
    bool IsThreadRunning() const { return m_running.load(); }
    bool IsQueueReady() const { return m_queueReady.load(); }
    // How many frames the player has painted so far, on any thread.
    uint32_t FramesPainted() const { return m_framesPainted.load(std::memory_order_acquire); }
    // The output window's DC and rectangle for the render entry; false once closed.
    bool OutputWindow(HDC* dc, RECT* rect) const;

private:
    static DWORD WINAPI ThreadMain(void* self);
    static void CALLBACK TimerTick(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    static LRESULT CALLBACK DisplayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    DWORD Run();
    // The tick's work (a real-time section).
    void PlayStep();
    // The position the play clock gives at now; past the range's end the range starts again at
    // now (the clock changes only when no other thread changed it meanwhile).
    int32_t PlayedPosition(DWORD now);
    // The worker's frame for the newest step, when one came since the last.
    void ShowSteppedFrame();
    bool ShowFrame(int32_t position, bool playStep);
    // The frame lock, held for one scope when had within the wait.
    class FrameLockScope {
    public:
        FrameLockScope(HANDLE lock, DWORD waitMs);
        ~FrameLockScope() { Unlock(); }
        FrameLockScope(const FrameLockScope&) = delete;
        FrameLockScope& operator=(const FrameLockScope&) = delete;
        bool Held() const { return m_held; }
        void Unlock();

    private:
        HANDLE m_lock;
        bool m_held;
    };
    void StartThread();
    void StopThread();
    void UpdateDisplays(int32_t position);
    double FrameStep() const;
    void Step(int32_t position, int direction);
    bool Playing() const { return m_state.load() == PREVIEW_PLAYER_PLAYING; }
    void PostMainFrameCommand(UINT command) const;

    // The play clock: the position the play started at (low half) and the millisecond time it
    // started (high half; 0 while not playing), changed together.
    static uint64_t PlayClock(int32_t start, uint32_t time) {
        return uint64_t{time} << 32 | static_cast<uint32_t>(start);
    }
    static int32_t ClockStart(uint64_t clock) { return static_cast<int32_t>(static_cast<uint32_t>(clock)); }
    static uint32_t ClockTime(uint64_t clock) { return static_cast<uint32_t>(clock >> 32); }
    void StopClock() { m_playClock.store(PlayClock(ClockStart(m_playClock.load()), 0)); }

    std::atomic<int32_t> m_position;
    std::atomic<uint64_t> m_playClock;
    // The step's hand-off to the worker: the newest position, and how many steps gave one.
    std::atomic<int32_t> m_stepPosition{0};
    std::atomic<uint32_t> m_steps{0};
    uint32_t m_stepsShown = 0; // the worker's
    RECT m_outputRect;
    IWOXVideoAllocator* m_allocator = nullptr;
    HWND m_window;
    std::atomic<HDC> m_dc;
    std::atomic<int32_t> m_sourceKind{PREVIEW_PLAYER_SOURCE_ARRANGEMENT};
    int32_t m_savedCacheLevel = 5;
    bool m_cacheLevelRaised = false;
    ProjektInfo* m_arrangement = nullptr;
    PlayListEntry* m_object;
    const int32_t m_rangeStart;
    const int32_t m_rangeEnd;
    std::atomic<int32_t> m_stored;
    double m_samplesPerMs = 48.0;
    std::atomic<int32_t> m_state{PREVIEW_PLAYER_STOPPED};
    std::atomic<QV_Fader*> m_fader{nullptr};
    std::atomic<int32_t> m_faderPositions{0};
    std::atomic<HWND> m_timeDisplay{nullptr};
    void WarnWithoutLock(const FrameLockScope& scope);
    HANDLE m_frameLock = nullptr; // a kernel mutex: waits of 500 ms at most
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_queueReady{false};
    std::atomic<uint32_t> m_framesPainted{0};
    HANDLE m_thread = nullptr;
    std::atomic<DWORD> m_threadId{0};
    HANDLE m_stopEvent = nullptr;
    HANDLE m_startedEvent = nullptr;
    // A message-only window of the creating thread that moves the fader and the time display.
    HWND m_displayWindow = nullptr;
    bool m_closed = false;
};

// The repaint callback of a display mode that paints into the player's window: a request shows
// the player's frame at its current position again; Detach forgets the player.
class CVideoWoxPlaybackVideoModeCallback : public CWoxPlaybackVideoModeCallback {
public:
    explicit CVideoWoxPlaybackVideoModeCallback(CVideo* player);
    STDMETHODIMP Detach() override;
    CVideo* Player() const { return m_player.load(); }

protected:
    void RepaintTarget() override;

private:
    std::atomic<CVideo*> m_player;
};
// A callback bound to the one player (one reference), or null when no player exists.
IWoxPlaybackVideoModeCallback* CreatePlayerRepaintCallback();

// The one player, or null.
CVideo* GetAsyncPreviewPlayer();
// The start of the loop a transport-kind player handed to the main frame; -1 when none.
int32_t GetAsyncPreviewLoopStart();
// The render entry's answer for the player's window (VideoOutputServices::videoWindow).
bool AsyncPreviewPlayerWindow(HDC* dc, RECT* rect);
// The millisecond clock the player reads (timeGetTime unless replaced; null puts it back).
void SetPreviewPlayerClock(DWORD (*clock)());
// Holds every new worker back before it makes its queue (0: none), as a loaded machine may.
void SetPreviewPlayerStartDelay(DWORD milliseconds);

// The largest multiple of source not above target when the target is at least as large,
// otherwise source / i for the smallest divisor i from ceil(source / target) on.
int32_t IntegerScaleSize(int32_t source, int32_t target);
// The picture of the source size and aspect fitted into the target by whole scale steps,
// centred; empty for unusable input.
void CalcAspectFitRect(RECT* out, const RECT& target, SIZE source, double aspect);
