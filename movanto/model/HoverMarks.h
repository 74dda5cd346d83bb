// The hover marks: the storyboard object the mouse rests on and the track under it carry a mark
// of the views while the mouse stays there. They belong to the screen, not to the arrangement:
// setting or clearing them raises no change count and records no undo step, and neither copies
// nor project files keep them. The operations that act on the highlighted objects take the
// hovered one with the selection. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Selected, or the mouse rests on it (PLE_MARK_HOVER). False for null.
bool IsObjectHighlighted(const PlayListEntry* object);
bool IsTrackHovered(const SampleInfo* track);

// The object under the client point (the last one holding the point's position on the track
// under it; transitions are passed over) takes the object mark and its track the track mark;
// every other object and track of the arrangement loses its mark. True when any mark changed;
// the changed tracks are marked for redraw.
bool StoryboardHoverHighlight(ProjektInfo* arrangement, int32_t x, int32_t y);
// With set, the track takes the track mark; without, the track and its objects lose their
// marks. True when any mark changed; a changed track is marked for redraw.
bool ClearTrackHoverMark(ProjektInfo* arrangement, SampleInfo* track, bool set);
// Every track of the arrangement and every object on it loses its mark. True when any changed.
bool ClearTrackHoverMarks(ProjektInfo* arrangement);
