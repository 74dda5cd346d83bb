// The numbered track operations, the arrangement-wide selection, deletion, split and colour
// commands built on them, and the group numbers.
#include "objects/ObjectOperations.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/ArrangementLength.h"
#include "model/HoverMarks.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
#include "model/ViewServices.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectsInternal.h"
#include "views/DocObjectServices.h"
#include "views/DrawModeSwitch.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace objects {

// Carries out the selection, deletion, splitting, colouring, naming and grouping commands on an
// arrangement's objects. Most commands check the arrangement, send a numbered operation through
// ApplyToTracks to DoTrackObjectOperation, which walks one track, and then count the change,
// redraw or record an undo step. Selection and paste state live in flag bits on the objects, so
// one step can leave its result there for the next: SplitObjectsAtPosition leaves one side
// selected and RemoveScenePart deletes it. New group numbers come from a counter shared by all
// open arrangements.
bool IsOpenArrangement(const ProjektInfo* project) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (a == project)
            return true;
    return false;
}

// Compares addresses and never reads through object, so a pointer that is no longer in the
// arrangement simply gives null.
SampleInfo* TrackOf(ProjektInfo* arrangement, const PlayListEntry* object) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o == object)
                return t;
    return nullptr;
}

void CopyPlainMarkers(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to, int32_t shift) {
    // Copying within one arrangement is refused, as the loop would otherwise walk the very list it
    // adds to.
    if (!source || !target || source == target)
        return;
    for (auto* m = CountedListFirst<MarkerListEntry>(source->pi_CursorList); m; m = CountedListNext(m)) {
        // Both ends of the range count: with 1000 to 2000 and a shift of 500, a marker at 2000 is
        // copied to 2500. START and END markers stay behind, so the target keeps its own range.
        if (m->mle_Type == MT_START || m->mle_Type == MT_END || m->mle_StartSample < from ||
            m->mle_StartSample > to)
            continue;
        MarkerDescriptor d{m->mle_StartSample + shift, m->mle_StartSample + shift, 0x7FFF, -0x8000,
                           m->mle_Name};
        NewCursorEntry(target, m->mle_Type, &d, m);
    }
}

void ShowObjectMessage(unsigned id) {
    ShowMessageByID(id, MB_OK);
}

} // namespace objects

using namespace objects;

namespace {

// The running counter of NextUnusedGroupNumber.
int32_t g_groupCounter = 1; // GUI thread only

// Ends are exclusive on both sides: an object at 100 to 200 touches 150 to 300 but not 200 to 300.
// The selection left after a split depends on this.
bool Touches(const PlayListEntry* o, int32_t from, int32_t to) {
    return o->ple_StartZeit < to && from < o->ple_EndZeit;
}

// Strict on both sides, so a split at the object's start or end, which would leave an empty piece,
// is not attempted.
bool Inside(const PlayListEntry* o, int32_t position) {
    return o->ple_StartZeit < position && position < o->ple_EndZeit;
}

void CopyName(PlayListEntry* o, const char* name) {
    std::strncpy(o->ple_Name, name, sizeof o->ple_Name - 1);
    // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
    // hand. Longer names are cut.
    o->ple_Name[sizeof o->ple_Name - 1] = '\0';
}

} // namespace

// The transition directly behind the object goes with it. The successor handed back lies behind
// both deleted entries; a caller walking the list must continue from it, because the neighbour it
// fetched earlier may have been that transition.
void DeleteObjectWithTransition(SampleInfo* track, PlayListEntry* object, PlayListEntry** next) {
    PlayListEntry* successor = modelwalk::NextObject(object);
    if (successor && modelwalk::IsTransition(successor)) {
        PlayListEntry* after = modelwalk::NextObject(successor);
        DeleteObjectFromTrackLocked(track, successor);
        successor = after;
    }
    DeleteObjectFromTrackLocked(track, object);
    if (next)
        *next = successor;
}

