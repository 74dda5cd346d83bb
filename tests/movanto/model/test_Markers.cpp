/*
 * Checks the markers of an arrangement: their order in the cursor list, the START and END pair
 * that bounds the range, and searching, copying, deleting and stepping. Each test starts with an
 * arrangement 100000 long and adds markers through NewCursorEntry. Moving START or END also
 * updates RangeInfo, so many checks read the marker and the range side by side. The flags given to
 * MoveCursorEntry decide whether the partner marker or the project's size follows.
 */
#include "model/Markers.h"

#include "model/MarkerListEntry.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"

#include "ArrangementFixture.h"
#include "ModelTestSupport.h"

#include <cstring>

namespace {

using arrangementtest::ArrangementTest;

class MarkersTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        a = NewArrangement(1, 100000);
        ASSERT_NE(a, nullptr);
    }
    // The one position fills both position fields of the descriptor. Without a name the marker
    // gets a short one from its type, such as S for START or Sc for a scene.
    MarkerListEntry* Make(int32_t type, int32_t position, const char* name = nullptr) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
        return NewCursorEntry(a, type, &d, nullptr);
    }
    // "type@position" of every marker in list order.
    std::vector<std::string> List() {
        std::vector<std::string> out;
        // Walks the list itself without sorting, so the order in the result is the order the
        // markers were inserted into.
        for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
            out.push_back(std::string(m->mle_Name) + "@" + std::to_string(m->mle_StartSample));
        return out;
    }
    ProjektInfo* a = nullptr;
};

// The scene marker made last at 500 stands before the START already there, and the general one at
// 100 leads. Longer names are cut to 29 characters. The current cursor stays on START although two
// markers were made after it.
TEST_F(MarkersTest, NewMarkersAreNamedSortedAndPlacedBeforeEqualPositions) {
    Make(MT_START, 500);
    Make(MT_GENERAL, 100, "a name much longer than twenty-nine characters");
    Make(MT_SCENE, 500);
    EXPECT_EQ(List(), (std::vector<std::string>{"a name much longer than twent@100", "Sc@500", "S@500"}));
    EXPECT_EQ(std::strlen(FindCursorEntry(a, MT_GENERAL, nullptr)->mle_Name), 29u);
    EXPECT_EQ(a->pi_CurrentCursor, FindCursorEntry(a, MT_START, nullptr));
    EXPECT_STREQ(MarkerTypeName(MT_BPM_QUARTER), "BPM QUARTER");
    EXPECT_STREQ(MarkerTypeName(19), "(unknown)");
}

TEST_F(MarkersTest, OnlyProjectsTakeMarkers) {
    modeltest::ShownMessages shown;
    // A zeroed record is no project, even though the pointer is valid; both it and null give no
    // marker.
    ProjektInfo other{};
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    EXPECT_EQ(NewCursorEntry(&other, MT_START, &d, nullptr), nullptr);
    EXPECT_EQ(NewCursorEntry(nullptr, MT_START, &d, nullptr), nullptr);
    EXPECT_TRUE(shown.Contains("NewCursorEntry"));
}

TEST_F(MarkersTest, EndStaysInsideTheProjectUnlessAllowedToGrowIt) {
    Make(MT_START, 0);
    MarkerListEntry* e = Make(MT_END, 1000);
    // The target 150000 lies beyond the project, so END stops at its size, 100000, and the size
    // stays. With MCE_GROW_PROJECT the same move succeeds and the size follows. mle_OldPos keeps
    // the position before the move.
    MoveCursorEntry(a, e, 150000, -1, 0, nullptr);
    EXPECT_EQ(e->mle_StartSample, 100000);
    EXPECT_EQ(e->mle_OldPos, 1000);
    EXPECT_EQ(a->pi_Size, 100000);
    MoveCursorEntry(a, e, 150000, -1, MCE_GROW_PROJECT, nullptr);
    EXPECT_EQ(e->mle_StartSample, 150000);
    EXPECT_EQ(a->pi_Size, 150000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 150000);
}

