/*
 * Exercises the path, folder, disk space and drive helpers against real files in a temporary
 * folder that is new for each test. Questions that the helpers put to the user go through a hook,
 * so a test first fills answers_, then calls the helper and inspects what was asked. Expected
 * drive facts are read from the machine at run time, because the temporary folder may lie on any
 * kind of drive. The hook and the configured size limit are program-wide, so TearDown resets both.
 */
#include "RuViCore/CoreFile.h"

#include "core/AppServices.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::WriteFileText;

// A temporary folder and scripted answers: each requester takes the next answer of the list
// (1-based button, 0 for closed), message boxes are recorded and confirmed.
class CoreFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this fixture, so it must not outlive it: TearDown puts the former
        // hook back before the members are destroyed.
        oldHook_ = win32::SetAnswerHook([this](const win32::Question& q) {
            if (q.kind == "Requester") {
                questions_.push_back(q);
                // A question beyond the script counts as closed, but it is recorded first, so the
                // size checks on questions_ still notice it.
                if (answers_.empty())
                    return 0;
                int a = answers_.front();
                answers_.erase(answers_.begin());
                return a;
            }
            boxes_.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(oldHook_);
        SetConfiguredMaxFileSizeMB(0);
    }

    testsupport::ScopedTempDir dir_;
    std::vector<int> answers_;
    std::vector<win32::Question> questions_;
    std::vector<std::string> boxes_;
    win32::AnswerHook oldHook_;
};

