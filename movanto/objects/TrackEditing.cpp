// Track insertion and deletion with their bookkeeping.
#include "objects/TrackEditing.h"

#include "RuViCore/CoreLists.h"
#include "model/ArrangementLength.h"
#include "model/ProjektConstruction.h"
#include "model/Ruler.h"
#include "model/Snapping.h"
#include "model/TrackInsertion.h"
#include "model/Tracks.h"
#include "model/ViewServices.h"
#include "objects/ObjectCopies.h"
#include "objects/ObjectOperations.h"
#include "objects/ObjectsInternal.h"
#include "objects/RangeOperations.h"

#include <algorithm>
#include <vector>

using namespace objects;

namespace {

// Walks the list from the front. An index of 0 or below gives the first track, one past the end
// gives null.
SampleInfo* TrackAt(ProjektInfo* a, int32_t index) {
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int32_t i = 0; t && i < index; ++i)
        t = modelwalk::NextTrack(t);
    return t;
}

void RenumberTracks(ProjektInfo* a) {
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++n)
        SetTrackIndex(t, n, 1);
}

// The last track is set to the count, not to the highest index: three tracks give 0 to 3.
// InsertTracksByFlags caps its views at the same value.
void ShowAllTracks(ProjektInfo* a) {
    for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v) {
        a->pi_ViewFirstTrack[v] = 0;
        a->pi_ViewLastTrack[v] = a->pi_SampleInfoList.count;
    }
}

} // namespace

void UpdateArrangementLengthOf(ProjektInfo* a) {
    if (modelwalk::IsArrangement(a))
        UpdateArrangementLength(a, 1, 1, 0);
}

// Needs at least one track, or the clamp bounds would be reversed. With five tracks, (-2, 9)
// becomes 0 to 4 and (3, 1) becomes 3 to 3, so last never lies before first.
void SetSelectedTracks(ProjektInfo* a, int32_t first, int32_t last) {
    if (!modelwalk::IsArrangement(a) || a->pi_SampleInfoList.count == 0)
        return;
    const int32_t top = a->pi_SampleInfoList.count - 1;
    a->RangeInfo.ri_FirstTrack = std::clamp(first, 0, top);
    a->RangeInfo.ri_LastTrack = std::clamp(last, a->RangeInfo.ri_FirstTrack, top);
}

void UpdateTrackPairsAndSolo(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a))
        return;
    SampleInfo* first = modelwalk::FirstTrack(a);
    // The first track's channel count decides for the whole arrangement.
    if (first && first->si_Channels == 1) {
        // Mono tracks come in left/right pairs: an odd count gets a partner.
        if (a->pi_SampleInfoList.count % 2 == 1 && InsertTracks(a, 0, 1, TRACKS_APPEND) == 1)
            InvalidateTrackViews(TrackAt(a, a->pi_SampleInfoList.count - 1), -1);
        // Sides follow the position: tracks 0 and 2 are left, 1 and 3 right. Both flags are
        // cleared first because an insertion or deletion can move a track to the other side.
        int32_t n = 0;
        for (SampleInfo* t = first; t; t = modelwalk::NextTrack(t), ++n) {
            t->si_Flags &= ~(SI_LEFT_TRACK | SI_RIGHT_TRACK);
            t->si_Flags |= n % 2 == 0 ? SI_LEFT_TRACK : SI_RIGHT_TRACK;
        }
    }
    // A solo track silences the others (the model's mixer flags).
    ApplyTrackMuteSolo(a);
}

