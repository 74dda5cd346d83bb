// The timeline's decoration range row: grabbing its markers, dragging one or both within the
// object, the one-frame minimum that snaps back to the last good pair, and the range written back.
#include "EasyFxFixture.h"

#include "easyfx/TimeLineMarkerData.h"

#include <gtest/gtest.h>

#include <memory>

using easyfxtest::EasyFxTest;

namespace {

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

constexpr int32_t kFrame = 1920;

class DecorationRangeTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        object = Add(0, 0, 10, SI_VIDEO); // 480000 samples
        auto owned = std::make_unique<Store>();
        store = owned.get();
        range = CountedRef<CTimeLineDecoObjectRangeData>(
            new CTimeLineDecoObjectRangeData(object, kFrame, std::move(owned)));
        row.width = 1000;
        row.height = 20;
        row.visibleEnd = 480000; // 480 samples a pixel
    }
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
    EXPECT_EQ(range->Start(), 119520); // 0.25 x (480000 - 1920)
    EXPECT_EQ(range->End(), 358560);
    ASSERT_TRUE(range->GetFirstMarker(&m));
    EXPECT_EQ(m.kind, 2);
    ASSERT_TRUE(range->GetNextMarker(&m));
    EXPECT_EQ(m.kind, 4);
    EXPECT_FALSE(range->GetNextMarker(&m)) << "nothing after the end";
}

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
        range->EndDrag(&m, At(c.x), row);
    }
    EXPECT_FALSE(range->HitTest(&m, POINT{startX, 25}, row)) << "below the row";
    EXPECT_EQ(store->writes, 0) << "a click moves nothing";
}

TEST_F(DecorationRangeTest, AShortFirstStepSnapsBackToThePairBeforeTheDrag) {
    const int32_t startX = X(range->Start()), endX = X(range->End());
    ASSERT_TRUE(range->BeginDrag(&m, At(startX), row));
    range->Drag(&m, At(endX), row); // less than a frame left
    EXPECT_EQ(range->Start(), 119520) << "not the position 0";
    EXPECT_EQ(range->End(), 358560);
    range->Drag(&m, At(startX + 100), row);
    EXPECT_EQ(range->Start(), (startX + 100) * 480);
    range->Drag(&m, At(endX + 2), row);
    EXPECT_EQ(range->Start(), (startX + 100) * 480) << "back to the last good step";
    range->EndDrag(&m, At(endX + 2), row);
    EXPECT_EQ(store->writes, 1);
    EXPECT_NEAR(store->start, double((startX + 100) * 480) / (480000 - kFrame), 1e-9);
}

TEST_F(DecorationRangeTest, DraggingBothKeepsTheLengthAndStaysInsideTheObject) {
    const int32_t startX = X(range->Start());
    const int32_t length = range->End() - range->Start();
    ASSERT_TRUE(range->BeginDrag(&m, At(startX + 50), row));
    range->Drag(&m, At(startX + 150), row);
    EXPECT_EQ(range->Start(), (startX + 100) * 480);
    EXPECT_EQ(range->End() - range->Start(), length);
    // Past an edge the range is cut there (the length is taken before the edge).
    range->Drag(&m, At(startX + 50 - startX - 20), row);
    EXPECT_EQ(range->Start(), 0) << "held at the object's start";
    EXPECT_EQ(range->End(), -20 * 480 + length);
    range->Drag(&m, At(600), row);
    EXPECT_EQ(range->Start(), 550 * 480);
    EXPECT_EQ(range->End(), 480000 - kFrame) << "held a frame before the object's end";
    range->Drag(&m, At(-2000), row);
    EXPECT_EQ(range->Start(), 550 * 480) << "nothing left of the range: the last good pair";
    store->refuse = true;
    range->EndDrag(&m, At(600), row);
    EXPECT_EQ(range->Start(), 119520) << "a refused range keeps the stored one";
}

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
