// Dragging the selected objects of an arrangement: the drag modes, the limits that keep every
// affected object valid, the application with re-insertion into the target tracks, and the
// snapping and mode adjustments the mouse side uses.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <functional>

// The drag mode flags are the words of the move state (GetMoveState, model/ObjectsOnTracks.h):
// at most one of the trims, fades and the media shift is set; none set is a plain move.
#define DRAG_MODE_START_TRIM 0 // reference: ple_StartZeit
#define DRAG_MODE_END_TRIM 1   // reference: ple_EndZeit
#define DRAG_MODE_STRETCH_START 2
#define DRAG_MODE_STRETCH_END 3
#define DRAG_MODE_FADE_IN 4     // reference: GetFadeInEnd
#define DRAG_MODE_FADE_OUT 5    // reference: GetFadeOutStart
#define DRAG_MODE_MEDIA_SHIFT 6 // reference: the clicked position
#define DRAG_MODE_VOLUME 7      // no reference position

// Flags of ApplyObjectDrag.
#define DRAG_IGNORE_PROTECTION 0x1u // protection options taken as 0
#define DRAG_LIMITS_ONLY 0x2u       // only cut the deltas to what every object allows
#define DRAG_NO_FINISH 0x4u         // no transition re-sort and crossfade update

// Bits of the program options word that protect objects with ple_Flags 0x4.
#define DRAG_PROTECT_VOLUME 0x10000u
#define DRAG_PROTECT_FADES 0x20000u
#define DRAG_PROTECT_EDGES 0x40000u // trims, media shifts, neighbour edges, move limits
#define DRAG_PROTECT_MOVE 0x8000u   // not moved by a plain move
#define DRAG_PREVIEW_AT_CURSOR 0x1000000u

// Applies the drag of the selected objects of source by *delta samples and *trackDelta tracks,
// into target (the same arrangement or another one). Both deltas come back cut to what the most
// constrained object allows, down to 0. The sixth argument is not used.
void ApplyObjectDrag(ProjektInfo* source, ProjektInfo* target, int32_t* delta, int32_t* trackDelta,
                     PlayListEntry* clicked, int32_t unused, uint32_t flags);

// The reference position of the current mode (0 for a volume drag or a null object).
int32_t GetDragReferencePosition(const PlayListEntry* object);
// Snaps the object's reference plus *delta to the frame raster; *delta becomes the difference.
void SnapDragDelta(ProjektInfo* arrangement, const PlayListEntry* object, int32_t* delta);
// Per-object adjustment of the mode flags; the three outputs say which edge of a neighbour moves
// instead, or whether the object moves whole.
void UpdateDragEdgeTargets(bool smart, PlayListEntry* object, const PlayListEntry* clicked,
                           const PlayListEntry* snapshot, int32_t, int32_t, bool* moveNextStart,
                           bool* movePrevEnd, bool* plainMove);
// SnapPositionInt rounding to nearest (the position itself without raster); *caught tells whether
// a target of the mask caught it.
int32_t SnapDragPosition(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* row,
                         int32_t position, int32_t, int32_t, uint32_t mask, bool* caught);
// The snapped drag position: the cursor and the object edges of the own track first, then the
// object edges of the tracks above and below, walking outwards (a tie on both sides looks one
// track further), else the grid and frames. Row is the view row of the object's track.
int32_t SnapDragToNeighbours(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* row,
                             int32_t position);
// Marks and selects the chain of objects touching the clicked one (the arranger's mouse handling
// registers it); true when it found a group.
using DragChainHook = bool (*)(ProjektInfo* arrangement, PlayListEntry* clicked, int32_t trackIndex);
void SetDragChainHook(DragChainHook hook);
// Before the first move: moved marks on the selection, and in the smart tool the chain of touching
// objects through the hook. True when the hook found a group. The position is the clicked one.
bool PrepareDrag(ProjektInfo* arrangement, PlayListEntry* clicked, int32_t position,
                 int32_t clickedTrackIndex, uint32_t keyFlags);
// Gathers the gesture's record again after its selection changed (a drag's copy selects the copies
// in place of the originals).
void RegatherDragSession(ProjektInfo* arrangement);
// Ends the gesture's record of the objects PrepareDrag found (ClearMoveState does it), after which
// each application walks the whole arrangement.
void EndDragSession();
// Whether a gesture's objects are recorded (PrepareDrag made the record, nothing ended it).
bool HasDragSession();
// Called for every object freed: a drag gesture holding it forgets its objects.
void ForgetDragObject(const PlayListEntry* object);
// Calls f for every selected object of the arrangement with its track: from the gesture's record
// while it describes the arrangement, else by a walk of every track.
void ForEachSelectedObject(ProjektInfo* arrangement,
                           const std::function<void(SampleInfo*, PlayListEntry*)>& f);
// The first and the last track index holding a selected object (-1, -1 without selection).
void FindSelectedTrackSpan(ProjektInfo* arrangement, int32_t* first, int32_t* last);
// Sets bit in ple_EditFlags of every selected object with the object's start and end.
void MarkObjectsAtSameEnd(ProjektInfo* arrangement, const PlayListEntry* object, uint32_t bit);
