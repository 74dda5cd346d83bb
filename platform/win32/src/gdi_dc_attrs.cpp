// DC attributes: colours, modes, alignment, map modes, origins and extents.
#include "gdi_internal.h"

#include <cmath>
#include <cstdlib>

using namespace win32::gdi;

namespace {

// Runs f on the locked DC state; returns fail for a bad handle (last error set).
template <typename R, typename F> R WithDC(HDC hdc, R fail, F f) {
    // This shared pointer keeps the DC alive while f runs, even if another thread deletes the
    // handle meanwhile. R is deduced from fail, which is why some callers cast that argument.
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return fail;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    return f(*dc);
}

// Stores the new value and hands back the previous one, which is what the setters return. Both
// arguments must have the same type, as T is deduced from each.
template <typename T> T Swap(T& field, T value) {
    T old = field;
    field = value;
    return old;
}

} // namespace

// The colour is stored as given. A palette index stays an index and is resolved only when
// ColorToPixel needs a pixel, so GetTextColor returns exactly what was set.
COLORREF SetTextColor(HDC hdc, COLORREF c) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return Swap(dc.st.textColor, c); });
}
COLORREF GetTextColor(HDC hdc) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return dc.st.textColor; });
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return Swap(dc.st.bkColor, c); });
}
COLORREF GetBkColor(HDC hdc) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return dc.st.bkColor; });
}
// Kept in the DC state apart from the selected brush, so SaveDC and RestoreDC carry it along.
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return Swap(dc.st.dcBrushColor, c); });
}
COLORREF GetDCBrushColor(HDC hdc) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return dc.st.dcBrushColor; });
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return Swap(dc.st.dcPenColor, c); });
}
COLORREF GetDCPenColor(HDC hdc) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return dc.st.dcPenColor; });
}

// Goes to a pixel and back, so a palette index returns as the RGB colour of its entry, and a
// monochrome DC answers with one of its two colours.
COLORREF GetNearestColor(HDC hdc, COLORREF c) {
    return WithDC(hdc, CLR_INVALID, [&](DC& dc) { return PixelToColor(ColorToPixel(dc, c)); });
}

