/*
 * Checks the listing of folders and drives from the raw directory scanner, through the entry
 * filter, up to the folder scanner that joins the two, and then single entries, links and whole
 * locations. The tests work on a real folder tree in a temporary directory and, where drives
 * matter, on a mount table put in place for the length of the test. Results come one at a time
 * from a First/Next loop and belong to the caller, so a loop that doesn't keep them has to delete
 * them. The last test goes through a configuration object instead and covers very long paths,
 * places that aren't there and a folder without read rights.
 */
#include "ExplorerTestTree.h"
#include "TestSupport.h"

#include "explorer/engine/CWOXFolderScannerFilter.h"
#include "explorer/engine/CWOXWin32FolderScanner.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32DirectoryScanner.h"
#include "explorer/engine/Win32FileResult.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

using explorertest::MakeEntry;
using explorertest::MountLine;
using explorertest::ScopedMountTable;

namespace {

namespace fs = std::filesystem;

// Runs the scanner from its start to the null that ends it. The caller owns the results, so each
// is deleted as soon as its name has been copied into the vector.
std::vector<std::string> Names(IScanner& scanner) {
    std::vector<std::string> names;
    for (IScannerResult* r = scanner.First(); r; r = scanner.Next()) {
        names.push_back(r->GetName());
        delete r;
    }
    return names;
}

// The folder scanner keeps its place in the caller's variable, so the same position goes to First
// and to every Next. Drives are listed by path and other entries by bare file name, which lets one
// helper serve the drive list and ordinary folders.
std::vector<std::string> Names(CWOXWin32FolderScanner& scanner, const std::string& path) {
    std::vector<std::string> names;
    int position = -1;
    for (CWOXExplorerFileEntry* e = scanner.First(path, &position); e; e = scanner.Next(&position)) {
        names.push_back(e->IsDrive() ? e->GetPath() : e->GetFileName());
        delete e;
    }
    return names;
}

// A folder with a sub-folder, two files, and a sub-folder with only "." and "..".
struct Tree {
    testsupport::ScopedTempDir dir;
    Tree() {
        // create_directories also makes Video on the way to Clips, so the files below have a
        // folder to go into.
        fs::create_directories(dir.path() / "Video" / "Clips");
        fs::create_directories(dir.path() / "Video" / "empty");
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement. Its five bytes are the size that later tests expect.
        std::ofstream(dir.path() / "Video" / "clip.avi") << "12345";
        std::ofstream(dir.path() / "Video" / "song.wav") << "";
    }
    std::string video() const { return dir.str() + "/Video"; }
};

// Both spellings of the folder have to give the same list, and GetPath reports the form with the
// separator. The expected order ignores case and mixes folders with files: clip.avi comes before
// Clips because '.' sorts before 's', whereas a comparison by case would put Clips first.
TEST(DirectoryScanner, ListsAFolderWithOrWithoutItsSeparator) {
    Tree tree;
    Win32DirectoryScanner bare(tree.video());
    Win32DirectoryScanner slash(tree.video() + "/");
    std::string path;
    bare.GetPath(&path);
    EXPECT_EQ(path, tree.video() + "/");
    EXPECT_EQ(Names(bare), Names(slash));
    EXPECT_EQ(Names(bare), (std::vector<std::string>{"clip.avi", "Clips", "empty", "song.wav"}));
    // First restarts the scan.
    EXPECT_EQ(Names(bare).size(), 4u);
    // With nothing to list, First answers null at once, and a missing folder looks the same as one
    // without entries. The dereferenced unique_ptr gives the lvalue that Names needs for its
    // reference and frees the scanner at the end of the statement.
    EXPECT_TRUE(Names(*std::make_unique<Win32DirectoryScanner>("")).empty());
    EXPECT_TRUE(Names(*std::make_unique<Win32DirectoryScanner>(tree.video() + "/empty")).empty());
    EXPECT_TRUE(Names(*std::make_unique<Win32DirectoryScanner>(tree.dir.str() + "/missing")).empty());
}

TEST(DirectoryScanner, ResultsAnswerForTheirEntry) {
    Tree tree;
    Win32DirectoryScanner scanner(tree.video());
    std::unique_ptr<IScannerResult> clip, clips;
    // The results for clip.avi and Clips are kept beyond the loop, which works because they are
    // the caller's own objects. The rest are deleted on the spot.
    for (IScannerResult* r = scanner.First(); r; r = scanner.Next()) {
        if (std::string(r->GetName()) == "clip.avi")
            clip.reset(r);
        else if (std::string(r->GetName()) == "Clips")
            clips.reset(r);
        else
            delete r;
    }
    ASSERT_TRUE(clip && clips);
    // Path, size and existence are asked through IFileResultBase, which a dynamic_cast reaches
    // from the scanner result.
    auto* file = dynamic_cast<IFileResultBase*>(clip.get());
    std::string full;
    file->GetFullPath(&full);
    EXPECT_EQ(full, tree.video() + "/clip.avi");
    uint64_t size = 0;
    EXPECT_TRUE(file->GetFileSize(&size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(file->IsFile());
    // Whether the file is there is asked of the disc each time: a file deleted after the folder
    // was read answers that it is gone.
    BOOL present = FALSE;
    EXPECT_TRUE(file->Exists(&present));
    EXPECT_TRUE(present);
    std::filesystem::remove(full);
    // Both answers have to change: the return value and the flag written through the pointer turn
    // false once the file is removed.
    EXPECT_FALSE(file->Exists(&present));
    EXPECT_FALSE(present);
    // A file can't be entered and gives null instead of a scanner. The result for Clips gives one
    // whose path already ends in the separator.
    EXPECT_EQ(clip->CreateScanner(), nullptr);
    std::unique_ptr<IScanner> inner(clips->CreateScanner());
    ASSERT_TRUE(inner);
    static_cast<Win32DirectoryScanner*>(inner.get())->GetPath(&full);
    EXPECT_EQ(full, tree.video() + "/Clips/");
}

TEST(DirectoryScanner, ParentsStopAtTheDriveRoot) {
    Tree tree;
    // The second line makes the temporary folder a drive root. From Video/Clips/ the climb then
    // goes to Video/, to the temporary folder, and ends there with null; with only "/" in the
    // table it would go on above that folder.
    ScopedMountTable table(MountLine(30, "/", "ext4", "/dev/vda") +
                           MountLine(31, tree.dir.str(), "vfat", "/dev/sdb1"));
    std::string path;
    std::unique_ptr<IScanner> parent(Win32DirectoryScanner(tree.video() + "/Clips/").CreateParentScanner());
    ASSERT_TRUE(parent);
    static_cast<Win32DirectoryScanner*>(parent.get())->GetPath(&path);
    EXPECT_EQ(path, tree.video() + "/");
    std::unique_ptr<IScanner> up(parent->CreateParentScanner());
    ASSERT_TRUE(up);
    static_cast<Win32DirectoryScanner*>(up.get())->GetPath(&path);
    EXPECT_EQ(path, tree.dir.str() + "/");
    EXPECT_EQ(up->CreateParentScanner(), nullptr); // a mount point is a drive root
    // The root file system and the drive list have nothing above them, so both give null and a
    // loop over parents comes to an end.
    EXPECT_EQ(Win32DirectoryScanner("/").CreateParentScanner(), nullptr);
    EXPECT_EQ(Win32DirectoryScanner(explorer::kDriveListPath).CreateParentScanner(), nullptr);
    // Below the root file system, a first-level folder's parent is "/".
    std::unique_ptr<IScanner> top(Win32DirectoryScanner("/usr/").CreateParentScanner());
    ASSERT_TRUE(top);
    static_cast<Win32DirectoryScanner*>(top.get())->GetPath(&path);
    EXPECT_EQ(path, "/");
}

// Of the six lines in the table four become drives: the proc mount and the malformed line add
// nothing. The order is that of the table and not of the names, so cd comes before usb and net.
TEST(DirectoryScanner, DriveListHoldsTheListedKindsInTableOrder) {
    testsupport::ScopedTempDir dir;
    for (const char* d : {"cd", "usb", "net", "proc"})
        fs::create_directories(dir.path() / d);
    ScopedMountTable table(MountLine(40, dir.str() + "/proc", "proc", "proc") +
                           MountLine(41, "/", "ext4", "/dev/vda") +
                           MountLine(42, dir.str() + "/cd", "iso9660", "LABEL=MYDISC") +
                           MountLine(43, dir.str() + "/usb", "vfat", "/dev/sdb1") +
                           MountLine(44, dir.str() + "/net", "nfs4", "server:/export") + "garbage line\n");
    Win32DirectoryScanner drives(explorer::kDriveListPath);
    std::vector<std::pair<std::string, int>> seen;
    for (IScannerResult* r = drives.First(); r; r = drives.Next()) {
        auto* file = dynamic_cast<Win32FileResult*>(r);
        seen.emplace_back(r->GetName(), file->GetKind());
        // A drive is neither directory nor file and has no scanner of its own, so code that goes
        // down into folders must treat it apart. Its name is already the full path.
        EXPECT_FALSE(file->IsDirectory());
        EXPECT_FALSE(file->IsFile());
        EXPECT_EQ(r->CreateScanner(), nullptr);
        std::string full;
        file->GetFullPath(&full);
        EXPECT_EQ(full, r->GetName());
        delete r;
    }
    // The number is the drive kind worked out from the mount line: 3 for the ext4 root and for the
    // vfat volume, 7 for the iso9660 disc, 4 for the nfs4 share.
    const std::vector<std::pair<std::string, int>> expected = {
        // A FAT volume outside /media on a fixed device is a fixed drive by the platform's rule.
        {"/", 3},
        {dir.str() + "/cd", 7},
        {dir.str() + "/usb", 3},
        {dir.str() + "/net", 4}};
    EXPECT_EQ(seen, expected);

    // The folder scanner lists the same drives, for an empty path too, past any filter.
    CWOXFolderScannerFilter none;
    // A filter can turn down a drive entry, as the row with kind 7 in the next test shows. Had the
    // scanner asked the filter here, drives could be lost from the list.
    none.SetFlags(kFilterNoFolders);
    CWOXWin32FolderScanner scanner;
    scanner.SetFilter(&none);
    const std::vector<std::string> names = {"/", dir.str() + "/cd", dir.str() + "/usb", dir.str() + "/net"};
    EXPECT_EQ(Names(scanner, ""), names);
    EXPECT_EQ(Names(scanner, "\\"), names);
    EXPECT_EQ(scanner.Next(nullptr), nullptr); // the drive list needs the caller's position
}

// Read together, the rows give the flags: 1 lets files in, 2 lets folders in, 4 holds files to the
// extension list, 8 lets folders in unless their name starts with a prefix, and 16 keeps folders
// out whatever else is set. So 7 is 1+2+4: Video passes as a folder, CLIP.MPG passes because case
// is ignored, and clip.wav fails on its extension. With 26, which is 2+8+16, Video stays out.
TEST(FolderFilter, FlagsDecideByKindExtensionAndName) {
    struct Case {
        int flags;
        const char* name;
        // 1 is a file, 2 a folder and 7 a disc drive. The kind decides and not the look of the
        // name: x.avi with kind 2 is a folder, so flags 5 refuse it.
        int kind;
        bool accepted;
    };
    const std::vector<std::string> extensions = {".avi", ".MPG", ""};
    const std::vector<std::string> prefixes = {".", "_"};
    const Case cases[] = {
        {3, "Video", 2, true},     {3, "clip.wav", 1, true}, {3, "/media/cd", 7, false},
        {7, "Video", 2, true},     {7, "clip.avi", 1, true}, {7, "CLIP.MPG", 1, true},
        {7, "clip.wav", 1, false}, {5, "Video", 2, false},   {5, "x.avi", 2, false},
        {9, ".svn", 2, false},     {9, "_cache", 2, false},  {9, "Video", 2, true},
        {9, "a.wav", 1, true},     {8, "a.wav", 1, false},   {26, "Video", 2, false},
        {19, "Video", 2, false},   {19, "a.wav", 1, true},   {0, "Video", 2, false},
    };
    for (const Case& c : cases) {
        // Each case needs a new filter, since Accept can change the flags it holds and would spoil
        // the next row.
        CWOXFolderScannerFilter filter;
        filter.SetFilterSettings(c.flags, &extensions, &prefixes);
        // A drive entry carries its path in the folder text and not as a file name, so kind 7 is
        // filled in through SetFolderText.
        auto entry = MakeEntry("/v/", c.kind == 7 ? "" : c.name, c.kind);
        if (c.kind == 7)
            entry->SetFolderText(c.name);
        // Accept returns a BOOL, and the comparison with FALSE makes any nonzero answer count as
        // accepted.
        EXPECT_EQ(filter.Accept(entry.get()) != FALSE, c.accepted) << "flags " << c.flags << " " << c.name;
    }
    CWOXFolderScannerFilter filter;
    filter.SetFilterSettings(7, &extensions, nullptr);
    EXPECT_EQ(filter.GetExtensions(), (std::set<std::string>{".avi", ".mpg"}));
    // Accept is more than a question: for this file it takes 1 out of the stored flags, and 7
    // becomes 6. Code that reads GetFlags after a scan sees the lowered value.
    filter.Accept(MakeEntry("/v/", "a.avi", 1).get());
    EXPECT_EQ(filter.GetFlags(), 6); // the clearing stays

    const std::vector<std::string> everything = {""};
    CWOXFolderScannerFilter byName;
    byName.SetFilterSettings(kFilterFoldersByName, nullptr, &everything);
    EXPECT_FALSE(byName.Accept(MakeEntry("/v/", "Video", 2).get()));
}

// Refuses a single file name and counts the questions, so a test can tell whether the filter went
// on to a later listener after an earlier one had refused.
struct Veto : CWOX_FolderScannerFilterListener {
    std::string refused;
    int asked = 0;
    BOOL OnFilterEntry(void*, const char*, const char* fileName) override {
        ++asked;
        return refused != fileName;
    }
};

TEST(FolderFilter, ListenersVetoSingleEntriesAndCopiesKeepThem) {
    Tree tree;
    Veto first, second;
    first.refused = "clip.avi";
    CWOXFolderScannerFilter filter;
    filter.AddListener(&first);
    filter.AddListener(&second);
    CWOXWin32FolderScanner scanner;
    scanner.SetFilter(&filter);
    EXPECT_EQ(Names(scanner, tree.video()), (std::vector<std::string>{"Clips", "empty", "song.wav"}));
    // Listeners are asked in the order they were added, and the first refusal ends the round for
    // that entry. All four entries reach the first listener, clip.avi stops there, and three are
    // left for the second.
    EXPECT_EQ(first.asked, 4);
    EXPECT_EQ(second.asked, 3); // not asked for the refused file

    // The copy takes the listeners along while its flags can be set apart from the original's.
    // Clips and empty now fall to the flags and clip.avi to the copied listener, which leaves
    // song.wav.
    CWOXFolderScannerFilter copy(filter);
    copy.SetFlags(kFilterAcceptFiles);
    scanner.SetFilter(&copy);
    EXPECT_EQ(Names(scanner, tree.video()), (std::vector<std::string>{"song.wav"}));

    // All refused: null, and the search is closed (a new First works).
    CWOXFolderScannerFilter nothing;
    nothing.SetFlags(0);
    scanner.SetFilter(&nothing);
    int position = 0;
    EXPECT_EQ(scanner.First(tree.video(), &position), nullptr);
    EXPECT_EQ(scanner.Next(&position), nullptr);
    // FolderExists doesn't depend on the filter: the one that refuses everything is still set, and
    // the folder is found all the same.
    EXPECT_TRUE(scanner.FolderExists(tree.video()));
    EXPECT_FALSE(scanner.FolderExists(tree.dir.str() + "/missing"));
}

TEST(FolderFilter, EntriesForSinglePaths) {
    Tree tree;
    ScopedMountTable table(MountLine(50, "/", "ext4", "/dev/vda") +
                           MountLine(51, tree.video() + "/Clips", "nfs4", "server:/clips"));
    // The lone backslash is the explorer's own root above the drives. It's distinct from "/",
    // which is a fixed drive because the mount table lists it.
    std::unique_ptr<CWOXExplorerFileEntry> root(CreateFileEntryForPath("\\", FALSE));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->IsRoot());
    EXPECT_EQ(root->GetFolderText(), "\\");

    std::unique_ptr<CWOXExplorerFileEntry> drive(CreateFileEntryForPath("/", FALSE));
    ASSERT_TRUE(drive);
    EXPECT_TRUE(drive->IsFixedDrive());

    std::unique_ptr<CWOXExplorerFileEntry> clip(CreateFileEntryForPath(tree.video() + "/clip.avi", FALSE));
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->IsFile());
    EXPECT_EQ(clip->GetSize(), 5u);
    EXPECT_EQ(clip->GetFolder(), tree.video());
    EXPECT_FALSE(clip->IsOnNetworkDrive());

    // The trailing separator is accepted on the way in and gone from the entry's path, so both
    // spellings of a folder lead to the same path.
    std::unique_ptr<CWOXExplorerFileEntry> folder(CreateFileEntryForPath(tree.video() + "/", FALSE));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->IsFolder());
    EXPECT_EQ(folder->GetPath(), tree.video());

