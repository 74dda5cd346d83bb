// What the rubber-curve units share: the unit name of their messages, the lock-free switch bits,
// the point index and small object tests.
#pragma once

#include "model/records/EffFlags.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "RuViCore/CoreLists.h"
#include "model/Forward.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define MOVANTO_RUBBER_TSAN 1
#endif

namespace rubbercurves {

inline constexpr char kUnit[] = "RubbBandObject";

inline bool ValidId(int32_t id) {
    return id >= 0 && id < PLE_FX_COUNT;
}

// The switch bits of ple_CurveActive, one atomic bit operation per change.
inline bool CurveBit(const PlayListEntry* object, int32_t id) {
    return object->ple_CurveActive.AtomicIsSet(id);
}
inline void SetCurveBit(PlayListEntry* object, int32_t id, bool on) {
    if (on)
        object->ple_CurveActive.AtomicSetBit(id);
    else
        object->ple_CurveActive.AtomicClearBit(id);
}

// IsRubberCurveActive without a bypass query (mode 0).
inline bool CurveSwitchedOn(const PlayListEntry* object, int32_t id) {
    return IsRubberCurveActive(object, id, 0) != 0;
}

// --- Position conversions (the public ones in RubberCurves.h are these) ---

inline bool IsUnitFactor(double factor) {
    return std::fabs(factor - 1.0) < 1e-6;
}

// Truncated toward zero, held inside the 32-bit range.
inline int32_t TruncSaturate(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline int32_t Saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline int32_t ToPointPos(int32_t sourcePos, double factor) {
    return IsUnitFactor(factor) ? sourcePos : TruncSaturate(sourcePos * factor);
}

inline int32_t ToSourcePos(int32_t pointPos, double factor) {
    return IsUnitFactor(factor) || factor == 0.0 ? pointPos : TruncSaturate(pointPos / factor);
}

inline int32_t TimelineToPointPos(const PlayListEntry* object, int32_t timelinePos, double factor) {
    const int64_t source =
        object ? static_cast<int64_t>(object->ple_StartSample) + timelinePos - object->ple_StartZeit
               : timelinePos;
    return ToPointPos(Saturate(source), factor);
}

inline int32_t PointToTimelinePos(const PlayListEntry* object, int32_t pointPos, double factor) {
    const int32_t source = ToSourcePos(pointPos, factor);
    if (!object)
        return source;
    return Saturate(static_cast<int64_t>(object->ple_StartZeit) + source - object->ple_StartSample);
}

inline std::atomic_ref<uint32_t> CurveFlagsRef(const RubberCurve* curve) {
    return std::atomic_ref<uint32_t>(const_cast<RubberCurve*>(curve)->rc_Flags);
}
inline std::atomic_ref<uint32_t> PointFlagsRef(const RubberPoint* point) {
    return std::atomic_ref<uint32_t>(const_cast<RubberPoint*>(point)->rp_Flags);
}

// The points of a curve in list order as one array, valid for one generation of the list.
struct PointSnapshot {
    uint32_t generation = 0;
    int32_t count = 0;
    const RubberPoint* first = nullptr;
    const RubberPoint* last = nullptr;
    std::vector<RubberPoint*> points;
    uint64_t stores = 0;            // CurveStores() of the curve when the array was made
    uint64_t epoch = 0;             // PointEpoch() then
    std::vector<int32_t> positions; // the points' positions and values at that time
    std::vector<int32_t> values;
};

// A lookup that takes the index's array back to fill it in place sees that it holds the last
// reference and pairs that with the other holders' releases by a fence, which ThreadSanitizer does
// not follow: in its builds a holder's release and the taking are told to it as such.
inline void TellArrayReleased(const PointSnapshot* snapshot) {
#ifdef MOVANTO_RUBBER_TSAN
    __tsan_release(const_cast<PointSnapshot*>(snapshot));
#else
    (void)snapshot;
#endif
}
inline void TellArrayTaken(const PointSnapshot* snapshot) {
#ifdef MOVANTO_RUBBER_TSAN
    __tsan_acquire(const_cast<PointSnapshot*>(snapshot));
#else
    (void)snapshot;
#endif
}

} // namespace rubbercurves

struct RubberCurveIndex {
    std::atomic<uint32_t> generation{0};
    // Stores of a position or value into the curve's own points: the array's copies are current
    // while it and PointEpoch() stand still.
    std::atomic<uint64_t> stores{0};
    // Counts a store just made into one of the curve's points. Those stores are the editing
    // thread's alone (as the links are), so the count has one writer: its increment needs no
    // atomic read-modify-write, and the release store keeps it behind the field's store for a
    // reader that loads the count with acquire.
    void CountStore() { stores.store(stores.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // The current array, taken and replaced under a spin flag held only for the pointer copy.
    std::shared_ptr<const rubbercurves::PointSnapshot> Load() const {
        Acquire();
        std::shared_ptr<const rubbercurves::PointSnapshot> copy = m_snapshot;
        m_busy.clear(std::memory_order_release);
        return copy;
    }
    // The current array taken out: until the next Store, readers find none.
    std::shared_ptr<const rubbercurves::PointSnapshot> Take() {
        std::shared_ptr<const rubbercurves::PointSnapshot> taken;
        Acquire();
        taken.swap(m_snapshot);
        m_busy.clear(std::memory_order_release);
        return taken;
    }
    void Store(std::shared_ptr<const rubbercurves::PointSnapshot> snapshot) {
        Acquire();
        m_snapshot.swap(snapshot);
        m_busy.clear(std::memory_order_release);
    } // the old array goes here, outside the flag

private:
    void Acquire() const {
        while (m_busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    mutable std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    std::shared_ptr<const rubbercurves::PointSnapshot> m_snapshot;
};

namespace rubbercurves {

// The curve's index, when the record is the one it was made for.
inline RubberCurveIndex* OwnIndex(const RubberCurve* curve) {
    return curve->rc_IndexOwner == curve ? curve->rc_Index : nullptr;
}

// A zero-filled list (a record that was never set up) becomes an empty one before links go in.
void MakeListReady(TCountedList* list);
// The count of point position and value stores whose curve was not known (or had no index of
// its own) so far.
uint64_t PointEpoch();
// The count of stores into the curve's own points so far (0 for a curve without an index).
uint64_t CurveStores(const RubberCurve* curve);
// Tells the copies of a store of a position or value into a point of the curve (null: of a
// curve not known).
void PointStored(const RubberCurve* curve);
// The store of a point's position or value: a store of the value already there changes nothing a
// reader could see, so it is left out and the copies in the point arrays stay current.
inline void StorePointField(const RubberCurve* curve, int32_t& field, int32_t value) {
    std::atomic_ref<int32_t> ref(field);
    if (ref.load(std::memory_order_relaxed) == value)
        return;
    ref.store(value, std::memory_order_release);
    PointStored(curve);
}
// The array's copies of the positions and values are those of the curve's points now.
bool CopiesCurrent(const RubberCurve* curve, const PointSnapshot& snapshot);
// Marks a change of the curve's point list (links, order): lookups rebuild their array.
void PointsChanged(RubberCurve* curve);
// The curve's array of points, or null when the curve has no index of its own, the list
// changed while it was read, or memory is out (the caller then walks the list). current (may be
// null) tells whether the array's copies were those of the points when it was looked up.
std::shared_ptr<const PointSnapshot> GetPointSnapshot(const RubberCurve* curve, bool* current = nullptr);
// The factor's conversion keeps the order of positions (the array may be searched).
inline bool FactorKeepsOrder(double factor) {
    return IsUnitFactor(factor) || factor == 0.0 || factor > 0.0;
}

// The parameter's default (fallback when it has none).
int32_t DefaultValue(int32_t id, int32_t fallback);
bool IsPictureOrTitle(const PlayListEntry* object);
bool IsAudioObject(const PlayListEntry* object);
// Event 33..35 with the effect id to the object listeners.
void SendCurveEvent(ProjektInfo* arrangement, PlayListEntry* object, int32_t event, int32_t id);
// Drops the cached bitmaps a curve switch makes stale (picture and title objects).
void RefreshCurveCaches(PlayListEntry* object, int32_t id);
// The source span in point positions; false when it is empty.
inline bool PointSpan(const PlayListEntry* object, double factor, int32_t* lo, int32_t* hi) {
    *lo = ToPointPos(object->ple_StartSample, factor);
    *hi = ToPointPos(object->ple_EndSample, factor);
    return *lo < *hi;
}

// Curves of at most this many points are walked rather than looked up in their index.
inline constexpr int32_t kShort = 2;

// The points of a curve of at most kShort points in list order, and their count; -1 for a
// longer curve (also one with more points than it counts).
inline int32_t WalkShortCurve(const RubberCurve* curve, RubberPoint** points) {
    if (curve->rc_Points.count > kShort)
        return -1;
    int32_t n = 0;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
        if (n == kShort)
            return -1;
        points[n++] = p;
    }
    return n;
}

inline int64_t PositionDistance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

// The first of n positions in list order of the smallest distance to x, as the lookups find it
// (of the points at the position before x the first); -1 for none.
inline int32_t NearestOfFew(const int64_t* at, int32_t n, int64_t x) {
    if (n == 0)
        return -1;
    int32_t k = 0;
    while (k < n && at[k] < x)
        ++k;
    if (k == 0)
        return 0;
    int32_t left = 0;
    while (at[left] < at[k - 1])
        ++left;
    if (k == n)
        return left;
    return PositionDistance(at[left], x) <= PositionDistance(at[k], x) ? left : k;
}

// The points of a curve as an array: the curve's own index, or a walk of the list.
class PointArray {
public:
    explicit PointArray(const RubberCurve* curve) : m_curve(curve) {
        {
            // The links may be changing on another thread: they are read under the list lock. A
            // short curve (a single move's two keys) is walked, cheaper than its index's array.
            CListAccess access;
            if (WalkShort(curve))
                return;
            m_snapshot = GetPointSnapshot(curve, &m_current);
        }
        if (m_snapshot)
            return;
        try {
            CListAccess access;
            for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
                m_walked.push_back(p);
        } catch (const std::bad_alloc&) {
            m_failed = true;
        }
    }
    ~PointArray() {
        if (m_snapshot)
            TellArrayReleased(m_snapshot.get());
    }
    PointArray(const PointArray&) = delete;
    PointArray& operator=(const PointArray&) = delete;
    bool Failed() const { return m_failed; }
    int32_t Count() const {
        if (m_shortCount >= 0)
            return m_shortCount;
        return static_cast<int32_t>(m_snapshot ? m_snapshot->points.size() : m_walked.size());
    }
    RubberPoint* operator[](int32_t i) const {
        if (m_shortCount >= 0)
            return m_short[i];
        return m_snapshot ? m_snapshot->points[static_cast<size_t>(i)] : m_walked[static_cast<size_t>(i)];
    }
    // A short curve's positions and values as its walk loaded them; while no point changed since
    // the index's array was made its copies are read, else the points.
    int32_t Position(int32_t i) const {
        if (m_shortCount >= 0)
            return m_shortPositions[i];
        return m_current ? m_snapshot->positions[static_cast<size_t>(i)] : LoadPointPosition((*this)[i]);
    }
    int32_t Value(int32_t i) const {
        if (m_shortCount >= 0)
            return m_shortValues[i];
        return m_current ? m_snapshot->values[static_cast<size_t>(i)] : LoadPointValue((*this)[i]);
    }
    // The first index in [from, Count()) whose position satisfies pred, for a pred that is false
    // and then true along the array (positions rise along the list); Count() for none. Searched
    // in the array's copy of the positions and confirmed on the points themselves, which may
    // have moved since; a failed confirmation searches the points and renews the array.
    template <typename Pred> int32_t Partition(int32_t from, Pred pred) const {
        if (m_shortCount >= 0) {
            int32_t i = from;
            while (i < m_shortCount && !pred(m_shortPositions[i]))
                ++i;
            return i;
        }
        if (m_current)
            return SearchCopy(from, pred);
        if (m_snapshot) {
            const int32_t k = SearchCopy(from, pred);
            if ((k == from || !pred(Position(k - 1))) && (k == Count() || pred(Position(k))))
                return k;
            Renew();
        }
        return Search(from, [&](int32_t i) { return pred(Position(i)); });
    }
    // The first index whose position is at or after (LowerBound) or after (UpperBound) x.
    int32_t LowerBound(int64_t x) const {
        return Partition(0, [x](int64_t p) { return p >= x; });
    }
    int32_t UpperBound(int64_t x) const {
        return Partition(0, [x](int64_t p) { return p > x; });
    }
    // The first point of the smallest distance to x; -1 without points.
    int32_t Nearest(int64_t x) const;

private:
    // The points of a curve of at most kShort points, their positions and values loaded once;
    // false for a longer curve.
    bool WalkShort(const RubberCurve* curve) {
        const int32_t n = WalkShortCurve(curve, m_short);
        if (n < 0)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            m_shortPositions[i] = LoadPointPosition(m_short[i]);
            m_shortValues[i] = LoadPointValue(m_short[i]);
        }
        m_shortCount = n;
        return true;
    }
    template <typename At> int32_t Search(int32_t from, At at) const {
        int32_t lo = from, hi = Count();
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (at(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    // Without branches on the compared values: the mixer's lookups land anywhere.
    template <typename Pred> int32_t SearchCopy(int32_t from, Pred pred) const {
        const int32_t* first = m_snapshot->positions.data() + from;
        const int32_t* base = first;
        int32_t len = Count() - from;
        if (len <= 0)
            return from;
        while (len > 1) {
            const int32_t half = len / 2;
            base = pred(base[half - 1]) ? base : base + half;
            len -= half;
        }
        return from + static_cast<int32_t>(base - first) + (pred(*base) ? 0 : 1);
    }
    void Renew() const;

    const RubberCurve* m_curve;
    RubberPoint* m_short[kShort] = {};
    int32_t m_shortPositions[kShort] = {};
    int32_t m_shortValues[kShort] = {};
    int32_t m_shortCount = -1; // the points of a short curve, walked; -1 for the other ways
    bool m_current = false;
    std::shared_ptr<const PointSnapshot> m_snapshot;
    std::vector<RubberPoint*> m_walked;
    bool m_failed = false;
};

} // namespace rubbercurves
