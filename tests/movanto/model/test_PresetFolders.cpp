#include "model/PresetFolders.h"

#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"

#include "ConfigurationFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The content preset folder of a configuration in a temporary folder.
class PresetFoldersTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override
    {
        testsupport::ConfigurationTest::SetUp();
        std::filesystem::create_directories(dir.path() / "elsewhere");
        char folder[MAX_PATH];
        GetPresetFolder(folder, nullptr);
        presets = folder;
    }
    std::string S(const CString& text) { return static_cast<const char*>(text); }
    std::string presets; // the content preset folder, ending with a separator
};

} // namespace

TEST(PresetFolderPaths, SeparatorsAndSubfolders) {
    struct Case {
        const char* path;
        const char* subfolder;
        const char* expected;
    } cases[] = {{"/x/", "/Vocoder/", "/x/fx-preset/Vocoder/"},
                 {"/x/", "Echo", "/x/fx-preset/Echo"},
                 {"/x/", nullptr, "/x/fx-preset/"}};
    for (const Case& c : cases) {
        char path[MAX_PATH];
        strcpy(path, c.path);
        AppendPresetSubfolder(path, c.subfolder);
        EXPECT_STREQ(path, c.expected);
    }
    char empty[8] = "";
    AppendPathBackslash(empty);
    EXPECT_STREQ(empty, "");
    char folder[16] = "/a";
    AppendPathBackslash(folder);
    AppendPathBackslash(folder);
    EXPECT_STREQ(folder, "/a/");
}

TEST_F(PresetFoldersTest, TranslationsBesideThePresetsOrAtTheRoot) {
    ASSERT_FALSE(presets.empty());
    EXPECT_EQ(presets.substr(presets.size() - 10), "fx-preset/");
    char echo[MAX_PATH];
    GetPresetFolder(echo, "Echo");
    EXPECT_EQ(std::string(echo), presets + "Echo/");

    fs::create_directories(presets + "Echo");
    fs::create_directories(presets + "Hall");
    testsupport::WriteFileText(presets + "translation.ini", "[Big]\nname=Grande salle\n[Blank]\nname=\n");
    testsupport::WriteFileText(presets + "Echo/translation.ini", "[Short]\nname=Écho court\n");
    struct Case {
        std::string path;
        const char* expected;
    } cases[] = {
        {presets + "Echo/Short.fx", "Écho court"}, // its own folder's file
        {presets + "Hall/Big.fx", "Grande salle"}, // no file beside it: the root's
        {presets + "Echo/Big.fx", "Big"},          // its folder has a file: no fallback
        {presets + "Hall/Blank.fx", "Blank"},      // an empty name keeps the file name
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(GetPresetDisplayName(c.path.c_str(), nullptr, FALSE, FALSE)), c.expected) << c.path;

    // Beside the presets of a folder the program does not know: never translated.
    testsupport::WriteFileText(dir.file("elsewhere/translation.ini"), "[Big]\nname=Non\n");
    EXPECT_EQ(S(GetTranslatedPresetName(dir.file("elsewhere/Big.fx").c_str(), "Big", TRUE)), "Big");
    // A bare file name is looked up in the preset folder of its kind.
    EXPECT_EQ(S(GetPresetDisplayName("Short.fx", "Echo", FALSE, FALSE)), "Écho court");
    EXPECT_EQ(S(GetPresetDisplayName("", nullptr, TRUE, FALSE)), "None");
    EXPECT_FALSE(GetPresetDisplayName(nullptr, nullptr, FALSE, FALSE).IsEmpty());
}
