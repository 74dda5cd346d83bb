// Points of curves: sorted insertion, clamped moves, deletion and the neighbour searches.
#include "model/RubberCurvesPoints.h"

#include "core/ProgramListeners.h"
#include "model/EffectParams.h"
#include "model/ListEntries.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesInternal.h"

#include "RuViCore/CoreLists.h"
#include "audio/samples/ElementPools.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <optional>
#include <vector>

using namespace rubbercurves;

namespace {

constexpr int32_t kPointValueLimit = 32767;

int32_t Clamp64(int64_t v, int64_t lo, int64_t hi) {
    return static_cast<int32_t>(std::max(lo, std::min(hi, v)));
}

void FillPoint(RubberCurve* curve, RubberPoint* p, int32_t position, int32_t value, uint32_t flags,
               double factor, int32_t reserved0, int32_t reserved1, double relPosition) {
    StorePointPosition(curve, p, position);
    StorePointValue(curve, p, value);
    PointFlagsRef(p).store(flags, std::memory_order_release);
    p->rp_Factor = factor;
    p->rp_Reserved[0] = reserved0;
    p->rp_Reserved[1] = reserved1;
    p->rp_RelPosition = relPosition;
}

// A filled point linked in front of before (null: at the end).
RubberPoint* LinkNewPoint(RubberCurve* curve, RubberPoint* before, int32_t position, int32_t value,
                          uint32_t flags, double factor, int32_t reserved0, int32_t reserved1,
                          double relPosition) {
    RubberPoint* p = CreateRubberListEntry(kUnit, __LINE__);
    if (!p)
        return nullptr;
    // Filled before it is linked: a reader never meets a half-made point.
    FillPoint(curve, p, position, value, flags, factor, reserved0, reserved1, relPosition);
    ListInsertBefore(&curve->rc_Points.list, &p->rp_Node, before ? &before->rp_Node : nullptr,
                     &curve->rc_Points.count);
    PointsChanged(curve);
    return p;
}

RubberCurve* CurveOf(PlayListEntry* object, int32_t id) {
    return FindRubberCurve(object, id, 0);
}

} // namespace

namespace rubbercurves {

int32_t PointArray::Nearest(int64_t x) const {
    const int32_t n = Count();
    if (n == 0)
        return -1;
    if (m_shortCount >= 0) {
        // The same rule over the walked points' positions.
        int64_t at[kShort];
        for (int32_t i = 0; i < n; ++i)
            at[i] = m_shortPositions[i];
        return NearestOfFew(at, n, x);
    }
    const int32_t k = LowerBound(x);
    if (k == 0)
        return 0;
    // The first of the points at the position before x (a step keeps its first point).
    const int32_t left = LowerBound(Position(k - 1));
    if (k == n)
        return left;
    return PositionDistance(Position(left), x) <= PositionDistance(Position(k), x) ? left : k;
}

} // namespace rubbercurves

RubberPoint* InsertRubberPoint(RubberCurve* curve, int32_t position, int32_t value, uint32_t flags,
                               double factor, int32_t reserved0, int32_t reserved1, double relPosition) {
    if (!curve)
        return nullptr;
    const PointArray points(curve);
    if (points.Failed())
        return nullptr;
    const int32_t q = points.UpperBound(position);
    const int32_t atPosition = q - points.LowerBound(position);
    if (atPosition >= 2) {
        // At most two points share a position (a step): the second one takes the new fields.
        RubberPoint* reused = points[q - 1];
        FillPoint(curve, reused, position, value, flags, factor, reserved0, reserved1, relPosition);
        return reused;
    }
    RubberPoint* before = q < points.Count() ? points[q] : nullptr;
    return LinkNewPoint(curve, before, position, value, flags, factor, reserved0, reserved1, relPosition);
}

RubberPoint* AppendRubberPoint(RubberCurve* curve, int32_t position, int32_t value, uint32_t flags,
                               double relPosition) {
    if (!curve)
        return nullptr;
    return LinkNewPoint(curve, nullptr, position, value, flags, 0.0, 0, 0, relPosition);
}

