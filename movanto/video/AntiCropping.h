// The arrangement's anti-cropping margins: objects with RFX_ANTI_CROPPING are placed inside the
// part of the frame that television sets do not crop.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

void ApplyAntiCropping(RECT* out, PlayListEntry* object, const ProjektInfo* arrangement, const RECT& rect,
                       uint32_t effectMode);
void ApplyAntiCroppingMargins(RECT* out, const ProjektInfo* arrangement, const RECT& rect);
double GetAntiCroppingPosFactor(int32_t effectId, const ProjektInfo* arrangement);
double GetAntiCroppingSizeFactor(int32_t effectId, const ProjektInfo* arrangement);
