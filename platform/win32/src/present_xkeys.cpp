// The keyboard as the X server holds it. SDL lets go of every held key when its window loses the
// keyboard focus and, tracking nothing then, also drops the key's real release when it comes
// before the key's next repeat; the presenter asks the server itself for the keys it must keep
// down across a change of focus. libX11 is the library SDL's own X11 driver loads; it is loaded
// here the same way, and a second connection of our own is used by the presenter thread alone.
#include "present_internal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace win32 {

namespace {

// The X keysym of a virtual key (0 for keys not known here, whose releases are then taken as
// SDL reports them).
unsigned long KeysymOfVirtualKey(UINT vk) {
    if (vk >= 'A' && vk <= 'Z')
        return 'a' + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return vk;
    if (vk >= VK_F1 && vk <= VK_F12)
        return 0xFFBE + (vk - VK_F1); // XK_F1
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return 0xFFB0 + (vk - VK_NUMPAD0); // XK_KP_0
    switch (vk) {
    case VK_ESCAPE:
        return 0xFF1B;
    case VK_RETURN:
        return 0xFF0D;
    case VK_TAB:
        return 0xFF09;
    case VK_BACK:
        return 0xFF08;
    case VK_SPACE:
        return 0x20;
    case VK_INSERT:
        return 0xFF63;
    case VK_DELETE:
        return 0xFFFF;
    case VK_HOME:
        return 0xFF50;
    case VK_LEFT:
        return 0xFF51;
    case VK_UP:
        return 0xFF52;
    case VK_RIGHT:
        return 0xFF53;
    case VK_DOWN:
        return 0xFF54;
    case VK_PRIOR:
        return 0xFF55;
    case VK_NEXT:
        return 0xFF56;
    case VK_END:
        return 0xFF57;
    case VK_LSHIFT:
        return 0xFFE1;
    case VK_RSHIFT:
        return 0xFFE2;
    case VK_LCONTROL:
        return 0xFFE3;
    case VK_RCONTROL:
        return 0xFFE4;
    case VK_LMENU:
        return 0xFFE9;
    case VK_RMENU:
        return 0xFFEA;
    default:
        return 0;
    }
}

// libX11's error record (Xlib.h's XErrorEvent).
struct XErrorRecord {
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
using XErrorHandlerFn = int (*)(void*, XErrorRecord*);
using SetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);

constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kSendEventRequest = 25; // X_SendEvent

XErrorHandlerFn g_previousXErrorHandler = nullptr;

using XIOErrorHandlerFn = int (*)(void*);
using SetIOErrorHandlerFn = XIOErrorHandlerFn (*)(XIOErrorHandlerFn);
std::atomic<XIOErrorHandlerFn> g_previousXIOErrorHandler{nullptr};
std::atomic<void (*)()> g_onDisplayLost{nullptr};
std::atomic<std::thread::id> g_displayThread{};

// A function of libX11, loaded as SDL's driver loads it and kept loaded for good: libX11 calls
// the error handler, and SDL's driver keeps the library too.
void* X11Library() {
    static void* const library = SDL_LoadObject("libX11.so.6");
    return library;
}

template <typename F> F X11Function(const char* name) {
    return X11Library() ? reinterpret_cast<F>(SDL_LoadFunction(X11Library(), name)) : nullptr;
}

int DropClosedWindowErrors(void* display, XErrorRecord* error) {
    if (error && error->errorCode == kBadWindow && error->requestCode == kSendEventRequest) {
        SDL_Log("X: an event to window 0x%lx, already closed, was dropped", error->resourceId);
        return 0;
    }
    return g_previousXErrorHandler ? g_previousXErrorHandler(display, error) : 0;
}

int EndOnLostDisplay(void* display) {
    void (*const onLost)() = g_onDisplayLost.load();
    if (onLost && std::this_thread::get_id() == g_displayThread.load())
        onLost();
    const XIOErrorHandlerFn previous = g_previousXIOErrorHandler.load();
    return previous ? previous(display) : 0;
}

} // namespace

bool SuspendXScreenSaver(bool suspend) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return false;
    using OpenFn = Display* (*)(const char*);
    using FlushFn = int (*)(Display*);
    using SuspendFn = void (*)(Display*, int);
    static void* const xss = SDL_LoadObject("libXss.so.1");
    static const auto suspendFn =
        xss ? reinterpret_cast<SuspendFn>(SDL_LoadFunction(xss, "XScreenSaverSuspend")) : nullptr;
    static const auto flush = X11Function<FlushFn>("XFlush");
    static const auto reset = X11Function<FlushFn>("XResetScreenSaver");
    static const auto open = X11Function<OpenFn>("XOpenDisplay");
    // Kept open for the program's life: the server ends a client's suspension with its connection.
    static Display* const display = suspendFn && flush && reset && open ? open(nullptr) : nullptr;
    if (!display)
        return false;
    suspendFn(display, suspend ? 1 : 0);
    // Held awake, a saver that is on already goes off.
    if (suspend)
        reset(display);
    flush(display);
    return true;
}

int XConnectionOfWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    using ConnectionNumberFn = int (*)(Display*);
    static const auto connectionNumber = X11Function<ConnectionNumberFn>("XConnectionNumber");
    return connectionNumber ? connectionNumber(info.info.x11.display) : -1;
}

unsigned long XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

