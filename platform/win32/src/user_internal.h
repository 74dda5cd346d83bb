// Private state of the window manager: windows, classes, thread queues and the global lock.
//
// Locking: one recursive lock guards the window tree, classes and the input state. Window
// procedures, hooks and timer procedures are never called with it held. A window is freed only
// by its own thread, and only when that thread has left every dispatch (a window destroyed
// from inside its own procedure stays readable until the outermost call returns), so code
// running on a window's own thread may keep a Window* across calls into procedures. A send from
// the caller's code straight to a procedure outside the library (win32::WindowSlot) opens no
// dispatch: the library's entry points that keep a Window* open their own.
#pragma once

#include "win32/errors.h"
#include "win32/synch.h"
#include "win32/user.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The window library's access to the public slots of its handle table.
struct WindowSlotWriter {
    static uintptr_t Handle(const WindowSlot& s) { return s.handle_.load(std::memory_order_acquire); }
    static void Fill(WindowSlot& s, uintptr_t handle, void* thread) {
        s.direct_.store(nullptr, std::memory_order_relaxed);
        s.thread_.store(thread, std::memory_order_relaxed);
        s.handle_.store(handle, std::memory_order_release);
    }
    static void Clear(WindowSlot& s) {
        s.handle_.store(0, std::memory_order_release);
        s.direct_.store(nullptr, std::memory_order_relaxed);
        s.thread_.store(nullptr, std::memory_order_relaxed);
    }
    static void SetDirect(WindowSlot& s, WNDPROC proc) { s.direct_.store(proc, std::memory_order_relaxed); }
};

} // namespace win32

namespace win32::user {

// ---------------------------------------------------------------------------------------------
// A set of non-overlapping rectangles (update regions, window regions).
class Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { Add(r); }
    bool Empty() const { return rects_.empty(); }
    const std::vector<RECT>& Rects() const { return rects_; }
    void Clear() { rects_.clear(); }
    void Add(const RECT& r);
    void Add(const Region& other);
    void Subtract(const RECT& r);
    void Subtract(const Region& other);
    void Intersect(const RECT& r);
    void Intersect(const Region& other);
    void Offset(int dx, int dy);
    bool Contains(POINT p) const;
    bool Intersects(const RECT& r) const;
    RECT Bounds() const;
    // A GDI region with the same rectangles (caller deletes), or a region read from GDI.
    HRGN ToHrgn() const;
    static Region FromHrgn(HRGN rgn);

private:
    std::vector<RECT> rects_;
};

bool RectEmpty(const RECT& r);
RECT RectIntersect(const RECT& a, const RECT& b);
RECT RectOffset(RECT r, int dx, int dy);
RECT MakeRect(int l, int t, int r, int b);
// The monitors (user_monitors.cpp): how many, the union of their rectangles and the primary
// one's work area and rectangle (the screen of SM_CXSCREEN and SM_CYSCREEN, as on Windows).
int MonitorCount();
RECT VirtualScreen();
RECT PrimaryWorkArea();
RECT PrimaryMonitor();

// A window's properties: a small flat table that the window's own thread reads without the lock
// (dialogs and framework windows read one on every message). Writers hold the lock and mark the
// table changing (an odd count); a reader that saw it change reads again. Names are kept once
// for the process and never freed; beyond the slots the rest wait in a list read under the lock.
struct PropTable {
    static constexpr int kSlots = 8;
    struct Slot {
        std::atomic<const std::string*> name{nullptr};
        std::atomic<HANDLE> value{nullptr};
    };
    std::atomic<uint32_t> changes{0};
    Slot slots[kSlots];
    std::atomic<bool> hasMore{false};
    std::vector<std::pair<const std::string*, HANDLE>> more;
};

// ---------------------------------------------------------------------------------------------
struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    ULONG_PTR menuId = 0; // MAKEINTRESOURCE menu names
    std::vector<BYTE> extra;
    int windows = 0; // windows of the class alive
};

