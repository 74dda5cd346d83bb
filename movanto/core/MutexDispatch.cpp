#include "core/MutexDispatch.h"

#include "core/Logger.h"

bool WaitMutexDispatching(HANDLE mutex, const char* sourceFile, int line) {
    const char* file = sourceFile ? sourceFile : "";
    if (!mutex) {
        TraceLog("%s(%ld) WaitMutexDispatching: ERROR: no mutex\n", file, line);
        return false;
    }
    for (;;) {
        // The wait ends for the mutex or for a message sent to this thread; the wait itself
        // dispatches sent messages, then it waits again.
        const DWORD r = MsgWaitForMultipleObjects(1, &mutex, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0)
            return true;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        TraceLog("%s(%ld) WaitMutexDispatching: ERROR: wait failed (%lu)\n", file, line, GetLastError());
        return false;
    }
}

bool ReleaseMutexLogged(HANDLE mutex, const char* sourceFile, int line) {
    if (mutex && ReleaseMutex(mutex))
        return true;
    TraceLog("%s(%ld) ReleaseMutexLogged: ERROR: mutex not released\n", sourceFile ? sourceFile : "", line);
    return false;
}
