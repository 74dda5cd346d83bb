// What the wheel, the keys, the key repeat and the zoom fader of the arranger view decide.
#include "views/ArrangerInput.h"

#include <gtest/gtest.h>

namespace {

using views::ViewRange;

TEST(ArrangerInput, TheWheelZoomsWithCtrlAndScrollsHalfASpanWithout) {
    using views::WheelAction;
    // The key bits are those of the mouse message: 8 is Ctrl and 4 is Shift. Shift does not
    // disturb the zoom, and only the sign of the delta counts: -240 gives the same single zoom out
    // as -120 would. A delta of 0 does nothing, with or without Ctrl.
    struct Case {
        int32_t delta;
        uint32_t keys;
        WheelAction action;
        int32_t percent;
    } cases[] = {
        {120, 0, WheelAction::ScrollBack, -50}, {-120, 0, WheelAction::ScrollOn, 50},
        {120, 8, WheelAction::ZoomIn, 0},       {-240, 8 | 4, WheelAction::ZoomOut, 0},
        {0, 8, WheelAction::None, 0},           {0, 0, WheelAction::None, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(views::WheelActionFor(c.delta, c.keys), c.action) << c.delta << " " << c.keys;
        // The percentage is signed, negative towards the start. Zoom actions and no action both
        // give 0.
        EXPECT_EQ(views::WheelScrollPercent(c.action), c.percent) << c.delta;
    }
}

TEST(ArrangerInput, ZoomingInFollowsTheCursorAndTheEndMarker) {
    // A zoom in halves the span, here from 1000 to 500. With the end marker in view and the cursor
    // left of it, the new range is centred on the end: 1800 - 250 = 1550. With the cursor inside
    // it is centred on the cursor: 1200 - 250 = 950. A cursor at 1000 on the view's start begins
    // the range at 1000; counted as inside, it would give 750.
    struct Case {
        const char* what;
        ViewRange view;
        int64_t cursor, endMarker;
        int32_t width;
        bool zooms;
        ViewRange want;
    } cases[] = {
        {"markers together inside", {1000, 2000}, 1500, 1500, 100, true, {1250, 1750}},
        {"markers together outside: the middle half", {1000, 2000}, 500, 500, 100, true, {1250, 1750}},
        {"end inside, cursor left: around the end", {1000, 2000}, 500, 1800, 100, true, {1550, 2050}},
        {"end inside, cursor right: from the cursor", {1000, 2000}, 2500, 1800, 100, true, {2500, 3000}},
        {"end inside, cursor inside", {1000, 2000}, 1200, 1800, 100, true, {950, 1450}},
        {"end outside, cursor left", {1000, 2000}, 500, 5000, 100, true, {500, 1000}},
        {"end outside, cursor inside", {1000, 2000}, 1500, 5000, 100, true, {1250, 1750}},
        {"cursor on the view start counts as left", {1000, 2000}, 1000, 5000, 100, true, {1000, 1500}},
        {"before the start", {0, 1000}, 100, 100, 100, true, {0, 500}},
        {"past the end", {9000, 10000}, 9900, 9900, 100, true, {9500, 10000}},
        {"a span of 8 once more", {0, 8}, 4, 4, 10, true, {2, 6}},
        {"a span of 4 stays", {2, 6}, 4, 4, 10, false, {2, 6}},
        {"a third of a sample per pixel stays", {0, 1000}, 500, 500, 3001, false, {0, 1000}},
    };
    for (const Case& c : cases) {
        ViewRange r = c.view;
        // The last argument is the length, 10000. A range that would leave it is shifted, not cut:
        // around 9900 it would be 9650 to 10150 and becomes 9500 to 10000. Likewise -150 to 350
        // becomes 0 to 500.
        EXPECT_EQ(views::ZoomInRange(r, c.width, c.cursor, c.endMarker, 10000), c.zooms) << c.what;
        EXPECT_EQ(r.start, c.want.start) << c.what;
        EXPECT_EQ(r.end, c.want.end) << c.what;
    }
}

TEST(ArrangerInput, ZoomingOutGrowsTheArrangementUpToTheLimit) {
    using views::ZoomOut;
    // A zoom out adds half the span on both sides. From 50 to 250 that gives -50 to 350, and the
    // missing 50 go to the end: 0 to 400. At the far end a wave project is cut at its length, so
    // 9000 to 10000 becomes 8500 to 10000, a span of 1500 instead of 2000.
    struct Case {
        const char* what;
        ViewRange view;
        bool wave;
        ZoomOut result;
        ViewRange want;
    } cases[] = {
        {"inside", {1000, 2000}, false, ZoomOut::Done, {500, 2500}},
        {"the missing start goes to the end", {50, 250}, false, ZoomOut::Done, {0, 400}},
        {"an arrangement grows", {9000, 10000}, false, ZoomOut::Grows, {8500, 10500}},
        {"a wave project is clamped", {9000, 10000}, true, ZoomOut::Done, {8500, 10000}},
        {"past 2^30: the range is kept", {(1ll << 30) - 110, (1ll << 30) - 10}, false, ZoomOut::Refused,
         {(1ll << 30) - 110, (1ll << 30) - 10}},
    };
    for (const Case& c : cases) {
        // The function changes the range in place, so it works on a copy. A refused zoom must
        // leave the copy as it was: an end of 2^30 - 10 plus 50 would pass 2^30.
        ViewRange r = c.view;
        EXPECT_EQ(views::ZoomOutRange(r, 10000, c.wave), c.result) << c.what;
        EXPECT_EQ(r.start, c.want.start) << c.what;
        EXPECT_EQ(r.end, c.want.end) << c.what;
    }
}

TEST(ArrangerInput, ScrollingPlacesThePositionByItsAlignment) {
    using views::ScrollResult;
    // The alignment says how much of the span lies before the position. With a span of 80 and
    // position 800 that is 0, 40, 80 or 10 samples for alignments 0 to 3, which gives starts of
    // 800, 760, 720 and 790.
    struct Case {
        const char* what;
        ViewRange view;
        int64_t position;
        int32_t alignment;
        bool mayGrow, wave;
        ScrollResult result;
        ViewRange want;
    } cases[] = {
        {"left edge", {0, 80}, 800, 0, false, false, ScrollResult::Done, {800, 880}},
        {"centre", {0, 80}, 800, 1, false, false, ScrollResult::Done, {760, 840}},
        {"right edge", {0, 80}, 800, 2, false, false, ScrollResult::Done, {720, 800}},
        {"an eighth from the left", {0, 80}, 800, 3, false, false, ScrollResult::Done, {790, 870}},
        {"another alignment keeps the start", {100, 180}, 800, 7, false, false, ScrollResult::Done, {100, 180}},
        {"before the start", {500, 580}, 10, 1, false, false, ScrollResult::Done, {0, 80}},
        {"a wave project is pulled back", {0, 80}, 9990, 0, true, true, ScrollResult::Done, {9920, 10000}},
        {"no growing: pulled back", {0, 80}, 9990, 0, false, false, ScrollResult::Done, {9920, 10000}},
        {"an arrangement grows", {0, 80}, 9990, 0, true, false, ScrollResult::Grows, {9990, 10070}},
        {"not past the limit", {0, 80}, (1ll << 30) - 40, 0, true, false, ScrollResult::Refused, {0, 80}},
    };
    for (const Case& c : cases) {
        ViewRange r = c.view;
        // From 9990 a span of 80 ends at 10070, 70 past the length. Unless growing is allowed, the
        // range is pulled back to 9920. A wave project is pulled back even when growing is
        // allowed.
        EXPECT_EQ(views::ScrollRangeTo(r, c.position, c.alignment, 10000, c.mayGrow, c.wave), c.result) << c.what;
        EXPECT_EQ(r.start, c.want.start) << c.what;
        EXPECT_EQ(r.end, c.want.end) << c.what;
    }
}

TEST(ArrangerInput, TheFaderStopsGiveSixteenTimesAndASixteenthOfTheSpan) {
    const int32_t range = 3500;
    // Span 500 would give 31 at the right stop, so 1000 is used, and the centre is raised to 1000
    // too. Sixteen times 2^27 is 2^31, so the maximum is held at 2^30, and the minimum is then
    // 2^25, not a sixteenth of 2^27. With the whole limit shown the centre is 2^26 and no longer
    // the span itself.
    struct Case {
        const char* what;
        int64_t span;
        bool tracks;
        int64_t maximum, minimum, left, centre, right;
    } cases[] = {
        {"an ordinary span", 100000, true, 1600000, 6250, 1600000, 100000, 6250},
        {"a short span: never below 1000", 500, true, 8000, 1000, 8000, 1000, 1000},
        {"sixteen times past the limit", 1ll << 27, true, 1ll << 30, 1ll << 25, 1ll << 30, 1ll << 27, 1ll << 25},
        {"the whole limit shown", 1ll << 30, true, 1ll << 30, 1ll << 25, 1ll << 30, 1ll << 26, 1ll << 25},
        {"no tracks", 0, false, 1ll << 30, 1000, 1ll << 30, 1000, 1000},
    };
    for (const Case& c : cases) {
        const views::FaderSpans s = views::FaderSpansFor(c.span, c.tracks);
        EXPECT_EQ(s.maximum, c.maximum) << c.what;
        EXPECT_EQ(s.minimum, c.minimum) << c.what;
        EXPECT_EQ(views::FaderSpan(0, range, s), c.left) << c.what;
        EXPECT_EQ(views::FaderSpan(range / 2, range, s), c.centre) << c.what;
        EXPECT_EQ(views::FaderSpan(range, range, s), c.right) << c.what;
    }
    // Between the stops the span moves along the sine, never beyond them.
    const views::FaderSpans s = views::FaderSpansFor(100000, true);
    // Position 875 is a quarter of 3500, between the left stop and the centre, so the span must
    // lie strictly between 1600000 and 100000.
    const int64_t quarter = views::FaderSpan(875, range, s);
    EXPECT_GT(quarter, 100000);
    EXPECT_LT(quarter, 1600000);
    EXPECT_EQ(views::FaderSpan(100, 0, s), 100000); // no range: the span stays
}

TEST(ArrangerInput, ArrowAndPlaybackKeysDecideTheirAction) {
    // The flags say whether the left and the right arrow are held. Shift (16) or Ctrl (17) pressed
    // during a held arrow counts as that arrow, 37 or 39. The answer 0 means no arrow key, as for
    // the up key (38) even with both flags set.
    EXPECT_EQ(views::ArrowKeyFor(16, true, false), 37u);
    EXPECT_EQ(views::ArrowKeyFor(17, false, true), 39u);
    EXPECT_EQ(views::ArrowKeyFor(16, false, false), 0u);
    EXPECT_EQ(views::ArrowKeyFor(39, false, false), 39u);
    EXPECT_EQ(views::ArrowKeyFor(38, true, true), 0u);

    using views::PlaybackKey;
    // The state is filled by position: repeating, Shift, extended key, playing, stop at the
    // cursor, previewing. Fields left out are false, so {} is a first press at rest. The order
    // must match the struct, since a swapped pair of flags would still compile.
    struct Case {
        const char* what;
        uint32_t key;
        views::PlaybackKeyState s;
        PlaybackKey action;
    } cases[] = {
        {"space starts", 0x20, {}, PlaybackKey::TogglePlayback},
        {"space repeating", 0x20, {true}, PlaybackKey::Handled},
        {"space stops at the cursor", 0x20, {false, false, false, true, true}, PlaybackKey::StopAndSetMarker},
        {"space toggles without that option", 0x20, {false, false, false, true, false}, PlaybackKey::TogglePlayback},
        {"up with Shift is not ours", 0x26, {false, true}, PlaybackKey::NotHandled},
        {"up toggles", 0x26, {}, PlaybackKey::TogglePlayback},
        {"up stops at the cursor only for space", 0x26, {false, false, false, true, true}, PlaybackKey::TogglePlayback},
        {"down previews a frame", 0x28, {}, PlaybackKey::StartFramePreview},
        {"down while playing stops", 0x28, {false, false, false, true}, PlaybackKey::StopAndSetMarker},
        {"down while previewing", 0x28, {false, false, false, true, false, true}, PlaybackKey::Handled},
        {"the numeric pad's insert previews", 0x2D, {}, PlaybackKey::StartFramePreview},
        {"the other insert is not ours", 0x2D, {false, false, true}, PlaybackKey::NotHandled},
        {"pad 0 repeating while playing previews", 0x60, {true, false, false, true}, PlaybackKey::StartFramePreview},
        {"other keys", 0x41, {}, PlaybackKey::NotHandled},
    };
    for (const Case& c : cases)
        EXPECT_EQ(views::PlaybackKeyDown(c.key, c.s), c.action) << c.what;
}

TEST(ArrangerInput, TheKeyRepeatStepsByTheElapsedIntervals) {
    // The rate runs evenly over the settings, not the interval: 0 is 2 steps a second (500 ms) and
    // 31 about 30 (33 ms). So 15 gives 64 ms, where an even interval would give about 274. Text
    // that is no number from 0 to 31, empty text and null give 35.
    struct Speed {
        const char* text;
        int32_t interval;
    } speeds[] = {{"31", 33}, {"0", 500}, {"15", 64}, {"", 35}, {nullptr, 35}, {"32", 35}, {"-1", 35}, {"fast", 35}};
    for (const Speed& s : speeds)
        EXPECT_EQ(views::KeyRepeatInterval(s.text), s.interval) << (s.text ? s.text : "null");
    // Ticks every 100 ms at a 33 ms interval step 3 positions each; the first tick one.
    EXPECT_EQ(views::RepeatStepCount(1100, 1000, 33), 3);
    // A last time of -1 means that no tick came before.
    EXPECT_EQ(views::RepeatStepCount(1000, -1, 33), 1);
    // Ten milliseconds hold no whole interval of 33, yet a tick makes at least one step.
    EXPECT_EQ(views::RepeatStepCount(1010, 1000, 33), 1);
    // An interval of 0 gives one step and must not be divided by.
    EXPECT_EQ(views::RepeatStepCount(1010, 1000, 0), 1);
}

} // namespace
