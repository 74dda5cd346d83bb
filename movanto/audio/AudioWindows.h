// The audio engine's windows handed to it: the plug-in editor, the plug-ins' property windows and
// the reverb dialog (AudioWindowHooks.h, PlugInSlots.h). The shell calls it at start.
#pragma once

void RegisterAudioWindows();
