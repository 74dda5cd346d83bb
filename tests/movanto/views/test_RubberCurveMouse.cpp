// The curve mouse: a drag of a point under each key rule, the release that deletes or keeps it,
// presses the handler refuses, the one-shot click, and the gesture through the arranger window
// (a point dragged, and in the curve mouse mode a point added on a sound object's volume line).
#include "views/RubberCurveMouse.h"

#include "../model/CurveRowLayout.h"
#include "../model/SearchTestModel.h"
#include "ArrangerWindowFixture.h"
#include "model/CurveEditing.h"
#include "model/EffectParams.h"
#include "model/ObjectListServices.h"
#include "model/ObjectRubberMouseHandler.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "views/ArrangerCursors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using searchtest::TestModel;

// Curve gestures are tested at two levels: RubberCurveMouseTest calls the handler and the one-shot
// click directly on a fixed layout, and RubberCurveWindow sends mouse messages to a real arranger
// window. A gesture is a press, optional moves and a release, and the keys held at each stage
// decide what happens. Results are read from the curve's point list, the undo count and the
// arrangement's change count, so those are sampled before the gesture under test. An accepted
// gesture costs one undo step, a refused press none.
constexpr uint32_t kShift = MK_SHIFT, kCtrl = MK_CONTROL, kBoth = MK_SHIFT | MK_CONTROL;

// Row 0: 1000 pixels over 0 .. 100000, 40 high; a value of 0 lies on row 20.
class RubberCurveMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArrangerViewServices services{};
        services.calcTrackViewLayout = CurveRowLayout;
        SetArrangerViewServices(&services);
        object = model.AddObject(model.Track(a, 0), 0, 100000, model.Media(0x10));
        object->ple_StartSample = 0;
        object->ple_EndSample = 100000;
        // The number given here is used again for ple_CurveActive below, so the curve marked for
        // editing is also the one active on the object.
        curve = CreateRubberCurveOnObject(object, 12);
        curve->rc_Flags |= RC_EDIT_CURVE;
        object->ple_CurveActive.OrWith(CEffFlags::FromFlagNumber(12));
        ResetPoints();
        handler = CreateObjectRubberMouseHandler();
    }
    // Three points of value 0 at x 100, 500 and 900.
    void ResetPoints() {
        // The head is fetched afresh each round because a deleted point cannot be used to step on.
        // The loop ends only if DeleteCurvePoint takes the point off the list.
        while (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points))
            DeleteCurvePoint(p, curve);
        for (int32_t position : {10000, 50000, 90000})
            InsertRubberPoint(curve, position, 0, 0, 0.0, 0, 0, RUBBER_POINT_NO_RELPOS);
    }
    void TearDown() override {
        if (handler)
            handler->Release();
        SetArrangerViewServices(nullptr);
    }
    // Copies the points in list order, so index 1 is the middle point while the curve holds its
    // three starting points.
    std::vector<std::pair<int32_t, int32_t>> Points() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
            out.emplace_back(p->rp_Position, p->rp_Value);
        return out;
    }
    // Expected values come from the same conversion the views use, so the tests depend on rows and
    // not on a hard-coded value scale.
    int32_t ValueAtRow(int32_t y) {
        return CurveViewYToValue(a, model.Track(a, 0), &model.Track(a, 0)->si_TrackViews[0], object, curve,
                                 y);
    }

    // Must stay declared before the arrangement, whose initialiser calls into the model.
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 100000);
    PlayListEntry* object = nullptr;
    RubberCurve* curve = nullptr;
    IMouseHandler* handler = nullptr;
};

