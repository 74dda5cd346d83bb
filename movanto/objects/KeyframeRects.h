// The picture rectangle of an object between the keyframes of its size and position curves:
// sizes change geometrically, positions follow the size so that a zooming picture does not drift,
// and smooth size curves make the whole path follow natural cubic splines through every keyframe.
// The rectangle at a keyframe is the video engine's in the compatibility geometry.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// Timeline positions of keyframes around a position; without one the object's start (end) when it
// is not after (before) the position, else -1.
int32_t KeyframePosBefore(PlayListEntry* object, ProjektInfo* arrangement, int32_t position);
int32_t KeyframePosAfter(PlayListEntry* object, ProjektInfo* arrangement, int32_t position);

// Sizes s0 at p0 and s1 at p1: geometric in between; sizes below 1/16 count as 1/16 unless both
// are (then linear).
double InterpolateScale(double p, double p0, double s0, double p1, double s1);
// The edge at size s: linear in time when the sizes at both ends are equal, else on the line
// through (s0, x0) and (s1, x1).
double InterpolatePosition(double p, double s, double p0, double s0, double x0, double p1, double s1,
                           double x1);

// The rectangle (left, top, width, height) between the nearest keyframes; outside every keyframe
// and the object a zero rectangle (traced).
void InterpolateDblDestRect(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                            double frameAspect, double* left, double* top, double* width, double* height,
                            uint32_t flags = 0, uint32_t bypass = 0);
// The spline path when a size curve is smooth, the rectangle above otherwise.
void GetDestRectBetweenKeyframes(PlayListEntry* object, ProjektInfo* arrangement, int32_t position,
                                 SIZE frame, double frameAspect, double* left, double* top, double* width,
                                 double* height, uint32_t flags = 0, uint32_t bypass = 0);
