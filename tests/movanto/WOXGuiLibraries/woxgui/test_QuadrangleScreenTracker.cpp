// The screen-capture tracker: the size list, snapping to it, and the grown hit areas.
#include "WOXQuadrangleScreenTracker.h"

#include <gtest/gtest.h>

namespace {

constexpr GUID kMpeg2Video{0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

TEST(QuadrangleScreenTracker, SnapsToTheNearerListedSize) {
    CQuadrangleScreenTracker t(nullptr, nullptr, nullptr);
    const std::vector<SIZE>& list = t.GetSizeList();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.front().cx, 326);
    EXPECT_EQ(list.back().cy, 1030);
    const struct {
        SIZE in, out;
    } cases[] = {
        {{700, 500}, {646, 486}},     // 700 - 646 = 54 < 774 - 700 = 74: the smaller entry
        {{760, 500}, {774, 582}},     // 760 - 646 = 114 >= 14: the larger one
        {{100, 100}, {326, 246}},     // below the first
        {{326, 2000}, {1286, 1030}},  // taller than the last
        {{1286, 1030}, {1286, 1030}}, // equal to the last
        {{454, 342}, {454, 342}},     // a listed size stays
    };
    for (const auto& c : cases) {
        LONG w = c.in.cx, h = c.in.cy;
        ASSERT_TRUE(CQuadrangleScreenTracker::SnapToSizes(list, &w, &h));
        EXPECT_EQ(w, c.out.cx) << c.in.cx << "x" << c.in.cy;
        EXPECT_EQ(h, c.out.cy) << c.in.cx << "x" << c.in.cy;
    }
    LONG w = 5, h = 5;
    EXPECT_FALSE(CQuadrangleScreenTracker::SnapToSizes({}, &w, &h));
    EXPECT_EQ(w, 5);
}

TEST(QuadrangleScreenTracker, SubtypeAndAspectShapeTheList) {
    CQuadrangleScreenTracker t(nullptr, nullptr, nullptr);
    t.SetOutputSubtype(kMpeg2Video);
    ASSERT_EQ(t.GetSizeList().size(), 2u);
    EXPECT_EQ(t.GetSizeList()[0].cx, 358);
    EXPECT_EQ(t.GetSizeList()[1].cy, 582);
    auto wide = CQuadrangleScreenTracker::SizesFor(kMpeg2Video, 16.0 / 9.0, SIZE{1920, 1080});
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].cx, 518);
    EXPECT_EQ(wide[1].cx, 1030);
    // Cut at the desktop: 1030 wide does not fit 800 + 6.
    EXPECT_EQ(CQuadrangleScreenTracker::SizesFor(kMpeg2Video, 16.0 / 9.0, SIZE{800, 600}).size(), 1u);
    EXPECT_EQ(CQuadrangleScreenTracker::SizesFor(GUID{}, 4.0 / 3.0, SIZE{800, 600}).size(), 6u);
}

TEST(QuadrangleScreenTracker, HandlesAreGrabbedWithinSixPixelsOutside) {
    CQuadrangleScreenTracker t(nullptr, nullptr, nullptr);
    t.SetKeepAspect(false);
    t.CQuadrangleTracker::SetQuadrangle(QuadrangleFromRect(RECT{100, 100, 500, 400}), false);
    EXPECT_EQ(t.HitTest(94, 94), 0); // 6 outside the top-left handle still grabs it
    EXPECT_EQ(t.HitTest(93, 93), -1);
    EXPECT_EQ(t.HitTest(505, 405), 2); // beyond the bottom-right corner: the right and bottom grow by 12
    EXPECT_EQ(t.HitTest(300, 250), 8);
    EXPECT_EQ(t.HitTest(97, 250), 7); // beside the left handle
    EXPECT_EQ(t.HitTest(97, 150), 8); // inside the quadrangle grown by 5
    t.SetLocked(true);
    EXPECT_EQ(t.HitTest(300, 250), -1);
}

TEST(QuadrangleScreenTracker, AspectAdjustsTheQuadrangleFromItsTopLeft) {
    CQuadrangleScreenTracker t(nullptr, nullptr, nullptr);
    t.CQuadrangleTracker::SetQuadrangle(QuadrangleFromRect(RECT{10, 10, 656, 496}), false);
    EXPECT_DOUBLE_EQ(t.SetAspectRatio(2.0), 1.33);
    // 2 >= 646 / 486: the height follows the width inside the frame.
    const RECT b = QuadrangleBounds(t.GetQuadrangle());
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.right - b.left, 646);
    EXPECT_EQ(b.bottom - b.top, 326); // round(640 / 2) + 6
}

TEST(QuadrangleScreenTracker, SnappingDragsTakeTheAspectThenTheNearestSize) {
    CQuadrangleScreenTracker t(nullptr, nullptr, nullptr);
    const Quadrangle before = QuadrangleFromRect(RECT{0, 0, 326, 246});
    Quadrangle after = QuadrangleFromRect(RECT{0, 0, 700, 500});
    // 1.33 <= 700 / 500: the height follows, 526; then 700 x 526 snaps to 646 x 486.
    EXPECT_EQ(CQuadrangleScreenTracker::SizeListCallback(2, &before, &after, &t, FALSE), 1);
    const RECT b = QuadrangleBounds(after);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 646);
    EXPECT_EQ(b.bottom, 486);
    // Dragged by the top-left corner, the bottom-right stays.
    after = QuadrangleFromRect(RECT{-300, -200, 326, 246});
    CQuadrangleScreenTracker::SizeListCallback(0, &before, &after, &t, FALSE);
    const RECT c = QuadrangleBounds(after);
    EXPECT_EQ(c.right, 326);
    EXPECT_EQ(c.bottom, 246);
    EXPECT_EQ(c.right - c.left, 646);
    // An empty list keeps the quadrangle from before.
    t.SetAspectRatio(100.0); // every width beyond the desktop: the list is cut to nothing
    ASSERT_TRUE(t.GetSizeList().empty());
    after = QuadrangleFromRect(RECT{0, 0, 700, 500});
    EXPECT_EQ(CQuadrangleScreenTracker::SizeListCallback(2, &before, &after, &t, FALSE), -1);
    EXPECT_TRUE(after == before);
}

} // namespace
