/*
 * Turns an object's position rectangle, corner offsets and rotations into the four corners drawn
 * on the output, and a dragged quad back into stored values. Corners run clockwise from the top
 * left, p[0] to p[3]. CalcObjectQuad is the forward path; it hands objects rotated about X or Y to
 * Calc3DQuad, which leaves corner offsets out. On the way back, DragObjectQuad undoes the Z
 * rotation and applies the handle's constraints; ApplyQuadDrag then stores the bounds and corner
 * offsets as static values, ApplyQuadDragCurve as curve points. Rotations are applied in
 * square-pixel space.
 */
#include "video/ObjectQuad.h"

#include "RuViCore/NumericHelpers.h"
#include "model/EffectPoints.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "video/CDbl3DQuad.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/QuadGeometry.h"
#include "video/RotationValues.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The index parity matters throughout: even entries are horizontal offsets measured against the
// width, odd ones vertical offsets measured against the height.
const int32_t kCornerIds[4] = {FX_3D_VIDEO_LEFT, FX_3D_VIDEO_TOP, FX_3D_VIDEO_RIGHT, FX_3D_VIDEO_BOT};

DQUAD RectQuad(const DRECT& r) {
    return DQUAD{{{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}};
}

double PixelAspectOf(SIZE output, double aspect) {
    return CalcPixelAspect(output, aspect);
}

// Into square-pixel space and back.
void ToSquare(DQUAD* q, double pa) {
    // An aspect above 1 stretches x, one below 1 stretches y: with 0.8, a y of 100 becomes 125.
    // Rotating without this step would skew the picture on non-square pixels. FromSquare needs the
    // same aspect to undo it.
    for (DPOINT& c : q->p) {
        if (pa > 1.0)
            c.x *= pa;
        else if (pa < 1.0)
            c.y /= pa;
    }
}
void FromSquare(DQUAD* q, double pa) {
    for (DPOINT& c : q->p) {
        if (pa > 1.0)
            c.x /= pa;
        else if (pa < 1.0)
            c.y *= pa;
    }
}
DPOINT ToSquare(DPOINT c, double pa) {
    if (pa > 1.0)
        c.x *= pa;
    else if (pa < 1.0)
        c.y /= pa;
    return c;
}
DPOINT FromSquare(DPOINT c, double pa) {
    if (pa > 1.0)
        c.x /= pa;
    else if (pa < 1.0)
        c.y *= pa;
    return c;
}

bool RotXYInUse(const PlayListEntry* o, uint32_t mode) {
    return IsEffectInUse(o, FX_ROTATION_X, mode) || IsEffectInUse(o, FX_ROTATION_Y, mode);
}

ProjektInfo* ArrangementOf(PlayListEntry* o) {
    return FindArrangementOfObject(o);
}

DPOINT Centre(const DRECT& r) {
    return DPOINT{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
}

} // namespace

bool IsEffectInUse(const PlayListEntry* o, int32_t id, uint32_t mode) {
    return o && (IsObjectEffectActive(o, id, mode) || IsRubberCurveActive(o, id, int32_t(mode)));
}

bool IsQuadInUse(const PlayListEntry* o, const SampleInfo*, uint32_t mode) {
    if (!o)
        return false;
    if (IsEffectInUse(o, RFX_ROTATION_Z, 0))
        return true;
    if (IsObjectEffectActive(o, FX_3D_VIDEO_LEFT, mode))
        return true;
    for (int32_t id : kCornerIds)
        if (IsRubberCurveActive(o, id, int32_t(mode)))
            return true;
    return RotXYInUse(o, mode);
}

uint32_t HandleAspectFlags(uint32_t mode) {
    static const uint32_t flags[] = {0, 0xA0, 0x90, 0x50, 0x60, 0x22, 0x83, 0x12, 0x43};
    const uint32_t h = mode & QUAD_HANDLE_MASK;
    return h >= 1 && h <= 8 ? flags[h] : 0;
}

// Static offsets are stored in ten-millionths of the edge, curve offsets in 1/32767 of it. At a
// width of 720, a static value of 1000000 is 72 pixels, and PixelsToCornerValue turns 72 back into
// 1000000.
double CornerValueToPixels(int32_t value, double size) {
    return value == 0 ? 0.0 : value * 0.0000001 * size;
}
double CurveValueToPixels(int32_t value, double size) {
    return value / 32767.0 * size;
}
int32_t PixelsToCornerValue(double pixels, double size) {
    return size == 0.0 ? 0 : RoundToInt(pixels / size * 10000000.0, 0.5);
}
int32_t PixelsToCurveValue(double pixels, double size) {
    return size == 0.0 ? 0 : RoundToInt(pixels / size * 32767.0, 0.5);
}

// The left corner's effect switches all four static offsets, so the value of another id is read
// only while that one is active.
double GetCornerStatic(const PlayListEntry* o, int32_t id, double size) {
    if (!o || !IsObjectEffectActive(o, FX_3D_VIDEO_LEFT, 0))
        return 0.0;
    return CornerValueToPixels(LoadEffectValue(o, id), size);
}

double GetCornerCurve(PlayListEntry* o, int32_t position, int32_t id, double size) {
    if (!o || !IsRubberCurveActive(o, id, 0))
        return 0.0;
    return CurveValueToPixels(GetRubberValueAt(o, position, id), size);
}

double GetCornerOffset(PlayListEntry* o, int32_t position, int32_t id, double size) {
    return GetCornerStatic(o, id, size) + GetCornerCurve(o, position, id, size);
}

void GetCornerOffsets(double out[4], PlayListEntry* o, const SampleInfo*, int32_t position, const DRECT& r) {
    for (int i = 0; i < 4; ++i)
        out[i] = GetCornerOffset(o, position, kCornerIds[i], i % 2 == 0 ? Width(r) : Height(r));
}

void GetCornerCurveOffsets(double out[4], PlayListEntry* o, const SampleInfo*, int32_t position,
                           const DRECT& r) {
    for (int i = 0; i < 4; ++i)
        out[i] = GetCornerCurve(o, position, kCornerIds[i], i % 2 == 0 ? Width(r) : Height(r));
}

HRESULT SetCornerValue(PlayListEntry* o, int32_t id, double pixels, double size) {
    if (!o)
        return E_INVALIDARG;
    SFXSetValue(o, id, PixelsToCornerValue(pixels, size), 0);
    return S_OK;
}

void ResetCornerOffsets(PlayListEntry* o) {
    if (!o)
        return;
    ResetPLEPosSize(o);
    SFXSetPassive(o, FX_3D_VIDEO_LEFT);
    for (int32_t id : kCornerIds)
        SFXSetValue(o, id, 0, 0);
}

namespace {

// The corner offsets of the data model moved onto the rectangle's corners.
void ApplyCornerOffsets(DQUAD* q, const double d[4]) {
    // Each edge has one signed offset for its two corners: a left value of 20 moves the top left
    // corner 20 to the right, and -20 moves the bottom left one by the same amount. Offsets go
    // inward with either sign and the edge's other corner keeps its place, so moving both corners
    // of an edge can't be expressed.
    if (d[0] > 0)
        q->p[0].x += d[0];
    else
        q->p[3].x -= d[0];
    if (d[1] > 0)
        q->p[0].y += d[1];
    else
        q->p[1].y -= d[1];
    if (d[2] > 0)
        q->p[1].x -= d[2];
    else
        q->p[2].x += d[2];
    if (d[3] > 0)
        q->p[3].y -= d[3];
    else
        q->p[2].y += d[3];
}

} // namespace

// Rotates the rectangle about its own centre around X, then Y, then Z, and projects it. The centre
// is taken once, before the first turn, so that the turns share a pivot; changing their order
// would change the result. If the projection fails, the unrotated rectangle comes out.
void Calc3DQuad(DQUAD* out, PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output,
                double aspect, const DRECT& rect) {
    if (!out)
        return;
    DQUAD q = RectQuad(rect);
    const bool x = IsEffectInUse(o, FX_ROTATION_X, 0), y = IsEffectInUse(o, FX_ROTATION_Y, 0),
               z = IsEffectInUse(o, RFX_ROTATION_Z, 0);
    if (o && (x || y || z)) {
        const double pa = PixelAspectOf(output, aspect);
        double W = output.cx, H = output.cy;
        if (pa > 1.0)
            W = RoundToInt(W * pa, 0.5);
        else if (pa < 1.0)
            H = RoundToInt(H / pa, 0.5);
        ToSquare(&q, pa);
        CDbl3DQuad q3 = CDbl3DQuad::FromQuad(q);
        DPOINT3 c;
        q3.GetCentre(&c);
        if (x)
            q3.RotateX(GetRotationRad(o, track, position, FX_ROTATION_X), c);
        if (y)
            q3.RotateY(GetRotationRad(o, track, position, FX_ROTATION_Y), c);
        if (z)
            q3.RotateZ(-GetRotationZRad(o, track, position), c);
        DQUAD projected;
        // The point passed lies over the middle of the output, at 2.5 times its longer side in
        // square pixels: 720 x 576 with a pixel aspect of 1.25 gives 900 x 576 and a distance of
        // 2250.
        if (q3.GetPerspectiveQuad(&projected, DPOINT3{W / 2.0, H / 2.0, 2.5 * std::max(W, H)}) == S_OK)
            q = projected;
        FromSquare(&q, pa);
    }
    *out = q;
}

void CalcObjectQuad(DQUAD* out, PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output,
                    double aspect, const DRECT& rect, uint32_t mode) {
    if (!out)
        return;
    if (RotXYInUse(o, mode)) {
        Calc3DQuad(out, o, track, position, output, aspect, rect);
        return;
    }
    DQUAD q = RectQuad(rect);
    double d[4];
    // Corner offsets are measured along the unrotated rectangle, so they have to go in before the
    // Z turn.
    GetCornerOffsets(d, o, track, position, rect);
    ApplyCornerOffsets(&q, d);
    if (IsEffectInUse(o, RFX_ROTATION_Z, 0)) {
        const double pa = PixelAspectOf(output, aspect);
        ToSquare(&q, pa);
        RotateQuadDInPlace(&q, -DegToRad(GetRotationZDeg(o, track, position)), DBL_MAX, DBL_MAX);
        FromSquare(&q, pa);
    }
    *out = q;
}

void CalcObjectQuadAtPos(DQUAD* out, PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output,
                         double aspect) {
    if (!out)
        return;
    if (!o) {
        *out = DQUAD{};
        return;
    }
    DRECT r;
    GetPLEPosRectD(&r, o, ArrangementOf(o), position, output, aspect);
    CalcObjectQuad(out, o, track, position, output, aspect, r, 0);
}

// Maps x linearly from x0..x1 to y0..y1; both ranges must ascend, otherwise everything lands on
// y0. The ends are returned exactly, and an x outside the range is extrapolated. Taking 15 from
// 10..20 to 0..100 gives 100 - 5 * 100 / 10 = 50.
double MapRange(double x, double x0, double x1, double y0, double y1) {
    if (x == x0 || !(y0 < y1) || !(x0 < x1))
        return y0;
    if (x == x1)
        return y1;
    if (x - x0 > x1 - x)
        return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    return y1 - (x1 - x) * (y1 - y0) / (x1 - x0);
}

// Reverses ApplyCornerOffsets: for each edge it looks at the corner that a positive offset moves,
// then at the one a negative offset moves. With r.left 100, p[0].x at 120 gives 20, and p[3].x at
// 120 alone gives -20. If both are inside, the first counts.
void QuadExcess(double out[4], const DQUAD& q, const DRECT& r) {
    const DPOINT* p = q.p;
    out[0] = p[0].x > r.left ? p[0].x - r.left : p[3].x > r.left ? -(p[3].x - r.left) : 0.0;
    out[1] = p[0].y > r.top ? p[0].y - r.top : p[1].y > r.top ? -(p[1].y - r.top) : 0.0;
    out[2] = p[1].x < r.right ? r.right - p[1].x : p[2].x < r.right ? -(r.right - p[2].x) : 0.0;
    out[3] = p[3].y < r.bottom ? r.bottom - p[3].y : p[2].y < r.bottom ? -(r.bottom - p[2].y) : 0.0;
}

void StoreCornerOffsets(PlayListEntry* o, const SampleInfo* track, int32_t position, const DRECT& r,
                        const DQUAD& q) {
    if (!o)
        return;
    double d[4], c[4];
    QuadExcess(d, q, r);
    GetCornerCurveOffsets(c, o, track, position, r);
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        // The drawn offset is static plus curve, so the curve's share at this position comes off
        // first: a drag to 30 where the curve gives 10 stores 20.
        d[i] -= c[i];
        any = any || d[i] != 0.0;
    }
    if (!any) {
        SFXSetPassive(o, FX_3D_VIDEO_LEFT);
        return;
    }
    SFXSetActive(o, FX_3D_VIDEO_LEFT);
    for (int i = 0; i < 4; ++i)
        SetCornerValue(o, kCornerIds[i], d[i], i % 2 == 0 ? Width(r) : Height(r));
}

