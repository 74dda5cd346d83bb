/*
 * Brings import plug-ins in from DLLs at run time: it builds a module's path, loads the module,
 * hands it the host object through its WOXSetHost export and has its class factory create the
 * wanted object. A direct load goes through LoadLibraryExA each time and is never undone here,
 * while a pooled load is looked up in a map that shutdown empties. The host pointer and the pool
 * are shared by all callers, and the pool is guarded by one lock. The host has to be set before
 * the first load, because its pointer is read at that moment, and shutdown comes last.
 */
#include "Formate/import/ImportModules.h"

#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#ifndef LOAD_WITH_ALTERED_SEARCH_PATH
// Makes the loader start looking for a module's own dependencies in that module's folder. It is
// defined here only where the Windows headers do not supply it.
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#endif

namespace {

// No reference is added to the host, so whoever sets it must keep it alive while modules may use
// it. It is atomic because direct loads read it without the pool lock.
std::atomic<IUnknown*> g_host{nullptr};

using SetHostFn = HRESULT (*)(IUnknown* host, DWORD reserved);
using GetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

constexpr const char* kPoolPrefix = "DllPool:";

// The logger item is created once and never deleted, so it can still be used while static objects
// are being destroyed at exit.
CLoggerRegistryItem& PoolLog() {
    static auto* item = new CLoggerRegistryItem("Dll pool", 1);
    return *item;
}

// The pool of shared modules: made on first use, emptied and closed for good at shutdown. Its lock
// keeps two threads from loading the same module twice.
std::recursive_mutex g_poolLock;
std::map<std::string, DllPoolEntry>* g_pool = nullptr;
// Tells a closed pool from one not made yet, since g_pool is null in both cases.
bool g_poolClosed = false;

SetHostFn SetHostOf(HMODULE module) {
    return reinterpret_cast<SetHostFn>(reinterpret_cast<void*>(GetProcAddress(module, "WOXSetHost")));
}

GetClassObjectFn GetClassObjectOf(HMODULE module) {
    return reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
}

// Asks the module's factory for the class and creates the object; the factory is released on every
// path. A factory that is not handed out gives E_FAIL.
HRESULT CreateFromModule(HMODULE module, REFCLSID clsid, REFIID iid, void** object) {
    GetClassObjectFn getClassObject = GetClassObjectOf(module);
    if (!getClassObject)
        return E_FAIL;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // A module may report success and still give no factory, so the pointer is checked as well.
    if (!factory)
        return E_FAIL;
    // The new object holds its own reference, which is why the factory can be released before the
    // result is looked at.
    hr = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

// Flags 0 and a null folder mean a direct load from the import module folder.
IWOXVideoImportPlugIn* FromModule(const char* dllName, REFCLSID clsid) {
    void* object = nullptr;
    if (FAILED(CreateInstanceFromModuleDll(dllName, clsid, IID_IWOXVideoImportPlugIn, &object, 0, nullptr)))
        return nullptr;
    return static_cast<IWOXVideoImportPlugIn*>(object);
}

} // namespace

// A new host reaches only the modules loaded afterwards; the pool does not pass it on to its
// existing entries.
void SetImportModuleHost(IUnknown* host) { g_host = host; }

HRESULT SetModuleHost(HMODULE module) {
    SetHostFn setHost = module ? SetHostOf(module) : nullptr;
    if (!setHost)
        return E_FAIL;
    setHost(g_host.load(), 0);
    return S_OK;
}

HRESULT DllPoolSetHost(HMODULE module, const char* path) {
    if (!module)
        return E_FAIL;
    SetHostFn setHost = SetHostOf(module);
    if (!setHost) {
        GlobalLogPrintf(PoolLog().GetLevel(), "%s function WOXSetHost not found in \"%s\" !", kPoolPrefix,
                        path ? path : "");
        return E_FAIL;
    }
    setHost(g_host.load(), 0);
    return S_OK;
}

// Looks the export up again, so the module must still be loaded when this runs.
HRESULT DllPoolClearHost(HMODULE module) {
    SetHostFn setHost = module ? SetHostOf(module) : nullptr;
    if (!setHost)
        return E_FAIL;
    setHost(nullptr, 0);
    return S_OK;
}

HRESULT DllPoolLoad(const char* path, HMODULE* module, uint32_t entryFlags) {
    std::lock_guard lock(g_poolLock);
    // Cleared before the closed check so that the caller sees null after every failure.
    if (module)
        *module = nullptr;
    if (g_poolClosed)
        return E_FAIL;
    if (!path || !*path || !module) {
        GlobalLogPrintf(PoolLog().GetLevel(), "%s dll couldn't load (no path)", kPoolPrefix);
        return E_INVALIDARG;
    }
    if (!g_pool)
        g_pool = new std::map<std::string, DllPoolEntry>;
    auto it = g_pool->find(path);
    // A hit does not look at entryFlags: the first load of a path settles whether the host is
    // handed over.
    if (it != g_pool->end()) {
        *module = it->second.module;
        return S_OK;
    }
    HMODULE loaded = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loaded) {
        GlobalLogPrintf(PoolLog().GetLevel(), "%s dll couldn't load (GetLastError=%d; Path=%s)", kPoolPrefix,
                        int(GetLastError()), path);
        return E_FAIL;
    }
    (*g_pool)[path] = DllPoolEntry{loaded, entryFlags};
    *module = loaded;
    // The entry stays in the pool even when the export is missing. S_FALSE passes a FAILED test,
    // so CreatePooledModuleInstance still goes on to create the object.
    if (entryFlags & DLL_POOL_ENTRY_HOST_SET)
        return FAILED(DllPoolSetHost(loaded, path)) ? S_FALSE : S_OK;
    return S_OK;
}

