#include "TestSupport.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/Win32DirectoryScanner.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A database of nodes named by their path below the root: each node lists its children.
struct NodeTree {
    std::map<std::string, std::vector<std::string>> children;
    int scans = 0; // First calls over all scanners
    int alive = 0; // scanners not yet deleted
};

class NodeScanner;

class NodeResult : public IScannerResult {
public:
    NodeResult(NodeTree* tree, std::string path, std::string name)
        : m_tree(tree), m_path(std::move(path)), m_name(std::move(name)) {}
    IScanner* CreateScanner() override;
    const char* GetName() override { return m_name.c_str(); }
    HBITMAP GetThumbnail() override { return nullptr; }

private:
    NodeTree* m_tree;
    std::string m_path;
    std::string m_name;
};

class NodeScanner : public IScanner {
public:
    NodeScanner(NodeTree* tree, std::string path) : m_tree(tree), m_path(std::move(path)) { ++m_tree->alive; }
    ~NodeScanner() override { --m_tree->alive; }
    IScannerResult* First() override {
        ++m_tree->scans;
        m_index = 0;
        return Next();
    }
    IScannerResult* Next() override {
        const std::vector<std::string>& list = m_tree->children[m_path];
        if (m_index >= list.size())
            return nullptr;
        const std::string& name = list[m_index++];
        return new NodeResult(m_tree, m_path + name + "\n", name);
    }
    IScanner* CreateParentScanner() override { return nullptr; }
    const std::string& Path() const { return m_path; }

private:
    NodeTree* m_tree;
    std::string m_path;
    size_t m_index = 0;
};

IScanner* NodeResult::CreateScanner() {
    return new NodeScanner(m_tree, m_path);
}

struct SourcesConfig : CWOXExplorerConfig {
    NodeTree db;
    int discScanners = 0;
    std::string lastDiscText;
    IScanner* CreateDatabaseRootScanner() override { return new NodeScanner(&db, ""); }
    IScanner* CreateDiscScanner(const std::string& text) override {
        ++discScanners;
        lastDiscText = text;
        return new NodeScanner(&db, "disc");
    }
};

TEST(ScannerFactory, FileSystemScannersAreCachedByTheExactLocation) {
    CWOXExplorerConfig config;
    CWOXExplorerScannerFactory& factory = *config.GetScannerFactory();
    IScanner* withSlash = factory.GetScanner("fs::/usr/");
    IScanner* without = factory.GetScanner("fs::/usr");
    ASSERT_TRUE(withSlash && without);
    EXPECT_NE(withSlash, without);
    EXPECT_EQ(factory.GetScanner("fs::/usr/"), withSlash);
    std::string a, b;
    dynamic_cast<Win32DirectoryScanner*>(withSlash)->GetPath(&a);
    dynamic_cast<Win32DirectoryScanner*>(without)->GetPath(&b);
    EXPECT_EQ(a, b);

    IScanner* drives = factory.GetScanner("fs::");
    ASSERT_TRUE(drives);
    dynamic_cast<Win32DirectoryScanner*>(drives)->GetPath(&a);
    EXPECT_EQ(a, "\\");
    for (const char* none : {"fs:", "", "xy::/usr/", "cl::Pages\\", "cl::"})
        EXPECT_EQ(factory.GetScanner(none), nullptr) << none;
    // The configuration supplies no database, album or sixth root here.
    EXPECT_EQ(factory.GetScanner("db::\n"), nullptr);
    EXPECT_EQ(factory.GetScanner("oa::\nAlbum\n"), nullptr);
    EXPECT_EQ(factory.GetScanner("vi::"), nullptr);
}

TEST(ScannerFactory, DiscScannersAreMadeAnewAndTheCacheKeepsTheLast) {
    SourcesConfig config;
    CWOXExplorerScannerFactory& factory = *config.GetScannerFactory();
    IScanner* first = factory.GetScanner("vb::\nTitle 1\n");
    IScanner* second = factory.GetScanner("vb::\nTitle 1\n");
    EXPECT_NE(first, second);
    EXPECT_EQ(config.discScanners, 2);
    EXPECT_EQ(config.lastDiscText, "Title 1");
    // The replaced scanner stays usable until the factory goes.
    EXPECT_EQ(first->First(), nullptr);
    EXPECT_EQ(config.db.alive, 2);
}

