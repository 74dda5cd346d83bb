// The SDL side of the presenter: one thread owns SDL's video, shows every visible top-level
// window as a borderless SDL window (the layer draws the frame itself), copies the composed
// window trees into them when a surface changed, and turns SDL's input into injected input.
#include "present_internal.h"

#include "win32/cursorwarp.h"
#include "win32/filedrop.h"
#include "win32/userinject.h"

#include <SDL.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace win32 {

namespace user {
void SetDisplayMonitors(const std::vector<MonitorLayoutEntry>& displays);
void RequestMainThreadExit(int code);
} // namespace user

namespace {

std::atomic<bool> g_displayLost{false};

// Why the last start found no display, and whether the presenter says so itself.
std::atomic<bool> g_reportFailure{true};
std::mutex g_failureLock;
std::string g_failure;

void SetFailure(const char* why) {
    std::lock_guard<std::mutex> l(g_failureLock);
    g_failure = why && *why ? why : "unknown reason";
}

// The X server went away under the presenter thread, inside libX11, which ends the process when
// its handler returns. Ending it here would run the process's clean-up beside the main thread's
// work on its windows: the main thread is asked to end it, the next time it looks at its
// messages, and this thread waits for that without touching anything. A main thread that does
// not look for 10 s is not waited for.
[[noreturn]] void EndForLostDisplay() {
    std::fprintf(stderr, "the connection to the display is lost; the program ends\n");
    std::fflush(stderr);
    g_displayLost.store(true);
    user::RequestMainThreadExit(1);
    for (int i = 0; i < 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::_Exit(1);
}

// SDL's displays as monitors, display 0 (the primary) first.
std::vector<MonitorLayoutEntry> DisplaysOfSdl() {
    std::vector<MonitorLayoutEntry> list;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n && i < 32; ++i) {
        SDL_Rect b{}, u{};
        if (SDL_GetDisplayBounds(i, &b) != 0 || b.w <= 0 || b.h <= 0)
            continue;
        MonitorLayoutEntry e{};
        e.rect = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
        if (SDL_GetDisplayUsableBounds(i, &u) == 0 && u.w > 0 && u.h > 0)
            e.work = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0 && mode.refresh_rate > 0)
            e.refreshHz = static_cast<DWORD>(mode.refresh_rate);
        list.push_back(e);
    }
    return list;
}

// A cursor made from a picture, read on the thread that set it: straight-alpha 0xAARRGGBB rows.
struct CursorPicture {
    HCURSOR handle = nullptr;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
};

// The picture of a cursor that is not a standard shape; false when it has none.
bool ReadCursorPicture(HCURSOR cursor, CursorPicture* out) {
    ICONINFO info{};
    if (!cursor || !GetIconInfo(cursor, &info))
        return false;
    auto read = [](HBITMAP bitmap, int* w, int* h, std::vector<uint32_t>* px) {
        BITMAP bm{};
        if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
            bm.bmWidth > 256 || bm.bmHeight > 512)
            return false;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = bm.bmWidth;
        bi.bmiHeader.biHeight = -bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        px->assign(static_cast<size_t>(bm.bmWidth) * bm.bmHeight, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        const int rows = GetDIBits(dc, bitmap, 0, bm.bmHeight, px->data(), &bi, DIB_RGB_COLORS);
        DeleteDC(dc);
        *w = bm.bmWidth;
        *h = bm.bmHeight;
        return rows == bm.bmHeight;
    };
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> colour, mask;
    const bool ok = info.hbmColor && read(info.hbmColor, &w, &h, &colour) && read(info.hbmMask, &mw, &mh, &mask) &&
                    mw == w && mh == h;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (!ok)
        return false;
    const bool alpha = std::any_of(colour.begin(), colour.end(), [](uint32_t p) { return (p >> 24) != 0; });
    for (size_t i = 0; i < colour.size(); ++i) {
        uint32_t p = colour[i];
        uint32_t a = alpha ? p >> 24 : ((mask[i] & 0xFFFFFF) ? 0 : 255);
        if (alpha && a && a < 255) { // premultiplied in the bitmap, straight for SDL
            auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            p = un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
        }
        colour[i] = (a << 24) | (p & 0xFFFFFF);
    }
    out->handle = cursor;
    out->width = w;
    out->height = h;
    out->hotX = static_cast<int>(info.xHotspot);
    out->hotY = static_cast<int>(info.yHotspot);
    out->pixels = std::move(colour);
    return true;
}

struct ShownWindow {
    SDL_Window* window = nullptr;
    RECT rect{}; // where the display has the window
    std::string title;
    uint64_t signature = 0;
    uint64_t shapeSignature = 0; // of the region last given to the display's window (0: none)
    // The places given to the display's window lately: their moves reported back are our own.
    struct Asked {
        POINT at;
        Uint32 ticks;
    };
    std::vector<Asked> asked;
    // The sizes given to the display's window lately (as points: width, height).
    std::vector<Asked> askedSizes;
    // A place the window manager gave, until the window takes it: the window's place before then
    // (from) is not given back to the display.
    bool hostPlaced = false;
    POINT hostFrom{}, hostTo{};
};

