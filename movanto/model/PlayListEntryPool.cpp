// Objects from pool 1 and back (stand-in, see the header).
#include "model/PlayListEntryPool.h"

#include "RuViCore/CoreMemory.h"
#include "audio/ElementPools.h"
#include "audio/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "core/TextHelpers.h"
#include "model/PlayListEntry.h"
#include "model/RubberRecords.h"
#include "model/ListEntries.h"

#include <cstring>

namespace {

const char kUnit[] = "Intern_PLE";
constexpr TMemoryType kMemTypeHeap = 1;
constexpr TMemoryType kMemTypeBlock768 = 38;

void FreeCurves(PlayListEntry* o) {
    while (TListNode* node = ListRemHead(&o->ple_CurveList.list, &o->ple_CurveList.count, 0)) {
        auto* curve = reinterpret_cast<RubberCurve*>(node);
        FreeRubberList(curve);
        CoreFree(curve, static_cast<int32_t>(sizeof(RubberCurve)), MEMTYPE_RUBBERCURVE);
    }
}

} // namespace

void AssignObjectId(PlayListEntry* object) {
    if (!object || !SampleBase)
        return;
    object->ple_ID = static_cast<int64_t>(SampleBase->sb_NextObjectId++);
}

PlayListEntry* CreatePlayListEntry(const char* callerUnit, int32_t callerLine, int raw) {
    auto* o = static_cast<PlayListEntry*>(
        AllocElement(POOL_PLAYLISTENTRY, sizeof(PlayListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!o) {
        ShowInternalError("List error in CreatePlayListEntry", callerUnit, callerLine);
        return nullptr;
    }
    AssignObjectId(o);
    if (raw)
        return o;
    SetPlayListEntryConstants(o);
    o->ple_TimeFactor = 1.0f;
    o->ple_TimeStretchMode = 512;
    o->ple_FXActive = GetInitialEffFlags();
    o->ple_CurveActive = GetInitialEffFlags();
    CountedListInit(&o->ple_CurveList, 0);
    CountedListInit(&o->ple_RtFxList, 0);
    return o;
}

void FreePlayListEntry(PlayListEntry* o) {
    if (!o) {
        ShowInternalError("No PLE in FreePlayListEntry", kUnit, __LINE__);
        return;
    }
    if (o->ple_MidiTable)
        CoreFree(o->ple_MidiTable, PLE_MIDI_TABLE_SIZE, kMemTypeHeap);
    if (o->ple_PictureBlock)
        CoreFree(o->ple_PictureBlock, PLE_PICTURE_BLOCK_SIZE, kMemTypeHeap);
    if (o->ple_Block768)
        CoreFree(o->ple_Block768, PLE_BLOCK768_SIZE, kMemTypeBlock768);
    // A raw object never had its curve list set up; a zeroed header holds nothing.
    if (o->ple_CurveList.list.head)
        FreeCurves(o);
    if (o->ple_Label)
        CoreFree(o->ple_Label, static_cast<int32_t>(std::strlen(o->ple_Label) + 1), kMemTypeHeap);
    o->ple_MidiTable = nullptr;
    o->ple_PictureBlock = nullptr;
    o->ple_Block768 = nullptr;
    o->ple_Label = nullptr;
    NotifyObjectListenersEx(nullptr, o, PE_OBJECT_FREED, 0);
    FreeElement(o, POOL_PLAYLISTENTRY, 0);
}
