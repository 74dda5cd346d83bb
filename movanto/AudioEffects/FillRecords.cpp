/*
 * Keeps the records through which effects exchange audio and markers, together with their buffers,
 * owner data and slider positions. Markers travel from a shared lock-free pool into a record's
 * list and back to the pool when the record is prepared, cleared or released. A fill record is
 * initialised once, prepared before use and released afterwards, while a channel set remembers
 * which buffers it allocated itself apart from those its callers lent it. The slider functions at
 * the end map parameter ranges to positions 0 to 240.
 */
#include "AudioEffects/FillRecords.h"

#include "AudioEffects/EngineValues.h"
#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// Marker items given back by the fill records wait here for the next request, so a running
// playback takes no memory for its markers. The pool only grows to the most items in use at once
// (and the reserve made at play start); its items are kept for the life of the process.
//
// The audio thread takes and gives back items while the GUI thread may do the same, so the pool
// is a lock-free stack: its head is the first item's address with a change count in the top 16
// bits (user-space addresses use 48), which keeps a pop that read a head that was taken and put
// back meanwhile from linking a stale successor.
class MarkerPool {
public:
    TFillMarkerItem* Pop() {
        // The acquire pairs with the release in Push, so the link written there is visible before
        // it is followed.
        uint64_t head = head_.load(std::memory_order_acquire);
        for (;;) {
            TFillMarkerItem* item = ItemOf(head);
            if (!item)
                return nullptr;
            // Items are never freed, so reading the link of a head taken meanwhile is harmless:
            // the exchange below then fails on the changed count. The link is the pool's own
            // field, apart from the list node the item's new owner writes as soon as it has it.
            TFillMarkerItem* next = LinkOf(item).load(std::memory_order_relaxed);
            // A failed exchange reloads head, and the loop starts over with the item now on top,
            // or answers null if the pool has run empty.
            if (head_.compare_exchange_weak(head, Pack(next, head), std::memory_order_acquire,
                                            std::memory_order_acquire)) {
                count_.fetch_sub(1, std::memory_order_relaxed);
                return item;
            }
        }
    }
    // The caller must own the item and have it out of every list. Giving back an item that is
    // already in the pool would tie the stack into a loop.
    void Push(TFillMarkerItem* item) {
        uint64_t head = head_.load(std::memory_order_relaxed);
        do
            LinkOf(item).store(ItemOf(head), std::memory_order_relaxed);
        while (!head_.compare_exchange_weak(head, Pack(item, head), std::memory_order_release,
                                            std::memory_order_relaxed));
        count_.fetch_add(1, std::memory_order_relaxed);
    }
    // The counter moves after the stack does, so a Pop can count down before the matching Push has
    // counted up. The sum may then be below zero for a moment and is shown as 0; treat it as an
    // estimate while threads are active.
    int32_t Count() const { return std::max(count_.load(std::memory_order_relaxed), 0); }
    // A new item joins the list of every item made. The stack's head packs its pointer with the
    // change count, so this plain list is what shows the items as held, not lost, to a leak
    // checker; nothing walks it.
    TFillMarkerItem* Adopt(TFillMarkerItem* item) {
        // Null passes through, so the callers can wrap an allocation without testing it first.
        if (!item)
            return nullptr;
        TFillMarkerItem* first = made_.load(std::memory_order_relaxed);
        do
            item->madeNext = first;
        while (!made_.compare_exchange_weak(first, item, std::memory_order_release, std::memory_order_relaxed));
        return item;
    }

private:
    static constexpr uint64_t kAddressMask = (uint64_t{1} << 48) - 1;
    static TFillMarkerItem* ItemOf(uint64_t head) { return reinterpret_cast<TFillMarkerItem*>(head & kAddressMask); }
    // Pop may read this link while another thread's Push writes it. Both go through an atomic_ref,
    // as plain access to the field would be a data race.
    static std::atomic_ref<TFillMarkerItem*> LinkOf(TFillMarkerItem* item) {
        return std::atomic_ref<TFillMarkerItem*>(item->poolNext);
    }
    // Joins the new address to the old count plus one: a head with count 3 becomes one with count
    // 4, also when the new address is null. After 65535 the carry drops out of the top and the
    // count restarts at 0.
    static uint64_t Pack(TFillMarkerItem* n, uint64_t old) {
        return (reinterpret_cast<uint64_t>(n) & kAddressMask) | ((old & ~kAddressMask) + (kAddressMask + 1));
    }
    std::atomic<uint64_t> head_{0};
    std::atomic<int32_t> count_{0};
    std::atomic<TFillMarkerItem*> made_{nullptr};
};
// An atomic that fell back on a lock could make the audio thread wait for the GUI thread.
static_assert(std::atomic<uint64_t>::is_always_lock_free);

