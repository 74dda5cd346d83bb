// Input injection: the one path by which mouse and keyboard input enters the window manager.
// Headless tests call it directly; the presenter calls it with what SDL reports. Input is
// queued like hardware input: keys go to the focus window (the active window without one),
// mouse input to the capture or the window under the cursor, settled when the message is taken
// from the queue (so scripted input that follows a click reaches a capture the click took), and
// is turned into WM_ messages there, with the key state, double clicks, mouse tracking and
// activation handled as the system would.
#pragma once

#include "win32/types.h"

namespace win32 {

enum class MouseButton { Left, Right, Middle, X1, X2 };

// Positions are in screen coordinates.
void InjectMouseMove(int x, int y);
void InjectMouseButton(MouseButton button, bool down, int x, int y);
// delta in WHEEL_DELTA units (120 per notch), positive away from the user.
void InjectMouseWheel(int delta, int x, int y, bool horizontal = false);

// A key going down or up (VK_ code). TranslateMessage makes WM_CHAR from it for the keys that
// type a character, unless noChar is set (the caller then sends the text itself with
// InjectChar, as the presenter does with SDL's text input).
void InjectKey(UINT vk, bool down, bool noChar = false);
// Typed text (one code point) as WM_CHAR to the focus window, with no key events. Narrow
// windows get the character's UTF-8 bytes, one WM_CHAR each, lead byte first.
void InjectChar(UINT codePoint);
// Each character of `utf8` as key down, WM_CHAR, key up (shift where the character needs it)
// for ASCII, as InjectChar for the rest.
void InjectText(const char* utf8);
// A media key's application command (APPCOMMAND_...) as WM_APPCOMMAND to the window that gets
// the keys (the presenter sends it beside the key's own messages).
void InjectAppCommand(short command);

// The display's window manager put a top-level window at a new place (screen coordinates): the
// window takes it as by SetWindowPos without a size, z-order or activation change, on its own
// thread, the caller not waiting for that.
void InjectWindowPlace(HWND hwnd, int left, int top);
// The window manager gave it a new size: taken as the user's sizing is (the window's tracking
// limits hold it), on its own thread; the display's window then follows the window's size.
void InjectWindowSize(HWND hwnd, int width, int height);

// Convenience for tests: a click (down and up) at a point of a window's client area.
void InjectClick(HWND hwnd, int clientX, int clientY, MouseButton button = MouseButton::Left);

// Delivers what has been injected so far: runs the calling thread's message loop until its
// queue is empty (sent, posted, input and paint messages; timers are not waited for).
void PumpPendingMessages();

// Forgets the pressed keys and buttons, the capture, focus, double-click and hover state
// (between tests).
void ResetInputState();

} // namespace win32