bool SamePoint(POINT a, POINT b) {
    return a.x == b.x && a.y == b.y;
}

// Gives the display's window the outline of the window's region (or its whole rectangle when the
// region went) when that changed; the signature of what it now shows. The X window is part of
// it: SDL makes its window anew when it first gives it a surface, and the new one has no shape.
uint64_t SyncShape(HWND hwnd, SDL_Window* window, uint64_t shown) {
    std::vector<RECT> rects;
    const bool has = WindowRegionRects(hwnd, POINT{0, 0}, rects);
    uint64_t sig = 0;
    if (has) {
        sig = 1469598103934665603ull ^ XWindowOf(window);
        for (const RECT& r : rects)
            for (LONG v : {r.left, r.top, r.right, r.bottom})
                sig = (sig ^ static_cast<uint32_t>(v)) * 1099511628211ull;
        sig |= 1;
    }
    if (sig != shown)
        ShapeXWindow(window, has ? &rects : nullptr);
    return sig;
}

class Presenter final : public IWindowHost {
public:
    bool Start();
    // Answers false when called on the presenter's own thread: the display's connection broke
    // and the program ends from within the presenter's loop, which never returns to be joined;
    // the thread is let go and the presenter must be kept (its loop still stands on the stack).
    bool Stop();
    // Leaves the presenter thread as it is, for good (its display is gone).
    void Abandon();
    bool Flush(DWORD timeoutMs);

    void WindowCreated(HWND hwnd) override { MarkDirty(hwnd); }
    void WindowDestroyed(HWND hwnd) override { MarkDirty(hwnd); }
    void WindowShown(HWND hwnd, bool) override { MarkDirty(hwnd); }
    void WindowMoved(HWND hwnd, const RECT&) override { MarkDirty(hwnd); }
    void WindowZOrderChanged(HWND hwnd) override { MarkDirty(hwnd); }
    void WindowActivated(HWND hwnd, bool active) override {
        {
            std::lock_guard<std::mutex> l(m_);
            if (active)
                raise_ = active_ = hwnd;
            else if (active_ == hwnd)
                active_ = nullptr;
        }
        MarkDirty(hwnd);
    }
    void WindowTextChanged(HWND hwnd) override { MarkDirty(hwnd); }
    void WindowPainted(HWND) override { Wake(); }
    void CursorChanged(HCURSOR cursor) override {
        const UINT id = StandardCursorId(cursor);
        CursorPicture picture;
        const bool hasPicture = !id && ReadCursorPicture(cursor, &picture);
        std::lock_guard<std::mutex> l(m_);
        cursorId_ = id;
        cursorPicture_ = std::move(picture);
        cursorHasPicture_ = hasPicture;
        cursorDirty_ = true;
        WakeLocked();
    }
    void CaptureChanged(HWND capture) override {
        std::lock_guard<std::mutex> l(m_);
        captureOn_ = capture != nullptr;
        captureDirty_ = true;
        WakeLocked();
    }
    bool ShowsWindows() const override { return true; }
    bool WarpCursor(int x, int y) {
        if (shownCount_.load() == 0)
            return false;
        std::lock_guard<std::mutex> l(m_);
        warp_ = POINT{x, y};
        warpPending_ = true;
        WakeLocked();
        return true;
    }

private:
    void MarkDirty(HWND hwnd) {
        std::lock_guard<std::mutex> l(m_);
        dirty_.insert(hwnd);
        WakeLocked();
    }
    void Wake() {
        std::lock_guard<std::mutex> l(m_);
        WakeLocked();
    }
    // Pushes the wake-up event; m_ is held. The presenter thread closes the event queue (under
    // m_) before it quits SDL's video, so a push from another thread never meets SDL's event
    // queue and its lock going away.
    void WakeLocked() {
        if (!eventsOpen_)
            return;
        if (wakeFd_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
        }
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }
    // Waits for the next thing to do: a wake-up, input of the X server or the time up. On X11,
    // once a window shows its connection, the presenter sleeps in poll() itself rather than in
    // SDL's wait: SDL wakes its own wait by an event sent to one of our windows, from the waking
    // thread on a connection of its own, and that window may be destroyed on this thread in the
    // meantime; the X server's BadWindow answer then waits unread until SDL quits, and quitting
    // SDL ends the program for it.
    bool WaitForWork(SDL_Event* e, int ms);

