// Deleting, duplicating, copying, moving and pasting objects, the object clipboard and the loops.
#include "objects/ObjectCopies.h"

#include "audio/MidiPlayback.h"
#include "core/AppServices.h"
#include "core/GlobalLocks.h"
#include "core/ProgramListeners.h"
#include "core/SystemInfo.h"
#include "model/ArrangementLength.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/Ruler.h"
#include "model/TrackViews.h"
#include "model/ProjektConstruction.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectsInternal.h"
#include "project/ProjectLookup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace objects;

namespace {

// Deletes, copies, moves and pastes objects between tracks and keeps the track lists, sample
// bounds and flags consistent while doing so. Range operations first split the objects that cross
// a border, so that the start time alone then decides what belongs to the range. New objects come
// from NewCopy, get their number and are linked into a track last; deletions of objects go through
// DeleteObjectFromTrackLocked. Copying and cutting fill a clipboard arrangement whose times begin
// at 0, and pasting shifts them to the START position. The loop functions at the end rewrite the
// original sample bounds and derive the played ones from them.
constexpr const char* kUnit = "BLOCK";
// Effect 58 runs the source backwards.
constexpr int kReverseEffect = 58;

bool RunsBackwards(const PlayListEntry* o) {
    return o->ple_FXActive.IsSet(kReverseEffect);
}

// A new object copied from the object with the flags, its sample locked.
PlayListEntry* NewCopy(const PlayListEntry* object, uint32_t flags) {
    // The copy belongs to the caller until LinkBehind or InsertObjectSorted puts it into a track.
    // A caller that gives up before that has to release it with ReleasePlayListEntry. Null when no
    // entry could be created.
    PlayListEntry* n = CreatePlayListEntry(kUnit, __LINE__, 1);
    if (!n)
        return nullptr;
    CopyPlayListEntry(n, object, flags);
    LockSample(n->ple_Sample);
    std::memcpy(n->ple_SourceFileName, object->ple_SourceFileName, sizeof n->ple_SourceFileName);
    std::memcpy(n->ple_Name, object->ple_Name, sizeof n->ple_Name);
    return n;
}

// With after given, the object goes directly behind it and no start times are compared, so the
// caller answers for the order of the track. Without it the place is found by InsertObjectSorted.
void LinkBehind(SampleInfo* track, PlayListEntry* n, PlayListEntry* after) {
    if (after)
        ListInsert(&track->si_PlayListEntryList.list, &n->ple_Node, &after->ple_Node,
                   &track->si_PlayListEntryList.count);
    else
        InsertObjectSorted(n, track, true);
    InvalidateTrackViews(track, -1);
}

// The clipboard arrangement is never an arrangement the user edits.
bool IsClipboard(const ProjektInfo* p) {
    return p && p == FindClipProjekt(CLIP_KIND_ARRANGEMENT);
}

} // namespace

// --- Deleting ---

bool DeleteObjectFromTrackLocked(SampleInfo* track, PlayListEntry* object) {
    if (!track || !object)
        return false;
    // An object the track does not hold is not deleted, so nobody is told it will be. One it
    // holds belongs to the track's arrangement: the tracks are walked, not every object of every
    // arrangement.
    const TListHeader* header = modelwalk::ListHeaderOf(object);
    // Both lists of the track count: the objects in play and the parked ones. An object in any
    // other list, or in none, gives false before a listener is told or a lock is taken.
    if (!header || (header != &track->si_PlayListEntryList.list && header != &track->si_ParkedList.list))
        return false;
    ProjektInfo* owner = FindArrangementOfTrack(track);
    // Told while the object is still whole and before the audio engine's lock is entered, so
    // listeners can read the object and do not run under a lock taken here.
    NotifyObjectListeners(owner, object, PE_OBJECT_ABOUT_TO_BE_DELETED);
    CRITICAL_SECTION* block = GetGlobalCriticalSection(GL_AUDIO_ENGINE);
    if (block)
        EnterCriticalSectionCounted(block, kUnit, __LINE__);
    // Has to precede the deletion, since the settings are read from the object. Both steps share
    // one hold of the lock, so the engine cannot get in between them.
    if (const MidiObjectSettings* midi = GetMidiSettings(object, 0);
        midi && (midi->mos_Flags & MOS_NOTES_SOUNDING))
        MarkMidiChannels(track, -1);
    const bool done = DeleteObjectFromTrack(track, object);
    if (block)
        LeaveCriticalSectionCounted(block);
    return done;
}

