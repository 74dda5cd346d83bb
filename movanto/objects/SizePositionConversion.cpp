/*
 * Carries the position, zoom, width and height of objects from older projects over to the current
 * encoding while keeping the picture where it was drawn. The larger conversions share one pattern:
 * measure the old rectangle, change or clear the old values, then set new values that reproduce
 * the rectangle. Since reading and writing use the same effects and curves, a duplicate of the
 * object serves as the untouched original wherever several values or curve points are rewritten.
 * Sizes are written before positions, because the left and top edges depend on the size.
 * Title-specific work goes through a table of hooks that may be absent, in which case neutral
 * defaults apply.
 */
#include "objects/SizePositionConversion.h"

#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "frames/PreviewGeometry.h"
#include "model/EffectPoints.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesAdapt.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/OldFileConversion.h"
#include "objects/SizePositionEncodings.h"
#include "objects/SizePositionGeometry.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kUnit = "bwds_compat";
// The effect and the rubber curve of a property share one id. ConvertResizePosV1ToResizePosV2 also
// uses these ids as indices into an array of 11, so a larger id in kFive needs a larger array
// there.
constexpr int32_t kX = 6, kY = 7, kZoom = 8, kWidth = 9, kHeight = 10, kAntiCropping = 84;
constexpr int32_t kFive[] = {kX, kY, kZoom, kWidth, kHeight};
// The set without zoom, which the conversions fold into width and height. ConvertRotatedPictures
// relies on this order through its indices 0 to 3.
constexpr int32_t kFour[] = {kX, kY, kWidth, kHeight};

