// Menus from compiled menu resources, and the answers of WM_MENUCHAR. Not part of <windows.h>:
// the menu code that reads resource bytes or answers typed mnemonics includes it.
#pragma once

#include "win32/types.h"

#include <cstddef>

// A menu bar from a compiled menu resource (the standard template: a version 0 header, then
// items of flags, an id for non-popups and a UTF-16 text, MF_END closing each level); null with
// ERROR_INVALID_DATA when the bytes do not hold one.
HMENU LoadMenuIndirectA(const void* menuTemplate);
// The same, bounded by the size of the bytes.
HMENU LoadMenuIndirectBounded(const void* menuTemplate, size_t size);

// The high word of a WM_MENUCHAR answer.
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
