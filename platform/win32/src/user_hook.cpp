// Window hooks of the calling thread: WH_CALLWNDPROC(RET), WH_CBT, WH_GETMESSAGE, WH_MSGFILTER,
// WH_KEYBOARD and WH_MOUSE. The most recently installed hook is called first and passes on
// with CallNextHookEx.
#include "user_internal.h"

namespace win32::user {
namespace {

std::atomic<uintptr_t> g_nextHook{0x100};

struct HookCall {
    ThreadQueue* queue;
    int kind;
    size_t next; // index (from the end) of the next hook to call
};
thread_local std::vector<HookCall> t_calls;

bool SendHook(int kind) {
    return kind == WH_CALLWNDPROC || kind == WH_CALLWNDPROCRET;
}

bool KnownKind(int kind) {
    switch (kind) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_MOUSE:
    case WH_CALLWNDPROCRET:
        return true;
    default:
        return false;
    }
}

// Calls the hooks of one kind from position `from` (0 = newest).
LRESULT CallFrom(ThreadQueue& q, int kind, size_t from, int code, WPARAM wParam, LPARAM lParam) {
    size_t seen = 0;
    for (size_t i = q.hooks.size(); i-- > 0;) {
        Hook h = q.hooks[i];
        if (h.kind != kind || h.removed)
            continue;
        if (seen++ < from)
            continue;
        t_calls.push_back({&q, kind, seen});
        q.hookDepth++;
        LRESULT r = h.proc(code, wParam, lParam);
        q.hookDepth--;
        t_calls.pop_back();
        if (q.hookDepth == 0) {
            auto& hs = q.hooks;
            hs.erase(std::remove_if(hs.begin(), hs.end(), [](const Hook& x) { return x.removed; }), hs.end());
        }
        return r;
    }
    return 0;
}

} // namespace

bool HasHooks(const ThreadQueue& q, int kind) {
    for (const Hook& h : q.hooks)
        if (h.kind == kind && !h.removed)
            return true;
    return false;
}

LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam) {
    ThreadQueue& q = CurrentQueue();
    if (!HasHooks(q, kind))
        return 0;
    return CallFrom(q, kind, 0, code, wParam, lParam);
}

void RemoveThreadHooks(ThreadQueue& q) {
    q.hooks.clear();
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (!KnownKind(idHook)) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Hooks are kept per thread; only the calling thread's own hooks (or "all threads", which
    // here means this one) can be installed.
    if (threadId != 0 && threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ThreadQueue& q = CurrentQueue();
    Hook h;
    h.handle = reinterpret_cast<HHOOK>(g_nextHook.fetch_add(0x10));
    h.kind = idHook;
    h.proc = proc;
    q.hooks.push_back(h);
    if (SendHook(idHook)) {
        t_fast.sendHooks++;
        PublishThreadDirectProcs();
    }
    return h.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    ThreadQueue* q = CurrentQueueIfAny();
    if (q) {
        for (size_t i = 0; i < q->hooks.size(); ++i) {
            if (q->hooks[i].handle != hook || q->hooks[i].removed)
                continue;
            if (SendHook(q->hooks[i].kind)) {
                t_fast.sendHooks--;
                PublishThreadDirectProcs();
            }
            if (q->hookDepth > 0)
                q->hooks[i].removed = true; // dropped once the running hooks return
            else
                q->hooks.erase(q->hooks.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
    if (t_calls.empty())
        return 0;
    HookCall c = t_calls.back();
    return CallFrom(*c.queue, c.kind, c.next, code, wParam, lParam);
}
