// The folder a link to a folder stands for.
#pragma once

#include "win32/types.h"

// For a path that is a symbolic link to a folder: its resolved target (realpath), written with
// its terminator. Answers the target's length; its length + 1 when the buffer is smaller than
// that (nothing written); 0 for anything else (no link, a link to a file, a dangling link or a
// loop, no path).
DWORD GetJunctionTarget(LPCSTR path, LPSTR buffer, DWORD size);
