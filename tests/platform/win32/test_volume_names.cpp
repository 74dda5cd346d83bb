// Mount roots as the roots of paths, network names of mounts and volume serials that survive a
// re-mount, over a substituted mount table of temporary folders.
#include <windows.h>

#include "TestSupport.h"
#include "win32/mpr.h"
#include "win32/shellpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using testsupport::ScopedTempDir;

namespace {

// Runs the path, network name and volume functions against a mount table written by the tests, so
// the results don't depend on the machine's own mounts. ScriptedMounts writes the table over
// temporary folders and installs it for as long as it lives. Each test creates one first and then
// builds its paths with Canonical, so that they match the mount points in the table. Universal
// wraps the network name call for the share tests.
std::string Canonical(const ScopedTempDir& d) {
    // Symbolic links are resolved here; a temporary folder reached through a link would otherwise
    // differ from its real path.
    return std::filesystem::canonical(d.path()).string();
}

// A table of "/" and three mounts over temporary folders: a FAT stick with its volume id, a
// Samba share whose name holds a quote and an NFS export.
struct ScriptedMounts {
    ScopedTempDir stick, share, nfs, table;
    // Uses table, so it must stay declared after it: members are initialized in order of
    // declaration.
    std::string file = table.file("mountinfo");
    ScriptedMounts() { Write("UUID=ABCD-1234"); }
    // Can be called again during a test to give the stick another source; opening the stream
    // replaces the old table.
    void Write(const char* stickSource) {
        std::ofstream out(file);
        out << "40 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
            << "41 40 0:50 / " << Canonical(stick) << " rw - vfat " << stickSource << " rw\n"
            << "42 40 0:51 / " << Canonical(share) << " rw - cifs //srv/O'Brien rw\n"
            << "43 40 0:52 / " << Canonical(nfs) << " rw - nfs4 nas:/export/films rw\n";
        // Closing flushes the text, so the whole table is on disk before the file is installed.
        out.close();
        win32::SetMountInfoFileForTesting(file.c_str());
    }
    // Runs before the members are destroyed, so the override is gone before the folder that holds
    // the table.
    ~ScriptedMounts() { win32::SetMountInfoFileForTesting(nullptr); }
};

std::string Universal(const std::string& path, DWORD* rc = nullptr) {
    // The result starts with a structure that holds a pointer, so the char array needs that
    // structure's alignment. The name is copied into a string before the buffer goes away.
    alignas(UNIVERSAL_NAME_INFOA) char buffer[1000];
    DWORD size = sizeof buffer;
    const DWORD r = WNetGetUniversalNameA(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer, &size);
    if (rc)
        *rc = r;
    // Failure gives an empty string; a caller that needs the reason passes rc.
    return r == NO_ERROR ? reinterpret_cast<UNIVERSAL_NAME_INFOA*>(buffer)->lpUniversalName : std::string();
}

} // namespace

TEST(MountRoots, NumberStripAndTestPaths) {
    ScriptedMounts mounts;
    const std::string stick = Canonical(mounts.stick);
    const int n = PathGetDriveNumberA((stick + "/DCIM/a.jpg").c_str());
    ASSERT_GT(n, 0); // "/" is drive 0
    char root[MAX_PATH];
    ASSERT_EQ(PathBuildRootA(root, n), root);
    EXPECT_EQ(std::string(root), stick + "/");
    EXPECT_EQ(PathGetDriveNumberA("/usr/share/x"), 0);
    // Relative paths and network paths have no drive number, which is -1, since 0 already means
    // "/".
    EXPECT_EQ(PathGetDriveNumberA("relative/x"), -1);
    EXPECT_EQ(PathGetDriveNumberA("//srv/share/x"), -1);
    // No mount has this number. The buffer still holds the stick's root, so the next check shows
    // that failure empties it.
    EXPECT_EQ(PathBuildRootA(root, 1000), nullptr);
    EXPECT_STREQ(root, "");

    char path[MAX_PATH];
    struct Strip {
        std::string in, out;
        BOOL rc;
    } strips[] = {{stick + "/DCIM/a.jpg", stick, TRUE}, {"/usr/x", "/", TRUE}, {"//srv/share/a/b", "//srv/share", TRUE},
                  {"rel/x", "", FALSE}};
    for (const Strip& s : strips) {
        // The function edits in place, so each case starts from a new copy.
        std::strcpy(path, s.in.c_str());
        EXPECT_EQ(PathStripToRootA(path), s.rc) << s.in;
        EXPECT_EQ(std::string(path), s.out) << s.in;
    }
    // A mount root counts with or without its trailing slash, and so does a server name without a
    // share.
    for (const std::string& r : {stick, stick + "/", std::string("/"), std::string("//srv/share/"), std::string("//srv")})
        EXPECT_TRUE(PathIsRootA(r.c_str())) << r;
    for (const std::string& r : {stick + "/DCIM", std::string("/usr"), std::string("//srv/share/x"), std::string("x")})
        EXPECT_FALSE(PathIsRootA(r.c_str())) << r;

    // Each input goes through both functions. The stick's root keeps its slash in both, while
    // "//srv/share/" loses it in both.
    struct Edit {
        std::string in, removedSpec, removedSeparator;
    } edits[] = {{stick + "/DCIM/a.jpg", stick + "/DCIM", stick + "/DCIM/a.jpg"},
                 {stick + "/DCIM/", stick, stick + "/DCIM"},
                 {stick + "/", stick + "/", stick + "/"},
                 {"/a", "/", "/a"},
                 {"//srv/share/a", "//srv/share", "//srv/share/a"},
                 {"//srv/share/", "//srv/share", "//srv/share"}};
    for (const Edit& e : edits) {
        std::strcpy(path, e.in.c_str());
        PathRemoveFileSpecA(path);
        EXPECT_EQ(std::string(path), e.removedSpec) << e.in;
        std::strcpy(path, e.in.c_str());
        PathRemoveBackslashA(path);
        EXPECT_EQ(std::string(path), e.removedSeparator) << e.in;
    }
    std::strcpy(path, "/a/b");
    // The returned pointer is at the new end of the string, so it reads as empty.
    EXPECT_STREQ(PathAddBackslashA(path), "");
    EXPECT_STREQ(path, "/a/b/");
    EXPECT_STREQ(PathFindFileNameA("/a/b.mp3"), "b.mp3");
    // A trailing separator stays with the last name instead of giving an empty one.
    EXPECT_STREQ(PathFindFileNameA("/a/b/"), "b/");
    EXPECT_STREQ(PathFindFileNameA("name"), "name");
    std::strcpy(path, "/a/");
    // The two slashes at the joint become one.
    ASSERT_TRUE(PathAppendA(path, "/b/c.avi"));
    EXPECT_STREQ(path, "/a/b/c.avi");
    const std::string longer(300, 'x');
    // 300 characters can't fit in MAX_PATH, 260, and the refused append must leave the path as it
    // was.
    EXPECT_FALSE(PathAppendA(path, longer.c_str()));
    EXPECT_STREQ(path, "/a/b/c.avi");
}

