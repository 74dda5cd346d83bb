// The volume manager over a scripted mount table, the location records of paths, and the
// refusals of the file-operation entry that need no database.
#include "FileOperations.h"
#include "Filesys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>

using testsupport::ScopedTempDir;

namespace {

std::string Canonical(const ScopedTempDir& d) {
    return std::filesystem::canonical(d.path()).string();
}

// "/", a FAT stick known by its volume id, a disc, a Samba share and a second stick of the same
// id mounted later in the table.
struct ScriptedMounts {
    ScopedTempDir stick, disc, share, twin, table;
    std::string file = table.file("mountinfo");
    ScriptedMounts() { Write(true); }
    void Write(bool withTwin) {
        std::ofstream out(file);
        out << "40 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
            << "41 40 0:50 / " << Canonical(stick) << " rw - vfat UUID=ABCD-1234 rw\n"
            << "42 40 0:51 / " << Canonical(disc) << " ro - iso9660 LABEL=VACANCES_2008 ro\n"
            << "43 40 0:52 / " << Canonical(share) << " rw - cifs //Srv/Films rw\n";
        if (withTwin)
            out << "44 40 0:53 / " << Canonical(twin) << " rw - vfat UUID=ABCD-1234 rw\n";
        out.close();
        win32::SetMountInfoFileForTesting(file.c_str());
        woxdba::CVolumeManager::Instance().InvalidateDrive(nullptr);
    }
    ~ScriptedMounts() {
        win32::SetMountInfoFileForTesting(nullptr);
        woxdba::CVolumeManager::Instance().InvalidateDrive(nullptr);
    }
};

} // namespace

