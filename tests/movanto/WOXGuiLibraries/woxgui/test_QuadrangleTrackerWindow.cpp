// The tracker in its own window: handle geometry, the drag with minimum size, aspect and the
// owner's callback, the window region of outline and handles.
#include "WOXQuadrangleTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Corners run clockwise from the top-left: pt[0] (l, t), pt[1] (r, t), pt[2] (r, b), pt[3] (l, b).
// Handles 0 to 3 carry the same numbers.
Quadrangle Rect(LONG l, LONG t, LONG r, LONG b) {
    return QuadrangleFromRect(RECT{l, t, r, b});
}

// Coordinate 2k is the x of corner k and 2k + 1 its y, the numbering that ModifiedCoords also
// returns.
void ExpectQuad(const Quadrangle& q, const Quadrangle& e) {
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(QuadCoord(q, i), QuadCoord(e, i)) << "coordinate " << i;
}

HWND MakeWindow(int w = 400, int h = 300) {
    return CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                           nullptr);
}

// Fills the queue before tracking starts, because Track runs its own loop and leaves the test no
// chance to send input meanwhile. The release has to come last, as it ends the loop.
void PostDrag(HWND window, std::initializer_list<POINT> moves, POINT up) {
    for (POINT p : moves)
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
}

TEST(Quadrangle, OperationsFollowTheCornerOrder) {
    Quadrangle q{};
    SetQuadrangle8(&q, 0, 0, 10, 1, 11, 12, -1, 10);
    EXPECT_FALSE(IsRectangleQuadrangle(q));
    EXPECT_TRUE(IsRectangleQuadrangle(Rect(1, 2, 3, 4)));
    RECT b;
    QuadrangleBoundingRect(q, &b);
    EXPECT_EQ(b.left, -1);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, 11);
    EXPECT_EQ(b.bottom, 12);
    Quadrangle d = Rect(0, 0, 100, 50);
    // One amount for each coordinate, applied towards the inside: left x and top y grow, right x
    // and bottom y shrink. Corner 2 goes from (100, 50) to (100 - 5, 50 - 6) = (95, 44). Inflating
    // by the same amounts undoes it exactly.
    DeflateQuadrangle(&d, 1, 2, 3, 4, 5, 6, 7, 8);
    Quadrangle e{};
    SetQuadrangle8(&e, 1, 2, 97, 4, 95, 44, 7, 42);
    ExpectQuad(d, e);
    InflateQuadrangle(&d, 1, 2, 3, 4, 5, 6, 7, 8);
    ExpectQuad(d, Rect(0, 0, 100, 50));
    // The outline: top-left up and left, top-right up, bottom-left left.
    SetQuadrangle8(&e, -1, -1, 100, -1, 100, 50, -1, 50);
    // Right and bottom are exclusive, so column 100 and row 50 already lie just outside, while
    // left and top need -1 to do so.
    ExpectQuad(QuadrangleOutline(Rect(0, 0, 100, 50)), e);
    POINT line[5]{};
    QuadrangleToPolyline(Rect(0, 0, 10, 20), line, 5);
    EXPECT_EQ(line[4].x, 0);
    EXPECT_EQ(line[4].y, 0);
    EXPECT_EQ(line[2].x, 10);
    POINT three[4]{{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    QuadrangleToPolyline(Rect(0, 0, 10, 20), three, 3);
    EXPECT_EQ(three[3].x, 9); // untouched beyond the count
    CopyQuadrangle(&q, nullptr);
    EXPECT_EQ(q.pt[1].x, 10);
    EXPECT_EQ(Rect(0, 0, 1, 1) == Rect(0, 0, 1, 1), true);
    EXPECT_EQ(Rect(0, 0, 1, 1) != Rect(0, 0, 1, 2), true);
}

TEST(QuadrangleTrackerWindow, HandleMasksFollowTheSize) {
    ASSERT_EQ(CQuadrangleTracker::ProfileHandleSize(), 4);
    // Bit h stands for handle h: 0x0F the corners, 0x50 the top and bottom middles (4 and 6), 0xA0
    // the right and left ones (5 and 7). Width and height are judged apart, so 17 x 16 gives 0x0F
    // + 0x50 = 0x5F.
    struct Case {
        RECT r;
        UINT mask;
    } cases[] = {
        {{0, 0, 20, 20}, 0xFF},                             // 20 - 12 = 8 > 4
        {{0, 0, 16, 16}, 0x0F},                             // 16 - 12 = 4
        {{0, 0, 17, 16}, 0x5F},                             // wide enough for the top and bottom middles only
        {{0, 0, 16, 40}, 0xAF}, {{10, 10, -30, -30}, 0xFF}, // inside out counts by its absolute size
    };
    CQuadrangleTracker t(nullptr, DWORD(WS_POPUP));
    for (const Case& c : cases) {
        t.SetQuadrangle(QuadrangleFromRect(c.r), false);
        EXPECT_EQ(t.GetHandleMask(false), c.mask) << c.r.right;
        EXPECT_EQ(t.GetHandleMask(true), 0u);
    }
}

TEST(QuadrangleTrackerWindow, HandleRectanglesLieInsideCornersAndAtEdgeMiddles) {
    CQuadrangleTracker t(nullptr, DWORD(WS_POPUP));
    t.SetQuadrangle(Rect(0, 0, 200, 100), false);
    // Corner handles end at the exclusive right and bottom, 200 - 4 = 196, whereas edge handles
    // are centred along their edge, 200 / 2 - 2 = 98. None reaches outside the quadrangle.
    const RECT expected[8] = {{0, 0, 4, 4},    {196, 0, 200, 4},   {196, 96, 200, 100}, {0, 96, 4, 100},
                              {98, 0, 102, 4}, {196, 48, 200, 52}, {98, 96, 102, 100},  {0, 48, 4, 52}};
    for (int h = 0; h < 8; ++h) {
        RECT r;
        t.GetHandleRect(h, &r);
        EXPECT_EQ(r.left, expected[h].left) << h;
        EXPECT_EQ(r.top, expected[h].top) << h;
        EXPECT_EQ(r.right, expected[h].right) << h;
        EXPECT_EQ(r.bottom, expected[h].bottom) << h;
    }
    // Hits: each handle, the inside, outside, and nothing while locked.
    const struct {
        POINT p;
        int hit;
    } hits[] = {{{1, 1}, 0},    {{199, 2}, 1},  {{198, 98}, 2}, {{2, 99}, 3},  {{100, 1}, 4},
                {{198, 50}, 5}, {{100, 97}, 6}, {{1, 50}, 7},   {{50, 50}, 8}, {{250, 50}, -1}};
    for (const auto& c : hits)
        EXPECT_EQ(t.HitTest(c.p.x, c.p.y), c.hit) << c.p.x << "," << c.p.y;
    t.SetLocked(true);
    EXPECT_EQ(t.HitTestHandles(50, 50), -1);
}

TEST(QuadrangleTrackerWindow, DragPointersOfRectangleAndFreeMode) {
    // A corner in rectangle mode lists its own x and y first, then the neighbours that share them:
    // handle 2 takes x1 along with x2 and y3 with y2. An edge moves only across itself, while in
    // free mode both of its ends move in both directions. The order is compared too.
    struct Case {
        int handle;
        bool rectangle;
        std::vector<int> coords;
    } cases[] = {
        {2, true, {4, 5, 2, 7}},                     // x2, y2 and their partners x1, y3
        {2, false, {4, 5}},                          // only the corner
        {0, true, {0, 1, 6, 3}},  {4, true, {1, 3}}, // the top edge: y0, y1
        {5, true, {2, 4}},                           // the right edge: x1, x2
        {6, false, {4, 5, 6, 7}},                    // free: both ends of the bottom edge
        {7, true, {6, 0}},        {8, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {-1, true, {}},
    };
    for (const Case& c : cases) {
        int out[8];
        const int n = CQuadrangleTracker::ModifiedCoords(c.handle, c.rectangle, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.coords) << c.handle << (c.rectangle ? " rect" : " free");
    }
}

TEST(QuadrangleTrackerWindow, MinimumSizeStopsOrFlipsWithInversion) {
    CQuadrangleTracker t(nullptr, DWORD(WS_POPUP));
    // The left side is at 0 and the minimum is 20. Without inversion the right side is held at 20;
    // with it the drag may cross over, where -30 is kept and -10 is pushed out to -20. Exactly 0
    // lies on neither side and goes to the positive one.
    struct Case {
        const char* name;
        LONG x2;
        UINT flags;
        LONG expected;
    } cases[] = {
        {"past the opposite side", -30, QT_TRACK_RECTANGLE, 20},
        {"just below the minimum", 15, QT_TRACK_RECTANGLE, 20},
        {"inverted beyond the minimum", -30, QT_TRACK_RECTANGLE | QT_TRACK_INVERT, -30},
        {"inverted within the minimum", -10, QT_TRACK_RECTANGLE | QT_TRACK_INVERT, -20},
        {"collapsed with inversion", 0, QT_TRACK_RECTANGLE | QT_TRACK_INVERT, 20},
    };
    for (const Case& c : cases) {
        Quadrangle q = Rect(0, 0, 100, 100);
        // In rectangle mode corners 1 and 2 both carry the right side, so both must hold the
        // dragged x before the adjustment, as they would in a drag.
        q.pt[2].x = q.pt[1].x = c.x2;
        t.AdjustQuadrangle(2, &q, c.flags);
        EXPECT_EQ(q.pt[2].x, c.expected) << c.name;
        EXPECT_EQ(q.pt[1].x, c.expected) << c.name;
    }
    // The move handle is never adjusted.
    Quadrangle q = Rect(0, 0, 5, 5);
    t.AdjustQuadrangle(8, &q, QT_TRACK_RECTANGLE);
    ExpectQuad(q, Rect(0, 0, 5, 5));
}

TEST(QuadrangleTrackerWindow, AspectCallbackRebuildsAroundTheFixedSide) {
    // The handle picks what stays: the opposite corner for a corner, the anchor as centre for an
    // edge. A 200 x 200 corner drag at aspect 2 keeps its height and becomes 400 wide; the top
    // edge at 60 high gives 120 wide, centred on x 100 from 40 to 160.
    const struct Case {
        int handle;
        RECT dragged;
        POINT anchor;
        RECT expected;
    } cases[] = {
        {2, {0, 0, 200, 200}, {0, 0}, {0, 0, 400, 200}},      // corner: keeps the top-left
        {0, {50, 0, 250, 200}, {0, 0}, {-150, 0, 250, 200}},  // keeps the bottom-right
        {4, {0, 40, 200, 100}, {100, 0}, {40, 40, 160, 100}}, // top edge: width from height, centred on x
        {5, {0, 0, 300, 100}, {0, 50}, {0, -25, 300, 125}},   // right edge: height from width, centred on y
    };
    for (const Case& c : cases) {
        Quadrangle q = QuadrangleFromRect(c.dragged);
        ASSERT_EQ(CQuadrangleTracker::FitQuadrangleToAspect(c.handle, &q, 2.0, c.anchor, 0, RECT{}), 1);
        ExpectQuad(q, QuadrangleFromRect(c.expected));
    }
    // Kept inside the window: pulled in, the other side following the aspect.
    Quadrangle q = Rect(0, 0, 300, 200);
    // 300 x 200 would become 400 x 200; the right side is cut to 250, and the height follows as
    // 250 / 2 = 125. Without the flag the window rectangle has no effect, so the calls above can
    // pass an empty one.
    CQuadrangleTracker::FitQuadrangleToAspect(2, &q, 2.0, POINT{}, QT_TRACK_KEEP_INSIDE,
                                              RECT{0, 0, 250, 250});
    ExpectQuad(q, Rect(0, 0, 250, 125));
    // Nothing for a degenerate quadrangle or without an aspect.
    Quadrangle flat = Rect(0, 0, 100, 0);
    EXPECT_EQ(CQuadrangleTracker::FitQuadrangleToAspect(2, &flat, 2.0, POINT{}, 0, RECT{}), 0);
    EXPECT_EQ(CQuadrangleTracker::FitQuadrangleToAspect(2, &q, 0.0, POINT{}, 0, RECT{}), 0);
}

TEST(QuadrangleTrackerWindow, MinimumSizeCallbackRestoresTooSmallAxes) {
    CQuadrangleTracker t(nullptr, DWORD(WS_POPUP));
    const Quadrangle before = Rect(0, 0, 100, 100);
    // Only the width is under the minimum of 20, so x goes back to 0..100 from before, while the
    // new height of 150 stays. AdjustQuadrangle would instead stop the side at 20.
    Quadrangle after = Rect(0, 0, 10, 150);
    EXPECT_EQ(CQuadrangleTracker::MinSizeCallback(2, &before, &after, &t, FALSE), 1);
    ExpectQuad(after, Rect(0, 0, 100, 150));
}

class TrackerDrag : public ::testing::Test {
protected:
    void SetUp() override {
        window = MakeWindow();
        ASSERT_NE(window, nullptr);
        tracker.SetQuadrangle(Rect(0, 0, 200, 100), false);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
    CQuadrangleTracker tracker{nullptr, DWORD(WS_POPUP)};
};

TEST_F(TrackerDrag, BottomRightCornerInRectangleModeCarriesItsPartners) {
    // The press at (198, 98) lies 2 inside the corner, and this offset is kept: a release at (238,
    // 128) puts the corner at (240, 130).
    PostDrag(window, {{220, 110}, {238, 128}}, {238, 128});
    EXPECT_TRUE(tracker.Track(window, 198, 98, QT_TRACK_RECTANGLE, nullptr, nullptr));
    ExpectQuad(tracker.GetQuadrangle(), Rect(0, 0, 240, 130));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackerDrag, FreeModeMovesOnlyTheCorner) {
    PostDrag(window, {{238, 128}}, {238, 128});
    EXPECT_TRUE(tracker.Track(window, 198, 98, 0, nullptr, nullptr));
    Quadrangle e = Rect(0, 0, 200, 100);
    e.pt[2] = {240, 130};
    ExpectQuad(tracker.GetQuadrangle(), e);
}

TEST_F(TrackerDrag, EscapeAndRightButtonRestoreExactly) {
    for (UINT cancel : {UINT(WM_KEYDOWN), UINT(WM_RBUTTONDOWN)}) {
        // The move comes first so that there is a shift to take back: a press at (100, 50) hits
        // the inside, and the mouse then goes 50 right and 40 down.
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 90));
        PostMessageA(window, cancel, cancel == WM_KEYDOWN ? VK_ESCAPE : 0, 0);
        EXPECT_FALSE(tracker.Track(window, 100, 50, QT_TRACK_RECTANGLE, nullptr, nullptr));
        ExpectQuad(tracker.GetQuadrangle(), Rect(0, 0, 200, 100));
    }
}

TEST_F(TrackerDrag, InsideMovesOutsideDoesNothing) {
    PostDrag(window, {{60, 40}, {70, 45}}, {70, 45});
    EXPECT_TRUE(tracker.Track(window, 50, 40, 0, nullptr, nullptr));
    ExpectQuad(tracker.GetQuadrangle(), Rect(20, 5, 220, 105));
    // The hit test gives -1 and Track returns at once; with the queue empty, a loop would wait
    // here.
    EXPECT_FALSE(tracker.Track(window, 300, 200, 0, nullptr, nullptr)); // no message is read
    ExpectQuad(tracker.GetQuadrangle(), Rect(20, 5, 220, 105));
}

TEST_F(TrackerDrag, ReleaseWithoutAMoveKeepsTheQuadrangle) {
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(150, 150));
    // A release without a move before it does not apply its position; otherwise the corner would
    // stand at (152, 152).
    EXPECT_FALSE(tracker.Track(window, 198, 98, QT_TRACK_RECTANGLE, nullptr, nullptr));
    ExpectQuad(tracker.GetQuadrangle(), Rect(0, 0, 200, 100));
}

