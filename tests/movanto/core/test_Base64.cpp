/*
 * Checks the Base64 functions with tables of texts: encoding with a prior size query, the decoded
 * length, and decoding into buffers of exact, ample and short size. The caller owns the buffers
 * throughout, so the tests look at refused calls and at the bytes behind the result as closely as
 * at the result itself.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Base64Text, EncodesWithSizeQuery) {
    struct Case {
        const char* plain;
        int32_t length;
        const char* text;
        // The size asked for is an upper bound and can exceed what is written: "abc" gives 5 bytes
        // with the null, but 9 are required.
        int32_t required;
    } cases[] = {{"", 0, "", 1},
                 {"\0", 1, "AA==", 5},
                 {"\0\0", 2, "AAA=", 6},
                 {"abc", 3, "YWJj", 9},
                 {"foobar", 6, "Zm9vYmFy", 18}};
    for (const Case& c : cases) {
        // A value no query could return, so the check below shows that it was overwritten.
        int32_t size = -7;
        EXPECT_EQ(Base64Encode(c.plain, c.length, nullptr, &size), 0) << c.text;
        EXPECT_EQ(size, c.required) << c.text;
        std::string out(static_cast<size_t>(size), 'x');
        EXPECT_EQ(Base64Encode(c.plain, c.length, out.data(), &size),
                  static_cast<int32_t>(std::strlen(c.text)) + 1);
        EXPECT_STREQ(out.c_str(), c.text);
    }
    // Too small a buffer, or no size, is refused and nothing is written.
    char buffer[8] = "zzzzzzz";
    // One less than the 9 required. The call is refused, although the 5 bytes of "YWJj" and its
    // null would fit.
    int32_t small = 8;
    EXPECT_EQ(Base64Encode("abc", 3, buffer, &small), -1);
    EXPECT_STREQ(buffer, "zzzzzzz");
    EXPECT_EQ(Base64Encode("abc", 3, buffer, nullptr), -1);
    EXPECT_EQ(Base64Encode(nullptr, 3, nullptr, &small), -1);
}

TEST(Base64Text, DecodedLengthSkipsLineBreaksOnly) {
    struct Case {
        // "YQ" lacks its padding and is an error, while whatever follows finished padding is
        // ignored, as in "YWI=garbage".
        const char* text;
        int32_t length;
    } cases[] = {{"", 0},          {"YWJj", 3},         {"YQ==", 1},          {"YWI=", 2},
                 {"YQ", -1},       {"YW Jj", -1},       {"YW\tJ\r\nj", 3},    {"YWJj\n", 3},
                 {"YWJ!", -1},     {"Y=Jj", -1},        {"YWJjYWJj", 6},      {"YWI=garbage", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(Base64DecodedLength(c.text), c.length) << c.text;
    EXPECT_EQ(Base64DecodedLength(nullptr), -1);
}

TEST(Base64Text, DecodeStopsAtForeignCharacterAndDropsAGroupThatDoesNotFit) {
    struct Case {
        const char* text;
        int32_t size;
        const char* bytes;
    } cases[] = {{"YWJj", 3, "abc"},        {"YW\nJj", 3, "abc"},     {"YWI=", 2, "ab"},
                 {"YQ==", 4, "a"},          {"YWJjZGVm", 6, "abcdef"}, {"YWJj!GVm", 6, "abc"},
                 {"YWJjZGVm", 5, "abc"},    {"YWJjZGVm", 2, ""},       {"", 4, ""}};
    for (const Case& c : cases) {
        // Four marked bytes follow the size given to the decoder, to reveal any write past it.
        std::vector<char> out(static_cast<size_t>(c.size) + 4, '#');
        const int32_t n = Base64Decode(c.text, out.data(), c.size);
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n > 0 ? n : 0)), c.bytes) << c.text;
        for (size_t i = static_cast<size_t>(n); i < out.size(); ++i)
            EXPECT_EQ(out[i], '#') << c.text << " wrote behind its bytes";
    }
    char b[4];
    EXPECT_EQ(Base64Decode("YWJj", nullptr, 3), -1);
    EXPECT_EQ(Base64Decode("YWJj", b, 0), -1);
}
