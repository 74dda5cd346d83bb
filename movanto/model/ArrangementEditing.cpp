// Track-range edits of the insert modes and the object-editing operations they use; see the header.
#include "model/ArrangementEditing.h"

#include "RuViCore/CoreLists.h"
#include "core/Logger.h"
#include "model/ArrangementLength.h"
#include "model/ImportTrackRules.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/ObjectDrag.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
#include "model/TrackQueries.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// As a paste position it means behind the last object; ClearRange also uses it as the highest end
// it can compute with.
constexpr int32_t kBehindLast = 2147483647;
constexpr uint32_t kToolWordSingleObjects = 0x2u; // the edit tool of command 483

int32_t TrackCount(const ProjektInfo* a) {
    return a ? a->pi_SampleInfoList.count : 0;
}

// The shared track-range rule; false (E_INVALIDARG) when the range is unusable.
bool NormalizeTrackRange(const ProjektInfo* a, int32_t* first, int32_t* last) {
    // With 4 tracks, -1..-1 becomes 0..3 and 2..9 becomes 2..3, while a first of 4 fails. Without
    // tracks last becomes -1, so the range fails as well.
    const int32_t count = TrackCount(a);
    if (*first < 0)
        *first = 0;
    if (*last < 0 || *last >= count)
        *last = count - 1;
    return *first < count && *last >= *first;
}

// Tracks with an index in first..last, both included, in track order. The callers pass a range
// that NormalizeTrackRange has already fitted.
std::vector<SampleInfo*> TracksOf(ProjektInfo* a, int32_t first, int32_t last) {
    std::vector<SampleInfo*> out;
    int32_t i = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++i)
        if (i >= first && i <= last)
            out.push_back(t);
    return out;
}

// The next object is read after fn returns, so fn may change flags and numbers but must not unlink
// or free the object it gets. Edits that do so collect the objects in a vector first.
template <typename Fn> void ForEachObject(ProjektInfo* a, Fn fn) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            fn(t, o);
}

// Takes the object off its track without freeing it, so the caller must insert it again or free
// it. False means that it hangs in neither list of this track, and nothing has changed then.
bool UnlinkObject(SampleInfo* track, PlayListEntry* object) {
    CListAccess lock;
    // Which list holds the object is found from the object outward (to the nearer end of its
    // list), not by walking the track's lists from their starts.
    const TListHeader* header = modelwalk::ListHeaderOf(object);
    for (TCountedList* list : {&track->si_PlayListEntryList, &track->si_ParkedList})
        if (header && header == &list->list) {
            ListRemove(&object->ple_Node, &list->count, 0);
            NotifyObjectLeftTrack(track, object);
            return true;
        }
    return false;
}

// The user's selection waits in PLE_WAS_SELECTED while an edit uses bit 0x1 as its mark.
void SaveSelection(ProjektInfo* a) {
    // Afterwards no object carries PLE_SELECTED, so whatever has the bit during the edit was
    // marked by the edit itself. A bit already waiting here points to a save without its restore,
    // which is logged.
    ForEachObject(a, [](SampleInfo*, PlayListEntry* o) {
        if (!(o->ple_Flags & PLE_SELECTED))
            return;
        if (o->ple_Flags & PLE_WAS_SELECTED)
            TraceLog("Hey! PLE_WAS_SELECTED is already selected\n");
        o->ple_Flags = (o->ple_Flags & ~PLE_SELECTED) | PLE_WAS_SELECTED;
    });
}

// Drops the marks of the edit and brings the saved selection back. Every path that has called
// SaveSelection must come through here before it returns, or the user's selection stays hidden in
// the other bit.
void RestoreSelection(ProjektInfo* a) {
    ForEachObject(a, [](SampleInfo*, PlayListEntry* o) {
        o->ple_Flags &= ~PLE_SELECTED;
        if (o->ple_Flags & PLE_WAS_SELECTED)
            o->ple_Flags = (o->ple_Flags & ~PLE_WAS_SELECTED) | PLE_SELECTED;
    });
}

// The edit tool of single objects while a shift runs, the user's tool afterwards.
class EditToolScope {
public:
    // The destructor puts the kept word back on every way out of the scope, so an edit may return
    // early without restoring the tool itself.
    EditToolScope() : m_kept(GetEditToolWord()) { SetEditToolWord(kToolWordSingleObjects); }
    ~EditToolScope() { SetEditToolWord(m_kept); }
    EditToolScope(const EditToolScope&) = delete;
    EditToolScope& operator=(const EditToolScope&) = delete;

private:
    uint32_t m_kept;
};

struct Marked {
    PlayListEntry* object;
    SampleInfo* track;
};

// One of the bits is enough for an object to be taken. The result is a snapshot, so callers may
// change flags or insert objects while they go through it.
std::vector<Marked> CollectWith(ProjektInfo* a, uint32_t bits) {
    std::vector<Marked> out;
    ForEachObject(a, [&](SampleInfo* t, PlayListEntry* o) {
        if (o->ple_Flags & bits)
            out.push_back({o, t});
    });
    return out;
}

