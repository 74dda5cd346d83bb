/*
 * Computes a window rectangle from a reference rectangle, treating the horizontal and the vertical
 * axis alike through one shared routine. Each axis goes through the same path: an edge code is
 * turned into a target coordinate, the edge is put there, and the opposite edge follows or stays.
 * Centring then works on the size the edges left behind, and the offset comes last. Sums and
 * differences are taken in 64 bits and brought back to LONG when stored.
 */
#include "WOXPlacementRule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Coordinates are kept in range whatever values a description gives.
LONG Clamp(int64_t v) {
    return static_cast<LONG>(
        std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

// value x 0.01 of extent, to the nearest pixel (halves away from zero).
int64_t PercentOf(int64_t extent, int value) {
    // An extent of 640 and a value of 25 give 160. The value is not limited to 0..100, so 150
    // gives 960 and a negative value a negative distance.
    return std::llround(static_cast<double>(extent) * value * 0.01);
}

// Where an edge bound by code goes; false when the code binds nothing on this axis.
bool EdgeTarget(UINT code, bool horizontal, const RECT& ref, int value, int64_t& target) {
    // Widened before subtracting, because right - left of two extreme LONG values does not fit
    // into a LONG.
    const int64_t width = static_cast<int64_t>(ref.right) - ref.left;
    const int64_t height = static_cast<int64_t>(ref.bottom) - ref.top;
    const int64_t origin = horizontal ? ref.left : ref.top;
    if (horizontal) {
        // The order of the tests decides when a code has several bits: a side wins over a
        // percentage. The value is subtracted, so a right side at 300 with value 10 gives 290, and
        // with -10 gives 310.
        if (code & WOXGUI_LEFT) {
            target = static_cast<int64_t>(ref.left) - value;
            return true;
        }
        if (code & WOXGUI_RIGHT) {
            target = static_cast<int64_t>(ref.right) - value;
            return true;
        }
    } else {
        if (code & WOXGUI_TOP) {
            target = static_cast<int64_t>(ref.top) - value;
            return true;
        }
        if (code & WOXGUI_BOTTOM) {
            target = static_cast<int64_t>(ref.bottom) - value;
            return true;
        }
    }
    // Both axes reach these tests, so a top edge may be measured in percent of the width. Only the
    // origin depends on the axis.
    if (code & WOXGUI_PERCENT_WIDTH) {
        target = origin + PercentOf(width, value);
        return true;
    }
    if (code & WOXGUI_PERCENT_HEIGHT) {
        target = origin + PercentOf(height, value);
        return true;
    }
    return false;
}

// One axis: low/high are the window's left/right (or top/bottom).
void PlaceAxis(LONG& low, LONG& high, bool horizontal, const RECT& ref, UINT lowCode, UINT highCode,
               int lowValue, int highValue, bool sizing) {
    int64_t target = 0;
    const bool lowBound = EdgeTarget(lowCode, horizontal, ref, lowValue, target);
    if (lowBound) {
        // The distance is taken before low is overwritten. With low 10, high 110 and target 50 it
        // is 40, and high follows to 150.
        const int64_t delta = target - low;
        low = Clamp(target);
        if (!sizing)
            high = Clamp(high + delta);
    }
    if (EdgeTarget(highCode, horizontal, ref, highValue, target)) {
        const int64_t delta = target - high;
        high = Clamp(target);
        // When low was bound too, it must keep its own target, so only high is set and the size
        // results from the two edges.
        if (!sizing && !lowBound)
            low = Clamp(low + delta);
    }
}

void CentreAxis(LONG& low, LONG& high, LONG refLow, LONG refHigh) {
    const int64_t size = static_cast<int64_t>(high) - low;
    const int64_t centreTwice = static_cast<int64_t>(refLow) + refHigh;
    // floor((2c - size) / 2) keeps odd sizes stable for negative coordinates too
    const int64_t twiceLow = centreTwice - size;
    // Integer division truncates towards zero, hence the separate negative branch. Reference
    // 0..100 and size 31 give 69 / 2 = 34; reference -100..0 gives -131, which becomes -66 and not
    // -65.
    const int64_t newLow = twiceLow >= 0 ? twiceLow / 2 : -((-twiceLow + 1) / 2);
    low = Clamp(newLow);
    high = Clamp(newLow + size);
}

} // namespace

void ApplyPlacementRule(RECT& rcWindow, const RECT& rcReference, UINT nLeftEdge, UINT nTopEdge,
                        UINT nRightEdge, UINT nBottomEdge, DWORD dwRuleFlags, int nLeftValue, int nTopValue,
                        int nRightValue, int nBottomValue, POINT ptOffset) {
    const UINT horizontalMask = ~static_cast<UINT>(WOXGUI_TOP | WOXGUI_BOTTOM);
    const UINT verticalMask = ~static_cast<UINT>(WOXGUI_LEFT | WOXGUI_RIGHT);
    PlaceAxis(rcWindow.left, rcWindow.right, true, rcReference, nLeftEdge & horizontalMask,
              nRightEdge & horizontalMask, nLeftValue, nRightValue, (dwRuleFlags & WOXGUI_SIZEX) != 0);
    PlaceAxis(rcWindow.top, rcWindow.bottom, false, rcReference, nTopEdge & verticalMask,
              nBottomEdge & verticalMask, nTopValue, nBottomValue, (dwRuleFlags & WOXGUI_SIZEY) != 0);
    // Runs after the edges, so it keeps the size they produced but replaces their position.
    if (dwRuleFlags & WOXGUI_CENTERX)
        CentreAxis(rcWindow.left, rcWindow.right, rcReference.left, rcReference.right);
    if (dwRuleFlags & WOXGUI_CENTERY)
        CentreAxis(rcWindow.top, rcWindow.bottom, rcReference.top, rcReference.bottom);
    // Added last, since the edges and the centring work in the reference's coordinates. Each side
    // is clamped by itself, so the size can shrink at the limits of LONG.
    rcWindow.left = Clamp(static_cast<int64_t>(rcWindow.left) + ptOffset.x);
    rcWindow.right = Clamp(static_cast<int64_t>(rcWindow.right) + ptOffset.x);
    rcWindow.top = Clamp(static_cast<int64_t>(rcWindow.top) + ptOffset.y);
    rcWindow.bottom = Clamp(static_cast<int64_t>(rcWindow.bottom) + ptOffset.y);
}
