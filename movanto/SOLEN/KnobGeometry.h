// Knob geometry shared by the mixer's knobs and the legacy rotary knob: the value of a point seen
// from the knob's centre.
#pragma once

// The knob value of the point (dx, dy) from the centre (y grows downwards): the angle clockwise from
// straight up, 0 when both are 0. On the 300-degree scale 0.5 is at the top and 0 and 1 lie 150
// degrees to either side (values beyond them belong to the gap at the bottom); on the full circle
// the value runs from 0 at the bottom through 0.5 at the top to 1.
double SCtrlKnobValueFromPoint(double dx, double dy, bool fullCircle);
