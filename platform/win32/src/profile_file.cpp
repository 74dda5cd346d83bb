// Where profile files live, and how they are read and replaced. Every read looks at the file's
// bytes (a file may change within one tick of the clock without its size changing); the parsed
// copy is reused while they are the same. A change takes a lock (an fcntl lock on a file in the
// runtime folder, named after the file's full path), reads the freshest text, applies the change
// and renames a complete new file over the old one, so readers never see a half-written file and
// two processes changing different keys both keep their change.
#include "profile_document.h"

#include "win32/errors.h"
#include "win32/filereplace.h"
#include "win32/shellfolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::profile {
namespace {

struct CacheEntry {
    std::string text;
    std::shared_ptr<const Document> doc;
};

std::mutex& CacheLock() {
    static auto* const lock = new std::mutex;
    return *lock;
}

std::map<std::string, CacheEntry>& Cache() {
    static auto* const cache = new std::map<std::string, CacheEntry>;
    return *cache;
}

void Remember(const std::string& path, std::string text, std::shared_ptr<const Document> doc) {
    std::lock_guard<std::mutex> guard(CacheLock());
    auto& cache = Cache();
    if (cache.size() >= 64 && cache.find(path) == cache.end())
        cache.clear();
    cache[path] = CacheEntry{std::move(text), std::move(doc)};
}

const std::shared_ptr<const Document>& EmptyDocument() {
    static const auto* const empty = new std::shared_ptr<const Document>(std::make_shared<Document>());
    return *empty;
}

// Reads a whole file; false with errno on failure.
bool ReadAll(const std::string& path, std::string& text, struct stat& st) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            int err = errno;
            close(fd);
            errno = err;
            return false;
        }
    }
    close(fd);
    return true;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file a change must replace: the target of a link, else the path itself.
std::string ChangeTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

// A folder of our own for the lock files; empty when there is none we can trust.
std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (runtime && runtime[0] == '/')
                           ? std::string(runtime)
                           : "/tmp/movanto-" + std::to_string(static_cast<unsigned>(getuid()));
    mkdir(base.c_str(), 0700);
    struct stat st;
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::string();
    std::string folder = base + "/movanto-profile-locks";
    mkdir(folder.c_str(), 0700);
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::string();
    return folder;
}

class PathLock {
public:
    explicit PathLock(const std::string& target) {
        std::string folder = LockFolder();
        if (folder.empty())
            return;
        unsigned long long h = 1469598103934665603ull; // FNV-1a of the full path
        for (unsigned char c : target)
            h = (h ^ c) * 1099511628211ull;
        char name[32];
        std::snprintf(name, sizeof(name), "/%016llx.lock", h);
        fd_ = open((folder + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        while (fcntl(fd_, F_SETLKW, &fl) != 0 && errno == EINTR) {
        }
    }
    ~PathLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

private:
    int fd_ = -1;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file with the text: a new file renamed over the old one, or, where the folder
// does not let us make files, the old file rewritten in place.
bool ReplaceFile(const std::string& target, const std::string& text, const struct stat* old) {
    FileReplacement out(target);
    if (out.Open())
        return out.Write(text.data(), text.size()) && out.Commit();
    const DWORD error = GetLastError();
    if (!old || (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT))
        return false;
    int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    bool ok = WriteAll(fd, text);
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        SetLastErrorFromErrno(err);
    return ok;
}

} // namespace

std::string ResolveProfilePath(LPCSTR fileName) {
    std::string name = fileName ? fileName : "win.ini";
    if (name.find('/') == std::string::npos)
        return ConfigFolder() + "/" + name;
    return name;
}

bool ReadProfile(const std::string& path, std::shared_ptr<const Document>& out) {
    std::string text;
    struct stat st;
    if (!ReadAll(path, text, st) || !S_ISREG(st.st_mode)) {
        if (errno != ENOENT && errno != ENOTDIR && errno != EISDIR)
            SetLastErrorFromErrno(errno);
        out = EmptyDocument();
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(CacheLock());
        auto it = Cache().find(path);
        if (it != Cache().end() && it->second.text == text) {
            out = it->second.doc;
            return true;
        }
    }
    auto doc = std::make_shared<const Document>(Document::Parse(text));
    Remember(path, std::move(text), doc);
    out = std::move(doc);
    return true;
}

bool UpdateProfile(const std::string& path, const std::function<bool(Document&)>& change) {
    // fcntl locks do not keep the threads of one process apart: this lock does.
    static auto* const writers = new std::mutex;
    std::lock_guard<std::mutex> serialised(*writers);
    // A bare file name lives in the configuration folder, which is made when it is missing.
    if (ParentOf(path) == ConfigFolder() && !IsDirectory(ConfigFolder()))
        SHCreateDirectoryExA(nullptr, ConfigFolder().c_str(), nullptr);
    if (!IsDirectory(ParentOf(path))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::string target = ChangeTarget(path);
    PathLock lock(target);
    std::string text;
    struct stat st;
    bool exists = ReadAll(target, text, st);
    if (!exists && errno != ENOENT) {
        // A file we cannot read is never replaced: its content would be lost.
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    auto doc = std::make_shared<Document>(Document::Parse(text));
    if (!change(*doc))
        return true;
    std::string written = doc->Serialize();
    if (!ReplaceFile(target, written, exists ? &st : nullptr))
        return false;
    Remember(path, std::move(written), doc);
    return true;
}

} // namespace win32::profile