// Drags the selected objects of the arrangement by delta (whole objects, or their end edges)
// through the drag engine, without snapping (no clicked object) and without protection. The
// delta every object allows; with limitsOnly nothing moves.
int32_t DragSelection(ProjektInfo* a, int32_t delta, bool endEdges, bool limitsOnly) {
    // Callers run this twice: first with limitsOnly to learn how far the selection can go, then
    // for real if that equals the wanted distance. With a delta of 500 and an object that has room
    // for 300, the first pass returns 300 and the caller leaves everything in place.
    const std::vector<Marked> selected = CollectWith(a, PLE_SELECTED);
    if (selected.empty())
        return 0;
    ClearMoveState();
    if (endEdges)
        GetMoveState()[DRAG_MODE_END_TRIM] = 1;
    // An end-edge drag moves the edges that end where the clicked object's end does; a plain
    // move needs no clicked object, and without one nothing snaps.
    PlayListEntry* clicked = endEdges ? selected.front().object : nullptr;
    PrepareDrag(a, clicked, clicked ? clicked->ple_EndZeit : 0, -1, 0);
    // The engine gets a pointer to d and may reduce it, which is why d and not delta is returned.
    int32_t d = delta;
    int32_t trackDelta = 0;
    ApplyObjectDrag(a, a, &d, &trackDelta, clicked, 0,
                    DRAG_IGNORE_PROTECTION | DRAG_NO_FINISH | (limitsOnly ? DRAG_LIMITS_ONLY : 0u));
    // The marks of the drag are removed after the trial pass too, so the real pass starts without
    // them.
    ForEachObject(a, [](SampleInfo*, PlayListEntry* o) { o->ple_Flags &= ~PLE_MOVED; });
    ClearMoveState();
    if (!limitsOnly)
        for (const Marked& m : selected) {
            m.object->ple_Flags |= PLE_CHANGED;
            InvalidateTrackViews(m.track, -1);
        }
    return d;
}

// The start alone decides: with position 2000, an object at 1500..2500 stays unmarked, and one at
// 2000 is marked. *any is set but not cleared here, so one variable can gather the result over
// several tracks.
void MarkFrom(SampleInfo* t, int32_t position, uint32_t bits, bool* any) {
    for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit >= position) {
            o->ple_Flags |= bits;
            *any = true;
        }
}

// Tracks outside the marked ones that hold a member of a marked group at or after the position
// are marked from the position on as well, until no more tracks join.
void SpreadMarksOverGroups(ProjektInfo* a, int32_t position, uint32_t bits, bool* any) {
    // Each round gathers the groups of the marked objects and marks the tracks that hold one of
    // them. If track 1 is marked with group 5, and track 2 holds groups 5 and 7, track 2 joins
    // first and brings in a track 3 with group 7 in the next round. A track joins only while it is
    // incomplete and is complete afterwards, so the loop ends.
    for (bool grown = true; grown;) {
        grown = false;
        std::set<int32_t> groups;
        ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
            // All of the bits must be set here, so a combined mark does not spread from an object
            // that has just a part of it.
            if ((o->ple_Flags & bits) == bits && o->ple_Group != 0 && o->ple_StartZeit >= position)
                groups.insert(o->ple_Group);
        });
        if (groups.empty())
            return;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
            bool holds = false;
            bool complete = true;
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                if (o->ple_StartZeit < position)
                    continue;
                if (groups.count(o->ple_Group))
                    holds = true;
                if ((o->ple_Flags & bits) != bits)
                    complete = false;
            }
            if (holds && !complete) {
                MarkFrom(t, position, bits, any);
                grown = true;
            }
        }
    }
}

// Whether an object of t at or after the position overlaps a selected object of other in time.
// Both tracks are sorted by start, so one sweep over the two lists tells.
bool OverlapsSelected(const SampleInfo* t, const SampleInfo* other, int32_t position) {
    // s does not go back between objects. Whatever it has passed lives on in reach, and if an
    // earlier object of t did not overlap that reach, a later one can overlap only through its own
    // later end or newly passed objects. A selected 1000..2000 meets an object at 1500..2500, as
    // 2000 > 1500, but not one at 2000..3000, since touching is no overlap.
    const PlayListEntry* s = modelwalk::FirstObject(other);
    int32_t reach = INT32_MIN; // the latest end of the selected objects starting before o ends
    for (const PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
        if (o->ple_StartZeit < position)
            continue;
        for (; s && s->ple_StartZeit < o->ple_EndZeit; s = modelwalk::NextObject(s))
            if (s->ple_Flags & PLE_SELECTED)
                reach = std::max(reach, s->ple_EndZeit);
        if (reach > o->ple_StartZeit)
            return true;
    }
    return false;
}

