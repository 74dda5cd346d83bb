// Window regions in composed pictures and captures: a window shows only inside its region, and
// what lies under it shows outside.
#include <windows.h>

#include "win32/gdi.h"
#include "win32/present.h"
#include "win32/user.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LRESULT CALLBACK FillRegionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Make(HWND parent, int x, int y, int w, int h, COLORREF colour) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FillRegionProc;
        wc.lpszClassName = "PresentRegionFill";
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND hwnd = CreateWindowExA(0, "PresentRegionFill", "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, w, h,
                                parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    InvalidateRect(hwnd, nullptr, TRUE);
    return hwnd;
}

uint32_t Rgb(const win32::Surface& s, int x, int y) {
    return s.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(PresentRegion, ChildrenAndTopLevelWindowsShowOnlyInsideTheirRegions) {
    HWND top = Make(nullptr, 200, 100, 100, 80, RGB(255, 0, 0));
    HWND child = Make(top, 10, 10, 60, 40, RGB(0, 0, 255));
    // The child keeps a diamond; the frame keeps all but its bottom-right corner.
    const POINT diamond[] = {{30, 0}, {60, 20}, {30, 40}, {0, 20}};
    ASSERT_TRUE(SetWindowRgn(child, CreatePolygonRgn(diamond, 4, ALTERNATE), TRUE));
    HRGN frame = CreateRectRgn(0, 0, 100, 80);
    HRGN corner = CreateRectRgn(80, 60, 100, 80);
    CombineRgn(frame, frame, corner, RGN_DIFF);
    DeleteObject(corner);
    ASSERT_TRUE(SetWindowRgn(top, frame, TRUE));
    win32::SurfacePtr image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    struct Probe {
        int x, y;
        uint32_t rgb;
    } probes[] = {
        {40, 30, 0x0000FF}, // the diamond's middle
        {12, 12, 0xFF0000}, // the child's corner, outside its diamond: the frame shows
        {68, 48, 0xFF0000},
        {40, 11, 0x0000FF},
        {5, 5, 0xFF0000},
        {90, 70, 0x000000}, // outside the frame's region: nothing
        {79, 59, 0xFF0000},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Rgb(*image, p.x, p.y), p.rgb) << p.x << "," << p.y;
    // Without a region the whole window shows again.
    SetWindowRgn(child, nullptr, TRUE);
    image = win32::ComposeWindow(top);
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image, 12, 12), 0x0000FFu);
    DestroyWindow(top);
}
