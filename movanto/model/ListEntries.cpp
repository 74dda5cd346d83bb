// The model's small list records, the bytes-per-sample tables and the freeing of object lists.
#include "model/ListEntries.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"

#include <cstring>

namespace {

const char kUnit[] = "intern";

// Both width functions call this first, so a bad resolution shows the box and gives 0 bytes;
// callers must not divide by that result unchecked.
bool ValidBits(int bits) {
    if (bits >= 0 && bits <= 32)
        return true;
    ShowInternalError("Bad bit resolution", kUnit, __LINE__);
    return false;
}

} // namespace

int BytesPerSampleFromBits(int bits) {
    if (!ValidBits(bits))
        return 0;
    // 0 bits is accepted and counts as one byte.
    if (bits <= 8)
        return 1;
    if (bits <= 16)
        return 2;
    return 4;
}

// Differs from the memory width only for 17 to 24 bits: 1000 samples of 24 bits take 3000 bytes in
// a file but 4000 in memory, so the two must not be mixed in size calculations.
int FileBytesPerSampleFromBits(int bits) {
    if (!ValidBits(bits))
        return 0;
    if (bits <= 8)
        return 1;
    if (bits <= 16)
        return 2;
    if (bits <= 24)
        return 3;
    return 4;
}

RubberPoint* CreateRubberListEntry(const char* callerFile, int32_t callerLine) {
    auto* point = static_cast<RubberPoint*>(
        AllocElement(POOL_RUBBERPOINT, sizeof(RubberPoint), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!point) {
        // The box names the caller's place, while the pool was given this one.
        ShowInternalError("List error in CreateRubberListEntry", callerFile, callerLine);
        return nullptr;
    }
    // The new point is not linked into a curve; that is left to the caller.
    point->rp_Value = RUBBER_POINT_DEFAULT_VALUE;
    point->rp_Flags = 0;
    point->rp_RelPosition = RUBBER_POINT_NO_RELPOS;
    return point;
}

void FreeRubberListEntry(RubberPoint* point) {
    // Does not unlink the point, so it must be out of its list before, as in FreeRubberList.
    FreeElement(point, POOL_RUBBERPOINT, 0);
}

void FreeRubberList(RubberCurve* curve) {
    if (!curve)
        return;
    // Each node is unlinked before it is freed, so no freed record is used to reach the next. The
    // cast needs the node at the very start of the record.
    while (TListNode* node = ListRemHead(&curve->rc_Points.list, &curve->rc_Points.count, 0))
        FreeRubberListEntry(reinterpret_cast<RubberPoint*>(node));
}

PeakPositionEntry* PeakPositionListEntry(const char* callerFile, int32_t callerLine) {
    auto* entry = static_cast<PeakPositionEntry*>(
        AllocElement(POOL_PEAKPOSITION, sizeof(PeakPositionEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!entry) {
        ShowInternalError("List error in PeakPositionListEntry", callerFile, callerLine);
        return nullptr;
    }
    entry->ppe_Preset = PEAK_POSITION_PRESET;
    return entry;
}

void FreePeakPositionEntry(PeakPositionEntry* entry) {
    FreeElement(entry, POOL_PEAKPOSITION, 0);
}

DspMarkerEntry* CreateDspMarkerEntry(const char* callerFile, int32_t callerLine) {
    auto* entry = static_cast<DspMarkerEntry*>(
        AllocElement(POOL_DSPMARKER, sizeof(DspMarkerEntry), kUnit, __LINE__, POOL_REFILL_COUNT, 0));
    if (!entry) {
        ShowInternalError("List error in CreateDspMarkerEntry", callerFile, callerLine);
        return nullptr;
    }
    return entry; // status 0, position 0
}

void FreeDspMarkerEntry(DspMarkerEntry* entry) {
    FreeElement(entry, POOL_DSPMARKER, 0);
}

void* FreeDspMarkerList(TListHeader* list, int32_t* counter) {
    if (!list)
        return nullptr;
    // The counter must be the one belonging to this list, as it is passed along with each removal.
    while (TListNode* node = ListRemHead(list, counter, 0))
        FreeDspMarkerEntry(reinterpret_cast<DspMarkerEntry*>(node));
    return nullptr;
}

int InsertDspMarkerSorted(ProjektInfo* project, DspMarkerEntry* entry) {
    if (!project || !entry)
        return 0;
    TCountedList& markers = project->pi_DspMarkerList;
    // Held until the function returns, so that the place found is still right when the entry is
    // linked.
    CListAccess lock;
    // From the tail towards the head past every entry not below the new position: a new marker
    // goes before all markers at its position.
    DspMarkerEntry* after = CountedListLast<DspMarkerEntry>(markers);
    // Example: with markers at 100, 200, 200 and 300, a new one at 200 passes three entries and
    // stops at 100, becoming the second.
    while (after && after->dme_Position >= entry->dme_Position)
        after = reinterpret_cast<DspMarkerEntry*>(ListPrev(&after->dme_Node));
    // A null predecessor means that the list is empty or that no marker lies lower; the entry then
    // becomes the head.
    ListInsert(&markers.list, &entry->dme_Node, after ? &after->dme_Node : nullptr, &markers.count);
    return 1;
}

void* FreeObjectList(TListHeader* list, int32_t* counter) {
    if (!list)
        return nullptr;
    while (TListNode* node = ListRemHead(list, counter, 0)) {
        auto* object = reinterpret_cast<PlayListEntry*>(node);
        // Must come before the object is freed, because the sample is read from it.
        UnLockSample(object->ple_Sample);
        FreePlayListEntry(object);
    }
    return nullptr;
}

int IsProjectInUse(ProjektInfo* project) {
    if (!project)
        return 0;
    for (auto* s = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); s; s = CountedListNext(s))
        if (s->si_Users > 0)
            return 1;
    return 0;
}

int IsProjektUsed(ProjektInfo* project) {
    return IsProjectInUse(project);
}

void FreeSbRecordList() {
    if (!SampleBase)
        return;
    TCountedList& records = SampleBase->sb_RecordList;
    while (TListNode* node = ListRemHead(&records.list, &records.count, 0)) {
        auto* record = reinterpret_cast<SbRecordHeader*>(node);
        // These records vary in size and go back to the core memory, not to a pool, so the size is
        // taken from the record itself.
        CoreFree(record, record->sr_Size, MEMTYPE_SBRECORD);
    }
}