// The return value is 1 only when TOO_DESELECT_TOUCHING took the selection from at least one
// object; the other operations return 0. The meaning of args.from depends on the operation: a
// range start, a position or a group number.
int DoTrackObjectOperation(ProjektInfo* arrangement, SampleInfo* track, const TrackOperationArgs& args,
                           int32_t operation) {
    if (!track)
        return 0;
    const int32_t from = args.from, to = args.to;
    int result = 0;
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = next) {
        // Fetched before the operation, because the object may be deleted. It also means that a
        // copy or a right half inserted directly behind the object is not visited in the same
        // pass.
        next = modelwalk::NextObject(o);
        const bool selected = modelwalk::IsSelected(o);
        switch (operation) {
        case TOO_DELETE_SELECTED:
        case TOO_DELETE_UNSELECTED:
            // One comparison serves both operations: selected objects go for TOO_DELETE_SELECTED,
            // unselected ones for TOO_DELETE_UNSELECTED.
            if (selected == (operation == TOO_DELETE_SELECTED)) {
                DeleteObjectWithTransition(track, o, &next);
                InvalidateTrackViews(track, -1);
            }
            break;
        case TOO_SELECT_TOUCHING:
            if (Touches(o, from, to))
                o->ple_Flags |= PLE_SELECTED;
            break;
        case TOO_DESELECT_TOUCHING:
            if (Touches(o, from, to)) {
                if (selected) {
                    // Remembers which objects lost their selection here, as opposed to those that
                    // never had it.
                    o->ple_Flags |= OBJ_FLAG_WAS_SELECTED;
                    result = 1;
                }
                o->ple_Flags &= ~PLE_SELECTED;
            }
            break;
        case TOO_TOGGLE:
            o->ple_Flags ^= PLE_SELECTED;
            break;
        case TOO_MARK:
            if (selected)
                o->ple_Flags |= OBJ_FLAG_USER_MARK;
            break;
        case TOO_UNMARK:
            if (selected)
                o->ple_Flags &= ~OBJ_FLAG_USER_MARK;
            break;
        case TOO_SPLIT:
            // A failed split (no memory) is skipped.
            if (selected && Inside(o, from) && arrangement)
                SplitObject(arrangement, o, from);
            break;
        case TOO_ANCHOR:
            if (selected)
                o->ple_AnchorOffset = from - o->ple_StartZeit;
            break;
        case TOO_DUPLICATE:
            if (selected)
                DuplicateObjectInTrack(arrangement, track, o);
            break;
        case TOO_DUPLICATE_MARKED:
            // Goes by its own flag and not by the selection.
            if (o->ple_Flags & OBJ_FLAG_TO_DUPLICATE)
                DuplicateObjectInTrack(arrangement, track, o);
            break;
        case TOO_GROUP:
            if (selected) {
                // One earlier number is remembered. An object in group 3 that joins group 7 keeps
                // 3 as its previous group, and ungrouping brings 3 back.
                o->ple_PrevGroup = o->ple_Group;
                o->ple_Group = from;
                NotifyObjectListeners(nullptr, o, PE_OBJECTS_GROUPED);
            }
            break;
        case TOO_UNGROUP:
            if (selected) {
                o->ple_Group = o->ple_PrevGroup;
                // The previous number is used up: ungrouping the same object once more leaves it
                // without a group.
                o->ple_PrevGroup = 0;
                o->ple_Flags &= ~PLE_SELECTED;
                NotifyObjectListeners(nullptr, o, PE_OBJECTS_UNGROUPED);
            }
            break;
        case TOO_SELECT_GROUP:
            // Here from is a group number, not a position.
            if (o->ple_Group == from) {
                o->ple_Flags |= PLE_SELECTED;
                o->ple_Flags &= ~OBJ_FLAG_EXCLUDED;
            }
            break;
        case TOO_COLOUR:
        case TOO_COLOUR2:
            if (selected) {
                if (operation == TOO_COLOUR)
                    o->ple_Colour = args.colour;
                else
                    o->ple_TextColour = args.colour;
            }
            o->ple_Flags |= PLE_CHANGED | OBJ_FLAG_REPAINT;
            break;
        case TOO_NAME:
            if (selected && args.name)
                CopyName(o, args.name);
            break;
        default: // 16, 17, 19 and unknown operations do nothing
            return 0;
        }
    }
    return result;
}

// Reads project without a test, so the commands check IsArrangement before they call it.
void GetSnappedRange(ProjektInfo* project, int32_t* from, int32_t* to) {
    *from = SnapPositionToGrid(project, project->RangeInfo.ri_Left, 0.0, 6);
    *to = SnapPositionToGrid(project, project->RangeInfo.ri_Right, 0.0, 6);
}

// Locked tracks are left out unless withLocked is set; selecting a whole group is the one command
// here that sets it. The sum counts the tracks whose operation returned 1.
int ApplyToTracks(ProjektInfo* arrangement, const TrackOperationArgs& args, int32_t operation,
                  bool withLocked) {
    int sum = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        if (withLocked || !IsLocked(t))
            sum += DoTrackObjectOperation(arrangement, t, args, operation);
    return sum;
}

void SelectAllObjects(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    // This also clears the selection on locked tracks, which the next step then leaves out, so
    // afterwards only objects on unlocked tracks are selected.
    DeselectObjectsOfRange(a, 0, a->pi_Size);
    ApplyToTracks(a, {0, a->pi_Size}, TOO_SELECT_TOUCHING, false);
    RedrawArrangement(a, 0);
    RecordUndoStep(a);
}

