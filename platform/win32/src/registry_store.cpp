// The registry stores: one text file each, shared between processes. Readers look at the file's
// stamp on every call and read it again when another process replaced it; writers take an fcntl
// lock, apply their one change to the freshest data, write a temporary file and rename it over
// the store, so a store is never half-written and no process undoes another's change.
#include "registry_store.h"

#include "win32/errors.h"
#include "win32/filereplace.h"
#include "win32/shellfolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win32::registry {

// --- Key --------------------------------------------------------------------------------

namespace {
auto NameLess = [](const std::unique_ptr<Key>& k, std::string_view n) {
    return CompareNamesNoCase(k->name, n) < 0;
};
} // namespace

Key* Key::findSubKey(std::string_view n) const {
    auto it = std::lower_bound(subKeys.begin(), subKeys.end(), n, NameLess);
    return (it != subKeys.end() && NamesEqualNoCase((*it)->name, n)) ? it->get() : nullptr;
}

Key* Key::addSubKey(std::string_view n, bool isVolatileKey) {
    auto child = std::make_unique<Key>();
    child->name = std::string(n);
    child->isVolatile = isVolatileKey;
    child->touch();
    touch();
    return adoptSubKey(std::move(child));
}

Key* Key::adoptSubKey(std::unique_ptr<Key> child) {
    auto it = std::lower_bound(subKeys.begin(), subKeys.end(), std::string_view(child->name), NameLess);
    return subKeys.insert(it, std::move(child))->get();
}

bool Key::removeSubKey(const Key* child) {
    auto it = std::find_if(subKeys.begin(), subKeys.end(), [&](const auto& k) { return k.get() == child; });
    if (it == subKeys.end())
        return false;
    subKeys.erase(it);
    touch();
    return true;
}

Value* Key::findValue(std::string_view n) {
    for (Value& v : values)
        if (NamesEqualNoCase(v.name, n))
            return &v;
    return nullptr;
}

void Key::touch() {
    lastWrite = NowAsFileTime();
}

FILETIME NowAsFileTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long long t = static_cast<unsigned long long>(ts.tv_sec) * 10000000ull +
                           static_cast<unsigned long long>(ts.tv_nsec) / 100 + 116444736000000000ull;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// --- Store ------------------------------------------------------------------------------

namespace {

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool MakeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ParentOf(path);
    if (parent != path && !MakeFolders(parent))
        return false;
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// True when the folder exists writable, or could be created below its first existing ancestor.
bool FolderUsable(std::string path) {
    for (;;) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
        if (path == "/")
            return false;
        path = ParentOf(path);
    }
}

// Moves the volatile sub-trees out of a tree, with the names of the keys above them.
void CollectVolatile(Key& key, std::vector<std::string>& path,
                     std::vector<std::pair<std::vector<std::string>, std::unique_ptr<Key>>>& out) {
    for (auto it = key.subKeys.begin(); it != key.subKeys.end();) {
        if ((*it)->isVolatile) {
            out.emplace_back(path, std::move(*it));
            it = key.subKeys.erase(it);
        } else {
            path.push_back((*it)->name);
            CollectVolatile(**it, path, out);
            path.pop_back();
            ++it;
        }
    }
}

class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        int rc;
        do {
            rc = fcntl(fd_, F_SETLKW, &fl);
        } while (rc != 0 && errno == EINTR);
        locked_ = rc == 0;
    }
    ~FileLock() {
        if (fd_ >= 0)
            close(fd_); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// The registry's answer for a store that could not be replaced.
DWORD SaveError() {
    DWORD e = GetLastError();
    return (e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT) ? ERROR_ACCESS_DENIED
                                                                  : ERROR_REGISTRY_IO_FAILED;
}

} // namespace

Store::Stamp Store::StampOf(const std::string& file) {
    Stamp s;
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = static_cast<unsigned long long>(st.st_size);
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000ll + st.st_ctim.tv_nsec;
    return s;
}

std::string Store::locate() const {
    if (id_ == StoreId::User)
        return ConfigFolder() + "/registry/user.reg";
    const char* name = id_ == StoreId::Machine ? "/machine.reg" : "/users.reg";
    std::string shared = SharedFolder() + "/registry";
    if (FolderUsable(shared))
        return shared + name;
    // The machine-wide store cannot be written by this user: keep a store of the user's own.
    return XdgDataHome() + "/movanto/registry" + name;
}

