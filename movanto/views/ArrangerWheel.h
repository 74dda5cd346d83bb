// The mouse wheel over an arrangement: Ctrl zooms in or out around the play cursor and the end
// marker, a plain wheel scrolls the current view by half its span.
#pragma once

#include "model/Forward.h"

#include <cstdint>

namespace views {

#define IDS_ZOOM_LIMIT 381

// The wheel's delta and key flags on the arrangement; true when its view changed.
bool ApplyArrangerWheel(ProjektInfo* arrangement, int32_t delta, uint32_t keyFlags);

} // namespace views