TEST_F(RubberCurveMouseTest, ShiftKeepsTheTimeControlKeepsTheValueElseBothFollow) {
    EXPECT_EQ(RubberDragAxesFor(0).time, true);
    const int32_t up = ValueAtRow(10);
    // The cases tell a changed value from the starting 0, so a row that converted to 0 would make
    // the flag check below meaningless.
    ASSERT_NE(up, 0);
    struct Case {
        uint32_t keys;
        int32_t position, value;
    } const cases[] = {
        {0, 60000, up}, {kShift, 50000, up}, {kCtrl, 60000, 0}, {kBoth, 60000, up}, {MK_LBUTTON, 60000, up}};
    for (const Case& c : cases) {
        // Each case starts again from the point at x 500, row 20. The drag is 100 pixels right and
        // 10 rows up, and at 100 samples a pixel 50000 becomes 60000.
        ResetPoints();
        ASSERT_TRUE(handler->OnLButtonDown(a, 500, 20)) << c.keys;
        EXPECT_TRUE(handler->OnMouseMove(a, c.keys, 600, 10));
        EXPECT_EQ(Points()[1], std::make_pair(c.position, c.value)) << std::hex << c.keys;
        // The state is read before the release, while the gesture is still running.
        const uint32_t flags = GetRubberMouseState(handler)->rms_Flags;
        // Each flag must follow its own axis: Shift alone leaves the time flag clear, Control
        // alone the value flag, and both keys together set both.
        EXPECT_EQ((flags & RUBBER_MOUSE_MOVED) != 0, c.position != 50000) << c.keys;
        EXPECT_EQ((flags & RUBBER_MOUSE_VALUE_MOVED) != 0, c.value != 0) << c.keys;
        EXPECT_TRUE(handler->OnLButtonUp(a, 0));
        EXPECT_FALSE(handler->IsActive());
    }
    // The neighbours hold the point: dragged past the last one it stops there.
    ASSERT_TRUE(handler->OnLButtonDown(a, 600, 10));
    // The last case was not reset, so its point still lies at x 600, row 10. Pixel 990 would mean
    // 99000, but the neighbour at 90000 is the limit.
    handler->OnMouseMove(a, kCtrl, 990, 10);
    EXPECT_EQ(Points()[1].first, 90000);
    handler->OnLButtonUp(a, 0);
}

TEST_F(RubberCurveMouseTest, TheReleaseDeletesAnUntouchedPointWithShiftAndControlOnly) {
    struct Case {
        const char* what;
        int32_t x, y;
        bool move;
        uint32_t keys;
        // The starting count is 3. Only the untouched existing point goes, giving 2; a point added
        // by the same press survives the two keys, giving 4.
        size_t count; // points after the release
    } const cases[] = {
        {"a click on a point with both keys", 500, 21, false, kBoth, 2},
        {"a click on a point with Shift", 500, 21, false, kShift, 3},
        {"a point dragged, released with both keys", 500, 21, true, kBoth, 3},
        {"a point added on the line, released with both keys", 300, 22, false, kBoth, 4},
    };
    for (const Case& c : cases) {
        ResetPoints();
        const int32_t undo = GetUndoCount(a);
        const int32_t changes = a->pi_ChangeCount;
        ASSERT_TRUE(handler->OnLButtonDown(a, c.x, c.y)) << c.what;
        if (c.move)
            handler->OnMouseMove(a, 0, c.x + 20, c.y);
        EXPECT_TRUE(handler->OnLButtonUp(a, c.keys)) << c.what;
        EXPECT_EQ(Points().size(), c.count) << c.what;
        // The undo step is expected even for the Shift click, which leaves the curve as it was.
        EXPECT_EQ(GetUndoCount(a), undo + 1) << c.what;
        // The change count rises for a point added, deleted or moved; the plain Shift click does
        // none of these and must leave it alone.
        EXPECT_EQ(a->pi_ChangeCount > changes, c.count != 3 || c.move) << c.what;
    }
}

TEST_F(RubberCurveMouseTest, PressesOffTheCurveAreRefusedAndLeaveNoUndoStep) {
    const auto before = Points();
    const int32_t undo = GetUndoCount(a);
    // Four rows off the line, between the points; outside every row; on the other, empty track.
    for (auto [x, y] : {std::pair{300, 24}, {300, 16}, {500, 500}, {500, 60}})
        EXPECT_FALSE(handler->OnLButtonDown(a, x, y)) << x << "," << y;
    EXPECT_FALSE(handler->IsActive());
    EXPECT_FALSE(handler->OnMouseMove(a, 0, 400, 10));
    // Both keys are passed because they would delete an untouched point if a gesture were running.
    EXPECT_FALSE(handler->OnLButtonUp(a, kBoth));
    EXPECT_EQ(Points(), before);
    EXPECT_EQ(GetUndoCount(a), undo);
    EXPECT_TRUE(handler->Attach(nullptr));
    EXPECT_EQ(handler->OnKeyDown(a, VK_DELETE), -1);
    EXPECT_EQ(handler->OnCancel(a), -1);
}

