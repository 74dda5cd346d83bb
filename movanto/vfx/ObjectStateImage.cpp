#include "vfx/ObjectStateImage.h"

#include "RuViCore/CoreLists.h"
#include "model/PlayListEntry.h"
#include "model/RubberRecords.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

template <typename T> int64_t Relaxed(const T& field) {
    return int64_t(std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed));
}

// A point's numbers in the curves' row: its place and value, its flags, its share of the span.
constexpr size_t kPointNumbers = 3;

int64_t PlaceNumber(const RubberPoint* p) {
    return Relaxed(p->rp_Position) << 32 | uint32_t(Relaxed(p->rp_Value));
}

int64_t ShareNumber(const RubberPoint* p) {
    int64_t share;
    std::memcpy(&share, &p->rp_RelPosition, sizeof share);
    return share;
}

// The curves as one row of numbers: per curve its address, effect, point count and flags, then
// each point's numbers; the row ends with a mark of its own, so that a curve more or less is a
// difference. Curve(c) hears of each curve before its numbers; Row(n) takes the numbers one by
// one and answers false to stop.
template <typename Curve, typename Row> bool WalkCurves(const PlayListEntry* object, Curve&& curve, Row&& row) {
    // Points may be linked on another thread: the lists are walked under their lock.
    CListAccess access;
    for (auto* c = CountedListFirst<RubberCurve>(object->ple_CurveList); c; c = CountedListNext(c)) {
        curve(c);
        if (!row(reinterpret_cast<intptr_t>(c)) ||
            !row(int64_t(uint32_t(c->rc_EffectId)) << 32 | uint32_t(c->rc_Points.count)) ||
            !row(Relaxed(c->rc_Flags)))
            return false;
        for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
            if (!row(PlaceNumber(p)) || !row(Relaxed(p->rp_Flags)) || !row(ShareNumber(p)))
                return false;
    }
    return row(INT64_MIN);
}

// The object's record up to its view caches: what follows them (the caches, the drag and mix
// figures, fades, cross-fades, the label) is no part of its geometry, and the mix writes some of it
// while it plays.
size_t RecordLength(const PlayListEntry* object) {
    return size_t(reinterpret_cast<const unsigned char*>(&object->ple_PreviewBitmap) -
                  reinterpret_cast<const unsigned char*>(object));
}

} // namespace

ObjectStateImage::Settings ObjectStateImage::SettingsOf(const PlayListEntry* object, const ProjektInfo* arrangement) {
    Settings s{};
    s.frame[0] = arrangement->pi_Res[0], s.frame[1] = arrangement->pi_Res[1];
    for (int i = 0; i < 4; ++i)
        s.margins[i] = arrangement->pi_AntiCropMargins[i];
    s.margins[4] = arrangement->pi_AntiCropOn;
    s.sampleKind = object->ple_Sample ? object->ple_Sample->si_Flags : 0;
    if (const ProjektInfo* m = object->ple_PI) {
        s.media = m;
        s.mediaSize[0] = m->pi_Res[0], s.mediaSize[1] = m->pi_Res[1];
        s.mediaAspect = m->pi_AspectRatio;
        s.mediaType = m->pi_Type;
        const SampleInfo* first = CountedListFirst<SampleInfo>(m->pi_SampleInfoList);
        s.mediaKinds[0] = first ? first->si_Flags : 0;
        s.mediaKinds[1] = m->pi_SampleFlags;
    }
    s.compat = GetCompatGeometryServices();
    return s;
}

void ObjectStateImage::TakeRecord(const PlayListEntry* object, const ProjektInfo* arrangement) {
    m_arrangement = arrangement;
    m_settings = SettingsOf(object, arrangement);
    const auto* bytes = reinterpret_cast<const unsigned char*>(object);
    m_record.assign(bytes, bytes + RecordLength(object));
}

void ObjectStateImage::Take(const PlayListEntry* object, const ProjektInfo* arrangement) {
    m_object = nullptr;
    if (!object || !arrangement)
        return;
    TakeRecord(object, arrangement);
    // The row is written in place; the buffers grow (rarely) when a row is longer than any before.
    size_t n = 0;
    m_curveAt.clear();
    WalkCurves(
        object, [this, &n](const RubberCurve* c) { m_curveAt.push_back(CurveAt{c, c->rc_EffectId, n}); },
        [this, &n](int64_t v) {
            if (n == m_curves.size())
                m_curves.resize(std::max<size_t>(64, 2 * n));
            m_curves[n++] = v;
            return true;
        });
    m_curveCount = object->ple_CurveList.count;
    m_length = n;
    m_object = object;
}

bool ObjectStateImage::Refresh(const PlayListEntry* object, const ProjektInfo* arrangement, uint64_t effects) {
    if (!m_object || object != m_object || arrangement != m_arrangement ||
        object->ple_CurveList.count != m_curveCount || m_curveAt.size() != size_t(m_curveCount) ||
        m_record.size() != RecordLength(object)) {
        m_object = nullptr;
        return false;
    }
    std::memcpy(m_record.data(), object, m_record.size());
    CListAccess access;
    for (const CurveAt& c : m_curveAt) {
        if (c.effect < 0 || c.effect >= 64 || !(effects >> c.effect & 1))
            continue;
        int64_t* row = m_curves.data() + c.row;
        const int64_t counted = int64_t(uint32_t(c.curve->rc_EffectId)) << 32 | uint32_t(c.curve->rc_Points.count);
        if (row[0] != reinterpret_cast<intptr_t>(c.curve) || row[1] != counted) {
            m_object = nullptr;
            return false;
        }
        row[2] = Relaxed(c.curve->rc_Flags);
        row += 3;
        const int64_t* const end = m_curves.data() + m_length;
        for (auto* p = CountedListFirst<RubberPoint>(c.curve->rc_Points); p; p = CountedListNext(p)) {
            if (size_t(end - row) < kPointNumbers) {
                m_object = nullptr;
                return false;
            }
            *row++ = PlaceNumber(p);
            *row++ = Relaxed(p->rp_Flags);
            *row++ = ShareNumber(p);
        }
    }
    return true;
}

bool ObjectStateImage::Matches(const PlayListEntry* object, const ProjektInfo* arrangement) const {
    if (!m_object || object != m_object || arrangement != m_arrangement ||
        std::memcmp(object, m_record.data(), m_record.size()) != 0 ||
        !(SettingsOf(object, arrangement) == m_settings))
        return false;
    const int64_t* at = m_curves.data();
    const int64_t* const end = at + m_length;
    return WalkCurves(
               object, [](const RubberCurve*) {}, [&](int64_t n) { return at != end && *at++ == n; }) &&
           at == end;
}
