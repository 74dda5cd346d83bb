/*
 * Computes the position fractions, scales and rectangles of objects in the older encodings, and
 * changes stored values until an object has a wanted edge or extent. The setters work by
 * measuring: they ask the video engine for the present rectangle, derive the new value from the
 * ratio or difference, store it and measure again for the result. The engine in turn gets its
 * values from here, through the table of functions handed over at registration, so that table has
 * to be registered before the rectangles can rest on these values. An object's encoding is looked
 * up afresh at each conversion, from its mark and its curve flags.
 */
#include "objects/SizePositionGeometry.h"

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "objects/KeyframeRects.h"
#include "objects/SizePositionEncodings.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectRects.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int32_t kX = 6, kY = 7, kZoom = 8, kWidth = 9, kHeight = 10;

bool On(const PlayListEntry* o, int32_t id, uint32_t bypass = 0) {
    return IsObjectEffectActive(o, id, bypass) != 0;
}
bool CurveOn(const PlayListEntry* o, int32_t id, uint32_t bypass = 0) {
    return IsRubberCurveActive(o, id, static_cast<int32_t>(bypass)) != 0;
}

// Takes 64 bits so that the sum of a stored value and a difference can't overflow before it is
// limited.
int32_t Clamp16(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// A scale value: the current encoding keeps to 16 bits (about 10.0 at most); the first one, held
// only until an object's values reach the current encoding, may take the whole 32-bit range.
int32_t ClampScale(const PlayListEntry* o, double value) {
    if (UsesV2ResizePos(o))
        return Clamp16(static_cast<int64_t>(value));
    return static_cast<int32_t>(std::clamp<double>(value, INT32_MIN, INT32_MAX));
}

// Stores a static value and switches the parameter on when it is not 0, off when it is.
// The value of a scale before it is limited to 32 bits.
double ValueOfScaleUnclamped(const PlayListEntry* o, double scale, bool curve) {
    // An infinite or undefined scale would make the rounding below meaningless, so it counts as 0,
    // which becomes -32768 in both encodings.
    if (!std::isfinite(scale))
        scale = 0.0;
    // Stays in double because a first-encoding scale may lie beyond 32 bits here; ClampScale
    // limits it afterwards.
    if (!UsesV2ResizePos(o))
        return std::round(32768.0 * scale) - 32768.0;
    // The cap keeps the rounding within 32 bits without changing the outcome: static scale 64
    // gives 6553 * 64 - 32768 = 386624, which ClampScale cuts to 32767 anyway.
    return ValueOfScale(o, std::min(scale, 64.0), curve);
}

// Tells whether the value or the switch changed, so that SetExtent can skip measuring the
// rectangle again.
bool StoreStatic(PlayListEntry* o, int32_t id, int32_t value) {
    bool changed = false;
    if (value != LoadEffectValue(o, id)) {
        SFXSetValue(o, id, value, 0);
        changed = true;
    }
    if (value != 0 && !On(o, id)) {
        SFXSetActive(o, id);
        changed = true;
    } else if (value == 0 && On(o, id)) {
        SFXSetPassive(o, id);
        changed = true;
    }
    return changed;
}

double Extent(const DRECT& r, bool horizontal) {
    return horizontal ? Width(r) : Height(r);
}

// Scales the static value by wanted / measured extent. In the first encoding a value of -16384 is
// scale 0.5; if the object measures 100 and 150 is wanted, the new scale is 0.5 * 150 / 100 =
// 0.75, stored as -8192. A curve on the same parameter stays as it is, since its factor is already
// part of the measured extent.
double SetExtent(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double wanted,
                 bool horizontal) {
    if (!o || !std::isfinite(wanted))
        return 0.0;
    const int32_t id = horizontal ? kWidth : kHeight;
    DRECT r = GetObjectDestRectAt(o, arr, p, frame, aspect);
    // Leaves the stored value alone when the extent already fits, so that repeated calls don't
    // make it drift through rounding.
    if (std::fabs(Extent(r, horizontal) - wanted) < 0.001)
        return Extent(r, horizontal);
    // The ratio is taken from this second rectangle, measured with POSRECT_KEEP_FRACTIONS, while
    // the first one serves for the comparison and the returned extent.
    DRECT s = GetObjectDestRectAt(o, arr, p, frame, aspect, POSRECT_KEEP_FRACTIONS);
    if (std::fabs(Extent(s, horizontal)) < 1e-6) {
        // Value -32768 is scale 0 in both encodings and leaves nothing to divide by. With the
        // parameter off its factor is 1, so the object can be measured again and the present scale
        // below is 1.0.
        if (On(o, id) && LoadEffectValue(o, id) == -32768) {
            SFXSetPassive(o, id);
            r = GetObjectDestRectAt(o, arr, p, frame, aspect);
            s = GetObjectDestRectAt(o, arr, p, frame, aspect, POSRECT_KEEP_FRACTIONS);
        }
        // Still no extent means that something other than this static value makes it 0, and no
        // value of it could reach the wanted size.
        if (std::fabs(Extent(s, horizontal)) < 1e-6)
            return Extent(r, horizontal);
    }
    const double present = On(o, id) ? ScaleOfValue(o, LoadEffectValue(o, id), false) : 1.0;
    const int32_t value =
        ClampScale(o, ValueOfScaleUnclamped(o, present * wanted / Extent(s, horizontal), false));
    if (!StoreStatic(o, id, value))
        return Extent(r, horizontal);
    return Extent(GetObjectDestRectAt(o, arr, p, frame, aspect), horizontal);
}

// The counterpart of SetExtent for one curve point: the same ratio is applied to the curve's scale
// at the position, and the static value is not touched. It has no early return for an extent that
// already fits, so a point is set at the position even then.
double SetExtentAt(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double wanted,
                   bool horizontal) {
    if (!o || !std::isfinite(wanted))
        return 0.0;
    const int32_t id = horizontal ? kWidth : kHeight;
    DRECT r = GetObjectDestRectAt(o, arr, p, frame, aspect);
    DRECT s = GetObjectDestRectAt(o, arr, p, frame, aspect, POSRECT_KEEP_FRACTIONS);
    bool switchedOff = false;
    if (std::fabs(Extent(s, horizontal)) < 1e-6) {
        // A curve at scale 0 hides the extent just as a static 0 does. It is switched off for the
        // measurement only; both ways out below switch it on again.
        if (CurveOn(o, id) && GetRubberValueAt(o, p, id) == -32768) {
            SetRubberCurvePassive(o, id);
            switchedOff = true;
            r = GetObjectDestRectAt(o, arr, p, frame, aspect);
            s = GetObjectDestRectAt(o, arr, p, frame, aspect, POSRECT_KEEP_FRACTIONS);
        }
        if (std::fabs(Extent(s, horizontal)) < 1e-6) {
            if (switchedOff)
                SetRubberCurveActive(o, id);
            return Extent(r, horizontal);
        }
    }
    // Without an active curve the factor at this position is 1, so the ratio starts from the value
    // of scale 1.0 in the object's encoding.
    const int32_t present = CurveOn(o, id) ? GetRubberValueAt(o, p, id) : ValueOfScale(o, 1.0, true);
    const double scale = ScaleOfValue(o, present, true) * wanted / Extent(s, horizontal);
    // The curve gets its mark before the point is stored, because the new value is in the current
    // encoding. The atomic write pairs with the atomic read in HasV2ResizeCurves, which may run on
    // the rendering thread.
    if (RubberCurve* curve = FindRubberCurve(o, id, 1); curve && UsesV2ResizePos(o))
        std::atomic_ref<uint32_t>(curve->rc_Flags).fetch_or(RC_RESIZE_POS_V2, std::memory_order_acq_rel);
    SetRubberPoint(o, id, p, ClampScale(o, ValueOfScaleUnclamped(o, scale, true)));
    // Asks again whether the curve is on, as it may be active already after the point was set.
    if (switchedOff && !CurveOn(o, id))
        SetRubberCurveActive(o, id);
    return Extent(GetObjectDestRectAt(o, arr, p, frame, aspect), horizontal);
}

// The fraction that puts the edge where wanted, from the reference frame of the static setters
// or the frame itself for the curve points.
double EdgeFraction(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double edge,
                    bool horizontal, bool curve) {
    const DRECT r = GetObjectDestRectAt(o, arr, p, frame, aspect);
    RECT f{0, 0, frame.cx, frame.cy};
    if (!curve)
        GetAntiCroppingFrameRect(&f, o, arr, frame, 0);
    if (horizontal) {
        // The object's left edge travels from one object width left of the frame to the frame's
        // right edge. With a frame 1000 wide, an object 200 wide and a wanted edge of 400, the
        // fraction is (200 + 400) / 1200 = 0.5, the centre.
        const double w = Width(r), span = w + f.right - f.left;
        return span != 0.0 ? (w + edge - f.left) / span : 0.5;
    }
    // Vertically the fraction grows upwards, so the distance is subtracted: frame height 800,
    // object height 200 and top 300 give (800 - 300) / 1000 = 0.5.
    const double h = Height(r), span = double(f.bottom) - f.top + h;
    return span != 0.0 ? (double(f.bottom) - f.top - (edge - f.top)) / span : 0.5;
}

// Moves the object by changing either the static value or the curve point, while the other part
// keeps its share. The returned edge can differ from the wanted one, because fractions are limited
// to 0..1 and stored values to 16 bits.
double SetEdge(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double edge,
               bool horizontal, bool curve) {
    if (!o || !std::isfinite(edge))
        return 0.0;
    const int32_t id = horizontal ? kX : kY;
    const double fraction = EdgeFraction(o, arr, p, frame, aspect, edge, horizontal, curve);
    // The difference is taken from the sum of static and curve value. If these are 1000 and 500
    // and the wanted value is 2000, the difference is 500 and the static setter stores 1500, which
    // with the curve makes 2000.
    const int64_t delta = int64_t{PositionValueOfFraction(fraction)} - GetEffectValueAt(o, arr, p, id);
    if (curve) {
        // An inactive curve or static value adds nothing to the effective sum, so the difference
        // is added to 0 and not to what is stored there.
        const int64_t present = CurveOn(o, id) ? GetRubberValueAt(o, p, id) : 0;
        FindRubberCurve(o, id, 1);
        SetRubberPoint(o, id, p, Clamp16(present + delta));
    } else {
        StoreStatic(o, id, Clamp16(int64_t{On(o, id) ? LoadEffectValue(o, id) : 0} + delta));
    }
    const DRECT r = GetObjectDestRectAt(o, arr, p, frame, aspect);
    return horizontal ? r.left : r.top;
}

// The engine's answers.
void CompatValues(CPosSizeValues* out, PlayListEntry* o, const ProjektInfo* arr, int32_t p, uint32_t bypass) {
    // GetEffectiveScale writes this flag at each call, so nothing carries over from width to
    // height or zoom. The bits are 1 for x, 2 for y, 4 for width and 8 for height; they are added
    // to what m_animated already holds.
    bool a = false;
    out->m_width = GetEffectiveScale(o, arr, p, kWidth, &a, bypass);
    out->m_animated |= a ? 4u : 0u;
    out->m_height = GetEffectiveScale(o, arr, p, kHeight, &a, bypass);
    out->m_animated |= a ? 8u : 0u;
    out->m_depth = GetEffectiveScale(o, arr, p, kZoom, &a, bypass);
    // Zoom scales both directions, so its curve marks width and height together (4 + 8).
    out->m_animated |= a ? 12u : 0u;
    out->m_x = GetPositionFraction(o, arr, p, kX, bypass);
    out->m_animated |= CurveOn(o, kX, bypass) ? 1u : 0u;
    out->m_y = GetPositionFraction(o, arr, p, kY, bypass);
    out->m_animated |= CurveOn(o, kY, bypass) ? 2u : 0u;
}

bool Uses(const PlayListEntry* o) {
    return UsesV2ResizePos(o);
}

void Between(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double* l, double* t,
             double* w, double* h, uint32_t flags, uint32_t bypass) {
    GetDestRectBetweenKeyframes(o, arr, p, frame, aspect, l, t, w, h, flags, bypass);
}

} // namespace