bool On(const PlayListEntry* o, int32_t id) {
    return IsObjectEffectActive(o, id, 0) != 0;
}
bool CurveOn(const PlayListEntry* o, int32_t id) {
    return IsRubberCurveActive(o, id, 0) != 0;
}
uint32_t KindOf(const PlayListEntry* o) {
    return o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// Gives the frame in pixels and its aspect, and fails when either side is not positive. An
// arrangement without a usable aspect gets the plain ratio, so 720 x 576 yields 1.25.
bool FrameOf(ProjektInfo* arrangement, SIZE* frame, double* aspect) {
    if (!arrangement)
        return false;
    *frame = SIZE{arrangement->pi_Res[0], arrangement->pi_Res[1]};
    const double a = GetSampleAspectRatio(arrangement);
    *aspect = a > 0.0 ? a : (frame->cy > 0 ? double(frame->cx) / frame->cy : 1.0);
    return frame->cx > 0 && frame->cy > 0;
}

// Timeline positions of every point of a curve.
std::vector<int32_t> PointPositions(PlayListEntry* o, int32_t id) {
    // The positions are copied out, so callers can add, move or delete points of the same curve
    // while they walk the result.
    std::vector<int32_t> at;
    if (RubberCurve* c = FindRubberCurve(o, id, 0))
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            at.push_back(GetPointTimelinePos(p, o));
    return at;
}

// Absent, off or holding only the neutral value (0 in the first encoding).
bool CurveIsNeutral(PlayListEntry* o, int32_t id) {
    RubberCurve* c = FindRubberCurve(o, id, 0);
    if (!c || !CurveOn(o, id))
        return true;
    for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
        if (p->rp_Value != 0)
            return false;
    return true;
}

void SwitchOffWithCurve(PlayListEntry* o, int32_t id) {
    SFXSetPassive(o, id);
    SetRubberCurvePassive(o, id);
}

// The flags of the active curves among the ids (without the encoding mark); a disagreement is
// logged under the caller's name and the last one wins.
uint32_t CommonCurveFlags(PlayListEntry* o, std::initializer_list<int32_t> ids, const char* caller,
                          int32_t line) {
    bool seen = false, logged = false;
    uint32_t flags = 0;
    for (int32_t id : ids) {
        RubberCurve* c = FindRubberCurve(o, id, 0);
        if (!c || !CurveOn(o, id))
            continue;
        // The encoding mark is masked out before the comparison, so curves that differ in nothing
        // else count as agreeing. FreshCurve adds the mark again where it belongs.
        const uint32_t f =
            std::atomic_ref<uint32_t>(c->rc_Flags).load(std::memory_order_acquire) & ~RC_RESIZE_POS_V2;
        // The warning appears once per call: with flags 1, 2 and 3 the second curve triggers it,
        // the third is silent, and 3 is returned.
        if (seen && f != flags && !logged) {
            TraceLog("%s(%ld) %s WARNING: input rubber flags do not match\n", kUnit, line, caller);
            logged = true;
        }
        flags = f;
        seen = true;
    }
    return flags;
}

// A fresh, switched-on curve of the id with the flags (and the encoding mark of the object).
RubberCurve* FreshCurve(PlayListEntry* o, int32_t id, uint32_t flags) {
    // Deleting first makes sure that no old points or flags survive; the lookup with 1 then
    // creates an empty curve.
    DeleteRubberCurve(o, id);
    RubberCurve* c = FindRubberCurve(o, id, 1);
    if (!c)
        return nullptr;
    // The renderer may read a curve's flags while the editing thread writes them.
    std::atomic_ref<uint32_t>(c->rc_Flags).fetch_or(flags, std::memory_order_acq_rel);
    // The object is asked at this moment, so a conversion must mark the object as V2 before it
    // makes its curves. Position curves never get the mark here.
    if (UsesV2ResizePos(o) && id != kX && id != kY)
        std::atomic_ref<uint32_t>(c->rc_Flags).fetch_or(RC_RESIZE_POS_V2, std::memory_order_acq_rel);
    SetRubberCurveActive(o, id);
    return c;
}

// The old rectangle of a turned picture at a position, as the release that wrote it drew it.
struct OldRect {
    double left, top, width, height;
};

// Rebuilds the rectangle from the old scales and position fractions. The fraction runs from fully
// outside one edge to fully outside the other: for a width of 360 in a 720 frame, 0 gives x =
// -360, 0.5 gives the centred 180 and 1 gives 720. Vertically it runs upwards, so 0 lies below the
// frame and 1 above it. Negative sizes are clamped to 0.
OldRect TurnedOldRect(PlayListEntry* copy, ProjektInfo* arrangement, int32_t position, SIZE frame,
                      double pictureWidth, double pictureHeight, double pixelAspect, int32_t turns) {
    const double z = GetEffectiveScale(copy, arrangement, position, kZoom);
    const double w = std::max(0.0, pictureWidth * GetEffectiveScale(copy, arrangement, position, kWidth) * z);
    const double h =
        std::max(0.0, pictureHeight * GetEffectiveScale(copy, arrangement, position, kHeight) * z);
    const double x = GetPositionFraction(copy, arrangement, position, kX) * (w + frame.cx) - w;
    const double y = frame.cy - GetPositionFraction(copy, arrangement, position, kY) * (frame.cy + h);
    // No turn and a half turn cover the same rectangle, so only odd counts need the swap.
    if (turns % 2 == 0)
        return {x, y, w, h};
    // A quarter turn about the centre: the extents swap, measured in square units.
    const double cx = x + w / 2, cy = y + h / 2, tw = h / pixelAspect, th = w * pixelAspect;
    return {cx - tw / 2, cy - th / 2, tw, th};
}

} // namespace

namespace {
// Holds a pointer to the caller's table, not a copy, so the table must live as long as it is set.
// Each user loads the pointer once and works with that value, so that a table exchanged in between
// cannot split the check from the call.
std::atomic<const OldTitleConversionHooks*> g_TitleHooks{nullptr};
} // namespace

void SetOldTitleConversionHooks(const OldTitleConversionHooks* hooks) {
    NoteServiceSeam("SetOldTitleConversionHooks", hooks != nullptr);
    g_TitleHooks.store(hooks);
    NoteServiceTableSource("SetOldTitleConversionHooks", [] { return g_TitleHooks.load(); });
}