void Store::reload(const std::string& file) {
    Stamp stamp = StampOf(file);
    std::string text;
    if (stamp.exists) {
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buffer[65536];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    text.append(buffer, static_cast<size_t>(n));
            close(fd);
        }
    }
    auto fresh = std::make_unique<Key>();
    FILETIME written = NowAsFileTime();
    if (stamp.exists) {
        unsigned long long t = static_cast<unsigned long long>(stamp.mtimeNs / 100) + 116444736000000000ull;
        written = FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    }
    damaged_ = !ParseStore(text, *fresh);
    struct Stamper {
        static void Apply(Key& k, FILETIME t) {
            k.lastWrite = t;
            for (auto& s : k.subKeys)
                Apply(*s, t);
        }
    };
    Stamper::Apply(*fresh, written);

    // Volatile keys live only in this process: carry them over when their parent is still there.
    if (root_) {
        std::vector<std::string> path;
        std::vector<std::pair<std::vector<std::string>, std::unique_ptr<Key>>> keep;
        CollectVolatile(*root_, path, keep);
        for (auto& [names, tree] : keep) {
            Key* parent = fresh.get();
            for (const std::string& n : names)
                if (parent)
                    parent = parent->findSubKey(n);
            if (parent && !parent->findSubKey(tree->name))
                parent->adoptSubKey(std::move(tree));
        }
    }
    root_ = std::move(fresh);
    stamp_ = stamp;
}

DWORD Store::save(const std::string& file) {
    std::string text = SerializeStore(*root_);
    FileReplacement out(file);
    if (!out.Open() || !out.Write(text.data(), text.size()))
        return SaveError();
    // Every save gets a later modification time than the last one, even within one clock tick,
    // so that other processes always notice the change.
    struct stat old;
    bool hadFile = stat(file.c_str(), &old) == 0;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (hadFile && (now.tv_sec < old.st_mtim.tv_sec ||
                    (now.tv_sec == old.st_mtim.tv_sec && now.tv_nsec <= old.st_mtim.tv_nsec))) {
        now = old.st_mtim;
        if (++now.tv_nsec >= 1000000000) {
            now.tv_nsec = 0;
            ++now.tv_sec;
        }
    }
    timespec times[2] = {now, now};
    (void)futimens(out.Descriptor(), times);
    // A store that could not be read completely is kept aside before it is replaced.
    if (damaged_ && hadFile)
        (void)rename(file.c_str(), (file + ".bad").c_str());
    if (!out.Commit())
        return SaveError();
    damaged_ = false;
    stamp_ = StampOf(file);
    return ERROR_SUCCESS;
}

Key& Store::current() {
    std::string file = locate();
    if (file != file_ || !root_) {
        // Another store (the environment changed): nothing of the old one carries over.
        file_ = file;
        root_.reset();
        reload(file_);
    } else if (StampOf(file_) != stamp_) {
        reload(file_);
    }
    return *root_;
}

LONG Store::modify(const std::function<LONG(Key& root, bool& persistent)>& change) {
    current();
    bool folderMade = MakeFolders(ParentOf(file_));
    FileLock lock(file_ + ".lock");
    if (StampOf(file_) != stamp_)
        reload(file_);
    bool persistent = false;
    LONG result = change(*root_, persistent);
    if (result != ERROR_SUCCESS || !persistent)
        return result;
    DWORD saved = (folderMade && lock.locked()) ? save(file_) : ERROR_ACCESS_DENIED;
    if (saved != ERROR_SUCCESS) {
        // The change did not reach the store: drop it, so memory keeps matching the file.
        reload(file_);
        return static_cast<LONG>(saved);
    }
    return ERROR_SUCCESS;
}

LONG Store::flush() {
    current();
    int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    int rc = fsync(fd);
    close(fd);
    int dir = open(ParentOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    return rc == 0 ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// The stores and the lock outlive static destruction: loggers may save their levels at exit.
Store& GetStore(StoreId id) {
    static Store* const stores[] = {new Store(StoreId::User), new Store(StoreId::Machine),
                                    new Store(StoreId::Users)};
    return *stores[static_cast<int>(id)];
}

std::recursive_mutex& RegistryLock() {
    static std::recursive_mutex* const lock = new std::recursive_mutex;
    return *lock;
}

} // namespace win32::registry
