// Whole and streamed downloads into the type folders, their use (packages, archives, media into
// the arrangement), and what a refused, failed or hostile download leaves: nothing.
#include "online/catalogue/CatalogueDownloads.h"
#include "online/catalogue/TaskPackages.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace catalogue;

namespace {

// What the fake program saw and answers; one test at a time.
struct Seen {
    // The test's temporary folder. Resetting g_seen clears it, so it has to be set again after
    // each reset, before the fake host is asked for a folder.
    std::string root;
    bool replace = false;
    bool takeFiles = true;
    bool room = true;
    bool unzipMissing = false;
    // What the fake host answers for any file. In the tests below, 45 and 51 lead to an insertion
    // and 0 does not, except for a .tak file.
    int32_t importType = 45;
    int packageResult = kTaskPackageRan;
    int noRoomTold = 0;
    std::vector<std::string> asked, messages, unzipped, packages;
    std::vector<std::pair<std::string, int32_t>> inserted;
} g_seen;

// The lambdas capture nothing and read g_seen when they are called. A test can therefore change an
// answer while the object under test lives, and the fixture can build downloads before SetUp has
// set the root.
TDownloadHost FakeHost() {
    TDownloadHost host;
    host.folderOf = [](TypeFolder kind) {
        // Indexed by the value of the enum, so the order of the names must follow TypeFolder:
        // Backups is "Sauvegarde", Music is "Musique". The last name, ".", leads to the root
        // itself. The folder is created on demand and returned with a closing slash.
        const char* names[] = {"Sauvegarde", "iStory", "Musique", "Photo & vidéo", "Textes", "."};
        const fs::path folder = fs::path(g_seen.root) / names[static_cast<int>(kind)];
        fs::create_directories(folder);
        return folder.string() + "/";
    };
    host.askReplace = [](const std::string& name) {
        g_seen.asked.push_back(name);
        return g_seen.replace;
    };
    host.tellNoRoom = [] { ++g_seen.noRoomTold; };
    host.tellMessage = [](const char* text) { g_seen.messages.push_back(text); };
    host.takeFiles = [] { return g_seen.takeFiles; };
    host.importType = [](const std::string&) { return g_seen.importType; };
    // Track 2 differs from the -1 that ordinary media get, so a test can tell that the default
    // track was asked for.
    host.defaultTrack = [](const std::string&) { return int32_t(2); };
    host.insertMedia = [](const std::string& path, int32_t track) {
        g_seen.inserted.emplace_back(path, track);
        return true;
    };
    // Path and origin are joined into one string so that a single comparison covers both.
    host.runTaskPackage = [](const std::string& path, const std::string& origin) {
        g_seen.packages.push_back(path + " from " + origin);
        return g_seen.packageResult;
    };
    // A missing library is reported through the flag together with a false result, and nothing is
    // recorded as unzipped.
    host.unzipAll = [](const std::string& archive, const std::string& folder, bool* missing) {
        *missing = g_seen.unzipMissing;
        if (!g_seen.unzipMissing)
            g_seen.unzipped.push_back(archive + " into " + folder);
        return !g_seen.unzipMissing;
    };
    // Ignores the size: room decides the answer, so no test depends on the real disk.
    host.hasRoomFor = [](const std::string&, uint64_t) { return g_seen.room; };
    return host;
}

class CatalogueDownloads : public ::testing::Test {
protected:
    void SetUp() override {
        // g_seen is global and outlives each test, so everything is put back to its defaults, not
        // just the root.
        g_seen = Seen();
        g_seen.root = dir.path().string();
    }
    // Every file below the root, relative.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        // Counts regular files only, so the empty type folders that folderOf creates do not show,
        // while a partial file under a temporary name does.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), dir.path()).string());
        // The order of a directory iteration is unspecified; sorting makes the list comparable.
        std::sort(files.begin(), files.end());
        return files;
    }
    // Declared before downloads and therefore destroyed after it: a stream still open at the end
    // of a test is dropped while its folder exists.
    testsupport::ScopedTempDir dir;
    CCatalogueDownloads downloads{FakeHost()};
};

