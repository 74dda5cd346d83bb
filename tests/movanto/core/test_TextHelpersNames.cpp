#include "core/TextHelpers.h"

#include "ClassicPathSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(TextHelpersNameTest, InvalidFileNameCharacters) {
    for (int c = 1; c < 32; ++c)
        EXPECT_TRUE(IsInvalidFileNameChar(static_cast<char>(c))) << c;
    for (char c : std::string("\"*/:<>?\\|\x7f"))
        EXPECT_TRUE(IsInvalidFileNameChar(c)) << c;
    for (char c : std::string("aZ09 .-_()[]{}'!,;=+&%$#@~^`"))
        EXPECT_FALSE(IsInvalidFileNameChar(c)) << c;
    EXPECT_FALSE(IsInvalidFileNameChar('\xc3')); // UTF-8 bytes are kept

    char text[] = "a:b*c?d\"e<f>g|h\\i/j\x01k\x7f\xc3\xa9";
    RemoveInvalidFileNameChars(text);
    EXPECT_STREQ(text, "abcdefghijk\xc3\xa9");
    RemoveInvalidFileNameChars(nullptr);
}

TEST(TextHelpersNameTest, SetExtensionWithAndWithoutForce) {
    struct Case {
        const char* path;
        bool force;
        const char* expected;
    } cases[] = {
        {"/a/clip", false, "/a/clip.WAV"},
        {"/a/clip.mp3", false, "/a/clip.mp3"},
        {"/a/clip.mp3", true, "/a/clip.WAV"},
        {"/a/cl:ip?.mp3", false, "/a/clip.mp3"}, // the name is cleaned
        {"x\\y\\cl|ip", true, "x\\y\\clip.WAV"}, // description-file form
        {"/a.b/clip", false, "/a.b/clip.WAV"},   // a dot in a folder is no extension
    };
    for (const Case& c : cases) {
        char buffer[MAX_PATH];
        std::strcpy(buffer, c.path);
        EXPECT_TRUE(SetExtensionWAV(buffer, c.force));
        EXPECT_STREQ(buffer, c.expected) << c.path;
    }

    char buffer[MAX_PATH] = "/v/film.avi";
    EXPECT_TRUE(SetExtensionJPG(buffer, true));
    EXPECT_STREQ(buffer, "/v/film.jpg");
    EXPECT_TRUE(SetExtensionHDP(buffer, true));
    EXPECT_STREQ(buffer, "/v/film.HDP");
    EXPECT_STREQ(SetFileExtensionString(CString("/v/fi*lm.avi"), ".MPG"), "/v/film.MPG");

    // No room for the new extension: the path stays as it was.
    const std::string full = "/" + std::string(250, 'd') + "/clip";
    std::strcpy(buffer, full.c_str());
    EXPECT_FALSE(SetExtensionWAV(buffer, true));
    EXPECT_EQ(full, buffer);
    EXPECT_FALSE(SetFileExtension(nullptr, ".WAV", true));
}

TEST(TextHelpersNameTest, SanitizeFileNameCopy) {
    char buffer[MAX_PATH];
    SanitizeFileNameCopy(buffer, "/a/b<c>?.txt");
    EXPECT_STREQ(buffer, "/a/bc");
    std::strcpy(buffer, "in:place.doc");
    SanitizeFileNameCopy(buffer, nullptr);
    EXPECT_STREQ(buffer, "inplace");
    const std::string overlong(400, 'n');
    SanitizeFileNameCopy(buffer, overlong.c_str());
    EXPECT_STREQ(buffer, "");
}

TEST(TextHelpersNameTest, LetterSuffixes) {
    struct Case {
        int n;
        const char* expected; // null: fails
    } cases[] = {{0, "/p/takeA.wav"},   {25, "/p/takeZ.wav"},          {26, "/p/takeZA.wav"},
                 {27, "/p/takeZB.wav"}, {233, "/p/takeZZZZZZZZZ.wav"}, {234, nullptr},
                 {-1, nullptr}};
    for (const Case& c : cases) {
        char buffer[64] = "/p/take.wav";
        EXPECT_EQ(AppendLetterSuffix(buffer, sizeof(buffer), c.n), c.expected != nullptr) << c.n;
        EXPECT_STREQ(buffer, c.expected ? c.expected : "/p/take.wav") << c.n;
    }
    char small[13] = "/p/take.wav";
    EXPECT_TRUE(AppendLetterSuffix(small, 13, 1)); // 12 characters and the terminator
    EXPECT_STREQ(small, "/p/takeB.wav");
    EXPECT_FALSE(AppendLetterSuffix(small, 13, 1));
    EXPECT_STREQ(small, "/p/takeB.wav");

    // A name that would reach 260 characters is refused even with a big buffer.
    std::string big(600, '\0');
    const std::string name = "/p/" + std::string(252, 'n') + ".wav";
    std::strcpy(big.data(), name.c_str());
    EXPECT_FALSE(AppendLetterSuffix(big.data(), 600, 26 * 8));
    EXPECT_TRUE(AppendLetterSuffix(big.data(), 600, 0));
}

} // namespace

// SetFileExtension on every generated path as the plain way builds it: the folder kept, the
// name's invalid characters dropped, the extension replaced (forced, or none there), a dot added
// before one given without it; refused, the path untouched, when a part does not fit its classic
// field or the result would reach 260 characters.
TEST(TextHelpersNameTest, SetFileExtensionAsThePlainBuild) {
    const auto plain = [](const std::string& path, const char* extension, bool force, std::string& out) {
        classicsplit::Split s = classicsplit::Plain(path);
        if (!classicsplit::FitsFields(s))
            return false;
        std::string name;
        for (char c : s.name)
            if (!IsInvalidFileNameChar(c))
                name += c;
        const std::string ext = force || s.ext.empty() ? std::string(extension) : s.ext;
        out = s.dir;
        if (!out.empty() && out.back() != '/' && out.back() != '\\')
            out += '/';
        out += name;
        if (!ext.empty() && ext[0] != '.')
            out += '.';
        out += ext;
        return out.size() < MAX_PATH;
    };
    const std::string longExt = "." + std::string(200, 'e');
    for (const std::string& path : classicsplit::GeneratedPaths()) {
        for (const char* extension : {"", ".WAV", "mpg", ".", longExt.c_str()}) {
            for (bool force : {false, true}) {
                SCOPED_TRACE(path + " | " + extension + (force ? " forced" : ""));
                std::string expected;
                const bool ok = plain(path, extension, force, expected);
                std::vector<char> buffer(std::max<size_t>(path.size() + 1, MAX_PATH), 'z');
                std::memcpy(buffer.data(), path.c_str(), path.size() + 1);
                ASSERT_EQ(SetFileExtension(buffer.data(), extension, force), ok);
                EXPECT_EQ(std::string(buffer.data()), ok ? expected : path);
            }
        }
    }
}
