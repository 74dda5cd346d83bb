/*
 * Checks what an explorer entry derives from its folder, name, kind and size: column texts, path
 * parts, parent locations, the probe for children and the local date. Entries come straight from
 * MakeEntry with no list or window, so several tests are tables of inputs and expected strings run
 * through one loop. The child tests need real directories or a substituted mount table, and the
 * date test changes the time zone of the whole process and puts it back at its end.
 */
#include "ExplorerTestTree.h"
#include "TestSupport.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/ExplorerPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using explorertest::MakeEntry;

namespace {

struct TextCase {
    const char* folder;
    const char* name;
    int kind;
    uint64_t size;
    int column;
    const char* text;
};

TEST(ExplorerFileEntry, ColumnTextsFollowTheKindOfTheEntry) {
    // Column 5 groups the digits of a file's size by thousands, but stays blank for kind 2 even
    // when 4096 is passed. Columns 1 and 4 cut only the last extension, and only from a file:
    // "a.b.avi" gives "a.b", while the folder "Holiday.2009" keeps its whole name. Columns without
    // a text, such as 0 and 99, answer an empty string instead of failing.
    const TextCase cases[] = {
        {"/v/", "empty.avi", 1, 0, 5, "0"},
        {"/v/", "k.avi", 1, 1000, 5, "1,000"},
        {"/v/", "m.avi", 1, 1234567, 5, "1,234,567"},
        {"/v/", "s.avi", 1, 123, 5, "123"},
        {"/v/", "big.mts", 1, 4294967296ull, 5, "4,294,967,296"},
        {"/v/", "huge.mts", 1, 18446744073709551615ull, 5, "18,446,744,073,709,551,615"},
        {"/v/", "Clips", 2, 4096, 5, ""},
        {"/v/", "Clips", 2, 0, 6, ""},
        {"/v/", "Clip.AVI", 1, 0, 1, "Clip"},
        {"/v/", "Clip.AVI", 1, 0, 4, "Clip"},
        {"/v/", "Clip.AVI", 1, 0, 2, ".AVI"},
        {"/v/", "Clip.AVI", 1, 0, 3, "Clip.AVI"},
        {"/v/", "a.b.avi", 1, 0, 1, "a.b"},
        {"/v/", "Holiday.2009", 2, 0, 1, "Holiday.2009"},
        {"/v/", "Holiday.2009", 2, 0, 2, ""},
        {"/v/", "README", 1, 0, 2, ""},
        {"/v/", "clip.avi", 1, 0, 0, ""},
        {"/v/", "clip.avi", 1, 0, 7, ""},
        {"/v/", "clip.avi", 1, 0, 99, ""},
        {"/media/cd", "", 7, 0, 1, "/media/cd"},
        {"/media/cd", "", 7, 0, 5, ""},
        {"/media/cd", "", 7, 0, 7, "/media/cd/"},
        {"/media/usb", "", 5, 0, 7, "/media/usb/"},
    };
    for (const TextCase& c : cases) {
        auto entry = MakeEntry(c.folder, c.name, c.kind, c.size);
        EXPECT_EQ(entry->GetText(c.column), c.text) << c.folder << c.name << " column " << c.column;
    }
}

TEST(ExplorerFileEntry, PathPartsAndKindTests) {
    auto file = MakeEntry("/v/", "Clip.AVI", 1, 7);
    EXPECT_EQ(file->GetPath(), "/v/Clip.AVI");
    EXPECT_EQ(file->GetFolder(), "/v");
    // The extension comes back in lower case here, while column 2 shows ".AVI" as the name has it.
    EXPECT_EQ(file->GetExtension(), ".avi");
    EXPECT_TRUE(file->IsFile());
    EXPECT_FALSE(file->IsContainer());

    auto inRoot = MakeEntry("/", "etc", 2);
    EXPECT_EQ(inRoot->GetPath(), "/etc");
    // The root keeps its slash as a folder, whereas "/v/" above loses its trailing one.
    EXPECT_EQ(inRoot->GetFolder(), "/");
    EXPECT_TRUE(inRoot->IsContainer());

    auto root = MakeEntry(explorer::kDriveListPath, "", 6);
    EXPECT_EQ(root->GetFolder(), "");
    EXPECT_TRUE(root->IsRoot());
    // The preset value shows that a failed lookup leaves the caller's string untouched.
    std::string parent = "unchanged";
    EXPECT_FALSE(root->GetParentLocation(&parent));
    EXPECT_EQ(parent, "unchanged");

    auto drive = MakeEntry("/media/cd", "", 7);
    EXPECT_FALSE(drive->IsFolder());
    EXPECT_FALSE(drive->IsFile());
    EXPECT_TRUE(drive->IsDrive());
    EXPECT_EQ(drive->GetSize(), 0u);
    EXPECT_EQ(drive->GetPath(), "/media/cd");
}

TEST(ExplorerFileEntry, FolderTypeComesFromTheConfiguration) {
    struct Typed : CWOXExplorerConfig {
        void GetFolderTypeText(std::string* text) const override { *text = "Dossier"; }
    } config;
    // The override reaches column 2 of a folder only; a file with the same configuration still
    // shows its extension.
    EXPECT_EQ(MakeEntry("/v/", "Clips", 2, 0, &config)->GetText(2), "Dossier");
    EXPECT_EQ(MakeEntry("/v/", "a.avi", 1, 0, &config)->GetText(2), ".avi");
}

TEST(ExplorerFileEntry, ParentLocationsByScheme) {
    struct Case {
        const char* path;
        bool answer;
        const char* parent;
    };
    // A trailing separator does not count as a level: "fs::/Video/Clips/" goes up to "fs::/Video".
    // Each scheme cuts at its own separator, a slash for fs, a backslash for cl and a line feed
    // for db, oa and vb. Above the first level, fs and cl end in a backslash, db and vb in the
    // bare prefix.
    const Case cases[] = {
        {"fs::/Video/Clips/", true, "fs::/Video"},
        {"fs::/Video", true, "fs::/"},
        {"fs::/", true, "fs::\\"},
        {"cl::Pages\\Effects\\", true, "cl::Pages"},
        {"cl::Pages", true, "cl::\\"},
        {"db::\nGenre\n", true, "db::"},
        {"db::\nGenre\nRock\n", true, "db::\nGenre"},
        {"oa::\nAlbum\nSummer", true, "oa::\nAlbum"},
        {"vb::\nTitle 1\n", true, "vb::"},
        {"vi::Somewhere\\", false, "unchanged"},
        {"/plain/path", false, "unchanged"},
    };
    for (const Case& c : cases) {
        const std::string path = c.path;
        auto entry = MakeEntry(path, "", 2);
        std::string parent = "unchanged";
        // Comparing with FALSE turns the BOOL into a bool, so any nonzero answer counts as true.
        EXPECT_EQ(entry->GetParentLocation(&parent) != FALSE, c.answer) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
}

TEST(ExplorerFileEntry, SamePathIsExactWithTheSeparatorOfFolders) {
    auto folder = MakeEntry("/Video/", "Clips", 2);
    EXPECT_TRUE(folder->IsSamePath("/Video/Clips/"));
    EXPECT_TRUE(folder->IsSamePath("/Video/Clips"));
    EXPECT_FALSE(folder->IsSamePath("/VIDEO/Clips"));
    EXPECT_FALSE(folder->IsSamePath("/video/clips/"));
    // A file tolerates no trailing slash, unlike the folder above.
    auto file = MakeEntry("/Video/", "a.avi", 1);
    EXPECT_TRUE(file->IsSamePath("/Video/a.avi"));
    EXPECT_FALSE(file->IsSamePath("/Video/a.avi/"));
    EXPECT_FALSE(file->IsSamePath("/Video/A.avi"));
}

TEST(ExplorerFileEntry, ChildrenAreProbedOnlyWhenAsked) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "with" / "sub");
    std::filesystem::create_directories(dir.path() / "filesonly");
    // The stream is a temporary, so the file is closed before anything probes the folder. Its only
    // content being a file, "filesonly" must answer that it has no children.
    std::ofstream(dir.path() / "filesonly" / "a.avi") << "x";

