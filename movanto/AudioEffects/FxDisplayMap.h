// The linear mapping between an effect's display range (GetDisplayBounds) and one parameter's
// range, shared by the built-in effects whose two display values drive parameters.
#pragma once

#include "AudioEffects/AudioEffect.h"

#include <cmath>

// Sets parameter id from display value u (notify, no clamping); false when the display bounds or
// the parameter's range cannot be had.
inline bool SetParameterFromDisplay(CAudioEffect* e, int32_t index, int32_t id, float u) {
    float dmin = 0, dmax = 0, lo = 0, hi = 0, def = 0;
    if (!e->GetDisplayBounds(index, &dmin, &dmax, nullptr) || !(dmax > dmin))
        return false;
    if (e->GetParameterRangeById(id, &lo, &hi, &def) <= 0)
        return false;
    e->SetParameterValueById(id, lo + (hi - lo) * (u - dmin) / (dmax - dmin), true, false);
    return true;
}

// The display value of parameter id; 0 when the bounds or the range cannot be had.
inline float DisplayFromParameter(CAudioEffect* e, int32_t index, int32_t id) {
    float dmin = 0, dmax = 0, lo = 0, hi = 0, def = 0;
    if (!e->GetDisplayBounds(index, &dmin, &dmax, nullptr))
        return 0.0f;
    if (e->GetParameterRangeById(id, &lo, &hi, &def) <= 0 || !(hi > lo))
        return 0.0f;
    return dmin + std::trunc((e->GetParameterValueById(id) - lo) * (dmax - dmin) / (hi - lo));
}
