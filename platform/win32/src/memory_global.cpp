// GlobalAlloc/LocalAlloc (one allocator, as on Win32). Fixed blocks are plain pointers;
// movable blocks are handles to a record holding the data pointer and the lock count.
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Implements the Global and Local memory functions over malloc, with one table that records the
// live blocks. GlobalAlloc enters a block, the other calls look the handle up first among the
// fixed blocks and then among the movable ones, and GlobalFree removes it. An unknown handle is
// thus recognized without being dereferenced. One mutex guards the maps and the movable records.
// The Local functions forward to the Global ones and share the same table.
constexpr UINT kDiscarded = 0x4000; // GMEM_DISCARDED

// The record's own address is the handle, so it stays the same while data moves. A null data
// pointer with size 0 means the block is discarded.
struct Movable {
    void* data = nullptr;
    size_t size = 0;
    // Capped at GMEM_LOCKCOUNT, so the count fits the bits GlobalFlags reports it in.
    UINT locks = 0;
    UINT flags = 0;
};

// Whenever a movable record has data, dataToHandle must hold that pointer; code that replaces or
// frees the data has to update both.
struct GlobalTable {
    std::mutex lock;
    std::unordered_map<void*, size_t> fixed;       // pointer -> size
    std::unordered_map<void*, Movable*> movable;   // handle -> record
    std::unordered_map<void*, void*> dataToHandle; // data pointer -> handle
};

// The table is never deleted, so it remains usable while static objects are destroyed at exit.
GlobalTable& Table() {
    static auto* t = new GlobalTable;
    return *t;
}

