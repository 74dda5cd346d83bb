// The keyframe timeline's arithmetic: the strip flags a control style gives, the layout variant,
// the rows' places, the zoom's visible range and the delay before a pressed marker follows the
// mouse.
#pragma once

#include "easyfx/TimeLineMarkerData.h"

#include <cstdint>

namespace easyfx {

// Strip flags.
enum : uint32_t {
    TLS_START_TEXT = 0x1,
    TLS_END_TEXT = 0x2,
    TLS_CURSOR_TEXT = 0x4,
    TLS_KEY_TIMES = 0x8,
    TLS_RANGE_LENGTH = 0x10,
    TLS_DOTTED_BORDERS = 0x20,
    TLS_RANGE_BAR = 0x40,
    TLS_POSITIONER = 0x80,
    TLS_ROWS = 0x100,
    TLS_RULER = 0x200,
    TLS_CURSOR_LINE = 0x400,
};

// The strip flags of a control style word.
uint32_t StripFlagsForStyle(uint32_t style);
// 2 (range backgrounds) for styles with 0x8, else 1.
int StripModeForStyle(uint32_t style);
// The layout variant for a style and a client width.
int TimeLineLayoutVariant(uint32_t style, int width);

// The place of row i of n in the client area: start y and height -1 for the equal share. The
// marker width's half (rounded up) is kept free at both ends; positioner is the positioner's
// height (0 when it is not shown).
TimeLineRowGeometry TimeLineRowPlace(const RECT& client, int i, int n, int32_t startY, int32_t height,
                                     int32_t markerWidth, int32_t positioner);

// The visible range of a source span at a zoom (visible share, 0..1) and offset (0..1).
void ZoomVisibleRange(int32_t sourceStart, int32_t sourceEnd, double zoom, double offset, int32_t* from,
                      int32_t* to);
// The visible share of the span; 1.0 for an empty span.
double VisibleShare(int32_t sourceStart, int32_t sourceEnd, int32_t from, int32_t to);

// A pressed marker follows the mouse only after this many milliseconds.
constexpr uint32_t kMarkerDragDelayMs = 100;
inline bool MarkerDragStarted(uint32_t pressedAt, uint32_t now) {
    return now - pressedAt > kMarkerDragDelayMs;
}

} // namespace easyfx