// Reaches locked tracks as well. Objects that lose their selection are marked with
// OBJ_FLAG_WAS_SELECTED.
int DeselectObjectsOfRange(ProjektInfo* a, int32_t from, int32_t to) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    int last = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        last = DoTrackObjectOperation(a, t, {from, to}, TOO_DESELECT_TOUCHING);
    return last;
}

void ToggleObjectSelection(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    ApplyToTracks(a, {}, TOO_TOGGLE, false);
    RedrawArrangement(a, 0);
    RecordUndoStep(a);
}

void MarkSelectedObjects(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    int32_t from, to;
    GetSnappedRange(a, &from, &to);
    ApplyToTracks(a, {from, to}, TOO_MARK, false);
    IncProjektChangeCount(a);
    RecordUndoStep(a);
}

void UnmarkSelectedObjects(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    int32_t from, to;
    GetSnappedRange(a, &from, &to);
    ApplyToTracks(a, {from, to}, TOO_UNMARK, false);
    RecordUndoStep(a);
}

void SelectObjectsInRange(ProjektInfo* a, int32_t operation, bool undo) {
    if (!modelwalk::IsArrangement(a))
        return;
    int32_t from, to;
    GetSnappedRange(a, &from, &to);
    ApplyToTracks(a, {from, to}, operation, false);
    RenumberGroupsOfPastedObjects(a);
    IncProjektChangeCount(a);
    // With undo false, the caller has to record the step itself.
    if (undo)
        RecordUndoStep(a);
}

// Mode 0 deletes the unselected objects and mode 1 the selected ones. A mode above 1 also deletes
// the selected ones but leaves redraw and undo to the caller, for commands such as RemoveScenePart
// that still have objects to shift.
void DeleteObjectsByMode(ProjektInfo* a, int32_t mode) {
    if (!modelwalk::IsArrangement(a))
        return;
    ApplyToTracks(a, {}, mode ? TOO_DELETE_SELECTED : TOO_DELETE_UNSELECTED, false);
    // Has to follow the deletion, since the remaining neighbours now meet differently.
    UpdateTrackCrossfades(a, false);
    IncProjektChangeCount(a);
    if (mode > 1)
        return;
    RedrawArrangement(a, 0);
    RecordUndoStep(a);
}

bool SetAnchorOfSelectedObjects(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return false;
    int32_t from, to;
    GetSnappedRange(a, &from, &to);
    // The anchor is a single position, so a range that still has a length after snapping is
    // refused and nothing changes.
    if (from != to)
        return false;
    ApplyToTracks(a, {from, from}, TOO_ANCHOR, false);
    RedrawArrangement(a, 0);
    IncProjektChangeCount(a);
    RecordUndoStep(a);
    return true;
}

// The common ending for attribute commands: apply on unlocked tracks, redraw, count the change,
// record one undo step.
void ApplyToSelectedObjects(ProjektInfo* a, const TrackOperationArgs& args, int32_t operation) {
    if (!modelwalk::IsArrangement(a))
        return;
    ApplyToTracks(a, args, operation, false);
    RedrawArrangement(a, 0);
    IncProjektChangeCount(a);
    RecordUndoStep(a);
}

void SetColourOfSelectedObjects(ProjektInfo* a, uint32_t colour) {
    TrackOperationArgs args;
    args.colour = colour;
    ApplyToSelectedObjects(a, args, TOO_COLOUR);
}

void SetColour2OfSelectedObjects(ProjektInfo* a, uint32_t colour) {
    TrackOperationArgs args;
    args.colour = colour;
    ApplyToSelectedObjects(a, args, TOO_COLOUR2);
}

void SetNameOfSelectedObjects(ProjektInfo* a, const char* name) {
    // Null is refused here, before an undo step would be recorded. An empty string passes and
    // clears the names.
    if (!name)
        return;
    TrackOperationArgs args;
    args.name = name;
    ApplyToSelectedObjects(a, args, TOO_NAME);
}

// The flags must equal kind as a whole; an object with further bits set does not match.
PlayListEntry* FindObjectBySourceKind(ProjektInfo* a, uint32_t kind) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_PI && o->ple_PI->pi_SampleFlags == kind)
                return o;
    return nullptr;
}

PlayListEntry* FindFirstSelectedObject(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o))
                return o;
    return nullptr;
}

namespace {
// Both ends are inclusive, so at position 200 an object at 100 to 200 is found before one at 200
// to 300 that follows it. track is written only on a hit, so a caller that reads it must set it
// beforehand.
PlayListEntry* FindAt(ProjektInfo* a, int32_t position, SampleInfo** track, bool selectedOnly) {
    if (!modelwalk::IsArrangement(a))
        return nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if ((!selectedOnly || modelwalk::IsSelected(o)) && o->ple_StartZeit <= position &&
                position <= o->ple_TempEndZeit) {
                if (track)
                    *track = t;
                return o;
            }
    return nullptr;
}
} // namespace

