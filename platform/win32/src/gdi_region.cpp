// Region objects: creation, combination, queries and painting.
#include "gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace win32;
using namespace win32::gdi;

namespace {

// Wraps the region in an object of its own and registers it. The handle belongs to the caller, who
// frees it with DeleteObject.
HRGN NewRegion(Region r) {
    auto o = std::make_shared<RegionObject>();
    o->rgn = std::move(r);
    return reinterpret_cast<HRGN>(Register(o));
}

// Sets the last error itself, so callers only have to return. The shared pointer keeps the region
// alive for as long as the caller uses it.
std::shared_ptr<RegionObject> GetRgn(HRGN h) {
    auto r = LookupAs<RegionObject>(h, OBJ_REGION);
    if (!r)
        SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

// Rows of an ellipse (or the rounded corners of a rectangle): for every row the span whose pixel
// centres lie inside.
Region EllipseRegion(int l, int t, int r, int b) {
    RECT n = NormalRect(l, t, r, b);
    std::vector<RECT> rows;
    double cx = (n.left + n.right) / 2.0, cy = (n.top + n.bottom) / 2.0;
    double rx = (n.right - n.left) / 2.0, ry = (n.bottom - n.top) / 2.0;
    // An empty box would divide by zero below.
    if (rx <= 0 || ry <= 0)
        return Region();
    for (int y = n.top; y < n.bottom; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        double q = 1.0 - dy * dy;
        if (q < 0)
            continue;
        double hw = rx * std::sqrt(q);
        // First and last columns whose centres lie within the half width, the end being exclusive.
        // For a 4 x 4 box the first row has a half width of 1.32, so x0 = ceil(0.18) = 1 and x1 =
        // floor(2.82) + 1 = 3: columns 1 and 2.
        int x0 = static_cast<int>(std::ceil(cx - hw - 0.5));
        int x1 = static_cast<int>(std::floor(cx + hw - 0.5)) + 1;
        if (x1 > x0)
            rows.push_back(RECT{x0, y, x1, y + 1});
    }
    Region out;
    out.setRects(rows);
    return out;
}

Region RoundRectRegion(int l, int t, int r, int b, int ew, int eh) {
    RECT n = NormalRect(l, t, r, b);
    // ew and eh are the full width and height of the corner ellipse, not radii. The cut to the
    // rectangle's size keeps opposite corners from overlapping.
    ew = std::min(std::abs(ew), static_cast<int>(n.right - n.left));
    eh = std::min(std::abs(eh), static_cast<int>(n.bottom - n.top));
    // An ellipse this small rounds nothing off.
    if (ew < 2 || eh < 2)
        return Region(n);
    // Corners are the quarters of an ew x eh ellipse; the rest is straight.
    Region corners = EllipseRegion(0, 0, ew, eh);
    std::vector<RECT> rows;
    int half = eh / 2;
    int n2 = 0;
    const pixman_box32_t* boxes = corners.boxes(&n2);
    for (int i = 0; i < n2; ++i) {
        for (int y = boxes[i].y1; y < boxes[i].y2; ++y) {
            int left = boxes[i].x1, right = boxes[i].x2; // within [0, ew)
            // The upper half of the ellipse goes to the top of the rectangle, the rest is measured
            // from its bottom. With eh 10 and a rectangle from 0 to 100, ellipse row 3 lands on
            // row 3 and row 7 on row 97.
            int y0 = y < half ? n.top + y : n.bottom - (eh - y);
            // Keeps the ellipse's inset on either side and stretches the part between: a span from
            // 3 to 7 of an ellipse 10 wide leaves out three pixels left and right.
            rows.push_back(RECT{n.left + left, y0, n.right - (ew - right), y0 + 1});
        }
    }
    // The full-width band between the corner rows, rows 5 to 94 in the same example.
    if (n.bottom - n.top - 2 * half > 0)
        rows.push_back(RECT{n.left, n.top + half, n.right, n.bottom - (eh - half)});
    Region out;
    out.setRects(rows);
    return out;
}

// Logical region -> surface coordinates of a DC.
Region ToSurface(DC& dc, const Region& logical, POINT origin) {
    Region out;
    if (!dc.isScaled()) {
        out = logical;
        // Without scaling the mapping is a mere shift, so where (0, 0) lands gives the offset for
        // the whole region.
        POINT o = dc.toDevice(0, 0);
        out.offset(o.x + origin.x, o.y + origin.y);
        return out;
    }
    int n = 0;
    const pixman_box32_t* b = logical.boxes(&n);
    std::vector<RECT> rects;
    // Boxes that touch share a logical edge, which maps to the same device coordinate for both, so
    // scaling opens no gaps between them.
    for (int i = 0; i < n; ++i) {
        POINT a = dc.toDevice(b[i].x1, b[i].y1), c = dc.toDevice(b[i].x2, b[i].y2);
        RECT r = NormalRect(a.x, a.y, c.x, c.y);
        rects.push_back(RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y});
    }
    out.setRects(rects);
    return out;
}

// Common end of the region painting calls. rgn is in logical coordinates, and FillRegionClipped
// cuts it to the DC's clip. brush may be null only with invert, which returns before the brush is
// used.
BOOL PaintRegion(HDC hdc, HRGN rgn, const Brush* brush, bool invert) {
    auto dc = DCFromHandle(hdc);
    auto r = GetRgn(rgn);
    if (!dc || !r)
        return FALSE;
    DrawScope scope(*dc);
    if (!scope.ok())
        return FALSE;
    Region s = ToSurface(*dc, r->rgn, scope.origin());
    if (invert) {
        FillRegionClipped(scope, s, SolidPaint(0x00FFFFFF), R2_XORPEN);
        return TRUE;
    }
    FillRegionClipped(scope, s, BrushPaint(*dc, brush, scope.origin()), R2_COPYPEN);
    return TRUE;
}

} // namespace

