/*
 * Checks where the buttons of the explorer's main screen lead. BuildMainScreenPages fills a map
 * from button name to page, using a MainPageSources value and the user's own buttons. The first
 * two tests pass in made-up sources, so their expected places do not depend on the machine; the
 * last one takes the program's current sources and compares them with the title preset folder.
 */
#include "ExplorerV3/ExplorerMainPages.h"
#include "project/EffectPresetCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using explorerv3::MainPageSources;

MainPageSources Sources() {
    MainPageSources s;
    s.projects = "/home/u/Projets/";
    s.capture = "db::\nVidéos\n"; // a folder setting that already carries a scheme keeps it
    s.videoEffects = "/shared/VideoEffects/";
    // The blank at the end has to be trimmed before the last component becomes the tooltip "u".
    s.profile = "/home/u ";
    s.contentPath = [](const std::string& name) { return "/shared/" + name; };
    s.text = [](int id) { return id == 330 ? std::string("CD / DVD") : std::string(); };
    return s;
}

TEST(MainPages, ButtonsLeadWhereTheirTablesSay) {
    std::map<std::string, ExplorerPageInfo> pages;
    // The user's place is kept without a scheme; the builder puts "fs::" in front, which gives
    // "fs::/v/Clips/".
    std::map<std::string, ExplorerPageInfo> user{{"IDC_USER_BUTTON_00100", {"Clips", "/v/Clips/", "IDC_TOOLBAR_IMPORT", -1}}};
    explorerv3::BuildMainScreenPages(&pages, Sources(), user);
    // An empty location belongs to a button that has a page but no place to go to. Where a dialog
    // shows a content folder, the folder stands in parentheses behind the dialog's name, with the
    // path just as contentPath returned it, backslashes included.
    struct Row {
        const char* button;
        const char* location;
    } rows[] = {
        {"IDC_BUTTON_CDROM", "no:\\cdrom\\found"},
        {"IDC_BUTTON_DRIVES", "fs::"},
        {"IDC_BUTTON_MYOWN", "fs::/home/u/Projets/"},
        {"IDC_RECORDS", "db::\nVidéos\n"},
        {"IDC_BUTTON_TAKES", "fs::"}, // not configured: the drive level
        {"IDC_BUTTON_DATABASE", "db::"},
        {"IDC_BUTTON_ONLINE_ALBUM", "oa::"},
        {"IDC_AUDIOFX_MAIN", ""},
        {"IDC_BUTTON_SM_ROT_SUB_PAGE", "cl::IDC_DIALOG_SM_ROT_SUB_PAGE,IDC_DIALOG_PREV_NEXT,LAYOUTSET=1"},
        {"IDC_BUTTON_SM_CREATIVE", ""},
        {"IDC_BUTTON_FUN", "cl::IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE"},
        {"IDC_BUTTON_DECORATE_PRO", "cl::IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE"},
        {"IDC_VIDEOMIXFX", "fs::/shared/VideoEffects/VideoMixFX"},
        {"IDC_BUTTON_WIPES", "cl::IDC_DIALOG_FADES(fs::/shared/Plugins\\Wipes\\)"},
        {"IDC_BUTTON_FONTS", "cl::IDC_DIALOG_TITLES(fs::/shared/Titles\\Fonts\\)"},
        {"IDC_BUTTON_EFFECTS_STANDARD", "fs::/shared/VideoEffects\\standard\\"},
        {"IDC_BUTTON1_ALIGNMENT3", ""},
        {"IDC_USER_BUTTON_00100", "fs::/v/Clips/"},
    };
    for (const Row& r : rows) {
        // The index operator would add an empty page for an unknown button, so its presence is
        // checked first and a missing one ends the test.
        ASSERT_EQ(pages.count(r.button), 1u) << r.button;
        EXPECT_EQ(pages[r.button].location, r.location) << r.button;
        EXPECT_EQ(pages[r.button].commandId, -1) << r.button;
    }
    EXPECT_EQ(pages["IDC_BUTTON_CDROM"].tooltip, "CD / DVD");
    EXPECT_EQ(pages["IDC_EXPLORER_BUTTON_MYFOLDER"].tooltip, "u") << "the profile's last component, trimmed";
    EXPECT_EQ(pages["IDC_USER_BUTTON_00100"].extra, "IDC_TOOLBAR_IMPORT");
    EXPECT_TRUE(pages["IDC_BUTTON_WIPES"].extra.empty()) << "the tool bar is assigned later";
}

TEST(MainPages, TheChosenDiscDriveAndMissingContentFolders) {
    MainPageSources s = Sources();
    s.cdRoot = "/media/cdrom1";
    // An empty answer means there is no such folder. The wipes page is then left out of the map
    // instead of being stored with an empty place.
    s.contentPath = [](const std::string&) { return std::string(); };
    std::map<std::string, ExplorerPageInfo> pages;
    explorerv3::BuildMainScreenPages(&pages, s, {});
    EXPECT_EQ(pages["IDC_BUTTON_CDROM"].location, "fs::/media/cdrom1");
    EXPECT_EQ(pages.count("IDC_BUTTON_WIPES"), 0u) << "no folder: nothing stored";
}

} // namespace

// The title host's standard place shows the title editor's template folder, the shipped one while
// the content folder has none.
TEST(MainPages, TheStandardTitlesAreTheEditorsTemplateFolder) {
    using explorerv3::MainPageSources;
    // The preset folder is shared by the whole program, so the current one is kept here and put
    // back at the end.
    char before[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Title, before, MAX_PATH);
    SetEffectPresetFolder(PresetFolder::Title, "/shipped/Titles/standard/");
    char expected[MAX_PATH] = {};
    // The expected path is read back through the getter, because the folder in use may differ from
    // the one just set.
    GetEffectPresetFolder(PresetFolder::Title, expected, MAX_PATH);
    const MainPageSources s = explorerv3::CurrentMainPageSources();
    // Calling an empty std::function throws, so the test stops here if there is none.
    ASSERT_NE(s.contentPath, nullptr);
    EXPECT_EQ(s.contentPath("Titles\\standard\\"), expected);
    std::map<std::string, ExplorerPageInfo> pages;
    explorerv3::BuildMainScreenPages(&pages, s, {});
    EXPECT_EQ(pages["IDC_BUTTON_TITLES_STANDARD"].location,
              std::string("cl::IDC_DIALOG_TITLES(fs::") + expected + ")");
    SetEffectPresetFolder(PresetFolder::Title, before);
}
