/*
 * Turns a wheel step over an arrangement into a scroll or a new zoom span. Scrolling goes through
 * ScrollViewPage, while zooming works on a local range that reaches the project through
 * StoreRange.
 */
#include "views/ArrangerWheel.h"

#include "core/AppServices.h"
#include "model/ArrangerRows.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerInput.h"
#include "views/ArrangerView.h"

#include <algorithm>

namespace views {

namespace {

bool StoreRange(ProjektInfo* a, const ViewRange& r) {
    // The index is clamped because it selects an element of the first-track and last-track arrays,
    // which are handed on unchanged so that just the time span moves.
    const int32_t view = std::clamp(a->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
    return SetViewSpan(a, view, static_cast<int32_t>(r.start), static_cast<int32_t>(r.end), a->pi_ViewFirstTrack[view],
                       a->pi_ViewLastTrack[view], 0);
}

} // namespace

bool ApplyArrangerWheel(ProjektInfo* a, int32_t delta, uint32_t keyFlags) {
    KeepCurrentViewShown(a);
    const WheelAction action = WheelActionFor(delta, keyFlags);
    TrackViewState* tvs = a ? GetCurrentTrackView(a) : nullptr;
    if (action == WheelAction::None || !tvs)
        return false;
    // A percentage of zero means the action is no scroll, and control falls through to the zoom
    // cases.
    if (const int32_t percent = WheelScrollPercent(action)) {
        const int32_t before = tvs->tvs_Start;
        ScrollViewPage(a, percent);
        return tvs->tvs_Start != before;
    }
    ViewRange r{tvs->tvs_Start, tvs->tvs_End};
    if (action == WheelAction::ZoomIn)
        return ZoomInRange(r, tvs->tvs_Width, GetCursorPosition(a), GetRangeEndPos(a), a->pi_Size) && StoreRange(a, r);
    switch (ZoomOutRange(r, a->pi_Size, a->pi_Type == PI_TYPE_WAVE)) {
    case ZoomOut::Refused:
        ShowMessageByID(IDS_ZOOM_LIMIT, MB_OK);
        return false;
    case ZoomOut::Grows:
        // The zoomed range ends past the present size, so the arrangement has to grow before the
        // span is stored.
        if (!SetArrangementSize(a, r.end))
            return false;
        break;
    case ZoomOut::Done:
        break;
    }
    return StoreRange(a, r);
}

} // namespace views
