// Named mutexes across processes: each name is a small file in the user's runtime folder,
// mapped by every process that has the mutex open, holding a robust process-shared mutex. A
// thread or process that ends while owning it leaves it abandoned: the next owner learns so.
//
// Who has the file open is told by shared flock()s: a process that can take an exclusive flock
// is alone and (re)initialises the file. Opening is serialised between processes by an fcntl
// write lock on the file and inside the process by a mutex (fcntl locks do not exclude threads).
#include "sync_mutex_shared.h"
#include "win32/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

constexpr uint32_t kMagic = 0x4D58564Du; // "MVXM"
constexpr size_t kMaxPlainFileName = 200;

// The layout of the shared file (shared memory between processes of this build, not a file
// format kept anywhere: it is rebuilt whenever no process has it open).
struct SharedBlock {
    uint32_t magic;
    uint32_t nameLength;
    pthread_mutex_t mutex;
    uint32_t ownerThread;      // for diagnostics only
    uint32_t abandonedPending; // set by an owner that ended without releasing
    // followed by the name and a terminating zero
};

std::mutex& FileLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

uint64_t Fnv1a(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// An injective escape into a safe file name; long names are hashed and told apart by probing.
std::string FileNameFor(const std::string& name, int probe) {
    std::string out = "mutex-";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() <= kMaxPlainFileName)
        return out; // unique by itself: probe is never above 0 for these
    char buf[64];
    std::snprintf(buf, sizeof buf, "mutex-#%016llx-%d", static_cast<unsigned long long>(Fnv1a(name)), probe);
    return buf;
}

bool LockFileRegion(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    while (fcntl(fd, F_SETLKW, &fl) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

timespec DeadlineAfter(clockid_t clock, DWORD milliseconds) {
    timespec ts{};
    clock_gettime(clock, &ts);
    ts.tv_sec += milliseconds / 1000;
    ts.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec -= 1000000000L;
        ts.tv_sec += 1;
    }
    return ts;
}

#if defined(__SANITIZE_THREAD__)
#define MOVANTO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOVANTO_TSAN 1
#endif
#endif

// A lock with a relative time-out. pthread_mutex_clocklock keeps to the monotonic clock, but
// ThreadSanitizer does not see it (the unlock then looks like one of an unlocked mutex); in
// such builds the wait measures by the wall clock, which the sanitizer does see.
int LockWithin(pthread_mutex_t* mutex, DWORD milliseconds) {
#ifdef MOVANTO_TSAN
    const timespec deadline = DeadlineAfter(CLOCK_REALTIME, milliseconds);
    return pthread_mutex_timedlock(mutex, &deadline);
#else
    const timespec deadline = DeadlineAfter(CLOCK_MONOTONIC, milliseconds);
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

class SharedMutexCore : public MutexBase {
public:
    SharedMutexCore(int fd, SharedBlock* block, size_t size) : fd_(fd), block_(block), size_(size) {}
    ~SharedMutexCore() override {
        std::lock_guard<std::mutex> g(FileLock()); // closing drops fcntl locks of other opens
        munmap(block_, size_);
        close(fd_);
    }

    bool CanAcquire(DWORD) const override { return false; }
    bool Acquire(DWORD) override { return false; }
    bool IsPolled() const override { return true; }

    bool TryAcquirePolled(DWORD threadId, bool* abandoned) override {
        if (owner_ == threadId) {
            ++recursion_;
            *abandoned = false;
            lastWasAbandoned_ = false;
            return true;
        }
        int rc = pthread_mutex_trylock(&block_->mutex);
        if (rc != 0 && rc != EOWNERDEAD)
            return false;
        *abandoned = TookLock(threadId, rc == EOWNERDEAD);
        NoteMutexOwned(threadId, std::static_pointer_cast<MutexBase>(shared_from_this()));
        return true;
    }

    void UndoPolled(DWORD threadId) override {
        if (owner_ != threadId)
            return;
        if (recursion_ > 1) {
            --recursion_;
            return;
        }
        if (lastWasAbandoned_)
            block_->abandonedPending = 1; // the next owner must still learn of it
        Unlock(threadId);
    }

    DWORD WaitAlone(DWORD milliseconds) override {
        const DWORD self = GetCurrentThreadId();
        if (owner_ == self) {
            ++recursion_;
            return WAIT_OBJECT_0;
        }
        int rc;
        if (milliseconds == 0) {
            rc = pthread_mutex_trylock(&block_->mutex);
        } else if (milliseconds == INFINITE) {
            rc = pthread_mutex_lock(&block_->mutex);
        } else {
            rc = LockWithin(&block_->mutex, milliseconds);
        }
        if (rc == EBUSY || rc == ETIMEDOUT)
            return WAIT_TIMEOUT;
        if (rc != 0 && rc != EOWNERDEAD) {
            SetLastErrorFromErrno(rc);
            return WAIT_FAILED;
        }
        std::lock_guard<std::mutex> g(WaitLock());
        bool abandoned = TookLock(self, rc == EOWNERDEAD);
        NoteMutexOwned(self, std::static_pointer_cast<MutexBase>(shared_from_this()));
        return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    }

    bool Release(DWORD threadId) override {
        if (owner_ != threadId || recursion_ == 0)
            return false;
        if (--recursion_ > 0)
            return true;
        std::lock_guard<std::mutex> g(WaitLock());
        Unlock(threadId);
        WakeWaiters();
        return true;
    }

    void AbandonOnThreadExit() override {
        const DWORD self = GetCurrentThreadId();
        if (owner_ != self)
            return;
        std::lock_guard<std::mutex> g(WaitLock());
        block_->abandonedPending = 1;
        owner_ = 0;
        recursion_ = 0;
        block_->ownerThread = 0;
        pthread_mutex_unlock(&block_->mutex);
        WakeWaiters();
    }

private:
    // After the lock was taken by the calling thread; answers whether it had been abandoned.
    bool TookLock(DWORD threadId, bool ownerDied) {
        if (ownerDied)
            pthread_mutex_consistent(&block_->mutex);
        bool abandoned = ownerDied || block_->abandonedPending != 0;
        block_->abandonedPending = 0;
        block_->ownerThread = threadId;
        owner_ = threadId;
        recursion_ = 1;
        lastWasAbandoned_ = abandoned;
        return abandoned;
    }

    // Under WaitLock(), by the owning thread.
    void Unlock(DWORD threadId) {
        owner_ = 0;
        recursion_ = 0;
        block_->ownerThread = 0;
        NoteMutexReleased(threadId, this);
        pthread_mutex_unlock(&block_->mutex);
    }

    int fd_;
    SharedBlock* block_;
    size_t size_;
    // Changed only by the owning thread; read by others only to compare with their own id.
    std::atomic<DWORD> owner_{0};
    DWORD recursion_ = 0;
    bool lastWasAbandoned_ = false;
};

bool InitialiseBlock(SharedBlock* block, const std::string& name) {
    std::memset(static_cast<void*>(block), 0, sizeof(SharedBlock));
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(&block->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        SetLastErrorFromErrno(rc);
        return false;
    }
    block->nameLength = static_cast<uint32_t>(name.size());
    std::memcpy(reinterpret_cast<char*>(block + 1), name.data(), name.size());
    __atomic_store_n(&block->magic, kMagic, __ATOMIC_RELEASE);
    return true;
}

bool BlockHasName(const SharedBlock* block, size_t fileSize, const std::string& name) {
    if (fileSize < sizeof(SharedBlock) + 1 || __atomic_load_n(&block->magic, __ATOMIC_ACQUIRE) != kMagic)
        return false;
    if (block->nameLength != name.size() || sizeof(SharedBlock) + block->nameLength + 1 > fileSize)
        return false;
    return std::memcmp(reinterpret_cast<const char*>(block + 1), name.data(), name.size()) == 0;
}

} // namespace

std::string SharedObjectFolder() {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        dir = std::string(runtime) + "/movanto";
    else
        dir = "/tmp/movanto-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno(errno);
        return {};
    }
    // Never use a folder someone else made or a link planted in its place.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return dir;
}