    void Run(std::promise<bool>* started);
    void SyncWindow(HWND hwnd);
    void CloseWindow(HWND hwnd);
    void Refresh();
    void HandleEvent(const SDL_Event& e);
    HWND WindowOfId(Uint32 id) const;
    POINT ServerPointer(HWND hwnd) const;
    POINT ToScreen(Uint32 windowId, int x, int y) const;
    // Where the pointer of SDL's mouse event at (x, y) of its window was on the screen: as the X
    // event it came from says (a window moved meanwhile does not move the event), else as the
    // server says now, else ToScreen.
    POINT PointerOnScreen(Uint32 windowId, int x, int y);
    // Moves the display's pointer into the topmost shown window under the screen point; a point
    // outside every shown window is input directly.
    void WarpTo(POINT p);
    void ApplyCursor(UINT id);
    // The display's window went to the place (a move of ours coming back, or the window
    // manager's, which the window then takes).
    void DisplayMoved(HWND hwnd, ShownWindow& shown, POINT at);
    void DisplaySized(HWND hwnd, ShownWindow& shown, POINT size);
    static void AskSize(ShownWindow& shown, int width, int height);
    // SDL's key-up for a key the X server still holds, made as its window lost the focus.
    bool ReleasedByFocusLoss(const SDL_Event& e, UINT vk);
    // Releases the kept keys the server has let go meanwhile.
    void ReleaseKeysLetGo();

    // Guards what the window threads hand over (dirty set, cursor, capture, flush) and the
    // pushing of wake-up events.
    std::mutex m_;
    std::condition_variable flushed_;
    std::set<HWND> dirty_;
    HWND raise_ = nullptr;
    HWND active_ = nullptr; // the window that has the activation
    UINT cursorId_ = 0;
    CursorPicture cursorPicture_;
    bool cursorHasPicture_ = false;
    bool cursorDirty_ = false;
    bool captureOn_ = false;
    bool captureDirty_ = false;
    POINT warp_{0, 0};
    bool warpPending_ = false;
    std::atomic<size_t> shownCount_{0};
    uint64_t flushWanted_ = 0;
    uint64_t flushDone_ = 0;
    bool stopping_ = false;
    // SDL's event queue takes wake-up events: from the registration of wakeEvent_ until the
    // presenter thread leaves its loop.
    bool eventsOpen_ = false;
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);
    int wakeFd_ = -1; // written by the waking threads, read by the presenter thread
    int xFd_ = -1;    // SDL's X connection, once a window of it showed it (presenter thread)

    // Owned by the presenter thread.
    std::thread thread_;
    std::map<HWND, ShownWindow> shown_;
    std::map<Uint32, HWND> byId_;
    // Display windows made or closed since the keyboard focus was last given to the active one.
    bool windowsChanged_ = false;
    std::map<UINT, SDL_Cursor*> cursors_;
    std::map<HCURSOR, SDL_Cursor*> pictureCursors_; // cursor handles are never reused
    bool ApplyPictureCursor(const CursorPicture& picture);
    // Keys held down across a change of focus that SDL no longer tracks, and the server that
    // tells when they are really let go.
    std::set<UINT> keptKeys_;
    ServerKeyboard serverKeys_;
    // The paths of the drop in progress (between SDL's drop begin and its drop complete).
    std::vector<std::string> dropPaths_;
    // The pointer's places in the last X event of the pointer, which SDL hands over just before
    // the mouse event it makes of it.
    bool pointerFromX_ = false;
    POINT pointerScreen_{}, pointerLocal_{};
};

bool Presenter::Start() {
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    thread_ = std::thread([this, &started] { Run(&started); });
    if (!result.get()) {
        thread_.join();
        return false;
    }
    return true;
}

bool Presenter::Stop() {
    {
        std::lock_guard<std::mutex> l(m_);
        stopping_ = true;
        eventsOpen_ = eventsOpen_ && thread_.get_id() != std::this_thread::get_id();
        WakeLocked();
    }
    flushed_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return false;
    }
    if (thread_.joinable())
        thread_.join();
    return true;
}

void Presenter::Abandon() {
    if (thread_.joinable())
        thread_.detach();
}

bool Presenter::Flush(DWORD timeoutMs) {
    std::unique_lock<std::mutex> l(m_);
    const uint64_t wanted = ++flushWanted_;
    WakeLocked();
    return flushed_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                             [&] { return flushDone_ >= wanted || stopping_; });
}

