// The keyframe timeline's arithmetic.
#include "easyfx/TimeLineLayout.h"

#include <cmath>

namespace easyfx {

// Turns a control's style bits and client size into drawing flags, a layout variant and row
// rectangles, and converts zoom and offset into a visible source range. The functions keep no
// state, so each result follows from the arguments alone.
uint32_t StripFlagsForStyle(uint32_t style) {
    const bool one = style & 0x1, two = style & 0x2, ranges = style & 0x20;
    uint32_t flags = 0;
    if (ranges && one && two)
        flags = 0x1d0;
    else if (ranges)
        flags = 0x150;
    else if (one && two)
        flags = 0x1af;
    else if (two)
        flags = 0x80;
    else if (one)
        flags = 0x12f;
    if (style & 0x80)
        flags |= TLS_RULER;
    if (style & 0x100)
        flags |= TLS_CURSOR_LINE;
    return flags;
}

int StripModeForStyle(uint32_t style) {
    return style & 0x8 ? 2 : 1;
}

int TimeLineLayoutVariant(uint32_t style, int width) {
    if (style & 0x4)
        return width < 450 ? 1 : 0;
    return style & 0x40 ? 3 : 2;
}

TimeLineRowGeometry TimeLineRowPlace(const RECT& client, int i, int n, int32_t startY, int32_t height,
                                     int32_t markerWidth, int32_t positioner) {
    TimeLineRowGeometry g;
    // Rounding up covers odd marker widths: a width of 7 keeps 4 pixels free at each end.
    const int32_t margin = (markerWidth + 1) / 2;
    g.left = client.left + margin;
    g.width = (client.right - client.left) - 2 * margin;
    const int32_t available = (client.bottom - client.top) - positioner;
    const int32_t share = n > 0 ? available / n : available;
    g.height = height > 0 ? height : share;
    g.top = (startY >= 0 ? startY : client.top + i * share) + positioner;
    return g;
}

void ZoomVisibleRange(int32_t sourceStart, int32_t sourceEnd, double zoom, double offset, int32_t* from,
                      int32_t* to) {
    // The hidden length, cut to an even number; offset then splits it between both ends. For a
    // span of 0 to 1000 at zoom 0.25 and offset 0.5, 750 is hidden and 375 to 625 stays visible.
    const double d = std::trunc((double(sourceEnd) - sourceStart) * (1.0 - zoom) * 0.5) * 2.0;
    *from = int32_t(sourceStart + d * offset);
    *to = int32_t(sourceEnd - d * (1.0 - offset));
}

double VisibleShare(int32_t sourceStart, int32_t sourceEnd, int32_t from, int32_t to) {
    if (sourceEnd == sourceStart)
        return 1.0;
    return (double(to) - from) / (double(sourceEnd) - sourceStart);
}

} // namespace easyfx
