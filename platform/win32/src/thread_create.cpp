// CreateThread and the thread object: std::thread underneath, a waitable core that is
// signalled when the thread ends and keeps its exit code.
#include "sync_waitable.h"
#include "win32/errors.h"

#include <pthread.h>
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace win32 {
namespace {

class ThreadCore : public Waitable {
public:
    ThreadCore() : Waitable(ObjectKind::Thread) {}
    bool CanAcquire(DWORD) const override { return finished; }
    bool Acquire(DWORD) override { return false; }

    // All fields under WaitLock() but priority.
    DWORD threadId = 0;
    bool started = false; // the start routine was entered
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    std::condition_variable changed; // thread id known, suspend count lowered
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    std::atomic<pid_t> nativeId{0}; // the kernel's id of the thread, once it runs
};

thread_local std::shared_ptr<ThreadCore> tCurrent;
thread_local DWORD tExitCode = 0;
thread_local int tPriority = THREAD_PRIORITY_NORMAL; // threads not made by CreateThread

HANDLE PseudoThreadHandle() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

// The thread behind a handle; *current tells that it is the calling thread (its core may be null
// then, for threads this layer did not create). Null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<ThreadCore> ResolveThread(HANDLE h, bool* current) {
    *current = false;
    if (h == PseudoThreadHandle()) {
        *current = true;
        return tCurrent;
    }
    auto core = CoreFromHandleAs<ThreadCore>(h, ObjectKind::Thread);
    if (!core) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    *current = core == tCurrent;
    return core;
}

bool ValidPriority(int p) {
    switch (p) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

// Marks the thread finished when its routine returns or ExitThread unwinds it.
struct Finisher {
    std::shared_ptr<ThreadCore> core;
    ~Finisher() {
        AbandonMutexesOfCurrentThread();
        std::lock_guard<std::mutex> g(WaitLock());
        core->exitCode = tExitCode;
        core->finished = true;
        core->WakeWaiters();
    }
};

void RunThread(const std::shared_ptr<ThreadCore>& core, LPTHREAD_START_ROUTINE start, LPVOID parameter) {
    tCurrent = core;
    core->nativeId = static_cast<pid_t>(syscall(SYS_gettid));
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        core->threadId = GetCurrentThreadId();
        core->changed.notify_all();
        core->changed.wait(lock, [&] { return core->suspendCount == 0; });
        core->started = true;
    }
    Finisher finisher{core};
    tExitCode = start(parameter);
}

// The niceness a priority stands for; above normal counts as normal (never raised).
int NiceOfPriority(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
        return 19;
    case THREAD_PRIORITY_LOWEST:
        return 10;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 5;
    default:
        return 0;
    }
}

// Applies a priority to the kernel thread: the idle priority as the idle scheduling class, the
// others as niceness. Only ever lowers: raising again needs privileges a program does not hold,
// so a higher value is recorded but leaves the thread as it is.
void ApplyPriority(pid_t tid, int priority) {
    if (tid <= 0)
        return;
    const int nice = NiceOfPriority(priority);
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0 && nice > current)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
    if (priority == THREAD_PRIORITY_IDLE && sched_getscheduler(tid) != SCHED_IDLE) {
        sched_param param{};
        param.sched_priority = 0;
        sched_setscheduler(tid, SCHED_IDLE, &param);
    }
}

} // namespace

std::shared_ptr<Waitable> CurrentThreadCore() {
    return tCurrent;
}

} // namespace win32

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    using namespace win32;
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto core = std::make_shared<ThreadCore>();
    core->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
    try {
        std::thread t([core, start, parameter] { RunThread(core, start, parameter); });
        t.detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD id;
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        core->changed.wait(lock, [&] { return core->threadId != 0; });
        id = core->threadId;
    }
    if (threadId)
        *threadId = id;
    return MakeSyncHandle(core);
}

void ExitThread(DWORD exitCode) {
    win32::tExitCode = exitCode;
    pthread_exit(nullptr); // unwinds the thread's stack, running destructors
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    using namespace win32;
    bool current = false;
    auto core = ResolveThread(thread, &current);
    if (!core && !current)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!core) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    std::lock_guard<std::mutex> g(WaitLock());
    *exitCode = core->finished ? core->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD) {
    bool current = false;
    if (!win32::ResolveThread(thread, &current) && !current)
        return FALSE;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

DWORD ResumeThread(HANDLE thread) {
    using namespace win32;
    bool current = false;
    auto core = ResolveThread(thread, &current);
    if (!core)
        return current ? 0 : static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> g(WaitLock());
    DWORD previous = core->suspendCount;
    if (previous > 0 && --core->suspendCount == 0)
        core->changed.notify_all();
    return previous;
}

DWORD SuspendThread(HANDLE thread) {
    using namespace win32;
    bool current = false;
    auto core = ResolveThread(thread, &current);
    if (!core) {
        if (current)
            SetLastError(ERROR_NOT_SUPPORTED); // nobody could resume it
        return static_cast<DWORD>(-1);
    }
    std::unique_lock<std::mutex> lock(WaitLock());
    if (current) {
        DWORD previous = core->suspendCount++;
        core->changed.wait(lock, [&] { return core->suspendCount == 0; });
        return previous;
    }
    if (!core->started && !core->finished && core->suspendCount > 0)
        return core->suspendCount++;
    // Stopping another running thread at an arbitrary point cannot be done safely here.
    SetLastError(ERROR_NOT_SUPPORTED);
    return static_cast<DWORD>(-1);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    using namespace win32;
    bool current = false;
    auto core = ResolveThread(thread, &current);
    if (!core && !current)
        return FALSE;
    if (!ValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (core) {
        core->priority = priority;
        ApplyPriority(core->nativeId.load(), priority);
    } else {
        tPriority = priority;
        ApplyPriority(static_cast<pid_t>(syscall(SYS_gettid)), priority);
    }
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    using namespace win32;
    bool current = false;
    auto core = ResolveThread(thread, &current);
    if (!core && !current)
        return THREAD_PRIORITY_ERROR_RETURN;
    return core ? core->priority.load() : tPriority;
}

DWORD GetThreadId(HANDLE thread) {
    using namespace win32;
    bool current = false;
    auto core = ResolveThread(thread, &current);
    if (!core)
        return current ? GetCurrentThreadId() : 0;
    std::lock_guard<std::mutex> g(WaitLock());
    return core->threadId;
}

HANDLE GetCurrentThread() {
    return win32::PseudoThreadHandle();
}

namespace {

struct BeginThreadBox {
    _beginthreadex_proc_type start;
    void* parameter;
};

DWORD WINAPI BeginThreadAdapter(LPVOID p) {
    BeginThreadBox box = *static_cast<BeginThreadBox*>(p);
    delete static_cast<BeginThreadBox*>(p);
    return box.start(box.parameter);
}

} // namespace

uintptr_t _beginthreadex(void*, unsigned stackSize, _beginthreadex_proc_type start, void* parameter,
                         unsigned initFlag, unsigned* threadId) {
    if (!start) {
        errno = EINVAL;
        return 0;
    }
    auto* box = new BeginThreadBox{start, parameter};
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, stackSize, BeginThreadAdapter, box, initFlag & CREATE_SUSPENDED, &id);
    if (!h) {
        delete box;
        errno = EAGAIN;
        return 0;
    }
    if (threadId)
        *threadId = id;
    return reinterpret_cast<uintptr_t>(h);
}

void _endthreadex(unsigned exitCode) {
    ExitThread(exitCode);
}
