// How the desktop draws the program's windows.
#pragma once

#include <windows.h>

// Lets the desktop window manager draw the window's non-client area ("DwmSetWindowAttribute" of
// "dwmapi.dll", bound at run time). E_INVALIDARG without a window, E_FAIL without the library.
HRESULT EnableNonClientRendering(HWND window);