// The linked variant: a neighbouring track joins when one of its objects at or after the
// position overlaps a selected one in time; it is then selected from the position on.
void SelectLinkedTracks(ProjektInfo* a, int32_t position) {
    std::vector<SampleInfo*> tracks;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        tracks.push_back(t);
    std::vector<bool> joined(tracks.size(), false);
    // A track counts as joined from the start if it holds at least one selected object.
    for (size_t i = 0; i < tracks.size(); ++i)
        for (const PlayListEntry* o = modelwalk::FirstObject(tracks[i]); o && !joined[i];
             o = modelwalk::NextObject(o))
            joined[i] = (o->ple_Flags & PLE_SELECTED) != 0;
    // Linking passes from neighbour to neighbour, so a track that does not join stops the chain on
    // its side. A join can spread to later tracks within the same round, but to earlier ones only
    // in the next, hence the repetition.
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (joined[i])
                continue;
            const bool joins =
                (i > 0 && joined[i - 1] && OverlapsSelected(tracks[i], tracks[i - 1], position)) ||
                (i + 1 < tracks.size() && joined[i + 1] &&
                 OverlapsSelected(tracks[i], tracks[i + 1], position));
            if (joins) {
                bool any = false;
                MarkFrom(tracks[i], position, PLE_SELECTED, &any);
                joined[i] = true;
                grown = true;
            }
        }
    }
    // Every track that holds a selected object moves whole from the position on.
    for (size_t i = 0; i < tracks.size(); ++i)
        if (joined[i]) {
            bool any = false;
            MarkFrom(tracks[i], position, PLE_SELECTED, &any);
        }
}

// The program's object clipboard.
struct ClipboardEntry {
    // Counted from the first track of the arrangement, not from the first copied one. Pasted with
    // track 2, an entry with index 3 lands on track 5.
    int32_t trackIndex;
    PlayListEntry* object; // positions from the range start
};
// The program's object clipboard: GUI thread only.
std::vector<ClipboardEntry> g_clipboard;

// Runs when a project is freed. The copies still refer to that project through ple_PI, so they
// have to go with it; entries of other projects stay.
void ForgetClipboardOf(ProjektInfo* project) {
    std::erase_if(g_clipboard, [project](const ClipboardEntry& e) {
        if (e.object->ple_PI != project)
            return false;
        ReleasePlayListEntry(e.object);
        return true;
    });
}

} // namespace

// --- Object editing ---

bool IsTrackPasteLocked(const SampleInfo* track) {
    return track && (track->si_PartnerFlags & TRACK_PASTE_LOCKED);
}

// Removes and frees the object; the pointer is invalid after a true result. If the object is not
// on this track, nothing is freed and the result is false.
bool DeleteObjectFromTrack(SampleInfo* track, PlayListEntry* object) {
    if (!track || !object || !UnlinkObject(track, object))
        return false;
    InvalidateTrackViews(track, -1);
    // The sample is unlocked while the object still names it, and the pointer is cleared before
    // the entry is freed so that it does not refer to a sample it no longer holds.
    UnLockSample(object->ple_Sample);
    object->ple_Sample = nullptr;
    FreePlayListEntry(object);
    return true;
}

// The offset is subtracted, so a positive one moves the object earlier: 5000..6000 with offset
// 1000 becomes 4000..5000. Source and target may be the same track. The result is not checked
// against 0, so the caller must keep the offset within the object's start.
bool MoveObjectToTrack(SampleInfo* target, SampleInfo* source, PlayListEntry* object, int32_t offset) {
    if (!target || !source || !object || !UnlinkObject(source, object))
        return false;
    // The positions change while the object is in no list, because the tracks are sorted by start
    // and the insertion below finds the new place from it.
    object->ple_StartZeit -= offset;
    object->ple_EndZeit -= offset;
    object->ple_TempEndZeit = object->ple_EndZeit;
    object->ple_Flags |= PLE_CHANGED;
    InsertObjectSorted(object, target, true);
    InvalidateTrackViews(source, -1);
    InvalidateTrackViews(target, -1);
    return true;
}

// Here the offset is added, unlike in MoveObjectToTrack. A result of -1 does not mean an untouched
// target: copies inserted before the failing object stay there.
int32_t PasteTrackObjects(ProjektInfo* target, SampleInfo* targetTrack, const SampleInfo* source,
                          int32_t offset) {
    if (!target || !targetTrack || !source)
        return -1;
    int32_t copied = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(source); o; o = modelwalk::NextObject(o)) {
        PlayListEntry* c = DuplicatePlayListEntry(o);
        if (!c)
            return -1;
        // The sums are formed in 64 bits, as two valid 32-bit positions can overflow. An object at
        // 300 with offset -500 would start at -200 and ends the paste.
        const int64_t start = static_cast<int64_t>(c->ple_StartZeit) + offset;
        const int64_t end = static_cast<int64_t>(c->ple_EndZeit) + offset;
        if (start < 0 || end > OBJ_POSITION_CEILING) {
            // The copy is in no list yet, so it must be released here or it would be lost.
            ReleasePlayListEntry(c);
            return -1;
        }
        c->ple_StartZeit = static_cast<int32_t>(start);
        c->ple_EndZeit = static_cast<int32_t>(end);
        c->ple_TempEndZeit = c->ple_EndZeit;
        InsertObjectSorted(c, targetTrack, true);
        ++copied;
    }
    InvalidateTrackViews(targetTrack, -1);
    return copied;
}