bool DeleteObjectFromArrangement(ProjektInfo* a, PlayListEntry* object) {
    if (!a || !object)
        return false;
    SampleInfo* t = TrackOf(a, object);
    return t && DeleteObjectFromTrackLocked(t, object);
}

namespace {

// Linked objects share ple_LinkId; the master is the one whose first link word is not 0, its
// slaves have 0 there. A link id of 0 means not linked, so it never makes a master.
bool IsMaster(const PlayListEntry* o) { return o && o->ple_LinkId != 0 && o->ple_LinkWords[0] != 0; }

bool IsSlaveOf(const PlayListEntry* o, const PlayListEntry* master, bool styleOnly) {
    return o != master && o->ple_LinkId == master->ple_LinkId && o->ple_LinkWords[0] == 0 &&
           (!styleOnly || (o->ple_Flags2 & PLE2_STYLE_ELEMENT));
}

void RemoveSlaves(ProjektInfo* a, PlayListEntry* master, bool styleOnly) {
    if (!a || !IsMaster(master))
        return;
    // Slaves may lie on any track, so the whole arrangement is walked. The master itself stays.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        PlayListEntry* next = nullptr;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = next) {
            // Fetched before the deletion, because o can no longer be asked for its successor
            // afterwards. The other deleting loops do the same.
            next = modelwalk::NextObject(o);
            if (IsSlaveOf(o, master, styleOnly))
                DeleteObjectFromTrackLocked(t, o);
        }
    }
}

} // namespace

void RemoveAllSlavePLEs(ProjektInfo* a, PlayListEntry* master) {
    RemoveSlaves(a, master, false);
}

void RemoveStyleEffects(ProjektInfo* a, PlayListEntry* master) {
    RemoveSlaves(a, master, true);
}

// Applies the same test as RemoveStyleEffects, so 1 means that a removal would find at least one
// object. An object that is not a master gives 0.
int HasStyleEffects(ProjektInfo* a, const PlayListEntry* master) {
    if (!a || !IsMaster(master))
        return 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsSlaveOf(o, master, true))
                return 1;
    return 0;
}

// Judges by the object's own fields alone: a style element that is in a group and linked as a
// slave. Whether its master still exists is not looked up.
int IsDependentGroupPart(const PlayListEntry* o) {
    return o && o->ple_Group > 0 && o->ple_LinkId > 0 && o->ple_LinkWords[0] == 0 &&
                   (o->ple_Flags2 & PLE2_STYLE_ELEMENT)
               ? 1
               : 0;
}

// Afterwards no object of the track reaches across the position. 0 as soon as a split fails;
// splits made before that stay.
int SplitTrackAt(ProjektInfo* a, SampleInfo* track, int32_t position) {
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = next) {
        next = modelwalk::NextObject(o);
        // Strictly inside on both sides: an object of 100..300 is split at 200, but not at 100 or
        // 300, where a part would have no length.
        if (o->ple_StartZeit < position && position < o->ple_EndZeit && !SplitObject(a, o, position))
            return 0;
    }
    return 1;
}

// Clears the half-open range from..to of a track and, with shift, closes the gap. With 100..300,
// an object of 50..400 is split into 50..100, 100..300 and 300..400; the middle part is deleted
// and the last one moves to 100..200. An empty range or a null track counts as done.
bool DeleteObjectsStartingIn(ProjektInfo* a, SampleInfo* track, int32_t from, int32_t to, bool shift) {
    if (!track || from >= to)
        return true;
    if (!SplitTrackAt(a, track, from) || !SplitTrackAt(a, track, to))
        return false;
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = next) {
        next = modelwalk::NextObject(o);
        if (o->ple_StartZeit >= from && o->ple_StartZeit < to)
            DeleteObjectFromTrackLocked(track, o);
        else if (shift && o->ple_StartZeit >= to) {
            // Start and end move by the same amount, so the length and the sample bounds stay as
            // they are. ple_TempEndZeit has to follow ple_EndZeit wherever the end is changed.
            o->ple_StartZeit -= to - from;
            o->ple_EndZeit -= to - from;
            o->ple_TempEndZeit = o->ple_EndZeit;
            o->ple_Flags |= PLE_CHANGED;
        }
    }
    // The parts the splits made carry the renumbering mark; they keep their groups here.
    ClearObjectFlagsOfTrack(track, OBJ_FLAG_JUST_PASTED);
    InvalidateTrackViews(track, -1);
    return true;
}