TEST_F(TrackerDrag, ACallbackThatAdjustsReplacesTheTrackersOwnRules) {
    struct Seen {
        int calls = 0;
        int firstBand = 0;
    } seen;
    auto callback = [](int, const Quadrangle*, Quadrangle* after, void* context, BOOL first) -> int {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->firstBand += first ? 1 : 0;
        after->pt[2].y = after->pt[3].y = 77; // the owner pins the bottom
        return 1;
    };
    PostDrag(window, {{150, 150}}, {150, 150});
    EXPECT_TRUE(tracker.Track(window, 198, 98, QT_TRACK_RECTANGLE, callback, &seen));
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.firstBand, 0);
    // x follows the mouse, 200 + (150 - 198) = 152; y would reach 152 as well but for the
    // callback's 77.
    ExpectQuad(tracker.GetQuadrangle(), Rect(0, 0, 152, 77));
    // A rubber band: its first step is flagged, and it starts at the minimum size.
    seen = Seen{};
    PostDrag(window, {{12, 12}, {90, 60}}, {90, 60});
    EXPECT_TRUE(tracker.TrackRubberBand(window, 10, 10, false, nullptr, nullptr));
    ExpectQuad(tracker.GetQuadrangle(), Rect(10, 10, 90, 60));
    PostDrag(window, {{12, 12}}, {12, 12});
    EXPECT_TRUE(tracker.TrackRubberBand(window, 10, 10, false, callback, &seen));
    // The flag is raised once for the band, not at each step; the ordinary drag above left it at
    // 0.
    EXPECT_EQ(seen.firstBand, 1);
}