PlayListEntry* FindObjectAt(ProjektInfo* a, int32_t position, SampleInfo** track) {
    return FindAt(a, position, track, false);
}

PlayListEntry* FindSelectedObjectAt(ProjektInfo* a, int32_t position, SampleInfo** track) {
    return FindAt(a, position, track, true);
}

int32_t GetLongestSelectedObject(ProjektInfo* a) {
    int32_t longest = 0;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (modelwalk::IsSelected(o))
            longest = std::max(longest, o->ple_EndZeit - o->ple_StartZeit);
    });
    return longest;
}

// Only widens the bounds it is given, so results can be gathered over several tracks. The caller
// must start with a large from and a small to; with nothing selected both stay as they were.
int32_t GetSelectionBounds(SampleInfo* track, int32_t* from, int32_t* to) {
    int32_t count = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (modelwalk::IsSelected(o)) {
            *from = std::min(*from, o->ple_StartZeit);
            *to = std::max(*to, o->ple_EndZeit);
            ++count;
        }
    return count;
}

bool ToggleOffOfSelectedObjects(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return false;
    bool changed = false;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        // Works on highlighted objects, not on selected ones, and only on the audio kinds.
        if (IsObjectHighlighted(o) && modelwalk::IsKind(o, OBJ_KIND_AUDIO_FAMILY)) {
            o->ple_Flags ^= OBJ_FLAG_OFF;
            o->ple_Flags |= PLE_CHANGED;
            changed = true;
        }
    });
    // No undo step is recorded here; the return value tells the caller whether anything changed.
    if (changed) {
        IncProjektChangeCount(a);
        RedrawArrangement(a, 0);
    }
    return changed;
}

// --- Cutting at a position ---

bool SplitObjectsAtPosition(ProjektInfo* a, int32_t position, int32_t mode) {
    if (!modelwalk::IsArrangement(a))
        return false;
    // Counts the selected objects that the position cuts. If there are any, only selected objects
    // are split; otherwise every object under the position is, on all tracks.
    int32_t counted = 0;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (modelwalk::IsSelected(o) && o->ple_StartZeit < position && position < o->ple_TempEndZeit)
            ++counted;
    });
    // With nothing selected to cut, the old selection is dropped first, so that in modes 1 and 2
    // only the new pieces end up selected.
    if (counted == 0 && (mode & 3))
        DeselectObjectsOfRange(a, 0, 0x7fffffff);
    bool split = false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        PlayListEntry* next = nullptr;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = next) {
            next = modelwalk::NextObject(o);
            if (!Inside(o, position) || (counted && !modelwalk::IsSelected(o)))
                continue;
            PlayListEntry* right = SplitObject(a, o, position);
            if (!right)
                continue;
            split = true;
            // Both halves are selected at first; the deselection after the loop takes one side
            // away again.
            if (mode != 0 || counted) {
                o->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
                right->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
            }
        }
    }
    if (!split)
        return false;
    // Pieces that carry the just-pasted flag get group numbers of their own, so that they no
    // longer share one with the objects they came from.
    RenumberPastedGroupsByMap(a);
    // Mode 2 keeps the left side selected, mode 1 the right side. For an object at 100 to 300 cut
    // at 200, deselecting 0 to 200 touches only the left half, because the right one starts
    // exactly at 200.
    if (mode & 2)
        DeselectObjectsOfRange(a, position, a->pi_Size);
    else if ((mode & 1) || counted)
        DeselectObjectsOfRange(a, 0, position);
    SetActiveObject(a, nullptr, false);
    IncProjektChangeCount(a);
    NotifyObjectListeners(a, FindFirstSelectedObject(a), PE_OBJECT_PRESSED);
    return true;
}

int SplitSelectedObjectsAt(ProjektInfo* a, int32_t position) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        PlayListEntry* next = nullptr;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = next) {
            next = modelwalk::NextObject(o);
            // The first failed split ends the command with 0, while splits already made remain.
            // With nothing to split the result is 1.
            if (modelwalk::IsSelected(o) && Inside(o, position) && !SplitObject(a, o, position))
                return 0;
        }
    }
    return 1;
}

bool SplitObjectsAtCursor(ProjektInfo* a, int32_t mode) {
    if (!modelwalk::IsArrangement(a))
        return false;
    return SplitObjectsAtPosition(a, SnapPositionToGrid(a, a->RangeInfo.ri_Left, 0.0, 6), mode);
}

