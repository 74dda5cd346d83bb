/*
 * Tests the online album against a fake service, from the address check up to the photos in a file
 * list. The fixture registers a factory for FakeAlbumScanner, whose calls are logged in g_service
 * and whose answers are steered from there. Element, Photo, Level and PhotoLevel supply the
 * album's contents. Some tests use ExplorerOnlineAlbum directly, others go through
 * CExplorerConfigZeza, which opens and closes the connection as the current place changes.
 */
#include "ExplorerV3/ExplorerOnlineAlbum.h"

#include "AbsentFile.h"
#include "ConfigurationFixture.h"
#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerClipboard.h"
#include "ExplorerV3/ExplorerFileTypes.h"
#include "ExplorerV3/ExplorerServices.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "shell/AppObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

// An album element as the service's scanners hand them out.
class Element : public explorertest::AbsentFile, public COAScannerElement {
public:
    // An element has two unrelated bases: the name comes from the scan result, the kind from
    // COAScannerElement. Code that holds one side reaches the other with dynamic_cast.
    Element(const std::string& name, int kind) : AbsentFile(name, explorertest::kFixed, ""), m_kind(kind) {}
    int GetElementKind() override { return m_kind; }

private:
    int m_kind;
};

// A photo of the album: asking whether it is there fetches it, and its full path is then the local
// copy (before, the place the copy will take).
class Photo : public Element {
public:
    Photo(const std::string& name, std::string copy, bool fetchable)
        : Element(name, kPhoto), m_copy(std::move(copy)), m_fetchable(fetchable) {}
    // The path changes with the state: one.jpg is "one.jpg.pending" until it has been fetched. A
    // null target gives FALSE.
    BOOL GetFullPath(std::string* path) override {
        return path ? (*path = m_fetched ? m_copy : m_copy + ".pending", TRUE) : FALSE;
    }
    // The question has a side effect: the first call on a fetchable photo writes the local copy.
    // TRUE only means that the question was answered; whether the photo is there is in *exists.
    BOOL Exists(BOOL* exists) override {
        if (m_fetchable && !m_fetched) {
            FILE* f = std::fopen(m_copy.c_str(), "wb");
            // The photo counts as fetched only if the file could be opened and written; otherwise
            // the next call tries again.
            m_fetched = f && std::fputs("jpeg", f) >= 0;
            if (f)
                std::fclose(f);
        }
        return exists ? (*exists = m_fetched, TRUE) : FALSE;
    }

private:
    std::string m_copy;
    bool m_fetchable;
    bool m_fetched = false;
};

// One level of the album: new results of the given names and kinds, in order.
class Level : public IScanner {
public:
    explicit Level(std::vector<std::pair<std::string, int>> items) : m_items(std::move(items)) {}
    // Starts again from the beginning, so the same level can be walked more than once.
    IScannerResult* First() override {
        m_at = 0;
        return Next();
    }
    IScannerResult* Next() override {
        if (m_at >= m_items.size())
            return nullptr;
        const auto& item = m_items[m_at++];
        // Each step hands out a new object and keeps no pointer to it.
        return new Element(item.first, item.second);
    }
    IScanner* CreateParentScanner() override { return nullptr; }

private:
    std::vector<std::pair<std::string, int>> m_items;
    size_t m_at = 0;
};

// What the registered album service was asked.
struct Service {
    // Refused attempts are logged as well, so the length of this list is the number of times a
    // connection was tried.
    std::vector<std::string> connects;
    bool refuse = false;
    bool connected = false;
    // This list and uploads grow together: the same index gives the album and the files sent into
    // it.
    std::vector<std::string> uploadedInto;
    std::vector<std::vector<std::string>> uploads;
    std::vector<std::string> deleted;
    bool deleteAnswer = true;
    // The album's root holds these photos (name, local copy, fetched) instead of its container.
    std::vector<std::tuple<std::string, std::string, bool>> photos;
} g_service;

// Reads the photos from g_service at each step, so a test has to fill them before the album is
// listed. Each walk makes new Photo objects, which start out as not fetched.
class PhotoLevel : public IScanner {
public:
    IScannerResult* First() override {
        m_at = 0;
        return Next();
    }
    IScannerResult* Next() override {
        if (m_at >= g_service.photos.size())
            return nullptr;
        const auto& [name, copy, fetched] = g_service.photos[m_at++];
        return new Photo(name, copy, fetched);
    }
    IScanner* CreateParentScanner() override { return nullptr; }

private:
    size_t m_at = 0;
};

