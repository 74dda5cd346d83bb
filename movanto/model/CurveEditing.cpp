/*
 * Draws an object's rubber curves, finds and edits their points with the mouse, and handles
 * several curves as one group of key frames. Drawing and hit tests share the same conversions
 * between values and pixel rows, so a point is caught where it was painted. Mouse edits turn
 * pixels into a position and a value and leave the limits to MovePointClamped. A key group keeps a
 * merged key curve in timeline positions beside the real curves; edits go to the real curves, and
 * the key curve is then rebuilt from them.
 */
#include "model/CurveEditing.h"

#include "RuViCore/NumericHelpers.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "model/EffectParams.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// GUI thread only (the curve editor's paint).
int32_t g_skinColour = -1;

constexpr double kRoundHalf = 0.5;

// Top and height of the object's drawing rectangle in the view; false when it cannot be had.
bool DrawingRows(ProjektInfo* a, SampleInfo* track, const TrackViewState* tvs, const PlayListEntry* object,
                 int32_t* top, int32_t* height) {
    TrackViewLayout layout{};
    if (!CalcTrackViewLayout(&layout, tvs, object, track, a, 4, 0, 0))
        return false;
    *top = layout.tvl_Rect.top;
    *height = layout.tvl_Rect.bottom - layout.tvl_Rect.top;
    return true;
}

RubberCurve* FirstCurve(const PlayListEntry* o) {
    return CountedListFirst<RubberCurve>(o->ple_CurveList);
}
RubberPoint* FirstPoint(const RubberCurve* c) {
    return CountedListFirst<RubberPoint>(c->rc_Points);
}
RubberPoint* LastPoint(const RubberCurve* c) {
    return CountedListLast<RubberPoint>(c->rc_Points);
}

bool InSpan(const TrackViewState* tvs, int32_t position) {
    return position >= tvs->tvs_Start && position <= tvs->tvs_End;
}

// x modulo 1 into 0 .. 1, for negative x too.
double UnitFraction(double x) {
    double m = std::fmod(x, 1.0);
    if (m < 0.0)
        m += 1.0;
    return m;
}

// The component function of the HLS conversion.
double HlsComponent(double m1, double m2, double t) {
    // The caller shifts the hue by a third either way, so t can lie outside 0 .. 1 and is wrapped
    // first. Over one turn the component rises from m1 to m2, stays there, falls back and rests at
    // m1. With m1 0, m2 1 and t 1/12 the result is 0.5.
    t = UnitFraction(t);
    if (t < 1.0 / 6.0)
        return m1 + (m2 - m1) * t * 6.0;
    if (t < 0.5)
        return m2;
    if (t < 2.0 / 3.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - t) * 6.0;
    return m1;
}

uint8_t ToByte(double component) {
    return static_cast<uint8_t>(std::clamp(RoundToInt(component * 255.0, kRoundHalf), 0, 255));
}

// The point at or before the position of this very curve (the object's index when it is the
// object's curve of its id, else a walk).
RubberPoint* PointAtOrBefore(PlayListEntry* object, RubberCurve* curve, int32_t position) {
    if (FindRubberCurve(object, curve->rc_EffectId, 0) == curve)
        return FindPointAtOrBefore(object, curve->rc_EffectId, position);
    RubberPoint* found = nullptr;
    // Stops at the first point past the position, so the points must be in ascending order. Null
    // when the curve starts later or has no points.
    for (RubberPoint* p = FirstPoint(curve); p && p->rp_Position <= position; p = CountedListNext(p))
        found = p;
    return found;
}

// The bits travel as an argument because fn is a plain function pointer and its lambdas can
// capture nothing. An empty group makes no calls.
void ForEachGroupCurve(const CurveKeyGroup* g, void (*fn)(PlayListEntry*, int32_t, uint32_t), uint32_t bits) {
    if (!g || !g->ckg_Object || !g->ckg_Ids)
        return;
    for (int32_t i = 0; i < g->ckg_Count; ++i)
        fn(g->ckg_Object, g->ckg_Ids[i], bits);
}

RubberCurve* GroupCurve(const CurveKeyGroup* g, int32_t i) {
    return FindRubberCurve(g->ckg_Object, g->ckg_Ids[i], 0);
}

// The count test also makes ckg_Ids[0] readable, which GetGroupCurveFlags relies on.
bool GroupUsable(const CurveKeyGroup* g) {
    return g && g->ckg_Object && g->ckg_Ids && g->ckg_Count > 0;
}

// Hands out a copy, so the result stays valid after a rebuild has freed the key curve's points.
// Position -1 with no flags stands for no key.
KeyPosition KeyOf(const RubberPoint* p) {
    return p ? KeyPosition{p->rp_Position, p->rp_Flags} : KeyPosition{-1, 0};
}