bool RemoveScenePart(ProjektInfo* a, int32_t position, bool deleteEnd) {
    if (!modelwalk::IsArrangement(a))
        return false;
    SampleInfo* foundTrack = nullptr;
    // Looked up before the split, because afterwards two pieces meet at this position and the
    // original is no longer whole.
    PlayListEntry* found = FindObjectAt(a, position, &foundTrack);
    const bool foundSelected = found && modelwalk::IsSelected(found);
    const bool selectedAt = FindSelectedObjectAt(a, position, nullptr) != nullptr;
    // Mode 1 leaves the part behind the position selected, mode 2 the part before it; that
    // selection is what gets deleted below.
    if (!SplitObjectsAtPosition(a, position, deleteEnd ? 1 : 2))
        return false;
    int32_t gap = 0;
    // The gap is the length of the first selected piece, measured before it is deleted. It stays
    // 0, and nothing moves up, when a selected object lies at the position but the first object
    // found there is not selected.
    if (!selectedAt || foundSelected) {
        if (PlayListEntry* first = FindFirstSelectedObject(a))
            gap = first->ple_TempEndZeit - first->ple_StartZeit;
    }
    // Mode 2 deletes without a redraw or an undo step.
    DeleteObjectsByMode(a, 2);
    if (gap != 0) {
        int32_t firstTrack = -1, lastTrack = -1;
        // When the object found was selected, only its own track closes up.
        if (foundSelected && foundTrack) {
            firstTrack = lastTrack = foundTrack->si_TrackIndex;
        }
        // For an object at 1000 to 5000 cut at 2000, deleting the start gives a gap of 1000, and
        // what follows moves from 2000 to 1000. Deleting the end gives a gap of 3000, and a clip
        // at 5000 moves to 2000.
        ShiftObjectsFromPosition(a, position, -gap, 1, firstTrack, lastTrack);
        if (!deleteEnd) {
            // The cursor moves along with the material it stood on, but not below 0.
            a->RangeInfo.ri_Left = std::max(0, a->RangeInfo.ri_Left - gap);
        }
    }
    return true;
}

bool RemoveObjectAtCursor(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return false;
    if (views::IsStoryboardDrawMode(a)) {
        const DocObjectServices& s = GetDocObjectServices();
        // In storyboard mode the view's own deletion takes over; without such a service the answer
        // is false.
        return s.deleteStoryboardSelection && s.deleteStoryboardSelection(a);
    }
    SampleInfo* first = modelwalk::FirstTrack(a);
    if (!first)
        return false;
    // With nothing selected, the object under the cursor on the first track is taken, together
    // with its group.
    if (!FindFirstSelectedObject(a)) {
        const int32_t cursor = a->RangeInfo.ri_Left;
        PlayListEntry* under = nullptr;
        for (PlayListEntry* o = modelwalk::FirstObject(first); o; o = modelwalk::NextObject(o))
            if (o->ple_StartZeit <= cursor && cursor < o->ple_EndZeit)
                under = o; // the last one under the cursor
        if (!under)
            return false;
        SelectObjectWithGroup(a, under, PLE_SELECTED);
    }
    // On the other tracks the objects are only deleted. Gaps are closed for the first track's
    // objects, further down.
    for (SampleInfo* t = modelwalk::NextTrack(first); t; t = modelwalk::NextTrack(t))
        if (!IsLocked(t))
            DoTrackObjectOperation(a, t, {}, TOO_DELETE_SELECTED);
    CalcTempObjectBounds(a, first);
    int32_t firstStart = -1;
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(first); o; o = next) {
        next = modelwalk::NextObject(o);
        if (!modelwalk::IsSelected(o))
            continue;
        const int32_t start = o->ple_StartZeit;
        // Measured up to the next entry's start, not the object's own end. With an object at 0 to
        // 1000 and the next one at 900, the rest moves up by 900 and the next one starts at 0. It
        // must be read before the deletion, which may remove that entry.
        const int32_t end = next ? next->ple_StartZeit : o->ple_EndZeit;
        if (firstStart < 0)
            firstStart = start;
        // Updates next, so the loop does not go on with a transition that was deleted along with
        // the object.
        DeleteObjectWithTransition(first, o, &next);
        InvalidateTrackViews(first, -1);
        // Nothing is shifted when the next entry starts at the same position as the deleted one.
        if (end > start)
            ShiftObjectsFromPosition(a, end, start - end, 1, -1, -1);
    }
    UpdateArrangementLength(a, 0, 1, 1);
    // The cursor goes to where the first deleted object began; -1 means that none was deleted on
    // this track.
    if (firstStart >= 0)
        a->RangeInfo.ri_Left = firstStart;
    IncProjektChangeCount(a);
    return true;
}