bool DeleteObjectsStartingInUnlessFixed(ProjektInfo* a, SampleInfo* track, int32_t from, int32_t to) {
    if (!track || from >= to)
        return true;
    if (!SplitTrackAt(a, track, from) || !SplitTrackAt(a, track, to))
        return false;
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = next) {
        next = modelwalk::NextObject(o);
        // MIDI objects stay in the range, though the splits above have divided them at its borders
        // like the others. Objects without a sample are deleted.
        if (o->ple_StartZeit >= from && o->ple_StartZeit < to &&
            !(o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI)))
            DeleteObjectFromTrackLocked(track, o);
    }
    ClearObjectFlagsOfTrack(track, OBJ_FLAG_JUST_PASTED);
    InvalidateTrackViews(track, -1);
    return true;
}

bool DeleteSourceRangeObjects(ProjektInfo* a, SampleInfo* track, int32_t from, int32_t to,
                              const ProjektInfo* keep) {
    if (!track || from >= to)
        return true;
    // Pure audio objects only: a sample that is also video, picture, title or MIDI is left alone,
    // and so are objects without a sample and those whose source is keep. Objects not concerned
    // are not split either, which is why SplitTrackAt is not used here.
    auto concerned = [&](const PlayListEntry* o) {
        const uint32_t f = o->ple_Sample ? o->ple_Sample->si_Flags : 0;
        return (f & SI_AUDIO_MASK) && !(f & (SI_VIDEO | SI_PICTURE | SI_TITLE | SI_MIDI)) &&
               o->ple_PI != keep;
    };
    // Collected first: a split puts its right part behind the object.
    for (int32_t at : {from, to}) {
        std::vector<PlayListEntry*> split;
        for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
            if (concerned(o) && o->ple_StartZeit < at && at < o->ple_EndZeit)
                split.push_back(o);
        for (PlayListEntry* o : split)
            if (!SplitObject(a, o, at))
                return false;
    }
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = next) {
        next = modelwalk::NextObject(o);
        if (concerned(o) && o->ple_StartZeit >= from && o->ple_StartZeit < to)
            DeleteObjectFromTrackLocked(track, o);
    }
    ClearObjectFlagsOfTrack(track, OBJ_FLAG_JUST_PASTED);
    InvalidateTrackViews(track, -1);
    return true;
}

// The counterpart of DeleteObjectsStartingIn: keeps the range and moves it to 0. With 1000..5000,
// an object of 800..6000 is cut down to 1000..5000 and ends up at 0..4000. An empty range is not
// an early exit here; it leaves no object on the track.
bool DeleteObjectsOutside(ProjektInfo* a, SampleInfo* track, int32_t from, int32_t to) {
    if (!track)
        return true;
    if (!SplitTrackAt(a, track, from) || !SplitTrackAt(a, track, to))
        return false;
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = next) {
        next = modelwalk::NextObject(o);
        if (o->ple_StartZeit < from || o->ple_StartZeit >= to) {
            DeleteObjectFromTrackLocked(track, o);
        } else {
            o->ple_StartZeit -= from;
            o->ple_EndZeit -= from;
            o->ple_TempEndZeit = o->ple_EndZeit;
            o->ple_Flags |= PLE_CHANGED;
        }
    }
    ClearObjectFlagsOfTrack(track, OBJ_FLAG_JUST_PASTED);
    InvalidateTrackViews(track, -1);
    return true;
}

// --- Duplicating and copying ---

bool DuplicateObjectInTrack(ProjektInfo*, SampleInfo* track, PlayListEntry* object) {
    if (!track || !object)
        return false;
    PlayListEntry* n = NewCopy(object, COPY_FULL);
    if (!n)
        return false;
    // The copy was made before this, so it carries the original's selection and duplication marks;
    // they are therefore cleared on both. Both keep OBJ_FLAG_WAS_SELECTED, but only the copy is
    // marked as just pasted.
    object->ple_Flags &= ~(PLE_SELECTED | OBJ_FLAG_TO_DUPLICATE);
    object->ple_Flags |= OBJ_FLAG_WAS_SELECTED;
    n->ple_Flags &= ~(OBJ_FLAG_USER_MARK | OBJ_FLAG_TO_DUPLICATE | PLE_SELECTED);
    n->ple_Flags |= OBJ_FLAG_JUST_PASTED | OBJ_FLAG_WAS_SELECTED;
    if (!NumberNewObject(n)) {
        ReleasePlayListEntry(n);
        return false;
    }
    LinkBehind(track, n, object);
    return true;
}

