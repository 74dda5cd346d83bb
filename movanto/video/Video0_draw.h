// The threaded renderer: cursor moves, scrubbing and stepping hand their frame to one background
// thread that renders the newest requested position while the GUI thread goes on. A request
// that comes during a paint replaces the pending one. Commands sent to the GUI thread's windows
// wait (at most 2000 ms) until a paint in progress has ended.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <memory>

#define THREADED_RENDER_READY_WAIT_MS 2000u
#define THREADED_RENDER_IDLE_MS 300000u
// How long a stop waits for a paint in progress before it leaves the thread to end by itself.
#define THREADED_RENDER_STOP_MS 2000u

class CThreadedDRBAA {
public:
    CThreadedDRBAA();
    ~CThreadedDRBAA();

    // Starts the thread when none runs, sets its priority, stores the request (replacing a
    // pending one) and wakes the thread. False when no thread could be started.
    bool Request(ProjektInfo* arrangement, int32_t position, uint32_t flags, int32_t priority, PlayListEntry* object);
    bool Start(int32_t priority);
    // Waits until no request is pending and no paint runs; false after the time-out.
    bool WaitForReady(DWORD milliseconds = THREADED_RENDER_READY_WAIT_MS);
    // Cooperative stop: a paint in progress ends first; the wait is bounded, nothing is killed.
    void Stop();
    // Drops a pending request of the arrangement and waits until a paint of it has ended (the
    // arrangement is being deleted).
    void ForgetArrangement(ProjektInfo* arrangement);
    bool IsBusy();
    bool IsRunning();
    // Paints done since the start (diagnostics and tests).
    int32_t PaintCount();

    // The state shared with the worker thread, and the thread's body.
    struct Shared;
    static DWORD Loop(void* argument);

private:
    std::shared_ptr<Shared> m_shared;
};

// The program-wide instance.
CThreadedDRBAA& GetThreadedRenderer();
// With "Use Threading" and "Cursor positioning" on, a request to the threaded renderer; else the
// render entry on the calling thread.
void DrawRealTimeBMPandAviThreaded(ProjektInfo* arrangement, int32_t position, uint32_t flags);

// The paint the thread runs (the render entry); tests put their own. Null: the render entry.
using ThreadedRenderPaint = void (*)(ProjektInfo* arrangement, int32_t position, uint32_t flags);
void SetThreadedRenderPaint(ThreadedRenderPaint paint);

// The command gate on the calling (GUI) thread: a sent WM_COMMAND with notification code 0
// waits for a paint in progress. Installed once; removed by the removal call.
bool InstallThreadedRenderCommandGate();
void RemoveThreadedRenderCommandGate();

// Registers the threaded renderer and the frame cache with the model (asynchronous frame
// draws, the arrangement deletion) and the frame cache with the render entry.
void RegisterThreadedRenderer();
