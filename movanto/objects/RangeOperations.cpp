// Range commands on wave projects and arrangements.
#include "objects/RangeOperations.h"

#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleKernels.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "core/Logger.h"
#include "model/DspMarker.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/ProjektDiskSpace.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectListServices.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/RangeListEntry.h"
#include "model/Ruler.h"
#include "model/Snapping.h"
#include "model/TrackViews.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectsInternal.h"
#include "project/ProjectLookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace objects;

namespace {

// A null project counts as not being a wave, so ClipKindOf then answers with the arrangement kind;
// callers that need a real project test the pointer themselves.
bool IsWave(const ProjektInfo* p) {
    return p && p->pi_Type == PI_TYPE_WAVE;
}

// Project sizes and positions are in frames, while CopySampleMemory and SetSampleSize take single
// values. Frame figures are multiplied by this factor after widening to int64_t, because a doubled
// frame count can exceed 32 bits.
int32_t ValuesPerFrame(const SampleInfo* s) {
    return (s->si_Flags & SI_STEREO) ? 2 : 1;
}

// Decides which clip belongs to a project: a paste asks only for the clip of the target's own
// kind.
int ClipKindOf(const ProjektInfo* p) {
    return IsWave(p) ? CLIP_KIND_WAVE : CLIP_KIND_ARRANGEMENT;
}

// True when p is itself the current clip of its kind. Copy and cut refuse such a project, which
// would otherwise be the source and the target's predecessor at once.
bool IsClipOfKind(const ProjektInfo* p) {
    return p && FindClipProjekt(ClipKindOf(p)) == p;
}

// START and END written to the markers and the range record.
void SetStartEnd(ProjektInfo* p, int32_t start, int32_t end) {
    // The range record and the MT_START and MT_END markers hold the same two positions, so they
    // are written together; changing only one side would leave them disagreeing.
    p->RangeInfo.ri_Left = start;
    p->RangeInfo.ri_Right = end;
    SetCursorEntry(p, nullptr, MT_START, start, 0);
    SetCursorEntry(p, nullptr, MT_END, end, 0);
}

// The project's range, sorted and inside the project; false when it is empty.
bool RangeOf(ProjektInfo* p, int32_t* from, int32_t* to) {
    GetSnappedRange(p, from, to);
    if (*from > *to)
        std::swap(*from, *to);
    *from = std::clamp(*from, 0, p->pi_Size);
    *to = std::clamp(*to, 0, p->pi_Size);
    // A range wholly behind the end is clamped to pi_Size on both sides and so counts as empty. In
    // a project of 1000 frames, 1200 to 900 becomes 900 to 1000.
    return *from < *to;
}

// An object plays across the position (not merely starting or ending there).
bool IsPositionUsed(const ProjektInfo* p, int32_t position) {
    bool used = false;
    for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s))
        if (s->si_Users > 0)
            ForEachOpenObject([&](ProjektInfo*, SampleInfo*, PlayListEntry* o) {
                // The walk has no early exit here, so a hit is carried through the remaining
                // objects by the leading "used ||".
                used = used ||
                       (o->ple_Sample == s && o->ple_StartSample < position && position < o->ple_EndSample);
            });
    return used;
}

// A position equal to the threshold moves too; only smaller ones stay.
void ShiftPosition(int32_t* value, int32_t threshold, int32_t delta) {
    if (*value >= threshold)
        *value += delta;
}

void AfterEdit(ProjektInfo* p) {
    RedrawArrangement(p, 0);
    IncProjektChangeCount(p);
}

// Both ends are inclusive, so a scene marker exactly at to is deleted as well. The markers are
// collected first because deleting one during the walk would remove the entry from which the next
// is read.
void DeleteSceneMarkersIn(ProjektInfo* p, int32_t from, int32_t to) {
    std::vector<MarkerListEntry*> doomed;
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == MT_SCENE && m->mle_StartSample >= from && m->mle_StartSample <= to)
            doomed.push_back(m);
    for (MarkerListEntry* m : doomed)
        DeleteCursorEntry(p, m);
}

// Moves every object that starts at or after the position right by length (splitting at it first).
bool ShiftObjectsRight(ProjektInfo* a, SampleInfo* track, int32_t position, int32_t length) {
    // After the split no object reaches across the position, so testing the start alone is enough
    // to move everything to its right. If the split fails, nothing is shifted.
    if (!SplitTrackAt(a, track, position))
        return false;
    ClearObjectFlagsOfTrack(track, OBJ_FLAG_JUST_PASTED);
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit >= position) {
            o->ple_StartZeit += length;
            o->ple_EndZeit += length;
            // The temporary end is kept equal to the real end, so it has to follow the shift.
            o->ple_TempEndZeit = o->ple_EndZeit;
            o->ple_Flags |= PLE_CHANGED;
        }
    InvalidateTrackViews(track, -1);
    return true;
}

} // namespace

// --- Objects on the sound of a wave project ---

