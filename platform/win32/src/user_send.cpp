// Sending messages: calling window procedures on the own thread, and handing messages to the
// thread of another window, which answers them while it waits for messages of its own.
#include "user_desktop.h"
#include "user_internal.h"

#include "win32/timeapi.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace win32::user {
namespace {

// A call run on the window's own thread for another thread (never shown to procedures).
constexpr UINT kRunOnOwner = 0x03FD;
// A place the display's window manager gave a top-level window, taken on the window's thread
// (never shown to procedures).
constexpr UINT kHostPlace = 0x03FC;
// A size the display's window manager gave a top-level window (never shown to procedures).
constexpr UINT kHostSize = 0x03FB;

// Puts x in the upper and y in the lower 32 bits, so the pair travels by value and the sender need
// not wait. Going through uint32_t keeps a negative y from spreading its sign over x: (5, -1)
// becomes 0x00000005FFFFFFFF.
LPARAM PackPlace(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 |
                               static_cast<uint32_t>(y));
}
POINT UnpackPlace(LPARAM packed) {
    const auto bits = static_cast<uint64_t>(packed);
    // The casts to int32_t bring the signs back, so places left of or above the origin survive the
    // trip.
    return POINT{static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)),
                 static_cast<int32_t>(static_cast<uint32_t>(bits))};
}