namespace {
// Shared by the mode setters; field returns a reference to the member to change. The inclusive
// range is tested before the handle, so a call wrong in both reports ERROR_INVALID_PARAMETER. The
// ranges used here all start at 1, which leaves 0 free to mean failure.
template <typename F> int SetMode(HDC hdc, int value, int lo, int hi, F field) {
    if (value < lo || value > hi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithDC(hdc, 0, [&](DC& dc) { return Swap(field(dc), value); });
}
} // namespace

int SetBkMode(HDC hdc, int mode) {
    return SetMode(hdc, mode, TRANSPARENT, OPAQUE, [](DC& dc) -> int& { return dc.st.bkMode; });
}
int GetBkMode(HDC hdc) {
    return WithDC(hdc, 0, [](DC& dc) { return dc.st.bkMode; });
}
int SetROP2(HDC hdc, int rop) {
    return SetMode(hdc, rop, R2_BLACK, R2_WHITE, [](DC& dc) -> int& { return dc.st.rop2; });
}
int GetROP2(HDC hdc) {
    return WithDC(hdc, 0, [](DC& dc) { return dc.st.rop2; });
}
int SetStretchBltMode(HDC hdc, int mode) {
    return SetMode(hdc, mode, BLACKONWHITE, HALFTONE, [](DC& dc) -> int& { return dc.st.stretchMode; });
}
int GetStretchBltMode(HDC hdc) {
    return WithDC(hdc, 0, [](DC& dc) { return dc.st.stretchMode; });
}
int SetPolyFillMode(HDC hdc, int mode) {
    return SetMode(hdc, mode, ALTERNATE, WINDING, [](DC& dc) -> int& { return dc.st.polyFillMode; });
}
int GetPolyFillMode(HDC hdc) {
    return WithDC(hdc, 0, [](DC& dc) { return dc.st.polyFillMode; });
}
// The mode is only recorded: toDevice and toLogical look at the map mode, origins and extents
// alone.
int SetGraphicsMode(HDC hdc, int mode) {
    return SetMode(hdc, mode, GM_COMPATIBLE, GM_ADVANCED, [](DC& dc) -> int& { return dc.st.graphicsMode; });
}
int GetGraphicsMode(HDC hdc) {
    return WithDC(hdc, 0, [](DC& dc) { return dc.st.graphicsMode; });
}

// Any flag combination is stored unchecked. Failure is GDI_ERROR, not 0, because 0 is a valid
// alignment (left and top).
UINT SetTextAlign(HDC hdc, UINT align) {
    return WithDC(hdc, static_cast<UINT>(GDI_ERROR), [&](DC& dc) { return Swap(dc.st.textAlign, align); });
}
UINT GetTextAlign(HDC hdc) {
    return WithDC(hdc, static_cast<UINT>(GDI_ERROR), [](DC& dc) { return dc.st.textAlign; });
}
int SetTextCharacterExtra(HDC hdc, int extra) {
    // Zero and small negative spacings are valid results, so failure is reported as the lowest
    // int.
    return WithDC(hdc, static_cast<int>(0x80000000u), [&](DC& dc) { return Swap(dc.st.charExtra, extra); });
}
int GetTextCharacterExtra(HDC hdc) {
    return WithDC(hdc, static_cast<int>(0x80000000u), [](DC& dc) { return dc.st.charExtra; });
}

// ---------------------------------------------------------------------------------------------
// Mapping

namespace {

// Extents of the fixed metric modes: logical units per inch against 96 pixels per inch.
bool FixedExtents(int mode, SIZE& win, SIZE& vp) {
    // Returns false for MM_TEXT and the two scalable modes, and then leaves win and vp as they
    // were.
    double unitsPerInch;
    switch (mode) {
    case MM_LOMETRIC:
        unitsPerInch = 254.0;
        break;
    case MM_HIMETRIC:
        unitsPerInch = 2540.0;
        break;
    case MM_LOENGLISH:
        unitsPerInch = 100.0;
        break;
    case MM_HIENGLISH:
        unitsPerInch = 1000.0;
        break;
    case MM_TWIPS:
        unitsPerInch = 1440.0;
        break;
    default:
        return false;
    }
    // Both extents span ten inches, which keeps them whole numbers: MM_TWIPS gives 14400 units to
    // 960 pixels, so 1440 units make 96 pixels. The negative viewport height makes y grow upwards.
    win = SIZE{static_cast<LONG>(std::lround(unitsPerInch * 10)),
               static_cast<LONG>(std::lround(unitsPerInch * 10))};
    vp = SIZE{960, -960};
    return true;
}

// Runs after each accepted extent change and does nothing outside MM_ISOTROPIC. The window extents
// are divisors and must not be zero. Only the viewport is adjusted, even when the window extent
// was the one set.
void FixIsotropic(DC& dc) {
    if (dc.st.mapMode != MM_ISOTROPIC)
        return;
    // Same scale along both axes: shrink the viewport extent of the larger ratio.
    double xr = static_cast<double>(std::abs(dc.st.vpExt.cx)) / std::abs(dc.st.winExt.cx);
    double yr = static_cast<double>(std::abs(dc.st.vpExt.cy)) / std::abs(dc.st.winExt.cy);
    if (xr > yr) {
        // With a window of 100 by 100 and a viewport of 300 by 200 the ratios are 3 and 2, so the
        // width becomes 100 * 2 = 200. A negative extent keeps its sign, and with it the direction
        // of the axis.
        LONG v = static_cast<LONG>(std::lround(std::abs(dc.st.winExt.cx) * yr));
        dc.st.vpExt.cx = dc.st.vpExt.cx < 0 ? -v : v;
    } else if (yr > xr) {
        LONG v = static_cast<LONG>(std::lround(std::abs(dc.st.winExt.cy) * xr));
        dc.st.vpExt.cy = dc.st.vpExt.cy < 0 ? -v : v;
    }
}

} // namespace

// Changes the mode and, where the mode dictates them, the extents. The origins stay as they are in
// every mode.
int SetMapMode(HDC hdc, int mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WithDC(hdc, 0, [&](DC& dc) {
        int old = dc.st.mapMode;
        // Selecting the current mode again must not reset extents the caller has set in a scalable
        // mode.
        if (mode == old)
            return old;
        dc.st.mapMode = mode;
        SIZE w, v;
        // MM_ANISOTROPIC matches none of these branches, so it starts with the extents of the mode
        // before it.
        if (mode == MM_TEXT) {
            dc.st.winExt = SIZE{1, 1};
            dc.st.vpExt = SIZE{1, 1};
        } else if (FixedExtents(mode, w, v)) {
            dc.st.winExt = w;
            dc.st.vpExt = v;
        } else if (mode == MM_ISOTROPIC) {
            // Starts as MM_LOMETRIC, as documented.
            FixedExtents(MM_LOMETRIC, w, v);
            // These extents have the same ratio on both axes, so FixIsotropic is not needed here.
            dc.st.winExt = w;
            dc.st.vpExt = v;
        }
        return old;
    });
}

int GetMapMode(HDC hdc) {
    return WithDC(hdc, 0, [](DC& dc) { return dc.st.mapMode; });
}

namespace {
// Sets or moves one of the origins, picked by the member pointer. The cached clip stays valid,
// because effectiveClip uses none of these points.
BOOL SetPoint(HDC hdc, POINT DCState::*field, int x, int y, LPPOINT old, bool offset) {
    return WithDC(hdc, FALSE, [&](DC& dc) {
        POINT& p = dc.st.*field;
        // Copied before the change, so the caller gets the value to put back later.
        if (old)
            *old = p;
        if (offset) {
            p.x += x;
            p.y += y;
        } else {
            p = POINT{x, y};
        }
        return TRUE;
    });
}
// A null out pointer is accepted, and the call then only checks the handle.
BOOL GetPoint(HDC hdc, POINT DCState::*field, LPPOINT out) {
    return WithDC(hdc, FALSE, [&](DC& dc) {
        if (out)
            *out = dc.st.*field;
        return TRUE;
    });
}
} // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DCState::vpOrg, x, y, old, false);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return SetPoint(hdc, &DCState::vpOrg, dx, dy, old, true);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p) {
    return GetPoint(hdc, &DCState::vpOrg, p);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DCState::winOrg, x, y, old, false);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return SetPoint(hdc, &DCState::winOrg, dx, dy, old, true);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p) {
    return GetPoint(hdc, &DCState::winOrg, p);
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DCState::brushOrg, x, y, old, false);
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT p) {
    return GetPoint(hdc, &DCState::brushOrg, p);
}

