// Moves of objects from code: the selection is parked, the drag runs with the move state, and the
// selection, the object's flags and the edit tool come back.
#include "model/ObjectsOnTracksMove.h"

#include "model/ObjectDrag.h"

#include "core/Logger.h"
#include "model/ArrangementLength.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <vector>

namespace {

const char kUnit[] = "Intern_PLE";
constexpr uint32_t kToolWordSmart = 0x402u;
constexpr uint32_t kToolWordSingle = 0x2u;
constexpr uint32_t kKeptByDrag = 0x180u; // the crossfade marks the drag decides

// The moved marks go after a move from code; objects the drag selected along lose the selection.
void ClearMovedMarks(ProjektInfo* a) {
    // Must run before RestoreSelection: an object without the moved mark loses PLE_SELECTED here,
    // which would wipe a selection already given back.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o->ple_Flags & PLE_MOVED)
                o->ple_Flags &= ~PLE_MOVED;
            else
                o->ple_Flags &= ~PLE_SELECTED;
        }
}

// --- Shared steps ---

void ParkSelection(ProjektInfo* a) {
    // The user's selection moves into PLE_WAS_SELECTED, so the drag finds only what the caller
    // selects afterwards. Each call needs a RestoreSelection later, or the objects stay
    // deselected.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!(o->ple_Flags & PLE_SELECTED))
                continue;
            if (o->ple_Flags & PLE_WAS_SELECTED)
                TraceLog("Hey! PLE_WAS_SELECTED is already selected\n");
            o->ple_Flags = (o->ple_Flags & ~PLE_SELECTED) | PLE_WAS_SELECTED;
        }
}

// Only adds the parked objects back; it does not deselect what was selected in the meantime.
void RestoreSelection(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Flags & PLE_WAS_SELECTED)
                o->ple_Flags = (o->ple_Flags & ~PLE_WAS_SELECTED) | PLE_SELECTED;
}

// The clean-up after object edits: crossfades fitted again, changed rows redrawn.
void ApplyEditFixups(ProjektInfo* a) {
    UpdateTrackCrossfades(a, false);
    RedrawDirtyTrackViews(a);
}

// A move with the move state as it is.
int32_t RunMove(ProjektInfo* a, int32_t dt, int32_t dtrack, PlayListEntry* o, uint32_t flags) {
    // Returns the time shift as the drag left it, which can differ from the one asked for; a
    // changed track shift is not reported. Callers set the move state beforehand, as it decides
    // whether the object moves, is trimmed or slips.
    if (!a || !o)
        return 0;
    // Taken before parking, so it still holds the object's own selected bit.
    const uint32_t keptFlags = o->ple_Flags;
    ParkSelection(a);
    o->ple_Flags |= PLE_SELECTED;
    const uint32_t keptTool = GetEditToolWord();
    if (flags & MOVE_FLAG_SINGLE_TOOL)
        SetEditToolWord(kToolWordSingle);
    // Partners are selected as well and take part in the drag, unless the caller excludes them.
    if (!(flags & MOVE_FLAG_NO_PARTNERS))
        SetFlagOnObjectAndPartners(a, o, PLE_SELECTED, 0);

    // The drag runs in every tool: a move from code must not depend on the user's tool.
    PrepareDrag(a, o, o->ple_StartZeit, GetTrackIndexOfObject(a, o), 0);
    FindSelectedTrackSpan(a, nullptr, nullptr);
    // Starts the counters at zero, so that RedrawChangedTracks below marks the tracks this drag
    // has changed and not those of earlier edits.
    ClearTrackChangeCounters(a);
    uint32_t dragFlags = 0;
    // Protection is ignored by default; a caller that wants it respected has to pass
    // MOVE_FLAG_PROTECTION. The public calls with flags 0 therefore also act on protected objects.
    if (!(flags & MOVE_FLAG_PROTECTION))
        dragFlags |= DRAG_IGNORE_PROTECTION;
    if (flags & MOVE_FLAG_LIMITS_ONLY)
        dragFlags |= DRAG_LIMITS_ONLY;
    ApplyObjectDrag(a, a, &dt, &dtrack, o, 0, dragFlags);
    ClearMovedMarks(a);

    RestoreSelection(a);
    // Puts back all of the object's flags as they were before the move, except the two bits of
    // 0x180, which keep the drag's result. This also removes the selection set above if the object
    // was not selected before.
    o->ple_Flags = (keptFlags & ~kKeptByDrag) | (o->ple_Flags & kKeptByDrag);
    SetEditToolWord(keptTool);
    RedrawChangedTracks(a);
    // Without this flag the arrangement length and the full redraw are left to the caller, which
    // allows several moves in a row with one finish at the end.
    if (flags & MOVE_FLAG_FINISH) {
        UpdateArrangementLength(a, 1, 1, 1);
        RedrawArrangement(a, 0);
    }
    return dt;
}

// Sets a single word for the duration of one move. The state is cleared before, so no other mode
// is mixed in, and after, so the next drag starts with the whole object moving.
int32_t RunModeMove(ProjektInfo* a, int32_t dt, PlayListEntry* o, uint32_t flags, int32_t word) {
    ClearMoveState();
    GetMoveState()[word] = 1;
    const int32_t applied = RunMove(a, dt, 0, o, flags);
    ClearMoveState();
    return applied;
}

} // namespace

// Clears the state first because a word left set would turn the move into a trim or a slip. The
// unnamed argument is ignored.
int32_t MoveObject(ProjektInfo* a, int32_t dt, int32_t dtrack, PlayListEntry* o, int32_t, uint32_t flags) {
    ClearMoveState();
    return RunMove(a, dt, dtrack, o, flags);
}