class FakeAlbumScanner : public COAScanner {
public:
    bool ConnectAlbumService(const std::string& address) override {
        g_service.connects.push_back(address);
        // Sets the connection state and returns it in one go; a refusal also clears an earlier
        // connection.
        return g_service.connected = !g_service.refuse;
    }
    bool DisconnectAlbumService() override {
        g_service.connected = false;
        return true;
    }
    bool IsConnected() override { return g_service.connected; }
    // The root shows the test's photos if there are some, otherwise a single container named
    // "Familie".
    IScanner* CreateAlbumScanner() override {
        if (!g_service.photos.empty())
            return new PhotoLevel;
        return new Level({{"Familie", COAScannerElement::kContainer}});
    }
    bool CreateAlbum(const std::string&, COAScannerElement*) override { return true; }
    bool DeleteAlbumItem(COAScannerElement* element) override {
        // COAScannerElement is not used for the name here, so the cast crosses over to the scan
        // result side of the same object.
        g_service.deleted.push_back(dynamic_cast<IScannerResult*>(element)->GetName());
        return g_service.deleteAnswer;
    }
    bool UploadFiles(COAScannerElement* album, const std::vector<std::string>& paths) override {
        g_service.uploadedInto.push_back(dynamic_cast<IScannerResult*>(album)->GetName());
        g_service.uploads.push_back(paths);
        return true;
    }
};

class OnlineAlbum : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // The log is global because the scanners are made by the code under test, out of the
        // fixture's reach. It is emptied here, so nothing carries over from the test before.
        g_service = Service{};
        // The table is copied, changed in one place and set again, so the other services stay as
        // they were.
        TExplorerServices services = ExplorerServices();
        services.createAlbumScanner = [] { return static_cast<COAScanner*>(new FakeAlbumScanner); };
        SetExplorerServices(&services);
        CNelk4App::WriteSettingString("WEB", "SyncURL", "https://album.example/xml");
    }
    void TearDown() override {
        TExplorerServices services = ExplorerServices();
        // Takes the fake out of the shared table, so later tests do not get an album service from
        // here.
        services.createAlbumScanner = nullptr;
        SetExplorerServices(&services);
        ConfigurationTest::TearDown();
    }
};

TEST(OnlineAlbumAddress, OnlyHttpsOrAServiceOnThisMachineIsConnectedTo) {
    const struct {
        const char* address;
        bool usable;
    } cases[] = {
        {"https://album.example/xml", true},   {"http://album.example/xml", false},
        {"http://127.0.0.1:8080/xml", true},   {"http://localhost/xml", true},
        {"http://[::1]:9/xml", true},          {"http://127.0.0.1.evil.example/", false},
        {"http://localhost.example/", false},  {"http://user@127.0.0.1/", true},
        {"http://127.0.0.1@evil.example/", false}, {"ftp://album.example/", false},
        {"https://", false},                   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplorerOnlineAlbum::IsUsableAddress(c.address), c.usable) << c.address;
}

// A line feed at the end makes no difference: with or without it, "Sommer" is the last component
// and its parent keeps the line feed after "Familie". The root has neither parent nor last
// component, and a location of another scheme gives empty strings too.
TEST(OnlineAlbumAddress, LocationsGoUpByLineFeeds) {
    const struct {
        const char* location;
        const char* parent;
        const char* last;
    } cases[] = {
        {"oa::\nFamilie\nSommer\n", "oa::\nFamilie\n", "Sommer"},
        {"oa::\nFamilie\nSommer", "oa::\nFamilie\n", "Sommer"},
        {"oa::\nFamilie\n", "oa::\n", "Familie"},
        {"oa::\n", "", ""},
        {"db::\nPhotos\n", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExplorerOnlineAlbum::ParentLocation(c.location), c.parent) << c.location;
        EXPECT_EQ(ExplorerOnlineAlbum::LastComponent(c.location), c.last) << c.location;
    }
}

TEST_F(OnlineAlbum, ConnectsOnceWithTheAddressReadOnceAndAgainAfterClosing) {
    ExplorerOnlineAlbum album;
    EXPECT_FALSE(album.Close()); // no scanner yet
    ASSERT_TRUE(album.Open());
    // The new address must have no effect, since this object has already read the setting. The
    // second Open finds the connection standing and does not connect again.
    CNelk4App::WriteSettingString("WEB", "SyncURL", "https://other.example/xml");
    EXPECT_TRUE(album.Open());
    EXPECT_EQ(g_service.connects, std::vector<std::string>{"https://album.example/xml"});
    EXPECT_TRUE(album.Close());
    EXPECT_FALSE(album.IsConnected());
    // Asking for the root scanner after Close opens the connection by itself, still with the
    // address read first. That is why the same address is logged twice.
    std::unique_ptr<IScanner> root(album.CreateRootScanner());
    ASSERT_TRUE(root);
    EXPECT_EQ(g_service.connects, (std::vector<std::string>{"https://album.example/xml", "https://album.example/xml"}));
}

