// The hover marks: which objects count as highlighted, the mark following the mouse from clip to
// clip, clearing one track or all, and copies and undo copies starting without the mark.
#include "model/HoverMarks.h"

#include "SearchTestModel.h"
#include "model/ObjectsOnTracks.h"
#include "model/UndoHistory.h"

#include <gtest/gtest.h>

using searchtest::kRowHeight;
using searchtest::TestModel;

namespace {

// Selection and hover live in separate fields, ple_Flags and ple_DisplayMarks, and either bit
// alone is enough. The table also feeds in foreign bits, so a test of the whole word against zero,
// or of the wrong field, would fail.
TEST(HoverMarks, AnObjectIsHighlightedWhenSelectedOrHovered) {
    const struct {
        uint32_t flags;
        uint8_t marks;
        bool highlighted;
    } cases[] = {
        {PLE_SELECTED, 0, true},
        {0, PLE_MARK_HOVER, true},
        {PLE_SELECTED, PLE_MARK_HOVER, true},
        {0, 0, false},
        {0x2u, 0, false},                  // the state word's own 0x2 is no hover
        {PLE_CHANGED, 0x1u | 0x4u, false}, // other marks neither
    };
    for (const auto& c : cases) {
        PlayListEntry o{};
        o.ple_Flags = c.flags;
        o.ple_DisplayMarks = c.marks;
        // The braces turn the uint8_t into an int, so a failure message prints the marks as a
        // number and not as a character.
        EXPECT_EQ(IsObjectHighlighted(&o), c.highlighted) << c.flags << " " << int{c.marks};
    }
    EXPECT_FALSE(IsObjectHighlighted(nullptr));
}

// Track 0 holds first and second, with second beginning at 20000, and track 1 holds below. The
// members are initialised in the order they are declared, so model must stay above a, and a above
// the objects made on its tracks.
class HoverMarksTest : public ::testing::Test {
protected:
    // Ten pixels are 1000 samples; rows are kRowHeight high, track 0 on top.
    int32_t X(int32_t position) const { return position / 100; }
    // The middle of the row, so rounding at a row's edge cannot pick the neighbour: track 1 gives
    // one and a half row heights.
    int32_t Y(int track) const { return track * kRowHeight + kRowHeight / 2; }
    // Reads the hover bit itself and not IsObjectHighlighted, which would also be true for an
    // object that is merely selected.
    bool Hovered(const PlayListEntry* o) const { return (o->ple_DisplayMarks & PLE_MARK_HOVER) != 0; }
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2);
    PlayListEntry* first = model.AddObject(model.Track(a, 0), 0, 20000);
    PlayListEntry* second = model.AddObject(model.Track(a, 0), 20000, 40000);
    PlayListEntry* below = model.AddObject(model.Track(a, 1), 0, 40000);
};

// The return value tells whether a mark changed, while the clip's mark and the track's mark are
// checked separately. Each step starts from the state the step before it left, so the order of the
// calls matters.
TEST_F(HoverMarksTest, TheMarkFollowsTheMouseFromClipToClipAndTrackToTrack) {
    SampleInfo* top = model.Track(a, 0);
    SampleInfo* bottom = model.Track(a, 1);
    // Taken before the first hover and compared after the last one, so a change counted by any
    // step in between would show.
    const int32_t changes = GetProjektChangeCount(a);
    EXPECT_TRUE(StoryboardHoverHighlight(a, X(10000), Y(0)));
    EXPECT_TRUE(Hovered(first) && IsObjectHighlighted(first));
    EXPECT_FALSE(Hovered(second) || Hovered(below));
    EXPECT_TRUE(IsTrackHovered(top));
    EXPECT_FALSE(IsTrackHovered(bottom));
    EXPECT_FALSE(StoryboardHoverHighlight(a, X(12000), Y(0))) << "resting on the same clip changes nothing";

    EXPECT_TRUE(StoryboardHoverHighlight(a, X(30000), Y(0)));
    EXPECT_FALSE(Hovered(first));
    EXPECT_TRUE(Hovered(second));

    EXPECT_TRUE(StoryboardHoverHighlight(a, X(30000), Y(1)));
    EXPECT_FALSE(Hovered(second));
    EXPECT_TRUE(Hovered(below));
    EXPECT_TRUE(IsTrackHovered(bottom));
    EXPECT_FALSE(IsTrackHovered(top));

    // Behind the last clip the track keeps its mark, no clip has one; off every row nothing does.
    EXPECT_TRUE(StoryboardHoverHighlight(a, X(60000), Y(1)));
    EXPECT_FALSE(Hovered(below));
    EXPECT_TRUE(IsTrackHovered(bottom));
    // The arrangement has two rows, so five row heights down lies below both, and the track loses
    // its mark too.
    EXPECT_TRUE(StoryboardHoverHighlight(a, X(10000), 5 * kRowHeight));
    EXPECT_FALSE(IsTrackHovered(bottom));
    EXPECT_FALSE(StoryboardHoverHighlight(nullptr, 0, 0));
    EXPECT_EQ(GetProjektChangeCount(a), changes) << "a hover is no change of the movie";
}

