// The geometry of one placement rule: where a window rectangle goes relative to a reference
// rectangle, by edge codes (WOXGUI_LEFT, _RIGHT, _TOP, _BOTTOM, _PERCENT_WIDTH, _PERCENT_HEIGHT),
// rule flags (WOXGUI_SIZEX, _SIZEY, _CENTERX, _CENTERY) and four edge values.
#pragma once

#include <windows.h>

#include "WOXGuiConstants.h"

// A horizontal code (the left and right edge) may not hold WOXGUI_TOP or WOXGUI_BOTTOM, a
// vertical one (top and bottom) not WOXGUI_LEFT or WOXGUI_RIGHT. The percentage codes pass.
inline bool IsValidHorizontalEdgeCode(UINT code) {
    return (code & (WOXGUI_TOP | WOXGUI_BOTTOM)) == 0;
}
inline bool IsValidVerticalEdgeCode(UINT code) {
    return (code & (WOXGUI_LEFT | WOXGUI_RIGHT)) == 0;
}

// Places rcWindow by one rule against rcReference (both in the same coordinates):
// - an edge bound to WOXGUI_LEFT/RIGHT/TOP/BOTTOM becomes that edge of the reference minus the
//   edge's value;
// - an edge bound to WOXGUI_PERCENT_WIDTH (or _HEIGHT) lies at value x 0.01 of the reference's
//   width (or height), counted from the reference's left edge for the left and right edges and
//   from its top edge for the top and bottom edges (rounded to the nearest pixel);
// - when only one edge of an axis is bound, the opposite edge moves by the same amount (the size
//   is kept) unless WOXGUI_SIZEX (horizontal) or WOXGUI_SIZEY (vertical) is in dwRuleFlags;
// - WOXGUI_CENTERX / WOXGUI_CENTERY finally centre the rectangle on the reference, keeping its size;
// - the result is then moved by ptOffset (from the reference's coordinates into the ones the
//   caller moves the window in).
// Codes of the wrong axis are ignored here (the layout manager refuses such rules).
void ApplyPlacementRule(RECT& rcWindow, const RECT& rcReference, UINT nLeftEdge, UINT nTopEdge,
                        UINT nRightEdge, UINT nBottomEdge, DWORD dwRuleFlags, int nLeftValue, int nTopValue,
                        int nRightValue, int nBottomValue, POINT ptOffset);
