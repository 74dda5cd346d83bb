#include "core/TextHelpers.h"

#include "ClassicPathSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Long(size_t n, char c = 'x') {
    return std::string(n, c);
}

struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
};

TEST(TextHelpersPathTest, SplitIntoFolderAndName) {
    const SplitCase cases[] = {
        {"/home/anna/Videos/clip.avi", "/home/anna/Videos/", "clip.avi"},
        {"Projets\\Vacances\\plage.wav", "Projets\\Vacances\\", "plage.wav"}, // description-file form
        {"mixed/dir\\file.tar.gz", "mixed/dir\\", "file.tar.gz"},
        {"/music/", "/music/", ""},
        {"name.txt", "", "name.txt"},
        {"", "", ""},
    };
    for (const SplitCase& c : cases) {
        char folder[MAX_PATH] = "junk", name[MAX_PATH] = "junk";
        EXPECT_EQ(SplitPathFolderFile(c.path, folder, name), name);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;

        char buffer[MAX_PATH] = "junk";
        GetFileNameOfPath(c.path, buffer);
        EXPECT_STREQ(buffer, c.name);
        GetFolderOfPath(c.path, buffer);
        EXPECT_STREQ(buffer, c.folder);
        EXPECT_STREQ(GetFileNameString(c.path), c.name);
        EXPECT_STREQ(GetFileNameOnlyString(c.path), c.name);
        EXPECT_STREQ(GetFolderString(c.path), c.folder);
        ASSERT_TRUE(FormatFileNameOfPath(buffer, c.path));
        EXPECT_STREQ(buffer, c.name);
        // The name inside the path itself, as the batch list and the project copies take it.
        const char* part = FileNamePartOf(c.path);
        EXPECT_EQ(part, c.path + std::strlen(c.path) - std::strlen(c.name)) << c.path;
        EXPECT_EQ(FileNameOfPath(c.path), c.name);
    }
}

TEST(TextHelpersPathTest, SplitOfNullAndOverlongPaths) {
    EXPECT_STREQ(GetFileNameString(nullptr), "");
    EXPECT_STREQ(GetFolderString(nullptr), "");
    EXPECT_FALSE(FormatFileNameOfPath(nullptr, "/a/b.txt"));
    char folder[MAX_PATH] = "keep", name[MAX_PATH] = "keep";
    SplitPathFolderFileChecked(nullptr, folder, name);
    EXPECT_STREQ(folder, "keep");
    SplitPathFolderFile(nullptr, folder, name);
    EXPECT_STREQ(folder, "");
    EXPECT_EQ(SplitPathFolderFile("/a/b.txt", nullptr, nullptr), nullptr);

    // A name longer than any path may hold gives empty parts, never a cut one.
    const std::string overlong = "/tmp/" + Long(300) + ".wav";
    SplitPathFolderFile(overlong.c_str(), folder, name);
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(GetFileNameString(overlong.c_str()), "");
}

TEST(TextHelpersPathTest, CombineFolderAndName) {
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    } cases[] = {{"/a", "b.wav", "/a/b.wav"},
                 {"/a/", "b.wav", "/a/b.wav"},
                 {"C:\\data\\", "b.wav", "C:\\data\\b.wav"},
                 {"", "b.wav", "/b.wav"}};
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        CombinePath(buffer, c.folder, c.name);
        EXPECT_STREQ(buffer, c.expected);
        CombinePathInto(c.folder, c.name, buffer);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_STREQ(CombinePathString(c.folder, c.name), c.expected);
        char exact[MAX_PATH];
        const size_t fits = std::strlen(c.expected) + 1;
        EXPECT_TRUE(CombinePathBuffer(exact, fits, c.folder, c.name));
        EXPECT_STREQ(exact, c.expected);
        // One byte short: nothing written but the emptied text.
        EXPECT_FALSE(CombinePathBuffer(exact, fits - 1, c.folder, c.name));
        EXPECT_STREQ(exact, "");
    }
    EXPECT_STREQ(CombinePathString(nullptr, "b"), "");
    EXPECT_STREQ(CombinePathString("/a", nullptr), "");
    char joined[8] = "x";
    EXPECT_FALSE(CombinePathBuffer(joined, sizeof joined, nullptr, "b"));
    EXPECT_STREQ(joined, "");
    EXPECT_FALSE(CombinePathBuffer(joined, sizeof joined, "/a", nullptr));
    EXPECT_FALSE(CombinePathBuffer(joined, 0, "/a", "b"));
    EXPECT_FALSE(CombinePathBuffer(nullptr, 8, "/a", "b"));

    // Too long for a path buffer: empty, not cut.
    char buffer[MAX_PATH];
    const std::string folder = "/" + Long(200), name = Long(100);
    CombinePath(buffer, folder.c_str(), name.c_str());
    EXPECT_STREQ(buffer, "");
}