struct ThreadQueue;

enum class ShowState { Normal, Minimized, Maximized };

struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT arrows = 0; // ESB_ disabled arrows
    bool known = false;
};

struct Window {
    HWND handle = nullptr;
    DWORD threadId = 0;
    std::shared_ptr<ThreadQueue> queue;
    std::shared_ptr<WindowClass> cls;
    std::atomic<WNDPROC> proc{nullptr};
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    Window* parent = nullptr; // the desktop (or the message root) for top-level windows
    Window* owner = nullptr;
    // A pop-up made by a child window (a combo box's list): its owner is the child's top-level
    // window, but it belongs to the child, which destroys it with itself.
    HWND creator = nullptr;
    std::vector<Window*> children; // z-order, top first
    RECT window{};                 // in the parent's client coordinates (screen for top-level)
    RECT client{};                 // likewise
    std::string text;
    UINT_PTR id = 0; // child id, or the menu of a top-level window
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    PropTable props; // atom-named ones as "#<atom>"
    HMENU menu = nullptr;
    HMENU systemMenu = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;

    // Painting.
    Region update; // client coordinates
    bool erase = false;
    bool ncPaint = false;
    bool internalPaint = false;
    SurfacePtr surface;          // made at the first use, then replaced at the first use after a resize
    bool surfaceResized = false; // the window's size changed since the surface was made
    int keepWidth = 0;           // the part of the surface every size since then covered
    int keepHeight = 0;
    HDC ownDC = nullptr; // CS_OWNDC

    // Window region (window coordinates).
    bool hasRegion = false;
    Region region;

    // Layered attributes.
    bool layered = false;
    COLORREF layerKey = 0;
    BYTE layerAlpha = 255;
    DWORD layerFlags = 0;

    ShowState show = ShowState::Normal;
    // Shown by ShowWindow or SetWindowPos and not hidden since. What stands on the screen follows
    // this, not the visible style alone: a style cleared for a moment (to keep the default caption
    // from being drawn, or by turning redraw off) leaves the window where it is on the screen.
    bool mapped = false;
    RECT normalRect{}; // restored position while minimised or maximised
    POINT minPos{-1, -1};
    POINT maxPos{-1, -1};

    std::atomic<bool> destroyed{false};
    bool destroying = false;
    bool created = false; // WM_NCCREATE accepted
    bool messageOnly = false;
    bool isDesktop = false;
    bool ncActive = false;          // the frame is drawn active
    std::vector<RECT> menuBarItems; // where the menu bar items were drawn (window coordinates)
    ScrollBarState hscroll;
    ScrollBarState vscroll;
};

// ---------------------------------------------------------------------------------------------
// Messages sent across threads wait in the receiver's queue.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    std::atomic<bool> done{false};
    bool replied = false;
    std::shared_ptr<ThreadQueue> sender; // null for notifications
    SENDASYNCPROC callback = nullptr;
    ULONG_PTR callbackData = 0;
};

struct InputMessage {
    MSG msg{};
    UINT raw = 0;            // the client-area form of a mouse message
    LRESULT hit = 0;         // hit-test code once translated
    bool translated = false; // hit testing and double clicks done
    bool captured = false;   // routed to the capture window
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0; // milliseconds of the steady clock
    bool system = false;
};

struct Hook {
    HHOOK handle = nullptr;
    int kind = 0;
    HOOKPROC proc = nullptr;
    bool removed = false;
};

struct Caret {
    HWND hwnd = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hideCount = 1; // created hidden
    bool drawn = false;
    uint64_t nextBlink = 0;
};

