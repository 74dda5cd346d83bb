// The effect sets of the built-in video chain and the object tests over them.
#include "model/EffectChainSets.h"

#include "model/EffectPoints.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"

#include <initializer_list>

namespace {

// Single si_Flags bit, tested by mask. It shares no bit with SFX_KINDS_AUDIO or SFX_KINDS_VIDEO,
// so an object's kind there says nothing about this one.
const uint32_t kKindVideoEffectLibrary = 0x4000u;

CEffFlags SetOf(std::initializer_list<int32_t> ids) {
    CEffFlags set;
    for (int32_t id : ids)
        set.OrWith(CEffFlags::FromFlagNumber(id));
    return set;
}

// The object must not be null, so callers check that first. An object without a sample counts as
// not belonging to the library.
bool IsLibraryObject(const PlayListEntry* object) {
    return object->ple_Sample && (object->ple_Sample->si_Flags & kKindVideoEffectLibrary);
}

} // namespace

const CEffFlags& GetBuiltInFXSet() {
    // Built on the first call and shared afterwards. Callers that need a smaller set copy it
    // before calling Remove. RFX_BLEND (28) and FX_ANTIFLIMMER (77) are members and are filtered
    // out by the tests below where unwanted.
    static const CEffFlags set = SetOf({78, 79, 12, 13, 14, 15, 65, 66, 67, 75, 76, 92, 93, 94, 95, 16, 17,
                                        18, 19, 20, 21, 22, 59, 74, 77, 23, 24, 25, 26, 27, 64, 28, 29, 36,
                                        31, 32, 33, 34, 35, 62, 42, 43, 44, 45, 46, 48, 49, 50, 51, 85, 108});
    return set;
}

const CEffFlags& GetGeometricFXSet() {
    // Id 91 is here but not in the built-in set, so ObjectHasGeometricFX tests it while
    // ObjectNeedsBuiltInFX does not.
    static const CEffFlags set = SetOf({22, 21, 20, 18, 17, 16, 91, 59, 42, 43, 44, 45, 46, 24, 26, 19});
    return set;
}

// The switch test gets the whole mode, the curve test only its low byte: mode 0x102 reaches the
// curve test as 2.
bool IsChainEffectInUse(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsObjectEffectActive(object, id, mode) ||
           IsRubberCurveActive(object, id, static_cast<int32_t>(mode & 0xFFu)) != 0;
}

bool ObjectUsesChainEffectOf(const PlayListEntry* object, const CEffFlags& set, const CEffFlags& skip,
                             uint32_t runFlags, uint32_t mode) {
    // The null test has to come first because IsLibraryObject dereferences the object.
    if (!object || IsLibraryObject(object))
        return false;
    for (int32_t id = 0; id < PLE_FX_COUNT; ++id) {
        if (!set.IsSet(id) || skip.IsSet(id))
            continue;
        if (id == FX_ANTIFLIMMER && (!IsExportModeActive() || (runFlags & SFX_RENDER_NO_ANTIFLIMMER)))
            continue;
        if (IsChainEffectInUse(object, static_cast<EffectParamId>(id), mode))
            return true;
    }
    return false;
}

bool ObjectNeedsBuiltInFX(const PlayListEntry* object, const SampleInfo*, int32_t, const CEffFlags& skip,
                          uint32_t runFlags, uint32_t mode) {
    CEffFlags set = GetBuiltInFXSet();
    set.Remove(CEffFlags::FromFlagNumber(RFX_BLEND));
    return ObjectUsesChainEffectOf(object, set, skip, runFlags, mode);
}

bool ObjectHasGeometricFX(const PlayListEntry* object, const SampleInfo*, uint32_t mode) {
    return ObjectUsesChainEffectOf(object, GetGeometricFXSet(), CEffFlags(), 0, mode);
}

bool ObjectHasOtherFX(const PlayListEntry* object, const SampleInfo*, uint32_t mode) {
    CEffFlags set = GetBuiltInFXSet();
    set.Remove(GetGeometricFXSet());
    set.Remove(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    return ObjectUsesChainEffectOf(object, set, CEffFlags(), 0, mode);
}

bool IsEffectActiveForExport(const PlayListEntry* object, EffectParamId id) {
    // Curves are not consulted here, unlike in IsChainEffectInUse: an effect driven only by its
    // curve is left to IsObjectEffectActive to judge.
    if (id == FX_ANTIFLIMMER)
        return IsExportModeActive() && IsObjectEffectActive(object, id, 0);
    return IsObjectEffectActive(object, id, 0) != 0;
}