TEST(TextHelpersPathTest, AppendNameAndExtension) {
    char buffer[MAX_PATH] = "/a";
    EXPECT_TRUE(AppendNameAndExtension(buffer, "clip", "wav"));
    EXPECT_STREQ(buffer, "/a/clip.wav");
    std::strcpy(buffer, "/a/");
    EXPECT_TRUE(AppendNameAndExtension(buffer, "clip", ".WAV"));
    EXPECT_STREQ(buffer, "/a/clip.WAV");
    const std::string full = "/" + Long(250);
    std::strcpy(buffer, full.c_str());
    EXPECT_FALSE(AppendNameAndExtension(buffer, "clip", ".wav"));
    EXPECT_EQ(full, buffer);
}

TEST(TextHelpersPathTest, ComparisonsIgnoreCaseAndTrailingSeparator) {
    EXPECT_EQ(ComparePathsNoCase("/Media", "Clip.AVI", "/media/", "clip.avi"), 0);
    EXPECT_LT(ComparePathsNoCase("/a", "b", "/a", "c"), 0);
    char p1[] = "/Home/Anna/", p2[] = "/home/anna";
    EXPECT_EQ(ComparePathsIgnoringBackslash(p1, p2), 0);
    EXPECT_STREQ(p1, "/Home/Anna");
    char p3[] = "x\\", p4[] = "y";
    EXPECT_LT(ComparePathsIgnoringBackslash(p3, p4), 0);
    EXPECT_NE(ComparePathsIgnoringBackslash(p3, nullptr), 0);
}

TEST(TextHelpersPathTest, TrailingSeparatorRules) {
    char nine[16] = "/abcdefgh"; // 9 characters
    EXPECT_FALSE(EnsureTrailingBackslash(nine, 10));
    EXPECT_STREQ(nine, "/abcdefgh");
    EXPECT_TRUE(EnsureTrailingBackslash(nine, 11));
    EXPECT_STREQ(nine, "/abcdefgh/");
    char unlimited[16] = "/abcdefgh";
    EXPECT_TRUE(EnsureTrailingBackslash(unlimited, -1));
    EXPECT_STREQ(unlimited, "/abcdefgh/");
    char backslashed[16] = "C:\\x\\";
    EXPECT_TRUE(EnsureTrailingBackslash(backslashed, 6)); // already ends with one
    EXPECT_STREQ(backslashed, "C:\\x\\");
    char empty[4] = "";
    EXPECT_FALSE(EnsureTrailingBackslash(empty, 4));
    EXPECT_FALSE(EnsureTrailingBackslash(nullptr, -1));

    char text[8] = "abc";
    EXPECT_TRUE(AppendCharIfMissing(text, 5, ';'));
    EXPECT_STREQ(text, "abc;");
    EXPECT_TRUE(AppendCharIfMissing(text, 5, ';'));
    EXPECT_FALSE(AppendCharIfMissing(text, 5, ','));
    EXPECT_FALSE(AppendCharIfMissing(empty, 4, ','));

    char folder[MAX_PATH] = "/a";
    AppendBackslash(folder);
    AppendBackslash(folder);
    EXPECT_STREQ(folder, "/a/");
    AppendBackslash(nullptr);
}

TEST(TextHelpersPathTest, LastPathComponent) {
    char a[] = "/home/anna//";
    char* last = GetLastPathComponent(a);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last, "anna");
    EXPECT_STREQ(a, "/home/anna");
    char b[] = "x\\y\\z";
    EXPECT_STREQ(GetLastPathComponent(b), "z");
    char root[] = "///";
    EXPECT_EQ(GetLastPathComponent(root), nullptr);
    EXPECT_EQ(GetLastPathComponent(nullptr), nullptr);
}

