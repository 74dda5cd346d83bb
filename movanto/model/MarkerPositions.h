// The position forms of the marker search beside the marker form of Markers.h: the next or
// previous marker of a type as seen from a position.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Direction >= 0: the first marker of the type (or the second type, -1 none) strictly after the
// position; direction < 0: the last one strictly before it; null when there is none.
MarkerListEntry* FindNextMarkerOfType(ProjektInfo* project, int32_t position, int32_t direction, int32_t type,
                                      int32_t secondType);
// That marker's position, or -1.
int32_t FindNextMarkerPosOfType(ProjektInfo* project, int32_t position, int32_t direction, int32_t type,
                                int32_t secondType);