void RebuildKeyCurve(CurveKeyGroup* g) {
    BuildKeyCurve(g, g->ckg_Object, g->ckg_Owner, g->ckg_Count, g->ckg_Ids);
}

} // namespace

// --- Values and pixel rows ---

int32_t CurveValueToViewY(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                          const PlayListEntry* object, const RubberCurve* curve, int32_t value) {
    // An empty or reversed value range is refused here because the range is the divisor below.
    if (!tvs || !curve || curve->rc_RangeLow >= curve->rc_RangeHigh)
        return 0;
    int32_t top = 0, height = 0;
    if (!DrawingRows(arrangement, track, tvs, object, &top, &height))
        return tvs->tvs_Y;
    // One pixel is left free at the top and at the bottom, hence height - 2, and high values lie
    // at the top. For a range 0..100, top 10 and height 52, value 40 gives 10 + 1 + 60 * 50 / 100
    // = 41. Doubles keep the product from overflowing with wide ranges.
    const double high = curve->rc_RangeHigh, low = curve->rc_RangeLow;
    return top + 1 + RoundToInt((high - value) * (height - 2) / (high - low), kRoundHalf);
}

int32_t CurveViewYToValue(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                          const PlayListEntry* object, const RubberCurve* curve, int32_t y) {
    if (!tvs || !curve)
        return 0;
    int32_t top = 0, height = 0;
    // Here the inner height is the divisor, so a row of two pixels or less gives 0.
    if (!DrawingRows(arrangement, track, tvs, object, &top, &height) || height <= 2)
        return 0;
    const double high = curve->rc_RangeHigh, low = curve->rc_RangeLow;
    // Inverse of CurveValueToViewY: with range 0..100, top 10 and height 52, y 41 gives 100 - 30 *
    // 100 / 50 = 40. A y outside the row yields a value outside the range (y 6 gives 110), so the
    // callers here pass the result on to MovePointClamped.
    return curve->rc_RangeHigh - RoundToInt((high - low) * (y - top - 1) / (height - 2), kRoundHalf);
}

// --- Colours ---

void SetRubberObjectSkinColour(int32_t colour) {
    g_skinColour = colour;
}
int32_t GetRubberObjectSkinColour() {
    return g_skinColour;
}

COLORREF GetCurveLineColour(int32_t id, const GUID* plugin, const GUID* param) {
    // While set, the skin colour replaces the colours of all curves, whatever their id; -1 means
    // that none is set.
    if (g_skinColour != -1)
        return static_cast<COLORREF>(g_skinColour);
    return GetSFXCurveColour(static_cast<EffectParamId>(id), plugin ? *plugin : GUID_NULL,
                             param ? *param : GUID_NULL);
}

// In the unit scale and in the order of the common HLS conversion, so that the bytes agree with
// other implementations of it at every rounding edge.
COLORREF AdjustColour(COLORREF colour, int32_t brightness, int32_t saturationPercent) {
    int32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Darkening works on the bytes with truncating integer division, so 255 at 50 percent becomes
    // 127. A brightness of 100 or more leaves the bytes as they are; this function does not
    // brighten.
    if (brightness < 100) {
        r = brightness * r / 100;
        g = brightness * g / 100;
        b = brightness * b / 100;
    }
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double hi = std::max({rf, gf, bf}), lo = std::min({rf, gf, bf});
    const double sum = hi + lo, range = hi - lo;
    const double lightness = sum / 2.0;
    double hue = 0.0, saturation = 0.0;
    // Greys have no hue, and for black the sum is 0, so both divisions are reached only when the
    // components differ.
    if (hi != lo) {
        saturation = lightness <= 0.5 ? range / sum : range / (2.0 - sum);
        const double rc = (hi - rf) / range, gc = (hi - gf) / range, bc = (hi - bf) / range;
        if (rf == hi)
            hue = bc - gc;
        else if (gf == hi)
            hue = 2.0 + rc - bc;
        else
            hue = 4.0 + gc - rc;
        // The hue is counted in sixths of a turn and can be negative when red is the largest
        // component, so it is scaled and then wrapped into 0 .. 1.
        hue = UnitFraction(hue / 6.0);
    }
    saturation *= saturationPercent * 0.01;
    if (saturation == 0.0)
        return RGB(ToByte(lightness), ToByte(lightness), ToByte(lightness));
    const double m2 =
        lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    // m1 and m2 lie equally far below and above the lightness. Full saturation at lightness 0.5
    // gives 0 and 1; a lower saturation draws both towards 0.5 and so towards grey.
    const double m1 = 2.0 * lightness - m2;
    return RGB(ToByte(HlsComponent(m1, m2, hue + 1.0 / 3.0)), ToByte(HlsComponent(m1, m2, hue)),
               ToByte(HlsComponent(m1, m2, hue - 1.0 / 3.0)));
}

