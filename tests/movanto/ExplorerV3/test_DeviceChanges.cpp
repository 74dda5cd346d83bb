// Drives that come and go while the explorer configuration shows a list.
#include "ConfigurationFixture.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerDeviceChanges.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include <afxwin.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Fixture that shows a list over two temporary folders posing as mounted drives: a disc with
// VIDEO_TS and AUDIO_TS folders, and a stick holding one text file. Nothing is plugged in for
// real; a test sets the mount table and then sends the broadcast record through Tell.
class ExplorerDeviceChanges : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        config.SetPageState(&state);
        state.showAllFiles = true;
        config.SetupTypeFilters();
        fs::create_directories(P("dvd/VIDEO_TS"));
        fs::create_directories(P("dvd/AUDIO_TS"));
        testsupport::WriteFileText(P("dvd/VIDEO_TS/VTS_01_1.VOB"), "x");
        fs::create_directories(P("stick"));
        testsupport::WriteFileText(P("stick/notes.txt"), "x");
        // The mount points are the temporary folders themselves, so looking up their roots finds a
        // udf disc on /dev/sr0 and a vfat stick on /dev/sdb1.
        const std::string table = "60 1 8:1 / / rw - ext4 /dev/vda rw\n"
                                  "61 60 11:0 / " + P("dvd") + " ro - udf /dev/sr0 ro\n"
                                  "62 60 8:17 / " + P("stick") + " rw - vfat /dev/sdb1 rw\n";
        win32::SetMountInfoForTesting(table.c_str());
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr));
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
        list.SetViewMode(2);
        config.SetActiveFileList(&list);
    }
    void TearDown() override {
        // The configuration lets go of the list before its window is destroyed, and the substitute
        // mount table goes last, once no window is left to read it.
        config.SetActiveFileList(nullptr);
        list.DestroyWindow();
        owner.DestroyWindow();
        win32::SetMountInfoForTesting(nullptr);
        ConfigurationTest::TearDown();
    }
    // Tells the configuration what the platform's watcher would broadcast for the drive.
    void Tell(UINT event, const std::string& root) {
        const int unit = win32::DriveUnitOfRoot(root);
        // A negative unit must not reach the shift below. A failed ASSERT leaves only this helper,
        // so the calling test still runs on.
        ASSERT_GE(unit, 0);
        // The mask has one bit per drive: unit 3 gives 1 << 3 = 8.
        DEV_BROADCAST_VOLUME record{sizeof record, DBT_DEVTYP_VOLUME, 0, 1u << unit, 0};
        config.OnDeviceChange(event, reinterpret_cast<DWORD_PTR>(&record));
    }

    ExplorerPageState state;
    CExplorerConfigZeza config;
    CWnd owner;
    // Declared after config, whose address it takes, so it is built later and destroyed earlier.
    CWOXExplorerWoxtlcFileList list{&config};
};

} // namespace

TEST_F(ExplorerDeviceChanges, AnInsertedVideoDiscOpensAtItsDiscLocation) {
    list.SetExplorerListFolder("fs::" + P("common") + "/");
    Tell(DBT_DEVICEARRIVAL, P("stick")); // a data medium: read again, nothing moves
    EXPECT_EQ(list.GetCurrentLocation(), "fs::" + P("common") + "/");

    Tell(DBT_DEVICEARRIVAL, P("dvd"));
    EXPECT_EQ(list.GetCurrentLocation(), "vb::\n" + P("dvd") + "/");
    EXPECT_EQ(explorerv3::DiscLocationOfDrive(P("dvd")), "vb::\n" + P("dvd") + "/");

    // Another kind of record is no volume: the list stays.
    DEV_BROADCAST_HDR port{sizeof port, DBT_DEVTYP_PORT, 0};
    // Called directly rather than through Tell, because OnDeviceChange's answer is not looked at
    // there. A record of another type and a null record must both be answered with FALSE.
    EXPECT_FALSE(explorerv3::FollowVolumeChanges(config, DBT_DEVICEARRIVAL, reinterpret_cast<DWORD_PTR>(&port)));
    EXPECT_FALSE(explorerv3::FollowVolumeChanges(config, DBT_DEVICEARRIVAL, 0));
    EXPECT_EQ(list.GetCurrentLocation(), "vb::\n" + P("dvd") + "/");
}

TEST_F(ExplorerDeviceChanges, ARemovedDriveIsLeftForTheDriveList) {
    list.SetExplorerListFolder("fs::" + P("stick") + "/");
    Tell(DBT_DEVICEREMOVECOMPLETE, P("dvd")); // another drive: the list stays where it is
    EXPECT_EQ(list.GetCurrentLocation(), "fs::" + P("stick") + "/");

    // The stick leaves the table before the message, as with a real removal. Tell must still be
    // given a unit for its root afterwards, or its ASSERT fails.
    win32::SetMountInfoForTesting(("60 1 8:1 / / rw - ext4 /dev/vda rw\n"));
    Tell(DBT_DEVICEREMOVECOMPLETE, P("stick"));
    EXPECT_EQ(list.GetCurrentLocation(), "fs::\\");
    for (CWOX_WOXTLCViewItem* item = list.GetTopItem(); item; item = list.GetNextItem(item))
        EXPECT_NE(CWOXExplorerWoxtlcFileList::GetItemEntry(item)->GetPath(), P("stick"));
}

// Files are gathered from both lists, though only one was made the active one, and the selected
// folder is left out: three selected lines give two paths.
TEST_F(ExplorerDeviceChanges, TheAddButtonTakesOnlySelectedFileLines) {
    fs::create_directories(P("stick/folder"));
    testsupport::WriteFileText(P("stick/more.txt"), "x");
    testsupport::WriteFileText(P("dvd/readme.txt"), "x");
    CWOXExplorerWoxtlcFileList other(&config);
    ASSERT_TRUE(other.Create(RECT{0, 0, 300, 200}, &owner, 102));
    other.SetViewMode(2);
    list.SetExplorerListFolder("fs::" + P("stick") + "/");
    other.SetExplorerListFolder("fs::" + P("dvd") + "/");
    EXPECT_TRUE(config.GetAddButtonFiles().empty()); // nothing selected, nothing added

    for (const char* path : {"stick/folder", "stick/notes.txt"}) {
        CWOX_WOXTLCViewItem* item = list.FindItemByPath(P(path));
        ASSERT_NE(item, nullptr) << path;
        list.SelectItem(item, TRUE, TRUE);
    }
    CWOX_WOXTLCViewItem* readme = other.FindItemByPath(P("dvd/readme.txt"));
    ASSERT_NE(readme, nullptr);
    other.SelectItem(readme, TRUE, FALSE);
    std::vector<std::string> files = config.GetAddButtonFiles();
    // Sorted so that the order in which the lists are visited does not matter; "dvd/" comes before
    // "stick/" under the same parent folder.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{P("dvd/readme.txt"), P("stick/notes.txt")}));
    other.DestroyWindow();
}
