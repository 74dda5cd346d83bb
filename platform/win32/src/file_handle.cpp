// File handles: CreateFileA with share modes kept per inode, synchronous transfers, the file
// pointer, sizes, times and byte-range locks.
#include "file_internal.h"
#include "win32/fileapi.h"
#include "win32/cddrives.h"
#include "win32/file_probe.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/timeapi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace win32 {
namespace {

// Rights and share modes reduced to the three bits the share check compares; the bit values
// are those of FILE_SHARE_READ/WRITE/DELETE, so a right conflicts with a missing share bit.
constexpr DWORD kRead = FILE_SHARE_READ;
constexpr DWORD kWrite = FILE_SHARE_WRITE;
constexpr DWORD kDelete = FILE_SHARE_DELETE;

// Folds generic and specific access bits into the three share bits. Access such as
// FILE_WRITE_ATTRIBUTES alone gives 0, which later means the open takes no part in sharing.
DWORD RightsOf(DWORD access) {
    DWORD r = 0;
    if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA))
        r |= kRead;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        r |= kWrite;
    if (access & (DELETE | GENERIC_ALL))
        r |= kDelete;
    return r;
}

// Identifies a file by device and inode rather than by name, so opens through hard links or
// different paths meet in the same share entry.
struct InodeKey {
    dev_t dev;
    ino_t ino;
    bool operator<(const InodeKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// One open handle's claim on a file. The owner pointer is compared for identity when the handle
// goes away and is not dereferenced.
struct OpenEntry {
    const void* owner;
    DWORD rights;
    DWORD share;
};

// State shared by this process's handles on one file. It lives in the table while opens is not
// empty; the delete request belongs to the file, so it waits for the last handle even if another
// one asked for it.
struct InodeState {
    std::vector<OpenEntry> opens;
    bool deleteOnClose = false; // removed when its last handle closes
    std::string deletePath;
};

// The lock guards the map and everything inside its entries, including the opens lists and delete
// paths.
struct ShareTable {
    std::mutex lock;
    std::map<InodeKey, InodeState> files;
};

ShareTable& Shares() {
    static ShareTable* t = new ShareTable; // never destroyed: handles may close during exit
    return *t;
}

// A range as the caller gave it, before it is fitted to what the kernel accepts. Unlocking
// compares against these exact numbers.
struct RangeLock {
    uint64_t offset;
    uint64_t length;
    bool exclusive;
};

// The object behind a file handle. It owns the descriptor and, once registered, one entry in the
// share table; its destructor gives both back.
class FileObject : public KernelObject {
public:
    FileObject() : KernelObject(ObjectKind::File) {}
    ~FileObject() override;

    int fd = -1;
    DWORD rights = 0;    // kRead/kWrite/kDelete
    // Kept beside the reduced rights because SetFileTime needs to see FILE_WRITE_ATTRIBUTES, which
    // RightsOf drops.
    DWORD rawAccess = 0; // as asked
    bool isDirectory = false;
    // Tells whether the descriptor itself can write. This may differ from the rights:
    // CREATE_ALWAYS with read access gets a writable descriptor, yet WriteFile still refuses it.
    bool fdWritable = false;
    std::string path;
    InodeKey key{};
    bool registered = false;
    // Guards locks alone; the share table has its own mutex.
    std::mutex lockMutex;
    std::vector<RangeLock> locks;
};

// Withdraws this handle's claim and, if it was the last on the file, carries out a pending delete.
// The descriptor is closed after that: while it is open the inode number cannot be reused, so the
// comparison with key really identifies this file. The table mutex is taken here, so an object
// must not be destroyed by code already holding it.
FileObject::~FileObject() {
    if (registered) {
        ShareTable& t = Shares();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.files.find(key);
        if (it != t.files.end()) {
            auto& opens = it->second.opens;
            for (auto e = opens.begin(); e != opens.end(); ++e) {
                if (e->owner == this) {
                    opens.erase(e);
                    break;
                }
            }
            if (opens.empty()) {
                if (it->second.deleteOnClose) {
                    // Only remove the name when it still is this file.
                    struct stat st {};
                    if (lstat(it->second.deletePath.c_str(), &st) == 0 && st.st_dev == key.dev &&
                        st.st_ino == key.ino)
                        unlink(it->second.deletePath.c_str());
                }
                t.files.erase(it);
            }
        }
    }
    if (fd >= 0)
        close(fd);
}

// Resolves a handle for the calls below and sets ERROR_INVALID_HANDLE when it is not a file, so
// those callers just return their failure value.
FileObject* FileFromHandle(HANDLE h) {
    FileObject* f = ObjectFromHandleAs<FileObject>(h, ObjectKind::File);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Makes a name independent of later directory changes, which matters for a delete that happens at
// close. In /tmp, a.txt becomes /tmp/a.txt; links and dot-dot parts stay as written. If the
// current directory can't be read, the name is returned unchanged.
std::string AbsolutePath(const char* name) {
    if (name[0] == '/')
        return name;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return name;
    std::string s = cwd;
    if (s.empty() || s.back() != '/')
        s += '/';
    return s + name;
}

// An open without data access takes no part in sharing, as on Windows.
bool Conflicts(DWORD rights, DWORD share, const OpenEntry& e) {
    if (rights == 0 || e.rights == 0)
        return false;
    // The test runs both ways: what the new open wants against what the old one shares, and the
    // reverse. Say an existing writer has rights 2 and share 1, and a reader arrives with rights 1
    // and share 1. The first half gives 1 & ~1 = 0, the second 2 & ~1 = 2, so they conflict; the
    // reader would have had to share writing.
    return (rights & ~e.share & 7u) != 0 || (e.rights & ~share & 7u) != 0;
}

int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = open(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens with a writable descriptor when one is wanted (read-write where the file allows it, so
// that shared locks work on write handles too); read-only or path-only otherwise.
int OpenForRights(const char* name, int extra, DWORD rights, bool needWritableFd, bool& writable) {
    writable = false;
    if (needWritableFd) {
        int fd = OpenRetrying(name, O_RDWR | extra, 0666);
        // Write-only is tried just when permission was the obstacle and reading was not requested.
        // With read rights a write-only descriptor would be useless, so the first error stands.
        if (fd >= 0 || (errno != EACCES && errno != EPERM) || (rights & kRead)) {
            writable = fd >= 0;
            return fd;
        }
        fd = OpenRetrying(name, O_WRONLY | extra, 0666);
        writable = fd >= 0;
        return fd;
    }
    int fd = OpenRetrying(name, O_RDONLY | extra, 0666);
    // With no data rights wanted, a path-only descriptor still serves status queries on a file
    // that may not be read. It is not tried with O_CREAT, because O_PATH creates nothing.
    if (fd < 0 && rights == 0 && (errno == EACCES || errno == EPERM) && !(extra & O_CREAT))
        fd = OpenRetrying(name, O_PATH | (extra & O_CLOEXEC));
    return fd;
}

// Whether a process other than this one has the file open: a write lease is granted only while
// no other descriptor of the file is open anywhere, so a lease taken and dropped at once answers
// quickly; where leases are refused (a file of another owner, a file system without them) or
// this process's own descriptors may be the ones in the way, the descriptor tables of the other
// processes are looked through. With closing set the caller closes fd at once, which drops the
// lease as well.
bool HeldByAnotherProcess(int fd, const struct stat& st, bool closing = false) {
    // Success means no other descriptor has the file open, so the lease is dropped again unless
    // the caller is about to close fd anyway.
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        if (!closing)
            fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    // Without /proc there is nothing to search and the file counts as not held.
    if (!proc)
        return false;
    bool held = false;
    while (!held) {
        dirent* p = readdir(proc);
        if (!p)
            break;
        char* end = nullptr;
        const long pid = std::strtol(p->d_name, &end, 10);
        // Keeps entries that are wholly a positive number, so 1234 is taken while self or meminfo
        // is skipped. Our own process is left out because the share table already covers its
        // handles.
        if (!end || *end != '\0' || pid <= 0 || pid == self)
            continue;
        const std::string fds = std::string("/proc/") + p->d_name + "/fd";
        DIR* d = opendir(fds.c_str());
        if (!d)
            continue; // gone, or not ours to look at
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            struct stat other {};
            // stat follows the descriptor's link to the open file itself, so the match does not
            // depend on the name it was opened by.
            if (stat((fds + "/" + e->d_name).c_str(), &other) == 0 && other.st_dev == st.st_dev &&
                other.st_ino == st.st_ino) {
                held = true;
                break;
            }
        }
        closedir(d);
    }
    closedir(proc);
    return held;
}

// Whether an open with these rights and share mode may join the file's opens (state: null when
// this process has none). Share modes hold between processes too where it matters most: an open
// of an existing file that denies both reading and writing fails while another process has it
// open. Called under the share table's lock.
bool SharingAllows(const InodeState* state, DWORD rights, DWORD shareMode, bool existed, int fd,
                   const struct stat& st, bool closing = false) {
    if (state)
        for (const OpenEntry& e : state->opens)
            if (Conflicts(rights, shareMode, e))
                return false;
    // The costly search of other processes is reached only for an existing regular file, opened
    // with some rights and sharing neither reading nor writing. A file just created skips it.
    return !(existed && rights != 0 && S_ISREG(st.st_mode) && (shareMode & (kRead | kWrite)) == 0 &&
             HeldByAnotherProcess(fd, st, closing));
}

// Ranges are half-open, and an end past 64 bits is held at UINT64_MAX. Offset 0 length 10 and
// offset 10 length 5 merely touch: 0 < 15 holds but 10 < 10 does not, so there is no overlap. An
// empty range overlaps nothing.
bool Overlap(uint64_t aOff, uint64_t aLen, uint64_t bOff, uint64_t bLen) {
    if (aLen == 0 || bLen == 0)
        return false;
    uint64_t aEnd = aOff + aLen < aOff ? UINT64_MAX : aOff + aLen;
    uint64_t bEnd = bOff + bLen < bOff ? UINT64_MAX : bOff + bLen;
    return aOff < bEnd && bOff < aEnd;
}

// Fills a flock for a Windows range; false when the range lies where no file can reach.
bool RangeToFlock(uint64_t offset, uint64_t length, short type, struct flock& fl) {
    if (length == 0 || offset > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Zeroing matters beyond tidiness: the F_OFD commands require l_pid to be 0.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // Keeps start plus length within a signed 64-bit offset. At offset INT64_MAX the room is 0, so
    // a length of 1 already turns into 0, meaning up to the end.
    uint64_t room = static_cast<uint64_t>(INT64_MAX) - offset;
    fl.l_len = length > room ? 0 : static_cast<off_t>(length); // 0: to the end of any file
    return true;
}

int FcntlRetrying(int fd, int cmd, struct flock* fl) {
    int r;
    do {
        r = fcntl(fd, cmd, fl);
    } while (r < 0 && errno == EINTR);
    return r;
}

// Windows locks are mandatory: a transfer into a range another handle has locked fails.
bool LockedByOthers(int fd, uint64_t offset, uint64_t length, bool forWrite) {
    struct flock fl;
    if (!RangeToFlock(offset, length, forWrite ? F_WRLCK : F_RDLCK, fl))
        return false;
    if (FcntlRetrying(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

// Joins the two halves: OffsetHigh 1 with Offset 0x10 gives 0x100000010.
uint64_t OverlappedOffset(const OVERLAPPED* ov) {
    return (static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset;
}

// Not every file system records a creation time; the mask tells whether it was filled in, and the
// last write time stands in otherwise.
FILETIME BirthTime(const struct statx& sx) {
    timespec ts{};
    if (sx.stx_mask & STATX_BTIME) {
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
    } else {
        ts.tv_sec = sx.stx_mtime.tv_sec;
        ts.tv_nsec = sx.stx_mtime.tv_nsec;
    }
    return TimespecToFileTime(ts);
}

FILETIME StatxTime(const struct statx_timestamp& t) {
    timespec ts{};
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return TimespecToFileTime(ts);
}

} // namespace

// Lends the descriptor without giving up ownership, so the caller must not close it or use it
// after the handle closes. Returns -1 for anything but a file handle and sets no error itself.
int FileDescriptorOfHandle(HANDLE handle) {
    FileObject* f = ObjectFromHandleAs<FileObject>(handle, ObjectKind::File);
    return f ? f->fd : -1;
}

// Answers for handles of this process, by inode, so another name of the same file gives the same
// result. lstat looks at a link itself rather than its target.
bool IsFileOpenWithoutShareDelete(const char* path) {
    if (!path)
        return false;
    ShareTable& t = Shares();
    {
        // Without any handle of this process open no file can be held: no status is read.
        std::lock_guard<std::mutex> g(t.lock);
        if (t.files.empty())
            return false;
    }
    struct stat st {};
    if (lstat(path, &st) != 0)
        return false;
    // The lock was released for the lstat, so the table is looked up afresh here.
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.files.find(InodeKey{st.st_dev, st.st_ino});
    if (it == t.files.end())
        return false;
    for (const OpenEntry& e : it->second.opens)
        if (!(e.share & FILE_SHARE_DELETE))
            return true;
    return false;
}

namespace {

// Finds out whether a read open would succeed, without creating a handle or adding to the share
// table. It opens the file, applies the same share check as CreateFileA and closes again, handing
// back the size on success. The answer holds for that moment; a later open can still fail.
bool Probe(const char* fileName, DWORD shareMode, uint64_t* size, bool regularOnly) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    ShareTable& table = Shares();
    // As CreateFileA: the decision is made under the table lock.
    std::lock_guard<std::mutex> guard(table.lock);
    bool writable = false;
    // For the regular-only form, O_NOFOLLOW turns a link at the end of the path into ELOOP, and
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before its type can be
    // checked.
    const int fd = regularOnly
                       ? OpenRetrying(fileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK)
                       : OpenForRights(fileName, O_CLOEXEC | O_NOCTTY, kRead, false, writable);
    if (fd < 0) {
        if (regularOnly && errno == ELOOP)
            SetLastError(ERROR_NOT_SUPPORTED); // a link
        else
            SetLastErrorForPath(errno, fileName);
        return false;
    }
    struct stat st {};
    DWORD error = ERROR_SUCCESS;
    if (fstat(fd, &st) != 0) {
        error = Win32ErrorFromErrno(errno);
    } else if (regularOnly && !S_ISREG(st.st_mode)) {
        error = ERROR_NOT_SUPPORTED;
    } else if (S_ISDIR(st.st_mode)) {
        error = ERROR_ACCESS_DENIED; // a folder opens only with backup semantics
    } else {
        auto it = table.files.find(InodeKey{st.st_dev, st.st_ino});
        if (!SharingAllows(it == table.files.end() ? nullptr : &it->second, kRead, shareMode, true, fd, st,
                           true))
            error = ERROR_SHARING_VIOLATION;
    }
    close(fd); // also the end of a lease the check took
    // Set after the close so that the result of the check is what the caller sees; success sets
    // ERROR_SUCCESS too.
    SetLastError(error);
    if (error != ERROR_SUCCESS)
        return false;
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return true;
}

} // namespace

bool ProbeReadOpen(const char* fileName, DWORD shareMode, uint64_t* size) {
    return Probe(fileName, shareMode, size, false);
}

// Links and anything else that is not a regular file give ERROR_NOT_SUPPORTED, which callers can
// tell apart from a failed open.
bool ProbeReadOpenRegular(const char* fileName, DWORD shareMode, uint64_t* size) {
    return Probe(fileName, shareMode, size, true);
}

} // namespace win32

using namespace win32;

// Opens in a fixed order: check the arguments, get a descriptor, check type and read-only state,
// check sharing, and only then truncate and register. An open refused along the way therefore
// leaves an existing file's contents alone. The security attributes and template handle are
// ignored.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE) {
    if (!fileName || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A file of an audio CD is opened as its kept copy, and only for reading what is there.
    const std::string onDisc = win32::CdDriveFilePath(fileName);
    if (!onDisc.empty()) {
        if ((RightsOf(desiredAccess) & (kWrite | kDelete)) || (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ||
            (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // OPEN_ALWAYS becomes OPEN_EXISTING, so a missing copy is reported rather than created.
        disposition = OPEN_EXISTING;
        fileName = onDisc.c_str();
    }
    DWORD rights = RightsOf(desiredAccess);
    const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // Deleting on close counts as a delete right, so it conflicts with existing opens that do not
    // share deletion.
    if (deleteOnClose)
        rights |= kDelete;
    if (disposition == TRUNCATE_EXISTING && !(rights & kWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    // CREATE_ALWAYS truncates even when the caller asked for read access, and ftruncate needs a
    // writable descriptor.
    const bool needWritableFd = (rights & kWrite) || truncates;
    int extra = O_CLOEXEC | O_NOCTTY;
    if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        extra |= O_DSYNC;

    ShareTable& table = Shares();
    // The share check and the truncation happen under the table lock, so that a conflicting
    // open of another thread never sees a half-made decision.
    std::lock_guard<std::mutex> guard(table.lock);

    bool existed = true;
    bool writable = false;
    int fd = -1;
    if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) {
        // Creating with O_EXCL tells for certain whether this call made the file, which decides
        // the cleanup, the read-only check and the final error code. If the file exists, a plain
        // open follows; if it vanished in between, the loop starts over. Eight attempts bound a
        // race with a process that keeps creating and deleting the name.
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            fd = OpenForRights(fileName, extra | O_CREAT | O_EXCL, rights, true, writable);
            if (fd >= 0) {
                existed = false;
                break;
            }
            if (errno != EEXIST)
                break;
            if (disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return INVALID_HANDLE_VALUE;
            }
            fd = OpenForRights(fileName, extra, rights, needWritableFd, writable);
            if (fd < 0 && errno == ENOENT)
                continue; // removed in between: create it after all
            break;
        }
    } else {
        fd = OpenForRights(fileName, extra, rights, needWritableFd, writable);
    }
    if (fd < 0 && errno == EISDIR) {
        // A folder: only with backup semantics, and then without data access.
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || (rights & kWrite)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Folders cannot be opened for writing, so a CREATE_ALWAYS attempt with read access also
        // arrives here and is turned away by the folder check below.
        fd = OpenRetrying(fileName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST && disposition == CREATE_NEW)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastErrorForPath(err, fileName);
        return INVALID_HANDLE_VALUE;
    }

    // Undoes an open that got as far as a descriptor. The name is removed only if this call
    // created it, and the error is set last so that close and unlink cannot disturb it.
    auto fail = [&](DWORD error) {
        close(fd);
        if (!existed)
            unlink(fileName);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    };

    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fail(Win32ErrorFromErrno(errno));
    const bool isDir = S_ISDIR(st.st_mode);
    if (isDir && (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || (rights & kWrite) || truncates))
        return fail(ERROR_ACCESS_DENIED);
    // The read-only attribute holds for every caller, as it does on Windows.
    const bool readOnlyFile = S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
    if (existed && readOnlyFile && ((rights & kWrite) || truncates || deleteOnClose))
        return fail(ERROR_ACCESS_DENIED);

    InodeKey key{st.st_dev, st.st_ino};
    // Looking up a new key inserts an empty entry. Each failure below must erase it when it has no
    // opens, or IsFileOpenWithoutShareDelete would no longer find the table empty and stale
    // entries would pile up.
    InodeState& state = table.files[key];
    if (!SharingAllows(&state, rights, shareMode, existed, fd, st)) {
        if (state.opens.empty())
            table.files.erase(key);
        return fail(ERROR_SHARING_VIOLATION);
    }
    // O_TRUNC is not used at the open because the contents would be gone before the share check
    // could refuse.
    if (existed && truncates && S_ISREG(st.st_mode) && st.st_size != 0) {
        if (ftruncate(fd, 0) != 0) {
            DWORD e = Win32ErrorFromErrno(errno);
            if (state.opens.empty())
                table.files.erase(key);
            return fail(e);
        }
    }
    // Clears the owner's write bit: 0644 becomes 0444. The descriptor is already open, so this
    // handle can still write to its new file.
    if ((!existed || disposition == CREATE_ALWAYS) && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) &&
        S_ISREG(st.st_mode))
        fchmod(fd, st.st_mode & ~S_IWUSR & 07777);
    if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

    auto* f = new FileObject;
    f->fd = fd;
    f->rights = rights;
    f->rawAccess = desiredAccess;
    f->isDirectory = isDir;
    f->fdWritable = writable;
    f->path = AbsolutePath(fileName);
    f->key = key;
    f->registered = true;
    // From here the destructor of the object withdraws this entry, which is why registered is set
    // with it.
    state.opens.push_back(OpenEntry{f, rights, shareMode & 7u});
    if (deleteOnClose) {
        state.deleteOnClose = true;
        state.deletePath = f->path;
    }
    // ERROR_ALREADY_EXISTS accompanies a successful open here; callers learn from it that the file
    // was not new.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    HANDLE h = MakeHandle(f);
    return h ? h : INVALID_HANDLE_VALUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPOVERLAPPED ov) {
    if (bytesRead)
        *bytesRead = 0;
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!bytesRead && !ov) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(f->rights & kRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (f->isDirectory) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (toRead && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    uint64_t offset = 0;
    if (ov) {
        offset = OverlappedOffset(ov);
    } else {
        off_t cur = lseek(f->fd, 0, SEEK_CUR);
        // Used for the lock check alone when there is no OVERLAPPED; read itself goes by the
        // descriptor's pointer. A descriptor that can't seek is checked as if at 0.
        offset = cur < 0 ? 0 : static_cast<uint64_t>(cur);
    }
    if (LockedByOthers(f->fd, offset, toRead, false)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    auto* p = static_cast<char*>(buffer);
    DWORD done = 0;
    // Short reads are continued, so a successful call returning fewer bytes than asked has reached
    // the end of the data.
    while (done < toRead) {
        ssize_t n = ov ? pread(f->fd, p + done, toRead - done, static_cast<off_t>(offset + done))
                       : read(f->fd, p + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            // Bytes transferred before the error are still reported, and the caller's buffer holds
            // them.
            if (bytesRead)
                *bytesRead = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    if (ov) {
        // A synchronous handle moves its pointer past the transfer, as on Windows.
        lseek(f->fd, static_cast<off_t>(offset + done), SEEK_SET);
        ov->Internal = 0;
        ov->InternalHigh = done;
        // End of file is a failure only with an OVERLAPPED. Without one the call returns TRUE and
        // a count of 0, which is how the buffered loop in CopyFileExA knows it is finished.
        if (done == 0 && toRead > 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD bytesWritten, LPOVERLAPPED ov) {
    if (bytesWritten)
        *bytesWritten = 0;
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!bytesWritten && !ov) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Checks the granted rights rather than the descriptor, which may be writable merely because
    // the open truncated.
    if (!(f->rights & kWrite) || f->isDirectory) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (toWrite && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    uint64_t offset = 0;
    if (ov) {
        offset = OverlappedOffset(ov);
    } else {
        off_t cur = lseek(f->fd, 0, SEEK_CUR);
        offset = cur < 0 ? 0 : static_cast<uint64_t>(cur);
    }
    if (LockedByOthers(f->fd, offset, toWrite, true)) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    const auto* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    // Partial writes are continued until everything is out, so success means the full count was
    // written.
    while (done < toWrite) {
        ssize_t n = ov ? pwrite(f->fd, p + done, toWrite - done, static_cast<off_t>(offset + done))
                       : write(f->fd, p + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno);
            if (bytesWritten)
                *bytesWritten = done;
            return FALSE;
        }
        // A write that makes no progress would repeat forever, so it is reported as a full disk.
        if (n == 0) {
            SetLastError(ERROR_DISK_FULL);
            if (bytesWritten)
                *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    if (ov) {
        // pwrite does not move the pointer, so it is placed after the written bytes by hand, as
        // ReadFile does.
        lseek(f->fd, static_cast<off_t>(offset + done), SEEK_SET);
        ov->Internal = 0;
        ov->InternalHigh = done;
    }
    return TRUE;
}

namespace {

// Moves the pointer; false with the last error set on failure.
bool MovePointer(FileObject* f, int64_t distance, DWORD method, int64_t& result) {
    int64_t base = 0;
    if (method == FILE_BEGIN) {
        base = 0;
    } else if (method == FILE_CURRENT) {
        off_t cur = lseek(f->fd, 0, SEEK_CUR);
        if (cur < 0) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        base = cur;
    } else if (method == FILE_END) {
        struct stat st {};
        if (fstat(f->fd, &st) != 0) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        base = st.st_size;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int64_t target;
    // Checked before the sign test: a wrapped sum could come out negative and be reported as the
    // wrong error.
    if (__builtin_add_overflow(base, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    result = target;
    return true;
}

} // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // The low part is taken as unsigned when a high part is given, and as signed otherwise. A
    // distance of -1 with a high part of 0 means 4294967295 forward; without a high part it means
    // one byte back.
    int64_t dist =
        distanceHigh
            ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                   static_cast<uint32_t>(distance))
            : static_cast<int64_t>(distance);
    if (!distanceHigh) {
        // Without a high part the new position has to fit in 32 bits.
        int64_t probe;
        int64_t base = 0;
        if (method == FILE_CURRENT)
            base = lseek(f->fd, 0, SEEK_CUR);
        else if (method == FILE_END) {
            struct stat st {};
            base = fstat(f->fd, &st) == 0 ? st.st_size : 0;
        }
        // If the sum overflows, the test is passed over and MovePointer reports it. This has to
        // run before the move, since a caller without a high part could not be told the full
        // position.
        if (!__builtin_add_overflow(base, dist, &probe) && probe > static_cast<int64_t>(0xFFFFFFFFu)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
    }
    int64_t pos = 0;
    if (!MovePointer(f, dist, method, pos))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, for example at
    // 0xFFFFFFFF. Clearing the error lets the caller tell that from a failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(static_cast<uint64_t>(pos) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD method) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    int64_t pos = 0;
    if (!MovePointer(f, distance.QuadPart, method, pos))
        return FALSE;
    if (newPointer)
        newPointer->QuadPart = pos;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return INVALID_FILE_SIZE;
    struct stat st {};
    if (fstat(f->fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    // A size of 5 GiB is 0x140000000, which returns 0x40000000 with a high part of 1. Folders
    // report 0.
    uint64_t size = f->isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF looks like INVALID_FILE_SIZE, so the cleared error marks it as a
    // real size.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    if (fstat(f->fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    size->QuadPart = f->isDirectory ? 0 : static_cast<LONGLONG>(st.st_size);
    return TRUE;
}

// Cuts the file at the current pointer, or extends it with zeros when the pointer lies beyond the
// end. The pointer itself does not move.
BOOL SetEndOfFile(HANDLE file) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!(f->rights & kWrite) || !f->fdWritable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t cur = lseek(f->fd, 0, SEEK_CUR);
    if (cur < 0 || ftruncate(f->fd, cur) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!(f->rights & kWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // EINVAL means the descriptor's kind does not support syncing, so there is nothing to flush
    // and the call succeeds.
    if (fsync(f->fd) != 0 && errno != EINVAL) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileType(HANDLE file) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FILE_TYPE_UNKNOWN;
    struct stat st {};
    if (fstat(f->fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        return FILE_TYPE_UNKNOWN;
    }
    // Set before the type tests so that FILE_TYPE_UNKNOWN for an unrecognised kind can be told
    // from a failed call.
    SetLastError(NO_ERROR);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    struct statx sx {};
    // An empty path with AT_EMPTY_PATH queries the descriptor itself, so the answer stays right
    // after the file is renamed.
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (creation)
        *creation = BirthTime(sx);
    if (access)
        *access = StatxTime(sx.stx_atime);
    if (write)
        *write = StatxTime(sx.stx_mtime);
    return TRUE;
}

// Sets access and write times; the creation time argument is accepted and ignored. Either write
// rights or FILE_WRITE_ATTRIBUTES in the original request is enough.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* access, const FILETIME* write) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!(f->rights & kWrite) && !(f->rawAccess & FILE_WRITE_ATTRIBUTES)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Null, zero and all ones leave a time unchanged.
    auto toTimespec = [](const FILETIME* ft) {
        timespec ts{};
        if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
            (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu)) {
            // UTIME_OMIT makes futimens skip this one time, so the other can be set on its own.
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        return FileTimeToTimespec(*ft);
    };
    timespec times[2] = {toTimespec(access), toTimespec(write)};
    if (futimens(f->fd, times) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct statx sx {};
    struct statfs sf {};
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 ||
        fstatfs(f->fd, &sf) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    std::memset(info, 0, sizeof *info);
    info->dwFileAttributes = FileAttributesFromMode(sx.stx_mode, f->path.c_str());
    info->ftCreationTime = BirthTime(sx);
    info->ftLastAccessTime = StatxTime(sx.stx_atime);
    info->ftLastWriteTime = StatxTime(sx.stx_mtime);
    // The members of f_fsid are not portably accessible, so its bytes are copied out; the
    // assertion stops the build if the sizes ever differ.
    int fsid[2];
    static_assert(sizeof(sf.f_fsid) == sizeof fsid);
    std::memcpy(fsid, &sf.f_fsid, sizeof fsid);
    info->dwVolumeSerialNumber = VolumeSerialFromFsid(fsid[0], fsid[1]);
    uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size);
    info->nNumberOfLinks = sx.stx_nlink;
    // The inode number, split in two, serves as the file index. Together with the volume serial
    // number it lets callers recognise two handles on one file.
    info->nFileIndexHigh = static_cast<DWORD>(sx.stx_ino >> 32);
    info->nFileIndexLow = static_cast<DWORD>(sx.stx_ino);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Byte-range locks.

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED ov) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (reserved != 0 || !ov) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(f->rights & (kRead | kWrite)) || f->isDirectory) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool exclusive = (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0;
    const bool wait = !(flags & LOCKFILE_FAIL_IMMEDIATELY);
    const uint64_t offset = OverlappedOffset(ov);
    const uint64_t length = (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow;
    // Exclusive locks need a descriptor open for writing, shared ones one open for reading.
    const int mode = fcntl(f->fd, F_GETFL) & O_ACCMODE;
    if ((exclusive && mode == O_RDONLY) || (!exclusive && mode == O_WRONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::unique_lock<std::mutex> g(f->lockMutex);
    // Locks are not re-entrant: a range this handle holds blocks it like any other handle.
    for (const RangeLock& l : f->locks) {
        // Two shared ranges may overlap on one handle; any overlap that involves an exclusive one
        // is refused at once, even when the caller is willing to wait.
        if (Overlap(l.offset, l.length, offset, length) && (exclusive || l.exclusive)) {
            SetLastError(ERROR_LOCK_VIOLATION);
            return FALSE;
        }
    }
    struct flock fl;
    // An empty range, or one starting beyond INT64_MAX, gets no kernel lock but is still recorded,
    // so that unlocking it succeeds.
    if (RangeToFlock(offset, length, exclusive ? F_WRLCK : F_RDLCK, fl)) {
        if (wait)
            g.unlock(); // other threads may unlock on this handle meanwhile
        int r = FcntlRetrying(f->fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
        // The mutex must be held again before the list is changed.
        if (wait)
            g.lock();
        if (r != 0) {
            SetLastError(errno == EAGAIN || errno == EACCES || errno == EDEADLK ? ERROR_LOCK_VIOLATION
                                                                                : Win32ErrorFromErrno(errno));
            return FALSE;
        }
    }
    f->locks.push_back(RangeLock{offset, length, exclusive});
    ov->Internal = 0;
    return TRUE;
}

BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
    OVERLAPPED ov{};
    ov.Offset = offsetLow;
    ov.OffsetHigh = offsetHigh;
    // The simple form takes an exclusive lock and fails at once instead of waiting.
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, bytesLow, bytesHigh, &ov);
}

BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED ov) {
    FileObject* f = FileFromHandle(file);
    if (!f)
        return FALSE;
    if (reserved != 0 || !ov) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t offset = OverlappedOffset(ov);
    const uint64_t length = (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow;
    std::lock_guard<std::mutex> g(f->lockMutex);
    auto it = f->locks.begin();
    // Offset and length must both equal those of an earlier lock. After locking 0 to 99, unlocking
    // 0 to 49 gives ERROR_NOT_LOCKED. If the same shared range was locked twice, one call removes
    // one of them.
    while (it != f->locks.end() && !(it->offset == offset && it->length == length))
        ++it;
    if (it == f->locks.end()) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    f->locks.erase(it);
    struct flock fl;
    if (RangeToFlock(offset, length, F_UNLCK, fl)) {
        FcntlRetrying(f->fd, F_OFD_SETLK, &fl);
        // The system merges a descriptor's locks; put back the shared ones that overlapped.
        for (const RangeLock& l : f->locks) {
            struct flock again;
            if (Overlap(l.offset, l.length, offset, length) &&
                RangeToFlock(l.offset, l.length, l.exclusive ? F_WRLCK : F_RDLCK, again))
                FcntlRetrying(f->fd, F_OFD_SETLK, &again);
        }
    }
    return TRUE;
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
    OVERLAPPED ov{};
    ov.Offset = offsetLow;
    ov.OffsetHigh = offsetHigh;
    return UnlockFileEx(file, 0, bytesLow, bytesHigh, &ov);
}
