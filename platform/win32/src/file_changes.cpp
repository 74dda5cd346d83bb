// Folder change notifications over inotify.
#include "win32/changenotify.h"

#include "win32/errors.h"
#include "sync_waitable.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace win32 {
namespace {

std::atomic<bool> g_limitLogged{false};

// Closing an inotify instance waits for the kernel's grace period, milliseconds on a busy machine,
// and every navigation of a list gives its watch up. An instance given up loses its watches and
// its queued events and waits here for the next watch instead. The instances belong to the
// process that made them: a forked child does not share them with its parent.
class InstancePool {
public:
    static InstancePool& Get() {
        static InstancePool* pool = new InstancePool; // outlives every watch closed at exit
        return *pool;
    }

    // An instance without watches or events, or -1 when the system gives none.
    int Take() {
        {
            std::lock_guard<std::mutex> g(lock_);
            ForgetAfterFork();
            while (!idle_.empty()) {
                const int fd = idle_.back();
                idle_.pop_back();
                if (Drained(fd))
                    return fd;
                ::close(fd);
            }
        }
        return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }

    // The watches are removed (the kernel frees them at once) and the instance is kept.
    void Give(int fd, const std::map<int, std::string>& watches) {
        for (const auto& [wd, folder] : watches)
            ::inotify_rm_watch(fd, wd);
        if (!Drained(fd)) {
            ::close(fd);
            return;
        }
        std::lock_guard<std::mutex> g(lock_);
        ForgetAfterFork();
        if (idle_.size() >= kKept) {
            ::close(fd);
            return;
        }
        idle_.push_back(fd);
    }

private:
    static constexpr size_t kKept = 8;

    // Reads what is queued until nothing is; false for an instance that cannot be read.
    static bool Drained(int fd) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Under lock_: a child's copies of its parent's instances are closed (which costs nothing
    // while the parent holds them) and never used.
    void ForgetAfterFork() {
        const pid_t pid = ::getpid();
        if (pid == owner_)
            return;
        for (int fd : idle_)
            ::close(fd);
        idle_.clear();
        owner_ = pid;
    }

    std::mutex lock_;
    std::vector<int> idle_;
    pid_t owner_ = ::getpid();
};

class ChangeNotification : public Waitable {
public:
    ChangeNotification(int fd, bool subtree, DWORD filter)
        : Waitable(ObjectKind::Other), fd_(fd), subtree_(subtree), filter_(filter) {}
    ~ChangeNotification() override { InstancePool::Get().Give(fd_, folders_); }

    // Watches the folder and, for a subtree, every folder below it; false when the folder
    // itself cannot be watched.
    bool WatchTree(const std::string& folder, bool isRoot) {
        if (!Watch(folder))
            return !isRoot;
        if (!subtree_)
            return true;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_directory(typeError) && !it->is_symlink(typeError))
                if (!Watch(it->path().string()))
                    it.disable_recursion_pending();
        }
        return true;
    }

    bool CanAcquire(DWORD) const override { return false; }
    bool Acquire(DWORD) override { return false; }
    bool IsPolled() const override { return true; }
    bool TryAcquirePolled(DWORD, bool* abandoned) override {
        if (abandoned)
            *abandoned = false;
        Drain();
        return signalled_;
    }
    DWORD WaitAlone(DWORD milliseconds) override {
        {
            std::lock_guard<std::mutex> g(WaitLock());
            if (TryAcquirePolled(0, nullptr))
                return WAIT_OBJECT_0;
        }
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        pollfd p{fd_, POLLIN, 0};
        const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds);
        while (true) {
            const int r = ::poll(&p, 1, timeout);
            if (r < 0 && errno == EINTR)
                continue;
            std::lock_guard<std::mutex> g(WaitLock());
            return TryAcquirePolled(0, nullptr) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        }
    }

    // Under WaitLock(): the events seen so far are spent.
    void Rearm() {
        Drain();
        signalled_ = false;
        changes_.clear();
        lost_ = false;
    }

    // Under WaitLock(): the changes seen so far handed out, and the handle re-armed.
    void Take(std::vector<FolderChange>* changes, bool* complete) {
        Drain();
        if (complete)
            *complete = !lost_;
        if (changes)
            changes->swap(changes_);
        changes_.clear();
        signalled_ = false;
        lost_ = false;
    }