// malloc(0) may return null, which would look like exhausted memory, so an empty block gets one
// byte. The callers still record the requested size of 0.
void* Allocate(size_t bytes, bool zero) {
    size_t n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

HGLOBAL Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    GlobalTable& t = Table();
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (!(flags & GMEM_MOVEABLE)) {
        void* p = Allocate(bytes, zero);
        if (!p)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        // The allocation is done before the lock is taken, so the mutex covers only the table
        // update.
        std::lock_guard<std::mutex> g(t.lock);
        t.fixed[p] = bytes;
        return static_cast<HGLOBAL>(p);
    }
    auto* m = new Movable;
    m->flags = flags;
    if (bytes > 0) { // a movable block of size 0 starts discarded
        m->data = Allocate(bytes, zero);
        if (!m->data) {
            delete m;
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        m->size = bytes;
    }
    std::lock_guard<std::mutex> g(t.lock);
    t.movable[m] = m;
    if (m->data)
        t.dataToHandle[m->data] = m;
    return reinterpret_cast<HGLOBAL>(m);
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (auto f = t.fixed.find(memory); f != t.fixed.end()) {
        // For a fixed block a modify request changes nothing, and the size argument is ignored.
        if (flags & GMEM_MODIFY)
            return memory;
        const size_t old = f->second;
        // Shrinking only lowers the recorded size. After going from 100 to 40 the memory is still
        // 100 bytes long, but a later growth counts from 40 and zeroes from there if asked.
        if (bytes <= old) {
            f->second = bytes;
            return memory;
        }
        // A fixed block may only move when the caller allows it.
        if (!(flags & GMEM_MOVEABLE))
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        void* p = std::realloc(memory, bytes);
        if (!p)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        if (zero)
            std::memset(static_cast<char*>(p) + old, 0, bytes - old);
        // The old entry must go first: realloc may return the same address, and erasing afterwards
        // would remove the new entry.
        t.fixed.erase(f);
        t.fixed[p] = bytes;
        return static_cast<HGLOBAL>(p);
    }
    auto mv = t.movable.find(memory);
    if (mv == t.movable.end())
        return Fail(ERROR_INVALID_HANDLE);
    Movable* m = mv->second;
    // Only the discardable bit can be modified; the size argument is ignored.
    if (flags & GMEM_MODIFY) {
        m->flags = (m->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
        return memory;
    }
    if (bytes == 0) { // a movable block resized to nothing is discarded; the handle stays
        if (m->data) {
            t.dataToHandle.erase(m->data);
            std::free(m->data);
        }
        m->data = nullptr;
        m->size = 0;
        return memory;
    }
    if (bytes > m->size && m->locks > 0 && !(flags & GMEM_MOVEABLE))
        return Fail(ERROR_NOT_ENOUGH_MEMORY); // locked: its address must not change
    // For a discarded block data is null, and realloc then acts as malloc, which revives the block
    // under its old handle. If realloc fails, the old data and the record remain valid.
    void* p = std::realloc(m->data, bytes);
    if (!p)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // Only the added tail is cleared. A revived block has a recorded size of 0, so it is cleared
    // completely.
    if (zero && bytes > m->size)
        std::memset(static_cast<char*>(p) + m->size, 0, bytes - m->size);
    // Erased before the insertion below, because the new address may equal the old one.
    if (m->data)
        t.dataToHandle.erase(m->data);
    m->data = p;
    m->size = bytes;
    t.dataToHandle[p] = m;
    return memory;
}

// Returns null on success and the handle itself on failure. Freeing null succeeds.
HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!memory)
        return nullptr;
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (auto f = t.fixed.find(memory); f != t.fixed.end()) {
        // Removal and free happen under one lock, because malloc may hand the same address to
        // another thread as soon as it is freed.
        t.fixed.erase(f);
        std::free(memory);
        return nullptr;
    }
    auto mv = t.movable.find(memory);
    if (mv == t.movable.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    Movable* m = mv->second;
    if (m->data) {
        t.dataToHandle.erase(m->data);
        std::free(m->data);
    }
    t.movable.erase(mv);
    delete m;
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL memory) {
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    // A fixed block is its own address and keeps no lock count.
    if (t.fixed.count(memory))
        return memory;
    auto mv = t.movable.find(memory);
    if (mv == t.movable.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Movable* m = mv->second;
    if (!m->data) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    // At the cap the count stops rising, but the pointer is still returned.
    if (m->locks < GMEM_LOCKCOUNT)
        ++m->locks;
    return m->data;
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock returns
// TRUE, the second FALSE with NO_ERROR because the block is now free to move, and a third FALSE
// with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL memory) {
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto mv = t.movable.find(memory);
    if (mv == t.movable.end()) {
        SetLastError(t.fixed.count(memory) ? ERROR_NOT_LOCKED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Movable* m = mv->second;
    if (m->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--m->locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (auto f = t.fixed.find(memory); f != t.fixed.end())
        return f->second;
    auto mv = t.movable.find(memory);
    if (mv == t.movable.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A discarded block also reports 0, so only the last error distinguishes it from an invalid
    // handle.
    return mv->second->size;
}

UINT GlobalFlags(HGLOBAL memory) {
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (t.fixed.count(memory))
        return 0;
    auto mv = t.movable.find(memory);
    if (mv == t.movable.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    const Movable* m = mv->second;
    // Combines the lock count with the state bits: a discarded block that is neither locked nor
    // discardable gives 0x4000.
    return m->locks | (m->flags & GMEM_DISCARDABLE) | (m->data ? 0 : kDiscarded);
}

// Only the exact start of a block is found; a pointer into its middle is an invalid handle.
HGLOBAL GlobalHandle(LPCVOID memory) {
    GlobalTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    void* p = const_cast<void*>(memory);
    if (t.fixed.count(p))
        return static_cast<HGLOBAL>(p);
    if (auto d = t.dataToHandle.find(p); d != t.dataToHandle.end())
        return static_cast<HGLOBAL>(d->second);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Since the table is shared, a block from either family can be passed to the other.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return GlobalAlloc(flags, bytes);
}
HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags) {
    return GlobalReAlloc(memory, bytes, flags);
}
HLOCAL LocalFree(HLOCAL memory) {
    return GlobalFree(memory);
}
LPVOID LocalLock(HLOCAL memory) {
    return GlobalLock(memory);
}
BOOL LocalUnlock(HLOCAL memory) {
    return GlobalUnlock(memory);
}
SIZE_T LocalSize(HLOCAL memory) {
    return GlobalSize(memory);
}