// Must run on the window's thread. The address of this function also marks a genuine kHostPlace
// message in SendToOwnThread.
void TakeHostPlace(HWND hwnd, POINT at) {
    SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's tracking limits hold the size as they hold a size the user drags.
void TakeHostSize(HWND hwnd, POINT size) {
    SetWindowPos(hwnd, nullptr, 0, 0, size.x, size.y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs on the receiving thread once the procedure has returned. A result given earlier through
// ReplyMessage is kept, and the procedure's own return value is then dropped.
void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result) {
    if (!sm->replied)
        sm->result = result;
    // The exchange lets a waiting sender be woken once: after ReplyMessage done is already set and
    // nothing more happens. Callback messages pass regardless, as their callback has yet to be
    // queued. Without a sender, as for notifications, there is nobody to tell.
    if (!sm->done.exchange(true) || sm->callback) {
        if (auto sender = sm->sender) {
            if (sm->callback) {
                // The callback has to run on the sender's thread, so it is queued there for
                // DeliverCallbacks instead of being called here.
                std::lock_guard<std::mutex> g(sender->m);
                sender->callbacks.push_back(sm);
            }
            sender->wakeup.Raise();
        }
    }
}

void DeliverCallbacks(ThreadQueue& q) {
    for (;;) {
        std::shared_ptr<SentMessage> sm;
        {
            // The lock covers just the removal of one entry. A callback may send messages itself,
            // which needs the queue's lock again.
            std::lock_guard<std::mutex> g(q.m);
            if (q.callbacks.empty())
                return;
            sm = q.callbacks.front();
            q.callbacks.pop_front();
        }
        if (sm->callback)
            sm->callback(sm->hwnd, sm->msg, sm->callbackData, sm->result);
    }
}

// Hands a message to another thread. With wait, waits for the answer while answering messages
// sent to this thread (so two threads sending to each other do not block).
bool SendAcross(const std::shared_ptr<ThreadQueue>& receiver, HWND hwnd, UINT msg, WPARAM wParam,
                LPARAM lParam, bool wait, DWORD timeout, SENDASYNCPROC callback, ULONG_PTR data,
                LRESULT* result) {
    // Shared by both threads: a sender that gives up may leave while the receiver still works on
    // the message.
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    // A plain notification keeps no sender. InSendMessage, InSendMessageEx and ReplyMessage tell
    // the kinds of message apart by this.
    if (wait || callback)
        sm->sender = CurrentQueuePtr();
    sm->callback = callback;
    sm->callbackData = data;
    {
        std::lock_guard<std::mutex> g(receiver->m);
        // Checked under the same lock as the push, so the test and the queueing are one step for
        // others using that lock.
        if (!receiver->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        receiver->sent.push_back(sm);
    }
    WakeQueue(*receiver, QS_SENDMESSAGE);
    // Without wait, true means queued, not handled.
    if (!wait)
        return true;

    ThreadQueue& me = *sm->sender;
    const uint64_t start = NowMs();
    while (!sm->done.load(std::memory_order_acquire)) {
        // Cleared before the queue is worked through. A wake that comes in afterwards then stays
        // raised and ends the wait below; clearing later could lose it.
        me.wakeup.Clear();
        ProcessSentMessages(me);
        // The answer may have arrived while messages of other threads were being handled, so look
        // again before sleeping.
        if (sm->done.load(std::memory_order_acquire))
            break;
        if (!receiver->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // Sleep at most a second at a time, so that the end of the receiving thread is noticed
        // even if nothing wakes this one. With a timeout of 2500 ms and 2000 elapsed, the slice is
        // 500.
        DWORD slice = 1000;
        if (timeout != INFINITE) {
            uint64_t elapsed = NowMs() - start;
            if (elapsed >= timeout) {
                // Take the message back if the receiver hasn't started on it, so it isn't
                // delivered after the sender gave up. One already taken is no longer in the list
                // and runs to its end.
                std::lock_guard<std::mutex> g(receiver->m);
                auto& list = receiver->sent;
                for (auto it = list.begin(); it != list.end(); ++it)
                    if (*it == sm) {
                        list.erase(it);
                        break;
                    }
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
            slice = static_cast<DWORD>(std::min<uint64_t>(slice, timeout - elapsed));
        }
        WaitForObjectsOrWakeup(0, nullptr, false, slice, &me.wakeup);
    }
    if (result)
        *result = sm->result;
    return true;
}

enum class Route { Own, Other, Bad };

// Decides who runs the procedure. For Other, the queue is handed out as a shared pointer, which
// keeps it alive after the user lock is released.
Route RouteOf(HWND hwnd, std::shared_ptr<ThreadQueue>* receiver) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return Route::Bad;
    // The desktop window is served on whichever thread sends to it.
    if (w->isDesktop || w->threadId == CurrentThreadId())
        return Route::Own;
    if (!w->queue || !w->queue->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return Route::Bad;
    }
    *receiver = w->queue;
    return Route::Other;
}

// A snapshot of handles, so that the lock is not held while messages go out. Procedures may create
// or destroy windows meanwhile; each handle is looked up again when it is used.
std::vector<HWND> TopLevelWindows() {
    Lock l(UserLock());
    std::vector<HWND> out;
    for (Window* w : Desktop()->children)
        out.push_back(w->handle);
    return out;
}

} // namespace

// Falls back to DefWindowProcA for the desktop and for windows without a procedure.
LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    DispatchScope scope;
    WNDPROC proc = w->proc.load(std::memory_order_relaxed);
    if (!proc || w->isDesktop)
        return DefWindowProcA(w->handle, msg, wParam, lParam);
    return proc(w->handle, msg, wParam, lParam);
}

// Full delivery on the window's thread: internal calls first, then the hooks around the procedure.
// The internal calls return before the hooks, so neither hooks nor procedures see them.
LRESULT SendToOwnThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DispatchScope scope;
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    // Both the number and the function address in wParam must match, so an application's message
    // that happens to use the same number still reaches its procedure.
    if (msg == kRunOnOwner && wParam == reinterpret_cast<WPARAM>(&RunOnOwnerThread))
        return (*reinterpret_cast<const std::function<LRESULT()>*>(lParam))();
    if (msg == kHostPlace && wParam == reinterpret_cast<WPARAM>(&TakeHostPlace)) {
        TakeHostPlace(hwnd, UnpackPlace(lParam));
        return 0;
    }
    if (msg == kHostSize && wParam == reinterpret_cast<WPARAM>(&TakeHostSize)) {
        TakeHostSize(hwnd, UnpackPlace(lParam));
        return 0;
    }
    ThreadQueue& q = CurrentQueue();
    if (HasHooks(q, WH_CALLWNDPROC)) {
        CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
        // wParam is 1 when this thread is not in the middle of a message taken from its sent
        // queue, and 0 otherwise.
        CallHooks(WH_CALLWNDPROC, HC_ACTION, q.receiving.empty() ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
        // The hook may have destroyed the window, and w would then point to nothing valid.
        if (!Lookup(hwnd))
            return 0;
    }
    LRESULT r = CallProc(w, msg, wParam, lParam);
    // The procedure may have destroyed the window too, so from here on the handle is used and not
    // w.
    if (HasHooks(q, WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT ret{r, lParam, wParam, msg, hwnd};
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, q.receiving.empty() ? 1 : 0, reinterpret_cast<LPARAM>(&ret));
    }
    return r;
}

// Answers what other threads have sent, in order of arrival, then runs the callbacks due on this
// thread. No queue lock is held during a procedure, which may send and so enter this function
// again.
void ProcessSentMessages(ThreadQueue& q) {
    for (;;) {
        std::shared_ptr<SentMessage> sm;
        {
            std::lock_guard<std::mutex> g(q.m);
            if (q.sent.empty())
                break;
            sm = q.sent.front();
            q.sent.pop_front();
        }
        // A stack, because handling one message can lead to another being handled inside it;
        // back() is the innermost. The raw pointer stays valid as sm holds the message until after
        // the pop.
        q.receiving.push_back(sm.get());
        LRESULT r = 0;
        // A window that is gone by now still gets an answer of 0, otherwise the sender would go on
        // waiting.
        if (Lookup(sm->hwnd))
            r = SendToOwnThread(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
        q.receiving.pop_back();
        Complete(sm, r);
    }
    DeliverCallbacks(q);
}

// Returns false without running call when the window belongs to this thread or can't be reached;
// *result is then untouched. Otherwise it blocks until the other thread answers, which is why a
// pointer to the caller's function object can be passed.
bool RunOnOwnerThread(HWND hwnd, const std::function<LRESULT()>& call, LRESULT* result) {
    std::shared_ptr<ThreadQueue> receiver;
    if (RouteOf(hwnd, &receiver) != Route::Other)
        return false;
    LRESULT r = 0;
    SendAcross(receiver, hwnd, kRunOnOwner, reinterpret_cast<WPARAM>(&RunOnOwnerThread),
               reinterpret_cast<LPARAM>(&call), true, INFINITE, nullptr, 0, &r);
    *result = r;
    return true;
}

// Acts at once on the window's own thread. From another thread the place is queued without
// waiting, so the caller isn't held up by a busy window.
void PlaceWindowForHost(HWND hwnd, int left, int top) {
    std::shared_ptr<ThreadQueue> receiver;
    switch (RouteOf(hwnd, &receiver)) {
    case Route::Own:
        TakeHostPlace(hwnd, POINT{left, top});
        break;
    case Route::Other:
        SendAcross(receiver, hwnd, kHostPlace, reinterpret_cast<WPARAM>(&TakeHostPlace), PackPlace(left, top),
                   false, 0, nullptr, 0, nullptr);
        break;
    case Route::Bad:
        break;
    }
}

// Works as PlaceWindowForHost does, with width and height packed in place of x and y.
void SizeWindowForHost(HWND hwnd, int width, int height) {
    std::shared_ptr<ThreadQueue> receiver;
    switch (RouteOf(hwnd, &receiver)) {
    case Route::Own:
        TakeHostSize(hwnd, POINT{width, height});
        break;
    case Route::Other:
        SendAcross(receiver, hwnd, kHostSize, reinterpret_cast<WPARAM>(&TakeHostSize),
                   PackPlace(width, height), false, 0, nullptr, 0, nullptr);
        break;
    case Route::Bad:
        break;
    }
}

// The bits are set before the wakeup is raised, so the woken thread finds them. Callers likewise
// queue their message before calling this.
void WakeQueue(ThreadQueue& q, DWORD bits) {
    {
        std::lock_guard<std::mutex> g(q.m);
        q.changedBits |= bits;
    }
    q.wakeup.Raise();
    if (bits & QS_SENDMESSAGE) {
        const int fd = q.sentNoticeFd.load(std::memory_order_acquire);
        if (fd >= 0) {
            const uint64_t one = 1;
            // The result can be ignored: the descriptor does not block, and a write refused
            // because the counter is full leaves it readable anyway.
            [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
        }
    }
}

ThreadQueue::~ThreadQueue() {
    if (const int fd = sentNoticeFd.load(std::memory_order_relaxed); fd >= 0)
        ::close(fd);
}

// Gives the calling thread a descriptor that becomes readable when a message is sent to it, for
// use in a poll of its own. It is created on first use and closed with the queue; a negative value
// means creation failed, and the next call tries again.
int SentMessageNoticeFd() {
    ThreadQueue& q = CurrentQueue();
    int fd = q.sentNoticeFd.load(std::memory_order_relaxed);
    if (fd < 0) {
        fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // The release store pairs with the acquire load in WakeQueue, which runs on the sending
        // threads.
        if (fd >= 0)
            q.sentNoticeFd.store(fd, std::memory_order_release);
    }
    return fd;
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

LRESULT win32::SendMessageRouted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Same-thread sends to the library's own procedures: no lock, no allocation, no call but the
    // procedure's, in a dispatch scope.
    if (Window* w = LookupOwnedFast(hwnd)) {
        WNDPROC proc = w->proc.load(std::memory_order_relaxed);
        // With hooks installed, no procedure set or the window destroyed, the full path through
        // SendToOwnThread is taken instead.
        if (t_fast.sendHooks == 0 && proc && !w->destroyed.load(std::memory_order_relaxed)) {
            DispatchScope scope;
            return proc(hwnd, msg, wParam, lParam);
        }
        return SendToOwnThread(hwnd, msg, wParam, lParam);
    }
    if (hwnd == HWND_BROADCAST) {
        // The windows are served one after another, each send waiting for its answer. The answers
        // are dropped.
        for (HWND h : TopLevelWindows())
            SendMessageA(h, msg, wParam, lParam);
        return 0;
    }
    std::shared_ptr<ThreadQueue> receiver;
    switch (RouteOf(hwnd, &receiver)) {
    case Route::Bad: {
        LRESULT r = 0;
        // A tagged handle that has no window here is passed to DesktopSendMessage; other unknown
        // handles give 0.
        if (IsTaggedHandle(hwnd))
            DesktopSendMessage(hwnd, msg, wParam, lParam, INFINITE, &r);
        return r;
    }
    case Route::Own:
        return SendToOwnThread(hwnd, msg, wParam, lParam);
    case Route::Other:
        break;
    }
    // Stays 0 if the receiving thread ends before answering.
    LRESULT r = 0;
    SendAcross(receiver, hwnd, msg, wParam, lParam, true, INFINITE, nullptr, 0, &r);
    return r;
}

// Returns 1 when the message was answered and 0 on failure or timeout, where *result is not
// written. The flags are not used, and a window of the calling thread is called directly, without
// any time limit.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
    if (hwnd == HWND_BROADCAST) {
        // The timeout counts for each window anew: three unresponsive windows at 1000 ms can take
        // about 3000 ms.
        for (HWND h : TopLevelWindows())
            SendMessageTimeoutA(h, msg, wParam, lParam, 0, timeout, nullptr);
        return 1;
    }
    std::shared_ptr<ThreadQueue> receiver;
    LRESULT r = 0;
    switch (RouteOf(hwnd, &receiver)) {
    case Route::Bad:
        if (!IsTaggedHandle(hwnd) || !DesktopSendMessage(hwnd, msg, wParam, lParam, timeout, &r))
            return 0;
        break;
    case Route::Own:
        r = SendToOwnThread(hwnd, msg, wParam, lParam);
        break;
    case Route::Other:
        if (!SendAcross(receiver, hwnd, msg, wParam, lParam, true, timeout, nullptr, 0, &r))
            return 0;
        break;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return 1;
}

// On the own thread the procedure has run by the time this returns; for another thread the message
// is merely queued, with no sender recorded.
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows())
            SendNotifyMessageA(h, msg, wParam, lParam);
        return TRUE;
    }
    std::shared_ptr<ThreadQueue> receiver;
    switch (RouteOf(hwnd, &receiver)) {
    case Route::Bad:
        return FALSE;
    case Route::Own:
        SendToOwnThread(hwnd, msg, wParam, lParam);
        return TRUE;
    case Route::Other:
        break;
    }
    return SendAcross(receiver, hwnd, msg, wParam, lParam, false, 0, nullptr, 0, nullptr) ? TRUE : FALSE;
}

BOOL SendMessageCallbackA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                          ULONG_PTR data) {
    std::shared_ptr<ThreadQueue> receiver;
    switch (RouteOf(hwnd, &receiver)) {
    case Route::Bad:
        return FALSE;
    case Route::Own: {
        LRESULT r = SendToOwnThread(hwnd, msg, wParam, lParam);
        // On the own thread the callback runs before this function returns. For another thread it
        // runs later, when the calling thread next processes its sent messages.
        if (callback)
            callback(hwnd, msg, data, r);
        return TRUE;
    }
    case Route::Other:
        break;
    }
    return SendAcross(receiver, hwnd, msg, wParam, lParam, false, 0, callback, data, nullptr) ? TRUE : FALSE;
}

