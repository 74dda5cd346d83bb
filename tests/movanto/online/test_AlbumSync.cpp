// The online album's rules and workers without a window: where records go in the tree, the
// remembered node, the bounded log-in, target paths with hostile names, the size and status
// texts, the waiting picture's pulse, tool tips, the thumbnail cache, and the population, the
// selection loader and the download run against an album service of the test.
#include "TestSupport.h"

#include "online/album/AlbumSyncRules.h"
#include "online/album/AlbumSyncWorkers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Taking the array by reference lets N be deduced, so the bound is the field's real size. A longer
// text is cut to N - 1 bytes and the field still ends in a zero.
template <size_t N> void Put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// An album service held in memory: folders with albums with media; a read may be made to fail.
class TestSync final : public IWoxOXUSync {
public:
    // size is what the service reports and bytes is what a transfer writes. They are separate so
    // that a test can report a size the content does not have, such as -1.
    struct Media {
        int32_t id;
        std::string name;
        int32_t kind;
        int64_t size;
        std::string bytes;
    };
    struct Album {
        int32_t id;
        std::string name;
        std::vector<Media> media;
    };
    struct Folder {
        int32_t id;
        std::string name;
        std::vector<Album> albums;
    };
    std::vector<Folder> folders;
    // A negative value sets no limit. Only GetFolderInfo(), GetAlbumInfo() and GetMediaInfo() draw
    // on this budget; counts, refreshes and downloads do not.
    int failAfterReads = -1; // the read after this many fails
    int reads = 0;
    // When set, DownloadMedia() fails after noting the path but before it creates a file.
    bool cutTransfers = false;
    // Target paths in the order of the calls, failed transfers included, so the size tells how
    // many transfers were tried.
    std::vector<std::string> downloads;

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constant because the object belongs to the test's stack frame; a Release()
    // must not destroy it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Login(IWoxOXUCB_SyncInfo*, const char*, const char*, const char*) override { return S_OK; }
    STDMETHODIMP Logout() override { return S_OK; }
    STDMETHODIMP GetFolderCount(int32_t* count) override {
        *count = static_cast<int32_t>(folders.size());
        return S_OK;
    }
    // With failAfterReads = 4 the counter passes at 0, 1, 2 and 3, so the fifth read fails, and so
    // do all later ones. The counter does not move while there is no limit.
    bool Read() { return failAfterReads < 0 || reads++ < failAfterReads; }
    // number is a position counted from 1, not an identifier. Read() stands first in the
    // condition, so a request out of range uses up a read as well.
    STDMETHODIMP GetFolderInfo(int32_t number, TOXUFolderInfo* info) override {
        if (!Read() || number < 1 || number > static_cast<int32_t>(folders.size()))
            return E_FAIL;
        const Folder& f = folders[number - 1];
        Put(info->name, f.name);
        info->id = f.id;
        info->albumCount = static_cast<int32_t>(f.albums.size());
        return S_OK;
    }
    // An album is sought by identifier alone, across all folders, so identifiers must be unique in
    // the whole service. The pointer leads into the folders vector and holds only until that
    // vector changes.
    const Album* FindAlbum(int32_t id) const {
        for (const auto& f : folders)
            for (const auto& a : f.albums)
                if (a.id == id)
                    return &a;
        return nullptr;
    }
    // The same rule holds for media: the first one with the identifier wins, whichever album it is
    // in.
    const Media* FindMedia(int32_t id) const {
        for (const auto& f : folders)
            for (const auto& a : f.albums)
                for (const auto& m : a.media)
                    if (m.id == id)
                        return &m;
        return nullptr;
    }
    STDMETHODIMP GetAlbumMediaCount(int32_t album, int32_t* count) override {
        const Album* a = FindAlbum(album);
        if (!a)
            return E_FAIL;
        *count = static_cast<int32_t>(a->media.size());
        return S_OK;
    }
    // folder is an identifier while number is a position from 1 within that folder. An unknown
    // folder and a position out of range both end at the last E_FAIL.
    STDMETHODIMP GetAlbumInfo(int32_t folder, int32_t number, TOXUAlbumInfo* info) override {
        if (!Read())
            return E_FAIL;
        for (const auto& f : folders)
            if (f.id == folder && number >= 1 && number <= static_cast<int32_t>(f.albums.size())) {
                const Album& a = f.albums[number - 1];
                Put(info->name, a.name);
                info->id = a.id;
                info->mediaCount = static_cast<int32_t>(a.media.size());
                return S_OK;
            }
        return E_FAIL;
    }
    // Only these four fields are written; whatever else the caller's record holds, such as a
    // description, stays as it was.
    void Fill(const Media& m, TOXUMediaInfo* info) {
        Put(info->name, m.name);
        info->id = m.id;
        info->kind = m.kind;
        info->fileSize = m.size;
    }
    // The album is named by identifier and the media by its position from 1. An unknown album
    // gives a null pointer, which is tested before the size of its media is looked at.
    STDMETHODIMP GetMediaInfo(int32_t album, int32_t number, TOXUMediaInfo* info) override {
        const Album* a = FindAlbum(album);
        if (!Read() || !a || number < 1 || number > static_cast<int32_t>(a->media.size()))
            return E_FAIL;
        Fill(a->media[number - 1], info);
        return S_OK;
    }
    STDMETHODIMP SyncSlot10() override { return E_NOTIMPL; }
    // written is both input and output. For a thumbnail the path is built from folder, which must
    // end in a slash because the name is simply appended; for other kinds written already holds
    // the full target path. A successful call leaves the path used in written. The stream creates
    // no folders, so the target's folder has to exist beforehand.
    STDMETHODIMP DownloadMedia(int32_t, int32_t media, const char* folder, int32_t kind, char* written,
                               int32_t size) override {
        const Media* m = FindMedia(media);
        if (!m)
            return E_FAIL;
        // path is a copy of its own, so writing it back into written below does not read and write
        // the same buffer.
        std::string path = kind == kOxuDownloadThumbnail
                               ? std::string(folder) + "oxu-thumb-" + std::to_string(media) + ".jpg"
                               : std::string(written);
        // Noted before the cut is tested, so that a test can count failed attempts too.
        downloads.push_back(path);
        if (cutTransfers)
            return E_FAIL;
        std::ofstream(path, std::ios::binary) << m->bytes;
        std::snprintf(written, static_cast<size_t>(size), "%s", path.c_str());
        return S_OK;
    }
    STDMETHODIMP SyncSlot12() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot13() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot14() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot15() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot16() override { return E_NOTIMPL; }
    // Looks a media up without an album and without using the read budget, so a caller that holds
    // nothing but an identifier gets name, kind and size here.
    STDMETHODIMP RefreshMediaInfo(int32_t media, TOXUMediaInfo* info) override {
        const Media* m = FindMedia(media);
        if (!m)
            return E_FAIL;
        Fill(*m, info);
        return S_OK;
    }
    STDMETHODIMP GetWebPageAddress(char*, int32_t) override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot19() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot20() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot21() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot22() override { return E_NOTIMPL; }
    STDMETHODIMP SyncSlot23() override { return E_NOTIMPL; }
    STDMETHODIMP OpenMediaStore() override { return E_NOTIMPL; }
};

