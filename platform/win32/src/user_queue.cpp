// Posted messages and the retrieval loop: GetMessage, PeekMessage, DispatchMessage, waits.
// Retrieval order: sent messages (answered, not returned), posted messages, WM_QUIT, input,
// WM_PAINT, WM_TIMER.
#include "user_desktop.h"
#include "user_internal.h"

#include "win32/timeapi.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <utility>

namespace win32::user {
namespace {

constexpr size_t kMaxPosted = 10000; // the system's default quota of posted messages
// As a filter, -1 selects only messages whose hwnd is null, the ones posted to the thread rather
// than to a window. It is compared by value and never looked up as a window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Two zero bounds mean no filter. A reversed pair wraps round the end of the range: with mn 0x200
// and mx 0x10, messages 0x300 and 0x0F match and 0x100 does not.
bool InRange(UINT message, UINT mn, UINT mx) {
    if (mn == 0 && mx == 0)
        return true;
    if (mn <= mx)
        return message >= mn && message <= mx;
    return message >= mn || message <= mx;
}

// A filter window accepts its own messages and those of its descendants. The descendant test takes
// the user lock, so TakePosted and TakeInput call this without holding q.m.
bool WindowMatches(HWND msgHwnd, HWND filter) {
    if (!filter)
        return true;
    if (filter == kThreadOnly)
        return msgHwnd == nullptr;
    if (msgHwnd == filter)
        return true;
    Lock l(UserLock());
    Window* f = Lookup(filter);
    Window* w = Lookup(msgHwnd);
    return f && w && IsDescendant(f, w);
}

// The alive test, the quota test and the append share one hold of q.m, so no other holder of that
// lock can come between them. False leaves the reason in the last error.
bool PostTo(ThreadQueue& q, const MSG& m) {
    {
        std::lock_guard<std::mutex> g(q.m);
        if (!q.alive) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return false;
        }
        // A full queue refuses the new message; those already waiting are kept.
        if (q.posted.size() >= kMaxPosted) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return false;
        }
        q.posted.push_back(m);
    }
    // The wake comes after the append, so that a thread woken by it finds the message in the
    // queue.
    WakeQueue(q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return true;
}

// Time and cursor position are taken when the message is made: at the post for posted messages,
// but at retrieval for WM_QUIT and WM_PAINT, which PeekCore builds on demand.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = CursorPos();
    return m;
}