// --- Groups ---

void ResetGroupCounter() {
    // Counting starts at 1, because 0 stands for no group.
    g_groupCounter = 1;
}

bool ArrangementUsesGroupNumber(const ProjektInfo* a, int32_t n) {
    bool used = false;
    ForEachObject(const_cast<ProjektInfo*>(a), [&](SampleInfo*, PlayListEntry* o) {
        // The previous number counts as used too, since ungrouping can bring it back.
        used = used || o->ple_Group == n || o->ple_PrevGroup == n;
    });
    return used;
}

// Leaves out arrangement a. With null nothing is left out, and the question covers all open
// arrangements.
bool IsGroupNumberUsedElsewhere(const ProjektInfo* a, int32_t n) {
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
        if (p != a && ArrangementUsesGroupNumber(p, n))
            return true;
    return false;
}

// Returns 0 when every number up to the limit is taken, which callers must handle. The counter
// moves past the number given out, so a second call returns another one even if the first has not
// been stored in an object yet.
int32_t NextUnusedGroupNumber() {
    for (int32_t n = g_groupCounter; n <= GROUP_NUMBER_LIMIT; ++n) {
        if (!IsGroupNumberUsedElsewhere(nullptr, n)) {
            g_groupCounter = n + 1;
            return n;
        }
    }
    return 0;
}

void ReplaceGroupNumber(ProjektInfo* a, int32_t from, int32_t to) {
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        // The two fields are tested separately, as either one may hold the number alone.
        if (o->ple_Group == from)
            o->ple_Group = to;
        if (o->ple_PrevGroup == from)
            o->ple_PrevGroup = to;
    });
}

void ReplaceGroupNumberOfPasted(ProjektInfo* a, int32_t from, int32_t to) {
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        // Originals that share the number keep it; only freshly pasted objects are rewritten.
        if (!(o->ple_Flags & OBJ_FLAG_JUST_PASTED))
            return;
        if (o->ple_Group == from)
            o->ple_Group = to;
        if (o->ple_PrevGroup == from)
            o->ple_PrevGroup = to;
    });
}

int RenumberGroupsOfPastedObjects(ProjektInfo* a) {
    ResetGroupCounter();
    // A number already given out in this run belongs to pasted objects only: it is kept.
    std::vector<int32_t> given;
    // Takes the number by value, because ReplaceGroupNumberOfPasted rewrites the object's field
    // while this is still running.
    auto renumber = [&](int32_t old) {
        if (old == 0 || std::find(given.begin(), given.end(), old) != given.end())
            return;
        if (!IsGroupNumberUsedElsewhere(nullptr, old))
            return;
        const int32_t n = NextUnusedGroupNumber();
        if (n == 0)
            return;
        // Rewrites all pasted objects of that group at once, so they stay together. If group 3
        // becomes 5, the next pasted member already holds 5, is found in given and is left alone.
        ReplaceGroupNumberOfPasted(a, old, n);
        given.push_back(n);
    };
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (!(o->ple_Flags & OBJ_FLAG_JUST_PASTED))
            return;
        renumber(o->ple_Group);
        renumber(o->ple_PrevGroup);
    });
    // Cleared only after the walk: ReplaceGroupNumberOfPasted recognises its objects by this flag.
    ClearObjectFlagsOfArrangement(a, OBJ_FLAG_JUST_PASTED);
    return 0;
}

// Pasted objects that shared a number share a new one afterwards: if two of them had group 4 and
// the first is given 9, the map hands 9 to the second as well. One map serves current and previous
// numbers, so the link between the two fields survives.
void RenumberPastedGroupsByMap(ProjektInfo* a) {
    ResetGroupCounter();
    std::unordered_map<int32_t, int32_t> map;
    auto lookup = [&](int32_t old) -> int32_t {
        if (old == 0)
            return 0;
        auto it = map.find(old);
        if (it != map.end())
            return it->second;
        const int32_t n = NextUnusedGroupNumber();
        // When no number is free, the 0 is remembered as well, and all objects of that group
        // become ungrouped.
        map.emplace(old, n);
        return n;
    };
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (!(o->ple_Flags & OBJ_FLAG_JUST_PASTED))
            return;
        o->ple_Group = lookup(o->ple_Group);
        o->ple_PrevGroup = lookup(o->ple_PrevGroup);
        // May be cleared at once, as each object is rewritten directly and no later step looks for
        // the flag.
        o->ple_Flags &= ~OBJ_FLAG_JUST_PASTED;
    });
}

// The old number moves to the previous field and overwrites what was there. Null is passed
// through.
PlayListEntry* SetObjectGroup(PlayListEntry* o, int32_t n) {
    if (o) {
        o->ple_PrevGroup = o->ple_Group;
        o->ple_Group = n;
    }
    return o;
}