void Presenter::Run(std::promise<bool>* started) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The windows show the layer's own composed pictures through their surfaces. An accelerated
    // surface would have SDL make the window again for OpenGL once it is already mapped: a flash
    // at every window's first showing, and a late first picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A display named but not there must not send SDL on to the console's framebuffer, where the
    // windows would be shown to nobody: only the desktop the environment names is tried.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* x11 = std::getenv("DISPLAY");
        const bool both = wayland && *wayland && x11 && *x11;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, both ? "wayland,x11" : wayland && *wayland ? "wayland" : "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // The program goes on without windows; say why, so that nothing shown is no mystery.
        SetFailure(SDL_GetError());
        if (g_reportFailure.load()) {
            std::fprintf(stderr, "the display cannot be opened (%s); no window is shown\n", SDL_GetError());
            std::fflush(stderr);
        }
        started->set_value(false);
        SDL_TLSCleanup(); // this thread's SDL data (its error text): SDL frees it only for its own threads
        return;
    }
    GuardClosedWindowErrors();
    GuardLostDisplay(&EndForLostDisplay);
    // The X events come too: the pointer's screen place in each is taken from there.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    {
        std::lock_guard<std::mutex> l(m_);
        wakeEvent_ = SDL_RegisterEvents(1);
        eventsOpen_ = wakeEvent_ != static_cast<Uint32>(-1);
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        SetScreenSize(bounds.w, bounds.h);
    user::SetDisplayMonitors(DisplaysOfSdl());
    started->set_value(true);

    for (;;) {
        SDL_Event e;
        if (WaitForWork(&e, 15)) {
            HandleEvent(e);
            while (SDL_PollEvent(&e))
                HandleEvent(e);
        }
        if (!keptKeys_.empty())
            ReleaseKeysLetGo();
        std::set<HWND> dirty;
        HWND raise = nullptr, active = nullptr;
        bool cursorDirty, captureDirty, captureOn, warp;
        POINT warpTo{};
        UINT cursorId;
        CursorPicture picture;
        bool hasPicture = false;
        uint64_t flushWanted;
        {
            std::lock_guard<std::mutex> l(m_);
            if (stopping_) {
                eventsOpen_ = false;
                if (wakeFd_ >= 0)
                    close(wakeFd_);
                wakeFd_ = -1;
                break;
            }
            dirty.swap(dirty_);
            std::swap(raise, raise_);
            active = active_;
            cursorDirty = cursorDirty_;
            captureDirty = captureDirty_;
            captureOn = captureOn_;
            cursorId = cursorId_;
            if (cursorDirty_ && cursorHasPicture_)
                picture = std::move(cursorPicture_);
            hasPicture = cursorDirty_ && cursorHasPicture_;
            cursorDirty_ = captureDirty_ = false;
            warp = warpPending_;
            warpTo = warp_;
            warpPending_ = false;
            flushWanted = flushWanted_;
        }
        for (HWND hwnd : dirty)
            SyncWindow(hwnd);
        // Without a window manager SDL hands the X keyboard focus to every window it maps, and
        // when that window goes the focus goes to nobody: a tip or a menu shown for a moment left
        // the keys typed afterwards with no window. The active window takes the keys back, where
        // it stands in the order (a tip stays above it).
        if (windowsChanged_ && !raise && active) {
            auto it = shown_.find(active);
            if (it != shown_.end() && SDL_GetMouseState(nullptr, nullptr) == 0)
                SDL_SetWindowInputFocus(it->second.window);
        }
        windowsChanged_ = false;
        if (raise) {
            auto it = shown_.find(raise);
            if (it != shown_.end()) {
                SDL_RaiseWindow(it->second.window);
                // The active window takes the keys as well: without a window manager nobody
                // else gives the keyboard to the owner a closed question leaves behind. Not
                // while a button is held: a focus change in the middle of a press ends the
                // caption drag it started.
                if (SDL_GetMouseState(nullptr, nullptr) == 0)
                    SDL_SetWindowInputFocus(it->second.window);
            }
        }
        if (cursorDirty && !(hasPicture && ApplyPictureCursor(picture)))
            ApplyCursor(cursorId);
        if (captureDirty)
            SDL_CaptureMouse(captureOn ? SDL_TRUE : SDL_FALSE);
        if (warp)
            WarpTo(warpTo);
        ApplyScreenSaverWish();
        Refresh();
        {
            std::lock_guard<std::mutex> l(m_);
            flushDone_ = flushWanted;
        }
        flushed_.notify_all();
    }

    while (!shown_.empty())
        CloseWindow(shown_.begin()->first);
    for (auto& [id, cursor] : cursors_)
        SDL_FreeCursor(cursor);
    cursors_.clear();
    for (auto& [handle, cursor] : pictureCursors_)
        if (cursor)
            SDL_FreeCursor(cursor);
    pictureCursors_.clear();
    user::SetDisplayMonitors({});
    serverKeys_.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_TLSCleanup(); // this thread's SDL data (its error text): SDL frees it only for its own threads
    flushed_.notify_all();
}

bool Presenter::WaitForWork(SDL_Event* e, int ms) {
    if (xFd_ < 0 || wakeFd_ < 0)
        return SDL_WaitEventTimeout(e, ms) != 0;
    if (SDL_PollEvent(e)) // what SDL has read already, the X server's queued input among it
        return true;
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {xFd_, POLLIN, 0}};
    if (poll(fds, 2, ms) > 0 && (fds[0].revents & POLLIN)) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
    }
    return SDL_PollEvent(e) != 0;
}

// Layered windows with a constant alpha are shown that transparent.
void ApplyOpacity(HWND hwnd, SDL_Window* window) {
    COLORREF key = 0;
    BYTE alpha = 255;
    DWORD flags = 0;
    if (!(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) ||
        !GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags))
        return;
    SDL_SetWindowOpacity(window, (flags & LWA_ALPHA) ? alpha / 255.0f : 1.0f);
}

