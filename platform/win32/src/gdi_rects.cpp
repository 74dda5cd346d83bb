// Rectangle fills and frames of user32's drawing set: FillRect, FrameRect, InvertRect,
// DrawFocusRect and DrawEdge. They paint with the brush straight (PATCOPY), whatever SetROP2 says.
#include "gdi_internal.h"
#include "win32/user.h"

using namespace win32;
using namespace win32::gdi;

namespace {

// Device rectangle of a logical one, in surface coordinates.
RECT SurfaceRect(DrawScope& scope, const RECT& r) {
    DC& dc = scope.dc();
    POINT a = dc.toDevice(r.left, r.top), c = dc.toDevice(r.right, r.bottom);
    // A mapping with a flipped axis swaps the corners, and the fillers treat a rectangle with left
    // >= right as empty, so the edges are put in order first.
    RECT n = NormalRect(a.x, a.y, c.x, c.y);
    POINT o = scope.origin();
    return RECT{n.left + o.x, n.top + o.y, n.right + o.x, n.bottom + o.y};
}

// FillRect also takes a system colour index + 1 for a brush. The colour is asked for before the
// DC is locked, so the window manager is never called with a DC held.
bool SysBrushColor(HBRUSH brush, COLORREF& out) {
    // Values from 1 to COLOR_MENUBAR + 1 are taken as colours: COLOR_WINDOW is 5, so a brush value
    // of 6 asks for colour 5. Null and everything above the range go on to the handle lookup in
    // ResolveBrush.
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (value < 1 || value > COLOR_MENUBAR + 1)
        return false;
    out = GetSysColor(static_cast<int>(value - 1));
    return true;
}

// Fails only for a handle that is not a brush. origin anchors a pattern to the DC, so it must be
// the origin of the scope that is painted in.
bool ResolveBrush(DC& dc, HBRUSH brush, bool isSys, COLORREF sys, POINT origin, Paint& out) {
    if (isSys) {
        out = SolidPaint(ColorToPixel(dc, sys));
        return true;
    }
    // Holds the brush while its paint is being made.
    auto b = LookupAs<Brush>(brush, OBJ_BRUSH);
    if (!b)
        return false;
    out = BrushPaint(dc, b.get(), origin);
    return true;
}

void Fill(DrawScope& scope, const RECT& s, uint32_t pixel) {
    FillRectClipped(scope, s, SolidPaint(pixel), R2_COPYPEN);
}

} // namespace

// Returns 1 even when the rectangle is empty or clipped away; 0 is for a bad handle, a null
// rectangle or a scope that is not ok.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    COLORREF sys = 0;
    bool isSys = SysBrushColor(brush, sys);
    DrawScope scope(*dc);
    Paint paint;
    // Comes before the test of the scope, so a bad brush is reported even if there is nothing to
    // draw on.
    if (!ResolveBrush(*dc, brush, isSys, sys, scope.origin(), paint)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!scope.ok())
        return 0;
    FillRectClipped(scope, SurfaceRect(scope, *rc), paint, R2_COPYPEN);
    return 1;
}

// The frame is one surface pixel thick whatever the DC's scale, since the strips are cut after the
// mapping.
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    COLORREF sys = 0;
    bool isSys = SysBrushColor(brush, sys);
    DrawScope scope(*dc);
    Paint paint;
    if (!ResolveBrush(*dc, brush, isSys, sys, scope.origin(), paint)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!scope.ok())
        return 0;
    // Unlike FillRect, an empty or reversed logical rectangle is refused here.
    if (rc->right <= rc->left || rc->bottom <= rc->top)
        return 0;
    RECT s = SurfaceRect(scope, *rc);
    // Four strips that do not overlap: a 10 x 6 frame paints rows 0 and 5 in full and the sides in
    // rows 1 to 4. At a height of one the side strips come out upside down and FillRectClipped
    // skips them.
    FillRectClipped(scope, RECT{s.left, s.top, s.right, s.top + 1}, paint, R2_COPYPEN);
    FillRectClipped(scope, RECT{s.left, s.bottom - 1, s.right, s.bottom}, paint, R2_COPYPEN);
    FillRectClipped(scope, RECT{s.left, s.top + 1, s.left + 1, s.bottom - 1}, paint, R2_COPYPEN);
    FillRectClipped(scope, RECT{s.right - 1, s.top + 1, s.right, s.bottom - 1}, paint, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    // XOR with white flips every colour bit, so a second call with the same rectangle restores the
    // picture.
    FillRectClipped(scope, SurfaceRect(scope, *rc), SolidPaint(0x00FFFFFF), R2_XORPEN);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    RECT s = SurfaceRect(scope, *rc);
    if (s.right <= s.left || s.bottom <= s.top)
        return TRUE;
    // A dotted frame inverted pixel by pixel (a checkerboard in device coordinates), so a second
    // call takes it away again.
    POINT o = scope.origin();
    // Takes out the scope's origin so that the dots stay in place relative to the DC wherever it
    // lies on the surface: at origin x 3, the pixel at x 5, y 0 has the even sum 2 and is
    // inverted.
    auto dot = [&](int x, int y) {
        if (((x - o.x + y - o.y) & 1) == 0)
            PlotClipped(scope, x, y, 0x00FFFFFF, R2_XORPEN);
    };
    for (int x = s.left; x < s.right; ++x) {
        dot(x, s.top);
        // In a rectangle one row high both edges are the same row, and inverting it twice would
        // erase the dots. The test for the right column below does the same for a single column.
        if (s.bottom - 1 > s.top)
            dot(x, s.bottom - 1);
    }
    // Leaves out the first and last row, whose corners are already done.
    for (int y = s.top + 1; y < s.bottom - 1; ++y) {
        dot(s.left, y);
        if (s.right - 1 > s.left)
            dot(s.right - 1, y);
    }
    return TRUE;
}

