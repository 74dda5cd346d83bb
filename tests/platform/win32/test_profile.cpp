// The profile functions' Windows semantics: lookups, defaults, quotes, lists, truncation,
// integers, structures, and the changes the writers make.
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every line is a case that some test reads, and the expected lists and file texts repeat it, so a
// change here must be carried into them. The line ends are plain LF, which lets a test tell an
// untouched file from a rewritten one. [General] and [general] differ only in case: a lookup stops
// at the first.
const char kSample[] = "; réglages\n"
                       "[General]\n"
                       "Name = \"  quoted value  \"\n"
                       "Single='x'\n"
                       "Plain  =  spaced out  \n"
                       "Empty=\n"
                       "NoEquals\n"
                       "Mixed=\"a'\n"
                       "; inside\n"
                       "Count=42\n"
                       "\n"
                       "[general]\n"
                       "Name=second section is not read\n"
                       "[Other]\n"
                       "Key=1\n";

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.file("sample.ini");
        testsupport::WriteFileText(file_, kSample);
    }
    // Builds the result from the returned count instead of the terminating null, so a wrong count
    // shows up as a cut string or as stray '#' fill. The default "<def>" keeps a missing key apart
    // from one whose value is empty.
    std::string Get(const char* section, const char* key, const char* def = "<def>", DWORD size = 256) {
        std::vector<char> buffer(size + 1, '#');
        DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file_.c_str());
        return std::string(buffer.data(), n);
    }
    // A double-null list as its items.
    std::vector<std::string> List(const char* section, const char* key, DWORD size = 256) {
        std::vector<char> buffer(size, '#');
        DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(), size, file_.c_str());
        std::vector<std::string> items;
        // Each step skips an item and its null: General, general, Other start at 0, 8 and 16, and
        // the next step ends the loop. With n at 0 the body never runs, so back() is not called on
        // an empty vector.
        for (DWORD i = 0; i < n; i += static_cast<DWORD>(items.back().size()) + 1)
            items.emplace_back(buffer.data() + i);
        return items;
    }
    // Walks the buffer as List does, but the items are whole entries such as "Key=1" instead of
    // names.
    std::vector<std::string> Section(const char* section) {
        char buffer[256];
        DWORD n = GetPrivateProfileSectionA(section, buffer, sizeof(buffer), file_.c_str());
        std::vector<std::string> items;
        for (DWORD i = 0; i < n; i += static_cast<DWORD>(items.back().size()) + 1)
            items.emplace_back(buffer + i);
        return items;
    }
    // The file as it stands on disk, so comparisons cover line ends, comments and blank lines too.
    std::string Text() { return testsupport::ReadFileText(file_); }

    testsupport::ScopedTempDir dir_;
    std::string file_;
};

