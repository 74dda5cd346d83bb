// Values, switches and the bypass set of an object's effect point list.
#include "model/EffectPoints.h"

#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"

#include <atomic>
#include <cstring>

namespace {

// Reads and changes an object's effect values, switch bits and bypass bits through atomic
// operations, without a lock. An edit usually enters through SFXSetValue, which stores the value,
// notifies the listeners, drops affected bitmaps and, on request, lets SFXSyncActiveWithValue
// choose between SFXSetActive and SFXSetPassive. Those two also move reversed objects onto the
// raster and keep the crop flag of pictures in step. Single-effect queries test the bit of the
// id's leader, while the setters write the bit of the id they are given. Defaults and leader ids
// come from tables built on first use.
const char kUnit[] = "PointList";

// ple_Flags bit that switching an effect on clears.
constexpr uint32_t kFlagClearedByEffectOn = 0x200u;
// The last position an object may reach.
constexpr int64_t kPositionCeiling = 2147483646;

// The const_cast is needed because atomic_ref wants a non-const int32_t even for a plain load.
// Nothing is checked here: callers must have ruled out a null object and an id outside the array.
std::atomic_ref<int32_t> ValueRef(const PlayListEntry* object, EffectParamId id) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(object->ple_FXValues[id]));
}

std::atomic_ref<uint32_t> WordRef(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word);
}

std::atomic_ref<int32_t> PosRef(int32_t& word) {
    return std::atomic_ref<int32_t>(word);
}

// An object without a sample yields 0, so it counts as neither picture nor title.
uint32_t SampleKinds(const PlayListEntry* object) {
    return object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

// Drops the cached bitmaps of picture and title objects that the change of the id touches.
void RefreshCachesForId(PlayListEntry* object, EffectParamId id) {
    const uint32_t kinds = SampleKinds(object);
    // This has to come before the group tests: RFX_ANTI_CROPPING is also in the frame group, so a
    // title would otherwise lose only its frame bitmaps. A picture does take that frame branch.
    if ((kinds & SI_TITLE) && id == RFX_ANTI_CROPPING) {
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_ALL);
        return;
    }
    if (!(kinds & (SI_PICTURE | SI_TITLE)))
        return;
    if (IsRedEyeEffect(id))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_RED_EYE);
    else if (IsFrameEffect(id))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_FRAME);
    else if (IsFilterEffect(id))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_FILTER);
}

// Moves the object by delta samples (both ends), unless that leaves 0..ceiling.
void ShiftObject(PlayListEntry* object, int64_t delta, const char* caller) {
    // The sums are made in 64 bits because a 32-bit sum could overflow before the range test. With
    // start 100 and delta -150 the new start is -50, so neither end is moved.
    const int64_t start = static_cast<int64_t>(object->ple_StartZeit) + delta;
    const int64_t end = static_cast<int64_t>(object->ple_EndZeit) + delta;
    if (start < 0 || end > kPositionCeiling) {
        TraceLog(
            "%s(%ld) %s WARNING: object %ld..%ld not moved by %lld samples, it would leave 0..2147483646\n",
            kUnit, __LINE__, caller, object->ple_StartZeit, object->ple_EndZeit,
            static_cast<long long>(delta));
        return;
    }
    // Each end is one atomic store, start first; a reader that comes between the two sees the new
    // start with the old end.
    PosRef(object->ple_StartZeit).store(static_cast<int32_t>(start), std::memory_order_release);
    PosRef(object->ple_EndZeit).store(static_cast<int32_t>(end), std::memory_order_release);
}

bool IsPictureObject(const PlayListEntry* object) {
    return SampleKinds(object) & SI_PICTURE;
}

} // namespace

namespace {

// The defaults of the table, looked up once: the table's default values never change.
struct DefaultValues {
    int32_t values[EFFECT_PARAM_COUNT];
    DefaultValues() {
        for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id)
            values[id] = GetSFXDefaultValue(id, 0);
    }
};

// The local static is built at the first call, once even when several threads arrive together.
const DefaultValues& Defaults() {
    static const DefaultValues defaults;
    return defaults;
}

// SetNewObjectEffectDefaults copies sizeof(ple_FXValues) bytes from this table, so a size
// difference would read past the table or leave values unset.
static_assert(sizeof(PlayListEntry::ple_FXValues) == sizeof(DefaultValues::values),
              "one value per parameter");

} // namespace

