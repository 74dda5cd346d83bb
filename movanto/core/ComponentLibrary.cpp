#include "core/ComponentLibrary.h"

#include <cstdlib>

std::string GetComponentFolder() {
    if (const char* folder = getenv("MOVANTO_COMPONENT_DIR"); folder && *folder)
        return folder;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    const size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

HMODULE LoadComponentLibrary(const char* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the component folder: a module of that name elsewhere on the search path is not ours.
    return LoadLibraryA((GetComponentFolder() + "/" + name).c_str());
}