void ShiftObjectSourcesAfter(SampleInfo* sample, int32_t from, int32_t to, bool removing) {
    if (!sample)
        return;
    // Removing [from, to): what played from `to` on moves back to `from`. Inserting at `from`:
    // what played from `from` on moves behind the inserted part.
    const int32_t threshold = removing ? to : from;
    // Removing 200 to 500 gives threshold 500 and delta -300, so an object playing 600 to 900 then
    // plays 300 to 600. Inserting 300 frames at 200 gives threshold 200 and delta 300, and an
    // object at 400 to 600 moves to 700 to 900.
    const int32_t delta = removing ? from - to : to - from;
    std::vector<ProjektInfo*> touched;
    ForEachOpenObject([&](ProjektInfo* a, SampleInfo*, PlayListEntry* o) {
        if (o->ple_Sample != sample)
            return;
        // This must be tested before the shifts below change the start and end. Only an object
        // whose original span equals its current one gets the original span updated with it; a
        // differing original span is left as it is.
        const bool plain =
            o->ple_OrigStartSample == o->ple_StartSample && o->ple_OrigEndSample == o->ple_EndSample;
        ShiftPosition(&o->ple_StartSample, threshold, delta);
        ShiftPosition(&o->ple_EndSample, threshold, delta);
        ShiftPosition(&o->ple_LoopStart, threshold, delta);
        ShiftPosition(&o->ple_LoopEnd, threshold, delta);
        if (plain) {
            o->ple_OrigStartSample = o->ple_StartSample;
            o->ple_OrigEndSample = o->ple_EndSample;
        }
        o->ple_Flags |= PLE_CHANGED;
        // An arrangement may hold many objects on this sample, but its undo copies need to be
        // dropped only once, after the walk.
        if (std::find(touched.begin(), touched.end(), a) == touched.end())
            touched.push_back(a);
    });
    // Their undo copies refer to the old positions.
    for (ProjektInfo* a : touched)
        DeleteAllUndoProjekts(a);
}

void ShiftObjectSourcesOfProject(ProjektInfo* p, int32_t from, int32_t to, bool removing) {
    if (!IsWave(p))
        return;
    // Samples without users are skipped, which spares a walk over all open objects for each of
    // them.
    for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s))
        if (s->si_Users > 0)
            ShiftObjectSourcesAfter(s, from, to, removing);
}

bool IsSampleRangeUsed(const SampleInfo* sample, int32_t from, int32_t to) {
    bool used = false;
    ForEachOpenObject([&](ProjektInfo*, SampleInfo*, PlayListEntry* o) {
        // The range is half-open. An object playing 100 to 200 does not use 200 to 300, but it
        // does use 199 to 300. An empty range at 0, or one at the object's end, is not in use
        // either.
        used = used || (o->ple_Sample == sample && o->ple_StartSample < to && from < o->ple_EndSample);
    });
    return used;
}

// The user count is a cheap first test; only samples with users need the full walk over the open
// objects.
bool IsProjectRangeUsed(const ProjektInfo* p, int32_t from, int32_t to) {
    for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s))
        if (s->si_Users > 0 && IsSampleRangeUsed(s, from, to))
            return true;
    return false;
}

// An object may touch both borders and still count as inside. Any object on a held track makes the
// answer false wherever it lies, while a held track without objects does not matter. An
// arrangement with no objects gives true, a null one false.
bool AreAllObjectsInside(ProjektInfo* a, int32_t from, int32_t to) {
    if (!a)
        return false;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if ((t->si_PartnerFlags & TRACK_FLAG_HELD) || o->ple_StartZeit < from || o->ple_EndZeit > to)
                return false;
    return true;
}

bool SetAllSampleSizes(ProjektInfo* p, int32_t frames) {
    bool ok = true;
    // The call stands before "&& ok" so that the remaining samples are still resized after one has
    // failed. PasteRangeAt relies on this when it puts back the old sizes.
    for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s))
        ok = SetSampleSize(p, s, int64_t{frames} * ValuesPerFrame(s)) && ok;
    return ok;
}

int RepointObjectToProject(PlayListEntry* o, ProjektInfo* newProject) {
    if (!o || !newProject || !o->ple_PI || o->ple_PI == newProject)
        return 0;
    SampleInfo* from = modelwalk::FirstTrack(o->ple_PI);
    SampleInfo* to = modelwalk::FirstTrack(newProject);
    // The new sample is found by track position: both lists are walked in step until the object's
    // sample turns up in the old project. If the new project has fewer tracks, the object is left
    // untouched and 0 is returned.
    while (from && to && from != o->ple_Sample) {
        from = modelwalk::NextTrack(from);
        to = modelwalk::NextTrack(to);
    }
    if (!from || !to)
        return 0;
    o->ple_PI = newProject;
    // The lock goes with the reference: the old sample is released before ple_Sample is
    // overwritten, and one is taken on the new sample.
    UnLockSample(o->ple_Sample);
    o->ple_Sample = LockSample(to);
    o->ple_Flags |= PLE_CHANGED;
    return 1;
}