// Splits at both edges and then deletes what lies wholly inside. With 1000..3000, an object at
// 500..4000 is cut into three and loses its middle, leaving 500..1000 and 3000..4000.
bool CutTrackRange(ProjektInfo* arrangement, SampleInfo* track, int32_t from, int32_t to) {
    // An empty range is a success with nothing to do; a missing arrangement or track is a failure.
    if (!arrangement || !track || to <= from)
        return !(!arrangement || !track);
    bool ok = true;
    for (int32_t edge : {from, to})
        for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
            if (o->ple_StartZeit < edge && edge < o->ple_EndZeit && !SplitObject(arrangement, o, edge))
                ok = false;
    // Deleting frees the list nodes, so the objects are gathered before the first one goes. A
    // piece that could not be split still crosses an edge, is not gathered and stays.
    std::vector<PlayListEntry*> inside;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit >= from && o->ple_EndZeit <= to)
            inside.push_back(o);
    for (PlayListEntry* o : inside)
        DeleteObjectFromTrack(track, o);
    return ok;
}

// Marked objects that shared a number share a new one, while unmarked members keep the old. If two
// of four objects in group 5 are marked, those two leave it together and the other two remain
// group 5.
int32_t RenumberMarkedGroups(ProjektInfo* arrangement, uint32_t bits) {
    std::map<int32_t, int32_t> fresh;
    int32_t changed = 0;
    for (const Marked& m : CollectWith(arrangement, bits)) {
        // The mark is used up here, for ungrouped objects as well, so no later call finds it
        // again.
        m.object->ple_Flags &= ~bits;
        const int32_t old = m.object->ple_Group;
        if (old == 0)
            continue;
        auto it = fresh.find(old);
        if (it == fresh.end()) {
            // Numbered one at a time: a number given is in use for the next draw.
            m.object->ple_Group = 0;
            const int32_t number = GetFreeGroupNumber();
            it = fresh.emplace(old, number).first;
        }
        // The number the object had is kept beside the new one, and MakeGroupNumbersUnique takes
        // both into account.
        m.object->ple_PrevGroup = old;
        m.object->ple_Group = it->second;
        m.object->ple_Flags |= PLE_CHANGED;
        ++changed;
    }
    return changed;
}

// Compares the group numbers of this arrangement, current and previous, with those of all other
// open ones and replaces just those that clash. The other arrangements are not changed.
bool MakeGroupNumbersUnique(ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    std::set<int32_t> own;
    ForEachObject(arrangement, [&](SampleInfo*, PlayListEntry* o) {
        own.insert(o->ple_Group);
        own.insert(o->ple_PrevGroup);
    });
    // Zero stands for no group and must not count as a clash.
    own.erase(0);
    if (own.empty())
        return true;
    // Every number of another arrangement, as a fresh number must avoid them all.
    std::set<int32_t> elsewhere;
    bool clash = false;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (a != arrangement)
            ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) {
                for (int32_t n : {o->ple_Group, o->ple_PrevGroup})
                    if (n != 0) {
                        elsewhere.insert(n);
                        clash = clash || own.count(n);
                    }
            });
    if (!clash)
        return true;
    std::map<int32_t, int32_t> fresh;
    bool ok = true;
    // The map gives every use of one old number the same replacement, so groups stay together and
    // a previous number still matches the group it names.
    auto renumber = [&](int32_t* number) {
        if (*number == 0 || !elsewhere.count(*number))
            return;
        auto it = fresh.find(*number);
        if (it == fresh.end()) {
            int32_t n = GetFreeGroupNumber();
            // The free number must also be free among the previous numbers and those given.
            while (n != 0 &&
                   (elsewhere.count(n) ||
                    std::any_of(fresh.begin(), fresh.end(), [n](const auto& f) { return f.second == n; })))
                n = n < GROUP_NUMBER_LIMIT ? n + 1 : 0;
            // No number is left up to the limit. The clashing number stays as it is and the result
            // becomes false, but replacements made before remain.
            if (n == 0) {
                ok = false;
                return;
            }
            it = fresh.emplace(*number, n).first;
        }
        *number = it->second;
    };
    ForEachObject(arrangement, [&](SampleInfo*, PlayListEntry* o) {
        renumber(&o->ple_Group);
        renumber(&o->ple_PrevGroup);
    });
    return ok;
}

int32_t CopySelectedObjects(ProjektInfo* arrangement, int32_t, int32_t) {
    if (!arrangement)
        return 0;
    // The list is fixed before the first insertion, so a new copy is not copied again.
    const std::vector<Marked> selected = CollectWith(arrangement, PLE_SELECTED);
    int32_t copies = 0;
    for (const Marked& m : selected) {
        PlayListEntry* c = DuplicatePlayListEntry(m.object);
        if (!c)
            continue;
        const int32_t length = m.object->ple_EndZeit - m.object->ple_StartZeit;
        // A copy that would end beyond the ceiling is left out and not counted; the remaining
        // objects are still copied.
        if (static_cast<int64_t>(m.object->ple_EndZeit) + length > OBJ_POSITION_CEILING) {
            ReleasePlayListEntry(c);
            continue;
        }
        c->ple_StartZeit = m.object->ple_EndZeit;
        c->ple_EndZeit = c->ple_StartZeit + length;
        c->ple_TempEndZeit = c->ple_EndZeit;
        c->ple_Flags |= PLE_MARKED_FOR_REGROUP;
        InsertObjectSorted(c, m.track, true);
        InvalidateTrackViews(m.track, -1);
        ++copies;
    }
    // One call for all copies, after the last insertion: copies of one group get a common new
    // number and part from their originals. A call for each copy would give every one its own
    // group.
    RenumberMarkedGroups(arrangement, PLE_MARKED_FOR_REGROUP);
    UpdateTrackCrossfades(arrangement, false);
    RedrawArrangement(arrangement, 0);
    return copies;
}