void SetObjectEffectDefaults(PlayListEntry* object) {
    if (!object)
        return;
    const int32_t* values = Defaults().values;
    for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id)
        ValueRef(object, id).store(values[id], std::memory_order_relaxed);
    // The values go in relaxed and the group word is released last, so a thread that acquires this
    // 0 from ple_FXBypassGroups also sees the default values.
    object->ple_FXBypass.AtomicClear();
    WordRef(object->ple_FXBypassGroups).store(0, std::memory_order_release);
}

void SetNewObjectEffectDefaults(PlayListEntry* object) {
    // No other thread knows the record yet: one block copy, the zeroed bypass set kept.
    std::memcpy(object->ple_FXValues, Defaults().values, sizeof(object->ple_FXValues));
}

// The 0 for a bad argument looks the same as a stored 0, so a caller that must tell them apart has
// to check the object and id itself.
int32_t LoadEffectValue(const PlayListEntry* object, EffectParamId id) {
    if (!object || !IsValidEffectParamId(id))
        return 0;
    return ValueRef(object, id).load(std::memory_order_acquire);
}

CEffFlags LoadEffectFlags(const CEffFlags& flags) {
    return flags.AtomicLoad();
}

namespace {

// The leader of every id, looked up once: the table's leaders never change.
struct LeaderIds {
    EffectParamId ids[EFFECT_PARAM_COUNT];
    LeaderIds() {
        for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id)
            ids[id] = GetEffectLeaderId(id);
    }
};

// Null until MakeLeaders has run. The release store there pairs with the acquire load in Leaders,
// so whoever sees the pointer sees a filled table.
std::atomic<const LeaderIds*> g_leaders{nullptr};

// Made on first use, apart from the callers: their quick path needs no frame of its own.
[[gnu::noinline, gnu::cold]] const LeaderIds& MakeLeaders() {
    // Several threads may get here before the pointer is set; the static is still built once, and
    // they all store the same address.
    static const LeaderIds leaders;
    g_leaders.store(&leaders, std::memory_order_release);
    return leaders;
}

inline const LeaderIds& Leaders() {
    const LeaderIds* leaders = g_leaders.load(std::memory_order_acquire);
    return leaders ? *leaders : MakeLeaders();
}

} // namespace

int32_t IsObjectEffectActive(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    // This test must precede the table access below, which indexes an array with the id.
    if (!object || !IsValidEffectParamId(id))
        return 0;
    // As IsEffectBypassed, with the leader looked up once.
    const EffectParamId leader = Leaders().ids[id];
    if ((mode & SFX_MODE_BYPASS) && object->ple_FXBypass.AtomicIsSet(leader))
        return 0;
    // An id therefore shares the state of its leader: if the leader of an id is 9, bit 9 decides
    // and the id's own bit is not looked at.
    return object->ple_FXActive.AtomicIsSet(leader) ? 1 : 0;
}

int32_t IsObjectEffectActiveForRender(const PlayListEntry* object, EffectParamId id) {
    if (id == FX_ANTIFLIMMER && !IsExportModeActive())
        return 0;
    return IsObjectEffectActive(object, id, 0);
}

bool IsObjectEffectNeutral(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    // A null object or invalid id is reported as inactive and so counts as neutral.
    if (!IsObjectEffectActive(object, id, mode))
        return true;
    // The value is the id's own, not the leader's. An active effect without a default is not
    // neutral, because the setters here refuse to store EFFECT_VALUE_MISSING.
    return LoadEffectValue(object, id) == GetSFXDefaultValue(id, EFFECT_VALUE_MISSING);
}

CEffFlags GetEffectiveActiveEffects(const PlayListEntry* object, uint32_t mode) {
    if (!object)
        return CEffFlags();
    // Works on a copy, so the object's switches stay as they are. Bits are taken as stored,
    // without leader mapping: active {5, 12, 77} with 12 bypassed and no export gives {5} under
    // SFX_MODE_BYPASS.
    CEffFlags active = object->ple_FXActive.AtomicLoad();
    if (mode & SFX_MODE_BYPASS)
        active.Remove(object->ple_FXBypass.AtomicLoad());
    if (!IsExportModeActive())
        active.Remove(CEffFlags::FromFlagNumber(FX_ANTIFLIMMER));
    return active;
}

bool EffectOnChangesFlags(const PlayListEntry* object) {
    // Tells only whether the bit is set. SFXSetActive returns early for an effect that is already
    // on, and then the bit stays.
    return object && (WordRef(const_cast<PlayListEntry*>(object)->ple_Flags).load(std::memory_order_acquire) &
                      kFlagClearedByEffectOn) != 0;
}

