// Arranger rows: the row under and nearest a point, the scroll thumbs and their drags, the view
// buttons, automatic scrolling past a view's edge, the saved view states of the draw modes and
// the view commands.
#include "model/ArrangerRows.h"

#include "SearchTestModel.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <win32/messagebox.h>
#include <win32/userinject.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using searchtest::kRowHeight;
using searchtest::TestModel;

namespace {

// Drives the arranger's hit tests, drags, zooms and scrolling on a small arrangement and compares
// the resulting fields with hand-computed values. The fixture tests share an arrangement of four
// tracks and 1000000 samples, write row states and layout rectangles straight into it, call the
// free functions and read the same fields back. The thumb drag and the automatic scrolling are
// kept outside the arrangement, so they have to be ended after a test or they would reach into the
// next one. Two derived fixtures add a horizontal bar with a known thumb, and a real window for
// the mouse.
class RowsTest : public ::testing::Test {
protected:
    // Runs while the model member still exists, so the layout is dropped for an arrangement that
    // is still valid. The button release takes a null arrangement and ends whatever drag a failed
    // test left behind.
    void TearDown() override {
        KnobLButtonUp(nullptr, 0, 0);
        EndAutoScroll();
        ForgetArrangerViewLayout(a);
    }
    TrackViewState& Row(int track, int view = 0) { return model.Track(a, track)->si_TrackViews[view]; }
    // Writes the fields directly, without the limits that the view commands apply. The four rows
    // get one span, so a test may set it here and check row 0 or row 3 for the result.
    void SetSpan(int32_t start, int32_t end) {
        for (int i = 0; i < 4; ++i) {
            Row(i).tvs_Start = start;
            Row(i).tvs_End = end;
        }
    }
    ArrangerViewLayout& Layout() { return *GetArrangerViewLayout(a); }

