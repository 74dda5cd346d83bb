// Waiting for a mutex without a time-out while the waiting thread keeps answering messages sent
// to it from other threads, and the matching release; both name the caller's source unit and
// line for the diagnostics.
#pragma once

#include <windows.h>

// True once the mutex is held; false for a null or invalid handle (logged).
bool WaitMutexDispatching(HANDLE mutex, const char* sourceFile, int line);
// False (logged) when the mutex was not held by this thread.
bool ReleaseMutexLogged(HANDLE mutex, const char* sourceFile, int line);
