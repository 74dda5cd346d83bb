// Objects from pool 1 and back.
#include "model/PlayListEntryPool.h"

#include "model/ObjectDrag.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "model/EffectPoints.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const char kUnit[] = "Intern_PLE";

uint32_t KindOf(const PlayListEntry* o) {
    return o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// A part whose owner has not registered its release can only be forgotten.
void DropUnreleased(void*& part, const char* what) {
    if (part)
        TraceLog("%s(%ld) FreePlayListEntry WARNING: no service releases the %s\n", kUnit, __LINE__, what);
    part = nullptr;
}

// The records taken ahead for CreatePlayListEntry on this thread (while a reserve is open).
struct RecordReserve {
    bool open = false;
    int32_t batch = 16; // grows with use: a short list takes few records ahead
    int32_t count = 0;
    void* records[256];
};

thread_local RecordReserve t_reserve;

// A record of pool 1, not zeroed; null on pool exhaustion (the pool showed its message).
void* TakeRecord() {
    RecordReserve& r = t_reserve;
    if (!r.open)
        return AllocElement(POOL_PLAYLISTENTRY, sizeof(PlayListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0);
    if (r.count == 0) {
        if (!TakeElements(POOL_PLAYLISTENTRY, sizeof(PlayListEntry), kUnit, __LINE__, POOL_REFILL_COUNT,
                          r.records, r.batch))
            return nullptr;
        // Handed out from the end: the first record taken goes first.
        std::reverse(r.records, r.records + r.batch);
        r.count = r.batch;
        r.batch = std::min<int32_t>(r.batch * 2, static_cast<int32_t>(std::size(r.records)));
    }
    // The record handed out after this one comes into the cache while this one is filled.
    if (r.count > 1)
        for (size_t at = 0; at < sizeof(PlayListEntry); at += 64)
            __builtin_prefetch(static_cast<const char*>(r.records[r.count - 2]) + at, 1);
    return r.records[--r.count];
}

} // namespace

CObjectRecordReserve::CObjectRecordReserve() : m_outermost(!t_reserve.open) {
    t_reserve.open = true;
}

CObjectRecordReserve::~CObjectRecordReserve() {
    if (!m_outermost)
        return;
    RecordReserve& r = t_reserve;
    // Each goes to the head of the free records: the next to be handed out goes last, so that it
    // stays first in line.
    for (int32_t i = 0; i < r.count; ++i)
        FreeElement(r.records[i], POOL_PLAYLISTENTRY, 0);
    r = RecordReserve();
}

void AssignObjectId(PlayListEntry* object) {
    if (!object || !SampleBase)
        return;
    object->ple_ID = static_cast<int64_t>(SampleBase->sb_NextObjectId++);
}

PlayListEntry* CreatePlayListEntry(const char* callerUnit, int32_t callerLine, int raw) {
    const bool reserved = t_reserve.open;
    auto* o = static_cast<PlayListEntry*>(TakeRecord());
    if (!o) {
        ShowInternalError("List error in CreatePlayListEntry", callerUnit, callerLine);
        return nullptr;
    }
    if (reserved)
        std::memset(static_cast<void*>(o), 0,
                    sizeof(PlayListEntry)); // reserved records come as they were freed
    AssignObjectId(o);
    if (raw)
        return o;
    SetPlayListEntryConstants(o);
    SetTranspose(o, 0);
    if (!SetPlayListEntryTSPSResParams(o, 1.0f, 0.0f, TSPS_SET_DEFAULTS, nullptr)) {
        o->ple_TimeFactor = 1.0f;
        o->ple_TimeStretchMode = TSPS_SET_DEFAULTS;
    }
    o->ple_FXActive = GetInitialEffFlags();
    o->ple_CurveActive = GetInitialEffFlags();
    // Not listed anywhere yet: its own lists are set up without the list lock.
    CountedListInit(&o->ple_CurveList, -2);
    CountedListInit(&o->ple_RtFxList, -2);
    SetNewObjectEffectDefaults(o);
    if (!NumberNewObject(o)) {
        FreePlayListEntry(o);
        return nullptr;
    }
    return o;
}

void ReleaseOwnedObjectParts(PlayListEntry* o) {
    if (!o)
        return;
    const ObjectPartServices& parts = GetObjectPartServices();
    const uint32_t kind = KindOf(o);
    ReleaseObjectPreview(o);
    if (kind & OBJ_KIND_EFFECTLIB) {
        if (parts.releaseEffectData && (o->ple_pEffectData || o->ple_EffectInstance))
            parts.releaseEffectData(o);
        DropUnreleased(o->ple_pEffectData, "effect data");
        DropUnreleased(o->ple_EffectInstance, "effect instance");
    }
    FreeMidiChannelTable(o);
    FreeObjectPictureBlock(o);
    for (void*& block : o->ple_HeapBlocks) {
        CountedFree(block);
        block = nullptr;
    }
    if (o->ple_AudioFXChains && parts.freeEffectChain)
        parts.freeEffectChain(o);
    DropUnreleased(o->ple_AudioFXChains, "audio effect chain");
    o->ple_AudioFXChainCount = 0;
    FreeObjectBlock768(o);
    CountedFree(o->ple_Block48);
    o->ple_Block48 = nullptr;
    if (o->ple_DxPlugins && parts.releaseDxPlugins)
        parts.releaseDxPlugins(o);
    DropUnreleased(o->ple_DxPlugins, "plug-in set");
    // Whatever the object's sample is by now (deleting from a track lets go of it first): a title
    // record left in the table would pass to the next object made at this address.
    if (parts.releaseTitle)
        parts.releaseTitle(o);
    if (o->ple_HeldObject && parts.releaseHeldObject)
        parts.releaseHeldObject(o->ple_HeldObject);
    else
        DropUnreleased(o->ple_HeldObject, "held object");
    o->ple_HeldObject = nullptr;
    // A raw object never had its curve list set up; a zeroed header holds nothing.
    if (o->ple_CurveList.list.head)
        FreeAllObjectCurves(o);
    for (int32_t which = 0; which < 2; ++which) {
        if (o->ple_FileBlocks[which] && parts.freeFileBlock)
            parts.freeFileBlock(o, which);
        DropUnreleased(o->ple_FileBlocks[which], "project-file block");
    }
    if (o->ple_Placeholder && parts.releasePlaceholderRef)
        parts.releasePlaceholderRef(o->ple_Placeholder);
    o->ple_Placeholder = nullptr;
    FreeObjectLabel(o);
}

void FreePlayListEntry(PlayListEntry* o) {
    if (!o) {
        ShowInternalError("No PLE in FreePlayListEntry", kUnit, __LINE__);
        return;
    }
    ForgetDragObject(o);
    ReleaseOwnedObjectParts(o);
    RenumberObject(o, 0);
    NotifyObjectListenersEx(nullptr, o, PE_OBJECT_FREED, 0);
    FreeElement(o, POOL_PLAYLISTENTRY, 0);
}
