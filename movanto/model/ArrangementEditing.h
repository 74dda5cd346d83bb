// Edits of whole track ranges that the insert modes share: splitting at a position, giving split
// halves their own groups, opening a gap, clearing a span, marking objects from a position; and
// the object-editing operations they stand on: pasting a track's objects, cutting a range, moving
// an object between tracks, duplicating the selection, copying and pasting a marked range
// through the program's object clipboard. Positions are samples; tracks are 0-based. GUI thread.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// ple_Flags: marked for group renumbering.
#define PLE_MARKED_FOR_REGROUP 0x10u
// ple_Flags: remembered selection of the linked shift.
#define PLE_SHIFT_REMEMBERED 0x400000u
// si_PartnerFlags, the track's own flag word: the track takes no pasted objects.
#define TRACK_PASTE_LOCKED 0x40u

// --- Object editing ---

bool IsTrackPasteLocked(const SampleInfo* track);
// Unlinks the object from the track under the list lock, marks the track for redraw, releases its
// sample and frees it. False when the object is not on the track.
bool DeleteObjectFromTrack(SampleInfo* track, PlayListEntry* object);
// Moves the object from one track to another, shifted earlier by offset; false when it is not on
// the source track.
bool MoveObjectToTrack(SampleInfo* target, SampleInfo* source, PlayListEntry* object, int32_t offset);
// Copies every object of the source track into the target track with its start moved by offset.
// The number copied, -1 when a copy could not be made (the copies made so far stay).
int32_t PasteTrackObjects(ProjektInfo* target, SampleInfo* targetTrack, const SampleInfo* source,
                          int32_t offset);
// Removes what lies in from .. to on the track: objects inside are deleted, objects across an
// edge are split there first. False when a split failed (what was done stays).
bool CutTrackRange(ProjektInfo* arrangement, SampleInfo* track, int32_t from, int32_t to);
// Gives the objects that carry the bits new group numbers, one new number per old number, and
// clears the bits. The number of objects given a new group.
int32_t RenumberMarkedGroups(ProjektInfo* arrangement, uint32_t bits);
// Every group number (ple_Group, ple_PrevGroup) of the arrangement that another open arrangement
// uses is replaced by a fresh number. False when the numbers ran out.
bool MakeGroupNumbersUnique(ProjektInfo* arrangement);
// Duplicates the selected objects in place, each copy right behind the object it copies, and
// gives the copies' groups new numbers. The number of copies.
int32_t CopySelectedObjects(ProjektInfo* arrangement, int32_t operation, int32_t reserved);
// Clears ple_Flags bit 0x1 on every object but keep that starts in from .. from + length.
void DeselectObjectsInRange(ProjektInfo* arrangement, const PlayListEntry* keep, int32_t from,
                            int32_t length);

// The program's object clipboard: the parts of the objects inside the marked range (ri_Left ..
// ri_Right), with their track indices and positions from the range start.
bool CopyMarkedRangeToClipboard(ProjektInfo* arrangement);
// Pastes the clipboard at the position (2147483647: behind the last object) from the track on.
// False for an empty clipboard, a storyboard-type arrangement or no track left.
bool PasteClipboard(ProjektInfo* arrangement, int32_t position, int32_t track);
int32_t GetClipboardObjectCount();
void ClearObjectClipboard();

// --- Track ranges: a negative first becomes 0, a negative or too large last the last track;
// E_INVALIDARG for a first at or beyond the track count or a last below the first. ---

// 0, or 1 when the arrangement holds no object (then first > last).
HRESULT GetUsedTrackRange(ProjektInfo* arrangement, int32_t* first, int32_t* last);
// E_FAIL when last - first reaches the track count; a span past the last track is moved up.
HRESULT FitTrackRange(ProjektInfo* arrangement, int32_t first, int32_t last, int32_t* fittedFirst,
                      int32_t* fittedLast);
// Objects across the position are split there; an object of a group splits all members of its
// group that cross the position. E_FAIL when a split failed.
HRESULT SplitTrackRangeAtPosition(ProjektInfo* arrangement, int32_t position, int32_t first, int32_t last);
// One track, then the groups behind the position renumbered.
HRESULT SplitTrackAtPosition(SampleInfo* track, ProjektInfo* arrangement, int32_t position);
HRESULT RenumberGroupsFromPosition(ProjektInfo* arrangement, int32_t position);
// Split, renumber, then everything from the position on moves right by length.
HRESULT OpenGap(ProjektInfo* arrangement, int32_t position, int32_t length, int32_t first, int32_t last,
                int linked);
// Drags everything that starts at or after the position on the tracks (with their groups) by
// length. 1 for length 0, 0 otherwise, E_FAIL when the drag was cut short.
HRESULT ShiftObjectsFromPosition(ProjektInfo* arrangement, int32_t position, int32_t length, int linked,
                                 int32_t first, int32_t last);
// Drags exactly the listed objects by distance (all or none). 0, or E_FAIL when the drag was cut.
HRESULT ShiftListedObjects(ProjektInfo* arrangement, const std::vector<PlayListEntry*>& objects,
                           int32_t distance);
// Moves the end edges of the objects ending at the (snapped) position by distance when all of
// them allow it, then drags what lies behind them on the track and the next track. 1.
HRESULT ShiftObjectsAtPosition(ProjektInfo* arrangement, int32_t position, int32_t distance, int withGroups,
                               int32_t track, int32_t firstStart, int32_t nextTrack);
// Removes what lies in position .. position + length on the tracks (end clamped to 2147483647).
HRESULT ClearRange(ProjektInfo* arrangement, int32_t position, int32_t length, int32_t first, int32_t last);

// Marking: 0 when something was marked, 1 when not, E_INVALIDARG for missing arguments.
HRESULT MarkObjectsFromPosition(ProjektInfo* arrangement, SampleInfo* track, int32_t position, uint32_t bits,
                                int withGroups);
HRESULT MarkAllTracksFromPosition(ProjektInfo* arrangement, int32_t position, uint32_t bits);
HRESULT MarkTrackRangeFromPosition(ProjektInfo* arrangement, int32_t position, uint32_t bits, int32_t first,
                                   int32_t last);
HRESULT MarkObjectOrGroup(ProjektInfo* arrangement, PlayListEntry* object, int32_t position, uint32_t bits);
HRESULT MarkObjectsEndingAt(ProjektInfo* arrangement, int32_t position, uint32_t bits, int32_t first,
                            int32_t last);
