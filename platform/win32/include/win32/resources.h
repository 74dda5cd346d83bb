// String resources of the program (the table compiled in from resources/strings/*.tsv).
#pragma once

#include "win32/types.h"

namespace win32 {

// The program's instance handle: the dynamic loader's handle of the main program, the same
// handle GetModuleHandleA(nullptr) answers.
HINSTANCE ProgramInstance();

} // namespace win32

// Copies at most size - 1 bytes of the string and terminates it; returns the length copied.
// A missing id gives 0 with ERROR_RESOURCE_NAME_NOT_FOUND. With size 0 the buffer receives a
// read-only pointer to the whole string (as LoadStringW does) and the result is its length.
// The module must be null or the program instance.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

#define LoadString LoadStringA
