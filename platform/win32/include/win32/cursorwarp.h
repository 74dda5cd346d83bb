// How SetCursorPos reaches a display: the presenter installs a hook that moves the display's
// pointer to a screen point (the move then comes back as input, once) and answers true; without
// a hook, or when it answers false, SetCursorPos inputs the move itself.
#pragma once

namespace win32 {

using CursorWarpHook = bool (*)(int x, int y);
// Installs the hook (null removes it); answers the previous one.
CursorWarpHook SetCursorWarpHook(CursorWarpHook hook);

} // namespace win32