HRESULT DllPoolFree(const char* path, const DllPoolEntry& entry) {
    if (!entry.module) {
        GlobalLogPrintf(PoolLog().GetLevel(), "%s dll couldn't freed (HINSTANCE hDll = NULL !)", kPoolPrefix);
        return E_FAIL;
    }
    // Must come before FreeLibrary, because WOXSetHost is code inside the module.
    if (entry.flags & DLL_POOL_ENTRY_HOST_SET)
        DllPoolClearHost(entry.module);
    if (!FreeLibrary(entry.module)) {
        GlobalLogPrintf(PoolLog().GetLevel(), "%s dll couldn't freed (GetLastError=%d; Path=%s)", kPoolPrefix,
                        int(GetLastError()), path ? path : "");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT DllPoolShutdown() {
    std::lock_guard lock(g_poolLock);
    if (g_poolClosed)
        return S_OK;
    if (g_pool) {
        // Results are ignored so that one module that cannot be freed does not keep the rest
        // loaded. Objects from pooled modules must be released before this, as their code may be
        // unmapped here.
        for (const auto& [path, entry] : *g_pool)
            DllPoolFree(path.c_str(), entry);
        delete g_pool;
        g_pool = nullptr;
    }
    g_poolClosed = true;
    return S_OK;
}

HRESULT CreatePooledModuleInstance(const char* path, REFCLSID clsid, REFIID iid, void** object, bool setHost) {
    // Held until the object exists, so a shutdown on another thread cannot free the module between
    // loading and creating. DllPoolLoad takes the same lock again, which is why the mutex is
    // recursive.
    std::lock_guard lock(g_poolLock);
    if (g_poolClosed)
        return E_FAIL;
    HMODULE module = nullptr;
    const HRESULT loaded = DllPoolLoad(path, &module, setHost ? DLL_POOL_ENTRY_HOST_SET : 0u);
    if (FAILED(loaded)) {
        GlobalLogPrintf(PoolLog().GetLevel(), "%s %s", kPoolPrefix, path ? path : "");
        return loaded;
    }
    return CreateFromModule(module, clsid, iid, object);
}

HRESULT CreateInstanceFromModuleDll(const char* dllName, REFCLSID clsid, REFIID iid, void** object, uint32_t flags,
                                    const char* folder) {
    if (!dllName || !object)
        return E_POINTER;
    *object = nullptr;
    if (!*dllName)
        return E_INVALIDARG;
    std::string path;
    // A given folder wins over MODULE_DLL_FULL_PATH. With neither, "woxmpeg2.dll" becomes the
    // component folder followed by "/RegModule/woxmpeg2.dll".
    if (folder) {
        path = std::string(folder) + "/" + dllName;
    } else if (flags & MODULE_DLL_FULL_PATH) {
        path = dllName;
    } else {
        path = GetComponentFolder() + "/" IMPORT_MODULE_FOLDER "/" + dllName;
    }
    if (flags & MODULE_DLL_POOLED)
        return CreatePooledModuleInstance(path.c_str(), clsid, iid, object, (flags & MODULE_DLL_SET_HOST) != 0);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return E_FAIL;
    // The result is ignored, so a module without WOXSetHost can still create objects.
    // MODULE_DLL_SET_HOST plays no part on this direct route.
    SetModuleHost(module);
    return CreateFromModule(module, clsid, iid, object);
}

IWOXVideoImportPlugIn* CreateWoxMpeg2Reader() { return FromModule("woxmpeg2.dll", CLSID_WOXMpeg2Reader); }
IWOXVideoImportPlugIn* CreateWoxDSReader() { return FromModule("woxdsread.dll", CLSID_WOXDSReader); }
IWOXVideoImportPlugIn* CreateWoxX3DReader() { return FromModule("woxx3dread.dll", CLSID_WOXX3DReader); }
IWOXVideoImportPlugIn* CreateWoxWMSyncReader() { return FromModule("woxwmsync.dll", CLSID_WOXWMSyncReader); }
IWOXVideoImportPlugIn* CreateWoxAviModuleReader() { return FromModule("woxavireader.dll", CLSID_WOXAviReader); }

// Zero before the first pooled load and again after shutdown.
size_t CountSharedModules() {
    std::lock_guard lock(g_poolLock);
    return g_pool ? g_pool->size() : 0;
}

bool IsAiffFileName(const char* path) {
    if (!path)
        return false;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // A dot before the last slash belongs to a folder name: "/clips.aif/take" is no AIFF name,
    // "/clips/take.AIFF" is one.
    if (!dot || (slash && slash > dot))
        return false;
    return strcasecmp(dot, ".aif") == 0 || strcasecmp(dot, ".aiff") == 0;
}

IWOXVideoStream* CreateWoxQtmImporter() {
    void* object = nullptr;
    if (FAILED(CreateInstanceFromModuleDll("woxqtm.dll", CLSID_WOXQtmReader, IID_IWOXVideoStream, &object,
                                           MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, nullptr)) ||
        !object)
        return nullptr;
    // The import controller's interface, asked for rather than found by its place in the object.
    auto* created = static_cast<IWOXVideoStream*>(object);
    void* stream = nullptr;
    created->QueryInterface(IID_IWOXVideoStream, &stream);
    // QueryInterface added a reference of its own, so dropping the first leaves the caller exactly
    // one. If it failed, this frees the object and null is returned.
    created->Release();
    return static_cast<IWOXVideoStream*>(stream);
}

IWOXVideoImportPlugIn* CreateQuickTimeImportModule() {
    IWOXVideoStream* stream = CreateWoxQtmImporter();
    if (!stream)
        return nullptr;
    void* plugIn = nullptr;
    stream->QueryInterface(IID_IWOXVideoImportPlugIn, &plugIn);
    // The stream reference is dropped whether or not the plug-in interface was found; on success
    // the plug-in reference keeps the object alive.
    stream->Release();
    return static_cast<IWOXVideoImportPlugIn*>(plugIn);
}
