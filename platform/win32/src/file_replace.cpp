// Safe replacement of a file's content: a temporary beside the target, renamed over it once
// complete and on disk.
#include "win32/filereplace.h"

#include "win32/errors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

// One slot per step, indexed by the step's number. Zero, the initial value, means no fault.
std::atomic<int> g_faults[5];

// The errno a test asked the step to fail with, or 0.
int Fault(ReplaceStep step) {
    return g_faults[static_cast<int>(step)].load(std::memory_order_relaxed);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".<name>.<random>.tmp" in the target's folder, the name cut so the whole stays a valid name.
std::string TemporaryName(const std::string& target) {
    // The folder keeps its slash and is empty for a bare name, so it can be put straight before
    // the new name.
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // At most 200 bytes of the name remain. With the leading dot and the 17 characters of the
    // suffix that makes 218, below the usual limit of 255.
    size_t keep = std::min<size_t>(base.size(), 200);
    // Bytes of the form 10xxxxxx continue a character. If byte 200 is the second of a two-byte
    // character, keep drops to 199 and the whole character is left out.
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep; // not inside a UTF-8 sequence
    unsigned long long r = 0;
    // GRND_NONBLOCK fails rather than waits when the random pool is not ready. The process id, a
    // counter and a stack address then stand in; a clash is still caught by O_EXCL in Open.
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
        static std::atomic<unsigned long long> counter{0};
        r = (static_cast<unsigned long long>(getpid()) << 32) ^ ++counter ^ reinterpret_cast<uintptr_t>(&r);
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", r & 0xFFFFFFFFFFFFull);
    return folder + "." + base.substr(0, keep) + suffix;
}

// Makes the rename itself durable, as the new name is stored in the folder. Errors are ignored
// because the replacement has already happened by then.
void SyncFolder(const std::string& folder) {
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
}

} // namespace

// The fault stays in force for all replacements in the process until it is set back to 0.
void SetFileReplacementFault(ReplaceStep step, int err) {
    g_faults[static_cast<int>(step)].store(err, std::memory_order_relaxed);
}

FileReplacement::FileReplacement(std::string target, mode_t newFileMode)
    : target_(std::move(target)), newFileMode_(newFileMode) {}

FileReplacement::~FileReplacement() {
    Abandon();
}

bool FileReplacement::Open() {
    // Drops an unfinished temporary, so that the same object can be opened again.
    Abandon();
    if (target_.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    resolved_ = target_;
    // Links are followed, so a linked target keeps its link and the file behind it is replaced. It
    // also puts the temporary beside the real file, where rename does not cross file systems. A
    // target that does not exist yet makes realpath fail and keeps its given path.
    if (char* real = realpath(target_.c_str(), nullptr)) {
        resolved_ = real;
        std::free(real);
    }
    struct stat old;
    bool existed = stat(resolved_.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // A new file gets the usual mode less the umask, which open applies; a replacement starts
    // private and takes the old file's owner and mode below.
    const mode_t createMode = existed ? 0600 : (newFileMode_ & 07777);
    int fd = -1;
    int err = 0;
    // Only EEXIST leads to another random name; other errors, and an injected fault, end the loop
    // at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = TemporaryName(resolved_);
        err = Fault(ReplaceStep::Create);
        if (err)
            break;
        fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && err != EEXIST)
            break;
    }
    if (fd < 0) {
        // The last name tried may be another's file. Were it kept, Abandon would delete that file.
        temporary_.clear();
        SetLastErrorFromErrno(err ? err : EEXIST);
        return false;
    }
    if (existed) {
        // The owner first: changing it clears the set-id bits the mode then puts back.
        struct stat now;
        if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
            fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid); // a group of ours, at least
        (void)fchmod(fd, old.st_mode & 07777);
    }
    fd_ = fd;
    writeError_ = 0;
    return true;
}

// Writes all of the data or fails. The first error is remembered and makes later calls fail too,
// so no data can follow a gap.
bool FileReplacement::Write(const void* data, size_t size) {
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (writeError_) {
        SetLastErrorFromErrno(writeError_);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        int fault = Fault(ReplaceStep::Write);
        // write may take only part of the data, so the loop goes on from where it stopped.
        ssize_t n = fault ? -1 : write(fd_, p, size);
        if (n < 0) {
            int err = fault ? fault : errno;
            if (err == EINTR)
                continue;
            writeError_ = err;
            SetLastErrorFromErrno(err);
            return false;
        }
        // No progress counts as a full disk; otherwise the loop could run forever.
        if (n == 0) {
            writeError_ = ENOSPC;
            SetLastErrorFromErrno(ENOSPC);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FileReplacement::Commit() {
    if (fd_ < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Starts from a remembered write error, so incomplete content is never renamed over the
    // target, even if the caller ignored the result of Write.
    int err = writeError_;
    // The data must be on disk before the name points at it.
    if (!err)
        err = Fault(ReplaceStep::Sync);
    if (!err && fsync(fd_) != 0)
        err = errno;
    // The fault is only noted here. The real close still runs, so an injected failure leaks no
    // descriptor.
    int closeFault = Fault(ReplaceStep::Close);
    if (close(fd_) != 0 && !err)
        err = errno;
    // Cleared even if close failed, so that Abandon cannot close a number that may since belong to
    // another file.
    fd_ = -1;
    if (!err)
        err = closeFault;
    if (!err)
        err = Fault(ReplaceStep::Rename);
    // rename swaps the name in one step: others see either the old file or the complete new one.
    if (!err && rename(temporary_.c_str(), resolved_.c_str()) != 0)
        err = errno;
    // Up to here the target is untouched, so removing the temporary is all the clean-up needed.
    if (err) {
        unlink(temporary_.c_str());
        temporary_.clear();
        SetLastErrorFromErrno(err);
        return false;
    }
    // The temporary name no longer exists; forgetting it keeps the destructor from trying to
    // remove it.
    temporary_.clear();
    SyncFolder(FolderOf(resolved_));
    return true;
}

// May be called at any time and repeatedly, since each part is reset once released. After a
// successful Commit it does nothing.
void FileReplacement::Abandon() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool ReplaceFileContent(const std::string& target, const std::function<bool(FileReplacement&)>& write,
                        mode_t newFileMode) {
    FileReplacement out(target, newFileMode);
    if (!out.Open())
        return false;
    if (!write(out)) {
        // Keeps the callback's error for the caller, whatever the clean-up does to it.
        DWORD error = GetLastError();
        out.Abandon();
        SetLastError(error);
        return false;
    }
    return out.Commit();
}

// The data is only borrowed: it is written before the call returns.
bool ReplaceFileContent(const std::string& target, const void* data, size_t size, mode_t newFileMode) {
    return ReplaceFileContent(
        target, [&](FileReplacement& out) { return out.Write(data, size); }, newFileMode);
}

} // namespace win32
