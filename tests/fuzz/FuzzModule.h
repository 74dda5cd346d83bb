// A component module a fuzz target loads as the program loads it, and the functions it exports.
// A module or function that is missing ends the target: the build is broken, not the input.
#pragma once

#include "win32/sysinfo.h"

#include <cstdlib>

inline HMODULE LoadFuzzModule(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module)
        std::abort();
    return module;
}

template <typename Fn> Fn FuzzModuleExport(HMODULE module, const char* name) {
    Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn)
        std::abort();
    return fn;
}
