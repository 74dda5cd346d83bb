// The markers of a project (pi_CursorList, sorted by position): creation from pool 51, search,
// copies, the START/END pair mirrored in RangeInfo, and moving markers.
#pragma once

#include "model/Forward.h"

#include <cstdint>

struct TListHeader;

// mle_Type
enum TMarkerType : int32_t {
    MT_GENERAL = 0,
    MT_START = 1,
    MT_END = 2,
    MT_SCRIPT = 3,
    MT_SCENE = 4,
    MT_POSITION = 5,
    MT_CHAPTER = 6,
    MT_BPM_BAR = 7,
    MT_BPM_QUARTER = 8,
    MT_COMM_START = 9,
    MT_COMM_END = 10,
    MT_COMM_MID = 11,
    MT_THRUB_START = 12,
    MT_THRUB_END = 13,
    MT_SMOOTH_START = 14,
    MT_SMOOTH_END = 15,
    MT_PLAY = 16,
    MT_BEAT = 17,
    MT_HARMONY = 18,
    MT_EMOTION = 20,
    MT_ANY = 23 // MarkerTypeMatches: any type above 0
};

// Flags of MoveCursorEntry.
#define MCE_KEEP_PLAYBACK 0x1u  // leave playback alone while it stays in the new range
#define MCE_GROW_PROJECT 0x2u   // a position beyond pi_Size grows the project
#define MCE_SET_END_FLAG 0x4u   // START/END: set MLE_END_AT_LAST_OBJECT
#define MCE_NO_REDRAW 0x8u      // no marker redraw
#define MCE_NO_FRAME 0x10u      // no video frame display
#define MCE_NO_LINKED 0x20u     // START: do not move the linked END
#define MCE_NO_END_LINK 0x40u   // END: no UpdateEndMarkerLink
#define MCE_KEEP_POSITION 0x80u // START: keep x when the linked END moved less
#define MCE_UPDATE_MS 0x200u    // other types: refresh mle_PosMs
#define MCE_ASYNC_FRAME 0x800u  // the video frame through the asynchronous renderer

// The input of NewCursorEntry.
struct MarkerDescriptor {
    int32_t md_Position;
    int32_t md_Position2;
    int32_t md_High;     // 0x7FFF
    int32_t md_Low;      // -0x8000
    const char* md_Name; // used when the type has no short name
};

// The name the record dump shows ("(unknown)" for other types) and the short name a new marker
// gets (empty: the descriptor's name).
const char* MarkerTypeName(int32_t type);
const char* MarkerShortName(int32_t type);

MarkerListEntry* NewCursorEntry(ProjektInfo* project, int32_t type, const MarkerDescriptor* descriptor,
                                const MarkerListEntry* templateMarker);
void DeleteCursorEntry(ProjektInfo* project, MarkerListEntry* marker);
void FreeAllMarkers(TListHeader* list, int32_t* counter);
// Copies the whole record (links excepted) and duplicates the three texts.
void CopyCursorEntry(MarkerListEntry* target, const MarkerListEntry* source);
// The marker's three texts (album, artist, title) replaced by copies of the given ones (null: none).
void ReplaceMarkerTexts(MarkerListEntry* marker, const char* const texts[3]);
void InsertMarkerSorted(ProjektInfo* project, MarkerListEntry* marker);
void ResortMarker(ProjektInfo* project, MarkerListEntry* marker);

MarkerListEntry* FindCursorEntry(ProjektInfo* project, int32_t type, const char* name);
MarkerListEntry* FindMarkerByName(ProjektInfo* project, const char* name);
MarkerListEntry* FindNextMarkerOfType(MarkerListEntry* marker, int32_t type);
MarkerListEntry* SetCursorEntry(ProjektInfo* project, const char* name, int32_t type, int32_t position,
                                uint32_t displayFlags);

int32_t GetRangeStartPos(ProjektInfo* project); // -1 without START
int32_t GetRangeEndPos(ProjektInfo* project);   // -1 without END
MarkerListEntry* GetRangeStartMarker(ProjektInfo* project);
int32_t GetLastStartPos(ProjektInfo* project); // 0 without START
int32_t GetFirstEndPos(ProjektInfo* project);  // 0 without END

int IsStartMarker(const MarkerListEntry* marker);
int IsPositionMarker(const MarkerListEntry* marker);
int IsRangeMarkerType(const ProjektInfo* project, const MarkerListEntry* marker);
int IsPlainMarkerType(const MarkerListEntry* marker);
int MarkerTypeMatches(int32_t type, int32_t wanted, int32_t secondWanted);

