// Private state of the framework's window half: the handle maps and the per-thread state.
#pragma once

#include <afxcmdroute.h>
#include <afxwin.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Missing from the error list of the kernel half.
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif

namespace afx {

// Permanent objects (attached with Attach/SubclassWindow/Create...) are found from any thread;
// temporary ones (FromHandle of a handle without an object) belong to the thread that made them
// and are deleted at its next idle time.
//
// Every message of every window looks its object up: each thread remembers its last answers and
// asks the map again only when an entry was added or removed since (the map's generation).
template <class Handle, class Object> class HandleMap {
    struct Kept {
        const HandleMap* map = nullptr;
        uint64_t generation = 0;
        Handle handle{};
        Object* object = nullptr;
    };

    static Kept& KeptSlot(Handle h) {
        constexpr size_t kKept = 64;
        thread_local Kept kept[kKept];
        return kept[(reinterpret_cast<uintptr_t>(h) >> 4) % kKept];
    }

public:
    Object* LookupPermanent(Handle h) {
        Kept& slot = KeptSlot(h);
        if (slot.map == this && slot.handle == h &&
            slot.generation == generation_.load(std::memory_order_acquire)) [[likely]]
            return slot.object;
        return Search(h, slot);
    }
    // The thread's kept answer for h, without asking (or naming) the map: false when there is none.
    // There is one map per kind of handle, so a kept slot names it.
    static bool FindKept(Handle h, Object** object) {
        const Kept& slot = KeptSlot(h);
        if (!slot.map || slot.handle != h || slot.generation != slot.map->generation_.load(std::memory_order_acquire))
            return false;
        *object = slot.object;
        return true;
    }
    void SetPermanent(Handle h, Object* object) {
        std::lock_guard<std::mutex> g(lock_);
        permanent_[h] = object;
        generation_.fetch_add(1, std::memory_order_acq_rel);
        WindowsChanged();
    }
    // Removes the entry only when it still names this object.
    void RemovePermanent(Handle h, Object* object) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = permanent_.find(h);
        if (it != permanent_.end() && it->second == object) {
            permanent_.erase(it);
            generation_.fetch_add(1, std::memory_order_acq_rel);
            WindowsChanged();
        }
    }

private:
    // A window object that comes or goes may be a target on a command's way.
    static void WindowsChanged() {
        if constexpr (std::is_same_v<Object, CWnd>)
            AfxCommandRouteChanged();
    }
    // The map asked under its lock, the answer kept in the thread's slot: apart from the way
    // through the kept answers, which every message takes.
    [[gnu::noinline]] Object* Search(Handle h, Kept& slot) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = permanent_.find(h);
        Object* object = it == permanent_.end() ? nullptr : it->second;
        slot = Kept{this, generation_.load(std::memory_order_relaxed), h, object};
        return object;
    }

    std::mutex lock_;
    std::unordered_map<Handle, Object*> permanent_;
    std::atomic<uint64_t> generation_{1};
};

// Asked on every message: inline, made at its first use.
inline HandleMap<HWND, CWnd>& WndMap() {
    static HandleMap<HWND, CWnd> map;
    return map;
}
HandleMap<HDC, CDC>& DCMap();
HandleMap<HGDIOBJ, CGdiObject>& GdiMap();
HandleMap<HMENU, CMenu>& MenuMap();

// A temporary object and how to let go of it without touching its handle.
struct TempObject {
    void* key;
    CObject* object;
    void (*release)(CObject*);
};

struct ThreadState {
    ThreadState();
    ~ThreadState();

    // Temporary objects, by kind and handle.
    std::unordered_map<void*, CWnd*> tempWnd;
    std::unordered_map<void*, CDC*> tempDC;
    std::unordered_map<void*, CGdiObject*> tempGdi;
    std::unordered_map<void*, CMenu*> tempMenu;
    std::vector<TempObject> tempOther; // other kinds (image lists)
    int tempMapLock = 0;