// The corners may come in any order.
HRGN CreateRectRgn(int l, int t, int r, int b) {
    return NewRegion(Region(NormalRect(l, t, r, b)));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (!rc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateEllipticRgn(int l, int t, int r, int b) {
    return NewRegion(EllipseRegion(l, t, r, b));
}

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
    if (!rc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    return NewRegion(RoundRectRegion(l, t, r, b, w, h));
}

// The polygon becomes a region by way of a mask, so it covers the same pixels as a fill of that
// outline with the same rule. The figure closes itself, as the outline lists no open ones.
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
    if (!pts || count < 0 || (mode != ALTERNATE && mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Outline o;
    o.figures.emplace_back();
    for (int i = 0; i < count; ++i)
        o.figures.back().emplace_back(pts[i].x, pts[i].y);
    Mask m;
    // Too few points, or nothing to rasterise, still give a valid handle, to an empty region; null
    // is for bad arguments only.
    if (count < 3 || !RasteriseFill(o, mode == WINDING, m))
        return NewRegion(Region());
    return NewRegion(MaskToRegion(m));
}

// Takes the layout GetRegionData writes, a header followed by rectangles, and can scale and shift
// them on the way in.
HRGN ExtCreateRegion(const XFORM* xf, DWORD bytes, const RGNDATA* data) {
    // The rectangles must lie within the bytes the caller says it has.
    if (!data || bytes < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES ||
        data->rdh.dwSize < sizeof(RGNDATAHEADER) || data->rdh.nCount > (1u << 24) ||
        uint64_t(data->rdh.dwSize) + uint64_t(data->rdh.nCount) * sizeof(RECT) > bytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (xf && (xf->eM12 != 0 || xf->eM21 != 0)) {
        // Rotated or sheared regions are not rectangles any more.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECT> rects(data->rdh.nCount);
    // The rectangles start where the header says it ends, which may be further on than
    // sizeof(RGNDATAHEADER).
    const char* p = reinterpret_cast<const char*>(data) + data->rdh.dwSize;
    // Copied bytewise because the caller's buffer need not be aligned for a RECT.
    if (!rects.empty())
        std::memcpy(rects.data(), p, rects.size() * sizeof(RECT));
    if (xf) {
        for (RECT& r : rects) {
            // Scaled first, then shifted: with eM11 2 and eDx 5, a left edge of 10 becomes 25. A
            // negative scale swaps the edges, which NormalRect puts back in order.
            double l = r.left * xf->eM11 + xf->eDx, t = r.top * xf->eM22 + xf->eDy;
            double rr = r.right * xf->eM11 + xf->eDx, bb = r.bottom * xf->eM22 + xf->eDy;
            r = NormalRect(static_cast<int>(std::lround(l)), static_cast<int>(std::lround(t)),
                           static_cast<int>(std::lround(rr)), static_cast<int>(std::lround(bb)));
        }
    }
    Region out;
    out.setRects(rects);
    return NewRegion(out);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
    auto o = GetRgn(rgn);
    if (!o)
        return FALSE;
    // Changes the region in place, so the handle stays the same.
    o->rgn.setRect(NormalRect(l, t, r, b));
    return TRUE;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    auto d = GetRgn(dst);
    auto a = GetRgn(src1);
    if (!d || !a)
        return ERROR;
    // A copy does not look at src2, which may then be null.
    if (mode == RGN_COPY) {
        d->rgn = a->rgn;
        return d->rgn.complexity();
    }
    auto b = GetRgn(src2);
    if (!b)
        return ERROR;
    // Worked out in a copy, so dst may be one of the sources, and an unknown mode leaves dst as it
    // was.
    Region r = a->rgn;
    switch (mode) {
    case RGN_AND:
        r.intersect(b->rgn);
        break;
    case RGN_OR:
        r.unite(b->rgn);
        break;
    case RGN_XOR:
        r.exclusiveOr(b->rgn);
        break;
    case RGN_DIFF:
        r.subtract(b->rgn);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    d->rgn = std::move(r);
    return d->rgn.complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto o = GetRgn(rgn);
    if (!o)
        return ERROR;
    o->rgn.offset(dx, dy);
    return o->rgn.complexity();
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
    auto o = GetRgn(rgn);
    if (!o || !rc)
        return ERROR;
    *rc = o->rgn.bounds();
    return o->rgn.complexity();
}

// A bad handle returns ERROR, which is 0 and so reads as FALSE; only the last error tells it from
// two regions that differ.
BOOL EqualRgn(HRGN a, HRGN b) {
    auto x = GetRgn(a), y = GetRgn(b);
    if (!x || !y)
        return ERROR;
    return x->rgn.equals(y->rgn) ? TRUE : FALSE;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto o = GetRgn(rgn);
    return o && o->rgn.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    auto o = GetRgn(rgn);
    return o && rc && o->rgn.overlaps(*rc) ? TRUE : FALSE;
}

// Meant to be called twice: with null data it returns the size needed, then it fills a buffer of
// that size. Two boxes take a 32-byte header and two 16-byte rectangles, 64 bytes.
DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data) {
    auto o = GetRgn(rgn);
    if (!o)
        return 0;
    int n = 0;
    const pixman_box32_t* b = o->rgn.boxes(&n);
    DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + static_cast<size_t>(n) * sizeof(RECT));
    if (!data)
        return need;
    // Tested before the first write, so a buffer that is too small stays untouched.
    if (size < need) {
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(n);
    data->rdh.nRgnSize = static_cast<DWORD>(static_cast<size_t>(n) * sizeof(RECT));
    data->rdh.rcBound = o->rgn.bounds();
    auto* out = reinterpret_cast<RECT*>(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER));
    for (int i = 0; i < n; ++i) {
        RECT r{b[i].x1, b[i].y1, b[i].x2, b[i].y2};
        std::memcpy(out + i, &r, sizeof(RECT));
    }
    return need;
}

// b holds the brush until the painting is done, even if its handle is deleted meanwhile.
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    auto b = LookupAs<Brush>(brush, OBJ_BRUSH);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return PaintRegion(hdc, rgn, b.get(), false);
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<Brush> b;
    {
        // The lock covers only the copying of the pointer. The copy keeps the brush alive if
        // another one is selected into the DC before PaintRegion has finished with it.
        std::lock_guard<std::recursive_mutex> g(dc->lock);
        b = dc->st.brush;
    }
    return PaintRegion(hdc, rgn, b.get(), false);
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    return PaintRegion(hdc, rgn, nullptr, true);
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h) {
    auto r = GetRgn(rgn);
    auto b = LookupAs<Brush>(brush, OBJ_BRUSH);
    if (!r || !b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    w = std::abs(w);
    h = std::abs(h);
    // The frame is what erosion by (w, h) takes away.
    Region inner = r->rgn;
    // Each shifted copy is made from the original region, not from the shrinking one. A 10 x 10
    // square with w 1 and h 2 leaves columns 1 to 8 and rows 2 to 7 as the inside, and so a frame
    // one wide at the sides and two high at top and bottom.
    for (auto [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, h}, std::pair{0, -h}}) {
        Region s = r->rgn;
        s.offset(dx, dy);
        inner.intersect(s);
    }
    Region frame = r->rgn;
    frame.subtract(inner);
    // PaintRegion takes a handle, so the frame is registered for the length of the call and
    // deleted whether or not the painting worked.
    auto tmp = std::make_shared<RegionObject>();
    tmp->rgn = std::move(frame);
    HRGN th = reinterpret_cast<HRGN>(Register(tmp));
    BOOL ok = PaintRegion(hdc, th, b.get(), false);
    DeleteObject(th);
    return ok;
}

namespace win32 {
// An empty list stands for an empty region and for a bad handle alike; the lookup goes past
// GetRgn, so no last error is set here.
std::vector<RECT> RegionRects(HRGN rgn) {
    std::vector<RECT> out;
    auto o = LookupAs<RegionObject>(rgn, OBJ_REGION);
    if (!o)
        return out;
    int n = 0;
    const pixman_box32_t* b = o->rgn.boxes(&n);
    for (int i = 0; i < n; ++i)
        out.push_back(RECT{b[i].x1, b[i].y1, b[i].x2, b[i].y2});
    return out;
}
} // namespace win32
