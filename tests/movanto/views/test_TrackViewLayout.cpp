// How many tracks view 0 shows and how tall each one is.
#include "views/TrackViewLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TrackViewLayout, TheShownRangeFitsTheAreaAndShrinksWhileTracksAreTooThin) {
    // first and end go in and come back as a half-open range. For 0 to 10 in 40 px with a minimum
    // of 10, ten tracks would get 4 px; half of them, 5, is rounded up to 6, which still gives
    // just 6 px; two fewer makes 4 tracks of 10 px, which is thick enough.
    struct Case {
        const char* what;
        int32_t tracks, height, minimum;
        bool reset;
        int32_t first, end;
        bool shown;
        int32_t wantFirst, wantEnd;
    } cases[] = {
        {"eight tracks in 300 px", 8, 300, 1, true, 0, 0, true, 0, 8},
        {"seven tracks: an even six", 7, 300, 1, true, 0, 0, true, 0, 6},
        {"a 5 px area still asks for eight", 20, 5, 1, true, 0, 0, true, 0, 4},
        {"a 5 px area with three tracks", 3, 5, 1, true, 0, 0, true, 0, 2},
        {"a late first track is pulled back", 8, 300, 1, true, 5, 8, true, 0, 8},
        {"more tracks than asked for", 20, 300, 10, true, 2, 2, true, 0, 20},
        {"too thin: half of them", 20, 100, 10, false, 0, 20, true, 0, 10},
        {"half rounded up to even, then two fewer", 20, 40, 10, false, 0, 10, true, 0, 4},
        {"thick enough: kept", 20, 300, 10, false, 4, 12, true, 4, 12},
        {"an empty range", 8, 300, 1, false, 3, 3, false, 3, 3},
        {"no tracks", 0, 300, 1, true, 0, 0, false, 0, 0},
        {"a range before the start", 8, 300, 1, true, -20, 0, false, 0, 0},
        {"no minimum", 8, 300, 0, true, 0, 8, false, 0, 8},
    };
    for (const Case& c : cases) {
        int32_t first = c.first, end = c.end;
        EXPECT_EQ(views::FitTrackRange(c.tracks, c.height, c.minimum, c.reset, first, end), c.shown) << c.what;
        EXPECT_EQ(first, c.wantFirst) << c.what;
        EXPECT_EQ(end, c.wantEnd) << c.what;
    }
    EXPECT_FALSE(views::FitVisibleTracks(nullptr, 300, 1, true));
}

