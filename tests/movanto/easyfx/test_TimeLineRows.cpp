// The timeline's decoration range row: grabbing its markers, dragging one or both within the
// object, the one-frame minimum that snaps back to the last good pair, and the range written back.
#include "EasyFxFixture.h"

#include "easyfx/EffectItems.h"
#include "easyfx/TimeLineLayout.h"
#include "easyfx/TimeLineMarkerData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/RubberCurves.h"
#include "model/VipTime.h"

using easyfxtest::EasyFxTest;

namespace {

// Stands in for the stored decoration range. With refuse set, a write fails and leaves both
// fractions alone, and only accepted writes are counted, so a test can tell a click from a
// finished drag.
struct Store : IDecorationRangeStore {
    double start = 0.25, end = 0.75;
    int writes = 0;
    bool refuse = false;
    bool GetFractions(double* s, double* e) override {
        *s = start;
        *e = end;
        return true;
    }
    bool SetFractions(double s, double e) override {
        if (refuse)
            return false;
        ++writes;
        start = s;
        end = e;
        return true;
    }
};

// At 48000 samples a second, as 10 seconds give 480000, this is a frame of 40 ms.
constexpr int32_t kFrame = 1920;

// Holds one range row on a scale of whole numbers: the markers of the default range fall exactly
// on the pixels 249 and 747, so expected positions need no rounding.
class DecorationRangeTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        object = Add(0, 0, 10, SI_VIDEO); // 480000 samples
        auto owned = std::make_unique<Store>();
        // The range takes ownership of the store; the raw pointer kept here lets tests look into
        // it and is valid only as long as the range lives.
        store = owned.get();
        range = CountedRef<CTimeLineDecoObjectRangeData>(
            new CTimeLineDecoObjectRangeData(object, kFrame, std::move(owned)));
        row.width = 1000;
        row.height = 20;
        row.visibleEnd = 480000; // 480 samples a pixel
    }
    // The height 10 is the middle of the 20 pixel row, so these points differ only in x.
    POINT At(int32_t x) const { return POINT{x, 10}; }
    int32_t X(int32_t position) const { return row.PositionToX(position); }

    PlayListEntry* object = nullptr;
    Store* store = nullptr;
    CountedRef<CTimeLineDecoObjectRangeData> range;
    TimeLineRowGeometry row;
    TimeLineMarker m;
};

} // namespace

TEST_F(DecorationRangeTest, MarkersComeFromTheFractionsOfTheObjectLessOneFrame) {
    // The fractions apply to 480000 - 1920 = 478080 samples, so the start is 119520 and the end,
    // at 0.75, is 358560.
    EXPECT_EQ(range->Start(), 119520); // 0.25 x (480000 - 1920)
    EXPECT_EQ(range->End(), 358560);
    ASSERT_TRUE(range->GetFirstMarker(&m));
    // Kind 2 marks the start of the range and kind 4 its end; the grab test below relies on the
    // same numbers.
    EXPECT_EQ(m.kind, 2);
    ASSERT_TRUE(range->GetNextMarker(&m));
    EXPECT_EQ(m.kind, 4);
    EXPECT_FALSE(range->GetNextMarker(&m)) << "nothing after the end";
}

// Four pixels from a marker still take it and five outside the range take nothing. Inside, five
// pixels from the start is a gap, and from six on both markers are taken, reported with the
// start's kind.
TEST_F(DecorationRangeTest, GrabbingTakesAMarkerWithinFivePixelsOrBothBetweenThem) {
    const int32_t startX = X(range->Start()), endX = X(range->End());
    struct Case {
        int32_t x;
        bool hit;
        int32_t kind;
        bool both;
    } cases[] = {{startX + 4, true, 2, false}, {startX - 4, true, 2, false}, {startX + 5, false, 0, false},
                 {startX + 6, true, 2, true},  {endX - 4, true, 4, false},   {endX - 6, true, 2, true},
                 {endX + 5, false, 0, false}};
    for (const Case& c : cases) {
        m = {};
        EXPECT_EQ(range->BeginDrag(&m, At(c.x), row), c.hit) << c.x - startX;
        if (c.hit)
            EXPECT_EQ(m.kind, c.kind) << c.x - startX;
        // Each case closes its drag, so the next one starts without a marker held, and the closing
        // point equals the grabbing point so that nothing moves.
        range->EndDrag(&m, At(c.x), row);
    }
    EXPECT_FALSE(range->HitTest(&m, POINT{startX, 25}, row)) << "below the row";
    EXPECT_EQ(store->writes, 0) << "a click moves nothing";
}