void RegroupObjects(ProjektInfo* a, int32_t from, int32_t n) {
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_Group == from)
            SetObjectGroup(o, n);
    });
}

// A grouped object takes its whole group along: if it is in group 3 with two others, all three
// move to n and remember 3. When the object has no group or no arrangement is found for it, it
// moves alone.
void SetGroupOfObjectOrItsGroup(PlayListEntry* o, int32_t n) {
    if (!o)
        return;
    if (o->ple_Group != 0) {
        if (ProjektInfo* a = FindArrangementOfObject(o)) {
            RegroupObjects(a, o->ple_Group, n);
            return;
        }
    }
    SetObjectGroup(o, n);
}

bool GroupObjects(const std::vector<PlayListEntry*>& list) {
    const int32_t n = GetFreeGroupNumber();
    // 0 means that no number is free. Going on would take the objects out of their groups.
    if (n == 0)
        return false;
    for (PlayListEntry* o : list)
        SetGroupOfObjectOrItsGroup(o, n);
    return true;
}

bool GroupTwoObjects(PlayListEntry* a, PlayListEntry* b) {
    if (!a || !b)
        return false;
    return GroupObjects({a, b});
}

bool BuildGroup(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return false;
    const int32_t n = GetFreeGroupNumber();
    TraceLog("In BuildGroup NewGroupNumber= %d\n", n);
    if (n == 0) {
        // Grouping under 0 would ungroup the selection: nothing changes.
        ShowObjectMessage(IDS_NO_GROUP_NUMBER_FREE);
        return false;
    }
    // The group number travels in the from field of the arguments, where TOO_GROUP reads it.
    ApplyToTracks(a, {n, n}, TOO_GROUP, false);
    IncProjektChangeCount(a);
    RedrawArrangement(a, 0);
    RecordUndoStep(a);
    return true;
}

bool SelectionHasGroup(const ProjektInfo* a) {
    bool found = false;
    if (modelwalk::IsArrangement(a))
        ForEachObject(const_cast<ProjektInfo*>(a), [&](SampleInfo*, PlayListEntry* o) {
            found = found || ((o->ple_Flags & PLE_SELECTED) && o->ple_Group != 0);
        });
    return found;
}

bool DissolveSelectedGroups(ProjektInfo* a) {
    // Leaves before any change, so a selection without groups records no undo step.
    if (!SelectionHasGroup(a))
        return false;
    ApplyToTracks(a, {}, TOO_UNGROUP, false);
    IncProjektChangeCount(a);
    RedrawArrangement(a, 0);
    RecordUndoStep(a);
    return true;
}

void SelectObjectsOfGroup(ProjektInfo* a, int32_t n) {
    // Locked tracks are included, so that the group is selected as a whole.
    ApplyToTracks(a, {n, n}, TOO_SELECT_GROUP, true);
}

void SelectObjectWithGroup(ProjektInfo* a, PlayListEntry* object, uint32_t bits) {
    if (!object)
        return;
    // Without a group, or outside an arrangement, only the object itself gets the bits. Group 0
    // must not be searched for, as it would match every ungrouped object.
    if (object->ple_Group == 0 || !modelwalk::IsArrangement(a)) {
        object->ple_Flags |= bits;
        return;
    }
    const int32_t g = object->ple_Group;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_Group == g)
            o->ple_Flags |= bits;
    });
}

void ClearFlagsOfGroup(ProjektInfo* a, PlayListEntry* object, uint32_t bits, bool mark) {
    if (!object)
        return;
    auto clear = [&](PlayListEntry* o) {
        o->ple_Flags &= ~bits;
        if (mark) {
            o->ple_Flags |= PLE_CHANGED;
            // An exact comparison: a mask with more bits than PLE_SELECTED does not leave the
            // was-selected mark.
            if (bits == PLE_SELECTED)
                o->ple_Flags |= OBJ_FLAG_WAS_SELECTED;
        }
    };
    if (object->ple_Group == 0 || !modelwalk::IsArrangement(a)) {
        object->ple_Flags &= ~bits;
        if (mark)
            object->ple_Flags |= bits == PLE_SELECTED ? OBJ_FLAG_WAS_SELECTED : PLE_CHANGED;
        return;
    }
    // Copied to a local, so the comparison value stays fixed during the walk.
    const int32_t g = object->ple_Group;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_Group == g)
            clear(o);
    });
}

void SetObjectFlagsOfTrack(SampleInfo* t, uint32_t bits) {
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        o->ple_Flags |= bits;
}

void ClearObjectFlagsOfTrack(SampleInfo* t, uint32_t bits) {
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        o->ple_Flags &= ~bits;
}

