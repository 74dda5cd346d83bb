// One view of a movie centred on a point of another, or showing a rectangle dragged in another.
#include "views/ArrangerNavigation.h"

#include "../model/ArrangementFixture.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace {

using arrangementtest::ArrangementTest;

TEST(ArrangerNavigation, APointCentresTheSpanAndTheShownTracksInsideTheMovie) {
    struct Case {
        const char* what;
        int64_t position, span, size;
        int32_t track, shown, tracks;
        int64_t start, end;
        int32_t first, endTrack;
    } cases[] = {
        {"in the middle", 5000, 1000, 10000, 4, 2, 8, 4500, 5500, 3, 5},
        {"near the start: not below 0", 200, 1000, 10000, 0, 3, 8, 0, 1000, 0, 3},
        {"near the end: pulled back", 9900, 1000, 10000, 7, 3, 8, 9000, 10000, 5, 8},
        {"a span longer than the movie", 100, 20000, 10000, 1, 4, 3, 0, 10000, 0, 3},
        {"no shown track counts as one", 5000, 1000, 10000, 2, 0, 8, 4500, 5500, 2, 3},
    };
    for (const Case& c : cases) {
        const views::ViewTarget t = views::PointZoomTarget(c.position, c.span, c.size, c.track, c.shown, c.tracks);
        EXPECT_EQ(t.time.start, c.start) << c.what;
        EXPECT_EQ(t.time.end, c.end) << c.what;
        EXPECT_EQ(t.firstTrack, c.first) << c.what;
        EXPECT_EQ(t.endTrack, c.endTrack) << c.what;
    }
}

TEST(ArrangerNavigation, ARectangleShowsTheTracksFromItsTopEdgeToItsBottomEdge) {
    struct Case {
        int32_t top, bottom;
        bool taken;
        int32_t first, end;
    } cases[] = {
        {1, 3, true, 1, 4},
        {2, 2, true, 2, 3},
        {3, 2, true, 3, 4},   // the top track right after the bottom one
        {2, -1, true, 2, 3},  // the bottom edge under no track
        {-1, 2, false, 0, 0}, // no track under the top edge
    };
    for (const Case& c : cases) {
        int32_t first = 0, end = 0;
        EXPECT_EQ(views::RectZoomTracks(c.top, c.bottom, &first, &end), c.taken) << c.top << "," << c.bottom;
        if (c.taken) {
            EXPECT_EQ(first, c.first) << c.top << "," << c.bottom;
            EXPECT_EQ(end, c.end) << c.top << "," << c.bottom;
        }
    }
}

class ArrangerNavigationTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        a = NewArrangement(6, 100000);
        ASSERT_NE(a, nullptr);
        // View 1, the overview, shows all six tracks over the whole movie in rows of 20 pixels
        // from x 10; view 0 shows two tracks and a tenth of the movie.
        for (int t = 0; t < 6; ++t) {
            TrackViewState& overview = Track(a, t)->si_TrackViews[1];
            overview = TrackViewState{};
            overview.tvs_X = 10;
            overview.tvs_Y = 20 * t;
            overview.tvs_Width = 1000;
            overview.tvs_Height = 20;
            overview.tvs_Start = 0;
            overview.tvs_End = 100000;
            TrackViewState& view = Track(a, t)->si_TrackViews[0];
            view.tvs_Width = 500;
            view.tvs_Height = 40;
            view.tvs_Start = 0;
            view.tvs_End = 10000;
        }
        a->pi_ViewFirstTrack[1] = 0;
        a->pi_ViewLastTrack[1] = 6;
        a->pi_ViewFirstTrack[0] = 0;
        a->pi_ViewLastTrack[0] = 2;
    }
    const TrackViewState& View0() { return Track(a, 0)->si_TrackViews[0]; }
    ProjektInfo* a = nullptr;
};

TEST_F(ArrangerNavigationTest, AClickInTheOverviewCentresTheViewThere) {
    // x 510 is position 50000; y 65 lies in track 3.
    EXPECT_TRUE(views::ZoomArrangerToPoint(a, 0, 1, POINT{510, 65}));
    EXPECT_EQ(View0().tvs_Start, 45000);
    EXPECT_EQ(View0().tvs_End, 55000);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 2);
    EXPECT_EQ(a->pi_ViewLastTrack[0], 4);
    // Near the end the span is pulled back inside the movie.
    EXPECT_TRUE(views::ZoomArrangerToPoint(a, 0, 1, POINT{1005, 115}));
    EXPECT_EQ(View0().tvs_Start, 90000);
    EXPECT_EQ(View0().tvs_End, 100000);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 4);
    EXPECT_EQ(a->pi_ViewLastTrack[0], 6);
    // Below every row, or without a movie, nothing moves.
    EXPECT_FALSE(views::ZoomArrangerToPoint(a, 0, 1, POINT{510, 500}));
    EXPECT_FALSE(views::ZoomArrangerToPoint(nullptr, 0, 1, POINT{510, 65}));
    EXPECT_FALSE(views::ZoomArrangerToPoint(a, 0, 3, POINT{510, 65})) << "no such view";
    EXPECT_EQ(View0().tvs_Start, 90000);
}

TEST_F(ArrangerNavigationTest, ARectangleInTheOverviewBecomesTheView) {
    // x 110..310 are positions 10000..30000; y 25..70 lie in tracks 1 to 3.
    EXPECT_TRUE(views::ZoomArrangerToRect(a, 0, 1, RECT{110, 25, 310, 70}));
    EXPECT_EQ(View0().tvs_Start, 10000);
    EXPECT_EQ(View0().tvs_End, 30000);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 1);
    EXPECT_EQ(a->pi_ViewLastTrack[0], 4);
    // A top edge over no track changes nothing.
    EXPECT_FALSE(views::ZoomArrangerToRect(a, 0, 1, RECT{110, 130, 310, 170}));
    EXPECT_EQ(View0().tvs_Start, 10000);
    EXPECT_EQ(a->pi_ViewLastTrack[0], 4);
}

} // namespace