TEST(TextHelpersPathTest, ParentFolders) {
    struct Case {
        const char* path;
        int levels;
        bool ok;
        const char* expected;
    } cases[] = {
        {"/a/b/c/", 1, true, "/a/b/"}, {"/a/b/c", 1, true, "/a/b/"}, {"/a/b/c", 2, true, "/a/"},
        {"/a", 1, true, "/"},          {"/a/b", 2, true, "/"},       {"/a/b", 3, false, ""},
        {"/", 1, false, ""},           {"/a/b", 0, false, ""},       {"a\\b\\c", 1, true, "a\\b\\"},
        {"plain", 1, false, ""},
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH] = "";
        EXPECT_EQ(GetParentFolder(c.path, buffer, c.levels), c.ok) << c.path << " " << c.levels;
        if (c.ok) {
            EXPECT_STREQ(buffer, c.expected) << c.path;
        }
    }
    char buffer[MAX_PATH];
    EXPECT_FALSE(GetParentFolder(nullptr, buffer, 1));

    EXPECT_TRUE(GetParentFolderOfFile("/a/b/f.txt", buffer, 0));
    EXPECT_STREQ(buffer, "/a/b/");
    EXPECT_TRUE(GetParentFolderOfFile("/a/b/f.txt", buffer, 1));
    EXPECT_STREQ(buffer, "/a/");
    EXPECT_FALSE(GetParentFolderOfFile("/a/b/f.txt", buffer, -1));
}

TEST(TextHelpersPathTest, FolderNamesAtDepth) {
    struct Case {
        const char* path;
        int depth;
        bool ok;
        const char* expected;
    } cases[] = {{"/a/b/c/", 0, true, "c"}, {"/a/b/c", -1, true, "b"}, {"/a/b/c//", -2, true, "a"},
                 {"/a/b/c", -3, false, ""}, {"/", 0, false, ""},       {"x\\y\\", 0, true, "y"},
                 {"solo", 0, true, "solo"}};
    for (const Case& c : cases) {
        char buffer[MAX_PATH] = "";
        EXPECT_EQ(GetFolderNameAtDepth(c.path, buffer, c.depth), c.ok) << c.path << " " << c.depth;
        if (c.ok) {
            EXPECT_STREQ(buffer, c.expected);
        }
    }
    char buffer[MAX_PATH];
    EXPECT_TRUE(GetFolderNameOfFile("/m/Album/t.mp3", buffer, 0));
    EXPECT_STREQ(buffer, "Album");
    EXPECT_TRUE(GetFolderNameOfFile("/m/Album/t.mp3", buffer, -1));
    EXPECT_STREQ(buffer, "m");
    EXPECT_FALSE(GetFolderNameOfFile("", buffer, 0));
    EXPECT_FALSE(GetFolderNameOfFile("t.mp3", buffer, 0));

    EXPECT_TRUE(GetMediaFolderName("/x/Chansons/song.MiD", buffer));
    EXPECT_STREQ(buffer, "Midi");
    EXPECT_TRUE(GetMediaFolderName("/x/Chansons/song.mp3", buffer));
    EXPECT_STREQ(buffer, "Chansons");
}

TEST(TextHelpersPathTest, ExtensionQueries) {
    char buffer[MAX_PATH] = "untouched";
    EXPECT_TRUE(MergeNumericExtension("/cap/take.001", buffer));
    EXPECT_STREQ(buffer, "take001");
    EXPECT_FALSE(MergeNumericExtension("/cap/take.0a1", buffer));
    EXPECT_FALSE(MergeNumericExtension("/cap/take.", buffer));
    EXPECT_FALSE(MergeNumericExtension("/cap/take", buffer));

    EXPECT_TRUE(HasExtension("/a/b.WaV", ".wav"));
    EXPECT_FALSE(HasExtension("/a/b.wav.bak", ".wav"));
    EXPECT_FALSE(HasExtension("/a.d/b", ".d"));
    EXPECT_FALSE(HasExtension(nullptr, ".wav"));
    EXPECT_STREQ(GetExtensionOVQ(), ".OVQ");

    EXPECT_STREQ(ReplaceFolderAndExtension("/a/b/c.wav", "sub", ".HDP"), "/a/b/sub/c.HDP");
    EXPECT_STREQ(ReplaceFolderAndExtension("/a/b/c.wav", "_x/", "mp3"), "/a/b/_x/c.mp3");
}