void SetObjectFlagsOfArrangement(ProjektInfo* a, uint32_t bits) {
    if (modelwalk::IsArrangement(a))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            SetObjectFlagsOfTrack(t, bits);
}

void ClearObjectFlagsOfArrangement(ProjektInfo* a, uint32_t bits) {
    if (modelwalk::IsArrangement(a))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            ClearObjectFlagsOfTrack(t, bits);
}

void AddObjectFlagsWhere(SampleInfo* t, uint32_t mask, uint32_t bits) {
    // One common bit is enough for a match; a mask of 0 takes every object.
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        if (mask == 0 || (o->ple_Flags & mask))
            o->ple_Flags |= bits;
}

void AddObjectFlagsWhereInArrangement(ProjektInfo* a, uint32_t mask, uint32_t bits) {
    if (modelwalk::IsArrangement(a))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            AddObjectFlagsWhere(t, mask, bits);
}

namespace {
// The member pointer chooses the flag word, so the same loop serves ple_EditFlags and
// ple_JoinFlags.
void ClearWordBits(SampleInfo* t, uint32_t PlayListEntry::*word, uint32_t bits, bool mark) {
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
        // Tested before the bits are cleared, so only objects that really lose one are marked as
        // changed.
        if (mark && (o->*word & bits))
            o->ple_Flags |= PLE_CHANGED;
        o->*word &= ~bits;
    }
}
} // namespace

void ClearThirdWordBitsOfTrack(SampleInfo* t, uint32_t bits, bool mark) {
    ClearWordBits(t, &PlayListEntry::ple_EditFlags, bits, mark);
}

void ClearThirdWordBits(ProjektInfo* a, uint32_t bits, bool mark) {
    if (modelwalk::IsArrangement(a))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            ClearThirdWordBitsOfTrack(t, bits, mark);
}

void ClearThirdWordBitsEverywhere(uint32_t bits, bool mark) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        ClearThirdWordBits(a, bits, mark);
}

void ClearFourthWordBitsOfTrack(SampleInfo* t, uint32_t bits, bool mark) {
    ClearWordBits(t, &PlayListEntry::ple_JoinFlags, bits, mark);
}

void ClearFourthWordBits(ProjektInfo* a, uint32_t bits, bool mark) {
    if (modelwalk::IsArrangement(a))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            ClearFourthWordBitsOfTrack(t, bits, mark);
}

// Visits every open arrangement; projects that are not arrangements keep their flags.
void SetProjectFlagsOfAllArrangements(uint32_t bits) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (modelwalk::IsArrangement(a))
            a->pi_Flags |= bits;
}

void ClearProjectFlagsOfAllArrangements(uint32_t bits) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (modelwalk::IsArrangement(a))
            a->pi_Flags &= ~bits;
}

// Keeps each track's held bit in si_SavedFlags and then sets it on all tracks. Each call needs its
// RestoreTrackFlag before the next: a second call in a row would save the bit just set, and the
// original state would be lost.
void SaveAndSetTrackFlag(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        t->si_SavedFlags = (t->si_SavedFlags & ~TRACK_SAVED_HELD) |
                           ((t->si_PartnerFlags & TRACK_FLAG_HELD) ? TRACK_SAVED_HELD : 0u);
        t->si_PartnerFlags |= TRACK_FLAG_HELD;
    }
}

void RestoreTrackFlag(ProjektInfo* a) {
    // Null stands for all open arrangements. RestoreTrackFlagOfAll calls back with a real
    // arrangement each time, so the two do not recurse endlessly.
    if (!a) {
        RestoreTrackFlagOfAll();
        return;
    }
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        t->si_PartnerFlags = (t->si_PartnerFlags & ~TRACK_FLAG_HELD) |
                             ((t->si_SavedFlags & TRACK_SAVED_HELD) ? TRACK_FLAG_HELD : 0u);
}

void RestoreTrackFlagOfAll() {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (modelwalk::IsArrangement(a))
            RestoreTrackFlag(a);
}

void ClearProjectFlagsEverywhere(uint32_t bits, ProjektInfo* a) {
    // Walks the complete project list without testing for arrangements, and tolerates a missing
    // SampleBase.
    for (ProjektInfo* w = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList) : nullptr; w;
         w = modelwalk::NextProjekt(w))
        w->pi_Flags &= ~bits;
    // The projects in the MIDI list of a are cleared in a walk of their own; with a null this part
    // is left out.
    if (a)
        for (ProjektInfo* m = CountedListFirst<ProjektInfo>(a->pi_MidiProjects); m;
             m = modelwalk::NextProjekt(m))
            m->pi_Flags &= ~bits;
}