BOOL InSendMessage() {
    ThreadQueue* q = CurrentQueueIfAny();
    // Looks at the innermost message being handled. Notifications have no sender and give FALSE,
    // as nobody waits for them.
    return q && !q->receiving.empty() && q->receiving.back()->sender ? TRUE : FALSE;
}

DWORD InSendMessageEx(LPVOID) {
    ThreadQueue* q = CurrentQueueIfAny();
    if (!q || q->receiving.empty())
        return ISMEX_NOSEND;
    SentMessage* sm = q->receiving.back();
    // No sender means a notification; a sender with a callback is not waiting, one without a
    // callback is.
    DWORD r = !sm->sender ? ISMEX_NOTIFY : (sm->callback ? ISMEX_CALLBACK : ISMEX_SEND);
    if (sm->replied)
        r |= ISMEX_REPLIED;
    return r;
}

// Lets the sender go on while the procedure is still running. It works once per message and needs
// a sender; otherwise it returns FALSE.
BOOL ReplyMessage(LRESULT result) {
    ThreadQueue* q = CurrentQueueIfAny();
    if (!q || q->receiving.empty())
        return FALSE;
    SentMessage* sm = q->receiving.back();
    if (!sm->sender || sm->replied)
        return FALSE;
    // The result must be in place before done is set, because the sender reads it as soon as it
    // sees done. With a callback, done is left alone, and Complete delivers this result when the
    // procedure returns.
    sm->result = result;
    sm->replied = true;
    if (!sm->callback) {
        sm->done = true;
        sm->sender->wakeup.Raise();
    }
    return TRUE;
}

LONG BroadcastSystemMessageA(DWORD flags, LPDWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
    constexpr LRESULT kQueryDeny = 0x424D5144;
    for (HWND h : TopLevelWindows()) {
        if ((flags & BSF_IGNORECURRENTTASK)) {
            // The lock lasts just for this check and is released before the message goes out.
            Lock l(UserLock());
            Window* w = Lookup(h);
            if (w && w->threadId == CurrentThreadId())
                continue;
        }
        // Posted messages bring no answer, so BSF_QUERY has no effect together with this flag.
        if (flags & BSF_POSTMESSAGE) {
            PostMessageA(h, msg, wParam, lParam);
            continue;
        }
        LRESULT r = SendMessageA(h, msg, wParam, lParam);
        // The first refusal ends the broadcast: the remaining windows don't get the message, and
        // the caller sees 0.
        if ((flags & BSF_QUERY) && r == kQueryDeny)
            return 0;
    }
    return 1;
}
