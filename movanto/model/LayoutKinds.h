// The kind values of the main screen's layout windows (explorer, monitor and arranger windows),
// kept as a property of each layout window so that the model can tell where the focus is without
// the screen layout's classes: the layout sets the kind when it makes a window.
#pragma once

#include <windows.h>

#include <cstdint>

// Kind values of the layout windows.
#define LAYOUT_KIND_1 0x1u
#define LAYOUT_KIND_2 0x2u
#define LAYOUT_KIND_EXPLORER 0x4u
#define LAYOUT_KIND_8 0x8u

// False for a null window or kind 0 (which removes the property).
bool SetLayoutWindowKind(HWND window, uint32_t kind);
// 0 when the window is no layout window.
uint32_t GetLayoutWindowKind(HWND window);
// From the window up its parents, the first layout window and its kind; null (kind 0) when none.
HWND FindLayoutWindow(HWND window, uint32_t* kind);