bool AppendRubberPoints(RubberCurve* curve, const RubberPointFields* points, int32_t count,
                        const PlayListEntry* relativeTo, bool unlocked) {
    if (!curve || count < 0 || (count > 0 && !points))
        return false;
    if (count == 0)
        return true;
    void* few[64];
    std::vector<void*> many;
    void** records = few;
    if (count > static_cast<int32_t>(std::size(few))) {
        try {
            many.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            return false;
        }
        records = many.data();
    }
    if (!TakeElements(POOL_RUBBERPOINT, sizeof(RubberPoint), kUnit, __LINE__, POOL_REFILL_COUNT, records,
                      count))
        return false;
    // Filled before they are linked: a reader never meets a half-made point. No other thread
    // reaches them before the link, so the stores are plain (the store epoch counts changes of
    // listed points; the link itself renews the curve's lookups).
    for (int32_t i = 0; i < count; ++i) {
        auto* p = new (records[i]) RubberPoint{};
        const RubberPointFields& f = points[i];
        p->rp_Position = f.position;
        p->rp_Value = f.value;
        p->rp_Flags = f.flags;
        p->rp_RelPosition = f.relPosition;
        if (f.relPosition < 0.0 && relativeTo)
            SetPointRelativePosition(p, relativeTo);
    }
    {
        std::optional<CListAccess> access;
        if (!unlocked)
            access.emplace();
        for (int32_t i = 0; i < count; ++i)
            ListAddTail(&curve->rc_Points.list, &static_cast<RubberPoint*>(records[i])->rp_Node,
                        &curve->rc_Points.count, -2);
    }
    PointsChanged(curve);
    return true;
}

RubberPoint* AddCurvePoint(PlayListEntry* object, RubberCurve* curve, int32_t position, int32_t value,
                           uint32_t flags, double factor, int32_t reserved0, int32_t reserved1,
                           double relPosition, int scale) {
    if (!object || !curve)
        return nullptr;
    const double f = GetCurveStretchFactor(object);
    const int32_t x = scale ? SourcePosToPointPos(position, f) : position;
    if (relPosition < 0.0 && object->ple_StartSample < object->ple_EndSample)
        relPosition = (static_cast<double>(PointPosToSourcePos(x, f)) - object->ple_StartSample) /
                      (static_cast<double>(object->ple_EndSample) - object->ple_StartSample);
    RubberPoint* p = InsertRubberPoint(curve, x, value, flags, factor, reserved0, reserved1, relPosition);
    if (p)
        SendCurveEvent(nullptr, object, PE_CURVE_POINTS, curve->rc_EffectId);
    return p;
}

RubberPoint* AddCurvePointById(PlayListEntry* object, int32_t id, int32_t position, int32_t value,
                               uint32_t flags, double factor, int32_t reserved0, int32_t reserved1,
                               double relPosition, int scale) {
    return AddCurvePoint(object, FindRubberCurve(object, id, 1), position, value, flags, factor, reserved0,
                         reserved1, relPosition, scale);
}

namespace {

// The positions of a point's neighbours in its list, each when there is one.
struct Neighbours {
    bool hasPrev = false, hasNext = false;
    int32_t prev = 0, next = 0;
};

Neighbours NeighboursOf(const RubberPoint* point) {
    Neighbours n;
    if (auto* prev = reinterpret_cast<const RubberPoint*>(ListPrev(&point->rp_Node)))
        n.hasPrev = true, n.prev = LoadPointPosition(prev);
    if (const RubberPoint* next = CountedListNext(point))
        n.hasNext = true, n.next = LoadPointPosition(next);
    return n;
}

// MovePointClamped with the object's stretch factor and the neighbours' positions at hand.
void MoveBetween(PlayListEntry* object, RubberCurve* curve, RubberPoint* point, int32_t position, int32_t value,
                 double factor, const Neighbours& around) {
    int32_t lo = 0, hi = 0;
    if (!PointSpan(object, factor, &lo, &hi))
        return;
    int64_t low = lo, high = hi;
    if (around.hasPrev)
        low = std::max<int64_t>(low, around.prev);
    if (around.hasNext)
        high = std::min<int64_t>(high, around.next);
    // Neighbours outside the span leave no room: the lower limit wins.
    const int32_t x = Clamp64(position, low, std::max(low, high));
    if (curve) {
        int32_t vmin = 0, vmax = 0;
        GetSFXValueRange(curve->rc_EffectId, &vmin, &vmax);
        value = Clamp64(value, vmin, std::max(vmin, vmax));
    }
    StorePointField(curve, point->rp_Position, x);
    StorePointField(curve, point->rp_Value, value);
    point->rp_RelPosition = (static_cast<double>(x) - lo) / (static_cast<double>(hi) - lo);
}

void MoveClamped(PlayListEntry* object, RubberCurve* curve, RubberPoint* point, int32_t position, int32_t value,
                 double factor) {
    MoveBetween(object, curve, point, position, value, factor, NeighboursOf(point));
}

} // namespace