bool HasV2ResizeCurves(const PlayListEntry* object) {
    if (!object)
        return false;
    // The curves' flags change on the editing thread while the renderer reads the rectangle: they
    // are loaded atomically, as the rubber-curve code stores them.
    for (auto* c = CountedListFirst<RubberCurve>(object->ple_CurveList); c; c = CountedListNext(c)) {
        const uint32_t flags =
            std::atomic_ref<uint32_t>(const_cast<RubberCurve*>(c)->rc_Flags).load(std::memory_order_acquire);
        if (!(flags & RC_RESIZE_POS_V2))
            continue;
        const int32_t id = c->rc_EffectId;
        if (id == kWidth || id == kHeight || id == kZoom || id == 82 || id == 83 || id == 84)
            return true;
    }
    return false;
}

bool UsesV2ResizePos(const PlayListEntry* object) {
    // One flagged curve is enough to switch the whole object, including its static values and its
    // unflagged curves.
    return object && ((object->ple_Flags2 & PLE2_RESIZE_POS_V2) || HasV2ResizeCurves(object));
}

int32_t GetEffectValueAt(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                         int32_t parameter, uint32_t bypass) {
    return GetFXValueAt(object, arrangement, position, parameter, bypass, nullptr);
}

double GetPositionFraction(PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                           int32_t parameter, uint32_t bypass) {
    return PositionFractionOfValue(GetEffectValueAt(object, arrangement, position, parameter, bypass));
}