// Moves the objects of all open arrangements from one project to another, matching samples by
// track position as RepointObjectToProject does. The shift is where the old project's first frame
// now lies in the new one: the paste position for a pasted clip, 0 for a saved copy.
void RepointObjectsOfProject(ProjektInfo* oldProject, ProjektInfo* newProject, int32_t shift) {
    if (!oldProject || !newProject)
        return;
    bool used = false;
    for (SampleInfo* s = modelwalk::FirstTrack(oldProject); s; s = modelwalk::NextTrack(s))
        used = used || s->si_Users > 0;
    // Without a user on any of the old samples there is nothing to repoint, and the walk over all
    // open objects is saved.
    if (!used)
        return;
    std::vector<ProjektInfo*> changed;
    bool trouble = false;
    ForEachOpenObject([&](ProjektInfo* a, SampleInfo*, PlayListEntry* o) {
        if (o->ple_PI != oldProject)
            return;
        SampleInfo* from = modelwalk::FirstTrack(oldProject);
        SampleInfo* to = modelwalk::FirstTrack(newProject);
        while (from && to && from != o->ple_Sample) {
            from = modelwalk::NextTrack(from);
            to = modelwalk::NextTrack(to);
        }
        if (!from || !to) {
            // The object keeps its old project and sample. The message waits until the walk is
            // over, so it appears once however many objects are affected.
            trouble = true;
            return;
        }
        o->ple_PI = newProject;
        // The original positions move along with the current ones, since all eight count frames of
        // the same source. With a shift of 700, an object playing 50 to 150 of the clip plays 750
        // to 850 of the new project.
        for (int32_t* v :
             {&o->ple_StartSample, &o->ple_EndSample, &o->ple_LoopStart, &o->ple_LoopEnd,
              &o->ple_OrigStartSample, &o->ple_OrigEndSample, &o->ple_OrigLoopStart, &o->ple_OrigLoopEnd})
            *v += shift;
        UnLockSample(o->ple_Sample);
        o->ple_Sample = LockSample(to);
        o->ple_Flags |= PLE_CHANGED;
        if (std::find(changed.begin(), changed.end(), a) == changed.end())
            changed.push_back(a);
    });
    if (trouble)
        ShowMessage("Trouble while Changing Objects", MB_OK);
    for (ProjektInfo* a : changed)
        IncProjektChangeCount(a);
}

// --- Views, named ranges and markers ---

void AdjustViewsAndMarkers(ProjektInfo* p, int32_t oldSize, int32_t from, int32_t to, int32_t kind,
                           double factor) {
    if (!p)
        return;
    // Callers must have set pi_Size to the new length already; the old length comes in separately
    // as oldSize. from and to are positions as they were before a removal or extraction, or the
    // borders of the inserted gap.
    const int32_t size = p->pi_Size;
    const int32_t length = to - from;
    auto scale = [&](int32_t v) -> int32_t {
        switch (kind) {
        case EDIT_HALVED:
            return v / 2;
        case EDIT_DOUBLED:
            // Doubling is done in 64 bits and stops at INT32_MAX instead of wrapping to a negative
            // position.
            return static_cast<int32_t>(std::min<int64_t>(int64_t{v} * 2, INT32_MAX));
        default:
            return static_cast<int32_t>(std::lround(v * factor));
        }
    };
    const int32_t views = std::clamp(p->pi_ViewCount, 1, MAX_TRACK_VIEWS);
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (int32_t v = 0; v < views; ++v) {
            TrackViewState& tvs = t->si_TrackViews[v];
            int32_t start = tvs.tvs_Start, end = tvs.tvs_End;
            switch (kind) {
            case EDIT_REMOVED:
                if (oldSize != 0) {
                    // Positions up to from stay, later ones move left by the removed length but
                    // not below 0. After removing 200 to 500, a view of 100 to 800 shows 100 to
                    // 500. A view that collapses is reset to the whole project.
                    auto cut = [&](int32_t x) { return from >= x ? x : std::max(x - length, 0); };
                    start = cut(start);
                    end = cut(end);
                    if (start >= end) {
                        start = 0;
                        end = size;
                    }
                }
                break;
            case EDIT_INSERTED:
                // Only a view that showed the full old length grows to the new one; a zoomed view
                // keeps its span.
                if (end - start == oldSize && end != size)
                    end = size;
                break;
            case EDIT_KEPT:
                start = 0;
                end = size;
                break;
            default:
                start = scale(start);
                end = scale(end);
                break;
            }
            if (start != tvs.tvs_Start || end != tvs.tvs_End) {
                tvs.tvs_Flags |= TVS_SPAN_CHANGED;
                // The saved span is set with the current one, so both describe the new length.
                tvs.tvs_Start = tvs.tvs_SavedStart = start;
                tvs.tvs_End = tvs.tvs_SavedEnd = end;
            }
        }

    for (auto* r = CountedListFirst<RangeListEntry>(p->pi_RangeList); r; r = CountedListNext(r)) {
        int32_t s = r->ble_Start, e = r->ble_End;
        switch (kind) {
        case EDIT_REMOVED: {
            // Positions inside the removed part fall onto from. After removing 200 to 500, a named
            // range 300 to 800 becomes 200 to 500, while 250 to 400 collapses to 200 and is
            // widened to the whole project.
            auto move = [&](int32_t x) { return x > to ? x - length : (x > from ? from : x); };
            s = move(s);
            e = move(e);
            if (s >= e || oldSize == 0) {
                s = 0;
                e = size;
            }
            break;
        }
        case EDIT_INSERTED:
            // A range that covered the whole project goes on covering it, even when the insertion
            // lies at its very end, where the end test below would not move it.
            if (s <= 0 && e >= oldSize) {
                s = 0;
                e = size;
            } else {
                if (s >= from)
                    s += length;
                // The start moves when it equals from, the end only when it lies behind. With 300
                // frames inserted at 200, a range 100 to 200 stays, 200 to 400 becomes 500 to 700,
                // and 100 to 400 grows to 100 to 700.
                if (e > from)
                    e += length;
            }
            break;
        case EDIT_KEPT:
            // Keeping 200 to 500 turns a range 300 to 400 into 100 to 200, cuts 100 to 400 to 0 to
            // 200, and cuts 300 to 900 to 100 to 300. A range that encloses the kept part, or lies
            // outside it, becomes the whole new project.
            if (s >= from && e <= to) {
                s -= from;
                e -= from;
            } else if (s < from && e > from && e <= to) {
                e -= from;
                s = 0;
            } else if (s >= from && s < to && e > to) {
                s -= from;
                e = size;
            } else {
                s = 0;
                e = size;
            }
            break;
        default:
            s = scale(s);
            e = scale(e);
            break;
        }
        r->ble_Start = s;
        r->ble_End = e;
    }

    // This test needs the removed, inserted and kept kinds to have adjoining values, with removed
    // lowest and kept highest. For the scaling kinds the markers are not touched here.
    if (kind >= EDIT_REMOVED && kind <= EDIT_KEPT) {
        // Markers are only noted during the walk. Deleting or resorting them on the spot would
        // change the list that is being walked.
        std::vector<MarkerListEntry*> doomed, moved;
        for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m)) {
            // START and END are not moved like other markers; SetStartEnd writes them anew from
            // the range at the end.
            if (m->mle_Type == MT_START || m->mle_Type == MT_END)
                continue;
            const int32_t x = m->mle_StartSample;
            if (kind == EDIT_REMOVED) {
                if (x >= from && x < to)
                    doomed.push_back(m);
                else if (x >= to) {
                    m->mle_StartSample -= length;
                    m->mle_PosCopy -= length;
                    moved.push_back(m);
                }
            } else if (kind == EDIT_INSERTED) {
                if (x >= from) {
                    m->mle_StartSample += length;
                    moved.push_back(m);
                }
            } else if (x < from || x >= to) {
                // The kept part is half-open: a marker exactly at to is dropped, one at from lands
                // on 0.
                doomed.push_back(m);
            } else {
                m->mle_StartSample -= from;
                m->mle_PosCopy -= from;
                moved.push_back(m);
            }
        }
        for (MarkerListEntry* m : doomed)
            DeleteCursorEntry(p, m);
        for (MarkerListEntry* m : moved)
            ResortMarker(p, m);
        if (kind == EDIT_REMOVED)
            SetStartEnd(p, from, std::min(to, size));
        else if (kind == EDIT_KEPT)
            SetStartEnd(p, 0, size);
        else
            SetStartEnd(p, p->RangeInfo.ri_Left, p->RangeInfo.ri_Right);
    }
    UpdateProjektCaption(p);
}

