// Thread-local storage slots. Freeing a slot forgets its value in every thread: each value
// carries the generation of the slot it was stored under.
#include "win32/errors.h"
#include "win32/synch.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Per slot: the generation (counting allocations) shifted left, the in-use bit at bit 0.
// Allocation and freeing take the lock; reads only load the word.
struct SlotTable {
    std::mutex lock;
    std::atomic<uint64_t> state[TLS_MAXIMUM_SLOTS] = {};
};

SlotTable& Slots() {
    static auto* t = new SlotTable;
    return *t;
}

struct SlotValue {
    LPVOID value = nullptr;
    uint64_t generation = 0;
};

thread_local std::vector<SlotValue> tValues;

// The slot's current generation, or 0 when the index is not allocated.
uint64_t LiveGeneration(DWORD index) {
    if (index >= TLS_MAXIMUM_SLOTS)
        return 0;
    uint64_t state = Slots().state[index].load(std::memory_order_acquire);
    return (state & 1) ? state : 0;
}

} // namespace

DWORD TlsAlloc() {
    SlotTable& t = Slots();
    std::lock_guard<std::mutex> g(t.lock);
    for (DWORD i = 0; i < TLS_MAXIMUM_SLOTS; ++i) {
        uint64_t state = t.state[i].load(std::memory_order_relaxed);
        if (!(state & 1)) {
            t.state[i].store(state + 3, std::memory_order_release); // next generation, in use
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
    SlotTable& t = Slots();
    std::lock_guard<std::mutex> g(t.lock);
    if (index >= TLS_MAXIMUM_SLOTS || !(t.state[index].load(std::memory_order_relaxed) & 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.state[index].fetch_and(~uint64_t(1), std::memory_order_release);
    return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
    uint64_t generation = LiveGeneration(index);
    if (generation == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS); // tells a stored null from a failure
    if (index >= tValues.size() || tValues[index].generation != generation)
        return nullptr;
    return tValues[index].value;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
    uint64_t generation = LiveGeneration(index);
    if (generation == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= tValues.size())
        tValues.resize(index + 1);
    tValues[index] = SlotValue{value, generation};
    return TRUE;
}
