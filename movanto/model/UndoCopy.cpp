#include "model/UndoCopy.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

const char* const kUnit = "Intern_UNDO";
constexpr TMemoryType kMemTypeHeap = 1;
constexpr TMemoryType kMemTypeBlock768 = 38;

template <typename T> bool DuplicateBlock(T*& field, int32_t size, TMemoryType type) {
    if (!field)
        return true;
    void* copy = CoreAlloc(size, type);
    if (!copy) {
        field = nullptr;
        return false;
    }
    std::memcpy(copy, field, static_cast<size_t>(size));
    field = static_cast<T*>(copy);
    return true;
}

// Brings a record into the cache ahead of its use (for writing: the whole record is written).
void PrefetchRecord(const void* record, bool write) {
    const char* bytes = static_cast<const char*>(record);
    for (size_t at = 0; at < sizeof(PlayListEntry); at += 64) {
        if (write)
            __builtin_prefetch(bytes + at, 1);
        else
            __builtin_prefetch(bytes + at, 0);
    }
}

} // namespace

namespace {

// Fills a record of pool 1 (whatever its bytes) as a copy of source; on failure frees it and gives
// null. The record is seen by no other thread until its caller links it.
PlayListEntry* FillObjectCopy(void* record, const PlayListEntry* source) {
    auto* o = static_cast<PlayListEntry*>(record);
    // The copy draws an id as every new record does, then carries the source's.
    AssignObjectId(o);
    NoteObjectNumberChange(0, source->ple_Number);
    std::memcpy(static_cast<void*>(o), source, sizeof(PlayListEntry));
    o->ple_Node = TListNode{};
    o->ple_DisplayMarks = 0;
    // What the engines and the views hold for the source belongs to it alone.
    CountedListInit(&o->ple_RtFxList, -2);
    o->ple_EffectInstance = nullptr;
    o->ple_HeldObject = nullptr;
    o->ple_DxPlugins = nullptr;
    o->ple_AudioFXChains = nullptr;
    o->ple_AudioFXChainCount = 0;
    o->ple_PreviewBitmap = nullptr;
    o->ple_PreviewContext = nullptr;
    o->ple_FileBlocks[0] = o->ple_FileBlocks[1] = nullptr;
    // Kept file blocks and the placeholder go with the copy through their owners' services, so
    // undo keeps them and freeing either object releases only its own share.
    const ObjectPartServices& parts = GetObjectPartServices();
    for (int32_t which = 0; which < 2; ++which)
        if (source->ple_FileBlocks[which] && parts.copyFileBlock)
            parts.copyFileBlock(o, source, which);
    if (o->ple_Placeholder) {
        if (parts.addPlaceholderRef)
            parts.addPlaceholderRef(o->ple_Placeholder);
        else
            o->ple_Placeholder = nullptr;
    }
    // Counted side blocks are the copy's own: FreePlayListEntry frees them with either object.
    bool blocksOk = true;
    for (void*& block : o->ple_HeapBlocks)
        if (block && !(block = DuplicateObjectBlock(block)))
            blocksOk = false;
    if (o->ple_Block48 && !(o->ple_Block48 = DuplicateObjectBlock(o->ple_Block48)))
        blocksOk = false;
    // The side blocks the object owns are duplicated; a failure leaves the copy consistent
    // (missing blocks are null) and it is freed again.
    bool ok = blocksOk && DuplicateBlock(o->ple_MidiTable, PLE_MIDI_TABLE_SIZE, kMemTypeHeap);
    ok = DuplicateBlock(o->ple_PictureBlock, PLE_PICTURE_BLOCK_SIZE, kMemTypeHeap) && ok;
    ok = DuplicateBlock(o->ple_Block768, PLE_BLOCK768_SIZE, kMemTypeBlock768) && ok;
    if (o->ple_Label)
        ok = DuplicateBlock(o->ple_Label, static_cast<int32_t>(std::strlen(source->ple_Label) + 1),
                            kMemTypeHeap) &&
             ok;
    // Through the curve unit, so that the copies keep their position index.
    ok = CopyAllCurvesToNewList(&o->ple_CurveList, &source->ple_CurveList) && ok;
    // A title's record (its text) is the copy's own, or undo would bring the title back empty.
    if (source->ple_Sample && (source->ple_Sample->si_Flags & OBJ_KIND_TITLE) && parts.duplicateTitle)
        ok = parts.duplicateTitle(o, source) && ok;
    LockSample(o->ple_Sample);
    if (!ok) {
        UnLockSample(o->ple_Sample);
        FreePlayListEntry(o);
        return nullptr;
    }
    return o;
}

} // namespace

PlayListEntry* CopyObjectRecord(const PlayListEntry* source) {
    if (!source)
        return nullptr;
    void* record = nullptr;
    if (!TakeElements(POOL_PLAYLISTENTRY, sizeof(PlayListEntry), kUnit, __LINE__, POOL_REFILL_COUNT, &record,
                      1)) {
        ShowInternalError("List error in CreatePlayListEntry", kUnit, __LINE__);
        return nullptr;
    }
    return FillObjectCopy(record, source);
}

bool CopyTrackObjects(const SampleInfo* from, SampleInfo* to) {
    if (!from || !to)
        return false;
    // The records in one go for as many objects as the track counts, filled in one walk of the
    // track (each source read once, while the copy is made), the copies linked into a list of
    // their own without the lock and handed to the track under one lock.
    std::vector<void*> records;
    try {
        records.resize(static_cast<size_t>(std::max(from->si_PlayListEntryList.count, 0)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!TakeElements(POOL_PLAYLISTENTRY, sizeof(PlayListEntry), kUnit, __LINE__, POOL_REFILL_COUNT,
                      records.data(), static_cast<int32_t>(records.size()))) {
        ShowInternalError("List error in CreatePlayListEntry", kUnit, __LINE__);
        return false;
    }
    TListHeader copies;
    int32_t copied = 0;
    ListInit(&copies, &copied);
    bool ok = true;
    size_t used = 0;
    for (auto* o = CountedListFirst<PlayListEntry>(from->si_PlayListEntryList); o && ok; o = CountedListNext(o)) {
        // The next source and the next record are fetched into the cache while this copy is
        // made: a long track's records lie apart in memory.
        if (const PlayListEntry* next = CountedListNext(o))
            PrefetchRecord(next, false);
        if (used + 1 < records.size())
            PrefetchRecord(records[used + 1], true);
        PlayListEntry* c = nullptr;
        if (used < records.size())
            c = FillObjectCopy(records[used++], o);
        else // a count below the list's length: the rest one record at a time
            c = CopyObjectRecord(o);
        if (c)
            ListAddTail(&copies, &c->ple_Node, &copied, -2);
        else
            ok = false;
    }
    for (size_t i = used; i < records.size(); ++i)
        FreeElement(records[i], POOL_PLAYLISTENTRY, 0);
    {
        CListAccess access;
        while (TListNode* node = ListRemHead(&copies, &copied, -2))
            ListAddTail(&to->si_PlayListEntryList.list, node, &to->si_PlayListEntryList.count, -2);
    }
    return ok;
}
