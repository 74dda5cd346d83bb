// Small pieces the built-in gain, dynamics and distortion effects share: a parameter read that
// stays inside the registered range, sample reads in 16-bit units that keep NaN and infinities out
// of the arithmetic, the rounding 16-bit write, and the two display knobs that drive parameters.
#pragma once

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/FxDisplayMap.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace fx {

// The value of a registered parameter, held to its range; NaN reads as the default. Values set
// without clamping past the ends (a preset, a profile, a caller) are taken at the ends.
inline float ParameterInRange(IAudioEffect* e, int32_t id) {
    float lo = 0, hi = 0, def = 0;
    const float v = e->GetParameterValueById(id);
    if (!e->GetParameterRangeById(id, &lo, &hi, &def))
        return std::isnan(v) ? 0.0f : v;
    if (std::isnan(v))
        return def;
    return v < lo ? lo : (v > hi ? hi : v);
}

// A float sample in 16-bit units (x 32768): NaN counts as silence and an infinity as full scale.
inline float FloatIn16BitUnits(float v) {
    if (!std::isfinite(v))
        return std::isnan(v) ? 0.0f : (v > 0 ? 32768.0f : -32768.0f);
    return v * 32768.0f;
}

// A 16-bit result, rounded to nearest and clipped; NaN gives 0.
inline int16_t RoundClip16(float v) {
    if (!(v > -32768.0f))
        return v != v ? 0 : -32768;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(std::lrint(v));
}

// Below this a running value is taken as zero, so that no decay ends in denormal arithmetic.
constexpr float kTiny = 1e-20f;

// The handle array of the two display knobs of the one-knob effect pages: knob i drives parameter
// knobIds[i] through the display mapping. The array has two entries, both -1 but the first, which
// names the driven parameter.
class DisplayKnobs {
public:
    ~DisplayKnobs() { delete[] m_handle; }
    int32_t* NewHandle(CAudioEffect* e, float* displayValues, const int32_t (&knobIds)[2], int32_t index,
                       float u) {
        auto* made = new (std::nothrow) int32_t[2];
        if (!made)
            return m_handle;
        made[0] = made[1] = -1;
        delete[] m_handle;
        m_handle = made;
        if (index < 0 || index > 1)
            return m_handle;
        m_handle[0] = knobIds[index];
        displayValues[index] = u;
        SetParameterFromDisplay(e, index, knobIds[index], u);
        return m_handle;
    }
    static float Value(CAudioEffect* e, const int32_t (&knobIds)[2], int32_t index) {
        return index < 0 || index > 1 ? 0.0f : DisplayFromParameter(e, index, knobIds[index]);
    }

private:
    int32_t* m_handle = nullptr;
};

} // namespace fx