// Copies the part of an object that lies in start..end, with times counted from start. The object
// has to overlap the range; CopyRangeOfTrack sees to that before it calls.
PlayListEntry* CopyObjectIntoRange(ProjektInfo* target, SampleInfo* targetTrack, PlayListEntry* object,
                                   PlayListEntry* after, int32_t start, int32_t end, uint32_t flags) {
    if (!targetTrack || !object)
        return nullptr;
    PlayListEntry* n = NewCopy(object, flags);
    if (!n)
        return nullptr;
    const bool backwards = RunsBackwards(object);
    int32_t s = object->ple_StartZeit - start;
    int32_t e = object->ple_EndZeit - start;
    // What is cut off in time must also go from the source bounds. An object of 100..500 playing
    // samples 1000..1400, copied for 200..450, loses 100 on the left and 50 on the right, which
    // gives 1100..1350. Run backwards, the left edge plays the end of the source, so the same cuts
    // give 1050..1300.
    if (s < 0) {
        const int32_t d = -s;
        s = 0;
        if (backwards)
            n->ple_EndSample -= d;
        else
            n->ple_StartSample += d;
    }
    if (e > end - start) {
        const int32_t d = e - (end - start);
        e = end - start;
        if (backwards)
            n->ple_StartSample += d;
        else
            n->ple_EndSample -= d;
    }
    n->ple_StartZeit = s;
    n->ple_EndZeit = e;
    n->ple_TempEndZeit = e;
    const int32_t length = e - s;
    // The start offset is limited first and the end offset gets what is left, so together they
    // never exceed the new length. With a length of 250, offsets of 200 and 100 become 200 and 50.
    n->ple_StartOffset = std::min(n->ple_StartOffset, length);
    n->ple_EndOffset = std::min(n->ple_EndOffset, length - n->ple_StartOffset);
    // The originals take over the clipped bounds before the stretch check sees the copy. A time
    // factor of 0 or below is passed as 1.0.
    n->ple_OrigStartSample = n->ple_StartSample;
    n->ple_OrigEndSample = n->ple_EndSample;
    CheckStretchConsistency(target, n, n->ple_TimeFactor > 0 ? n->ple_TimeFactor : 1.0);
    // Numbering comes before linking, so after a failure the copy is in no track and releasing it
    // is enough.
    if (!NumberNewObject(n)) {
        ReleasePlayListEntry(n);
        return nullptr;
    }
    LinkBehind(targetTrack, n, after);
    return n;
}

namespace {
bool CopyRangeOfTrack(ProjektInfo* target, SampleInfo* source, SampleInfo* targetTrack, int32_t start,
                      int32_t end, uint32_t flags, bool selectedOnly) {
    if (!source || !targetTrack)
        return false;
    // The first copy finds its place by sorting, each further one goes behind the one before,
    // which keeps the order of the source track.
    PlayListEntry* after = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(source); o; o = modelwalk::NextObject(o)) {
        // In selected mode the range is not tested here; the overlap test below still holds for
        // both modes.
        if (selectedOnly ? !modelwalk::IsSelected(o) : !(o->ple_StartZeit <= end && o->ple_EndZeit >= start))
            continue;
        // Objects that only meet the range at one of its edges leave nothing to copy.
        if (o->ple_EndZeit <= start || o->ple_StartZeit >= end)
            continue;
        PlayListEntry* n = CopyObjectIntoRange(target, targetTrack, o, after, start, end, flags);
        if (!n)
            return false;
        after = n;
    }
    return true;
}
} // namespace

bool CopyObjectsInRange(ProjektInfo* target, SampleInfo* source, SampleInfo* targetTrack, int32_t start,
                        int32_t end, uint32_t flags) {
    return CopyRangeOfTrack(target, source, targetTrack, start, end, flags, false);
}

bool CopySelectedObjectsOfTrack(ProjektInfo* target, SampleInfo* source, SampleInfo* targetTrack,
                                int32_t start, int32_t end) {
    return CopyRangeOfTrack(target, source, targetTrack, start, end, COPY_KEEP_LINK, true);
}

