// Critical sections as on Windows: LockCount is the lock word. The thread that takes it from -1
// to 0 owns the section; any other adds one to it and waits until a release hands the section
// over. Uncontended, an entry and a leave are one atomic operation each, with no call into the
// kernel; the owner re-enters by counting in RecursionCount alone, which only it touches, so a
// nested entry and leave need no atomic operation at all. Waiters sleep on a futex word that
// counts the hand-overs not yet taken up.
#include "thread_id_fast.h"
#include "win32/errors.h"
#include "win32/synch.h"

#include <cstring>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Takes a free section (-1 to 0); false when it is held or waited for.
bool TakeFree(CRITICAL_SECTION* cs) {
    LONG expected = -1;
    return __atomic_compare_exchange_n(&cs->LockCount, &expected, 0, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
}

void Own(CRITICAL_SECTION* cs, HANDLE self) {
    StoreOwner(cs, self);
    cs->RecursionCount = 1;
}

// Sleeps until a release hands the section to this thread (one hand-over taken per waiter).
void WaitForHandoff(CRITICAL_SECTION* cs) {
    for (;;) {
        LONG n = __atomic_load_n(&cs->Handoffs, __ATOMIC_ACQUIRE);
        while (n > 0)
            if (__atomic_compare_exchange_n(&cs->Handoffs, &n, n - 1, false, __ATOMIC_ACQUIRE,
                                            __ATOMIC_ACQUIRE))
                return;
        // Returns at once when a hand-over came in since the load.
        syscall(SYS_futex, &cs->Handoffs, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }
}

void Handoff(CRITICAL_SECTION* cs) {
    __atomic_add_fetch(&cs->Handoffs, 1, __ATOMIC_RELEASE);
    syscall(SYS_futex, &cs->Handoffs, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    std::memset(static_cast<void*>(cs), 0, sizeof(*cs));
    cs->LockCount = -1;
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
    const HANDLE self = ThreadIdAsHandle(win32::detail::CurrentThreadId());
    // Only this thread stores itself as the owner, and it clears that before it lets go.
    if (LoadOwner(cs) == self) {
        ++cs->RecursionCount;
        return;
    }
    if (TakeFree(cs)) {
        Own(cs, self);
        return;
    }
    // A short spin before waiting, as asked by the spin count.
    for (ULONG_PTR i = 0; i < cs->SpinCount; ++i)
        if (TakeFree(cs)) {
            Own(cs, self);
            return;
        }
    if (__atomic_add_fetch(&cs->LockCount, 1, __ATOMIC_ACQUIRE) != 0)
        WaitForHandoff(cs); // released meanwhile otherwise: taken by the add itself
    Own(cs, self);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return FALSE;
    const HANDLE self = ThreadIdAsHandle(win32::detail::CurrentThreadId());
    if (LoadOwner(cs) == self) {
        ++cs->RecursionCount;
        return TRUE;
    }
    if (!TakeFree(cs))
        return FALSE;
    Own(cs, self);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    // Leaving a section one does not hold is a caller fault; ignoring it keeps the owner's lock.
    if (LoadOwner(cs) != ThreadIdAsHandle(win32::detail::CurrentThreadId()) || cs->RecursionCount <= 0)
        return;
    if (--cs->RecursionCount > 0)
        return;
    StoreOwner(cs, nullptr);
    // Still 0 or above: a thread has counted itself in and waits for the section.
    if (__atomic_sub_fetch(&cs->LockCount, 1, __ATOMIC_RELEASE) >= 0)
        Handoff(cs);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    std::memset(static_cast<void*>(cs), 0, sizeof(*cs));
    cs->LockCount = -1;
}
