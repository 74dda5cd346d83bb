// Audio CDs as drives: the discs the program's CD layer lists, their track files kept as
// read-only files in a folder of the user's runtime folder, one folder a disc.
#include "win32/cddrives.h"

#include "sync_mutex_shared.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KeptDrive {
    std::string image;
    std::string folder; // the kept files, without a trailing '/'
    uint32_t serial;
};

struct State {
    std::recursive_mutex lock;
    win32::CdDriveListing listing = nullptr;
    bool valid = false;
    bool listing_now = false; // a file call of the listing itself sees no drives
    std::string images;       // the MOVANTO_CD_IMAGES the drives were listed for
    std::vector<KeptDrive> drives;
};

State& Shared() {
    static State* state = new State; // used by file calls until the process ends
    return *state;
}

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.size() < 256;
}

// Empties the folder (a disc's earlier files go) or makes it.
bool FreshFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        chmod(folder.c_str(), 0700) != 0)
        return false;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    return true;
}

// Written beside and renamed, read-only.
bool Keep(const std::string& path, const std::string& bytes) {
    const std::string part = path + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0444);
    if (fd < 0)
        return false;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written || rename(part.c_str(), path.c_str()) != 0) {
        unlink(part.c_str());
        return false;
    }
    return true;
}

// The drives for the current variable, listed again when it changed. Under the lock.
const std::vector<KeptDrive>& Current(State& s) {
    static const std::vector<KeptDrive> none;
    if (s.listing_now)
        return none;
    const char* images = std::getenv("MOVANTO_CD_IMAGES");
    const std::string value = images ? images : "";
    if (s.valid && value == s.images)
        return s.drives;
    s.valid = true;
    s.images = value;
    s.drives.clear();
    if (!s.listing || value.empty())
        return s.drives;
    const std::string base = win32::SharedObjectFolder();
    if (base.empty())
        return s.drives;
    s.listing_now = true;
    const std::vector<win32::CdDrive> listed = s.listing();
    s.listing_now = false;
    for (const win32::CdDrive& d : listed) {
        if (d.image.empty() || d.image.back() == '/')
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "/cd-%016llx", static_cast<unsigned long long>(Fnv1a(d.image)));
        const std::string folder = base + name;
        if (!FreshFolder(folder))
            continue;
        for (const win32::CdDriveFile& f : d.files)
            if (PlainName(f.name))
                Keep(folder + "/" + f.name, f.bytes);
        chmod(folder.c_str(), 0500); // nothing is made on a disc
        s.drives.push_back({d.image, folder, d.serial});
    }
    return s.drives;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The drive whose root holds path, and what follows the root (empty for the root itself).
const KeptDrive* DriveOf(const std::vector<KeptDrive>& drives, const char* path, std::string* rest) {
    if (!path)
        return nullptr;
    const size_t n = std::strlen(path);
    for (const KeptDrive& d : drives) {
        const size_t m = d.image.size();
        if (n < m || std::strncmp(path, d.image.c_str(), m) != 0)
            continue;
        if (n == m) {
            rest->clear();
            return &d;
        }
        if (!IsSeparator(path[m]))
            continue;
        *rest = path + m + 1;
        for (char& c : *rest)
            if (c == '\\')
                c = '/';
        return &d;
    }
    return nullptr;
}

} // namespace

namespace win32 {

void SetCdDriveListing(CdDriveListing listing) {
    State& s = Shared();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.listing = listing;
    s.valid = false;
}

std::vector<std::string> CdDriveRoots() {
    State& s = Shared();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::vector<std::string> roots;
    for (const KeptDrive& d : Current(s))
        roots.push_back(d.image + "/");
    return roots;
}

bool IsCdDriveRoot(const char* path) {
    State& s = Shared();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::string rest;
    return DriveOf(Current(s), path, &rest) && rest.empty();
}

std::string CdDriveFilePath(const char* path) {
    State& s = Shared();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::string rest;
    const KeptDrive* d = DriveOf(Current(s), path, &rest);
    if (!d)
        return std::string();
    return rest.empty() ? d->folder + "/" : d->folder + "/" + rest;
}

bool CdDriveSerial(const char* root, uint32_t* serial) {
    State& s = Shared();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::string rest;
    const KeptDrive* d = DriveOf(Current(s), root, &rest);
    if (!d || !rest.empty())
        return false;
    if (serial)
        *serial = d->serial;
    return true;
}

} // namespace win32