namespace {
// The old extent is reported first, so the caller receives it even when the mode ignores the new
// one or a zero is refused.
BOOL SetExtent(HDC hdc, bool viewport, int x, int y, LPSIZE old) {
    return WithDC(hdc, FALSE, [&](DC& dc) {
        SIZE& s = viewport ? dc.st.vpExt : dc.st.winExt;
        if (old)
            *old = s;
        // Only the scalable modes take extents; the others keep theirs.
        if (dc.st.mapMode != MM_ISOTROPIC && dc.st.mapMode != MM_ANISOTROPIC)
            return TRUE;
        // A zero extent would later be a divisor in toDevice or toLogical.
        if (x == 0 || y == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        s = SIZE{x, y};
        // In MM_ISOTROPIC the order of the two setters matters. With the window at 100 by 100, a
        // viewport of 300 by 200 shrinks to 200 by 200, and a window of 100 by 50 set afterwards
        // makes it 200 by 100. Setting that window first gives 300 by 150.
        FixIsotropic(dc);
        return TRUE;
    });
}
} // namespace

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
    return SetExtent(hdc, true, x, y, old);
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
    return SetExtent(hdc, false, x, y, old);
}
// In MM_ISOTROPIC this is the extent after FixIsotropic, which can be smaller than the one last
// set.
BOOL GetViewportExtEx(HDC hdc, LPSIZE s) {
    return WithDC(hdc, FALSE, [&](DC& dc) {
        if (s)
            *s = dc.st.vpExt;
        return TRUE;
    });
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE s) {
    return WithDC(hdc, FALSE, [&](DC& dc) {
        if (s)
            *s = dc.st.winExt;
        return TRUE;
    });
}

// Converts in place, with all points under one lock, so a concurrent mode change cannot split the
// array between two mappings. A null array is accepted when count is 0. The results are relative
// to the DC, without its surface origin.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
    if (count < 0 || (count > 0 && !pts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithDC(hdc, FALSE, [&](DC& dc) {
        for (int i = 0; i < count; ++i)
            pts[i] = dc.toDevice(pts[i].x, pts[i].y);
        return TRUE;
    });
}

// Runs the same checks as LPtoDP, but through toLogical, whose rounding means a round trip need
// not return the exact starting points in scaled modes.
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
    if (count < 0 || (count > 0 && !pts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WithDC(hdc, FALSE, [&](DC& dc) {
        for (int i = 0; i < count; ++i)
            pts[i] = dc.toLogical(pts[i].x, pts[i].y);
        return TRUE;
    });
}