// --- The commands ---

int DeleteRangeOf(ProjektInfo* p, int32_t from, int32_t to, int32_t tag) {
    if (!p || from >= to)
        return 0;
    // Sound that an open arrangement still plays may not be removed. The check covers every track
    // before the first one is changed, so a refusal leaves the project whole.
    if (IsWave(p) && IsProjectRangeUsed(p, from, to)) {
        ShowObjectMessage(IDS_RANGE_USED);
        return 0;
    }
    const int32_t oldSize = p->pi_Size;
    int32_t newSize = oldSize + from - to;
    if (IsWave(p)) {
        for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s)) {
            const int32_t c = ValuesPerFrame(s);
            // Closes the gap by moving the tail to from. With 1000 stereo frames and 200 to 500
            // removed, 1000 values move from value 1000 to value 400. The size may shrink only
            // afterwards, as the tail lies behind the new end.
            CopySampleMemory(s, s, int64_t{to} * c, int64_t{from} * c, int64_t{oldSize - to} * c, tag);
            SetSampleSize(p, s, int64_t{newSize} * c);
            ShiftObjectSourcesAfter(s, from, to, true);
        }
    } else {
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t)) {
            // One locked track is enough to keep the length for the whole arrangement, while the
            // unlocked tracks are still edited.
            if (IsLocked(t))
                newSize = oldSize; // a locked track keeps its objects, the arrangement its length
            else
                DeleteObjectsStartingIn(p, t, from, to, true);
        }
    }
    p->pi_Size = newSize;
    AdjustViewsAndMarkers(p, oldSize, from, to, EDIT_REMOVED, 0);
    if (!IsWave(p))
        RenumberGroupsOfPastedObjects(p);
    RecordUndoStep(p);
    AfterEdit(p);
    return 1;
}

int ExtractRangeOf(ProjektInfo* p, int32_t from, int32_t to) {
    if (!p || from >= to)
        return 0;
    if (IsWave(p)) {
        // Both sides to be thrown away must be free of playing objects. A side of no length, as
        // when the range starts at 0 or ends at the project's end, does not block the command.
        if (IsProjectRangeUsed(p, 0, from)) {
            ShowObjectMessage(IDS_RANGE_USED_BEFORE);
            return 0;
        }
        if (IsProjectRangeUsed(p, to, p->pi_Size)) {
            ShowObjectMessage(IDS_RANGE_USED_AFTER);
            return 0;
        }
    }
    const int32_t oldSize = p->pi_Size;
    if (IsWave(p)) {
        for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s)) {
            const int32_t c = ValuesPerFrame(s);
            CopySampleMemory(s, s, int64_t{from} * c, 0, int64_t{to - from} * c, IDS_PROGRESS_EXTRACT);
            SetSampleSize(p, s, int64_t{to - from} * c);
            // Dropping the front is the removal of 0 to from, so what was played from from on now
            // counts from 0.
            ShiftObjectSourcesAfter(s, 0, from, true);
        }
    } else {
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            DeleteObjectsOutside(p, t, from, to);
    }
    p->pi_Size = to - from;
    AdjustViewsAndMarkers(p, oldSize, from, to, EDIT_KEPT, 0);
    AfterEdit(p);
    RecordUndoStep(p);
    return 1;
}

