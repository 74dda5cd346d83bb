#include "win32/handles.h"
#include "win32/errors.h"

#include <mutex>
#include <unordered_set>

namespace win32 {
namespace {

// Live handles, so that a stale or forged handle is refused instead of dereferenced.
struct HandleTable {
    std::mutex lock;
    std::unordered_multiset<KernelObject*> live;
};

HandleTable& table() {
    static HandleTable* t = new HandleTable; // never destroyed: handles may be closed at exit
    return *t;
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
    std::lock_guard<std::mutex> g(t.lock);
    t.live.insert(object);
    return reinterpret_cast<HANDLE>(object);
}

KernelObject* ObjectFromHandle(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* o = reinterpret_cast<KernelObject*>(h);
    HandleTable& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    return t.live.count(o) ? o : nullptr;
}

} // namespace win32

BOOL CloseHandle(HANDLE h) {
    using namespace win32;
    if (!h || h == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* o = reinterpret_cast<KernelObject*>(h);
    {
        HandleTable& t = table();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.live.find(o);
        if (it == t.live.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        t.live.erase(it);
    }
    o->release();
    return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, LPHANDLE target, DWORD, BOOL, DWORD options) {
    using namespace win32;
    KernelObject* o = ObjectFromHandle(source);
    if (!o || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    o->addRef();
    {
        HandleTable& t = table();
        std::lock_guard<std::mutex> g(t.lock);
        t.live.insert(o);
    }
    *target = reinterpret_cast<HANDLE>(o);
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}
