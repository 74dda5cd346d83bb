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
    // The shell's countdown before shutting the computer down; empty: nothing is shut down.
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
};

void SetExportServices(const ExportServices* services); // null: all empty
const ExportServices& GetExportServices();
