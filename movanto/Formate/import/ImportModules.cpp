#include "Formate/import/ImportModules.h"

#include "core/ComponentLibrary.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#endif

namespace {

std::atomic<IUnknown*> g_host{nullptr};

using SetHostFn = HRESULT (*)(IUnknown* host);
using GetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

// The shared modules: each loaded once, handed the host once, and kept until the process ends.
std::mutex g_sharedLock;
std::map<std::string, HMODULE>& SharedModules() {
    static auto* modules = new std::map<std::string, HMODULE>;
    return *modules;
}

HMODULE LoadModule(const std::string& path, bool shared) {
    std::unique_lock lock(g_sharedLock, std::defer_lock);
    if (shared) {
        lock.lock();
        auto it = SharedModules().find(path);
        if (it != SharedModules().end())
            return it->second;
    }
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return nullptr;
    if (auto setHost = reinterpret_cast<SetHostFn>(reinterpret_cast<void*>(GetProcAddress(module, "WOXSetHost"))))
        setHost(g_host.load());
    if (shared)
        SharedModules()[path] = module;
    return module;
}

IWOXVideoImportPlugIn* FromModule(const char* dllName, REFCLSID clsid) {
    void* object = nullptr;
    if (FAILED(CreateInstanceFromModuleDll(dllName, clsid, IID_IWOXVideoImportPlugIn, &object, 0, nullptr)))
        return nullptr;
    return static_cast<IWOXVideoImportPlugIn*>(object);
}

} // namespace

void SetImportModuleHost(IUnknown* host) { g_host = host; }

HRESULT CreateInstanceFromModuleDll(const char* dllName, REFCLSID clsid, REFIID iid, void** object, uint32_t flags,
                                    const char* folder) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!dllName || !*dllName)
        return E_INVALIDARG;
    std::string path;
    if (flags & MODULE_DLL_FULL_PATH) {
        path = dllName;
    } else {
        path = folder ? std::string(folder) : GetComponentFolder() + "/" IMPORT_MODULE_FOLDER;
        path += "/";
        path += dllName;
    }
    HMODULE module = LoadModule(path, (flags & MODULE_DLL_POOLED) != 0);
    if (!module)
        return E_FAIL;
    auto getClassObject =
        reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject)
        return E_FAIL;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : E_FAIL;
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

IWOXVideoImportPlugIn* CreateWoxMpeg2Reader() { return FromModule("woxmpeg2.dll", CLSID_WOXMpeg2Reader); }
IWOXVideoImportPlugIn* CreateWoxDSReader() { return FromModule("woxdsread.dll", CLSID_WOXDSReader); }
IWOXVideoImportPlugIn* CreateWoxX3DReader() { return FromModule("woxx3dread.dll", CLSID_WOXX3DReader); }
IWOXVideoImportPlugIn* CreateWoxWMSyncReader() { return FromModule("woxwmsync.dll", CLSID_WOXWMSyncReader); }
IWOXVideoImportPlugIn* CreateWoxAviModuleReader() { return FromModule("woxavireader.dll", CLSID_WOXAviReader); }

size_t CountSharedModules() {
    std::lock_guard lock(g_sharedLock);
    return SharedModules().size();
}

IWOXVideoImportPlugIn* CreateQuickTimeImportModule() {
    void* object = nullptr;
    if (FAILED(CreateInstanceFromModuleDll("woxqtm.dll", CLSID_WOXQtmReader, IID_IWOXVideoStream, &object,
                                           MODULE_DLL_POOLED, nullptr)) ||
        !object)
        return nullptr;
    auto* stream = static_cast<IWOXVideoStream*>(object);
    void* plugIn = nullptr;
    stream->QueryInterface(IID_IWOXVideoImportPlugIn, &plugIn);
    stream->Release();
    return static_cast<IWOXVideoImportPlugIn*>(plugIn);
}
