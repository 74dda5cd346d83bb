// Sleep, SleepEx, SwitchToThread.
#include "win32/synch.h"

#include <chrono>
#include <sched.h>
#include <thread>

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// There are no asynchronous procedure calls here: an alertable sleep is a plain one.
DWORD SleepEx(DWORD milliseconds, BOOL) {
    Sleep(milliseconds);
    return 0;
}

BOOL SwitchToThread() {
    return sched_yield() == 0 ? TRUE : FALSE;
}