// Last step for each message PeekCore returns, peeked or removed. The time and position are stored
// before the hooks run, so a hook that asks GetMessageTime or GetMessagePos gets the values of
// this message. The position is packed in 16-bit halves: x 100 and y 50 give 0x00320064.
void Finish(ThreadQueue& q, MSG* msg, bool remove) {
    q.lastTime = static_cast<LONG>(msg->time);
    q.lastPos = static_cast<DWORD>(MAKELONG(msg->pt.x, msg->pt.y));
    if (HasHooks(q, WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
}

// Takes the oldest posted message that passes both filters. Messages that don't match stay in
// place and keep their order.
bool TakePosted(ThreadQueue& q, MSG* msg, HWND filter, UINT mn, UINT mx, bool remove) {
    std::unique_lock<std::mutex> g(q.m);
    for (size_t i = 0; i < q.posted.size(); ++i) {
        const MSG& m = q.posted[i];
        if (!InRange(m.message, mn, mx))
            continue;
        // Copied because m must not be used once the lock is dropped below; the queue can change
        // meanwhile, so the message is read again by index.
        HWND h = m.hwnd;
        if (filter && filter != h) {
            g.unlock();
            bool match = WindowMatches(h, filter);
            g.lock();
            if (!match)
                continue;
            // The queue may have become shorter while unlocked, so the index is tested again
            // before use.
            if (i >= q.posted.size())
                return false;
        }
        *msg = q.posted[i];
        if (remove)
            q.posted.erase(q.posted.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

// Input messages are translated (hit testing, double clicks) the first time they are looked
// at; only this thread removes entries, so indexes stay valid while the lock is dropped.
bool TakeInput(ThreadQueue& q, MSG* msg, HWND filter, UINT mn, UINT mx, bool remove) {
    // The end of the queue is tested under the lock in every turn, because other threads may add
    // input between turns.
    for (size_t i = 0;; ++i) {
        InputMessage in;
        {
            std::lock_guard<std::mutex> g(q.m);
            if (i >= q.input.size())
                return false;
            if (!q.input[i].translated) {
                q.input[i].translated = true; // injectors no longer merge moves into it
                in = q.input[i];
                // The queued entry is already marked, while the local copy stays unmarked: that is
                // how the code below knows that this turn has to do the translation.
                in.translated = false;
            } else {
                in = q.input[i];
            }
        }
        // Translation works on the copy with q.m released; the result is written back afterwards,
        // so later looks at the entry reuse it.
        if (!in.translated) {
            bool keep = TranslateInputMessage(q, in);
            std::lock_guard<std::mutex> g(q.m);
            if (!keep) {
                q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
                // Steps back because the next entry has moved into this index. At index 0 the
                // unsigned value wraps, and the loop's ++i brings it back to 0.
                --i;
                continue;
            }
            in.translated = true;
            q.input[i] = in;
        }
        // Done at every look at a key message, not only at the first, and stored back so that the
        // queued entry carries the window settled last.
        if (in.raw >= WM_KEYFIRST && in.raw <= WM_KEYLAST) {
            SettleKeyboardTarget(q, in);
            std::lock_guard<std::mutex> g(q.m);
            q.input[i] = in;
        }
        // The filters are applied to the translated message and window, so this has to follow the
        // translation. An entry that fails them stays queued in its translated form.
        if (!InRange(in.msg.message, mn, mx) || !WindowMatches(in.msg.hwnd, filter))
            continue;
        *msg = in.msg;
        if (!remove)
            return true;
        {
            std::lock_guard<std::mutex> g(q.m);
            q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
        }
        bool eaten = false;
        // Runs after the entry has left the queue and without q.m. If the message is eaten, the
        // scan goes on at the same index; msg has been written by then, so only the return value
        // says whether it holds a result.
        AfterInputRemoved(q, in, &eaten);
        if (eaten) {
            --i;
            continue;
        }
        return true;
    }
}

// Tells whether one of the kinds of work in mask is waiting, without taking anything. The paint
// and timer checks come after q.m is released.
bool QueueHasWork(ThreadQueue& q, DWORD mask) {
    {
        std::lock_guard<std::mutex> g(q.m);
        if ((mask & QS_SENDMESSAGE) && !q.sent.empty())
            return true;
        // A pending quit counts as a posted message, because PeekCore hands out WM_QUIT under the
        // same bits.
        if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!q.posted.empty() || q.quit))
            return true;
        if ((mask & QS_INPUT) && !q.input.empty())
            return true;
    }
    if ((mask & QS_PAINT) && FindWindowToPaint(q, nullptr))
        return true;
    if ((mask & QS_TIMER) && NextTimerDue(q) <= NowMs())
        return true;
    return false;
}

// Milliseconds until the nearest timer, hover or caret event, but at most limit. With the nearest
// event at 1500 and the time at 1200 the result is 300; an overdue event gives 0. UINT64_MAX
// stands for nothing due and leaves limit as it is.
DWORD WaitSlice(const ThreadQueue& q, DWORD limit) {
    uint64_t next = std::min({NextTimerDue(q), NextHoverDue(q), NextCaretBlink(q)});
    uint64_t now = NowMs();
    DWORD slice = limit;
    if (next != UINT64_MAX) {
        uint64_t d = next > now ? next - now : 0;
        if (d < slice)
            slice = static_cast<DWORD>(d);
    }
    return slice;
}

} // namespace

namespace {

// Stored with release after the exit code and read with acquire, so a thread that sees the flag
// also sees the code.
std::atomic<bool> g_mainExitWanted{false};
std::atomic<int> g_mainExitCode{0};

// On the process's main thread, once asked: the process ends here, where its windows are worked
// on, so that its clean-up runs beside none of that work.
void EndProcessIfAsked() {
    // On Linux the main thread's id equals the process id, which is how the main thread is
    // recognised here.
    if (!g_mainExitWanted.load(std::memory_order_acquire) || CurrentThreadId() != static_cast<DWORD>(getpid()))
        return;
    // Only the main thread gets past the test above, so a plain bool is enough.
    static bool ending = false; // a clean-up that looks at its messages goes on
    if (std::exchange(ending, true))
        return;
    std::exit(g_mainExitCode.load());
}

} // namespace

// May be called from any thread. The code is stored first, then the flag, then the main thread is
// woken; PeekCore checks the flag at the top of each turn. Without a queue for the main thread the
// request simply stands until that thread next retrieves messages.
void RequestMainThreadExit(int code) {
    g_mainExitCode.store(code);
    g_mainExitWanted.store(true, std::memory_order_release);
    if (std::shared_ptr<ThreadQueue> q = QueueOfThread(static_cast<DWORD>(getpid())))
        WakeQueue(*q, QS_POSTMESSAGE);
}

// The core of GetMessage and PeekMessage.
BOOL PeekCore(MSG* msg, HWND filter, UINT mn, UINT mx, UINT flags, bool wait) {
    ThreadQueue& q = CurrentQueue();
    DispatchScope scope;
    // The high word of the flags names the kinds of message wanted, and zero there means all.
    // Flags 0x00200001, for instance, ask for QS_PAINT only, with removal.
    const DWORD types = (flags >> 16) ? (flags >> 16) : static_cast<DWORD>(QS_ALLINPUT);
    const bool remove = (flags & PM_REMOVE) != 0;
    for (;;) {
        EndProcessIfAsked();
        // Cleared before the checks, not after them: something that arrives while they run signals
        // again and ends the wait below at once. Clearing later could lose that signal and leave
        // the thread asleep with work queued.
        q.wakeup.Clear();
        ProcessSentMessages(q);
        CheckHover(q);
        BlinkCaret(q);

        if ((types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && TakePosted(q, msg, filter, mn, mx, remove)) {
            Finish(q, msg, remove);
            return TRUE;
        }
        if (types & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
            // Reached only when no posted message matched. The quit flag ignores the window and
            // range filters, so with a narrow filter WM_QUIT can come out ahead of posted messages
            // that stay queued.
            std::unique_lock<std::mutex> g(q.m);
            if (q.quit) {
                // A peek without removal leaves the quit pending for the next call.
                if (remove)
                    q.quit = false;
                int code = q.quitCode;
                g.unlock();
                *msg = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(code), 0);
                Finish(q, msg, remove);
                return TRUE;
            }
        }
        if ((types & QS_INPUT) && TakeInput(q, msg, filter, mn, mx, remove)) {
            SyncKeyStateFromMessage(*msg);
            Finish(q, msg, remove);
            return TRUE;
        }
        // A paint message belongs to a window, so the thread-only filter rules it out.
        if ((types & QS_PAINT) && filter != kThreadOnly && InRange(WM_PAINT, mn, mx)) {
            // WM_PAINT is never queued; it is made from the window's state, and retrieving it does
            // not empty the update region.
            if (Window* w = FindWindowToPaint(q, filter)) {
                // An internal paint request is answered once.
                if (remove && w->update.Empty() && !w->ncPaint)
                    w->internalPaint = false;
                *msg = MakeMsg(w->handle, WM_PAINT, 0, 0);
                Finish(q, msg, remove);
                return TRUE;
            }
        }
        if ((types & QS_TIMER) && (InRange(WM_TIMER, mn, mx)) && TakeDueTimer(q, filter, remove, msg)) {
            msg->time = GetTickCount();
            msg->pt = CursorPos();
            Finish(q, msg, remove);
            return TRUE;
        }
        if (!wait)
            return FALSE;
        // Why the wait ended doesn't matter: the next turn looks at everything again, including
        // the timer, hover and caret events that limited the slice.
        WaitForObjectsOrWakeup(0, nullptr, false, WaitSlice(q, INFINITE), &q.wakeup);
    }
}

bool TakeModalLoopMessage(MSG* msg, bool wait, UINT first, UINT last) {
    if (!PeekCore(msg, nullptr, first, last, PM_REMOVE, wait))
        return false;
    if (msg->message != WM_QUIT)
        return true;
    // The quit was removed by the retrieval above; posting it again lets the loop outside the
    // modal one see it and end too. False therefore means either no message or a quit.
    PostQuitMessage(static_cast<int>(msg->wParam));
    return false;
}

// Drops posted and input messages addressed to exactly this window; those of its children and the
// sent messages stay.
void PurgeWindowMessages(ThreadQueue& q, HWND hwnd) {
    std::lock_guard<std::mutex> g(q.m);
    auto& p = q.posted;
    p.erase(std::remove_if(p.begin(), p.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }), p.end());
    auto& in = q.input;
    in.erase(
        std::remove_if(in.begin(), in.end(), [hwnd](const InputMessage& m) { return m.msg.hwnd == hwnd; }),
        in.end());
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        // The lock covers only the check of the handle and is released before PeekCore, which may
        // wait for a long time.
        Lock l(UserLock());
        if (!LookupOrFail(hwnd))
            return -1;
    }
    PeekCore(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    // With wait set, PeekCore returns only once it has a message, so its result is not needed. The
    // errors above give -1, which is not zero: a caller that tests only for zero takes them for a
    // message.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        Lock l(UserLock());
        if (!LookupOrFail(hwnd))
            return FALSE;
    }
    return PeekCore(msg, hwnd, filterMin, filterMax, remove, false);
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DispatchScope scope;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that was given to SetTimer for this timer is called.
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (IsTimerProc(CurrentQueue(), msg->hwnd, msg->wParam, proc))
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Messages posted to the thread have no window procedure to go to.
    if (!msg->hwnd)
        return 0;
    Window* w = LookupOwnedFast(msg->hwnd);
    // The fast lookup finds only windows of this thread. The slower one tells a bad handle, which
    // ends here with 0, from a window of another thread.
    if (!w) {
        Lock l(UserLock());
        if (!LookupOrFail(msg->hwnd))
            return 0;
        // A window of another thread: hand it over and wait, as a send would.
    }
    if (!w)
        return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    LRESULT r = CallProc(w, msg->message, msg->wParam, msg->lParam);
    // The procedure may have destroyed its own window, so that is tested before the update region.
    // With nothing left to paint, the internal request counts as answered.
    if (msg->message == WM_PAINT && !w->destroyed && w->update.Empty())
        w->internalPaint = false;
    return r;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd)
        return PostThreadMessageA(GetCurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        // The handles are copied first because each PostMessageA below takes the user lock itself.
        // A window that goes away in between only fails its own post; the broadcast still returns
        // TRUE.
        std::vector<HWND> tops;
        {
            Lock l(UserLock());
            for (Window* w : Desktop()->children)
                tops.push_back(w->handle);
        }
        for (HWND h : tops)
            PostMessageA(h, msg, wParam, lParam);
        // A registered message goes to the desktop's other programs too.
        if (msg >= 0xC000)
            DesktopBroadcastPost(msg, wParam, lParam);
        return TRUE;
    }
    if (IsTaggedHandle(hwnd))
        return DesktopPostMessage(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
    // The shared pointer keeps the queue alive after the user lock is released; PostTo then checks
    // whether its thread still takes messages.
    std::shared_ptr<ThreadQueue> q;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w->isDesktop) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        q = w->queue;
    }
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostTo(*q, MakeMsg(hwnd, msg, wParam, lParam)) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q =
        threadId == GetCurrentThreadId() ? CurrentQueuePtr() : QueueOfThread(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostTo(*q, MakeMsg(nullptr, msg, wParam, lParam)) ? TRUE : FALSE;
}

