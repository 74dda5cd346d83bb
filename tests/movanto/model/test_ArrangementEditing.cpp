/*
 * Runs the editing operations on small hand-built arrangements and compares each track's objects
 * with "start-end" strings, so an expected result reads as a picture of the track. Most cases add
 * a few objects, call one operation and then check its return code, the resulting spans and, where
 * it matters, group numbers and flag bits. Several steps reuse the state left by the step before,
 * so their order counts. The object clipboard and the draw mode table are shared by all
 * arrangements and are put back after each case.
 */
#include "model/ArrangementEditing.h"

#include "model/ObjectList.h"
#include "model/ViewServices.h"

#include "ArrangementFixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

class ArrangementEditingTest : public ArrangementTest {
protected:
    // The draw mode properties are saved here because one case below turns mode 2 into a
    // storyboard mode. Without the copy restored in TearDown, later cases that paste into an
    // arrangement using that mode would be refused.
    void SetUp() override {
        ArrangementTest::SetUp();
        for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode)
            drawModes[mode] = GetDrawModeProperties(mode);
    }
    void TearDown() override {
        ClearObjectClipboard();
        for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode)
            SetDrawModeProperties(mode, drawModes[mode]);
        ArrangementTest::TearDown();
    }
    uint64_t drawModes[DRAWMODE_COUNT] = {};
    static PlayListEntry* Grouped(ProjektInfo* p, int track, int32_t start, int32_t end, int32_t group) {
        PlayListEntry* o = AddObject(p, track, start, end);
        o->ple_Group = group;
        return o;
    }
    // Returns the numbers in list order, the same walk over the track's object list from front to
    // back. After a split, index 0 is therefore the left half and index 1 the right half.
    static std::vector<int32_t> Groups(ProjektInfo* p, int track) {
        std::vector<int32_t> out;
        for (auto* o = CountedListFirst<PlayListEntry>(Track(p, track)->si_PlayListEntryList); o;
             o = CountedListNext(o))
            out.push_back(o->ple_Group);
        return out;
    }
    using Spans = std::vector<std::string>;
};

TEST_F(ArrangementEditingTest, TrackSpansAreFittedIntoTheArrangement) {
    ProjektInfo* a = NewArrangement(6);
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t first, last;
        HRESULT result;
        int32_t fittedFirst, fittedLast;
    };
    const Case cases[] = {
        {2, 3, S_OK, 2, 3}, {5, 6, S_OK, 4, 5},   {4, 7, S_OK, 2, 5},
        {0, 5, S_OK, 0, 5}, {0, 6, E_FAIL, 0, 0}, {-1, 0, S_OK, 0, 1},
    };
    for (const Case& c : cases) {
        // Both outputs start at a value that no expected result contains, so a call that reports
        // S_OK without writing them is noticed.
        int32_t f = -9, l = -9;
        EXPECT_EQ(FitTrackRange(a, c.first, c.last, &f, &l), c.result) << c.first << ".." << c.last;
        if (c.result == S_OK) {
            EXPECT_EQ(f, c.fittedFirst) << c.first << ".." << c.last;
            EXPECT_EQ(l, c.fittedLast) << c.first << ".." << c.last;
        }
    }
    int32_t f = 0, l = 0;
    // With no objects the range comes back reversed, first behind last, so a loop from first to
    // last runs zero times. A caller that ignores S_FALSE therefore still touches no track.
    EXPECT_EQ(GetUsedTrackRange(a, &f, &l), S_FALSE);
    EXPECT_GT(f, l);
    AddObject(a, 2, 0, 10);
    AddObject(a, 4, 0, 10);
    EXPECT_EQ(GetUsedTrackRange(a, &f, &l), S_OK);
    EXPECT_EQ(f, 2);
    EXPECT_EQ(l, 4);
    EXPECT_EQ(SplitTrackRangeAtPosition(a, 5, 6, 7), E_INVALIDARG);
    // A reversed span (first track 3, last track 2) is refused, not swapped.
    EXPECT_EQ(ClearRange(a, 0, 10, 3, 2), E_INVALIDARG);
}

