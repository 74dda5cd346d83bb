// Folder searches and Windows name matching.
#include <windows.h>
#include <win32/find_names.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

// Checks name matching on its own, then folder searches over real files: which entries come, in
// what order, with which attributes and which last error. FindAll gathers the names of a whole
// search for the tests that need only those. The last test runs the name-only search of win32
// beside FindFirstFileA and expects the same entries in the same order, with the full record
// available on request. A search handle has to be closed with FindClose, whichever of the two
// searches opened it.
TEST(FileNamePattern, WindowsMatchingRules) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*", "anything.txt", true},
        {"*.*", "README", true}, // "*.*" takes names without a dot too
        {"*.*", ".", true},
        {"*.wav", "Song.WAV", true},
        {"*.wav", "song.wave", false},
        {"*.WAV", "a.b.wav", true},
        {"song?.mp3", "song1.mp3", true},
        {"song?.mp3", "song.mp3", false},
        {"song?.mp3", "song12.mp3", false},
        {"?", "é", true}, // '?' is one character, not one byte
        {"ÉTÉ*", "été 2010.jpg", true},
        {"Œuvre.txt", "œuvre.TXT", true},
        {"clip.*", "clip", true},
        {"clip.*", "clip.avi", true},
        {"clip.*", "clipper", false},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"", "x", false},
        {"*.HDP", "clip.hdp", true}, // plain ASCII on both sides
        {"*.HDP", "clip.hdpx", false},
        {"*.HDP", "hdp", false},
        {"*.jpg", "\xC3\xA9t\xC3\xA9.JPG", true}, // an ASCII pattern over an accented name
        {"?.txt", "\xC3\xA9.txt", true},
        {"??.txt", "\xC3\xA9.txt", false},
        {"\xC3\x89*", "abc", false}, // an accented pattern over an ASCII name
        {"[a].txt", "[A].TXT", true},
        {"a.b.", "a.b", false},
        {"noext.", "NOEXT", true},
        {"x.*", "X", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::MatchFileNamePattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

namespace {

// Returns the names in the order the search delivers them. If the search cannot start, the list is
// empty and firstError, if given, receives the last error; on success firstError is left as it
// was.
std::vector<std::string> FindAll(const std::string& search, DWORD* firstError = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(search.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
        if (firstError)
            *firstError = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled d with the first entry, so it is stored before the next
    // one is asked for.
    do
        names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    // Tells a search that ran out of entries from one that broke off. It is read before FindClose,
    // which could change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

} // namespace

TEST(FindFile, ListsAFolderWithDotsFirstInCaseInsensitiveOrder) {
    ScopedTempDir dir;
    WriteFileText(dir.file("b.TXT"), "12");
    WriteFileText(dir.file("A.txt"), "1");
    WriteFileText(dir.file("c.doc"), "");
    std::filesystem::create_directory(dir.path() / "Sub");
    // Plain byte order would put "Sub" before "b.TXT", since capitals come before small letters.
    EXPECT_EQ(FindAll(dir.file("*")),
              (std::vector<std::string>{".", "..", "A.txt", "b.TXT", "c.doc", "Sub"}));
    // The extension matches whatever its case, and the dot entries do not fit this pattern.
    EXPECT_EQ(FindAll(dir.file("*.txt")), (std::vector<std::string>{"A.txt", "b.TXT"}));
}

TEST(FindFile, PlainAndAccentedFoldersSortTheirAsciiNamesAlike) {
    // Folded, '_' and '[' lie after the letters; names equal but for case go by their bytes; a
    // name goes before the longer names it starts, however far they agree.
    const std::vector<std::string> ascii = {".",         "..",        "a",         "Ab", "ab",
                                            "a_",        "B",         "clip0000",  "clip00001",
                                            "Clip0000A", "clip0000a", "CLIP0000_", "[x", "_b"};
    // One accented name must not change how the ASCII names sort among themselves, so both cases
    // share the list above. That list shows folding to capitals: '_' (5F) comes after 'B' (42),
    // which puts "a_" after "ab".
    const struct {
        const char* what;
        std::vector<std::string> extra;
    } cases[] = {
        {"ASCII only", {}},
        {"with an accented name, which folds after them", {"\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        // Starts at 2 because "." and ".." exist in every folder and cannot be created.
        for (size_t i = 2; i < ascii.size(); ++i)
            WriteFileText(dir.file(ascii[i]), "");
        for (const std::string& e : c.extra)
            WriteFileText(dir.file(e), "");
        std::vector<std::string> expected = ascii;
        // The accented name belongs at the very end, after "[x" and "_b".
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(FindAll(dir.file("*")), expected);
    }
}

TEST(FindFile, EntriesCarryAttributesSizesAndTimes) {
    ScopedTempDir dir;
    WriteFileText(dir.file("five.bin"), "12345");
    std::filesystem::create_directory(dir.path() / "folder");
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(dir.file("five.bin").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(d.cFileName, "five.bin");
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    // Compared for equality, so an ordinary file carries the archive attribute and nothing else.
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // The high half of a FILETIME counts steps of about 429 seconds since 1601, so a present-day
    // time cannot have 0 there.
    EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
    // No short name is offered for the file.
    EXPECT_STREQ(d.cAlternateFileName, "");
    FindClose(h);
    h = FindFirstFileA(dir.file("fold*").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(d.nFileSizeLow, 0u);
    FindClose(h);
}

TEST(FindFile, ErrorsForNothingFoundAndMissingFolders) {
    ScopedTempDir dir;
    WriteFileText(dir.file("one.txt"), "");
    DWORD e = 0;
    EXPECT_TRUE(FindAll(dir.file("*.wav"), &e).empty());
    EXPECT_EQ(e, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FindAll(dir.file("none.txt"), &e).empty());
    EXPECT_EQ(e, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing folder gives another error than an existing folder without a match.
    EXPECT_TRUE(FindAll(dir.file("missing/*"), &e).empty());
    EXPECT_EQ(e, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A plain name is found as written, like every open of it.
    EXPECT_TRUE(FindAll(dir.file("ONE.TXT"), &e).empty());
    EXPECT_EQ(FindAll(dir.file("one.txt")), (std::vector<std::string>{"one.txt"}));
    WIN32_FIND_DATAA d;
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(nullptr));
    // A file handle is no search handle.
    HANDLE f = CreateFileA(dir.file("one.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    // The search function must refuse the handle, which is then closed as the file handle it is.
    EXPECT_FALSE(FindClose(f));
    CloseHandle(f);
}

TEST(FindFile, RelativeSearchTheCurrentFolder) {
    ScopedTempDir dir;
    WriteFileText(dir.file("rel.txt"), "");
    char old[MAX_PATH];
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // result is checked.
    GetCurrentDirectoryA(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.str().c_str()));
    std::vector<std::string> names = FindAll("*.txt");
    SetCurrentDirectoryA(old);
    EXPECT_EQ(names, std::vector<std::string>{"rel.txt"});
}

TEST(FindFile, NamesWithoutStatusListAsTheFullSearchAndDescribeOnRequest) {
    ScopedTempDir dir;
    WriteFileText(dir.file("b.TXT"), "12");
    WriteFileText(dir.file(".hidden"), "1");
    std::filesystem::create_directory(dir.path() / "Sub");
    // The links and the FIFO are here because their attributes differ depending on whether the
    // entry itself or its target is looked at.
    std::filesystem::create_directory_symlink(dir.path() / "Sub", dir.path() / "a-link-to-sub");
    std::filesystem::create_symlink(dir.path() / "b.TXT", dir.path() / "c-link-to-file");
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "d-dangling");
    ASSERT_EQ(mkfifo(dir.file("e-fifo").c_str(), 0600), 0);
    // Covers a full listing, a filter that ignores case, and plain names of a file, a folder and a
    // FIFO.
    for (const char* pattern : {"*", "*.txt", "b.TXT", "Sub", "e-fifo"}) {
        // Each entry is kept as a whole record, because every step of the search overwrites d.
        std::vector<WIN32_FIND_DATAA> full;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(dir.file(pattern).c_str(), &d);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << pattern;
        do
            full.push_back(d);
        while (FindNextFileA(h, &d));
        FindClose(h);

        win32::FoundName n{};
        h = win32::FindFirstName(dir.file(pattern).c_str(), &n);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << pattern;
        size_t i = 0;
        do {
            // Stops before full is read past its end, should the name-only search deliver more
            // entries than the full one.
            ASSERT_LT(i, full.size()) << pattern;
            const WIN32_FIND_DATAA& f = full[i++];
            EXPECT_STREQ(n.name, f.cFileName);
            EXPECT_EQ(n.folder, (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) << n.name;
            EXPECT_EQ(n.link, (f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) << n.name;
            EXPECT_EQ(n.hidden, (f.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) << n.name;
            // Only what the name itself is counts: a link to a file, a folder or a FIFO is none.
            struct stat st {};
            // lstat looks at the entry itself and does not follow a link, so it also works on the
            // dangling one.
            ASSERT_EQ(lstat(dir.file(n.name).c_str(), &st), 0) << n.name;
            EXPECT_EQ(n.regular, S_ISREG(st.st_mode)) << n.name;
            WIN32_FIND_DATAA described;
            ASSERT_TRUE(win32::DescribeFoundName(h, &described)) << n.name;
            // (Following a link reads it: its access time may move between the two readings.)
            described.ftLastAccessTime = f.ftLastAccessTime;
            // Compares every byte, including those behind the end of the names and the reserved
            // fields, so both ways must fill the whole record alike.
            EXPECT_EQ(std::memcmp(&described, &f, sizeof f), 0) << n.name;
        } while (win32::FindNextName(h, &n));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        // Catches the opposite case, a name-only search that ends too early.
        EXPECT_EQ(i, full.size()) << pattern;
        FindClose(h);
    }
    // An entry removed after the listing is described as gone.
    win32::FoundName n{};
    HANDLE h = win32::FindFirstName(dir.file("b.*").c_str(), &n);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The search already holds the name, but its details are read only when asked for, so the
    // removal shows in DescribeFoundName.
    std::filesystem::remove(dir.path() / "b.TXT");
    WIN32_FIND_DATAA d;
    EXPECT_FALSE(win32::DescribeFoundName(h, &d));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    FindClose(h);
    DWORD e = 0;
    EXPECT_EQ(win32::FindFirstName(dir.file("missing/*").c_str(), &n), INVALID_HANDLE_VALUE);
    e = GetLastError();
    EXPECT_EQ(e, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}