// Keeps copies of all that a worker posts, in the order of posting, so order and number can be
// checked after the run.
class CollectingSink final : public AlbumRecordSink {
public:
    std::vector<AlbumTreeRecord> records;
    std::vector<AlbumListRow> rows;
    // A negative value means no cancelling; 0 would cancel before the first row.
    int cancelAfterRows = -1;
    void PostRecord(const AlbumTreeRecord& r) override { records.push_back(r); }
    void PostRow(const AlbumListRow& r) override { rows.push_back(r); }
    // Rows are counted, not records, so posting tree records does not bring the cancel any nearer.
    bool Cancelled() override {
        return cancelAfterRows >= 0 && static_cast<int>(rows.size()) >= cancelAfterRows;
    }
};

// Answers a download run's questions from a script and notes its messages, so that no window is
// needed.
class Host final : public AlbumDownloadHost {
public:
    std::vector<int> answers; // given in turn
    int asked = 0;
    std::vector<UINT> messages;
    uint64_t free = uint64_t(1) << 40;
    // Past the end of answers the reply is 0, which keeps the existing files. asked still grows
    // then, so a test notices a question it did not expect.
    int AskOverwrite() override {
        const int a = asked < static_cast<int>(answers.size()) ? answers[asked] : 0;
        ++asked;
        return a;
    }
    void Message(UINT id) override { messages.push_back(id); }
    uint64_t FreeBytes(const std::string&) override { return free; }
    void FileStarted(const std::string&, int64_t) override {}
    void FileEnded() override {}
};

