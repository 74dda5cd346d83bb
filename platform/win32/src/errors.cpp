/*
 * Keeps the last error code for each thread and one error mode for the process, and translates
 * errno values into Windows error codes. SetLastErrorFromErrno joins the two halves: it
 * translates, stores the code for GetLastError and returns it.
 */
#include "win32/errors.h"

#include <atomic>
#include <cerrno>

namespace {
// Being per thread, a failure in one thread does not overwrite the code another is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;
std::atomic<UINT> g_errorMode{0};
}

// The exchange sets the mode and returns the previous one in a single step, so a caller can
// restore it.
UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }
UINT GetErrorMode() { return g_errorMode.load(); }

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

DWORD Win32ErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EIO: return ERROR_GEN_FAILURE;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS:
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME_OR_LOOP;
    // Unlisted errno values become a general failure, so an error is not reported as success.
    default: return ERROR_GEN_FAILURE;
    }
}

DWORD SetLastErrorFromErrno(int err) {
    DWORD e = Win32ErrorFromErrno(err);
    SetLastError(e);
    return e;
}
