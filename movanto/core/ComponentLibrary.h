// Loading the outside modules the program ships in its component folder.
#pragma once

#include <windows.h>

#include <string>

// The folder the program's modules are looked for in: the environment's MOVANTO_COMPONENT_DIR
// when set (tests), else lib/movanto of the program's prefix (win32::ProgramComponentFolder).
std::string GetComponentFolder();
// LoadLibraryA of the module of that name in the component folder. Null (and the last error
// set) when it is missing or not a module.
HMODULE LoadComponentLibrary(const char* name);
