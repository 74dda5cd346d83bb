// What the search, view and snapping code asks of subsystems that are not built yet, with the
// least behaviour they describe: the shell's snap settings and frame rate, the video engine's
// frame rate of an arrangement, the capture engine's video standard (which it registers), the
// tempo tools' windows, the production wizards' smart preview and object media path, object editing's object
// removal and edit-flag clearing, the system-properties record; and the arranger views' temporary
// object bounds, display spans and row drawing, which the views register (model/ViewServices.h).
// Each is replaced by its owner's real service when that subsystem comes.
#pragma once

#include "model/ArrangementEditing.h"

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// --- Application shell: the snap settings of section "Special", read at start-up ---
// Reads "AlwaysSnapToFrames" and "GridFlags" from the settings file.
void ReadSnapSettings();
int32_t GetAlwaysSnapToFrames();
uint32_t GetGridFlags();
// The menu command that toggles edge snapping writes back through here.
void SetSnapSettings(int32_t alwaysSnapToFrames, uint32_t gridFlags);
// Frame rate and sample rate of the current arrangement, or the defaults (25.0, 48000).
double GetCurrentFrameRate();
int32_t GetCurrentSampleRate();

// --- Video engine / bitmaps: the frame rate of an arrangement (pi_FrameRate, else 25.0) ---
double GetSampleFrameRate(const ProjektInfo* arrangement);

// --- Capture engine: the default television standard, 1 NTSC, any other value PAL ---
// The capture engine registers its answer (the user's country, cached in the program's option
// word); without a source the answer is PAL.
int32_t GetDefaultVideoStandard();
typedef int32_t (*TDefaultVideoStandardSource)();
void SetDefaultVideoStandardSource(TDefaultVideoStandardSource source); // null: none

// --- Tempo tools: the open tempo-finding dialog and the beat editor, or null ---
void* GetFindBpmWindow();
void* IsBeatEditorBusy();
void SetFindBpmWindow(void* window);
void SetBeatEditorWindow(void* window);

// --- Production wizards ---
bool IsSmartPreviewProjekt(const ProjektInfo* arrangement);
void SetSmartPreviewProjekt(const ProjektInfo* arrangement); // null: none
// The object's media path (its ple_SourceFileName) into text (MAX_PATH bytes); text returned.
char* GetObjectMediaPath(char* text, const PlayListEntry* object);

// --- Object editing ---
// Unlinks the object from its track of the arrangement under the list lock, marks the track for
// redraw, releases its sample and frees it. False when the object is not in the arrangement.
bool DeleteObjectFromProject(ProjektInfo* arrangement, PlayListEntry* object);
// Object editing registers its deletion (listeners told, the audio engine lock held); without it
// the track's own deletion above runs. Null: none.
typedef bool (*ObjectDeletion)(SampleInfo* track, PlayListEntry* object);
void SetObjectDeletion(ObjectDeletion deletion);
// The same deletion for an object whose track the caller knows: no walk of the arrangement to
// find it. False when the object is not on the track (nor parked on it).
bool DeleteObjectFromKnownTrack(SampleInfo* track, PlayListEntry* object);
// The same for an object of a known track: DeleteObjectFromTrack of model/ArrangementEditing.h.
// Clears the bits of ple_EditFlags on every object of the arrangement; with markChanged the
// objects that had one of them are marked changed (ple_Flags 0x800).
void ClearEditFlagOnAllObjects(ProjektInfo* arrangement, uint32_t bits, bool markChanged);

// --- Requesters: the property record of the system-properties dialog ---
struct SystemPropertiesRecord {
    int32_t spr_Words[64]; // laid out by the dialog
};
// The open dialog's record, or the program's default record while the dialog does not exist.
SystemPropertiesRecord* GetSystemPropertiesRecord();
void SetOpenSystemPropertiesRecord(SystemPropertiesRecord* record); // null: the dialog closed

// --- Arranger views (through SetArrangerViewServices of model/ViewServices.h) ---
// The temporary bounds of a track's objects; without views ple_TempEndZeit = ple_EndZeit. GUI thread
// only: the mix and the renderers read ple_EndZeit.
void CalcTempObjectBounds(ProjektInfo* arrangement, SampleInfo* track);
// The span an object shows in a row; without views its timeline span.
void GetObjectDisplaySpan(const PlayListEntry* object, const TrackViewState* row,
                          const ProjektInfo* arrangement, int32_t* start, int32_t* end);

// Row drawing is the views'; they register their painter. Without one no view has a device
// context, so nothing is drawn and the redraw functions report that no row was drawn.
struct ArrangerViewPainter {
    HDC (*getViewDC)(ProjektInfo* arrangement, int32_t view);
    void (*releaseViewDC)(ProjektInfo* arrangement, int32_t view, HDC dc);
    void (*drawOneCompleteView)(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                                int firstRow, int32_t mode);
    void (*drawCursorLine)(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                           int32_t position, int erase, MarkerListEntry* markerState);
    // gadget: 0 horizontal thumb, 1 vertical thumb
    void (*drawViewScrollThumb)(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                                int32_t gadget);
    // The arrangement's window is painted anew at its next paint (the redraw, view and caption
    // requests of ViewServices.h).
    void (*redrawWindow)(ProjektInfo* arrangement);
};
#define SCROLL_THUMB_HORIZONTAL 0
#define SCROLL_THUMB_VERTICAL 1
void SetArrangerViewPainter(const ArrangerViewPainter* painter); // null: none
HDC GetViewDC(ProjektInfo* arrangement, int32_t view);
void ReleaseViewDC(ProjektInfo* arrangement, int32_t view, HDC dc);
void DrawOneCompleteView(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                         int firstRow, int32_t mode);
void DrawCursorLine(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                    int32_t position, int erase, MarkerListEntry* markerState);
void DrawViewScrollThumb(HDC dc, ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row,
                         int32_t gadget);
void RedrawArrangementWindow(ProjektInfo* arrangement);
