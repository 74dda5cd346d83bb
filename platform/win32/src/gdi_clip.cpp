// The clip region of a DC (device coordinates) and visibility queries.
#include "gdi_internal.h"

#include <climits>

using namespace win32;
using namespace win32::gdi;

namespace {

// What "no clip region" means when a clip is narrowed: everything the device can show.
Region DeviceArea(DC& dc) {
    Surface* s = dc.targetSurface();
    // A DC without a target surface shows nothing, so narrowing its clip starts from an empty
    // region and stays empty.
    if (!s)
        return Region();
    RECT r{0, 0, s->width(), s->height()};
    // Stored clips are relative to the DC's origin, while the surface rectangle starts at the
    // surface's own corner, so it is shifted back by the origin. With the origin at (30, 20), an
    // 800 x 600 surface becomes (-30, -20, 770, 580). A memory DC's origin is not applied.
    if (dc.kind != DC::Kind::Memory) {
        r.left -= dc.origin.x;
        r.right -= dc.origin.x;
        r.top -= dc.origin.y;
        r.bottom -= dc.origin.y;
    }
    return Region(r);
}

// The clip complexity as seen through the visible area.
int Complexity(DC& dc) {
    // Reads the effective clip rather than st.clip, so callers that change the clip call
    // invalidateClip() first.
    return dc.effectiveClip().complexity();
}

RECT LogicalToDeviceRect(DC& dc, int l, int t, int r, int b) {
    // Both corners are mapped and then ordered, because a mapping that flips an axis would
    // otherwise give a rectangle with left > right or top > bottom.
    POINT a = dc.toDevice(l, t), c = dc.toDevice(r, b);
    return NormalRect(a.x, a.y, c.x, c.y);
}

} // namespace

// The region is combined as it stands, in device coordinates, unlike the rectangle functions
// below, which take logical ones.
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::shared_ptr<RegionObject> r;
    if (rgn) {
        r = LookupAs<RegionObject>(rgn, OBJ_REGION);
        if (!r) {
            SetLastError(ERROR_INVALID_HANDLE);
            return ERROR;
        }
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // A null region is accepted only with RGN_COPY, where it removes the clip.
    if (!r) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        // hasClip tells "no clip" from "an empty clip": an empty region with hasClip set lets
        // nothing through.
        dc->st.hasClip = false;
        dc->st.clip.setEmpty();
        dc->invalidateClip();
        return Complexity(*dc);
    }
    // The work is done on a copy, so an unknown mode returns with the DC's clip unchanged.
    Region cur = dc->st.hasClip ? dc->st.clip : DeviceArea(*dc);
    switch (mode) {
    case RGN_COPY:
        cur = r->rgn;
        break;
    case RGN_AND:
        cur.intersect(r->rgn);
        break;
    case RGN_OR:
        cur.unite(r->rgn);
        break;
    case RGN_XOR:
        cur.exclusiveOr(r->rgn);
        break;
    case RGN_DIFF:
        cur.subtract(r->rgn);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    dc->st.clip = std::move(cur);
    dc->st.hasClip = true;
    dc->invalidateClip();
    return Complexity(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    RECT d = LogicalToDeviceRect(*dc, l, t, r, b);
    // The device area has to be made explicit before it can be cut, and hasClip set so that the
    // result counts.
    if (!dc->st.hasClip) {
        dc->st.clip = DeviceArea(*dc);
        dc->st.hasClip = true;
    }
    dc->st.clip.intersect(d);
    dc->invalidateClip();
    return Complexity(*dc);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    RECT d = LogicalToDeviceRect(*dc, l, t, r, b);
    if (!dc->st.hasClip) {
        dc->st.clip = DeviceArea(*dc);
        dc->st.hasClip = true;
    }
    dc->st.clip.subtract(Region(d));
    dc->invalidateClip();
    return Complexity(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // Without a clip region there is nothing to move, yet the call still succeeds and reports the
    // complexity. The offsets are logical distances, converted as extents and not as points.
    if (dc->st.hasClip) {
        dc->st.clip.offset(dc->toDeviceW(dx), dc->toDeviceH(dy));
        dc->invalidateClip();
    }
    return Complexity(*dc);
}

int GetClipBox(HDC hdc, LPRECT rc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    const Region& c = dc->effectiveClip();
    if (c.empty()) {
        *rc = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    RECT b = c.bounds();
    // The effective clip is in surface coordinates, so the origin comes off before the mapping to
    // logical units: with origin x = 30, a left edge of 50 maps from device x = 20.
    POINT o = dc->kind == DC::Kind::Memory ? POINT{0, 0} : dc->origin;
    POINT a = dc->toLogical(b.left - o.x, b.top - o.y), z = dc->toLogical(b.right - o.x, b.bottom - o.y);
    *rc = NormalRect(a.x, a.y, z.x, z.y);
    return c.complexity();
}

int GetClipRgn(HDC hdc, HRGN rgn) {
    auto dc = DCFromHandle(hdc);
    auto r = LookupAs<RegionObject>(rgn, OBJ_REGION);
    if (!dc || !r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    // 0 means no clip is set and leaves the caller's region untouched; 1 means it received the
    // application's clip, not the effective one; -1 is an error.
    if (!dc->st.hasClip)
        return 0;
    r->rgn = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        // The error result is non-zero as well, so callers must compare with TRUE to tell a
        // visible point from a bad handle.
        return -1;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    POINT d = dc->toDevice(x, y);
    POINT o = dc->kind == DC::Kind::Memory ? POINT{0, 0} : dc->origin;
    return dc->effectiveClip().contains(d.x + o.x, d.y + o.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
    auto dc = DCFromHandle(hdc);
    if (!dc || !rc) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(dc->lock);
    RECT d = LogicalToDeviceRect(*dc, rc->left, rc->top, rc->right, rc->bottom);
    POINT o = dc->kind == DC::Kind::Memory ? POINT{0, 0} : dc->origin;
    RECT s{d.left + o.x, d.top + o.y, d.right + o.x, d.bottom + o.y};
    // One shared part is enough; the rectangle need not be wholly visible.
    return dc->effectiveClip().overlaps(s) ? TRUE : FALSE;
}