// The place's numeric value is the index into kPlaces, so the five names must follow the order of
// the enumeration. The album Rome below its folder becomes "Rome@folder".
std::string Describe(const AlbumTreeRecord& r) {
    static const char* const kPlaces[] = {"top+", "hidden", "top", "folder", "album"};
    return r.node.Name() + "@" + kPlaces[static_cast<int>(r.place)];
}

// The first folder has identifier 0 and no name, and its album is expected at the top of the tree;
// the second is an ordinary named folder. Sizes match the content lengths, and colisee.png has
// kind 1 so that a changed extension shows up. Several tests rely on these identifiers and on this
// order.
TestSync FixtureService() {
    TestSync s;
    s.folders = {
        {0, "", {{11, "Loose", {{101, "a.jpg", 1, 3, "abc"}}}}},
        {5, "Voyages", {{12, "Rome", {{102, "colisee.png", 1, 4, "defg"}, {103, "chant.mp3", 2, 2, "hi"}}}}},
    };
    return s;
}

TEST(AlbumSyncRules, RecordsGoWhereTheirIdentifiersSay) {
    TestSync sync = FixtureService();
    CollectingSink sink;
    EXPECT_TRUE(PopulateAlbumTree(&sync, sink));
    std::vector<std::string> seen;
    for (const auto& r : sink.records)
        seen.push_back(Describe(r));
    // The walk goes depth first: each folder comes before its albums and each album before its
    // media. The nameless folder still yields a record, marked hidden, while its album Loose goes
    // to the top.
    EXPECT_EQ(seen, (std::vector<std::string>{"@hidden", "Loose@top", "a.jpg@album", "Voyages@top+",
                                              "Rome@folder", "colisee.png@album", "chant.mp3@album"}));
    // A failed read stops the walk; what was read stays.
    TestSync broken = FixtureService();
    // The four reads that succeed are the nameless folder, Loose, a.jpg and Voyages. The fifth,
    // for Rome, fails, which leaves exactly four records.
    broken.failAfterReads = 4;
    CollectingSink partial;
    EXPECT_FALSE(PopulateAlbumTree(&broken, partial));
    EXPECT_EQ(partial.records.size(), 4u);
}

TEST(AlbumSyncRules, HostileCountsAndUnterminatedNamesStayInsideTheirFields) {
    EXPECT_EQ(SaneCount(-5), 0);
    // Counts come from the service, so a negative one becomes 0 and a huge one is held to the
    // limit per level before anything loops over it.
    EXPECT_EQ(SaneCount(1 << 30), kOxuMaxRecordsPerLevel);
    TOXUNode node = TOXUNode::Folder();
    // Both fields are filled to their last byte without a zero, so Name() has to stop at the
    // field's size rather than look for an end.
    std::memset(node.folder.name, 'x', sizeof node.folder.name);
    std::memset(node.folder.description, 'y', sizeof node.folder.description);
    EXPECT_EQ(node.Name().size(), sizeof node.folder.name);
    // Terminate() gives up room for the closing zero: 29 characters of the name and 270 of the
    // description remain.
    node.Terminate();
    EXPECT_EQ(node.Name(), std::string(29, 'x'));
    EXPECT_EQ(node.Description().size(), 270u);
}