// Tests the start alone and includes the far bound: with from 1000 and length 500, an object
// starting at 1500 is deselected too. With a null keep no object is spared.
void DeselectObjectsInRange(ProjektInfo* arrangement, const PlayListEntry* keep, int32_t from,
                            int32_t length) {
    const int64_t to = static_cast<int64_t>(from) + length;
    ForEachObject(arrangement, [&](SampleInfo*, PlayListEntry* o) {
        if (o != keep && o->ple_StartZeit >= from && o->ple_StartZeit <= to)
            o->ple_Flags &= ~PLE_SELECTED;
    });
}

// Fills the clipboard with trimmed copies and leaves the arrangement's own objects as they are. A
// missing or empty range returns before the old clipboard content is dropped, whereas a valid
// range without objects leaves the clipboard empty and gives false.
bool CopyMarkedRangeToClipboard(ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    const int32_t from = arrangement->RangeInfo.ri_Left;
    const int32_t to = arrangement->RangeInfo.ri_Right;
    if (to <= from)
        return false;
    // The static makes the registration happen once, at the first copy, before the clipboard can
    // hold anything of a project.
    static const bool hooked = AddProjektFreedHook(ForgetClipboardOf);
    (void)hooked;
    ClearObjectClipboard();
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index)
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // Objects that merely touch an edge of the range are left out.
            if (o->ple_EndZeit <= from || o->ple_StartZeit >= to)
                continue;
            PlayListEntry* c = DuplicatePlayListEntry(o);
            if (!c)
                continue;
            // The copy keeps only its part inside the range.
            if (c->ple_StartZeit < from)
                MoveObjectStart(c, from - c->ple_StartZeit, arrangement);
            // The distance is negative here, so the end moves back. With the range 1000..3000, a
            // copy of 500..3500 is trimmed to 1000..3000 and then stored as 0..2000.
            if (c->ple_EndZeit > to)
                ExtendObjectEnd(c, to - c->ple_EndZeit, arrangement);
            // This follows the trimming, which compares with positions in the arrangement.
            c->ple_StartZeit -= from;
            c->ple_EndZeit -= from;
            c->ple_TempEndZeit = c->ple_EndZeit;
            g_clipboard.push_back({index, c});
        }
    return !g_clipboard.empty();
}

// Pastes copies of the entries, so the clipboard keeps its content and can be pasted again.
// Existing selections stay, and the pasted objects are selected in addition.
bool PasteClipboard(ProjektInfo* arrangement, int32_t position, int32_t track) {
    if (!arrangement || g_clipboard.empty() || IsStoryboardMode(arrangement) || track < 0)
        return false;
    // With the last object ending at 8000, an entry stored as 0..2000 lands at 8000..10000; an
    // arrangement without an end above 0 is pasted into from 0.
    if (position == kBehindLast)
        position = std::max(0, GetEndOfLastObject(arrangement, 0));
    if (position < 0)
        return false;
    bool any = false;
    for (const ClipboardEntry& e : g_clipboard) {
        // Entries that would fall on a track the arrangement does not have are left out, and the
        // rest are still pasted.
        SampleInfo* t = GetTrackByIndex(arrangement, track + e.trackIndex);
        if (!t)
            continue;
        PlayListEntry* c = DuplicatePlayListEntry(e.object);
        if (!c)
            continue;
        // An entry's start lies below its end, so checking the end against the ceiling covers the
        // start as well.
        const int64_t end = static_cast<int64_t>(c->ple_EndZeit) + position;
        if (end > OBJ_POSITION_CEILING) {
            ReleasePlayListEntry(c);
            continue;
        }
        c->ple_StartZeit += position;
        c->ple_EndZeit = static_cast<int32_t>(end);
        c->ple_TempEndZeit = c->ple_EndZeit;
        c->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
        InsertObjectSorted(c, t, true);
        InvalidateTrackViews(t, -1);
        any = true;
    }
    if (any)
        UpdateTrackCrossfades(arrangement, false);
    return any;
}

int32_t GetClipboardObjectCount() {
    return static_cast<int32_t>(g_clipboard.size());
}

// The vector holds plain pointers to entries the clipboard owns, so each is released before the
// vector is emptied.
void ClearObjectClipboard() {
    for (const ClipboardEntry& e : g_clipboard)
        ReleasePlayListEntry(e.object);
    g_clipboard.clear();
}

// --- Track ranges ---