TEST_F(DecorationRangeTest, AShortFirstStepSnapsBackToThePairBeforeTheDrag) {
    const int32_t startX = X(range->Start()), endX = X(range->End());
    ASSERT_TRUE(range->BeginDrag(&m, At(startX), row));
    // Dropping the start on the end would leave a length of 0, below the minimum of 1920, and
    // there is no earlier good step in this drag; the pair from before the drag has to be
    // restored.
    range->Drag(&m, At(endX), row); // less than a frame left
    EXPECT_EQ(range->Start(), 119520) << "not the position 0";
    EXPECT_EQ(range->End(), 358560);
    range->Drag(&m, At(startX + 100), row);
    // Pixel 249 + 100 = 349 times 480 gives 167520, which is still well before the end at 358560.
    EXPECT_EQ(range->Start(), (startX + 100) * 480);
    // Two pixels past the end the start would be 359520, behind the end, so the step is rejected
    // and 167520 stays.
    range->Drag(&m, At(endX + 2), row);
    EXPECT_EQ(range->Start(), (startX + 100) * 480) << "back to the last good step";
    range->EndDrag(&m, At(endX + 2), row);
    // Four calls after the grab lead to one write, made at release: 167520 / 478080, about 0.3504,
    // even though the mouse was last at a rejected place.
    EXPECT_EQ(store->writes, 1);
    EXPECT_NEAR(store->start, double((startX + 100) * 480) / (480000 - kFrame), 1e-9);
}

TEST_F(DecorationRangeTest, DraggingBothKeepsTheLengthAndStaysInsideTheObject) {
    const int32_t startX = X(range->Start());
    const int32_t length = range->End() - range->Start();
    // The grab is 50 pixels right of the start, and that distance is kept: each later start is the
    // mouse's x less 50, before any cut at the edges.
    ASSERT_TRUE(range->BeginDrag(&m, At(startX + 50), row));
    range->Drag(&m, At(startX + 150), row);
    EXPECT_EQ(range->Start(), (startX + 100) * 480);
    EXPECT_EQ(range->End() - range->Start(), length);
    // Past an edge the range is cut there (the length is taken before the edge).
    range->Drag(&m, At(startX + 50 - startX - 20), row);
    EXPECT_EQ(range->Start(), 0) << "held at the object's start";
    // The mouse at x 30 asks for a start of -20 pixels. The start is cut to 0, but the end is
    // still counted from -9600: -9600 + 239040 = 229440, so the range gets shorter.
    EXPECT_EQ(range->End(), -20 * 480 + length);
    range->Drag(&m, At(600), row);
    EXPECT_EQ(range->Start(), 550 * 480);
    // From 550 x 480 = 264000 the full length would reach 503040, so the end is cut to 478080.
    EXPECT_EQ(range->End(), 480000 - kFrame) << "held a frame before the object's end";
    range->Drag(&m, At(-2000), row);
    // At -2000 even the end would fall before the object's start, so no cut can save the range and
    // the pair of the previous step returns.
    EXPECT_EQ(range->Start(), 550 * 480) << "nothing left of the range: the last good pair";
    store->refuse = true;
    range->EndDrag(&m, At(600), row);
    // A failed write drops the dragged pair: the start is again 0.25 of 478080, as the store still
    // says.
    EXPECT_EQ(range->Start(), 119520) << "a refused range keeps the stored one";
}

// Without a store there are no fractions to place markers by, so each call must answer false and
// not reach for the missing store.
TEST_F(EasyFxTest, ARangeWithoutDecorationDeliversNothing) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    CountedRef<CTimeLineDecoObjectRangeData> none(new CTimeLineDecoObjectRangeData(o, kFrame, nullptr));
    TimeLineMarker m;
    TimeLineRowGeometry row;
    row.width = 100;
    row.height = 20;
    row.visibleEnd = 480000;
    EXPECT_FALSE(none->GetFirstMarker(&m));
    EXPECT_FALSE(none->BeginDrag(&m, POINT{50, 5}, row));
    EXPECT_FALSE(none->Drag(&m, POINT{60, 5}, row));
}

