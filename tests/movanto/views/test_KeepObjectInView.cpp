// After a draw-mode switch: the scroll rule as a table, the storyboard's slots, and the first
// track's view following the selected object of the view that was current.
#include "views/KeepObjectInView.h"

#include "../model/SearchTestModel.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

using searchtest::TestModel;
using views::KeepScroll;

namespace {

TEST(KeepObjectInView, ObjectsOutsideTheViewScrollInFromTheirSide) {
    const struct {
        int64_t start, end;
        KeepScroll scroll;
    } cases[] = {
        {500, 600, KeepScroll::EndAtRight},                                    // after the view [100, 500)
        {600, 700, KeepScroll::EndAtRight}, {0, 100, KeepScroll::StartAtLeft}, // ends where the view begins
        {0, 50, KeepScroll::StartAtLeft},   {0, 101, KeepScroll::None},        // overlaps
        {499, 800, KeepScroll::None},       {200, 300, KeepScroll::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(views::KeepInViewScroll(c.start, c.end, 100, 500), c.scroll) << c.start << ".." << c.end;
    EXPECT_EQ(views::StoryboardSlotCount(700, 100), 7);
    EXPECT_EQ(views::StoryboardSlotCount(700, 0), 6);
    EXPECT_EQ(views::StoryboardSlotCount(-5, 100), 0);
}

class KeepObjectInViewScene : public ::testing::Test {
protected:
    void SetUp() override {
        for (int m = 0; m < DRAWMODE_COUNT; ++m)
            SetDrawModeProperties(m, DefaultDrawModeProperties(m));
        a->pi_ViewCount = 2;
        a->pi_CurrentView = 1;
        for (int i = 0; i < 2; ++i) {
            a->pi_ViewFirstTrack[i] = 0;
            a->pi_ViewLastTrack[i] = 2;
            for (int t = 0; t < 2; ++t) {
                TrackViewState& row = model.Track(a, t)->si_TrackViews[i];
                row.tvs_X = 0;
                row.tvs_Width = 500;
                row.tvs_Height = 40;
                row.tvs_Start = i == 0 ? 0 : 500000;
                row.tvs_End = i == 0 ? 200000 : 800000;
            }
        }
    }
    TrackViewState& Row0() { return model.Track(a, 0)->si_TrackViews[0]; }
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 1000000);
};

TEST_F(KeepObjectInViewScene, TheSelectedObjectOfTheCurrentViewComesIntoTheFirstTracksView) {
    model.AddObject(model.Track(a, 0), 450000, 600000, model.Media(SI_MEMORY));
    PlayListEntry* chosen = model.AddObject(model.Track(a, 0), 600000, 700000, model.Media(SI_MEMORY));
    chosen->ple_Flags |= PLE_SELECTED;
    a->pi_DrawMode = 0;
    views::KeepCurrentObjectInView(a, 1);
    EXPECT_EQ(Row0().tvs_End, 700000); // its end at the right edge, the span kept
    EXPECT_EQ(Row0().tvs_Start, 500000);
}

TEST_F(KeepObjectInViewScene, WithoutASelectionTheObjectAtTheStartComesInOnlyWhenRowZeroShowsAnother) {
    PlayListEntry* first = model.AddObject(model.Track(a, 0), 0, 150000, model.Media(SI_MEMORY));
    model.AddObject(model.Track(a, 0), 450000, 600000, model.Media(SI_MEMORY));
    (void)first;
    a->pi_DrawMode = 0;
    views::KeepCurrentObjectInView(a, 1);
    // Row 0 shows an object that lies before the current view: the object at its start comes in.
    EXPECT_EQ(Row0().tvs_End, 600000);
    // Once both show the same region nothing moves.
    const int32_t start = Row0().tvs_Start;
    views::KeepCurrentObjectInView(a, 1);
    EXPECT_EQ(Row0().tvs_Start, start);
}

TEST_F(KeepObjectInViewScene, AStoryboardWithRoomForEveryClipShowsTheWholeArrangement) {
    for (int i = 0; i < 3; ++i)
        model.AddObject(model.Track(a, 0), i * 100000, i * 100000 + 90000, model.Media(SI_MEMORY));
    a->pi_DrawMode = 1; // the single-line storyboard
    a->pi_ViewFirstTrack[1] = 1;
    views::KeepCurrentObjectInView(a, 0);
    EXPECT_EQ(Row0().tvs_Start, 0);
    EXPECT_EQ(Row0().tvs_End, 1000000);
    EXPECT_EQ(a->pi_ViewFirstTrack[1], 0);
    EXPECT_EQ(a->pi_ViewLastTrack[1], 1); // the number of tracks kept
    // Nothing for a missing arrangement.
    views::KeepCurrentObjectInView(nullptr, 0);
}

} // namespace
