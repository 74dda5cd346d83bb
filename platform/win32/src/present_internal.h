// Private parts of the presenter shared by its files.
#pragma once

#include "win32/errors.h"
#include "win32/present.h"
#include "win32/user.h"
#include "win32/winmsg.h"

namespace win32 {

// ComposeWindow without painting first: usable from the presenter's own thread.
SurfacePtr ComposeWindowTree(HWND hwnd);

// The virtual key of an SDL scancode (0 for keys without one) and whether the key types a
// character that SDL reports as text input of its own.
UINT VirtualKeyFromScancode(int scancode);
// The application command a media key's scancode stands for (APPCOMMAND_...), or 0.
short AppCommandFromScancode(int scancode);
bool KeyTypesText(UINT vk);

} // namespace win32
