// Threads, critical sections, events, mutexes, semaphores, waits, interlocked operations and TLS.
#pragma once

#include "win32/types.h"

#include <pthread.h>

// ---------------------------------------------------------------------------------------------
// Critical sections: recursive, usable by value inside structs. OwningThread holds the owner's
// thread id (as on Windows), RecursionCount how many times it entered; both may be read by the
// owner to learn whether it holds the lock.
typedef struct _RTL_CRITICAL_SECTION {
    PVOID DebugInfo;
    LONG LockCount;      // -1 when free; entries plus waiters minus one otherwise (the lock word)
    LONG RecursionCount; // entries of the owning thread
    HANDLE OwningThread; // owner's thread id, null when free
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
    LONG Handoffs; // releases to a waiter not yet taken up (the waiters' futex word)
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION, RTL_CRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// ---------------------------------------------------------------------------------------------
// Waits.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_FAILED 0xFFFFFFFFu
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258L
#endif
#define MAXIMUM_WAIT_OBJECTS 64
#define STATUS_WAIT_0 0x00000000u
#define STATUS_ABANDONED_WAIT_0 0x00000080u
#define STATUS_TIMEOUT 0x00000102u

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForSingleObjectEx(HANDLE h, DWORD milliseconds, BOOL alertable);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                               BOOL alertable);
DWORD SignalObjectAndWait(HANDLE toSignal, HANDLE toWaitOn, DWORD milliseconds, BOOL alertable);

// ---------------------------------------------------------------------------------------------
// Threads.
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
[[noreturn]] void ExitThread(DWORD exitCode);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Threads cannot be killed safely here: answers FALSE with ERROR_NOT_SUPPORTED; stop them
// cooperatively.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
// Applied to the kernel thread, lowering only: below normal and lowest as niceness 5 and 10, idle
// as the idle scheduling class; a higher value (normal again, above normal) is recorded and
// answered by GetThreadPriority but leaves the thread as low as it was.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
// Pseudo handle of the calling thread (valid only inside that thread, need not be closed).
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
BOOL SwitchToThread();

// The C runtime's thread shapes.
typedef unsigned(__stdcall* _beginthreadex_proc_type)(void* parameter);
uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* parameter,
                         unsigned initFlag, unsigned* threadId);
[[noreturn]] void _endthreadex(unsigned exitCode);

// ---------------------------------------------------------------------------------------------
// Events, mutexes, semaphores. Named events and semaphores are shared inside the process; named
// mutexes are shared between processes of the same user.
#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x1F0003u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x1F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x1F0003u
#define CREATE_EVENT_MANUAL_RESET 0x00000001u
#define CREATE_EVENT_INITIAL_SET 0x00000002u
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001u

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateEventExA(LPSECURITY_ATTRIBUTES attributes, LPCSTR name, DWORD flags, DWORD access);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
BOOL PulseEvent(HANDLE event);

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA
#define CreateSemaphore CreateSemaphoreA
#define OpenSemaphore OpenSemaphoreA

// ---------------------------------------------------------------------------------------------
// Interlocked operations (full barriers). LONG is 32-bit, the 64-bit variants work on LONGLONG.
LONG InterlockedIncrement(LONG volatile* target);
LONG InterlockedDecrement(LONG volatile* target);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
LONG InterlockedAnd(LONG volatile* target, LONG value);
LONG InterlockedOr(LONG volatile* target, LONG value);
LONG InterlockedXor(LONG volatile* target, LONG value);
LONGLONG InterlockedIncrement64(LONGLONG volatile* target);
LONGLONG InterlockedDecrement64(LONGLONG volatile* target);
LONGLONG InterlockedExchange64(LONGLONG volatile* target, LONGLONG value);
LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* target, LONGLONG value);
LONGLONG InterlockedCompareExchange64(LONGLONG volatile* target, LONGLONG exchange, LONGLONG comparand);
LONGLONG InterlockedAnd64(LONGLONG volatile* target, LONGLONG value);
LONGLONG InterlockedOr64(LONGLONG volatile* target, LONGLONG value);
PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);
PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand);
void MemoryBarrier();

// ---------------------------------------------------------------------------------------------
// Thread-local storage slots.
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define TLS_MINIMUM_AVAILABLE 64
#define TLS_MAXIMUM_SLOTS 1088

DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// ---------------------------------------------------------------------------------------------
// The wait machinery, for other parts of the layer (waitable timers, message queues).
namespace win32 {

class KernelObject;

// Wakes a wait early without an object being signalled (e.g. a message arriving in a queue).
// Raise() may be called from any thread; the waiter clears it when it has seen it.
class WaitWakeup {
public:
    WaitWakeup();
    ~WaitWakeup();
    WaitWakeup(const WaitWakeup&) = delete;
    WaitWakeup& operator=(const WaitWakeup&) = delete;
    void Raise();
    bool IsRaised() const;
    void Clear();
    struct State;
    State* state() const { return state_; }

private:
    State* state_;
};

// Waits on the handles (any or all of them) or on the wake-up. Answers WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + count when the wake-up was raised, WAIT_TIMEOUT, or
// WAIT_FAILED with the last error set.
DWORD WaitForObjectsOrWakeup(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                             WaitWakeup* wakeup);

} // namespace win32
