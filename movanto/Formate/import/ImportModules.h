// The outside import modules: loading one from the module folder and asking it for an object, and
// the factory functions of the modules the program knows.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cstdint>

// Flags of CreateInstanceFromModuleDll.
#define MODULE_DLL_POOLED 0x1u    // through the pool of shared modules
#define MODULE_DLL_SET_HOST 0x2u  // with the pool: hand the host over on loading, take it back on freeing
#define MODULE_DLL_FULL_PATH 0x4u // the name is a full path
// The folder of the import modules inside the component folder.
#define IMPORT_MODULE_FOLDER "RegModule"

// The object the modules are handed through their export WOXSetHost (null until one is set).
void SetImportModuleHost(IUnknown* host);

// Loads the module (folder: null for the import-module folder of the component folder, or the
// full path with MODULE_DLL_FULL_PATH), hands it the host, and creates the class's object for the
// interface. E_POINTER for a null name or out pointer, E_FAIL when the module cannot be loaded,
// lacks DllGetClassObject or hands out no class factory; else the module's answer, *object null on
// failure. Directly loaded modules stay loaded; pooled ones until DllPoolShutdown.
HRESULT CreateInstanceFromModuleDll(const char* dllName, REFCLSID clsid, REFIID iid, void** object, uint32_t flags,
                                    const char* folder);
// The pooled branch: E_FAIL once the pool was shut down.
HRESULT CreatePooledModuleInstance(const char* path, REFCLSID clsid, REFIID iid, void** object, bool setHost);

// The pool of shared modules: one entry per full path (compared exactly), kept from the first
// pooled load to DllPoolShutdown, after which every pooled load fails with E_FAIL. Its lines go
// to the logger "Dll pool".
#define DLL_POOL_ENTRY_HOST_SET 0x1u // WOXSetHost(host, 0) was called; undone before freeing
struct DllPoolEntry {
    HMODULE module = nullptr;
    uint32_t flags = 0;
};
// S_OK, S_FALSE (loaded, but the host was to be set and the module lacks WOXSetHost), E_FAIL
// (closed pool or not loadable) or E_INVALIDARG (no path).
HRESULT DllPoolLoad(const char* path, HMODULE* module, uint32_t entryFlags);
// WOXSetHost(host, 0); E_FAIL for a null handle or a missing export (logged).
HRESULT DllPoolSetHost(HMODULE module, const char* path);
// WOXSetHost(0, 0); E_FAIL for a null handle or a missing export.
HRESULT DllPoolClearHost(HMODULE module);
// WOXSetHost(host, 0) for a directly loaded module; E_FAIL when the export is missing.
HRESULT SetModuleHost(HMODULE module);
// Takes the host back when it was set, then frees the module; E_FAIL (logged) when it cannot.
HRESULT DllPoolFree(const char* path, const DllPoolEntry& entry);
// Frees every pooled module in path order and closes the pool for good; S_OK.
HRESULT DllPoolShutdown();

// How many modules the pool of shared modules keeps.
size_t CountSharedModules();

// True when the path's extension is ".aif" or ".aiff" in any letter case.
bool IsAiffFileName(const char* path);
// The QuickTime module's import object (pooled, host set), as its IWOXVideoStream; null when the
// module is missing or refuses.
IWOXVideoStream* CreateWoxQtmImporter();

// The module readers' factories: one new reader with one reference, or null when the module is
// missing, cannot be loaded or refuses the class (nothing is shown to the user).
IWOXVideoImportPlugIn* CreateWoxMpeg2Reader();
IWOXVideoImportPlugIn* CreateWoxDSReader();
IWOXVideoImportPlugIn* CreateWoxX3DReader();
IWOXVideoImportPlugIn* CreateWoxWMSyncReader();
IWOXVideoImportPlugIn* CreateWoxAviModuleReader();
// The QuickTime module's reader ("woxqtm.dll", through the pool of shared modules): made for
// IWOXVideoStream, handed out as its IWOXVideoImportPlugIn; null when missing.
IWOXVideoImportPlugIn* CreateQuickTimeImportModule();