struct ThreadQueue {
    explicit ThreadQueue(DWORD tid) : threadId(tid) {}
    DWORD threadId;
    std::mutex m; // guards the lists below that other threads touch
    std::deque<MSG> posted;
    std::deque<InputMessage> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<std::shared_ptr<SentMessage>> callbacks; // answered SendMessageCallback
    bool quit = false;
    int quitCode = 0;
    WaitWakeup wakeup;
    std::atomic<bool> alive{true};
    // An eventfd written when a message is sent to the thread, for an owner that waits in poll()
    // for something outside the queue (a reply from another process); -1 until the owner asks.
    std::atomic<int> sentNoticeFd{-1};
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // Only the owning thread touches these.
    std::vector<Timer> timers;
    std::vector<Hook> hooks;
    int hookDepth = 0;
    std::vector<SentMessage*> receiving; // messages being answered, innermost last
    LONG lastTime = 0;
    DWORD lastPos = 0;
    LPARAM lastExtra = 0;
    Caret caret;
    bool inMenu = false;
    bool maybePaint = false; // some window of this thread may need painting
    DWORD changedBits = 0;   // QS_ bits since the last GetQueueStatus
};

// ---------------------------------------------------------------------------------------------
// Global state.
using Lock = std::lock_guard<std::recursive_mutex>;
std::recursive_mutex& UserLock();

// What the hot paths need of the calling thread, in one place.
struct ThreadFast {
    DWORD tid = 0;
    int depth = 0;     // dispatch scopes entered
    int sendHooks = 0; // WH_CALLWNDPROC(RET) hooks installed
    ThreadQueue* queue = nullptr;
    std::vector<struct Window*>* graveyard = nullptr;
};
extern thread_local constinit ThreadFast t_fast;

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueuePtr();
ThreadQueue* CurrentQueueIfAny();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid);
DWORD CurrentThreadIdSlow();
inline DWORD CurrentThreadId() {
    return t_fast.tid ? t_fast.tid : CurrentThreadIdSlow();
}

// Handle table. Lookup answers null for null, stale or destroyed handles (caller holds the lock
// or is the window's own thread).
Window* Lookup(HWND hwnd);
// Lookup that also sets ERROR_INVALID_WINDOW_HANDLE when it fails.
Window* LookupOrFail(HWND hwnd);
HWND AllocHandle(Window* w);
void FreeHandle(HWND hwnd);
// The handle table's slots, read without the lock by the same-thread paths: the public part
// (handle value, owning thread, direct procedure) in win32::g_windowSlots, the rest here.
constexpr int kSlots = kWindowSlots;
extern std::atomic<Window*> g_slotWindow[kSlots];
extern std::atomic<DWORD> g_slotThread[kSlots];
inline int SlotOf(uintptr_t handleValue) {
    return static_cast<int>((handleValue >> 4) & 0xFFFF);
}
inline uintptr_t SlotHandle(int slot) {
    return WindowSlotWriter::Handle(g_windowSlots[slot]);
}

// The window if it is alive and belongs to the calling thread (which alone may free it).
inline Window* LookupOwnedFast(HWND hwnd) {
    uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
    if (!v || (v & 0xF))
        return nullptr;
    int slot = SlotOf(v);
    if (SlotHandle(slot) != v)
        return nullptr;
    if (g_slotThread[slot].load(std::memory_order_relaxed) != CurrentThreadId())
        return nullptr;
    return g_slotWindow[slot].load(std::memory_order_relaxed);
}

// Publishes in the window's slot whether a send from its own thread may call its procedure
// directly (see win32::WindowSlot): after any change of its procedure, of its thread's send hooks
// or when it is destroyed. Caller holds the lock.
void PublishDirectProc(Window* w);
// The same for every window of the calling thread.
void PublishThreadDirectProcs();

Window* Desktop();
Window* MessageRoot();
bool IsTopLevel(const Window* w); // parent is the desktop
Window* TopLevelOf(Window* w);
bool IsVisibleChain(const Window* w); // it and all its parents visible
bool IsDescendant(const Window* ancestor, const Window* w);