// False tells the caller that nothing was scaled, because the title, the table or this hook is
// missing.
bool ScaleOldTitleTextSize(PlayListEntry* title) {
    const OldTitleConversionHooks* hooks = g_TitleHooks.load();
    if (!title || !hooks || !hooks->scaleTextSizes)
        return false;
    hooks->scaleTextSizes(title);
    return true;
}

void PrepareTitleForFrame(PlayListEntry* title, ProjektInfo* arrangement) {
    const OldTitleConversionHooks* hooks = g_TitleHooks.load();
    if (title && arrangement && hooks && hooks->prepareForFrame)
        hooks->prepareForFrame(title, arrangement);
}

bool GetTitlePlacementFractions(const PlayListEntry* title, double* horizontal, double* vertical) {
    double h = 0.5, v = 0.5;
    const OldTitleConversionHooks* hooks = g_TitleHooks.load();
    const bool layout = title && hooks && hooks->getPlacementFractions && hooks->getPlacementFractions(title, &h, &v);
    // A hook may have written to the values before it returned false, so both are set back to the
    // centre.
    if (!layout)
        h = v = 0.5;
    if (horizontal)
        *horizontal = h;
    if (vertical)
        *vertical = v;
    return layout;
}

void SetTitlePlacementFractions(PlayListEntry* title, double horizontal, double vertical) {
    const OldTitleConversionHooks* hooks = g_TitleHooks.load();
    if (title && hooks && hooks->setPlacementFractions)
        hooks->setPlacementFractions(title, horizontal, vertical);
}

// Without a hook the answer is 0, which ConvertToJan06TitlePositioning treats as centred, like
// every value other than 1 and 2.
int32_t GetOldTitleAlignment(PlayListEntry* title) {
    const OldTitleConversionHooks* hooks = g_TitleHooks.load();
    return title && hooks && hooks->alignment ? hooks->alignment(title) : 0;
}

// Computes the old rectangle from static values alone and lets SetObjectRect find the values that
// reproduce it. All old values are read before that call, because it writes to the same effects.
void ConvertPre142Pictures(PlayListEntry* o, uint32_t, ProjektInfo* arrangement,
                           const FileVersionRecord* record) {
    SIZE frame{};
    double aspect = 1.0;
    if (!o || !record || !(KindOf(o) & SI_PICTURE) || !FrameOf(arrangement, &frame, &aspect))
        return;
    // For these product lines a picture lacking an active X or Y effect, and without curves for X,
    // Y or zoom, loses all five effects instead of being converted.
    if ((record->productLine == 12 || record->productLine == 13) && (!On(o, kX) || !On(o, kY)) &&
        !CurveOn(o, kX) && !CurveOn(o, kY) && !CurveOn(o, kZoom)) {
        for (int32_t id : kFive)
            SFXSetPassive(o, id);
        return;
    }
    if (std::none_of(std::begin(kFive), std::end(kFive), [&](int32_t id) { return On(o, id); }))
        return;
    // The old linear scale: -32768 gives 0, about -26214 gives 1 and 32767 nearly 10. A stored 0
    // therefore means about 5, which is why an effect that is off must count as 1.0 and not as
    // value 0.
    auto scale = [&](int32_t id) { return On(o, id) ? (LoadEffectValue(o, id) + 32768.0) / 6553.5 : 1.0; };
    auto fraction = [&](int32_t id) {
        return On(o, id) ? PositionFractionOfValue(LoadEffectValue(o, id)) : 0.5;
    };
    const double z = scale(kZoom);
    const double c = z * std::max(0.0, scale(kWidth) * frame.cx);
    const double g = z * std::max(0.0, scale(kHeight) * frame.cy);
    // The same edge formulas as in TurnedOldRect: an effect that is off counts as 0.5 and centres
    // the picture.
    const double x = fraction(kX) * (frame.cx + c) - c;
    const double y = frame.cy - fraction(kY) * (frame.cy + g);
    SetObjectRect(o, arrangement, -1, frame, aspect, x, y, c, g);
}