TEST(ScannerFactory, DatabasePathsResolveByExactNamesAndCacheOnlyTheTarget) {
    SourcesConfig config;
    config.db.children[""] = {"Genre", "Year"};
    config.db.children["Genre\n"] = {"rock", "Rock", "Jazz"};
    config.db.children["Genre\nRock\n"] = {"Live"};
    CWOXExplorerScannerFactory& factory = *config.GetScannerFactory();

    // Deep path, nothing cached: walked from the root; the levels between are not kept.
    IScanner* live = factory.GetScanner("db::\nGenre\nRock\nLive");
    ASSERT_TRUE(live);
    EXPECT_EQ(dynamic_cast<NodeScanner*>(live)->Path(), "Genre\nRock\nLive\n");
    EXPECT_TRUE(factory.IsCached("db::\nGenre\nRock\nLive\n"));
    EXPECT_TRUE(factory.IsCached("db::\n"));
    EXPECT_FALSE(factory.IsCached("db::\nGenre\n"));
    EXPECT_EQ(config.db.alive, 2); // the root and the target
    EXPECT_EQ(factory.GetScanner("db::\nGenre\nRock\nLive\n"), live);

    // Names count with their case, in every walk: "Rock" is not "rock".
    IScanner* genre = factory.GetScanner("db::\nGenre\n");
    ASSERT_TRUE(genre);
    const int scans = config.db.scans;
    IScanner* rock = factory.GetScanner("db::\nGenre\nRock\n");
    ASSERT_TRUE(rock);
    EXPECT_EQ(dynamic_cast<NodeScanner*>(rock)->Path(), "Genre\nRock\n");
    EXPECT_EQ(config.db.scans, scans + 1); // one scan of the cached parent
    EXPECT_EQ(dynamic_cast<NodeScanner*>(factory.GetScanner("db::\nGenre\nrock\n"))->Path(), "Genre\nrock\n");

    EXPECT_EQ(factory.GetScanner("db::\nGenre\nBlues\n"), nullptr);
    EXPECT_FALSE(factory.IsCached("db::\nGenre\nBlues\n"));
    EXPECT_EQ(factory.GetScanner("db::\nGENRE\nRock\n"), nullptr);
}

} // namespace

#include "explorer/engine/CWOXExplorerViewHandler.h"

namespace {

TEST(ViewHandler, OuterFoldersWinAndNamesKeepTheirCase) {
    CWOXExplorerConfig config;
    CWOXExplorerViewHandler& views = *config.GetViewHandler();
    EXPECT_EQ(views.GetView("fs::/Video/"), 0);
    views.SetView("", 1);
    EXPECT_EQ(views.GetView(""), 0);
    views.SetView("/Video", 2);
    struct Case {
        const char* location;
        int view;
    };
    const Case before[] = {{"fs::/Video/", 2}, {"/Video/Clips", 2}, {"/video/", 0}, {"/Videos/", 0}};
    for (const Case& c : before)
        EXPECT_EQ(config.GetViewForPath(c.location), c.view) << c.location;
    views.SetView("fs::/", 3);
    const Case after[] = {{"/Video/Clips/", 3}, {"/Video/", 2}, {"fs::", 0}, {"fs::\\", 0}};
    for (const Case& c : after)
        EXPECT_EQ(views.GetView(c.location), c.view) << c.location;
    views.SetView("fs::", 1);
    EXPECT_EQ(views.GetView(""), 1); // the drive list
    views.SetView("db::\nGenre", 4);
    EXPECT_EQ(views.GetView("db::\nGenre\n"), 4);
    EXPECT_EQ(views.GetView("db::\nGenre\nRock"), 4);
}

} // namespace

namespace {

TEST(ExplorerConfig, WhatItDoesNotHaveAnswersNotAvailable) {
    CWOXExplorerConfig config;
    EXPECT_EQ(config.CreateDatabaseRootScanner(), nullptr);
    EXPECT_EQ(config.CreateAlbumRootScanner(), nullptr);
    EXPECT_EQ(config.CreateDiscScanner("Title 1"), nullptr);
    EXPECT_EQ(config.CreateSixthRootScanner(), nullptr);
    EXPECT_FALSE(config.RefreshFileList(nullptr, "fs::/tmp/"));
    EXPECT_FALSE(config.OnDeviceChange(0x8000, 0));
    std::string root;
    EXPECT_TRUE(config.GetRootName(&root));
    EXPECT_EQ(root, "Root");

    // Per-folder filters: an exact key wins, else the first key in order that begins the path.
    CWOXFolderScannerFilter videos, clips;
    videos.SetFlags(kFilterAcceptFolders);
    clips.SetFlags(kFilterAcceptFiles);
    config.SetFolderFilter("/Video/", videos);
    config.SetFolderFilter("/Video/Clips/", clips);
    ASSERT_NE(config.FindFolderFilter("/Video/Clips/"), nullptr);
    EXPECT_EQ(config.FindFolderFilter("/Video/Clips/")->GetFlags(), kFilterAcceptFiles);
    EXPECT_EQ(config.FindFolderFilter("/Video/Clips/x/")->GetFlags(), kFilterAcceptFolders);
    EXPECT_EQ(config.FindFolderFilter("/Other/"), nullptr);
}

} // namespace
