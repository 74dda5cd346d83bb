/*
 * Checks the search for optical drives and the report on their rights against a made-up device
 * tree, so no real drive is needed. The fixture writes type and model files under one folder and
 * empty device files under another, then points the program-wide roots at both. That has to happen
 * before a test lists drives or asks for access. Afterwards the roots and the log file are set
 * back to null.
 */
#include "core/DriveAccess.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A system with one DVD writer (sr0), one disk (sda) and one optical drive found by its type.
class DriveAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path sys = dir.path() / "sys", dev = dir.path() / "dev";
        for (const char* name : {"sr0", "sda", "sr1"})
            fs::create_directories(sys / name / "device");
        // Type 5 marks an optical drive and 0 a disk, so sda must not be listed. sr1 gets no model
        // file and has to be found all the same.
        testsupport::WriteFileText(sys / "sr0/device/type", "5\n");
        // The blank and the line end after the model are deliberate: the drive name is expected
        // without them.
        testsupport::WriteFileText(sys / "sr0/device/model", "DVD RW AD-7200S \n");
        testsupport::WriteFileText(sys / "sda/device/type", "0\n");
        testsupport::WriteFileText(sys / "sr1/device/type", "5\n");
        fs::create_directories(dev);
        for (const char* name : {"sr0", "sda", "sr1"}) {
            testsupport::WriteFileText(dev / name, "");
            // Sets the mode explicitly, since the one a new file gets depends on the umask.
            chmod((dev / name).c_str(), 0660);
        }
        // Read after the chmod, so that the grant test compares with the mode the devices really
        // had.
        modeBefore = fs::status(dev / "sr0").permissions();
        SetDriveAccessRoots(sys.c_str(), dev.c_str());
    }
    void TearDown() override {
        // The roots outlive the fixture, while its temporary folder does not.
        SetDriveAccessRoots(nullptr, nullptr);
        SetDriveAccessLogFile(nullptr);
    }
    testsupport::ScopedTempDir dir;
    fs::perms modeBefore{};
};

} // namespace

TEST_F(DriveAccessTest, FindsTheOpticalDrivesAndReportsTheirRights) {
    const std::vector<OpticalDrive> drives = EnumerateOpticalDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(fs::path(drives[0].devicePath).filename(), "sr0");
    EXPECT_EQ(drives[0].name, "DVD RW AD-7200S");
    EXPECT_TRUE(drives[0].readable);
    EXPECT_TRUE(drives[0].writable);
    EXPECT_TRUE(drives[0].memberOfGroup); // our own file: our group

    char path[MAX_PATH];
    // The index counts optical drives only: sda is skipped, so 1 is sr1 and 2 is past the end.
    ASSERT_TRUE(FillCdromDeviceFilename(1, path, sizeof path));
    EXPECT_EQ(fs::path(path).filename(), "sr1");
    EXPECT_FALSE(FillCdromDeviceFilename(2, path, sizeof path));
    EXPECT_FALSE(FillCdromDeviceFilename(0, path, 4)); // too small: nothing cut short
}

TEST_F(DriveAccessTest, GrantChecksAndLogsButChangesNoRights) {
    const fs::path log = dir.path() / "grant.log";
    // Without a log file the check still runs and succeeds; it just writes nothing.
    EXPECT_TRUE(GrantDriveAccess(nullptr));
    EXPECT_FALSE(fs::exists(log));

    EXPECT_TRUE(GrantDriveAccess(log.c_str()));
    EXPECT_TRUE(GrantDriveAccess(log.c_str())); // twice: nothing accumulates on the devices
    EXPECT_EQ(fs::status(dir.path() / "dev/sr0").permissions(), modeBefore);

    const std::string text = testsupport::ReadFileText(log);
    // Only pieces of the log are searched for, because the time in front of each line changes from
    // run to run.
    EXPECT_NE(text.find("---------- begin GrantRunTimeAccessToDrives() -------------"), std::string::npos);
    EXPECT_NE(text.find("----- INTERFACE 2 -----"), std::string::npos);
    EXPECT_NE(text.find("------> device: " + (dir.path() / "dev/sr0").string()), std::string::npos);
    EXPECT_NE(text.find("----- DVD RW AD-7200S -----"), std::string::npos);
    EXPECT_NE(text.find("----------- end DumpClassAccess() --------------"), std::string::npos);
    // Every line: local time, milliseconds, three blanks.
    const std::regex line(R"(^.+\.\d{3}:   .*$)");
    std::istringstream lines(text);
    std::string l;
    while (std::getline(lines, l))
        EXPECT_TRUE(std::regex_match(l, line)) << l;
}
