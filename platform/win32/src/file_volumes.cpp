// Drives and volumes from the mount table: drive kinds, volume information, free space.
#include "win32/fileapi.h"
#include "win32/errors.h"
#include "win32/cddrives.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Mount table fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool Under(const std::string& path, const char* folder) {
    size_t n = std::strlen(folder);
    return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

// The removable flag of the block device a mount comes from (sysfs).
bool IsRemovableDevice(const std::string& source) {
    if (!StartsWith(source, "/dev/"))
        return false;
    char real[PATH_MAX];
    if (!realpath(source.c_str(), real))
        return false;
    std::string name = real;
    name = name.substr(name.rfind('/') + 1);
    char sys[PATH_MAX];
    if (!realpath(("/sys/class/block/" + name).c_str(), sys))
        return false;
    // A partition keeps the flag in its disk's folder.
    for (std::string dir : {std::string(sys), std::string(sys) + "/.."}) {
        std::ifstream f(dir + "/removable");
        char c = 0;
        if (f >> c)
            return c == '1';
    }
    return false;
}

std::string ResolvedPath(LPCSTR root) {
    std::string in;
    if (!root || !*root) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return std::string();
        in = cwd;
    } else {
        in = root;
    }
    char real[PATH_MAX];
    if (!realpath(in.c_str(), real))
        return std::string();
    return real;
}

bool HasType(const std::string& type, std::initializer_list<const char*> list) {
    for (const char* t : list)
        if (type == t)
            return true;
    return false;
}

// The volume label from the links udev keeps for labelled devices. A source written the way
// fstab names a device by its label, "LABEL=name", carries the label itself (a substituted table
// gives a folder its label so).
std::string LabelOf(const std::string& source) {
    if (StartsWith(source, "LABEL="))
        return source.substr(6);
    if (!StartsWith(source, "/dev/"))
        return std::string();
    char dev[PATH_MAX];
    if (!realpath(source.c_str(), dev))
        return std::string();
    DIR* d = opendir("/dev/disk/by-label");
    if (!d)
        return std::string();
    std::string label;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        char target[PATH_MAX];
        std::string link = std::string("/dev/disk/by-label/") + e->d_name;
        if (realpath(link.c_str(), target) && std::strcmp(target, dev) == 0) {
            // udev writes unsafe characters as \xNN.
            std::string raw = e->d_name;
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x' && isxdigit(raw[i + 2]) &&
                    isxdigit(raw[i + 3])) {
                    label += static_cast<char>(std::strtol(raw.substr(i + 2, 2).c_str(), nullptr, 16));
                    i += 3;
                } else {
                    label += raw[i];
                }
            }
            break;
        }
    }
    closedir(d);
    return label;
}

