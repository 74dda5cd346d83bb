// The threaded renderer and the command gate.
#include "video/Video0_draw.h"

#include "core/Logger.h"
#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/FrameCache.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"

#include <objbase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::atomic<ThreadedRenderPaint> g_paint{nullptr};

// The pointer is loaded once, so a SetThreadedRenderPaint between the test and the call cannot
// turn it into a null call.
void Paint(ProjektInfo* arrangement, int32_t position, uint32_t flags) {
    if (ThreadedRenderPaint p = g_paint.load())
        p(arrangement, position, flags);
    else
        DrawRealTimeBMPandAvi(arrangement, position, flags);
}

} // namespace

// Everything the GUI thread and the worker share, under one lock. The worker holds a reference
// of its own, so a thread still painting after a bounded stop never touches freed memory.
struct CThreadedDRBAA::Shared {
    std::mutex lock;
    // Serves both directions: requests and stops wake the worker, finished paints and the thread's
    // end wake the waiters. With different conditions waiting on it, signals use notify_all.
    std::condition_variable changed;
    // The pending request, copied out under the lock by the worker.
    bool pending = false;
    ProjektInfo* arrangement = nullptr;
    int32_t position = 0;
    uint32_t flags = 0;
    PlayListEntry* object = nullptr;
    // The paint in progress.
    bool busy = false;
    // Non-null only while busy is set; ForgetArrangement compares it to learn whose paint is
    // running.
    ProjektInfo* painting = nullptr;
    bool stop = false;
    bool running = false; // a thread exists
    // Closed by the worker itself when it leaves its loop, so it is valid only while running is
    // set.
    HANDLE thread = nullptr;
    int32_t priority = THREAD_PRIORITY_NORMAL;
    int32_t paints = 0;
};

namespace {

// Carries a shared reference through the void* thread argument. Start allocates it, and Loop takes
// ownership and deletes it.
struct ThreadStart {
    std::shared_ptr<CThreadedDRBAA::Shared> shared;
};

} // namespace

CThreadedDRBAA::CThreadedDRBAA() : m_shared(std::make_shared<Shared>()) {}

CThreadedDRBAA::~CThreadedDRBAA() {
    Stop();
}

#define SHARED (*m_shared)

// Holds the lock except while waiting and painting. It ends on a stop or after
// THREADED_RENDER_IDLE_MS (300000 ms, five minutes) without a request; a later Start then creates
// a new thread.
DWORD CThreadedDRBAA::Loop(void* argument) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    std::shared_ptr<Shared> s = start->shared;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::unique_lock<std::mutex> lock(s->lock);
    for (;;) {
        // Only a request or the stop wakes the worker; readiness is a state, never an event
        // the wait could swallow.
        const bool woken = s->changed.wait_for(lock, std::chrono::milliseconds(THREADED_RENDER_IDLE_MS),
                                                [&] { return s->pending || s->stop; });
        if (!woken || s->stop)
            break;
        ProjektInfo* arrangement = s->arrangement;
        const int32_t position = s->position;
        const uint32_t flags = s->flags;
        // Cleared before the paint, so a request arriving meanwhile sets it again and is served in
        // the next round without waiting.
        s->pending = false;
        // The arrangement is checked and painted while it is marked as being painted: its
        // deletion waits for the paint (ForgetArrangement).
        if (IsOpenArrangement(arrangement)) {
            s->busy = true;
            s->painting = arrangement;
            lock.unlock();
            Paint(arrangement, position, flags);
            lock.lock();
            s->busy = false;
            s->painting = nullptr;
            ++s->paints;
        }
        // Signalled even when the arrangement was no longer open and nothing was painted, since
        // WaitForReady also waits for the request to be taken.
        s->changed.notify_all();
    }
    // The lock has been held since the decision to leave, so Start sees either a thread that still
    // serves or none at all.
    s->running = false;
    if (s->thread) {
        CloseHandle(s->thread);
        s->thread = nullptr;
    }
    s->changed.notify_all();
    lock.unlock();
    CoUninitialize();
    return 0;
}

namespace {

DWORD WINAPI ThreadedRenderEntry(LPVOID argument) {
    return RunGuardedWorker(&CThreadedDRBAA::Loop, argument);
}

} // namespace

bool CThreadedDRBAA::Start(int32_t priority) {
    Shared& s = SHARED;
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.running) {
        s.stop = false;
        auto* start = new ThreadStart{m_shared};
        // Created suspended so that the priority is in place before the thread runs. Its first
        // lock in Loop then waits until Start has returned and released the mutex.
        HANDLE thread = CreateThread(nullptr, 0, ThreadedRenderEntry, start, CREATE_SUSPENDED, nullptr);
        if (!thread) {
            // No thread exists to take ownership, so the start block is freed here.
            delete start;
            return false;
        }
        s.thread = thread;
        s.running = true;
        SetThreadPriority(thread, priority);
        s.priority = priority;
        ResumeThread(thread);
        return true;
    }
    // A thread told to stop but not yet out of its loop goes on serving.
    s.stop = false;
    if (s.priority != priority && s.thread) {
        SetThreadPriority(s.thread, priority);
        s.priority = priority;
    }
    return true;
}

// Only the newest request survives: positions 10, 20 and 30 arriving during one paint leave just
// 30 to be painted next.
bool CThreadedDRBAA::Request(ProjektInfo* arrangement, int32_t position, uint32_t flags, int32_t priority,
                             PlayListEntry* object) {
    if (!Start(priority))
        return false; // the request is dropped
    Shared& s = SHARED;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.arrangement = arrangement;
        s.position = position;
        s.flags = flags;
        s.object = object;
        s.pending = true;
    }
    s.changed.notify_all();
    return true;
}

