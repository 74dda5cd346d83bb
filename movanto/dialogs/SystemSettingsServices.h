// What the program settings dialog asks of the parts of the program above it (the audio output,
// the main window, the media explorer, the disc host, the capture side, the arranger views, the
// usage counters). The application registers a table; without one (or for a null entry) that
// part of the program does not exist yet and OK changes the settings alone.
#pragma once

#include <windows.h>
#include <objbase.h>

struct ProjektInfo;

struct TSystemSettingsServices {
    void (*selectWaveOutOutput)();
    void (*selectDirectSoundOutput)();
    void (*useDirectSoundDevice)(const GUID& device, const char* name);
    void (*explorerFolderChanged)(const char* button, const char* folder);
    void (*discHostFolder)(const char* folder);
    void (*discHostRereadSettings)();
    void (*moveShownArrangements)(const char* folder);
    void (*captureVideoStandard)(bool ntsc);
    void (*redrawAllProjects)(int realtimePrecision);
    void (*showNewsControl)(bool show);
    void (*setDarkening)(bool on);
    void (*refreshDisplayOutput)();
    void (*switchPictureProcessing)(bool toGraphicsCard);
    void (*redrawArrangerViews)(bool rebuildSubSamples);
    void (*writeUsageValue)(const char* section, const char* key, const char* value);
    void (*clearHiddenDialogs)();
    void (*applyPictureSizeLimit)(int pixels);
    void (*countUsage)(const char* group, const char* key);
    void (*postMainWindowCommand)(UINT command);
    void (*stopPlayback)();
    // The 3D-effect host: whether the projects allow the background refresh (false after it
    // showed why not). Without a host no project holds 3D transitions, so it is allowed.
    bool (*checkBackgroundRefreshAllowed)(ProjektInfo* const* projects, int count);
    // The online services: their configuration dialog.
    void (*configureOnlineServices)();
};

void SetSystemSettingsServices(const TSystemSettingsServices* services);
const TSystemSettingsServices& SystemSettingsServices();