// Sets a flag instead of queueing a message, so the quota doesn't apply, and a second call before
// retrieval just replaces the exit code.
void PostQuitMessage(int exitCode) {
    ThreadQueue& q = CurrentQueue();
    {
        std::lock_guard<std::mutex> g(q.m);
        q.quit = true;
        q.quitCode = exitCode;
    }
    WakeQueue(q, QS_POSTMESSAGE);
}

BOOL WaitMessage() {
    MSG m;
    // Looks without removing: the message found stays queued for the next GetMessage or
    // PeekMessage.
    PeekCore(&m, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
    ThreadQueue& q = CurrentQueue();
    DWORD now = 0;
    {
        std::lock_guard<std::mutex> g(q.m);
        if (!q.posted.empty() || q.quit)
            now |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        if (!q.sent.empty())
            now |= QS_SENDMESSAGE;
        for (const InputMessage& in : q.input) {
            UINT m = in.msg.message;
            if (m >= WM_KEYFIRST && m <= WM_KEYLAST)
                now |= QS_KEY;
            else if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE)
                now |= QS_MOUSEMOVE;
            else
                now |= QS_MOUSEBUTTON;
        }
    }
    if (FindWindowToPaint(q, nullptr))
        now |= QS_PAINT;
    if (NextTimerDue(q) <= NowMs())
        now |= QS_TIMER;
    // All change bits are reset, including those the caller didn't ask for in flags.
    DWORD changed;
    {
        std::lock_guard<std::mutex> g(q.m);
        changed = q.changedBits;
        q.changedBits = 0;
    }
    // The low word holds kinds that are new since the last call and still present, the high word
    // all kinds present. One new posted message asked for with QS_POSTMESSAGE (8) gives
    // 0x00080008.
    return static_cast<DWORD>(MAKELONG(changed & now & flags, now & flags));
}

