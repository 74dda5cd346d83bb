/*
 * Moves one track view of an arrangement to what was pointed at or dragged in another. Both entry
 * points find the track under the mouse with TrackOfViewAt, turn x into a time position through
 * that track's row, and have PointZoomTarget or RectZoomTracks work out the tracks to show. Apply
 * then stores the new range and redraws, but only if something changed. Track ranges exclude their
 * end throughout, and the first track's view state stands for the time range of the whole view.
 */
#include "views/ArrangerNavigation.h"

#include "model/ArrangerRows.h"
#include "model/ModelWalk.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerView.h"

#include <algorithm>

namespace views {

namespace {

using modelwalk::FirstTrack;
using modelwalk::NextTrack;

int32_t TrackCount(const ProjektInfo* a) {
    int32_t n = 0;
    for (const SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
        ++n;
    return n;
}

// Left and top edges belong to the row, right and bottom ones do not, so a y on the border of two
// touching rows hits just the lower one. A row without height is never hit.
bool Holds(const TrackViewState& r, int32_t x, int32_t y, bool byYAlone) {
    if (r.tvs_Height < 1 || y < r.tvs_Y || y >= r.tvs_Y + r.tvs_Height)
        return false;
    return byYAlone || (r.tvs_Width >= 1 && x >= r.tvs_X && x < r.tvs_X + r.tvs_Width);
}

bool ValidView(int32_t view) {
    return view >= 0 && view < MAX_TRACK_VIEWS;
}

// The view's range set and the arrangement redrawn when it changed.
bool Apply(ProjektInfo* a, int32_t view, const ViewTarget& t) {
    // Empty or reversed ranges are refused here, which covers a rectangle without width. The
    // callers have made sure that a first track exists, since it is used unchecked below.
    if (t.time.end <= t.time.start || t.endTrack <= t.firstTrack)
        return false;
    const SampleInfo* first = FirstTrack(a);
    const TrackViewState& before = first->si_TrackViews[view];
    if (before.tvs_Start == t.time.start && before.tvs_End == t.time.end &&
        a->pi_ViewFirstTrack[view] == t.firstTrack && a->pi_ViewLastTrack[view] == t.endTrack)
        return false;
    if (!SetViewSpan(a, view, static_cast<int32_t>(t.time.start), static_cast<int32_t>(t.time.end), t.firstTrack,
                     t.endTrack, 0))
        return false;
    DrawAllViewsFastThenSlow(a);
    return true;
}

} // namespace

// Centres first, then shifts back inside, keeping the span where it fits. Position 900, span 400,
// size 1000: 700 to 1100 passes the end and becomes 600 to 1000. Tracks likewise: 4 shown around
// track 5 of 6 give 3 to 7, then 2 to 6. A span larger than the size ends as 0 to size.
ViewTarget PointZoomTarget(int64_t position, int64_t span, int64_t size, int32_t track, int32_t shownTracks,
                           int32_t trackCount) {
    ViewTarget t;
    span = std::max<int64_t>(span, 0);
    t.time.start = std::max<int64_t>(0, position - span / 2);
    t.time.end = t.time.start + span;
    if (t.time.end > size) {
        t.time.end = size;
        t.time.start = std::max<int64_t>(0, size - span);
    }
    const int32_t count = std::max(shownTracks, 1);
    t.firstTrack = std::max(0, track - count / 2);
    t.endTrack = t.firstTrack + count;
    if (t.endTrack > trackCount) {
        t.endTrack = trackCount;
        t.firstTrack = std::max(0, trackCount - count);
    }
    return t;
}

bool RectZoomTracks(int32_t topTrack, int32_t bottomTrack, int32_t* firstTrack, int32_t* endTrack) {
    if (topTrack < 0 || !firstTrack || !endTrack)
        return false;
    // A rectangle whose bottom edge lies above the top edge's track still shows that track.
    if (bottomTrack < 0)
        bottomTrack = topTrack;
    *firstTrack = topTrack;
    *endTrack = topTrack == bottomTrack + 1 ? bottomTrack + 2 : bottomTrack + 1;
    // Covers a top track two or more past the bottom one: top 5 and bottom 2 give an end of 3,
    // raised to 6 so that track 5 shows. In the usual case top 2 and bottom 4 give 2 to 5.
    if (*endTrack <= *firstTrack)
        *endTrack = *firstTrack + 1;
    return true;
}

int32_t TrackOfViewAt(ProjektInfo* a, int32_t view, int32_t x, int32_t y, bool byYAlone, TrackViewState** row) {
    if (row)
        *row = nullptr;
    if (!a || !ValidView(view))
        return -1;
    const int32_t first = a->pi_ViewFirstTrack[view];
    const int32_t end = a->pi_ViewLastTrack[view];
    int32_t index = 0;
    // The index counts from the arrangement's first track, including those above the view, so the
    // result is a track number and not a row number. pi_ViewLastTrack is used as an exclusive end.
    for (SampleInfo* t = FirstTrack(a); t && index < end; t = NextTrack(t), ++index) {
        if (index < first || !Holds(t->si_TrackViews[view], x, y, byYAlone))
            continue;
        if (row)
            *row = &t->si_TrackViews[view];
        return index;
    }
    return -1;
}

bool ZoomArrangerToPoint(ProjektInfo* a, int32_t viewA, int32_t viewB, POINT point) {
    if (!a || !ValidView(viewA) || !ValidView(viewB) || !FirstTrack(a))
        return false;
    const int32_t count = a->pi_ViewLastTrack[viewA] - a->pi_ViewFirstTrack[viewA];
    TrackViewState* rowB = nullptr;
    // With an even number of tracks in view A, 4 say, y alone picks the track; with an odd number,
    // x must lie inside the row too.
    const int32_t track = TrackOfViewAt(a, viewB, point.x, point.y, count % 2 == 0, &rowB);
    if (track < 0)
        return false;
    const TrackViewState& rowA = FirstTrack(a)->si_TrackViews[viewA];
    // Widened before subtracting, so the difference cannot overflow 32 bits.
    const int64_t span = int64_t{rowA.tvs_End} - rowA.tvs_Start;
    const ViewTarget t = PointZoomTarget(ViewXToPosition(rowB, point.x), span, a->pi_Size, track, count < 0 ? 1 : count,
                                         TrackCount(a));
    return Apply(a, viewA, t);
}

bool ZoomArrangerToRect(ProjektInfo* a, int32_t viewA, int32_t viewB, RECT r) {
    if (!a || !ValidView(viewA) || !ValidView(viewB) || !FirstTrack(a))
        return false;
    TrackViewState* topRow = nullptr;
    const int32_t top = TrackOfViewAt(a, viewB, r.left, r.top, true, &topRow);
    const int32_t bottom = TrackOfViewAt(a, viewB, r.left, r.bottom, true, nullptr);
    ViewTarget t;
    // Past this check topRow is set, since a top edge over no track has been turned away.
    if (!RectZoomTracks(top, bottom, &t.firstTrack, &t.endTrack))
        return false;
    // RectZoomTracks does not know how many tracks exist, so its end is cut to the count here.
    t.endTrack = std::min(t.endTrack, TrackCount(a));
    t.time.start = ViewXToPosition(topRow, r.left);
    t.time.end = std::min<int64_t>(ViewXToPosition(topRow, r.right), a->pi_Size);
    return Apply(a, viewA, t);
}

} // namespace views
