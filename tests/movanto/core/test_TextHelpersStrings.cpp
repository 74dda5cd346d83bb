#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(TextHelpersStringTest, BoundedCopies) {
    char buffer[8];
    EXPECT_EQ(SafeStrCopy(buffer, "abcdefghij", sizeof(buffer)), buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_STREQ(SafeStrCopy(buffer, nullptr, sizeof(buffer)), "");
    EXPECT_STREQ(SafeStrCopy(buffer, "abc", 1), "");
    EXPECT_EQ(SafeStrCopy(nullptr, "abc", 4), nullptr);

    char padded[8];
    std::memset(padded, 'x', sizeof(padded));
    EXPECT_EQ(CopyStringTerminated(padded, "abcdefghij", 5), padded);
    EXPECT_STREQ(padded, "abcd");
    EXPECT_EQ(padded[5], 'x'); // nothing written beyond n
    EXPECT_STREQ(CopyStringTerminated(padded, "ab", 5), "ab");
    EXPECT_EQ(CopyStringTerminated(nullptr, "ab", 5), nullptr);
    EXPECT_EQ(CopyStringTerminated(padded, nullptr, 5), nullptr);
}

TEST(TextHelpersStringTest, FindIgnoringCase) {
    const char* text = "Vid\xc3\xa9os de Vacances";
    EXPECT_EQ(FindStringNoCase(text, "VACANCES"), text + 11);
    EXPECT_EQ(FindStringNoCase(text, "vid\xc3\xa9os"), text);
    EXPECT_EQ(FindStringNoCase(text, "plage"), nullptr);
    EXPECT_EQ(FindStringNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(FindStringNoCase(text, nullptr), nullptr);
}

TEST(TextHelpersStringTest, UpperCaseLatin1) {
    const struct {
        unsigned char in, out;
    } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'5', '5'}, {228, 196},
                 {246, 214}, {252, 220}, {233, 233}, {223, 223}, {'{', '{'}};
    for (const auto& c : cases)
        EXPECT_EQ(ToUpperLatin1(c.in), c.out) << int(c.in);
}

TEST(TextHelpersStringTest, ReplaceAll) {
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
        int count;
    } cases[] = {
        {"a.b.c", ".", "/", "a/b/c", 2},
        {"aaa", "a", "bb", "bbbbbb", 3},       // growing: every occurrence, also beyond the old length
        {"aaaa", "aa", "", "", 2},             // shrinking to nothing
        {"abab", "ab", "abab", "abababab", 2}, // the replacement is not searched again
        {"aaa", "aa", "b", "ba", 1},           // left to right, no overlaps
        {"hello", "z", "y", "hello", 0},
        {"x", "", "y", "x", 0},
        {"a-b", "-", nullptr, "ab", 1},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        EXPECT_EQ(ReplaceAllInText(text, c.find, c.with), c.count) << c.text << " " << c.find;
        EXPECT_STREQ(text, c.expected) << c.text << " " << c.find;
    }
    CString text("abc");
    EXPECT_EQ(ReplaceAllInText(text, nullptr, "x"), 0);
    EXPECT_STREQ(text, "abc");
}

TEST(TextHelpersStringTest, WideCopies) {
    WCHAR* wide = nullptr;
    ASSERT_TRUE(ToWideString("\xc3\xa9t\xc3\xa9", &wide, CP_ACP));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], u'\u00e9');
    EXPECT_EQ(wide[1], u't');
    EXPECT_EQ(wide[2], u'\u00e9');
    EXPECT_EQ(wide[3], 0);
    delete[] wide;
    EXPECT_FALSE(ToWideString("", &wide, CP_ACP));
    EXPECT_EQ(wide, nullptr);
    EXPECT_FALSE(ToWideString(nullptr, &wide, CP_ACP));
}

TEST(TextHelpersStringTest, TextQueries) {
    EXPECT_EQ(CStringToInt(CString("42")), 42);
    EXPECT_EQ(CStringToInt(CString(" -7xyz")), -7);
    EXPECT_EQ(CStringToInt(CString("")), 0);
    EXPECT_EQ(CStringToInt(CString("99999999999")), INT_MAX);
    EXPECT_EQ(CStringToIntBase(CString("ff"), 16), 255);
    EXPECT_EQ(CStringToIntBase(CString("0x10"), 0), 16);

    const CString text("movanto.log");
    EXPECT_TRUE(CStringStartsWith(text, "mov"));
    EXPECT_FALSE(CStringStartsWith(text, "Mov"));
    EXPECT_FALSE(CStringStartsWith(text, ""));
    EXPECT_FALSE(CStringStartsWith(CString("mo"), "mov"));
    EXPECT_TRUE(CStringEndsWith(text, ".log"));
    EXPECT_FALSE(CStringEndsWith(text, ".bak"));
    EXPECT_FALSE(CStringEndsWith(text, ""));
    EXPECT_TRUE(CStringEquals(text, "movanto.log"));
    EXPECT_FALSE(CStringEquals(text, "MOVANTO.LOG"));
}

} // namespace
