#include "model/CursorStepping.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/Snapping.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"

#include "ArrangementFixture.h"

#include <windows.h>

#include <cstring>

namespace {

using arrangementtest::ArrangementTest;

// One frame at 25 fps and 48 kHz: the positions of these tests are counted in frames.
constexpr int32_t kFrame = 1920;

// An arrangement of 200 frames showing frames 0..50 in view 0, with START at frame 2; raster off,
// so that positions stay where the steps put them.
class CursorSteppingTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        a = NewArrangement(2, 200 * kFrame);
        ASSERT_NE(a, nullptr);
        a->pi_RasterOn = 0;
        a->pi_CurrentView = 0;
        a->pi_DrawMode = 1;
        SetDrawModeProperties(1, DRAWMODE_DEFAULT);
        ShowFrames(0, 50);
        MarkerDescriptor d{2 * kFrame, 2 * kFrame, 0x7FFF, -0x8000, nullptr};
        start = NewCursorEntry(a, MT_START, &d, nullptr);
        ASSERT_NE(start, nullptr);
        a->RangeInfo.ri_Left = start->mle_StartSample;
        TakeFrameRequest(a, nullptr);
    }
    void TearDown() override {
        SetDrawModeProperties(1, DefaultDrawModeProperties(1));
        ArrangementTest::TearDown();
    }
    void ShowFrames(int32_t first, int32_t last) {
        for (int i = 0; i < 2; ++i) {
            TrackViewState& tvs = Track(a, i)->si_TrackViews[0];
            tvs.tvs_X = 0;
            tvs.tvs_Width = 500;
            tvs.tvs_Height = 40;
            tvs.tvs_Start = first * kFrame;
            tvs.tvs_End = last * kFrame;
        }
    }
    int32_t ViewStart(int track = 0) { return Track(a, track)->si_TrackViews[0].tvs_Start; }
    ProjektInfo* a = nullptr;
    MarkerListEntry* start = nullptr;
};

TEST_F(CursorSteppingTest, StepsByPageStepEdgeAndMarker) {
    AddObject(a, 1, 70 * kFrame, 80 * kFrame);
    MarkerDescriptor scene{60 * kFrame, 60 * kFrame, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(a, MT_SCENE, &scene, nullptr);
    a->pi_GridStep = 3 * kFrame; // the view step (kind 6) without view metrics
    struct Case {
        int32_t kind, direction;
        int32_t cursorFrame, viewStartFrame; // afterwards
    };
    const Case cases[] = {
        {STEP_CURSOR_PAGE, STEP_FORWARD, 52, 50},   // the cursor keeps its place in the page
        {STEP_CURSOR_STEP, STEP_FORWARD, 55, 53},   // three frames, the view along
        {STEP_CURSOR_MARKER, STEP_FORWARD, 60, 53}, // the scene marker
        {STEP_CURSOR_EDGE, STEP_FORWARD, 70, 53},   // the object's start on the second track
        {STEP_CURSOR_EDGE, STEP_FORWARD, 80, 53},   // its end
        {STEP_CURSOR_EDGE, STEP_BACK, 70, 53},      {STEP_CURSOR_MARKER, STEP_BACK, 60, 53},
        {STEP_CURSOR_STEP, STEP_BACK, 57, 50},      {STEP_CURSOR_PAGE, STEP_BACK, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " direction " << c.direction);
        EXPECT_EQ(StepCursor(a, c.kind, c.direction, 0, 0), 1);
        EXPECT_EQ(GetCursorPosition(a), c.cursorFrame * kFrame);
        EXPECT_EQ(start->mle_StartSample, c.cursorFrame * kFrame);
        EXPECT_EQ(ViewStart(), c.viewStartFrame * kFrame);
        EXPECT_EQ(ViewStart(1), ViewStart()) << "every track of the view takes the span";
    }
}

TEST_F(CursorSteppingTest, NothingMovesAtTheEndsOrInAnEmptyArrangement) {
    // At the start of the arrangement a page back cannot scroll, and the cursor keeps its place.
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_PAGE, STEP_BACK, 0, 0), 0);
    EXPECT_EQ(GetCursorPosition(a), 2 * kFrame);
    // No object edge and no marker behind START.
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_EDGE, STEP_FORWARD, 0, 0), 0);
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_MARKER, STEP_FORWARD, 0, 0), 0);
    EXPECT_EQ(StepCursor(a, 9, STEP_FORWARD, 0, 0), 0);
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_PAGE, 3, 0, 0), 0);
    EXPECT_EQ(GetCursorPosition(a), 2 * kFrame);
    a->pi_Size = 0;
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_PAGE, STEP_FORWARD, 0, 0), 0);
    EXPECT_EQ(StepCursor(nullptr, STEP_CURSOR_PAGE, STEP_FORWARD, 0, 0), 0);
    EXPECT_EQ(GetCursorPosition(nullptr), 0);
}

TEST_F(CursorSteppingTest, ACursorOutsideTheViewStepsFromTheViewStart) {
    ShowFrames(100, 150);
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_PAGE, STEP_FORWARD, 0, 0), 1);
    EXPECT_EQ(ViewStart(), 150 * kFrame); // the last page: the span stays inside the arrangement
    EXPECT_EQ(GetCursorPosition(a), 150 * kFrame);
}

TEST_F(CursorSteppingTest, AStoryboardStepsClipByClip) {
    SetDrawModeProperties(1, DRAWMODE_STORYBOARD);
    AddObject(a, 0, 0, 5 * kFrame);
    AddObject(a, 0, 5 * kFrame, 8 * kFrame);
    AddObject(a, 0, 8 * kFrame, 20 * kFrame);
    // The cursor is shown: a step goes to the next clip, and an object edge step is a step too.
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_STEP, STEP_FORWARD, 0, 0), 1);
    EXPECT_EQ(GetCursorPosition(a), 5 * kFrame);
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_EDGE, STEP_FORWARD, 0, 0), 1);
    EXPECT_EQ(GetCursorPosition(a), 8 * kFrame);
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_STEP, STEP_BACK, 0, 0), 1);
    EXPECT_EQ(GetCursorPosition(a), 5 * kFrame);
    EXPECT_EQ(ViewStart(), 0);
}

TEST_F(CursorSteppingTest, StartMovesThroughTheMarkerOrTheCursorAlone) {
    a->pi_GridStep = kFrame; // steps end on grid lines
    EXPECT_EQ(MoveRangeStartMarker(a, 7 * kFrame, -1, 0), 1);
    EXPECT_EQ(GetCursorPosition(a), 7 * kFrame);
    EXPECT_EQ(MoveStartMarkerBySteps(a, 2, kFrame, -1, 0), 1);
    EXPECT_EQ(start->mle_StartSample, 9 * kFrame);
    // Without START only ri_Left is the cursor.
    DeleteCursorEntry(a, start);
    EXPECT_EQ(MoveRangeStartMarker(a, kFrame, -1, 0), 0);
    EXPECT_EQ(MoveStartMarkerBySteps(a, 1, kFrame, -1, 0), 0);
    EXPECT_EQ(StepCursor(a, STEP_CURSOR_PAGE, STEP_FORWARD, 0, 0), 1);
    EXPECT_EQ(GetCursorPosition(a), 59 * kFrame);
}

} // namespace