TEST_F(ProfileTest, ValuesDefaultsAndQuotes) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    } cases[] = {
        {"general", "NAME", "x", "  quoted value  "},
        {"General", "Single", "x", "x"},
        {"General", "Plain", "x", "spaced out"},
        {"General", "Empty", "x", ""},
        {"General", "NoEquals", "x", ""},
        {"General", "Mixed", "x", "\"a'"},
        {" General ", " Count ", "x", "42"},
        {"General", "inside", "d", "d"},
        {"General", "Missing", "def  ", "def"},
        {"General", "Missing", nullptr, ""},
        {"Nowhere", "Name", "fallback", "fallback"},
        {"Other", "key", "x", "1"},
    };
    // Blanks around the section and key asked for are ignored, and so is case. One matching pair
    // of quotes is removed and the blanks inside it stay, while the unmatched pair in Mixed is
    // returned as written. "inside" stands only in a comment line, so it gives the default. A
    // default loses its trailing blanks, and a null one counts as empty.
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    // A file that does not exist still yields the default, here with a count of 1, and the last
    // error tells the caller why.
    std::string missing = dir_.file("missing.ini");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("a", "b", "d", buffer, sizeof(buffer), missing.c_str()), 1u);
    EXPECT_STREQ(buffer, "d");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ProfileTest, ValueTruncation) {
    EXPECT_EQ(Get("General", "Plain", "", 4), "spa"); // size - 1 characters
    // "spaced out" has 10 characters, so 11 is the smallest size that returns it whole. A size of
    // 1 has room only for the null.
    EXPECT_EQ(Get("General", "Plain", "", 11), "spaced out");
    EXPECT_EQ(Get("General", "Plain", "", 1), "");
    char untouched = '#';
    // With a size of 0 not even the terminating null may be written, so the one character must
    // keep its '#'.
    EXPECT_EQ(GetPrivateProfileStringA("General", "Plain", "", &untouched, 0, file_.c_str()), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST_F(ProfileTest, ListsOfSectionsAndKeys) {
    // The list gives the names as the file spells them, including the second [general] that
    // lookups never reach.
    EXPECT_EQ(List(nullptr, nullptr), (std::vector<std::string>{"General", "general", "Other"}));
    // Keys come from the first matching section alone. The comment line is left out, while
    // NoEquals counts as a key although it has no value.
    EXPECT_EQ(List("GENERAL", nullptr),
              (std::vector<std::string>{"Name", "Single", "Plain", "Empty", "NoEquals", "Mixed", "Count"}));
    EXPECT_TRUE(List("Nowhere", nullptr).empty());

    // A list that does not fit is cut, ends with two nulls and gives size - 2.
    char buffer[10];
    // The fill makes any byte the call leaves unwritten differ from the nulls expected below.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, sizeof(buffer), file_.c_str()), 8u);
    // The length is given because a string built from the literal alone would stop at the first
    // null. The 10 bytes are the 7 letters, the null of that name and the two closing nulls; the
    // returned 8 leaves those two out.
    EXPECT_EQ(std::string(buffer, 10), std::string("General\0\0\0", 10));
    EXPECT_EQ(GetPrivateProfileSectionNamesA(buffer, 1, file_.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');

    EXPECT_EQ(Section("Other"), (std::vector<std::string>{"Key=1"}));
    // Entries lose the blanks around the equals sign and the comment line is dropped, but quotes
    // stay, unlike in a value read by key.
    EXPECT_EQ(Section("General"),
              (std::vector<std::string>{"Name=\"  quoted value  \"", "Single='x'", "Plain=spaced out",
                                        "Empty=", "NoEquals", "Mixed=\"a'", "Count=42"}));
}

TEST_F(ProfileTest, Integers) {
    const char* file = file_.c_str();
    WritePrivateProfileStringA("Int", "neg", "-5", file);
    WritePrivateProfileStringA("Int", "hex", "0x1F", file);
    WritePrivateProfileStringA("Int", "trail", "12abc", file);
    WritePrivateProfileStringA("Int", "text", "abc", file);
    WritePrivateProfileStringA("Int", "plus", " +7", file);
    WritePrivateProfileStringA("Int", "empty", "", file);
    // The function returns UINT, so negative numbers are expected in wrapped form: -5 is compared
    // as 4294967291.
    struct Case {
        const char* key;
        INT def;
        UINT expected;
    } cases[] = {
        {"neg", 0, static_cast<UINT>(-5)},
        {"hex", 0, 31u},
        {"trail", 0, 12u},
        {"text", 9, 0u},
        {"plus", 0, 7u},
        {"empty", 9, 9u},
        {"missing", -1, static_cast<UINT>(-1)},
    };
    // The default is for a key that is missing or empty, so "empty" gives 9. Text without leading
    // digits is a value of 0, so "text" ignores its default of 9. Digits are read up to the first
    // other character, which makes "12abc" 12, and 0x1F is read as hexadecimal.
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("Int", c.key, c.def, file), c.expected) << c.key;
    EXPECT_EQ(GetPrivateProfileIntA("General", "Count", 0, file), 42u);
}

TEST_F(ProfileTest, StructuresWithChecksum) {
    const BYTE data[] = {0x01, 0x02, 0xFF};
    ASSERT_TRUE(WritePrivateProfileStructA("Struct", "s", data, sizeof(data), file_.c_str()));
    // The bytes are stored as hex digits followed by a checksum byte, the low byte of their sum:
    // 0x01 + 0x02 + 0xFF = 0x102, so 02.
    EXPECT_EQ(Get("Struct", "s"), "0102FF02");
    BYTE back[3] = {};
    EXPECT_TRUE(GetPrivateProfileStructA("Struct", "s", back, sizeof(back), file_.c_str()));
    EXPECT_EQ(std::memcmp(back, data, 3), 0);

    // The sevens show whether a refused read has touched the caller's buffer.
    BYTE keep[3] = {7, 7, 7};
    EXPECT_FALSE(GetPrivateProfileStructA("Struct", "s", keep, 2, file_.c_str())); // wrong length
    // Same data as above with 03 in place of the right checksum 02.
    WritePrivateProfileStringA("Struct", "bad", "0102FF03", file_.c_str());
    EXPECT_FALSE(GetPrivateProfileStructA("Struct", "bad", keep, 3, file_.c_str())); // wrong checksum
    EXPECT_EQ(keep[0], 7);
    EXPECT_FALSE(GetPrivateProfileStructA("Struct", "none", keep, 3, file_.c_str()));
    // Null data deletes the key, so the next read gives the default.
    EXPECT_TRUE(WritePrivateProfileStructA("Struct", "s", nullptr, 0, file_.c_str()));
    EXPECT_EQ(Get("Struct", "s"), "<def>");
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile) {
    const char* file = file_.c_str();
    ASSERT_TRUE(WritePrivateProfileStringA("general", "Added", "new", file));
    ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "plain", "changed", file));
    ASSERT_TRUE(WritePrivateProfileStringA("Fresh", "k", "v", file));
    ASSERT_TRUE(WritePrivateProfileStringA("General", "Single", nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, file));
    // Changing one key rewrites all line ends as CR LF, but untouched lines keep their blanks and
    // quotes. Plain keeps the file's spelling, not the caller's "plain", and loses its blanks.
    // Added goes after the last entry of the first matching section, before the blank line. A null
    // value removed Single, a null key removed all of [Other], and [Fresh] is appended after a
    // blank line.
    EXPECT_EQ(Text(), "; réglages\r\n"
                      "[General]\r\n"
                      "Name = \"  quoted value  \"\r\n"
                      "Plain=changed\r\n"
                      "Empty=\r\n"
                      "NoEquals\r\n"
                      "Mixed=\"a'\r\n"
                      "; inside\r\n"
                      "Count=42\r\n"
                      "Added=new\r\n"
                      "\r\n"
                      "[general]\r\n"
                      "Name=second section is not read\r\n"
                      "\r\n"
                      "[Fresh]\r\n"
                      "k=v\r\n");
    // Deleting what is not there succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Nowhere", "k", nullptr, file));
    EXPECT_TRUE(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, file));
}

