// The outside import modules: loading one from the module folder and asking it for an object, and
// the factory functions of the modules the program knows.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cstdint>

// Flags of CreateInstanceFromModuleDll.
#define MODULE_DLL_POOLED 0x1u    // through the pool of shared modules
#define MODULE_DLL_FULL_PATH 0x4u // the name is a full path
// The folder of the import modules inside the component folder.
#define IMPORT_MODULE_FOLDER "RegModule"

// The object the modules are handed through their export WOXSetHost (null until one is set).
void SetImportModuleHost(IUnknown* host);

// Loads the module (folder: null for the import-module folder of the component folder), hands it
// the host, and creates the class's object for the interface. E_FAIL when the module cannot be
// loaded or lacks DllGetClassObject; else the module's answer. Through the pool a module is loaded
// and handed the host once and kept for later calls. Modules loaded here stay loaded.
HRESULT CreateInstanceFromModuleDll(const char* dllName, REFCLSID clsid, REFIID iid, void** object, uint32_t flags,
                                    const char* folder);

// How many modules the pool of shared modules keeps.
size_t CountSharedModules();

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