// Brings the SDL window of a top-level window in line with it: made when it is shown, closed when
// it is hidden or gone, moved, resized and renamed as it is. Its visible style taken away for a
// moment does not close it: the change tells the presenter nothing when the style comes back.
void Presenter::SyncWindow(HWND hwnd) {
    RECT rect{};
    const bool visible = IsWindow(hwnd) && IsShownOnScreen(hwnd) && GetWindowRect(hwnd, &rect) &&
                         !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD);
    if (!visible) {
        CloseWindow(hwnd);
        return;
    }
    // The title straight from the window: a message would wait for the window's thread, which may
    // itself be waiting for the presenter to stop.
    char text[512] = "";
    InternalGetWindowTextA(hwnd, text, sizeof text);
    const int width = std::max(1, static_cast<int>(rect.right - rect.left));
    const int height = std::max(1, static_cast<int>(rect.bottom - rect.top));

    auto it = shown_.find(hwnd);
    if (it == shown_.end()) {
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
        if (exStyle & WS_EX_TOOLWINDOW)
            flags |= SDL_WINDOW_SKIP_TASKBAR;
        SDL_Window* window = SDL_CreateWindow(text, rect.left, rect.top, width, height, flags);
        if (!window)
            return; // stays headless; the window itself is unaffected
        ShownWindow shown;
        shown.window = window;
        shown.rect = rect;
        shown.title = text;
        byId_[SDL_GetWindowID(window)] = hwnd;
        shown_[hwnd] = shown;
        if (xFd_ < 0)
            xFd_ = XConnectionOfWindow(window);
        shownCount_.store(shown_.size());
        windowsChanged_ = true;
        ApplyOpacity(hwnd, window);
        return;
    }
    ShownWindow& shown = it->second;
    POINT place{rect.left, rect.top};
    if (shown.hostPlaced && SamePoint(place, shown.hostFrom))
        place = shown.hostTo; // the window has yet to take the window manager's place
    else if (shown.hostPlaced && SamePoint(place, shown.hostTo))
        shown.hostPlaced = false;
    if (!SamePoint(place, POINT{shown.rect.left, shown.rect.top})) {
        shown.hostPlaced = false;
        const Uint32 now = SDL_GetTicks();
        // A move reported a second later is not taken for an answer to this one any more.
        std::erase_if(shown.asked, [now](const ShownWindow::Asked& a) { return now - a.ticks > 1000; });
        if (shown.asked.size() >= 16)
            shown.asked.erase(shown.asked.begin());
        shown.asked.push_back({place, now});
        SDL_SetWindowPosition(shown.window, place.x, place.y);
    }
    OffsetRect(&rect, place.x - rect.left, place.y - rect.top);
    if (width != shown.rect.right - shown.rect.left || height != shown.rect.bottom - shown.rect.top)
        AskSize(shown, width, height);
    if (shown.title != text) {
        SDL_SetWindowTitle(shown.window, text);
        shown.title = text;
    }
    shown.rect = rect;
    shown.signature = 0;
    ApplyOpacity(hwnd, shown.window);
}

void Presenter::CloseWindow(HWND hwnd) {
    auto it = shown_.find(hwnd);
    if (it == shown_.end())
        return;
    byId_.erase(SDL_GetWindowID(it->second.window));
    SDL_DestroyWindow(it->second.window);
    shown_.erase(it);
    shownCount_.store(shown_.size());
    windowsChanged_ = true;
}

// Changes whenever a surface of the tree was drawn into, replaced or moved.
uint64_t TreeSignature(HWND hwnd, int depth) {
    uint64_t sig = reinterpret_cast<uintptr_t>(hwnd) * 31u;
    if (SurfacePtr s = GetWindowSurface(hwnd))
        sig = sig * 1000003u ^ (reinterpret_cast<uintptr_t>(s.get()) + s->version() * 7919u);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    sig = sig * 1000003u ^
          (static_cast<uint64_t>(static_cast<uint32_t>(rc.left)) << 32 | static_cast<uint32_t>(rc.top));
    sig = sig * 1000003u ^
          (static_cast<uint64_t>(static_cast<uint32_t>(rc.right)) << 32 | static_cast<uint32_t>(rc.bottom));
    if (depth > 64)
        return sig;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)
            sig = sig * 1000003u ^ TreeSignature(child, depth + 1);
    }
    return sig;
}

void Presenter::Refresh() {
    // A window with a region shows only inside it on the display too. What a changed outline
    // uncovers is drawn again: every window is, as the server may not tell which.
    bool reshaped = false;
    for (auto& [hwnd, shown] : shown_) {
        SDL_GetWindowSurface(shown.window); // the X window SDL keeps from here on
        const uint64_t shape = SyncShape(hwnd, shown.window, shown.shapeSignature);
        reshaped |= shape != shown.shapeSignature;
        shown.shapeSignature = shape;
    }
    for (auto& [hwnd, shown] : shown_) {
        if (reshaped)
            shown.signature = 0;
        const uint64_t signature = TreeSignature(hwnd, 0) | 1u;
        if (signature == shown.signature)
            continue;
        SurfacePtr image = ComposeWindowTree(hwnd);
        if (!image)
            continue;
        int w = 0, h = 0;
        SDL_GetWindowSize(shown.window, &w, &h);
        if (w != image->width() || h != image->height())
            AskSize(shown, image->width(), image->height());
        SDL_Surface* target = SDL_GetWindowSurface(shown.window);
        if (!target)
            continue;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            image->row(0), image->width(), image->height(), 32, image->stride(), SDL_PIXELFORMAT_ARGB8888);
        if (!source)
            continue;
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(shown.window);
        shown.signature = signature;
    }
}