TEST_F(TrackerDrag, ADragRefusedWhileAnotherWindowHoldsTheCapture) {
    HWND other = MakeWindow(10, 10);
    SetCapture(other);
    // Nothing is posted, so Track has to refuse before it waits for input, or the test would hang.
    EXPECT_FALSE(tracker.Track(window, 198, 98, QT_TRACK_RECTANGLE, nullptr, nullptr));
    ReleaseCapture();
    DestroyWindow(other);
}

TEST(QuadrangleTrackerWindow, WindowRegionHoldsOutlineAndHandlesOnly) {
    HWND owner = MakeWindow(300, 200);
    ASSERT_NE(owner, nullptr);
    {
        // The inner block makes the tracker go before its owner window is destroyed below.
        CQuadrangleTracker t(owner, DWORD(WS_POPUP));
        t.SetColours(QT_OWNER_HANDLE_COLOUR, RGB(255, 255, 255));
        t.SetQuadrangle(Rect(20, 20, 220, 120), true);
        ASSERT_TRUE(t.IsAttached());
        HWND wnd = t.GetTrackerWnd()->GetSafeHwnd();
        char name[32]{};
        GetWindowTextA(wnd, name, sizeof name);
        EXPECT_STREQ(name, "WoxTrackerWnd");
        // GetWindowRgn copies into a region that must already exist, and ERROR means that the
        // window has none. The copy belongs to the test, hence the DeleteObject after each use.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(wnd, region), ERROR);
        EXPECT_TRUE(PtInRegion(region, 19, 60));    // the outline of the left edge
        EXPECT_TRUE(PtInRegion(region, 120, 19));   // the top edge
        EXPECT_TRUE(PtInRegion(region, 218, 118));  // inside the bottom-right handle
        EXPECT_TRUE(PtInRegion(region, 121, 117));  // the bottom middle handle
        EXPECT_FALSE(PtInRegion(region, 120, 70));  // the picture stays visible inside
        EXPECT_FALSE(PtInRegion(region, 250, 150)); // and outside
        DeleteObject(region);
        // A free quadrangle's outline is widened along its slanted edge.
        Quadrangle slanted = Rect(20, 20, 220, 120);
        // Corner 1 drops from 20 to 40, so halfway along, at x 120, the edge passes y 30, or 29
        // with the outline's lift of one. One of three rows is enough, so rounding does not
        // matter.
        slanted.pt[1].y = 40;
        t.SetQuadrangle(slanted, true);
        region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(wnd, region), ERROR);
        EXPECT_TRUE(PtInRegion(region, 120, 28) || PtInRegion(region, 120, 29) || PtInRegion(region, 120, 30));
        EXPECT_FALSE(PtInRegion(region, 120, 20)); // where the upright top edge was
        EXPECT_FALSE(PtInRegion(region, 120, 70));
        DeleteObject(region);
        // Locked: the handles leave the region.
        t.SetLocked(true);
        region = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(wnd, region);
        // The handle alone covered row 117, as the outline of the bottom edge lies at 120.
        // SetLocked has to renew the region by itself, without another SetQuadrangle.
        EXPECT_FALSE(PtInRegion(region, 121, 117));
        DeleteObject(region);
    }
    DestroyWindow(owner);
}

