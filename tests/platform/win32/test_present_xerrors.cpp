// The presenter's guard against the X server's BadWindow answer to an event sent to a window that
// is already gone, on an X server of its own: that answer is dropped, where libX11's default
// handler would end the program, and every other error still reaches the handler set before; and
// again after SDL's video has quit and started again.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <SDL.h>

// After the test framework: libX11's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace win32 {
void GuardClosedWindowErrors();
}

namespace {

int g_errorsSeen = 0;
unsigned char g_lastRequest = 0;

int RecordError(Display*, XErrorEvent* error) {
    ++g_errorsSeen;
    g_lastRequest = error->request_code;
    return 0;
}

// libX11 as SDL's driver loads it, without linking it.
struct X11 {
    void* library = SDL_LoadObject("libX11.so.6");
    template <typename F> F Get(const char* name) {
        return library ? reinterpret_cast<F>(SDL_LoadFunction(library, name)) : nullptr;
    }
    decltype(&XOpenDisplay) open = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
    decltype(&XCloseDisplay) close = Get<decltype(&XCloseDisplay)>("XCloseDisplay");
    decltype(&XSetErrorHandler) setHandler = Get<decltype(&XSetErrorHandler)>("XSetErrorHandler");
    decltype(&XCreateSimpleWindow) create = Get<decltype(&XCreateSimpleWindow)>("XCreateSimpleWindow");
    decltype(&XDestroyWindow) destroy = Get<decltype(&XDestroyWindow)>("XDestroyWindow");
    decltype(&XMapWindow) map = Get<decltype(&XMapWindow)>("XMapWindow");
    decltype(&XSendEvent) send = Get<decltype(&XSendEvent)>("XSendEvent");
    decltype(&XSync) sync = Get<decltype(&XSync)>("XSync");
    decltype(&XDefaultRootWindow) root = Get<decltype(&XDefaultRootWindow)>("XDefaultRootWindow");
    bool Ready() const { return open && close && setHandler && create && destroy && map && send && sync && root; }
};

} // namespace

TEST(PresenterXErrors, AnEventToAClosedWindowIsDroppedAndOtherErrorsGoOn) {
    if (!testsupport::HaveTool("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::ScopedTempDir dir;
    testsupport::ScopedXvfb xvfb(dir, "320x240x24");
    ASSERT_FALSE(xvfb.Display().empty()) << xvfb.Log();
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    X11 x;
    ASSERT_TRUE(x.Ready());
    x.setHandler(&RecordError); // the handler the guard finds and passes other errors to
    win32::GuardClosedWindowErrors();

    Display* display = x.open(nullptr);
    ASSERT_NE(display, nullptr);
    const Window gone = x.create(display, x.root(display), 0, 0, 10, 10, 0, 0, 0);
    x.destroy(display, gone);
    x.sync(display, False);

    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    x.send(display, gone, False, NoEventMask, &event);
    x.sync(display, False);
    EXPECT_EQ(g_errorsSeen, 0) << "the event to the closed window reached the handler before";

    x.map(display, gone);
    x.sync(display, False);
    EXPECT_EQ(g_errorsSeen, 1);
    EXPECT_EQ(g_lastRequest, X_MapWindow);

    // SDL puts libX11's default handler back as its video quits; the next start guards again.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    win32::GuardClosedWindowErrors();
    x.send(display, gone, False, NoEventMask, &event);
    x.sync(display, False);
    EXPECT_EQ(g_errorsSeen, 1);

    x.close(display);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
