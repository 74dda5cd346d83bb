// The recorder's resource module "WoxMRCRes.dll" (its explorer view's pictures): loaded from the
// program's folder by its full path, made the program's current resource module while the
// explorer builds its image lists, and freed when the recorder closes. GUI thread only.
#pragma once

#include <windows.h>

// Frees the module held so far and loads path; the handle, null on failure.
HMODULE LoadResourceModule(const char* path);
// Frees the held module; the handle is forgotten only when the freeing succeeded.
void FreeResourceModule();
// On: loads the program folder's "WoxMRCRes.dll" when none is held (FALSE when that fails) and
// makes it the current resource module; off: the program's own again. TRUE when the current
// resource module changed.
BOOL UseResourceModule(BOOL on);