TEST(VolumeManager, FindsVolumesByIdentityWhateverTheirMount) {
    ScriptedMounts mounts;
    woxdba::CVolumeManager& volumes = woxdba::CVolumeManager::Instance();
    const std::string stick = Canonical(mounts.stick), disc = Canonical(mounts.disc), share = Canonical(mounts.share);
    struct Case {
        std::string path;
        int location;
    } cases[] = {{stick + "/DCIM/a.jpg", 1}, {disc + "/VIDEO_TS/", 3}, {share + "/x.avi", 4}, {"relative/x", 0},
                 {"//nowhere/share/x", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(volumes.GetLocation(c.path.c_str()), c.location) << c.path;
    char label[5] = "", fs[64] = "";
    DWORD serial = 0;
    ASSERT_TRUE(volumes.GetVolumeInfo((disc + "/x").c_str(), label, sizeof label, &serial, nullptr, nullptr, fs, sizeof fs));
    EXPECT_STREQ(label, "VACA"); // cut to the buffer, terminated
    EXPECT_STREQ(fs, "CDFS");
    EXPECT_FALSE(volumes.GetVolumeInfo("relative/x", label, sizeof label, &serial, nullptr, nullptr, fs, sizeof fs));
    char unc[64] = "";
    ASSERT_TRUE(volumes.GetUNCName((share + "/x.avi").c_str(), unc, sizeof unc));
    EXPECT_STREQ(unc, "//Srv/Films/");
    EXPECT_FALSE(volumes.GetUNCName((stick + "/x").c_str(), unc, sizeof unc));

    // The first mount of a volume in the table's order wins; the share is found in any case.
    std::string root;
    ASSERT_EQ(volumes.GetDriveBySerial(0xABCD1234u, 1, root), 0);
    EXPECT_EQ(root, stick + "/");
    ASSERT_EQ(volumes.GetDriveByUNC("//srv/FILMS/", root), 0);
    EXPECT_EQ(root, share + "/");
    EXPECT_EQ(volumes.GetDriveBySerial(0x12345678u, 1, root), static_cast<int32_t>(0x80000014u));
    EXPECT_EQ(volumes.GetDriveBySerial(0xABCD1234u, 3, root), static_cast<int32_t>(0x80000014u));
    EXPECT_EQ(volumes.GetDriveBySerial(0xABCD1234u, 7, root), static_cast<int32_t>(0x80000014u));

    // Unmounted at the first folder: once told, the volume is found where it is mounted now.
    std::ofstream(mounts.file) << "40 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               << "44 40 0:53 / " << Canonical(mounts.twin) << " rw - vfat UUID=ABCD-1234 rw\n";
    ASSERT_EQ(volumes.GetDriveBySerial(0xABCD1234u, 1, root), 0);
    EXPECT_EQ(root, stick + "/"); // as read until the change is reported
    EXPECT_EQ(WOXDBInvalidateDrive((stick + "/").c_str()), 0);
    EXPECT_EQ(WOXDBInvalidateDrive(nullptr), 0);
    ASSERT_EQ(volumes.GetDriveBySerial(0xABCD1234u, 1, root), 0);
    EXPECT_EQ(root, Canonical(mounts.twin) + "/");
}

TEST(LocationRecords, FolderTextsAreRelativeToTheMountRoot) {
    ScriptedMounts mounts;
    const std::string stick = Canonical(mounts.stick);
    struct Case {
        std::string path;
        woxdba::CDBFileInfo::Kind kind;
        bool removeLast;
        std::string folder, entry;
    } cases[] = {
        {stick + "/Vacances/2024/a.avi", woxdba::CDBFileInfo::Folder, true, "/Vacances/2024/", "a.avi"},
        {stick + "/Vacances/2024/", woxdba::CDBFileInfo::Folder, true, "/Vacances/2024/", ""},
        {stick + "/Vacances/2024", woxdba::CDBFileInfo::Folder, false, "/Vacances/2024/", ""},
        {stick + "/", woxdba::CDBFileInfo::Folder, false, "/", ""},
        {stick + "/O'Brien/Clip.AVI", woxdba::CDBFileInfo::Entry, false, "/O'Brien/", "clip.avi"},
        {"//srv/share/Films/x.avi", woxdba::CDBFileInfo::Folder, true, "/Films/", "x.avi"},
    };
    for (const Case& c : cases) {
        const woxdba::CDBFileInfo info(c.path.c_str(), c.kind, c.removeLast);
        EXPECT_EQ(info.folder, c.folder) << c.path;
        EXPECT_EQ(info.entryName, c.entry) << c.path;
    }
    const woxdba::CDBFileInfo local((stick + "/a.avi").c_str());
    EXPECT_EQ(local.root, stick + "/");
    EXPECT_EQ(local.location, 1);
    EXPECT_EQ(static_cast<uint32_t>(local.serial), 0xABCD1234u);
    const woxdba::CDBFileInfo network((Canonical(mounts.share) + "/a.avi").c_str());
    EXPECT_EQ(network.root, "//Srv/Films/");
    EXPECT_EQ(network.location, 4);
    const woxdba::CDBFileInfo unc("//srv/O'Brien/a.avi");
    EXPECT_EQ(unc.root, "//srv/O'Brien/");
    EXPECT_EQ(unc.location, 4);

    // Refused: too long, a folder text too long, doubled separators, malformed network roots, "."
    // and ".." components (a name merely starting with a dot is a name).
    const std::string longPath = stick + "/" + std::string(300, 'x');
    // 258 characters, its folder text 253.
    const std::string longFolder = "/" + std::string(125, 'a') + "/" + std::string(125, 'b') + "/x.avi";
    for (const std::string& bad : {longPath, longFolder, stick + "//x.avi", std::string("//srv"), std::string("///x"),
                                   std::string("relative.avi"), std::string(), stick + "/./x.avi",
                                   stick + "/a/../x.avi", stick + "/..", std::string("//srv/share/./x.avi")}) {
        try {
            woxdba::CDBFileInfo info(bad.c_str(), woxdba::CDBFileInfo::Folder, true);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const IBPP::Exception& e) {
            EXPECT_EQ(e.EngineCode(), static_cast<int>(0x8000000Bu)) << bad;
        }
    }
    const woxdba::CDBFileInfo dotted((stick + "/.cache/..x.avi").c_str(), woxdba::CDBFileInfo::Folder, true);
    EXPECT_EQ(dotted.folder, "/.cache/");
    try {
        woxdba::CDBFileInfo info(longFolder.c_str(), woxdba::CDBFileInfo::Folder, true);
    } catch (const IBPP::Exception& e) {
        EXPECT_EQ(std::string(e.ErrorMessage()).rfind("path-Component too long: ", 0), 0u);
    }
    // A volume clause binds the share, quotes and all; an unknown location is refused.
    std::ostringstream clause;
    CBoundValues values;
    unc.AppendVolumeCondition(clause, values);
    EXPECT_EQ(TraceForm(clause.str(), values), " C_Location=4 AND C_Drive='//srv/O''Brien/'");
    EXPECT_THROW(woxdba::AppendVolumeCondition(clause, values, 0, 0, ""), IBPP::Exception);
}

TEST(FileOperations, RefusalsAndNoOpsNeedNoDatabase) {
    struct Case {
        const char* path;
        const char* target;
        int mode;
        int32_t rc;
    } cases[] = {
        {nullptr, "/b/", 1, 0},
        {"", "/b/", 1, 0},
        {"/a/Clip.avi", "/A/clip.AVI", 1, 0}, // the same entry, in another case
        {"/a/", "/A/", 0, 0},
        {"/a/", "/b/x.txt", 1, static_cast<int32_t>(0x8000000Bu)}, // a folder cannot become a file
        {"/a/", "/b", 1, static_cast<int32_t>(0x8000000Bu)},
        {"/a/", "/a/b/", 1, static_cast<int32_t>(0x8000000Bu)}, // nor go below itself
        {"/a/", "/A/b/c/", 0, static_cast<int32_t>(0x8000000Bu)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(woxdba::ReflectFileOperation(c.path, c.target, c.mode), c.rc)
            << (c.path ? c.path : "null") << " -> " << c.target;
}
