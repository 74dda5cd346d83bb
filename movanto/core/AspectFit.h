// Fitting a rectangle to an aspect ratio: the sub- or super-rectangle of a width / height ratio,
// anchored on its sides or centred. Screen layout, thumbnails, the video engine and the trackers
// share it.
#pragma once

#include <windows.h>

#include <cstdint>

// Bits 0-1: the mode.
#define FIT_INSIDE 0x0u      // the largest rectangle of the aspect inside
#define FIT_COVER 0x1u       // the smallest one around
#define FIT_KEEP_WIDTH 0x2u  // the width stays
#define FIT_KEEP_HEIGHT 0x3u // the height stays
// Anchors; an axis without one is centred.
#define FIT_ALIGN_LEFT 0x10u
#define FIT_ALIGN_RIGHT 0x20u
#define FIT_ALIGN_TOP 0x40u
#define FIT_ALIGN_BOTTOM 0x80u
// Centring by half the difference truncated toward zero instead of rounded.
#define FIT_CENTRE_TRUNCATED 0x100u
// FIT_INSIDE keeps the width while the rounded height fits (rather than by comparing the aspects).
#define FIT_ROUNDED_CHOICE 0x200u
// The way screen layout and thumbnails fit: inside, centred by truncation, the rounded choice.
#define FIT_INSIDE_TRUNCATED (FIT_INSIDE | FIT_CENTRE_TRUNCATED | FIT_ROUNDED_CHOICE)

// The computed side is rounded half away from zero and at least 1; all zero for an aspect that
// is not positive (or not finite) or an empty rectangle.
void FitRectToAspect(RECT* out, const RECT& source, double aspect, uint32_t flags);