// Squares up the quad after one handle moved, by copying the dragged corner's x and y to its
// neighbours. Handles 1 to 4 are the corners p[0] to p[3], 5 to 8 the left, top, right and bottom
// edges; an edge drag takes the other axis from the opposite side.
void MirrorQuadHandles(DQUAD* quad, uint32_t mode) {
    if (!quad)
        return;
    DPOINT* p = quad->p;
    const uint32_t h = mode & QUAD_HANDLE_MASK;
    switch (h) {
    case 1:
        p[3].x = p[0].x, p[1].y = p[0].y;
        break;
    case 2:
        p[2].x = p[1].x, p[0].y = p[1].y;
        break;
    case 3:
        p[1].x = p[2].x, p[3].y = p[2].y;
        break;
    case 4:
        p[0].x = p[3].x, p[2].y = p[3].y;
        break;
    case 5:
        p[0].y = p[1].y, p[3].y = p[2].y;
        break;
    case 6:
        p[0].x = p[3].x, p[1].x = p[2].x;
        break;
    case 7:
        p[1].y = p[0].y, p[2].y = p[3].y;
        break;
    case 8:
        p[2].x = p[1].x, p[3].x = p[0].x;
        break;
    default:
        return;
    }
    // A side dragged past its opposite stops there instead of flipping: with the right edge at
    // 120, a left edge dragged to 150 ends at 120 with width 0. The handle decides which side
    // gives way.
    if (p[2].x < p[0].x) {
        if (h == 1 || h == 4 || h == 5)
            p[0].x = p[3].x = p[1].x;
        else if (h == 2 || h == 3 || h == 7)
            p[1].x = p[2].x = p[0].x;
    }
    if (p[2].y < p[0].y) {
        if (h == 1 || h == 2 || h == 6)
            p[0].y = p[1].y = p[3].y;
        else if (h == 3 || h == 4 || h == 8)
            p[2].y = p[3].y = p[0].y;
    }
}

