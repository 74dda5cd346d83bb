// What the export engine asks of the layers above it. Each entry may stay empty; the engine then
// does what holds without that layer (see each entry).
#pragma once

#include "core/UserInterfaceCallback.h"

#include <windows.h>

#include <cstdint>

struct ProjektInfo;

struct ExportServices {
    // The shell's usage counters; empty: nothing is counted.
    void (*countUsage)(const char* section, const char* key, uint32_t flags);
    // The shell's countdown before shutting the computer down; empty: the engine's own question.
    void (*shutDownAfterCountdown)();
    // The views' test that the project is an arrangement (telling the user otherwise); empty: the
    // model's test, silently.
    bool (*requireArrangement)(ProjektInfo* project);
    // The explorer's registration of a written file; empty: none.
    void (*registerExportedFile)(const char* path);
    // The effect pages' global progress interface (one reference); empty: the status-bar
    // progress with the Escape check.
    IWOXUserInterfaceCallback* (*globalUserInterface)();
    // The video monitor's 3D manager window; empty: no 3D manager.
    HWND (*threeDManagerWindow)();
    // The shell's installation setting of that name ("Fenmar_Path", "jukebox_Path") into out;
    // empty: none is set.
    bool (*installationSetting)(const char* name, char* out, size_t size);
    // The usage counter of that key grows by count; empty: nothing is counted.
    void (*countUsageBy)(const char* section, const char* key, uint32_t flags, int32_t count);
    // The main window's mark that an export runs (set while a project export runs); empty: none.
    void (*exportRunningMark)(bool running);
    // The device-arrival handling ignores newly connected camcorders while true; empty: it does not.
    void (*ignoreNewCamcorders)(bool ignore);
    // The program's option word "Flags2" of the settings ("Factors"); empty: no word to change.
    uint32_t* (*optionWord2)();
    // The plug-in host's question before an export at a size the 3D manager cannot render the
    // movie's 3D transitions at (quickTime: the MOV kind, which is told more); S_OK goes on, a
    // failure ends the export. Empty: no 3D transitions to prepare, the export goes on.
    HRESULT (*prepare3dEffects)(ProjektInfo* arrangement, int32_t width, int32_t height, bool quickTime);
};

void SetExportServices(const ExportServices* services); // null: all empty
const ExportServices& GetExportServices();

// The computer is shut down after an export or a batch: through the shell's countdown; without
// it, after the platform's question, the system's answer logged when it refuses.
void ShutDownAfterExport();
