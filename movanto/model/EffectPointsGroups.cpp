// The fixed effect groups.
#include "model/EffectPointsGroups.h"

#include "model/EffectPointsServices.h"

#include <initializer_list>
#include <utility>

namespace {

// Ids and inclusive id ranges.
CEffFlags Build(std::initializer_list<std::pair<EffectParamId, EffectParamId>> ranges) {
    CEffFlags set;
    // Both ends belong to a range, so {11, 11} adds one id. Overlapping ranges do no harm because
    // bits are only ORed in.
    for (const auto& r : ranges)
        for (EffectParamId id = r.first; id <= r.second; ++id)
            set.OrWith(CEffFlags::FromFlagNumber(id));
    return set;
}

} // namespace

// GetSizeEffects builds its set from this array, so the ordered list and the set cannot drift
// apart. A new entry also reaches the geometry and frame groups, which include the size group, and
// so changes which bitmaps are dropped for that id.
const EffectParamId kSizeEffectOrder[6] = {RFX_WIDTH,           RFX_HEIGHT,           RFX_Z_POSITION,
                                           RFX_NO_WAGGLE_WIDTH, RFX_NO_WAGGLE_HEIGHT, RFX_ANTI_CROPPING};

// Function-local statics: built once on first use, safe when two threads ask at the same time.
const CEffFlags& GetRedEyeEffects() {
    static const CEffFlags set = Build({{FX_RED_EYE_FILTER, FX_RED_EYE_FILTER}});
    return set;
}

const CEffFlags& GetSizeEffects() {
    static const CEffFlags set = [] {
        CEffFlags s;
        for (EffectParamId id : kSizeEffectOrder)
            s.OrWith(CEffFlags::FromFlagNumber(id));
        return s;
    }();
    return set;
}

const CEffFlags& GetGeometryEffects() {
    static const CEffFlags set = Build({{6, 7}, {80, 81}}).Or(GetSizeEffects());
    return set;
}

const CEffFlags& GetFrameEffects() {
    // Id 84 also arrives through the size group; the union keeps a single bit for it.
    static const CEffFlags set = Build({{11, 11}, {84, 84}, {86, 86}, {101, 107}}).Or(GetGeometryEffects());
    return set;
}

const CEffFlags& GetFilterEffects() {
    static const CEffFlags set = Build({{12, 29},
                                        {31, 36},
                                        {42, 46},
                                        {48, 51},
                                        {59, 59},
                                        {62, 62},
                                        {64, 67},
                                        {74, 79},
                                        {85, 85},
                                        {92, 95},
                                        {108, 108}});
    return set;
}

const CEffFlags& GetDistortEffects() {
    static const CEffFlags set = Build({{16, 22}, {24, 24}, {26, 26}, {42, 46}, {59, 59}, {91, 91}});
    return set;
}

const CEffFlags& GetPixelFilterEffects() {
    static const CEffFlags set = [] {
        // A copy is reduced here, since the getter returns the shared set. Of the 51 filter ids,
        // 15 are distort ids and one is FX_ANTIFLIMMER, which leaves 35; distort id 91 is no
        // filter id, so removing it changes nothing.
        CEffFlags s = GetFilterEffects();
        s.Remove(GetDistortEffects());
        s.Remove(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
        return s;
    }();
    return set;
}

bool IsRedEyeEffect(EffectParamId id) {
    return GetRedEyeEffects().IsSet(id);
}

bool IsFrameEffect(EffectParamId id) {
    return GetFrameEffects().IsSet(id);
}

bool IsFilterEffect(EffectParamId id) {
    return GetFilterEffects().IsSet(id);
}

CEffFlags GetPendingFilterEffects(const CEffFlags& applied, uint32_t flags) {
    CEffFlags pending = GetFilterEffects();
    pending.Remove(applied);
    // FX_ANTIFLIMMER stays pending only during an export and without the flag. With only id 12
    // applied and no export, 51 ids shrink to 49.
    if ((flags & SFX_RENDER_NO_ANTIFLIMMER) || !IsExportModeActive())
        pending.Remove(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    return pending;
}