// The explicit length keeps the zero byte near the end, where a plain C string would stop. The 25
// bytes include the literal's own closing zero, so a larger number would read past the array.
const std::string kMusic("ID3\x03 some music bytes \x00\xff", 25);

// The query is cut from the name and its capitals are kept, although the folder is found without
// regard to case. Ordinary media are inserted with track -1.
TEST_F(CatalogueDownloads, AWholeFileLandsInItsTypeFolderAndGoesIntoTheArrangement) {
    ASSERT_EQ(
        downloads.WholeFileDownloaded("https://cat.example/files/Clip.MP3?x=1", kMusic.data(), kMusic.size()),
        S_OK);
    const std::string path = g_seen.root + "/Musique/Clip.MP3";
    EXPECT_EQ(testsupport::ReadFileText(path), kMusic);
    EXPECT_EQ(Files(), std::vector<std::string>{"Musique/Clip.MP3"});
    EXPECT_EQ(g_seen.inserted, (std::vector<std::pair<std::string, int32_t>>{{path, -1}}));
    EXPECT_EQ(downloads.UsedFlag(), 1);
    EXPECT_EQ(downloads.LastHandledFile(), path);
}

// Each row spoils one thing. Unusable arguments give E_INVALIDARG; an address that ends in a
// slash, and so has no name, or a full disk gives E_FAIL.
TEST_F(CatalogueDownloads, BadWholeDownloadsAreRefusedAndWriteNothing) {
    const struct {
        const char* name;
        const char* url;
        const void* data;
        uint64_t size;
        bool room;
        HRESULT result;
    } cases[] = {
        {"size 0", "https://cat.example/a.mp3", kMusic.data(), 0, true, E_INVALIDARG},
        {"no data", "https://cat.example/a.mp3", nullptr, 4, true, E_INVALIDARG},
        {"no address", nullptr, kMusic.data(), 4, true, E_INVALIDARG},
        {"no name", "https://cat.example/dir/", kMusic.data(), 4, true, E_FAIL},
        {"no room", "https://cat.example/a.mp3", kMusic.data(), 4, false, E_FAIL},
    };
    for (const auto& c : cases) {
        g_seen.room = c.room;
        EXPECT_EQ(downloads.WholeFileDownloaded(c.url, c.data, c.size), c.result) << c.name;
    }
    EXPECT_TRUE(Files().empty());
    // Only the last row reports a lack of room, so the message comes once.
    EXPECT_EQ(g_seen.noRoomTold, 1);
    EXPECT_EQ(downloads.UsedFlag(), 0); // set by a used download only
}

TEST_F(CatalogueDownloads, AStreamedFileHasItsNameOnlyWhenComplete) {
    // Size 0 stands for an unknown size. Of the path only the last component is used, so the file
    // goes to Musique; taken literally from there, it would end up in "outside" next to the test's
    // folder, which is checked below.
    ASSERT_EQ(downloads.StreamBegin("../../outside/Big.mp3", 0), S_OK);
    const std::string path = g_seen.root + "/Musique/Big.mp3";
    std::string sent;
    for (int i = 0; i < 50; ++i) {
        // Every piece differs by its number, and the filler letter changes with it: piece 0 is 7
        // characters and 1000 times "a", piece 27 is 8 characters and 1000 times "b". A lost or
        // misplaced piece therefore changes the result. Together they make 50390 bytes.
        const std::string piece = "piece " + std::to_string(i) + std::string(1000, char('a' + i % 26));
        ASSERT_EQ(downloads.StreamData(piece.data(), static_cast<uint32_t>(piece.size())), S_OK);
        sent += piece;
        EXPECT_FALSE(fs::exists(path)) << "a partial file under the final name";
    }
    ASSERT_EQ(downloads.StreamEnd(), S_OK);
    EXPECT_EQ(testsupport::ReadFileText(path), sent);
    EXPECT_EQ(Files(), std::vector<std::string>{"Musique/Big.mp3"});
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside"));
    EXPECT_EQ(g_seen.inserted.size(), 1u);
    EXPECT_EQ(downloads.StreamEnd(), E_FAIL); // nothing open any more
}