HRESULT GetUsedTrackRange(ProjektInfo* arrangement, int32_t* first, int32_t* last) {
    if (!arrangement || !first || !last)
        return E_INVALIDARG;
    *first = 0;
    *last = -1;
    // Empty tracks between two used ones belong to the range: objects on tracks 1 and 3 give 1..3.
    // Without objects the result is S_FALSE and the range stays 0..-1, which is empty.
    int32_t index = 0;
    bool any = false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index)
        if (modelwalk::FirstObject(t)) {
            if (!any)
                *first = index;
            *last = index;
            any = true;
        }
    return any ? S_OK : S_FALSE;
}

// Slides the range into the arrangement without changing its width. With 4 tracks, 3..5 becomes
// 1..3 and -1..1 becomes 0..2. A range wider than the arrangement fails and leaves the outputs
// unset.
HRESULT FitTrackRange(ProjektInfo* arrangement, int32_t first, int32_t last, int32_t* fittedFirst,
                      int32_t* fittedLast) {
    if (!arrangement || !fittedFirst || !fittedLast || last < first)
        return E_INVALIDARG;
    const int32_t count = TrackCount(arrangement);
    if (last - first >= count)
        return E_FAIL;
    // The width check above ensures that correcting one end does not push the other end out.
    if (first < 0) {
        last -= first;
        first = 0;
    }
    if (last > count - 1) {
        first -= last - (count - 1);
        last = count - 1;
    }
    *fittedFirst = first;
    *fittedLast = last;
    return S_OK;
}

namespace {

// Splits o at the position, or every member of its group that crosses the position.
bool SplitWithGroup(ProjektInfo* a, PlayListEntry* o, int32_t position) {
    if (o->ple_Group == 0)
        return SplitObject(a, o, position) != nullptr;
    // Splitting adds objects to the lists, so the members are gathered first. They come from all
    // tracks, including those outside the range of the caller.
    std::vector<PlayListEntry*> members;
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* m) {
        if (m->ple_Group == o->ple_Group && m->ple_StartZeit < position && position < m->ple_EndZeit)
            members.push_back(m);
    });
    bool ok = true;
    // The split stands before ok, so the remaining members are still split after one has failed.
    for (PlayListEntry* m : members)
        ok = SplitObject(a, m, position) != nullptr && ok;
    return ok;
}

// An object that starts or ends exactly at the position is left whole. The walk can stop at the
// first later start because the track is sorted.
bool SplitTrack(ProjektInfo* a, SampleInfo* t, int32_t position) {
    bool ok = true;
    for (PlayListEntry* o = modelwalk::FirstObject(t); o && o->ple_StartZeit <= position;
         o = modelwalk::NextObject(o))
        if (o->ple_StartZeit < position && position < o->ple_EndZeit)
            ok = SplitWithGroup(a, o, position) && ok;
    return ok;
}

} // namespace

// The range chooses the tracks whose objects start the split, but a group carries it to its
// members on other tracks. A failure on one track does not keep the others from being split.
HRESULT SplitTrackRangeAtPosition(ProjektInfo* arrangement, int32_t position, int32_t first, int32_t last) {
    if (!arrangement || !NormalizeTrackRange(arrangement, &first, &last))
        return E_INVALIDARG;
    bool ok = true;
    for (SampleInfo* t : TracksOf(arrangement, first, last))
        ok = SplitTrack(arrangement, t, position) && ok;
    return ok ? S_OK : E_FAIL;
}

HRESULT SplitTrackAtPosition(SampleInfo* track, ProjektInfo* arrangement, int32_t position) {
    if (!track || !arrangement)
        return E_INVALIDARG;
    const bool ok = SplitTrack(arrangement, track, position);
    // Without this the pieces on both sides of the cut would still share a group number and be
    // treated as one group.
    RenumberGroupsFromPosition(arrangement, position);
    return ok ? S_OK : E_FAIL;
}

// Marks everything that starts at or after the position and gives the marked groups new numbers.
// After a group 5 is split at 2000, the left pieces keep 5 and the right pieces share a new
// number. Groups that lie wholly behind the position are renumbered as well, each staying
// together.
HRESULT RenumberGroupsFromPosition(ProjektInfo* arrangement, int32_t position) {
    if (!arrangement)
        return E_INVALIDARG;
    if (MarkAllTracksFromPosition(arrangement, position, PLE_MARKED_FOR_REGROUP) == S_OK)
        RenumberMarkedGroups(arrangement, PLE_MARKED_FOR_REGROUP);
    return S_OK;
}

// The steps depend on their order. The split makes a piece that starts at the position, the
// renumbering frees it from the group on the left, and only then can the shift take it along. If
// the shift fails, the splits and new numbers remain.
HRESULT OpenGap(ProjektInfo* arrangement, int32_t position, int32_t length, int32_t first, int32_t last,
                int linked) {
    if (!arrangement || position < 0 || length < 0)
        return E_INVALIDARG;
    const HRESULT split = SplitTrackRangeAtPosition(arrangement, position, first, last);
    if (FAILED(split))
        return split;
    RenumberGroupsFromPosition(arrangement, position);
    const HRESULT shifted = ShiftObjectsFromPosition(arrangement, position, length, linked, first, last);
    // A length of 0 makes the shift answer S_FALSE, which becomes S_OK here: the call has then
    // split the tracks without moving anything.
    return FAILED(shifted) ? shifted : S_OK;
}

