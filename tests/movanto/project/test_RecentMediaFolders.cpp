// The recent media folders: newest first, at most 16, no duplicates in any letter case, folders
// without their trailing separator but drive roots with theirs, database paths whole.
#include "project/RecentMediaFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecentMediaFolders, EntriesAreTheFoldersOfThePaths) {
    struct Case {
        const char* path;
        const char* entry;
    } cases[] = {
        {"C:\\Videos\\Vacances\\clip.avi", "C:\\Videos\\Vacances"},
        {"C:\\clip.avi", "C:\\"},
        {"C:\\Videos\\\\clip.avi", "C:\\Videos"},
        {"/media/films/clip.avi", "/media/films"},
        {"/clip.avi", "/"},
        {"db::Collection\\Été 2026", "db::Collection\\Été 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ClearRecentFolders();
        AddRecentFolder(c.path);
        EXPECT_EQ(GetRecentFolders(), std::vector<std::string>{c.entry});
    }
    ClearRecentFolders();
    AddRecentFolder("clip.avi"); // no folder at all
    AddRecentFolder("");
    AddRecentFolder(nullptr);
    EXPECT_TRUE(GetRecentFolders().empty());
}

TEST(RecentMediaFolders, NewestFirstWithoutDuplicatesAndAtMostSixteen) {
    ClearRecentFolders();
    for (int i = 0; i < 17; ++i)
        AddRecentFolder(("/media/f" + std::to_string(i) + "/clip.avi").c_str());
    std::vector<std::string> folders = GetRecentFolders();
    ASSERT_EQ(folders.size(), 16u);
    EXPECT_EQ(folders.front(), "/media/f16");
    EXPECT_EQ(folders.back(), "/media/f1"); // the oldest dropped
    AddRecentFolder("/MEDIA/F5/other.avi");
    folders = GetRecentFolders();
    ASSERT_EQ(folders.size(), 16u);
    EXPECT_EQ(folders.front(), "/MEDIA/F5");
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "/media/f5"), 0);
    ClearRecentFolders();
}

} // namespace
