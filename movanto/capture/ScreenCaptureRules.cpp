/*
 * Does the arithmetic of the capture panel without windows or stored state. The fitting functions
 * change a rectangle in place and are called in the order FitAspect, CheckHeight, CheckWitdh; the
 * others turn a selection into a recorded size, an export size or desktop coordinates.
 */
#include "capture/ScreenCaptureRules.h"

#include <cmath>
#include <cstdio>

std::string ScreenRectText(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", long(r.left), long(r.top), long(r.right),
                  long(r.bottom));
    return text;
}

void FitAspect(double aspect, RECT* r) {
    const LONG height = r->bottom - r->top;
    // Avoids dividing by zero below.
    if (height == 0)
        return;
    const double width = double(r->right - r->left);
    if (std::fabs(width / double(height) - aspect) <= 0.001)
        return;
    // The width is rebuilt from the height as a right edge counted from 0, then both sides drop to
    // multiples of 4. From (0,0)-(800,450) with aspect 1.5 comes 675 by 450, then 672 by 448.
    r->right = LONG(double(height) * aspect);
    while ((r->right - r->left) % 4 != 0 && r->right > r->left)
        --r->right;
    while ((r->bottom - r->top) % 4 != 0 && r->bottom > r->top)
        --r->bottom;
}

void CheckHeight(double aspect, const RECT& area, RECT* r) {
    const LONG areaHeight = area.bottom - area.top;
    if (areaHeight < r->bottom - r->top) {
        r->top = 1;
        r->bottom = areaHeight - 2;
        r->right = LONG(double(areaHeight - 3) * aspect);
    } else {
        // Centres a rectangle whose top is 0: in an area from 0 to 1080, a height of 480 gives a
        // shift of 300 and edges 300 and 780.
        const LONG shift = (area.bottom - r->bottom) / 2;
        r->top = shift;
        r->bottom += shift;
    }
}

void CheckWitdh(double aspect, const RECT& area, RECT* r) {
    const LONG areaWidth = area.right - area.left;
    if (areaWidth < r->right - r->left) {
        r->left = 1;
        r->right = areaWidth - 2;
        // An aspect of 0 cannot be divided by, so the bottom edge serves as the height.
        const LONG e = aspect != 0 ? LONG(double(areaWidth - 3) / aspect) : r->bottom;
        r->top = (area.bottom - e) / 2;
        r->bottom = r->top + e;
    } else {
        const LONG shift = (area.right - r->right) / 2;
        r->left = shift;
        r->right += shift;
    }
}

// Shrinks from the right and bottom, so the top left corner stays: 641 by 479 becomes 640 by 476.
RECT LowerToMultiplesOf4(const RECT& r) {
    RECT out = r;
    while ((out.right - out.left) % 4 != 0 && out.right > out.left)
        --out.right;
    while ((out.bottom - out.top) % 4 != 0 && out.bottom > out.top)
        --out.bottom;
    return out;
}

ScreenDestination ScreenDestinationFor(int adjustMode, double ratio, bool mpeg2Target, RECT* selection,
                                       const ScreenDestination& current) {
    // Mode 2 changes nothing and returns the current destination.
    ScreenDestination d = current;
    if (adjustMode == 0) {
        d.height = selection->bottom - selection->top;
        d.width = int32_t(std::lround(double(d.height) * (ratio > 0 ? ratio : 4.0 / 3.0)));
        // For MPEG-2 the width comes from the line count alone: 480 lines give 352, 576 give 720.
        if (mpeg2Target)
            d.width = d.height < 576 ? 352 : 720;
    } else if (adjustMode == 1) {
        *selection = LowerToMultiplesOf4(*selection);
        d.width = selection->right - selection->left;
        d.height = selection->bottom - selection->top;
    }
    return d;
}

ScreenTakeExportSize ScreenTakeExportSizeFor(int adjustMode, bool keepAspect, const ScreenDestination& d) {
    if (adjustMode != 0 && adjustMode != 1)
        return {false, 0.0};
    // An aspect of 0.0 in the result means that none is imposed by the selection; 640 by 480 in
    // mode 1 without keepAspect gives 1.333.
    const bool ownAspect = !keepAspect && adjustMode == 1 && d.height != 0;
    return {true, ownAspect ? double(d.width) / double(d.height) : 0.0};
}

namespace {

// One axis of the clamp: low and high edges against [origin-independent 0, size].
void ClampAxis(LONG* low, LONG* high, int origin, int size) {
    if (*low < 0) {
        const LONG out = -*low;
        // An overshoot of up to 9 pixels moves the whole span, a larger one cuts it: -5 to 395
        // becomes 0 to 400, but -50 to 350 becomes 0 to 350.
        const bool near = *low >= -9;
        *low = 0;
        if (near)
            *high += out;
    }
    if (*high > size) {
        const LONG out = *high - size;
        *high = size;
        if (out < 10)
            *low -= out;
        if (*high - *low > size - origin)
            *low = origin;
    }
}

} // namespace

RECT ClampSelectionToVirtualScreen(RECT s, int x0, int y0, int cx, int cy) {
    ClampAxis(&s.top, &s.bottom, y0, cy);
    ClampAxis(&s.left, &s.right, x0, cx);
    // Clamping worked from 0, so a negative origin is added back: with x0 = -1280, left 100
    // becomes -1180.
    if (x0 < 0) {
        s.left += x0;
        s.right += x0;
    }
    if (y0 < 0) {
        s.top += y0;
        s.bottom += y0;
    }
    return s;
}