// Moves everything from the position on by the full length or not at all. A group or, with linked,
// an overlap in time can take in tracks outside first..last.
HRESULT ShiftObjectsFromPosition(ProjektInfo* arrangement, int32_t position, int32_t length, int linked,
                                 int32_t first, int32_t last) {
    if (!arrangement)
        return E_INVALIDARG;
    if (length == 0)
        return S_FALSE;
    if (!NormalizeTrackRange(arrangement, &first, &last))
        return E_INVALIDARG;
    const std::vector<SampleInfo*> tracks = TracksOf(arrangement, first, last);
    // The last object of a sorted track has the latest start, so it alone shows whether the track
    // has something to shift.
    const bool shiftable = std::any_of(tracks.begin(), tracks.end(), [position](SampleInfo* t) {
        const PlayListEntry* lastObject = modelwalk::LastObject(t);
        return lastObject && lastObject->ple_StartZeit >= position;
    });
    if (!shiftable)
        return S_OK;

    EditToolScope tool;
    // The saving must come before the marking, since both use PLE_SELECTED and the user's selected
    // objects would otherwise move along.
    SaveSelection(arrangement);
    MarkTrackRangeFromPosition(arrangement, position, PLE_SELECTED, first, last);
    if (linked)
        SelectLinkedTracks(arrangement, position);
    ClearMoveState();
    const int32_t allowed = DragSelection(arrangement, length, false, true);
    int32_t moved = 0;
    // If a length of 500 is asked for and 300 is possible, moved stays 0 and the result is E_FAIL.
    if (allowed == length)
        moved = DragSelection(arrangement, length, false, false);
    UpdateTrackCrossfades(arrangement, false);
    RedrawDirtyTrackViews(arrangement);
    RestoreSelection(arrangement);
    return moved == length ? S_OK : E_FAIL;
}

// Moves exactly the listed objects, without spreading to their groups. They must belong to this
// arrangement, as the drag and the restoring of the selection find objects by walking its tracks.
HRESULT ShiftListedObjects(ProjektInfo* arrangement, const std::vector<PlayListEntry*>& objects,
                           int32_t distance) {
    if (!arrangement)
        return E_INVALIDARG;
    if (objects.empty() || distance == 0)
        return S_OK;
    EditToolScope tool;
    SaveSelection(arrangement);
    for (PlayListEntry* o : objects)
        o->ple_Flags |= PLE_SELECTED;
    ClearMoveState();
    int32_t moved = 0;
    if (DragSelection(arrangement, distance, false, true) == distance)
        moved = DragSelection(arrangement, distance, false, false);
    UpdateTrackCrossfades(arrangement, false);
    RestoreSelection(arrangement);
    return moved == distance ? S_OK : E_FAIL;
}

HRESULT ShiftObjectsAtPosition(ProjektInfo* arrangement, int32_t position, int32_t distance, int withGroups,
                               int32_t track, int32_t firstStart, int32_t nextTrack) {
    if (!arrangement)
        return E_INVALIDARG;
    if (distance == 0)
        return S_FALSE;
    EditToolScope tool;
    SaveSelection(arrangement);
    // The ends are compared after snapping to the same grid, so the position has to be snapped too
    // or small differences would prevent a match.
    const int32_t snapped = SnapPositionToGrid(arrangement, position, 0.5, 6);
    const int32_t lastTrack = std::max(track, nextTrack);
    // The smaller number goes first because the two tracks may be given in either order and the
    // range check rejects a reversed one.
    if (MarkObjectsEndingAt(arrangement, snapped, PLE_SELECTED, std::min(track, nextTrack), lastTrack) ==
        S_OK) {
        // Read before the drag, which changes the end of the last object and with it the answer.
        const int32_t endMarker = GetRangeEndPos(arrangement);
        const bool endAtMarker = endMarker >= 0 && GetEndOfLastObject(arrangement, 0) == endMarker;
        // These drags move the end edges of the marked objects and leave their starts in place;
        // the drag under withGroups moves whole objects.
        if (DragSelection(arrangement, distance, true, true) == distance) {
            DragSelection(arrangement, distance, true, false);
            UpdateTrackCrossfades(arrangement, false);
        }
        if (withGroups) {
            for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
                bool behindMarked = false;
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                    // On each track the first marked object hands its mark on to the objects
                    // behind it, so that the next drag leaves it in place and moves its followers.
                    if (o->ple_Flags & PLE_SELECTED && !behindMarked) {
                        o->ple_Flags = (o->ple_Flags & ~PLE_SELECTED) | PLE_CHANGED;
                        behindMarked = true;
                    } else if (behindMarked) {
                        MarkObjectOrGroup(arrangement, o, o->ple_StartZeit, PLE_SELECTED);
                    }
                }
            }
            for (int32_t n : {track, nextTrack})
                if (SampleInfo* t = GetTrackByIndex(arrangement, n))
                    MarkObjectsFromPosition(arrangement, t, firstStart, PLE_SELECTED, 1);
            DragSelection(arrangement, distance, false, false);
            UpdateTrackCrossfades(arrangement, false);
        }
        const int32_t newEnd = GetEndOfLastObject(arrangement, 0);
        // An end marker that stood at the end of the last object follows it in both directions.
        // Otherwise the size is raised when the objects reach beyond it and is not reduced.
        if (endAtMarker) {
            if (MarkerListEntry* end = FindCursorEntry(arrangement, MT_END, nullptr))
                MoveCursorEntry(arrangement, end, newEnd, 0, 0, nullptr);
        } else if (arrangement->pi_Size < newEnd) {
            arrangement->pi_Size = newEnd;
        }
    }
    RestoreSelection(arrangement);
    return S_FALSE;
}

