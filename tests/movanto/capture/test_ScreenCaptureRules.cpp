// The screen recording panel's arithmetic: aspect fitting, fitting into an area, the recorded
// size by adjust mode, and the selection brought onto the virtual screen.
#include "capture/ScreenCaptureRules.h"

#include <gtest/gtest.h>

namespace {

// Checks the panel's arithmetic against tables of hand-worked cases, without creating a window.
// The rectangle tests hand over a copy or take back a returned rectangle, then compare all four
// edges through the helper here, so a shift counts as a failure just as a wrong size does. The
// checks inside the loops are EXPECT ones: a bad row prints its rectangles or mode and the
// remaining rows still run. The rows share no state, so they can be added or reordered freely.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The height decides the width: 450 rows at 16:9 give 800 columns, and then 450 itself drops to
// 448. At 4:3, 301 rows give 401.3, lowered to 400, with 301 lowered to 300. The 641 x 481 row has
// a ratio of 1.33264, which is 0.0007 from 4/3 and so inside the tolerance. A zero height must
// return early, because the ratio would divide by it.
TEST(ScreenCaptureRules, FitAspectSetsTheWidthAndLowersBothSidesToMultiplesOfFour) {
    const struct {
        double aspect;
        RECT in, out;
    } cases[] = {
        {4.0 / 3.0, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {4.0 / 3.0, {0, 0, 641, 481}, {0, 0, 641, 481}}, // within 0.001: untouched, odd as it is
        {16.0 / 9.0, {0, 0, 1000, 450}, {0, 0, 800, 448}},
        {4.0 / 3.0, {0, 0, 100, 301}, {0, 0, 400, 300}},
        {4.0 / 3.0, {0, 5, 100, 5}, {0, 5, 100, 5}}, // no height
    };
    for (const auto& c : cases) {
        RECT r = c.in;
        FitAspect(c.aspect, &r);
        EXPECT_TRUE(Same(c.out, r)) << ScreenRectText(c.in) << " gave " << ScreenRectText(r);
    }
}

// A side that does not fit shrinks to just inside the area and the other side follows the ratio:
// 768 rows become 597, and 597 * 4/3 gives 796 columns. By width, 1000 becomes 797, and 797 * 3/4
// = 597.75 is cut to 597. A side that fits keeps its size and is centred, as in (600 - 300) / 2 =
// 150.
TEST(ScreenCaptureRules, CheckHeightAndWidthShrinkOrCentreInTheArea) {
    const RECT area{0, 0, 800, 600};
    const struct {
        bool height;
        double aspect;
        RECT in, out;
    } cases[] = {
        {true, 4.0 / 3.0, {0, 0, 1024, 768}, {0, 1, 796, 598}},
        {true, 4.0 / 3.0, {0, 0, 400, 300}, {0, 150, 400, 450}},
        {false, 4.0 / 3.0, {0, 0, 1000, 300}, {1, 1, 798, 598}},
        {false, 4.0 / 3.0, {0, 0, 400, 300}, {200, 0, 600, 300}},
        {false, 0.0, {0, 0, 1000, 300}, {1, 150, 798, 450}}, // no ratio: the height it had
    };
    for (const auto& c : cases) {
        RECT r = c.in;
        if (c.height)
            CheckHeight(c.aspect, area, &r);
        else
            CheckWitdh(c.aspect, area, &r);
        EXPECT_TRUE(Same(c.out, r)) << c.height << " " << ScreenRectText(c.in) << " gave "
                                    << ScreenRectText(r);
    }
}

// Mode 0 keeps the selection's height and derives the width, 400 * 4/3 = 533; for MPEG-2 that
// width is replaced, 533 by 352 and 800 by 720. Mode 1 trims the selection itself, 641 x 473 to
// 640 x 472, moving only the right and bottom edges. Mode 2 returns the current size.
TEST(ScreenCaptureRules, TheRecordedSizeFollowsTheAdjustMode) {
    const ScreenDestination current{3, 4, 111, 222};
    const struct {
        int mode;
        double ratio;
        bool mpeg2;
        RECT selection;
        int width, height;
        RECT after;
    } cases[] = {
        {0, 4.0 / 3.0, false, {0, 0, 500, 400}, 533, 400, {0, 0, 500, 400}},
        {0, 0.0, false, {0, 0, 500, 400}, 533, 400, {0, 0, 500, 400}}, // no tracker: 4/3
        {0, 1.5, false, {0, 0, 9, 3}, 5, 3, {0, 0, 9, 3}},             // 4.5 rounds away from zero
        {0, 4.0 / 3.0, true, {0, 0, 500, 400}, 352, 400, {0, 0, 500, 400}},
        {0, 4.0 / 3.0, true, {0, 0, 900, 600}, 720, 600, {0, 0, 900, 600}},
        {1, 4.0 / 3.0, false, {10, 10, 651, 483}, 640, 472, {10, 10, 650, 482}},
        {2, 4.0 / 3.0, false, {10, 10, 651, 483}, 111, 222, {10, 10, 651, 483}},
    };
    for (const auto& c : cases) {
        RECT selection = c.selection;
        const ScreenDestination d = ScreenDestinationFor(c.mode, c.ratio, c.mpeg2, &selection, current);
        SCOPED_TRACE(testing::Message() << c.mode << " " << ScreenRectText(c.selection));
        EXPECT_EQ(c.width, d.width);
        EXPECT_EQ(c.height, d.height);
        // The position is carried over from the current destination in every mode; only the size
        // is computed.
        EXPECT_EQ(3, d.x);
        EXPECT_TRUE(Same(c.after, selection)) << ScreenRectText(selection);
    }
}

// A take sized by the region tells its exporter the size, and its own aspect only when the
// resolution follows the region freely.
TEST(ScreenCaptureRules, ARegionSizedTakeTellsItsExporterTheSizeAndFreeAspect) {
    // The 640 x 0 row guards the division: with no height the aspect must be 0 and the size is
    // still sent.
    const struct {
        int mode;
        bool keep;
        ScreenDestination d;
        bool size;
        double aspect;
    } cases[] = {
        {1, false, {0, 0, 640, 360}, true, 640.0 / 360.0},
        {1, true, {0, 0, 640, 360}, true, 0.0},
        {1, false, {0, 0, 640, 0}, true, 0.0},
        {0, false, {0, 0, 533, 400}, true, 0.0},
        {0, true, {0, 0, 533, 400}, true, 0.0},
        {2, false, {0, 0, 720, 576}, false, 0.0},
    };
    for (const auto& c : cases) {
        const ScreenTakeExportSize sent = ScreenTakeExportSizeFor(c.mode, c.keep, c.d);
        SCOPED_TRACE(testing::Message()
                     << c.mode << " keep " << c.keep << " " << c.d.width << "x" << c.d.height);
        EXPECT_EQ(c.size, sent.size);
        EXPECT_DOUBLE_EQ(c.aspect, sent.aspect);
    }
}

// An overhang of 5 pixels slides the selection back and keeps its size, while one of 20 cuts off
// the overhanging edge. In the row with x0 = -1280 both horizontal edges move by that origin: 1500
// - 1280 = 220 and 2140 - 1280 = 860.
TEST(ScreenCaptureRules, ASelectionJustOutsideMovesInAndOneFarOutsideIsCut) {
    const struct {
        RECT in;
        int x0, y0, cx, cy;
        RECT out;
    } cases[] = {
        {{-5, 100, 635, 580}, 0, 0, 1920, 1080, {0, 100, 640, 580}},  // same width
        {{-20, 100, 620, 580}, 0, 0, 1920, 1080, {0, 100, 620, 580}}, // cut at the edge
        {{100, 600, 740, 1085}, 0, 0, 1920, 1080, {100, 595, 740, 1080}},
        {{100, 600, 740, 1100}, 0, 0, 1920, 1080, {100, 600, 740, 1080}},
        {{0, -20, 100, 1200}, 0, 0, 1920, 1080, {0, 0, 100, 1080}},
        {{1500, 100, 2140, 580}, -1280, 0, 3200, 1080, {220, 100, 860, 580}}, // a screen left of 0
        {{100, 100, 740, 580}, 0, 0, 1920, 1080, {100, 100, 740, 580}},
    };
    for (const auto& c : cases) {
        const RECT r = ClampSelectionToVirtualScreen(c.in, c.x0, c.y0, c.cx, c.cy);
        EXPECT_TRUE(Same(c.out, r)) << ScreenRectText(c.in) << " gave " << ScreenRectText(r);
    }
}

} // namespace
