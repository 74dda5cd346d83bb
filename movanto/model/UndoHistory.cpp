/*
 * Keeps an arrangement's undo history as a list of ProjektInfo copies, newest at the head, and
 * writes a chosen copy back into the arrangement. PushUndoProjekt adds a copy, and pi_UndoIndex
 * names the one that stands for the present state, so undo raises the index and redo lowers it. A
 * caller can mark the current copy before an edit and then either commit, which pushes a new copy,
 * or restore, which goes back to the marked one; both drop the copies in front of it. The change
 * counters at the end drive the caption and the main frame's refresh request.
 */
#include "model/UndoHistory.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/MixerSettings.h"
#include "core/AppServices.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/Ranges.h"
#include "model/RubberRecords.h"
#include "model/Snapping.h"
#include "model/Tracks.h"
#include "model/UndoCopy.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char* const kUnit = "Intern_PI";
// The undo settings and the main frame's refresh request: GUI thread only.
int32_t g_undoLimit = UNDO_LIMIT_DEFAULT;
uint32_t g_mainFrameRefresh = 0;

// Without a main frame window nothing is noted. Otherwise the bit stays set until
// TakeMainFrameRefreshFlags collects it, so several changes merge into one request.
void NoteMainFrameRefresh() {
    if (GetMainFrameHwnd())
        g_mainFrameRefresh |= MAINFRAME_REFRESH_TITLE;
}

constexpr uint32_t kContainerFlags = SI_CONTAINER | SI_STEREO; // 0x8000080
constexpr uint32_t kTrackFlagBits = 0x20u | 0x40u;             // kept from the last flag word

// Shared by the tracks of a new undo copy and the tracks a restore has to add. Both are containers
// for objects, so CreateSample gets no file name.
SampleDescription ContainerDescription() {
    SampleDescription d;
    std::memset(&d, 0, sizeof d);
    d.sd_Length = 10;
    d.sd_Bits = 16;
    d.sd_Flags = kContainerFlags;
    return d;
}

// The copies in front of the index are the redo branch.
void DeleteNewestCopies(ProjektInfo* a, int32_t n) {
    // pi_UndoIndex is left alone here although each deletion shifts the positions behind it;
    // DiscardRedoSteps sets it to 0 afterwards.
    for (int32_t i = 0; i < n; ++i) {
        ProjektInfo* head = CountedListFirst<ProjektInfo>(a->pi_UndoPIList);
        if (!head)
            break;
        DeleteUndoProjekt(head, a);
    }
}

// The record comes back without tracks, ranges or markers and linked nowhere; PushUndoProjekt adds
// all of these. Null when the memory cannot be had.
ProjektInfo* NewCopyRecord(ProjektInfo* a) {
    auto* c = static_cast<ProjektInfo*>(CoreAlloc(sizeof(ProjektInfo), MEMTYPE_PROJEKTINFO));
    if (!c)
        return nullptr;
    // Must come before the list setup below, which it would otherwise wipe.
    std::memset(static_cast<void*>(c), 0, sizeof(ProjektInfo));
    CountedListInit(&c->pi_RangeList);
    CountedListInit(&c->pi_CursorList);
    CountedListInit(&c->pi_UndoPIList);
    CountedListInit(&c->pi_DspMarkerList);
    CountedListInit(&c->pi_SampleInfoList);
    CountedListInit(&c->pi_MasterList);
    CountedListInit(&c->pi_MidiProjects);
    CountedListInit(&c->pi_ExtraList);
    CountedListInit(&c->pi_PlaceholderList);
    c->pi_Periods = a->pi_Periods;
    c->pi_RasterUnit = 1;
    c->pi_CurrentView = 0;
    c->pi_Type = a->pi_Type;
    c->pi_BarMeasures[0] = 4;
    c->pi_BarMeasures[1] = 4;
    c->pi_RasterDivision = 4;
    c->pi_BPM = a->pi_BPM;
    c->pi_BPMInitial = a->pi_BPMInitial;
    c->pi_BPMAdaptRealtime = a->pi_BPMAdaptRealtime;
    // A factor of practically 0 is replaced by 1.0, in the arrangement itself as well as in the
    // copy.
    if (std::fabs(a->pi_BPMMultipleToVIP) < 1e-6)
        a->pi_BPMMultipleToVIP = 1.0;
    c->pi_BPMMultipleToVIP = a->pi_BPMMultipleToVIP;
    c->pi_SourceKept = a->pi_SourceKept;
    c->pi_TicksPerBeat = 96;
    c->pi_ViewCount = a->pi_ViewCount;
    c->pi_TempoValid = a->pi_TempoValid;
    c->pi_DiscProjectInfo = nullptr;
    c->pi_Flags = 0;
    c->pi_Flags2 = a->pi_Flags2 & PI2_UNDO_KEPT;
    c->pi_StateFlags = a->pi_StateFlags;
    c->RangeInfo = a->RangeInfo;
    c->pi_Word10 = -1;
    c->pi_PhysIndex = -1;
    c->pi_VideoLevel = a->pi_VideoLevel;
    c->pi_TrackLayoutKind = a->pi_TrackLayoutKind;
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        c->pi_ViewFirstTrack[v] = a->pi_ViewFirstTrack[v];
        c->pi_ViewLastTrack[v] = a->pi_ViewLastTrack[v];
    }
    std::memcpy(c->pi_FileName, a->pi_FileName, sizeof c->pi_FileName);
    return c;
}