// The gap is asked for on track 0 alone, yet track 1 is cut and moved too because its object
// shares group 5. Track 2 has group 6 and stays whole. The two right halves must end up in one
// common new group that is neither 5 nor 0: if they kept 5, left and right halves would still act
// as one group after the cut.
TEST_F(ArrangementEditingTest, AGapSplitsGroupMembersAndTheRightHalvesGetANewGroup) {
    ProjektInfo* a = NewArrangement(3);
    ASSERT_NE(a, nullptr);
    Grouped(a, 0, 0, 200, 5);
    Grouped(a, 1, 0, 200, 5);
    Grouped(a, 2, 0, 200, 6);
    ASSERT_EQ(OpenGap(a, 100, 50, 0, 0, 0), S_OK);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-100", "150-250"}));
    EXPECT_EQ(Objects(a, 1), (Spans{"0-100", "150-250"}));
    EXPECT_EQ(Objects(a, 2), (Spans{"0-200"}));
    const std::vector<int32_t> g0 = Groups(a, 0), g1 = Groups(a, 1);
    EXPECT_EQ(g0[0], 5);
    EXPECT_EQ(g1[0], 5);
    EXPECT_NE(g0[1], 5);
    EXPECT_NE(g0[1], 0);
    EXPECT_EQ(g0[1], g1[1]);
    EXPECT_EQ(Groups(a, 2), (std::vector<int32_t>{6}));
}

TEST_F(ArrangementEditingTest, AGapMovesOnlyTheRangeUnlessTracksAreLinkedInTime) {
    struct Case {
        int linked;
        Spans track1, track2;
    };
    const Case cases[] = {
        {0, {"100-200"}, {"150-250"}},
        {1, {"150-250"}, {"200-300"}}, // track 1 overlaps track 0's moved object, track 2 track 1's
    };
    // Unlinked, the object on track 0 goes from 100-200 to 150-250 and the other tracks stay.
    // Linked, the chain runs on until nothing overlaps: track 2 ends up at 200-300, which does not
    // reach the object at 400 on track 3.
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement(4);
        ASSERT_NE(a, nullptr);
        AddObject(a, 0, 0, 100);
        AddObject(a, 0, 100, 200);
        AddObject(a, 1, 100, 200);
        AddObject(a, 2, 150, 250);
        AddObject(a, 3, 400, 500)->ple_Flags |= PLE_SELECTED; // far away: stays, keeps its selection
        ASSERT_EQ(ShiftObjectsFromPosition(a, 100, 50, c.linked, 0, 0), S_OK) << c.linked;
        EXPECT_EQ(Objects(a, 0), (Spans{"0-100", "150-250"})) << c.linked;
        EXPECT_EQ(Objects(a, 1), c.track1) << c.linked;
        EXPECT_EQ(Objects(a, 2), c.track2) << c.linked;
        EXPECT_EQ(Objects(a, 3), (Spans{"400-500"})) << c.linked;
        auto* kept = CountedListFirst<PlayListEntry>(Track(a, 3)->si_PlayListEntryList);
        // Checking both bits shows that the selection is back in its normal bit and that no saved
        // copy of it is left behind. The loop below checks the same for the objects that were
        // unselected at the start.
        EXPECT_EQ(kept->ple_Flags & (PLE_SELECTED | PLE_WAS_SELECTED), PLE_SELECTED) << c.linked;
        for (int t = 0; t < 3; ++t)
            for (auto* o = CountedListFirst<PlayListEntry>(Track(a, t)->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                EXPECT_FALSE(o->ple_Flags & (PLE_SELECTED | PLE_WAS_SELECTED)) << c.linked;
        DeleteProjekt(a);
    }
}

TEST_F(ArrangementEditingTest, NothingMovesWhereNothingStartsBehindThePosition) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 100);
    AddObject(a, 1, 500, 600);
    // A zero length is answered with S_FALSE, while a gap with a real length that finds nothing to
    // move is still S_OK. Below, track 0 ends at 100, before the position 200, and the object at
    // 500 lies on track 1, outside the requested range 0..0.
    EXPECT_EQ(ShiftObjectsFromPosition(a, 0, 0, 0, 0, 0), S_FALSE); // no length
    EXPECT_EQ(OpenGap(a, 200, 50, 0, 0, 0), S_OK);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-100"}));
    EXPECT_EQ(Objects(a, 1), (Spans{"500-600"}));
}

