// The window manager's global state: the lock, the handle table, the desktop, thread queues
// and the deferred freeing of destroyed windows.
#include "user_internal.h"

#include <chrono>
#include <unordered_map>

namespace win32::user {
namespace {

constexpr int kGenBits = 10;

// The slots themselves are the statics g_slotWindow, g_slotHandle and g_slotThread, read
// without the lock by the lookups.
struct HandleTable {
    uint16_t generation[kSlots];
    std::vector<int> freeSlots;
    int nextSlot = 1;
};

struct Globals {
    std::recursive_mutex lock;
    HandleTable table;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    Window* desktop = nullptr;
    Window* messageRoot = nullptr;
};

// Never destroyed: thread-exit clean-up may run after static destructors would have.
Globals& G() {
    static Globals* g = [] {
        auto* p = new Globals();
        for (int i = 0; i < kSlots; ++i)
            p->table.generation[i] = 0;
        return p;
    }();
    return *g;
}

#define t_graveyard (t_fast.graveyard)

void DestroyThreadWindows(Window* w, DWORD tid, std::vector<Window*>& out) {
    if (!w) // no window was ever made in this process (a thread that only had a queue)
        return;
    for (Window* c : std::vector<Window*>(w->children))
        DestroyThreadWindows(c, tid, out);
    if (w->threadId == tid && !w->isDesktop)
        out.push_back(w);
}

// Runs when a thread that had a queue ends: its windows go without messages (nobody is left
// to answer them), waiting senders get 0, and the queue is forgotten.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (!queue)
            return;
        DWORD tid = queue->threadId;
        std::vector<HWND> tops;
        {
            Lock l(UserLock());
            std::vector<Window*> mine;
            DestroyThreadWindows(G().desktop, tid, mine);
            DestroyThreadWindows(G().messageRoot, tid, mine);
            for (Window* w : mine) {
                if (IsTopLevel(w) && !w->messageOnly)
                    tops.push_back(w->handle);
                w->destroyed = true;
                ForgetWindowInput(w->handle);
                OnWindowDestroyed(w->handle);
            }
            for (Window* w : mine) {
                // Children of other threads under a dead window are cut loose with it.
                for (Window* c : w->children)
                    c->parent = nullptr;
                w->children.clear();
                if (w->parent)
                    UnlinkWindow(w);
                if (w->cls)
                    w->cls->windows--;
                FreeHandle(w->handle);
            }
            for (Window* w : mine)
                delete w;
            G().queues.erase(tid);
        }
        for (HWND h : tops)
            HostDestroyed(h);
        queue->alive = false;
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> g(queue->m);
            pending.swap(queue->sent);
        }
        for (auto& sm : pending) {
            sm->result = 0;
            sm->done = true;
            if (sm->sender)
                sm->sender->wakeup.Raise();
        }
        RemoveThreadHooks(*queue);
        FreeRetired();
        delete t_graveyard;
        t_graveyard = nullptr;
        t_fast.queue = nullptr;
    }
};
thread_local QueueHolder t_queue;

Window* MakeRoot(bool desktop) {
    auto* w = new Window();
    w->isDesktop = true;
    // The message root is never visible: its children are message-only windows.
    w->style = desktop ? (WS_VISIBLE | WS_CLIPCHILDREN) : WS_DISABLED;
    w->window = MakeRect(0, 0, ScreenWidth(), ScreenHeight());
    w->client = w->window;
    w->handle = AllocHandle(w);
    w->text = desktop ? "" : "Message";
    return w;
}

} // namespace

std::atomic<Window*> g_slotWindow[kSlots];
std::atomic<uintptr_t> g_slotHandle[kSlots];
std::atomic<DWORD> g_slotThread[kSlots];
thread_local constinit ThreadFast t_fast;

void FreeRetired() {
    if (!t_graveyard || t_graveyard->empty())
        return;
    Lock l(UserLock());
    std::vector<Window*> dead;
    dead.swap(*t_graveyard);
    for (Window* w : dead)
        delete w;
}

std::recursive_mutex& UserLock() {
    return G().lock;
}

