// Cross-view navigation of an arrangement: one track view centred on a point of another, or
// showing the rectangle dragged in another (the video monitor's film overview uses both). The
// arithmetic is kept apart so that the ranges can be checked without windows. GUI thread only.
#pragma once

#include "model/Forward.h"
#include "views/ArrangerInput.h"

#include <windows.h>

#include <cstdint>

namespace views {

struct ViewTarget {
    ViewRange time;          // the new visible positions
    int32_t firstTrack = 0;  // the new shown tracks, end exclusive
    int32_t endTrack = 0;
};

// View A centred on `position` (taken in view B) with A's span kept, inside 0..size; its
// `shownTracks` (fewer than 1 count as 1) start half of them above `track`, inside 0..trackCount.
ViewTarget PointZoomTarget(int64_t position, int64_t span, int64_t size, int32_t track, int32_t shownTracks,
                           int32_t trackCount);
// The tracks from the top edge's to the bottom edge's (one more when the top track is the one right
// after the bottom track); false when no track lies under the top edge (-1).
bool RectZoomTracks(int32_t topTrack, int32_t bottomTrack, int32_t* firstTrack, int32_t* endTrack);

// The shown track of the view whose row holds y (by y alone) or the point (by x and y); -1 when
// none does. Its row comes back in *row when asked.
int32_t TrackOfViewAt(ProjektInfo* arrangement, int32_t view, int32_t x, int32_t y, bool byYAlone,
                      TrackViewState** row);

// View A of the arrangement centred on the point of view B and its tracks around the track under
// it; redrawn. False when nothing changed (no arrangement, tracks or track under the point).
bool ZoomArrangerToPoint(ProjektInfo* arrangement, int32_t viewA, int32_t viewB, POINT point);
// View A shows the rectangle dragged in view B: the positions under its left and right edge, the
// tracks under its top and bottom edge. False when no track lies under the top edge.
bool ZoomArrangerToRect(ProjektInfo* arrangement, int32_t viewA, int32_t viewB, RECT rect);

} // namespace views