    auto drive = MakeEntry("/media/cd", "", 7);
    EXPECT_TRUE(drive->HasChildren(FALSE));
    EXPECT_EQ(drive->GetChildState(), 1);

    auto with = MakeEntry(dir.str() + "/", "with", 2);
    EXPECT_FALSE(with->HasChildren(FALSE)); // never probed
    EXPECT_TRUE(with->HasChildren(TRUE));
    EXPECT_EQ(with->GetChildState(), 0); // probing keeps the stored state
    EXPECT_FALSE(MakeEntry(dir.str() + "/", "filesonly", 2)->HasChildren(TRUE));
    EXPECT_FALSE(MakeEntry(dir.str() + "/", "gone", 2)->HasChildren(TRUE));
    EXPECT_FALSE(MakeEntry(dir.str() + "/filesonly/", "a.avi", 1)->HasChildren(TRUE));
}

TEST(ExplorerFileEntry, FolderOnANetworkDriveHasChildrenWithoutAScan) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "share" / "empty");
    // The second mount puts "share" on a network file system. The folder inside is empty, so a
    // scan would answer FALSE; the TRUE expected below can only come from the mount type, and here
    // the stored state becomes 1 as well.
    explorertest::ScopedMountTable table(
        explorertest::MountLine(21, "/", "ext4", "/dev/vda") +
        explorertest::MountLine(22, dir.str() + "/share", "nfs4", "server:/export"));
    auto folder = MakeEntry(dir.str() + "/share/", "empty", 2);
    EXPECT_TRUE(folder->HasChildren(TRUE));
    EXPECT_EQ(folder->GetChildState(), 1);
}

TEST(ExplorerFileEntry, DateColumnIsTheLocalTimeOfTheLastWrite) {
    // 2009-07-14 10:20:30 UTC is 12:20:30 in Paris (summer time); 1960 and 2100 are shown too.
    struct Case {
        int64_t unix;
        const char* text;
    };
    // The 1960 and 2100 values are midnight UTC on 1 January, and Paris is one hour ahead in
    // winter, hence 01:00:00.
    const Case cases[] = {
        {1247566830, "14/07/2009 12:20:30"},
        {-315619200, "01/01/1960 01:00:00"},
        {4102444800, "01/01/2100 01:00:00"},
    };
    const char* old = getenv("TZ");
    // The value is copied because setenv may invalidate the pointer getenv returned; afterwards
    // that pointer is only tested for null.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    for (const Case& c : cases) {
        auto entry = MakeEntry("/v/", "a.avi", 1);
        // Editing a copy of the entry's own data keeps its other fields as MakeEntry left them.
        WIN32_FIND_DATAA data = entry->GetFindData();
        data.ftLastWriteTime = win32::UnixToFileTime(c.unix);
        entry->SetFindData(data);
        EXPECT_EQ(entry->GetText(6), c.text) << c.unix;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
