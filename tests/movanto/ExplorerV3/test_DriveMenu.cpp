/*
 * Checks the text of the drive menu's labels, the run of its command numbers, and that building
 * the menu leaves the process error mode as it was.
 */
#include "ExplorerV3/ExplorerDriveMenu.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(DriveMenu, LabelsShowTheMountPointAndTheText) {
    EXPECT_EQ(explorerv3::FormatDriveLabel("/media/cd", "CD-ROM"), "[-/media/cd-]  CD-ROM ");
    // An empty text keeps its padding: two spaces before it and one after make three.
    EXPECT_EQ(explorerv3::FormatDriveLabel("/", ""), "[-/-]   ");
}

TEST(DriveMenu, ItemsCountTheirCommandsFromTheFirstAndKeepTheErrorMode) {
    const UINT before = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    const auto items = explorerv3::BuildDriveMenuItems();
    EXPECT_EQ(GetErrorMode(), SEM_NOOPENFILEERRORBOX); // the label reading puts it back
    SetErrorMode(before);
    ASSERT_FALSE(items.empty());
    for (size_t i = 0; i < items.size(); ++i) {
        // Commands follow the position without gaps, so the item at index 2 has 33676.
        EXPECT_EQ(items[i].command, 33674u + i);
        if (i > 0 || items[0].text != "Mes fichiers")
            EXPECT_EQ(items[i].text.rfind("[-" + items[i].root + "-]  ", 0), 0u) << items[i].text;
    }
}

TEST(DriveMenu, TheErrorModeIsKeptAndAnswered) {
    const UINT first = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    EXPECT_EQ(SetErrorMode(first), SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    EXPECT_EQ(GetErrorMode(), first);
}

} // namespace