    TestModel model;
    // Has to stay below model: members are initialised in the order of their declaration, and this
    // initialiser already calls into the model.
    ProjektInfo* a = model.AddArrangement(4, 1000000);
};

TEST_F(RowsTest, TheRowUnderAPointCountsItsEdgesAndViewZeroWins) {
    // Rows are 40 pixels high and share their edges: the upper row takes the shared edge.
    struct Case {
        int32_t x, y, track;
    } cases[] = {{0, 0, 0},      {1000, 40, 0}, {500, 41, 1}, {0, 160, 3},
                 {1001, 10, -1}, {10, 161, -1}, {-1, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindTrackIndexAtPoint(a, c.x, c.y), c.track) << c.x << "," << c.y;

    // With view 1 counted, the point (10, 10) lies in two rows, track 0 of view 0 and track 3 of
    // view 1. The answer 0 shows which one is preferred.
    a->pi_ViewCount = 2;
    Row(3, 1).tvs_Y = 0; // view 1 shows track 3 over track 0 of view 0
    EXPECT_EQ(FindTrackIndexAtPoint(a, 10, 10), 0);
    EXPECT_EQ(FindTrackIndexAtPoint(nullptr, 10, 10), -1);
}

TEST_F(RowsTest, NearestRowAndRowEdges) {
    SampleInfo* track = nullptr;
    TrackViewState* row = nullptr;
    // A point outside the rows still finds one: x 1500 is right of the 1000 pixel wide rows and y
    // 300 is below the last edge at 160, so the bottom row is nearest.
    EXPECT_EQ(FindNearestRow(a, -1, 1500, 300, &track, &row), 3);
    EXPECT_EQ(row, &Row(3));
    EXPECT_EQ(FindNearestRow(a, 0, -5, 60, &track, &row), 1);
    // View 3 does not exist. The outputs still hold row 1 from the call before, so the null track
    // shows that a failed search clears them.
    EXPECT_EQ(FindNearestRow(a, 3, 10, 10, &track, &row), -1);
    EXPECT_EQ(track, nullptr);
    EXPECT_EQ(FindNearestRow(nullptr, -1, 10, 10, &track, &row), -1);

    // Tops lie at 0, 40, 80 and 120, bottoms at 40, 80, 120 and 160. For y 59 the top at 40 is 19
    // away and the one at 80 is 21 away, giving track 1; the bottom at 40 is the nearer one,
    // giving track 0. Two pixels further down both answers move on by one.
    struct Case {
        int32_t y, byTop, byBottom;
    } cases[] = {{0, 0, 0}, {59, 1, 0}, {61, 2, 1}, {500, 3, 3}, {-100, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindTrackByTop(a, 0, c.y, &track), c.byTop) << c.y;
        EXPECT_EQ(track, model.Track(a, c.byTop));
        EXPECT_EQ(FindTrackByBottom(a, 0, c.y, &track), c.byBottom) << c.y;
    }
    // Here an invalid view yields index 0, not -1, so a caller can tell it from the real track 0
    // only by the null track pointer.
    EXPECT_EQ(FindTrackByTop(a, 3, 10, &track), 0);
    EXPECT_EQ(track, nullptr);
    EXPECT_EQ(FindTrackByBottom(a, -1, 10, &track), 0);
}

TEST_F(RowsTest, KnobsMapToTheirViews) {
    // Knobs 0 to 2 are the vertical bars of views 0 to 2 and knobs 3 to 5 the horizontal bars of
    // the same views, so knob 4 belongs to view 1. Indices outside 0 to 5 give -1.
    struct Case {
        int32_t knob, view;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 1}, {5, 2}, {-1, -1}, {6, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(KnobIndexToView(c.knob), c.view) << c.knob;

    a->pi_ViewCount = 3;
    Layout().avl_Knobs[0] = RECT{1010, 0, 1020, 160};
    Layout().avl_Knobs[5] = RECT{0, 600, 1000, 610};
    EXPECT_EQ(FindScrollKnobAt(a, 1020, 160), 0); // edges inside
    EXPECT_EQ(FindScrollKnobAt(a, 1021, 160), -1);
    EXPECT_EQ(FindScrollKnobAt(a, 0, 610), 5);
    a->pi_ViewCount = 1;
    EXPECT_EQ(FindScrollKnobAt(a, 0, 610), -1); // view 2 not shown
    EXPECT_EQ(FindScrollKnobAt(nullptr, 0, 0), -1);
}

// The bar of view 0 is 1000 pixels long for 1000000 samples. One pixel therefore stands for 1000
// samples, and the expected spans can be read off the mouse positions.
class HorizontalKnobTest : public RowsTest {
protected:
    void SetUp() override {
        Layout().avl_Knobs[3] = RECT{0, 200, 1000, 210};
        SetSpan(200000, 400000); // the thumb runs from x 200 to 400
    }
    int32_t Start() { return Row(0).tvs_Start; }
    int32_t End() { return Row(0).tvs_End; }
};

TEST_F(HorizontalKnobTest, SixPixelsInsideTheLeftEndZoomsSevenMovesTheBody) {
    // A grabbed end goes to the mouse position itself, not by the distance from the press: x 100
    // gives 100000, although the mouse moved 106 pixels. The old middle is 300000, so the other
    // end becomes 2 * 300000 - 100000 = 500000.
    ASSERT_EQ(KnobLButtonDown(a, 206, 205), 1);
    EXPECT_EQ(GetKnobDragState().kds_Grab, KNOB_GRAB_LEFT);
    KnobMouseMove(a, 100, 205);
    EXPECT_EQ(Start(), 100000);
    EXPECT_EQ(End(), 500000); // mirrored about the middle
    EXPECT_EQ(Row(3).tvs_Start, 100000);
    KnobLButtonUp(a, 100, 205);
    EXPECT_FALSE(GetKnobDragState().kds_Active);

    // The first drag left 100000 to 500000, so the thumb is put back to x 200 to 400 before the
    // next press is measured against it.
    SetSpan(200000, 400000);
    ASSERT_EQ(KnobLButtonDown(a, 207, 205), 1);
    EXPECT_EQ(GetKnobDragState().kds_Grab, KNOB_GRAB_BODY);
    // The body moves by the distance from the press: 257 - 207 = 50 pixels, which is 50000 samples
    // added to both ends.
    KnobMouseMove(a, 257, 205);
    EXPECT_EQ(Start(), 250000);
    EXPECT_EQ(End(), 450000);
    KnobMouseMove(a, 2000, 205); // far right: kept inside the arrangement, length kept
    EXPECT_EQ(End(), 1000000);
    EXPECT_EQ(Start(), 800000);
}

TEST_F(HorizontalKnobTest, RightEndGrowsMirroredAndNeverPassesZero) {
    ASSERT_EQ(KnobLButtonDown(a, 395, 205), 1);
    EXPECT_EQ(GetKnobDragState().kds_Grab, KNOB_GRAB_RIGHT);
    // The middle is 300000, so mirroring an end of 700000 would put the start at -100000. It is
    // cut to 0, and the span is then no longer centred on the old middle.
    KnobMouseMove(a, 700, 205);
    EXPECT_EQ(End(), 700000);
    EXPECT_EQ(Start(), 0);      // 2m - end is below 0
    KnobMouseMove(a, 100, 205); // moving left past the middle: the start follows, the end stays
    EXPECT_EQ(Start(), 100000);
    EXPECT_EQ(End(), 700000);
}

TEST_F(HorizontalKnobTest, ATinyThumbGrabsItsRightEndAndClicksBesidePage) {
    // At two pixels wide, x 301 is within six pixels of both ends. The right end takes precedence.
    SetSpan(300000, 302000); // thumb at 300 .. 302
    ASSERT_EQ(KnobLButtonDown(a, 301, 205), 1);
    EXPECT_EQ(GetKnobDragState().kds_Grab, KNOB_GRAB_RIGHT);
    KnobLButtonUp(a, 301, 205);

    SetSpan(200000, 400000);
    // A page is the length of the span, here 200000 samples. The press returns 1 because it was
    // handled, yet it starts no drag, so a later mouse move has nothing to pull.
    ASSERT_EQ(KnobLButtonDown(a, 100, 205), 1); // left of the thumb: a page back
    EXPECT_FALSE(GetKnobDragState().kds_Active);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(End(), 200000);
    ASSERT_EQ(KnobLButtonDown(a, 900, 205), 1);
    EXPECT_EQ(Start(), 200000);
    EXPECT_EQ(KnobLButtonDown(a, 500, 300), 0); // no knob there
}

TEST_F(RowsTest, VerticalKnobsScrollTheShownTracksIncludingViewTwo) {
    a->pi_ViewCount = 3;
    for (int view = 0; view < 3; ++view) {
        // The last track is exclusive: 0 and 2 show tracks 0 and 1, which is why the thumb covers
        // two of the four 100 pixel parts.
        a->pi_ViewFirstTrack[view] = 0;
        a->pi_ViewLastTrack[view] = 2;
    }
    Layout().avl_Knobs[2] = RECT{1010, 0, 1020, 400}; // 100 pixels a track, the thumb 0 .. 200
    ASSERT_EQ(KnobLButtonDown(a, 1015, 50), 1);
    EXPECT_TRUE(GetKnobDragState().kds_Active);
    EXPECT_EQ(a->pi_CurrentView, 2);
    // The distance counts from the press at y 50 and is cut to whole tracks: y 120 is 70 pixels
    // and moves nothing, y 160 is 110 pixels and moves one track. At y 900 it would be eight
    // tracks, limited to a first track of 2 so that the exclusive end stays at 4.
    KnobMouseMove(a, 1015, 120); // less than a track: kept
    EXPECT_EQ(a->pi_ViewFirstTrack[2], 0);
    KnobMouseMove(a, 1015, 160);
    EXPECT_EQ(a->pi_ViewFirstTrack[2], 1);
    EXPECT_EQ(a->pi_ViewLastTrack[2], 3);
    KnobMouseMove(a, 1015, 900); // kept inside the tracks, size kept
    EXPECT_EQ(a->pi_ViewFirstTrack[2], 2);
    EXPECT_EQ(a->pi_ViewLastTrack[2], 4);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 0); // other views untouched
    KnobLButtonUp(a, 0, 0);
    KnobMouseMove(a, 1015, 0); // no drag: nothing
    EXPECT_EQ(a->pi_ViewFirstTrack[2], 2);
}

TEST_F(RowsTest, ViewButtonsZoomStepAndScroll) {
    SetSpan(200000, 400000);
    // The rectangles are 12 pixels wide with gaps of 8 between them, so a click at offset 6 falls
    // into exactly one button.
    for (int b = 0; b < VIEW_BUTTON_COUNT; ++b)
        Layout().avl_Buttons[0][b].vb_Rect = RECT{b * 20, 300, b * 20 + 12, 312};
    a->pi_ViewLastTrack[0] = 2;

    // The cases run in order, each from the state the one before left. Zooming in takes a quarter
    // of the 200000 samples off each side, and zooming out doubles the span again. A step is 16
    // pixels * 200 samples = 3200.
    struct Case {
        int button;
        int32_t start, end, first;
        bool pressed;
    } cases[] = {
        {3, 250000, 350000, 0, true},  // zoom in around the middle
        {4, 200000, 400000, 0, true},  // zoom out
        {6, 203200, 403200, 0, false}, // one step of 16 pixels (200 samples a pixel) forward
        {5, 200000, 400000, 0, false}, {8, 200000, 400000, 1, false}, {7, 200000, 400000, 0, false},
    };
    for (const Case& c : cases) {
        // The table counts buttons from 1 while the rectangles start at index 0, hence the minus
        // one: button 3 is clicked at x 46.
        const int32_t x = (c.button - 1) * 20 + 6;
        ASSERT_EQ(ClickViewButton(a, x, 306), 1) << c.button;
        EXPECT_EQ(Row(0).tvs_Start, c.start) << c.button;
        EXPECT_EQ(Row(3).tvs_End, c.end) << c.button;
        EXPECT_EQ(a->pi_ViewFirstTrack[0], c.first) << c.button;
        EXPECT_EQ(GetKnobDragState().kds_ViewButtonPressed, c.pressed) << c.button;
        // Released after each click, so that the pressed flag of a zoom button cannot be mistaken
        // for one set by the next button.
        KnobLButtonUp(a, x, 306);
    }
    // The range of 65535 loses 65535 / 8 = 8191 at the top and at the bottom, leaving 24576 to
    // -24577. Zooming out then works on 49153 and adds 6144, so the top reaches 30720 and one zoom
    // in and out does not bring back the full range.
    ASSERT_EQ(ClickViewButton(a, 6, 306), 1); // vertical zoom in: an eighth off each side
    EXPECT_EQ(Row(0).tvs_ValueTop, 32767 - 8191);
    EXPECT_EQ(Row(3).tvs_ValueBottom, -32768 + 8191);
    ASSERT_EQ(ClickViewButton(a, 26, 306), 1);
    EXPECT_EQ(Row(0).tvs_ValueTop, 24576 + 49153 / 8); // out: an eighth more each side
    EXPECT_EQ(ClickViewButton(a, 500, 306), 0);
    EXPECT_EQ(ClickViewButton(nullptr, 6, 306), 0);
}

TEST_F(RowsTest, ZoomStopsAtHalfTheMinimumViewTimeAndAtTheArrangement) {
    // Converts the view time from milliseconds to samples. The assertion below keeps the number
    // large enough that halving it gives a usable span after the cut to an integer.
    const double minimumSamples = GetMinimumViewTime(a, 1) * a->pi_Periods / 1000.0;
    ASSERT_GT(minimumSamples, 2.0);
    SetSpan(500000, 500000 + static_cast<int32_t>(minimumSamples));
    ZoomInView(a, 1);
    const int32_t half = Row(0).tvs_End - Row(0).tvs_Start;
    EXPECT_EQ(half, static_cast<int32_t>(minimumSamples) / 2);
    ZoomInView(a, 1); // a quarter would be shorter than half the minimum
    EXPECT_EQ(Row(0).tvs_End - Row(0).tvs_Start, half);

    // Doubling 800000 samples about the middle at 500000 would give 100000 - 400000 = -300000 and
    // 1300000. Both ends are cut to the arrangement.
    SetSpan(100000, 900000);
    ZoomOutView(a, 1);
    EXPECT_EQ(Row(0).tvs_Start, 0);
    EXPECT_EQ(Row(0).tvs_End, 1000000);
    ZoomInView(nullptr, 1);
}

TEST_F(RowsTest, SizesAboveTwoToTheThirtyAreRefusedWithAMessage) {
    std::vector<std::string> shown;
    // The hook answers the message with its default, so the test does not wait for a user, and
    // keeps the text to count the messages.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return q.defaultAnswer;
    });
    EXPECT_TRUE(SetArrangementSize(a, MAX_ARRANGEMENT_SIZE));
    EXPECT_EQ(a->pi_Size, MAX_ARRANGEMENT_SIZE);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(SetArrangementSize(a, MAX_ARRANGEMENT_SIZE + 1));
    EXPECT_EQ(a->pi_Size, MAX_ARRANGEMENT_SIZE);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(SetArrangementSize(a, -1));
    EXPECT_FALSE(SetArrangementSize(nullptr, 10));
    // The hook refers to the local vector, so it must be removed before the function returns; a
    // later message would otherwise write to a destroyed object.
    win32::SetAnswerHook(previous);
}

