// The quarter turn an angle in degrees is shown with, for photo objects and the JPEG 2000 module
// alike: the sectors (45, 135], (135, 225] and (225, 315] give one, two and three turns
// clockwise, everything else none.
#pragma once

inline int AngleToQuarterTurns(double degrees) {
    if (degrees <= 45.0)
        return 0;
    if (degrees <= 135.0)
        return 1;
    if (degrees <= 225.0)
        return 2;
    if (degrees <= 315.0)
        return 3;
    return 0;
}