// Copies the whole object without clipping and moves it by shift; a null after means sorted
// insertion. The copy does not get the pasted mark here, callers that need it set it themselves.
PlayListEntry* InsertObjectCopyAt(ProjektInfo* target, SampleInfo* track, const PlayListEntry* object,
                                  PlayListEntry* after, int32_t shift) {
    if (!track || !object)
        return nullptr;
    PlayListEntry* n = NewCopy(object, COPY_FULL);
    if (!n)
        return nullptr;
    n->ple_StartZeit += shift;
    n->ple_EndZeit += shift;
    n->ple_TempEndZeit = n->ple_EndZeit;
    n->ple_Flags |= PLE_CHANGED;
    if (!NumberNewObject(n)) {
        ReleasePlayListEntry(n);
        return nullptr;
    }
    (void)target;
    LinkBehind(track, n, after);
    return n;
}

PlayListEntry* InsertObjectCopySorted(ProjektInfo* target, SampleInfo* track, const PlayListEntry* object,
                                      int32_t shift) {
    if (!track || !object)
        return nullptr;
    PlayListEntry* after = nullptr;
    // Searched from the end for the last object that starts at or before the new start, so a copy
    // with the same start as an existing object goes behind it.
    for (PlayListEntry* o = modelwalk::LastObject(track); o; o = modelwalk::PrevObject(o))
        if (o->ple_StartZeit <= shift + object->ple_StartZeit) {
            after = o;
            break;
        }
    if (!after) {
        // In front of every object: at the head of the track.
        PlayListEntry* n = InsertObjectCopyAt(target, track, object, modelwalk::FirstObject(track), shift);
        // The copy was linked behind the first object and now changes places with it. On an empty
        // track there was no first object, the copy is alone and has no predecessor, so nothing is
        // moved.
        if (n && modelwalk::PrevObject(n)) {
            CListAccess lock;
            ListRemove(&n->ple_Node, &track->si_PlayListEntryList.count, 0);
            ListAddHead(&track->si_PlayListEntryList.list, &n->ple_Node, &track->si_PlayListEntryList.count,
                        0);
        }
        return n;
    }
    return InsertObjectCopyAt(target, track, object, after, shift);
}

bool PasteTrackObjectsSorted(ProjektInfo* target, const SampleInfo* source, SampleInfo* track,
                             int32_t shift) {
    // Stops at the first copy that fails; those already inserted stay in the track, marked as
    // pasted.
    for (PlayListEntry* o = modelwalk::FirstObject(source); o; o = modelwalk::NextObject(o)) {
        PlayListEntry* n = InsertObjectCopySorted(target, track, o, shift);
        if (!n)
            return false;
        n->ple_Flags |= OBJ_FLAG_JUST_PASTED;
    }
    return true;
}

bool PasteTrackObjectsBefore(ProjektInfo* target, const SampleInfo* source, SampleInfo* track, int32_t shift,
                             int32_t limit) {
    // Ends up as the last object in list order that starts before limit. The pasted objects follow
    // it as one chain; without such an object the first one is inserted sorted and the others
    // follow that.
    PlayListEntry* after = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit < limit)
            after = o;
    for (PlayListEntry* o = modelwalk::FirstObject(source); o; o = modelwalk::NextObject(o)) {
        PlayListEntry* n = after ? InsertObjectCopyAt(target, track, o, after, shift)
                                 : InsertObjectCopySorted(target, track, o, shift);
        if (!n)
            return false;
        n->ple_Flags |= OBJ_FLAG_JUST_PASTED;
        after = n;
    }
    return true;
}

// --- The clipboard ---