    EXPECT_EQ(CreateFileEntryForPath(tree.video() + "/missing.avi", FALSE), nullptr);
    // A name with a wildcard is that name, not a pattern matching another file.
    EXPECT_EQ(CreateFileEntryForPath(tree.video() + "/*.avi", FALSE), nullptr);
    // Seven bytes differ from the five of clip.avi and the none of song.wav, so the size proves
    // that this very file was read.
    std::ofstream(tree.video() + "/star*.wav") << "1234567";
    std::unique_ptr<CWOXExplorerFileEntry> star(CreateFileEntryForPath(tree.video() + "/star*.wav", FALSE));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->GetFileName(), "star*.wav");
    EXPECT_EQ(star->GetSize(), 7u);
    // With TRUE as the last argument a path that isn't on disc still gives a file entry, made from
    // the name alone. The same path with FALSE gave null above.
    std::unique_ptr<CWOXExplorerFileEntry> named(CreateFileEntryForPath(tree.video() + "/missing.avi", TRUE));
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->IsFile());
    EXPECT_EQ(named->GetFileName(), "missing.avi");

    // The file doesn't exist, hence TRUE. It counts as being on the network because the mount at
    // Clips lies nearer to it than the one at "/", whereas clip.avi one level up isn't on the
    // network.
    std::unique_ptr<CWOXExplorerFileEntry> share(CreateFileEntryForPath(tree.video() + "/Clips/x.avi", TRUE));
    ASSERT_TRUE(share);
    EXPECT_TRUE(share->IsOnNetworkDrive());
    // The mount point itself comes back as a network drive and not as a folder, although it's a
    // directory on disc.
    std::unique_ptr<CWOXExplorerFileEntry> mount(CreateFileEntryForPath(tree.video() + "/Clips", FALSE));
    ASSERT_TRUE(mount);
    EXPECT_TRUE(mount->IsNetworkDrive());
}

