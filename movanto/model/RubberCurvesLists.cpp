// Curve records and lists of curves: creation, freeing, finding, copying; the point index.
#include "model/RubberCurves.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "model/ListEntries.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesPoints.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

using namespace rubbercurves;

namespace {

constexpr int32_t kRangeLow = -32768;
constexpr int32_t kRangeHigh = 32767;

// The count as another thread may read it while the list changes.
int32_t PointCount(const RubberCurve* curve) {
    return std::atomic_ref<int32_t>(const_cast<RubberCurve*>(curve)->rc_Points.count)
        .load(std::memory_order_acquire);
}

// Unlinks the curve from the list and frees it.
void RemoveAndFree(TCountedList* list, RubberCurve* curve) {
    ListRemove(&curve->rc_Node, &list->count, 0);
    FreeRubberCurve(&curve);
}

std::atomic<uint64_t> g_linkChanges{0};

} // namespace

uint64_t RubberPointLinkChanges() {
    return g_linkChanges.load(std::memory_order_relaxed);
}

namespace rubbercurves {

void MakeListReady(TCountedList* list) {
    if (!list->list.head && !list->list.tailPred)
        CountedListInit(list, 0);
}

void PointsChanged(RubberCurve* curve) {
    g_linkChanges.fetch_add(1, std::memory_order_relaxed);
    if (RubberCurveIndex* index = OwnIndex(curve))
        index->generation.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t CurveStores(const RubberCurve* curve) {
    const RubberCurveIndex* index = OwnIndex(curve);
    return index ? index->stores.load(std::memory_order_acquire) : 0;
}

bool CopiesCurrent(const RubberCurve* curve, const PointSnapshot& snapshot) {
    return snapshot.stores == CurveStores(curve) && snapshot.epoch == PointEpoch();
}

std::shared_ptr<const PointSnapshot> GetPointSnapshot(const RubberCurve* curve, bool* current) {
    bool ignored = false;
    bool& copiesCurrent = current ? *current : ignored;
    copiesCurrent = false;
    RubberCurveIndex* index = OwnIndex(curve);
    if (!index)
        return nullptr;
    // The list's links change under the list lock (another thread may be appending): the ends and
    // the walk are read under it too.
    CListAccess access;
    const uint32_t generation = index->generation.load(std::memory_order_acquire);
    const uint64_t stores = index->stores.load(std::memory_order_acquire);
    const uint64_t epoch = PointEpoch();
    std::shared_ptr<const PointSnapshot> snapshot = index->Load();
    const RubberPoint* first = CountedListFirst<RubberPoint>(curve->rc_Points);
    const RubberPoint* last = CountedListLast<RubberPoint>(curve->rc_Points);
    // The count and the ends also catch points linked by code that does not report its changes.
    const bool linksStand = snapshot && snapshot->generation == generation &&
                            snapshot->count == PointCount(curve) && snapshot->first == first &&
                            snapshot->last == last;
    if (linksStand && snapshot->stores == stores && snapshot->epoch == epoch) {
        copiesCurrent = true;
        return snapshot;
    }
    // Every other lookup waits for the list lock held here: an array that the index alone holds
    // is nobody else's.
    std::shared_ptr<PointSnapshot> fresh;
    if (snapshot) {
        snapshot.reset();
        std::shared_ptr<const PointSnapshot> taken = index->Take();
        if (taken && taken.use_count() == 1) {
            // Pairs with the release of the last other holder's reference.
            std::atomic_thread_fence(std::memory_order_acquire);
            TellArrayTaken(taken.get());
            fresh = std::const_pointer_cast<PointSnapshot>(std::move(taken));
        } else if (taken && linksStand) {
            // Still read on another thread: it serves as it is, its lookups reading the points
            // themselves (the copies are of an earlier epoch).
            index->Store(taken);
            return taken;
        }
    }
    if (fresh && linksStand) {
        // Only positions or values were stored since (a drag writing keys step by step): the
        // copies are taken again from the same points.
        for (size_t i = 0; i < fresh->points.size(); ++i) {
            fresh->positions[i] = LoadPointPosition(fresh->points[i]);
            fresh->values[i] = LoadPointValue(fresh->points[i]);
        }
        fresh->stores = stores;
        fresh->epoch = epoch;
        std::shared_ptr<const PointSnapshot> result = std::move(fresh);
        index->Store(result);
        copiesCurrent = CopiesCurrent(curve, *result);
        return result;
    }
    // An array nobody else holds is filled again in place: links changed (a point added or
    // removed while keys are written) then cost no allocation.
    if (fresh) {
        fresh->points.clear();
        fresh->positions.clear();
        fresh->values.clear();
    }
    try {
        if (!fresh)
            fresh = std::make_shared<PointSnapshot>();
        fresh->points.reserve(static_cast<size_t>(std::max(PointCount(curve), 0)));
        fresh->positions.reserve(fresh->points.capacity());
        fresh->values.reserve(fresh->points.capacity());
        for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
            fresh->points.push_back(p);
            fresh->positions.push_back(LoadPointPosition(p));
            fresh->values.push_back(LoadPointValue(p));
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    fresh->generation = generation;
    fresh->stores = stores;
    fresh->epoch = epoch;
    fresh->count = static_cast<int32_t>(fresh->points.size());
    fresh->first = fresh->points.empty() ? nullptr : fresh->points.front();
    fresh->last = fresh->points.empty() ? nullptr : fresh->points.back();
    // A change while the list was read: use the walk this time.
    if (index->generation.load(std::memory_order_acquire) != generation || fresh->count != PointCount(curve))
        return nullptr;
    std::shared_ptr<const PointSnapshot> result = std::move(fresh);
    index->Store(result);
    copiesCurrent = CopiesCurrent(curve, *result);
    return result;
}

void PointArray::Renew() const {
    // Points moved since the array was made: the next lookup makes a new one.
    PointsChanged(const_cast<RubberCurve*>(m_curve));
}

} // namespace rubbercurves

namespace {

// A curve and its index in one block: one allocation per curve.
constexpr size_t kIndexOffset = (sizeof(RubberCurve) + alignof(RubberCurveIndex) - 1) /
                                alignof(RubberCurveIndex) * alignof(RubberCurveIndex);
constexpr int32_t kCurveBlockSize = static_cast<int32_t>(kIndexOffset + sizeof(RubberCurveIndex));

RubberCurveIndex* IndexInBlock(RubberCurve* curve) {
    return reinterpret_cast<RubberCurveIndex*>(reinterpret_cast<char*>(curve) + kIndexOffset);
}

} // namespace

RubberCurve* CreateRubberCurve(int32_t id) {
    auto* curve = static_cast<RubberCurve*>(CoreAlloc(kCurveBlockSize, MEMTYPE_RUBBERCURVE));
    if (!curve)
        return nullptr;
    CountedListInit(&curve->rc_Points, -2);
    curve->rc_EffectId = id;
    curve->rc_RangeLow = kRangeLow;
    curve->rc_RangeHigh = kRangeHigh;
    curve->rc_Flags = 0;
    curve->rc_Index = new (IndexInBlock(curve)) RubberCurveIndex;
    curve->rc_IndexOwner = curve;
    return curve;
}

void FreeRubberCurve(RubberCurve** curve) {
    if (!curve || !*curve)
        return;
    RubberCurve* c = *curve;
    *curve = nullptr;
    FreeRubberList(c);
    // A curve record made elsewhere (a plain record, or copied byte for byte) has no index of its
    // own in its block.
    RubberCurveIndex* index = OwnIndex(c);
    const bool ownBlock = index && index == IndexInBlock(c);
    if (ownBlock)
        index->~RubberCurveIndex();
    CoreFree(c, ownBlock ? kCurveBlockSize : static_cast<int32_t>(sizeof(RubberCurve)), MEMTYPE_RUBBERCURVE);
}

RubberCurve* FindCurveInList(TCountedList* list, int32_t id, int create) {
    if (!list)
        return nullptr;
    for (auto* c = CountedListFirst<RubberCurve>(*list); c; c = CountedListNext(c))
        if (c->rc_EffectId == id)
            return c;
    if (!create)
        return nullptr;
    RubberCurve* curve = CreateRubberCurve(id);
    MakeListReady(list);
    if (curve)
        ListAddTail(&list->list, &curve->rc_Node, &list->count, 0);
    return curve;
}

void AddCurveToList(TCountedList* list, RubberCurve* curve) {
    if (!list || !curve)
        return;
    RemoveCurveFromList(list, curve->rc_EffectId);
    MakeListReady(list);
    ListAddTail(&list->list, &curve->rc_Node, &list->count, 0);
}

void RemoveCurveFromList(TCountedList* list, int32_t id) {
    if (!list)
        return;
    if (RubberCurve* curve = FindCurveInList(list, id, 0))
        RemoveAndFree(list, curve);
}

void FreeAllCurvesInList(TCountedList* list) {
    if (!list)
        return;
    while (TListNode* node = ListRemHead(&list->list, &list->count, 0)) {
        auto* curve = reinterpret_cast<RubberCurve*>(node);
        FreeRubberCurve(&curve);
    }
}

bool CopyCurvePoints(RubberCurve* target, const RubberCurve* source) {
    if (!target || !source)
        return false;
    target->rc_RangeLow = source->rc_RangeLow;
    target->rc_RangeHigh = source->rc_RangeHigh;
    CurveFlagsRef(target).store(LoadCurveFlags(source), std::memory_order_release);
    for (auto* p = CountedListFirst<RubberPoint>(source->rc_Points); p; p = CountedListNext(p))
        if (!AppendRubberPoint(target, LoadPointPosition(p), LoadPointValue(p), p->rp_Flags,
                               p->rp_RelPosition))
            return false;
    return true;
}

bool AddCurveCopyToList(TCountedList* list, const RubberCurve* source) {
    if (!list || !source)
        return false;
    RubberCurve* copy = CreateRubberCurve(source->rc_EffectId);
    if (!copy)
        return false;
    if (!CopyCurvePoints(copy, source)) {
        FreeRubberCurve(&copy);
        return false;
    }
    AddCurveToList(list, copy);
    return true;
}

bool CopyCurveByIdToList(TCountedList* list, const TCountedList* source, int32_t id) {
    if (!list)
        return false;
    RemoveCurveFromList(list, id);
    RubberCurve* from = FindCurveInList(const_cast<TCountedList*>(source), id, 0);
    return from ? AddCurveCopyToList(list, from) : true;
}

namespace {

// Range, flags and the points of source into a curve made just now and seen by no other thread:
// the point records taken in one go and linked without the list lock.
bool CopyPointsToNewCurve(RubberCurve* target, const RubberCurve* source) {
    target->rc_RangeLow = source->rc_RangeLow;
    target->rc_RangeHigh = source->rc_RangeHigh;
    CurveFlagsRef(target).store(LoadCurveFlags(source), std::memory_order_release);
    RubberPointFields few[16];
    std::vector<RubberPointFields> many;
    RubberPointFields* fields = few;
    int32_t count = 0;
    for (auto* p = CountedListFirst<RubberPoint>(source->rc_Points); p; p = CountedListNext(p), ++count) {
        if (count == static_cast<int32_t>(std::size(few))) {
            try {
                many.assign(few, few + count);
            } catch (const std::bad_alloc&) {
                return CopyCurvePoints(target, source);
            }
        }
        const RubberPointFields f{LoadPointPosition(p), LoadPointValue(p), p->rp_Flags, p->rp_RelPosition};
        if (count < static_cast<int32_t>(std::size(few))) {
            few[count] = f;
            continue;
        }
        try {
            many.push_back(f);
        } catch (const std::bad_alloc&) {
            return CopyCurvePoints(target, source);
        }
    }
    if (!many.empty())
        fields = many.data();
    return AppendRubberPoints(target, fields, count, nullptr, true);
}

} // namespace

bool CopyAllCurvesToNewList(TCountedList* list, const TCountedList* source) {
    if (!list)
        return false;
    CountedListInit(list, -2);
    if (!source)
        return true;
    for (auto* c = CountedListFirst<RubberCurve>(*source); c; c = CountedListNext(c)) {
        RubberCurve* copy = CreateRubberCurve(c->rc_EffectId);
        if (!copy)
            return false;
        if (!CopyPointsToNewCurve(copy, c)) {
            FreeRubberCurve(&copy);
            return false;
        }
        // As AddCurveToList: a later curve of the same id replaces the earlier one.
        if (RubberCurve* old = FindCurveInList(list, copy->rc_EffectId, 0)) {
            ListRemove(&old->rc_Node, &list->count, -2);
            FreeRubberCurve(&old);
        }
        ListAddTail(&list->list, &copy->rc_Node, &list->count, -2);
    }
    return true;
}

bool CopyAllCurvesToList(TCountedList* list, const TCountedList* source) {
    if (!list)
        return false;
    if (list == source)
        return true;
    FreeAllCurvesInList(list);
    if (!source)
        return true;
    for (auto* c = CountedListFirst<RubberCurve>(*source); c; c = CountedListNext(c))
        if (!AddCurveCopyToList(list, c))
            return false;
    return true;
}
