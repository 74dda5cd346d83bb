#include "television/RecorderResourceModule.h"

#include "core/ComponentLibrary.h"
#include "core/Logger.h"

#include <afxwin.h>

#include <string>

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
// A full path's folder is searched first for the module's own dependencies.
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#endif

namespace {

HMODULE g_module = nullptr; // GUI thread only
constexpr char kModuleName[] = "WoxMRCRes.dll";

} // namespace

HMODULE LoadResourceModule(const char* path) {
    FreeResourceModule();
    if (!path || !*path)
        return nullptr;
    g_module = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!g_module)
        GlobalLogPrintf(2, "recorder: resource module %s not loaded", path);
    return g_module;
}

void FreeResourceModule() {
    if (g_module && ::FreeLibrary(g_module))
        g_module = nullptr;
}

BOOL UseResourceModule(BOOL on) {
    if (on) {
        if (!g_module) {
            // By its full path in the program's module folder, never through a search.
            const std::string path = GetComponentFolder() + "/" + kModuleName;
            if (!LoadResourceModule(path.c_str()))
                return FALSE;
        }
        if (AfxGetResourceHandle() == reinterpret_cast<HINSTANCE>(g_module))
            return FALSE;
        AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(g_module));
        return TRUE;
    }
    if (AfxGetResourceHandle() == AfxGetInstanceHandle())
        return FALSE;
    AfxSetResourceHandle(AfxGetInstanceHandle());
    return TRUE;
}