TEST_F(CoreFileSystemTest, AttributesOfFilesFoldersAndMissingPaths) {
    const std::string file = dir_.file("f.txt");
    WriteFileText(file, "x");
    // The result is the attribute bit itself or 0, not 1 for true, so the comparison is with the
    // constant.
    EXPECT_EQ(IsDirectory(dir_.str().c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(IsDirectory((dir_.str() + "/").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(IsDirectory(file.c_str()), 0u);
    EXPECT_EQ(IsReadOnlyPath(file.c_str()), 0u);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(IsReadOnlyPath(file.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(IsCompressedPath(file.c_str()), 0u);
    EXPECT_EQ(IsEncryptedPath(file.c_str()), 0u);
    EXPECT_EQ(GetPathAttributes(dir_.file("missing").c_str()), 0u);
    EXPECT_EQ(GetPathAttributes(""), 0u);
    EXPECT_EQ(GetPathAttributes(nullptr), 0u);
    EXPECT_NE(GetPathAttributes("/") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetPathAttributes((dir_.str() + "/" + std::string(300, 'a')).c_str()), 0u);
}

TEST_F(CoreFileSystemTest, FolderEmptiness) {
    EXPECT_TRUE(IsFolderEmpty(dir_.str().c_str()));
    EXPECT_TRUE(IsFolderEmpty(dir_.file("missing").c_str())); // cannot be listed
    // The file has no content and a dot name, yet it makes the folder count as not empty.
    WriteFileText(dir_.file(".hidden"), "");
    EXPECT_FALSE(IsFolderEmpty(dir_.str().c_str()));
    EXPECT_FALSE(IsFolderEmpty((dir_.str() + "/").c_str()));
}

TEST_F(CoreFileSystemTest, CreateFolderMakesOneLevelAndRewritesTheBuffer) {
    char buffer[MAX_PATH];
    std::snprintf(buffer, sizeof buffer, "%s/new", dir_.str().c_str());
    EXPECT_TRUE(CreateFolder(buffer));
    // The buffer is input and output: "/new" comes back as "/new/", so the caller's array needs
    // room for one more character.
    EXPECT_EQ(std::string(buffer), dir_.str() + "/new/");
    EXPECT_TRUE(fs::is_directory(dir_.path() / "new"));
    EXPECT_TRUE(CreateFolder(buffer)); // exists already

    std::snprintf(buffer, sizeof buffer, "%s/a/b/", dir_.str().c_str());
    EXPECT_FALSE(CreateFolder(buffer)); // two missing levels
    // The failure must leave no trace; creating a and then stopping at b would be a partial
    // result.
    EXPECT_FALSE(fs::exists(dir_.path() / "a"));

    char folder[MAX_PATH] = "";
    const std::string file = dir_.str() + "/sub/clip.avi";
    EXPECT_TRUE(CreateFolderOfFile(file.c_str(), folder));
    EXPECT_EQ(std::string(folder), dir_.str() + "/sub/");
    EXPECT_TRUE(fs::is_directory(dir_.path() / "sub"));

    // The buffer already names a folder: nothing else is done.
    EXPECT_EQ(EnsureFolderOfFile((dir_.str() + "/other/x.avi").c_str(), folder), 1);
    EXPECT_FALSE(fs::exists(dir_.path() / "other"));
    // With the buffer emptied, the same call works out the folder and creates it. Both calls
    // return 1, so the folder on disk is what tells them apart.
    folder[0] = '\0';
    EXPECT_EQ(EnsureFolderOfFile((dir_.str() + "/other/x.avi").c_str(), folder), 1);
    EXPECT_TRUE(fs::is_directory(dir_.path() / "other"));

    // Paths that do not fit the program's buffers fail and leave them alone.
    std::string longPath = dir_.str() + "/" + std::string(MAX_PATH - dir_.str().size() - 1, 'l');
    // The folder's length, plus 1 for the slash, plus the rest in letters gives MAX_PATH. Cut by
    // one, the path just fits a char[MAX_PATH] with its terminator but leaves no place for the
    // slash that CreateFolder appends.
    ASSERT_EQ(longPath.size(), static_cast<size_t>(MAX_PATH));
    longPath.resize(MAX_PATH - 1);
    std::strcpy(buffer, longPath.c_str());
    EXPECT_FALSE(CreateFolder(buffer));
    EXPECT_EQ(std::string(buffer), longPath);
    EXPECT_FALSE(CreateFolderOfFile((longPath + "/f.avi").c_str(), folder));
    EXPECT_FALSE(CreateFolder(nullptr));
}

TEST_F(CoreFileSystemTest, DeleteFolderTreeRemovesEverythingButFollowsNoLink) {
    const fs::path root = dir_.path() / "tree";
    fs::create_directories(root / "a" / "b");
    fs::create_directories(root / ".cache" / "thumbs");
    WriteFileText(root / "top.txt", "1");
    WriteFileText(root / "a" / "b" / "deep.txt", "2");
    WriteFileText(root / ".cache" / "thumbs" / "t.jpg", "3");
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(outside);
    WriteFileText(outside / "precious.txt", "keep");
    // One link lies inside the tree and the next is itself passed as the root: in both cases the
    // link goes and its target stays.
    fs::create_directory_symlink(outside, root / "a" / "link");
    fs::create_directory_symlink(outside, dir_.path() / "linked-root");

    DeleteFolderTree(root.string().c_str());
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));

    DeleteFolderTree((dir_.path() / "linked-root").string().c_str());
    // A plain exists(path) follows links and would judge the target; symlink_status sees the link
    // itself, so this proves that the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.path() / "linked-root")));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    DeleteFolderTree(nullptr);
    DeleteFolderTree(dir_.file("missing").c_str());
}

TEST_F(CoreFileSystemTest, TargetWritableAsksBeforeOverwriting) {
    const std::string file = dir_.file("movie.mpg");
    // False means that writing may go ahead, as no file is there or the user agreed to overwrite;
    // true means stop.
    EXPECT_FALSE(CheckTargetFileWritable(file.c_str())); // nothing there
    EXPECT_TRUE(questions_.empty());
    WriteFileText(file, "x");
    // The call on the missing file asked nothing, so these three answers go to the next three
    // calls in turn.
    answers_ = {1, 2, 0};
    EXPECT_FALSE(CheckTargetFileWritable(file.c_str())); // "Écraser"
    EXPECT_TRUE(CheckTargetFileWritable(file.c_str()));  // "Annuler"
    EXPECT_TRUE(CheckTargetFileWritable(file.c_str()));  // closed
    ASSERT_EQ(questions_.size(), 3u);
    EXPECT_EQ(questions_[0].text, "Le fichier \n'" + file + "' \nexiste déjà ! Souhaitez-vous l'écraser ?");
    EXPECT_EQ(questions_[0].buttons, (std::vector<std::string>{"Écraser", "Annuler"}));
    EXPECT_NE(questions_[0].type & MB_ICONEXCLAMATION, 0u);
}

TEST_F(CoreFileSystemTest, FreeSpaceQueries) {
    const std::string folder = dir_.str();
    EXPECT_GT(GetDiskFreeBytes(folder.c_str()), 0);
    EXPECT_GT(GetDiskFreeBytes(dir_.file("not-yet/written.avi").c_str()), 0); // through the drive root
    // The two queries report failure differently: this one with 0, GetDiskFreeBytesOfFolder with
    // -1.
    EXPECT_EQ(GetDiskFreeBytes(""), 0);
    EXPECT_EQ(GetDiskFreeBytes(nullptr), 0);
    EXPECT_GT(GetDiskFreeBytesOfFolder(dir_.file("clip.avi").c_str()), 0);
    EXPECT_EQ(GetDiskFreeBytesOfFolder(""), -1);
    // Drive numbers start at 1 here, so 0 is as invalid as a number far past the last drive.
    EXPECT_EQ(GetDriveFreeBytes(0), -1);
    EXPECT_EQ(GetDriveFreeBytes(100000), -1);
    // The first drive answers like the folders on it.
    char root[MAX_PATH];
    ASSERT_TRUE(GetDriveRootOfPath(folder.c_str(), root));
    EXPECT_GE(GetDriveFreeBytes(1), 0);
}

TEST_F(CoreFileSystemTest, EnsureDiskSpaceAsksAgainWhileContinueIsChosen) {
    const std::string folder = dir_.str();
    EXPECT_TRUE(EnsureDiskSpace(folder.c_str(), 1));
    EXPECT_TRUE(questions_.empty());
    // The count of three questions below also covers these two calls: a refused path asks nothing.
    EXPECT_FALSE(EnsureDiskSpace("", 1));
    EXPECT_FALSE(EnsureDiskSpace(nullptr, 1));

    answers_ = {1, 1, 2};
    // No disk has INT64_MAX bytes free, so the repeated check fails after both answers 1, and
    // answer 2 ends the loop with false: three questions.
    EXPECT_FALSE(EnsureDiskSpace(folder.c_str(), INT64_MAX));
    ASSERT_EQ(questions_.size(), 3u);
    const std::string& text = questions_[0].text;
    EXPECT_EQ(text.rfind("Espace insuffisant sur le lecteur /. (", 0), 0u) << text;
    EXPECT_NE(text.find("\nLe processus actuel requiert "), std::string::npos);
    EXPECT_NE(text.find("Cliquez ensuite sur « Continuer »."), std::string::npos);
    EXPECT_EQ(questions_[0].buttons, (std::vector<std::string>{"Continuer", "Annuler"}));
}

TEST_F(CoreFileSystemTest, DriveRootsAndKinds) {
    char root[MAX_PATH];
    ASSERT_TRUE(GetDriveRootOfPath(dir_.str().c_str(), root));
    // canonical resolves symbolic links in the temporary path, so the root is compared with the
    // real location; the added slash lets a root that ends in one match as a prefix.
    const std::string real = fs::canonical(dir_.path()).string() + "/";
    EXPECT_EQ(real.rfind(root, 0), 0u) << root;
    EXPECT_EQ(std::string(root).back(), '/');
    char again[MAX_PATH];
    ASSERT_TRUE(GetDriveRootOfPath(dir_.file("a/b/c/missing.avi").c_str(), again));
    EXPECT_STREQ(again, root);
    EXPECT_FALSE(GetDriveRootOfPath("", again));
    EXPECT_FALSE(GetDriveRootOfPath(nullptr, again));

    const DWORD type = GetDriveTypeA(root);
    EXPECT_EQ(IsCdRomPath(dir_.str().c_str()), type == DRIVE_CDROM);
    EXPECT_EQ(IsRemovableDrivePath(dir_.str().c_str()), type == DRIVE_REMOVABLE);
    EXPECT_FALSE(IsCdRomDriveIndex(-1));
    EXPECT_FALSE(IsCdRomDriveIndex(100000));
    EXPECT_TRUE(IsOnSystemDrive("/usr/lib/libexample.so"));
    EXPECT_FALSE(IsOnSystemDrive(nullptr));

    // A local file is never touched by the network-drive unprotection.
    const std::string file = dir_.file("local.txt");
    WriteFileText(file, "x");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // On a network drive the call may clear the bit, so the check is made only elsewhere.
    if (type != DRIVE_REMOTE) {
        EXPECT_FALSE(ClearReadOnlyOnNetworkFile(file.c_str()));
        EXPECT_NE(IsReadOnlyPath(file.c_str()), 0u);
    }
}

TEST_F(CoreFileSystemTest, ValidDriveRoots) {
    char root[MAX_PATH];
    ASSERT_TRUE(GetDriveRootOfPath(dir_.str().c_str(), root));
    const DWORD type = GetDriveTypeA(root);
    // In the Win32 numbering, unknown and missing roots come below DRIVE_REMOVABLE, so the range
    // takes in just the real kinds.
    const bool usable = type >= DRIVE_REMOVABLE && type <= DRIVE_RAMDISK;
    std::string bare = root;
    // A root such as "/mnt/x/" is also tried as "/mnt/x", but "/" stays, since stripping it would
    // leave no path.
    if (bare.size() > 1)
        bare.pop_back();
    EXPECT_EQ(IsValidDriveRoot(root), usable);
    EXPECT_EQ(IsValidDriveRoot(bare.c_str()), usable);
    for (const char* text : {"C:", "C:\\", "c:/", "1:", "C", "", "/no/such/drive/"})
        EXPECT_FALSE(IsValidDriveRoot(text)) << text;
    EXPECT_FALSE(IsValidDriveRoot((std::string(root) + "some/folder").c_str()));
    EXPECT_FALSE(IsValidDriveRoot(nullptr));
}

TEST_F(CoreFileSystemTest, LargestFileSizes) {
    struct Case {
        const char* fileSystem;
        int64_t size;
    };
    // FAT32 gives 4080 MiB, 16 below 4 GiB; FAT and CDFS give 2040 MiB, 8 below 2 GiB (0x7F800000
    // is the same 2139095040); NTFS, ext4 and the like give 1 TiB. The "fat32" row shows that case
    // is ignored.
    const Case cases[] = {{"FAT32", 4278190080LL},
                          {"fat32", 4278190080LL},
                          {"FAT", 2139095040LL},
                          {"NTFS", 1099511627776LL},
                          {"ext4", 1099511627776LL},
                          {"exFAT", 1099511627776LL},
                          {"CDFS", 0x7F800000LL},
                          {"", 0x7F800000LL},
                          {nullptr, 0x7F800000LL},
                          // Container layers, network and FUSE file systems hold files beyond 2 GiB.
                          {"overlay", 1099511627776LL},
                          {"nfs4", 1099511627776LL},
                          {"fuse.sshfs", 1099511627776LL}};
    for (const Case& c : cases)
        EXPECT_EQ(MaxFileSizeForFileSystem(c.fileSystem), c.size) << (c.fileSystem ? c.fileSystem : "null");

    EXPECT_EQ(GetMaxFileSizeForPath(nullptr, nullptr), 0);
    EXPECT_GT(GetMaxFileSizeForPath(nullptr, dir_.str().c_str()), 0);
    // The setting counts units of 1048576 bytes, so 100 gives 104857600, which is then returned
    // instead of the file system's own figure.
    SetConfiguredMaxFileSizeMB(100);
    EXPECT_EQ(GetMaxFileSizeForPath(nullptr, dir_.str().c_str()), 104857600);
}

} // namespace