// Draws up to two one-pixel rings from the outside in, then the middle, and with BF_ADJUST returns
// what is left inside through rc.
BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Refused before anything is drawn or rc is changed.
    if (flags & BF_DIAGONAL) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // The rings' colours, outer ring first, and the middle's: chosen and read before the DC is
    // locked, like FillRect's system colours.
    struct Ring {
        // System colour indices for the top and left sides and for the bottom and right sides.
        int tl, br;
    };
    // One for the outer and one for the inner border at most. ringCount says how many are set; the
    // other entries stay uninitialised.
    Ring rings[2];
    int ringCount = 0;
    UINT outer = edge & BDR_OUTER, in = edge & BDR_INNER;
    bool soft = flags & BF_SOFT;
    if (flags & BF_MONO) {
        if (outer)
            rings[ringCount++] = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
        if (in)
            rings[ringCount++] = {COLOR_WINDOW, COLOR_WINDOW};
    } else if (flags & BF_FLAT) {
        if (outer)
            rings[ringCount++] = {COLOR_3DSHADOW, COLOR_3DSHADOW};
        if (in)
            rings[ringCount++] = {COLOR_3DFACE, COLOR_3DFACE};
    } else {
        // A raised edge without BF_SOFT is COLOR_3DLIGHT over COLOR_3DDKSHADOW outside and
        // COLOR_3DHILIGHT over COLOR_3DSHADOW inside; BF_SOFT swaps the two top-left colours. If
        // both outer bits are set, outer equals neither constant and adds no ring, and the same
        // goes for the inner pair.
        if (outer == BDR_RAISEDOUTER)
            rings[ringCount++] = {soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
        else if (outer == BDR_SUNKENOUTER)
            rings[ringCount++] = {soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT};
        if (in == BDR_RAISEDINNER)
            rings[ringCount++] = {soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW};
        else if (in == BDR_SUNKENINNER)
            rings[ringCount++] = {soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    }
    DWORD ringColours[2][2];
    for (int i = 0; i < ringCount; ++i) {
        ringColours[i][0] = GetSysColor(rings[i].tl);
        ringColours[i][1] = rings[i].br == rings[i].tl ? ringColours[i][0] : GetSysColor(rings[i].br);
    }
    // The 0 is never painted, as the fill below tests BF_MIDDLE again.
    const DWORD middle =
        (flags & BF_MIDDLE) ? GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE) : 0;
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    RECT s = SurfaceRect(scope, *rc);
    RECT inner = s;
    // One ring per border: top-left colour, bottom-right colour; bottom-right wins the corners.
    for (int i = 0; i < ringCount; ++i) {
        // A small rectangle may be used up by the first ring.
        if (inner.right <= inner.left || inner.bottom <= inner.top)
            break;
        uint32_t a = ColorToPixel(*dc, ringColours[i][0]), b = ColorToPixel(*dc, ringColours[i][1]);
        if (flags & BF_TOP)
            Fill(scope, RECT{inner.left, inner.top, inner.right, inner.top + 1}, a);
        if (flags & BF_LEFT)
            Fill(scope, RECT{inner.left, inner.top, inner.left + 1, inner.bottom}, a);
        if (flags & BF_BOTTOM)
            Fill(scope, RECT{inner.left, inner.bottom - 1, inner.right, inner.bottom}, b);
        if (flags & BF_RIGHT)
            Fill(scope, RECT{inner.right - 1, inner.top, inner.right, inner.bottom}, b);
        // Only sides that were drawn move in, so the second ring and the middle reach right up to
        // a side that has no border.
        if (flags & BF_TOP)
            inner.top++;
        if (flags & BF_LEFT)
            inner.left++;
        if (flags & BF_BOTTOM)
            inner.bottom--;
        if (flags & BF_RIGHT)
            inner.right--;
    }
    if (flags & BF_MIDDLE)
        Fill(scope, inner, ColorToPixel(*dc, middle));
    if (flags & BF_ADJUST) {
        // The way back of SurfaceRect: the origin is taken off first, then the device point is
        // mapped to logical units.
        POINT o = scope.origin();
        POINT a = dc->toLogical(inner.left - o.x, inner.top - o.y),
              b = dc->toLogical(inner.right - o.x, inner.bottom - o.y);
        *rc = RECT{a.x, a.y, b.x, b.y};
    }
    return TRUE;
}