// The pair keeps its distance of 4000 in both directions: START at 3000 puts END at 7000, START at
// 2000 puts it at 6000. With MCE_NO_LINKED only START moves. Unlinking through END is enough to
// dissolve the pair for START as well.
TEST_F(MarkersTest, ALinkedStartTakesItsEndAlong) {
    MarkerListEntry* s = Make(MT_START, 1000);
    MarkerListEntry* e = Make(MT_END, 5000);
    LinkMarkers(s, e);
    EXPECT_EQ(GetEndOfStart(a, s), e);
    EXPECT_EQ(GetStartOfEnd(a, e), s);
    MoveCursorEntry(a, s, 3000, -1, 0, nullptr);
    EXPECT_EQ(e->mle_StartSample, 7000);
    MoveCursorEntry(a, s, 2000, -1, 0, nullptr);
    EXPECT_EQ(e->mle_StartSample, 6000);
    MoveCursorEntry(a, s, 2500, -1, MCE_NO_LINKED, nullptr);
    EXPECT_EQ(e->mle_StartSample, 6000);
    EXPECT_EQ(a->RangeInfo.ri_Left, 2500);
    UnlinkMarker(e);
    EXPECT_EQ(GetEndOfStart(a, s), nullptr);
}

TEST_F(MarkersTest, AStartMovedBehindTheEndSendsTheEndToTheProjectEnd) {
    MarkerListEntry* s = Make(MT_START, 1000);
    MarkerListEntry* e = Make(MT_END, 5000);
    // START lands at 8000, behind END at 5000. As the range may not be reversed, END goes to the
    // project's end at 100000.
    MoveCursorEntry(a, s, 8000, -1, 0, nullptr);
    EXPECT_EQ(e->mle_StartSample, 100000);
    EXPECT_EQ(a->RangeInfo.ri_Left, 8000);

    // While the tempo-finding dialog is open the two swap.
    int window = 0;
    // Only whether the pointer is null matters here, so the address of a local will do. It is set
    // back to null before the local goes out of scope.
    SetFindBpmWindow(&window);
    MoveCursorEntry(a, e, 50000, -1, MCE_NO_END_LINK, nullptr);
    // START is sent to 60000, past END at 50000. Instead of pushing END away the two trade places,
    // so START ends at 50000 and END at 60000.
    MoveCursorEntry(a, s, 60000, -1, 0, nullptr);
    SetFindBpmWindow(nullptr);
    EXPECT_EQ(List(), (std::vector<std::string>{"S@50000", "E@60000"}));
    EXPECT_EQ(a->RangeInfo.ri_Left, 50000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 60000);
}

TEST_F(MarkersTest, SetRangeMarkersNeverLetsTheTwoCross) {
    Make(MT_START, 1000);
    Make(MT_END, 2000);
    // An empty range and a reversed one are both refused, and the old range stays as it was.
    EXPECT_EQ(SetRangeMarkers(a, 5000, 5000), 0);
    EXPECT_EQ(SetRangeMarkers(a, 6000, 5000), 0);
    EXPECT_EQ(GetRangeStartPos(a), 1000);
    EXPECT_EQ(SetRangeMarkers(a, 30000, 40000), 1); // beyond END: END moves first
    EXPECT_EQ(GetRangeStartPos(a), 30000);
    EXPECT_EQ(GetRangeEndPos(a), 40000);
    // The opposite case: the new range lies wholly before START at 30000, so END could not go to
    // 200 first without crossing it.
    EXPECT_EQ(SetRangeMarkers(a, 100, 200), 1);
    EXPECT_EQ(a->RangeInfo.ri_Left, 100);
    EXPECT_EQ(a->RangeInfo.ri_Right, 200);
}