// Moves the placement kept in the title's layout into the object's position values and then sets
// the layout back to the centre, so that the offset is not applied twice.
void ConvertToJan06TitlePositioning(PlayListEntry* o, ProjektInfo* arrangement, int32_t) {
    if (!o || !arrangement) {
        TraceLog("%s(%ld) ConvertToJan06TitlePositioning ERROR: no PLE or no VIP\n", kUnit,
                 static_cast<int32_t>(__LINE__));
        return;
    }
    PrepareTitleForFrame(o, arrangement);
    SIZE title{};
    GetPLEMediaSize(&title, o);
    SIZE frame{};
    double aspect = 1.0;
    if (title.cx <= 0 || title.cy <= 0 || !FrameOf(arrangement, &frame, &aspect)) {
        TraceLog("%s(%ld) ConvertToJan06TitlePositioning ERROR: invalid TTL res or invalid VIP res\n", kUnit,
                 static_cast<int32_t>(__LINE__));
        return;
    }
    // The horizontal formulas work with a box at least as wide as the frame: a 400 wide title in a
    // 720 frame counts as 720.
    const double tw = title.cx, vw = frame.cx, vh = frame.cy, d = std::max(tw, vw);
    double ha = 0.5, va = 0.5;
    const bool layout = GetTitlePlacementFractions(o, &ha, &va);
    const int32_t alignment = GetOldTitleAlignment(o);
    const bool movesX = (o->ple_TitleMotion & PLE_TITLE_MOVES_X) != 0;
    const bool movesY = (o->ple_TitleMotion & PLE_TITLE_MOVES_Y) != 0;
    // Gives the left edge the title should have at a position. The width is measured anew each
    // time because it can change along a curve.
    auto wantedLeft = [&](int32_t at) {
        const double w = Width(GetObjectDestRectAt(o, arrangement, at, frame, aspect));
        // Start value from the layout fraction. With d and vw both 720, a fraction of 0.5 gives 0,
        // 1 gives -720 and 0 gives 720.
        double h = (1 - ha) * (d + vw) - d;
        const double e = GetPositionFraction(o, arrangement, at, kX);
        // Bends the result by the object's own position fraction. The curve yields -d at 0 and
        // exactly the h from above at 0.5, so leaving it out at 0.5 changes nothing.
        if (e != 0.5)
            h = e * (e * (2 * vw - 4 * h) + (4 * h + 2 * d - vw)) - d;
        // Places the real title inside the box of width d. With d = 720, h = 0 and w = 400 the
        // left edge is 0 for alignment 1, 320 for 2 and 160 otherwise.
        if (alignment == 1)
            return h;
        if (alignment == 2)
            return d + h - w;
        return (d - w) / 2 + h;
    };
    if (movesX) {
        SwitchOffWithCurve(o, kX);
    } else if (!(tw >= vw && (!layout || ha == 0.5))) {
        if (CurveOn(o, kX) && tw < vw) {
            // Points outside the object's time span are skipped. The wanted edge is worked out
            // from the old point before the call replaces it.
            for (int32_t at : PointPositions(o, kX))
                if (at >= o->ple_StartZeit && at <= o->ple_EndZeit)
                    SetXCurvePointForLeft(o, arrangement, at, frame, aspect, wantedLeft(at));
        } else if ((On(o, kX) && tw < vw) || ha != 0.5) {
            SetXForLeft(o, arrangement, o->ple_StartZeit, frame, aspect, wantedLeft(o->ple_StartZeit));
        }
    }
    // The horizontal offset is dealt with, so the neutral fraction is what gets written back
    // below. wantedLeft refers to this variable and must not be called after this.
    ha = 0.5;
    if (movesY) {
        SFXSetPassive(o, kHeight);
    } else if (layout && va != 0.5) {
        const double h = Height(GetObjectDestRectAt(o, arrangement, o->ple_StartZeit, frame, aspect));
        // Top edge from the layout fraction: for a height of 100 in a 576 frame, 0 gives 576 and 1
        // gives -100. The polynomial below returns this same value for m = 0.5.
        double e = (1 - va) * (h + vh) - h;
        const double m = GetPositionFraction(o, arrangement, o->ple_StartZeit, kY);
        if (m != 0.5)
            e = h + (vh + m * (4 * e - 2 * h - 3 * vh + m * (2 * vh - 4 * e)));
        SetYForTop(o, arrangement, o->ple_StartZeit, frame, aspect, e);
    }
    va = 0.5;
    if (layout)
        SetTitlePlacementFractions(o, ha, va);
    if (movesX)
        SwitchOffWithCurve(o, kWidth);
    if (movesY)
        SwitchOffWithCurve(o, kHeight);
}