void CopyViewStates(const SampleInfo* from, SampleInfo* to, int32_t viewCount) {
    // The clamp keeps the loop inside the track's view array whatever count the project carries.
    const int32_t n = std::clamp<int32_t>(viewCount, 0, MAX_TRACK_VIEWS);
    for (int32_t v = 0; v < n; ++v)
        to->si_TrackViews[v] = from->si_TrackViews[v];
}

// The shared routine of RestoreUndoProjekt (commit false) and CommitUndoProjekt (commit true).
int RestoreOrCommit(ProjektInfo* a, ProjektInfo* c, bool commit) {
    int result = 0;
    if (a && c && a->pi_UndoPIList.count > 0) {
        // i becomes c's distance from the newest copy. With D, C, B, A in the list (newest first)
        // and c = B, i is 2; DiscardRedoSteps then deletes D and C, and B is the head with index
        // 0.
        int32_t i = 0;
        ProjektInfo* p = CountedListFirst<ProjektInfo>(a->pi_UndoPIList);
        for (; p && p != c; p = CountedListNext(p))
            ++i;
        if (!p) {
            TraceLog("PI %s not found in undo history\n", c->pi_FileName);
        } else {
            // Ends the protection MarkCurrentUndoProjekt gave the copy, so PushUndoProjekt may
            // drop it again when the limit is reached.
            c->pi_StateFlags &= ~PI_STATE_UNDO_IN_USE;
            if (!commit) {
                // A nonzero result means the number of tracks or views changed, which needs the
                // views rebuilt; otherwise a redraw is enough.
                if (RestoreFromUndoCopy(a, c))
                    UpdateProjektViews(a, 0);
                else
                    RedrawArrangement(a, 0);
            }
            a->pi_UndoIndex = i;
            DiscardRedoSteps(a);
            result = 1;
        }
    }
    // Runs even when c is null or no longer in the history: the new state is still pushed and
    // counted, but the result stays 0.
    if (commit && a) {
        PushUndoProjekt(a);
        IncProjektChangeCount(a);
    }
    return result;
}

// Undo and redo; the restore swaps the copy in under the engine's lock itself.
int StepHistory(ProjektInfo* a, int32_t delta) {
    // The index must move first, because RestoreFromUndoCopy with a null copy takes the one the
    // index points to.
    a->pi_UndoIndex += delta;
    return RestoreFromUndoCopy(a, nullptr);
}

void ChangeSideEffects(ProjektInfo* p, bool touchState) {
    NoteMainFrameRefresh();
    UpdateProjektCaption(p);
    if (touchState)
        p->pi_StateFlags |= PI_STATE_CHANGED;
}