void MovePointClamped(PlayListEntry* object, RubberCurve* curve, RubberPoint* point, int32_t position,
                      int32_t value) {
    if (!object || !point || value == RUBBER_NO_VALUE)
        return;
    MoveClamped(object, curve, point, position, value, GetCurveStretchFactor(object));
}

void ResetPointToDefault(PlayListEntry* object, RubberCurve* curve, RubberPoint* point) {
    if (!curve || !point)
        return;
    MovePointClamped(object, curve, point, LoadPointPosition(point), GetCurveDefaultValue(curve));
}

void SetPointFields(RubberPoint* point, int32_t position, int32_t value, double relPosition) {
    if (!point)
        return;
    StorePointPosition(point, position);
    StorePointValue(point, value);
    point->rp_RelPosition = relPosition;
}

void SetPointRelativePosition(RubberPoint* point, const PlayListEntry* object) {
    if (!point || !object || object->ple_StartZeit >= object->ple_EndZeit)
        return; // an empty span has no relative positions
    point->rp_RelPosition =
        (static_cast<double>(GetPointTimelinePos(point, object)) - object->ple_StartZeit) /
        (static_cast<double>(object->ple_EndZeit) - object->ple_StartZeit);
}

void UpdatePointRelativePositions(const PlayListEntry* object, RubberCurve* curve) {
    if (!object || !curve || object->ple_StartZeit >= object->ple_EndZeit)
        return;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        SetPointRelativePosition(p, object);
}

void SetPointFlags(RubberPoint* point, uint32_t bits, int on) {
    if (!point)
        return;
    if (on)
        PointFlagsRef(point).fetch_or(bits, std::memory_order_acq_rel);
    else
        PointFlagsRef(point).fetch_and(~bits, std::memory_order_acq_rel);
}

void SelectPoint(RubberPoint* point, int on) {
    SetPointFlags(point, RP_SELECTED, on);
}

void DeleteCurvePoint(RubberPoint* point, RubberCurve* curve) {
    if (!point || !curve)
        return;
    ListRemove(&point->rp_Node, &curve->rc_Points.count, 0);
    PointsChanged(curve);
    FreeRubberListEntry(point);
}

void DeletePointsInRange(PlayListEntry* object, int32_t id, int32_t from, int32_t to) {
    RubberCurve* curve = FindRubberCurve(object, id, 1);
    if (!curve)
        return;
    const double f = GetCurveStretchFactor(object);
    const int32_t lo = std::min(from, to);
    const int32_t hi = std::max(from, to);
    for (RubberPoint* p = CountedListFirst<RubberPoint>(curve->rc_Points); p;) {
        RubberPoint* next = CountedListNext(p);
        const int32_t s = GetPointSourcePos(p, f);
        const bool inside = from < to ? (lo <= s && s < hi) : (lo < s && s <= hi);
        if (inside)
            DeleteCurvePoint(p, curve);
        p = next;
    }
}

void InvertCurveValues(PlayListEntry* object, int32_t id) {
    RubberCurve* curve = CurveOf(object, id);
    if (!curve)
        return;
    // The one value without a negative keeps to the range.
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        StorePointValue(curve, p, Clamp64(-static_cast<int64_t>(LoadPointValue(p)), INT32_MIN, INT32_MAX));
}

void AddToPointValue(PlayListEntry* object, RubberPoint* point, int32_t delta) {
    (void)object;
    if (!point)
        return;
    const int64_t v = static_cast<int64_t>(LoadPointValue(point)) + delta;
    StorePointValue(point, Clamp64(v, -kPointValueLimit, kPointValueLimit));
}