// Fits the quad's rounded bounds to the aspect and carries the corners along by MapRange, so a
// skewed quad keeps its shape relative to the bounds. An axis that the fit left alone isn't
// remapped, which preserves its fractions.
void FitQuadToAspect(DQUAD* quad, double aspect, uint32_t mode) {
    if (!quad)
        return;
    DRECT b;
    GetQuadBoundsD(&b, *quad);
    RECT r0, r;
    RoundRectToPixels(b.left, b.top, Width(b), Height(b), &r0, 1.0);
    RoundRectToPixels(r0.left, r0.top, double(r0.right) - r0.left, double(r0.bottom) - r0.top, &r, 0.5);
    RECT f;
    FitRectToAspect(&f, r, aspect, HandleAspectFlags(mode));
    if (f.right <= f.left || f.bottom <= f.top)
        return; // no aspect to keep
    const uint32_t h = mode & QUAD_HANDLE_MASK;
    const double fcx = (double(f.left) + f.right) / 2.0, rcx = (double(r.left) + r.right) / 2.0;
    const double fcy = (double(f.top) + f.bottom) / 2.0, rcy = (double(r.top) + r.bottom) / 2.0;
    // A top or bottom drag should keep the horizontal centre, but a whole-pixel fit can end up
    // half a pixel off. One extra pixel restores it: r 0..100 and f 10..91 have centres 50 and
    // 50.5, so f becomes 9..91. Left and right drags do the same vertically.
    if ((h == 6 || h == 8) && std::fabs(fcx - rcx) > 0.1) {
        if (fcx > rcx)
            f.left -= 1;
        else
            f.right += 1;
    } else if ((h == 5 || h == 7) && std::fabs(fcy - rcy) > 0.1) {
        if (fcy > rcy)
            f.top -= 1;
        else
            f.bottom += 1;
    }
    for (DPOINT& c : quad->p) {
        if (f.left != r.left || f.right != r.right)
            c.x = MapRange(c.x, r.left, r.right, f.left, f.right);
        if (f.top != r.top || f.bottom != r.bottom)
            c.y = MapRange(c.y, r.top, r.bottom, f.top, f.bottom);
    }
}

