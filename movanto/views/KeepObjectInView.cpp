// Keeping the current object in view across a draw-mode switch.
#include "views/KeepObjectInView.h"
#include "views/StoryboardSlots.h"

#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerInput.h"
#include "views/DrawModeSwitch.h"

#include <algorithm>

namespace views {

namespace {

// The scroll is worked out on a local copy of the row's range, and only the new start is handed to
// ScrollViewTo. An object that already overlaps the range returns before that, so the view does
// not jump.
void ApplyKeepScroll(ProjektInfo* a, TrackViewState* row, const PlayListEntry* o) {
    const KeepScroll scroll =
        KeepInViewScroll(o->ple_StartZeit, o->ple_EndZeit, row->tvs_Start, row->tvs_End);
    if (scroll == KeepScroll::None)
        return;
    ViewRange r{row->tvs_Start, row->tvs_End};
    if (scroll == KeepScroll::EndAtRight)
        ScrollRangeTo(r, o->ple_EndZeit, 2, a->pi_Size, false, false);
    else
        ScrollRangeTo(r, o->ple_StartZeit, 0, a->pi_Size, false, false);
    ScrollViewTo(a, row, r.start, 1);
}

int32_t CountShownObjects(SampleInfo* track) {
    int32_t n = 0;
    for (PlayListEntry* o = GetFirstClipObject(track); o; o = GetNextClipObject(o))
        ++n;
    return n;
}

} // namespace

// Ranges are half-open, so an object that merely touches the view counts as outside. For the view
// [100, 200), an object [200, 250) gives EndAtRight, [50, 100) gives StartAtLeft and [150, 300)
// gives None.
KeepScroll KeepInViewScroll(int64_t start, int64_t end, int64_t viewStart, int64_t viewEnd) {
    if (end > viewStart && start >= viewEnd)
        return KeepScroll::EndAtRight;
    if (end <= viewStart)
        return KeepScroll::StartAtLeft;
    return KeepScroll::None;
}

// Whole slots only: a width of 640 with slots of 100 gives 6. A negative view width counts as 0,
// and the test on slotWidth also prevents a division by zero.
int32_t StoryboardSlotCount(int32_t viewWidth, int32_t slotWidth) {
    return slotWidth > 0 ? std::max(viewWidth, 0) / slotWidth : 6;
}

void KeepCurrentObjectInView(ProjektInfo* a, int32_t) {
    SampleInfo* first = a ? modelwalk::FirstTrack(a) : nullptr;
    TrackViewState* current = a ? GetCurrentTrackView(a) : nullptr;
    if (!first || !current)
        return;
    const int32_t start = current->tvs_Start, end = current->tvs_End;
    PlayListEntry* atStart = FindObjectAtPosOnTrack(a, start, 0);
    PlayListEntry* selected = nullptr;
    for (PlayListEntry* o = atStart; o && o->ple_StartZeit < end && !selected; o = GetNextClipObject(o))
        if (modelwalk::IsSelected(o))
            selected = o;
    const uint64_t mode = GetDrawModeProperties(a->pi_DrawMode);
    if (mode & DRAWMODE_MULTI_LINE)
        return;
    TrackViewState* row0 = &first->si_TrackViews[0];
    if (selected) {
        ApplyKeepScroll(a, row0, selected);
    } else if (atStart) {
        // Without a selection the first track moves only when the object at its own start lies
        // wholly outside the current view's range. For a range of 1000 to 2000, an object from 0
        // to 900 causes the scroll, one from 500 to 1500 does not.
        const PlayListEntry* shown = FindObjectAtPosOnTrack(a, row0->tvs_Start, 0);
        if (shown && (shown->ple_StartZeit >= end || shown->ple_EndZeit <= start))
            ApplyKeepScroll(a, row0, atStart);
    }
    // Comes after the scrolling because it may replace the range set there: when all clips fit,
    // the row spans the whole arrangement, at least 1 long even for an empty one.
    if (mode & DRAWMODE_STORYBOARD) {
        if (CountShownObjects(first) <=
            StoryboardSlotCount(row0->tvs_Width, StoryboardSlotWidth(*row0, true))) {
            row0->tvs_Start = 0;
            row0->tvs_End = std::max(a->pi_Size, 1);
        }
        // The number of tracks stays the same but they now begin at track 0, so 3 to 5 becomes 0
        // to 2. The clamp keeps the index within the view arrays.
        const int32_t view = std::clamp(a->pi_CurrentView, 0, MAX_TRACK_VIEWS - 1);
        const int32_t count = a->pi_ViewLastTrack[view] - a->pi_ViewFirstTrack[view];
        a->pi_ViewFirstTrack[view] = 0;
        a->pi_ViewLastTrack[view] = count;
    }
}

} // namespace views
