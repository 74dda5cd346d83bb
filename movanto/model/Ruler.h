// The ruler above the arranger's views: the marker area (START, END and the other markers, with
// vertical-drag zoom), the range commands on the marked range ri_Left .. ri_Right, named ranges
// from the marked range, track mute and solo, and the text form of object flag words.
// GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct DspMarkerEntry;

// --- The marked range ---
// Copies the whole record (eight words).
void StoreRangeInfo(ProjektInfo* arrangement, TRangeInfo* target, const TRangeInfo* record);
// Commands on the range; nothing on an empty arrangement or while a range drag runs. The START
// and END markers follow. Left kinds 0..6 and 9, right kinds 0..7 (RANGE_...).
#define RANGE_BOTH 0
#define RANGE_START 1
#define RANGE_END 2
#define RANGE_COLLAPSE 3
#define RANGE_TO_EDGE 4
#define RANGE_BY_LENGTH 5
#define RANGE_BOTH_TO_EDGE 6
#define RANGE_ALL 7
#define RANGE_START_AT 9
void RangeCommandLeft(ProjektInfo* arrangement, int32_t kind, int32_t amount);
void RangeCommandRight(ProjektInfo* arrangement, int32_t kind, int32_t amount);
// The marked range as the named range of key number 1..16 (names "F1" .. "F10" for the first
// ten); null when nothing is marked or the number has no key.
RangeListEntry* StoreRangeAsNamed(ProjektInfo* arrangement, int32_t number);

// The named ranges of source lying inside from .. to into target, shifted by -from.
void CopyRangesInto(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);
// Every named range of source into target shifted by +offset, replacing target's range of the
// same key (names and keys kept, bar positions taken anew).
void CopyRangesShifted(ProjektInfo* source, ProjektInfo* target, int32_t offset, int32_t to);

// --- Track mute and solo (the mixer block's TFX_FLAG_MUTE and TFX_FLAG_SOLO) ---
#define TRACK_ALL (-1)    // every track, switched off
#define TRACK_ALL_ON (-2) // every track, with the exclusive flag as the value
// value -1 toggles. With undo an undo step follows. False when nothing was changed.
bool SetTrackMute(ProjektInfo* arrangement, int32_t trackIndex, int exclusive, int32_t value, int undo,
                  int32_t flag);
bool SetTrackSolo(ProjektInfo* arrangement, int32_t trackIndex, int exclusive, int32_t value, int undo,
                  int32_t flag);

// The mixer's side of mute and solo: its buttons follow a change (setTrackFlag), and tracks whose
// button shares the changed track's link group change with it (getLinkGroup: the group, 0 none).
// Without services the tracks alone change.
struct TrackMixerFlagServices {
    void (*setTrackFlag)(ProjektInfo* arrangement, SampleInfo* track, int32_t index, int on, uint32_t bit,
                         int clearOthers, int recordUndo);
    int32_t (*getLinkGroup)(ProjektInfo* arrangement, SampleInfo* track, int32_t id, int strict, int* linked);
};
void SetTrackMixerFlagServices(const TrackMixerFlagServices* services); // null: none

// The play state from the mixer flags of every track (the mixer block's word holds both):
// TFX_FLAG_MUTE gives TRACK_PLAY_MUTED; with any solo track the others are TRACK_PLAY_SILENCED
// (and lose TRACK_PLAY_ENGINE_HELD); without one no track is silenced.
#define TRACK_PLAY_MUTED 0x1u
#define TRACK_PLAY_SILENCED 0x10u
#define TRACK_PLAY_ENGINE_HELD 0x80000000u
void ApplyTrackMuteSolo(ProjektInfo* arrangement);

// --- Object flag strings: "%s $%04lX", letters P H T Q B and a number ---
// The status word keeps only bits 0xF0000FE0, then takes the letters and the number's low 16
// bits shifted by 12. A text that does not parse leaves the masking alone. False then.
bool ParseObjectFlagString(DspMarkerEntry* marker, const char* text);

// --- The marker area ---
// The strip of the view's first row where markers are clicked: from tvs_X - 11 to
// tvs_X + tvs_Width + 11, from the grid marker area's top to tvs_Y - 1 (edges inside).
bool IsInMarkerArea(ProjektInfo* arrangement, int32_t x, int32_t y, RECT* area);
// On the flag of the current marker.
bool IsPointOnMarkerFlag(int32_t x, int32_t y, ProjektInfo* arrangement);
// The click in a marker strip: a START or END flag becomes current; another marker takes the
// START there; a click beside every flag moves START (startMarkerFlag) or END there. Returns the
// row of the view clicked, null outside every strip.
TrackViewState* MarkerAreaClick(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags,
                                int startMarkerFlag, MarkerListEntry** hit);

// The range bar (arrangements): a click from 10 pixels above to 2 below a view's first row, within
// its width, marks the named range under the point, else the gap around it (up to pi_Size after
// the last range). False when the point is not on the bar or nothing can be marked.
bool SelectRangeAtBar(ProjektInfo* arrangement, int32_t x, int32_t y);

// --- Ruler gestures ---
// Every mouse event of an arranger window comes here first: the thumbs and view buttons, then
// the marker strips, then the rows (the arranger's object handling, or in a wave project the
// range selection).
void RulerLButtonDown(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags,
                      int startMarkerFlag);
void RulerMouseMove(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags);
// clickMs: how long the button was held, -1 when not measured. A click on the START flag shorter
// than 500 ms during playback that comes up beside the flag puts START under the mouse.
void RulerLButtonUp(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags,
                    int32_t clickMs);
// The right button: beside a horizontal thumb the view's middle jumps to the object edge before
// (left) or after (right) it; elsewhere in an arrangement the arranger's press without menus.
void RulerRButtonDown(HDC dc, ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags);
// A double click on a horizontal thumb shows the whole arrangement (beside it: a page back or
// on); on a vertical one it scrolls the tracks. Then the view buttons and the range bar; in a
// wave project (or without an object tool) a double click inside the range zooms to it and
// collapses it, elsewhere it zooms out; the rest goes to the arranger.
void RulerLButtonDblClk(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keyFlags);
// The gesture ends without a release (capture lost, window gone): the state is reset.
void CancelRulerGesture();
// The row of the running ruler gesture, null between gestures.
TrackViewState* GetRulerGestureRow();
// Whether the range selection of a wave project runs (range commands wait for its end).
bool IsRulerSelectingRange();