bool CopyText(const std::string& s, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return true;
    if (s.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return true;
}

DWORD Clamp32(uint64_t v) {
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

std::mutex g_mountInfoLock;
std::optional<std::string> g_mountInfoOverride;
std::optional<std::string> g_mountInfoFile;

// The mountinfo text a test put in place: its text, else its file, else the file named by
// MOVANTO_MOUNTINFO (for programs a test starts). Nothing: the process's own table.
std::optional<std::string> SubstitutedMountInfo() {
    std::optional<std::string> file;
    {
        std::lock_guard<std::mutex> guard(g_mountInfoLock);
        if (g_mountInfoOverride)
            return g_mountInfoOverride;
        file = g_mountInfoFile;
    }
    if (!file) {
        const char* env = std::getenv("MOVANTO_MOUNTINFO");
        if (!env || !*env)
            return std::nullopt;
        file = env;
    }
    std::ifstream f(*file);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str(); // an unreadable file reads as a table without mounts
}

// The mount table's name of a file system from its statfs magic number.
std::string FsTypeOfMagic(uint64_t magic) {
    static const struct {
        uint64_t magic;
        const char* type;
    } kTypes[] = {
        {0xEF53, "ext4"}, // ext2 and ext3 share it
        {0x58465342, "xfs"},     {0x9123683E, "btrfs"},    {0x2FC12FC1, "zfs"},   {0xF2F52010, "f2fs"},
        {0x3153464A, "jfs"},     {0x52654973, "reiserfs"}, {0x01021994, "tmpfs"}, {0x858458F6, "ramfs"},
        {0x794C7630, "overlay"}, {0x6969, "nfs"},          {0xFF534D42, "cifs"},  {0xFE534D42, "smb3"},
        {0x4D44, "vfat"},        {0x2011BAB0, "exfat"},    {0x5346544E, "ntfs"},  {0x9660, "iso9660"},
        {0x15013346, "udf"},     {0x73717368, "squashfs"}, {0x65735546, "fuse"},
    };
    for (const auto& t : kTypes)
        if (t.magic == magic)
            return t.type;
    return std::string();
}

// The process root as a drive of its own, for a root that is no mount point of this process
// (a chroot, some containers): what the mount table does not say comes from statfs.
win32::MountEntry ProcessRootEntry() {
    win32::MountEntry root;
    root.mountPoint = "/";
    root.processRoot = true;
    struct statfs sf {};
    if (statfs("/", &sf) == 0) {
        root.fsType = FsTypeOfMagic(static_cast<uint64_t>(static_cast<uint32_t>(sf.f_type)));
        root.readOnly = (sf.f_flags & ST_RDONLY) != 0;
    }
    return root;
}

// The whole text of an open procfs file, read from its start; nullopt when it cannot be read.
std::optional<std::string> ReadWhole(int fd) {
    if (lseek(fd, 0, SEEK_SET) != 0)
        return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return text;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

// A parsed mount table with the drive kinds of its mounts, worked out when first asked (the
// removable flag of a mount's device comes from sysfs).
struct MountTableSnapshot {
    explicit MountTableSnapshot(std::vector<win32::MountEntry> entries)
        : table(std::move(entries)), driveTypes(table.size()) {
        for (auto& t : driveTypes)
            t.store(kUnknownType, std::memory_order_relaxed);
    }
    UINT DriveTypeOf(const win32::MountEntry* m) const {
        if (!m)
            return DRIVE_UNKNOWN;
        const size_t i = static_cast<size_t>(m - table.data());
        UINT type = driveTypes[i].load(std::memory_order_relaxed);
        if (type == kUnknownType) {
            type = win32::DriveTypeOfMount(*m);
            driveTypes[i].store(type, std::memory_order_relaxed);
        }
        return type;
    }

    static constexpr UINT kUnknownType = 0xFFFFFFFFu;
    const std::vector<win32::MountEntry> table;
    mutable std::vector<std::atomic<UINT>> driveTypes;
};
using MountTablePtr = std::shared_ptr<const MountTableSnapshot>;

// The table as read, with the process root first when no listed mount holds "/" (without /proc,
// or for a root that is no mount point).
MountTablePtr MakeSnapshot(std::vector<win32::MountEntry> table) {
    if (std::none_of(table.begin(), table.end(), [](const win32::MountEntry& m) { return m.mountPoint == "/"; }))
        table.insert(table.begin(), ProcessRootEntry());
    return std::make_shared<const MountTableSnapshot>(std::move(table));
}

// The process's own mount table, read again only when the kernel marks it changed: an open
// /proc/self/mountinfo polls with POLLPRI (and POLLERR) once after every mount, unmount or remount
// in its namespace. A forked child opens the table anew, since the mark of an inherited handle is
// shared with its parent. (The program never moves itself into another mount namespace, which
// the open handle would not follow.)
struct OwnMountTableCache {
    int fd = -1;
    pid_t pid = 0;
    MountTablePtr table;
};

std::mutex g_ownTableLock;
OwnMountTableCache g_ownTable;

MountTablePtr OwnMountTable() {
    const pid_t pid = getpid();
    std::lock_guard<std::mutex> guard(g_ownTableLock);
    OwnMountTableCache& c = g_ownTable;
    if (c.fd < 0 || c.pid != pid) {
        if (c.fd >= 0)
            close(c.fd);
        c = OwnMountTableCache();
        // Opened before it is read: a change from here on marks the handle.
        c.fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        c.pid = pid;
        if (c.fd < 0)
            return MakeSnapshot({}); // no /proc: the process root alone, looked up again next time
    }
    if (c.table) {
        pollfd p{c.fd, POLLPRI, 0};
        const int n = poll(&p, 1, 0);
        if (n == 0 || (n > 0 && !(p.revents & (POLLPRI | POLLERR | POLLNVAL))))
            return c.table;
        if (n > 0 && (p.revents & POLLNVAL)) {
            // Someone closed the handle: its number is no longer ours to close.
            c.fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (c.fd < 0) {
                c = OwnMountTableCache();
                return MakeSnapshot({});
            }
        }
    }
    // The mark is taken by the poll above (or by the opening), so a change while the text is
    // read marks the handle again and the next lookup reads once more.
    const std::optional<std::string> text = ReadWhole(c.fd);
    if (!text) {
        close(c.fd);
        c = OwnMountTableCache();
        return MakeSnapshot({});
    }
    c.table = MakeSnapshot(win32::ParseMountInfo(*text));
    return c.table;
}

// The table a test put in place, else the process's own.
MountTablePtr CurrentMountTable() {
    if (std::optional<std::string> text = SubstitutedMountInfo())
        return MakeSnapshot(win32::ParseMountInfo(*text));
    return OwnMountTable();
}

} // namespace

namespace win32 {

DWORD VolumeSerialFromFsid(int32_t first, int32_t second) {
    uint32_t a = static_cast<uint32_t>(first), b = static_cast<uint32_t>(second);
    return a ^ ((b << 16) | (b >> 16));
}

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> table;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string token;
        while (fields >> token)
            f.push_back(token);
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue; // not a mount line
        MountEntry m;
        m.mountPoint = Unescape(f[4]);
        while (m.mountPoint.size() > 1 && m.mountPoint.back() == '/')
            m.mountPoint.pop_back();
        const std::string& opts = f[5];
        m.readOnly = opts == "ro" || StartsWith(opts, "ro,");
        m.fsType = Unescape(dash[1]);
        m.source = Unescape(dash[2]);
        table.push_back(std::move(m));
    }
    return table;
}

void SetMountInfoForTesting(const char* text) {
    std::lock_guard<std::mutex> guard(g_mountInfoLock);
    if (text)
        g_mountInfoOverride = text;
    else
        g_mountInfoOverride.reset();
}

void SetMountInfoFileForTesting(const char* path) {
    std::lock_guard<std::mutex> guard(g_mountInfoLock);
    if (path)
        g_mountInfoFile = path;
    else
        g_mountInfoFile.reset();
}

std::vector<MountEntry> ReadMountTable() {
    return CurrentMountTable()->table;
}

const MountEntry* FindMountForPath(const std::vector<MountEntry>& table, const std::string& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& m : table) {
        bool holds = m.mountPoint == "/" || Under(path, m.mountPoint.c_str());
        // A later mount on the same point hides the earlier one.
        if (holds && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

UINT DriveTypeOfMount(const MountEntry& m) {
    if (m.processRoot)
        return DRIVE_FIXED;
    if (HasType(m.fsType, {"iso9660", "udf"}) || StartsWith(m.source, "/dev/sr"))
        return DRIVE_CDROM;
    if (HasType(m.fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "afs", "ncpfs"}))
        return DRIVE_REMOTE;
    if (HasType(m.fsType, {"tmpfs", "ramfs"}))
        return DRIVE_RAMDISK;
    if (Under(m.mountPoint, "/media") || Under(m.mountPoint, "/run/media") || IsRemovableDevice(m.source))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

bool IsRealFileSystem(const MountEntry& m) {
    if (HasType(m.fsType,
                {"proc",       "sysfs",    "devtmpfs",  "devpts",   "cgroup",          "cgroup2",
                 "securityfs", "pstore",   "bpf",       "tracefs",  "debugfs",         "mqueue",
                 "hugetlbfs",  "configfs", "fusectl",   "autofs",   "binfmt_misc",     "efivarfs",
                 "rpc_pipefs", "nsfs",     "selinuxfs", "squashfs", "fuse.gvfsd-fuse", "fuse.portal"}))
        return false;
    if (Under(m.mountPoint, "/proc") || Under(m.mountPoint, "/sys") || Under(m.mountPoint, "/dev"))
        return false;
    if (Under(m.mountPoint, "/run") && !Under(m.mountPoint, "/run/media"))
        return false;
    return true;
}

} // namespace win32

using namespace win32;

UINT GetDriveTypeA(LPCSTR rootPathName) {
    if (IsCdDriveRoot(rootPathName))
        return DRIVE_CDROM;
    std::string path = ResolvedPath(rootPathName);
    if (path.empty())
        return DRIVE_NO_ROOT_DIR;
    const MountTablePtr table = CurrentMountTable();
    return table->DriveTypeOf(FindMountForPath(table->table, path));
}

std::vector<std::string> win32::LogicalDriveRoots() {
    std::vector<std::string> roots;
    std::set<std::string> seen;
    const MountTablePtr table = CurrentMountTable();
    for (const MountEntry& m : table->table) {
        if (!IsRealFileSystem(m) || seen.count(m.mountPoint))
            continue;
        struct stat st {};
        if (stat(m.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue; // a file mounted over a file is no drive
        seen.insert(m.mountPoint);
        roots.push_back(m.mountPoint == "/" ? "/" : m.mountPoint + "/");
    }
    // The audio CDs after the mounted file systems.
    for (const std::string& root : CdDriveRoots())
        roots.push_back(root);
    return roots;
}

DWORD GetLogicalDriveStringsA(DWORD length, LPSTR buffer) {
    std::vector<std::string> roots = LogicalDriveRoots();
    if (roots.empty()) {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    std::string all;
    for (const std::string& r : roots) {
        all += r;
        all += '\0';
    }
    if (!buffer || length < all.size() + 1)
        return static_cast<DWORD>(all.size() + 1);
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
}

BOOL GetVolumeInformationA(LPCSTR rootPathName, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponent, LPDWORD fsFlags, LPSTR fsName, DWORD fsNameSize) {
    if (uint32_t disc = 0; CdDriveSerial(rootPathName, &disc)) {
        if (!CopyText("Audio CD", volumeName, volumeNameSize) || !CopyText("CDFS", fsName, fsNameSize))
            return FALSE;
        if (serial)
            *serial = disc;
        if (maxComponent)
            *maxComponent = 255;
        if (fsFlags)
            *fsFlags = FILE_CASE_PRESERVED_NAMES | FILE_READ_ONLY_VOLUME;
        return TRUE;
    }
    std::string path = ResolvedPath(rootPathName);
    if (path.empty()) {
        SetLastErrorForPath(errno, rootPathName ? rootPathName : ".");
        return FALSE;
    }
    struct statfs sf {};
    struct statvfs sv {};
    if (statfs(path.c_str(), &sf) != 0 || statvfs(path.c_str(), &sv) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    const MountTablePtr table = CurrentMountTable();
    const MountEntry* m = FindMountForPath(table->table, path);
    std::string type = m ? m->fsType : std::string();
    std::string name = type;
    if (type == "vfat" || type == "msdos")
        name = sf.f_blocks >= 65525 ? "FAT32" : "FAT"; // FAT32 starts at 65525 clusters
    else if (type == "exfat")
        name = "exFAT";
    else if (type == "ntfs" || type == "ntfs3")
        name = "NTFS";
    else if (type == "iso9660")
        name = "CDFS";
    else if (type == "udf")
        name = "UDF";

    DWORD flags = FILE_UNICODE_ON_DISK | FILE_CASE_PRESERVED_NAMES;
    if (!HasType(type, {"vfat", "msdos", "exfat", "cifs", "smb3", "smbfs"}))
        flags |= FILE_CASE_SENSITIVE_SEARCH;
    if (HasType(type, {"ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "f2fs", "jfs", "reiserfs", "tmpfs",
                       "overlay", "nfs", "nfs4"}))
        flags |= FILE_PERSISTENT_ACLS | FILE_SUPPORTS_HARD_LINKS | FILE_SUPPORTS_REPARSE_POINTS;
    if (HasType(type, {"ext4", "xfs", "btrfs", "zfs", "f2fs", "tmpfs", "overlay"}))
        flags |= FILE_SUPPORTS_SPARSE_FILES;
    if (HasType(type, {"btrfs", "zfs"}))
        flags |= FILE_FILE_COMPRESSION;
    if ((sv.f_flag & ST_RDONLY) || (m && m->readOnly))
        flags |= FILE_READ_ONLY_VOLUME;

    if (!CopyText(m ? LabelOf(m->source) : std::string(), volumeName, volumeNameSize) ||
        !CopyText(name, fsName, fsNameSize))
        return FALSE;
    if (serial && !(m && VolumeSerialOfSource(m->source, *serial))) {
        // Without an id of its own, the file system's statfs id.
        int words[2];
        static_assert(sizeof(sf.f_fsid) == sizeof words);
        std::memcpy(words, &sf.f_fsid, sizeof words);
        *serial = VolumeSerialFromFsid(words[0], words[1]);
    }
    if (maxComponent)
        *maxComponent = static_cast<DWORD>(sf.f_namelen);
    if (fsFlags)
        *fsFlags = flags;
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, PULARGE_INTEGER availableToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes) {
    const char* path = directoryName && *directoryName ? directoryName : ".";
    struct statvfs sv {};
    if (statvfs(path, &sv) != 0) {
        SetLastErrorForPath(errno, path);
        return FALSE;
    }
    const uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    if (availableToCaller)
        availableToCaller->QuadPart = static_cast<ULONGLONG>(sv.f_bavail) * unit;
    if (totalBytes)
        totalBytes->QuadPart = static_cast<ULONGLONG>(sv.f_blocks) * unit;
    if (totalFreeBytes)
        totalFreeBytes->QuadPart = static_cast<ULONGLONG>(sv.f_bfree) * unit;
    return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPathName, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD freeClusters, LPDWORD totalClusters) {
    const char* path = rootPathName && *rootPathName ? rootPathName : ".";
    struct statvfs sv {};
    if (statvfs(path, &sv) != 0) {
        SetLastErrorForPath(errno, path);
        return FALSE;
    }
    const uint64_t cluster = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    const uint64_t sector = cluster >= 512 ? 512 : cluster;
    if (sectorsPerCluster)
        *sectorsPerCluster = static_cast<DWORD>(cluster / sector);
    if (bytesPerSector)
        *bytesPerSector = static_cast<DWORD>(sector);
    // Counts that do not fit are capped, as the 32-bit query always was.
    if (freeClusters)
        *freeClusters = Clamp32(sv.f_bavail);
    if (totalClusters)
        *totalClusters = Clamp32(sv.f_blocks);
    return TRUE;
}
