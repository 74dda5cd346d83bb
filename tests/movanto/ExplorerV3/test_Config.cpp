/*
 * Tests how the explorer configuration filters file types, translates file names, picks a sort
 * order, and maps control names to buttons and tooltips. The fixture writes folder settings first
 * and then hands a page state to the configuration; the filters are made from both when
 * SetupTypeFilters is called. TranslatePath takes a name either from a translation.ini beside the
 * file or from the style elements supplied by a replaceable service, and may also change the sort
 * argument of the active list.
 */
#include "ConfigurationFixture.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerContentFolders.h"
#include "ExplorerV3/ExplorerServices.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ExplorerConfigZeza : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        CAppServices::WriteSettingString("Paths", "TitleDirectory", P("Titles").c_str());
        CAppServices::WriteSettingString("Paths", "SlideDirectory", P("Slides").c_str());
        // The configuration keeps using this state, as a test may change it after this call and
        // still see the effect. It is declared before config and so is destroyed after it.
        config.SetPageState(&state);
    }
    ExplorerPageState state;
    CExplorerConfigZeza config;
};

TEST_F(ExplorerConfigZeza, ContentFoldersListOnlyTheirTypes) {
    config.SetupTypeFilters();
    // Filters are looked up by the folder with its closing slash, although the setting was written
    // without one.
    CWOXFolderScannerFilter* titles = config.FindFolderFilter(P("Titles") + "/");
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->GetExtensions(), (std::set<std::string>{".tak", ".tfx", ".tpt"}));
    EXPECT_EQ(titles->GetExcludedPrefixes(), (std::vector<std::string>{"Icons", "Preview"}));
    // Neither flag may be set here; both are set on the default filter when all files are shown.
    EXPECT_EQ(titles->GetFlags() & (kFilterAcceptFiles | kFilterAcceptFolders), 0);
    // The picture-in-picture folder inside the transitions has a filter of its own.
    CWOXFolderScannerFilter* pip = config.FindFolderFilter(P("Slides") + "/Bild im Bild/");
    ASSERT_NE(pip, nullptr);
    EXPECT_EQ(pip->GetExtensions(), (std::set<std::string>{".avi", ".cfx", ".tak"}));
    CWOXFolderScannerFilter* slides = config.FindFolderFilter(P("Slides") + "/");
    ASSERT_NE(slides, nullptr);
    EXPECT_EQ(slides->GetExcludedPrefixes().back(), "Texture_");
    // Elsewhere the import types and the program's own types.
    const std::set<std::string>& own = config.GetDefaultFilter()->GetExtensions();
    for (const char* ext : {".ovq", ".tak", ".mtp", ".m2ts", ".lnk"})
        EXPECT_EQ(own.count(ext), 1u) << ext;
    // An invented extension, to show that the set does not simply hold whatever is asked for.
    EXPECT_EQ(own.count(".qqzz"), 0u);
}

TEST_F(ExplorerConfigZeza, ShowAllFilesSetsNoFolderFilter) {
    state.showAllFiles = true;
    config.SetupTypeFilters();
    EXPECT_EQ(config.FindFolderFilter(P("Titles") + "/"), nullptr);
    EXPECT_EQ(config.GetDefaultFilter()->GetFlags(), kFilterAcceptFiles | kFilterAcceptFolders);
}

TEST_F(ExplorerConfigZeza, TranslationFilesNameFilesAndChooseTheSortOrder) {
    // The folder lies below the program folder because translation files elsewhere are not used,
    // as the end of this test shows.
    const std::string folder = P("prog") + "/Templates";
    std::filesystem::create_directories(folder);
    testsupport::WriteFileText(folder + "/translation.ini",
                               "[sorting]\nsortingStrategy=SortByFilename\n[wedding_01]\nname=Mariage\n"
                               "[long]\nname=" + std::string(300, 'x') + "\n");
    CWOXExplorerWoxtlcFileList list(&config);
    config.SetActiveFileList(&list);
    // Plants 7 as a value to recognise. SetSortArgument returns the value it replaces, so a later
    // call with 7 both tells what TranslatePath has set and plants 7 again for the next check.
    list.SetSortArgument(7);
    std::string name = "kept";
    EXPECT_TRUE(config.TranslatePath(folder + "/wedding_01.tfx", &name));
    EXPECT_EQ(name, "Mariage");
    EXPECT_EQ(list.SetSortArgument(7), 0); // by file name
    EXPECT_TRUE(config.TranslatePath(folder + "/long.tfx", &name));
    // The translation has 300 characters and is cut to 255.
    EXPECT_EQ(name.size(), 255u);
    // The ini file applies here but has no section "other", so the name is cleared. For a folder
    // that is not translated at all, the name below stays as it was.
    EXPECT_FALSE(config.TranslatePath(folder + "/other.tfx", &name));
    EXPECT_EQ(name, "");

    // A folder beside the program's folders is never translated.
    const std::string outside = dir.file("elsewhere");
    std::filesystem::create_directories(outside);
    testsupport::WriteFileText(outside + "/translation.ini", "[a]\nname=Never\n");
    name = "kept";
    EXPECT_FALSE(config.TranslatePath(outside + "/a.tfx", &name));
    EXPECT_EQ(name, "kept");
}