namespace {

// from .. to over the selection of every track; false when nothing is selected.
bool SelectionBounds(ProjektInfo* a, int32_t* from, int32_t* to) {
    *from = a->pi_Size;
    *to = 0;
    // The bounds begin at pi_Size and 0 and are passed through every track, so they gather over
    // the whole arrangement. Only the count tells whether they mean anything.
    int32_t count = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        count += GetSelectionBounds(t, from, to);
    return count > 0;
}

// The clipboard arrangement's markers: START and END at 0, the copied markers of [from, to].
void FinishClip(ProjektInfo* clip, ProjektInfo* a, int32_t from, int32_t to) {
    CopyRangesInto(a, clip, from, to);
    // Shifted by -from like the objects: with a selection from 4000, a marker at 5000 lies at 1000
    // in the clipboard.
    CopyPlainMarkers(a, clip, from, to, -from);
    clip->RangeInfo.ri_Left = clip->RangeInfo.ri_Right = 0;
    SetCursorEntry(clip, nullptr, MT_START, 0, 0);
    SetCursorEntry(clip, nullptr, MT_END, 0, 0);
    ResetArrangementViews(clip);
}

bool ToClipboard(ProjektInfo* a, bool cut) {
    if (!modelwalk::IsArrangement(a))
        return false;
    if (IsClipboard(a)) {
        ShowObjectMessage(cut ? IDS_CLIP_INTO_CLIP_CUT : IDS_CLIP_INTO_CLIP_COPY);
        return false;
    }
    // An empty selection returns before CreateClipProjekt is called, so it starts no new clipboard
    // arrangement.
    int32_t from, to;
    if (!SelectionBounds(a, &from, &to))
        return false;
    ProjektInfo* clip = CreateClipProjekt(a, to - from);
    if (!clip) {
        ShowObjectMessage(IDS_CLIPBOARD_EMPTY);
        return false;
    }
    SampleInfo* ct = modelwalk::FirstTrack(clip);
    // Tracks are paired by their order, not by the selection, so the objects keep their track
    // index in the clipboard. A track without selected objects leaves its partner empty.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t && ct;
         t = modelwalk::NextTrack(t), ct = modelwalk::NextTrack(ct)) {
        if (cut) {
            MoveSelectedObjectsToTrack(t, ct, from);
        } else if (!CopySelectedObjectsOfTrack(clip, t, ct, from, to)) {
            break; // the copies made so far stay
        }
    }
    clip->pi_Size = to - from;
    FinishClip(clip, a, from, to);
    IncProjektChangeCount(a);
    NotifyProjectListeners(clip, a, cut ? PE_PROJECT_CUT : PE_PROJECT_COPIED, 0);
    // Copying leaves the source's objects as they were, so only a cut redraws and records an undo
    // step.
    if (cut) {
        RedrawArrangement(a, 0);
        RecordUndoStep(a);
    }
    return true;
}

} // namespace

bool CopySelectedToClipboard(ProjektInfo* a) {
    return ToClipboard(a, false);
}

bool CutSelectedToClipboard(ProjektInfo* a) {
    return ToClipboard(a, true);
}

int DuplicateSelectedObjects(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a) || !FindFirstSelectedObject(a))
        return 0;
    // The duplicates are moved right by a fifth of the longest selected object, so they do not
    // cover their originals exactly: 50000 gives 10000. The division drops the remainder.
    const int32_t shift = GetLongestSelectedObject(a) / 5;
    // Collected first, because inserting the duplicates changes the very lists that are being
    // walked.
    std::vector<std::pair<SampleInfo*, PlayListEntry*>> selected;
    ForEachObject(a, [&](SampleInfo* t, PlayListEntry* o) {
        if (modelwalk::IsSelected(o))
            selected.emplace_back(t, o);
    });
    for (auto [t, o] : selected) {
        PlayListEntry* n = NewCopy(o, COPY_FULL);
        if (!n)
            return 0;
        // The duplicates first share the group numbers of their originals;
        // RenumberGroupsOfPastedObjects deals with the marked objects once all of them are in
        // place.
        n->ple_Group = o->ple_Group;
        n->ple_PrevGroup = o->ple_PrevGroup;
        n->ple_Flags &= ~(PLE_SELECTED | OBJ_FLAG_USER_MARK);
        n->ple_Flags |= OBJ_FLAG_JUST_PASTED | PLE_CHANGED;
        n->ple_StartZeit += shift;
        n->ple_EndZeit += shift;
        n->ple_TempEndZeit = n->ple_EndZeit;
        if (!NumberNewObject(n)) {
            ReleasePlayListEntry(n);
            return 0;
        }
        InsertObjectSorted(n, t, true);
        InvalidateTrackViews(t, -1);
        o->ple_Flags &= ~(PLE_SELECTED | 0x2u);
    }
    // The selection passes from the originals to the duplicates, which are recognised by their
    // pasted mark.
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_Flags & OBJ_FLAG_JUST_PASTED)
            o->ple_Flags |= PLE_SELECTED;
    });
    IncProjektChangeCount(a);
    RenumberGroupsOfPastedObjects(a);
    RecordUndoStep(a);
    UpdateArrangementLength(a, 0, 1, 1);
    RedrawArrangement(a, 0);
    return 1;
}