TEST_F(HoverMarksTest, TransitionsArePassedOverForTheClipBeneath) {
    PlayListEntry* transition = model.AddObject(model.Track(a, 0), 15000, 25000);
    transition->ple_Flags2 |= PLE2_TRANSITION;
    // Position 22000 lies behind the start of both transition (15000) and second (20000), so only
    // the transition flag decides which one gets the mark.
    StoryboardHoverHighlight(a, X(22000), Y(0));
    EXPECT_FALSE(Hovered(transition));
    EXPECT_TRUE(Hovered(second));
}

TEST_F(HoverMarksTest, ClearingOneTrackOrAllTakesTheMarksAway) {
    SampleInfo* top = model.Track(a, 0);
    SampleInfo* bottom = model.Track(a, 1);
    StoryboardHoverHighlight(a, X(10000), Y(0));
    // The last argument is the state the track's own mark is left in: with true, bottom becomes
    // hovered though the mouse was on top. The call returns whether anything changed, so repeating
    // it gives false.
    EXPECT_TRUE(ClearTrackHoverMark(a, bottom, true));
    EXPECT_TRUE(IsTrackHovered(bottom));
    EXPECT_FALSE(ClearTrackHoverMark(a, bottom, true));

    // With false the track's mark goes and its clips' marks go with it.
    EXPECT_TRUE(ClearTrackHoverMark(a, top, false));
    EXPECT_FALSE(IsTrackHovered(top));
    EXPECT_FALSE(Hovered(first));
    EXPECT_TRUE(IsTrackHovered(bottom)) << "only the track named";
    EXPECT_FALSE(ClearTrackHoverMark(a, top, false));

    // Set by hand, because hovering below with the mouse would take the mark from the other places
    // first. Clearing all must reach marks on clips as well as on tracks.
    below->ple_DisplayMarks |= PLE_MARK_HOVER;
    EXPECT_TRUE(ClearTrackHoverMarks(a));
    EXPECT_FALSE(IsTrackHovered(bottom));
    EXPECT_FALSE(Hovered(below));
    EXPECT_FALSE(ClearTrackHoverMarks(a));
    EXPECT_FALSE(ClearTrackHoverMarks(nullptr));
    EXPECT_FALSE(ClearTrackHoverMark(a, nullptr, true));
}

TEST_F(HoverMarksTest, CopiesAndUndoCopiesStartWithoutTheMark) {
    StoryboardHoverHighlight(a, X(10000), Y(0));
    ASSERT_TRUE(Hovered(first));
    PlayListEntry* copy = model.AddObject(model.Track(a, 1), 50000, 60000);
    // The destination comes first and the source second. The source keeps its mark, so the copy is
    // made without it rather than the mark being moved.
    CopyPlayListEntry(copy, first, 0);
    EXPECT_FALSE(Hovered(copy));
    EXPECT_TRUE(Hovered(first));

    ProjektInfo* step = PushUndoProjekt(a);
    ASSERT_NE(step, nullptr);
    PlayListEntry* kept = CountedListFirst<PlayListEntry>(model.Track(step, 0)->si_PlayListEntryList);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ple_StartZeit, first->ple_StartZeit);
    EXPECT_FALSE(Hovered(kept));
    // Brought back, the movie's clips carry no mark either.
    RestoreFromUndoCopy(a, step);
    // Fetched from the list again instead of going through first, so the check holds whichever
    // entry the restore has put there.
    PlayListEntry* restored = CountedListFirst<PlayListEntry>(model.Track(a, 0)->si_PlayListEntryList);
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(IsObjectHighlighted(restored));
}

} // namespace