// The search is strict, so a marker at the starting position itself is not found: from 4000
// forward there is nothing, and the answer is -1. From 2500 forward MT_ANY skips the general
// marker at 3000 and gives 4000, while asking for MT_GENERAL finds it. A second type widens the
// search.
TEST_F(MarkersTest, NeighboursAndDistancesFollowTheWantedTypes) {
    Make(MT_SCENE, 1000);
    Make(MT_COMM_START, 2000);
    Make(MT_GENERAL, 3000, "g");
    Make(MT_COMM_END, 4000);
    struct Case {
        int32_t position, direction, wanted, second, expected;
    } cases[] = {
        {2500, -1, MT_ANY, -1, 2000},    {2500, 1, MT_ANY, -1, 4000}, // type 0 is not "any"
        {2500, 1, MT_GENERAL, -1, 3000}, {2500, -1, MT_SCENE, MT_COMM_END, 1000},
        {4000, 1, MT_ANY, -1, -1},       {1000, -1, MT_ANY, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNeighbourMarkerPos(a, c.position, c.direction, c.wanted, c.second), c.expected)
            << c.position << " " << c.direction << " " << c.wanted;
    // With 0 the general marker counts, so 3500 - 3000 gives 500; with 1 it is skipped and 3500 -
    // 2000 gives 1500. Where no marker follows, the distance is 0 and not -1.
    EXPECT_EQ(DistanceToPrevMarker(a, 3500, 0), 500);
    EXPECT_EQ(DistanceToPrevMarker(a, 3500, 1), 1500);
    EXPECT_EQ(DistanceToNextMarker(a, 2500, 1), 1500);
    EXPECT_EQ(DistanceToNextMarker(a, 5000, 0), 0);
}

TEST_F(MarkersTest, CopiesDuplicateTheTextsAndFreeingReleasesThem) {
    // Taken before the first marker exists, so the final comparison covers both markers and both
    // texts.
    const int64_t heap = GetMemoryTypeBytes(1);
    MarkerListEntry* m = Make(MT_CHAPTER, 100, "Chap");
    // The text has to come from CoreAlloc, because freeing the marker releases it. A copy needs a
    // text of its own; sharing the pointer would release the same block twice.
    m->mle_Texts[0] = static_cast<char*>(CoreAlloc(5, 1));
    std::memcpy(m->mle_Texts[0], "text", 5);
    MarkerListEntry* c = NewCursorEntry(a, MT_CHAPTER, nullptr, m);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->mle_Texts[0], m->mle_Texts[0]);
    EXPECT_STREQ(c->mle_Texts[0], "text");
    EXPECT_STREQ(c->mle_Name, "Chap");
    FreeAllMarkers(&a->pi_CursorList.list, &a->pi_CursorList.count);
    EXPECT_EQ(a->pi_CursorList.count, 0);
    EXPECT_EQ(GetMemoryTypeBytes(1), heap);
}

TEST_F(MarkersTest, RangeCopiesShiftPositions) {
    ProjektInfo* b = NewArrangement(1, 100000);
    Make(MT_START, 0);
    Make(MT_SCENE, 1000);
    Make(MT_SCENE, 6000);
    Make(MT_END, 9000);
    // Positions become relative to the start of the range: 1000 - 500 gives 500 and 6000 - 500
    // gives 5500. START at 0 and END at 9000 lie outside the range, so b receives two markers.
    CopyMarkersInRange(a, b, 500, 7000);
    EXPECT_EQ(GetRangeStartPos(b), -1);
    EXPECT_EQ(GetNeighbourMarkerPos(b, 0, 1, MT_SCENE, -1), 500);
    EXPECT_EQ(b->pi_CursorList.count, 2);
    DeleteMarkersInRange(b, 0, 100000, nullptr, 0);
    // The offsets add up: the scene at 1000 arrives at 1000 + 100 + 10 = 1110.
    CopyMarkersShifted(a, b, 100, 0, 10);
    EXPECT_EQ(b->pi_CursorList.count, 2); // START and END stay behind
    EXPECT_EQ(GetNeighbourMarkerPos(b, 0, 1, MT_SCENE, -1), 1110);
}

TEST_F(MarkersTest, DeleteInRangeHonoursTheNameFilter) {
    Make(MT_POSITION, 100, "1");
    Make(MT_POSITION, 200, "10");
    Make(MT_POSITION, 300, "2");
    // Only the first character is compared, so "10" matches the filter "1" and goes. The marker
    // "1" stays because 100 lies before the range, and "2" because its name does not match.
    DeleteMarkersInRange(a, 150, 300, "1", 1);
    EXPECT_EQ(List(), (std::vector<std::string>{"1@100", "2@300"}));
}

TEST_F(MarkersTest, PositionMarkersAreSetMovedDistributedAndDeleted) {
    // A position marker is set where the range begins, so changing ri_Left chooses the place.
    // Setting number 3 a second time moves the same entry and makes no new one.
    a->RangeInfo.ri_Left = 4000;
    MarkerListEntry* m = SetPositionMarker(a, 3, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->mle_Name, "3");
    EXPECT_EQ(GetUndoCount(a), 1);
    a->RangeInfo.ri_Left = 5000;
    EXPECT_EQ(SetPositionMarker(a, 3, 0), m);
    EXPECT_EQ(m->mle_StartSample, 5000);

    Make(MT_START, 10000);
    Make(MT_END, 40000);
    // The markers are one range length apart: 10000, 40000 and 70000. The existing "3" is moved
    // there from 5000. A fourth would start at 100000 and end at 130000.
    DistributePositionMarkers(a); // L = 30000 from 10000: "4" on would end past 100000
    EXPECT_EQ(FindCursorEntry(a, MT_POSITION, "1")->mle_StartSample, 10000);
    EXPECT_EQ(FindCursorEntry(a, MT_POSITION, "2")->mle_StartSample, 40000);
    EXPECT_EQ(FindCursorEntry(a, MT_POSITION, "3")->mle_StartSample, 70000);
    EXPECT_EQ(FindCursorEntry(a, MT_POSITION, "4"), nullptr);
    DeletePositionMarkers(a);
    EXPECT_EQ(FindCursorEntry(a, MT_POSITION, nullptr), nullptr);
    EXPECT_GT(GetProjektChangeCount(a), 0);
}

