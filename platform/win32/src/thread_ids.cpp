// Thread and process ids: the kernel's ids, unique across processes of the machine.
#include "win32/synch.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local DWORD tThreadId = 0;

// A forked child runs on a new thread id: forget the one copied from the parent.
void ForgetIdInChild() {
    tThreadId = 0;
}

[[maybe_unused]] const int kAtForkRegistered = pthread_atfork(nullptr, nullptr, ForgetIdInChild);

} // namespace

DWORD GetCurrentThreadId() {
    if (tThreadId == 0)
        tThreadId = static_cast<DWORD>(syscall(SYS_gettid));
    return tThreadId;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}