TEST_F(RowsTest, LeavingAndReenteringTheStoryboardRestoresEachLayoutsView) {
    const int32_t storyboard = FirstDrawModeWith(DRAWMODE_STORYBOARD), timeline = FirstDrawModeWith(DRAWMODE_DEFAULT);
    ASSERT_GE(storyboard, 0);
    ASSERT_GE(timeline, 0);
    a->pi_DrawMode = timeline;
    SetSpan(100000, 300000);
    a->pi_ViewFirstTrack[0] = 1;
    a->pi_ViewLastTrack[0] = 3;

    // The change is announced before pi_DrawMode is written, so the arrangement still names the
    // mode being left when its view is saved.
    OnDrawModeChange(a, storyboard);
    a->pi_DrawMode = storyboard;
    // Overwrites the visible view on purpose. Without different values, the checks after the
    // return could pass even if nothing were restored.
    SetSpan(0, 1000000); // the storyboard shows another span and tracks
    a->pi_ViewFirstTrack[0] = 0;
    a->pi_ViewLastTrack[0] = 4;

    OnDrawModeChange(a, timeline);
    a->pi_DrawMode = timeline;
    EXPECT_EQ(Row(0).tvs_Start, 100000);
    EXPECT_EQ(Row(3).tvs_End, 300000);
    // The timeline's shown tracks come back through slot 0 only; here slot 1 brought the span.
    SetSpan(400000, 500000);
    a->pi_ViewFirstTrack[0] = 1;
    a->pi_ViewLastTrack[0] = 3;
    OnDrawModeChange(a, storyboard);
    a->pi_DrawMode = storyboard;
    EXPECT_EQ(Row(0).tvs_Start, 0); // the storyboard's own view
    EXPECT_EQ(Row(2).tvs_End, 1000000);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 0);
    EXPECT_EQ(a->pi_ViewLastTrack[0], 4);
    OnDrawModeChange(a, timeline);
    // The span of the latest visit comes back, not the 100000 of the first one, so leaving a
    // layout replaces what was saved for it before.
    EXPECT_EQ(Row(1).tvs_Start, 400000);
}

