/*
 * Steps an arrangement's cursor through the current view and keeps ri_Left equal to the START
 * marker. StepCursor turns a kind and a direction into a target sample, scrolling the view on the
 * way for pages and plain steps, and hands the target to MoveRangeStartMarker. That function and
 * MoveStartMarkerBySteps share one order: move the marker, copy its position to ri_Left, then call
 * the registered hook. The hook is one program-wide pointer, so a new registration replaces the
 * last.
 */
#include "model/CursorStepping.h"

#include "core/ServiceSeams.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"

#include <algorithm>

namespace {

bool IsStoryboardLayout(const ProjektInfo* a) {
    return (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD) != 0;
}

// The start of the storyboard clip after / before the position (clips of the first track), -1
// when there is none.
int32_t NeighbourClipStart(ProjektInfo* a, int32_t from, bool back) {
    // Relies on the clips coming in ascending start order: going back, the last start before the
    // position wins and the walk stops at the first one not before it. With starts 0, 400, 900 and
    // position 400, back gives 0 and forward gives 900.
    int32_t found = -1;
    for (PlayListEntry* c = GetFirstClipObject(CountedListFirst<SampleInfo>(a->pi_SampleInfoList)); c;
         c = GetNextClipObject(c)) {
        if (back) {
            if (c->ple_StartZeit >= from)
                break;
            found = c->ple_StartZeit;
        } else if (c->ple_StartZeit > from) {
            return c->ple_StartZeit;
        }
    }
    return found;
}

// Snapped to nearest, kept inside lo..hi by snapping up or down instead.
int32_t SnapInside(ProjektInfo* a, const TrackViewState* tvs, int32_t position, int64_t lo, int64_t hi) {
    // The first snap is from the unchanged position, and so is the second, so a grid point outside
    // the range does not shift the result. With lo 1000 and position 1010, a nearest grid point at
    // 900 is dropped and the position is snapped up instead.
    int32_t snapped = SnapPositionClamped(a, tvs, position, SNAP_ROUND_NEAREST);
    if (snapped < lo)
        snapped = SnapPositionClamped(a, tvs, position, SNAP_ROUND_UP);
    else if (snapped > hi)
        snapped = SnapPositionClamped(a, tvs, position, SNAP_ROUND_DOWN);
    return snapped;
}

// The cursor is START's position; with an END as well the move has set it already.
void KeepCursorAtStart(ProjektInfo* a, const MarkerListEntry* start) {
    a->RangeInfo.ri_Left = start->mle_StartSample;
}

} // namespace

int32_t GetCursorPosition(ProjektInfo* a) {
    return a ? a->RangeInfo.ri_Left : 0;
}

namespace {
void (*g_rangeStartMoved)(ProjektInfo*) = nullptr; // GUI thread only
} // namespace

void SetRangeStartMovedHook(void (*hook)(ProjektInfo* arrangement)) {
    NoteServiceSeam("SetRangeStartMovedHook", hook != nullptr);
    g_rangeStartMoved = hook;
}

int MoveRangeStartMarker(ProjektInfo* a, int32_t position, int32_t marginPercent, uint32_t moveFlags) {
    MarkerListEntry* start = GetRangeStartMarker(a);
    if (!start)
        return 0;
    MoveCursorEntry(a, start, position, marginPercent, moveFlags, nullptr);
    // Must come before the hook, which may read the cursor through ri_Left.
    KeepCursorAtStart(a, start);
    if (g_rangeStartMoved)
        g_rangeStartMoved(a);
    return 1;
}

int MoveStartMarkerBySteps(ProjektInfo* a, int32_t amount, double step, int32_t marginPercent,
                           uint32_t moveFlags) {
    MarkerListEntry* start = GetRangeStartMarker(a);
    if (!start)
        return 0;
    MoveMarkerBySteps(a, start, amount, step, marginPercent, moveFlags);
    KeepCursorAtStart(a, start);
    if (g_rangeStartMoved)
        g_rangeStartMoved(a);
    return 1;
}

