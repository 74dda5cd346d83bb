// The calling thread's id for the kernel library's own hot paths (critical sections): read
// inline from the thread's slot, which GetCurrentThreadId fills on a thread's first call.
#pragma once

#include "win32/types.h"

namespace win32::detail {

extern constinit thread_local DWORD tCurrentThreadId; // 0 until the thread's first call

DWORD FetchCurrentThreadId(); // asks the kernel and fills the slot

inline DWORD CurrentThreadId() {
    const DWORD id = tCurrentThreadId;
    return id != 0 ? id : FetchCurrentThreadId();
}

} // namespace win32::detail
