// The common element pool. Each slot keeps its chunks and a ring of its free records' addresses;
// handed-out records are zeroed. A short lock of the slot guards
// both paths (the locked and the real-time one): a take without any lock next to a locked insert
// at the same list head would corrupt the list.
#include "audio/samples/ElementPools.h"

#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct PoolChunk {
    TListNode node;
    char* memory; // size x count bytes of the slot's memory type
    char* end;    // one behind the memory
    int32_t elementSize;
    int32_t memType;
    int32_t count;
};

// The free records as a ring of their addresses, head first. Taking and giving back touch the
// ring only, never a record: a list threaded through the records would read each record it
// hands out (a cache miss per record on a cold pool, one after the other). The ring has room for
// at least as many addresses as the slot has records, so giving one back never allocates.
struct FreeRing {
    std::vector<void*> ring;
    size_t head = 0;
    int32_t count = 0;
    size_t records = 0; // the slot's records: more free ones than these means one came back twice

    size_t Capacity() const { return ring.size(); }
    // The place of the i-th free address (i below the capacity), without a division.
    size_t At(size_t i) const {
        const size_t at = head + i;
        return at >= ring.size() ? at - ring.size() : at;
    }
    // Room for the addresses of a slot of `total` records, the free ones kept in order; the room
    // at least doubles when it grows, so a slot growing chunk by chunk copies its addresses a few
    // times, not once a chunk. May throw std::bad_alloc; the ring is then unchanged.
    void Grow(size_t total) {
        if (total > ring.size()) {
            std::vector<void*> grown(std::max(total, 2 * ring.size()));
            for (int32_t i = 0; i < count; ++i)
                grown[static_cast<size_t>(i)] = ring[At(static_cast<size_t>(i))];
            ring.swap(grown);
            head = 0;
        }
        records = total;
    }
    bool Full() const { return static_cast<size_t>(count) >= records; }
    // False when every record of the slot is free already (a record given back twice).
    bool PushHead(void* record) {
        if (Full())
            return false;
        head = head == 0 ? ring.size() - 1 : head - 1;
        ring[head] = record;
        ++count;
        return true;
    }
    bool PushTail(void* record) {
        if (Full())
            return false;
        ring[At(static_cast<size_t>(count))] = record;
        ++count;
        return true;
    }
    void* PopHead() {
        if (count == 0)
            return nullptr;
        void* record = ring[head];
        head = head + 1 == ring.size() ? 0 : head + 1;
        --count;
        return record;
    }
    void Clear() { *this = FreeRing(); }
};

struct PoolSlot {
    std::mutex lock;
    TListHeader chunks;
    int32_t chunkCount = 0;
    std::map<const char*, const PoolChunk*> chunksByAddress; // to find a record's chunk quickly
    FreeRing free;
    int32_t recordCount = 0; // records in all chunks
    int32_t elementSize = 0; // fixed by the slot's first chunk
};

constexpr int32_t kAlignment = alignof(std::max_align_t);

int32_t RoundedSize(int32_t size) {
    const int32_t minimum = static_cast<int32_t>(sizeof(TListNode));
    if (size < minimum)
        size = minimum;
    return (size + kAlignment - 1) / kAlignment * kAlignment;
}

class CommonPool {
public:
    CommonPool() {
        for (PoolSlot& s : m_slots) {
            ListInit(&s.chunks, &s.chunkCount);
        }
    }
    ~CommonPool() { DestroyAll(); }

    PoolSlot* Slot(int32_t slot) { return slot >= 0 && slot < POOL_SLOT_COUNT ? &m_slots[slot] : nullptr; }

    void DestroyAll() {
        for (PoolSlot& s : m_slots) {
            std::lock_guard<std::mutex> guard(s.lock);
            while (TListNode* node = ListRemHead(&s.chunks, &s.chunkCount, -2)) {
                auto* chunk = reinterpret_cast<PoolChunk*>(node);
                CoreFree(chunk->memory, chunk->elementSize * chunk->count, chunk->memType);
                CoreFree(chunk, static_cast<int32_t>(sizeof(PoolChunk)), MEMTYPE_POOL_CHUNK);
            }
            s.chunksByAddress.clear();
            s.free.Clear();
            s.recordCount = 0;
            s.elementSize = 0;
        }
    }

private:
    PoolSlot m_slots[POOL_SLOT_COUNT];
};

CommonPool& Pool() {
    static CommonPool pool;
    return pool;
}