namespace {

// NearestPoint. linksOwner: asked by the thread that changes the curve's links (a writer looking
// up the point it is about to write), so they cannot change while a short curve is walked and it
// is walked without the list lock; the index's array is made under the lock as always.
RubberPoint* Nearest(const RubberCurve* curve, int32_t position, bool linksOwner) {
    RubberPoint* few[kShort];
    if (const int32_t n = linksOwner ? WalkShortCurve(curve, few) : -1; n >= 0) {
        int64_t at[kShort];
        for (int32_t i = 0; i < n; ++i)
            at[i] = LoadPointPosition(few[i]);
        const int32_t i = NearestOfFew(at, n, position);
        return i < 0 ? nullptr : few[i];
    }
    const PointArray points(curve);
    const int32_t i = points.Failed() ? -1 : points.Nearest(position);
    return i < 0 ? nullptr : points[i];
}

// FindOrCreatePointNear; linksOwner as for Nearest.
RubberPoint* CatchOrCreate(RubberCurve* curve, int32_t position, int create, bool linksOwner) {
    RubberPoint* p = Nearest(curve, position, linksOwner);
    if (p && PositionDistance(LoadPointPosition(p), position) < RUBBER_POINT_CATCH_DISTANCE)
        return p;
    if (!create)
        return nullptr;
    return InsertRubberPoint(curve, position, GetCurveDefaultValue(curve), 0, 0.0, 0, 0,
                             RUBBER_POINT_NO_RELPOS);
}

} // namespace

RubberPoint* NearestPoint(const RubberCurve* curve, int32_t position) {
    return curve ? Nearest(curve, position, false) : nullptr;
}

RubberPoint* FindOrCreatePointNear(RubberCurve* curve, int32_t position, int create) {
    return curve ? CatchOrCreate(curve, position, create, false) : nullptr;
}

RubberPoint* FindPointAt(PlayListEntry* object, RubberCurve* curve, int32_t timelinePos, int create) {
    if (!object || !curve)
        return nullptr;
    return FindOrCreatePointNear(curve, TimelinePosToPointPos(object, timelinePos), create);
}

RubberPoint* FindPointAtById(PlayListEntry* object, int32_t id, int32_t timelinePos, int create) {
    return FindPointAt(object, FindRubberCurve(object, id, create), timelinePos, create);
}

namespace {

// The value the curve's lookups give at the timeline position is the point's: it lies there and
// no neighbour does (a step's first point is the one found, and at the curve's end the last),
// with a factor that keeps the order, so the search lands on it.
bool PointSettlesValue(const PlayListEntry* object, int32_t pointPosition, const Neighbours& around,
                       int32_t timelinePos, double factor) {
    if (!FactorKeepsOrder(factor) || PointToTimelinePos(object, pointPosition, factor) != timelinePos)
        return false;
    return (!around.hasPrev || PointToTimelinePos(object, around.prev, factor) != timelinePos) &&
           (!around.hasNext || PointToTimelinePos(object, around.next, factor) != timelinePos);
}

// The point of a curve of at most kShort points that a key write at the point position catches,
// with its neighbours, walked by the thread that changes the curve's links (no lock); false for a
// longer curve or when no point is within reach.
bool CatchInShortCurve(const RubberCurve* curve, int32_t position, RubberPoint** caught, Neighbours* around) {
    RubberPoint* few[kShort];
    const int32_t n = WalkShortCurve(curve, few);
    if (n < 0)
        return false;
    int64_t at[kShort];
    for (int32_t i = 0; i < n; ++i)
        at[i] = LoadPointPosition(few[i]);
    const int32_t i = NearestOfFew(at, n, position);
    if (i < 0 || PositionDistance(at[i], position) >= RUBBER_POINT_CATCH_DISTANCE)
        return false;
    *caught = few[i];
    around->hasPrev = i > 0;
    around->prev = i > 0 ? static_cast<int32_t>(at[i - 1]) : 0;
    around->hasNext = i + 1 < n;
    around->next = i + 1 < n ? static_cast<int32_t>(at[i + 1]) : 0;
    return true;
}

bool SetPoint(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value, const GUID* plugin,
              const GUID* param, int32_t* valueAt) {
    if (valueAt)
        *valueAt = RUBBER_NO_VALUE;
    if (!object || object->ple_EndSample <= object->ple_StartSample || value == RUBBER_NO_VALUE)
        return false;
    RubberCurve* curve = FindRubberCurveChecked(object, id, plugin, param, 1);
    if (!curve)
        return false;
    // As FindPointAt and MovePointClamped, with the stretch factor read once. This writes the
    // curve: its links change on this thread only.
    const double factor = GetCurveStretchFactor(object);
    const int32_t at = TimelineToPointPos(object, timelinePos, factor);
    // A key written again at its place (a drag) catches a point of a short curve: the walk that
    // finds it gives its neighbours, which the move and the settling need, and no other thread
    // changes positions or links meanwhile.
    RubberPoint* point = nullptr;
    Neighbours around;
    if (!CatchInShortCurve(curve, at, &point, &around)) {
        point = CatchOrCreate(curve, at, 1, true);
        if (!point)
            return false;
        around = NeighboursOf(point);
    }
    MoveBetween(object, curve, point, LoadPointPosition(point), value, factor, around);
    if (valueAt && PointSettlesValue(object, LoadPointPosition(point), around, timelinePos, factor))
        *valueAt = LoadPointValue(point);
    if (!CurveSwitchedOn(object, id)) {
        const int32_t def = DefaultValue(id, RUBBER_NO_VALUE);
        if (def == RUBBER_NO_VALUE || value != def)
            SetRubberCurveActive(object, id, plugin, param);
    }
    SendCurveEvent(nullptr, object, PE_CURVE_POINTS, id);
    return true;
}

} // namespace