// Works on the unrotated object: the dragged quad is turned back about the old centre,
// constrained, and then shifted for its new centre. The result is still unrotated, since
// CalcObjectQuad adds the Z turn.
void DragObjectQuad(DQUAD* out, PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output,
                    double aspect, const DQUAD& dragged, double targetAspect, uint32_t mode) {
    if (!out)
        return;
    DRECT rect;
    GetPLEPosRectD(&rect, o, ArrangementOf(o), position, output, aspect);
    DQUAD q = dragged;
    const double pa = PixelAspectOf(output, aspect);
    const bool turned = IsEffectInUse(o, RFX_ROTATION_Z, 0);
    const double angle = turned ? DegToRad(GetRotationZDeg(o, track, position)) : 0.0;
    const DPOINT oldCentre = Centre(rect);
    if (turned) {
        ToSquare(&q, pa);
        const DPOINT c = ToSquare(oldCentre, pa);
        RotateQuadDInPlace(&q, angle, c.x, c.y);
        FromSquare(&q, pa);
    }
    // Once static corner offsets are active the quad need not be a rectangle, so it isn't squared
    // up even under the keep flags.
    if (!IsObjectEffectActive(o, FX_3D_VIDEO_LEFT, 0) && (mode & (QUAD_KEEP_RECT | QUAD_KEEP_ASPECT)))
        MirrorQuadHandles(&q, mode);
    if ((mode & QUAD_KEEP_ASPECT) && (mode & QUAD_HANDLE_MASK) != QUAD_HANDLE_MOVE && pa > 0.0)
        FitQuadToAspect(&q, targetAspect / pa, mode);
    if (turned) {
        DRECT b;
        GetQuadBoundsD(&b, q);
        const DPOINT nc = Centre(b);
        if (nc.x != oldCentre.x || nc.y != oldCentre.y) {
            DPOINT t;
            // Compensates for a turn about the new centre instead of the old one. Placing the new
            // centre where the old turn would have put it keeps the corners on screen where they
            // were dragged; without the shift the fixed side would wander.
            RotatePointD(&t, ToSquare(nc, pa), -angle, ToSquare(oldCentre, pa));
            t = FromSquare(t, pa);
            for (DPOINT& c : q.p)
                c.x += t.x - nc.x, c.y += t.y - nc.y;
        }
    }
    *out = q;
}

