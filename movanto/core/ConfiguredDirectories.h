// The configured working folders: one table of eight numbered folders that the whole program
// asks for by kind, filled from the settings file at start-up and written back at exit.
#pragma once

#include <windows.h>
#include <afx.h>

#include <cstddef>

// Kinds (8 and every other number are invalid).
#define CONFIGURED_DIR_PROJECTS 1 // "Paths" "VipDirectory"
#define CONFIGURED_DIR_CAPTURE 2  // "VideoCapture" "CaptureDirectory"
#define CONFIGURED_DIR_TV 3       // "VideoCapture" "MyTVPath"
#define CONFIGURED_DIR_TAKES 4    // "Paths" "TakeDirectory"
#define CONFIGURED_DIR_TEMP 5     // "Paths" "TempDirectory" (also disc images)
#define CONFIGURED_DIR_HD 6       // "Paths" "HDDirectory"
#define CONFIGURED_DIR_EXPORT 7   // "Paths" "ExportDirectory"
#define CONFIGURED_DIR_PICTURES 9 // "ContentPath" "PicturePath"

#define CONFIGURED_DIR_KEEP_BUFFER 0x2u // the buffer is not cleared first
#define CONFIGURED_DIR_REMEMBER 0x10u   // kind 1: also (get) fill / (set) clear the remembered folder

// The value a capture or TV folder holds before the user ever chose one.
#define CONFIGURED_DIR_NOT_INITIALIZED "NotYetInitialized"

struct TConfiguredDirectoryKey {
    int kind;
    const char* section;
    const char* key;
};

// The eight kinds with the settings under which they are kept, in kind order.
const TConfiguredDirectoryKey* GetConfiguredDirectoryKeys(size_t* count);

struct ProjektInfo;
// E_INVALIDARG (nothing else happens) for a missing buffer, a negative size, another kind, or a
// buffer too small for the folder and its terminator; the buffer is cleared first unless asked.
// The project is accepted and not used: every folder is program-wide.
HRESULT GetConfiguredDirectory(int kind, const ProjektInfo* project, char* buffer, int size, DWORD flags);
HRESULT GetConfiguredDirectoryStr(int kind, const ProjektInfo* project, CString& out, DWORD flags);
// E_INVALIDARG (the folder unchanged) for a null path, a path of 260 characters or more, or
// another kind.
HRESULT SetConfiguredDirectory(int kind, const ProjektInfo* project, const char* path, DWORD flags);
// The same, where a dialog commits a folder.
HRESULT StoreConfiguredDirectory(int kind, const ProjektInfo* project, const char* path, DWORD flags);
const char* GetRememberedProjectDirectory();
// The kind's own 260-character buffer (null for another kind), for code that fills it in place
// (the settings loader, set-up scripts); what it writes must end within the buffer.
char* ConfiguredDirectoryBuffer(int kind);

// "<HD folder>/TempReplay<suffix>" into a buffer of 260 characters (one trailing separator of the
// folder dropped); false when it does not fit or the folder is unknown.
bool GetTempReplayPath(char* out, const char* suffix);

// Fills the eight folders from the settings file over their defaults and makes the default
// folders; clears the remembered project folder. False without a configuration manager.
bool InitDefaultDataFolders();
const char* GetVipDirectory();
const char* GetHDDirectory();
