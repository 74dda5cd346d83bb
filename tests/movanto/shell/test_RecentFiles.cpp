#include "shell/RecentFiles.h"

#include "ShellTestFixture.h"

#include <gtest/gtest.h>

TEST(RecentFiles, MostRecentFirstWithoutDuplicatesAndLimited) {
    shelltest::SettingsFile f;
    CRecentFileList list(3);
    for (const char* p : {"/a.ovq", "/b.ovq", "/c.ovq", "/a.ovq", "/d.ovq", ""})
        list.Add(p);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list[0], "/d.ovq");
    EXPECT_STREQ(list[1], "/a.ovq");
    EXPECT_STREQ(list[2], "/c.ovq");
    ASSERT_TRUE(list.WriteList());

    CRecentFileList again(3);
    again.ReadList();
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_STREQ(again[1], "/a.ovq");
    // Fewer entries after a removal: the freed key is removed from the file.
    again.Remove(0);
    ASSERT_TRUE(again.WriteList());
    EXPECT_EQ(f.Text().find("File3"), std::string::npos) << f.Text();
}

TEST(RecentFiles, ProgramListIsWrittenOnEveryAdd) {
    shelltest::SettingsFile f;
    CStringArray files;
    AddToRecentFileList("/before.ovq"); // no list yet: ignored
    CreateRecentFileList();
    AddToRecentFileList("/x.ovq");
    AddToRecentFileList("/y.dip");
    GetRecentFileList(files);
    ASSERT_EQ(files.GetSize(), 2);
    EXPECT_STREQ(files[0], "/y.dip");
    EXPECT_STREQ(CNelk4App::ReadSettingString("Recent File List", "File2", ""), "/x.ovq");
    DestroyRecentFileList();
    GetRecentFileList(files);
    EXPECT_EQ(files.GetSize(), 0);
}
