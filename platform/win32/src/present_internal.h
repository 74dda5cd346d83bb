// Private parts of the presenter shared by its files.
#pragma once

#include "win32/errors.h"
#include "win32/present.h"
#include "win32/user.h"
#include "win32/winmsg.h"

#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace win32 {

// Switches the desktop's screen saver on or off as SPI_SETSCREENSAVEACTIVE and the execution
// state ask; the presenter's thread calls it once a round.
void ApplyScreenSaverWish();

// ComposeWindow without painting first: usable from the presenter's own thread.
SurfacePtr ComposeWindowTree(HWND hwnd);

// The virtual key of an SDL scancode (0 for keys without one) and whether the key types a
// character that SDL reports as text input of its own.
UINT VirtualKeyFromScancode(int scancode);
// The application command a media key's scancode stands for (APPCOMMAND_...), or 0.
short AppCommandFromScancode(int scancode);
bool KeyTypesText(UINT vk);

// On the X11 driver: a window of ours that was just closed may still be named by an event SDL sends
// from another thread (its wake-up of the presenter's wait). The X server answers BadWindow, and
// libX11's default handler would end the process for it. Such errors are logged and dropped; every
// other error goes to the handler that was there before. Called each time SDL's video has started.
void GuardClosedWindowErrors();

// On the X11 driver: libX11 tells a connection whose server went away to its I/O error handler,
// which must not return, on the thread that was using it. When that is the calling thread (the
// presenter's), `onLost` is called; other threads keep the handler that was there before.
void GuardLostDisplay(void (*onLost)());

// Suspends or resumes the X server's screen saver (MIT-SCREEN-SAVER's suspension, through
// libXss) on a connection of the presenter's own, so that a resume always undoes the suspension
// (SDL's own resume is skipped when its D-Bus inhibition was not taken). False on another video
// driver or without libXss; for the presenter thread alone.
bool SuspendXScreenSaver(bool suspend);

// The file descriptor of the X connection that shows an SDL window; -1 on another video driver.
int XConnectionOfWindow(SDL_Window* window);
// The X window that shows an SDL window; 0 on another video driver.
unsigned long XWindowOf(SDL_Window* window);
// Where the X server has the pointer, in screen coordinates, asked of the server through the
// window's connection; false on another video driver. (SDL's own global state is only as new as
// the last raw motion it was told of, which pointers moved by XTest never send.)
bool XPointerPosition(SDL_Window* window, POINT* at);
// The pointer's place on the screen that an X event of the pointer (a motion, press, release or
// crossing) carries, and its place in the event's window; false for other events and drivers.
bool XEventPointer(const SDL_SysWMmsg* msg, POINT* screen, POINT* window);
// Gives an SDL window on the X11 driver the outline of the rectangles (window coordinates), or
// its whole rectangle again for null; false on another driver or without the SHAPE extension.
bool ShapeXWindow(SDL_Window* window, const std::vector<RECT>* rects);
// The window's region (SetWindowRgn) as rectangles moved by `offset` (the window's corner on the
// screen for screen rectangles, 0 for window coordinates); false when it has none.
bool WindowRegionRects(HWND hwnd, POINT offset, std::vector<RECT>& out);
// Whether a window stands on the screen: it and its parents shown (by ShowWindow or SetWindowPos
// and not hidden since) or of the visible style. A window whose visible style is taken away for a
// moment, without being hidden, stays on the screen, as on the system.
bool IsShownOnScreen(HWND hwnd);

// Asks the X server whether it holds a key down, for the presenter thread alone; answers false
// where that cannot be known (another video driver, no libX11, a key without a keysym here).
class ServerKeyboard {
public:
    ServerKeyboard() = default;
    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;
    ~ServerKeyboard();

    bool Holds(UINT vk);
    void Close();

private:
    bool Open();

    using OpenDisplayFn = void* (*)(const char*);
    using CloseDisplayFn = int (*)(void*);
    using QueryKeymapFn = int (*)(void*, char*);
    using KeysymToKeycodeFn = unsigned char (*)(void*, unsigned long);
    void* display_ = nullptr;
    bool tried_ = false;
    OpenDisplayFn openDisplay_ = nullptr;
    CloseDisplayFn closeDisplay_ = nullptr;
    QueryKeymapFn queryKeymap_ = nullptr;
    KeysymToKeycodeFn keysymToKeycode_ = nullptr;
};

} // namespace win32
