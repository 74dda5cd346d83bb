// Copying files, with a progress routine and cancellation.
#include "win32/fileapi.h"
#include "win32/errors.h"
#include "win32/handles.h"

#include "file_internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies one regular file to a new name through the handle calls CreateFileA, ReadFile and
// WriteFile, trying an in-kernel transfer first and a buffer after that. CopyFileExA does the
// work: path checks, both opens, the chunk loop, then times and mode. CopyFileA calls it without a
// routine or cancel flag. The count of bytes done drives both transfer methods and the progress
// reports, so switching method midway loses nothing. Every failure once both handles are open goes
// through one closing step, which normally deletes the target.
constexpr DWORD kChunk = 1u << 20;

LARGE_INTEGER Large(int64_t v) {
    LARGE_INTEGER l;
    l.QuadPart = v;
    return l;
}

} // namespace

BOOL CopyFileExA(LPCSTR existing, LPCSTR newName, LPPROGRESS_ROUTINE routine, LPVOID data, LPBOOL cancel,
                 DWORD flags) {
    if (!existing || !newName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat src {};
    if (stat(existing, &src) != 0) {
        win32::SetLastErrorForPath(errno, existing);
        return FALSE;
    }
    if (S_ISDIR(src.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool failIfExists = (flags & COPY_FILE_FAIL_IF_EXISTS) != 0;
    struct stat dst {};
    if (stat(newName, &dst) == 0) {
        // Device and inode are compared, so a hard link or symbolic link to the source also counts
        // as the source. This comes before the exists check, so copying a file onto itself gives
        // the sharing error even with COPY_FILE_FAIL_IF_EXISTS.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            SetLastError(ERROR_SHARING_VIOLATION); // the source is open for reading
            return FALSE;
        }
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }

    HANDLE in = CreateFileA(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE out = CreateFileA(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        // The error is saved first because closing the source may replace it.
        DWORD e = GetLastError();
        CloseHandle(in);
        SetLastError(e);
        return FALSE;
    }

    LARGE_INTEGER total{};
    GetFileSizeEx(in, &total);
    int64_t done = 0;
    bool quiet = routine == nullptr;
    // 0: go on, 1: cancelled (remove target), 2: stopped (keep it when restartable).
    auto ask = [&](DWORD reason) -> int {
        if (quiet)
            return 0;
        DWORD r = routine(total, Large(done), total, Large(done), 1, reason, in, out, data);
        // PROGRESS_QUIET lets the copy run on but silences all later calls; the cancel flag is
        // still read.
        if (r == PROGRESS_QUIET)
            quiet = true;
        return r == PROGRESS_CANCEL ? 1 : r == PROGRESS_STOP ? 2 : 0;
    };
    // Closes both handles before the unlink, and sets the error last so that neither step can
    // overwrite it. It returns FALSE so callers can return its result directly.
    auto finish = [&](bool removeTarget, DWORD error) {
        CloseHandle(out);
        CloseHandle(in);
        if (removeTarget)
            unlink(newName);
        SetLastError(error);
        return FALSE;
    };
    auto stopped = [&](int answer) {
        // A partial target survives only PROGRESS_STOP together with COPY_FILE_RESTARTABLE; a stop
        // without that flag deletes it, as a cancel does.
        bool keep = answer == 2 && (flags & COPY_FILE_RESTARTABLE);
        return finish(!keep, ERROR_REQUEST_ABORTED);
    };

    int answer = ask(CALLBACK_STREAM_SWITCH);
    if (answer)
        return stopped(answer);
    // Chunk by chunk inside the kernel where the file systems allow it, else through a buffer;
    // the progress routine and the cancel flag are asked between chunks either way.
    const int inFd = win32::FileDescriptorOfHandle(in), outFd = win32::FileDescriptorOfHandle(out);
    bool inKernel = inFd >= 0 && outFd >= 0;
    std::vector<char> buffer;
    for (;;) {
        if (cancel && *cancel)
            return finish(true, ERROR_REQUEST_ABORTED);
        int64_t got = -1;
        if (inKernel) {
            // Explicit offsets leave both file pointers where they were. After three full chunks
            // done is 3145728 while the pointers still stand at 0, so the fallback has to seek
            // before it reads.
            loff_t from = done, to = done;
            got = copy_file_range(inFd, &from, outFd, &to, kChunk, 0);
            // Other file systems, and files whose size says nothing (those of /proc answer 0 at
            // once), go on with the plain copy from where the in-kernel one stopped; its end is
            // the one a read finds.
            if (got == 0 || (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                         errno == EOPNOTSUPP || errno == EBADF))) {
                inKernel = false;
                if (!SetFilePointerEx(in, Large(done), nullptr, FILE_BEGIN) ||
                    !SetFilePointerEx(out, Large(done), nullptr, FILE_BEGIN))
                    return finish(true, GetLastError());
                continue;
            }
            if (got < 0)
                return finish(true, errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        } else {
            if (buffer.empty())
                buffer.resize(kChunk);
            DWORD read = 0;
            if (!ReadFile(in, buffer.data(), kChunk, &read, nullptr))
                return finish(true, GetLastError());
            DWORD put = 0;
            // A short write counts as failure even when WriteFile set no error, hence the
            // substitute code.
            if (read && (!WriteFile(out, buffer.data(), read, &put, nullptr) || put != read))
                return finish(true, GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
            got = read;
        }
        if (got == 0)
            break;
        done += got;
        answer = ask(CALLBACK_CHUNK_FINISHED);
        if (answer)
            return stopped(answer);
    }
    // An empty source leaves the loop without a chunk report, so it gets its one
    // CALLBACK_CHUNK_FINISHED here.
    if (total.QuadPart == 0) {
        answer = ask(CALLBACK_CHUNK_FINISHED);
        if (answer)
            return stopped(answer);
    }
    // The copy keeps the source's times and attributes.
    FILETIME access{}, write{};
    // Times are set after the last write, since writing would change them again.
    GetFileTime(in, nullptr, &access, &write);
    SetFileTime(out, nullptr, &access, &write);
    CloseHandle(out);
    CloseHandle(in);
    // The mask drops the file type bits, so 0100644 becomes 0644. chmod is not subject to the
    // umask that applied when the target was created.
    chmod(newName, src.st_mode & 07777);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists) {
    return CopyFileExA(existing, newName, nullptr, nullptr, nullptr,
                       failIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}
