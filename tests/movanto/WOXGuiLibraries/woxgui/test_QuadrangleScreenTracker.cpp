// The screen-capture tracker: the size list, snapping to it, and the grown hit areas.
#include "WOXQuadrangleScreenTracker.h"

#include <gtest/gtest.h>

#include <string>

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

// ---- The tracker's window over the screen ----

namespace {

HWND MakeOwner() {
    return CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                           nullptr);
}

// What a drag left in the queue (the release posted again to the tracker window).
void DrainMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

class ScreenTrackerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        owner = MakeOwner();
        parent = MakeOwner();
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        tracker.Detach();
        DrainMessages();
        DestroyWindow(parent);
        DestroyWindow(owner);
    }
    HWND Window() const { return tracker.GetTrackerWnd() ? tracker.GetTrackerWnd()->GetSafeHwnd() : nullptr; }
    // A press on the window at `down` while the mouse goes to `to` and is released there.
    void Drag(POINT down, POINT to) {
        HWND w = Window();
        PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
        DrainMessages();
    }
    HWND owner = nullptr, parent = nullptr;
    CQuadrangleScreenTracker tracker{nullptr, nullptr, nullptr};
};

TEST_F(ScreenTrackerWindow, IsATopmostPopUpOverTheVirtualScreenNamedForTheCapture) {
    ASSERT_TRUE(tracker.AttachWithParent(owner, parent));
    HWND first = Window();
    ASSERT_NE(first, nullptr);
    RECT r{};
    GetWindowRect(first, &r);
    EXPECT_EQ(r.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(r.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    const LONG style = GetWindowLongA(first, GWL_STYLE), exStyle = GetWindowLongA(first, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_EQ(exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    char name[128]{}, expected[128]{};
    GetWindowTextA(first, name, sizeof name);
    ASSERT_GT(LoadStringA(nullptr, 7580, expected, sizeof expected), 0);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(std::string(name).rfind("Enregistrement de l", 0), 0u) << name;
    EXPECT_EQ(GetWindow(first, GW_OWNER), parent);
    // Attaching again replaces the window; without a parent the owner owns it.
    ASSERT_TRUE(tracker.Attach(owner));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(GetWindow(Window(), GW_OWNER), owner);
}

TEST_F(ScreenTrackerWindow, ShowsTheThickFrameAndHandlesGrownByThreeOverAHatch) {
    ASSERT_TRUE(tracker.Attach(owner));
    tracker.SetColours(RGB(0x33, 0x86, 0xFF), RGB(255, 255, 255));
    tracker.CQuadrangleTracker::SetQuadrangle(QuadrangleFromRect(RECT{100, 100, 500, 400}), true);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(Window(), region), ERROR);
    // The bottom middle handle is (298, 396, 302, 400); grown by 3 it reaches y 393, above the
    // 6-pixel frame of the bottom edge (397..402).
    EXPECT_TRUE(PtInRegion(region, 300, 394));
    EXPECT_FALSE(PtInRegion(region, 320, 394));
    EXPECT_TRUE(PtInRegion(region, 320, 400)); // the frame
    EXPECT_TRUE(PtInRegion(region, 97, 250));  // the left edge's frame, 3 outside the line
    EXPECT_FALSE(PtInRegion(region, 300, 250)); // the captured area stays visible
    DeleteObject(region);

    // The painting: a black forward-diagonal hatch over the client area, the handles filled.
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 600, -500, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    RECT all{0, 0, 600, 500};
    HBRUSH grey = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    SendMessageA(Window(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(GetPixel(dc, 299, 397), RGB(0x33, 0x86, 0xFF)); // inside the bottom middle handle
    EXPECT_EQ(GetPixel(dc, 101, 101), RGB(0x33, 0x86, 0xFF)); // inside the top-left handle
    int black = 0;
    for (int y = 200; y < 264; ++y)
        for (int x = 150; x < 214; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            ASSERT_NE(c, RGB(0x80, 0x80, 0x80)) << x << "," << y << ": the client area is filled";
            const bool b = c == RGB(0, 0, 0);
            black += b ? 1 : 0;
            // Lines run from the top left down to the bottom right, never the other way.
            EXPECT_EQ(b, GetPixel(dc, x + 1, y + 1) == RGB(0, 0, 0)) << x << "," << y;
            if (b)
                EXPECT_NE(GetPixel(dc, x - 1, y + 1), RGB(0, 0, 0)) << x << "," << y;
        }
    EXPECT_EQ(black, 64 * 64 / 8);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST_F(ScreenTrackerWindow, APressTracksByAspectAndSizesOrByTheMinimumSize) {
    ASSERT_TRUE(tracker.Attach(owner));
    const Quadrangle start = QuadrangleFromRect(RECT{100, 100, 426, 346});
    struct Case {
        bool keepAspect, snap;
        POINT to;
        UINT flags;
        RECT result;
    };
    // The bottom-right handle is taken 2 inside its corner, so the corner lands 2 beyond the mouse.
    const Case cases[] = {
        // 700 x 500 takes the aspect (700 x 526), then the nearer listed size.
        {true, true, {798, 598}, QT_TRACK_RECTANGLE | QT_TRACK_PASS, {100, 100, 746, 586}},
        {true, false, {798, 598}, QT_TRACK_RECTANGLE | QT_TRACK_PASS, {100, 100, 800, 626}},
        // Free: 10 wide is below the minimum, so the x coordinates stay; the bottom follows.
        {false, false, {108, 298}, QT_TRACK_RECTANGLE, {100, 100, 426, 300}},
        {false, true, {598, 298}, QT_TRACK_RECTANGLE, {100, 100, 600, 300}},
    };
    for (const Case& c : cases) {
        tracker.CQuadrangleTracker::SetQuadrangle(start, true);
        tracker.SetKeepAspect(c.keepAspect);
        tracker.CQuadrangleTracker::SetQuadrangle(start, true);
        tracker.SetSnapToSizes(c.snap);
        EXPECT_EQ(tracker.GetSnapToSizes(), c.snap);
        Drag(POINT{424, 344}, c.to);
        EXPECT_EQ(tracker.GetTrackFlags(), c.flags) << c.keepAspect << c.snap;
        const RECT b = QuadrangleBounds(tracker.GetQuadrangle());
        EXPECT_EQ(b.left, c.result.left) << c.keepAspect << c.snap;
        EXPECT_EQ(b.top, c.result.top) << c.keepAspect << c.snap;
        EXPECT_EQ(b.right, c.result.right) << c.keepAspect << c.snap;
        EXPECT_EQ(b.bottom, c.result.bottom) << c.keepAspect << c.snap;
        EXPECT_FALSE(tracker.IsAnchorValid()) << "the release ends the anchor";
    }
}

} // namespace