// START and END as the user left them survive the restore (step 3 of the restore).
void CarryRangeMarkers(ProjektInfo* a, ProjektInfo* c) {
    // Works on the arrangement's own markers, so it has to run before the restore frees them and
    // before the objects are swapped, while GetEndOfLastObject(a) still gives the old end. With
    // either marker missing, the copy's markers and the arrangement's RangeInfo stay as they are.
    MarkerListEntry* s = FindCursorEntry(a, MT_START, nullptr);
    MarkerListEntry* e = FindCursorEntry(a, MT_END, nullptr);
    if (!s || !e)
        return;
    const int32_t lastEnd = GetEndOfLastObject(a, 0);
    // Group 0 means no group, so two ungrouped markers do not count as grouped. Grouped markers
    // keep their positions.
    const bool grouped = e->mle_Group != 0 && e->mle_Group == s->mle_Group;
    const bool followsEnd = (e->mle_Flags & MLE_END_AT_LAST_OBJECT) != 0;
    // Only a range that covers the whole arrangement follows the new end: END carries the follow
    // flag, or START is 0 and END lies at most 10 before the last object's end or beyond it.
    if ((followsEnd || (s->mle_StartSample == 0 && e->mle_StartSample >= lastEnd - 10)) && !grouped) {
        const int32_t copyEnd = GetEndOfLastObject(c, 0);
        // With the old end at 48000 and the copy's at 30000, an END at 48000 moves to 30000, while
        // an unflagged END at 50000 stays. With the copy's end at 60000, an END at 47995 moves to
        // 60000.
        if (followsEnd || e->mle_StartSample == lastEnd || e->mle_StartSample < copyEnd)
            e->mle_StartSample = copyEnd;
        if (e->mle_StartSample == 0)
            e->mle_StartSample = static_cast<int32_t>(c->pi_RasterDivision * c->pi_GridStep * 4);
        // END may have moved in front of START; going back to 0 keeps the range in order.
        if (s->mle_StartSample > e->mle_StartSample)
            s->mle_StartSample = 0;
    }
    // The positions are written into the copy, because the restore frees the arrangement's markers
    // and refills them from there. The undo copy is therefore changed by being restored.
    for (MarkerListEntry* own : {s, e}) {
        MarkerListEntry* theirs = FindCursorEntry(c, own->mle_Type, nullptr);
        if (theirs) {
            CopyCursorEntry(theirs, own);
            ResortMarker(c, theirs);
        } else {
            MarkerDescriptor d{own->mle_StartSample, own->mle_StartSample, 0x7FFF, -0x8000, own->mle_Name};
            NewCursorEntry(c, own->mle_Type, &d, own);
        }
    }
    a->RangeInfo.ri_Left = s->mle_StartSample;
    a->RangeInfo.ri_Right = e->mle_StartSample;
}

// Moves every object of one list to the end of another; pointer work only, nothing allocated.
void MoveAllObjects(TCountedList* from, TCountedList* to) {
    // The list lock is held across the whole loop, so the move is one step for other users of the
    // lock. Order is kept, and from ends up empty.
    CListAccess access;
    while (TListNode* node = ListRemHead(&from->list, &from->count, -2))
        ListAddTail(&to->list, node, &to->count, -2);
}

