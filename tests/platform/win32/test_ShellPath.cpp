// The shell's path tests and canonical form over native, network and URL paths.
#include "win32/shellpath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Slashes and backslashes count alike, even mixed in one path. A server is the bare name:
// //server/ with its closing slash is still a network path but no longer a server or a share. A
// root needs the share too, so //server/ has none, while //server/share/a/b.txt skips to a/b.txt.
TEST(ShellPath, FormsOfPaths) {
    struct Case {
        const char* path;
        bool unc, server, serverShare, url;
        const char* afterRoot; // null: no root
    } cases[] = {
        {"/media/a/clip.avi", false, false, false, false, "media/a/clip.avi"},
        {"/", false, false, false, false, ""},
        {"relative/x", false, false, false, false, nullptr},
        {"", false, false, false, false, nullptr},
        {"//server", true, true, false, false, nullptr},
        {"\\\\server", true, true, false, false, nullptr},
        {"//server/", true, false, false, false, nullptr},
        {"//server/share", true, false, true, false, ""},
        {"\\\\server\\share\\", true, false, false, false, ""},
        {"//server/share/a/b.txt", true, false, false, false, "a/b.txt"},
        {"\\/server\\share/x", true, false, false, false, "x"},
        {"http://host/a/b.html", false, false, false, true, nullptr},
        {"svn+ssh://host", false, false, false, true, nullptr},
        {"c://x", false, false, false, false, nullptr}, // one letter is no scheme
        {"1http://x", false, false, false, false, nullptr},
        {"mailto:someone", false, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The calls return a BOOL, in which any nonzero value is true, so each is reduced to a
        // bool before comparing.
        EXPECT_EQ(PathIsUNCA(c.path) != 0, c.unc);
        EXPECT_EQ(PathIsUNCServerA(c.path) != 0, c.server);
        EXPECT_EQ(PathIsUNCServerShareA(c.path) != 0, c.serverShare);
        EXPECT_EQ(PathIsURLA(c.path) != 0, c.url);
        const char* after = PathSkipRootA(c.path);
        if (c.afterRoot)
            EXPECT_STREQ(after, c.afterRoot);
        else
            EXPECT_EQ(after, nullptr);
    }
    EXPECT_FALSE(PathIsUNCA(nullptr));
    EXPECT_FALSE(PathIsURLA(nullptr));
    EXPECT_EQ(PathSkipRootA(nullptr), nullptr);
}

// Removing a part keeps the separator before it, so /a/b/.. gives /a/. A .. with nothing left to
// remove is dropped: in a/../../b/. the first one removes a, the second does nothing, and b/
// remains.
TEST(ShellPath, CanonicalForm) {
    struct Case {
        const char* path;
        const char* canonical;
    } cases[] = {
        {"/a/../b/", "/b/"},
        {"/a/./b/./", "/a/b/"},
        {"/../../x", "/x"}, // never above the root
        {"/a/b/..", "/a/"},
        {"\\a\\..\\b\\", "\\b\\"},
        {"//server/share/a/../b", "//server/share/b"},
        {"//server/share/..", "//server/share/"},
        {"a/../../b/.", "b/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The junk shows that the empty path really writes an empty result.
        char out[MAX_PATH] = "junk";
        EXPECT_TRUE(PathCanonicalizeA(out, c.path)) << c.path;
        EXPECT_STREQ(out, c.canonical) << c.path;
    }
    char out[MAX_PATH] = "junk";
    // One slash and MAX_PATH - 2 letters make MAX_PATH - 1 characters, which with the null just
    // fill the buffer; one letter more must fail and empty it.
    const std::string longest = "/" + std::string(MAX_PATH - 2, 'x');
    EXPECT_TRUE(PathCanonicalizeA(out, longest.c_str()));
    const std::string tooLong = "/" + std::string(MAX_PATH - 1, 'x');
    EXPECT_FALSE(PathCanonicalizeA(out, tooLong.c_str()));
    EXPECT_STREQ(out, "");
    // Shortened by its ".." it fits again.
    EXPECT_TRUE(PathCanonicalizeA(out, (tooLong + "/..").c_str()));
    EXPECT_STREQ(out, "/");
    EXPECT_FALSE(PathCanonicalizeA(nullptr, "/a"));
    EXPECT_FALSE(PathCanonicalizeA(out, nullptr));
}

} // namespace
