/*
 * Draws frames with pen lines on the caller's device context. Draw3DBorder turns style bits into
 * system colours and passes them to DrawTwoColorFrame; Draw3DBorderAroundWindow first maps a
 * child's rectangle into its parent. The right and bottom coordinates are drawn too, so a frame
 * reaches one pixel beyond the usual exclusive rectangle.
 */
#include "core/Frame3D.h"

namespace {

// Selects a solid pen for the lifetime of the object and restores the previous one.
class ScopedPen {
public:
    ScopedPen(HDC dc, COLORREF color, int width = 1) : m_dc(dc), m_pen(CreatePen(PS_SOLID, width, color)) {
        if (m_pen)
            m_old = SelectObject(dc, m_pen);
    }
    ~ScopedPen() {
        if (m_pen) {
            // The old pen goes back first, because GDI does not delete a pen that is still
            // selected.
            SelectObject(m_dc, m_old);
            DeleteObject(m_pen);
        }
    }
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;
    explicit operator bool() const { return m_pen != nullptr; }

private:
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_old = nullptr;
};

} // namespace

void DrawRaised3DFrame(HDC dc, const RECT* rect) {
    if (!dc || !rect)
        return;
    const RECT& r = *rect;
    {
        ScopedPen pen(dc, GetSysColor(COLOR_3DDKSHADOW));
        if (!pen)
            return;
        MoveToEx(dc, r.right, r.top, nullptr);
        LineTo(dc, r.right, r.bottom);
        // LineTo leaves out its end point, so going to left - 1 is what paints the corner pixel at
        // left.
        LineTo(dc, r.left - 1, r.bottom);
    }
    {
        ScopedPen pen(dc, GetSysColor(COLOR_BTNSHADOW));
        if (!pen)
            return;
        MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
        LineTo(dc, r.right - 1, r.bottom - 1);
        LineTo(dc, r.left, r.bottom - 1);
    }
    ScopedPen pen(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    if (!pen)
        return;
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.left, r.bottom);
}

void DrawTwoColorFrame(HDC dc, int left, int top, int right, int bottom, COLORREF a, COLORREF b, BOOL swap) {
    if (!dc)
        return;
    {
        ScopedPen pen(dc, swap ? a : b);
        if (pen) {
            MoveToEx(dc, left, bottom, nullptr);
            LineTo(dc, left, top);
            LineTo(dc, right, top);
        }
    }
    ScopedPen pen(dc, swap ? b : a);
    if (!pen)
        return;
    MoveToEx(dc, left, bottom, nullptr);
    LineTo(dc, right, bottom);
    // Ends at top - 1 so that the pixel at top is painted. A frame with bottom = top + 1 gets no
    // right edge.
    if (top + 1 != bottom)
        LineTo(dc, right, top - 1);
}

void DrawRectOutline(HDC dc, int left, int top, int right, int bottom, int penWidth, COLORREF color) {
    if (!dc)
        return;
    ScopedPen pen(dc, color, penWidth);
    if (!pen)
        return;
    // The last point runs half a pen width past the start to fill the corner: width 4 ends at top
    // - 2, width 1 at top.
    const POINT points[5] = {
        {left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top - penWidth / 2}};
    Polyline(dc, points, 5);
}

void Draw3DBorder(HDC dc, const RECT* rect, UINT style) {
    if (!dc || !rect)
        return;
    const RECT& r = *rect;
    const BOOL swap = (style & BORDER3D_SUNKEN) == 0;
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    if (style & BORDER3D_DOUBLE) {
        DrawTwoColorFrame(dc, r.left, r.top, r.right, r.bottom, highlight, dark, swap);
        // When raised, both calls draw left and top in the highlight, so this one adds a shadow
        // line inside the dark right and bottom edges.
        DrawTwoColorFrame(dc, r.left, r.top, r.right - 1, r.bottom - 1, highlight, shadow, swap);
    } else if (style & BORDER3D_FLAT) {
        DrawTwoColorFrame(dc, r.left, r.top, r.right, r.bottom, shadow, shadow, TRUE);
    } else if (style & BORDER3D_LIGHT_MASK) {
        // The mask includes the sunken bit, so style 0x1 alone lands here: shadow at left and top,
        // highlight at right and bottom.
        DrawTwoColorFrame(dc, r.left, r.top, r.right, r.bottom, highlight, shadow, swap);
    } else {
        DrawTwoColorFrame(dc, r.left, r.top, r.right, r.bottom, highlight, dark, swap);
    }
}

void Draw3DBorderAroundWindow(HWND parent, HWND child, HDC dc, UINT style) {
    if (!parent || !child || !dc)
        return;
    RECT r;
    if (!GetWindowRect(child, &r))
        return;
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if (style & 0x11)
        r.bottom = r.top + 1;
    Draw3DBorder(dc, &r, style);
}
