// Thread and process ids: the kernel's ids, unique across processes of the machine.
#include "thread_id_fast.h"
#include "win32/synch.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win32::detail {

constinit thread_local DWORD tCurrentThreadId = 0;

DWORD FetchCurrentThreadId() {
    tCurrentThreadId = static_cast<DWORD>(syscall(SYS_gettid));
    return tCurrentThreadId;
}

} // namespace win32::detail

namespace {

// A forked child runs on a new thread id: forget the one copied from the parent.
void ForgetIdInChild() {
    win32::detail::tCurrentThreadId = 0;
}

[[maybe_unused]] const int kAtForkRegistered = pthread_atfork(nullptr, nullptr, ForgetIdInChild);

} // namespace

DWORD GetCurrentThreadId() {
    return win32::detail::CurrentThreadId();
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}