MarkerPool& Markers() {
    static MarkerPool* pool = new MarkerPool; // never destroyed: records may outlive the statics
    return *pool;
}

// An item from the pool, or new memory when the pool is empty (outside playback: the play start
// reserves what its requests hold at once).
TFillMarkerItem* TakeMarkerItem() {
    if (TFillMarkerItem* item = Markers().Pop()) {
        // The pool's link is left alone: a pop that read this item as its head may still read it.
        item->node = TListNode{};
        // A used item still carries its last marker and list links, so both are reset before it is
        // handed out.
        item->marker = TAEMarker{};
        return item;
    }
    return Markers().Adopt(static_cast<TFillMarkerItem*>(EffectAlloc(sizeof(TFillMarkerItem), EXCHANGE_MEMORY)));
}

} // namespace

// Gives the item to the pool, not to the allocator. It must already be unlinked from its record's
// list, since the next owner overwrites the node.
void FreeFillMarker(TFillMarkerItem* item) {
    if (item)
        Markers().Push(item);
}

// Tops the pool up to count spare items and does not add count to it: with 10 spare, a request for
// 16 makes 6. It stops quietly when memory runs out, and SpareFillMarkers then shows fewer.
void ReserveFillMarkers(int32_t count) {
    MarkerPool& pool = Markers();
    while (pool.Count() < count) {
        auto* item =
            pool.Adopt(static_cast<TFillMarkerItem*>(EffectAlloc(sizeof(TFillMarkerItem), EXCHANGE_MEMORY)));
        if (!item)
            return;
        pool.Push(item);
    }
}

int32_t SpareFillMarkers() {
    return Markers().Count();
}

// Copies the data block as bytes, so pointers inside it still lead to the source's objects.
// Answers null for a null source, for a size of 0 or less and when memory runs out; a half-made
// record is freed again.
TAEISpecificData* AEICloneSpecificData(const TAEISpecificData* source) {
    if (!source)
        return nullptr;
    if (source->size <= 0) {
        TraceLog("AEICloneSpecificData warning: this data can not be cloned because of invalid size\n");
        return nullptr;
    }
    auto* record = static_cast<TAEISpecificData*>(EffectAlloc(sizeof(TAEISpecificData)));
    if (!record)
        return nullptr;
    void* copy = EffectAlloc(source->size);
    if (!copy) {
        EffectFree(record, sizeof(TAEISpecificData));
        return nullptr;
    }
    if (source->data)
        std::memcpy(copy, source->data, source->size);
    record->kind = source->kind;
    record->data = copy;
    record->size = source->size;
    // Marks record and block as allocated here, which FreeSpecificData requires before it frees
    // them. The release function copied below will then be called with the clone's block.
    record->owned = 1;
    record->releaseFunction = source->releaseFunction;
    return record;
}

// Spares the allocation when the data fits the slot and has no release function; everything else
// goes to AEICloneSpecificData. The answer may therefore point into the slot, where it lasts until
// the slot is filled again, or to memory of its own.
TAEISpecificData* CopySpecificDataInto(TOwnerCopySlot* slot, const TAEISpecificData* source) {
    if (!slot || !source || source->size <= 0 || source->size > static_cast<int32_t>(sizeof slot->data) ||
        source->releaseFunction)
        return AEICloneSpecificData(source);
    // The source may already lie in the slot: identical data is left in place and overlapping data
    // is moved. A source without data gives zeros of the stated size.
    if (source->data && source->data != slot->data)
        std::memmove(slot->data, source->data, static_cast<size_t>(source->size));
    else if (!source->data)
        std::memset(slot->data, 0, static_cast<size_t>(source->size));
    // Read before the assignment below, because source can be the slot's own record, which that
    // assignment overwrites.
    const int32_t kind = source->kind, size = source->size;
    // The 0 for owned makes FreeSpecificData leave this record alone, since it was not allocated
    // by itself.
    slot->record = TAEISpecificData{kind, slot->data, size, 0, nullptr};
    return &slot->record;
}

