// Object list operations: every track's objects kept ordered by start, an object's media span
// kept in step with its timeline span and inside what its media allows, the frame raster marks,
// the crossfades between neighbouring clips and the transition objects between them, the
// active-object mark and a few walks of the arranger. GUI thread only; see ResortTransitions
// for the one place that takes the list lock.
#pragma once

#include "model/records/CountedList.h"
#include "model/Forward.h"

#include <cstdint>

// ple_Flags used here (stored in the project files).
#define PLE_PROTECTED 0x4u
#define PLE_LOOPING 0x40u
#define PLE_END_XFADE 0x80u
#define PLE_START_XFADE 0x100u
#define PLE_MOVED 0x400000u
#define PLE_TIME_STRETCHED 0x1000000u

// ple_Flags2: tested by the edge-trim rules of the drag.
#define PLE2_EDGE_TRIM 0x80000u

// ple_EditFlags.
#define PLE_EDIT_FADEOUT_BY_XFADE 0x1u
#define PLE_EDIT_FADEIN_BY_XFADE 0x2u
#define PLE_EDIT_ACTIVE 0x80000u
#define PLE_EDIT_MARKED 0x1000000u
#define PLE_EDIT_END_ON_FRAME 0x2000000u
#define PLE_EDIT_LENGTH_ON_FRAME 0x4000000u
#define PLE_EDIT_MENU_FRONT_FADE 0x80000000u

// ple_PictureFlags: a video or picture object placed like a transition object.
#define PLE_PICTURE_AS_TRANSITION 0x40000000u

// Media kinds (si_Flags) the rules tell apart.
#define OBJ_KIND_STRETCHABLE 0x3bu // audio, MIDI, video, WAVE
#define OBJ_KIND_AUDIO_FAMILY 0x2bu
#define OBJ_KIND_VISUAL_FAMILY 0x12010u
#define OBJ_KIND_VIDEO_PICTURE 0x2010u
#define OBJ_KIND_AUDIO_OR_MIDI 0x0bu

// The ceiling of positions an edge may reach.
#define OBJ_POSITION_CEILING 2147483646
// The latest media end of a MIDI object.
#define OBJ_MIDI_MAX_END 2147483547

// UpdateObjectSourceBounds: which bounds changed.
#define SOURCE_BOUND_START 1
#define SOURCE_BOUND_END 2
#define SOURCE_BOUNDS_BOTH 3

// Groups of selected clips that share a start (or an end) during a drag.
struct ObjectGroupMember {
    TListNode ogm_Node;
    PlayListEntry* ogm_Object;
};
struct ObjectTimeGroup {
    TListNode otg_Node;
    TCountedList otg_Members; // ObjectGroupMember records, in object order
    int32_t otg_Key;          // the start (or end) the members shared
};
// Adds the object to the group of the key (a new group when none has it). False when no memory.
bool AddObjectToTimeGroup(TCountedList* groups, PlayListEntry* object, int32_t key);
// Frees every group and member record; the list is empty afterwards.
void FreeObjectTimeGroups(TCountedList* groups);

// Links the object into the track's list by ple_StartZeit: fromEnd puts it behind objects of
// the same start, otherwise in front of them.
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track, bool fromEnd);
// The same place found from `near`, an object of the track next to where the object was or goes
// (a moved object's old neighbour), so that a short move does not walk the whole track. On a
// track in start order the place is the one InsertObjectSorted finds; null near: that function.
void InsertObjectSortedNear(PlayListEntry* object, SampleInfo* track, bool fromEnd, PlayListEntry* near);
// What UpdateTrackCrossfades does to one track, done only for the clips next to the given objects
// of the track (a moved object at its new place, an old neighbour at its old place): on a track
// whose crossfades were up to date before the change, the result is the same as a full update.
void UpdateCrossfadesAround(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* const* objects,
                            int count, bool forceChanged);
// The stretch tool is on or the object's own switch, and its media is audio, MIDI, video or WAVE.
bool IsObjectTimeStretched(const PlayListEntry* object);
// The object's source span at the arrangement's rate.
int32_t GetObjectSourceLength(const PlayListEntry* object);
// The media end the object may reach (OBJ_MIDI_MAX_END for MIDI), and the latest ple_EndZeit.
int32_t GetObjectMaxEndSample(const PlayListEntry* object);
int32_t GetObjectLatestEnd(const PlayListEntry* object);