// Replaces the values of the four properties so that a turned picture keeps the rectangle
// TurnedOldRect computes for it. Properties in use are rewritten one by one; unused ones stay as
// they are.
void ConvertRotatedPictures(PlayListEntry* o, ProjektInfo* arrangement, int32_t, const FileVersionRecord*) {
    SIZE frame{};
    double aspect = 1.0;
    if (!o || !FrameOf(arrangement, &frame, &aspect))
        return;
    const int32_t turns = static_cast<int32_t>(o->ple_FXFlags & PLE_FX_ROTATION_MASK);
    bool statics[4], curves[4], any = false;
    for (int i = 0; i < 4; ++i) {
        // An effect with an active curve is handled as a curve only, so no property is converted
        // twice.
        statics[i] = On(o, kFour[i]) && !CurveOn(o, kFour[i]);
        curves[i] = CurveOn(o, kFour[i]);
        any = any || statics[i] || curves[i];
    }
    if (!any)
        return;
    // Every old rectangle is computed from this copy. Reading from the object itself would mix new
    // values into the rectangles as soon as the first one is written.
    PlayListEntry* copy = DuplicatePlayListEntry(o);
    if (!copy)
        return;
    const double pixelAspect = CalcPixelAspect(frame, aspect);
    // The picture as placed before its turn.
    const DRECT placed = GetObjectDestRectAt(copy, arrangement, o->ple_StartZeit, frame, aspect,
                                             POSRECT_KEEP_FRACTIONS | POSRECT_PLACEMENT_ONLY);
    double pw = Width(placed), ph = Height(placed);
    // Undoes the quarter turn in the measured extents, the reverse of TurnedOldRect: 240 x 500 at
    // a pixel aspect of 1.25 becomes 500 / 1.25 = 400 by 240 x 1.25 = 300.
    if (turns % 2)
        std::swap(pw, ph), pw /= pixelAspect, ph *= pixelAspect;
    auto oldRect = [&](int32_t at) {
        return TurnedOldRect(copy, arrangement, at, frame, pw, ph, pixelAspect, turns);
    };
    const OldRect start = oldRect(o->ple_StartZeit);
    // Width and height come first, because the position value that yields a given left or top edge
    // depends on the size.
    if (statics[2])
        SetWidthForTarget(o, arrangement, o->ple_StartZeit, frame, aspect, start.width);
    if (statics[3])
        SetHeightForTarget(o, arrangement, o->ple_StartZeit, frame, aspect, start.height);
    if (statics[0])
        SetXForLeft(o, arrangement, o->ple_StartZeit, frame, aspect, start.left);
    if (statics[1])
        SetYForTop(o, arrangement, o->ple_StartZeit, frame, aspect, start.top);
    // The same order for the curves: width, height, then X and Y. The positions come from the
    // copy, while the points are changed in the object.
    for (int i : {2, 3, 0, 1}) {
        if (!curves[i])
            continue;
        const int32_t id = kFour[i];
        SFXSetPassive(o, id);
        for (int32_t at : PointPositions(copy, id)) {
            const OldRect r = oldRect(at);
            if (id == kWidth)
                SetWidthCurvePointForTarget(o, arrangement, at, frame, aspect, r.width);
            else if (id == kHeight)
                SetHeightCurvePointForTarget(o, arrangement, at, frame, aspect, r.height);
            else if (id == kX)
                SetXCurvePointForLeft(o, arrangement, at, frame, aspect, r.left);
            else
                SetYCurvePointForTop(o, arrangement, at, frame, aspect, r.top);
        }
    }
    ReleasePlayListEntry(copy);
}