// A missing or empty strategy gives 1, the same as sorting by translated name, and so does a file
// of garbage. Only a strategy that is present but unknown leaves the list's own value, the planted
// 7, in place.
TEST_F(ExplorerConfigZeza, UnknownOrEmptySortingStrategies) {
    struct Case {
        const char* ini;
        int sort;
    };
    const Case cases[] = {
        {"[sorting]\nsortingStrategy=sortByTranslatedName\n", 1},
        {"[sorting]\nsortingStrategy=\n", 1},
        {"[x]\nname=X\n", 1},
        {"[sorting]\nsortingStrategy=byColour\n", 7},
        {"\x01\x02garbage ]] [[\n=\n", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Each case gets a folder of its own, T0 to T4, so nothing read for one folder can answer
        // for the next.
        const std::string folder = P("prog") + "/T" + std::to_string(n++);
        std::filesystem::create_directories(folder);
        testsupport::WriteFileText(folder + "/translation.ini", c.ini);
        CWOXExplorerWoxtlcFileList list(&config);
        config.SetActiveFileList(&list);
        list.SetSortArgument(7);
        std::string name;
        config.TranslatePath(folder + "/x.tfx", &name);
        EXPECT_EQ(list.SetSortArgument(7), c.sort);
        // The list ends with this pass of the loop, so the configuration must let go of its
        // pointer first.
        config.SetActiveFileList(nullptr);
    }
}

TEST_F(ExplorerConfigZeza, AStylesFilesAreNamedByTheFirstElementListingThem) {
    const std::string styles = P("prog") + "/Styles";
    std::filesystem::create_directories(styles + "/Mariage");
    CAppServices::WriteSettingString("Paths", "StyleDirectory", (styles + "/").c_str());
    // Static so that the lambda can reach it without a capture. It keeps its content when the test
    // is repeated in one process, hence the clear.
    static std::vector<std::string> asked;
    asked.clear();
    // Starts from a copy of the current services so that only the style lookup is replaced.
    TExplorerServices services = ExplorerServices();
    services.styleOfFolder = [](const char* folder, std::vector<TExplorerStyleElement>* elements) {
        asked.push_back(folder);
        *elements = {{"Ouverture", {"intro.cfx", "Ring?s.tfx"}}, {"Bague", {"rings.tfx"}}, {"Fin", {"outro.cfx"}}};
        return true;
    };
    SetExplorerServices(&services);
    struct Case {
        std::string path;
        bool found;
        const char* name;
    };
    // Elements are searched in order and names compared without case. For rings.tfx, "Ring?s.tfx"
    // in Ouverture loses its question mark and matches, so the exact entry in Bague is never
    // reached.
    const Case cases[] = {
        {styles + "/Mariage/INTRO.cfx", true, "Ouverture"},
        {styles + "/Mariage/rings.tfx", true, "Ouverture"}, // the cleaned "Ring?s" comes first
        {styles + "/Mariage/outro.cfx", true, "Fin"},
        {styles + "/Mariage/other.cfx", false, "kept"},
        {P("prog") + "/Elsewhere/intro.cfx", false, "kept"}, // outside the style folder: not asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string name = "kept";
        EXPECT_EQ(config.TranslatePath(c.path, &name), c.found ? TRUE : FALSE);
        EXPECT_EQ(name, c.name);
    }
    // Four of the five paths lie below the style folder. Each of them asks the service again, even
    // though all four share one folder, so the answer is not kept between calls.
    EXPECT_EQ(asked.size(), 4u);
    // Without the wizards' styles every file keeps its name.
    services.styleOfFolder = nullptr;
    SetExplorerServices(&services);
    std::string name = "kept";
    EXPECT_FALSE(config.TranslatePath(styles + "/Mariage/intro.cfx", &name));
    EXPECT_EQ(name, "kept");
}

// Control names are matched exactly. A name without an operation of its own gives kButtonBase, and
// one without a tooltip gives text id 0.
TEST(ExplorerButtons, ButtonsAndTooltipsByControlName) {
    EXPECT_EQ(ExplorerButtonOperationOf("IDC_BTN_EXPONLINE"), kButtonOnline);
    EXPECT_EQ(ExplorerButtonOperationOf("IDC_BTN_FENMAR"), kButtonPhotoManager);
    EXPECT_EQ(ExplorerButtonOperationOf("IDC_BTN_EXPBROWSEUP"), kButtonBase);
    EXPECT_EQ(ExplorerButtonOperationOf("idc_btn_exponline"), kButtonBase); // case counts
    EXPECT_EQ(ExplorerTooltipTextId("IDC_CBB_EXPPATH"), 1408);
    EXPECT_EQ(ExplorerTooltipTextId("IDC_BTN_EXPBROWSEUP"), 1400);
    EXPECT_EQ(ExplorerTooltipTextId("IDC_USER_BUTTON_00001"), 0);
    EXPECT_EQ(ExplorerButtonTooltipTextId("IDC_BTN_EMBEDDED_BROWSER"), 7821);
    CExplorerConfigZeza config;
    SIZE large{}, small{};
    config.GetThumbnailSize(&large, TRUE);
    config.GetThumbnailSize(&small, FALSE);
    // Width and height are packed into one number to check both at once: 48 by 36 gives 48 * 100 +
    // 36 = 4836, and 16 by 16 gives 1616.
    EXPECT_EQ(large.cx * 100 + large.cy, 4836);
    EXPECT_EQ(small.cx * 100 + small.cy, 1616);
}

} // namespace
