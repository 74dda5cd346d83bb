// Re-placing curve points after their object changed: relative curves follow the source
// length or the transition before the object; sample-rate changes scale positions; stored effect
// sets are laid onto other source ranges.
#include "model/RubberCurvesAdapt.h"

#include "RuViCore/NumericHelpers.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesServices.h"

#include <cmath>

using namespace rubbercurves;

namespace {

// A source position to a point position, held in the 32-bit range.
int32_t RoundedPointPos(double source, double factor) {
    // Rounds to a whole source sample before the stretch is applied; the conversion then truncates
    // toward zero. Source 1001 at factor 1.5 gives 1501, not 1502.
    return SourcePosToPointPos(RoundToInt(source, 0.5), factor);
}

} // namespace

// Recomputes positions from the stored fraction rp_RelPosition, not from the current position, so
// repeated calls don't add up rounding errors. With source 1000..5000, fraction 0.25 and stretch
// 2, a relative point lands on source 2000 and is stored as 4000.
void AdaptRubberCurvesToObject(PlayListEntry* object, const PlayListEntry* previous, int32_t mode) {
    (void)previous; // null in every call
    if (!object || mode == 0)
        return;
    // Widened before subtracting, since the difference of two 32-bit samples can exceed 32 bits.
    const int64_t length = static_cast<int64_t>(object->ple_EndSample) - object->ple_StartSample;
    if (length <= 0)
        return;
    const int32_t transition = (mode & RUBBER_ADAPT_TRANSITION) ? GetTransitionLengthBefore(object) : 0;
    const double f = GetCurveStretchFactor(object);
    for (auto* c = CountedListFirst<RubberCurve>(object->ple_CurveList); c; c = CountedListNext(c)) {
        const uint32_t flags = LoadCurveFlags(c);
        if ((mode & RUBBER_ADAPT_RELATIVE) && !(flags & (RC_RELATIVE | RC_FOLLOWS_TRANSITION)))
            continue;
        const bool relative = (mode & RUBBER_ADAPT_RELATIVE) && (flags & RC_RELATIVE);
        // Without a transition before the object the span would be 0 and pull every point onto the
        // start, so such a curve keeps its positions.
        const bool followsTransition =
            (mode & RUBBER_ADAPT_TRANSITION) && (flags & RC_FOLLOWS_TRANSITION) && transition > 0;
        if (!relative && !followsTransition)
            continue;
        // A curve that qualifies both ways follows the source length.
        const double span = relative ? static_cast<double>(length) : transition;
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p)) {
            // Points without a relative position stay where they are.
            if (p->rp_RelPosition < 0.0)
                continue;
            StorePointPosition(c, p, RoundedPointPos(span * p->rp_RelPosition + object->ple_StartSample, f));
        }
        PointsChanged(c);
    }
}

// Scales the stored point positions directly, without going through source positions.
// rp_RelPosition stays as it is, being a fraction.
void ScaleObjectCurvePositions(PlayListEntry* object, double factor) {
    if (!object || IsUnitFactor(factor) || object->ple_CurveList.count <= 0)
        return;
    for (auto* c = CountedListFirst<RubberCurve>(object->ple_CurveList); c; c = CountedListNext(c)) {
        // These curves get their positions from rp_RelPosition in AdaptRubberCurvesToObject.
        if (LoadCurveFlags(c) & (RC_RELATIVE | RC_FOLLOWS_TRANSITION))
            continue;
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            StorePointPosition(c, p, RoundToInt(LoadPointPosition(p) * factor, 0.5));
        PointsChanged(c);
    }
}

void RemapCurvesToRange(TCountedList* curves, int32_t oldStart, int32_t oldEnd, double oldFactor,
                        int32_t newStart, int32_t newEnd, double newFactor) {
    // Also keeps the divisor of the relative position below above zero.
    if (!curves || oldStart >= oldEnd || newStart >= newEnd)
        return;
    // Kept as a double so an odd sum isn't cut: for 0..5 the middle is 2.5, putting 2 on the start
    // side and 3 on the end side. A point exactly on the middle counts as early.
    const double middle = (static_cast<double>(oldStart) + oldEnd) / 2.0;
    for (auto* c = CountedListFirst<RubberCurve>(*curves); c; c = CountedListNext(c)) {
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p)) {
            // Distances are measured in source samples, because the old and new point positions
            // may carry different stretch factors.
            const int64_t s = PointPosToSourcePos(LoadPointPosition(p), oldFactor);
            if (s > middle) {
                // Late points keep their distance to the end.
                const int64_t moved = s - oldEnd + newEnd;
                StorePointPosition(c, p, RoundedPointPos(static_cast<double>(moved), newFactor));
                // Taken from the unstretched source position: old range 0..1000, new 0..600, a
                // point at 900 moves to 500 and gets 500/600.
                p->rp_RelPosition =
                    (static_cast<double>(moved) - newStart) / (static_cast<double>(newEnd) - newStart);
            } else {
                // Early points keep their distance to the start.
                const int64_t moved = s - oldStart + newStart;
                StorePointPosition(c, p, RoundedPointPos(static_cast<double>(moved), newFactor));
            }
        }
        PointsChanged(c);
    }
}

// Unlike RemapCurvesToRange, measures every point from the start. Point position 3000 at old
// factor 2 is source 1500; moving the start from 1000 to 200 gives 700, then the new factor
// applies.
void ShiftCurvesToRange(TCountedList* curves, int32_t oldStart, double oldFactor, int32_t newStart,
                        double newFactor) {
    if (!curves)
        return;
    for (auto* c = CountedListFirst<RubberCurve>(*curves); c; c = CountedListNext(c)) {
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p)) {
            // The 64-bit cast keeps the shift from overflowing before the result is converted
            // back.
            const int64_t moved = static_cast<int64_t>(PointPosToSourcePos(LoadPointPosition(p), oldFactor)) -
                                  oldStart + newStart;
            StorePointPosition(c, p, RoundedPointPos(static_cast<double>(moved), newFactor));
        }
        PointsChanged(c);
    }
}
