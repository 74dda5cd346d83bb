// One placement rule's geometry: edges bound to the reference's edges minus their values, the
// opposite edge following unless sized, percentages of the reference, centring, the offset.
#include "WOXPlacementRule.h"
#include "test_LayoutManagerRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct PlacementCase {
    const char* what;
    UINT left, top, right, bottom;
    DWORD flags;
    int vl, vt, vr, vb;
    RECT expected;
};

TEST(LayoutManagerPlacement, EdgesPercentagesAndCentring) {
    const RECT reference{100, 50, 300, 250}; // 200 x 200
    const RECT window{10, 20, 60, 40};       // 50 x 20
    const PlacementCase cases[] = {
        {"left to left, size kept", WOXGUI_LEFT, 0, 0, 0, 0, -5, 0, 0, 0, {105, 20, 155, 40}},
        {"left to right", WOXGUI_RIGHT, 0, 0, 0, 0, 10, 0, 0, 0, {290, 20, 340, 40}},
        {"right to right, size kept", 0, 0, WOXGUI_RIGHT, 0, 0, 0, 0, 10, 0, {240, 20, 290, 40}},
        {"right to right, sized", 0, 0, WOXGUI_RIGHT, 0, WOXGUI_SIZEX, 0, 0, 10, 0, {10, 20, 290, 40}},
        {"both horizontal edges", WOXGUI_LEFT, 0, WOXGUI_RIGHT, 0, 0, -10, 0, 10, 0, {110, 20, 290, 40}},
        {"below the reference", 0, WOXGUI_BOTTOM, 0, 0, 0, 0, -5, 0, 0, {10, 255, 60, 275}},
        {"bottom to bottom, sized", 0, 0, 0, WOXGUI_BOTTOM, WOXGUI_SIZEY, 0, 0, 0, 0, {10, 20, 60, 250}},
        {"sizing flag of the other axis moves",
         0,
         0,
         0,
         WOXGUI_BOTTOM,
         WOXGUI_SIZEX,
         0,
         0,
         0,
         0,
         {10, 230, 60, 250}},
        {"left at 50% of the width", WOXGUI_PERCENT_WIDTH, 0, 0, 0, 0, 50, 0, 0, 0, {200, 20, 250, 40}},
        {"top at 25% of the height", 0, WOXGUI_PERCENT_HEIGHT, 0, 0, 0, 0, 25, 0, 0, {10, 100, 60, 120}},
        {"from 25% to 75%",
         WOXGUI_PERCENT_WIDTH,
         0,
         WOXGUI_PERCENT_WIDTH,
         0,
         WOXGUI_SIZEX,
         25,
         0,
         75,
         0,
         {150, 20, 250, 40}},
        {"centred horizontally", 0, 0, 0, 0, WOXGUI_CENTERX, 0, 0, 0, 0, {175, 20, 225, 40}},
        {"centred both ways", 0, 0, 0, 0, WOXGUI_CENTER, 0, 0, 0, 0, {175, 140, 225, 160}},
        {"edge then centring", 0, WOXGUI_TOP, 0, 0, WOXGUI_CENTERX, 0, 0, 0, 0, {175, 50, 225, 70}},
        {"codes of the wrong axis bind nothing", WOXGUI_TOP, WOXGUI_LEFT, WOXGUI_BOTTOM, WOXGUI_RIGHT, 0, 5,
         5, 5, 5, window},
        {"no codes", 0, 0, 0, 0, 0, 7, 7, 7, 7, window},
    };
    for (const PlacementCase& c : cases) {
        RECT rc = window;
        ApplyPlacementRule(rc, reference, c.left, c.top, c.right, c.bottom, c.flags, c.vl, c.vt, c.vr, c.vb,
                           POINT{0, 0});
        EXPECT_EQ(RectText(rc), RectText(c.expected)) << c.what;
    }
}

TEST(LayoutManagerPlacement, OffsetRoundingAndExtremeValues) {
    // The offset moves the result into the caller's coordinates.
    RECT rc{10, 20, 60, 40};
    ApplyPlacementRule(rc, RECT{100, 50, 300, 250}, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, 0, 0, 0, 0,
                       POINT{-100, -50});
    EXPECT_EQ(RectText(rc), RectText(RECT{0, 0, 50, 20}));

    // Percentages round to the nearest pixel, halves away from zero.
    rc = RECT{0, 0, 2, 2};
    ApplyPlacementRule(rc, RECT{0, 0, 3, 3}, WOXGUI_PERCENT_WIDTH, 0, 0, 0, 0, 50, 0, 0, 0, POINT{0, 0});
    EXPECT_EQ(RectText(rc), RectText(RECT{2, 0, 4, 2}));

    // Centring an odd size on an odd reference with negative coordinates stays inside it.
    rc = RECT{0, 0, 3, 3};
    ApplyPlacementRule(rc, RECT{-10, -10, -4, -4}, 0, 0, 0, 0, WOXGUI_CENTER, 0, 0, 0, 0, POINT{0, 0});
    EXPECT_EQ(RectText(rc), RectText(RECT{-9, -9, -6, -6}));

    // Values at the ends of the range are clamped, never wrapped.
    const LONG maxCoord = std::numeric_limits<LONG>::max();
    const LONG minCoord = std::numeric_limits<LONG>::min();
    rc = RECT{0, 0, 10, 10};
    ApplyPlacementRule(rc, RECT{100, 100, 200, 200}, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0, minCoord, maxCoord,
                       0, 0, POINT{0, 0});
    EXPECT_EQ(rc.left, maxCoord);
    EXPECT_EQ(rc.right, maxCoord);
    EXPECT_EQ(rc.top, 200 - static_cast<int64_t>(maxCoord));
    rc = RECT{0, 0, 10, 10};
    ApplyPlacementRule(rc, RECT{0, 0, 100, 100}, WOXGUI_PERCENT_WIDTH, 0, 0, 0, 0, maxCoord, 0, 0, 0,
                       POINT{maxCoord, 0});
    EXPECT_EQ(rc.left, maxCoord);
}

} // namespace