// Brings a's track count to n: surplus tracks go from the head, missing ones are added at the
// tail with the default mixer settings. False when a track cannot be made.
bool MatchTrackCount(ProjektInfo* a, int32_t n) {
    bool ok = true;
    CObjectOwnerScope owner(a);
    // Which track records go does not matter for the objects, since the restore refills the
    // remaining tracks by position. From 5 tracks to 3, the first two are deleted and the former
    // third becomes index 0. Each is unlinked before DeleteOneSample, as DeleteSample requires.
    while (a->pi_SampleInfoList.count > n) {
        auto* t = reinterpret_cast<SampleInfo*>(
            ListRemHead(&a->pi_SampleInfoList.list, &a->pi_SampleInfoList.count, 0));
        ReleaseTrackRealtimeBuffers(t);
        DeleteOneSample(a, t, 0);
    }
    const SampleDescription d = ContainerDescription();
    while (a->pi_SampleInfoList.count < n) {
        SampleInfo* t = CreateSample(a, &d, nullptr, 0);
        if (!t) {
            ok = false;
            break;
        }
        ResetTrackMixerSettings(t);
        ListAddTail(&a->pi_SampleInfoList.list, &t->si_Node, &a->pi_SampleInfoList.count, 0);
    }
    // Removing from the head shifts every position, so all tracks are numbered again from 0, also
    // after a failed creation.
    int32_t i = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        SetTrackIndex(t, i++, 1);
    return ok;
}

void ClampViewTracks(ProjektInfo* a) {
    const int32_t n = a->pi_SampleInfoList.count;
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        // The width is taken before the end is moved, so the view slides up instead of shrinking.
        // With n = 10, a view of 6 to 12 becomes 4 to 10; with n = 5, a view of 4 to 10 becomes 0
        // to 5.
        int32_t width = a->pi_ViewLastTrack[v] - a->pi_ViewFirstTrack[v];
        if (a->pi_ViewLastTrack[v] > n) {
            a->pi_ViewLastTrack[v] = n;
            a->pi_ViewFirstTrack[v] = std::max(0, n - std::max(width, 0));
        }
        width = a->pi_ViewLastTrack[v] - a->pi_ViewFirstTrack[v];
        if (width < 0)
            a->pi_ViewLastTrack[v] = a->pi_ViewFirstTrack[v] + std::min(n, 8);
    }
}

// Back to one view: the second view's cached track bitmaps go.
void ResetToSingleViewLocal(ProjektInfo* a) {
    if (a->pi_ViewCount == 1)
        return;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (t->si_Bitmaps[1]) {
            // The pointer is cleared along with the release, so no later pass releases the same
            // bitmap again.
            ReleaseObjectBitmap(t->si_Bitmaps[1]);
            t->si_Bitmaps[1] = nullptr;
        }
    }
    if (a->pi_ViewCount == 2)
        a->pi_ViewCount = 1;
}

} // namespace

uint32_t TakeMainFrameRefreshFlags() {
    // Reading clears the flags, so each request is handed out once.
    const uint32_t flags = g_mainFrameRefresh;
    g_mainFrameRefresh = 0;
    return flags;
}

void SetUndoLimit(int32_t limit) {
    // A lower limit trims nothing by itself; the next PushUndoProjekt deletes the surplus. At a
    // limit of 1 only the present state is held, and UndoProjekt has nothing to step back to.
    g_undoLimit = std::max<int32_t>(limit, 1);
}

int32_t GetUndoLimit() {
    return g_undoLimit;
}

int32_t GetUndoCount(const ProjektInfo* a) {
    return a ? a->pi_UndoPIList.count : 0;
}

void DiscardRedoSteps(ProjektInfo* a) {
    if (!a)
        return;
    DeleteNewestCopies(a, a->pi_UndoIndex);
    a->pi_UndoIndex = 0;
    // The MIDI engine keeps no sub-project state of its own here yet: nothing to update.
}