// Answers whether a release function ran, not whether anything was freed. A record that is not
// owned stays as it is, and the caller's pointer keeps its value.
bool FreeSpecificData(TAEISpecificData*& record) {
    if (!record || record->owned != 1)
        return false;
    bool called = false;
    if (record->releaseFunction) {
        // Runs while the block still exists, because it is handed the block; the free has to come
        // after it.
        record->releaseFunction(record->data);
        called = true;
    }
    EffectFree(record->data, record->size);
    EffectFree(record, sizeof(TAEISpecificData));
    record = nullptr;
    return called;
}

// Overwrites everything without freeing, so it is meant for a new record or one already released;
// a buffer or markers still held would be lost.
void InitFillRecord(TAsynchFillRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->version = 1000;
    record->recordSize = sizeof(TAsynchFillRecord);
    record->bufferFramesFunction = DefaultFillBufferFrames;
    // Zero bytes do not make an empty list: its ends have to be linked before an item can be
    // added.
    ListInit(&record->items, &record->itemCount);
}

void ClearFillMarkers(TAsynchFillRecord* record) {
    // A null tailPred marks a list that was never initialised, as in a zeroed record, and it must
    // not be walked.
    if (!record || !record->items.tailPred)
        return;
    // The node is cast straight to its item, so node has to remain the first member of
    // TFillMarkerItem.
    while (TListNode* n = ListRemHead(&record->items, &record->itemCount, -2))
        FreeFillMarker(reinterpret_cast<TFillMarkerItem*>(n));
}

// The item is taken before the list is touched, so a false answer leaves the record unchanged.
bool AddFillMarker(TAsynchFillRecord* record, const TAEMarker& marker) {
    TFillMarkerItem* item = TakeMarkerItem();
    if (!item)
        return false;
    item->marker = marker;
    ListAddTail(&record->items, &item->node, &record->itemCount, -2);
    return true;
}

// Puts a record into its starting state and answers 1, or 0 when the exchange buffer of mode 1
// cannot be had. Old markers go back to the pool first, and the list is then initialised again,
// which also covers a record whose list was never set up.
int32_t PrepareFillRecord(TAsynchFillRecord* record) {
    ClearFillMarkers(record);
    ListInit(&record->items, &record->itemCount);
    record->flags &= ~0x4u;
    if (record->bufferMode == 1) {
        int32_t frames = record->bufferFramesFunction ? record->bufferFramesFunction() : 0;
        // Four bytes a frame: 1024 frames need 4096 bytes. Above 536870911 frames the product
        // would overflow, so the size becomes 0 and ends in the failure branch below.
        int32_t bytes = frames > 0 && frames <= 0x7FFFFFFF / 4 ? 4 * frames : 0;
        // Freed with the size it was allocated with, so this must come before exchangeBytes takes
        // the new value.
        if (record->exchangeBuffer)
            EffectFree(record->exchangeBuffer, record->exchangeBytes, EXCHANGE_MEMORY);
        record->exchangeBuffer =
            bytes > 0 ? static_cast<BYTE*>(EffectAlloc(bytes, EXCHANGE_MEMORY)) : nullptr;
        // The old buffer is gone by now, so the whole record is released, its worker and owned
        // owner data included.
        if (!record->exchangeBuffer) {
            record->exchangeBytes = 0;
            ReleaseFillRecord(record);
            return 0;
        }
        record->exchangeBytes = bytes;
        record->exchangeEnd = record->exchangeBuffer + bytes;
    }
    if (record->worker)
        record->worker->Close();
    record->counters[0] = record->counters[1] = 0;
    record->cleared = 0;
    return 1;
}

void ReleaseFillRecord(TAsynchFillRecord* record) {
    if (!record)
        return;
    ClearFillMarkers(record);
    // In mode 1 the record owns its exchange buffer and frees it.
    if (record->bufferMode == 1 && record->exchangeBuffer) {
        EffectFree(record->exchangeBuffer, record->exchangeBytes, EXCHANGE_MEMORY);
        record->exchangeBuffer = record->exchangeEnd = nullptr;
        record->exchangeBytes = 0;
    }
    record->flags &= ~0x3u;
    // In the other non-zero modes the buffer is not the record's to free: the worker is closed and
    // the pointer merely dropped. This test must precede the reset of bufferMode below.
    if (record->bufferMode != 0 && record->bufferMode != 1) {
        if (record->worker)
            record->worker->Close();
        record->exchangeBuffer = nullptr;
    }
    // The mode goes back to 0 when the two values are about 0 and 1. Otherwise it is kept, as in a
    // record fresh from InitFillRecord, where both are 0.
    if (std::fabs(record->releaseValue1) < 1e-6 && std::fabs(record->releaseValue2 - 1.0) < 1e-6)
        record->bufferMode = 0;
    delete record->worker;
    // Set to null so that a second release finds nothing to delete.
    record->worker = nullptr;
    FreeSpecificData(record->ownerRecord);
}

