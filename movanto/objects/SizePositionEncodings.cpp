/*
 * Turns stored 32-bit values into position fractions and scale factors and back, with a pair of
 * functions for each encoding; the only shared state is the divisor of the static scale.
 */
#include "objects/SizePositionEncodings.h"

#include <algorithm>
#include <cmath>

int32_t RoundToInt(double value) {
    return static_cast<int32_t>(std::lround(value));
}

int32_t GetScaleDivisor() {
    // Rounding half away from zero makes -26214.5 into -26215 and the divisor 6553; truncation
    // would give 6554.
    static const int32_t divisor = RoundToInt(-26214.5) + 32768;
    return divisor;
}

double PositionFractionOfValue(int32_t value) {
    return std::clamp(value / 65534.0 + 0.5, 0.0, 1.0);
}

int32_t PositionValueOfFraction(double fraction) {
    return RoundToInt((std::clamp(fraction, 0.0, 1.0) - 0.5) * 65534.0);
}

double StaticScaleOfValue(int32_t value) {
    return (static_cast<double>(value) + 32768.0) / GetScaleDivisor();
}

int32_t StaticValueOfScale(double scale) {
    return RoundToInt(GetScaleDivisor() * scale) - 32768;
}

double CurveScaleOfValue(int32_t value) {
    const double t = value / 32768.0;
    return t > 0 ? 1.0 + t + 8.0 * t * t : 1.0 + t;
}

int32_t CurveValueOfScale(double scale) {
    // The positive root of 8t^2 + t = s - 1: scale 10 gives (17 - 1) / 16 = 1, value 32768.
    const double t =
        scale > 1.0 ? std::max(0.0, (std::sqrt(1.0 + 32.0 * (scale - 1.0)) - 1.0) / 16.0) : scale - 1.0;
    return RoundToInt(32768.0 * t);
}

double OldStaticScaleOfValue(int32_t value) {
    return std::max(0.0, (static_cast<double>(value) + 32768.0) / 32768.0);
}

int32_t OldStaticValueOfScale(double scale) {
    return RoundToInt(32768.0 * scale) - 32768;
}