TEST(QuadrangleTrackerWindow, KeepAspectRebuildsFromTheTopLeft) {
    CQuadrangleTracker t(nullptr, DWORD(WS_POPUP));
    t.SetQuadrangle(Rect(10, 10, 210, 210), false);
    EXPECT_EQ(t.SetAspectRatio(2.0), -1.0);
    t.SetKeepAspect(true);
    // Here the frame only shrinks, unlike in the aspect callback: 200 x 200 at aspect 2 loses
    // height and becomes 200 x 100, and 400 x 100 below loses width to reach the same size.
    ExpectQuad(t.GetQuadrangle(), Rect(10, 10, 210, 110));
    t.SetQuadrangle(Rect(10, 10, 410, 110), false);
    t.SetKeepAspect(true);
    ExpectQuad(t.GetQuadrangle(), Rect(10, 10, 210, 110));
    // Cursor slots 0..8 only.
    t.SetCursorHandle(reinterpret_cast<HCURSOR>(1), 9);
    EXPECT_EQ(t.GetCursorHandle(9), nullptr);
    EXPECT_EQ(t.GetCursorHandle(-1), nullptr);
}

TEST(QuadrangleTrackerWindow, TheProgramsCursorsAndDegenerateQuadrangles) {
    CQuadrangleTracker t(nullptr, DWORD(WS_POPUP));
    for (int i = 0; i <= 8; ++i)
        EXPECT_NE(t.GetCursorHandle(i), nullptr) << i;
    EXPECT_EQ(t.GetCursorHandle(0), t.GetCursorHandle(2)); // the same diagonal
    // A quadrangle collapsed to a point: only the corners, all at the point, and no inside.
    Quadrangle point{};
    SetQuadrangle8(&point, 30, 30, 30, 30, 30, 30, 30, 30);
    t.SetQuadrangle(point, false);
    EXPECT_EQ(t.GetHandleMask(false), 0x0Fu);
    EXPECT_EQ(t.HitTest(31, 31), 0);
    EXPECT_EQ(t.HitTest(40, 40), -1);
    Quadrangle q = point;
    t.AdjustQuadrangle(2, &q, QT_TRACK_RECTANGLE); // grown to the minimum size
    EXPECT_EQ(q.pt[2].x - q.pt[0].x, 20);
}

TEST(QuadrangleTrackerWindow, ComboDropWidthFitsTheWidestItem) {
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 80, 24, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(FitComboDropWidth(nullptr, false), 0);
    for (const char* text : {"A", "A rather longer item", "Mid"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    HDC dc = GetDC(combo);
    // The width depends on the combo's font. A null WM_GETFONT means the system font, which a
    // fresh DC already has, so the measurement holds in that case too.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)));
    SIZE longest{};
    GetTextExtentPoint32A(dc, "A rather longer item", 20, &longest);
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    // With false, room for a scroll bar is added even though three items need none.
    EXPECT_EQ(FitComboDropWidth(combo, false), longest.cx + edges + GetSystemMetrics(SM_CXVSCROLL));
    // Three items fit into half the work area: no scroll bar.
    EXPECT_EQ(FitComboDropWidth(combo, true), longest.cx + edges);
    DestroyWindow(combo);
}

} // namespace