// Either converts the values or merely declares them to be in the new encoding. The second happens
// when a width, height or zoom curve holds a value other than 0 and the caller does not force the
// conversion; the numbers then stay as they are and are read differently.
void ConvertResizePosOfOldObject(PlayListEntry* o, ProjektInfo* arrangement, bool force) {
    if (!o || !arrangement)
        return;
    // Anti-cropping is suspended so that it has no part in the rectangles measured and set during
    // the conversion, and is switched on again at the end if it was on.
    const bool antiCropping = (KindOf(o) & SI_TITLE) && On(o, kAntiCropping);
    if (antiCropping)
        SFXSetPassive(o, kAntiCropping);
    if (force || (CurveIsNeutral(o, kWidth) && CurveIsNeutral(o, kHeight) && CurveIsNeutral(o, kZoom))) {
        ConvertResizePosV1ToResizePosV2(o, arrangement);
    } else {
        // Curves that are switched off are marked too, so that the object does not end up with
        // curves in two encodings.
        for (int32_t id : {kWidth, kHeight, kZoom})
            if (RubberCurve* c = FindRubberCurve(o, id, 0))
                std::atomic_ref<uint32_t>(c->rc_Flags).fetch_or(RC_RESIZE_POS_V2, std::memory_order_acq_rel);
        // the statics are read in the current encoding with them
        if (KindOf(o) & (SI_TITLE | SI_PICTURE | SI_VIDEO))
            o->ple_Flags2 |= PLE2_RESIZE_POS_V2;
    }
    if (antiCropping)
        SFXSetActive(o, kAntiCropping);
}