// Where the X server has the pointer, asked through the window's connection; SDL's own idea of
// it (kept from the last motion it saw) otherwise.
POINT Presenter::ServerPointer(HWND hwnd) const {
    POINT at{};
    auto it = hwnd ? shown_.find(hwnd) : shown_.end();
    if (it == shown_.end() && !shown_.empty())
        it = shown_.begin();
    if (it != shown_.end() && XPointerPosition(it->second.window, &at))
        return at;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

void Presenter::DisplayMoved(HWND hwnd, ShownWindow& shown, POINT at) {
    auto asked = std::find_if(shown.asked.begin(), shown.asked.end(),
                              [at](const ShownWindow::Asked& a) { return SamePoint(a.at, at); });
    if (asked != shown.asked.end()) {
        shown.asked.erase(shown.asked.begin(), asked + 1);
        return;
    }
    const POINT was{shown.rect.left, shown.rect.top};
    if (SamePoint(at, was))
        return;
    // Moved from outside: the input of the display's window is placed from here on, and the
    // window itself follows.
    shown.asked.clear();
    if (!shown.hostPlaced)
        shown.hostFrom = was;
    shown.hostPlaced = true;
    shown.hostTo = at;
    OffsetRect(&shown.rect, at.x - was.x, at.y - was.y);
    InjectWindowPlace(hwnd, at.x, at.y);
}

void Presenter::AskSize(ShownWindow& shown, int width, int height) {
    const Uint32 now = SDL_GetTicks();
    std::erase_if(shown.askedSizes, [now](const ShownWindow::Asked& a) { return now - a.ticks > 1000; });
    if (shown.askedSizes.size() >= 16)
        shown.askedSizes.erase(shown.askedSizes.begin());
    shown.askedSizes.push_back({POINT{width, height}, now});
    SDL_SetWindowSize(shown.window, width, height);
}

// A size the window manager gave (xdotool, a drag of its frame): the window takes it within its
// tracking limits, and the display's window is given the window's size again at the next show.
void Presenter::DisplaySized(HWND hwnd, ShownWindow& shown, POINT size) {
    auto asked = std::find_if(shown.askedSizes.begin(), shown.askedSizes.end(),
                              [size](const ShownWindow::Asked& a) { return SamePoint(a.at, size); });
    if (asked != shown.askedSizes.end()) {
        shown.askedSizes.erase(shown.askedSizes.begin(), asked + 1);
        return;
    }
    if (size.x == shown.rect.right - shown.rect.left && size.y == shown.rect.bottom - shown.rect.top)
        return;
    // Only a window the user may size takes it; the others keep their size as before.
    const auto style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (!(style & WS_THICKFRAME) || (style & (WS_MAXIMIZE | WS_MINIMIZE)))
        return;
    shown.askedSizes.clear();
    shown.signature = 0;
    InjectWindowSize(hwnd, size.x, size.y);
}

HWND Presenter::WindowOfId(Uint32 id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// SDL gives positions inside its window; the layer's screen is where the window says it is.
void Presenter::WarpTo(POINT p) {
    for (auto& [hwnd, shown] : shown_) {
        const RECT& r = shown.rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom && IsWindowVisible(hwnd)) {
            SDL_WarpMouseInWindow(shown.window, p.x - r.left, p.y - r.top);
            return;
        }
    }
    InjectMouseMove(p.x, p.y);
}

POINT Presenter::ToScreen(Uint32 windowId, int x, int y) const {
    HWND hwnd = WindowOfId(windowId);
    auto it = shown_.find(hwnd);
    if (it == shown_.end())
        return POINT{x, y};
    return POINT{it->second.rect.left + x, it->second.rect.top + y};
}

POINT Presenter::PointerOnScreen(Uint32 windowId, int x, int y) {
    const bool fromX = pointerFromX_ && pointerLocal_.x == x && pointerLocal_.y == y;
    pointerFromX_ = false;
    if (fromX)
        return pointerScreen_;
    // A mouse event SDL made of its own (its window's place may have changed since it last
    // heard of the pointer): the server tells where the pointer is now.
    auto it = shown_.find(WindowOfId(windowId));
    POINT at{};
    if (it != shown_.end() && XPointerPosition(it->second.window, &at))
        return at;
    return ToScreen(windowId, x, y);
}

bool Presenter::ApplyPictureCursor(const CursorPicture& picture) {
    SDL_Cursor*& cursor = pictureCursors_[picture.handle];
    if (!cursor) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height, 32, picture.width * 4,
            SDL_PIXELFORMAT_ARGB8888);
        if (!surface)
            return false;
        cursor = SDL_CreateColorCursor(surface, picture.hotX, picture.hotY);
        SDL_FreeSurface(surface);
        if (!cursor)
            return false;
    }
    SDL_SetCursor(cursor);
    return true;
}