    MSG lastSentMsg{};        // the message being handled (Default())
    CWnd* pWndInit = nullptr; // the window being created (AfxHookWindowCreate)
    HHOOK hHookCbt = nullptr;
    int cbtHookCount = 0;
    HWND hLockoutNotifyWindow = nullptr; // UpdateData runs: its notifications are ignored
    CWinThread* pThread = nullptr;
    MSG msgCur{};                   // AfxPumpMessage without a thread object
    HWND hTrackingWindow = nullptr; // CMenu::TrackPopupMenu runs for this window
    HMENU hTrackingMenu = nullptr;

    void DeleteTemps();
};

// This thread's state, made at its first use (every message asks for it).
extern constinit thread_local ThreadState* t_state;
ThreadState& NewState();
inline ThreadState& State() {
    if (ThreadState* state = t_state) [[likely]]
        return *state;
    return NewState();
}

// The window procedure call with the framework's bookkeeping (current message, exceptions).
LRESULT CallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// A temporary object for a window without one, of the control class its window class calls for
// (so that the cast of GetDlgItem's answer to CEdit* and the like names the object's class).
CWnd* NewTempWnd(HWND hWnd);

// Registers (once) the framework's own window classes; answers the class name.
LPCTSTR DefaultWndClass();  // "AfxWnd"
LPCTSTR FrameOrViewClass(); // "AfxFrameOrView": window background
LPCTSTR MDIFrameClass();    // "AfxMDIFrame"

// The application object (set by CWinApp's constructor).
// The application object; asked on every command's way.
inline CWinApp*& AppSlot() {
    static CWinApp* app = nullptr;
    return app;
}

// Width or height of a creation rectangle: rectDefault's CW_USEDEFAULT corner stays "default".
inline int SpanOf(LONG from, LONG to) {
    return from == CW_USEDEFAULT ? CW_USEDEFAULT : static_cast<int>(static_cast<long long>(to) - from);
}

// The handle of an object that may be null (framework code never calls members through null).
inline HWND Hwnd(const CWnd* p) {
    return p ? p->m_hWnd : nullptr;
}
inline HDC Hdc(const CDC* p) {
    return p ? p->m_hDC : nullptr;
}
inline HGDIOBJ Handle(const CGdiObject* p) {
    return p ? p->m_hObject : nullptr;
}
inline HMENU Hmenu(const CMenu* p) {
    return p ? p->m_hMenu : nullptr;
}

// The text of a string resource, empty when there is none.
CString LoadResString(UINT id);

// The MDI client window of CMDIFrameWnd and the default handling of MDI frames and children.
namespace mdi {

// lParam of WM_MDICREATE; the child's CREATESTRUCT.lpCreateParams points at it.
struct ChildCreate {
    LPCSTR szClass;
    LPCSTR szTitle;
    HINSTANCE hOwner;
    int x, y, cx, cy;
    DWORD style;
    LPARAM lParam;
};

// lpCreateParams of the client window.
struct ClientCreate {
    HMENU hWindowMenu;
    UINT idFirstChild;
};

LPCTSTR ClientClass();
LRESULT DefFrameProc(HWND hFrame, HWND hClient, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefChildProc(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam);
// The clients living on this thread, for the frame's question after its active child, which it
// asks for every command and idle pass: the client's state is changed by its own thread alone, so
// that thread may read it without a message. Entries come with the client's first message and go
// with its last; a thread with more clients than fit asks them by message.
struct ActiveChild {
    HWND active = nullptr;
    bool maximized = false;
};
struct OwnClient {
    HWND hClient;
    const ActiveChild* state;
};
constexpr int kOwnClients = 8;
extern thread_local constinit OwnClient t_ownClients[kOwnClients];
extern thread_local constinit int t_ownClientCount;

// What WM_MDIGETACTIVE answers, read directly when the client is one of the framework's and lives
// on the calling thread; false otherwise (then the client is asked by message).
inline bool ActiveOfOwnClient(HWND hClient, HWND* active, BOOL* maximized) {
    for (int i = 0; i < t_ownClientCount; ++i)
        if (t_ownClients[i].hClient == hClient) {
            const ActiveChild* s = t_ownClients[i].state;
            *active = s->active;
            if (maximized)
                *maximized = s->active && s->maximized;
            return true;
        }
    return false;
}
// The children of a client, most recently active first.
std::vector<HWND> Children(HWND hClient);

} // namespace mdi

} // namespace afx