// Album and media share the identifier 12, so the type word has to decide between them. It is
// compared with its case, hence "Album" does not match, and neither does an empty word.
TEST(AlbumSyncRules, TheRememberedNodeMatchesKindAndIdentifier) {
    TOXUNode album = TOXUNode::Album();
    album.album.id = 12;
    TOXUNode media = TOXUNode::Media();
    media.media.id = 12;
    struct Case {
        const TOXUNode* node;
        int32_t id;
        const char* type;
        bool match;
    } cases[] = {
        {&album, 12, "album", true},  {&media, 12, "media", true}, {&album, 12, "media", false},
        {&album, 12, "Album", false}, {&album, 0, "album", false}, {&album, 12, "", false},
        {&album, 13, "album", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRememberedNode(*c.node, c.id, c.type), c.match) << c.id << " " << c.type;
}

// Two rules are checked apart. After one refusal the same pair is barred while a new password may
// still be tried; after the third refusal even data not seen before are barred.
TEST(AlbumSyncRules, TheLogInStopsAfterThreeRefusalsOrTheSameDataAgain) {
    LoginAttempts attempts;
    EXPECT_TRUE(attempts.MayTry("a@b", "1"));
    attempts.Refused("a@b", "1");
    EXPECT_FALSE(attempts.MayTry("a@b", "1"));
    EXPECT_TRUE(attempts.MayTry("a@b", "2"));
    attempts.Refused("a@b", "2");
    attempts.Refused("a@b", "3");
    EXPECT_FALSE(attempts.MayTry("c@d", "4"));
}

TEST(AlbumSyncRules, TargetsTakeOneCleanComponentPerNameBelowTheDownloadFolder) {
    testsupport::ScopedTempDir dir;
    const std::string d = dir.path().string() + "/";
    // The kind decides the extension: 1 gives .jpg, 2 .mp3, 4 .wmv and 6 .flv, while 3 has no
    // target. Separators inside a name become hyphens, so "../../x" turns into the single
    // component "..-..-x". A folder named "." is left out, but an album that is empty or ".."
    // gives no target at all. For "../../../etc/passwd" the hyphens come first, then everything
    // from the last dot on is replaced, which leaves "..-..-..jpg".
    struct Case {
        const char* folder;
        const char* album;
        const char* media;
        int32_t kind;
        const char* expected; // below d; null: no target
    } cases[] = {
        {"", "A", "photo.JPG", 1, "A/photo.JPG"},
        {"", "A", "photo.png", 1, "A/photo.jpg"},
        {"F", "A", "chant", 2, "F/A/chant.mp3"},
        {"F", "A", "clip.MP3", 4, "F/A/clip.wmv"},
        {"", "A", "notes.txt", 3, nullptr},
        {"", "", "a.jpg", 1, nullptr},
        {"", "A", "", 1, nullptr},
        {"../../x", "a/b", "c:d", 1, "..-..-x/a-b/c;d.jpg"},
        {".", "..", "m.jpg", 1, nullptr},
        {".", "A", "m.jpg", 1, "A/m.jpg"},
        {"F", "A", "../../../etc/passwd", 1, "F/A/..-..-..jpg"},
        {"F", "A", "a\\b|c<d>e\"f*g?h~i\x01.flv", 6, "F/A/a-b!c(d)e'f-ghi.flv"},
    };
    for (const auto& c : cases) {
        AlbumTarget t;
        const bool made = ComputeAlbumTarget(d, c.folder, c.album, c.media, c.kind, &t);
        // ASSERT stops the test on a mismatch, because a target made where none was expected would
        // add a null pointer to d below.
        ASSERT_EQ(made, c.expected != nullptr) << c.album << "/" << c.media;
        if (!made)
            continue;
        EXPECT_EQ(t.path, d + c.expected);
        EXPECT_TRUE(LiesBelowFolder(t.path, d));
        // The target's folder must be a leading part of its path, so that creating the folder
        // prepares the place the file goes to.
        EXPECT_EQ(t.path.substr(0, t.folder.size()), t.folder);
    }
    EXPECT_FALSE(LiesBelowFolder(d + "../x", d));
    // The folder itself does not count as lying below itself.
    EXPECT_FALSE(LiesBelowFolder(d, d));
    // A link inside the folder that leads out of it is out.
    fs::create_symlink("/tmp", dir.path() / "out");
    // As text this path begins with d, so only resolving the link shows that it ends up elsewhere.
    EXPECT_FALSE(LiesBelowFolder(d + "out/x", d));
}

TEST(AlbumSyncRules, SizesAndStatusLines) {
    // Below 1024 the plain number of bytes is shown; from there on each unit is 1024 of the one
    // before, with two decimals, so 1536 gives 1.50 KB. TB is the largest unit, which is why 2048
    // TB is not converted further.
    struct SizeCase {
        int64_t size;
        const char* text;
    } sizes[] = {{0, "0"},
                 {1000, "1000"},
                 {1023, "1023"},
                 {1024, "1.00 KB"},
                 {1536, "1.50 KB"},
                 {1048576, "1.00 MB"},
                 {int64_t(3) << 30, "3.00 GB"},
                 {int64_t(1) << 40, "1.00 TB"},
                 {int64_t(2048) << 40, "2048.00 TB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(FormatAlbumSize(c.size), c.text) << c.size;
    // In the first row half of 2048000 bytes is done, 1024000 or 1000.00 KB, and the other half
    // needs 10 more seconds. In the second, 100 of 360000 bytes took one second, so 3599 remain,
    // shown as 00:59:59. Zero progress, total, time or size gives no line, nor does more done than
    // the total. The last two rows amount to 0 and 5 whole bytes in 10 seconds, less than one byte
    // a second, and also give an empty text.
    struct StatusCase {
        uint64_t done, total;
        int64_t elapsed, size;
        const char* text;
    } status[] = {
        {50, 100, 10, 2048000, "f.jpg  1000.00 KB de 1.95 MB; 00:00:10 restant"},
        {1, 3600, 1, 3600 * 100, "f.jpg  100 de 351.56 KB; 00:59:59 restant"},
        {0, 100, 10, 1000, ""},
        {10, 0, 10, 1000, ""},
        {10, 100, 0, 1000, ""},
        {200, 100, 10, 1000, ""},
        {10, 100, 10, 0, ""},
        {1, 1000, 10, 100, ""},
        {1, 100, 10, 500, ""},
    };
    for (const auto& c : status)
        EXPECT_EQ(FormatDownloadStatus("f.jpg", c.done, c.total, c.elapsed, c.size), c.text)
            << c.done << "/" << c.total;
}

TEST(AlbumSyncRules, TheSelectAllButtonSaysWhatAPressDoes) {
    // A press cancels a running fill or download: the button says so whatever is checked.
    struct Case {
        bool running, allChecked;
        const char* text;
    } cases[] = {{true, false, "Annuler"},
                 {true, true, "Annuler"},
                 {false, false, "Sélectionner tous les médias"},
                 {false, true, "Annuler la sélection"}};
    for (const auto& c : cases)
        EXPECT_EQ(SelectAllButtonText(c.running, c.allChecked), c.text) << c.running << c.allChecked;
}

// Steps 0 to 20 rise by 0.05 up to full opacity. After that each step changes it by 0.025, down to
// 0.5 at step 40 and up to 1.0 again at 60; step 39 is 1 - 19 * 0.025 = 0.525.
TEST(AlbumSyncRules, TheWaitingPictureFadesInThenPulses) {
    struct Case {
        int step;
        double opacity;
    } cases[] = {{0, 0.0},  {1, 0.05},   {20, 1.0},   {21, 0.975}, {39, 0.525},
                 {40, 0.5}, {41, 0.525}, {59, 0.975}, {60, 1.0}};
    // Sums of 0.025 are not exact in binary, hence a tolerance instead of equality.
    for (const auto& c : cases)
        EXPECT_NEAR(WaitPictureOpacity(c.step), c.opacity, 1e-9) << c.step;
}

TEST(AlbumSyncRules, ToolTipsTellNameDescriptionAndSizeWithin1023) {
    TOXUNode media = TOXUNode::Media();
    Put(media.media.name, "a.jpg");
    Put(media.media.description, "Plage");
    media.media.fileSize = 1536;
    EXPECT_EQ(AlbumToolTipText(media), "a.jpg\nPlage\n1.50 KB");
    media.media.fileSize = 0;
    // Without a size the line break after the description stays, and nothing follows it.
    EXPECT_EQ(AlbumToolTipText(media), "a.jpg\nPlage\n");
    TOXUNode album = TOXUNode::Album();
    // The field is cleared first so that nothing of its earlier content can follow the text that
    // Put() writes.
    std::memset(album.album.description, 0, sizeof album.album.description);
    std::string longText(254, 'e');
    Put(album.album.description, longText);
    EXPECT_LE(AlbumToolTipText(album).size(), 1023u);
    // A text beyond the bound is cut, never inside a UTF-8 sequence.
    TOXUNode big = TOXUNode::Media();
    std::string accents;
    // Each letter takes two bytes in UTF-8, so the loop ends at 100 bytes.
    while (accents.size() < 99)
        accents += "é";
    Put(big.media.name, accents);
    EXPECT_EQ(AlbumToolTipText(big).size() <= 1023, true);
}

TEST(AlbumSyncRules, TheThumbnailCacheIsAFolderOfOurOwnAndOnlyOurThumbnailsGo) {
    testsupport::ScopedTempDir cache;
    EXPECT_EQ(AlbumThumbnailFolder(cache.path().string()),
              cache.path().string() + "/movanto/album-thumbnails/");
    // A cache path with or without its closing slash must lead to the same folder, with no doubled
    // slash.
    EXPECT_EQ(AlbumThumbnailFolder(cache.path().string() + "/"),
              cache.path().string() + "/movanto/album-thumbnails/");
    const std::string folder = AlbumThumbnailFolder(cache.path().string());
    fs::create_directories(folder);
    // The name has the form DownloadMedia() gives its thumbnails. Clearing goes by that form, so
    // the text file beside it and the file further up must both survive.
    std::ofstream(folder + "oxu-thumb-1.jpg") << "t";
    std::ofstream(folder + "notes.txt") << "keep";
    std::ofstream(cache.path() / "placed-by-someone") << "keep";
    ClearAlbumThumbnails(folder);
    EXPECT_FALSE(fs::exists(folder + "oxu-thumb-1.jpg"));
    EXPECT_TRUE(fs::exists(folder + "notes.txt"));
    EXPECT_TRUE(fs::exists(cache.path() / "placed-by-someone"));
}

// The first segment already holds its media and must not be read again. The second is marked for
// reading and has none, so the loader has to fetch the two media of album 12 and post them as
// records.
TEST(AlbumSyncWorkers, TheLoaderReadsWhatIsMissingAndPostsRowsInOrder) {
    testsupport::ScopedTempDir cache;
    const std::string folder = cache.path().string() + "/";
    TestSync sync = FixtureService();
    AlbumLoadJob job;
    job.generation = 7;
    job.segments.push_back({1, 11, false, {}});
    TOXUMediaInfo held{};
    held.id = 101;
    // Only the identifier is set, which is all the test needs to tell this row from the others.
    job.segments[0].media.push_back(held);
    job.segments.push_back({2, 12, true, {}});
    CollectingSink sink;
    RunAlbumLoadJob(&sync, job, folder, sink);
    // Two records and three rows: the media held from the start gets a row but no new tree record.
    // The record's token is the first value of its segment, here 2.
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].albumToken, 2u);
    EXPECT_EQ(sink.records[1].node.Name(), "chant.mp3");
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(sink.rows[0].mediaId, 101);
    EXPECT_EQ(sink.rows[2].mediaId, 103);
    EXPECT_EQ(sink.rows[1].generation, 7u);
    // The row carries the path that DownloadMedia() wrote back, not one the test worked out by
    // itself.
    EXPECT_EQ(sink.rows[1].thumbnail, folder + "oxu-thumb-102.jpg");
    // A cancelled loader stops with the rows it posted.
    CollectingSink stopping;
    // The sink reports a cancel as soon as one row is in, so the second segment adds no row.
    stopping.cancelAfterRows = 1;
    AlbumLoadJob again = job;
    RunAlbumLoadJob(&sync, again, folder, stopping);
    EXPECT_EQ(stopping.rows.size(), 1u);
}

// The entries carry only the media's identifier in their node. Name, kind and size are left out,
// so the file names a run produces have to come from the service.
std::vector<AlbumDownloadEntry> EntriesOf(const TestSync& sync) {
    std::vector<AlbumDownloadEntry> out;
    for (const auto& f : sync.folders)
        for (const auto& a : f.albums)
            for (const auto& m : a.media) {
                AlbumDownloadEntry e;
                e.node = TOXUNode::Media();
                e.node.media.id = m.id;
                e.albumParent = true;
                e.albumId = a.id;
                e.albumName = a.name;
                e.folderName = f.name;
                out.push_back(e);
            }
    return out;
}

TEST(AlbumSyncWorkers, DownloadsLandInFolderAndAlbumAndTheFirstAnswerHolds) {
    testsupport::ScopedTempDir dir;
    const std::string d = dir.path().string() + "/";
    TestSync sync = FixtureService();
    const auto entries = EntriesOf(sync);
    // The flag is shared by reference with the run; it stays true here so that all entries are
    // worked through.
    std::atomic<bool> running{true};
    Host host;
    AlbumDownloadResult r = RunAlbumDownload(&sync, entries, d, running, host);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.fetched, 3);
    EXPECT_EQ(testsupport::ReadFileText(d + "Loose/a.jpg"), "abc");
    // The service calls it colisee.png, but kind 1 stores it with the extension .jpg.
    EXPECT_EQ(testsupport::ReadFileText(d + "Voyages/Rome/colisee.jpg"), "defg");
    EXPECT_EQ(testsupport::ReadFileText(d + "Voyages/Rome/chant.mp3"), "hi");
    EXPECT_EQ(r.lastFolder, d + "Voyages/Rome/");
    // No target existed yet, so there was nothing to ask about.
    EXPECT_EQ(host.asked, 0);
    // Again: asked once; "new media only" keeps every file.
    sync.folders[1].albums[0].media[0].bytes = "changed";
    Host again;
    // The service's content was changed beforehand, so a file still reading "defg" proves that
    // nothing was written over it.
    again.answers = {0};
    r = RunAlbumDownload(&sync, entries, d, running, again);
    EXPECT_EQ(again.asked, 1);
    EXPECT_EQ(r.fetched, 0);
    EXPECT_EQ(testsupport::ReadFileText(d + "Voyages/Rome/colisee.jpg"), "defg");
    // "Overwrite" once replaces every existing file of the run.
    Host replace;
    replace.answers = {1};
    r = RunAlbumDownload(&sync, entries, d, running, replace);
    // Three files exist but one question is asked: the first answer applies to the rest of the
    // run.
    EXPECT_EQ(replace.asked, 1);
    EXPECT_EQ(r.fetched, 3);
    EXPECT_EQ(testsupport::ReadFileText(d + "Voyages/Rome/colisee.jpg"), "changed");
}