TEST_F(OnlineAlbum, AFileSystemOrDatabasePlaceEndsTheConnection) {
    CExplorerConfigZeza config;
    std::unique_ptr<IScanner> root(config.CreateAlbumRootScanner());
    ASSERT_TRUE(root);
    // Scheme 3 leaves the connection open, while 2 and 1 close it. Asking for a root scanner in
    // between connects anew, which makes two connects in all.
    config.SetCurrentScheme(3);
    EXPECT_TRUE(config.OnlineAlbum().IsConnected());
    config.SetCurrentScheme(2);
    EXPECT_FALSE(config.OnlineAlbum().IsConnected());
    root.reset(config.CreateAlbumRootScanner());
    config.SetCurrentScheme(1);
    EXPECT_FALSE(config.OnlineAlbum().IsConnected());
    EXPECT_EQ(g_service.connects.size(), 2u);
}

TEST_F(OnlineAlbum, NoLoginGoesOutInTheClearAndARefusedOneGivesNoScanner) {
    CNelk4App::WriteSettingString("WEB", "SyncURL", "http://album.example/xml");
    ExplorerOnlineAlbum plain;
    EXPECT_FALSE(plain.Open());
    // The address is turned down before the service is called, so the log stays empty.
    EXPECT_TRUE(g_service.connects.empty());

    CNelk4App::WriteSettingString("WEB", "SyncURL", "https://album.example/xml");
    g_service.refuse = true; // offline, or the service did not answer in time
    CExplorerConfigZeza config;
    // A refusal is not remembered: both requests reach the service, which gives the two logged
    // attempts. Without a connection, creating an album returns an empty string and deleting
    // returns false.
    EXPECT_EQ(config.CreateAlbumRootScanner(), nullptr);
    EXPECT_EQ(config.CreateAlbumRootScanner(), nullptr); // tried again on the next request
    EXPECT_EQ(g_service.connects.size(), 2u);
    EXPECT_FALSE(config.IsOnlineAlbumActive());
    EXPECT_TRUE(config.CreateOnlineAlbum().empty());
    EXPECT_FALSE(config.DeleteOnlineAlbumItems());
}

TEST_F(OnlineAlbum, WithoutAServiceTheAlbumIsNotAvailable) {
    TExplorerServices services = ExplorerServices();
    // Without a factory there is no scanner to connect with, so Open fails even though the fixture
    // has set a usable address.
    services.createAlbumScanner = nullptr;
    SetExplorerServices(&services);
    ExplorerOnlineAlbum album;
    EXPECT_FALSE(album.Open());
    EXPECT_EQ(album.CreateRootScanner(), nullptr);
    // Close returns true here after a failed Open, whereas on an album that was never opened it
    // returns false.
    EXPECT_TRUE(album.Close()); // nothing to log out of
}

