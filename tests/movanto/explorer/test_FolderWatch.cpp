/*
 * Checks how a configuration watches folders and passes a change on to its file lists. WatchFolder
 * sets the places, the tests change files on disc, and OnFolderWatchTick, called by hand here,
 * looks for changes and asks RefreshFileList for each list made with that configuration. The last
 * test covers a refill that took long, after which some refreshes pass without one.
 */
#include "TestSupport.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Notes the path of each refresh instead of filling the list, so a test can count the calls.
class RecordingConfig : public CWOXExplorerConfig {
public:
    BOOL RefreshFileList(CWOXExplorerWoxtlcFileList* list, const std::string& path) override {
        refreshed.push_back(path);
        (void)list;
        return TRUE;
    }
    std::vector<std::string> refreshed;
};

// With FALSE the new place replaces those watched before; with TRUE it's added to them. Places are
// kept with their prefix and a closing separator, whatever form the caller used.
TEST(FolderWatch, WatchesTheShownFolderAndKeepsOthersOnlyWhenAsked) {
    testsupport::ScopedTempDir a, b;
    CWOXExplorerConfig config;
    ASSERT_TRUE(config.WatchFolder("fs::" + a.str(), FALSE));
    EXPECT_EQ(config.GetWatchedLocations(), std::vector<std::string>{"fs::" + a.str() + "/"});
    config.WatchFolder(b.str(), FALSE); // a plain path is a file-system place
    EXPECT_EQ(config.GetWatchedLocations(), std::vector<std::string>{"fs::" + b.str() + "/"});
    config.WatchFolder("fs::" + a.str() + "/", TRUE);
    EXPECT_EQ(config.GetWatchedLocations().size(), 2u);
    config.WatchFolder("db::\nAll", TRUE); // nothing to watch there
    config.WatchFolder("fs::" + a.str() + "/missing", TRUE);
    EXPECT_EQ(config.GetWatchedLocations().size(), 2u);
    EXPECT_TRUE(config.StopFolderWatch());
    EXPECT_TRUE(config.GetWatchedLocations().empty());
}

TEST(FolderWatch, ATickRefreshesEveryListOnceForAChangedFolder) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "x" / "y");
    RecordingConfig config;
    CWOXExplorerWoxtlcFileList first(&config), second(&config);
    ASSERT_TRUE(config.WatchFolder("fs::" + dir.str(), FALSE));
    config.OnFolderWatchTick();
    EXPECT_TRUE(config.refreshed.empty());

    testsupport::WriteFileText(dir.path() / "x" / "y" / "a.avi", "a");
    testsupport::WriteFileText(dir.path() / "x" / "b.avi", "b");
    config.OnFolderWatchTick();
    // Two files changed at two depths, yet each list is refreshed once, and with the watched
    // folder's location, not that of x or y. The two equal entries stand for the two lists.
    EXPECT_EQ(config.refreshed, (std::vector<std::string>{"fs::" + dir.str() + "/", "fs::" + dir.str() + "/"}));
    config.refreshed.clear();
    config.OnFolderWatchTick();
    EXPECT_TRUE(config.refreshed.empty());

    // While suspended the change waits; the next tick after resuming takes it.
    EXPECT_FALSE(config.SuspendFolderWatch(TRUE));
    std::filesystem::remove(dir.path() / "x" / "b.avi");
    config.OnFolderWatchTick();
    EXPECT_TRUE(config.refreshed.empty());
    EXPECT_TRUE(config.SuspendFolderWatch(FALSE));
    config.OnFolderWatchTick();
    EXPECT_EQ(config.refreshed.size(), 2u);

    // A watched folder that is removed leaves no stale watch behind.
    config.refreshed.clear();
    std::filesystem::remove_all(dir.path() / "x");
    config.OnFolderWatchTick();
    EXPECT_EQ(config.refreshed.size(), 2u);
    EXPECT_TRUE(config.StopFolderWatch());
}

TEST(FolderWatch, ALongRefillLetsTicksPass) {
    struct Case {
        double took;
        int skipped;
    };
    // Each skipped refresh works off about one second until less than half a second is left: 2.3
    // goes to 1.3 and 0.3, which is two skips, while 0.4 is low enough for none.
    const Case cases[] = {{0.0, 0}, {0.4, 0}, {0.6, 1}, {1.4, 1}, {2.3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.took);
        CWOXExplorerConfig config;
        CWOXExplorerWoxtlcFileList list(&config);
        config.SetLastRefreshSeconds(c.took);
        int skipped = 0;
        // The limit of 10 ends the loop should the time never fall.
        while (config.GetLastRefreshSeconds() >= 0.5 && skipped < 10) {
            EXPECT_TRUE(config.RefreshFileList(&list, "fs::/"));
            ++skipped;
        }
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_TRUE(config.RefreshFileList(&list, "fs::/")); // this one refills
        EXPECT_LT(config.GetLastRefreshSeconds(), 0.5);
    }
    EXPECT_FALSE(CWOXExplorerConfig().RefreshFileList(nullptr, "fs::/"));
}

} // namespace
