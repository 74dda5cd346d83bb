// The settings the television side keeps in the program's settings file: the recorder's
// corrections, suspend mode and window rectangle, the guide's options and the guide folder,
// read with their defaults, written back, and the guide folder made at start-up.
#include "core/AppServices.h"
#include "dialogs/SystemSettingsRecord.h"
#include "television/GuideFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Each row names a whole file and what a load must give, so the first row, an empty file, shows
// the defaults: -1 for the window, 3 for the representing flags and 0 for the rest.
TEST(TelevisionSettings, TheRecorderAndGuideSettingsReadWithTheirDefaultsAndWriteBack) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("settings.ini");
    CAppServices::SetSettingsFile(file.c_str());
    struct Case {
        const char* text;
        int start, end, suspend, x, width, gist, representing;
    } cases[] = {
        {"", 0, 0, 0, -1, -1, 0, 3},
        {"[VideoCapture]\nRecordStartTimeCorrection=5\nRecordEndTimeCorrection=10\nSuspendMode=6\n"
         "VidRecVideoMonitorXPos=99\n[Video "
         "Settings]\nVidRecVideoMonitorXPos=40\nVidRecVideoMonitorWidth=640\n"
         "[EPG]\nDeleteGistData=1\nRepresentingFlags=1\n",
         5, 10, 6, 40, 640, 1, 1},
    };
    // The second row puts the X position in two sections, 99 under VideoCapture and 40 under Video
    // Settings; the expected 40 shows that only the latter section counts.
    for (const Case& c : cases) {
        testsupport::WriteFileText(file, c.text);
        // A zeroed record for each row, so no value of the row before can pass for one that was
        // loaded.
        TSystemSettings s{};
        LoadSystemSettings(&s);
        EXPECT_EQ(s.pv.pv_RecordStartTimeCorrection, c.start) << c.text;
        EXPECT_EQ(s.pv.pv_RecordEndTimeCorrection, c.end) << c.text;
        EXPECT_EQ(s.pv.pv_SuspendMode, c.suspend) << c.text;
        EXPECT_EQ(s.pv.pv_VidRecVideoMonitorXPos, c.x) << c.text;
        // Neither row sets the Y position or the height, so both must stay at -1 even when X and
        // width are given.
        EXPECT_EQ(s.pv.pv_VidRecVideoMonitorYPos, -1) << c.text;
        EXPECT_EQ(s.pv.pv_VidRecVideoMonitorWidth, c.width) << c.text;
        EXPECT_EQ(s.pv.pv_VidRecVideoMonitorHeight, -1) << c.text;
        EXPECT_EQ(s.pv.pv_EPGDeleteGistData, c.gist) << c.text;
        EXPECT_EQ(s.pv.pv_EPGRepresentingFlags, c.representing) << c.text;
    }
    // The file still holds the second row's text; the record is loaded from it, changed in three
    // fields and stored whole.
    TSystemSettings s{};
    LoadSystemSettings(&s);
    s.pv.pv_SuspendMode = 8;
    s.pv.pv_VidRecVideoMonitorHeight = 739;
    std::snprintf(s.MyEPGPath, sizeof s.MyEPGPath, "%s", dir.file("guide/").c_str());
    ASSERT_TRUE(StoreSystemSettings(s, nullptr));
    // The fallback 0 differs from the stored 8, so a key that was never written fails here.
    EXPECT_EQ(CAppServices::ReadSettingInt("VideoCapture", "SuspendMode", 0), 8);
    // The recorder's placement is kept with its other settings.
    EXPECT_EQ(CAppServices::ReadSettingInt("Video Settings", "VidRecVideoMonitorHeight", 0), 739);
    // The guide folder is kept under VideoCapture, although the guide's other options are under
    // EPG.
    EXPECT_STREQ(CAppServices::ReadSettingString("VideoCapture", "MyEPGPath", ""),
                 dir.file("guide/").c_str());
}

TEST(TelevisionSettings, TheGuideFolderIsMadeAtStartUpAndEndsInASlash) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("settings.ini");
    CAppServices::SetSettingsFile(file.c_str());
    struct Case {
        std::string setting;
        std::string folder;
    } cases[] = {
        {dir.file("EPG guide"), dir.file("EPG guide") + "/"},
        {dir.file("deep/er/guide/"), dir.file("deep/er/guide/")},
    };
    // The first folder has no slash at its end and must gain one; the second has one and must not
    // get another. The second also needs its missing parents made.
    for (const Case& c : cases) {
        testsupport::WriteFileText(file, "[VideoCapture]\nMyEPGPath=" + c.setting + "\n");
        // The reload must come before the folder is prepared, or the settings of the row before
        // would still be in force.
        ReloadProgramSystemSettings();
        PrepareGuideFolder();
        EXPECT_EQ(std::string(GuideFolder()), c.folder);
        EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << c.folder;
    }
    // Without the setting: the per-user folder, made and kept in the settings.
    testsupport::WriteFileText(file, "");
    ReloadProgramSystemSettings();
    PrepareGuideFolder();
    const std::string folder = static_cast<const char*>(GuideFolder());
    // Calling back() on an empty string is undefined, so the test has to stop here when no folder
    // was given.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // The chosen default must also reach the loaded settings, with its slash, so that both name
    // the same folder.
    EXPECT_STREQ(GetProgramSystemSettings()->MyEPGPath, folder.c_str());
}
