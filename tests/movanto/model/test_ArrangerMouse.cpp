#include "model/ArrangerMouse.h"

#include "ObjectsOnTracksFixture.h"
#include "TraceLogCapture.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectDragMouse.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objectstest::ObjectsTest;
using searchtest::kRowHeight;

// The rows of the fixture: 100 samples a pixel, track i from y = 40 i to 40 i + 39.
int32_t X(int32_t position) {
    return position / 100;
}
int32_t Y(int32_t track) {
    return track * kRowHeight + kRowHeight / 2;
}

// A small view geometry: a 6-pixel start strip and end strip over the row, a 12 x 12 menu button
// left of the end at the bottom, none under 12 pixels.
void FakeHitRects(ObjectHitRects* r, PlayListEntry* o, TrackViewState* row, SampleInfo*, ProjektInfo*) {
    const int32_t left = PositionToViewXClamped(row, o->ple_StartZeit);
    const int32_t right = PositionToViewXClamped(row, o->ple_EndZeit);
    if (right - left < 12)
        return;
    const int32_t top = row->tvs_Y, bottom = row->tvs_Y + row->tvs_Height - 1;
    r->ohr_StartStrip = RECT{left, top, left + 5, bottom};
    r->ohr_EndStrip = RECT{right - 5, top, right, bottom};
    if (right - left > 24)
        r->ohr_MenuButton = RECT{right - 26, bottom - 11, right - 7, bottom};
}

class ArrangerMouseTest : public ObjectsTest {
public:
    void SetUp() override {
        ObjectsTest::SetUp();
        CancelArrangerGesture(nullptr);
        ClearMoveState();
        keptTool = GetEditToolWord();
        keptOptions = GetEditOptions();
        SetEditToolWord(ARR_TOOL_PLAIN);
        SetEditOptions(0);
        media = model->Media(SI_MEMORY);
        media->si_Size = 1000000;
        media->si_Channels = 1;
        SetObjectHitRectsService(&FakeHitRects);
    }
    void TearDown() override {
        CancelArrangerGesture(nullptr);
        SetObjectHitRectsService(nullptr);
        for (ProjektInfo* a : arrangements)
            DeleteAllUndoProjekts(a);
        ClearMoveState();
        SetEditToolWord(keptTool);
        SetEditOptions(keptOptions);
        ObjectsTest::TearDown();
    }
    ProjektInfo* Plain(int tracks) {
        ProjektInfo* a = Arrangement(tracks);
        a->pi_RasterOn = 0; // positions follow the mouse exactly
        arrangements.push_back(a);
        return a;
    }
    PlayListEntry* Clip(SampleInfo* t, int32_t start, int32_t end, bool selected = false) {
        PlayListEntry* o = Add(t, start, end, media);
        o->ple_StartSample = o->ple_OrigStartSample = 50000;
        o->ple_EndSample = o->ple_OrigEndSample = 50000 + (end - start);
        if (selected)
            o->ple_Flags |= PLE_SELECTED;
        return o;
    }
    void Drag(ProjektInfo* a, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t keys = 0) {
        ArrangerLButtonDown(nullptr, a, x0, y0, keys, 0, false);
        ArrangerMouseMove(a, (x0 + x1) / 2, (y0 + y1) / 2, keys, 0, 0);
        ArrangerMouseMove(a, x1, y1, keys, 0, 0);
        ArrangerLButtonUp(nullptr, a, x1, y1, keys);
    }
    int32_t IndexOf(ProjektInfo* a, PlayListEntry* o) { return GetTrackIndexOfObject(a, o); }

    SampleInfo* media = nullptr;
    uint32_t keptTool = 0, keptOptions = 0;
    std::vector<ProjektInfo*> arrangements;
};