// Dispatch scopes keep destroyed windows readable until the outermost call returns.
void FreeRetired();
struct DispatchScope {
    DispatchScope() { ++t_fast.depth; }
    ~DispatchScope() {
        if (--t_fast.depth == 0 && t_fast.graveyard)
            FreeRetired();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
void RetireWindow(Window* w); // frees now or when the thread leaves its last dispatch

// ---------------------------------------------------------------------------------------------
// Calling procedures (user_queue.cpp).
LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage with the WH_CALLWNDPROC hooks, on the calling thread.
LRESULT SendToOwnThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ProcessSentMessages(ThreadQueue& q);
void WakeQueue(ThreadQueue& q, DWORD bits);
// The calling thread's notice of sent messages (see ThreadQueue::sentNoticeFd), made on first
// use; -1 when none could be made. Read it empty before looking at the queue, then poll it.
int SentMessageNoticeFd();
void PurgeWindowMessages(ThreadQueue& q, HWND hwnd);
// The retrieval loop behind GetMessage (wait) and PeekMessage.
BOOL PeekCore(MSG* msg, HWND filter, UINT mn, UINT mx, UINT flags, bool wait);
// The next message of a modal loop (moving, sizing, a scroll thumb, a drag, a menu): waited for
// while windows are shown, else taken when there is one. False when there is none or it is the
// quit, which is posted again so that the loop's caller sees it, as the system's modal loops do.
bool TakeModalLoopMessage(MSG* msg, bool wait, UINT first = 0, UINT last = 0);
uint64_t NowMs();

// Runs `call` on the thread that owns hwnd (the window's state is changed by that thread
// only, as the system does): true with *result when the caller is another thread.
bool RunOnOwnerThread(HWND hwnd, const std::function<LRESULT()>& call, LRESULT* result);
// Has the top-level window take the place the display's window manager gave it, on its own
// thread, without waiting for it.
void PlaceWindowForHost(HWND hwnd, int left, int top);
// The same for a size: the window's tracking limits hold it.
void SizeWindowForHost(HWND hwnd, int width, int height);

// Hooks (user_hook.cpp).
bool HasHooks(const ThreadQueue& q, int kind);
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam);
void RemoveThreadHooks(ThreadQueue& q);

// Timers (user_timer.cpp).
void RemoveWindowTimers(ThreadQueue& q, HWND hwnd);
// The first due timer matching the filter; reschedules it when remove is set.
bool TakeDueTimer(ThreadQueue& q, HWND filter, bool remove, MSG* out);
uint64_t NextTimerDue(const ThreadQueue& q); // UINT64_MAX when none
bool IsTimerProc(ThreadQueue& q, HWND hwnd, UINT_PTR id, TIMERPROC proc);

// Input (user_input.cpp).
// Hit testing, double clicks and activation of a mouse message being taken from the queue.
// Answers false when the message is eaten.
bool TranslateInputMessage(ThreadQueue& q, InputMessage& in);
// Keyboard input belongs to the window that has the focus when it is read, as a click read before
// it may have moved the focus: points a queued key or character at this thread's focus window
// (the active window, as a system key, without one). Other messages are left as they are.
void SettleKeyboardTarget(ThreadQueue& q, InputMessage& in);
void AfterInputRemoved(ThreadQueue& q, const InputMessage& in, bool* eaten);
void ForgetWindowInput(HWND hwnd);
uint64_t NextHoverDue(const ThreadQueue& q);
void CheckHover(ThreadQueue& q);
void SyncKeyStateFromMessage(const MSG& msg);
DWORD CurrentMouseKeys();
POINT CursorPos();

// Focus and activation (user_focus.cpp).
HWND FocusWindow();
HWND ActiveWindow();
HWND CaptureWindow();
void ActivateWindow(HWND hwnd, int how); // WA_ACTIVE / WA_CLICKACTIVE
void ResetFocusState();
void OnWindowHidden(Window* w); // moves focus and activation away
void OnWindowDestroyed(HWND hwnd);

// Painting (user_paint.cpp).
bool NeedsPaint(const Window* w);
Window* FindWindowToPaint(ThreadQueue& q, HWND filter);
void InvalidateWhole(Window* w, bool erase, bool frame);
void InvalidateParentArea(Window* w, const RECT& windowRectInParent);
void ResizeSurface(Window* w);
// After a size change: the surface follows at its next use (the part every size in between
// covered is kept, the rest cleared, as resizing it each time would), or at once while anyone
// else holds it.
void SurfaceSizeChanged(Window* w);
POINT ClientOriginInWindow(const Window* w);
void NotifyPainted(HWND hwnd);
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);

