// Rectangles of doubles in whole pixels and in bottom-up rows, and sizes in multiples; pure.
#pragma once

#include "video/GeometryTypes.h"

#include <windows.h>

#include <cmath>
#include <cstdint>

// mode 1.0 encloses (left and top down, right and bottom up), 0.0 stays inside (left and top up,
// right and bottom down), any other mode rounds every edge to the nearest pixel.
void RoundRectToPixels(double x, double y, double width, double height, RECT* out, double mode);
// The rectangle in bottom-up coordinates of the height, with inclusive edges (top is then the
// higher row number). Without a positive size the height is taken from the rectangle's top.
void ToBottomUpRect(DRECT* out, double width, double height, const DRECT& rect);

using DoubleRect = DRECT;
// Copies the four values: 0 when either pointer is null, else 1.
int CopyDoubleRect(DoubleRect* dst, const DoubleRect* src);
// 1 for a null pointer or a rectangle that is not both wider and higher than nothing, else 0.
int IsDoubleRectEmpty(const DoubleRect* rect);
// Moves the rectangle: 0 for a null pointer, else 1.
int OffsetDoubleRect(DoubleRect* rect, double dx, double dy);
// Moves each edge outward by its own amount (nothing for a null pointer).
void InflateDoubleRect(DoubleRect* rect, double dLeft, double dTop, double dRight, double dBottom);
// Top-down with exclusive right and bottom into bottom-up with inclusive edges; returns out.
DoubleRect* FlipDoubleRect(DoubleRect* out, int width, int height, const DoubleRect* in);
// Whether the size already was a multiple; with apply both dimensions are rounded down to it.
bool RoundSizeToMultiple(SIZE* size, bool apply, int multiple);

// RoundToInt(value, 0.5) and RoundToInt64(value, 0.5) inline, for the geometry's inner loops: half
// away from zero after adding the half, NaN and values past the top to the largest value, values
// at or past the bottom to the smallest.
// Without branches: NaN and the values past the ends are first held at the ends, which round to
// themselves; the half carries the value's sign (-0.0 takes -0.5 and still gives 0).
inline int32_t RoundHalfToInt(double value) {
    double v = value < 2147483647.0 ? value : 2147483647.0;
    v = v > -2147483648.0 ? v : -2147483648.0;
    return int32_t(int64_t(v + std::copysign(0.5, v)));
}
inline int64_t RoundHalfToInt64(double value) {
    if (!(value < 9.223372e18))
        return INT64_MAX;
    if (value <= -9.223372e18)
        return INT64_MIN;
    return int64_t(value >= 0.0 ? value + 0.5 : value - 0.5);
}