// Each row gives a style and what is derived from it. Bit 0x2 adds the flag 0x80 (0x12f becomes
// 0x1af), 0x8 leaves the flags of 0x21 alone but turns the mode to 2, and 0x4 changes only the
// layout variant.
TEST(TimeLineLayout, StylesGiveTheirStripFlagsModesAndVariants) {
    using namespace easyfx;
    struct Case {
        uint32_t style, flags;
        int mode, narrow, wide;
    } cases[] = {{0x1, 0x12f, 1, 2, 2},         {0x2, 0x80, 1, 2, 2},        {0x3, 0x1af, 1, 2, 2},
                 {0x23, 0x1d0, 1, 2, 2},        {0x21, 0x150, 1, 2, 2},      {0x29, 0x150, 2, 2, 2},
                 {0x7, 0x1af, 1, 1, 0},         {0x41, 0x12f, 1, 3, 3},      {0x181, 0x72f, 1, 2, 2},
                 {0x0, 0x0, 1, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(StripFlagsForStyle(c.style), c.flags) << std::hex << c.style;
        EXPECT_EQ(StripModeForStyle(c.style), c.mode) << std::hex << c.style;
        // The widths 449 and 450 lie on either side of the layout limit; in this table only style
        // 0x7 changes its variant there, from 1 to 0.
        EXPECT_EQ(TimeLineLayoutVariant(c.style, 449), c.narrow) << std::hex << c.style;
        EXPECT_EQ(TimeLineLayoutVariant(c.style, 450), c.wide) << std::hex << c.style;
    }
    // The decoration page's style: rows, range bar and length, no cursor handle or time texts.
    const uint32_t deco = StripFlagsForStyle(0x29);
    EXPECT_TRUE(deco & TLS_ROWS);
    EXPECT_TRUE(deco & TLS_RANGE_BAR);
    EXPECT_TRUE(deco & TLS_RANGE_LENGTH);
    EXPECT_FALSE(deco & (TLS_POSITIONER | TLS_START_TEXT | TLS_END_TEXT | TLS_CURSOR_TEXT));
}

TEST(TimeLineLayout, RowsShareTheHeightOrKeepTheirOwn) {
    using namespace easyfx;
    const RECT client{0, 0, 300, 100};
    // -1 for top and height asks for an equal share: two rows in 100 pixels get 50 each.
    const TimeLineRowGeometry a = TimeLineRowPlace(client, 0, 2, -1, -1, 11, 0);
    const TimeLineRowGeometry b = TimeLineRowPlace(client, 1, 2, -1, -1, 11, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(b.top, 50);
    EXPECT_EQ(a.height, 50);
    EXPECT_EQ(a.left, 6) << "half a marker, rounded up";
    // A marker 11 wide needs (11 + 1) / 2 = 6 pixels on each side, so that one at either end is
    // not cut off; 300 - 12 leaves 288.
    EXPECT_EQ(a.width, 288);
    const TimeLineRowGeometry below = TimeLineRowPlace(client, 1, 2, 30, 20, 10, 16);
    // The given top of 30 is moved down by the positioner's 16 pixels, while the given height of
    // 20 is kept.
    EXPECT_EQ(below.top, 46) << "after the previous row, below the positioner";
    EXPECT_EQ(below.height, 20);
    // A single shared row gets what the positioner leaves, 100 - 16.
    EXPECT_EQ(TimeLineRowPlace(client, 0, 1, -1, -1, 10, 16).height, 84);
}

// The zoom is the visible share of the range, and the offset says how much of the hidden rest lies
// to the left. For 0.25 and 0.5, 12000 samples are visible and 36000 hidden, half of them on the
// left, so the view runs from 18000 to 30000.
TEST(TimeLineLayout, ZoomNarrowsTheVisibleRangeAroundTheOffset) {
    using namespace easyfx;
    struct Case {
        double zoom, offset;
        int32_t from, to;
    } cases[] = {{1.0, 0.5, 0, 48000}, {0.5, 0.0, 0, 24000}, {0.5, 1.0, 24000, 48000}, {0.5, 0.5, 12000, 36000},
                 {0.25, 0.5, 18000, 30000}};
    for (const Case& c : cases) {
        int32_t from = 0, to = 0;
        ZoomVisibleRange(0, 48000, c.zoom, c.offset, &from, &to);
        EXPECT_EQ(from, c.from) << c.zoom << " " << c.offset;
        EXPECT_EQ(to, c.to) << c.zoom << " " << c.offset;
        EXPECT_NEAR(VisibleShare(0, 48000, from, to), c.zoom, 1e-9);
    }
    // An empty range counts as fully visible, where a plain quotient would be 0 / 0.
    EXPECT_EQ(VisibleShare(5, 5, 5, 5), 1.0);
    EXPECT_FALSE(MarkerDragStarted(1000, 1100)) << "a release within 100 ms moves nothing";
    EXPECT_TRUE(MarkerDragStarted(1000, 1101));
    // Unsigned subtraction gives 16 + 100 = 116 ms here, above the limit, although the second tick
    // is the smaller number.
    EXPECT_TRUE(MarkerDragStarted(0xFFFFFFF0u, 100)) << "across the tick counter's wrap";
}

namespace {

// Three points of a contrast curve on a row of 480 samples a pixel; the values differ, 1240, 1480
// and 1960, so a test can see which point's value it reads.
class KeyframeRowTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        object = Add(0, 0, 10, SI_VIDEO);
        item = SimpleFxItem::Make(object, RFX_CONTRAST);
        for (int32_t at : {24000, 48000, 96000})
            item->SetValue(at, 1000 + at / 100, true);
        keys = item->GetMarkerData();
        row.width = 1000;
        row.height = 20;
        row.visibleEnd = 480000; // 480 samples a pixel: the points at x 50, 100 and 200
    }
    std::vector<int32_t> Positions() {
        std::vector<int32_t> out;
        TimeLineMarker m;
        for (bool more = keys->GetFirstMarker(&m); more; more = keys->GetNextMarker(&m)) {
            // The position is stored before it is compared with the last one, so the last point is
            // included and the walk then stops by itself.
            out.push_back(m.position);
            TimeLineMarker last;
            if (keys->GetLastMarker(&last) && last.position == m.position)
                break;
        }
        return out;
    }

    PlayListEntry* object = nullptr;
    EffectItemRef item;
    CountedRef<ITimeLineMarkerData> keys;
    TimeLineRowGeometry row;
};

} // namespace