TEST_F(RubberCurveMouseTest, AClickMovesThePointUnderItOrAddsOneOnTheLine) {
    TrackViewState* row = &model.Track(a, 0)->si_TrackViews[0];
    SampleInfo* track = model.Track(a, 0);
    const int32_t undo = GetUndoCount(a);
    // The point goes to the clicked pixel itself: 503 gives 50300, with no allowance for the three
    // pixels between the click and the handle.
    EXPECT_TRUE(views::ClickRubberCurve(a, row, track, object, 503, 15)); // the handle at 500
    EXPECT_EQ(Points()[1], std::make_pair(50300, ValueAtRow(15)));
    // The middle point now sits on row 15, so the line has risen a little from row 20 here; the
    // click must still count as on it.
    EXPECT_TRUE(views::ClickRubberCurve(a, row, track, object, 200, 20)); // the line
    EXPECT_EQ(Points().size(), 4u);
    // Each accepted click is an undo step of its own, with no release needed to finish it.
    EXPECT_EQ(GetUndoCount(a), undo + 2);
    EXPECT_FALSE(views::ClickRubberCurve(a, row, track, object, 200, 35)); // off both
    EXPECT_FALSE(views::ClickRubberCurve(a, row, track, nullptr, 200, 20));
    EXPECT_EQ(Points().size(), 4u);
}

// Through the window: the views' own layout, the messages as the system sends them.
class RubberCurveWindow : public ArrangerWindowFixture {
protected:
    void SetUp() override {
        ArrangerWindowFixture::SetUp();
        for (int i = 0; i < 4; ++i) {
            // All four rows show the same range, so the positions used by the tests, up to 600000,
            // are in view.
            Row(i).tvs_Start = 0;
            Row(i).tvs_End = 1000000;
        }
        // The edit tool is program-wide state, kept here so that TearDown can give later tests the
        // tool they expect.
        keptTool = GetEditToolWord();
    }
    void TearDown() override {
        SetEditToolWord(keptTool);
        ArrangerWindowFixture::TearDown();
    }
    // Sends press, optional move and release with the same keys throughout. The release carries no
    // MK_LBUTTON, since the button is already up by then, and it lands where the move ended.
    void Click(int32_t x, int32_t y, uint32_t keys, int32_t dx = 0, int32_t dy = 0) {
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
        if (dx || dy)
            SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(x + dx, y + dy));
        SendMessageA(window, WM_LBUTTONUP, keys, MAKELPARAM(x + dx, y + dy));
    }
    uint32_t keptTool = 0;
};

