// File attributes by name: directory, read-only (owner write bit), hidden (leading dot).
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

// Checks how Win32 file attributes are derived from POSIX files: real files, folders, modes, times
// and links are made in a temporary folder, then read back through the Win32 calls. Reading covers
// the plain and extended queries and, for a link, a directory search; writing is checked against
// the mode bits seen by stat. Failures are told apart by the last error, so GetLastError must
// directly follow the call it belongs to.
TEST(FileAttributes, KindsOfNames) {
    ScopedTempDir dir;
    WriteFileText(dir.file("plain.txt"), "x");
    WriteFileText(dir.file(".hidden"), "x");
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_directory(dir.path() / ".cache");
    struct Case {
        std::string name;
        DWORD attributes;
    };
    // A trailing slash changes nothing, and "sub/.." must not count as hidden although its last
    // part starts with a dot.
    const Case cases[] = {
        {"plain.txt", FILE_ATTRIBUTE_ARCHIVE},
        {".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
        {"sub", FILE_ATTRIBUTE_DIRECTORY},
        {"sub/", FILE_ATTRIBUTE_DIRECTORY},
        {".cache", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"sub/..", FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileAttributesA(dir.file(c.name).c_str()), c.attributes) << c.name;
}

TEST(FileAttributes, MissingNamesTellFileFromFolder) {
    ScopedTempDir dir;
    EXPECT_EQ(GetFileAttributesA(dir.file("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Here the parent folder is missing too, which gives the path error; above, only the last name
    // was missing.
    EXPECT_EQ(GetFileAttributesA(dir.file("no/thing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(SetFileAttributesA(dir.file("nothing").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FileAttributes, ReadOnlyIsTheOwnerWriteBit) {
    ScopedTempDir dir;
    std::string path = dir.file("doc.txt");
    WriteFileText(path, "x");
    // Sets a known mode whatever the umask, with group write on so that a change to the wrong bit
    // would show.
    chmod(path.c_str(), 0664);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    struct stat st {};
    stat(path.c_str(), &st);
    // Only the owner's write bit goes: 0664 becomes 0464 and the group keeps its own.
    EXPECT_EQ(st.st_mode & 0777, 0464u);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(FileAttributes, ExtendedDataMatchesTheFile) {
    ScopedTempDir dir;
    std::string path = dir.file("data.bin");
    WriteFileText(path, std::string(1234, 'z'));
    // utimensat takes the access time first, then the modification time. The half second on the
    // second one checks that fractions survive.
    struct timespec times[2] = {{1000000000, 0}, {1100000000, 500000000}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d));
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(d.nFileSizeLow, 1234u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    // A FILETIME counts 100-nanosecond ticks from 1601: dividing by 1e7 gives seconds, and
    // 11644473600 is the number of seconds from 1601 to 1970.
    auto asUnix = [](const FILETIME& ft) {
        uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        return static_cast<double>(v) / 1e7 - 11644473600.0;
    };
    EXPECT_DOUBLE_EQ(asUnix(d.ftLastWriteTime), 1100000000.5);
    EXPECT_DOUBLE_EQ(asUnix(d.ftLastAccessTime), 1000000000.0);
    EXPECT_FALSE(GetFileAttributesExA(path.c_str(), GetFileExMaxInfoLevel, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FileAttributes, LinksAreFlaggedAsReparsePoints) {
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    WriteFileText(dir.file("file"), "12345");
    // symlink doesn't need its target to exist, which is how the dangling link is made.
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("folder").c_str(), dir.file("folderlink").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("file").c_str(), dir.file("filelink").c_str()), 0);
    // A link to nothing is still reported, as a file with the reparse flag, and not as a missing
    // name.
    EXPECT_EQ(GetFileAttributesA(dir.file("dangling").c_str()),
              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesA(dir.file("folderlink").c_str()),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(GetFileAttributesExA(dir.file("filelink").c_str(), GetFileExInfoStandard, &d));
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(d.nFileSizeLow, 5u); // the size of what it points at
    WIN32_FIND_DATAA f{};
    // The pattern includes the l so that it matches the link and not the folder it points to.
    HANDLE h = FindFirstFileA(dir.file("folderl*").c_str(), &f);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(f.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    FindClose(h);
}