void SFXSetActive(PlayListEntry* object, EffectParamId id) {
    if (!object)
        return;
    if (!IsValidEffectParamId(id)) {
        TraceLog("%s(%ld) SFXSetActive error: invalid effect ID (ListNumber)\n", kUnit, __LINE__);
        return;
    }
    // An effect that is already on causes no second event and no further move of the object.
    if (object->ple_FXActive.AtomicIsSet(id))
        return;
    RefreshCachesForId(object, id);
    if (id == FX_REVERSE) {
        // Played backwards the object ends on a raster line: it moves right, its length kept.
        ProjektInfo* arrangement = FindArrangementOfObject(object);
        if (arrangement) {
            // With a raster of 1000 samples, an object at 300..2700 has its end snapped to 3000; d
            // is 300 and the object becomes 600..3000. Without an arrangement there is no raster,
            // and the effect is switched on without a move.
            const int32_t snapped =
                SnapPositionToGrid(arrangement, object->ple_EndZeit, SNAP_ROUND_UP, SNAP_REQ_GRID_OR_FRAMES);
            const int64_t d = static_cast<int64_t>(snapped) - object->ple_EndZeit;
            if (d > 0)
                ShiftObject(object, d, "SFXSetActive");
        }
    }
    if (id == FX_CROP && IsPictureObject(object))
        WordRef(object->ple_FXFlags).fetch_or(PLE_FX_CROP_PICTURE, std::memory_order_release);
    object->ple_FXActive.AtomicSetBit(id);
    WordRef(object->ple_Flags).fetch_and(~kFlagClearedByEffectOn, std::memory_order_release);
    NotifyObjectListenersEx(nullptr, object, PE_EFFECT_ON, id);
}

void SFXSetPassive(PlayListEntry* object, EffectParamId id) {
    if (!object)
        return;
    if (!IsValidEffectParamId(id)) {
        TraceLog("%s(%ld) SFXSetPassive error: invalid effect ID (ListNumber)\n", kUnit, __LINE__);
        return;
    }
    if (!object->ple_FXActive.AtomicIsSet(id))
        return;
    if (id == FX_REVERSE) {
        // Played forwards again the object starts on a raster line: it moves left.
        ProjektInfo* arrangement = FindArrangementOfObject(object);
        if (arrangement) {
            // Switching off does not undo the earlier move. The object moved to 600..3000 has its
            // start snapped down to 0 on a raster of 1000, d is 600, and it ends up at 0..2400
            // instead of its former 300..2700.
            const int32_t snapped = SnapPositionToGrid(arrangement, object->ple_StartZeit, SNAP_ROUND_DOWN,
                                                       SNAP_REQ_GRID_OR_FRAMES);
            const int64_t d = static_cast<int64_t>(object->ple_StartZeit) - snapped;
            if (d > 0)
                ShiftObject(object, -d, "SFXSetPassive");
        }
    }
    if (id == FX_CROP && IsPictureObject(object))
        WordRef(object->ple_FXFlags).fetch_and(~PLE_FX_CROP_PICTURE, std::memory_order_release);
    // The switch goes off before the bitmaps are dropped, so a bitmap rebuilt after the drop no
    // longer finds the effect on. Listeners are told last and see the finished state.
    object->ple_FXActive.AtomicClearBit(id);
    RefreshCachesForId(object, id);
    NotifyObjectListenersEx(nullptr, object, PE_EFFECT_OFF, id);
}

void SFXSetValue(PlayListEntry* object, const EffectParamId& id, const int32_t& value, int32_t sync) {
    // Both parameters are references, possibly to something a listener changes during the
    // notification below; the copies keep the whole call on one id and one value.
    const EffectParamId n = id;
    if (!object || !IsValidEffectParamId(n)) {
        TraceLog(
            "%s(%ld) SFXSetValue ERROR: invalid effect ID (ListNumber) %s = %ld, no effect parameter for "
            "this effect ID\n",
            kUnit, __LINE__, GetEffectIdName(n), n);
        return;
    }
    const int32_t v = value;
    // The missing-value mark is never stored as a value.
    if (v == EFFECT_VALUE_MISSING)
        return;
    // Storing the same value again raises no event and leaves the cached bitmaps alone.
    if (ValueRef(object, n).load(std::memory_order_acquire) != v) {
        ValueRef(object, n).store(v, std::memory_order_release);
        NotifyObjectListenersEx(nullptr, object, PE_EFFECT_VALUE, n);
        RefreshCachesForId(object, n);
    }
    // Runs even when the value did not change, so an effect that is on while already holding its
    // default is still switched off.
    if (sync)
        SFXSyncActiveWithValue(object, n);
}

