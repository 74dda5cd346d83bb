// The arrangement mixer panel: one per arrangement (a skin surface with a head group, the track
// strips, a master group, scroll controls and a background), the one mixer window that shows the
// panel of the mixer project, scrolling and the visible-strip count, the rebuild when tracks
// change, and what the panel asks of the views, the frame and the shell (MixerServices). GUI
// thread only.
#pragma once

#include "AudioEffects/ProjectAccess.h"
#include "NewStyleMixer/nsm_meters.h"

#include <windows.h>

#include <cstdint>

struct SCtrl;
struct SCtrlSurface;
struct ProjektInfo;
struct SampleInfo;
struct TListHeader;

struct NSMPanel {
    SCtrlSurface* surface;
    SCtrl* groups[4];     // 700 head, 701 tracks, 702 master, 703 tail
    int32_t savedVisible; // the visible count while the tracks are hidden
    uint32_t collapsed;   // collapsed-section bits
    int32_t mode;         // 1: the reduced head controls (not used by this program's arrangements)
    int32_t hiddenCount;
    int32_t windowX, windowY; // where the window is made
    NSMMeterRecord masterMeters[2];
};

// What the panel asks of the views, the main frame and the shell; entries may stay null.
struct MixerServices {
    // The track redrawn in every arranger view that shows it.
    void (*redrawTrackInViews)(ProjektInfo* project, SampleInfo* track);
    // The project's caption refreshed (marks a changed project).
    void (*refreshCaption)(ProjektInfo* project);
    // The project's views refreshed.
    void (*updateProjectViews)(ProjektInfo* project);
    // The arrangement's current track.
    void (*setCurrentTrackIndex)(ProjektInfo* project, int32_t index);
    // One use counted under section and key.
    void (*countUsage)(const char* section, const char* key);
    // The help topic opened.
    void (*winHelp)(UINT topic);
    // The main frame's window (null: none).
    HWND (*mainFrameWindow)();
    // Playback of the project started or stopped; whether the arranger plays.
    void (*togglePlayback)(ProjektInfo* project);
    bool (*isPlaying)();
    // A question of the program's requester: true when the first button was chosen.
    bool (*askQuestion)(UINT text, UINT first, UINT second);
};
void SetMixerServices(const MixerServices& services);
const MixerServices& GetMixerServices();

NSMPanel* NSMPanelOf(ProjektInfo* project);
SCtrlSurface* NSMGetPanel(ProjektInfo* project, int kind);
SCtrl* NSMGetGroup(SCtrlSurface* surface, int32_t id);
SampleInfo* GetSubProject(ProjektInfo* project, int32_t index);
const char* NSMTrackName(const SampleInfo* track);
int32_t NSMTrackIndex(const SampleInfo* track);
int32_t NSMVisibleIndex(ProjektInfo* project, int32_t position);
void NSMMarkChanged(ProjektInfo* project, SampleInfo* track);

void NSMCreateMixer(ProjektInfo* project, int kind);
void NSMDestroyMixer(ProjektInfo* project, int clearMixerProject);
void NSMShowProject(ProjektInfo* project);
void NSMToggleMixer(ProjektInfo* project);
int NSMCloseMixerWindow(ProjektInfo* project, int kind);
void NSMRefreshAll();
void NSMOnTracksChanging(ProjektInfo* project);
void NSMOnTracksChanged(ProjektInfo* project);
void NSMScrollTo(ProjektInfo* project, int32_t position, int ensureVisible);
void NSMFitVisible(ProjektInfo* project);
void NSMShowTracks(ProjektInfo* project, int hide, int keepCorner);
void NSMOnMixerSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void NSMOnMixerDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window's display timer: the levels played since the last tick fed and the meters drawn.
void NSMOnMixerTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The program-wide bookkeeping of the panel (mixer project, remembered rectangle) cleared.
void NSMResetPanelState();
// The project's panel freed (with its window) before the model frees the project.
void NSMOnProjectFreed(ProjektInfo* project);
// The panel's background: the strip columns shown and the groups' pictures.
void NSMDrawPanelBackground(SCtrlSurface* surface, HDC dc);
// The track list of the project whose strips the engine walks (the mixer project's).
TListHeader* NSMPanelTracks();
// Rebuilds the strips when the arrangement's tracks no longer match them (tracks added, deleted
// or replaced by an undo step).
void NSMSyncStrips(ProjektInfo* project);