HRESULT ApplyQuadDrag(PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output, double aspect,
                      const DQUAD& dragged, double targetAspect, uint32_t mode) {
    if (!o || output.cx <= 0 || output.cy <= 0)
        return E_INVALIDARG;
    // An X or Y rotation brings perspective, which a plain turn can't undo, so these objects take
    // the separate path.
    if (RotXYInUse(o, 0))
        return DragQuadHandle(o, track, position, output, aspect, dragged, targetAspect, mode);
    DQUAD q;
    DragObjectQuad(&q, o, track, position, output, aspect, dragged, targetAspect, mode);
    DRECT b;
    GetQuadBoundsD(&b, q);
    ProjektInfo* arr = ArrangementOf(o);
    if ((mode & QUAD_HANDLE_MASK) == QUAD_HANDLE_MOVE) {
        SetPLELeftPixels(o, arr, position, output, aspect, b.left);
        SetPLETopPixels(o, arr, position, output, aspect, b.top);
        return S_OK;
    }
    SetPLEPosRect(o, arr, position, output, aspect, b.left, b.top, Width(b), Height(b));
    if (!(mode & (QUAD_KEEP_RECT | QUAD_KEEP_ASPECT)))
        StoreCornerOffsets(o, track, position, b, q);
    return S_OK;
}

