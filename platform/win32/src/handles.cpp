// The kernel handle table. A handle's value names a slot and the slot's generation, as Windows'
// handle values do: closing a handle moves its slot to the next generation, so the closed value
// stays invalid until that slot's generation wraps, and a freed slot is handed out again only
// once many others are free, which makes a wrap take hundreds of thousands of cycles.
//
// Value layout (always a multiple of 4 below 2^32, never NULL or INVALID_HANDLE_VALUE):
//   bits 0-1 zero, bits 2-21 slot index (slot 0 is never used), bits 22-31 generation.
//
// Lookups read the slots without the lock (the message loop and file I/O pass here on every
// call); everything that changes a slot or takes a reference does it under the lock.
#include "win32/handles.h"
#include "win32/errors.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace win32 {
namespace {

constexpr unsigned kIndexBits = 20;
constexpr unsigned kGenerationBits = 10;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint32_t kChunks = (1u << kIndexBits) / kChunkSlots;
// A freed slot waits until this many slots are free before it is reused.
constexpr size_t kFreeReserve = 256;

static_assert(kIndexBits + kGenerationBits + 2 == 32, "handle values fit in 32 bits");

struct Slot {
    // The full handle value while the slot is in use, 0 while it is free.
    std::atomic<uint32_t> value{0};
    std::atomic<KernelObject*> object{nullptr};
    uint32_t generation = 0; // under the lock: of the current or the next handle
};

struct HandleTable {
    std::mutex lock;
    // Chunks are made on demand and never freed, so a lookup may read them without the lock.
    std::atomic<Slot*> chunks[kChunks] = {};
    uint32_t nextIndex = 1;
    std::deque<uint32_t> freeSlots; // oldest first
};

HandleTable& table() {
    static HandleTable* t = new HandleTable; // never destroyed: handles may be closed at exit
    return *t;
}

uint32_t EncodeHandle(uint32_t index, uint32_t generation) {
    return ((generation << kIndexBits) | index) << 2;
}

// The slot a value names, or null for values that cannot be handles of the table.
Slot* SlotOfValue(HandleTable& t, uintptr_t v) {
    if (v == 0 || (v & 3) || v > UINT32_MAX)
        return nullptr;
    uint32_t index = static_cast<uint32_t>(v >> 2) & kIndexMask;
    Slot* chunk = t.chunks[index >> kChunkBits].load(std::memory_order_acquire);
    return chunk ? &chunk[index & (kChunkSlots - 1)] : nullptr;
}

// A lock-free read: the value is checked again after the object was read, so a slot freed and
// reused meanwhile is not mistaken for the handle's own.
KernelObject* LiveObject(Slot* s, uint32_t v) {
    if (s->value.load(std::memory_order_acquire) != v)
        return nullptr;
    KernelObject* o = s->object.load(std::memory_order_acquire);
    if (s->value.load(std::memory_order_acquire) != v)
        return nullptr;
    return o;
}

// Puts the object into a free slot (caller holds the lock); 0 when the table is full.
uint32_t AllocateSlot(HandleTable& t, KernelObject* object) {
    uint32_t index;
    if (t.freeSlots.size() > kFreeReserve || (t.nextIndex > kIndexMask && !t.freeSlots.empty())) {
        index = t.freeSlots.front();
        t.freeSlots.pop_front();
    } else if (t.nextIndex <= kIndexMask) {
        index = t.nextIndex++;
        std::atomic<Slot*>& chunk = t.chunks[index >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed))
            chunk.store(new Slot[kChunkSlots], std::memory_order_release);
    } else {
        return 0;
    }
    Slot& s = t.chunks[index >> kChunkBits].load(std::memory_order_relaxed)[index & (kChunkSlots - 1)];
    uint32_t value = EncodeHandle(index, s.generation);
    s.object.store(object, std::memory_order_release);
    s.value.store(value, std::memory_order_release);
    return value;
}

// Empties the slot of a live handle (caller holds the lock) and answers its object.
KernelObject* FreeSlot(HandleTable& t, Slot* s) {
    KernelObject* o = s->object.load(std::memory_order_relaxed);
    uint32_t index = (s->value.load(std::memory_order_relaxed) >> 2) & kIndexMask;
    s->value.store(0, std::memory_order_release);
    s->object.store(nullptr, std::memory_order_release);
    s->generation = (s->generation + 1) & kGenerationMask;
    t.freeSlots.push_back(index);
    return o;
}

} // namespace

bool KernelObject::release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
        return true;
    }
    return false;
}

HANDLE MakeHandle(KernelObject* object) {
    if (!object)
        return nullptr;
    HandleTable& t = table();
    uint32_t value;
    {
        std::lock_guard<std::mutex> g(t.lock);
        value = AllocateSlot(t, object);
    }
    if (!value) {
        object->release();
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

KernelObject* ObjectFromHandle(HANDLE h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    Slot* s = SlotOfValue(table(), v);
    return s ? LiveObject(s, static_cast<uint32_t>(v)) : nullptr;
}

} // namespace win32

BOOL CloseHandle(HANDLE h) {
    using namespace win32;
    HandleTable& t = table();
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    KernelObject* o = nullptr;
    if (Slot* s = SlotOfValue(t, v)) {
        std::lock_guard<std::mutex> g(t.lock);
        if (s->value.load(std::memory_order_relaxed) == v)
            o = FreeSlot(t, s);
    }
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    o->release(); // outside the lock: an object's destructor may close handles of its own
    return TRUE;
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
    using namespace win32;
    HandleTable& t = table();
    uintptr_t v = reinterpret_cast<uintptr_t>(source);
    Slot* s = SlotOfValue(t, v);
    uint32_t value = 0;
    bool found = false;
    {
        // The reference is taken (or, closing the source, moved) while the slot still holds the
        // object, so a CloseHandle on another thread cannot free it in between.
        std::lock_guard<std::mutex> g(t.lock);
        if (s && s->value.load(std::memory_order_relaxed) == v && target) {
            found = true;
            KernelObject* o = s->object.load(std::memory_order_relaxed);
            // Closing the source frees a slot first, so the move itself cannot fail.
            if (options & DUPLICATE_CLOSE_SOURCE)
                FreeSlot(t, s);
            else
                o->addRef();
            value = AllocateSlot(t, o);
            if (!value)
                o->release(); // the table is full; the source still holds its reference
        }
    }
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!value) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return FALSE;
    }
    *target = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    return TRUE;
}
