// Track views: the pixel mapping of a row, hit tests, visible spans and zooming, and the redraw
// and cursor-line passes over the rows (through a recording painter).
#include "model/TrackViews.h"

#include "SearchTestModel.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"

#include <gtest/gtest.h>

#include <vector>

using searchtest::TestModel;

namespace {

// Builds a row without a model; fields not set here stay zero. The value scale runs from 1000 at
// the top edge to -1000 at the bottom.
TrackViewState Row(int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t end) {
    TrackViewState tvs{};
    tvs.tvs_X = x;
    tvs.tvs_Y = y;
    tvs.tvs_Width = w;
    tvs.tvs_Height = h;
    tvs.tvs_Start = start;
    tvs.tvs_End = end;
    tvs.tvs_ValueTop = 1000;
    tvs.tvs_ValueBottom = -1000;
    return tvs;
}

// The row shows 100000 samples on 1000 pixels, so a pixel is 100 samples and x = 100 + position /
// 100. Position 50049 is 500.49 pixels in and gives 600; 50050 is 500.5 in and rounds up to 601.
TEST(TrackViews, PositionsAndPixels) {
    const TrackViewState tvs = Row(100, 20, 1000, 50, 0, 100000);
    EXPECT_EQ(PositionToViewXClamped(&tvs, -5), 100);
    EXPECT_EQ(PositionToViewXClamped(&tvs, 200000), 1100);
    EXPECT_EQ(PositionToViewXClamped(&tvs, 50049), 600);
    EXPECT_EQ(PositionToViewXClamped(&tvs, 50050), 601);
    EXPECT_EQ(PositionToViewXRounded(&tvs, 50060.0), 601);
    // -1000 lies 10 pixels left of the row, and 100 - 10 = 90 is returned as it is.
    EXPECT_EQ(PositionToViewXRounded(&tvs, -1000.0), 90); // no clamping
    EXPECT_EQ(ViewXToPosition(&tvs, 600), 50000);
    EXPECT_EQ(ViewXToPosition(&tvs, 50), 0); // left of the view: never negative
    // Lengths are cut, not rounded: 2550 / 100 = 25.5 gives 25.
    EXPECT_EQ(LengthToPixels(&tvs, 2550), 25);
    EXPECT_EQ(PixelsToLength(&tvs, 25), 2500);
    EXPECT_EQ(ViewYToValue(&tvs, 20), 1000);
    // 45 is 25 pixels below the top of a 50-pixel row, so halfway from 1000 to -1000. In the other
    // direction, values beyond the scale stop at the edges 20 and 70.
    EXPECT_EQ(ViewYToValue(&tvs, 45), 0);
    EXPECT_EQ(ValueToViewY(&tvs, 0), 45);
    EXPECT_EQ(ValueToViewY(&tvs, 5000), 20);
    EXPECT_EQ(ValueToViewY(&tvs, -5000), 70);
}

// Three kinds of row would cause a division by zero: no visible span, no width, or no height. Each
// function answers them with a fixed result: -1 for a pixel position, 0 for a length or sample
// position, the top value for a value.
TEST(TrackViews, UnusableRowsGiveTheNeutralResults) {
    TrackViewState empty = Row(0, 0, 1000, 50, 500, 500);
    TrackViewState narrow = Row(0, 0, 0, 50, 0, 1000);
    TrackViewState flat = Row(0, 0, 1000, 0, 0, 1000);
    EXPECT_EQ(PositionToViewXRounded(nullptr, 1.0), -1);
    EXPECT_EQ(PositionToViewXRounded(&empty, 1.0), -1);
    EXPECT_EQ(PositionToViewXRounded(&narrow, 1.0), -1);
    EXPECT_EQ(ViewXToPosition(&narrow, 10), 0);
    EXPECT_EQ(ViewXToPosition(nullptr, 10), 0);
    EXPECT_EQ(LengthToPixels(&empty, 100), 0);
    EXPECT_EQ(PixelsToLength(&narrow, 100), 0);
    EXPECT_EQ(ViewYToValue(&flat, 10), flat.tvs_ValueTop);
    EXPECT_EQ(ValueToViewY(nullptr, 3), 0);
    // With top and bottom equal there is no scale to divide by, and tvs_ValueTop itself is
    // returned.
    flat.tvs_ValueTop = flat.tvs_ValueBottom = 7;
    EXPECT_EQ(ValueToViewY(&flat, 100), 7);
    // 600 lies past the end of the empty span, so clamping gives the right edge, 0 + 1000, with no
    // need for a scale.
    EXPECT_EQ(PositionToViewXClamped(&empty, 600), 1000);
    EXPECT_FALSE(IsNearInPixels(1.0, 2.0, nullptr));
    EXPECT_FALSE(IsNearInPixels(1.0, 2.0, &empty));
    EXPECT_FALSE(IsNearInPixels(1.0, 2.0, &flat));
    EXPECT_FALSE(IsNearInPixels(1.0, 900.0, &narrow)); // no width: nothing is near
}

// At 100 samples a pixel, 900 samples are 9 pixels and near, while 1000 are exactly 10 and not.
// The order of the two positions does not matter.
TEST(TrackViews, NearMeansFewerThanTenPixels) {
    const TrackViewState tvs = Row(0, 0, 1000, 40, 0, 100000);
    EXPECT_TRUE(IsNearInPixels(50000.0, 50900.0, &tvs));
    EXPECT_FALSE(IsNearInPixels(50000.0, 51000.0, &tvs));
    EXPECT_TRUE(IsNearInPixels(51000.0, 50100.0, &tvs));
}

// The distance is measured in a straight line to the nearest point of the rectangle, with the
// edges at 110 and 30 counted as inside. From (7, 6) it is 3 across and 4 up, so 5; from (112, 33)
// it is the root of 13, about 3.6, cut to 3.
TEST(TrackViews, DistanceToTheRow) {
    const TrackViewState tvs = Row(10, 10, 100, 20, 0, 1);
    struct Case {
        int32_t x, y, d;
    } cases[] = {{10, 10, 0}, {110, 30, 0}, {50, 20, 0}, {5, 20, 5}, {50, 40, 10}, {7, 6, 5}, {112, 33, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(DistanceToViewRect(&tvs, c.x, c.y), c.d) << c.x << "," << c.y;
    EXPECT_EQ(DistanceToViewRect(nullptr, 0, 0), DISTANCE_NONE);
}

class ViewModelTest : public ::testing::Test {
protected:
    TestModel model;
    ProjektInfo* a = model.AddArrangement(4, 1000000);
};

// Tracks above a view's first track are not hit even where their stored rectangle contains the
// point. The right edge at 1000 still belongs to the row and 1001 does not. The track output may
// be null.
TEST_F(ViewModelTest, HitTestSearchesTheShownTracksOfEachView) {
    a->pi_ViewFirstTrack[0] = 1;
    SampleInfo* track = nullptr;
    EXPECT_EQ(HitTestTrackView(a, 10, 10, &track), nullptr); // track 0 is not shown
    EXPECT_EQ(track, nullptr);
    EXPECT_EQ(HitTestTrackView(a, 1000, 80, &track),
              &model.Track(a, 1)->si_TrackViews[0]); // shared edge: first
    EXPECT_EQ(track, model.Track(a, 1));
    EXPECT_EQ(HitTestTrackView(a, 1001, 80, nullptr), nullptr);

    // With two views in use, the search goes on to view 1 after view 0, and finds the row of track
    // 3 that was moved down to 500.
    a->pi_ViewCount = 2;
    a->pi_ViewLastTrack[0] = 2;
    model.Track(a, 3)->si_TrackViews[1].tvs_Y = 500;
    EXPECT_EQ(HitTestTrackView(a, 5, 510, &track), &model.Track(a, 3)->si_TrackViews[1]);
}

// CommitDrawnSpan stores what was last drawn and in which mode, and NeedsRedraw compares the row
// with that. Setting an equal span leaves the change flag alone; a difference in any field counts,
// even in tvsp_Extra.
TEST_F(ViewModelTest, SpansChangeFlagsAndSync) {
    SampleInfo* first = model.Track(a, 0);
    TrackViewState& tvs = first->si_TrackViews[0];
    CommitDrawnSpan(&tvs, 1);
    EXPECT_FALSE(NeedsRedraw(&tvs, 1));
    SetTrackViewSpan(&tvs, GetTrackViewSpan(&tvs));
    EXPECT_EQ(tvs.tvs_Flags & TVS_SPAN_CHANGED, 0u);
    TrackViewSpan span = GetTrackViewSpan(&tvs);
    span.tvsp_Extra = 9;
    SetTrackViewSpan(&tvs, span);
    EXPECT_EQ(tvs.tvs_Flags & TVS_SPAN_CHANGED, TVS_SPAN_CHANGED);
    EXPECT_TRUE(NeedsRedraw(&tvs, 1));
    CommitDrawnSpan(&tvs, 2);
    EXPECT_TRUE(NeedsRedraw(&tvs, 1)); // drawn in mode 2: once more
    EXPECT_FALSE(NeedsRedraw(&tvs, 2));
    CommitDrawnSpan(&tvs, 1);
    tvs.tvs_Pending = 1;
    EXPECT_TRUE(NeedsRedraw(&tvs, 3));
    CommitDrawnSpan(&tvs, 0);

    span.tvsp_Start = 400;
    span.tvsp_End = 9000;
    SetTrackViewSpan(&tvs, span);
    // The first track's row is the master: its span, with the extra value 9 set earlier, is copied
    // to the other tracks of that view.
    SyncViewSpan(a, 0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(model.Track(a, i)->si_TrackViews[0].tvs_Start, 400);
        EXPECT_EQ(model.Track(a, i)->si_TrackViews[0].tvs_Extra, 9);
    }
    a->pi_CurrentView = 2;
    SetCurrentViewOfTracks(a);
    EXPECT_EQ(model.Track(a, 3)->si_TrackViews[2].tvs_IsCurrent, 1);
    EXPECT_EQ(model.Track(a, 3)->si_TrackViews[0].tvs_IsCurrent, 0);
}

// The anchor keeps its relative place in the view: new start = anchor - fraction x new length. At
// the middle, 250000 stays at the same pixel; at a quarter, 225000 - 0.25 x 20000 = 220000.
TEST_F(ViewModelTest, ZoomKeepsTheAnchorUnderItsPixel) {
    TrackViewState& tvs = model.Track(a, 0)->si_TrackViews[0];
    tvs.tvs_Start = 200000;
    tvs.tvs_End = 300000;
    const int32_t x = PositionToViewXClamped(&tvs, 250000);
    ZoomViewAround(a, &tvs, 20000, 250000);
    EXPECT_EQ(tvs.tvs_End - tvs.tvs_Start, 20000);
    EXPECT_EQ(PositionToViewXClamped(&tvs, 250000), x);

    tvs.tvs_Start = 200000;
    tvs.tvs_End = 300000;
    ZoomViewAround(a, &tvs, 20000, 225000); // a quarter in stays a quarter in
    EXPECT_EQ(tvs.tvs_Start, 220000);
    EXPECT_EQ(tvs.tvs_End, 240000);

    tvs.tvs_Start = 900000;
    tvs.tvs_End = 1000000;
    // The anchor sits at nine tenths, which would give 630000..1030000. The whole span is moved
    // back by 30000 so that it ends at the arrangement's end and keeps its length.
    ZoomViewAround(a, &tvs, 400000, 990000); // would pass pi_Size
    EXPECT_EQ(tvs.tvs_End, 1000000);
    EXPECT_EQ(tvs.tvs_Start, 600000);

    ZoomViewAround(a, &tvs, 5000000, 990000); // longer than the arrangement
    EXPECT_EQ(tvs.tvs_Start, 0);
    EXPECT_EQ(tvs.tvs_End, 1000000);

    ZoomViewAround(a, &tvs, 1, -1); // at least 2 samples
    EXPECT_EQ(tvs.tvs_End - tvs.tvs_Start, 2);
}

// An anchor of -1 means none. The cursor then becomes the centre if it is on screen: 150000 with a
// length of 10000 gives 145000..155000.
TEST_F(ViewModelTest, ZoomWithoutAnAnchorCentresOnTheVisibleCursor) {
    TrackViewState& tvs = model.Track(a, 0)->si_TrackViews[0];
    tvs.tvs_Start = 100000;
    tvs.tvs_End = 200000;
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 150000;
    ZoomViewAround(a, &tvs, 10000, -1);
    EXPECT_EQ(tvs.tvs_Start, 145000);
    EXPECT_EQ(tvs.tvs_End, 155000);

    a->RangeInfo.ri_Left = 10000; // cursor off screen, range end visible
    a->RangeInfo.ri_Right = 150000;
    // The anchor 999999 is outside the visible span and is ignored. As the range end is visible,
    // the view centres on the range start at 10000, although that was off screen: 10000 - 5000 =
    // 5000.
    ZoomViewAround(a, &tvs, 10000, 999999);
    EXPECT_EQ(tvs.tvs_Start, 5000);

    tvs.tvs_Start = 100000;
    tvs.tvs_End = 200000;
    a->RangeInfo.ri_Right = 10000; // nothing visible: the middle
    ZoomViewAround(a, &tvs, 10000, -1);
    EXPECT_EQ(tvs.tvs_Start, 145000);

    // ZoomCurrentViewTo takes its length from this setting and its anchor from the argument, and
    // then brings the other tracks' rows to the same span.
    SetRulerZoomSpan(4000);
    a->pi_CurrentView = 0;
    ZoomCurrentViewTo(a, 147000);
    EXPECT_EQ(tvs.tvs_End - tvs.tvs_Start, 4000);
    EXPECT_EQ(model.Track(a, 3)->si_TrackViews[0].tvs_Start, tvs.tvs_Start);
}

// A painter that records what the views were asked to draw.
struct Recorder {
    // The letter tells the kind of call: R for a row, c for a cursor line drawn, e for one erased,
    // T for a scroll thumb. The value is the first-row flag, the cursor position or the gadget,
    // depending on the kind.
    struct Call {
        char what;
        SampleInfo* track;
        int32_t value;
    };
    std::vector<Call> calls;
    int dcs = 0;
    int released = 0;
};
// The painter's lambdas capture nothing, so they reach the running test's recorder through this
// pointer. It must be set before any drawing is asked for.
Recorder* g_recorder = nullptr;

ArrangerViewPainter RecordingPainter() {
    ArrangerViewPainter p{};
    p.getViewDC = [](ProjektInfo*, int32_t view) -> HDC {
        // Requests are counted even when they are refused. View 0 alone gets a context; the handle
        // is just a non-null token, and the recording callbacks do not draw on it.
        ++g_recorder->dcs;
        return view == 0 ? reinterpret_cast<HDC>(g_recorder) : nullptr;
    };
    p.releaseViewDC = [](ProjektInfo*, int32_t, HDC) { ++g_recorder->released; };
    p.drawOneCompleteView = [](HDC, ProjektInfo*, SampleInfo* t, TrackViewState*, int firstRow, int32_t) {
        g_recorder->calls.push_back({'R', t, firstRow});
    };
    p.drawCursorLine = [](HDC, ProjektInfo*, SampleInfo* t, TrackViewState*, int32_t pos, int erase,
                          MarkerListEntry*) {
        g_recorder->calls.push_back({erase ? 'e' : 'c', t, pos});
    };
    p.drawViewScrollThumb = [](HDC, ProjektInfo*, SampleInfo* t, TrackViewState*, int32_t gadget) {
        g_recorder->calls.push_back({'T', t, gadget});
    };
    return p;
}

// Installs the recording painter and marks the rows of view 0 as drawn in mode 1, so that a test
// starts with nothing to redraw and sees just the changes it makes.
class PaintedViewTest : public ViewModelTest {
protected:
    void SetUp() override {
        g_recorder = &recorder;
        const ArrangerViewPainter painter = RecordingPainter();
        SetArrangerViewPainter(&painter);
        for (int i = 0; i < 4; ++i)
            CommitDrawnSpan(&model.Track(a, i)->si_TrackViews[0], 1);
    }
    void TearDown() override {
        // The painter is removed before the pointer is cleared, so no callback can run with a null
        // g_recorder.
        SetArrangerViewPainter(nullptr);
        g_recorder = nullptr;
    }
    int Count(char what) const {
        int n = 0;
        for (const auto& c : recorder.calls)
            n += c.what == what;
        return n;
    }
    Recorder recorder;
};

// Each pass takes one context for the view and gives it back even when no row has changed, which
// is why two passes count two of each. A redrawn row is followed by its cursor line at ri_Left, as
// the new picture covers the old line, and is then committed as drawn.
TEST_F(PaintedViewTest, OnlyChangedRowsAreRedrawnUnlessModeZero) {
    a->RangeInfo.ri_Left = 777;
    EXPECT_FALSE(RedrawChangedViews(a, 1, 1));
    SampleInfo* second = model.Track(a, 1);
    TrackViewSpan span = GetTrackViewSpan(&second->si_TrackViews[0]);
    span.tvsp_Start = 10;
    SetTrackViewSpan(&second->si_TrackViews[0], span);
    EXPECT_TRUE(RedrawChangedViews(a, 1, 1));
    ASSERT_EQ(Count('R'), 1);
    EXPECT_EQ(recorder.calls[0].track, second);
    EXPECT_EQ(recorder.calls[1].what, 'c');
    EXPECT_EQ(recorder.calls[1].value, 777);
    EXPECT_EQ(Count('T'), 0); // thumbs only with the view's first row
    EXPECT_FALSE(NeedsRedraw(&second->si_TrackViews[0], 1));
    EXPECT_EQ(recorder.released, 2); // one context a pass, given back
    EXPECT_EQ(recorder.dcs, 2);

    recorder.calls.clear();
    // The field is written directly, without SetTrackViewSpan and so without the change flag; the
    // comparison with the drawn span still finds it.
    model.Track(a, 0)->si_TrackViews[0].tvs_ValueTop = 5;
    EXPECT_TRUE(RedrawChangedViews(a, 1, 1));
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls[0].what, 'T');
    EXPECT_EQ(recorder.calls[0].value, SCROLL_THUMB_VERTICAL);
    EXPECT_NE(model.Track(a, 0)->si_ChangeWords[1], 0); // its objects are drawn anew

    recorder.calls.clear();
    EXPECT_TRUE(RedrawChangedViews(a, 0, 0));
    EXPECT_EQ(Count('R'), 4);
}

// Rows 1 to 3 are shown and each gets two calls, which makes six. The line at the old position is
// erased before the new one is drawn.
TEST_F(PaintedViewTest, CursorLineMovesOnEveryShownRow) {
    a->pi_ViewFirstTrack[0] = 1;
    MoveCursorLine(a, 500, 100);
    ASSERT_EQ(recorder.calls.size(), 6u);
    EXPECT_EQ(recorder.calls[0].what, 'e');
    EXPECT_EQ(recorder.calls[0].value, 100);
    EXPECT_EQ(recorder.calls[1].what, 'c');
    EXPECT_EQ(recorder.calls[1].value, 500);
    EXPECT_EQ(recorder.calls[0].track, model.Track(a, 1));

    recorder.calls.clear();
    int window = 0;
    // While a window is registered here the cursor line is not moved at all. The address is that
    // of a local variable, so it must be cleared before the test ends.
    SetFindBpmWindow(&window);
    MoveCursorLine(a, 600, 500);
    SetFindBpmWindow(nullptr);
    EXPECT_TRUE(recorder.calls.empty());
}

// This fixture installs no painter. The pass then reports that nothing was drawn and must not
// commit the span, or the change would be lost once drawing is possible.
TEST_F(ViewModelTest, WithoutViewsNothingIsDrawn) {
    TrackViewSpan span = GetTrackViewSpan(&model.Track(a, 0)->si_TrackViews[0]);
    span.tvsp_End = 5;
    SetTrackViewSpan(&model.Track(a, 0)->si_TrackViews[0], span);
    EXPECT_FALSE(RedrawChangedViews(a, 1, 0));
    EXPECT_TRUE(NeedsRedraw(&model.Track(a, 0)->si_TrackViews[0], 1)); // still to be drawn
}

} // namespace

// For each view, the first track's value range and extra value go to all tracks, while start and
// end become 0 and pi_Size. In view 1 that means 29999, -29999 and 8, which replace the values
// given to track 2 beforehand.
TEST_F(ViewModelTest, ResetShowsTheWholeArrangementInEveryView) {
    SampleInfo* first = model.Track(a, 0);
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v)
        SetTrackViewSpan(&first->si_TrackViews[v], TrackViewSpan{30000 - v, -30000 + v, 500, 9000, 7 + v});
    SetTrackViewSpan(&model.Track(a, 2)->si_TrackViews[1], TrackViewSpan{100, -100, 40, 50, 1});
    a->RangeInfo.ri_Left = 400;
    a->RangeInfo.ri_Right = 800;
    ResetArrangementViews(a);
    EXPECT_EQ(a->RangeInfo.ri_Left, 0);
    EXPECT_EQ(a->RangeInfo.ri_Right, 0);
    // The range gets half of view 0's value limits: 30000 / 2 and -30000 / 2.
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[0], 15000);
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[1], -15000);
    for (int i = 0; i < 4; ++i)
        for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
            const TrackViewState& tvs = model.Track(a, i)->si_TrackViews[v];
            EXPECT_EQ(tvs.tvs_ValueTop, 30000 - v) << i << "/" << v;
            EXPECT_EQ(tvs.tvs_ValueBottom, -30000 + v);
            EXPECT_EQ(tvs.tvs_Start, 0);
            EXPECT_EQ(tvs.tvs_End, a->pi_Size);
            EXPECT_EQ(tvs.tvs_Extra, 7 + v);
            EXPECT_TRUE(tvs.tvs_Flags & TVS_SPAN_CHANGED);
        }
    // Without tracks (or arrangement) nothing happens.
    ProjektInfo* empty = model.AddArrangement(0, 1000);
    // The 5 must survive: an arrangement without tracks is left before its range is cleared.
    empty->RangeInfo.ri_Left = 5;
    ResetArrangementViews(empty);
    ResetArrangementViews(nullptr);
    EXPECT_EQ(empty->RangeInfo.ri_Left, 5);
}