TEST_F(ArrangerMouseTest, APlainDragMovesTheSelectionByTheMousesTravelAndTracks) {
    ProjektInfo* a = Plain(4);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    PlayListEntry* other = Clip(Track(a, 1), 30000, 40000, true);
    const int32_t changes = GetProjektChangeCount(a);
    // Clicked in its middle, dragged 80 pixels right and one row down.
    Drag(a, X(15000), Y(0), X(15000) + 80, Y(1));
    EXPECT_EQ(o->ple_StartZeit, 18000);
    EXPECT_EQ(o->ple_EndZeit, 28000);
    EXPECT_EQ(IndexOf(a, o), 1);
    // A click without Shift or Ctrl on an unselected object drops the old selection.
    EXPECT_EQ(other->ple_StartZeit, 30000);
    EXPECT_FALSE(modelwalk::IsSelected(other));
    EXPECT_TRUE(modelwalk::IsSelected(o));
    EXPECT_EQ(o->ple_Flags & PLE_MOVED, 0u);
    EXPECT_GT(GetProjektChangeCount(a), changes);
    EXPECT_FALSE(GetArrangerGesture().ag_Armed);
}

TEST_F(ArrangerMouseTest, DragsPastTheTracksOrBeforeZeroAreClampedKeepingTheShape) {
    ProjektInfo* a = Plain(5);
    PlayListEntry* upper = Clip(Track(a, 2), 10000, 20000, true);
    PlayListEntry* lower = Clip(Track(a, 3), 12000, 22000, true);
    // Three rows down from track 2: the block stops at tracks 3 and 4.
    Drag(a, X(15000), Y(2), X(15000), Y(2) + 3 * kRowHeight, ARR_KEY_SHIFT);
    EXPECT_EQ(IndexOf(a, upper), 3);
    EXPECT_EQ(IndexOf(a, lower), 4);
    EXPECT_EQ(upper->ple_StartZeit, 10000); // Shift: tracks only
    // The lower one dragged far up and to the left: tracks 0 and 1, the first start at 0, the
    // distance kept.
    Drag(a, X(15000), Y(4), 0, Y(0));
    EXPECT_EQ(IndexOf(a, upper), 0);
    EXPECT_EQ(IndexOf(a, lower), 1);
    EXPECT_EQ(upper->ple_StartZeit, 0);
    EXPECT_EQ(lower->ple_StartZeit, 2000);
}

TEST_F(ArrangerMouseTest, RegionsDecideTheDragAndNarrowObjectsHaveNone) {
    struct Case {
        const char* what;
        int32_t start, end;
        int32_t clickX; // relative to the object's left pixel
        int32_t wantStart, wantEnd;
    };
    // Objects are dragged 20 pixels (2000 samples) right after the click.
    const Case cases[] = {
        {"first pixel inside the object", 20000, 40000, 1, 22000, 40000},
        {"right edge of the start strip (inside)", 20000, 40000, 5, 22000, 40000},
        {"just right of the start strip", 20000, 40000, 6, 22000, 42000},
        {"left edge of the end strip (inside)", 20000, 40000, 195, 20000, 42000},
        {"just left of the end strip", 20000, 40000, 194, 22000, 42000},
        {"the object's end pixel: not on the object", 20000, 40000, 200, 20000, 40000},
        {"11 pixels wide: moved, never trimmed", 20000, 21100, 1, 22000, 23100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Plain(2);
        PlayListEntry* o = Clip(Track(a, 0), c.start, c.end);
        const int32_t x = X(c.start) + c.clickX;
        Drag(a, x, Y(0), x + 20, Y(0));
        EXPECT_EQ(o->ple_StartZeit, c.wantStart);
        EXPECT_EQ(o->ple_EndZeit, c.wantEnd);
    }
}

TEST_F(ArrangerMouseTest, TheMenuButtonAsksForTheObjectsMenuInsteadOfDragging) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 20000, 40000);
    const int32_t x = X(40000) - 10, y = Y(0) + kRowHeight / 2 - 2;
    Drag(a, x, y, x + 30, y);
    EXPECT_EQ(o->ple_StartZeit, 20000);
    EXPECT_EQ(GetArrangerGesture().ag_MenuId, 1013);
    // With menus suppressed the click moves it.
    ArrangerLButtonDown(nullptr, a, x, y, 0, 0, true);
    EXPECT_EQ(GetArrangerGesture().ag_MenuId, 0);
    EXPECT_TRUE(GetArrangerGesture().ag_Armed);
}

