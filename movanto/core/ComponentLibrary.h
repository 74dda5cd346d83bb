// Loading the outside modules that lie next to the program.
#pragma once

#include <windows.h>

#include <string>

// The folder the program's modules are looked for in: the environment's MOVANTO_COMPONENT_DIR
// when set (tests and installations with a separate module folder), else the program's own.
std::string GetComponentFolder();
// LoadLibraryA of the module of that name in the component folder. Null (and the last error
// set) when it is missing or not a module.
HMODULE LoadComponentLibrary(const char* name);