namespace {
// Runs while p still has its old markers and ranges, which a following delete would drop or move.
// Positions in the clip count from its own start: a marker at 350 in a range from 200 lands at
// 150.
void FinishClipOf(ProjektInfo* clip, ProjektInfo* p, int32_t from, int32_t to) {
    clip->pi_Size = to - from;
    CopyRangesInto(p, clip, from, to);
    CopyPlainMarkers(p, clip, from, to, -from);
    SetStartEnd(clip, 0, 0);
    if (!IsWave(clip))
        ResetArrangementViews(clip);
}
} // namespace

int CopyRangeOf(ProjektInfo* p, int32_t from, int32_t to) {
    if (!p || from >= to)
        return 0;
    if (IsClipOfKind(p)) {
        ShowObjectMessage(IDS_CLIP_INTO_CLIP_COPY);
        return 0;
    }
    ProjektInfo* clip = CreateClipProjekt(p, to - from);
    if (!clip) {
        ShowObjectMessage(IDS_CLIPBOARD_EMPTY);
        return 0;
    }
    SampleInfo* cs = modelwalk::FirstTrack(clip);
    // Both track lists advance together, also past a locked track, so each clip track matches the
    // source track at the same place; that of a locked track receives no objects.
    for (SampleInfo* s = modelwalk::FirstTrack(p); s && cs;
         s = modelwalk::NextTrack(s), cs = modelwalk::NextTrack(cs)) {
        if (IsWave(p)) {
            const int32_t c = ValuesPerFrame(s);
            CopySampleMemory(s, cs, int64_t{from} * c, 0, int64_t{to - from} * c, IDS_PROGRESS_COPY_TO_CLIP);
        } else if (!IsLocked(s)) {
            CopyObjectsInRange(clip, s, cs, from, to, COPY_FULL);
        }
    }
    FinishClipOf(clip, p, from, to);
    NotifyProjectListeners(clip, p, PE_PROJECT_COPIED, 0);
    return 1;
}

ProjektInfo* CutRangeOf(ProjektInfo* p, int32_t from, int32_t to) {
    if (!p || from >= to)
        return nullptr;
    // DeleteRangeOf makes the same test, but only after the clip would have been filled. Testing
    // first means a refused cut neither creates a clip nor moves objects.
    if (IsWave(p) && IsProjectRangeUsed(p, from, to)) {
        ShowObjectMessage(IDS_RANGE_USED);
        return nullptr;
    }
    if (IsClipOfKind(p)) {
        ShowObjectMessage(IDS_CLIP_INTO_CLIP_CUT);
        return nullptr;
    }
    ProjektInfo* clip = CreateClipProjekt(p, to - from);
    if (!clip)
        return nullptr;
    SampleInfo* cs = modelwalk::FirstTrack(clip);
    for (SampleInfo* s = modelwalk::FirstTrack(p); s && cs;
         s = modelwalk::NextTrack(s), cs = modelwalk::NextTrack(cs)) {
        if (IsWave(p)) {
            const int32_t c = ValuesPerFrame(s);
            CopySampleMemory(s, cs, int64_t{from} * c, 0, int64_t{to - from} * c, IDS_PROGRESS_CUT);
        } else if (!IsLocked(s)) {
            // Unlike a copy, this takes the objects out of p; the DeleteRangeOf call at the end
            // then closes the gap.
            MoveObjectsStartingIn(p, s, cs, from, to);
        }
    }
    FinishClipOf(clip, p, from, to);
    DeleteSceneMarkersIn(p, from, to);
    // Listeners hear of the cut while p still has its old length; the range itself is removed in
    // the next step.
    NotifyProjectListeners(clip, p, PE_PROJECT_CUT, 0);
    DeleteRangeOf(p, from, to, IDS_PROGRESS_DELETE);
    return clip;
}

