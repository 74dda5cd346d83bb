// The audio engine's windows: the plug-in editor, the plug-ins' property windows and the reverb
// dialog live in the audio windows' library above the engine, which hands them in here at start
// (RegisterAudioWindows), with the application's idle work. Until then the engine opens none: the
// editor and the reverb dialog answer -1 (cannot be made), closing, refreshing and the idle work
// do nothing.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstdint>

class FilterGraph;
struct PInNode;
struct ReverbState;

// Echo modes.
#define ECHO_MODE_DELAY 0
#define ECHO_MODE_RETURN 1
#define ECHO_MODE_MULTI_TAP 2
#define ECHO_MODE_TRACK_DELAY 3
#define ECHO_MODE_REVERB 4

// The caller's echo settings.
struct EchoRecord {
    int32_t time;  // ms
    int32_t level; // Q15
    int32_t mode;  // ECHO_MODE_...
};

struct AudioWindowHooks {
    // The plug-in editor run modally on the slot (and a second one): the modal result, -1 when
    // it cannot be made.
    INT_PTR (*runPlugInEditor)(ProjektInfo* project, FilterGraph** slot, FilterGraph** second);
    // The chain list of the graph's open editor anew.
    void (*refreshEditor)(FilterGraph* graph);
    // The property window of one plug-in, and those of a whole graph, closed.
    void (*closePropertyWindow)(PInNode* node);
    void (*closePropertyWindows)(FilterGraph* graph);
    // The reverb dialog on the record and the reverb: the modal result, -1 when it cannot be made.
    INT_PTR (*openReverbDialog)(UINT templateId, EchoRecord* echo, ReverbState* reverb);
    // The application's idle work (the controls' command states) between the steps of a shuttle
    // drag.
    void (*runIdleWork)();
};
// The table stays the caller's (a static one); null: none (the answers above). The plug-ins'
// property windows open through SetPlugInWindowOpener (PlugInSlots.h).
void SetAudioWindowHooks(const AudioWindowHooks* hooks);

// What the engine calls; each goes to the registered window or gives the answer without one.
namespace audiowindows {
INT_PTR RunPlugInEditor(ProjektInfo* project, FilterGraph** slot, FilterGraph** second = nullptr);
void RefreshEditor(FilterGraph* graph);
void ClosePropertyWindow(PInNode* node);
void ClosePropertyWindows(FilterGraph* graph);
INT_PTR OpenReverbDialog(UINT templateId, EchoRecord* echo, ReverbState* reverb);
// Nothing without the windows.
void RunIdleWork();
} // namespace audiowindows