TEST_F(RubberCurveWindow, APointIsDraggedAndTheVolumeLineTakesANewPointInTheCurveMode) {
    SampleInfo* track = model.Track(a, 1);
    PlayListEntry* o = model.AddObject(track, 200000, 600000, model.Media(SI_MEMORY));
    // The 400000 samples cover timeline positions 200000 to 600000 one to one, so the position
    // 400000 used below is the middle of the object.
    o->ple_StartSample = 0;
    o->ple_EndSample = 400000;
    TrackViewState& row = Row(1);
    const int32_t x = PositionToViewXClamped(&row, 400000);

    // The curve mode shows the volume curve of the sound object for editing at the first press.
    SetEditToolWord(MOUSEMODE_RUBBER);
    ASSERT_EQ(FindEditCurve(o), nullptr);
    // This press is made at 250000, well away from the 400000 where the point is added later.
    Click(PositionToViewXClamped(&row, 250000), row.tvs_Y + 2, 0);
    RubberCurve* volume = FindEditCurve(o);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->rc_EffectId, RFX_VOLUME);
    EXPECT_FALSE(views::RubberMouseActive());

    // A click on its line adds a point there; one undo step, the change counted.
    const int32_t lineY = CurveValueToViewY(a, track, &row, o, volume,
                                            GetCurveValueAt(o, volume, 400000, GetCurveStretchFactor(o)));
    // Sampled after the press that brought up the curve, so that only the click on the line is
    // counted.
    const int32_t undo = GetUndoCount(a);
    const int32_t points = volume->rc_Points.count;
    Click(x, lineY, 0);
    ASSERT_EQ(volume->rc_Points.count, points + 1);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_GT(a->pi_ChangeCount, 0);

    // Dragged with Control the point keeps its value and follows in time; then a Shift+Control
    // click deletes it.
    RubberPoint* p = FirstSelectedPoint(volume);
    // The point just added is expected to be the selected one, which is how the test gets hold of
    // it.
    ASSERT_NE(p, nullptr);
    const int32_t value = p->rp_Value, position = p->rp_Position;
    // The eight rows of vertical travel must be ignored while the 30 pixels to the right take
    // effect.
    Click(x, lineY, kCtrl, 30, 8);
    EXPECT_EQ(p->rp_Value, value);
    EXPECT_GT(p->rp_Position, position);
    // The point's position is relative to the object, so it goes to a timeline position first and
    // then to a pixel; the drag has moved it away from x.
    const int32_t px = PositionToViewXClamped(&row, PointPosToTimelinePos(o, p->rp_Position, 1.0));
    // Press and release on the same pixel, as a move would turn the deletion into a drag. The
    // point is deleted here, so p must not be used afterwards.
    Click(px, lineY, kBoth);
    EXPECT_EQ(volume->rc_Points.count, points);
    EXPECT_FALSE(views::RubberMouseActive());
}

TEST_F(RubberCurveWindow, ALostCaptureKeepsTheEditAsOneUndoStepAndAClosedArrangementIsLeftAlone) {
    PlayListEntry* o = model.AddObject(model.Track(a, 1), 200000, 600000, model.Media(SI_MEMORY));
    o->ple_StartSample = 0;
    o->ple_EndSample = 400000;
    SetEditToolWord(MOUSEMODE_RUBBER);
    TrackViewState& row = Row(1);
    const int32_t x = PositionToViewXClamped(&row, 400000);
    Click(PositionToViewXClamped(&row, 250000), row.tvs_Y + 2, 0);
    RubberCurve* volume = FindEditCurve(o);
    ASSERT_NE(volume, nullptr);
    const int32_t points = volume->rc_Points.count;
    const int32_t lineY = CurveValueToViewY(a, model.Track(a, 1), &row, o, volume,
                                            GetCurveValueAt(o, volume, 400000, GetCurveStretchFactor(o)));
    const int32_t undo = GetUndoCount(a);
    // Only the press is sent, leaving the gesture open for the capture to be lost.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, lineY));
    ASSERT_TRUE(views::RubberMouseActive());
    SendMessageA(window, WM_CAPTURECHANGED, 0, 0);
    EXPECT_FALSE(views::RubberMouseActive());
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    // Losing the capture ends the gesture like a release: the point added by the press stays.
    EXPECT_EQ(volume->rc_Points.count, points + 1);

    // A gesture whose arrangement closed meanwhile ends without touching it.
    ASSERT_TRUE(views::RubberMouseDown(a, x + 40, lineY, 0));
    // Taking the arrangement off the program's list stands for closing it. The object itself stays
    // alive, so its undo count can still be read.
    ListRemove(&a->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    const int32_t undoAtClose = GetUndoCount(a);
    // The first move after the closing is what ends the gesture; it reports false and leaves
    // nothing active for the release that follows.
    EXPECT_FALSE(views::RubberMouseMove(a, x + 60, lineY, 0));
    EXPECT_FALSE(views::RubberMouseActive());
    EXPECT_FALSE(views::RubberMouseUp(a, kBoth));
    EXPECT_EQ(GetUndoCount(a), undoAtClose);
    // Put back, with the list's count, so the fixture's TearDown finds the arrangement where it
    // was.
    ListAddTail(&SampleBase->sb_PLProjektList.list, &a->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
}

} // namespace