// On the video frame raster (pi_RasterUnit 3) only: media origin on the raster, media span cut to
// the media, timeline end following the media span.
void CorrectStartAndEndSample(ProjektInfo* arrangement, PlayListEntry* object);
// Sets PLE_EDIT_END_ON_FRAME / PLE_EDIT_LENGTH_ON_FRAME; true when the media length lies on the raster.
bool CheckObjectFrameAlignment(PlayListEntry* object, ProjektInfo* arrangement);
void ClearFrameAlignmentMarks(ProjektInfo* arrangement);
// Re-derives the originals (or the tempo factor of a stretched object) after the media span changed.
void UpdateObjectSourceBounds(PlayListEntry* object, ProjektInfo* arrangement, int32_t which);

// Edge moves by delta samples; the media span follows (reversal-aware). Callers limit delta first
// with the Clamp functions below.
void MoveObjectStart(PlayListEntry* object, int32_t delta, ProjektInfo* arrangement);
void ExtendObjectEnd(PlayListEntry* object, int32_t delta, ProjektInfo* arrangement);
void MoveObjectEdges(PlayListEntry* object, int32_t endDelta, int32_t startSampleDelta,
                     int32_t endSampleDelta, ProjektInfo* arrangement);
PlayListEntry* MoveObject(PlayListEntry* object, int32_t delta, ProjektInfo* arrangement);

// Cut *delta so that the edit stays inside the media, the stretch range, position 0 and the
// ceiling OBJ_POSITION_CEILING, and keeps the fades apart.
void ClampStartEdgeDelta(PlayListEntry* object, int32_t* delta);
void ClampEndEdgeDelta(PlayListEntry* object, int32_t* delta);
void ClampMediaShiftDelta(PlayListEntry* object, int32_t* delta);
void ClampMoveByJoinedNeighbours(PlayListEntry* object, int32_t* delta);
void ClampTrackDelta(ProjektInfo* arrangement, PlayListEntry* object, int32_t trackIndex, int32_t* delta);
// Keeps a stretched length between half and twice the source length; true when it changed.
bool LimitStretchRange(int64_t sourceLength, int64_t* length);
// Shortens a stretched length whose media end would pass the ceiling; true when it changed.
bool CheckDeltaStretchEndSample(int64_t sourceLength, int64_t* length, int64_t mediaLength);

// Crossfade marks, established lengths (ple_EndXFadeLen, ple_StartXFadeLen) and transition spans
// of every track after an edit; forceChanged marks every crossfade as new. The number of tracks.
int32_t UpdateTrackCrossfades(ProjektInfo* arrangement, bool forceChanged);
// Sizes the transition to the span between prev and next (either may be null), or deletes it.
void FitTransition(PlayListEntry* transition, PlayListEntry* prev, PlayListEntry* next);
// Moves transition objects in front of the clip they lead into (under the list lock).
void ResortTransitions(ProjektInfo* arrangement);
// What ResortTransitions does to one track, done only from the clip before to the clip after each
// of the given clips: on a track in order before the change, the result is the same.
void ResortTransitionsAround(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* const* clips, int count);
int32_t GetFadeInEnd(PlayListEntry* object);
int32_t GetFadeOutStart(PlayListEntry* object);
// After a drag: which fades the crossfades made, and giving the drag up.
void UpdateCrossfadeMarks(ProjektInfo* arrangement);
void RestoreCrossfadeState(ProjektInfo* arrangement);
// Realigns groups (the first count of the list) whose members no longer share a start or end.
void CheckForStartChanges(TCountedList* groups, int32_t count);
void CheckForEndChanges(TCountedList* groups, int32_t count);

// The wave project of the object's media shows the media span the object plays.
void MarkObjectSourceRange(PlayListEntry* object);
// The selected object on the other channel of the same two-track wave project, same media span.
PlayListEntry* FindLinkedChannelObject(ProjektInfo* arrangement, PlayListEntry* object);
// At most one object of an arrangement carries PLE_EDIT_ACTIVE.
PlayListEntry* SetActiveObject(ProjektInfo* arrangement, PlayListEntry* object, bool redraw);
PlayListEntry* FindActiveObject(ProjektInfo* arrangement, int32_t* trackIndex);
// The first object whose media is audio or MIDI.
PlayListEntry* FindFirstAudioOrVideoObject(ProjektInfo* arrangement);
// The two change words of every track (si_ChangeWords) to 0; the last track.
SampleInfo* ClearTrackChangeCounters(ProjektInfo* arrangement);
void MarkTracksWithSelection(ProjektInfo* arrangement);
// Tempo factor 1.0, marked changed, an undo step of its arrangement, with redraw its dirty rows.
void ResetObjectTempo(PlayListEntry* object, bool redraw);