DWORD CurrentThreadIdSlow() {
    t_fast.tid = GetCurrentThreadId();
    return t_fast.tid;
}

ThreadQueue& CurrentQueue() {
    if (!t_queue.queue) {
        auto q = std::make_shared<ThreadQueue>(CurrentThreadId());
        {
            Lock l(UserLock());
            G().queues[q->threadId] = q;
        }
        t_queue.queue = q;
        t_fast.queue = q.get();
    }
    return *t_queue.queue;
}

ThreadQueue* CurrentQueueIfAny() {
    return t_fast.queue;
}

std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
    CurrentQueue();
    return t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid) {
    Lock l(UserLock());
    auto it = G().queues.find(tid);
    if (it == G().queues.end())
        return nullptr;
    return it->second.lock();
}

HWND AllocHandle(Window* w) {
    Lock l(UserLock());
    HandleTable& t = G().table;
    int slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else if (t.nextSlot < kSlots) {
        slot = t.nextSlot++;
    } else {
        return nullptr;
    }
    uint16_t gen = static_cast<uint16_t>(t.generation[slot] % ((1 << kGenBits) - 1) + 1);
    t.generation[slot] = gen;
    uintptr_t value = (static_cast<uintptr_t>(gen) << 20) | (static_cast<uintptr_t>(slot) << 4);
    HWND h = reinterpret_cast<HWND>(value);
    w->handle = h;
    g_slotWindow[slot].store(w, std::memory_order_relaxed);
    g_slotThread[slot].store(w->threadId, std::memory_order_relaxed);
    g_slotHandle[slot].store(value, std::memory_order_release);
    return h;
}

void FreeHandle(HWND hwnd) {
    Lock l(UserLock());
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
    int slot = static_cast<int>((v >> 4) & 0xFFFF);
    HandleTable& t = G().table;
    if (g_slotHandle[slot].load(std::memory_order_relaxed) != v)
        return;
    g_slotHandle[slot].store(0, std::memory_order_release);
    g_slotWindow[slot].store(nullptr, std::memory_order_relaxed);
    g_slotThread[slot].store(0, std::memory_order_relaxed);
    t.freeSlots.insert(t.freeSlots.begin(), slot); // reuse slots late: stale handles stay stale
}

Window* Lookup(HWND hwnd) {
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
    if (!v || (v & 0xF) || v > 0xFFFFFFFFu)
        return nullptr;
    int slot = static_cast<int>((v >> 4) & 0xFFFF);
    // The table's slots themselves (statics, empty before the first window): every call of
    // the window manager passes here.
    if (g_slotHandle[slot].load(std::memory_order_acquire) != v)
        return nullptr;
    Window* w = g_slotWindow[slot].load(std::memory_order_relaxed);
    if (!w || w->destroyed.load(std::memory_order_relaxed))
        return nullptr;
    return w;
}

Window* LookupOrFail(HWND hwnd) {
    Window* w = Lookup(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

Window* Desktop() {
    Globals& g = G();
    Lock l(g.lock);
    if (!g.desktop) {
        g.desktop = MakeRoot(true);
        g.messageRoot = MakeRoot(false);
    }
    return g.desktop;
}

Window* MessageRoot() {
    Desktop();
    return G().messageRoot;
}

bool IsTopLevel(const Window* w) {
    return w && w->parent && w->parent->isDesktop;
}

Window* TopLevelOf(Window* w) {
    while (w && w->parent && !w->parent->isDesktop)
        w = w->parent;
    return w;
}

bool IsVisibleChain(const Window* w) {
    for (; w && !w->isDesktop; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return w && w == G().desktop;
}

bool IsDescendant(const Window* ancestor, const Window* w) {
    for (w = w ? w->parent : nullptr; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

void RetireWindow(Window* w) {
    if (t_fast.depth == 0) {
        Lock l(UserLock());
        delete w;
        return;
    }
    if (!t_graveyard)
        t_graveyard = new std::vector<Window*>();
    t_graveyard->push_back(w);
}

uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace win32::user
