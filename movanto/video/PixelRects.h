// Rectangles of doubles in whole pixels and in bottom-up rows, and sizes in multiples; pure.
#pragma once

#include "video/GeometryTypes.h"

#include <windows.h>

// mode 1.0 encloses (left and top down, right and bottom up), 0.0 stays inside (left and top up,
// right and bottom down), any other mode rounds every edge to the nearest pixel.
void RoundRectToPixels(double x, double y, double width, double height, RECT* out, double mode);
// The rectangle in bottom-up coordinates of the height, with inclusive edges.
void ToBottomUpRect(DRECT* out, double width, double height, const DRECT& rect);
// Whether the size already was a multiple; with apply both dimensions are rounded down to it.
bool RoundSizeToMultiple(SIZE* size, bool apply, int multiple);