// Measures the object in the old encoding, clears all five properties, and rebuilds the same
// rectangles from X, Y, width and height. An object already marked as V2 is left alone, so a
// second call does nothing.
void ConvertResizePosV1ToResizePosV2(PlayListEntry* o, ProjektInfo* arrangement) {
    SIZE frame{};
    double aspect = 1.0;
    if (!o || !FrameOf(arrangement, &frame, &aspect) || UsesV2ResizePos(o))
        return;
    // Static values and curves are judged apart, because the copy and the point conversion are
    // needed for curves only.
    const bool staticWork = std::any_of(std::begin(kFive), std::end(kFive),
                                        [&](int32_t id) { return On(o, id) && LoadEffectValue(o, id) != 0; });
    const bool curveWork =
        std::any_of(std::begin(kFive), std::end(kFive), [&](int32_t id) { return !CurveIsNeutral(o, id); });
    if (!staticWork && !curveWork) {
        // nothing off its neutral value: the same object in either encoding
        if (KindOf(o) & (SI_TITLE | SI_PICTURE | SI_VIDEO))
            o->ple_Flags2 |= PLE2_RESIZE_POS_V2;
        return;
    }
    // Has to come before the measuring and the duplication, so that the rectangle and the copy are
    // both based on the adapted points.
    AdaptRubberCurvesToObject(o, nullptr, RUBBER_ADAPT_RELATIVE);
    const int32_t start = o->ple_StartZeit;
    // The object as its release drew it: the rectangle at its start and, for the curves, a copy.
    const DRECT first = GetObjectDestRectAt(o, arrangement, start, frame, aspect, POSRECT_KEEP_FRACTIONS);
    PlayListEntry* copy = curveWork ? DuplicatePlayListEntry(o) : nullptr;
    // Without a copy the curves could not be rebuilt, so this returns before any value is cleared
    // and the object keeps its old encoding.
    if (curveWork && !copy)
        return;
    bool copyCurveOn[11] = {};
    for (int32_t id : kFive) {
        // Remembered before the deletion, since afterwards the object no longer shows which curves
        // it had.
        copyCurveOn[id] = CurveOn(o, id) && FindRubberCurve(o, id, 0);
        DeleteRubberCurve(o, id);
        SetRubberCurvePassive(o, id);
        SFXSetPassive(o, id);
        SFXSetValue(o, id, 0, 0);
    }
    // Set after the old rectangle was measured and before the new one is written: the setters and
    // FreshCurve below go by the object's current encoding.
    o->ple_Flags2 |= PLE2_RESIZE_POS_V2;
    SetObjectRect(o, arrangement, start, frame, aspect, first.left, first.top, Width(first), Height(first));
    if (curveWork) {
        // Collects the points of all curves, because a point in one can affect the whole
        // rectangle. X points at 0 and 1000 with a zoom point at 500 give 0, 500 and 1000, and
        // each new curve gets a point at all three.
        std::vector<int32_t> positions;
        for (int32_t id : kFive)
            if (copyCurveOn[id])
                for (int32_t at : PointPositions(copy, id))
                    positions.push_back(at);
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        const uint32_t flags =
            CommonCurveFlags(copy, {kX, kY, kZoom, kWidth, kHeight}, "ConvertResizePosV1ToResizePosV2",
                             static_cast<int32_t>(__LINE__));
        // Zoom gets no new curve; its effect is already contained in the measured widths and
        // heights.
        for (int32_t id : kFour)
            FreshCurve(o, id, flags);
        // Reads the copy and writes the object, size before position, as the edges depend on the
        // size at the same position.
        for (int32_t at : positions) {
            const DRECT r = GetObjectDestRectAt(copy, arrangement, at, frame, aspect, POSRECT_KEEP_FRACTIONS);
            SetWidthCurvePointForTarget(o, arrangement, at, frame, aspect, Width(r));
            SetHeightCurvePointForTarget(o, arrangement, at, frame, aspect, Height(r));
            SetXCurvePointForLeft(o, arrangement, at, frame, aspect, r.left);
            SetYCurvePointForTop(o, arrangement, at, frame, aspect, r.top);
        }
        // Removes the helper curves of properties that had none before; those keep the static
        // value set by SetObjectRect. Width and height also stay when there was just a zoom curve,
        // since they now carry it.
        auto drop = [&](int32_t id, bool keep) {
            if (!keep)
                DeleteAndSwitchOffCurve(o, id);
        };
        drop(kX, copyCurveOn[kX]);
        drop(kY, copyCurveOn[kY]);
        drop(kWidth, copyCurveOn[kZoom] || copyCurveOn[kWidth]);
        drop(kHeight, copyCurveOn[kZoom] || copyCurveOn[kHeight]);
    }
    if (copy)
        ReleasePlayListEntry(copy);
}

