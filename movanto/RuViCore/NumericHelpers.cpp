/*
 * Rounds, compares and interpolates doubles and scales rectangles, keeping no state between calls.
 * The double-to-32-bit roundings end in the inline RoundToInt, while the rectangle functions
 * narrow through SaturateToLong, so results beyond the range clamp instead of overflowing.
 * RoundToMultipleInt builds on RoundToMultiple, and RatioNearlyOne on DoublesNearlyEqual.
 */
#include "RuViCore/NumericHelpers.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A double to LONG without undefined behaviour: NaN and values outside the range saturate.
LONG SaturateToLong(double v) {
    // NaN compares false with everything, so without its own test it would reach the cast. It
    // lands on the minimum here, whereas RoundToInt gives the maximum.
    if (std::isnan(v) || v <= -2147483648.0)
        return std::numeric_limits<LONG>::min();
    if (v >= 2147483647.0)
        return std::numeric_limits<LONG>::max();
    return static_cast<LONG>(v);
}

} // namespace

int32_t RoundToIntForward(double value, double mode) {
    return RoundToInt(value, mode);
}

int64_t RoundToInt64(double value, double mode) {
    // The limit lies a little below 2^63, so the cast below cannot overflow even after the offset
    // is added.
    if (std::isnan(value) || value >= 9.223372e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.223372e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value + numerichelpers::RoundingOffset(value, mode));
}

double RoundToMultiple(double value, double step, double mode) {
    return static_cast<double>(RoundToInt(value / step, mode)) * step;
}

int32_t RoundToMultipleInt(double value, double step, double mode) {
    // With value 7, step 2.5 and mode 0.5, 2.8 rounds to 3, the multiple is 7.5 and the result is
    // 8.
    return RoundToInt(RoundToMultiple(value, step, mode), 1.0);
}

int32_t RoundUpToMultipleInt(int32_t value, int32_t step, int32_t up) {
    if (step == 0)
        return value;
    // 64-bit so that INT_MIN % -1 and value + step near the range ends stay defined.
    const int64_t v = value;
    const int64_t s = step;
    const int64_t rest = v % s;
    if (rest == 0)
        return value;
    // For 7 and step 5 the remainder is 2, giving 5, or 10 when up is 1.
    int64_t r = v - rest;
    if (up == 1)
        r += s;
    // A clamped result need not be a multiple of step: 2147483647 with step 10 rounds up to
    // 2147483650 and is cut back to 2147483647.
    if (r > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

bool DoublesNearlyEqual(double a, double b, double tolerance) {
    // The comparison is strict, so a tolerance of 0 rejects even equal values; NaN also gives
    // false.
    return std::fabs(a - b) < tolerance;
}

bool RatioNearlyOne(double a, double b, double tolerance) {
    // Tested first because 0 / 0 is NaN, which would count as unequal.
    if (DoublesNearlyEqual(a, 0.0, tolerance) && DoublesNearlyEqual(b, 0.0, tolerance))
        return true;
    return DoublesNearlyEqual(b / a, 1.0, tolerance);
}

bool IsFloatIndefinite(const float* value) {
    if (value == nullptr)
        return false;
    uint32_t bits;
    // Bits are compared because a NaN equals nothing, itself included; NaNs with other bit
    // patterns give false.
    std::memcpy(&bits, value, sizeof bits);
    return bits == 0xFFC00000u;
}

double LinearInterpolate(double x, double x0, double y0, double x1, double y1) {
    if (x1 == x0)
        return y0;
    // An x outside x0..x1 extrapolates along the same line.
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double ExponentialInterpolate(double x, double x0, double y0, double x1, double y1) {
    // Written as negations so that a NaN in y0 or y1 is rejected too.
    if (!(y0 > 0.0) || !(y1 > 0.0))
        return DBL_MAX;
    if (y1 == y0 || x1 == x0)
        return y0;
    // Halfway between 100 and 400 this gives 100 * 4^0.5 = 200, where the linear form gives 250.
    return y0 * std::pow(y1 / y0, (x - x0) / (x1 - x0));
}

bool IsValidBpm(double tempo) {
    return tempo >= 2.0 && tempo <= 480.0;
}

void ScaleRectByFactors(LONG left, LONG top, LONG right, LONG bottom, RECT* out, float horizontal,
                        float vertical) {
    if (out == nullptr)
        return;
    out->left = SaturateToLong(static_cast<double>(horizontal) * left + 0.5);
    out->top = SaturateToLong(static_cast<double>(vertical) * top + 0.5);
    out->right = SaturateToLong(static_cast<double>(horizontal) * right + 0.5);
    out->bottom = SaturateToLong(static_cast<double>(vertical) * bottom + 0.5);
}

void ScaleRectCentre(LONG left, LONG top, LONG right, LONG bottom, RECT* out, float horizontal,
                     float vertical) {
    if (out == nullptr)
        return;
    // Widened first, since the difference of two LONGs can need 33 bits.
    const int64_t width = static_cast<int64_t>(right) - left;
    const int64_t height = static_cast<int64_t>(bottom) - top;
    const int64_t w = width / 2;
    const int64_t h = height / 2;
    const LONG x = SaturateToLong(static_cast<double>(horizontal) * static_cast<double>(left + w) + 0.5);
    const LONG y = SaturateToLong(static_cast<double>(vertical) * static_cast<double>(top + h) + 0.5);
    out->left = SaturateToLong(static_cast<double>(x - w));
    out->top = SaturateToLong(static_cast<double>(y - h));
    // Adding the full width to the new left edge keeps odd sizes: edges 10 and 21 at factor 2 have
    // centre 15, which moves to 30, giving 25 and 36, still 11 wide.
    out->right = SaturateToLong(static_cast<double>(out->left + width));
    out->bottom = SaturateToLong(static_cast<double>(out->top + height));
}