int PasteRangeAt(ProjektInfo* p, int32_t position, int32_t count, uint32_t flags) {
    if (!p)
        return 0;
    ProjektInfo* clip = FindClipProjekt(ClipKindOf(p));
    if (!clip) {
        ShowObjectMessage(IDS_CLIPBOARD_EMPTY);
        return 0;
    }
    if (clip == p) {
        ShowObjectMessage(IDS_CLIP_INTO_CLIP_PASTE);
        return 0;
    }
    if (count > 1)
        ShowMessage("Number >1", MB_OK);
    if (count < 1) {
        // Nothing to paste: nothing changes.
        ShowMessage("Number <1", MB_OK);
        return 0;
    }
    const int32_t clipSize = clip->pi_Size;
    if (clipSize <= 0) {
        ShowObjectMessage(IDS_CLIPBOARD_SIZE_ZERO);
        return 0;
    }
    // A position beyond the end appends. In a wave project the place may not lie inside the part
    // an object plays, because the gap would tear that part open.
    position = std::clamp(position, 0, p->pi_Size);
    if (IsWave(p) && IsPositionUsed(p, position)) {
        ShowObjectMessage(IDS_RANGE_USED);
        return 0;
    }
    // The product is formed in 64 bits and checked against the limit before it is narrowed; the
    // 32-bit sums below depend on that order.
    const int64_t d64 = int64_t{clipSize} * count;
    if (int64_t{p->pi_Size} + d64 > PROJECT_FRAME_LIMIT) {
        ShowObjectMessage(IDS_PROJECT_TOO_LONG);
        return 0;
    }
    const int32_t d = static_cast<int32_t>(d64);
    const int32_t e = p->pi_Size;
    // From here e is the old length, d the inserted length and h the end of the gap. With 1000
    // frames and two copies of a 300-frame clip at 400, d is 600 and h is 1000; frames 400 to 999
    // move to 1000, and the copies start at 400 and 700.
    const int32_t h = position + d;
    if (IsWave(p)) {
        // All samples grow before any sound moves, because only then can a failure still be undone
        // by restoring the sizes.
        for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s))
            if (!SetSampleSize(p, s, int64_t{e + d} * ValuesPerFrame(s))) {
                // Every sample back to its old size: the data before the gap is untouched.
                SetAllSampleSizes(p, e);
                return 0;
            }
        for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s)) {
            const int32_t c = ValuesPerFrame(s);
            // The tail moves right and can overlap its new place when it is longer than the gap,
            // so it is copied from its end; from the front it would overwrite values not yet read.
            CopySampleMemoryBackward(s, s, int64_t{position} * c, int64_t{h} * c, int64_t{e - position} * c,
                                     IDS_PROGRESS_PASTE_MOVE);
        }
        // Objects already playing p must be shifted before those of the clip are pointed to p
        // below. In the other order the clip's objects would be shifted a second time.
        ShiftObjectSourcesOfProject(p, position, h, false);
        SampleInfo* cs = modelwalk::FirstTrack(clip);
        for (SampleInfo* s = modelwalk::FirstTrack(p); s; s = modelwalk::NextTrack(s)) {
            // A clip with fewer tracks starts over: two clip tracks fill five project tracks as 1,
            // 2, 1, 2, 1. Clip tracks beyond those of p are not copied.
            if (!cs)
                cs = modelwalk::FirstTrack(clip);
            if (!cs)
                break;
            // Another width or channel count is converted while copying: the gap never stays stale.
            for (int32_t k = 0; k < count; ++k)
                CopyFramesConverted(cs, s, 0, int64_t{position} + int64_t{k} * clipSize, clipSize,
                                    IDS_PROGRESS_PASTE_COPY);
            cs = modelwalk::NextTrack(cs);
        }
        RepointObjectsOfProject(clip, p, position);
    } else {
        // All unlocked tracks make room, including those for which the clip has no track, so they
        // stay aligned with each other.
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            if (!IsLocked(t))
                ShiftObjectsRight(p, t, position, d);
        if (modelwalk::IsArrangement(clip))
            MakeGroupNumbersUnique(clip);
        SampleInfo* ct = modelwalk::FirstTrack(clip);
        // In contrast to wave projects, the clip's tracks are not repeated here; the loop ends
        // with the shorter list.
        for (SampleInfo* t = modelwalk::FirstTrack(p); t && ct;
             t = modelwalk::NextTrack(t), ct = modelwalk::NextTrack(ct)) {
            if (IsLocked(t))
                continue;
            int32_t at = position;
            for (int32_t k = 0; k < count; ++k, at += clipSize)
                PasteTrackObjectsBefore(p, ct, t, at, at + clipSize);
        }
        ClearObjectFlagsOfArrangement(p, OBJ_FLAG_JUST_PASTED);
    }
    p->pi_Size = e + d;
    // Set before the adjustment, which writes START and END from this record. The new pi_Size has
    // to be in place by then too.
    p->RangeInfo.ri_Right = h;
    AdjustViewsAndMarkers(p, e, position, h, EDIT_INSERTED, 0);
    // The clip's markers and ranges come in only after the existing ones were adjusted; otherwise
    // they would themselves be moved behind the gap.
    CopyMarkersShifted(clip, p, position, 0, 0);
    CopyRangesShifted(clip, p, position, 0);
    SetStartEnd(p, p->RangeInfo.ri_Left, h);
    // Bit 2 asks for a redraw, bit 1 for an undo step; the change count and the listeners are
    // served in either case.
    if (flags & 2)
        RedrawArrangement(p, 0);
    IncProjektChangeCount(p);
    NotifyProjectListeners(p, clip, PE_PROJECT_PASTED, 0);
    if (flags & 1)
        RecordUndoStep(p);
    return 1;
}

int DeleteProjectRange(ProjektInfo* p, int32_t tag) {
    int32_t from, to;
    // The range is read only for a non-null project; an empty one gives 0 without a message. The
    // three commands below follow the same pattern.
    return p && RangeOf(p, &from, &to) ? DeleteRangeOf(p, from, to, tag) : 0;
}

int ExtractProjectRange(ProjektInfo* p) {
    int32_t from, to;
    return p && RangeOf(p, &from, &to) ? ExtractRangeOf(p, from, to) : 0;
}

int CopyProjectRange(ProjektInfo* p) {
    int32_t from, to;
    return p && RangeOf(p, &from, &to) ? CopyRangeOf(p, from, to) : 0;
}