// Two engine blocks; the second block length is used when the option bit is set and no rendering
// is under way.
int32_t DefaultFillBufferFrames() {
    if (!IsRendering() && (EngineOptionWord & 0x20))
        return 2 * EngineSecondBlockLength;
    return 2 * EngineBlockLength;
}

// ---- channel buffer set -------------------------------------------------------------------------

void InitChannelBufferSet(TChannelBufferSet* set) {
    // Forgets the owned buffers without freeing them, so a set already in use needs
    // FreeOwnedBuffers first.
    for (auto& owned : set->ownedBuffers)
        owned = {nullptr, 0};
    ClearChannelBufferSet(set);
}

// Empties the channel table and keeps the owned buffers, which SetChannel can then use again
// without allocating.
bool ClearChannelBufferSet(TChannelBufferSet* set) {
    std::memset(set->channels, 0, sizeof set->channels);
    std::memset(set->channelFlags, 0, sizeof set->channelFlags);
    set->channelCount = set->channelBytes = set->reserved1 = 0;
    set->extra = nullptr;
    return true;
}

// Frees the blocks the set allocated and leaves buffers lent by callers alone. The channel table
// is not touched, so entries that pointed at a freed block must be cleared before they are used.
void FreeOwnedBuffers(TChannelBufferSet* set) {
    for (auto& owned : set->ownedBuffers) {
        if (owned.bytes > 0)
            EffectFree(owned.pointer, owned.bytes);
        owned = {nullptr, 0};
    }
}

// Puts a buffer into a free channel. A null pointer asks the set to provide a zeroed one of its
// own. An occupied channel is refused, so ClearChannel has to come first.
bool SetChannel(TChannelBufferSet* set, int32_t index, void* pointer, int32_t bytes) {
    if (index < 0 || index > 31 || set->channels[index] || bytes <= 0)
        return false;
    bool own = pointer == nullptr;
    if (own) {
        auto& owned = set->ownedBuffers[index];
        if (owned.bytes < bytes) {
            if (owned.bytes > 0)
                EffectFree(owned.pointer, owned.bytes);
            owned.pointer = EffectAlloc(bytes);
            // A failed allocation records size 0, so the check below refuses the channel and no
            // later call frees a missing block.
            owned.bytes = owned.pointer ? bytes : 0;
        }
        if (owned.bytes < bytes)
            return false;
        std::memset(owned.pointer, 0, owned.bytes);
        pointer = owned.pointer;
        if (index == 0)
            set->channelBytes = bytes;
    }
    // The first channel fixes the common size. After that a lent buffer may be larger but not
    // smaller: with 4096 in force, 8192 is accepted and 2048 refused. An owned buffer has to match
    // exactly.
    if (set->channelBytes == 0) {
        set->channelBytes = bytes;
    } else if (own ? set->ownedBuffers[index].bytes != set->channelBytes : bytes < set->channelBytes) {
        return false;
    }
    set->channels[index] = pointer;
    ++set->channelCount;
    return true;
}

// Hands back the pointer without freeing it; an owned block remains in ownedBuffers for the next
// use of that channel.
void* ClearChannel(TChannelBufferSet* set, int32_t index) {
    if (index < 0 || index > 31 || !set->channels[index])
        return nullptr;
    void* old = set->channels[index];
    set->channels[index] = nullptr;
    // With the last channel gone the common size is dropped too, so the next SetChannel may choose
    // another.
    if (--set->channelCount <= 0) {
        set->channelCount = 0;
        set->channelBytes = 0;
    }
    return old;
}

void* GetChannel(TChannelBufferSet* set, int32_t index, int32_t minimumBytes) {
    if (index < 0 || index > 31 || !set->channels[index])
        return nullptr;
    // A lent buffer's own size is not recorded, so the common size stands for it, while an owned
    // one is judged by its real size. A minimum of 0 or less skips the test.
    if (minimumBytes > 0) {
        bool owned = set->channels[index] == set->ownedBuffers[index].pointer;
        int32_t have = owned ? set->ownedBuffers[index].bytes : set->channelBytes;
        if (have < minimumBytes)
            return nullptr;
    }
    return set->channels[index];
}

