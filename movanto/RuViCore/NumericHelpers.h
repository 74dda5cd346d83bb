// Rounding with the program's three modes, tolerant comparisons, interpolation, the tempo range
// test and rectangle scaling. Stateless; safe from any thread.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstdint>

namespace numerichelpers {

// The amount added (for x >= 0) or subtracted (x < 0) before truncation.
inline double RoundingOffset(double x, double mode) {
    if (x >= 0.0)
        return mode == 0.0 ? 0.000001 : mode == 1.0 ? 0.999999 : 0.5;
    return mode == 0.0 ? -0.999999 : mode == 1.0 ? -0.000001 : -0.5;
}

} // namespace numerichelpers

// Rounding modes: 0.0 rounds down, 1.0 rounds up (each treating a value within 0.000001 of an
// integer as that integer), any other value rounds halves away from zero (callers pass 0.5).
// Values at or beyond the 32-bit range, and NaN, give 2147483647 / -2147483648.
inline int32_t RoundToInt(double value, double mode) {
    if (std::isnan(value) || value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return INT32_MIN;
    // Inside the range the offset (less than 1 either way) leaves a sum that truncates to a 32-bit
    // value: below 2147483647 plus 0.999999 stays under 2147483648, above -2147483648 minus
    // 0.999999 over -2147483649.
    return static_cast<int32_t>(value + numerichelpers::RoundingOffset(value, mode));
}
int32_t RoundToIntForward(double value, double mode);
// The same for 64 bits, saturating from +-9.223372e18 (NaN gives the largest value).
int64_t RoundToInt64(double value, double mode);
// RoundToInt(value / step, mode) * step.
double RoundToMultiple(double value, double step, double mode);
// RoundToMultiple rounded up to an integer.
int32_t RoundToMultipleInt(double value, double step, double mode);
// The value when it is a multiple of step; otherwise value - (value mod step), plus step when up
// is 1. A step of 0 gives the value itself.
int32_t RoundUpToMultipleInt(int32_t value, int32_t step, int32_t up);

bool DoublesNearlyEqual(double a, double b, double tolerance);
// True when both are nearly 0, otherwise when b / a is nearly 1.
bool RatioNearlyOne(double a, double b, double tolerance);
// The float's bits are the processor's indefinite value 0xFFC00000.
bool IsFloatIndefinite(const float* value);

double LinearInterpolate(double x, double x0, double y0, double x1, double y1);
// y0 * (y1 / y0) ^ ((x - x0) / (x1 - x0)); the largest double when y0 or y1 is not above 0.
double ExponentialInterpolate(double x, double x0, double y0, double x1, double y1);

// 2.0 <= tempo <= 480.0.
bool IsValidBpm(double tempo);

// Each edge scaled by its axis factor and rounded. Results beyond the 32-bit range saturate.
void ScaleRectByFactors(LONG left, LONG top, LONG right, LONG bottom, RECT* out, float horizontal,
                        float vertical);
// The centre scaled, the size kept.
void ScaleRectCentre(LONG left, LONG top, LONG right, LONG bottom, RECT* out, float horizontal,
                     float vertical);
