// Regions, clipping, paths turned into regions, and window DCs on a shared surface.
#include "test_gdi_support.h"

using gditest::Canvas;

namespace {
// The cast goes through void* so that it compiles whether or not the handle types are related
// pointers. Stock objects belong to the system, so callers don't delete the brush.
HBRUSH Black() {
    return static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH)));
}
} // namespace

TEST(GdiRegion, CombineOperations) {
    struct Case {
        int mode;
        int complexity;
        RECT box;
        POINT in, out;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {12, 2}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 2}, {7, 7}},
    };
    // The squares overlap in 5..10 on both axes. That makes (7, 7) the point that AND keeps and
    // XOR and DIFF drop, while (12, 2) lies inside the bounding box of OR but in neither square.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    for (const Case& c : cases) {
        // CombineRgn needs an existing region as its target and replaces what it holds, so an
        // empty one will do.
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.complexity) << c.mode;
        RECT box{};
        GetRgnBox(r, &box);
        EXPECT_EQ(box.left, c.box.left) << c.mode;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.mode;
        EXPECT_TRUE(PtInRegion(r, c.in.x, c.in.y)) << c.mode;
        EXPECT_FALSE(PtInRegion(r, c.out.x, c.out.y)) << c.mode;
        DeleteObject(r);
    }
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(copy, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(copy, a));
    // AND needs a second source, unlike the copy above, so a null one is an error.
    EXPECT_EQ(CombineRgn(copy, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(OffsetRgn(copy, 100, 0), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(copy, 105, 5));
    DeleteObject(copy);
    DeleteObject(a);
    DeleteObject(b);
}

TEST(GdiRegion, InvertedAndEmptyRectanglesAndShapes) {
    // Swapped corners are put in order, so both calls describe the same 10 x 10 square.
    HRGN a = CreateRectRgn(10, 10, 0, 0), b = CreateRectRgn(0, 0, 10, 10);
    EXPECT_TRUE(EqualRgn(a, b));
    HRGN e = CreateRectRgn(5, 5, 5, 9);
    // Filled with ones so that the zero read back shows the call clears the box for an empty
    // region.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(e, &box), NULLREGION);
    EXPECT_EQ(box.right, 0);
    HRGN el = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(el, 10, 5));
    EXPECT_FALSE(PtInRegion(el, 0, 0));
    // The last pixel of the bounding box is outside the curve, though the box itself still spans
    // the full 0 to 20.
    EXPECT_FALSE(PtInRegion(el, 19, 9));
    EXPECT_EQ(GetRgnBox(el, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 20);
    // The corner ellipses are 10 x 10, so rounding takes at most 5 pixels along each side: the
    // corner is cut away, but the middles of the top and left edges stay.
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    EXPECT_TRUE(PtInRegion(rr, 0, 10));
    const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN pr = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(pr, 2, 2));
    // The slanted side runs where x + y = 10, so (8, 8) is beyond it and (2, 2) within.
    EXPECT_FALSE(PtInRegion(pr, 8, 8));
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
    for (HRGN r : {a, b, e, el, rr, pr})
        DeleteObject(r);
    // The region held (1, 1) while it existed, so only the deletion can make this false.
    EXPECT_FALSE(PtInRegion(a, 1, 1)); // deleted
}

TEST(GdiRegion, RegionDataRoundTrips) {
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 5, 30, 8);
    CombineRgn(a, a, b, RGN_OR);
    // A call without a buffer returns the number of bytes needed; a buffer even one byte short
    // then gets 0.
    DWORD size = GetRegionData(a, 0, nullptr);
    ASSERT_GT(size, sizeof(RGNDATAHEADER));
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
    ASSERT_EQ(GetRegionData(a, size, data), size);
    EXPECT_EQ(data->rdh.iType, static_cast<DWORD>(RDH_RECTANGLES));
    HRGN c = ExtCreateRegion(nullptr, size, data);
    EXPECT_TRUE(EqualRgn(a, c));
    const DWORD count = data->rdh.nCount;
    // At 16 bytes a rectangle this count passes 32 bits, so a size computed in 32 bits would wrap
    // around and could look small enough to fit.
    data->rdh.nCount = 0x7FFFFFFF; // a lying count is refused
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    data->rdh.nCount = count + 1; // one rectangle more than the bytes hold
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    data->rdh.nCount = 0; // no rectangles: the empty region
    HRGN empty = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER), data);
    ASSERT_NE(empty, nullptr);
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);
    for (HRGN r : {a, b, c})
        DeleteObject(r);
}

