// Critical sections: a plain mutex with the owner and recursion kept beside it, so that the
// owner re-enters without locking and others block on the mutex.
#include "win32/errors.h"
#include "win32/synch.h"

#include <cstring>

namespace {

HANDLE ThreadIdAsHandle(DWORD id) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
}

HANDLE LoadOwner(const CRITICAL_SECTION* cs) {
    return __atomic_load_n(&cs->OwningThread, __ATOMIC_ACQUIRE);
}

void StoreOwner(CRITICAL_SECTION* cs, HANDLE owner) {
    __atomic_store_n(&cs->OwningThread, owner, __ATOMIC_RELEASE);
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    std::memset(static_cast<void*>(cs), 0, sizeof(*cs));
    cs->LockCount = -1;
    pthread_mutex_init(&cs->Lock, nullptr);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InitializeCriticalSection(cs);
    cs->SpinCount = spinCount;
    return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
    if (!cs)
        return 0;
    DWORD previous = static_cast<DWORD>(cs->SpinCount);
    cs->SpinCount = spinCount;
    return previous;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    HANDLE self = ThreadIdAsHandle(GetCurrentThreadId());
    __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_ACQ_REL);
    if (LoadOwner(cs) == self) {
        ++cs->RecursionCount;
        return;
    }
    // A short spin before blocking, as asked by the spin count.
    bool locked = false;
    for (ULONG_PTR i = 0; i < cs->SpinCount && !locked; ++i)
        locked = pthread_mutex_trylock(&cs->Lock) == 0;
    if (!locked)
        pthread_mutex_lock(&cs->Lock);
    StoreOwner(cs, self);
    cs->RecursionCount = 1;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return FALSE;
    HANDLE self = ThreadIdAsHandle(GetCurrentThreadId());
    if (LoadOwner(cs) == self) {
        __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_ACQ_REL);
        ++cs->RecursionCount;
        return TRUE;
    }
    if (pthread_mutex_trylock(&cs->Lock) != 0)
        return FALSE;
    __atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_ACQ_REL);
    StoreOwner(cs, self);
    cs->RecursionCount = 1;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    // Leaving a section one does not hold is a caller fault; ignoring it keeps the owner's lock.
    if (LoadOwner(cs) != ThreadIdAsHandle(GetCurrentThreadId()) || cs->RecursionCount <= 0)
        return;
    __atomic_sub_fetch(&cs->LockCount, 1, __ATOMIC_ACQ_REL);
    if (--cs->RecursionCount > 0)
        return;
    StoreOwner(cs, nullptr);
    pthread_mutex_unlock(&cs->Lock);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    pthread_mutex_destroy(&cs->Lock);
    std::memset(static_cast<void*>(cs), 0, sizeof(*cs));
    cs->LockCount = -1;
}