TEST(MountRoots, NetworkMountsGiveTheirShareNames) {
    ScriptedMounts mounts;
    // The mount point is replaced by the share's name, and the quote in it passes unchanged.
    EXPECT_EQ(Universal(Canonical(mounts.share) + "/"), "//srv/O'Brien/");
    EXPECT_EQ(Universal(Canonical(mounts.share) + "/Films/a.avi"), "//srv/O'Brien/Films/a.avi");
    // The NFS source nas:/export/films loses its colon and gains two leading slashes. The bare
    // mount point gets a trailing slash.
    EXPECT_EQ(Universal(Canonical(mounts.nfs)), "//nas/export/films/");
    DWORD rc = 0;
    EXPECT_EQ(Universal(Canonical(mounts.stick), &rc), "");
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_NOT_CONNECTED));
    alignas(UNIVERSAL_NAME_INFOA) char small[8];
    DWORD size = sizeof small;
    EXPECT_EQ(WNetGetUniversalNameA(Canonical(mounts.nfs).c_str(), UNIVERSAL_NAME_INFO_LEVEL, small, &size),
              static_cast<DWORD>(ERROR_MORE_DATA));
    // The size needed covers the structure, the name and its terminator: with 8-byte pointers 8 +
    // 19 + 1 = 28.
    EXPECT_EQ(size, sizeof(UNIVERSAL_NAME_INFOA) + std::strlen("//nas/export/films/") + 1);
    EXPECT_EQ(WNetGetUniversalNameA(Canonical(mounts.nfs).c_str(), REMOTE_NAME_INFO_LEVEL, small, &size),
              static_cast<DWORD>(ERROR_INVALID_LEVEL));
    // A source without a share is reported, not turned into a name.
    std::ofstream(mounts.file) << "40 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               << "42 40 0:51 / " << Canonical(mounts.share) << " rw - cifs //srv rw\n";
    // The table was rewritten in place without being installed again, so the lookup has to read
    // the file anew.
    EXPECT_EQ(Universal(Canonical(mounts.share), &rc), "");
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_BAD_DEVICE));
}

TEST(VolumeSerials, TheFileSystemsOwnIdSurvivesARemount) {
    ScriptedMounts mounts;
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformationA(Canonical(mounts.stick).c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    // The id's hex digits without the dash are the serial.
    EXPECT_EQ(serial, 0xABCD1234u);
    // 16 digits keep their low 8. A UUID is folded by XOR of its four 32-bit groups; here both
    // halves give 0x44444444, so the serial is 0. Zero is thus a valid serial, and only the
    // returned bool tells success.
    struct Case {
        const char* id;
        bool ok;
        DWORD serial;
    } cases[] = {{"ABCD-1234", true, 0xABCD1234u},
                 {"0123456789ABCDEF", true, 0x89ABCDEFu},
                 {"00112233-4455-6677-8899-aabbccddeeff", true, 0x00112233u ^ 0x44556677u ^ 0x8899aabbu ^ 0xccddeeffu},
                 {"xyz", false, 0},
                 {"", false, 0}};
    for (const Case& c : cases) {
        DWORD s = 0;
        EXPECT_EQ(win32::VolumeSerialOfId(c.id, s), c.ok) << c.id;
        if (c.ok)
            EXPECT_EQ(s, c.serial) << c.id;
    }
    // Without an id of its own the volume keeps the file system's statfs id.
    mounts.Write("/dev/nonexistent");
    DWORD fallback = 0;
    ASSERT_TRUE(GetVolumeInformationA(Canonical(mounts.stick).c_str(), nullptr, 0, &fallback, nullptr, nullptr, nullptr, 0));
    // The statfs id depends on the machine, so the test can only require that it differs from the
    // stick's own id.
    EXPECT_NE(fallback, 0xABCD1234u);
}