TEST_F(ProfileTest, WriteSectionReplacesEntries) {
    // The literal's own final null follows the written one, which gives the double null that ends
    // the list.
    const char entries[] = "a = 1\0b=two words\0; note\0c\0";
    ASSERT_TRUE(WritePrivateProfileSectionA("Other", entries, file_.c_str()));
    // The old Key is gone because the call replaces the entries instead of merging them. The note
    // is kept out of the key list, and "c" counts as a key without a value.
    EXPECT_EQ(List("Other", nullptr), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Get("Other", "b"), "two words");
    EXPECT_EQ(Get("Other", "Key"), "<def>");
    ASSERT_TRUE(WritePrivateProfileSectionA("New", "x=1\0", file_.c_str()));
    EXPECT_EQ(Get("New", "x"), "1");
    ASSERT_TRUE(WritePrivateProfileSectionA("New", nullptr, file_.c_str()));
    EXPECT_EQ(Get("New", "x"), "<def>");
}

TEST_F(ProfileTest, WritesThatWouldBreakTheFileAreRefused) {
    const char* file = file_.c_str();
    std::string before = Text();
    // Each of the first four would read back as something else: a new section header, key "a" with
    // value "b=v", a header, a comment. The others have a line break in the section name, an empty
    // key, or a key without a section.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"General", "k", "line\r\n[Injected]"},
        {"General", "a=b", "v"},
        {"General", "[x]", "v"},
        {"General", ";c", "v"},
        {"Sec\ntion", "k", "v"},
        {"General", "", "v"},
        {nullptr, "k", "v"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file)) << (c.key ? c.key : "");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // One bad entry refuses the whole call: ok=1 is not written either, as the comparison with the
    // earlier text shows.
    EXPECT_FALSE(WritePrivateProfileSectionA("General", "ok=1\0[Injected]\0", file));
    EXPECT_EQ(Text(), before);
    // All three null only asks to flush the cache: documented to answer FALSE.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file));
}

TEST_F(ProfileTest, UnchangedWriteLeavesTheFileAlone) {
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Key", "1", file_.c_str()));
    EXPECT_EQ(Text(), kSample); // not even rewritten with CR LF
}

TEST_F(ProfileTest, BareNamesLiveInTheConfigurationFolder) {
    // XDG_CONFIG_HOME must be set before this test runs, since a std::string cannot be built from
    // a null pointer.
    std::string config = std::string(std::getenv("XDG_CONFIG_HOME")) + "/movanto";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "bare", "preg-test.ini"));
    EXPECT_EQ(testsupport::ReadFileText(config + "/preg-test.ini"), "[S]\r\nk=bare\r\n");
    // The calls without a file name work on win.ini in the same folder.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "none"));
    char buffer[16];
    EXPECT_EQ(GetProfileStringA("Windows", "Device", "", buffer, sizeof(buffer)), 4u);
    EXPECT_STREQ(buffer, "none");
    EXPECT_EQ(GetProfileIntA("windows", "missing", 3), 3u);
    EXPECT_TRUE(std::filesystem::exists(config + "/win.ini"));
    // Both files were written to the configuration folder and not to dir_, so the test removes
    // them itself.
    std::filesystem::remove(config + "/preg-test.ini");
    std::filesystem::remove(config + "/win.ini");
}

TEST_F(ProfileTest, MissingFolderFails) {
    // The writer does not create missing folders; it fails and reports the path, not the file, as
    // not found.
    std::string file = dir_.file("no/such/folder.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

} // namespace
