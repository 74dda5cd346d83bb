// Curve values: position conversions, the interpolation between points (linear or natural cubic
// spline) and the lock-free access to the fields readers on other threads see.
#include "model/RubberCurves.h"

#include "RuViCore/NumericHelpers.h"
#include "model/ObjectListServices.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesSpline.h"

#include <cmath>
#include <limits>

using namespace rubbercurves;

namespace {

// Counts the stores of a point position or value whose curve is not known: they may have
// changed any curve, and every point array's copies are current only while it stands still.
std::atomic<uint64_t> g_pointEpoch{0};

// Presents the points by timeline position, converting on each call. It keeps a reference to the
// point array, so it must not outlive it.
struct TimelineAccess {
    const PlayListEntry* object;
    double factor;
    const PointArray& points;
    int32_t Position(int32_t i) const { return PointToTimelinePos(object, points.Position(i), factor); }
};

// The first index in [from, count) whose timeline position is at or after t (count for none).
int32_t FirstAtOrAfter(const TimelineAccess& at, int32_t from, int32_t t) {
    const PointArray& points = at.points;
    if (IsUnitFactor(at.factor) && t != std::numeric_limits<int32_t>::min()) {
        // Unstretched: the timeline position at or after t is a point position at or after this.
        const int64_t x = static_cast<int64_t>(t) - at.object->ple_StartZeit + at.object->ple_StartSample;
        // For an object starting at 1000 on the timeline and at 200 in its source, t = 1500 gives
        // x = 700. The 64-bit sum cannot overflow.
        return points.Partition(from, [x](int32_t p) { return p >= x; });
    }
    // Compares the converted position itself, so the result agrees with what Position() tells the
    // callers, rounding included. The search needs positions that do not fall as the index rises.
    return points.Partition(from,
                            [&](int32_t p) { return PointToTimelinePos(at.object, p, at.factor) >= t; });
}

// The walk over the points as the linear rule states it, for factors that do not keep the
// order of positions (negative ones).
int32_t LinearByWalk(const PlayListEntry* object, const TimelineAccess& at, int32_t t, int32_t def) {
    const PointArray& points = at.points;
    // The left border starts at the object's start, or at t when t lies earlier, with the first
    // point's value: the curve is flat before its first point.
    int64_t p0 = std::min(object->ple_StartZeit, t);
    int32_t y0 = points.Value(0);
    int32_t from = 0;
    if (at.Position(0) <= t) {
        p0 = at.Position(0);
        from = 1;
    }
    int64_t p1 = 0;
    int32_t y1 = 0;
    bool right = false;
    for (int32_t i = from; i < points.Count(); ++i) {
        const int32_t pos = at.Position(i);
        if (p0 <= t && t <= pos) {
            p1 = pos;
            y1 = points.Value(i);
            right = true;
            break;
        }
        // Reached only when pos lies before t, because p0 never exceeds t; p0 therefore stays at
        // or before t for the next segment.
        p0 = pos;
        y0 = points.Value(i);
    }
    if (!right) {
        // No segment encloses t, so the last value walked over holds up to the object's end or t,
        // whichever is later.
        p1 = std::max(object->ple_EndZeit, t);
        y1 = y0;
    }
    if (p0 > t || t > p1)
        return def;
    // Also keeps the division below from dividing by zero.
    if (t == p0 || p1 == p0)
        return y0;
    if (t == p1)
        return y1;
    return RoundToInt(y0 + static_cast<double>(t - p0) * (static_cast<double>(y1) - y0) /
                               static_cast<double>(p1 - p0),
                      0.5);
}

// Needs at least one point and positions that do not fall with the index; GetCurveValueAt sends
// other factors to LinearByWalk.
int32_t Linear(const TimelineAccess& at, int32_t t) {
    const PointArray& points = at.points;
    const int32_t n = points.Count();
    if (at.Position(0) > t)
        return points.Value(0); // flat before the first point
    // Starting at 1 ensures that point k - 1 exists. At positions 100, 200, 200 with values 0, 50,
    // 80, t = 200 finds k = 1 and gives 50, the left value of the step.
    const int32_t k = FirstAtOrAfter(at, 1, t);
    if (k >= n)
        return points.Value(n - 1); // flat after the last point
    const int64_t p0 = at.Position(k - 1);
    const int64_t p1 = at.Position(k);
    const int32_t y0 = points.Value(k - 1);
    const int32_t y1 = points.Value(k);
    // t can equal p0 only at point 0, since a later point lying at t would itself have been found
    // as k.
    if (t == p0 || p1 == p0)
        return y0; // the left value of a step holds at its position
    if (t == p1)
        return y1;
    // The value difference is taken in double, as two int32 values can lie further apart than an
    // int32 holds. Between (100, 0) and (200, 50), t = 150 gives 0 + 50 * 50 / 100 = 25.
    return RoundToInt(y0 + static_cast<double>(t - p0) * (static_cast<double>(y1) - y0) /
                               static_cast<double>(p1 - p0),
                      0.5);
}

int32_t Spline(const TimelineAccess& at, int32_t t, int32_t def) {
    const PointArray& points = at.points;
    const int32_t n = points.Count();
    if (t <= at.Position(0))
        return points.Value(0);
    if (t >= at.Position(n - 1))
        return points.Value(n - 1);
    // The tests above leave t strictly between the first and the last position, so the search can
    // start at 1 and the segment from j - 1 to j encloses t.
    const int32_t j = FirstAtOrAfter(at, 1, t);
    if (j >= n)
        return points.Value(n - 1);
    // When a step lies at t, j is its first point, so the left value is returned.
    if (at.Position(j) == t)
        return points.Value(j);
    // A step (two points at one position) has no spline through it: the segment's spline runs
    // between the steps on either side.
    int32_t first = j - 1;
    // With positions 0, 100, 100, 200, 300 and t = 250, j is 4 and first goes from 3 to 2,
    // stopping at the second point of the step; last stays 4. The knots are then points 2 to 4.
    // Points j - 1 and j never share a position here, as one lies before t and the other after it.
    while (first > 0 && at.Position(first - 1) != at.Position(first))
        --first;
    int32_t last = j;
    while (last + 1 < n && at.Position(last + 1) != at.Position(last))
        ++last;
    std::vector<SplineKnot> knots;
    CSpline spline;
    try {
        knots.reserve(static_cast<size_t>(last - first + 1));
        for (int32_t i = first; i <= last; ++i)
            knots.push_back({at.Position(i), points.Value(i)});
    } catch (const std::bad_alloc&) {
        return def;
    }
    if (!spline.SetPoints(static_cast<int32_t>(knots.size()), knots.data()))
        return def;
    // The spline counts its knots from first, so the indices are shifted: in the example above the
    // interval is 1 to 2.
    return RoundToInt(spline.Evaluate(t, j - 1 - first, j - first), 0.5);
}

} // namespace