TEST_F(MarkersTest, SettingAnExistingMarkerMovesIt) {
    MarkerListEntry* m = SetCursorEntry(a, "x", MT_CHAPTER, 500, 0x1);
    // Found again by name and type, the entry is moved, and the new flag is added to the old: 0x1
    // | 0x4 gives 0x5.
    EXPECT_EQ(SetCursorEntry(a, "x", MT_CHAPTER, 100, 0x4), m);
    EXPECT_EQ(m->mle_StartSample, 100);
    EXPECT_EQ(m->mle_PosCopy, 100);
    EXPECT_EQ(m->mle_Flags, 0x5u);
    EXPECT_EQ(a->pi_CurrentCursor, m);
    EXPECT_EQ(FindMarkerByName(a, "x"), m);
}

TEST_F(MarkersTest, SteppingSnapsToTheGrid) {
    a->pi_GridStep = 1000.0;
    MarkerListEntry* s = Make(MT_START, 2400);
    // From 2400 the nearest grid line is 2000, and steps are counted from there: +1 gives 3000 and
    // -1 gives 1000. Five steps back would be -3000, which is held at 0.
    EXPECT_EQ(SnapMarkerPosition(a, s, 1, 1000.0), 3000);
    EXPECT_EQ(SnapMarkerPosition(a, s, -1, 1000.0), 1000);
    EXPECT_EQ(SnapMarkerPosition(a, s, 0, 1000.0), 2000);
    EXPECT_EQ(SnapMarkerPosition(a, s, -5, 1000.0), 0);
    EXPECT_DOUBLE_EQ(GetStepSize(a, 1), 48.0);
    EXPECT_DOUBLE_EQ(GetStepSize(a, 7), 24000.0); // one beat at 120 BPM
    // With the raster off the step falls to a single sample.
    a->pi_RasterOn = 0;
    EXPECT_DOUBLE_EQ(GetNudgeStep(a, 1), 1.0);
}

TEST_F(MarkersTest, AnEndAtTheLastObjectFollowsTheArrangementEnd) {
    AddObject(a, 0, 0, 20000);
    MarkerListEntry* s = Make(MT_START, 0);
    MarkerListEntry* e = Make(MT_END, 5000);
    // END now meets the end of the last object at 20000, so it gets the flag and leaves its group
    // with START. Moved away to 10000 it is linked once more, and SetEndToArrangementEnd brings it
    // back and unlinks it.
    MoveCursorEntry(a, e, 20000, -1, 0, nullptr);
    EXPECT_NE(e->mle_Flags & MLE_END_AT_LAST_OBJECT, 0u);
    EXPECT_EQ(e->mle_Group, 0);
    MoveCursorEntry(a, e, 10000, -1, 0, nullptr);
    EXPECT_NE(e->mle_Group, 0); // linked to START again
    EXPECT_EQ(e->mle_Group, s->mle_Group);
    SetEndToArrangementEnd(a);
    EXPECT_EQ(e->mle_StartSample, 20000);
    EXPECT_EQ(e->mle_Group, 0);
}

} // namespace

namespace {

TEST_F(MarkersTest, TheCursorJumpsToPositionsAndPositionMarkers) {
    // The view shows 0 to 10000, so 5000 is visible without scrolling but 30000 is not.
    // pi_CurrentView picks which of the track's views is meant.
    Track(a, 0)->si_TrackViews[0].tvs_Start = 0;
    Track(a, 0)->si_TrackViews[0].tvs_End = 10000;
    a->pi_CurrentView = 0;
    SetCursorToPosition(a, 5000);
    EXPECT_EQ(GetRangeStartPos(a), 5000);
    EXPECT_EQ(IsCursorInView(a), 1);
    a->RangeInfo.ri_Left = 30000;
    SetPositionMarker(a, 2, 0);
    GotoPositionMarker(a, 2);
    EXPECT_EQ(GetRangeStartPos(a), 30000);
    EXPECT_EQ(IsCursorInView(a), 1); // the view was scrolled to it
    GotoPositionMarker(a, 7);        // no such marker
    EXPECT_EQ(GetRangeStartPos(a), 30000);
    SetCursorToStart(a);
    EXPECT_EQ(GetRangeStartPos(a), 0);
}

} // namespace
