// Window and thread timers. WM_TIMER is made when the queue has nothing else to give and a
// timer is due; a timer that was due several times gives one message.
#include "user_internal.h"

#include "win32/timeapi.h"

namespace win32::user {
namespace {

// Keeps timers as entries in a thread's queue and turns a due one into WM_TIMER when the queue is
// asked. SetTimer adds or restarts an entry, TakeDueTimer picks the most overdue one that passes
// the filter, and NextTimerDue gives the earliest deadline; all three pass over entries marked
// system. The list is used without a lock: SetTimer and KillTimer touch only the calling thread's
// own queue.
UINT ClampElapse(UINT elapse) {
    if (elapse < USER_TIMER_MINIMUM)
        return USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM)
        return USER_TIMER_MAXIMUM;
    return elapse;
}

// Shared by the threads, so two thread timers made at once get different ids.
std::atomic<UINT_PTR> g_nextThreadTimer{0x7FF0};

} // namespace

// System timers of the window go too.
void RemoveWindowTimers(ThreadQueue& q, HWND hwnd) {
    auto& t = q.timers;
    t.erase(std::remove_if(t.begin(), t.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

bool TakeDueTimer(ThreadQueue& q, HWND filter, bool remove, MSG* out) {
    uint64_t now = NowMs();
    Timer* best = nullptr;
    for (Timer& t : q.timers) {
        if (t.due > now || t.system)
            continue;
        if (filter) {
            // A filter of -1 asks for thread timers only, those without a window.
            if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
                if (t.hwnd)
                    continue;
            } else if (t.hwnd != filter) {
                // A window filter also admits timers of its descendants; the lock holds the parent
                // chain still during the walk.
                Lock l(UserLock());
                Window* f = Lookup(filter);
                Window* w = Lookup(t.hwnd);
                if (!f || !w || !IsDescendant(f, w))
                    continue;
            }
        }
        if (!best || t.due < best->due)
            best = &t;
    }
    if (!best)
        return false;
    *out = MSG{};
    out->hwnd = best->hwnd;
    out->message = WM_TIMER;
    out->wParam = best->id;
    out->lParam = reinterpret_cast<LPARAM>(best->proc);
    // Counted from now, not from the missed deadline: due at 100 with elapse 50, taken at 270, it
    // is next due at 320. A peek leaves the timer due.
    if (remove)
        best->due = now + best->elapse;
    return true;
}

uint64_t NextTimerDue(const ThreadQueue& q) {
    uint64_t next = UINT64_MAX;
    for (const Timer& t : q.timers)
        if (!t.system)
            next = std::min(next, t.due);
    return next;
}

bool IsTimerProc(ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    for (const Timer& t : q.timers)
        if (t.hwnd == hwnd && t.id == id && t.proc == proc)
            return true;
    return false;
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd) {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return 0;
        // The entry goes into the caller's queue, so only the window's own thread may set it.
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    ThreadQueue& q = CurrentQueue();
    elapse = ClampElapse(elapse);
    if (!hwnd) {
        // Thread timers: an id of an existing thread timer replaces it, any other is ignored.
        bool existing = false;
        for (const Timer& t : q.timers)
            if (!t.hwnd && t.id == id && id != 0)
                existing = true;
        if (!existing) {
            id = g_nextThreadTimer.fetch_add(1);
            if (id == 0)
                id = g_nextThreadTimer.fetch_add(1);
        }
    }
    for (Timer& t : q.timers) {
        if (t.hwnd == hwnd && t.id == id && !t.system) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = NowMs() + elapse;
            // A window timer may have id 0; 1 is returned for it, because 0 means failure.
            return hwnd ? (id ? id : 1) : id;
        }
    }
    if (q.timers.size() >= 10000) {
        SetLastError(ERROR_NO_TIMER_RESOURCES);
        return 0;
    }
    Timer t;
    t.hwnd = hwnd;
    t.id = id;
    t.elapse = elapse;
    t.proc = proc;
    t.due = NowMs() + elapse;
    q.timers.push_back(t);
    WakeQueue(q, QS_TIMER);
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    // A thread without a queue has no timers, and none is made just to look.
    ThreadQueue* q = CurrentQueueIfAny();
    if (q) {
        auto& t = q->timers;
        for (auto it = t.begin(); it != t.end(); ++it) {
            if (it->hwnd == hwnd && it->id == id && !it->system) {
                t.erase(it);
                return TRUE;
            }
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