// Makes tracks at the end, at the top or behind the selection, and returns the first new one, or
// null if none was made. The count applies to appending; the other two ways work out their own
// number.
SampleInfo* InsertTracksByFlags(ProjektInfo* a, uint32_t flags, int32_t count) {
    if (!modelwalk::IsArrangement(a) || count < 1)
        return nullptr;
    // The mixer's track change has no strips to save: nothing to begin.
    const int32_t oldCount = a->pi_SampleInfoList.count;
    // Taken before the insertion, as the copy below covers the length the arrangement had then.
    const int32_t oldSize = a->pi_Size;
    const int32_t firstSelected = std::clamp(a->RangeInfo.ri_FirstTrack, 0, std::max(oldCount - 1, 0));
    const int32_t lastSelected =
        std::clamp(a->RangeInfo.ri_LastTrack, firstSelected, std::max(oldCount - 1, 0));
    int32_t at = 0, made = 0;
    if (flags & INSERT_TRACKS_APPEND) {
        at = oldCount;
        made = InsertTracks(a, 0, count, TRACKS_APPEND);
    } else if (flags & INSERT_TRACKS_AT_TOP) {
        SampleInfo* first = modelwalk::FirstTrack(a);
        made = InsertTracks(a, 0, first && first->si_Channels == 1 ? 2 : 1, TRACKS_AT_FRONT);
    } else {
        // As many tracks as are selected go in directly below them: a selection of 1 to 2 asks for
        // two tracks at index 3.
        at = lastSelected + 1;
        made = InsertTracks(a, at, lastSelected - firstSelected + 1, 0);
    }
    SampleInfo* firstNew = made > 0 ? TrackAt(a, at) : nullptr;
    if (firstNew && (flags & INSERT_TRACKS_COPY_OBJECTS) &&
        !(flags & (INSERT_TRACKS_APPEND | INSERT_TRACKS_AT_TOP))) {
        SampleInfo* target = firstNew;
        // The sources lie above the insertion point, so their indexes still hold: with 1 to 2
        // selected, track 1 is copied to 3 and track 2 to 4.
        for (int32_t i = firstSelected; i <= lastSelected && target;
             ++i, target = modelwalk::NextTrack(target))
            CopyObjectsInRange(a, TrackAt(a, i), target, 0, oldSize, COPY_FULL);
        UpdateArrangementLengthOf(a);
    }
    // A view that reaches the insertion point grows by the new tracks: last track 4 becomes 6
    // after two went in at 3. Views ending above it stay as they are.
    if (firstNew && (flags & INSERT_TRACKS_VIEWS))
        for (int32_t v = 0; v < MAX_TRACK_VIEWS; ++v)
            if (a->pi_ViewLastTrack[v] >= at)
                a->pi_ViewLastTrack[v] = std::min(a->pi_ViewLastTrack[v] + made, a->pi_SampleInfoList.count);
    // The bookkeeping runs for the tracks that were made, and also when none could be.
    UpdateTrackPairsAndSolo(a);
    a->pi_CurrentTrack = 0;
    if (made > 0) {
        IncProjektChangeCount(a);
        UpdateProjektViews(a, 0);
        if (flags & INSERT_TRACKS_UNDO)
            RecordUndoStep(a);
    }
    return firstNew;
}

// Deletes either the selected tracks or, on those tracks, the objects starting in the selected
// range. Returns 0 when nothing could be started, otherwise 1, even if the range held no objects.
int DeleteTracksOrObjects(ProjektInfo* a, bool deleteTracks, bool shift, bool undo) {
    if (!modelwalk::IsArrangement(a) || a->pi_SampleInfoList.count == 0)
        return 0;
    const int32_t oldSize = a->pi_Size;
    int32_t from, to;
    GetSnappedRange(a, &from, &to);
    if (from > to)
        std::swap(from, to);
    const int32_t count = a->pi_SampleInfoList.count;
    const int32_t first = std::clamp(a->RangeInfo.ri_FirstTrack, 0, count - 1);
    const int32_t last = std::clamp(a->RangeInfo.ri_LastTrack, first, count - 1);
    const bool all = first == 0 && last == count - 1;
    if (deleteTracks) {
        // Deleting the whole set of tracks is refused, so at least one remains.
        if (all)
            return 0;
        // The tracks are collected before the first is removed, because each removal shifts the
        // indexes behind it: with 1 to 2 selected, the old track 2 would then be at 1.
        std::vector<SampleInfo*> doomed;
        for (int32_t i = first; i <= last; ++i)
            doomed.push_back(TrackAt(a, i));
        for (SampleInfo* t : doomed) {
            // Takes the first object until the track is empty. The break prevents an endless loop
            // on an object that cannot be deleted.
            while (PlayListEntry* o = modelwalk::FirstObject(t))
                if (!DeleteObjectFromTrackLocked(t, o))
                    break;
            ListAccessEnter();
            // The track leaves the list, under the list lock, before DeleteSample gets it, so a
            // walk over the tracks no longer meets it.
            ListRemove(&t->si_Node, &a->pi_SampleInfoList.count, 0);
            ListAccessLeave();
            DeleteSample(a, t);
        }
        RenumberTracks(a);
        ShowAllTracks(a);
    } else {
        for (int32_t i = first; i <= last; ++i)
            DeleteObjectsStartingIn(a, TrackAt(a, i), from, to, shift);
    }
    // Deleting one of four mono tracks leaves three: a partner is appended and the sides are
    // assigned anew.
    UpdateTrackPairsAndSolo(a);
    if (undo)
        RecordUndoStep(a);
    if (!deleteTracks && shift) {
        a->RangeInfo.ri_Right = a->RangeInfo.ri_Left;
        // The arrangement gets shorter when the range was removed on all tracks; otherwise the
        // unselected ones keep their positions. A size of 1000 with 200 to 300 removed becomes
        // 900, counted from the size before the deletion.
        if (all && to > from) {
            a->pi_Size = oldSize - (to - from);
            AdjustViewsAndMarkers(a, oldSize, from, to, EDIT_REMOVED, 0);
        }
    }
    a->RangeInfo.ri_FirstTrack = a->RangeInfo.ri_LastTrack = 0;
    IncProjektChangeCount(a);
    UpdateProjektViews(a, 0);
    return 1;
}
