#include "core/ShellLinks.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <win32/messagebox.h>

namespace fs = std::filesystem;

namespace {

ShortcutData SampleData(const testsupport::ScopedTempDir& dir) {
    testsupport::WriteFileText(dir.file("icon.png"), "png");
    testsupport::WriteFileText(dir.file("movie folder/film.mp4"), "");
    ShortcutData data;
    data.linkPath = dir.file("Mon film.lnk").c_str();
    data.targetPath = dir.file("movie folder/film.mp4").c_str();
    data.workingFolder = dir.file("movie folder").c_str();
    data.description = " Film de \"vacances\"\\été\n";
    data.iconPath = dir.file("icon.png").c_str();
    data.arguments = "--play \"x y\"";
    data.iconIndex = 3;
    data.hotKey = 0x0641;
    data.showCommand = SW_SHOWMAXIMIZED;
    return data;
}

} // namespace

TEST(ShellLinks, ShortcutsRoundTripAsDesktopEntries) {
    testsupport::ScopedTempDir dir;
    fs::create_directories(dir.path() / "movie folder");
    const ShortcutData data = SampleData(dir);
    CShortcut link;
    ASSERT_TRUE(link.Assign(data));
    EXPECT_FALSE(link.IsModified());
    const fs::path file = dir.path() / "Mon film.desktop";
    ASSERT_TRUE(fs::exists(file));
    const std::string text = testsupport::ReadFileText(file);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("Type=Link\n"), std::string::npos);
    EXPECT_NE(text.find("URL=file://" + dir.str() + "/movie%20folder/film.mp4\n"), std::string::npos);

    // A second save without changes writes nothing.
    fs::remove(file);
    EXPECT_TRUE(link.Save());
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(link.Assign(data));

    // Entries are executable for the desktop; a saved entry keeps its other rights.
    EXPECT_TRUE((fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(link.Assign(data));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_all | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3) << "no temporary left";

    CShortcut loaded(data.linkPath, TRUE);
    EXPECT_EQ(loaded.GetTarget(), data.targetPath);
    EXPECT_EQ(loaded.GetWorkingFolder(), data.workingFolder);
    EXPECT_EQ(loaded.GetDescription(), data.description);
    EXPECT_EQ(loaded.GetArguments(), data.arguments);
    EXPECT_EQ(loaded.GetIconPath(), data.iconPath);
    EXPECT_EQ(loaded.GetIconIndex(), 3);
    EXPECT_EQ(loaded.GetHotKey(), 0x0641);
    EXPECT_EQ(loaded.GetShowCommand(), SW_SHOWMAXIMIZED);
    EXPECT_TRUE(loaded.Load());
}

TEST(ShellLinks, AnIconThatCannotBeFoundFailsTheLoadButKeepsTheRest) {
    testsupport::ScopedTempDir dir;
    fs::create_directories(dir.path() / "movie folder");
    ShortcutData data = SampleData(dir);
    CShortcut link;
    ASSERT_TRUE(link.Assign(data));
    fs::remove(dir.path() / "icon.png");
    CShortcut loaded(data.linkPath, FALSE);
    EXPECT_FALSE(loaded.Load());
    EXPECT_EQ(loaded.GetTarget(), data.targetPath);
    EXPECT_EQ(loaded.GetArguments(), data.arguments);

    // An executable target becomes an application entry with a quoted command.
    const std::string tool = dir.file("my $tool");
    testsupport::WriteFileText(tool, "#!/bin/sh\n");
    fs::permissions(tool, fs::perms::owner_all);
    data.targetPath = tool.c_str();
    ASSERT_TRUE(link.Assign(data));
    const std::string text = testsupport::ReadFileText(dir.path() / "Mon film.desktop");
    EXPECT_NE(text.find("Exec=\"" + dir.str() + "/my \\\\$tool\" --play \"x y\"\n"), std::string::npos)
        << text;

    CShortcut missing(dir.file("none.lnk").c_str(), TRUE);
    EXPECT_TRUE(missing.GetTarget().IsEmpty());
}

TEST(ShellLinks, PropertiesOfAFileOrTheConversionError) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("clip.avi"), "12345");
    std::string shown;
    win32::SetAnswerHook([&](const win32::Question& q) {
        shown = q.text;
        return IDOK;
    });
    CShellFolderHelper helper;
    helper.ShowProperties(dir.file("clip.avi").c_str(), nullptr);
    EXPECT_NE(shown.find("Nom : clip.avi"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Taille : 5 octets"), std::string::npos) << shown;
    helper.ShowProperties(dir.file("nothing.avi").c_str(), nullptr);
    EXPECT_EQ(shown, "Error converting items to an ITEMIDLIST\n");
    win32::SetAnswerHook(nullptr);
}