int32_t MoveObjectBy(ProjektInfo* a, int32_t dt, int32_t dtrack, PlayListEntry* o, uint32_t flags) {
    return MoveObject(a, dt, dtrack, o, 0, flags);
}

// The unnamed argument is ignored here and in the end and slip versions; the shorter overloads
// pass 0 for it.
int32_t TrimObjectStart(ProjektInfo* a, int32_t dt, PlayListEntry* o, int32_t, uint32_t flags) {
    return RunModeMove(a, dt, o, flags, MOVE_WORD_TRIM_START);
}

int32_t TrimObjectStart(ProjektInfo* a, int32_t dt, PlayListEntry* o, uint32_t flags) {
    return TrimObjectStart(a, dt, o, 0, flags);
}

int32_t TrimObjectEnd(ProjektInfo* a, int32_t dt, PlayListEntry* o, int32_t, uint32_t flags) {
    return RunModeMove(a, dt, o, flags, MOVE_WORD_TRIM_END);
}

int32_t TrimObjectEnd(ProjektInfo* a, int32_t dt, PlayListEntry* o, uint32_t flags) {
    return TrimObjectEnd(a, dt, o, 0, flags);
}

int32_t SlipObject(ProjektInfo* a, int32_t dt, PlayListEntry* o, int32_t, uint32_t flags) {
    return RunModeMove(a, dt, o, flags, MOVE_WORD_SLIP);
}

int32_t SlipObject(ProjektInfo* a, int32_t dt, PlayListEntry* o, uint32_t flags) {
    return SlipObject(a, dt, o, 0, flags);
}

void NudgeObjectSource(ProjektInfo* a, int32_t d, PlayListEntry* o) {
    // INT32_MIN is refused because -d, needed at the end, cannot be represented for it.
    if (!a || !o || d == 0 || d == INT32_MIN)
        return;
    // The source moves by -d (a media shift by the drag delta d). Room is made by trimming the
    // object at the edge whose limit cuts the shift.
    for (int round = 0; round < 2; ++round) {
        // Each round asks again how much of d is allowed, since the trim of the round before may
        // have made room. At most two trims are made.
        int32_t allowed = d;
        ClampMediaShiftDelta(o, &allowed);
        if (allowed == d)
            break;
        if (d > 0) {
            const int32_t start = o->ple_StartZeit;
            int32_t snapped = SnapPositionToGrid(a, start + d, 0.5, 6);
            // The snap may fall short of d. With a start of 1000 and d of 300, a snap to 1200
            // gives only 200, so the grid is asked again from 1003 with 1.0.
            if (snapped - start < d)
                snapped = SnapPositionToGrid(a, start + 3, 1.0, 6);
            // Flags 0: partners are trimmed along and protection is ignored.
            TrimObjectStart(a, snapped - start, o, 0);
        } else {
            const int32_t end = o->ple_EndZeit;
            // A negative d is limited at the other edge, so here the end is snapped from just
            // before its present position.
            const int32_t snapped = SnapPositionToGrid(a, end - 3, 0.0, 6);
            TrimObjectEnd(a, snapped - end, o, 0);
        }
    }
    // Checked once more because the second trim has not been tested yet. On the early return
    // below, trims already made stay in place.
    int32_t allowed = d;
    ClampMediaShiftDelta(o, &allowed);
    if (allowed != d)
        return; // still cut: the source stays where it is
    MoveObjectEdges(o, 0, -d, -d, a);
}

void ExtendObjectToMediaEnd(PlayListEntry* o, ProjektInfo* a) {
    if (!o || !a)
        return;
    // Only ever lengthens: an object that already ends at or behind the latest end is left alone.
    const int32_t latest = GetObjectLatestEnd(o);
    if (latest <= o->ple_EndZeit)
        return;
    TrimObjectEnd(a, latest - o->ple_EndZeit, o, 0);
    // The trim ran without MOVE_FLAG_FINISH, so the crossfades and rows are brought up to date
    // here.
    ApplyEditFixups(a);
}

// The result is true on every path, also for null arguments or with on at 0, so it does not tell
// whether anything was done.
bool RippleFromObject(ProjektInfo* a, PlayListEntry* o, int on) {
    if (!on)
        return true;
    if (!a || !o)
        return true;
    const uint32_t keptTool = GetEditToolWord();
    SetEditToolWord(kToolWordSmart);
    ParkSelection(a);
    SetFlagOnObjectAndPartners(a, o, PLE_SELECTED, 0);
    ClearMoveState();
    const bool group = PrepareDrag(a, o, o->ple_StartZeit, GetTrackIndexOfObject(a, o), 0);
    // Later clips that were selected as partners are taken out again, together with their own
    // partners.
    for (PlayListEntry* c = GetNextClipObject(o); c; c = GetNextClipObject(c))
        if (c->ple_Flags & PLE_SELECTED)
            ClearFlagOnObjectAndPartners(a, c, PLE_SELECTED, 0);
    // Without a group, the object and every object behind it in the track's list are selected,
    // each with its partners.
    if (!group)
        for (PlayListEntry* c = o; c; c = modelwalk::NextObject(c))
            SetFlagOnObjectAndPartners(a, c, PLE_SELECTED, 0);
    // The drag runs with a shift of zero in time and track. Unlike RunMove it gets no drag flags,
    // so protection is not switched off.
    int32_t dt = 0;
    int32_t dtrack = 0;
    ApplyObjectDrag(a, a, &dt, &dtrack, o, 0, 0);
    ApplyEditFixups(a);
    RestoreSelection(a);
    o->ple_Flags |= PLE_CHANGED;
    // The user's tool comes back last, after the drag has run with the smart tool word.
    SetEditToolWord(keptTool);
    return true;
}