std::shared_ptr<MutexBase> OpenSharedMutex(const std::string& name, bool create, bool* existed) {
    *existed = false;
    if (name.size() > 32767) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::string dir = SharedObjectFolder();
    if (dir.empty())
        return nullptr;
    std::lock_guard<std::mutex> g(FileLock());
    const long page = sysconf(_SC_PAGESIZE);
    const size_t needed = sizeof(SharedBlock) + name.size() + 1;
    const size_t size = (needed + page - 1) / page * page;
    for (int probe = 0; probe < 1000; ++probe) {
        std::string path = dir + "/" + FileNameFor(name, probe);
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            if (errno == ENOENT)
                SetLastError(ERROR_FILE_NOT_FOUND);
            else
                SetLastErrorFromErrno(errno);
            return nullptr;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
            !LockFileRegion(fd, F_WRLCK)) {
            close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        auto fail = [fd](DWORD error) {
            close(fd); // also drops the fcntl lock
            SetLastError(error);
            return nullptr;
        };
        const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (alone) {
            // Nobody has it open: whatever the file holds is stale. Only the creator reuses it.
            if (!create) {
                flock(fd, LOCK_UN);
                return fail(ERROR_FILE_NOT_FOUND);
            }
            if (ftruncate(fd, static_cast<off_t>(size)) != 0)
                return fail(Win32ErrorFromErrno(errno));
            void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (map == MAP_FAILED)
                return fail(Win32ErrorFromErrno(errno));
            auto* block = static_cast<SharedBlock*>(map);
            if (!InitialiseBlock(block, name)) {
                DWORD e = GetLastError();
                munmap(map, size);
                return fail(e);
            }
            flock(fd, LOCK_SH); // the mark of an open mutex, taken before the fcntl lock goes
            LockFileRegion(fd, F_UNLCK);
            return std::make_shared<SharedMutexCore>(fd, block, size);
        }
        if (flock(fd, LOCK_SH | LOCK_NB) != 0 || fstat(fd, &st) != 0)
            return fail(ERROR_ACCESS_DENIED);
        const size_t fileSize = static_cast<size_t>(st.st_size);
        if (fileSize < sizeof(SharedBlock) + 1)
            return fail(ERROR_INVALID_HANDLE);
        void* map = mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            return fail(Win32ErrorFromErrno(errno));
        auto* block = static_cast<SharedBlock*>(map);
        if (!BlockHasName(block, fileSize, name)) {
            munmap(map, fileSize);
            close(fd);
            if (FileNameFor(name, 0) == FileNameFor(name, 1)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            continue; // another long name with the same hash: try the next file
        }
        LockFileRegion(fd, F_UNLCK);
        *existed = true;
        return std::make_shared<SharedMutexCore>(fd, block, fileSize);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

} // namespace win32
