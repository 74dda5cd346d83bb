#include "core/ComponentLibrary.h"

#include "win32/shellfolders.h"

std::string GetComponentFolder() {
    return win32::ProgramComponentFolder();
}

HMODULE LoadComponentLibrary(const char* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the component folder: a module of that name elsewhere on the search path is not ours.
    return LoadLibraryA((GetComponentFolder() + "/" + name).c_str());
}
