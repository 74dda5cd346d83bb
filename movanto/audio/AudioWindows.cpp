#include "audio/AudioWindows.h"

#include "audio/AudioWindowHooks.h"
#include "audio/PlugInEditorDialog.h"
#include "audio/PlugInPropertyWindow.h"
#include "audio/ReverbDialog.h"

namespace {

const AudioWindowHooks kAudioWindows{
    &RunPlugInEditor, &RefreshEditorDialog, &ClosePropertyWindow, &ClosePropertyWindows, &OpenReverbDialog,
};

} // namespace

void RegisterAudioWindows() {
    SetAudioWindowHooks(&kAudioWindows);
    InstallPlugInPropertyWindows();
}