// Six pixels from a point still hit (44 against 50) and seven miss (57). The height counts too: x
// 100 lies on a point, but y 25 is below the row.
TEST_F(KeyframeRowTest, APressTakesTheNearestPointWithinTheHandleSize) {
    struct Case {
        int32_t x, y;
        int32_t position; // -1: none
    } cases[] = {{53, 5, 24000}, {44, 5, 24000}, {57, 5, -1}, {100, 5, 48000}, {100, 25, -1}, {148, 5, -1}};
    for (const Case& c : cases) {
        TimeLineMarker m;
        EXPECT_EQ(keys->HitTest(&m, POINT{c.x, c.y}, row), c.position >= 0) << c.x;
        if (c.position >= 0)
            EXPECT_EQ(m.position, c.position) << c.x;
    }
    TimeLineMarker m;
    ASSERT_TRUE(keys->BeginDrag(&m, POINT{100, 5}, row));
    // Pressing also selects the point, so the marker handed back already carries the mark.
    EXPECT_TRUE(m.selected);
}

TEST_F(KeyframeRowTest, DraggedPointsStayBetweenTheirNeighbours) {
    TimeLineMarker m;
    ASSERT_TRUE(keys->BeginDrag(&m, POINT{100, 5}, row));
    // 50 pixels to the right are 24000 samples, so the point goes from 48000 to 72000.
    EXPECT_TRUE(keys->Drag(&m, POINT{150, 5}, row));
    EXPECT_EQ(Positions(), (std::vector<int32_t>{24000, 72000, 96000}));
    // Another 150 pixels would carry it to 144000, past its neighbour at 96000. Stopping one
    // sample short keeps the points in order and no two at one position.
    keys->Drag(&m, POINT{300, 5}, row);
    EXPECT_EQ(Positions(), (std::vector<int32_t>{24000, 95999, 96000})) << "one before the next point";
    // The rejected step still becomes the last mouse position, otherwise the next one would not
    // come to -24000.
    keys->Drag(&m, POINT{-100, 5}, row);
    EXPECT_EQ(Positions()[1], 95999) << "a step before the visible start moves nothing";
    keys->Drag(&m, POINT{-150, 5}, row); // the step from the last mouse: -24000
    EXPECT_EQ(Positions()[1], 71999);
    // 71999 - 60000 = 11999 lies before the neighbour at 24000, so the point stops at 24001.
    keys->Drag(&m, POINT{-275, 5}, row); // -60000
    EXPECT_EQ(Positions()[1], 24001) << "one after the previous point";
    // 1480 is the value set at 48000 (1000 + 48000 / 100), so the drag changed the time and not
    // the height.
    EXPECT_EQ(GetRubberValueAt(object, 24001, RFX_CONTRAST), 1480) << "the value moves along";
    keys->EndDrag(&m, POINT{-275, 5}, row);
}