// Multiplies zoom into width and height and removes it. A zoom curve with points turns both sizes
// into curves; otherwise the static values are combined.
void ConvertZoomToWidthHeight(PlayListEntry* o) {
    if (!o)
        return;
    RubberCurve* zoom = FindRubberCurve(o, kZoom, 0);
    if (zoom && CurveOn(o, kZoom) && zoom->rc_Points.count > 0) {
        AdaptRubberCurvesToObject(o, nullptr, RUBBER_ADAPT_RELATIVE);
        // Looked up again because the adaptation may have changed the curves behind the earlier
        // pointer.
        zoom = FindRubberCurve(o, kZoom, 0);
        struct Point {
            int32_t at, width, height;
        };
        // All products are computed before anything is switched off or deleted, because the width
        // and height curves read here are replaced below.
        std::vector<Point> points;
        for (int32_t at : PointPositions(o, kZoom)) {
            const double z = GetEffectiveScale(o, nullptr, at, kZoom);
            points.push_back({at, ValueOfScale(o, GetEffectiveScale(o, nullptr, at, kWidth) * z, true),
                              ValueOfScale(o, GetEffectiveScale(o, nullptr, at, kHeight) * z, true)});
        }
        // The zoom curve's flags are taken whole, encoding mark included, and later stored over
        // those of the new curves, so that all describe the same kind of values.
        const uint32_t flags =
            zoom ? std::atomic_ref<uint32_t>(zoom->rc_Flags).load(std::memory_order_acquire) : 0;
        for (int32_t id : {kWidth, kHeight, kZoom})
            SFXSetPassive(o, id);
        SetRubberCurvePassive(o, kZoom);
        for (int32_t id : {kWidth, kHeight}) {
            DeleteRubberCurve(o, id);
            RubberCurve* c = FindRubberCurve(o, id, 1);
            if (!c)
                continue;
            std::atomic_ref<uint32_t>(c->rc_Flags).store(flags, std::memory_order_release);
            SetRubberCurveActive(o, id);
            for (const Point& p : points)
                SetRubberPoint(o, id, p.at, id == kWidth ? p.width : p.height);
        }
        DeleteAndSwitchOffCurve(o, kZoom);
        return;
    }
    // A zoom curve that is off or has no points contributes nothing and is removed; the static
    // zoom may still apply.
    if (zoom)
        DeleteAndSwitchOffCurve(o, kZoom);
    if (!On(o, kZoom))
        return;
    auto scaleOf = [&](int32_t id) {
        return On(o, id) ? ScaleOfValue(o, LoadEffectValue(o, id), false) : 1.0;
    };
    // An effect that is off counts as 1.0. With zoom 2, width 0.5 and height off, the new width is
    // 1.0 and the new height 2.0.
    const double z = scaleOf(kZoom), w = scaleOf(kWidth), h = scaleOf(kHeight);
    SFXSetPassive(o, kZoom);
    SFXSetValue(o, kWidth, ValueOfScale(o, w * z, false), 0);
    SFXSetValue(o, kHeight, ValueOfScale(o, h * z, false), 0);
    // Both are switched on even if they were off before, since otherwise the zoom now contained in
    // them would be lost.
    SFXSetActive(o, kWidth);
    SFXSetActive(o, kHeight);
}

// Completes a partial set of X, Y, width and height curves, so that an object with at least one of
// them has all four, with neutral points at the positions of the existing ones.
void AddNeutralResizePosCurves(PlayListEntry* o) {
    if (!o)
        return;
    int on = 0;
    for (int32_t id : kFour)
        on += CurveOn(o, id) && FindRubberCurve(o, id, 0) ? 1 : 0;
    // With no curve there are no positions to copy, and with four nothing is missing.
    if (on == 0 || on == 4)
        return;
    AdaptRubberCurvesToObject(o, nullptr, RUBBER_ADAPT_RELATIVE);
    const uint32_t flags = CommonCurveFlags(o, {kX, kY, kWidth, kHeight}, "AddNeutralResizePosCurves",
                                            static_cast<int32_t>(__LINE__));
    std::vector<int32_t> positions;
    std::vector<int32_t> missing;
    for (int32_t id : kFour) {
        if (CurveOn(o, id) && FindRubberCurve(o, id, 0)) {
            for (int32_t at : PointPositions(o, id))
                positions.push_back(at);
        } else {
            // A curve that exists but is off counts as missing as well; FreshCurve then discards
            // its points.
            missing.push_back(id);
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (int32_t id : missing) {
        if (!FreshCurve(o, id, flags))
            continue;
        // Neutral is 0 for a position, but for a size it is whatever value stands for scale 1.0 in
        // the object's encoding, so it has to be computed.
        const int32_t neutral = (id == kX || id == kY) ? 0 : ValueOfScale(o, 1.0, true);
        for (int32_t at : positions)
            SetRubberPoint(o, id, at, neutral);
    }
}
