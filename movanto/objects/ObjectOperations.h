// The operations of the arrangement editor on objects: the numbered per-track operations and the
// arrangement-wide commands built from them (select, deselect, toggle, mark, delete, split,
// duplicate, group, colour, name and anchor), cutting at a position, and the group numbers that
// bind objects together, kept unique over every open arrangement. GUI thread; the records are
// changed in place, the callers decide about redraw, undo and the change count as listed.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <vector>

// ple_Flags bits of this unit (the model defines the others it shares).
#define OBJ_FLAG_USER_MARK 0x4u         // operations 5 and 6
#define OBJ_FLAG_JUST_PASTED 0x10u      // copy whose group numbers still need renumbering
#define OBJ_FLAG_HELD_OUT 0x400u        // taken out of the selection during a change
#define OBJ_FLAG_REPAINT 0x1000u        // picture needs re-rendering
#define OBJ_FLAG_OFF 0x20000u           // switched off
#define OBJ_FLAG_TO_DUPLICATE 0x400000u // marked for duplication (operation 20)
#define OBJ_FLAG_WAS_SELECTED 0x800000u // selected before the last deselection
#define OBJ_FLAG_EXCLUDED 0x2000000u    // left out of counts and searches

// The operations of DoTrackObjectOperation.
enum TTrackObjectOperation : int32_t {
    TOO_DELETE_SELECTED = 1,
    TOO_SELECT_TOUCHING = 2,
    TOO_DESELECT_TOUCHING = 3,
    TOO_TOGGLE = 4,
    TOO_MARK = 5,
    TOO_UNMARK = 6,
    TOO_SPLIT = 7,
    TOO_ANCHOR = 8,
    TOO_DELETE_UNSELECTED = 9,
    TOO_DUPLICATE = 10,
    TOO_GROUP = 11,
    TOO_UNGROUP = 12,
    TOO_SELECT_GROUP = 13,
    TOO_COLOUR = 14,
    TOO_NAME = 15,
    TOO_COLOUR2 = 18,
    TOO_DUPLICATE_MARKED = 20,
};

// What one operation reads: the time range (or position, group number), the name of operation
// 15 and the colour of operations 14 and 18, each in a field of its own type.
struct TrackOperationArgs {
    int32_t from = 0;
    int32_t to = 0;
    const char* name = nullptr;
    uint32_t colour = 0;
};

// Applies the operation to every object of the track (successor taken before the operation runs).
// 1 only when operation 3 deselected at least one selected object, else 0; 0 for null arguments.
int DoTrackObjectOperation(ProjektInfo* arrangement, SampleInfo* track, const TrackOperationArgs& args,
                           int32_t operation);
// Deletes the object and, when its successor is a single-track transition, that transition first.
// *next becomes the object the walk goes on with.
void DeleteObjectWithTransition(SampleInfo* track, PlayListEntry* object, PlayListEntry** next);

// The START and END markers (the cursor and the marked end) snapped to the grid.
void GetSnappedRange(ProjektInfo* project, int32_t* from, int32_t* to);
// The operation on every unlocked track (withLocked: every track). The sum of the results.
int ApplyToTracks(ProjektInfo* arrangement, const TrackOperationArgs& args, int32_t operation,
                  bool withLocked);

// --- Arrangement-wide operations (nothing for a null project or a wave project) ---
void SelectAllObjects(ProjektInfo* arrangement);
int DeselectObjectsOfRange(ProjektInfo* arrangement, int32_t from, int32_t to);
void ToggleObjectSelection(ProjektInfo* arrangement);
void MarkSelectedObjects(ProjektInfo* arrangement);
void UnmarkSelectedObjects(ProjektInfo* arrangement);
void SelectObjectsInRange(ProjektInfo* arrangement, int32_t operation, bool undo);
// mode non-zero: the selected objects, 0: the unselected ones; mode > 1 records no undo step.
void DeleteObjectsByMode(ProjektInfo* arrangement, int32_t mode);
// Only while the snapped START equals the snapped END. False when nothing was done.
bool SetAnchorOfSelectedObjects(ProjektInfo* arrangement);
void ApplyToSelectedObjects(ProjektInfo* arrangement, const TrackOperationArgs& args, int32_t operation);
void SetColourOfSelectedObjects(ProjektInfo* arrangement, uint32_t colour);
void SetColour2OfSelectedObjects(ProjektInfo* arrangement, uint32_t colour);
void SetNameOfSelectedObjects(ProjektInfo* arrangement, const char* name);
PlayListEntry* FindFirstSelectedObject(ProjektInfo* arrangement);
// The first object (track order) whose source project's kind word (pi_SampleFlags) equals kind.
PlayListEntry* FindObjectBySourceKind(ProjektInfo* arrangement, uint32_t kind);
PlayListEntry* FindObjectAt(ProjektInfo* arrangement, int32_t position, SampleInfo** track);
PlayListEntry* FindSelectedObjectAt(ProjektInfo* arrangement, int32_t position, SampleInfo** track);
int32_t GetLongestSelectedObject(ProjektInfo* arrangement);
// Widens [*from, *to] over the track's selected objects; their number.
int32_t GetSelectionBounds(SampleInfo* track, int32_t* from, int32_t* to);
// Toggles the off bit of the highlighted audio objects (selected, or under the resting mouse).
// True when any changed.
bool ToggleOffOfSelectedObjects(ProjektInfo* arrangement);