ProjektInfo* PushUndoProjekt(ProjektInfo* a) {
    if (!a)
        return nullptr;
    // A new state starts from the current copy, so the steps that could be redone are lost, even
    // if the push fails further down.
    DiscardRedoSteps(a);
    // Stops one below the limit to leave room for the new copy.
    while (a->pi_UndoPIList.count >= g_undoLimit) {
        ProjektInfo* victim = CountedListLast<ProjektInfo>(a->pi_UndoPIList);
        ProjektInfo* prev = reinterpret_cast<ProjektInfo*>(ListPrev(&victim->pi_Node));
        // A marked copy at the end is spared and its newer neighbour goes instead. With a limit of
        // 3 and C, B, A in the list, A being marked, B is deleted and the new copy joins C and A.
        if ((victim->pi_StateFlags & PI_STATE_UNDO_IN_USE) && prev)
            victim = prev;
        DeleteUndoProjekt(victim, a);
    }
    ProjektInfo* c = NewCopyRecord(a);
    if (!c)
        return nullptr;
    // Linked before it is filled, so that the failure paths below can use DeleteUndoProjekt(c, a),
    // which unlinks it and lowers the count.
    ListAddHead(&a->pi_UndoPIList.list, &c->pi_Node, &a->pi_UndoPIList.count, 0);

    const SampleDescription d = ContainerDescription();
    // All tracks are made before any object is copied, so the second loop can walk both lists in
    // step.
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t)) {
        SampleInfo* ct = CreateSample(c, &d, nullptr, 0);
        if (!ct) {
            DeleteUndoProjekt(c, a);
            return nullptr;
        }
        ListAddTail(&c->pi_SampleInfoList.list, &ct->si_Node, &c->pi_SampleInfoList.count, 0);
    }
    c->pi_Size = a->pi_Size;
    bool ok = true;
    SampleInfo* ct = CountedListFirst<SampleInfo>(c->pi_SampleInfoList);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t && ct;
         t = CountedListNext(t), ct = CountedListNext(ct)) {
        // After the first failure no further objects are copied; the incomplete copy is deleted
        // below.
        ok = ok && CopyTrackObjects(t, ct);
        CopyViewStates(t, ct, a->pi_ViewCount);
        ct->si_TrackIndex = t->si_TrackIndex;
        ct->si_MixerBlock = t->si_MixerBlock;
        // Only the two kept bits come from the source track; the rest stay as CreateSample set
        // them.
        ct->si_PartnerFlags = (ct->si_PartnerFlags & ~kTrackFlagBits) | (t->si_PartnerFlags & kTrackFlagBits);
    }
    CopyRangesInSpan(a, c, 0, a->pi_Size);
    ok = ok && CopyAllMarkers(a, c);
    if (!ok) {
        // A copy that misses objects or markers would restore a different arrangement.
        DeleteUndoProjekt(c, a);
        return nullptr;
    }
    a->pi_UndoIndex = 0;
    CloseAllSampleProjekts();
    return c;
}

ProjektInfo* GetCurrentUndoProjekt(ProjektInfo* a) {
    if (!a)
        return nullptr;
    return reinterpret_cast<ProjektInfo*>(
        ListGetNth(&a->pi_UndoPIList.list, a->pi_UndoPIList.count, a->pi_UndoIndex));
}

ProjektInfo* MarkCurrentUndoProjekt(ProjektInfo* a) {
    ProjektInfo* c = GetCurrentUndoProjekt(a);
    // The mark is meant to be paired with RestoreUndoProjekt or CommitUndoProjekt on the returned
    // pointer, which clears it.
    if (c)
        c->pi_StateFlags |= PI_STATE_UNDO_IN_USE;
    return c;
}

int RestoreUndoProjekt(ProjektInfo* a, ProjektInfo* c) {
    return RestoreOrCommit(a, c, false);
}

// The result tells whether c was found, not whether the new copy could be made.
int CommitUndoProjekt(ProjektInfo* a, ProjektInfo* c) {
    return RestoreOrCommit(a, c, true);
}