// GetJunctionTarget gives the length without the final zero when the target fits, the size it
// needs with the zero when it doesn't, and 0 where there's no link to a folder to resolve. A
// result below the buffer's size therefore means that the buffer holds the target.
TEST(FolderScanning, JunctionTargetsAndNtPrefixes) {
    Tree tree;
    fs::create_directory_symlink(tree.video(), tree.dir.path() / "link");
    fs::create_symlink(tree.video() + "/clip.avi", tree.dir.path() / "filelink");
    // This link points at itself and can't be resolved, so it has to end in 0 and not in an
    // endless walk.
    fs::create_directory_symlink(tree.dir.path() / "loop", tree.dir.path() / "loop");
    char buffer[260] = {};
    const DWORD length = GetJunctionTarget((tree.dir.str() + "/link").c_str(), buffer, sizeof buffer);
    // The expected path is made canonical because the temporary directory may itself lie behind a
    // link.
    const std::string real = fs::canonical(tree.video()).string();
    EXPECT_EQ(length, real.size());
    EXPECT_EQ(std::string(buffer), real);
    char tiny[4] = {};
    EXPECT_EQ(GetJunctionTarget((tree.dir.str() + "/link").c_str(), tiny, sizeof tiny), real.size() + 1);
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(GetJunctionTarget(tree.video().c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetJunctionTarget((tree.dir.str() + "/filelink").c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetJunctionTarget((tree.dir.str() + "/loop").c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetJunctionTarget(nullptr, buffer, sizeof buffer), 0u);

    // An array and not a pointer to a literal, because the prefix is cut off in place.
    char nt[] = "\\??\\D:\\Video";
    explorer::StripNtPathPrefix(nt);
    EXPECT_STREQ(nt, "D:\\Video");
}

} // namespace

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/ExplorerListing.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FolderScanning, LongPathsVanishedAndForbiddenFoldersListWithoutHarm) {
    testsupport::ScopedTempDir dir;
    // A folder more than 600 characters deep, with a file whose name takes 200.
    fs::path deep = dir.path();
    // Six names of 100 characters, "aaa..." to "fff...", take the folder past 600, and the file's
    // 200 take the whole path past 800. Each single name stays below the 255 bytes that Linux
    // allows.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(deep);
    const std::string longName = std::string(196, 'n') + ".avi";
    std::ofstream(deep / longName) << "abc";
    CWOXExplorerConfig config;
    auto entries = explorer::ListLocation(config, "fs::" + deep.string());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->GetFileName(), longName);
    EXPECT_EQ(entries[0]->GetPath(), (deep / longName).string());
    EXPECT_GT(entries[0]->GetPath().size(), 800u);
    // The file holds the three bytes "abc".
    EXPECT_EQ(entries[0]->GetText(5), "3");
    // The location ends in a separator although the caller's didn't.
    EXPECT_EQ(entries[0]->GetLocation(), "fs::" + deep.string() + "/");

    // A link to that folder goes to the folder, however long its path.
    fs::create_directory_symlink(deep, dir.path() / "short");
    EXPECT_EQ(explorer::ResolveListLocation("fs::" + dir.str() + "/short/"),
              "fs::" + fs::canonical(deep).string() + "/");
    EXPECT_EQ(explorer::ResolveListLocation("fs::" + dir.str() + "/"), "fs::" + dir.str() + "/");

    // A place that can't be listed gives an empty list and no error, so a caller can't tell it
    // from a folder without entries.
    EXPECT_TRUE(explorer::ListLocation(config, "fs::" + dir.str() + "/vanished/").empty());
    EXPECT_TRUE(explorer::ListLocation(config, "xy::nowhere").empty());
    EXPECT_TRUE(explorer::ListLocation(config, "cl::Pages\\").empty());

    // A folder the user may not read lists nothing (the superuser reads every folder).
    fs::create_directory(dir.path() / "closed");
    std::ofstream(dir.path() / "closed" / "secret.avi") << "x";
    chmod((dir.path() / "closed").c_str(), 0);
    // The count is taken first and the rights are given back before it's checked. A folder left at
    // mode 0 couldn't be emptied when the temporary directory is cleaned up.
    const size_t shown = explorer::ListLocation(config, "fs::" + dir.str() + "/closed").size();
    chmod((dir.path() / "closed").c_str(), 0755);
    EXPECT_EQ(shown, geteuid() == 0 ? 1u : 0u);
}

} // namespace