namespace rubbercurves {

uint64_t PointEpoch() {
    // The acquire pairs with the increment in PointStored: a reader that sees the new count also
    // sees what the storing thread wrote before it.
    return g_pointEpoch.load(std::memory_order_acquire);
}

void PointStored(const RubberCurve* curve) {
    // A store counted in the curve's own index leaves the copies of other curves current. Without
    // a curve or an index the shared count rises, which outdates the copies of every curve.
    if (RubberCurveIndex* index = curve ? OwnIndex(curve) : nullptr)
        index->CountStore();
    else
        g_pointEpoch.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace rubbercurves

void StorePointPosition(RubberPoint* point, int32_t position) {
    // The null curve stands for an unknown one, which PointStored counts against all curves; where
    // the curve is known, the overload taking it spares the others.
    StorePointField(nullptr, point->rp_Position, position);
}

void StorePointValue(RubberPoint* point, int32_t value) {
    StorePointField(nullptr, point->rp_Value, value);
}

void StorePointPosition(RubberCurve* curve, RubberPoint* point, int32_t position) {
    StorePointField(curve, point->rp_Position, position);
}

void StorePointValue(RubberCurve* curve, RubberPoint* point, int32_t value) {
    StorePointField(curve, point->rp_Value, value);
}

// The conversions that take no factor ask for it on every call, so code converting many positions
// does better to fetch it once and pass it on.
double GetCurveStretchFactor(const PlayListEntry* object) {
    return GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, nullptr);
}

int32_t SourcePosToPointPos(int32_t sourcePos, double factor) {
    return ToPointPos(sourcePos, factor);
}

int32_t SourcePosToPointPos(const PlayListEntry* object, int32_t sourcePos) {
    return SourcePosToPointPos(sourcePos, GetCurveStretchFactor(object));
}

int32_t PointPosToSourcePos(int32_t pointPos, double factor) {
    return ToSourcePos(pointPos, factor);
}

int32_t PointPosToSourcePos(const PlayListEntry* object, int32_t pointPos) {
    return PointPosToSourcePos(pointPos, GetCurveStretchFactor(object));
}

int32_t GetPointSourcePos(const RubberPoint* point, double factor) {
    // A null point gives -1 instead of a position, so callers must check for null where -1 could
    // be mistaken for one.
    return point ? ToSourcePos(LoadPointPosition(point), factor) : -1;
}

int32_t GetPointSourcePos(const RubberPoint* point, const PlayListEntry* object) {
    return GetPointSourcePos(point, GetCurveStretchFactor(object));
}

int32_t TimelinePosToPointPos(const PlayListEntry* object, int32_t timelinePos, double factor) {
    return TimelineToPointPos(object, timelinePos, factor);
}

int32_t TimelinePosToPointPos(const PlayListEntry* object, int32_t timelinePos) {
    return TimelinePosToPointPos(object, timelinePos, GetCurveStretchFactor(object));
}

int32_t PointPosToTimelinePos(const PlayListEntry* object, int32_t pointPos, double factor) {
    return PointToTimelinePos(object, pointPos, factor);
}

int32_t GetPointTimelinePos(const RubberPoint* point, const PlayListEntry* object, double factor) {
    return point ? PointToTimelinePos(object, LoadPointPosition(point), factor) : -1;
}

int32_t GetPointTimelinePos(const RubberPoint* point, const PlayListEntry* object) {
    return GetPointTimelinePos(point, object, GetCurveStretchFactor(object));
}

int32_t GetCurveDefaultValue(const RubberCurve* curve) {
    return curve ? DefaultValue(curve->rc_EffectId, 0) : 0;
}

int32_t GetPointValue(const RubberPoint* point, int32_t id) {
    // The id matters only for a null point, where it selects the default.
    return point ? LoadPointValue(point) : DefaultValue(id, 0);
}

int32_t GetCurveValueAt(const PlayListEntry* object, const RubberCurve* curve, int32_t timelinePos,
                        double factor) {
    if (!curve)
        return 0;
    const PointArray points(curve);
    // A single point holds its value everywhere, so it needs no object; with two or more, the
    // object is required to place them on the timeline.
    if (points.Failed() || points.Count() == 0 || (points.Count() > 1 && !object))
        return GetCurveDefaultValue(curve);
    if (points.Count() == 1)
        return points.Value(0);
    const TimelineAccess at{object, factor, points};
    // Linear and Spline search by position and so rely on the order of the points. A factor that
    // breaks it takes the walk, which is linear even for a curve flagged RC_SPLINE.
    if (!FactorKeepsOrder(factor))
        return LinearByWalk(object, at, timelinePos, GetCurveDefaultValue(curve));
    if (LoadCurveFlags(curve) & RC_SPLINE)
        return Spline(at, timelinePos, GetCurveDefaultValue(curve));
    return Linear(at, timelinePos);
}

int32_t GetRubberValueAt(PlayListEntry* object, int32_t timelinePos, int32_t id, const GUID* plugin,
                         const GUID* param) {
    const RubberCurve* curve = FindRubberCurveChecked(object, id, plugin, param, 0);
    // A curve that is not found gives the default of the id here, whereas GetCurveValueAt returns
    // 0 for a null curve. Testing for points first also avoids asking for the stretch factor
    // needlessly.
    if (!curve || CountedListFirst<RubberPoint>(curve->rc_Points) == nullptr)
        return DefaultValue(id, 0);
    return GetCurveValueAt(object, curve, timelinePos, GetCurveStretchFactor(object));
}

void UpdateCurveValueRange(RubberCurve* curve) {
    if (!curve)
        return;
    // The range starts afresh at the 16-bit limits and is only widened, so it shrinks back once an
    // outlying point is gone. Values 0 and 40000 give -32768 to 40000; a curve without points
    // keeps the 16-bit range.
    int32_t low = -32768;
    int32_t high = 32767;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
        low = std::min(low, LoadPointValue(p));
        high = std::max(high, LoadPointValue(p));
    }
    curve->rc_RangeLow = low;
    curve->rc_RangeHigh = high;
}
