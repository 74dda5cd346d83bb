// Deleting and moving files, creating and removing folders.
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ReadFileText;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

namespace {
// Checks that deleting, moving and folder calls follow Windows rules on a POSIX file system, where
// several of them would not hold by themselves. Each test works in its own temporary folder. The
// usual pattern is to set up an obstacle, expect a refusal, read the last error at once, then
// clear the obstacle and go on, with file contents showing what was really moved or kept. Exists
// asks through the same API and takes a failed attribute query as absence.
bool Exists(const std::string& p) {
    return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

TEST(FileDelete, RefusesFoldersReadOnlyAndOpenFiles) {
    ScopedTempDir dir;
    std::string f = dir.file("f");
    EXPECT_FALSE(DeleteFileA(f.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(dir.str().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    WriteFileText(f, "x");
    SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileA(f.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The attribute has to go before the next step, or the refusal there could come from it and
    // not from the open handle.
    SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);

    HANDLE h = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // POSIX unlink would remove the name of an open file. Here the handle was opened without
    // FILE_SHARE_DELETE, so the deletion must fail.
    EXPECT_FALSE(DeleteFileA(f.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    h = CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    EXPECT_TRUE(DeleteFileA(f.c_str())); // shared for deletion
    CloseHandle(h);
    // Checked after the handle is closed, since Windows may keep a deleted file's name until its
    // last handle goes.
    EXPECT_FALSE(Exists(f));
}

TEST(FileMove, RenamesAndRefusesToReplaceUnlessAsked) {
    ScopedTempDir dir;
    std::string a = dir.file("a"), b = dir.file("b");
    WriteFileText(a, "A");
    ASSERT_TRUE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadFileText(b), "A");

    // The new text differs from what b holds, so reading b afterwards tells whether it was
    // replaced.
    WriteFileText(a, "A2");
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // With no flags the extended call must refuse an existing target just as MoveFileA does.
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), 0));
    EXPECT_EQ(ReadFileText(b), "A");
    ASSERT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(ReadFileText(b), "A2");

    EXPECT_FALSE(MoveFileA(dir.file("none").c_str(), dir.file("x").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A null target has a meaning on Windows only together with MOVEFILE_DELAY_UNTIL_REBOOT, so
    // with no flags it is a bad argument.
    EXPECT_FALSE(MoveFileExA(b.c_str(), nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A delayed move is expected to be refused outright, with the source left in place.
    EXPECT_FALSE(MoveFileExA(b.c_str(), dir.file("later").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(Exists(b));
}

TEST(FileMove, ReplacingNeedsAWritableUnsharedTarget) {
    ScopedTempDir dir;
    std::string a = dir.file("a"), b = dir.file("b");
    WriteFileText(a, "A");
    WriteFileText(b, "B");
    SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Makes the target writable again, so that the next refusal can only be due to the open
    // source.
    SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Moving takes away the old name, so a source handle that does not share deletion blocks it,
    // as it would block DeleteFileA.
    HANDLE h = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    std::filesystem::create_directory(dir.path() / "folder");
    // MOVEFILE_REPLACE_EXISTING covers files only; a folder as the target is refused, even an
    // empty one.
    EXPECT_FALSE(MoveFileExA(a.c_str(), dir.file("folder").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // After three refused moves the target must still hold its first content.
    EXPECT_EQ(ReadFileText(b), "B");
}

TEST(FileMove, OntoAnotherLinkOfTheSameFile) {
    ScopedTempDir dir;
    std::string a = dir.file("a"), b = dir.file("b");
    WriteFileText(a, "A");
    ASSERT_EQ(link(a.c_str(), b.c_str()), 0);
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // POSIX rename does nothing and reports success when both names are links to one file, which
    // would leave a in place. The move must still make the old name disappear.
    ASSERT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadFileText(b), "A");
}

TEST(FileMove, FoldersMoveWithTheirContent) {
    ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "old" / "inner");
    WriteFileText(dir.path() / "old" / "inner" / "f", "x");
    ASSERT_TRUE(MoveFileA(dir.file("old").c_str(), dir.file("new").c_str()));
    EXPECT_EQ(ReadFileText(dir.path() / "new" / "inner" / "f"), "x");
}

TEST(FileMove, AcrossFileSystemsOnlyWithCopyAllowed) {
    ScopedTempDir dir;
    const char* other = "/dev/shm";
    struct stat a {
    }, b{};
    // Differing device numbers prove that the move crosses file systems. Where both folders share
    // one device, or the second is not writable, there is nothing to test.
    if (stat(other, &b) != 0 || access(other, W_OK) != 0 || stat(dir.str().c_str(), &a) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second writable file system";
    std::string src = dir.file("m.bin");
    // The target lies outside the temporary folder, so it needs its own unlink at the end; the
    // process id keeps parallel runs apart.
    std::string dst = std::string(other) + "/movanto-move-test-" + std::to_string(getpid());
    WriteFileText(src, "payload");
    EXPECT_FALSE(MoveFileExA(src.c_str(), dst.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(Exists(src));
    // A rename cannot cross devices, so the content has to be copied and the source removed
    // afterwards. The checks below look at both halves.
    ASSERT_TRUE(MoveFileExA(src.c_str(), dst.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(Exists(src));
    EXPECT_EQ(ReadFileText(dst), "payload");
    unlink(dst.c_str());
}

TEST(Directories, CreateAndRemove) {
    ScopedTempDir dir;
    std::string sub = dir.file("sub");
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    // Compares the whole value, so a further attribute bit beside the directory one would fail the
    // test.
    EXPECT_EQ(GetFileAttributesA(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Parent folders are not created on the way: a does not exist, so a/b is refused.
    EXPECT_FALSE(CreateDirectoryA(dir.file("a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WriteFileText(sub + "/f", "x");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // The path exists but names a file, which gives a different error from a missing folder.
    EXPECT_FALSE(RemoveDirectoryA((sub + "/f").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    // The folder has to be emptied first, as the refusal above showed.
    ASSERT_TRUE(DeleteFileA((sub + "/f").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(sub.c_str()));
    EXPECT_FALSE(Exists(sub));
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Directories, RemovingALinkNeverTouchesItsTarget) {
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "target");
    WriteFileText(dir.path() / "target" / "keep", "x");
    std::string link = dir.file("link");
    ASSERT_EQ(symlink(dir.file("target").c_str(), link.c_str()), 0);
    // POSIX rmdir refuses a symbolic link, so the call has to remove the link itself without
    // following it into the folder.
    ASSERT_TRUE(RemoveDirectoryA(link.c_str()));
    EXPECT_EQ(ReadFileText(dir.path() / "target" / "keep"), "x");
}