ProjektInfo* CutProjectRange(ProjektInfo* p) {
    int32_t from, to;
    return p && RangeOf(p, &from, &to) ? CutRangeOf(p, from, to) : nullptr;
}

int PasteRangeCopies(ProjektInfo* p, int32_t count, uint32_t flags) {
    if (!p)
        return 0;
    // Only the left edge of the range matters: the paste inserts and does not replace what the
    // range covers.
    return PasteRangeAt(p, SnapPositionToGrid(p, p->RangeInfo.ri_Left, 0.0, 6), count, flags);
}

int PasteProjectRange(ProjektInfo* p, uint32_t flags) {
    if (!p)
        return 0;
    if (p->pi_Flags & PI_FLAG_SAMPLES_LOCKED) {
        ShowObjectMessage(IDS_PROJECT_LOCKED);
        return 0;
    }
    if (!PasteRangeCopies(p, 1, flags))
        return 0;
    return 1;
}

int DeleteAllObjects(ProjektInfo* a, bool redraw) {
    if (!modelwalk::IsArrangement(a))
        return 0;
    // Empties the unlocked tracks by deleting from 0 up to the largest 32-bit position. Length,
    // markers and locked tracks stay as they are.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        if (!IsLocked(t))
            DeleteObjectsStartingIn(a, t, 0, 0x7fffffff, true);
    if (redraw)
        RedrawArrangement(a, 0);
    IncProjektChangeCount(a);
    return 1;
}

// --- Sizes, copies and tempo-grid markers ---

int64_t EstimateWaveProjectFileSize(const ProjektInfo* p) {
    if (!p)
        return 0;
    SampleInfo* first = modelwalk::FirstTrack(p);
    if (first && (first->si_Flags & SI_NOFILE) && first->si_Extension && first->si_Extension->fsi_Name[0]) {
        // On an outside media file: that file's size (0 when it cannot be read).
        struct stat st {};
        return ::stat(first->si_Extension->fsi_Name, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    }
    const int64_t samples = p->pi_SampleInfoList.count;
    // The first sample stands for all tracks in width and channel count. Two stereo tracks of
    // 44100 frames at 2 bytes give 352800 bytes after the doubling below; on hard disk 2756 are
    // added, then 36, and for a wave another 80, in total 355672. A project without tracks gives
    // 36.
    int64_t bytes = int64_t{first ? first->si_FileBytesPerSample : 2} * p->pi_Size * samples;
    const uint32_t kind = first ? first->si_Flags : 0;
    if (kind & SI_STEREO)
        bytes *= 2;
    if (kind & SI_HARDDISK)
        bytes += bytes / 128;
    bytes += 36;
    TraceLog("ProjectSize %I64d\n", static_cast<long long>(bytes));
    TraceLog("WaveHeader %d\n", 40);
    TraceLog("Complete Size1 %I64d\n", static_cast<long long>(bytes + 40 * samples));
    if ((kind & SI_HARDDISK) && (kind & SI_WAVE))
        bytes += 40 * samples;
    return bytes;
}

int CopySamplesOfProject(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t frames, int32_t to,
                         int32_t tag) {
    SampleInfo* first = modelwalk::FirstTrack(source);
    if (!first || !target || frames <= 0)
        return 1;
    // The first source track's factor is used for every pair, so all tracks involved must have the
    // same channel count. The result is 1 even when nothing was copied and tells the caller
    // nothing.
    const int64_t c = ValuesPerFrame(first);
    SampleInfo* t = modelwalk::FirstTrack(target);
    for (SampleInfo* s = first; s && t; s = modelwalk::NextTrack(s), t = modelwalk::NextTrack(t))
        CopySampleMemory(s, t, from * c, to * c, frames * c, tag);
    return 1;
}

namespace {
void AddMarker(ProjektInfo* p, int32_t type, int32_t position) {
    MarkerDescriptor d{position, position, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(p, type, &d, nullptr);
}
} // namespace

void CreateTempoGridMarkers(ProjektInfo* p) {
    if (!p)
        return;
    for (DspMarkerEntry* e = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); e;
         e = CountedListNext(e)) {
        // The two bits are tested separately, so one entry can yield both a bar and a quarter
        // marker at the same position.
        if (e->dme_Status & DME_STATUS_T)
            AddMarker(p, MT_BPM_BAR, static_cast<int32_t>(e->dme_Position));
        if (e->dme_Status & DME_STATUS_Q)
            AddMarker(p, MT_BPM_QUARTER, static_cast<int32_t>(e->dme_Position));
    }
}

void DeleteTempoGridMarkers(ProjektInfo* p) {
    if (!p)
        return;
    for (int32_t type : {MT_BPM_BAR, MT_BPM_QUARTER})
        for (MarkerListEntry* m; (m = FindCursorEntry(p, type, nullptr)) != nullptr;)
            DeleteCursorEntry(p, m);
}

void AddSourceBarMarkersOfObject(ProjektInfo* a, PlayListEntry* o) {
    if (!a || !o || !o->ple_PI || !modelwalk::IsSelected(o))
        return;
    const double f = GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a);
    // Written as a negation so that NaN is turned away along with zero and negative factors,
    // before the division below.
    if (!(f > 0.0))
        return;
    // Positions are gathered first, so the walk over the source's markers cannot meet a marker
    // added here, even if source and arrangement were the same project.
    std::vector<int32_t> at;
    for (MarkerListEntry* m = FindCursorEntry(o->ple_PI, MT_BPM_BAR, nullptr); m;
         m = FindNextMarkerOfType(m, MT_BPM_BAR)) {
        const double source = m->mle_StartSample / f;
        // Maps a source position to arrangement time. With factor 2, a start time of 1000 and a
        // start sample of 0, a source bar at 1400 lands at 1700. Results outside the object are
        // dropped; both its edges count as inside.
        const int32_t t = static_cast<int32_t>(std::lround(o->ple_StartZeit + source - o->ple_StartSample));
        if (t >= o->ple_StartZeit && t <= o->ple_EndZeit)
            at.push_back(t);
    }
    for (int32_t t : at)
        AddMarker(a, MT_BPM_BAR, t);
}

