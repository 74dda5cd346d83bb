// The storyboard's slides: every clip of the clip track (the first track of a movie shown as a
// storyboard; transitions take none) shows in a slot of its own, all slots equally wide, one
// behind the other from the clip that holds the row's visible start on. Within its slide a
// clip's time runs evenly; a slot's spacing and the room behind the last slide hold no clip. The
// row's pixel mapping (model/TrackViews.h) answers through these for storyboard rows, so drawing,
// hit tests, the cursor line and drops all find the same slides. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

namespace views {

// A slide is a 4:3 picture as high as the row; the spacing separates two slides.
#define STORYBOARD_SLOT_SPACING 8
int32_t StoryboardSlotWidth(const TrackViewState& row, bool withSpacing);

// The clip track whose row this is, in a movie shown as a storyboard; null for any other row.
SampleInfo* StoryboardTrackOfRow(const TrackViewState* row);

// The slide of a clip of that track, in pixels of the row: false for objects that take no slot.
bool StoryboardSlide(const TrackViewState& row, SampleInfo* track, const PlayListEntry* clip, int64_t* left,
                     int64_t* right);

// The row's pixel mapping for storyboard rows (false for others: the timeline's mapping).
bool StoryboardPositionToX(const TrackViewState* row, double position, int64_t* x);
bool StoryboardXToPosition(const TrackViewState* row, int32_t x, int64_t* position);

// The mapping given to the model's rows (on) or taken back (off).
void RegisterStoryboardSlots(bool on);

} // namespace views