// A channel counts when it has a buffer and carries all the bits asked for; flags 0 counts each
// channel with a buffer. When bit 0x2 is among them, the search ends at the first match and the
// answer is 0 or 1.
int32_t CountChannels(const TChannelBufferSet* set, uint32_t flags) {
    int32_t n = 0;
    for (int i = 0; i < 32; ++i) {
        if (set->channels[i] && (set->channelFlags[i] & flags) == flags) {
            ++n;
            if (flags & 0x2)
                break;
        }
    }
    return n;
}

// Does not ask whether the channel has a buffer; flags 0 is true for each index from 0 to 31.
bool HasChannelFlags(const TChannelBufferSet* set, int32_t index, uint32_t flags) {
    return index >= 0 && index <= 31 && (set->channelFlags[index] & flags) == flags;
}

// Clears at most the common size and answers that size, not the number of bytes cleared.
int32_t ZeroChannels(TChannelBufferSet* set, int32_t bytes) {
    int32_t n = bytes < set->channelBytes ? bytes : set->channelBytes;
    for (auto* c : set->channels)
        if (c && n > 0)
            std::memset(c, 0, n);
    return set->channelBytes;
}

// With clear set, the pointer passes to the caller and the set forgets it; otherwise both keep it.
void* TakeExtra(TChannelBufferSet* set, bool clear) {
    void* e = set->extra;
    if (clear)
        set->extra = nullptr;
    return e;
}

// ---- services ---------------------------------------------------------------------------------

namespace {
// Marks the one parameter whose slider runs backwards; the functions below mirror its position.
bool Reversed(IAudioEffect* effect, int32_t id) {
    return effect->GetTypeId() == 193 && id == 2;
}
// Adds one half before cutting, which rounds to the nearest step: 0.25 gives 60, and 0.503 gives
// 120.72 and so 121.
int32_t ToPosition(double p) {
    return static_cast<int32_t>(p * 240.0 + 0.5);
}
} // namespace

// A range of -12 to 12 with default 0 gives position 120. An empty range answers -1, which also
// keeps the division below from meeting zero.
int32_t DefaultToSliderPosition(IAudioEffect* effect, int32_t id) {
    float lo, hi, def;
    if (!effect || !effect->GetParameterRangeById(id, &lo, &hi, &def) || hi <= lo)
        return -1;
    double p = (def - lo) / static_cast<double>(hi - lo);
    return ToPosition(Reversed(effect, id) ? 1.0 - p : p);
}

// Answers -1, with nameOut untouched, when the parameter has no range. nameOut needs room for the
// whole name and its end mark, as no length is passed.
int32_t ValueToSliderPosition(IAudioEffect* effect, int32_t id, char* nameOut) {
    float lo, hi, def;
    if (!effect || !effect->GetParameterRangeById(id, &lo, &hi, &def))
        return -1;
    if (nameOut) {
        const char* name = effect->GetParameterNameById(id);
        std::strcpy(nameOut, name ? name : "");
    }
    float v = effect->GetParameterValueById(id);
    // Reading a position can change the effect: a value outside the range is set to the nearer
    // limit before the position is answered.
    if (v > hi) {
        effect->SetParameterValueById(id, hi, true, false);
        return 240;
    }
    if (v < lo) {
        effect->SetParameterValueById(id, lo, true, false);
        return 0;
    }
    if (hi <= lo)
        return 0;
    double p = (v - lo) / static_cast<double>(hi - lo);
    return ToPosition(Reversed(effect, id) ? 1.0 - p : p);
}

// With the range -12 to 12, position 60 sets -6, or 6 for the reversed parameter. The position is
// not limited here; clamp is passed on to the effect. Effects of type 3 are ignored.
void SliderPositionToValue(IAudioEffect* effect, int32_t id, int32_t position, bool notify, bool clamp) {
    float lo, hi, def;
    if (!effect || effect->GetTypeId() == 3 || !effect->GetParameterRangeById(id, &lo, &hi, &def))
        return;
    int32_t p = Reversed(effect, id) ? 240 - position : position;
    effect->SetParameterValueById(id, static_cast<float>(lo + (hi - lo) * p / 240.0), notify, clamp);
}

int32_t StoredStretchModeToAlgorithm(int32_t code) {
    // Entry 0 is a filler that lets the codes 1 to 8 index directly: code 3 gives 5. Other codes
    // answer -1.
    static const int32_t table[] = {-1, 2, 1, 5, 4, 3, 6, 8, 9};
    return code >= 1 && code <= 8 ? table[code] : -1;
}

double IdentityDouble(double x) {
    return x;
}