// Tests the start of each source object against the objects of the track with the same index. At
// position 1000 an object from 200 would start at 1200, which hits one of 1000..1500, while one
// that ends at exactly 1200 does not count.
bool WouldPasteOverlap(ProjektInfo* a, ProjektInfo* source, int32_t position) {
    SampleInfo* st = modelwalk::FirstTrack(source);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t && st;
         t = modelwalk::NextTrack(t), st = modelwalk::NextTrack(st))
        for (PlayListEntry* s = modelwalk::FirstObject(st); s; s = modelwalk::NextObject(s)) {
            const int32_t start = s->ple_StartZeit + position;
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (start >= o->ple_StartZeit && start < o->ple_EndZeit)
                    return true;
        }
    return false;
}

void InsertArrangementAt(ProjektInfo* a, int32_t position, int32_t first, ProjektInfo* source) {
    if (!a || !source || first >= a->pi_SampleInfoList.count)
        return;
    // Changes the source, not the target: its group numbers are made unique before any object is
    // copied from it.
    if (modelwalk::IsArrangement(source))
        MakeGroupNumbersUnique(source);
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int32_t i = 0; t && i < first; ++i)
        t = modelwalk::NextTrack(t);
    // A locked track is skipped together with its source track, so the tracks after it still get
    // the objects meant for them. Only a failed copy ends the loop.
    for (SampleInfo* st = modelwalk::FirstTrack(source); t && st;
         t = modelwalk::NextTrack(t), st = modelwalk::NextTrack(st))
        if (!IsLocked(t) && !PasteTrackObjectsSorted(a, st, t, position))
            break;
    UpdateArrangementLength(a, 0, 1, 1);
    IncProjektChangeCount(a);
    NotifyProjectListeners(a, source, PE_PROJECT_PASTED, 0);
}

int PasteClipboardArrangement(ProjektInfo* a, uint32_t flags) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    ProjektInfo* clip = FindClipProjekt(CLIP_KIND_ARRANGEMENT);
    if (!clip) {
        ShowObjectMessage(IDS_CLIPBOARD_EMPTY);
        return 0;
    }
    if (clip == a) {
        ShowObjectMessage(IDS_CLIP_INTO_CLIP_PASTE);
        return 0;
    }
    const int32_t position = SnapPositionToGrid(a, a->RangeInfo.ri_Left, 0.0, 6);
    // Kept from before the insertion, which updates the arrangement's length. END is later limited
    // to this old size: with 10000, position 8000 and a clipboard of 5000 it goes to 10000, not
    // 13000.
    const int32_t oldSize = a->pi_Size;
    if (clip->pi_Size == 0) {
        ShowObjectMessage(IDS_CLIPBOARD_SIZE_ZERO);
        return 0;
    }
    // The question appears only when there is an overlap. Declining returns before anything in the
    // arrangement, its selection included, has been touched.
    if (WouldPasteOverlap(a, clip, position) && !AskQuestionByID(IDS_PASTE_OVERLAP, 2719, 1583))
        return 0;
    DeselectObjectsOfRange(a, 0, 0x7fffffff);
    InsertArrangementAt(a, position, 0, clip);
    RenumberGroupsOfPastedObjects(a);
    a->RangeInfo.ri_Right = std::min(oldSize, position + clip->pi_Size);
    SetCursorEntry(a, nullptr, MT_END, a->RangeInfo.ri_Right, 0);
    UpdateArrangementLength(a, 0, 1, 1);
    if (flags & 1)
        RecordUndoStep(a);
    if (flags & 2)
        RedrawArrangement(a, 0);
    return 1;
}

// --- Moving ---

void MoveSelectedObjectsToTrack(SampleInfo* source, SampleInfo* target, int32_t shift) {
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(source); o; o = next) {
        // Fetched before the move, since the object then hangs in the target's list and its
        // successor would be one of that track.
        next = modelwalk::NextObject(o);
        if (modelwalk::IsSelected(o))
            MoveObjectToTrack(target, source, o, shift);
    }
}

bool MoveObjectsStartingIn(ProjektInfo* a, SampleInfo* source, SampleInfo* target, int32_t from, int32_t to) {
    if (!SplitTrackAt(a, source, from) || !SplitTrackAt(a, source, to))
        return false;
    // The parts made by the splits carry the pasted mark. It is cleared while they are still on
    // the source track, so that none takes it along to the target.
    ClearObjectFlagsOfTrack(source, OBJ_FLAG_JUST_PASTED);
    PlayListEntry* next = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(source); o; o = next) {
        next = modelwalk::NextObject(o);
        if (o->ple_StartZeit >= from && o->ple_StartZeit < to)
            MoveObjectToTrack(target, source, o, from);
    }
    return true;
}

