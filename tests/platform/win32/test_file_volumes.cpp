// Drives from the mount table, volume information and free space.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::ScopedTempDir;

namespace {

// Checks the Win32 drive and volume calls as they work on Linux, where mounts take the place of
// drive letters. Fixed mountinfo text goes through ParseMountInfo into a vector of entries,
// FindMountForPath picks the entry that holds a path, and the drive kind is read from that entry.
// Later tests call the Win32 functions themselves, against the machine's own table and against
// text or a file put in its place. That substitution outlives the call that sets it, so it has to
// be undone before other tests read the table. The last test makes real mounts in a forked child
// to see that a remembered table keeps up.
const char* kMountInfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
                         "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                         "24 22 0:5 / /dev rw,nosuid - devtmpfs udev rw,size=8000k\n"
                         "25 24 0:22 / /dev/shm rw - tmpfs tmpfs rw\n"
                         "26 22 0:23 / /tmp rw - tmpfs tmpfs rw\n"
                         "27 22 11:0 / /media/user/DVD\\040VIDEO ro,nosuid shared:9 - udf /dev/sr0 ro,utf8\n"
                         "28 22 8:17 / /run/media/user/STICK rw - vfat /dev/sdb1 rw\n"
                         "29 22 0:40 / /mnt/nas rw - nfs4 nas:/export rw,vers=4.2\n"
                         "30 22 0:41 / /home/user/remote rw - fuse.sshfs user@host:/ rw\n"
                         "31 22 7:0 / /mnt/disc ro - iso9660 /dev/loop0 ro\n"
                         "32 22 8:2 / /data rw - xfs /dev/sda2 rw\n"
                         "33 32 8:3 / /data/inner rw - btrfs /dev/sda3 rw\n"
                         "34 22 0:50 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                         "35 22 0:51 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                         "garbage line without separator\n";

} // namespace

TEST(MountTable, ParsesFieldsAndEscapes) {
    std::vector<win32::MountEntry> t = win32::ParseMountInfo(kMountInfo);
    // Fifteen lines go in; the last has no " - " separator and is dropped without spoiling the
    // other fourteen.
    ASSERT_EQ(t.size(), 14u);
    EXPECT_EQ(t[0].mountPoint, "/");
    EXPECT_EQ(t[0].fsType, "ext4");
    EXPECT_EQ(t[0].source, "/dev/sda1");
    EXPECT_FALSE(t[0].readOnly);
    // mountinfo writes a space in a path as octal \040, so the parser has to turn it back before
    // paths can be compared.
    EXPECT_EQ(t[5].mountPoint, "/media/user/DVD VIDEO");
    EXPECT_TRUE(t[5].readOnly);
    EXPECT_EQ(t[7].source, "nas:/export");
}