TEST_F(ArrangerMouseTest, ClicksSelectDeselectAndExtend) {
    ProjektInfo* a = Plain(3);
    PlayListEntry* first = Clip(Track(a, 0), 10000, 20000, true);
    PlayListEntry* partner = Clip(Track(a, 1), 10000, 20000, true);
    first->ple_Group = partner->ple_Group = 7;
    PlayListEntry* far = Clip(Track(a, 2), 50000, 60000);
    PlayListEntry* between = Clip(Track(a, 1), 30000, 40000);

    // Ctrl click on a selected object, no move: it leaves the selection with its group.
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), ARR_KEY_CONTROL, 0, false);
    ArrangerLButtonUp(nullptr, a, X(15000), Y(0), ARR_KEY_CONTROL);
    EXPECT_FALSE(modelwalk::IsSelected(first));
    EXPECT_FALSE(modelwalk::IsSelected(partner));
    EXPECT_EQ(first->ple_StartZeit, 10000);

    // Shift click extends to the rectangle of the selection and the clicked object.
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerLButtonUp(nullptr, a, X(15000), Y(0), 0);
    EXPECT_TRUE(modelwalk::IsSelected(first));
    EXPECT_TRUE(modelwalk::IsSelected(partner)); // its group
    ArrangerLButtonDown(nullptr, a, X(55000), Y(2), ARR_KEY_SHIFT, 0, false);
    ArrangerLButtonUp(nullptr, a, X(55000), Y(2), ARR_KEY_SHIFT);
    for (PlayListEntry* o : {first, partner, far, between})
        EXPECT_TRUE(modelwalk::IsSelected(o));
}

TEST_F(ArrangerMouseTest, ALassoSelectsTheSameObjectsInEitherDirection) {
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"down and right", X(27000), Y(0), X(65000), Y(1)},
        {"up and left", X(65000), Y(1), X(27000), Y(0)},
        {"past the rows' right end and below the rows", X(27000), Y(0), 5000, Y(1) + 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Plain(3);
        PlayListEntry* left = Clip(Track(a, 0), 10000, 20000);    // ends before the lasso
        PlayListEntry* touched = Clip(Track(a, 1), 20000, 28000); // overlaps its start
        PlayListEntry* inside = Clip(Track(a, 1), 40000, 50000);
        PlayListEntry* below = Clip(Track(a, 2), 40000, 50000);
        Drag(a, c.x0, c.y0, c.x1, c.y1);
        EXPECT_FALSE(modelwalk::IsSelected(left));
        EXPECT_TRUE(modelwalk::IsSelected(touched));
        EXPECT_TRUE(modelwalk::IsSelected(inside));
        EXPECT_EQ(modelwalk::IsSelected(below), c.y1 > Y(2) - kRowHeight / 2 + kRowHeight);
        EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0);
        EXPECT_EQ(touched->ple_StartZeit, 20000);
    }
}

TEST_F(ArrangerMouseTest, AClickOutsideEveryRowStartsNothing) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000, true);
    for (POINT p : {POINT{X(15000), -5}, POINT{X(15000), 2 * kRowHeight + 3}, POINT{1200, Y(0)}}) {
        ArrangerLButtonDown(nullptr, a, p.x, p.y, 0, 0, false);
        EXPECT_FALSE(GetArrangerGesture().ag_Armed);
        EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0);
        EXPECT_EQ(GetArrangerGesture().ag_ClickedTrackIndex, -1);
        ArrangerMouseMove(a, p.x + 50, Y(1), 0, 0, 0);
        ArrangerLButtonUp(nullptr, a, p.x + 50, Y(1), 0);
    }
    EXPECT_TRUE(modelwalk::IsSelected(o));
    EXPECT_EQ(o->ple_StartZeit, 10000);
}

