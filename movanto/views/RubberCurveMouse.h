// The curve gesture of the arranger windows: a press that the curve mouse handler takes (a point
// of an object's edited curve, or its line) keeps the handler until the button goes up, and the
// moves and the release go to it alone. In the curve mouse mode a press on a sound object makes
// its volume curve the curve edited first. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

namespace views {

// True when the curve handler took the press (key flags: the MK_ word of the message).
bool RubberMouseDown(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys);
// True while the handler holds the gesture (the move or release was its own).
bool RubberMouseMove(ProjektInfo* arrangement, int32_t x, int32_t y, uint32_t keys);
bool RubberMouseUp(ProjektInfo* arrangement, uint32_t keys);
// Capture lost or the window gone: the edit made so far stays, with its undo step; a gesture of
// an arrangement no longer open is dropped without touching it.
void CancelRubberMouse();
bool RubberMouseActive();

// A click without a drag: a point under the mouse goes to the mouse's time and value, else on
// the curve's line a point is added; redrawn, one undo step. False when neither applies.
bool ClickRubberCurve(ProjektInfo* arrangement, TrackViewState* view, SampleInfo* track,
                      PlayListEntry* object, int32_t x, int32_t y);

} // namespace views
