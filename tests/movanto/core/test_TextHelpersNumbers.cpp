#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(TextHelpersNumberTest, GroupedNumbers) {
    struct Case {
        int32_t value;
        const char* expected;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1.000"},
                 {999999, "999.999"},
                 {1000000, "1.000.000"},
                 {1234567, "1.234.567"},
                 {1000000000, "1.000.000.000"},
                 {INT_MAX, "2.147.483.647"},
                 {-1, "-1"},
                 {-1000, "-1.000"},
                 {-1234567, "-1.234.567"},
                 {INT_MIN, "-2.147.483.648"}};
    for (const Case& c : cases) {
        char buffer[16];
        FormatGroupedNumber(c.value, buffer);
        EXPECT_STREQ(buffer, c.expected) << c.value;
        char buffer64[32];
        FormatGroupedNumber64(c.value, buffer64);
        EXPECT_STREQ(buffer64, c.expected) << c.value;
    }
}

TEST(TextHelpersNumberTest, GroupedNumbers64) {
    struct Case {
        int64_t value;
        const char* expected;
    } cases[] = {{999999999999LL, "999.999.999.999"},
                 {1000000000000LL, "1.000.000.000.000"},
                 {-1000000000001LL, "-1.000.000.000.001"},
                 {std::numeric_limits<int64_t>::max(), "9223372.036.854.775.807"},
                 {std::numeric_limits<int64_t>::min(), "-9223372.036.854.775.808"}};
    for (const Case& c : cases) {
        char buffer[32];
        FormatGroupedNumber64(c.value, buffer);
        EXPECT_STREQ(buffer, c.expected);
        FormatGroupedInt64(c.value, buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(TextHelpersNumberTest, ByteSizesWithFrenchUnits) {
    struct Case {
        int64_t value;
        double limit;
        int decimals;
        const char* expected;
    } cases[] = {
        {1536, 0, 1, "1.5 Ko"},          {3145728, 0, 1, "3.0 Mo"},
        {204800, 100.0, 1, "200 Ko"},                                  // at the limit: one decimal fewer
        {204800, 300.0, 1, "200.0 Ko"},  {204800, 100.0, 0, "200 Ko"}, // never fewer than none
        {2097151, 0, 0, "2048 Ko"},      {2147483647LL, 0, 1, "2048.0 Mo"},
        {2147483648LL, 0, 2, "2.00 Go"}, {-5, 0, 1, "0.0 Ko"},
        {5LL << 40, 0, 0, "5120 Go"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        const int n = FormatByteSize(c.value, sizeof(buffer), buffer, c.limit, c.decimals);
        EXPECT_STREQ(buffer, c.expected) << c.value;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
    char small[4];
    EXPECT_EQ(FormatByteSize(1536, sizeof(small), small, 0, 1), 3);
    EXPECT_STREQ(small, "1.5");
    EXPECT_EQ(FormatByteSize(1536, 16, nullptr, 0, 1), -1);
}

TEST(TextHelpersNumberTest, ZeroTexts) {
    const char* zeros[] = {"0", "000", "-0", " - 0", "  00"};
    for (const char* t : zeros)
        EXPECT_TRUE(IsZeroText(t)) << t;
    const char* others[] = {"", " ", "-", "0 ", "01", "0.0", "+0", "--0", "x0"};
    for (const char* t : others)
        EXPECT_FALSE(IsZeroText(t)) << t;
    EXPECT_FALSE(IsZeroText(nullptr));
}

TEST(TextHelpersNumberTest, ParseRatioText) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"16:9", 16.0 / 9.0}, {"16 : 9", 16.0 / 9.0}, {"1,85", 1.85},  {"1.85", 1.85},
        {"2.35", 2.35},       {"1.5e1", 15.0},        {"4:3:2", -1.0}, {"16:-9", -1.0},
        {":9", -1.0},         {"2.5:1", -1.0},        {"0:9", -1.0},   {"9:0", -1.0},
        {"1.2.3", -1.0},      {"16x9", -1.0},         {"abc", -1.0},   {"", -1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseRatioText(c.text), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(ParseRatioText(nullptr), -1.0);
    // Only the first 40 characters are read.
    const std::string padded = std::string(38, ' ') + "16:9";
    EXPECT_DOUBLE_EQ(ParseRatioText(padded.c_str()), 16.0);
}

TEST(TextHelpersNumberTest, FormatAspectRatio) {
    struct Case {
        double ratio;
        const char* expected;
    } cases[] = {
        {1.0, "1:1"},
        {4.0 / 3.0, "4:3"},
        {16.0 / 9.0, "16:9"},
        {1.6, "16:10"},
        {2.21, "2.21:1"},
        {1.5, "3:2"},
        {0.5, "1:2"},
        {2.5, "5:2"},
        {2.35, "2.350000"},
        {1.85, "1.850000"},
        {0.0, "???"},
        {-1.0, "???"},
        {std::numeric_limits<double>::quiet_NaN(), "???"},
    };
    for (const Case& c : cases) {
        CString out("junk");
        FormatAspectRatio(c.ratio, out, 0.001);
        EXPECT_STREQ(out, c.expected) << c.ratio;
        EXPECT_STREQ(FormatAspectRatio(c.ratio, 0.001), c.expected);
    }
    EXPECT_STREQ(FormatAspectRatio(1.778, 0.01), "16:9");
    EXPECT_STREQ(FormatAspectRatio(1e300, 0.001).Left(4), "1000");
}

} // namespace