int RestoreFromUndoCopy(ProjektInfo* a, ProjektInfo* c) {
    if (!a)
        return 0;
    // Undo and redo pass null and rely on the index they have just moved; RestoreOrCommit names
    // its copy and sets the index afterwards.
    if (!c)
        c = GetCurrentUndoProjekt(a);
    if (!c)
        return 0;
    // The copy's objects are copied first, without the engine's lock: the feeder mixes on
    // meanwhile. Under the lock only short work is done (markers, the track count, the objects'
    // lists swapped); the objects the tracks held are freed after it.
    const int32_t n = c->pi_SampleInfoList.count;
    std::vector<TCountedList> staged(static_cast<size_t>(std::max(n, 0)));
    {
        SampleInfo scratch{};
        size_t k = 0;
        for (SampleInfo* ct = CountedListFirst<SampleInfo>(c->pi_SampleInfoList); ct && k < staged.size();
             ct = CountedListNext(ct), ++k) {
            // MoveAllObjects emptied the list in the previous round, so starting it afresh loses
            // no objects.
            CountedListInit(&scratch.si_PlayListEntryList);
            CopyTrackObjects(ct, &scratch);
            CountedListInit(&staged[k]);
            MoveAllObjects(&scratch.si_PlayListEntryList, &staged[k]);
        }
    }
    std::vector<TCountedList> replaced(staged.size());
    for (TCountedList& r : replaced)
        CountedListInit(&r);
    CAutoCriticalSection engine(GetGlobalCriticalSection(GL_AUDIO_ENGINE));
    // Both counts are read before anything changes, for the comparisons further down.
    const int32_t tracksBefore = a->pi_SampleInfoList.count;
    const int32_t viewsBefore = a->pi_ViewCount;
    a->pi_Size = c->pi_Size;

    // Has to precede the freeing of a's markers: it saves START and END into the copy, from which
    // CopyAllMarkers brings them back.
    CarryRangeMarkers(a, c);
    FreeAllRanges(&a->pi_RangeList.list, &a->pi_RangeList.count);
    FreeAllMarkers(&a->pi_CursorList.list, &a->pi_CursorList.count);
    a->pi_CurrentCursor = nullptr;
    FreeDspMarkerList(&a->pi_DspMarkerList.list, &a->pi_DspMarkerList.count);
    // pi_Size already holds the copy's length here, so the span covers the copy's whole range.
    CopyRangesInSpan(c, a, 0, a->pi_Size);
    CopyAllMarkers(c, a);

    a->pi_TempoValid = c->pi_TempoValid;
    // With an equal tempo, or a copy above 480, the arrangement keeps its tempo and raster fields;
    // only pi_TempoValid has been taken over.
    if (a->pi_BPM != c->pi_BPM && c->pi_BPM <= 480.0) {
        if (std::fabs(c->pi_BPMMultipleToVIP) < 1e-6)
            c->pi_BPMMultipleToVIP = 1.0;
        a->pi_BPM = c->pi_BPM;
        a->pi_BPMInitial = c->pi_BPMInitial;
        a->pi_BPMAdaptRealtime = c->pi_BPMAdaptRealtime;
        a->pi_BPMMultipleToVIP = c->pi_BPMMultipleToVIP;
        a->pi_SourceKept = c->pi_SourceKept;
        a->pi_TempoValid = 1;
        a->pi_RasterOn = 1;
        a->pi_RasterKind = 2;
        // Computed last, once the new tempo values are in place.
        a->pi_GridStep = RasterUnitLength(a, a->pi_RasterDivision);
    }

    // Tracks that go take their objects with them; those that stay give theirs to be freed.
    MatchTrackCount(a, n);
    // Needs the final track count, so it follows MatchTrackCount.
    ClampViewTracks(a);
    const bool countChanged = a->pi_SampleInfoList.count != tracksBefore;
    SampleInfo* ct = CountedListFirst<SampleInfo>(c->pi_SampleInfoList);
    size_t k = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t && ct && k < staged.size();
         t = CountedListNext(t), ct = CountedListNext(ct), ++k) {
        // The old objects must leave before the staged ones arrive, because MoveAllObjects appends
        // and would mix the two.
        MoveAllObjects(&t->si_PlayListEntryList, &replaced[k]);
        MoveAllObjects(&staged[k], &t->si_PlayListEntryList);
        // With an unchanged count each track keeps its present mixer block. After tracks were
        // removed or added the records no longer match their old positions, so the copy's values
        // are taken.
        if (countChanged)
            t->si_MixerBlock = ct->si_MixerBlock;
        InvalidateTrackViews(t, -1);
    }
    engine.Leave();
    {
        CObjectOwnerScope owner(a);
        for (TCountedList& r : replaced)
            FreeObjectList(&r.list, &r.count);
        for (TCountedList& r : staged) // tracks the restore could not make
            FreeObjectList(&r.list, &r.count);
    }

    // Set from the copy first and reduced afterwards, since the reset acts on the restored view
    // count.
    a->pi_ViewCount = c->pi_ViewCount;
    ResetToSingleViewLocal(a);
    NotifyProjectListeners(a, nullptr, 41);
    // Compared after the reset to one view: an arrangement that had 2 views and a copy with 2
    // views gives 1, because pi_ViewCount is now 1.
    return (countChanged || a->pi_ViewCount != viewsBefore) ? 1 : 0;
}