private:
    bool Watch(const std::string& folder) {
        const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                              IN_ONLYDIR | ((filter_ & FILE_NOTIFY_CHANGE_LAST_WRITE) ? IN_CLOSE_WRITE : 0u) |
                              ((filter_ & FILE_NOTIFY_CHANGE_ATTRIBUTES) ? IN_ATTRIB : 0u);
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), mask);
        if (wd < 0) {
            if (errno == ENOSPC && !g_limitLogged.exchange(true))
                std::fprintf(stderr,
                             "folder watch: the system's limit of inotify watches is reached at %s; folders "
                             "beyond it are not watched (fs.inotify.max_user_watches)\n",
                             folder.c_str());
            return false;
        }
        if (folders_.empty())
            rootWd_ = wd;
        folders_[wd] = folder;
        return true;
    }

    bool Wanted(const inotify_event& e) const {
        // A reused instance may still see a late event of a watch it had before.
        if (!folders_.count(e.wd))
            return false;
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
            return e.wd == rootWd_;
        if (e.mask & (IN_ATTRIB | IN_CLOSE_WRITE))
            return true;
        const bool dir = (e.mask & IN_ISDIR) != 0;
        return dir ? (filter_ & FILE_NOTIFY_CHANGE_DIR_NAME) != 0 : (filter_ & FILE_NOTIFY_CHANGE_FILE_NAME) != 0;
    }

    void Drain() {
        alignas(inotify_event) char buffer[16384];
        while (true) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    signalled_ = true; // some were lost: something changed
                    lost_ = true;
                    continue;
                }
                if (e->mask & IN_IGNORED) {
                    folders_.erase(e->wd);
                    continue;
                }
                if (Wanted(*e)) {
                    signalled_ = true;
                    Note(*e);
                }
                if (subtree_ && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len) {
                    auto it = folders_.find(e->wd);
                    if (it != folders_.end())
                        WatchTree(it->second + "/" + e->name, false);
                }
            }
        }
    }

    // A wanted event kept for TakeFolderChanges; what names no entry of a folder (the watched
    // folder itself gone) or does not fit makes the list incomplete.
    void Note(const inotify_event& e) {
        const auto folder = folders_.find(e.wd);
        if (lost_ || folder == folders_.end())
            return;
        if ((e.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) || e.len == 0 || !e.name[0] ||
            changes_.size() >= kKeptChanges) {
            lost_ = true;
            changes_.clear();
            return;
        }
        changes_.push_back({folder->second, e.name, (e.mask & IN_ISDIR) != 0});
    }

    static constexpr size_t kKeptChanges = 4096;

    int fd_;
    bool subtree_;
    DWORD filter_;
    int rootWd_ = -1;
    bool signalled_ = false;
    bool lost_ = false;
    std::vector<FolderChange> changes_;
    std::map<int, std::string> folders_;
};

std::shared_ptr<ChangeNotification> NotificationOf(HANDLE handle) {
    return std::dynamic_pointer_cast<ChangeNotification>(CoreFromHandle(handle));
}

} // namespace
} // namespace win32

HANDLE FindFirstChangeNotificationA(LPCSTR path, BOOL watchSubtree, DWORD filter) {
    struct stat st {};
    if (!path || !*path || ::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (filter == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = win32::InstancePool::Get().Take();
    if (fd < 0) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    auto core = std::make_shared<win32::ChangeNotification>(fd, watchSubtree != FALSE, filter);
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!core->WatchTree(folder, true)) {
        SetLastError(errno == ENOSPC ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return win32::MakeSyncHandle(core);
}

BOOL FindNextChangeNotification(HANDLE handle) {
    auto core = win32::NotificationOf(handle);
    if (!core) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(win32::WaitLock());
    core->Rearm();
    return TRUE;
}

BOOL win32::TakeFolderChanges(HANDLE handle, std::vector<FolderChange>* changes, bool* complete) {
    auto core = win32::NotificationOf(handle);
    if (!core) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(win32::WaitLock());
    core->Take(changes, complete);
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE handle) {
    if (!win32::NotificationOf(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}
