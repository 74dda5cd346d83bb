/*
 * Steps the tracker through hit tests, drags and arrow keys by direct calls; only the last test
 * lets it read a window's message queue. A drag is BeginDrag with a hit code and a start point,
 * then DragTo, then EndDrag, which tells whether the quadrangle changed. Trackers that drag or
 * move first receive the client rectangle, because it limits where the quadrangle may go.
 */
#include "WOXQuadrangleTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const RECT kClient{0, 0, 200, 100};

// Gives only the enclosing rectangle, so it cannot tell whether one corner moved or its neighbours
// went along; a test that needs to know reads pt directly.
RECT Bounds(const CQuadrangleTracker& t) {
    return QuadrangleBounds(t.GetQuadrangle());
}

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST(QuadrangleTracker, HitTestFindsHandlesInsideAndOutside) {
    CQuadrangleTracker t(nullptr, nullptr);
    t.SetClientRect(kClient);
    t.SetQuadrangle(QuadrangleFromRect({20, 20, 120, 80}), true);
    struct Case {
        POINT p;
        int hit;
    } cases[] = {{{20, 20}, 0},  {{120, 20}, 1}, {{120, 80}, 2},  {{20, 80}, 3},
                 {{70, 20}, 4},  {{120, 50}, 5}, {{70, 80}, 6},   {{20, 50}, 7},
                 {{60, 40}, QT_HIT_INSIDE},      {{5, 5}, QT_HIT_NONE}, {{150, 90}, QT_HIT_NONE}};
    for (const Case& c : cases)
        EXPECT_EQ(t.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
    // Only the corners: an edge middle counts as inside; no inside bit: outside.
    t.SetStyle(6, 6, QT_HANDLES_CORNERS | QT_HANDLES_INSIDE, RGB(255, 0, 0), 0);
    EXPECT_EQ(t.HitTest({70, 22}), QT_HIT_INSIDE);
    t.SetStyle(6, 6, QT_HANDLES_CORNERS, RGB(255, 0, 0), 0);
    EXPECT_EQ(t.HitTest({60, 40}), QT_HIT_NONE);
}

TEST(QuadrangleTracker, NineCursorsOneForEachPlace) {
    HCURSOR cursors[QT_CURSOR_COUNT];
    for (int i = 0; i < QT_CURSOR_COUNT; ++i)
        cursors[i] = reinterpret_cast<HCURSOR>(static_cast<intptr_t>(0x100 + i));
    CQuadrangleTracker t(nullptr, cursors);
    for (int i = 0; i < QT_CURSOR_COUNT; ++i)
        EXPECT_EQ(t.CursorForHit(i), cursors[i]);
    EXPECT_EQ(t.CursorForHit(QT_HIT_NONE), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(QuadrangleTracker, DragsOfHandlesEdgesAndInside) {
    // The mouse's travel is added to the old place and the result is held in the client. For
    // "inside held at the edge" the mouse goes 140 right, but from 120 to 200 there is room for
    // 80, so the whole quadrangle moves 80 and stays 100 wide.
    struct Case {
        const char* name;
        int hit;
        POINT from, to;
        RECT expected;
        bool changed;
    } cases[] = {
        {"corner 2 out", 2, {120, 80}, {150, 90}, {20, 20, 150, 90}, true},
        {"top edge down", 4, {70, 20}, {70, 30}, {20, 30, 120, 80}, true},
        {"left edge beyond client", 7, {20, 50}, {-50, 50}, {0, 20, 120, 80}, true},
        {"inside moved", QT_HIT_INSIDE, {60, 40}, {70, 45}, {30, 25, 130, 85}, true},
        {"inside held at the edge", QT_HIT_INSIDE, {60, 40}, {200, 40}, {100, 20, 200, 80}, true},
        {"press and release in place", 2, {120, 80}, {120, 80}, {20, 20, 120, 80}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuadrangleTracker t(nullptr, nullptr);
        t.SetClientRect(kClient);
        t.SetQuadrangle(QuadrangleFromRect({20, 20, 120, 80}), true);
        t.BeginDrag(c.hit, c.from);
        t.DragTo(c.to);
        EXPECT_EQ(t.EndDrag(false), c.changed);
        const RECT b = Bounds(t);
        ExpectRect(b, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST(QuadrangleTracker, CornerDragOfAFreeQuadrangleMovesOnePoint) {
    CQuadrangleTracker t(nullptr, nullptr);
    t.SetClientRect(kClient);
    t.SetQuadrangle(QuadrangleFromRect({20, 20, 120, 80}), true);
    // Corner 0 travels by (10, -10) and leaves a slanted shape, which the tracker does not force
    // back to a rectangle.
    t.BeginDrag(0, {20, 20});
    t.DragTo({30, 10});
    EXPECT_TRUE(t.EndDrag(false));
    const TQuadrangle& q = t.GetQuadrangle();
    EXPECT_EQ(q.pt[0].x, 30);
    EXPECT_EQ(q.pt[0].y, 10);
    EXPECT_EQ(q.pt[1].y, 20); // the others stay
    EXPECT_EQ(q.pt[3].x, 20);
}

TEST(QuadrangleTracker, AspectLockKeepsBandsAndCornerDragsAtTheRatio) {
    CQuadrangleTracker t(nullptr, nullptr);
    t.SetClientRect(kClient);
    EXPECT_EQ(t.SetAspectRatio(2.0), -1.0);
    t.BeginDrag(-3, {10, 10}); // a band
    t.DragTo({90, 90});
    EXPECT_TRUE(t.EndDrag(false));
    // The width leads here: 80 across gives 80 / 2 = 40 down, although the mouse went 80 down.
    ExpectRect(Bounds(t), 10, 10, 90, 50);
    // Upwards to the left from the start; and a band taller than the room shrinks both ways.
    t.BeginDrag(-3, {100, 60});
    t.DragTo({40, 0});
    EXPECT_TRUE(t.EndDrag(false));
    // 60 / 2 = 30 high, laid upwards from y 60, so the corner where the band began stays fixed.
    ExpectRect(Bounds(t), 40, 30, 100, 60);
    t.BeginDrag(-3, {10, 60});
    t.DragTo({190, 99});
    EXPECT_TRUE(t.EndDrag(false));
    // 180 wide would need 90 rows, but from 60 to 100 there are 40; the height is cut to 40 and
    // the width follows as 80.
    ExpectRect(Bounds(t), 10, 60, 90, 100);
    // Corner drag of a locked rectangle.
    t.SetQuadrangle(QuadrangleFromRect({20, 20, 60, 40}), true);
    t.BeginDrag(2, {60, 40});
    t.DragTo({100, 95});
    EXPECT_TRUE(t.EndDrag(false));
    ExpectRect(Bounds(t), 20, 20, 100, 60);
    EXPECT_EQ(t.SetAspectRatio(0.0), 2.0);
    // A ratio of zero switches the lock off and reads back as -1.0, not as 0.0.
    EXPECT_EQ(t.AspectRatio(), -1.0);
}

TEST(QuadrangleTracker, BandsNotLargerThanTheMinimumOrCancelledCountForNothing) {
    CQuadrangleTracker t(nullptr, nullptr);
    t.SetClientRect(kClient);
    t.SetQuadrangle(QuadrangleFromRect({20, 20, 120, 80}), false);
    EXPECT_EQ(t.MinimumSize().cx, 4);
    t.BeginDrag(-3, {50, 50});
    t.DragTo({54, 90}); // four wide: not larger
    EXPECT_FALSE(t.EndDrag(false));
    // A refused band puts back the quadrangle from before BeginDrag; 40 rows of height do not make
    // up for a width that only equals the minimum.
    ExpectRect(Bounds(t), 20, 20, 120, 80);
    t.BeginDrag(-3, {50, 50});
    t.DragTo({90, 90});
    EXPECT_FALSE(t.EndDrag(true));
    ExpectRect(Bounds(t), 20, 20, 120, 80);
}

TEST(QuadrangleTracker, ArrowKeysMoveTheShownQuadrangleInsideTheClient) {
    CQuadrangleTracker t(nullptr, nullptr);
    t.SetClientRect(kClient);
    t.SetQuadrangle(QuadrangleFromRect({20, 20, 120, 80}), false);
    EXPECT_FALSE(t.OnKey(VK_LEFT)); // hidden: not taken
    t.Show(true);
    EXPECT_TRUE(t.OnKey(VK_LEFT));
    EXPECT_TRUE(t.OnKey(VK_DOWN, true));
    // A plain key moves by 1 and one with true by 10: x goes from 20 to 19, y from 20 to 30.
    ExpectRect(Bounds(t), 19, 30, 119, 90);
    EXPECT_TRUE(t.OnKey(VK_DOWN, true)); // only ten rows of room left
    ExpectRect(Bounds(t), 19, 40, 119, 100);
    EXPECT_FALSE(t.OnKey('A'));
}

// The modal drag reads the mouse from the queue with the window captured.
TEST(QuadrangleTracker, RubberBandUnderCaptureAnnouncesEveryStep) {
    HWND window = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CQuadrangleTracker t(window, nullptr);
    t.SetClientRect(kClient);
    // Posted beforehand, because TrackRubberBand keeps the thread in its own message loop until
    // the button is released.
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30));
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 60));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(90, 70));
    std::vector<RECT> steps;
    EXPECT_TRUE(t.TrackRubberBand({10, 10}, [&](const RECT& r) { steps.push_back(r); }));
    // Two moves and the release: the release position counts as a step of its own, so the band
    // ends at (90, 70) and not at the last move.
    ASSERT_EQ(steps.size(), 3u);
    ExpectRect(steps[0], 10, 10, 40, 30);
    ExpectRect(Bounds(t), 10, 10, 90, 70);
    EXPECT_EQ(GetCapture(), nullptr);
    // Escape cancels a handle drag and leaves the quadrangle.
    PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 90));
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(t.Track(2, {90, 70}));
    ExpectRect(Bounds(t), 10, 10, 90, 70);
    DestroyWindow(window);
}

} // namespace