TEST(AlbumSyncWorkers, RoomFailuresAndCancelEndTheRun) {
    testsupport::ScopedTempDir dir;
    const std::string d = dir.path().string() + "/";
    TestSync sync = FixtureService();
    const auto entries = EntriesOf(sync);
    std::atomic<bool> running{true};
    {
        Host full;
        // The first media needs 3 bytes, so 2 are too few. The absence of the folder Loose shows
        // that the room is tested before any folder is made. This block must come before the next,
        // which does create Loose in the same place.
        full.free = 2;
        const AlbumDownloadResult r = RunAlbumDownload(&sync, entries, d, running, full);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(full.messages, std::vector<UINT>{5412});
        EXPECT_FALSE(fs::exists(d + "Loose"));
    }
    {
        // A media of size 0 (or an unknown negative one) is fetched without a room test.
        TestSync zero = FixtureService();
        zero.folders[0].albums[0].media[0].size = -1;
        Host full;
        // With no free byte at all, a room test would fail for any positive size, so a fetched
        // file shows that the test was passed over.
        full.free = 0;
        const AlbumDownloadResult r =
            RunAlbumDownload(&zero, std::vector<AlbumDownloadEntry>{EntriesOf(zero)[0]}, d, running, full);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.fetched, 1);
    }
    // Permission bits do not hold back the root user, so the case would prove nothing there.
    if (geteuid() != 0) {
        testsupport::ScopedTempDir ro;
        // The folder may be read and entered but not written to. A folder that cannot be made ends
        // the run with the same message number as a lack of room.
        chmod(ro.path().c_str(), 0500);
        Host host;
        const AlbumDownloadResult r =
            RunAlbumDownload(&sync, entries, ro.path().string() + "/", running, host);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(host.messages, std::vector<UINT>{5412});
        // Write permission is given back before the folder's object goes out of scope.
        chmod(ro.path().c_str(), 0700);
        EXPECT_TRUE(fs::is_empty(ro.path()));
    }
    {
        testsupport::ScopedTempDir other;
        TestSync cut = FixtureService();
        cut.cutTransfers = true;
        Host host;
        const AlbumDownloadResult r =
            RunAlbumDownload(&cut, entries, other.path().string() + "/", running, host);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(host.messages, std::vector<UINT>{6436});
        // Three entries were given but one transfer was tried: a failed transfer ends the run
        // instead of moving on to the next entry.
        EXPECT_EQ(cut.downloads.size(), 1u);
    }
    {
        // The flag is already false at the start, so nothing is fetched, and stopping this way
        // shows the user no message.
        std::atomic<bool> stopped{false};
        Host host;
        testsupport::ScopedTempDir other;
        const AlbumDownloadResult r =
            RunAlbumDownload(&sync, entries, other.path().string() + "/", stopped, host);
        EXPECT_EQ(r.fetched, 0);
        EXPECT_TRUE(host.messages.empty());
    }
}

} // namespace