void Presenter::ApplyCursor(UINT id) {
    SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
    switch (id) {
    case 32513:
        shape = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case 32514:
        shape = SDL_SYSTEM_CURSOR_WAIT;
        break;
    case 32515:
        shape = SDL_SYSTEM_CURSOR_CROSSHAIR;
        break;
    case 32642:
        shape = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
    case 32643:
        shape = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
    case 32644:
        shape = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
    case 32645:
        shape = SDL_SYSTEM_CURSOR_SIZENS;
        break;
    case 32646:
        shape = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case 32648:
        shape = SDL_SYSTEM_CURSOR_NO;
        break;
    case 32649:
        shape = SDL_SYSTEM_CURSOR_HAND;
        break;
    case 32650:
        shape = SDL_SYSTEM_CURSOR_WAITARROW;
        break;
    default:
        break;
    }
    SDL_Cursor*& cursor = cursors_[static_cast<UINT>(shape)];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(shape);
    if (cursor)
        SDL_SetCursor(cursor);
}

MouseButton ButtonOf(Uint8 sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_RIGHT:
        return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
        return MouseButton::Middle;
    case SDL_BUTTON_X1:
        return MouseButton::X1;
    case SDL_BUTTON_X2:
        return MouseButton::X2;
    default:
        return MouseButton::Left;
    }
}

// Decodes one UTF-8 sequence; answers the code point and advances, or 0xFFFD for a bad byte.
UINT NextCodePoint(const unsigned char*& p) {
    const unsigned char c = *p++;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0)
        return 0xFFFD;
    UINT cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80)
            return 0xFFFD;
        cp = cp << 6 | (*p++ & 0x3F);
    }
    return cp;
}

// When its window loses the keyboard focus SDL reports every key it holds as released and queues
// the window's focus loss right behind. A key held on into the next window (a requester that
// follows the one the key closed) is not released: its async state stays down until the X
// server lets it go, as the system keeps a key's state whatever window has the focus.
bool Presenter::ReleasedByFocusLoss(const SDL_Event& e, UINT vk) {
    SDL_Event queued[16];
    const int n = SDL_PeepEvents(queued, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    bool focusLost = false;
    for (int i = 0; i < n && !focusLost; ++i)
        focusLost = queued[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                    queued[i].window.windowID == e.key.windowID;
    return focusLost && serverKeys_.Holds(vk);
}

void Presenter::ReleaseKeysLetGo() {
    for (auto it = keptKeys_.begin(); it != keptKeys_.end();) {
        if (serverKeys_.Holds(*it)) {
            ++it;
            continue;
        }
        InjectKey(*it, false, KeyTypesText(*it));
        it = keptKeys_.erase(it);
    }
}

void Presenter::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_SYSWMEVENT: {
        POINT screen{}, local{};
        pointerFromX_ = XEventPointer(e.syswm.msg, &screen, &local);
        pointerScreen_ = screen;
        pointerLocal_ = local;
        break;
    }
    case SDL_MOUSEMOTION: {
        if (!WindowOfId(e.motion.windowID))
            break;
        POINT p = PointerOnScreen(e.motion.windowID, e.motion.x, e.motion.y);
        InjectMouseMove(p.x, p.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!WindowOfId(e.button.windowID))
            break;
        // The button moves the mouse first only where it has moved: a move at the same place
        // in between a press and its release would look like a drag to the control.
        POINT p = PointerOnScreen(e.button.windowID, e.button.x, e.button.y);
        InjectMouseButton(ButtonOf(e.button.button), e.type == SDL_MOUSEBUTTONDOWN, p.x, p.y);
        break;
    }
    case SDL_MOUSEWHEEL: {
        POINT p{};
        GetCursorPos(&p);
        int dy = e.wheel.y, dx = e.wheel.x;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dy = -dy;
            dx = -dx;
        }
        if (dy)
            InjectMouseWheel(dy * WHEEL_DELTA, p.x, p.y, false);
        if (dx)
            InjectMouseWheel(dx * WHEEL_DELTA, p.x, p.y, true);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const UINT vk = VirtualKeyFromScancode(e.key.keysym.scancode);
        // Media keys also give their application command after the key, as Windows makes it of
        // the key.
        const short command = AppCommandFromScancode(e.key.keysym.scancode);
        if (!vk) {
            if (command && e.type == SDL_KEYDOWN)
                InjectAppCommand(command);
            break;
        }
        if (e.type == SDL_KEYDOWN) {
            keptKeys_.erase(vk); // SDL tracks the key again
        } else if (ReleasedByFocusLoss(e, vk)) {
            keptKeys_.insert(vk);
            break;
        }
        // Printable keys get their character from SDL's text input (which knows the layout),
        // except with Ctrl or Alt held, where Windows makes control characters of them.
        const bool withModifier = (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) != 0;
        InjectKey(vk, e.type == SDL_KEYDOWN, KeyTypesText(vk) && !withModifier);
        if (command && e.type == SDL_KEYDOWN)
            InjectAppCommand(command);
        break;
    }
    case SDL_TEXTINPUT: {
        const auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
        while (*p)
            InjectChar(NextCodePoint(p));
        break;
    }
    case SDL_DROPBEGIN:
        dropPaths_.clear();
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT: {
        // SDL has decoded the file addresses of a uri-list already; a text drop may still be one.
        if (e.drop.file) {
            if (e.type == SDL_DROPFILE)
                dropPaths_.emplace_back(e.drop.file);
            else
                for (std::string& path : DecodeUriList(e.drop.file))
                    dropPaths_.push_back(std::move(path));
            SDL_free(e.drop.file);
        }
        break;
    }
    case SDL_DROPCOMPLETE: {
        // SDL tells no drop point: the pointer is still where the desktop dropped. The server is
        // asked, since no motion reached us during the drag.
        DeliverFileDrop(dropPaths_, ServerPointer(WindowOfId(e.drop.windowID)));
        dropPaths_.clear();
        break;
    }
    case SDL_WINDOWEVENT: {
        HWND hwnd = WindowOfId(e.window.windowID);
        if (!hwnd)
            break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
            // Outside our windows SDL reports no motion: tell the layer where the mouse went,
            // so hover and mouse-leave tracking end. The server is asked where the pointer is:
            // it may have gone into another of our windows (a tip shown under it), where the
            // move must land on the window below as before.
            const POINT at = ServerPointer(hwnd);
            InjectMouseMove(at.x, at.y);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            auto it = shown_.find(hwnd);
            if (it != shown_.end())
                it->second.signature = 0;
        } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
            auto it = shown_.find(hwnd);
            if (it != shown_.end())
                DisplayMoved(hwnd, it->second, POINT{e.window.data1, e.window.data2});
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            auto it = shown_.find(hwnd);
            if (it != shown_.end())
                DisplaySized(hwnd, it->second, POINT{e.window.data1, e.window.data2});
        }
        break;
    }
    default:
        break;
    }
}