TEST_F(RowsTest, SavedStatesWithoutASpanAreNotRestored) {
    SetSpan(100, 200);
    RestoreViewState(a, 1); // never saved
    EXPECT_EQ(Row(0).tvs_Start, 100);
    RestoreViewState(a, 3);
    SaveViewState(a, -1);
    SaveViewState(nullptr, 0);
    // The size is now smaller than the shown span of 100 to 200. Saving keeps the span as it is,
    // and the later restore raises the size to the span's end, 200.
    a->pi_Size = 100;
    SaveViewState(a, 0);
    SetSpan(0, 50);
    RestoreViewState(a, 0); // the restored span lies beyond the size: the size grows
    EXPECT_EQ(a->pi_Size, 200);
}

// Automatic scrolling reads the mouse: a headless window at the screen's origin takes it.
class AutoScrollTest : public RowsTest {
protected:
    // A borderless popup at the origin makes screen and client coordinates equal, so cursor
    // positions can be compared with row positions directly. Rows start at x 100 to leave room for
    // the mouse on their left, and one pixel is 100000 / 500 = 200 samples.
    void SetUp() override {
        window = CreateWindowExA(0, "STATIC", "rows", WS_POPUP | WS_VISIBLE, 0, 0, 1600, 800, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        Layout().avl_Window = window;
        for (int i = 0; i < 4; ++i) {
            Row(i).tvs_X = 100; // the row runs from x 100 to 600
            Row(i).tvs_Width = 500;
        }
        SetSpan(100000, 200000);
    }
    // Lets go of Ctrl even if a test stopped while it was held, because the key state would
    // otherwise turn the scrolling of later tests into zooming.
    void TearDown() override {
        win32::InjectKey(VK_CONTROL, false);
        win32::PumpPendingMessages();
        DestroyWindow(window);
        RowsTest::TearDown();
    }
    // Pumps the messages after moving the cursor, so that the new position has been processed
    // before the test calls the timer by hand.
    void MouseAt(int x, int y) {
        SetCursorPos(x, y);
        win32::PumpPendingMessages();
    }
    HWND window = nullptr;
};

TEST_F(AutoScrollTest, FiftyPixelsRightOfAFiveHundredPixelRowMovesAFifth) {
    BeginAutoScroll(a, &Row(0), 0);
    MouseAt(650, 20);
    // The mouse is 50 pixels past the right edge at 600. The span moves by twice that distance, 2
    // * 50 * 200 = 20000 samples, and the reported point is held one pixel inside the row at 599.
    AutoScrollTimer();
    EXPECT_EQ(Row(0).tvs_Start, 120000);
    EXPECT_EQ(Row(3).tvs_End, 220000);
    EXPECT_EQ(GetAutoScrollPoint().x, 599);

    MouseAt(50, 20); // left of the row, near the start: never below 0
    // The same 50 pixels on the left would take the start from 10000 to -10000. It stops at 0 and
    // the length of 100000 is kept.
    SetSpan(10000, 110000);
    AutoScrollTimer();
    EXPECT_EQ(Row(0).tvs_Start, 0);
    EXPECT_EQ(Row(0).tvs_End, 100000);
    EXPECT_EQ(GetAutoScrollPoint().x, 101);

    EndAutoScroll();
    MouseAt(650, 20);
    AutoScrollTimer(); // tracking off: nothing
    EXPECT_EQ(Row(0).tvs_Start, 0);
}

TEST_F(AutoScrollTest, CtrlZoomsOutwardsAndRowsScrollPastTheBottom) {
    BeginAutoScroll(a, &Row(0), 0);
    win32::InjectKey(VK_CONTROL, true);
    win32::PumpPendingMessages();
    MouseAt(700, 20); // 100 pixels: 100 * 100000 * 1.5 / 500 on each side
    AutoScrollTimer();
    EXPECT_EQ(Row(0).tvs_Start, 70000);
    EXPECT_EQ(Row(0).tvs_End, 230000);
    win32::InjectKey(VK_CONTROL, false);
    win32::PumpPendingMessages();

    a->pi_ViewLastTrack[0] = 2; // tracks 2 and 3 hidden below
    SetSpan(100000, 200000);
    // x 200 is inside the row, so the span stays put and only the rows scroll. The shown rows end
    // at 80; each tick adds 20 pixels, and a track moves once the sum reaches the row height of
    // 40.
    MouseAt(200, 100); // 20 pixels below the last shown row
    AutoScrollTimer();
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 0);
    AutoScrollTimer(); // 40 accumulated: one row
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 1);
    EXPECT_EQ(a->pi_ViewLastTrack[0], 3);
}