// The arguments are a start and a length, so 100, 100 clears 100 to 200. The object 0-300 is cut
// into two pieces, 120-180 disappears and 190-260 loses its first 10 samples. What remains keeps
// its position, since clearing does not close the hole.
TEST_F(ArrangementEditingTest, ClearingARangeCutsAcrossItsEdgesAndDeletesWhatLiesInside) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 300);
    AddObject(a, 1, 120, 180);
    AddObject(a, 1, 190, 260);
    ASSERT_EQ(ClearRange(a, 100, 100, 0, 1), S_OK);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-100", "200-300"}));
    EXPECT_EQ(Objects(a, 1), (Spans{"200-260"}));
    // An end beyond the last position is clamped, not wrapped.
    ASSERT_EQ(ClearRange(a, 250, 2147483647, 0, 0), S_OK);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-100", "200-250"}));
}

// Both grouped objects start together, but one ends at 48000 and the other at 96000. As the group
// does not end as a whole at 48000, neither is marked, while the ungrouped object is. When nothing
// ends at the position the answer is S_FALSE.
TEST_F(ArrangementEditingTest, ObjectsEndingAtAPositionCountOnlyWithTheirWholeGroup) {
    ProjektInfo* a = NewArrangement(3);
    ASSERT_NE(a, nullptr);
    PlayListEntry* alone = AddObject(a, 0, 0, 48000);
    PlayListEntry* member = Grouped(a, 1, 0, 48000, 4);
    PlayListEntry* longer = Grouped(a, 2, 0, 96000, 4);
    EXPECT_EQ(MarkObjectsEndingAt(a, 48000, 0x10, -1, -1), S_OK);
    EXPECT_TRUE(alone->ple_Flags & 0x10);
    EXPECT_FALSE(member->ple_Flags & 0x10);
    EXPECT_FALSE(longer->ple_Flags & 0x10);
    EXPECT_EQ(MarkObjectsEndingAt(a, 24000, 0x10, -1, -1), S_FALSE);
    EXPECT_EQ(MarkObjectsFromPosition(a, nullptr, 0, 1, 0), E_INVALIDARG);
    EXPECT_EQ(MarkObjectOrGroup(a, nullptr, 0, 1), E_INVALIDARG);
}

TEST_F(ArrangementEditingTest, AMarkedRangeIsCopiedAndPastedElsewhereButNotIntoAStoryboard) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* b = NewArrangement(3);
    ASSERT_TRUE(a && b);
    AddObject(a, 0, 0, 200);
    AddObject(a, 1, 120, 400);
    AddObject(a, 1, 500, 600); // outside the range
    a->RangeInfo.ri_Left = 50;
    a->RangeInfo.ri_Right = 150;
    ASSERT_TRUE(CopyMarkedRangeToClipboard(a));
    EXPECT_EQ(GetClipboardObjectCount(), 2);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-200"})); // the source stays
    // The copy holds the parts inside 50 to 150, and their distance from the left edge is kept.
    // 0-200 gives a piece 100 long at offset 0, and 120-400 gives 120-150 at offset 70, hence
    // 1000-1100 and 1070-1100. The source's track 0 lands on the given track 1 and its track 1 on
    // the next.
    ASSERT_TRUE(PasteClipboard(b, 1000, 1));
    EXPECT_EQ(Objects(b, 1), (Spans{"1000-1100"}));
    EXPECT_EQ(Objects(b, 2), (Spans{"1070-1100"}));
    // Behind the last object.
    ASSERT_TRUE(PasteClipboard(b, 2147483647, 0));
    // Track 0 was empty, yet the paste begins at 1100: the end is taken over the whole
    // arrangement, not from the target track.
    EXPECT_EQ(Objects(b, 0), (Spans{"1100-1200"}));
    SetDrawModeProperties(2, DRAWMODE_STORYBOARD);
    b->pi_DrawMode = 2;
    EXPECT_FALSE(PasteClipboard(b, 0, 0));
    ClearObjectClipboard();
    EXPECT_FALSE(PasteClipboard(a, 0, 0));
    a->RangeInfo.ri_Right = a->RangeInfo.ri_Left;
    EXPECT_FALSE(CopyMarkedRangeToClipboard(a));
}

