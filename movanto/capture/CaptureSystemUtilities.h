// The capture engine's small system services: registering the program's own filters and COM
// modules of the component folder's "RegModule" (only for the "-register" and "-unregister"
// switches), the DirectX version of the usage statistics, keeping the machine and the display
// awake while media plays, records or exports, and DV tape positions as time codes.
#pragma once

#include <windows.h>

#include <cstdint>

// One module <component folder>/<subFolder>/<name>.<extension>, loaded by that absolute path:
// 1 when its "DllRegisterServer" ("DllUnregisterServer") answered S_OK, else 0 (null argument,
// missing file, missing entry). The file is unloaded again in every case.
int RegisterModuleInFolder(const char* name, const char* extension, const char* subFolder);
int UnregisterModuleInFolder(const char* name, const char* extension, const char* subFolder);
// The same for a file of "RegModule", and for one in the component folder itself.
int RegisterRegModuleFile(const char* name, const char* extension);
int RegisterModule(const char* name, const char* extension);
int UnregisterModule(const char* name, const char* extension);

// The 22 modules of "RegModule", in table order (unregistration in reverse order). Missing or
// failing files are skipped; the count of files that registered is answered.
int RegisterRegModuleFilters();
int UnregisterRegModuleFilters();
struct RegModuleEntry {
    const char* name;
    const char* extension;
};
const RegModuleEntry* RegModuleTable(int* count);

// The DirectX version as major * 256 + minor, probed step by step from "DDRAW.DLL" and
// "DINPUT.DLL": 0 when DirectDraw cannot be created, 0x100 without IDirectDraw2, 0x200 without
// DirectInput; a system whose DirectDraw makes no DirectX 3 surfaces answers 0 beyond that.
int GetDirectXVersion();

// A counted hold of the awake state: the first hold asks SetThreadExecutionState for the system
// and the display, the last release lets them sleep again. The user's screen-saver setting is
// read into *savedState for the caller and never rewritten. KeepSystemAwake answers 0 for a
// null argument, else 1 when the execution state was set; AllowSystemSleep 1 likewise (0 when
// nothing was held).
int KeepSystemAwake(BOOL* savedState);
int AllowSystemSleep(BOOL savedState);
// The holds currently taken (for the checks).
int SystemAwakeHolds();

// DV tape positions count 1/300 s (12 units a PAL frame, 10 a 30-frame one). The frame rate is
// truncated: 25 is PAL, anything else the 30-frame rules, whose time codes are drop-frame
// (labels 00 and 01 skipped each minute but every tenth), both ways.
void DvUnitsToTimecode(uint32_t position, double frameRate, int* hours, int* minutes, int* seconds,
                       int* frames);
// The position of the time code, or -1 when hours > 23, minutes or seconds > 59, frames > 30 or
// any is negative.
int64_t DvTimecodeToUnits(int hours, int minutes, int seconds, int frames, double frameRate);
