/*
 * Draws frames into a small off-screen picture and reads single pixels back to see which system
 * colour landed on which edge. Canvas owns the device context and bitmap and starts from a
 * background colour, so an untouched pixel can be told from a drawn one. Each style gets a Canvas
 * of its own, so pixels of an earlier drawing can't satisfy a later check.
 */
#include "core/Frame3D.h"

#include <gtest/gtest.h>

namespace {

// A 12 × 12 32-bit memory picture cleared to a colour none of the frames use.
class Canvas {
public:
    Canvas() {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 12;
        // A negative height makes the bitmap top-down.
        info.bmiHeader.biHeight = -12;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 12, 12};
        HBRUSH blue = CreateSolidBrush(RGB(1, 2, 200));
        FillRect(dc, &all, blue);
        // FillRect does not leave the brush selected in the context, so it can go at once.
        DeleteObject(blue);
    }
    ~Canvas() {
        // The bitmap has to leave the context first: GDI does not delete one that is still
        // selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
};

} // namespace

TEST(Frame3D, BorderStylesPickTheirColours) {
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // Right and bottom count as part of the frame here: pixels are expected at column 10 and row
    // 10, which still leaves a one-pixel margin in the 12-pixel canvas.
    const RECT r{1, 1, 10, 10};
    struct Case {
        UINT style;
        COLORREF topLeft, bottomRight;
    } cases[] = {{0, highlight, dark},   // raised
                 {1, shadow, highlight}, // sunken
                 {4, shadow, shadow},    // flat
                 {8, highlight, shadow}};
    for (const Case& c : cases) {
        Canvas canvas;
        Draw3DBorder(canvas.dc, &r, c.style);
        EXPECT_EQ(canvas.At(1, 5), c.topLeft) << c.style; // left edge
        EXPECT_EQ(canvas.At(5, 1), c.topLeft) << c.style; // top edge
        EXPECT_EQ(canvas.At(5, 10), c.bottomRight) << c.style;
        EXPECT_EQ(canvas.At(10, 5), c.bottomRight) << c.style;
        EXPECT_EQ(canvas.At(5, 5), RGB(1, 2, 200)) << c.style; // inside untouched
    }

    Canvas twice;
    Draw3DBorder(twice.dc, &r, 2);
    EXPECT_EQ(twice.At(10, 5), dark);  // outer frame
    EXPECT_EQ(twice.At(9, 5), shadow); // inner frame, one pixel earlier
    EXPECT_EQ(twice.At(5, 9), shadow);
    Draw3DBorder(nullptr, &r, 0); // no device context: nothing
}

TEST(Frame3D, RaisedFrameAndOutline) {
    Canvas canvas;
    const RECT r{1, 1, 10, 10};
    DrawRaised3DFrame(canvas.dc, &r);
    EXPECT_EQ(canvas.At(10, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas.At(9, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.At(5, 1), GetSysColor(COLOR_BTNHIGHLIGHT));

    Canvas outline;
    // Both corner points belong to the outline, so (8, 8) is painted too.
    DrawRectOutline(outline.dc, 2, 2, 8, 8, 1, RGB(255, 0, 0));
    for (POINT p : {POINT{2, 2}, POINT{8, 2}, POINT{8, 8}, POINT{2, 8}, POINT{5, 2}})
        EXPECT_EQ(outline.At(p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
    EXPECT_EQ(outline.At(5, 5), RGB(1, 2, 200));
}
