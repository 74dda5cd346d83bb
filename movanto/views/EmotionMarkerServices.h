// How the arranger's marker drawing shows the soundtrack composer's emotion markers (type 20):
// their colour and caption, and whether a position lies inside the emotions (where chapter
// markers are not drawn while the composer is open). Empty entries: the plain marker flag.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

namespace views {

struct EmotionMarkerServices {
    bool (*colour)(const MarkerListEntry* marker, ProjektInfo* arrangement, COLORREF* colour);
    bool (*caption)(const char* name, int nameLimit, char* buffer, int size);
    bool (*inRange)(ProjektInfo* arrangement, int32_t position);
};
void SetEmotionMarkerServices(const EmotionMarkerServices* services);

} // namespace views
