// Heaps: each heap keeps the blocks it gave out, so that foreign pointers are refused and
// HeapDestroy frees what is left.
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Implements Win32 heaps over malloc, with a registry of live heaps and, in each heap, a map of
// its blocks and their sizes. A call first checks the handle against the registry, then works
// under that heap's own lock, so different heaps do not block each other during allocation. The
// optional maximum limits the sum of requested sizes, which the allocating, resizing and freeing
// calls must keep in step with the map.
struct Heap {
    std::mutex lock;
    // Holds the requested size, which can be less than what malloc provided.
    std::unordered_map<void*, size_t> blocks;
    size_t maximum = 0; // 0: grows as needed
    // The sum of the sizes in blocks. With a maximum set it never exceeds it, so maximum - used
    // cannot wrap.
    size_t used = 0;
};

struct HeapTable {
    std::mutex lock;
    std::unordered_set<Heap*> heaps;
    Heap* process = nullptr;
};

// The process heap is created and registered together with the table, once, on first use. Neither
// is ever deleted.
HeapTable& Heaps() {
    static HeapTable* t = [] {
        auto* table = new HeapTable;
        table->process = new Heap;
        table->heaps.insert(table->process);
        return table;
    }();
    return *t;
}

// The handle is only compared as a pointer value until the registry confirms it. The registry lock
// ends on return, so callers must not destroy a heap that is still in use.
Heap* HeapFromHandle(HANDLE h) {
    HeapTable& t = Heaps();
    std::lock_guard<std::mutex> g(t.lock);
    auto* heap = reinterpret_cast<Heap*>(h);
    return t.heaps.count(heap) ? heap : nullptr;
}

} // namespace

HANDLE GetProcessHeap() {
    return reinterpret_cast<HANDLE>(Heaps().process);
}

// The options and the initial size have no effect here.
HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T maximumSize) {
    auto* heap = new Heap;
    heap->maximum = maximumSize;
    HeapTable& t = Heaps();
    std::lock_guard<std::mutex> g(t.lock);
    t.heaps.insert(heap);
    return reinterpret_cast<HANDLE>(heap);
}

BOOL HeapDestroy(HANDLE h) {
    HeapTable& t = Heaps();
    Heap* heap = nullptr;
    {
        std::lock_guard<std::mutex> g(t.lock);
        heap = reinterpret_cast<Heap*>(h);
        // The process heap cannot be destroyed, since GetProcessHeap keeps handing it out.
        if (!t.heaps.count(heap) || heap == t.process) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Unregistering first makes later lookups refuse the handle; the blocks are then freed
        // without holding up the registry.
        t.heaps.erase(heap);
    }
    for (auto& b : heap->blocks)
        std::free(b.first);
    delete heap;
    return TRUE;
}

LPVOID HeapAlloc(HANDLE h, DWORD flags, SIZE_T bytes) {
    Heap* heap = HeapFromHandle(h);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(heap->lock);
    // Compares with the remaining room instead of adding, so a huge request cannot overflow. With
    // maximum 1000 and used 900, 100 bytes pass and 101 fail.
    if (heap->maximum && bytes > heap->maximum - heap->used) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An empty request still gets one byte and thus a distinct pointer, but counts as 0.
    void* p = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    heap->blocks[p] = bytes;
    heap->used += bytes;
    return p;
}

LPVOID HeapReAlloc(HANDLE h, DWORD flags, LPVOID memory, SIZE_T bytes) {
    Heap* heap = HeapFromHandle(h);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(heap->lock);
    auto it = heap->blocks.find(memory);
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t old = it->second;
    // Only the growth is charged: with 50 bytes of room, going from 300 to 400 fails.
    if (bytes > old && heap->maximum && bytes - old > heap->maximum - heap->used) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Shrinking changes only the books and keeps the address. Growing in place is refused
    // outright, because realloc might move the block.
    if (bytes <= old || (flags & HEAP_REALLOC_IN_PLACE_ONLY)) {
        if (bytes > old) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY); // cannot grow without moving
            return nullptr;
        }
        it->second = bytes;
        heap->used -= old - bytes;
        return memory;
    }
    void* p = std::realloc(memory, bytes);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr; // the old block stays valid
    }
    if (flags & HEAP_ZERO_MEMORY)
        std::memset(static_cast<char*>(p) + old, 0, bytes - old);
    // The address may be unchanged, so the old entry is erased before the new one is inserted.
    heap->blocks.erase(it);
    heap->blocks[p] = bytes;
    heap->used += bytes - old;
    return p;
}

BOOL HeapFree(HANDLE h, DWORD, LPVOID memory) {
    Heap* heap = HeapFromHandle(h);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Freeing null succeeds, but only on a valid heap.
    if (!memory)
        return TRUE;
    std::lock_guard<std::mutex> g(heap->lock);
    auto it = heap->blocks.find(memory);
    if (it == heap->blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    heap->used -= it->second;
    heap->blocks.erase(it);
    std::free(memory);
    return TRUE;
}

// Failure is the largest SIZE_T value, since 0 is a valid size; the last error is not set.
SIZE_T HeapSize(HANDLE h, DWORD, LPCVOID memory) {
    Heap* heap = HeapFromHandle(h);
    if (!heap)
        return static_cast<SIZE_T>(-1);
    std::lock_guard<std::mutex> g(heap->lock);
    auto it = heap->blocks.find(const_cast<LPVOID>(memory));
    return it == heap->blocks.end() ? static_cast<SIZE_T>(-1) : it->second;
}