TEST_F(AutoScrollTest, TheCallersFlagKeepsTheRowsAndAGoneArrangementStopsIt) {
    a->pi_ViewLastTrack[0] = 2;
    BeginAutoScroll(a, &Row(0), AUTOSCROLL_CALLER_FLAG);
    // The mouse is 120 pixels below the shown rows, enough to scroll on the first tick if the flag
    // did not hold them.
    MouseAt(200, 200);
    AutoScrollTimer();
    AutoScrollTimer();
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 0);
    // Dropping the layout has to end the tracking too, since the timer would otherwise go on with
    // a pointer to an arrangement that is gone.
    ForgetArrangerViewLayout(a);
    EXPECT_FALSE(IsAutoScrolling());
}

// Needs no fixture, as nothing here touches an arrangement. Searches answer -1 and handlers 0; the
// calls without a result pass by returning.
TEST(ArrangerRows, NullArrangementsDoNothing) {
    EXPECT_EQ(FindTrackIndexAtScreenPoint(nullptr, 1, 1, nullptr, FIND_SCREEN_POINT), -1);
    EXPECT_EQ(FindTrackIndexUnderCursor(nullptr), -1);
    EXPECT_EQ(KnobLButtonDown(nullptr, 1, 1), 0);
    KnobMouseMove(nullptr, 1, 1);
    KnobLButtonUp(nullptr, 1, 1);
    BeginAutoScroll(nullptr, nullptr, 0);
    EXPECT_FALSE(IsAutoScrolling());
    AutoScrollTimer();
    RedrawTwoTrackRows(nullptr, 0, 1);
    OnDrawModeChange(nullptr, 0);
    ScrollViewPage(nullptr, 100.0);
    ScrollTracksUp(nullptr, 1, 1);
    EXPECT_FALSE(SetViewSpan(nullptr, 0, 0, 10, 0, 1, 0));
    EXPECT_EQ(GetArrangerViewLayout(nullptr), nullptr);
    EXPECT_EQ(ViewButtonSteps(nullptr), 0);
}

} // namespace