// The question carries the bare name and comes at StreamBegin, before any data. After a refusal no
// stream is open, so data and end fail as well.
TEST_F(CatalogueDownloads, ARefusedReplacementKeepsTheOldFileAndTheStreamStaysShut) {
    const std::string path = g_seen.root + "/Musique/Song.mp3";
    fs::create_directories(g_seen.root + "/Musique");
    testsupport::WriteFileText(path, "old");
    g_seen.replace = false;
    EXPECT_EQ(downloads.StreamBegin("Song.mp3", 3), E_FAIL);
    EXPECT_EQ(g_seen.asked, std::vector<std::string>{"Song.mp3"});
    EXPECT_EQ(downloads.StreamData("new", 3), E_FAIL);
    EXPECT_EQ(downloads.StreamEnd(), E_FAIL);
    EXPECT_EQ(testsupport::ReadFileText(path), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"Musique/Song.mp3"});

    // Agreed: the old file stays until the new one is whole.
    g_seen.replace = true;
    ASSERT_EQ(downloads.StreamBegin("Song.mp3", 3), S_OK);
    ASSERT_EQ(downloads.StreamData("new", 3), S_OK);
    // All three bytes have been sent, yet the old text is still there: the replacement happens in
    // StreamEnd, not with the last piece.
    EXPECT_EQ(testsupport::ReadFileText(path), "old");
    ASSERT_EQ(downloads.StreamEnd(), S_OK);
    EXPECT_EQ(testsupport::ReadFileText(path), "new");
}

TEST_F(CatalogueDownloads, AStreamWithoutRoomOrAbandonedLeavesNothing) {
    g_seen.room = false;
    // A known size, here 1048576 bytes, is checked for room before anything is created.
    EXPECT_EQ(downloads.StreamBegin("a.mp3", 1 << 20), E_FAIL);
    EXPECT_EQ(g_seen.noRoomTold, 1);
    g_seen.room = false;
    EXPECT_EQ(downloads.StreamBegin("unknown-size.mp3", 0), S_OK); // no room check without a size
    ASSERT_EQ(downloads.StreamData("abc", 3), S_OK);
    EXPECT_EQ(downloads.StreamBegin("", 0), E_INVALIDARG); // a new begin drops the open one
    // ".." leaves no usable name, so it is refused like the empty one.
    EXPECT_EQ(downloads.StreamBegin("..", 0), E_INVALIDARG);
    // The partial file of unknown-size.mp3 must be gone: the begin that followed dropped it
    // although that begin itself failed.
    EXPECT_TRUE(Files().empty());
    ASSERT_EQ(downloads.StreamBegin("b.mp3", 0), S_OK);
    ASSERT_EQ(downloads.StreamData("abc", 3), S_OK);
    {
        // A second object on the same root. It is destroyed with its stream open, and its
        // destructor has to remove the partial file.
        CCatalogueDownloads closing(FakeHost());
        ASSERT_EQ(closing.StreamBegin("c.mp3", 0), S_OK);
        ASSERT_EQ(closing.StreamData("abc", 3), S_OK);
    }                              // the dialog closed during the download
    EXPECT_EQ(Files().size(), 1u); // only b's partial file, still open
}

