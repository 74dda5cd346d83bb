// Kernel handles: every HANDLE the layer hands out names a slot of one handle table holding a
// reference-counted KernelObject. Files, threads, events, mutexes, semaphores, find handles and
// file mappings derive from it; CloseHandle drops one reference, and the object goes when the
// last one is gone. A handle's value carries its slot's generation, so a closed handle is refused
// (ERROR_INVALID_HANDLE) even after its slot holds another object. Values are multiples of 4
// below 2^32; NULL, INVALID_HANDLE_VALUE and the pseudo-handles are never table values.
#pragma once

#include "win32/types.h"

#include <atomic>

namespace win32 {

enum class ObjectKind { File, Thread, Event, Mutex, Semaphore, Find, Mapping, Timer, Process, Other };

class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind kind() const { return kind_; }
    void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Returns true when this was the last reference (the object has been deleted).
    bool release();

private:
    ObjectKind kind_;
    std::atomic<int> refs_{1};
};

// Wraps a new object into a handle (the handle owns the object's first reference). Null, with
// the object released and ERROR_TOO_MANY_OPEN_FILES, when the table is full.
HANDLE MakeHandle(KernelObject* object);
// The object behind a handle, or null for null, INVALID_HANDLE_VALUE or a closed handle.
// The pointer is borrowed: it stays valid while the caller's handle is open.
KernelObject* ObjectFromHandle(HANDLE h);
template <typename T> T* ObjectFromHandleAs(HANDLE h, ObjectKind kind) {
    KernelObject* o = ObjectFromHandle(h);
    return (o && o->kind() == kind) ? static_cast<T*>(o) : nullptr;
}

} // namespace win32

BOOL CloseHandle(HANDLE h);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options);