TEST(MountTable, DriveKindsAndRealFileSystems) {
    std::vector<win32::MountEntry> t = win32::ParseMountInfo(kMountInfo);
    struct Case {
        const char* path;
        UINT kind;
        bool real;
    };
    // The kind and the real flag are independent: /tmp and /dev/shm are both tmpfs and both RAM
    // disks, yet only /tmp counts as real. /data/inner/deep lies under "/", "/data" and
    // "/data/inner", and the deepest one must win.
    const Case cases[] = {
        {"/home/user/video.avi", DRIVE_FIXED, true},
        {"/proc/self", DRIVE_FIXED, false},
        {"/dev/shm/x", DRIVE_RAMDISK, false},
        {"/tmp/a", DRIVE_RAMDISK, true},
        {"/media/user/DVD VIDEO/VIDEO_TS", DRIVE_CDROM, true},
        {"/run/media/user/STICK/DCIM", DRIVE_REMOVABLE, true},
        {"/mnt/nas/films", DRIVE_REMOTE, true},
        {"/home/user/remote/x", DRIVE_REMOTE, true},
        {"/mnt/disc", DRIVE_CDROM, true},
        {"/data/inner/deep", DRIVE_FIXED, true},
        {"/run/user/1000/pulse", DRIVE_RAMDISK, false},
    };
    for (const Case& c : cases) {
        // The result points into t, so the vector must stay alive and unchanged while m is used.
        const win32::MountEntry* m = win32::FindMountForPath(t, c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(win32::DriveTypeOfMount(*m), c.kind) << c.path;
        EXPECT_EQ(win32::IsRealFileSystem(*m), c.real) << c.path;
    }
    EXPECT_EQ(win32::FindMountForPath(t, "/data/inner")->fsType, "btrfs");
    // "/data/innerx" starts with the text "/data/inner" but has no slash after it, so the match
    // falls back to /data, which is xfs.
    EXPECT_EQ(win32::FindMountForPath(t, "/data/innerx")->fsType, "xfs"); // a prefix is not a parent
}

TEST(Drives, KindsOfThisMachine) {
    ScopedTempDir dir;
    EXPECT_EQ(GetDriveTypeA(dir.file("does/not/exist").c_str()), DRIVE_NO_ROOT_DIR);
    UINT here = GetDriveTypeA(dir.str().c_str());
    // The kind depends on the machine, so only the range is fixed: 2 (removable) to 6 (RAM disk)
    // leaves out 0, unknown, and 1, no root directory.
    EXPECT_GE(here, DRIVE_REMOVABLE);
    EXPECT_LE(here, DRIVE_RAMDISK);
    EXPECT_EQ(GetDriveTypeA(nullptr), GetDriveTypeA("."));
    std::vector<win32::MountEntry> t = win32::ReadMountTable();
    const win32::MountEntry* shm = win32::FindMountForPath(t, "/dev/shm");
    // Where /dev/shm is no mount of its own the lookup gives the mount around it, so the kind is
    // checked only for a tmpfs.
    if (shm && shm->fsType == "tmpfs") {
        EXPECT_EQ(GetDriveTypeA("/dev/shm"), DRIVE_RAMDISK);
    }
}

TEST(Drives, LogicalDriveStringsEndWithSlashAndReportTheNeededSize) {
    // With no buffer the call returns the size including the final extra null. A lone "/" needs 3:
    // the slash, its null and the null that ends the list. The shortest possible answer is
    // therefore above 2.
    DWORD needed = GetLogicalDriveStringsA(0, nullptr);
    ASSERT_GT(needed, 2u);
    std::vector<char> buf(needed);
    DWORD len = GetLogicalDriveStringsA(needed, buf.data());
    // On success the closing null is not counted, so the length is one less than the size asked
    // for, 2 against 3 for a lone "/".
    ASSERT_EQ(len + 1, needed);
    EXPECT_EQ(buf[len], '\0');
    bool sawRoot = false;
    // The strings lie one after another, each with its own null; an empty string marks the end of
    // the list.
    for (const char* p = buf.data(); *p; p += std::strlen(p) + 1) {
        std::string root = p;
        EXPECT_EQ(root.back(), '/') << root;
        EXPECT_NE(root.rfind("/proc", 0), 0u) << root;
        sawRoot |= root == "/";
    }
    EXPECT_TRUE(sawRoot);
    // One byte too few gives the needed size again, not a length. A caller tells the two apart by
    // comparing the result with its buffer size.
    EXPECT_EQ(GetLogicalDriveStringsA(needed - 1, buf.data()), needed);
}

TEST(Volumes, InformationOfTheRoot) {
    char label[MAX_PATH] = "x", fs[MAX_PATH] = {};
    DWORD serial = 0, maxLen = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("/", label, sizeof label, &serial, &maxLen, &flags, fs, sizeof fs));
    std::vector<win32::MountEntry> t = win32::ReadMountTable();
    const win32::MountEntry* root = win32::FindMountForPath(t, "/");
    ASSERT_NE(root, nullptr);
    // Only these names are expected to pass through unchanged; others are translated, as iso9660
    // to CDFS and vfat to FAT32 in a later test.
    if (root->fsType.rfind("ext", 0) == 0 || root->fsType == "xfs" || root->fsType == "btrfs") {
        EXPECT_EQ(std::string(fs), root->fsType);
    }
    EXPECT_GE(maxLen, 255u);
    EXPECT_TRUE(flags & FILE_CASE_PRESERVED_NAMES);
    // Two bytes hold one character and a null, too short for a name such as "ext4", which needs
    // five.
    char small[2];
    EXPECT_FALSE(GetVolumeInformationA("/", nullptr, 0, nullptr, nullptr, nullptr, small, sizeof small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetVolumeInformationA("/no/such/root", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST(Volumes, FreeSpaceAgreesWithTheFileSystem) {
    ScopedTempDir dir;
    ULARGE_INTEGER avail{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(dir.str().c_str(), &avail, &total, &free));
    struct statvfs sv {};
    ASSERT_EQ(statvfs(dir.str().c_str(), &sv), 0);
    // The total does not move while files are written, so it can be compared exactly. Free space
    // may change between the two calls, so only the order available <= free <= total is checked.
    EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(sv.f_blocks) * sv.f_frsize);
    EXPECT_LE(avail.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(dir.str().c_str(), &spc, &bps, &freeClusters, &totalClusters));
    // A cluster, sectors times bytes per sector, must equal the fragment size: 8 sectors of 512
    // bytes would match a fragment of 4096.
    EXPECT_EQ(static_cast<uint64_t>(spc) * bps, static_cast<uint64_t>(sv.f_frsize));
    EXPECT_GT(totalClusters, 0u);
    EXPECT_FALSE(GetDiskFreeSpaceExA(dir.file("missing/folder").c_str(), &avail, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

namespace {

// A mount table whose root is no mount point (a chroot): only mounts under it are listed.
const char* kChrootMountInfo = "40 39 0:24 / /proc rw,relatime - proc proc rw\n"
                               "41 39 0:9 / /dev rw,relatime - devtmpfs devtmpfs rw,mode=755\n"
                               "42 39 0:30 / /mnt/nas rw - nfs4 nas:/export rw,vers=4.2\n";

// Puts mountinfo text in place for one scope. The destructor also runs when a failed ASSERT
// returns early from the test, so the text cannot leak into later tests. Null removes the
// substitution, while "" is itself a substitute: a table with no lines.
struct ScopedMountInfo {
    explicit ScopedMountInfo(const char* text) { win32::SetMountInfoForTesting(text); }
    ~ScopedMountInfo() { win32::SetMountInfoForTesting(nullptr); }
};

} // namespace

TEST(MountTable, AnUnmountedRootIsAFixedDriveOfItsOwn) {
    // The running system's own figures for "/", which the made-up root entry must report, since
    // neither text describes the root.
    struct statfs sf {};
    ASSERT_EQ(statfs("/", &sf), 0);
    for (const char* text : {kChrootMountInfo, ""}) { // "": no /proc at all
        ScopedMountInfo chroot(text);
        std::vector<win32::MountEntry> t = win32::ReadMountTable();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t[0].mountPoint, "/");
        EXPECT_TRUE(t[0].processRoot);
        // Comparing addresses shows that the lookup returns the table's own element, here the root
        // entry added at the front.
        EXPECT_EQ(win32::FindMountForPath(t, "/home/user/film.avi"), &t[0]);
        if (*text) {
            EXPECT_EQ(win32::FindMountForPath(t, "/mnt/nas/x")->fsType, "nfs4"); // listed mounts still count
        }

        // No listed mount holds the temporary folder, so it belongs to the added root and is a
        // fixed drive.
        ScopedTempDir dir;
        EXPECT_EQ(GetDriveTypeA(dir.str().c_str()), static_cast<UINT>(DRIVE_FIXED));
        EXPECT_EQ(GetDriveTypeA("/"), static_cast<UINT>(DRIVE_FIXED));
        EXPECT_EQ(GetDriveTypeA(dir.file("does/not/exist").c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR));

        DWORD needed = GetLogicalDriveStringsA(0, nullptr);
        std::vector<char> buf(needed);
        ASSERT_EQ(GetLogicalDriveStringsA(needed, buf.data()) + 1, needed);
        EXPECT_STREQ(buf.data(), "/"); // the first root, and /proc is none
        for (const char* p = buf.data(); *p; p += std::strlen(p) + 1)
            EXPECT_NE(std::string(p).rfind("/proc", 0), 0u) << p;

        // The "x" is there to be overwritten: an empty label afterwards proves that the call wrote
        // one.
        char label[MAX_PATH] = "x", fs[MAX_PATH] = {};
        DWORD serial = 0, maxLen = 0, flags = 0;
        ASSERT_TRUE(GetVolumeInformationA("/", label, sizeof label, &serial, &maxLen, &flags, fs, sizeof fs));
        EXPECT_STREQ(label, "");
        EXPECT_EQ(maxLen, static_cast<DWORD>(sf.f_namelen));
        // The fields inside f_fsid have no portable names, so its two ints are copied out as
        // bytes.
        int words[2];
        std::memcpy(words, &sf.f_fsid, sizeof words);
        EXPECT_EQ(serial, win32::VolumeSerialFromFsid(words[0], words[1]));
        EXPECT_STREQ(fs, t[0].fsType.c_str());
        if (sf.f_type == 0xEF53) {
            EXPECT_STREQ(fs, "ext4");
            EXPECT_TRUE(flags & FILE_PERSISTENT_ACLS);
        }
        ULARGE_INTEGER avail{}, total{};
        EXPECT_TRUE(GetDiskFreeSpaceExA("/", &avail, &total, nullptr));
        EXPECT_GT(total.QuadPart, 0u);
    }
    // The real table again once the hook is gone.
    std::vector<win32::MountEntry> t = win32::ReadMountTable();
    // The lookup points into a temporary vector. It is turned into a bool within the same
    // expression; kept as a pointer, it would dangle on the next line. If the real table lists
    // "/", the first entry must not be marked as an added root.
    const bool listed = win32::FindMountForPath(
        win32::ParseMountInfo(testsupport::ReadFileText("/proc/self/mountinfo")), "/");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].processRoot, !listed);
}

TEST(MountTable, ASubstitutedMountinfoFileMakesAFolderADriveOfAnyKind) {
    ScopedTempDir cd, nas, stick, table;
    const std::string file = table.file("mountinfo");
    // Mount tables hold resolved paths, so a temporary folder reached through a symbolic link has
    // to be written in its canonical form.
    auto Canonical = [](const ScopedTempDir& d) { return std::filesystem::canonical(d.path()).string(); };
    {
        // The enclosing block closes the stream, so the lines are on disk before the first query
        // reads them.
        std::ofstream out(file);
        out << "40 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
            << "41 40 0:50 / " << Canonical(cd) << " ro - iso9660 LABEL=VACANCES_2008 ro\n"
            << "42 40 0:51 / " << Canonical(nas) << " rw - nfs4 nas:/films rw\n"
            << "43 40 0:52 / " << Canonical(stick) << " rw - vfat LABEL=CLE\\040USB rw\n";
    }
    win32::SetMountInfoFileForTesting(file.c_str());
    struct Case {
        const ScopedTempDir* dir;
        UINT type;
        const char* label;
        const char* fs;
    };
    // A LABEL= source supplies the volume label, with \040 decoded; the nfs4 source has none and
    // gives an empty one. vfat alone does not mean removable: the stick under /run/media was, this
    // folder is fixed.
    const Case cases[] = {{&cd, DRIVE_CDROM, "VACANCES_2008", "CDFS"},
                          {&nas, DRIVE_REMOTE, "", "nfs4"},
                          {&stick, DRIVE_FIXED, "CLE USB", "FAT32"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fs);
        EXPECT_EQ(GetDriveTypeA(c.dir->str().c_str()), c.type);
        char label[MAX_PATH] = "x", fs[64] = "";
        ASSERT_TRUE(GetVolumeInformationA(c.dir->str().c_str(), label, sizeof label, nullptr, nullptr,
                                          nullptr, fs, sizeof fs));
        EXPECT_STREQ(label, c.label);
        EXPECT_STREQ(fs, c.fs);
    }
    // The file is read anew on every query, and null restores the process's own table.
    { std::ofstream out(file); }
    // Reopening the stream emptied the file. With no line for the folder left, it falls to the
    // added root, which is fixed.
    EXPECT_EQ(GetDriveTypeA(cd.str().c_str()), static_cast<UINT>(DRIVE_FIXED));
    win32::SetMountInfoFileForTesting(nullptr);
    // The real kind of the temporary folder varies by machine, so the check is only that the
    // CD-ROM entry is gone.
    EXPECT_NE(GetDriveTypeA(cd.str().c_str()), static_cast<UINT>(DRIVE_CDROM));
}

namespace {

// Compares whole strings, and roots end with a slash, so callers pass point + "/".
bool HasRoot(const std::string& root) {
    const std::vector<std::string> roots = win32::LogicalDriveRoots();
    return std::find(roots.begin(), roots.end(), root) != roots.end();
}

// Gives the entry mounted exactly at point, or null. FindMountForPath alone would return the
// enclosing mount when nothing is mounted there. The result points into table and lives no longer
// than it does.
const win32::MountEntry* EntryAt(const std::vector<win32::MountEntry>& table, const std::string& point) {
    const win32::MountEntry* m = win32::FindMountForPath(table, point);
    return m && m->mountPoint == point ? m : nullptr;
}

// In a child of its own user and mount namespaces: the table the lookups remember must change
// with every mount, remount and unmount made after it was read. 0 when it does, 77 when the
// system gives no namespaces, else the number of the check that failed.
int MountTableFollowsMountsInAChild(const std::string& point) {
    // If a call hangs, SIGALRM ends the child after 20 seconds, so the parent's waitpid cannot
    // block for good.
    alarm(20);
    // The new user namespace gives an unprivileged process the rights to mount inside the new
    // mount namespace.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return 77;
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr); // nothing goes back to the parent
    if (HasRoot(point + "/") || !HasRoot("/"))
        return 1;
    (void)win32::ReadMountTable(); // remembered now
    if (mount("none", point.c_str(), "tmpfs", 0, "size=64k") != 0)
        return 77;
    if (!HasRoot(point + "/"))
        return 2;
    if (GetDriveTypeA(point.c_str()) != DRIVE_RAMDISK)
        return 3;
    const win32::MountEntry* m = nullptr;
    std::vector<win32::MountEntry> table = win32::ReadMountTable();
    if (!(m = EntryAt(table, point)) || m->readOnly)
        return 4;
    // A remount keeps the mount point and the number of mounts and changes only the flags, so a
    // remembered table cannot rely on counting entries.
    if (mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return 77;
    // Assigning the table invalidates the old m, so it is looked up again before use.
    table = win32::ReadMountTable();
    if (!(m = EntryAt(table, point)) || !m->readOnly)
        return 5;
    if (umount(point.c_str()) != 0)
        return 77;
    if (HasRoot(point + "/") || EntryAt(win32::ReadMountTable(), point))
        return 6;
    return 0;
}

} // namespace

TEST(MountTable, ARememberedTableFollowsRealMountsAndUnmounts) {
    ScopedTempDir dir;
    // EntryAt compares paths exactly, so the point must be spelled as the kernel lists it, with
    // links resolved.
    const std::string point = std::filesystem::canonical(dir.path()).string();
    (void)win32::ReadMountTable(); // the parent's table is remembered too; the child reads its own
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, which skips destructors: otherwise its copy of dir could
    // clean up the folder the parent still uses. Its result travels back only as the exit code.
    if (pid == 0)
        _exit(MountTableFollowsMountsInAChild(point));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child stopped by its alarm ends by a signal and has no exit code, so this comes before
    // WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check that failed";
    EXPECT_FALSE(HasRoot(point + "/")); // the child's mounts stayed in its namespace
}
