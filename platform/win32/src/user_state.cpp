// The window manager's global state: the lock, the handle table, the desktop, thread queues
// and the deferred freeing of destroyed windows.
#include "user_internal.h"

#include <chrono>
#include <link.h>
#include <unordered_map>

namespace win32::user {
namespace {

constexpr int kGenBits = 10;

// The slots themselves are the statics win32::g_windowSlots, g_slotWindow and g_slotThread, read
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
                PublishDirectProc(w);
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

void* ThreadPointer() {
#if defined(__has_builtin) && __has_builtin(__builtin_thread_pointer)
    return __builtin_thread_pointer();
#else
    return nullptr;
#endif
}

// Whether code lies in this library: its window procedures (controls, dialogs, DefWindowProc as
// a class's procedure) may keep a Window* across a destruction and count on the send's dispatch
// scope, which a direct call from the sender's code does not open.
bool InThisLibrary(const void* code) {
    struct Range {
        uintptr_t lo = UINTPTR_MAX;
        uintptr_t hi = 0;
    };
    static const Range range = [] {
        Range r;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto* r = static_cast<Range*>(data);
                const auto self = reinterpret_cast<uintptr_t>(&InThisLibrary);
                Range object;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_LOAD)
                        continue;
                    object.lo = std::min<uintptr_t>(object.lo, info->dlpi_addr + ph.p_vaddr);
                    object.hi = std::max<uintptr_t>(object.hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
                }
                if (self < object.lo || self >= object.hi)
                    return 0;
                *r = object;
                return 1;
            },
            &r);
        return r;
    }();
    const auto p = reinterpret_cast<uintptr_t>(code);
    // Not found (cannot happen): every procedure counts as ours, and every send is routed.
    return range.lo > range.hi || (p >= range.lo && p < range.hi);
}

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
std::atomic<DWORD> g_slotThread[kSlots];
thread_local constinit ThreadFast t_fast;

void PublishDirectProc(Window* w) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(w->handle);
    const int slot = SlotOf(v);
    if (!v || SlotHandle(slot) != v)
        return;
    // Only the owner knows its hooks; a change from another thread routes the window's sends.
    WNDPROC proc = w->proc.load(std::memory_order_relaxed);
    const bool direct = proc && !w->isDesktop && !w->destroyed.load(std::memory_order_relaxed) &&
                        w->threadId == CurrentThreadId() && t_fast.sendHooks == 0 &&
                        !InThisLibrary(reinterpret_cast<const void*>(proc));
    WindowSlotWriter::SetDirect(g_windowSlots[slot], direct ? proc : nullptr);
}

void PublishThreadDirectProcs() {
    Lock l(UserLock());
    const DWORD tid = CurrentThreadId();
    const int used = G().table.nextSlot;
    for (int slot = 1; slot < used; ++slot)
        if (g_slotThread[slot].load(std::memory_order_relaxed) == tid)
            if (Window* w = g_slotWindow[slot].load(std::memory_order_relaxed))
                PublishDirectProc(w);
}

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
    // Windows are made by the thread that owns them; the roots belong to no thread.
    void* owner = !w->isDesktop && w->threadId == CurrentThreadId() ? ThreadPointer() : nullptr;
    WindowSlotWriter::Fill(g_windowSlots[slot], value, owner);
    PublishDirectProc(w);
    return h;
}

void FreeHandle(HWND hwnd) {
    Lock l(UserLock());
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
    int slot = static_cast<int>((v >> 4) & 0xFFFF);
    HandleTable& t = G().table;
    if (SlotHandle(slot) != v)
        return;
    WindowSlotWriter::Clear(g_windowSlots[slot]);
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
    if (SlotHandle(slot) != v)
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

namespace win32 {
WindowSlot g_windowSlots[kWindowSlots];
} // namespace win32
