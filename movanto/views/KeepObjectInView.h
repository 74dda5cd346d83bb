// After a draw-mode switch the object the user was working on stays in view: the first selected
// object of the range the current view showed, else the one at its start, scrolls into the first
// track's view when it lies outside it; a storyboard with room for all its clips shows them all.
#pragma once

#include "model/Forward.h"

#include <cstdint>

namespace views {

enum class KeepScroll { None, EndAtRight, StartAtLeft };
// How the view [viewStart, viewEnd) scrolls for the object [start, end): an object after the view
// comes in with its end at the right edge, one before it with its start at the left edge, one
// overlapping it leaves the view alone.
KeepScroll KeepInViewScroll(int64_t start, int64_t end, int64_t viewStart, int64_t viewEnd);

// Storyboard clips that fit the first track's view: its width over the slot width (6 slots when
// no slot width is known).
int32_t StoryboardSlotCount(int32_t viewWidth, int32_t slotWidth);

void KeepCurrentObjectInView(ProjektInfo* arrangement, int32_t previousDrawMode);

} // namespace views