bool SetRubberPoint(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value, const GUID* plugin,
                    const GUID* param) {
    return SetPoint(object, id, timelinePos, value, plugin, param, nullptr);
}

bool SetRubberPointKnown(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value, int32_t* valueAt) {
    return SetPoint(object, id, timelinePos, value, nullptr, nullptr, valueAt);
}

bool RubberPointHolds(PlayListEntry* object, int32_t id, int32_t timelinePos, int32_t value) {
    if (!object || object->ple_EndSample <= object->ple_StartSample || value == RUBBER_NO_VALUE)
        return false;
    const RubberCurve* curve = CurveOf(object, id);
    if (!curve)
        return false;
    // A value that would switch the curve on is a change.
    if (!CurveSwitchedOn(object, id)) {
        const int32_t def = DefaultValue(id, RUBBER_NO_VALUE);
        if (def == RUBBER_NO_VALUE || value != def)
            return false;
    }
    int32_t vmin = 0, vmax = 0;
    GetSFXValueRange(curve->rc_EffectId, &vmin, &vmax);
    if (value < vmin || value > std::max(vmin, vmax))
        return false;
    const double factor = GetCurveStretchFactor(object);
    const int32_t at = TimelineToPointPos(object, timelinePos, factor);
    int32_t lo = 0, hi = 0;
    if (!PointSpan(object, factor, &lo, &hi) || at < lo || at > hi)
        return false;
    // The point SetRubberPoint would move: already there with the value and its place in the span.
    // Asked by the writer about to write the curve, whose links change on its thread only.
    const RubberPoint* p = Nearest(curve, at, true);
    return p && LoadPointPosition(p) == at && LoadPointValue(p) == value &&
           p->rp_RelPosition == (static_cast<double>(at) - lo) / (static_cast<double>(hi) - lo);
}

namespace {

// The index of the point at the position, else of the last one before it, else 0; -1 for a
// negative position or no points.
int32_t AtOrBeforeIndex(const PointArray& points, int32_t position) {
    if (position < 0 || points.Failed() || points.Count() == 0)
        return -1;
    const int32_t k = points.LowerBound(position);
    if (k < points.Count() && points.Position(k) == position)
        return k;
    return k > 0 ? k - 1 : 0;
}

} // namespace

RubberPoint* FindPointAtOrBefore(PlayListEntry* object, int32_t id, int32_t position) {
    const RubberCurve* curve = CurveOf(object, id);
    if (!curve)
        return nullptr;
    const PointArray points(curve);
    const int32_t i = AtOrBeforeIndex(points, position);
    return i < 0 ? nullptr : points[i];
}

