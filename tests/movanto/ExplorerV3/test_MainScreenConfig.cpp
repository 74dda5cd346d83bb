/*
 * Checks how an explorer configuration is tied to its tab. ExplorerPageStateRecord hands out one
 * record per tab, which configurations of that tab share and which outlives them. The tests
 * therefore fill or reset a record first, then create a CExplorerConfigZezaHRTQ for the tab and
 * look at what it took over or marked.
 */
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(MainScreenConfig, ATabIsTheLastDigitOfItsViewControlLessOne) {
    // The digits 1 to 5 stand for tabs 0 to 4. Another digit, no digit, another control's name or
    // null gives -1, while IDC_FILEMANAGER12 ends in 2 and so gives tab 1.
    struct Case {
        const char* name;
        int tab;
    } cases[] = {
        {"IDC_FILEMANAGER1", 0}, {"IDC_FILEMANAGER5", 4}, {"IDC_FILEMANAGER12", 1}, // only the last digit counts
        {"IDC_FILEMANAGER0", -1}, {"IDC_FILEMANAGER6", -1}, {"IDC_FILEMANAGERx", -1},
        {"IDC_FILEMANAGER", -1},  {"IDC_FILELIST1", -1},     {nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(explorerv3::TabIndexOfViewControl(c.name), c.tab);
    }
}

TEST(MainScreenConfig, EachConfigurationKeepsTheRecordOfItsTabHoweverManyAreMade) {
    // Made in another order than the tabs, and more than five: the record follows the tab,
    // never the number of configurations made before.
    std::vector<std::unique_ptr<CExplorerConfigZezaHRTQ>> made;
    for (int tab : {3, 0, 4, 1, 2, 3, 7})
        made.push_back(std::make_unique<CExplorerConfigZezaHRTQ>(tab));
    // Tab 7 is out of range and falls back to tab 0, for the record as well as for the view id
    // 1391. Tab 3 is made twice, and both configurations must hold the same record.
    const int expected[] = {3, 0, 4, 1, 2, 3, 0};
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(made[i]->GetPageState(), ExplorerPageStateRecord(expected[i]));
        EXPECT_EQ(made[i]->GetViewId(), 1391 + expected[i]);
    }
}

TEST(MainScreenConfig, OnlyAShownTabsRecordIsTakenIntoUse) {
    // The records outlast a single test, so marks left by earlier ones are cleared.
    for (int i = 0; i < 5; ++i)
        ExplorerPageStateRecord(i)->used = false;
    // Creating a configuration must not mark its record: hidden is never shown, so record 4 stays
    // unused.
    CExplorerConfigZezaHRTQ shown(2), hidden(4);
    EXPECT_EQ(shown.OnViewShown(), ExplorerPageStateRecord(2));
    EXPECT_TRUE(ExplorerPageStateRecord(2)->used);
    EXPECT_FALSE(ExplorerPageStateRecord(4)->used);
}

} // namespace

namespace {

TEST(MainScreenConfig, RestoringAGoneLocationMakesTheOwnButtonActive) {
    const std::string here = std::filesystem::temp_directory_path().string();
    struct Case {
        std::string location;
        const char* button;
    } cases[] = {
        {"fs::" + here, "IDC_BUTTON_VIDEO"},
        {"fs::/no/such/folder/", "IDC_BUTTON_MYOWN"},
        {"", "IDC_BUTTON_MYOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ExplorerPageState* record = ExplorerPageStateRecord(1);
        record->pageFlag = true;
        record->activeButton = "IDC_BUTTON_VIDEO";
        record->lastLocation = c.location;
        CExplorerConfigZezaHRTQ config(1);
        config.RestorePageState();
        EXPECT_TRUE(config.IsFolderTreeShown());
        // For a gone place only the button changes; the current location stays
        // "fs::/no/such/folder/" as it was stored.
        EXPECT_EQ(config.GetActiveButton(), c.button);
        EXPECT_EQ(config.GetCurrentLocation(), c.location);
        EXPECT_EQ(record->activeButton, "IDC_BUTTON_VIDEO"); // the kept state itself is left as read
    }
}

TEST(MainScreenConfig, ATabsPagesHoldTheMainScreenButtonsAndTheUserButtonsOfItsRecord) {
    ExplorerPageState* record = ExplorerPageStateRecord(3);
    // BuildPages takes the user buttons from the tab's record, so they are stored before it runs.
    record->userButtons = {{"IDC_USER_BUTTON_00100", {"Clips", "/v/Clips/", "IDC_TOOLBAR_EFFECTS", -1}}};
    CExplorerConfigZezaHRTQ effects(3), media(0);
    effects.BuildPages();
    media.BuildPages();
    ASSERT_TRUE(effects.Pages().count("IDC_USER_BUTTON_00100"));
    EXPECT_EQ(effects.Pages()["IDC_USER_BUTTON_00100"].location, "fs::/v/Clips/");
    EXPECT_EQ(effects.Pages()["IDC_BUTTON_DATABASE"].location, "db::");
    EXPECT_FALSE(media.Pages().count("IDC_USER_BUTTON_00100")); // another tab's record
    // The record is shared with later tests, which must not find this button.
    record->userButtons.clear();
}

} // namespace