// direction < 0: the last marker before the position; else the first after it.
int32_t GetNeighbourMarkerPos(ProjektInfo* project, int32_t position, int32_t direction, int32_t wanted,
                              int32_t secondWanted);
MarkerListEntry* GetNeighbourMarker(ProjektInfo* project, int32_t position, int32_t direction, int32_t wanted,
                                    int32_t secondWanted);
// mode 0: any marker; mode 1: commercial start and end only. 0 when there is none.
int32_t DistanceToPrevMarker(ProjektInfo* project, int32_t position, int32_t mode);
int32_t DistanceToNextMarker(ProjektInfo* project, int32_t position, int32_t mode);

void DeleteMarkersInRange(ProjektInfo* project, int32_t from, int32_t to, const char* nameFilter, int redraw);
void CopyMarkersInRange(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to);
void CopyMarkersShifted(ProjektInfo* source, ProjektInfo* target, int32_t offset, int32_t unused,
                        int32_t secondOffset);
void SetStartEndFromRange(ProjektInfo* project);
void NormalizeRangeMarkers(ProjektInfo* project, MarkerListEntry* moved);

void LinkMarkers(MarkerListEntry* first, MarkerListEntry* second);
void UnlinkMarker(MarkerListEntry* marker);
MarkerListEntry* GetEndOfStart(ProjektInfo* project, MarkerListEntry* start);
MarkerListEntry* GetStartOfEnd(ProjektInfo* project, MarkerListEntry* end);
void UpdateEndMarkerLink(ProjektInfo* project, MarkerListEntry* end);
void SetEndToArrangementEnd(ProjektInfo* project);
// 0 when from >= to, else 1.
int SetRangeMarkers(ProjektInfo* project, int32_t from, int32_t to);

// range: an optional TRangeInfo whose left/right follow START/END.
void MoveCursorEntry(ProjektInfo* project, MarkerListEntry* marker, int32_t position, int32_t marginPercent,
                     uint32_t flags, TRangeInfo* range);
int32_t SnapMarkerPosition(ProjektInfo* project, MarkerListEntry* marker, int32_t steps, double step);
void MoveMarkerBySteps(ProjektInfo* project, MarkerListEntry* marker, int32_t steps, double step,
                       int32_t marginPercent, uint32_t flags);
// Steps of one frame (kind 2) / one view step (kind 6).
void MoveMarkerByFrames(ProjektInfo* project, MarkerListEntry* marker, int32_t steps, int32_t marginPercent);
void MoveMarkerByViewStep(ProjektInfo* project, MarkerListEntry* marker, int32_t steps,
                          int32_t marginPercent);
// Stops playback keeping the marker and moves START there (made when missing).
void SetCursorToPosition(ProjektInfo* project, int32_t position);
void SetCursorToStart(ProjektInfo* project);
// scrollOnly: the current view shows ri_Left; else START moves to the position (ri_Left when
// there is no START).
void SetCursorPosition(ProjektInfo* project, int32_t position, int scrollOnly);
// START one nudge step left / right (four steps unless playing), inside 0..pi_Size.
void NudgeStartMarkerLeft(ProjektInfo* project);
void NudgeStartMarkerRight(ProjektInfo* project);
// The arrow keys step START (virtual keys 0x25 left, 0x27 right; others are ignored). With Shift
// the step grows while the key repeats (keyFlags 0x4000), measured on other when project is
// not a visible arrangement; without Shift one nudge step (large with Ctrl).
void HandleMarkerKey(ProjektInfo* project, uint32_t key, int32_t repeat, uint32_t keyFlags, int32_t extra,
                     ProjektInfo* other);
// The cursor (START, else ri_Left) lies in the visible span of the current view.
int IsCursorInView(ProjektInfo* project);
// Moves START to the POSITION marker named n.
void GotoPositionMarker(ProjektInfo* project, int32_t n);
// Step kinds: 1 ms, 2 frame, 3..6 view metrics, 7 one beat, else the grid step.
double GetStepSize(ProjektInfo* project, int32_t kind);
double GetNudgeStep(ProjektInfo* project, int large);
double GetGridStepDefault(ProjektInfo* project);

// Position markers: at the play position during playback, else at ri_Left; "1".."10" are named
// by their number, above 10 by the name the user types (the number when none is typed).
MarkerListEntry* SetPositionMarker(ProjektInfo* project, int32_t n, int duringPlayback);
void DeletePositionMarkers(ProjektInfo* project);
void DistributePositionMarkers(ProjektInfo* project);

// Copies every marker of source into target (no notifications; undo copies and restores).
// False when a record cannot be had (the markers copied so far stay).
bool CopyAllMarkers(ProjektInfo* source, ProjektInfo* target);