TEST_F(ArrangerMouseTest, ACtrlDragCopiesOnceAfterLeavingTheClickArea) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000, true);
    const int32_t x = X(15000), y = Y(0);
    ArrangerLButtonDown(nullptr, a, x, y, ARR_KEY_CONTROL, 0, false);
    ArrangerMouseMove(a, x + 5, y + 5, ARR_KEY_CONTROL, 0, 0); // inside the 5 x 6 area
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 1);
    ArrangerMouseMove(a, x + 30, y, ARR_KEY_CONTROL, 0, 0);
    ArrangerMouseMove(a, x + 60, y, ARR_KEY_CONTROL, 0, 0);
    ArrangerLButtonUp(nullptr, a, x + 60, y, ARR_KEY_CONTROL);
    ASSERT_EQ(Track(a, 0)->si_PlayListEntryList.count, 2);
    EXPECT_EQ(o->ple_StartZeit, 10000); // the original stays
    PlayListEntry* copy = modelwalk::NextObject(o);
    ASSERT_NE(copy, nullptr);
    // The copy lies behind the original and takes the drag (and the selection) from there.
    EXPECT_EQ(copy->ple_StartZeit, 26000);
    EXPECT_TRUE(modelwalk::IsSelected(copy));
    EXPECT_FALSE(modelwalk::IsSelected(o));
}

TEST_F(ArrangerMouseTest, ADragIntoAnotherArrangementBringsTheSampleRate) {
    ProjektInfo* a = Plain(2);
    ProjektInfo* b = Plain(2);
    b->pi_Periods = 44100;
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerMouseMove(b, X(15000) + 100, Y(1), 0, 0, 0);
    ArrangerLButtonUp(nullptr, b, X(15000) + 100, Y(1), 0);
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 0);
    EXPECT_EQ(GetTrackIndexOfObject(b, o), 1);
    EXPECT_EQ(o->ple_StartZeit, 20000);
    EXPECT_EQ(b->pi_Periods, 48000);
}

TEST_F(ArrangerMouseTest, ALostCaptureOrAClosedWindowEndsTheGesture) {
    ProjektInfo* a = Plain(2);
    ProjektInfo* other = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(15000) + 50, Y(0), 0, 0, 0);
    EXPECT_EQ(o->ple_StartZeit, 15000);
    // Another window going leaves this gesture alone.
    CancelArrangerGesture(other);
    EXPECT_TRUE(GetArrangerGesture().ag_Armed);
    const int32_t undo = GetUndoCount(a);
    CancelArrangerGesture(a);
    const ArrangerGesture& g = GetArrangerGesture();
    EXPECT_FALSE(g.ag_Armed);
    EXPECT_EQ(g.ag_Clicked, nullptr);
    EXPECT_EQ(g.ag_Arrangement, nullptr);
    EXPECT_EQ(o->ple_Flags & PLE_MOVED, 0u);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    for (int w = 0; w < MOVE_STATE_WORDS; ++w)
        EXPECT_EQ(GetMoveState()[w], 0);
    // Later moves and the button up find no gesture.
    ArrangerMouseMove(a, X(15000) + 90, Y(0), 0, 0, 0);
    ArrangerLButtonUp(nullptr, a, X(15000) + 90, Y(0), 0);
    EXPECT_EQ(o->ple_StartZeit, 15000);

    // A lasso cut short selects nothing.
    ArrangerLButtonDown(nullptr, a, X(50000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(5000), Y(1), 0, 0, 0);
    CancelArrangerGesture(a);
    ArrangerLButtonUp(nullptr, a, X(5000), Y(1), 0);
    EXPECT_FALSE(modelwalk::IsSelected(o));
}

TEST_F(ArrangerMouseTest, TheLassoTracesWithoutADeviceContext) {
    modeltest::TraceLogCapture log;
    ProjektInfo* a = Plain(1);
    ArrangerLButtonDown(nullptr, a, 100, Y(0), 0, 0, false);
    EXPECT_TRUE(log.Has("Kein pDc in DrawLasso"));
    ArrangerLButtonUp(nullptr, a, 100, Y(0), 0);
}