TEST(TrackViewLayout, EachLayoutGivesItsTracksTheirShare) {
    // Where something is shown the heights add up to the area's height: in the plain case 100 / 3
    // gives rows of 33 and the last track 100 - 66 = 34. A hidden track keeps an entry of 0, so an
    // entry's index is still the track's offset from the first one. With first equal to end the
    // list is empty and the row is the whole height.
    struct Case {
        const char* what;
        views::TrackHeightInput in;
        int32_t row;
        std::vector<int32_t> heights;
    } cases[] = {
        {"plain: the last takes the rest", {100, 0, 3, 3, false, 0, false}, 33, {33, 33, 34}},
        {"storyboard: only track 0", {100, 0, 3, 3, true, 0, false}, 100, {100, 0, 0}},
        {"eight tracks with hidden ones", {800, 0, 8, 8, false, 2, false}, 100, {300, 150, 150, 0, 200, 0, 0, 0}},
        {"eight tracks all shown", {800, 0, 8, 8, false, 4, true}, 100, {200, 100, 100, 0, 100, 100, 100, 100}},
        {"five tracks of a wide layout", {500, 0, 5, 5, false, 4, false}, 100, {200, 100, 100, 0, 100}},
        {"a later range of a plain layout", {90, 2, 5, 9, false, 0, false}, 30, {30, 30, 30}},
        {"nothing shown", {100, 2, 2, 4, false, 0, false}, 100, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(views::TrackRowHeight(c.in), c.row) << c.what;
        EXPECT_EQ(views::ShownTrackHeights(c.in), c.heights) << c.what;
    }
}

TEST(TrackViewLayout, FewerAndMoreTracksStepByHowManyAreShown) {
    // The step grows with the number shown: fewer takes away 1 of 2, 2 of 8 and 4 of 9; more adds
    // 1 to 1, 2 to 3 and 4 to 8.
    struct Case {
        const char* what;
        bool more;
        int32_t first, end;
        bool changed;
        int32_t wantFirst, wantEnd;
    } cases[] = {
        {"one track: no fewer", false, 3, 4, false, 3, 4},
        {"two: one fewer", false, 0, 2, true, 0, 1},
        {"eight: two fewer", false, 0, 8, true, 0, 6},
        {"nine: four fewer", false, 2, 11, true, 2, 7},
        {"one: one more", true, 0, 1, true, 0, 2},
        {"three: two more", true, 0, 3, true, 0, 5},
        {"eight: four more", true, 0, 8, true, 0, 12},
        {"past the tracks: the start moves up", true, 12, 16, true, 10, 16},
        {"all shown already", true, 0, 16, false, 0, 16},
        {"rows too low: kept", true, 0, 12, false, 0, 12},
    };
    for (const Case& c : cases) {
        int32_t first = c.first, end = c.end;
        // The calls use 16 tracks, 300 px and a minimum of 20 px. From 12 to 16, two more would
        // end at 18, so the end stays at 16 and the start goes back to 10. From 0 to 12, four more
        // would make 300 / 16 = 18 px, below 20, and the range is kept.
        const bool changed = c.more ? views::ShowMoreTracksRange(first, end, 16, 300, 20)
                                    : views::ShowFewerTracksRange(first, end);
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(first, c.wantFirst) << c.what;
        EXPECT_EQ(end, c.wantEnd) << c.what;
    }
}

TEST(TrackViewLayout, TheViewRectanglesLieInsideTheSkinEdges) {
    const RECT area{10, 20, 810, 620};
    const views::ViewEdges edges{24, 30, 20, 14};
    const SIZE picture{360, 288};
    // In the area from 10 to 810 the sides of view 0 come in by 20, to 30 and 790. Edges taller
    // than the area still narrow it at the sides but leave top and bottom as they are, so the
    // height does not become negative.
    struct Case {
        const char* what;
        RECT area;
        int32_t views;
        const SIZE* picture;
        RECT want0, want1, want2;
    } cases[] = {
        {"one view", area, 1, &picture, {30, 50, 790, 610}, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"two views with a picture", area, 2, &picture, {30, 50, 790, 610}, {0, 0, 360, 288}, {5, 6, 7, 8}},
        {"two views, no picture", area, 2, nullptr, {30, 50, 790, 610}, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"three views", area, 3, &picture, {30, 50, 790, 610}, {0, 0, 360, 288}, {413, 2, 810, 620}},
        {"edges taller than the area", {0, 0, 400, 20}, 1, nullptr, {20, 0, 380, 20}, {1, 2, 3, 4}, {5, 6, 7, 8}},
        {"no views: view 0 only moves", area, 0, nullptr, {120, 2, 120, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        // Set anew for each case with recognisable values, so that a rectangle left alone by
        // CalcViewRects shows them unchanged. In these cases view 1 is written with two or more
        // views and a picture, view 2 with three views.
        RECT rects[3] = {{100, 2, 100, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}};
        views::CalcViewRects(c.area, c.views, edges, c.picture, rects);
        const RECT want[3] = {c.want0, c.want1, c.want2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rects[i].left, want[i].left) << c.what << " view " << i;
            EXPECT_EQ(rects[i].top, want[i].top) << c.what << " view " << i;
            EXPECT_EQ(rects[i].right, want[i].right) << c.what << " view " << i;
            EXPECT_EQ(rects[i].bottom, want[i].bottom) << c.what << " view " << i;
        }
    }
    EXPECT_EQ(views::ThumbnailHeightFor(RECT{0, 0, 10, 200}), 38);
    // There is no lower bound: a low rectangle gives a negative height, which a caller has to
    // expect.
    EXPECT_EQ(views::ThumbnailHeightFor(RECT{0, 0, 10, 10}), -10); // truncated towards zero
}

} // namespace
