// The registered services of the model's file operations and the configured folders' fallback.
#include "model/ModelFileServices.h"

#include "audio/samples/SaveSampleBase.h"
#include "core/TextHelpers.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex g_lock;
TModelFileServices g_services{};

char* FolderOfKind(int32_t kind) {
    switch (kind) {
    case CFG_DIR_PROJECTS:
        return SaveSampleBase.ssb_PlayListDirectory;
    case CFG_DIR_HARDDISK:
        return SaveSampleBase.ssb_HDDirectory;
    case CFG_DIR_EXPORT:
        return SaveSampleBase.ssb_ExportDirectory;
    default:
        return nullptr;
    }
}

} // namespace

void SetModelFileServices(const TModelFileServices* services) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_services = services ? *services : TModelFileServices{};
}

const TModelFileServices& ModelFileServices() {
    return g_services;
}

HRESULT GetModelConfiguredDirectory(int32_t kind, ProjektInfo* project, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return E_INVALIDARG;
    if (g_services.getConfiguredDirectory)
        return g_services.getConfiguredDirectory(kind, project, buffer, size);
    const char* folder = FolderOfKind(kind);
    if (!folder || static_cast<int32_t>(std::strlen(folder)) >= size)
        return E_INVALIDARG;
    std::strcpy(buffer, folder);
    return S_OK;
}

HRESULT SetModelConfiguredDirectory(int32_t kind, ProjektInfo* project, const char* path) {
    if (!path)
        return E_INVALIDARG;
    if (g_services.setConfiguredDirectory)
        return g_services.setConfiguredDirectory(kind, project, path);
    char* folder = FolderOfKind(kind);
    if (!folder || std::strlen(path) + 1 >= SSB_FOLDER_SIZE)
        return E_INVALIDARG;
    std::strcpy(folder, path);
    // Folders are kept with their separator.
    AppendBackslash(folder);
    return S_OK;
}