double ScaleOfValue(const PlayListEntry* object, int32_t value, bool curve) {
    if (!UsesV2ResizePos(object))
        return OldStaticScaleOfValue(value);
    return curve ? CurveScaleOfValue(value) : StaticScaleOfValue(value);
}

int32_t ValueOfScale(const PlayListEntry* object, double scale, bool curve) {
    if (!UsesV2ResizePos(object))
        return OldStaticValueOfScale(scale);
    return curve ? CurveValueOfScale(scale) : StaticValueOfScale(scale);
}

// The two factors multiply: in the current encoding a static -26215 is 1.0 and a curve value of
// 16384 is 1 + 0.5 + 8 * 0.25 = 3.5, together 3.5. The curve flag is written for a null object
// too, as false.
double GetEffectiveScale(PlayListEntry* object, const ProjektInfo*, int32_t position, int32_t parameter,
                         bool* curveOn, uint32_t bypass) {
    const bool curve = object && CurveOn(object, parameter, bypass);
    if (curveOn)
        *curveOn = curve;
    if (!object)
        return 1.0;
    double s =
        On(object, parameter, bypass) ? ScaleOfValue(object, LoadEffectValue(object, parameter), false) : 1.0;
    if (curve)
        s *= ScaleOfValue(object, GetRubberValueAt(object, position, parameter), true);
    return s;
}