// The last four numbers of a row are the expected calls: packages run, archives unzipped, media
// inserted, messages shown. For save.mtp with kTaskPackageNotRun that is 1, 1, 0, 0: it is tried
// as a package first and then unpacked as an archive.
TEST_F(CatalogueDownloads, PackagesArchivesAndMediaAreUsedEachTheirWay) {
    const struct {
        const char* name;
        bool takeFiles;
        int32_t importType;
        int packageResult;
        bool unzipMissing;
        size_t packages, unzipped, inserted, messages;
    } cases[] = {
        {"pack.zip", true, 45, kTaskPackageRan, false, 0, 1, 0, 0},     // an archive: beside itself
        {"save.MTP", true, 45, kTaskPackageRan, false, 1, 0, 0, 0},     // ran
        {"save.mtp", true, 45, kTaskPackageNotRun, false, 1, 1, 0, 0},  // no script: an archive
        {"save.mtp", true, 45, kTaskPackageRefused, false, 1, 0, 0, 0}, // refused: left alone
        {"pack.zip", true, 45, kTaskPackageRan, true, 0, 0, 0, 1},      // no unzip library
        {"song.mp3", false, 45, kTaskPackageRan, false, 0, 0, 0, 0},    // media not taken
        {"song.mp3", true, 51, kTaskPackageRan, false, 0, 0, 1, 0},
        {"doc.pdf", true, 0, kTaskPackageRan, false, 0, 0, 0, 0}, // no media
        {"noext", true, 45, kTaskPackageRan, false, 0, 0, 0, 0},
        {"Text.tak", true, 0, kTaskPackageRan, false, 0, 0, 1, 0}, // a take on its default track
    };
    for (const auto& c : cases) {
        // A fresh record for each row makes the counts belong to that row alone; the root is lost
        // with it and set again.
        g_seen = Seen();
        g_seen.root = dir.path().string();
        g_seen.takeFiles = c.takeFiles;
        g_seen.importType = c.importType;
        g_seen.packageResult = c.packageResult;
        g_seen.unzipMissing = c.unzipMissing;
        // No file is created here. The path's name and the fake host's answers decide what
        // happens.
        const std::string path = g_seen.root + "/" + c.name;
        // The result is 1 even for files that are refused or ignored; only the empty path at the
        // end gives 0.
        EXPECT_EQ(downloads.UseDownloadedFile(path, "https://cat.example/p"), 1) << c.name;
        EXPECT_EQ(g_seen.packages.size(), c.packages) << c.name;
        EXPECT_EQ(g_seen.unzipped.size(), c.unzipped) << c.name;
        EXPECT_EQ(g_seen.inserted.size(), c.inserted) << c.name;
        EXPECT_EQ(g_seen.messages.size(), c.messages) << c.name;
        if (c.messages)
            EXPECT_EQ(g_seen.messages[0], "Failed to initialize unzipmodule ....");
        // The archive is unpacked into the folder it lies in, not into a type folder.
        if (c.unzipped)
            EXPECT_EQ(g_seen.unzipped[0], path + " into " + g_seen.root);
        if (c.packages)
            EXPECT_EQ(g_seen.packages[0], path + " from https://cat.example/p");
        // The host's import type for this row is 0, so the insertion comes from the .tak
        // extension, and with the host's default track instead of -1.
        if (std::string(c.name) == "Text.tak")
            EXPECT_EQ(g_seen.inserted[0].second, 2);
        EXPECT_EQ(downloads.LastHandledFile(), path);
    }
    EXPECT_EQ(downloads.UseDownloadedFile("", ""), 0);
}

TEST_F(CatalogueDownloads, AStreamedDownloadNamesThePageItCameFromAsItsOrigin) {
    // A stream brings only a name and no address, so the page has to be set before the stream ends
    // for the package to have an origin.
    downloads.SetPageAddress("https://cat.example/page");
    ASSERT_EQ(downloads.StreamBegin("backup.mtp", 0), S_OK);
    ASSERT_EQ(downloads.StreamData("PK", 2), S_OK);
    ASSERT_EQ(downloads.StreamEnd(), S_OK);
    ASSERT_EQ(g_seen.packages.size(), 1u);
    EXPECT_EQ(g_seen.packages[0], g_seen.root + "/Sauvegarde/backup.mtp from https://cat.example/page");
}

} // namespace
