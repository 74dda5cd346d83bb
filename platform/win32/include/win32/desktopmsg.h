// Messages between the programs of one desktop (one X display): registered window messages
// posted to every top-level window reach the other processes' windows too, a window of another
// process can be sent or posted registered messages, and global atoms are one table for all of
// them. A window is named to other processes by its desktop handle, which carries the process
// id in its upper 32 bits. Without a desktop (no display, or a headless run) all of it stays
// within the process.
#pragma once

#include <windows.h>

namespace win32 {

// The handle other processes of the desktop can use for a window of this process; the handle
// itself without a desktop. Starts this process's receiving end on first use.
HWND DesktopWindowHandle(HWND local);
// The window of this process a desktop handle names; other handles as they are.
HWND LocalWindowHandle(HWND handle);
// Whether the handle names a window of another process of the desktop.
bool IsOtherProcessWindow(HWND handle);
// Asks the process of the window to bring it to the front with the keyboard focus (a window of
// this process: SetForegroundWindow and SetFocus here). FALSE when it could not be asked.
BOOL FocusDesktopWindow(HWND handle);

} // namespace win32