int32_t GetPointValueAtOrBefore(PlayListEntry* object, int32_t id, int32_t position) {
    const RubberCurve* curve = CurveOf(object, id);
    if (!curve)
        return DefaultValue(id, 0);
    const PointArray points(curve);
    const int32_t i = AtOrBeforeIndex(points, position);
    return i < 0 ? DefaultValue(id, 0) : points.Value(i);
}

int32_t GetPointValueAtOrAfter(PlayListEntry* object, int32_t id, int32_t position) {
    const RubberCurve* curve = CurveOf(object, id);
    if (!curve)
        return DefaultValue(id, 0);
    const PointArray points(curve);
    const int32_t n = points.Failed() ? 0 : points.Count();
    if (n == 0)
        return DefaultValue(id, 0);
    const int32_t k = position <= 0 ? n : points.LowerBound(position);
    return points.Value(k < n ? k : n - 1);
}

RubberPoint* NextPointAfter(const RubberCurve* curve, int32_t position) {
    if (!curve)
        return nullptr;
    const PointArray points(curve);
    const int32_t i = points.Failed() ? -1 : points.Nearest(position);
    if (i < 0)
        return nullptr;
    const int32_t n = points.Count();
    const int32_t p = points.Position(i);
    if (PositionDistance(position, p) >= RUBBER_POINT_CATCH_DISTANCE) {
        if (position < p)
            return points[i];
        return i + 1 < n && position < points.Position(i + 1) ? points[i + 1] : nullptr;
    }
    // Within reach of the point: the next position, past a step partner.
    const int32_t k = points.UpperBound(p);
    return k < n ? points[k] : nullptr;
}

RubberPoint* PrevPointBefore(const RubberCurve* curve, int32_t position) {
    if (!curve)
        return nullptr;
    const PointArray points(curve);
    const int32_t i = points.Failed() ? -1 : points.Nearest(position);
    if (i < 0)
        return nullptr;
    const int32_t p = points.Position(i);
    if (PositionDistance(position, p) >= RUBBER_POINT_CATCH_DISTANCE) {
        if (position > p)
            return points[i];
        return i > 0 && position > points.Position(i - 1) ? points[i - 1] : nullptr;
    }
    const int32_t k = points.LowerBound(p);
    return k > 0 ? points[k - 1] : nullptr;
}

RubberPoint* NextPointOrLast(const RubberCurve* curve, int32_t position) {
    RubberPoint* p = NextPointAfter(curve, position);
    return p ? p : (curve ? CountedListLast<RubberPoint>(curve->rc_Points) : nullptr);
}

RubberPoint* PrevPointOrFirst(const RubberCurve* curve, int32_t position) {
    RubberPoint* p = PrevPointBefore(curve, position);
    return p ? p : (curve ? CountedListFirst<RubberPoint>(curve->rc_Points) : nullptr);
}

void ClearPointSelection(RubberCurve* curve) {
    if (!curve)
        return;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        SelectPoint(p, 0);
}

void ClearPointSelection(PlayListEntry* object, int32_t id) {
    ClearPointSelection(CurveOf(object, id));
}

void ClearPointSelection(PlayListEntry* object) {
    ClearPointSelection(FindEditCurve(object));
}

RubberPoint* NextSelectedPointAfter(const RubberCurve* curve, const RubberPoint* point) {
    if (!curve || !point)
        return nullptr;
    const int32_t after = LoadPointPosition(point);
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (LoadPointPosition(p) > after && (PointFlagsRef(p).load(std::memory_order_acquire) & RP_SELECTED))
            return p;
    return nullptr;
}

RubberPoint* FindPointNear(PlayListEntry* object, int32_t id, int32_t position, int32_t tolerance) {
    const RubberCurve* curve = FindRubberCurve(object, id, 1);
    if (!curve)
        return nullptr;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (PositionDistance(LoadPointPosition(p), position) < tolerance)
            return p;
    return nullptr;
}

RubberPoint* FirstSelectedPoint(const RubberCurve* curve) {
    if (!curve)
        return nullptr;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (PointFlagsRef(p).load(std::memory_order_acquire) & RP_SELECTED)
            return p;
    return nullptr;
}

RubberPoint* FirstSelectedPointById(PlayListEntry* object, int32_t id) {
    return FirstSelectedPoint(CurveOf(object, id));
}