TEST_F(OnlineAlbum, FilesGoOnlyIntoTheAlbumShown) {
    const std::vector<std::string> files{"/home/u/a.jpg", "/home/u/b.jpg"};
    const struct {
        const char* location;
        const char* album; // null: nothing uploaded
    } cases[] = {
        {"oa::\nFamilie\nSommer\n", "Sommer"}, // not "Somm", whose name is only part of the path
        {"oa::\nFamilie\nWinter\n", nullptr},  // a container receives nothing
        {"oa::\nFamilie\nHerbst\n", nullptr},  // not in its parent
        {"oa::\n", nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty log, so uploads of the row before cannot be taken for its
        // own.
        g_service = Service{};
        ExplorerOnlineAlbum album;
        ASSERT_TRUE(album.Open());
        // The level shown is walked for an album whose full name is the last component of the
        // location. "Sommer" is in it twice, yet the files must go out just once.
        Level parent({{"Somm", COAScannerElement::kAlbum},
                      {"Winter", COAScannerElement::kContainer},
                      {"Sommer", COAScannerElement::kAlbum},
                      {"Sommer", COAScannerElement::kAlbum}});
        EXPECT_EQ(album.UploadIntoShownAlbum(&parent, c.location, files), c.album != nullptr) << c.location;
        if (c.album) {
            EXPECT_EQ(g_service.uploadedInto, std::vector<std::string>{c.album}) << c.location;
            EXPECT_EQ(g_service.uploads.front(), files);
        } else {
            EXPECT_TRUE(g_service.uploadedInto.empty()) << c.location;
        }
    }
}

TEST_F(OnlineAlbum, OnlyPhotosAreDeletedAndTheLastDeletionAnswers) {
    ExplorerOnlineAlbum album;
    ASSERT_TRUE(album.Open());
    Element photo1("p1.jpg", COAScannerElement::kPhoto), photo2("p2.jpg", COAScannerElement::kPhoto);
    Element albumElement("Sommer", COAScannerElement::kAlbum);
    // With no photo among the elements nothing is sent to the service, and the answer is false.
    EXPECT_FALSE(album.DeleteElements({&albumElement}));
    EXPECT_TRUE(g_service.deleted.empty());
    // The album and the null pointer are passed over, and the two photos are deleted in the order
    // given.
    EXPECT_TRUE(album.DeleteElements({&photo1, &albumElement, nullptr, &photo2}));
    EXPECT_EQ(g_service.deleted, (std::vector<std::string>{"p1.jpg", "p2.jpg"}));
    g_service.deleteAnswer = false;
    EXPECT_FALSE(album.DeleteElements({&photo1}));

    // One file is asked about by its name; for several the text gives the number and the name is
    // not used. A non-breaking space keeps the question mark on the line of the last word.
    EXPECT_EQ(ExplorerOnlineAlbum::DeleteQuestion(1, "p1.jpg"),
              "Souhaitez-vous vraiment supprimer le fichier p1.jpg\u00a0?");
    EXPECT_EQ(ExplorerOnlineAlbum::DeleteQuestion(3, "p1.jpg"),
              "Voulez-vous vraiment supprimer les 3 fichiers sélectionnés\u00a0?");
}

// While the album shows, its photos are used by their local copies: the selection's paths (the
// text the program asks for and the clipboard's copy), and a photo not fetched yet keeps its
// picture instead of the missing file's.
TEST_F(OnlineAlbum, PhotosAreUsedByTheirLocalCopies) {
    testsupport::ScopedTempDir copies;
    const std::string one = copies.str() + "/one.jpg", two = copies.str() + "/two.jpg";
    // Both photos are on the service, but only the first can be fetched. They must be set before
    // the list opens the album, because the root is chosen by whether there are photos.
    g_service.photos = {{"one.jpg", one, true}, {"two.jpg", two, false}};
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr));
    CExplorerConfigZeza config;
    CWOXExplorerWoxtlcFileList list{&config};
    ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
    list.SetViewMode(kViewDetails);
    config.SetActiveFileList(&list);
    list.SetExplorerListFolder("oa::\n");
    ASSERT_TRUE(config.IsOnlineAlbumActive());
    // The lines are sorted by name into fixed places, 0 for "one" and 1 for the other, so the test
    // does not rely on the order the list shows them in.
    CWOX_WOXTLCViewItem* lines[2] = {};
    for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
        if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item))
            lines[std::string(entry->GetText(1)).rfind("one", 0) == 0 ? 0 : 1] = item;
    ASSERT_NE(lines[0], nullptr);
    ASSERT_NE(lines[1], nullptr);
    // Taken before anything asks whether the photo exists, so it is still the pending path.
    const std::string listed = CWOXExplorerWoxtlcFileList::GetItemEntry(lines[0])->GetPath();
    EXPECT_EQ(listed, one + ".pending");

    // Asking for the local path fetches the photo first, so the answer is the finished copy and no
    // longer the path the line was listed with.
    EXPECT_EQ(config.LocalPathOf(lines[0]), one);
    list.GetView()->SelectItem(lines[0], TRUE, FALSE);
    std::vector<std::string> paths;
    ASSERT_TRUE(config.GetSelectedLocalPaths(&paths));
    EXPECT_EQ(paths, std::vector<std::string>({one}));
    // The copy command must put the local copy on the clipboard, not the path stored in the line.
    ASSERT_TRUE(config.DispatchCommand(33293));
    ASSERT_TRUE(::OpenClipboard(nullptr));
    // The handle belongs to the clipboard, so the paths are read out before it is closed.
    const std::vector<std::string> copied =
        explorerv3::ReadDropFilesBlock(static_cast<HGLOBAL>(::GetClipboardData(CF_HDROP))).paths;
    ::CloseClipboard();
    EXPECT_EQ(copied, std::vector<std::string>({one}));

    auto* unfetched = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(lines[1]);
    ASSERT_NE(unfetched, nullptr);
    // This photo cannot be fetched and has no local copy, but while the album is active that must
    // not turn its picture into the one for a missing file.
    EXPECT_NE(config.GetEntryIcon(unfetched, FALSE), explorerv3::kImageMissingFile);

    // Elsewhere the same lines are the files they name.
    config.CloseAlbumConnection();
    EXPECT_FALSE(config.IsOnlineAlbumActive());
    // With the connection closed the line gives the path it was listed with again, although the
    // photo has been fetched meanwhile.
    EXPECT_EQ(config.LocalPathOf(lines[0]), listed);
    // The list is detached from the configuration before its window goes, and the child window is
    // destroyed before its owner.
    config.SetActiveFileList(nullptr);
    list.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