// Caret (user_caret.cpp).
void BlinkCaret(ThreadQueue& q);
uint64_t NextCaretBlink(const ThreadQueue& q);
void DestroyCaretOf(ThreadQueue& q, HWND hwnd);

// Non-client area (user_nonclient.cpp).
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu); // left, top, right, bottom widths
int SizingBorder(DWORD style, DWORD exStyle);                 // the frame alone, each side
void CalcClientRect(const Window* w, const RECT& window, RECT* client);
LRESULT NcHitTest(Window* w, POINT screen);
void NcPaint(HWND hwnd);
void NcActivate(HWND hwnd, bool active);
LRESULT NcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam);
LRESULT HandleSysCommand(HWND hwnd, WPARAM cmd, LPARAM lParam);

// Window scroll bars (user_scroll.cpp): the thumb inside a bar's rectangle, and the mouse on it.
RECT ScrollThumb(const ScrollBarState& s, const RECT& bar, bool vertical);
bool ScrollBarRect(const Window* w, bool vertical, RECT* bar); // window coordinates
void TrackWindowScrollBar(HWND hwnd, bool vertical, POINT screen);

// Positions (user_winpos.cpp).
void LinkWindow(Window* parent, Window* w, HWND insertAfter);
void UnlinkWindow(Window* w);
void ScreenToWindowOfParent(const Window* parent, POINT* p); // screen -> parent client coords
POINT ClientOriginOnScreen(const Window* w);
RECT WindowRectOnScreen(const Window* w);
Window* WindowAtPoint(POINT screen, const std::vector<HWND>* skip);
void GetMinMaxInfo(HWND hwnd, MINMAXINFO* info);

// Parts of DefWindowProc kept beside what they serve.
bool DefWindowCore(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void DefWindowPosChanged(HWND hwnd, const WINDOWPOS* wp);
void DefWindowPosChanging(HWND hwnd, WINDOWPOS* wp);

// Menus (user_menu.cpp).
struct MenuEntry {
    UINT type = 0;  // MFT_ bits
    UINT state = 0; // MFS_ bits
    UINT id = 0;
    HMENU sub = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
};
bool GetMenuEntries(HMENU menu, std::vector<MenuEntry>* out);
void DestroyMenuOfWindow(HMENU menu);

// Host (user_host.cpp).
IWindowHost* Host();
void HostCreated(Window* w);
void HostDestroyed(HWND hwnd);
void HostShown(HWND hwnd, bool visible);
void HostMoved(HWND hwnd);
void HostZOrder(HWND hwnd);
void HostActivated(HWND hwnd, bool active);
void HostText(HWND hwnd);
void HostPainted(HWND topLevel);
void HostCursor(HCURSOR cursor);
// The program's cursor of that resource id (a PNG picture with its hot spot), made once and
// shared; null with the last error set when the program has none or its picture is bad.
HCURSOR LoadProgramCursorResource(UINT id);
void HostCapture(HWND hwnd);

// Atoms shared by window messages, clipboard formats and class names (0xC000..0xFFFF).
ATOM AddAtomName(const std::string& name);
ATOM FindAtomName(const std::string& name);
std::string AtomName(ATOM atom);
bool EqualNoCase(std::string_view a, std::string_view b);

// Classes (user_class.cpp).
std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance);
void RegisterBuiltinClasses();

} // namespace win32::user