// Adds a chunk to a slot whose lock the caller holds.
bool AddChunk(PoolSlot& s, int32_t slot, int32_t size, int32_t count, uint32_t flags) {
    if (count < 1 || size < 1)
        return false;
    if ((flags & POOL_FLAG_FIRST_CHUNK_ONLY) && s.chunkCount > 0)
        return false;
    const int32_t elementSize = RoundedSize(size);
    if (s.elementSize != 0 && elementSize > s.elementSize)
        return false; // one record size per slot
    const int32_t used = s.elementSize != 0 ? s.elementSize : elementSize;
    if (count > INT32_MAX / used || count > INT32_MAX - s.recordCount)
        return false;
    auto* chunk =
        static_cast<PoolChunk*>(CoreAlloc(static_cast<int32_t>(sizeof(PoolChunk)), MEMTYPE_POOL_CHUNK));
    if (!chunk)
        return false;
    std::memset(chunk, 0, sizeof(PoolChunk));
    chunk->memory = static_cast<char*>(CoreAlloc(used * count, slot));
    if (!chunk->memory) {
        CoreFree(chunk, static_cast<int32_t>(sizeof(PoolChunk)), MEMTYPE_POOL_CHUNK);
        return false;
    }
    chunk->end = chunk->memory + static_cast<ptrdiff_t>(used) * count;
    chunk->elementSize = used;
    chunk->memType = slot;
    chunk->count = count;
    try {
        s.free.Grow(static_cast<size_t>(s.recordCount) + static_cast<size_t>(count));
        s.chunksByAddress.emplace(chunk->memory, chunk);
    } catch (const std::bad_alloc&) {
        s.free.Grow(static_cast<size_t>(s.recordCount)); // the ring keeps its room, the count goes back
        CoreFree(chunk->memory, used * count, slot);
        CoreFree(chunk, static_cast<int32_t>(sizeof(PoolChunk)), MEMTYPE_POOL_CHUNK);
        return false;
    }
    s.elementSize = used;
    s.recordCount += count;
    ListAddTail(&s.chunks, &chunk->node, &s.chunkCount, -2);
    for (int32_t i = 0; i < count; ++i)
        s.free.PushTail(chunk->memory + static_cast<ptrdiff_t>(i) * used);
    return true;
}

bool OwnsElement(const PoolSlot& s, const void* element) {
    const char* p = static_cast<const char*>(element);
    auto it = s.chunksByAddress.upper_bound(p); // the first chunk starting after p
    if (it == s.chunksByAddress.begin())
        return false;
    const PoolChunk* chunk = (--it)->second;
    return p < chunk->end && (p - chunk->memory) % chunk->elementSize == 0;
}

} // namespace

bool CreateCommonPool(int32_t slot, int32_t size, int32_t count, uint32_t flags) {
    PoolSlot* s = Pool().Slot(slot);
    if (!s)
        return false;
    std::lock_guard<std::mutex> guard(s->lock);
    return AddChunk(*s, slot, size, count, flags);
}

void* AllocElement(int32_t slot, int32_t size, const char* callerFile, int32_t callerLine, int32_t perChunk,
                   uint32_t flags) {
    PoolSlot* s = Pool().Slot(slot);
    if (!s) {
        ShowInternalError("Error in CreateCommonPool", callerFile, callerLine);
        return nullptr;
    }
    void* node = nullptr;
    int32_t elementSize = 0; // read under the lock: a refill on another thread writes it
    bool poolError = false;
    bool silent = false;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        if (size < 1 || (s->elementSize != 0 && RoundedSize(size) > s->elementSize)) {
            // A record larger than the slot's would overrun its neighbour.
            TraceLog("AllocElement: record size %d does not fit pool %d (%d bytes)\n", size, slot,
                     s->elementSize);
        } else {
            if (s->free.count == 0 && !AddChunk(*s, slot, size, perChunk, flags)) {
                poolError = true;
                silent = (flags & POOL_FLAG_FIRST_CHUNK_ONLY) && s->chunkCount > 0;
            } else if ((flags & POOL_FLAG_REALTIME) && s->free.count < 2) {
                return nullptr;
            } else {
                node = s->free.PopHead();
                elementSize = s->elementSize;
            }
        }
    }
    if (poolError) {
        if (!silent)
            ShowInternalError("Error in CreateCommonPool", callerFile, callerLine);
        return nullptr;
    }
    if (!node) {
        ShowInternalError("List error in AllocElement", callerFile, callerLine);
        return nullptr;
    }
    std::memset(node, 0, static_cast<size_t>(elementSize));
    return node;
}

