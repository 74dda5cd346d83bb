/*
 * Turns a point's clockwise angle from the top into a knob value, straight right giving 0.8 or, on
 * the full circle, 0.75.
 */
#include "SOLEN/KnobGeometry.h"

#include <cmath>

double SCtrlKnobValueFromPoint(double dx, double dy, bool fullCircle) {
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return 0.5;
    const double a = (dx == 0.0 && dy == 0.0) ? 0.0 : std::atan2(dx, -dy);
    if (fullCircle)
        return a / (2 * M_PI) + 0.5;
    return a * 3 / (5 * M_PI) + 0.5;
}