bool XPointerPosition(SDL_Window* window, POINT* at) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !at || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    using QueryPointerFn = int (*)(Display*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*,
                                   int*, unsigned int*);
    static const auto queryPointer = X11Function<QueryPointerFn>("XQueryPointer");
    if (!queryPointer)
        return false;
    unsigned long root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!queryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &windowX,
                      &windowY, &mask))
        return false; // on another screen
    *at = POINT{rootX, rootY};
    return true;
}

bool XEventPointer(const SDL_SysWMmsg* msg, POINT* screen, POINT* window) {
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& e = msg->msg.x11.event;
    switch (e.type) {
    case MotionNotify:
        *screen = POINT{e.xmotion.x_root, e.xmotion.y_root};
        *window = POINT{e.xmotion.x, e.xmotion.y};
        return true;
    case ButtonPress:
    case ButtonRelease:
        *screen = POINT{e.xbutton.x_root, e.xbutton.y_root};
        *window = POINT{e.xbutton.x, e.xbutton.y};
        return true;
    case EnterNotify:
    case LeaveNotify:
        *screen = POINT{e.xcrossing.x_root, e.xcrossing.y_root};
        *window = POINT{e.xcrossing.x, e.xcrossing.y};
        return true;
    default:
        return false;
    }
}

bool ShapeXWindow(SDL_Window* window, const std::vector<RECT>* rects) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    // The SHAPE extension's calls, from libXext, loaded once and kept.
    struct XRect {
        short x, y;
        unsigned short width, height;
    };
    using CombineRectanglesFn = void (*)(Display*, unsigned long, int, int, int, XRect*, int, int, int);
    using CombineMaskFn = void (*)(Display*, unsigned long, int, int, int, unsigned long, int);
    using FlushFn = int (*)(Display*);
    static void* const xext = SDL_LoadObject("libXext.so.6");
    static const auto combineRectangles =
        xext ? reinterpret_cast<CombineRectanglesFn>(SDL_LoadFunction(xext, "XShapeCombineRectangles")) : nullptr;
    static const auto combineMask =
        xext ? reinterpret_cast<CombineMaskFn>(SDL_LoadFunction(xext, "XShapeCombineMask")) : nullptr;
    static const auto flush = X11Function<FlushFn>("XFlush");
    if (!combineRectangles || !combineMask || !flush)
        return false;
    constexpr int kShapeBounding = 0, kShapeSet = 0, kUnsorted = 0;
    constexpr unsigned long kNone = 0; // no mask: the whole rectangle again
    Display* display = info.info.x11.display;
    const unsigned long xwindow = info.info.x11.window;
    if (!rects) {
        combineMask(display, xwindow, kShapeBounding, 0, 0, kNone, kShapeSet);
    } else {
        std::vector<XRect> xr;
        for (const RECT& r : *rects)
            xr.push_back(XRect{static_cast<short>(r.left), static_cast<short>(r.top),
                               static_cast<unsigned short>(r.right - r.left),
                               static_cast<unsigned short>(r.bottom - r.top)});
        combineRectangles(display, xwindow, kShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), kShapeSet,
                          kUnsorted);
    }
    flush(display);
    return true;
}

// Installed at every start of SDL's video: SDL puts its own handler in place as it starts and
// libX11's default back as it quits.
void GuardClosedWindowErrors() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    static const auto setHandler = X11Function<SetErrorHandlerFn>("XSetErrorHandler");
    if (!setHandler)
        return;
    const XErrorHandlerFn previous = setHandler(&DropClosedWindowErrors);
    if (previous != &DropClosedWindowErrors)
        g_previousXErrorHandler = previous;
}

void GuardLostDisplay(void (*onLost)()) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    static const auto setHandler = X11Function<SetIOErrorHandlerFn>("XSetIOErrorHandler");
    if (!setHandler)
        return;
    g_displayThread.store(std::this_thread::get_id());
    g_onDisplayLost.store(onLost);
    const XIOErrorHandlerFn previous = setHandler(&EndOnLostDisplay);
    if (previous != &EndOnLostDisplay)
        g_previousXIOErrorHandler.store(previous);
}

ServerKeyboard::~ServerKeyboard() {
    Close();
}

bool ServerKeyboard::Open() {
    if (display_)
        return true;
    if (tried_)
        return false;
    tried_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return false;
    openDisplay_ = X11Function<OpenDisplayFn>("XOpenDisplay");
    closeDisplay_ = X11Function<CloseDisplayFn>("XCloseDisplay");
    queryKeymap_ = X11Function<QueryKeymapFn>("XQueryKeymap");
    keysymToKeycode_ = X11Function<KeysymToKeycodeFn>("XKeysymToKeycode");
    if (openDisplay_ && closeDisplay_ && queryKeymap_ && keysymToKeycode_)
        display_ = openDisplay_(nullptr);
    return display_ != nullptr;
}

void ServerKeyboard::Close() {
    if (display_)
        closeDisplay_(display_);
    display_ = nullptr;
}

bool ServerKeyboard::Holds(UINT vk) {
    const unsigned long keysym = KeysymOfVirtualKey(vk);
    if (!keysym || !Open())
        return false;
    const unsigned keycode = keysymToKeycode_(display_, keysym);
    if (keycode == 0 || keycode > 255)
        return false;
    char keys[32] = {};
    queryKeymap_(display_, keys);
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}

} // namespace win32