TEST(GdiRegion, ClipRegionsLimitDrawing) {
    Canvas c(10, 10);
    RECT all{0, 0, 10, 10};
    HRGN clip = CreateRectRgn(2, 2, 6, 6);
    EXPECT_EQ(SelectClipRgn(c.dc, clip), SIMPLEREGION);
    DeleteObject(clip); // the DC keeps its own copy
    // The hole is a single pixel, so the 4 x 4 clip keeps 15 pixels and its bounding box does not
    // change.
    EXPECT_EQ(ExcludeClipRect(c.dc, 3, 3, 4, 4), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    EXPECT_FALSE(PtVisible(c.dc, 3, 3));
    EXPECT_TRUE(PtVisible(c.dc, 2, 2));
    RECT probe{7, 7, 9, 9};
    EXPECT_FALSE(RectVisible(c.dc, &probe));
    // The clip is part of the saved state, so RestoreDC undoes the narrowing below and the second
    // fill covers all 15 pixels again.
    int saved = SaveDC(c.dc);
    IntersectClipRect(c.dc, 0, 0, 3, 10);
    FillRect(c.dc, &all, Black());
    EXPECT_EQ(c.count(0), 4); // column 2, rows 2..5
    RestoreDC(c.dc, saved);
    c.fillAll(RGB(255, 255, 255));
    FillRect(c.dc, &all, Black());
    EXPECT_EQ(c.count(0), 15);
    EXPECT_EQ(c.at(3, 3), 0xFFFFFFu);
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    // The result is 1 when a clip is set and is copied into the given region, and 0 once the null
    // selection has removed the clip.
    EXPECT_EQ(GetClipRgn(c.dc, got), 1);
    EXPECT_TRUE(PtInRegion(got, 2, 2));
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(GetClipRgn(c.dc, got), 0);
    DeleteObject(got);
}

TEST(GdiRegion, FillFrameAndPaintRegions) {
    Canvas c(12, 12);
    HRGN r = CreateRectRgn(1, 1, 11, 11);
    // The frame is 2 pixels wide on the vertical sides and 1 high on the horizontal ones, so
    // columns 1 and 2 are black but only row 1 at the top.
    ASSERT_TRUE(FrameRgn(c.dc, r, Black(), 2, 1));
    EXPECT_EQ(c.at(1, 5), 0u);
    EXPECT_EQ(c.at(2, 5), 0u);
    EXPECT_EQ(c.at(3, 5), 0xFFFFFFu);
    EXPECT_EQ(c.at(5, 1), 0u);
    EXPECT_EQ(c.at(5, 2), 0xFFFFFFu);
    ASSERT_TRUE(InvertRgn(c.dc, r));
    EXPECT_EQ(c.at(5, 5), 0u);
    c.fillAll(RGB(0, 0, 0));
    // The shift by -1 moves the region from 1..11 to device pixels 0..10, so (0, 0) and (9, 9) are
    // painted and (10, 10) is just outside.
    SetViewportOrgEx(c.dc, -1, -1, nullptr); // regions painted in logical coordinates
    ASSERT_TRUE(FillRgn(c.dc, r, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(WHITE_BRUSH)))));
    EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c.at(9, 9), 0xFFFFFFu);
    EXPECT_EQ(c.at(10, 10), 0u);
    DeleteObject(r);
}