int UndoProjekt(ProjektInfo* a) {
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return 0;
    // The copy at the index is the present state, so undo needs an older one behind it. With three
    // copies, undo works at index 0 and 1 and is refused at 2.
    if (a->pi_UndoIndex + 1 >= a->pi_UndoPIList.count) {
        ShowMessageByID(IDS_NO_UNDO, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // The result says whether the track or view count changed; an undo that only altered objects
    // returns 0, just like a refused one.
    return StepHistory(a, +1);
}

int RedoProjekt(ProjektInfo* a) {
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return 0;
    if (a->pi_UndoIndex <= 0) {
        ShowMessageByID(IDS_NO_REDO, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return StepHistory(a, -1);
}

// With a null, c is taken as linked in no history. The arrangement's pi_UndoIndex is not adjusted,
// so a caller that deletes copies in front of it must reset it.
void DeleteUndoProjekt(ProjektInfo* c, ProjektInfo* a) {
    if (!c) {
        ShowInternalError("No ProjektInfo in DeleteUndoProjekt", kUnit, __LINE__);
        return;
    }
    {
        // The copy's objects are announced as the copy's, never as the arrangement's.
        CObjectOwnerScope owner(c);
        while (auto* t = reinterpret_cast<SampleInfo*>(
                   ListRemHead(&c->pi_SampleInfoList.list, &c->pi_SampleInfoList.count, 0)))
            DeleteOneSample(c, t, 0);
    }
    FreeAllRanges(&c->pi_RangeList.list, &c->pi_RangeList.count);
    FreeAllMarkers(&c->pi_CursorList.list, &c->pi_CursorList.count);
    FreeDspMarkerList(&c->pi_DspMarkerList.list, &c->pi_DspMarkerList.count);
    if (a)
        ListRemove(&c->pi_Node, &a->pi_UndoPIList.count, 0);
    // Comes before the free, while the pointer still names a valid record.
    ForgetViewRequests(c);
    CoreFree(c, sizeof(ProjektInfo), MEMTYPE_PROJEKTINFO);
}

void DeleteAllUndoProjekts(ProjektInfo* a) {
    if (!a)
        return;
    // Takes the oldest copy each time until the list is empty; marked copies go too.
    while (ProjektInfo* c = CountedListLast<ProjektInfo>(a->pi_UndoPIList))
        DeleteUndoProjekt(c, a);
    a->pi_UndoIndex = 0;
}

int32_t GetProjektChangeCount(const ProjektInfo* p) {
    return p ? p->pi_ChangeCount : 0;
}

void SetProjektChangeCount(ProjektInfo* p, int32_t value) {
    if (!p)
        return;
    // Any value, 0 included, also sets PI_STATE_CHANGED.
    p->pi_ChangeCount = value;
    ChangeSideEffects(p, true);
}

void IncProjektChangeCount(ProjektInfo* p) {
    if (!p)
        return;
    ++p->pi_ChangeCount;
    ChangeSideEffects(p, true);
}

void DecProjektChangeCount(ProjektInfo* p) {
    if (!p)
        return;
    // There is no lower bound, so the count can go below 0. PI_STATE_CHANGED is left as it is,
    // neither set nor cleared.
    --p->pi_ChangeCount;
    ChangeSideEffects(p, false);
}
