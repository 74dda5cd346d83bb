// The standard title folder and the title dialog's look as the program's data ships them.
#include "titles/TitleFiles.h"
#include "titles/TtlPresetList.h"
#include "titles/TtlTitleEditor.h"

#include "project/EffectPresetCommands.h"

#include <win32/shellfolders.h>

#include <afx.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Ends in a slash so that tests can append file names directly. The last test compares it whole
// with the folder the program reports, so its separators and trailing slash must match exactly.
std::string Shipped() {
    return win32::ProgramDataFolder() + "/Titles/standard/";
}

TEST(TitleData, ShippedFolderGivesMinimumLengthsNamesAndThumbnails) {
    const std::string folder = Shipped();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(GetTitleMinLength((folder + "ticker1.tfx").c_str()), 8);
    // -1 means the template sets no minimum length, which is a different answer from a minimum of
    // 0.
    EXPECT_EQ(GetTitleMinLength((folder + "title.tfx").c_str()), -1);
    EXPECT_STREQ(GetTitleTranslation((folder + "ticker1.tfx").c_str(), false, false).GetString(),
                 "Bandeau défilant");
    EXPECT_STREQ(GetTitleTranslation((folder + "font example.tfx").c_str(), false, false).GetString(),
                 "Exemple de police");
    EXPECT_STREQ(GetTitleTranslation((folder + "title.tfx").c_str(), false, true).GetString(), "Standard");
    // No example texts: a template applied to a title keeps the title's text.
    EXPECT_STREQ(GetTitleTranslation((folder + "title.tfx").c_str(), true, false).GetString(), "");
    for (const char* name : {"title", "ticker1", "font example"})
        EXPECT_EQ(ttl::ThumbnailFileOf(folder + name + ".tfx"), folder + "Icons/" + name + ".jpg");
    // A template without a picture of its own gets the shared default picture from the same Icons
    // folder, so the result is a usable path and not an empty one.
    EXPECT_EQ(ttl::ThumbnailFileOf(folder + "mine.tfx"), folder + "Icons/_default_.jpg");
}

TEST(TitleData, TemplateListTakesTheSkinsLook) {
    const std::string ini = win32::ProgramDataFolder() + "/Bitmaps/woxgui.4.0/CVideoTitle.ini";
    const ttl::PresetListLook look = ttl::ReadPresetListLook(ini.c_str());
    EXPECT_EQ(look.groupHeight, 26);
    EXPECT_EQ(look.titleHeight, 44);
    EXPECT_EQ(look.faderWidth, 17);
    EXPECT_EQ(look.groupText, RGB(232, 236, 240));
    EXPECT_EQ(look.titleText, RGB(160, 170, 184));
    EXPECT_EQ(look.selected, RGB(84, 170, 176));
    EXPECT_EQ(look.background, RGB(30, 34, 44));
    EXPECT_EQ(look.iconMargins.left, 8);
    EXPECT_EQ(look.iconMargins.top, 2);
    EXPECT_EQ(look.iconSize.cx, 48);
    EXPECT_EQ(look.iconSize.cy, 36);
}

TEST(TitleData, ShippedTemplatesStandInWithoutATitleFolder) {
    char before[MAX_PATH] = {};
    SetEffectPresetFolder(PresetFolder::Title, "");
    GetEffectPresetFolder(PresetFolder::Title, before, MAX_PATH);
    // With the set folder cleared, a path that still comes back is the content folder's own. It
    // would win over the shipped templates, so the fallback could not be observed.
    if (*before)
        GTEST_SKIP() << "the content folder has its own titles: " << before;
    RegisterTitleEditor();
    char folder[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Title, folder, MAX_PATH);
    // The answer is already copied into the local buffer, so the registration and the folder
    // setting are undone before the comparison.
    UnregisterTitleEditor();
    SetEffectPresetFolder(PresetFolder::Title, "");
    EXPECT_EQ(std::string(folder), Shipped());
}

} // namespace
