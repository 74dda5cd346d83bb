// Shell_NotifyIconA over the freedesktop system-tray protocol: each icon is a small X window of its
// own connection, docked by the tray's selection owner, watched by a thread that posts the owner's
// callback message for a left click.
#include <shellapi.h>
#include <windows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr long kSystemTrayRequestDock = 0;
// The window is created at this size and hints it as its minimum. Paint insets its discs from it,
// giving an outer disc 22 - 6 = 16 wide and an inner one 22 - 16 = 6 wide, both centred on
// (11,11).
constexpr int kIconSize = 22;

// Owns an X connection, a window, a pipe and a thread but has no destructor of its own, so Close
// must take it apart: destroying a std::thread that is still joinable terminates the process.
struct TrayIcon {
    HWND owner = nullptr;
    UINT id = 0;
    UINT message = 0;
    bool notify = false;
    Display* display = nullptr;
    Window window = 0;
    // Pipe that ends the watcher: Watch polls [0], Close writes to [1]; -1 marks an end that was
    // never opened.
    int wake[2] = {-1, -1};
    std::thread watcher;
};

std::mutex g_iconLock;                          // guards g_icons
std::vector<std::unique_ptr<TrayIcon>> g_icons; // guarded by g_iconLock

void Paint(TrayIcon& icon) {
    GC gc = XCreateGC(icon.display, icon.window, 0, nullptr);
    XSetForeground(icon.display, gc, 0xFF8633); // the screen frame's colour
    XFillArc(icon.display, icon.window, gc, 3, 3, kIconSize - 6, kIconSize - 6, 0, 360 * 64);
    XSetForeground(icon.display, gc, 0xFFFFFF);
    XFillArc(icon.display, icon.window, gc, 8, 8, kIconSize - 16, kIconSize - 16, 0, 360 * 64);
    XFreeGC(icon.display, gc);
    XFlush(icon.display);
}

// Runs on the icon's own thread with a plain pointer, so the icon must outlive it; Close joins the
// thread before freeing anything.
void Watch(TrayIcon* icon) {
    const int fd = ConnectionNumber(icon->display);
    for (;;) {
        // Xlib may already hold events it read from the socket, for example during Dock's XSync,
        // and poll would not report those; so its queue is drained before sleeping.
        while (XPending(icon->display)) {
            XEvent e;
            XNextEvent(icon->display, &e);
            if (e.type == Expose && e.xexpose.count == 0)
                Paint(*icon);
            else if (e.type == ButtonRelease && e.xbutton.button == Button1 && icon->notify)
                PostMessageA(icon->owner, icon->message, WPARAM(icon->id), LPARAM(WM_LBUTTONUP));
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {icon->wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
    }
}

// Takes apart a half-built icon too, as Dock may pass one without window, pipe or thread. The join
// comes first because the watcher uses both the connection and the pipe.
void Close(std::unique_ptr<TrayIcon> icon) {
    if (icon->watcher.joinable()) {
        const char c = 1;
        (void)!write(icon->wake[1], &c, 1);
        icon->watcher.join();
    }
    for (int fd : icon->wake)
        if (fd >= 0)
            close(fd);
    if (icon->display) {
        if (icon->window)
            XDestroyWindow(icon->display, icon->window);
        XCloseDisplay(icon->display);
    }
}

// The icon docked into the tray of the display's default screen; null without a display or tray.
std::unique_ptr<TrayIcon> Dock(const NOTIFYICONDATAA& data) {
    auto icon = std::make_unique<TrayIcon>();
    icon->owner = data.hWnd;
    icon->id = data.uID;
    icon->message = data.uCallbackMessage;
    icon->notify = (data.uFlags & NIF_MESSAGE) != 0;
    icon->display = XOpenDisplay(nullptr);
    if (!icon->display)
        return nullptr;
    Display* d = icon->display;
    char name[64];
    // Screen 0 gives _NET_SYSTEM_TRAY_S0, the selection a running tray owns.
    std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(d));
    const Window tray = XGetSelectionOwner(d, XInternAtom(d, name, False));
    if (tray == None) {
        Close(std::move(icon));
        return nullptr;
    }
    const Window root = RootWindow(d, DefaultScreen(d));
    icon->window = XCreateSimpleWindow(d, root, 0, 0, kIconSize, kIconSize, 0, 0, 0x202020);
    // Selected before the dock request, so the first Expose cannot slip by.
    XSelectInput(d, icon->window, ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    if (data.uFlags & NIF_TIP) {
        // The extra zero byte ends the text even when szTip is filled to its last character.
        char tip[sizeof data.szTip + 1] = {};
        std::memcpy(tip, data.szTip, sizeof data.szTip);
        XStoreName(d, icon->window, tip);
    }
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = kIconSize;
    hints.min_height = hints.base_height = kIconSize;
    XSetWMNormalHints(d, icon->window, &hints);
    // XEMBED: version 0, mapped.
    const long info[2] = {0, 1};
    const Atom embedInfo = XInternAtom(d, "_XEMBED_INFO", False);
    // Format 32 means an array of C longs to Xlib, even where long has 64 bits; hence the type of
    // info and the count 2.
    XChangeProperty(d, icon->window, embedInfo, embedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = tray;
    e.xclient.message_type = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = kSystemTrayRequestDock;
    e.xclient.data.l[2] = long(icon->window);
    XSendEvent(d, tray, False, NoEventMask, &e);
    XSync(d, False);
    if (pipe(icon->wake) != 0) {
        Close(std::move(icon));
        return nullptr;
    }
    // Started last, when the connection, window and pipe are ready. The raw pointer stays good
    // while the unique_ptr is moved into g_icons, since the object itself does not move.
    icon->watcher = std::thread(Watch, icon.get());
    return icon;
}

} // namespace

// The pair of hWnd and uID names an icon: adding a known pair or deleting an unknown one returns
// FALSE and changes nothing.
BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    if (!data || data->cbSize < sizeof(NOTIFYICONDATAA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Declared outside the locked block so that Close, which waits for the watcher, runs after the
    // lock is released.
    std::unique_ptr<TrayIcon> gone;
    {
        std::lock_guard<std::mutex> guard(g_iconLock);
        auto it = std::find_if(g_icons.begin(), g_icons.end(), [&](const std::unique_ptr<TrayIcon>& i) {
            return i->owner == data->hWnd && i->id == data->uID;
        });
        switch (message) {
        case NIM_ADD: {
            if (it != g_icons.end())
                return FALSE;
            std::unique_ptr<TrayIcon> icon = Dock(*data);
            if (!icon)
                return FALSE;
            g_icons.push_back(std::move(icon));
            return TRUE;
        }
        case NIM_MODIFY:
            if (it == g_icons.end())
                return FALSE;
            if (data->uFlags & NIF_MESSAGE)
                (*it)->message = data->uCallbackMessage;
            return TRUE;
        case NIM_DELETE:
            if (it == g_icons.end())
                return FALSE;
            gone = std::move(*it);
            g_icons.erase(it);
            break;
        default:
            return FALSE;
        }
    }
    Close(std::move(gone));
    return TRUE;
}

namespace win32 {

unsigned long NotifyIconXWindow(HWND hwnd, UINT id) {
    std::lock_guard<std::mutex> guard(g_iconLock);
    for (const auto& i : g_icons)
        if (i->owner == hwnd && i->id == id)
            return i->window;
    return 0;
}

} // namespace win32
