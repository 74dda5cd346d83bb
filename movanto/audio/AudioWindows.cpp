/*
 * Fills the constant hook table with the real windows' functions and registers it for the engine.
 */
#include "audio/AudioWindows.h"

#include "audio/AudioWindowHooks.h"
#include "audio/PlugInEditorDialog.h"
#include "audio/PlugInPropertyWindow.h"
#include "audio/ReverbDialog.h"

#include <afxwin.h>

namespace {

void RunApplicationIdleWork() {
    if (CWinApp* app = AfxGetApp())
        app->OnIdle(0);
}

// Entries go by position: refreshEditor and closePropertyWindows share a signature, so swapping
// them would still compile.
const AudioWindowHooks kAudioWindows{
    &RunPlugInEditor,      &RefreshEditorDialog, &ClosePropertyWindow,
    &ClosePropertyWindows, &OpenReverbDialog,    &RunApplicationIdleWork,
};

} // namespace

void RegisterAudioWindows() {
    SetAudioWindowHooks(&kAudioWindows);
    InstallPlugInPropertyWindows();
}