TEST_F(ArrangerMouseTest, ScrubbingOwnsTheRangeUntilTheButtonGoesUp) {
    ProjektInfo* a = Plain(1);
    Clip(Track(a, 0), 0, 50000);
    SetEditToolWord(ARR_TOOL_PLAIN | ARR_TOOL_SCRUB);
    a->pi_ViewFlags = 0x8u | 0x1u;
    const MarkerDescriptor ds{1000, 0, 0x7FFF, -0x8000, nullptr};
    const MarkerDescriptor de{80000, 0, 0x7FFF, -0x8000, nullptr};
    MarkerListEntry* start = NewCursorEntry(a, MT_START, &ds, nullptr);
    MarkerListEntry* end = NewCursorEntry(a, MT_END, &de, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    TakeScrubPlayRequests();

    ArrangerLButtonDown(nullptr, a, X(20000), Y(0), 0, 0, false);
    EXPECT_TRUE(IsScrubbing());
    EXPECT_EQ(a->RangeInfo.ri_Left, 20000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 20000 + SCRUB_LENGTH);
    EXPECT_EQ(a->pi_ViewFlags, 0x1u); // no loop
    EXPECT_EQ(TakeScrubPlayRequests(), 1);
    ArrangerMouseMove(a, X(30000), Y(0), 0, 0, 0);
    EXPECT_EQ(a->RangeInfo.ri_Left, 30000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 30000 + SCRUB_LENGTH);
    // A moved END leaves the scrub window alone; a moved START takes it along.
    MoveCursorEntry(a, end, 70000, -1, 0, nullptr);
    EXPECT_EQ(a->RangeInfo.ri_Left, 30000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 30000 + SCRUB_LENGTH);
    MoveCursorEntry(a, start, 2000, -1, 0, nullptr);
    EXPECT_EQ(a->RangeInfo.ri_Left, 2000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 2000 + SCRUB_LENGTH);
    // The button up gives the range back to the markers.
    ArrangerLButtonUp(nullptr, a, X(30000), Y(0), 0);
    EXPECT_FALSE(IsScrubbing());
    EXPECT_EQ(a->pi_ViewFlags, 0x9u);
    EXPECT_EQ(a->RangeInfo.ri_Left, 2000);
    EXPECT_EQ(a->RangeInfo.ri_Right, end->mle_StartSample); // the linked END came along to the right
    EXPECT_EQ(end->mle_StartSample, 71000);
    FreeAllMarkers(&a->pi_CursorList.list, &a->pi_CursorList.count);
}

TEST_F(ArrangerMouseTest, TheFeedbackTextFollowsTheMode) {
    ProjektInfo* a = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 48000, 96000);
    ArrangerLButtonDown(nullptr, a, X(96000) - 2, Y(0), 0, 0, false);
    EXPECT_STREQ(GetDragInfoText(), "E: 0:00:02.000");
    ArrangerMouseMove(a, X(96000) - 2 + 24, Y(0), 0, 0, 0);
    EXPECT_STREQ(GetDragInfoText(), "E: 0:00:02.050");
    ArrangerLButtonUp(nullptr, a, X(96000) + 22, Y(0), 0);
    ArrangerLButtonDown(nullptr, a, X(60000), Y(0), 0, 0, false);
    EXPECT_STREQ(GetDragInfoText(), "S: 0:00:01.000 E: 0:00:02.050");
    ArrangerLButtonUp(nullptr, a, X(60000), Y(0), 0);

    // The volume in dB, truncated toward zero; 0 counts as 1.
    struct Case {
        int32_t volume;
        const char* text;
    };
    const Case cases[] = {{65535, "V: 0 dB"}, {32768, "V: -6 dB"}, {6554, "V: -19 dB"}, {0, "V: -96 dB"}};
    for (const Case& c : cases) {
        o->ple_Volume = c.volume;
        ShowDragInfo(a, Track(a, 0), o, DRAG_INFO_VOLUME, 0);
        EXPECT_STREQ(GetDragInfoText(), c.text) << c.volume;
    }
    SetDragInfoSuppressed(1);
    ShowDragInfo(a, Track(a, 0), o, DRAG_INFO_START, 0);
    EXPECT_STREQ(GetDragInfoText(), "V: -96 dB");
    SetDragInfoSuppressed(0);
}

} // namespace