BOOL GetInputState() {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> g(q.m);
    for (const InputMessage& in : q.input)
        if (in.msg.message != WM_MOUSEMOVE)
            return TRUE;
    return FALSE;
}

LONG GetMessageTime() {
    return CurrentQueue().lastTime;
}
DWORD GetMessagePos() {
    return CurrentQueue().lastPos;
}
LPARAM GetMessageExtraInfo() {
    return CurrentQueue().lastExtra;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
    // One handle fewer than the maximum is allowed, because the result WAIT_OBJECT_0 + count is
    // kept for the message queue.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    ThreadQueue& q = CurrentQueue();
    const uint64_t start = NowMs();
    const bool waitAll = (flags & MWMO_WAITALL) != 0;
    for (;;) {
        q.wakeup.Clear();
        // Messages sent by other threads are answered even when the caller did not ask to be
        // woken for them: a sender waiting on us would otherwise wait for ever.
        if (!(wakeMask & QS_SENDMESSAGE))
            ProcessSentMessages(q);
        // Queue work is looked at before the handles and wins over them, even when the caller
        // waits for all handles.
        if (QueueHasWork(q, wakeMask))
            return WAIT_OBJECT_0 + count;
        DWORD slice = WaitSlice(q, INFINITE);
        if (milliseconds != INFINITE) {
            uint64_t elapsed = NowMs() - start;
            // Tested before the subtraction, which would wrap below zero. With a limit of 100 and
            // 40 elapsed, a caret due in 500 leaves a slice of 60.
            if (elapsed >= milliseconds)
                slice = 0;
            else
                slice = std::min<DWORD>(slice, static_cast<DWORD>(milliseconds - elapsed));
        }
        // With handles given, a zero slice still goes through the wait once, so that their state
        // is looked at before the timeout is reported.
        if (count == 0 && slice == 0 && milliseconds != INFINITE && NowMs() - start >= milliseconds)
            return WAIT_TIMEOUT;
        DWORD r = WaitForObjectsOrWakeup(count, handles, waitAll, slice, &q.wakeup);
        if (r == WAIT_OBJECT_0 + count)
            continue; // something arrived in the queue: look at it
        if (r == WAIT_TIMEOUT) {
            if (milliseconds != INFINITE && NowMs() - start >= milliseconds) {
                // One last look, since a message may have arrived as the time ran out.
                if (QueueHasWork(q, wakeMask))
                    return WAIT_OBJECT_0 + count;
                return WAIT_TIMEOUT;
            }
            continue; // a timer or the caret is due
        }
        return r;
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