// Resizes an object in perspective without inverting the projection: it measures how the handle
// moved relative to the current projected quad and scales the unprojected rectangle by that ratio.
// Edges of almost no length return E_FAIL before anything is stored.
HRESULT DragQuadHandle(PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output,
                       double aspect, const DQUAD& q, double targetAspect, uint32_t mode) {
    if (!o || output.cx <= 0 || output.cy <= 0)
        return E_INVALIDARG;
    ProjektInfo* arr = ArrangementOf(o);
    DRECT rect;
    GetPLEPosRectD(&rect, o, arr, position, output, aspect);
    DQUAD cur;
    CalcObjectQuad(&cur, o, track, position, output, aspect, rect, 0);
    const uint32_t h = mode & QUAD_HANDLE_MASK;
    const double w = Width(rect), hh = Height(rect);
    if (h >= 1 && h <= 4) {
        const int i = int(h) - 1;
        // The horizontal and the vertical edge through the dragged corner.
        const int hn = i == 0 ? 1 : i == 1 ? 0 : i == 2 ? 3 : 2;
        const int vn = i == 0 ? 3 : i == 1 ? 2 : i == 2 ? 1 : 0;
        const double L = PointDistance(cur.p[i].x, cur.p[i].y, cur.p[hn].x, cur.p[hn].y);
        const double M = PointDistance(cur.p[i].x, cur.p[i].y, cur.p[vn].x, cur.p[vn].y);
        if (L < 1e-6 || M < 1e-6)
            return E_FAIL;
        double dx = 0, dy = 0;
        if (FAILED(PointLineDistance(&dx, q.p[i], cur.p[i], cur.p[vn])) ||
            FAILED(PointLineDistance(&dy, q.p[i], cur.p[i], cur.p[hn])))
            return E_FAIL;
        // Outward: away from the opposite corners.
        double sx = 0, sy = 0;
        // The sign of the distance depends on the line's direction, so the corner at the other end
        // of the edge is measured too; if it is on the positive side, the drag is negated, and
        // positive then means growing.
        PointLineDistance(&sx, cur.p[hn], cur.p[i], cur.p[vn]);
        PointLineDistance(&sy, cur.p[vn], cur.p[i], cur.p[hn]);
        if (sx > 0)
            dx = -dx;
        if (sy > 0)
            dy = -dy;
        // An edge drawn 100 long for a width of 200, pulled out by 10, gives 200 * 110 / 100 =
        // 220. Pushing past the other side stops at 0.
        const double nw = std::max(0.0, w * (L + dx) / L), nh = std::max(0.0, hh * (M + dy) / M);
        if (i == 0 || i == 3)
            rect.left = rect.right - nw;
        else
            rect.right = rect.left + nw;
        if (i == 0 || i == 1)
            rect.top = rect.bottom - nh;
        else
            rect.bottom = rect.top + nh;
    } else if (h >= 5 && h <= 8) {
        const double cm = (h == 5 || h == 7) ? QuadWidth(cur) : QuadHeight(cur);
        if (cm < 1e-6)
            return E_FAIL;
        const double f = ((h == 5 || h == 7) ? QuadWidth(q) : QuadHeight(q)) / cm;
        if (h == 5)
            rect.left = rect.right - w * f;
        else if (h == 7)
            rect.right = rect.left + w * f;
        else if (h == 6)
            rect.top = rect.bottom - hh * f;
        else
            rect.bottom = rect.top + hh * f;
    }
    const double pa = PixelAspectOf(output, aspect);
    if ((mode & QUAD_KEEP_ASPECT) && pa > 0.0)
        FitRectToAspectD(&rect, rect, targetAspect / pa, HandleAspectFlags(mode));
    // Resizing can also move the projected handle, so the quad is computed again and the handle's
    // remaining distance from the dragged point is added to the rectangle, once. For a move the
    // present quad's first corner is the reference instead.
    DQUAD nq;
    CalcObjectQuad(&nq, o, track, position, output, aspect, rect, 0);
    DPOINT want{}, got{};
    if (h >= 1 && h <= 4) {
        want = q.p[h - 1], got = nq.p[h - 1];
    } else if (h >= 5 && h <= 8) {
        void (*mid[])(DPOINT*, const DQUAD&) = {QuadLeftMid, QuadTopMid, QuadRightMid, QuadBottomMid};
        mid[h - 5](&want, q);
        mid[h - 5](&got, nq);
    } else if (h == QUAD_HANDLE_MOVE) {
        want = q.p[0], got = cur.p[0];
    }
    rect.left += want.x - got.x, rect.right += want.x - got.x;
    rect.top += want.y - got.y, rect.bottom += want.y - got.y;
    SetPLEPosRect(o, arr, position, output, aspect, rect.left, rect.top, Width(rect), Height(rect));
    return S_OK;
}