void RebuildBarMarkers(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    // Old markers go first so that bars do not pile up. Quarter markers are removed as well, but
    // only bars are rebuilt, and only from selected objects.
    DeleteTempoGridMarkers(a);
    ForEachObject(a, [&](SampleInfo*, PlayListEntry* o) { AddSourceBarMarkersOfObject(a, o); });
}

bool HasBarMarker(ProjektInfo* p) {
    return p && FindCursorEntry(p, MT_BPM_BAR, nullptr) != nullptr;
}

namespace {
// The path with its extension (after the last dot of its name) replaced by ext.
std::string WithExtension(const std::string& path, const char* ext) {
    // A dot counts only behind the last separator: "/a.b/take" becomes "/a.b/take.hdp", and
    // "/a/take.wav" becomes "/a/take.hdp".
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + ext;
}
} // namespace

// On a full save p is closed, and the caller must go on with the project in out. If path names p's
// own file, only the header is written, p stays open and out stays null, although the result can
// be 1. Any failure returns 0 and leaves p open.
int SaveWaveProjectAs(ProjektInfo* p, const char* path, ProjektInfo** out) {
    if (out)
        *out = nullptr;
    SampleInfo* first = modelwalk::FirstTrack(p);
    if (!p || !path || !*path || !first || modelwalk::IsArrangement(p))
        return 0;
    const std::string target = WithExtension(path, ".hdp");
    std::string own = p->pi_DirName;
    // The two paths are compared as text, so the own path needs its separator and the same
    // extension as the target.
    if (!own.empty() && own.back() != '/')
        own += '/';
    own = WithExtension(own + p->pi_FileName, ".hdp");
    if (own == target)
        return SaveHdpHeaderIfNeeded(p) ? 1 : 0;
    if (first->si_Flags & SI_NOFILE) {
        // Copying the media file a project reads from is not offered here.
        TraceLog("%s(%d) SaveWaveProjectAs WARNING %s reads an outside media file: not saved\n", "BLOCK",
                 __LINE__, p->pi_FileName);
        return 0;
    }
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = p->pi_SampleInfoList.count;
    d.pd_Sample.sd_Length = p->pi_Size;
    d.pd_Sample.sd_Bits = first->si_Bits;
    // Only the channel layout is taken from the source; the copy is always a wave on hard disk.
    d.pd_Sample.sd_Flags = (first->si_Flags & (SI_STEREO | SI_MONO)) | SI_HARDDISK | SI_WAVE;
    d.pd_SampleRate = first->si_SampleRate > 0 ? first->si_SampleRate : p->pi_Periods;
    // The description keeps bare pointers into name and folder, so both strings must live until
    // NewProjekt has returned.
    d.pd_FileName = name.c_str();
    d.pd_Folder = folder.c_str();
    // The folder must be there and hold the file (or the user goes on anyway).
    if (!CheckDiskSpaceForProjekt(p, &d, d.pd_TrackCount, 0))
        return 0;
    ProjektInfo* n = NewProjekt(&d, 0);
    if (!n) {
        ShowObjectMessage(IDS_CANNOT_OPEN_PROJECT);
        return 0;
    }
    n->pi_Size = p->pi_Size;
    SampleInfo* t = modelwalk::FirstTrack(n);
    bool copied = true;
    for (SampleInfo* s = first; s && t; s = modelwalk::NextTrack(s), t = modelwalk::NextTrack(t))
        copied = CopySampleMemory(s, t, 0, 0, int64_t{p->pi_Size} * ValuesPerFrame(s), IDS_PROGRESS_SAVING) !=
                     nullptr &&
                 copied;
    // The copy on disk before the source goes.
    for (SampleInfo* s = modelwalk::FirstTrack(n); s && copied; s = modelwalk::NextTrack(s))
        copied = WriteAllPagesForSI(n, s) != 0;
    if (!copied || !SaveHdpHeaderIfNeeded(n)) {
        // The source stays as it was; the half-made copy is dropped.
        TraceLog("%s(%d) SaveWaveProjectAs WARNING the copy of %s failed\n", "BLOCK", __LINE__,
                 p->pi_FileName);
        DeleteProjekt(n);
        return 0;
    }
    n->RangeInfo = p->RangeInfo;
    CopyRangesInto(p, n, 0, p->pi_Size);
    CopyMarkersInRange(p, n, 0, p->pi_Size);
    // Must come before p is closed, so that objects in open arrangements play the copy and no
    // longer refer to the samples of p. The frames are the same, hence the shift of 0.
    RepointObjectsOfProject(p, n, 0);
    n->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
    CloseProjekt(p);
    if (out)
        *out = n;
    return 1;
}