// Group 3 is also in use in another arrangement, so it has to change here. Both members must get
// the same new number, and the remembered previous group has to follow, or restoring it later
// would join the object to a foreign group. Group 9 occurs nowhere else and stays.
TEST_F(ArrangementEditingTest, GroupNumbersUsedElsewhereAreReplacedConsistently) {
    ProjektInfo* other = NewArrangement(1);
    ProjektInfo* clip = NewArrangement(2);
    ASSERT_TRUE(other && clip);
    Grouped(other, 0, 0, 10, 3);
    PlayListEntry* a = Grouped(clip, 0, 0, 10, 3);
    PlayListEntry* b = Grouped(clip, 1, 0, 10, 3);
    PlayListEntry* own = Grouped(clip, 1, 20, 30, 9);
    b->ple_PrevGroup = 3;
    ASSERT_TRUE(MakeGroupNumbersUnique(clip));
    EXPECT_NE(a->ple_Group, 3);
    EXPECT_NE(a->ple_Group, 0);
    EXPECT_EQ(a->ple_Group, b->ple_Group);
    EXPECT_EQ(b->ple_PrevGroup, a->ple_Group);
    EXPECT_EQ(own->ple_Group, 9);
}

// Each copy starts where its source ends, so 0-100 gives 100-200. The sources keep group 2 and the
// copies share one new group, so moving the copies does not drag the originals along.
TEST_F(ArrangementEditingTest, SelectedObjectsAreDuplicatedBehindThemselvesInNewGroups) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    Grouped(a, 0, 0, 100, 2)->ple_Flags |= PLE_SELECTED;
    Grouped(a, 1, 0, 100, 2)->ple_Flags |= PLE_SELECTED;
    AddObject(a, 1, 300, 400);
    EXPECT_EQ(CopySelectedObjects(a, 10, 0), 2);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-100", "100-200"}));
    EXPECT_EQ(Objects(a, 1), (Spans{"0-100", "100-200", "300-400"}));
    const std::vector<int32_t> g0 = Groups(a, 0), g1 = Groups(a, 1);
    EXPECT_EQ(g0[0], 2);
    EXPECT_NE(g0[1], 2);
    EXPECT_EQ(g0[1], g1[1]);
}

TEST_F(ArrangementEditingTest, ObjectsMoveBetweenTracksAndTrackPastesSkipNothingOnTheirOwn) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = AddObject(a, 0, 500, 600);
    AddObject(a, 1, 0, 50);
    // The target track comes first, then the source. The last argument is subtracted from the
    // object's position, so 500-600 with 400 becomes 100-200.
    ASSERT_TRUE(MoveObjectToTrack(Track(a, 1), Track(a, 0), o, 400));
    EXPECT_EQ(Objects(a, 1), (Spans{"0-50", "100-200"}));
    EXPECT_FALSE(MoveObjectToTrack(Track(a, 1), Track(a, 0), o, 0)); // not on the source any more
    // Pasting adds the offset 1000 and makes copies: track 1 still holds both objects, which is
    // why the moved object can be deleted from it at the end through its original pointer.
    EXPECT_EQ(PasteTrackObjects(a, Track(a, 0), Track(a, 1), 1000), 2);
    EXPECT_EQ(Objects(a, 0), (Spans{"1000-1050", "1100-1200"}));
    // A paste that would pass the last position is refused.
    EXPECT_EQ(PasteTrackObjects(a, Track(a, 0), Track(a, 1), 2147483600), -1);
    EXPECT_TRUE(DeleteObjectFromTrack(Track(a, 1), o));
    EXPECT_EQ(Objects(a, 1), (Spans{"0-50"}));
}

// The shift of -4800 moves the ends at 48000 to 43200 while the starts stay at 0. Later objects
// move by the same amount, so 60000-70000 becomes 55200-65200 and the space before it is kept. The
// expected result is S_FALSE although both tracks change, so it must not be read as "nothing was
// done".
TEST_F(ArrangementEditingTest, EndEdgesAtAPositionMoveAndWhatFollowsOnTheTwoTracksComesAlong) {
    ProjektInfo* a = NewArrangement(3);
    ASSERT_NE(a, nullptr);
    AddObject(a, 0, 0, 48000);
    AddObject(a, 0, 48000, 96000);
    AddObject(a, 1, 0, 48000);
    AddObject(a, 1, 60000, 70000);
    AddObject(a, 2, 48000, 96000); // not one of the two tracks
    EXPECT_EQ(ShiftObjectsAtPosition(a, 48000, -4800, 1, 0, 1, 1), S_FALSE);
    EXPECT_EQ(Objects(a, 0), (Spans{"0-43200", "43200-91200"}));
    EXPECT_EQ(Objects(a, 1), (Spans{"0-43200", "55200-65200"}));
    EXPECT_EQ(Objects(a, 2), (Spans{"48000-96000"}));
}

} // namespace