// mode bit 0: the right parts stay selected; bit 1: the left parts. False when nothing was split.
bool SplitObjectsAtPosition(ProjektInfo* arrangement, int32_t position, int32_t mode);
// Splits the selected objects of every track at the position. 0 as soon as one split fails.
int SplitSelectedObjectsAt(ProjektInfo* arrangement, int32_t position);
bool SplitObjectsAtCursor(ProjektInfo* arrangement, int32_t mode);
// Cuts at the position and deletes the start (deleteEnd false) or the end of the scene there,
// closing the gap. False when nothing was cut.
bool RemoveScenePart(ProjektInfo* arrangement, int32_t position, bool deleteEnd);
// Removes the selected objects (without a selection, the object of the first track under the play
// cursor with its group) and closes their gaps on the first track: the selected objects of the
// other tracks are deleted, each one of the first track leaves its place to what follows, and the
// START marker goes to where the first of them began. In a storyboard draw mode the storyboard
// deletes its selection instead. False when nothing was removed.
bool RemoveObjectAtCursor(ProjektInfo* arrangement);

// --- Groups: numbers 1..59999, 0 no group ---
int32_t NextUnusedGroupNumber();
void ResetGroupCounter();
bool ArrangementUsesGroupNumber(const ProjektInfo* arrangement, int32_t n);
// Whether an open arrangement other than the given one (null: any) uses n.
bool IsGroupNumberUsedElsewhere(const ProjektInfo* arrangement, int32_t n);
void ReplaceGroupNumber(ProjektInfo* arrangement, int32_t from, int32_t to);
void ReplaceGroupNumberOfPasted(ProjektInfo* arrangement, int32_t from, int32_t to);
int RenumberGroupsOfPastedObjects(ProjektInfo* arrangement);
void RenumberPastedGroupsByMap(ProjektInfo* arrangement);
PlayListEntry* SetObjectGroup(PlayListEntry* object, int32_t n);
void RegroupObjects(ProjektInfo* arrangement, int32_t from, int32_t n);
void SetGroupOfObjectOrItsGroup(PlayListEntry* object, int32_t n);
// False (nothing changed) when no group number is free.
bool GroupObjects(const std::vector<PlayListEntry*>& objects);
bool GroupTwoObjects(PlayListEntry* a, PlayListEntry* b);
// Groups the selection under a free number. When none is free the user is told so and nothing
// changes: false.
bool BuildGroup(ProjektInfo* arrangement);
// Whether a selected object belongs to a group.
bool SelectionHasGroup(const ProjektInfo* arrangement);
// The selected objects leave their groups (each goes back to the group it was in before, if
// any), in one undo step; false when none of them was grouped.
bool DissolveSelectedGroups(ProjektInfo* arrangement);
void SelectObjectsOfGroup(ProjektInfo* arrangement, int32_t n);
void SelectObjectWithGroup(ProjektInfo* arrangement, PlayListEntry* object, uint32_t bits);
void ClearFlagsOfGroup(ProjektInfo* arrangement, PlayListEntry* object, uint32_t bits, bool mark);
void SetObjectFlagsOfTrack(SampleInfo* track, uint32_t bits);
void ClearObjectFlagsOfTrack(SampleInfo* track, uint32_t bits);
void SetObjectFlagsOfArrangement(ProjektInfo* arrangement, uint32_t bits);
void ClearObjectFlagsOfArrangement(ProjektInfo* arrangement, uint32_t bits);
// Every object whose ple_Flags has any bit of mask (mask 0: every object) gets bits.
void AddObjectFlagsWhere(SampleInfo* track, uint32_t mask, uint32_t bits);
void AddObjectFlagsWhereInArrangement(ProjektInfo* arrangement, uint32_t mask, uint32_t bits);
// Clear bits of the edit word (ple_EditFlags); with mark, objects that had any of them are marked
// for redraw. Everywhere: every open arrangement.
void ClearThirdWordBitsOfTrack(SampleInfo* track, uint32_t bits, bool mark);
void ClearThirdWordBits(ProjektInfo* arrangement, uint32_t bits, bool mark);
void ClearThirdWordBitsEverywhere(uint32_t bits, bool mark);
// The same on the join word (ple_JoinFlags).
void ClearFourthWordBitsOfTrack(SampleInfo* track, uint32_t bits, bool mark);
void ClearFourthWordBits(ProjektInfo* arrangement, uint32_t bits, bool mark);
// pi_Flags of every open arrangement.
void SetProjectFlagsOfAllArrangements(uint32_t bits);
void ClearProjectFlagsOfAllArrangements(uint32_t bits);
// Clears pi_Flags bits on every open wave project and on the arrangement's MIDI sub-projects.
void ClearProjectFlagsEverywhere(uint32_t bits, ProjektInfo* arrangement);

// si_PartnerFlags: the track is held out of a whole-arrangement change (AreAllObjectsInside
// answers false for it while it has objects).
#define TRACK_FLAG_HELD 0x1u
// si_SavedFlags: TRACK_FLAG_HELD as SaveAndSetTrackFlag found it.
#define TRACK_SAVED_HELD 0x2u
// Every track of the arrangement: its TRACK_FLAG_HELD is kept in TRACK_SAVED_HELD, then set.
void SaveAndSetTrackFlag(ProjektInfo* arrangement);
// Every track of the arrangement: TRACK_FLAG_HELD becomes what was kept. Null: every open
// arrangement (RestoreTrackFlagOfAll).
void RestoreTrackFlag(ProjektInfo* arrangement);
void RestoreTrackFlagOfAll();

// Resource texts.
#define IDS_NO_GROUP_NUMBER_FREE 1607 // "Aucun numéro de groupe libre !"
