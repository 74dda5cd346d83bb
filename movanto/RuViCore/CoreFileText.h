// Message and path checks shared by the units of the core file layer.
#pragma once

#include <windows.h>

#include <string>

namespace corefile {

// The string resource formatted with Windows format rules ("%ld" is 32-bit).
std::string FormatResourceText(UINT id, ...);
// Formats the resource text and shows it in a one-button requester.
void ShowResourceMessage(UINT id, ...);
// True (last error ERROR_FILENAME_EXCED_RANGE) for a null path or one that does not fit the
// program's MAX_PATH buffers.
bool IsUnusablePath(const char* path);

} // namespace corefile