TEST(TextHelpersPathTest, SplitAtSubstring) {
    char before[16], after[16];
    EXPECT_EQ(SplitAtSubstring("key=>value", "=>", before, after, 16, 16), 3);
    EXPECT_STREQ(before, "key");
    EXPECT_STREQ(after, "value");

    EXPECT_EQ(SplitAtSubstring("novalue", "=", before, after, 16, 16), -1);
    EXPECT_STREQ(before, "novalue");
    EXPECT_STREQ(after, "");

    // Parts that do not fit stay empty.
    EXPECT_EQ(SplitAtSubstring("longkey=v", "=", before, after, 4, 16), 7);
    EXPECT_STREQ(before, "");
    EXPECT_STREQ(after, "v");

    EXPECT_EQ(SplitAtSubstring(nullptr, "=", before, after, 16, 16), -1);
    EXPECT_EQ(SplitAtSubstring("a=b", nullptr, before, after, 16, 16), -1);
    EXPECT_STREQ(before, "");
}

TEST(TextHelpersPathTest, AbbreviatePath) {
    const CString path("/a/bbbb/cccc/dddd/e.avi"); // 23 characters, 5 separators
    struct Case {
        int n;
        bool cut;
        const char* expected;
    } cases[] = {
        {23, false, "/a/bbbb/cccc/dddd/e.avi"},
        {22, false, "/a/bbbb/.../dddd/e.avi"},
        {20, false, "/a/.../dddd/e.avi"},
        {12, false, "/a/.../e.avi"},
        {10, false, "/.../e.avi"},
        {5, false, "/.../e.avi"}, // the last candidate
        {10, true, "/a/bbbb..."},
        {2, true, "..."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AbbreviatePath(path, c.n, c.cut), c.expected) << c.n << (c.cut ? " cut" : "");

    EXPECT_STREQ(AbbreviatePath(CString("/short/"), 10, false), "/short");
    EXPECT_STREQ(AbbreviatePath(CString(""), 3, false), "");
    EXPECT_STREQ(AbbreviatePath(CString("onlyone/separatorhere"), 5, false), "onlyone/separatorhere");
    EXPECT_STREQ(AbbreviatePath(CString("C:\\x\\yyyyyy\\z.wav"), 12, false), "C:\\...\\z.wav");
}

} // namespace

// Folder and file name of every generated path as the plain split gives them (both empty when a
// part does not fit its classic field, the file name empty from 260 characters), also when either
// buffer is the path itself.
TEST(TextHelpersPathTest, SplitPathFolderFileAsThePlainSplit) {
    for (const std::string& path : classicsplit::GeneratedPaths()) {
        SCOPED_TRACE(path);
        const classicsplit::Split s = classicsplit::Plain(path);
        const bool fits = classicsplit::FitsFields(s);
        const std::string folder = fits ? s.dir : std::string();
        const std::string fileName =
            fits && (s.name + s.ext).size() < MAX_PATH ? s.name + s.ext : std::string();

        char f[MAX_PATH] = "stale", n[MAX_PATH] = "stale";
        EXPECT_EQ(SplitPathFolderFile(path.c_str(), f, n), n);
        EXPECT_EQ(f, folder);
        EXPECT_EQ(n, fileName);

        if (path.size() >= MAX_PATH)
            continue;
        char same[MAX_PATH];
        std::strcpy(same, path.c_str());
        SplitPathFolderFile(same, same, n);
        EXPECT_EQ(same, folder);
        EXPECT_EQ(n, fileName);
        std::strcpy(same, path.c_str());
        SplitPathFolderFile(same, f, same);
        EXPECT_EQ(f, folder);
        EXPECT_EQ(same, fileName);
    }
}