TEST_F(KeyframeRowTest, StepsSelectNeighboursAndDeletingTheLastPointRemovesTheCurve) {
    TimeLineMarker m;
    // The next point is strictly after the given position: 30000 leads to 48000, but 96000 does
    // not find itself as a following point and falls back to the last.
    ASSERT_TRUE(keys->SelectNext(&m, 30000));
    EXPECT_EQ(m.position, 48000);
    ASSERT_TRUE(keys->SelectNext(&m, 96000));
    EXPECT_EQ(m.position, 96000) << "none after: the last";
    ASSERT_TRUE(keys->SelectPrevious(&m, 10));
    EXPECT_EQ(m.position, 24000) << "none before: the first";
    keys->DeselectAll();
    ASSERT_TRUE(keys->GetFirstMarker(&m));
    EXPECT_FALSE(m.selected);
    // The marker goes in with a rough position and comes back with the exact one of the point
    // found.
    m.position = 48030;
    ASSERT_TRUE(keys->SelectAt(&m)) << "within 50 units";
    EXPECT_EQ(m.position, 48000);

    // The static value is set just before the deletion, so a change made while the curve is
    // removed would show.
    object->ple_FXValues[RFX_CONTRAST] = 4321;
    // The middle position is 20 samples off its point, so deleting also has to find a point that
    // is only close by.
    for (int32_t at : {24000, 48020, 96000}) {
        TimeLineMarker d;
        d.position = at;
        keys->DeleteMarker(d);
    }
    EXPECT_FALSE(item->HasCurve());
    EXPECT_FALSE(IsRubberCurveActive(object, RFX_CONTRAST, 0));
    EXPECT_EQ(object->ple_FXValues[RFX_CONTRAST], 4321) << "the static value stays";
    // With the curve gone there is no first point, and selecting must report that.
    EXPECT_FALSE(keys->SelectFirst(&m));
}

// The object lies at 5 to 15 seconds and its source starts at 1000, so the two scales differ by
// 239000: source 1000 is 240000 on the timeline, and 240500 there is source 1500.
TEST_F(EasyFxTest, TheObjectsRangeConvertsPositionsAndMovesTheCursor) {
    PlayListEntry* o = Add(0, 5, 15, SI_VIDEO);
    o->ple_StartSample = 1000;
    o->ple_EndSample = 1000 + 480000;
    const int32_t frame = int32_t(VipFramesToSamples(arrangement, 1.0));
    ASSERT_GT(frame, 0);
    PLERangeObject range(o, arrangement);
    EXPECT_EQ(range.GetTrack(), Track(0));
    struct Case {
        int32_t got, want;
    } cases[] = {{range.GetSourceStart(), 1000},
                 {range.GetSourceEnd(), 481000 - frame},
                 {range.GetTimelineStart(), 240000},
                 {range.GetTimelineEnd(), 720000 - frame},
                 {range.SourceToTimeline(1000), 240000},
                 {range.TimelineToSource(240500), 1500},
                 {range.GetMarkerEnd(), 481000 - frame}};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << i;
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(arrangement, MT_START, &d, nullptr), nullptr);
    // 300000 is a timeline position inside the object, which runs from 240000 to 720000.
    range.SetCursor(300000, true);
    EXPECT_EQ(range.GetCursor(), 300000);

    // A range without an object answers 0 for its end and hands positions through unchanged, so
    // callers need no check of their own before converting.
    PLERangeObject none(nullptr, arrangement);
    EXPECT_EQ(none.GetSourceEnd(), 0);
    EXPECT_EQ(none.SourceToTimeline(77), 77);
    none.SetCursor(5, true);
    EXPECT_EQ(GetCursorPosition(arrangement), 300000) << "no object, no move";
}