// Empties the span on the chosen tracks and leaves it as a gap; nothing moves up. Groups do not
// carry the cut to other tracks.
HRESULT ClearRange(ProjektInfo* arrangement, int32_t position, int32_t length, int32_t first, int32_t last) {
    if (!arrangement || position < 0 || length < 0)
        return E_INVALIDARG;
    if (!NormalizeTrackRange(arrangement, &first, &last))
        return E_INVALIDARG;
    // The sum is formed in 64 bits and capped, so a huge length means up to the end instead of
    // wrapping to a negative position.
    const int32_t end =
        static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(position) + length, kBehindLast));
    bool ok = true;
    for (SampleInfo* t : TracksOf(arrangement, first, last))
        ok = CutTrackRange(arrangement, t, position, end) && ok;
    UpdateTrackCrossfades(arrangement, false);
    return ok ? S_OK : E_FAIL;
}

// --- Marking ---

HRESULT MarkObjectsFromPosition(ProjektInfo* arrangement, SampleInfo* track, int32_t position, uint32_t bits,
                                int withGroups) {
    // The arrangement is needed just for the spreading over groups and may be null without it.
    if (!track || (withGroups && !arrangement))
        return E_INVALIDARG;
    bool any = false;
    MarkFrom(track, position, bits, &any);
    // Without a marked object there is no group to start from, so the walk over all tracks is
    // spared.
    if (withGroups && any)
        SpreadMarksOverGroups(arrangement, position, bits, &any);
    return any ? S_OK : S_FALSE;
}

// Needs no spreading over groups, as every track is marked from the position on anyway. S_FALSE
// tells that no object starts there or later.
HRESULT MarkAllTracksFromPosition(ProjektInfo* arrangement, int32_t position, uint32_t bits) {
    if (!arrangement)
        return E_INVALIDARG;
    bool any = false;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        MarkFrom(t, position, bits, &any);
    return any ? S_OK : S_FALSE;
}

HRESULT MarkTrackRangeFromPosition(ProjektInfo* arrangement, int32_t position, uint32_t bits, int32_t first,
                                   int32_t last) {
    if (!arrangement || !NormalizeTrackRange(arrangement, &first, &last))
        return E_INVALIDARG;
    // With all tracks in the range there is none left for a group to bring in.
    if (first == 0 && last == TrackCount(arrangement) - 1)
        return MarkAllTracksFromPosition(arrangement, position, bits);
    bool any = false;
    for (SampleInfo* t : TracksOf(arrangement, first, last))
        MarkFrom(t, position, bits, &any);
    if (any)
        SpreadMarksOverGroups(arrangement, position, bits, &any);
    return any ? S_OK : S_FALSE;
}

// The object itself is marked wherever it starts; the position limits the other members of its
// group.
HRESULT MarkObjectOrGroup(ProjektInfo* arrangement, PlayListEntry* object, int32_t position, uint32_t bits) {
    if (!arrangement || !object)
        return E_INVALIDARG;
    object->ple_Flags |= bits;
    if (object->ple_Group != 0)
        ForEachObject(arrangement, [&](SampleInfo*, PlayListEntry* o) {
            if (o->ple_Group == object->ple_Group && o->ple_StartZeit >= position)
                o->ple_Flags |= bits;
        });
    return S_OK;
}

// The position must already be snapped to the grid, since the object ends are snapped before the
// comparison and an unsnapped value might match none.
HRESULT MarkObjectsEndingAt(ProjektInfo* arrangement, int32_t position, uint32_t bits, int32_t first,
                            int32_t last) {
    if (!arrangement || !NormalizeTrackRange(arrangement, &first, &last))
        return E_INVALIDARG;
    auto endsThere = [&](PlayListEntry* o) {
        return SnapPositionToGrid(arrangement, o->ple_EndZeit, 0.5, 6) == position;
    };
    // A grouped object counts only when every member of its group ends there too.
    auto groupEndsThere = [&](const PlayListEntry* o) {
        if (o->ple_Group == 0)
            return true;
        // Members on tracks outside the range are asked as well. If a group has ends at 3000 and
        // 4000, none of its objects is marked for position 3000.
        bool all = true;
        ForEachObject(arrangement, [&](SampleInfo*, PlayListEntry* m) {
            if (m->ple_Group == o->ple_Group && !endsThere(m))
                all = false;
        });
        return all;
    };
    bool any = false;
    for (SampleInfo* t : TracksOf(arrangement, first, last))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (endsThere(o) && groupEndsThere(o)) {
                o->ple_Flags |= bits;
                any = true;
            }
    return any ? S_OK : S_FALSE;
}