void StoreEffectValueQuietly(PlayListEntry* object, EffectParamId id, int32_t value) {
    if (object && IsValidEffectParamId(id) && value != EFFECT_VALUE_MISSING)
        ValueRef(object, id).store(value, std::memory_order_release);
}

void NotifyEffectValueStored(PlayListEntry* object, EffectParamId id) {
    if (!object || !IsValidEffectParamId(id))
        return;
    // Unlike SFXSetValue, this does not know whether the value changed: each valid call raises the
    // event.
    NotifyObjectListenersEx(nullptr, object, PE_EFFECT_VALUE, id);
    RefreshCachesForId(object, id);
}

int32_t SFXGetValue(const PlayListEntry* object, const EffectParamId& id, int32_t* differs) {
    const EffectParamId n = id;
    if (differs)
        *differs = 0;
    const int32_t d = GetSFXDefaultValue(n, EFFECT_VALUE_MISSING);
    // With default 100 and stored 40, an active effect returns 40 and sets *differs to 1; an
    // inactive one returns 100 and leaves it 0. Mode 0 means that bypassing plays no part.
    if (IsObjectEffectActive(object, n, 0)) {
        const int32_t v = LoadEffectValue(object, n);
        if (differs && d != EFFECT_VALUE_MISSING && v != d)
            *differs = 1;
        return v;
    }
    return d == EFFECT_VALUE_MISSING ? 0 : d;
}

void SFXSyncActiveWithValue(PlayListEntry* object, const EffectParamId& id) {
    const EffectParamId n = id;
    const int32_t d = GetSFXDefaultValue(n, EFFECT_VALUE_MISSING);
    // Without a default there is nothing to compare with, so the switch stays as the user left it.
    if (!object || d == EFFECT_VALUE_MISSING)
        return;
    if (LoadEffectValue(object, n) == d)
        SFXSetPassive(object, n);
    else
        SFXSetActive(object, n);
}

void ClearObjectEffects(PlayListEntry* object, const CEffFlags& set) {
    if (!object)
        return;
    // The bits are removed directly, so the side effects of SFXSetPassive do not happen: a
    // reversed object is not moved and PLE_FX_CROP_PICTURE stays. The stored values stay too.
    object->ple_FXActive.AtomicRemove(set);
    object->ple_CurveActive.AtomicRemove(set);
    if (SampleKinds(object) & (SI_PICTURE | SI_TITLE))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_RED_EYE);
}

void SetBypassedEffects(PlayListEntry* object, const CEffFlags& set, bool add) {
    if (!object)
        return;
    // The bits are used as given, while IsEffectBypassed tests the leader's bit; to act on that
    // query the set must hold leader ids.
    if (add)
        object->ple_FXBypass.AtomicAdd(set);
    else
        object->ple_FXBypass.AtomicRemove(set);
}

bool IsEffectBypassed(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    // The mode is tested before the object: without SFX_MODE_BYPASS even a null object is not
    // bypassed, with it a null object is.
    if (!(mode & SFX_MODE_BYPASS))
        return false;
    if (!object)
        return true;
    return object->ple_FXBypass.AtomicIsSet(GetEffectLeaderId(id));
}

bool AreAllBypassed(const PlayListEntry* object, const CEffFlags& set, uint32_t mode) {
    if (!(mode & SFX_MODE_BYPASS))
        return false;
    if (!object)
        return true;
    // Every bit of the set must be bypassed: bypass {12, 13} against set {12, 14} leaves {12} and
    // gives false. An empty set gives true.
    return object->ple_FXBypass.AtomicLoad().And(set).IsEqual(set);
}

bool IsBypassGroupSet(const PlayListEntry* object, uint32_t groupMask, uint32_t mode) {
    if (!(mode & SFX_MODE_BYPASS))
        return false;
    if (!object)
        return true;
    const uint32_t groups = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(object->ple_FXBypassGroups))
                                .load(std::memory_order_acquire);
    // All bits of the mask must be set, not just one; a mask of 0 gives true.
    return (groups & groupMask) == groupMask;
}