bool TakeElements(int32_t slot, int32_t size, const char* callerFile, int32_t callerLine, int32_t perChunk,
                  void** out, int32_t count) {
    if (count <= 0)
        return count == 0;
    PoolSlot* s = Pool().Slot(slot);
    if (!s || !out) {
        ShowInternalError("Error in CreateCommonPool", callerFile, callerLine);
        return false;
    }
    bool fits = true;
    bool refilled = true;
    {
        std::lock_guard<std::mutex> guard(s->lock);
        if (size < 1 || (s->elementSize != 0 && RoundedSize(size) > s->elementSize)) {
            TraceLog("TakeElements: record size %d does not fit pool %d (%d bytes)\n", size, slot,
                     s->elementSize);
            fits = false;
        } else {
            while (refilled && s->free.count < count)
                refilled = AddChunk(*s, slot, size, perChunk, 0);
            if (refilled)
                for (int32_t i = 0; i < count; ++i)
                    out[i] = s->free.PopHead();
        }
    }
    if (!fits) {
        ShowInternalError("List error in AllocElement", callerFile, callerLine);
        return false;
    }
    if (!refilled) {
        ShowInternalError("Error in CreateCommonPool", callerFile, callerLine);
        return false;
    }
    return true;
}

int32_t TryTakeElements(int32_t slot, int32_t size, void** out, int32_t count) {
    if (count <= 0)
        return count == 0 ? 1 : -1;
    PoolSlot* s = Pool().Slot(slot);
    if (!s || !out || size < 1)
        return -1;
    std::unique_lock<std::mutex> guard(s->lock, std::try_to_lock);
    if (!guard.owns_lock())
        return 0;
    if (RoundedSize(size) > s->elementSize || s->free.count < count)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        out[i] = s->free.PopHead();
    return 1;
}

void FreeElement(void* element, int32_t slot, uint32_t flags) {
    PoolSlot* s = Pool().Slot(slot);
    if (!element || !s)
        return;
    std::lock_guard<std::mutex> guard(s->lock);
    if (!OwnsElement(*s, element)) {
        TraceLog("FreeElement: %p is no record of pool %d, not taken back\n", element, slot);
        return;
    }
    const bool kept = (flags & POOL_FLAG_REALTIME) ? s->free.PushTail(element) : s->free.PushHead(element);
    if (!kept)
        TraceLog("FreeElement: %p not taken back: every record of pool %d is free already\n", element, slot);
}

void GiveBackElements(int32_t slot, void* const* elements, int32_t count) {
    PoolSlot* s = Pool().Slot(slot);
    if (!elements || !s || count <= 0)
        return;
    std::lock_guard<std::mutex> guard(s->lock);
    // Records given back together mostly come from one chunk: the last chunk found is tried first.
    const char* chunkStart = nullptr;
    const char* chunkEnd = nullptr;
    int32_t chunkElement = 1;
    for (int32_t i = 0; i < count; ++i) {
        void* element = elements[i];
        if (!element)
            continue;
        const char* p = static_cast<const char*>(element);
        bool owned = p >= chunkStart && p < chunkEnd && (p - chunkStart) % chunkElement == 0;
        if (!owned) {
            auto it = s->chunksByAddress.upper_bound(p);
            if (it != s->chunksByAddress.begin()) {
                const PoolChunk* chunk = (--it)->second;
                chunkStart = chunk->memory;
                chunkEnd = chunk->end;
                chunkElement = chunk->elementSize;
                owned = p < chunkEnd && (p - chunkStart) % chunkElement == 0;
            }
        }
        if (!owned)
            TraceLog("FreeElement: %p is no record of pool %d, not taken back\n", element, slot);
        else if (!s->free.PushHead(element))
            TraceLog("FreeElement: %p not taken back: every record of pool %d is free already\n", element,
                     slot);
    }
}

void DestroyCommonPool() {
    Pool().DestroyAll();
}

int32_t GetPoolFreeCount(int32_t slot) {
    PoolSlot* s = Pool().Slot(slot);
    if (!s)
        return 0;
    std::lock_guard<std::mutex> guard(s->lock);
    return s->free.count;
}

int32_t GetPoolChunkCount(int32_t slot) {
    PoolSlot* s = Pool().Slot(slot);
    if (!s)
        return 0;
    std::lock_guard<std::mutex> guard(s->lock);
    return s->chunkCount;
}

int32_t GetPoolElementSize(int32_t slot) {
    PoolSlot* s = Pool().Slot(slot);
    if (!s)
        return 0;
    std::lock_guard<std::mutex> guard(s->lock);
    return s->elementSize;
}