std::mutex g_startLock;
PresenterMode g_mode = PresenterMode::None;
Presenter* g_presenter = nullptr;

} // namespace

PresenterMode StartPresenter() {
    std::lock_guard<std::mutex> l(g_startLock);
    if (g_mode != PresenterMode::None)
        return g_mode;
    const char* headless = std::getenv("MOVANTO_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0) {
        g_mode = PresenterMode::Headless;
        return g_mode;
    }
    // Without a desktop session SDL would try the console's framebuffer (KMS/DRM); windows
    // belong on a desktop, so that needs an explicit SDL_VIDEODRIVER.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        SetFailure("neither DISPLAY nor WAYLAND_DISPLAY is set");
        g_mode = PresenterMode::Headless;
        return g_mode;
    }
    auto* presenter = new Presenter;
    if (!presenter->Start()) {
        delete presenter;
        g_mode = PresenterMode::Headless;
        return g_mode;
    }
    g_presenter = presenter;
    g_mode = PresenterMode::Display;
    // The presenter thread must be gone before the window manager's state is torn down.
    std::atexit(StopPresenter);
    SetWindowHost(presenter);
    SetCursorWarpHook([](int x, int y) { return g_presenter && g_presenter->WarpCursor(x, y); });
    // Windows made before the start become visible now.
    EnumWindows(
        [](HWND hwnd, LPARAM) -> BOOL {
            g_presenter->WindowCreated(hwnd);
            return TRUE;
        },
        0);
    return g_mode;
}

std::string GetPresenterFailure() {
    std::lock_guard<std::mutex> l(g_failureLock);
    return g_failure;
}

void SetPresenterFailureReport(bool report) {
    g_reportFailure.store(report);
}

void StopPresenter() {
    std::lock_guard<std::mutex> l(g_startLock);
    if (!g_presenter)
        return;
    SetWindowHost(nullptr);
    SetCursorWarpHook(nullptr);
    if (g_displayLost.load()) {
        // Its thread waits in libX11's handler for the end and may hold the presenter's lock.
        g_presenter->Abandon();
    } else if (g_presenter->Stop()) {
        delete g_presenter;
    } else {
        std::fprintf(stderr, "the connection to the display is lost; the program ends\n");
        std::fflush(stderr);
    }
    g_presenter = nullptr;
    g_mode = PresenterMode::Headless;
}

PresenterMode GetPresenterMode() {
    std::lock_guard<std::mutex> l(g_startLock);
    return g_mode;
}

bool FlushPresenter(DWORD timeoutMs) {
    PaintPendingWindows();
    std::lock_guard<std::mutex> l(g_startLock);
    if (!g_presenter)
        return true;
    return g_presenter->Flush(timeoutMs);
}

} // namespace win32