// --- Drawing ---

SIZE GetCurveHandleSize(const ProjektInfo* arrangement) {
    // The draw mode is an index into the handle size table, so it is held to the three rows used
    // here. Without an arrangement row 0 is taken.
    const int32_t mode = arrangement ? std::clamp(arrangement->pi_DrawMode, 0, 2) : 0;
    if (!SampleBase)
        return SIZE{6, 6};
    return SIZE{SampleBase->sb_CurveHandleSize[mode][0], SampleBase->sb_CurveHandleSize[mode][1]};
}

int32_t GetCurvePickRadius(const ProjektInfo* arrangement) {
    const SIZE s = GetCurveHandleSize(arrangement);
    // Three pixels more than the larger side of a handle, so a 6 by 6 handle is caught within 9
    // pixels of its point.
    return std::max(s.cx, s.cy) + 3;
}

void DrawCurveSegment(HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, HPEN linePen, HPEN shadowPen) {
    if (!dc)
        return;
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    // The shadow goes first and one pixel lower, so the line covers it where the two meet. The old
    // pen is selected back at the end because the caller owns both pens and deletes them, which
    // GDI does not allow while they are selected.
    HGDIOBJ old = SelectObject(dc, shadowPen);
    MoveToEx(dc, x0, y0 + 1, nullptr);
    LineTo(dc, x1, y1 + 1);
    SelectObject(dc, linePen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    SetROP2(dc, oldRop);
}

void DrawPointHandle(ProjektInfo* arrangement, HDC dc, const PlayListEntry* object, RubberPoint* point,
                     const TrackViewState* tvs, int32_t x, int32_t y, COLORREF lineColour,
                     COLORREF shadowColour) {
    (void)object;
    if (!point || !tvs)
        return;
    const SIZE size = GetCurveHandleSize(arrangement);
    const int32_t L = tvs->tvs_X, T = tvs->tvs_Y;
    RECT r;
    // The handle rectangle is relative to the view's corner and cut at its borders; L and T are
    // added back for painting. With a 6 by 6 handle at x - L = 100 and y - T = 50, it spans
    // 97..103 and 48..54.
    r.left = std::max(0, x - L - size.cx / 2);
    r.right = std::min(tvs->tvs_Width, x - L + size.cx / 2);
    r.top = std::max(0, y - T - size.cy / 2 + 1);
    r.bottom = std::min(tvs->tvs_Height, y - T + size.cy / 2 + 1);
    // Stored before the device context is tested, so a call with a null dc still updates the
    // rectangle without painting.
    point->rp_Handle = r;
    if (!dc)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, lineColour);
    HBRUSH fill = CreateSolidBrush(shadowColour);
    if (pen && fill) {
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        Rectangle(dc, r.left + L, r.top + T, r.right + L, r.bottom + T);
        if (point->rp_Flags & RP_SELECTED) {
            HBRUSH mark = CreateSolidBrush(lineColour);
            if (mark) {
                SelectObject(dc, mark);
                const int32_t cx = (r.left + r.right) / 2 - 1 + L, cy = (r.top + r.bottom) / 2 - 1 + T;
                Rectangle(dc, cx, cy, cx + 2, cy + 2);
                // The fill brush goes back in before the mark brush is deleted, since a GDI object
                // must not be deleted while it is selected.
                SelectObject(dc, fill);
                DeleteObject(mark);
            }
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    if (pen)
        DeleteObject(pen);
    if (fill)
        DeleteObject(fill);
}

void DrawCurve(PlayListEntry* object, SampleInfo* track, ProjektInfo* a, RubberCurve* curve, HDC dc,
               const TrackViewState* tvs, int32_t id, const GUID* plugin, const GUID* param) {
    // The flag test makes this the one place where hidden curves are left out; DrawObjectCurves
    // passes them on.
    if (!object || !track || !a || !curve || !dc || !tvs || !(curve->rc_Flags & RC_SHOWN))
        return;
    const bool edited = (curve->rc_Flags & RC_EDITED) != 0;
    const double f = GetCurveStretchFactor(object);
    COLORREF line = GetCurveLineColour(id, plugin, param);
    COLORREF shadow = AdjustColour(line, CURVE_SHADOW_BRIGHTNESS, 100);
    // Curves not being edited are drawn paler, line and shadow alike, and get no handles further
    // down.
    if (!edited) {
        line = AdjustColour(line, 100, CURVE_DIMMED_SATURATION);
        shadow = AdjustColour(shadow, 100, CURVE_DIMMED_SATURATION);
    }
    HPEN linePen = CreatePen(PS_SOLID, 1, line);
    HPEN shadowPen = CreatePen(PS_SOLID, 1, shadow);
    if (!linePen || !shadowPen) {
        if (linePen)
            DeleteObject(linePen);
        if (shadowPen)
            DeleteObject(shadowPen);
        return;
    }
    // The view's ends are converted to point positions once, so the loop compares them with
    // rp_Position directly. Points are converted to the timeline only to find their x.
    const int32_t vs = TimelinePosToPointPos(object, tvs->tvs_Start, f);
    const int32_t ve = TimelinePosToPointPos(object, tvs->tvs_End, f);
    auto rowOf = [&](int32_t value) { return CurveValueToViewY(a, track, tvs, object, curve, value); };

    // The starting vertex: the point at or before the view's start, else the object's start.
    RubberPoint* prevPoint = PointAtOrBefore(object, curve, vs);
    int32_t prevValue;
    int32_t prevX;
    RubberPoint* next;
    if (prevPoint && vs >= prevPoint->rp_Position) {
        prevValue = prevPoint->rp_Value;
        prevX = PositionToViewXRounded(tvs, PointPosToTimelinePos(object, prevPoint->rp_Position, f));
        next = CountedListNext(prevPoint);
    } else {
        // No point lies at or before the view, so the curve runs level from the object's start at
        // the first point's value, or at the default value when there are no points. prevPoint
        // stays null because this vertex is no real point and must not get a handle.
        prevPoint = nullptr;
        RubberPoint* first = FirstPoint(curve);
        prevValue = first ? first->rp_Value : GetCurveDefaultValue(curve);
        prevX = PositionToViewXRounded(tvs, object->ple_StartZeit);
        next = first;
    }
    int32_t prevY = rowOf(prevValue);
    for (; next && next->rp_Position <= ve; next = CountedListNext(next)) {
        if (next->rp_Position < vs)
            continue;
        const int32_t x = PositionToViewXClamped(tvs, PointPosToTimelinePos(object, next->rp_Position, f));
        const int32_t y = rowOf(next->rp_Value);
        // A handle is painted one round late, after the segment that leaves its point. Both
        // segments touching the point are then already drawn, and the handle lies on top of them.
        DrawCurveSegment(dc, prevX, prevY, x, y, linePen, shadowPen);
        if (edited && prevPoint)
            DrawPointHandle(a, dc, object, prevPoint, tvs, prevX, prevY, line, shadow);
        prevPoint = next;
        prevX = x;
        prevY = y;
    }
    // The closing segment: to the first point beyond the view, else to the object's end.
    int32_t endX, endY;
    // The point beyond the view is still needed for the slope of the last visible stretch, but
    // gets no handle. After the last point the curve runs level to the object's end.
    if (next) {
        endX = PositionToViewXRounded(tvs, PointPosToTimelinePos(object, next->rp_Position, f));
        endY = rowOf(next->rp_Value);
    } else {
        endX = PositionToViewXRounded(tvs, object->ple_EndZeit);
        endY = prevY;
    }
    DrawCurveSegment(dc, prevX, prevY, endX, endY, linePen, shadowPen);
    if (edited && prevPoint)
        DrawPointHandle(a, dc, object, prevPoint, tvs, prevX, prevY, line, shadow);
    DeleteObject(linePen);
    DeleteObject(shadowPen);
}

void DrawObjectCurves(PlayListEntry* object, HDC dc, const TrackViewState* tvs, ProjektInfo* arrangement) {
    if (!object || !tvs || !modelwalk::IsArrangement(arrangement) || tvs->tvs_Width <= 2 ||
        tvs->tvs_Height <= 2)
        return;
    SampleInfo* track = FindTrackOfObjectIn(arrangement, object);
    for (RubberCurve* c = FirstCurve(object); c; c = CountedListNext(c))
        if (c->rc_EffectId != CURVE_ID_NOT_DRAWN)
            DrawCurve(object, track, arrangement, c, dc, tvs, c->rc_EffectId, nullptr, nullptr);
}

// --- Hit tests ---

RubberPoint* NearestHandleInView(ProjektInfo* a, SampleInfo* track, const TrackViewState* tvs,
                                 PlayListEntry* object, int32_t x, int32_t y) {
    if (!tvs || !object)
        return nullptr;
    RubberCurve* curve = FindEditCurve(object);
    if (!curve)
        return nullptr;
    const double f = GetCurveStretchFactor(object);
    RubberPoint* best = nullptr;
    double bestDistance = 0.0;
    for (RubberPoint* p = FirstPoint(curve); p; p = CountedListNext(p)) {
        const int32_t position = PointPosToTimelinePos(object, p->rp_Position, f);
        // Points out of view are passed over before their x is taken, so a click near the border
        // cannot catch a point that is not shown.
        if (!InSpan(tvs, position))
            continue;
        const double dx = x - PositionToViewXClamped(tvs, position);
        const double dy = y - CurveValueToViewY(a, track, tvs, object, curve, p->rp_Value);
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (!best || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    // The distance is rounded up before the comparison: with a radius of 9, a point 9.0 pixels
    // away is caught and one 9.2 away is not.
    if (best && std::ceil(bestDistance) > GetCurvePickRadius(a))
        return nullptr;
    return best;
}

RubberPoint* NearestPointByX(ProjektInfo* a, const TrackViewState* tvs, const PlayListEntry* object,
                             int32_t x, const RubberCurve* curve, bool keyCurve) {
    if (!tvs || !object || !curve)
        return nullptr;
    const double f = GetCurveStretchFactor(object);
    RubberPoint* best = nullptr;
    int64_t bestDistance = 0;
    for (RubberPoint* p = FirstPoint(curve); p; p = CountedListNext(p)) {
        // Both kinds of curve are brought to source positions, so the view's span must be in
        // source positions too. Key points hold timeline positions: for an object starting at 5000
        // with start sample 2000, a key at 5300 lies at 2300.
        const int64_t s =
            keyCurve ? static_cast<int64_t>(p->rp_Position) + object->ple_StartSample - object->ple_StartZeit
                     : PointPosToSourcePos(p->rp_Position, f);
        // Besides hiding points out of view, this keeps the cast to 32 bits below from losing
        // anything, as the value then lies between two 32-bit bounds.
        if (s < tvs->tvs_Start || s > tvs->tvs_End)
            continue;
        const int64_t distance =
            std::llabs(static_cast<int64_t>(x) - PositionToViewXClamped(tvs, static_cast<int32_t>(s)));
        if (!best || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    if (best && bestDistance > GetCurvePickRadius(a))
        return nullptr;
    return best;
}

bool HitTestEditCurve(ProjektInfo* a, SampleInfo* track, const TrackViewState* tvs, PlayListEntry* object,
                      int32_t x, int32_t y) {
    if (!tvs || !object)
        return false;
    RubberCurve* curve = FindEditCurve(object);
    if (!curve)
        return false;
    const int32_t position = ViewXToPosition(tvs, x);
    const int32_t value = GetCurveValueAt(object, curve, position, GetCurveStretchFactor(object));
    // The line is tested first, by vertical distance alone at the mouse's x. Handles are tried
    // next because on a steep segment the mouse can be close to a point and still far above or
    // below the line.
    if (std::abs(y - CurveValueToViewY(a, track, tvs, object, curve, value)) < CURVE_LINE_CATCH_PIXELS)
        return true;
    return NearestHandleInView(a, track, tvs, object, x, y) != nullptr;
}

RubberPoint* AddPointByClick(ProjektInfo* a, SampleInfo* track, const TrackViewState* tvs,
                             PlayListEntry* object, int32_t x, int32_t y) {
    if (!tvs || !object)
        return nullptr;
    const int32_t id = GetEditCurveId(object);
    RubberCurve* curve = id < 0 ? nullptr : FindRubberCurve(object, id, 1);
    if (!curve)
        return nullptr;
    const double f = GetCurveStretchFactor(object);
    // A click on an existing point deletes it, and a click elsewhere inserts one. Null therefore
    // means a deleted point as well as a failed insertion. The walk must end right after the
    // deletion, since p is gone.
    for (RubberPoint* p = FirstPoint(curve); p; p = CountedListNext(p)) {
        const int32_t px = PositionToViewXClamped(tvs, PointPosToTimelinePos(object, p->rp_Position, f));
        const int32_t py = CurveValueToViewY(a, track, tvs, object, curve, p->rp_Value);
        if (std::abs(px - x) < CURVE_LINE_CATCH_PIXELS && std::abs(py - y) < CURVE_LINE_CATCH_PIXELS) {
            DeleteCurvePoint(p, curve);
            return nullptr;
        }
    }
    return InsertPointAtMouse(a, track, tvs, object, curve, x, y);
}

RubberPoint* InsertPointAtMouse(ProjektInfo* a, SampleInfo* track, const TrackViewState* tvs,
                                PlayListEntry* object, RubberCurve* curve, int32_t x, int32_t y) {
    if (!tvs || !object || !curve)
        return nullptr;
    // Only the value follows the mouse here; the position stays the one FindPointAt settled on. If
    // it returned a point that was already there, that point takes the clicked value.
    RubberPoint* p = FindPointAt(object, curve, ViewXToPosition(tvs, x), 1);
    if (p)
        MovePointClamped(object, curve, p, p->rp_Position,
                         CurveViewYToValue(a, track, tvs, object, curve, y));
    return p;
}

bool DragCurvePoint(ProjektInfo* a, SampleInfo* track, const TrackViewState* tvs, PlayListEntry* object,
                    RubberCurve* curve, RubberPoint* point, int32_t x, int32_t y) {
    if (!tvs || !object || !curve || !point)
        return false;
    const int32_t position = point->rp_Position, value = point->rp_Value;
    MovePointClamped(object, curve, point, TimelinePosToPointPos(object, ViewXToPosition(tvs, x)),
                     CurveViewYToValue(a, track, tvs, object, curve, y));
    // Compared after the move, because clamping can leave the point where it was. Such a drag
    // causes no redraw and returns false.
    if (point->rp_Position == position && point->rp_Value == value)
        return false;
    RedrawObject(object, a);
    ShowPointInfo(point);
    return true;
}

// --- Selection marks ---

bool SyncPointMarks(ProjektInfo* a, PlayListEntry* object, const TrackViewState* tvs, RubberCurve* curve) {
    (void)a;
    if (!object || !curve)
        return false;
    const double f = GetCurveStretchFactor(object);
    bool changed = false;
    for (RubberPoint* p = FirstPoint(curve); p; p = CountedListNext(p)) {
        const uint32_t before = p->rp_Flags;
        // The shown bits are cleared and then copied afresh from the current state, so they record
        // what the next paint will display.
        uint32_t after = before & ~(RP_SELECTION_SHOWN | RP_MARK_SHOWN);
        if (before & RP_SELECTED)
            after |= RP_SELECTION_SHOWN;
        if (before & RP_MARKED)
            after |= RP_MARK_SHOWN;
        p->rp_Flags = after;
        // Only a changed selection strictly inside the view asks for a redraw. A changed mark is
        // copied over but not reported, and without a view the result is false.
        if (tvs && ((before ^ after) & RP_SELECTION_SHOWN)) {
            const int32_t position = PointPosToTimelinePos(object, p->rp_Position, f);
            changed |= position > tvs->tvs_Start && position < tvs->tvs_End;
        }
    }
    return changed;
}

void SyncObjectPointMarks(ProjektInfo* a, PlayListEntry* object, const TrackViewState* tvs) {
    if (!object)
        return;
    bool changed = false;
    for (RubberCurve* c = FirstCurve(object); c; c = CountedListNext(c))
        if (c->rc_EffectId != CURVE_ID_NOT_DRAWN)
            changed |= SyncPointMarks(a, object, tvs, c);
    if (changed)
        RedrawObject(object, a);
}

void RedrawObject(PlayListEntry* object, ProjektInfo* arrangement) {
    if (!object)
        return;
    // The flag must be set before the call, which redraws the views with changed content.
    object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
}

void ShowPointInfo(const RubberPoint* point) {
    if (!point)
        return;
    char text[40];
    std::snprintf(text, sizeof text, "%8ld %8ld", static_cast<long>(point->rp_Position),
                  static_cast<long>(point->rp_Value));
    SetMainFrameInfoText(text);
}

// --- Key-frame groups ---

RubberCurve* BuildKeyCurve(CurveKeyGroup* g, PlayListEntry* object, void* owner, int32_t count,
                           const int32_t* ids) {
    if (!g)
        return nullptr;
    // The old key curve is freed first, so calling this again on the same group does not leak. The
    // group's fields are stored even when null is returned, which lets a later rebuild find keys
    // once there are any. The ids are kept as a pointer, so the caller's array must outlive the
    // group.
    FreeKeyCurve(g);
    g->ckg_Object = object;
    g->ckg_Owner = owner;
    g->ckg_Count = count;
    g->ckg_Ids = ids;
    if (!GroupUsable(g))
        return nullptr;
    RubberCurve* key = CreateRubberCurve(-1);
    if (!key)
        return nullptr;
    const double f = GetCurveStretchFactor(object);
    for (int32_t i = 0; i < count; ++i) {
        RubberCurve* c = GroupCurve(g, i);
        if (!c)
            continue;
        for (RubberPoint* p = FirstPoint(c); p; p = CountedListNext(p)) {
            const int32_t position = PointPosToTimelinePos(object, p->rp_Position, f);
            // Points of several curves close to one position merge into one key, which counts as
            // selected if any of them is. The key keeps the value of the point that created it;
            // later ones add only their selection.
            if (RubberPoint* near = FindOrCreatePointNear(key, position, 0))
                near->rp_Flags |= p->rp_Flags & RP_SELECTED;
            else
                InsertRubberPoint(key, position, p->rp_Value, p->rp_Flags, 0.0, 0, 0, RUBBER_POINT_NO_RELPOS);
        }
    }
    // A group without points has no key curve at all, so the key queries need only test
    // ckg_KeyCurve.
    if (!FirstPoint(key)) {
        FreeRubberCurve(&key);
        return nullptr;
    }
    g->ckg_KeyCurve = key;
    return key;
}

// Object, owner and ids stay in the group, so it can be rebuilt afterwards.
void FreeKeyCurve(CurveKeyGroup* g) {
    if (g && g->ckg_KeyCurve)
        FreeRubberCurve(&g->ckg_KeyCurve);
    if (g)
        g->ckg_KeyCurve = nullptr;
}

void SetGroupCurvesActive(CurveKeyGroup* g, bool on) {
    // Switching on skips curves whose points all hold the default value, while switching off
    // covers the whole group. The unary plus turns each lambda into a function pointer, which
    // gives both branches of the conditional the same type.
    ForEachGroupCurve(
        g,
        on ? +[](PlayListEntry* o, int32_t id, uint32_t) {
            if (CurveHasNonDefaultPoint(o, id))
                SetRubberCurveActive(o, id);
        }
           : +[](PlayListEntry* o, int32_t id, uint32_t) { SetRubberCurvePassive(o, id); },
        0);
}

void SetGroupCurveFlags(CurveKeyGroup* g, uint32_t bits) {
    ForEachGroupCurve(
        g, [](PlayListEntry* o, int32_t id, uint32_t b) { SetCurveFlags(o, id, b); }, bits);
}

void ClearGroupCurveFlags(CurveKeyGroup* g, uint32_t bits) {
    ForEachGroupCurve(
        g, [](PlayListEntry* o, int32_t id, uint32_t b) { ClearCurveFlags(o, id, b); }, bits);
}

uint32_t GetGroupCurveFlags(CurveKeyGroup* g) {
    // The first curve answers for the group, which holds as long as flags are changed through the
    // two group functions above.
    return GroupUsable(g) ? GetCurveFlags(g->ckg_Object, g->ckg_Ids[0]) : 0;
}

KeyPosition NextKey(const CurveKeyGroup* g, int32_t position) {
    return g && g->ckg_KeyCurve ? KeyOf(NextPointOrLast(g->ckg_KeyCurve, position)) : KeyPosition{-1, 0};
}

KeyPosition PrevKey(const CurveKeyGroup* g, int32_t position) {
    return g && g->ckg_KeyCurve ? KeyOf(PrevPointOrFirst(g->ckg_KeyCurve, position)) : KeyPosition{-1, 0};
}

KeyPosition FirstKey(const CurveKeyGroup* g) {
    return g && g->ckg_KeyCurve ? KeyOf(FirstPoint(g->ckg_KeyCurve)) : KeyPosition{-1, 0};
}

KeyPosition LastKey(const CurveKeyGroup* g) {
    return g && g->ckg_KeyCurve ? KeyOf(LastPoint(g->ckg_KeyCurve)) : KeyPosition{-1, 0};
}

KeyPosition KeyAtX(ProjektInfo* a, const CurveKeyGroup* g, const TrackViewState* tvs, int32_t x) {
    if (!g || !g->ckg_KeyCurve)
        return KeyPosition{-1, 0};
    return KeyOf(NearestPointByX(a, tvs, g->ckg_Object, x, g->ckg_KeyCurve, true));
}

// Moves the key's point in each curve of the group and keeps its value. Every curve is limited by
// its own neighbours, so one may stop earlier than another, and the rebuild then shows separate
// keys.
bool MoveKey(CurveKeyGroup* g, int32_t from, int32_t to) {
    if (!GroupUsable(g))
        return false;
    PlayListEntry* o = g->ckg_Object;
    bool moved = false;
    for (int32_t i = 0; i < g->ckg_Count; ++i) {
        RubberCurve* c = GroupCurve(g, i);
        if (!c)
            continue;
        RubberPoint* p = FindOrCreatePointNear(c, TimelinePosToPointPos(o, from), 0);
        if (!p)
            continue;
        int32_t target = TimelinePosToPointPos(o, to);
        if (to > from) {
            // When nothing follows, the lookup returns the last point, which is p itself; hence
            // the comparison with p. Otherwise the target stops one position short of the
            // neighbour: moving from 100 to 500 with the next point at 300 ends at 299. This keeps
            // the points in order without two at one position.
            RubberPoint* next = NextPointOrLast(c, p->rp_Position + 1);
            if (next && next != p)
                target = std::min(target, next->rp_Position - 1);
        } else if (to < from) {
            RubberPoint* prev = PrevPointOrFirst(c, p->rp_Position - 1);
            if (prev && prev != p)
                target = std::max(target, prev->rp_Position + 1);
        }
        const int32_t before = p->rp_Position;
        MovePointClamped(o, c, p, target, p->rp_Value);
        moved |= p->rp_Position != before;
    }
    // The rebuild frees the old key curve, so pointers to its points are invalid after a
    // successful move.
    if (moved)
        RebuildKeyCurve(g);
    return moved;
}

void DeleteKeyAt(CurveKeyGroup* g, int32_t position) {
    if (!GroupUsable(g))
        return;
    for (int32_t i = 0; i < g->ckg_Count; ++i)
        if (RubberCurve* c = GroupCurve(g, i))
            if (RubberPoint* p = FindPointAt(g->ckg_Object, c, position, 0))
                DeleteCurvePoint(p, c);
    // Done once after the loop, as the key curve still holds the deleted points until then.
    RebuildKeyCurve(g);
}

void DeleteGroupCurves(CurveKeyGroup* g) {
    if (!GroupUsable(g))
        return;
    for (int32_t i = 0; i < g->ckg_Count; ++i) {
        DeleteRubberCurve(g->ckg_Object, g->ckg_Ids[i]);
        SetRubberCurvePassive(g->ckg_Object, g->ckg_Ids[i]);
    }
    RebuildKeyCurve(g);
}

void UpdateGroupRelativePositions(CurveKeyGroup* g) {
    if (!GroupUsable(g))
        return;
    // The key curve is left out, since its points are inserted with RUBBER_POINT_NO_RELPOS.
    for (int32_t i = 0; i < g->ckg_Count; ++i)
        if (RubberCurve* c = GroupCurve(g, i))
            UpdatePointRelativePositions(g->ckg_Object, c);
}

void ClearKeySelection(CurveKeyGroup* g) {
    if (!GroupUsable(g))
        return;
    for (int32_t i = 0; i < g->ckg_Count; ++i)
        if (RubberCurve* c = GroupCurve(g, i))
            ClearPointSelection(c);
    // The key curve holds its own copy of the selection, so it is cleared as well; that saves a
    // rebuild.
    if (g->ckg_KeyCurve)
        ClearPointSelection(g->ckg_KeyCurve);
}

void SelectKeyAt(CurveKeyGroup* g, int32_t position) {
    if (!GroupUsable(g))
        return;
    // The key's own mark is set directly so that it agrees with the real curves without a rebuild.
    // Selecting adds to the present selection; ClearKeySelection must come first when a single key
    // is wanted.
    if (g->ckg_KeyCurve)
        if (RubberPoint* k = FindOrCreatePointNear(g->ckg_KeyCurve, position, 0))
            k->rp_Flags |= RP_SELECTED;
    for (int32_t i = 0; i < g->ckg_Count; ++i)
        if (RubberCurve* c = GroupCurve(g, i))
            if (RubberPoint* p = FindPointAt(g->ckg_Object, c, position, 0))
                p->rp_Flags |= RP_SELECTED;
}

bool NextSelectedKeyAfter(const CurveKeyGroup* g, int32_t after, int32_t* position) {
    if (!GroupUsable(g))
        return false;
    const double f = GetCurveStretchFactor(g->ckg_Object);
    for (int32_t i = 0; i < g->ckg_Count; ++i)
        if (RubberCurve* c = GroupCurve(g, i))
            for (RubberPoint* p = FirstPoint(c); p; p = CountedListNext(p)) {
                // Point positions are converted first, so that after and the result are both
                // timeline positions like the keys'. The position pointer may be null when only
                // the answer matters.
                const int32_t t = PointPosToTimelinePos(g->ckg_Object, p->rp_Position, f);
                if ((p->rp_Flags & RP_SELECTED) && t > after) {
                    if (position)
                        *position = t;
                    return true;
                }
            }
    return false;
}

bool GetSelectedKey(const CurveKeyGroup* g, int32_t* position) {
    // The comparison is strict, so the smallest integer as the lower limit also lets keys at
    // negative positions through.
    return NextSelectedKeyAfter(g, INT32_MIN, position);
}