DRECT GetObjectDestRectAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, SIZE frame,
                          double frameAspect, uint32_t flags) {
    double l = 0, t = 0, w = 0, h = 0;
    CalcPLEPosRect(object, arrangement, position, frame, frameAspect, &l, &t, &w, &h, nullptr,
                   flags | POSRECT_COMPAT, 0);
    return DRECT{l, t, l + w, t + h};
}

double SetWidthForTarget(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double w) {
    return SetExtent(o, arr, p, frame, aspect, w, true);
}

double SetHeightForTarget(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect,
                          double h) {
    return SetExtent(o, arr, p, frame, aspect, h, false);
}

double SetXForLeft(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double x) {
    return SetEdge(o, arr, p, frame, aspect, x, true, false);
}

double SetYForTop(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double y) {
    return SetEdge(o, arr, p, frame, aspect, y, false, false);
}

void SetObjectRect(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect, double left,
                   double top, double width, double height) {
    // Written as a negated comparison so that an undefined width or height is turned away as well.
    if (!o || frame.cx <= 0 || frame.cy <= 0 || !(width > 0.0) || !(height > 0.0))
        return;
    // The size has to come first: the edge setters derive their fraction from the object's present
    // width and height, and a later change of size would move the edges again.
    SetWidthForTarget(o, arr, p, frame, aspect, width);
    SetHeightForTarget(o, arr, p, frame, aspect, height);
    SetXForLeft(o, arr, p, frame, aspect, left);
    SetYForTop(o, arr, p, frame, aspect, top);
}

double SetWidthCurvePointForTarget(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect,
                                   double w) {
    return SetExtentAt(o, arr, p, frame, aspect, w, true);
}

double SetHeightCurvePointForTarget(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect,
                                    double h) {
    return SetExtentAt(o, arr, p, frame, aspect, h, false);
}

double SetXCurvePointForLeft(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect,
                             double x) {
    return SetEdge(o, arr, p, frame, aspect, x, true, true);
}

double SetYCurvePointForTop(PlayListEntry* o, ProjektInfo* arr, int32_t p, SIZE frame, double aspect,
                            double y) {
    return SetEdge(o, arr, p, frame, aspect, y, false, true);
}

void RegisterSizePositionGeometry() {
    // Static storage keeps the table valid after this function returns. The entries are matched by
    // position, and several share one signature, so two swapped setters would still compile.
    static const TCompatGeometry geometry{&Uses,
                                          &CompatValues,
                                          &Between,
                                          &SetWidthForTarget,
                                          &SetHeightForTarget,
                                          &SetXForLeft,
                                          &SetYForTop,
                                          &SetWidthCurvePointForTarget,
                                          &SetHeightCurvePointForTarget,
                                          &SetXCurvePointForLeft,
                                          &SetYCurvePointForTop};
    SetCompatGeometryServices(&geometry);
}

void UnregisterSizePositionGeometry() {
    SetCompatGeometryServices(nullptr);
}
