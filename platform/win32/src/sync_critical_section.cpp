// Critical sections as on Windows: LockCount is the lock word. The thread that takes it from -1
// to 0 owns the section; any other adds one to it and waits until a release hands the section
// over. Uncontended, an entry and a leave are one atomic operation each, with no call into the
// kernel; the owner re-enters by counting in RecursionCount alone, which only it touches, so a
// nested entry and leave need no atomic operation at all. Waiters sleep on a futex word that
// counts the hand-overs not yet taken up.
//
// A limited wait does not count itself in: it only takes a free section. Such waiters count
// themselves in a process-wide number, and a release that frees a section while any of them waits
// moves on a process-wide counter of such releases and wakes them all, so each sleeps until a
// section is freed or its time is up and then tries again.
#include "thread_id_fast.h"
#include "win32/errors.h"
#include "win32/section_wait.h"
#include "win32/synch.h"

#include <chrono>
#include <climits>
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

// Threads in a limited wait for any section, and the releases that freed a section while one
// waited (their futex word). The waiter counts itself before it tries the section and the release
// frees the section before it reads the count, all in one order: either the try finds the
// section free or the release sees the waiter and moves the counter on, which ends its sleep.
int32_t g_limitedWaiters = 0;
uint32_t g_freeingReleases = 0;

void WakeLimitedWaiters() {
    if (__atomic_load_n(&g_limitedWaiters, __ATOMIC_SEQ_CST) == 0)
        return;
    __atomic_add_fetch(&g_freeingReleases, 1, __ATOMIC_SEQ_CST);
    syscall(SYS_futex, &g_freeingReleases, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool TakeFreeInOrder(CRITICAL_SECTION* cs) {
    LONG expected = -1;
    return __atomic_compare_exchange_n(&cs->LockCount, &expected, 0, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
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
    if (__atomic_sub_fetch(&cs->LockCount, 1, __ATOMIC_SEQ_CST) >= 0)
        Handoff(cs);
    else
        WakeLimitedWaiters();
}

BOOL win32::EnterCriticalSectionWithin(LPCRITICAL_SECTION cs, DWORD milliseconds) {
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (milliseconds == INFINITE) {
        EnterCriticalSection(cs);
        return TRUE;
    }
    const HANDLE self = ThreadIdAsHandle(win32::detail::CurrentThreadId());
    if (LoadOwner(cs) == self) {
        ++cs->RecursionCount;
        return TRUE;
    }
    if (TakeFree(cs)) {
        Own(cs, self);
        return TRUE;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    __atomic_add_fetch(&g_limitedWaiters, 1, __ATOMIC_SEQ_CST);
    bool taken = false;
    for (;;) {
        const uint32_t seen = __atomic_load_n(&g_freeingReleases, __ATOMIC_SEQ_CST);
        if (TakeFreeInOrder(cs)) {
            taken = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        // Returns at once when a section was freed since the load.
        syscall(SYS_futex, &g_freeingReleases, FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
    }
    __atomic_sub_fetch(&g_limitedWaiters, 1, __ATOMIC_SEQ_CST);
    if (!taken) {
        SetLastError(WAIT_TIMEOUT);
        return FALSE;
    }
    Own(cs, self);
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (!cs)
        return;
    std::memset(static_cast<void*>(cs), 0, sizeof(*cs));
    cs->LockCount = -1;
}