TEST(GdiRegion, WidenedPathBecomesARegion) {
    // As for the grid window's region: lines in a path, widened by the pen.
    Canvas c(30, 30);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, pen);
    ASSERT_TRUE(BeginPath(c.dc));
    MoveToEx(c.dc, 0, 10, nullptr);
    LineTo(c.dc, 30, 10);
    MoveToEx(c.dc, 15, 0, nullptr);
    LineTo(c.dc, 15, 30);
    ASSERT_TRUE(EndPath(c.dc));
    EXPECT_EQ(c.count(0), 0); // nothing drawn while recording
    // Widening uses the pen selected now: at 3 pixels the line at y = 10 covers rows 9 to 11, and
    // the one at x = 15 columns 14 to 16. Without it the bare lines would enclose no area.
    ASSERT_TRUE(WidenPath(c.dc));
    HRGN r = PathToRegion(c.dc);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(PtInRegion(r, 5, 10));
    EXPECT_TRUE(PtInRegion(r, 5, 11));
    EXPECT_TRUE(PtInRegion(r, 5, 9));
    EXPECT_FALSE(PtInRegion(r, 5, 13));
    EXPECT_TRUE(PtInRegion(r, 15, 25));
    EXPECT_FALSE(PtInRegion(r, 25, 25));
    EXPECT_EQ(PathToRegion(c.dc), nullptr); // the path is used up
    DeleteObject(r);
    // A closed figure filled as a path.
    BeginPath(c.dc);
    Rectangle(c.dc, 2, 2, 8, 8);
    EndPath(c.dc);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(FillPath(c.dc));
    // FillPath paints the 6 x 6 interior only; the 3-pixel pen is still selected, and an outline
    // drawn with it would raise the count.
    EXPECT_EQ(c.count(0), 36);
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(GdiRegion, WindowDCsDrawAtTheirOriginWithinTheirVisibleArea) {
    auto surface = std::make_shared<win32::Surface>(40, 30);
    HWND fake = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    // The DC's (0, 0) falls on surface pixel (10, 5). The visible rectangle is given in surface
    // coordinates and is 20 x 20, so the oversized fill below can reach 400 pixels.
    HDC dc = win32::CreateWindowSurfaceDC(fake, surface, POINT{10, 5}, RECT{10, 5, 30, 25});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(win32::WindowFromSurfaceDC(dc), fake);
    EXPECT_TRUE(win32::IsWindowSurfaceDC(dc));
    RECT all{-100, -100, 100, 100};
    FillRect(dc, &all, Black());
    int n = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            n += (surface->pixel(x, y) & 0xFFFFFF) == 0 && x >= 10 && x < 30 && y >= 5 && y < 25;
    EXPECT_EQ(n, 400);
    EXPECT_EQ(surface->pixel(9, 5) & 0xFFFFFF, 0u); // fresh surfaces are black...
    surface->fill(0x00FFFFFF);
    // ... so check on white: the update region narrows the DC.
    HRGN update = CreateRectRgn(10, 5, 12, 7);
    ASSERT_TRUE(win32::SetWindowSurfaceDCRegion(dc, update));
    FillRect(dc, &all, Black());
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            black += (surface->pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_EQ(black, 4);
    EXPECT_EQ(surface->pixel(10, 5) & 0xFFFFFF, 0u);
    uint64_t v = surface->version();
    // Logical (1, 1) is surface pixel (11, 6), still inside the update region, so the pixel is
    // drawn and the version must grow.
    SetPixel(dc, 1, 1, RGB(1, 1, 1));
    EXPECT_GT(surface->version(), v);
    EXPECT_FALSE(DeleteDC(dc)); // window DCs go back through ReleaseDC
    EXPECT_TRUE(win32::DeleteWindowSurfaceDC(dc));
    // The refused DeleteDC left the DC alive for the proper call to delete; a second one finds it
    // gone.
    EXPECT_FALSE(win32::DeleteWindowSurfaceDC(dc));
    DeleteObject(update);
}