HRESULT SetCornerCurvePoint(PlayListEntry* o, int32_t position, int32_t id, double pixels, double size) {
    if (!o)
        return E_INVALIDARG;
    // Offsets are cut to the 16-bit range: 800 pixels at size 720 would be about 36408 and are
    // stored as 32767, the full edge.
    return SetRubberPoint(o, id, position, std::clamp(PixelsToCurveValue(pixels, size), -32768, 32767))
               ? S_OK
               : E_FAIL;
}

void StoreCornerCurvePoints(PlayListEntry* o, int32_t position, const DQUAD& q, const DRECT& r) {
    double d[4];
    QuadExcess(d, q, r);
    // A point is set on all four curves, zeros included, so corners without an offset are fixed at
    // this position as well.
    for (int i = 0; i < 4; ++i)
        SetCornerCurvePoint(o, position, kCornerIds[i], d[i], i % 2 == 0 ? Width(r) : Height(r));
}

HRESULT ApplyQuadDragCurve(PlayListEntry* o, const SampleInfo* track, int32_t position, SIZE output,
                           double aspect, const DQUAD& dragged, double targetAspect, uint32_t mode) {
    if (!o || output.cx <= 0 || output.cy <= 0)
        return E_INVALIDARG;
    DQUAD q;
    DragObjectQuad(&q, o, track, position, output, aspect, dragged, targetAspect, mode);
    DRECT b;
    GetQuadBoundsD(&b, q);
    ProjektInfo* arr = ArrangementOf(o);
    // A rubber point of the corner switch at the position: the curve of FX_3D_VIDEO_LEFT has one.
    const bool cornerPoint = IsRubberCurveActive(o, FX_3D_VIDEO_LEFT, 0) != 0;
    if (cornerPoint && (mode & QUAD_HANDLE_MASK) == QUAD_HANDLE_MOVE) {
        SetPLELeftPixelsAt(o, arr, position, output, aspect, b.left);
        SetPLETopPixelsAt(o, arr, position, output, aspect, b.top);
        return S_OK;
    }
    SetPLEPosRectAt(o, arr, position, output, aspect, b);
    // Until the left corner's curve is active, corner points are stored even under the keep flags
    // and for a move; afterwards a drag with a keep flag writes the rectangle alone.
    if (!(mode & (QUAD_KEEP_RECT | QUAD_KEEP_ASPECT)) || !cornerPoint)
        StoreCornerCurvePoints(o, position, q, b);
    return S_OK;
}
