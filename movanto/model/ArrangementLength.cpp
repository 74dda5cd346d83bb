// The arrangement length and the START/END markers that follow it.
#include "model/ArrangementLength.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/ViewServices.h"

#include <algorithm>
#include <cmath>

namespace {

// Recomputes pi_Size from the end of the last object and then lets the START and END markers and
// the marked range follow it. The size is settled and the block notifier told before any marker is
// touched, and several marker changes lead to a single redraw request.
// UpdateArrangementLengthAndRedraw wraps this and repaints the tracks when the size really
// changed.
ArrangementBlockNotifier BlockNotifier = nullptr; // set at start-up (tests set it; the program never does)

int32_t ClampLength(int64_t length) {
    return static_cast<int32_t>(std::clamp<int64_t>(length, 0, ARRANGEMENT_LENGTH_CEILING));
}

// The markers are drawn by the views from the arrangement's redraw request.
int RedrawArrangementMarkers(ProjektInfo* a) {
    RedrawArrangement(a, 0);
    return 1;
}

void SetMarkerPosition(ProjektInfo* a, MarkerListEntry* m, int32_t position) {
    m->mle_StartSample = position;
    ResortMarker(a, m);
}

} // namespace

void SetArrangementBlockNotifier(ArrangementBlockNotifier notifier) {
    BlockNotifier = notifier;
}

int32_t GetMinimumArrangementLength(const ProjektInfo* a) {
    if (!a)
        return 0;
    const double length = static_cast<double>(a->pi_RasterDivision) * a->pi_GridStep * 4.0;
    if (!(length > 0.0))
        return 0; // also NaN
    // The comparison comes before the cast because converting a double beyond the int32_t range is
    // undefined. With division 4 and step 100 the result is 4 * 100 * 4 = 1600.
    return length >= ARRANGEMENT_LENGTH_CEILING ? ARRANGEMENT_LENGTH_CEILING : static_cast<int32_t>(length);
}

int UpdateArrangementLength(ProjektInfo* a, int force, int moveMarkers, int keepMinimum) {
    if (!a)
        return 0;
    MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
    MarkerListEntry* end = FindCursorEntry(a, MT_END, nullptr);
    const int32_t startWas = start ? start->mle_StartSample : 0;
    const int32_t endWas = end ? end->mle_StartSample : 0;

    const int32_t minimum = GetMinimumArrangementLength(a);
    const int32_t e = ClampLength(GetEndOfLastObject(a, 0));
    const int32_t n = keepMinimum ? std::max(e, minimum) : e;
    const int32_t old = a->pi_Size;
    // With an old size of 1000, objects ending at 600 and a minimum of 800, n is 800: the size
    // stays 1000 without force. With force it becomes 800 and the notifier gets (1000, 800, 1000,
    // shrunk).
    if (n > old || force)
        a->pi_Size = n;
    if (BlockNotifier && a->pi_Size > old)
        BlockNotifier(a, old, old, a->pi_Size, BLOCK_CHANGE_GROWN);
    else if (BlockNotifier && a->pi_Size < old)
        BlockNotifier(a, old, a->pi_Size, old, BLOCK_CHANGE_SHRUNK);

    int changes = 0;
    if (moveMarkers) {
        if (start && (start->mle_Flags & MLE_END_AT_LAST_OBJECT)) {
            SetMarkerPosition(a, start, 0);
            ++changes;
        }
        int32_t s = start ? start->mle_StartSample : 0;
        if (end && (end->mle_Flags & MLE_END_AT_LAST_OBJECT)) {
            // END goes to the end of the objects, not to n, so it can stand before pi_Size when
            // the minimum is longer. Without objects e is 0 and the minimum is used.
            SetMarkerPosition(a, end, e > 0 ? e : minimum);
            ++changes;
        }
        const int32_t t = end ? end->mle_StartSample : n;
        // If END followed the objects to 600 while a fixed START stands at 900, START drops to 0
        // and the range becomes 0 .. 600.
        if (t < s) {
            if (start) {
                SetMarkerPosition(a, start, 0);
                ++changes;
            }
            s = 0;
        }
        // At length 0 the earlier range is left as it was.
        if (a->pi_Size != 0) {
            a->RangeInfo.ri_Left = s;
            a->RangeInfo.ri_Right = t;
        }
    } else {
        // Without moveMarkers the positions read on entry count: a marker that stands elsewhere by
        // now is moved back.
        if (start && start->mle_StartSample != startWas) {
            MoveCursorEntry(a, start, startWas, 0, 0, nullptr);
            ++changes;
        }
        if (end && end->mle_StartSample != endWas) {
            MoveCursorEntry(a, end, endWas, 0, 0, nullptr);
            ++changes;
        }
    }
    return changes ? RedrawArrangementMarkers(a) : 0;
}

void UpdateArrangementLengthAndRedraw(ProjektInfo* a, int force) {
    if (!a)
        return;
    const int32_t before = a->pi_Size;
    UpdateArrangementLength(a, force, 1, 1);
    // Marker changes alone need nothing more here, as UpdateArrangementLength has already
    // requested their redraw.
    if (a->pi_Size == before)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        InvalidateTrackViews(t, -1);
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            o->ple_Flags |= PLE_CHANGED;
    }
    RedrawArrangement(a, 0);
}