bool CThreadedDRBAA::WaitForReady(DWORD milliseconds) {
    Shared& s = SHARED;
    std::unique_lock<std::mutex> lock(s.lock);
    if (!s.running)
        return true;
    // The worker clears pending and sets busy under one hold of the lock, so this test cannot slip
    // through between the two. A thread that has ended also counts as ready.
    return s.changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return (!s.pending && !s.busy) || !s.running; });
}

void CThreadedDRBAA::Stop() {
    Shared& s = SHARED;
    std::unique_lock<std::mutex> lock(s.lock);
    if (!s.running)
        return;
    s.stop = true;
    s.pending = false;
    s.changed.notify_all();
    // The wait gives up the lock, which the worker needs to finish its paint and clear running.
    if (!s.changed.wait_for(lock, std::chrono::milliseconds(THREADED_RENDER_STOP_MS), [&] { return !s.running; }))
        TraceLog("%s(%ld): CThreadedDRBAA::Stop WARNING the paint did not end in time, the thread ends after it\n",
                 __FILE__, static_cast<int32_t>(__LINE__));
}

void CThreadedDRBAA::ForgetArrangement(ProjektInfo* arrangement) {
    Shared& s = SHARED;
    std::unique_lock<std::mutex> lock(s.lock);
    if (s.pending && s.arrangement == arrangement)
        s.pending = false;
    // Has no time-out, because the arrangement must not be freed under a running paint. The
    // condition is tested again after each slice of at most 20 ms.
    while (s.busy && s.painting == arrangement) {
        s.changed.wait_for(lock, std::chrono::milliseconds(20));
        // Messages the paint sends to this thread are delivered meanwhile.
        lock.unlock();
        MSG msg;
        // Peeking dispatches messages sent from other threads, without which a paint blocked in
        // SendMessage to this thread would never end. PM_NOREMOVE leaves posted messages queued.
        // The lock is free meanwhile because a handler may call back into the renderer and the
        // mutex is not recursive.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        lock.lock();
    }
}

// True only during the paint itself; a request still pending does not count.
bool CThreadedDRBAA::IsBusy() {
    Shared& s = SHARED;
    std::lock_guard<std::mutex> g(s.lock);
    return s.busy;
}

bool CThreadedDRBAA::IsRunning() {
    Shared& s = SHARED;
    std::lock_guard<std::mutex> g(s.lock);
    return s.running;
}

// Requests skipped because their arrangement was closed are not counted. The count carries on when
// the thread ends and is started again.
int32_t CThreadedDRBAA::PaintCount() {
    Shared& s = SHARED;
    std::lock_guard<std::mutex> g(s.lock);
    return s.paints;
}

CThreadedDRBAA& GetThreadedRenderer() {
    static CThreadedDRBAA renderer;
    return renderer;
}

void DrawRealTimeBMPandAviThreaded(ProjektInfo* arrangement, int32_t position, uint32_t flags) {
    if (IsThreadingEnabled(THREADING_ON | THREADING_CURSOR))
        GetThreadedRenderer().Request(arrangement, position, flags, GetThreadingPriority(0), nullptr);
    else
        Paint(arrangement, position, flags);
}

// A paint already under way finishes with the function it loaded; the next one uses the new
// pointer.
void SetThreadedRenderPaint(ThreadedRenderPaint paint) {
    g_paint = paint;
}

namespace {

HHOOK g_gate = nullptr;

// A WH_CALLWNDPROC hook runs before the window procedure gets the message, so blocking here delays
// the command's handler until the paint is over.
LRESULT CALLBACK CommandGate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && lParam) {
        const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // Menu commands and button clicks have a high word of 0; wParam 0x00010064 has 1 there, as
        // accelerators do, and passes at once. After a time-out the command goes ahead with only a
        // log line.
        if (cwp->message == WM_COMMAND && HIWORD(cwp->wParam) == 0 && GetThreadedRenderer().IsBusy() &&
            !GetThreadedRenderer().WaitForReady())
            TraceLog("%s(%ld): CThreadedDRBAA::WaitForReady WARNING timeout while waiting for DrawRealTimeBMPandAvi\n",
                     __FILE__, static_cast<int32_t>(__LINE__));
    }
    return CallNextHookEx(g_gate, code, wParam, lParam);
}

} // namespace

bool InstallThreadedRenderCommandGate() {
    if (!g_gate)
        g_gate = SetWindowsHookExA(WH_CALLWNDPROC, CommandGate, nullptr, GetCurrentThreadId());
    return g_gate != nullptr;
}

void RemoveThreadedRenderCommandGate() {
    if (g_gate)
        UnhookWindowsHookEx(g_gate);
    // Reset so that a later install call sets a new hook.
    g_gate = nullptr;
}

void RegisterThreadedRenderer() {
    SetAsyncFrameDrawer([](ProjektInfo* project, int32_t position, int32_t) {
        DrawRealTimeBMPandAviThreaded(project, position, 0);
    });
    AddProjektFreedHook([](ProjektInfo* project) {
        // Comes first, so that no threaded paint of the project is in progress when its cached
        // frames are dropped.
        GetThreadedRenderer().ForgetArrangement(project);
        DropCachedFramesOfSample(project);
    });
}