int StepCursor(ProjektInfo* a, int32_t kind, int32_t direction, int32_t, int32_t) {
    if (!a || a->pi_Size <= 0 || (direction != STEP_FORWARD && direction != STEP_BACK))
        return 0;
    TrackViewState* tvs = GetCurrentTrackView(a);
    if (!tvs)
        return 0;
    const bool storyboard = IsStoryboardLayout(a);
    if (storyboard && kind == STEP_CURSOR_EDGE)
        kind = STEP_CURSOR_STEP;
    const bool back = direction == STEP_BACK;
    const bool cursorShown = IsCursorInView(a) != 0;
    // With the cursor out of view, stepping counts from the view's left edge, so the command acts
    // on what is shown.
    const int32_t from = cursorShown ? GetCursorPosition(a) : tvs->tvs_Start;
    const int64_t length = static_cast<int64_t>(tvs->tvs_End) - tvs->tvs_Start;
    int64_t target = -1;
    bool scrolled = false;

    switch (kind) {
    case STEP_CURSOR_PAGE:
    case STEP_CURSOR_STEP: {
        // The storyboard steps clip by clip: a page without a shown cursor, a step with one.
        if (storyboard && cursorShown == (kind == STEP_CURSOR_STEP)) {
            target = NeighbourClipStart(a, from, back);
            break;
        }
        const double frame = std::max(1, GetFrameLength(a));
        const int64_t step = kind == STEP_CURSOR_PAGE
                                 ? length
                                 : static_cast<int64_t>(std::max(GetStepSize(a, 6), frame) + 0.5);
        if (step <= 0)
            return 0;
        const int64_t delta = back ? -step : step;
        const int64_t offset = from - tvs->tvs_Start;
        // The scroll may stop short at an end of the arrangement, so a page reads tvs_Start again
        // afterwards and puts the cursor at its old offset. In a view 1000..3000 with the cursor
        // at 1500, a full page forward gives start 3000 and cursor 3500. A plain step adds its
        // delta to the cursor itself, however far the view went.
        scrolled = ScrollViewTo(a, tvs, tvs->tvs_Start + delta, 1);
        const int64_t position = kind == STEP_CURSOR_PAGE ? tvs->tvs_Start + offset : from + delta;
        const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(position, 0, a->pi_Size));
        target = kind == STEP_CURSOR_PAGE ? SnapInside(a, tvs, clamped, tvs->tvs_Start, tvs->tvs_End)
                                          : SnapPositionClamped(a, tvs, clamped, SNAP_ROUND_NEAREST);
        break;
    }
    case STEP_CURSOR_EDGE: {
        const int32_t d = back ? DistanceToPrevEdge(a, from) : DistanceToNextEdge(a, from);
        if (d <= 0)
            return 0;
        target =
            SnapPositionClamped(a, tvs, back ? from - d : from + d, back ? SNAP_ROUND_DOWN : SNAP_ROUND_UP);
        break;
    }
    case STEP_CURSOR_MARKER: {
        const int32_t m = GetNeighbourMarkerPos(a, from, back ? -1 : 1, MT_ANY, -1);
        if (m < 0)
            return 0;
        target = SnapPositionClamped(a, tvs, m, back ? SNAP_ROUND_DOWN : SNAP_ROUND_UP);
        break;
    }
    default:
        return 0;
    }

    const int32_t cursor = GetCursorPosition(a);
    // Compared with the real cursor, not with from, which may be the view's start. A target at
    // pi_Size or beyond leaves the cursor alone, but the call still reports 1 if the view
    // scrolled.
    if (target < 0 || target == cursor || target >= a->pi_Size)
        return scrolled ? 1 : 0;
    const int32_t x = static_cast<int32_t>(target);
    // The margin of -1 keeps the move from scrolling the view once more. Without a START marker
    // the cursor is set directly, and the range hook is not called.
    if (!MoveRangeStartMarker(a, x, -1, scrolled ? MCE_NO_REDRAW : 0))
        a->RangeInfo.ri_Left = x;
    return 1;
}