// --- Loops ---

namespace {
// Rounds to the nearest integer, 10000 by 1.25 giving 8000. A factor of 0 or below leaves the
// value unchanged.
int32_t DivideByFactor(int32_t value, double factor) {
    return factor > 0 ? static_cast<int32_t>(std::lround(value / factor)) : value;
}
// The played bounds are always derived from the originals, not from their own former values, so
// rounding errors do not add up over repeated changes.
void RecomputeFromOriginals(PlayListEntry* o) {
    const double f = o->ple_TimeFactor > 0 ? o->ple_TimeFactor : 1.0;
    o->ple_StartSample = DivideByFactor(o->ple_OrigStartSample, f);
    o->ple_EndSample = DivideByFactor(o->ple_OrigEndSample, f);
    o->ple_LoopStart = DivideByFactor(o->ple_OrigLoopStart, f);
    o->ple_LoopEnd = DivideByFactor(o->ple_OrigLoopEnd, f);
    o->ple_Flags |= PLE_CHANGED;
}
} // namespace

bool FitLoopToObject(ProjektInfo*, PlayListEntry* o) {
    if (!o || !o->ple_PI)
        return false;
    const int32_t size = o->ple_PI->pi_Size;
    // Only a loop over the whole source can be fitted; one that has been narrowed already is
    // refused.
    if (size <= 0 || o->ple_OrigLoopStart != 0 || o->ple_OrigLoopEnd != size)
        return false;
    // Whole passes of the source are taken off the start while the played length stays. With a
    // size of 100000 and originals of 230000..290000, s is 30000 and e is 90000, so the loop
    // becomes 30000..90000. Had the end been 350000, e would be 150000 and the loop would stop at
    // the source's end, 100000.
    const int32_t s = o->ple_OrigStartSample % size;
    const int32_t e = o->ple_OrigEndSample + s - o->ple_OrigStartSample;
    const int32_t loopEnd = std::min(size, e);
    // Checked before the first field is written, so a refused object is unchanged. A loop of
    // exactly 11025 is still refused.
    if (loopEnd - s <= 11025)
        return false;
    o->ple_OrigStartSample = s;
    o->ple_OrigEndSample = e;
    o->ple_OrigLoopStart = s;
    o->ple_OrigLoopEnd = loopEnd;
    RecomputeFromOriginals(o);
    return true;
}

bool UnfitLoopFromObject(ProjektInfo*, PlayListEntry* o) {
    if (!o || !o->ple_PI || !(o->ple_Flags & PLE_LOOPING))
        return false;
    const int32_t size = o->ple_PI->pi_Size;
    const int32_t length = o->ple_OrigLoopEnd - o->ple_OrigLoopStart;
    if (length <= 0 || (o->ple_OrigLoopStart == 0 && o->ple_OrigLoopEnd == size))
        return false;
    const int32_t played = o->ple_OrigEndSample - o->ple_OrigStartSample;
    // Whole loop passes are removed from the start: with a loop of 30000..90000 and a start of
    // 150000, k is 2 and the start becomes 30000. The played length is kept. Passes that
    // FitLoopToObject has taken off are not restored.
    const int32_t k = (o->ple_OrigStartSample - o->ple_OrigLoopStart) / length;
    o->ple_OrigStartSample -= k * length;
    o->ple_OrigEndSample = o->ple_OrigStartSample + played;
    o->ple_OrigLoopStart = 0;
    o->ple_OrigLoopEnd = size;
    RecomputeFromOriginals(o);
    return true;
}

void ApplyObjectLoop(ProjektInfo* a, bool fit) {
    if (!modelwalk::IsArrangement(a))
        return;
    bool changed = false;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
        // The call stands in front of "|| changed" on purpose of evaluation: the other way round,
        // the first changed object would keep all later ones from being processed.
        if (modelwalk::IsSelected(o) && (o->ple_Flags & PLE_LOOPING))
            changed = (fit ? FitLoopToObject(a, o) : UnfitLoopFromObject(a, o)) || changed;
    });
    if (changed) {
        RedrawArrangement(a, 0);
        RecordUndoStep(a);
        IncProjektChangeCount(a);
    }
}
