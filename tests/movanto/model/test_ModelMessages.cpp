/*
 * Checks message texts, text fitting, GUID formatting, help images and the clock measurement
 * through direct calls, without building a window of its own. Most tests walk a small table or a
 * few fixed inputs and compare the returned text or number. Text fitting runs on a made-up width
 * function, so its results don't depend on a font.
 */
#include "model/ModelMessages.h"

#include "model/ViewServices.h"

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace modeltest;

// 256 lies just below the known codes 257 to 266 and 999 far above them; both must fall back to
// the UNKNOWN text.
TEST(ModelMessagesTest, MioErrorTexts) {
    const struct {
        UINT code;
        const char* text;
    } cases[] = {
        {257, "MIOERROR: FILENOTFOUND"}, {258, "MIOERROR: OUTOFMEMORY"},  {259, "MIOERROR: CANNOTOPEN"},
        {260, "MIOERROR: CANNOTCLOSE"},  {261, "MIOERROR: CANNOTREAD"},   {262, "MIOERROR: CANNOTWRITE"},
        {263, "MIOERROR: CANNOTSEEK"},   {264, "MIOERROR: CANNOTEXPAND"}, {265, "MIOERROR: CHUNKNOTFOUND"},
        {266, "MIOERROR: UNBUFFERED"},   {256, "MIOERROR: UNKNOWN"},      {999, "MIOERROR: UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetMioErrorText(c.code), c.text) << c.code;
}

TEST(ModelMessagesTest, ReportMioErrorAnswersZero) {
    ShownMessages shown;
    EXPECT_EQ(ReportMioError(999), 0);
    // Shown in a requester unless the system reports major version 6, which logs it instead.
    EXPECT_TRUE(shown.texts.empty() || shown.Contains("MIOERROR: UNKNOWN"));
}

// Ten pixels per character.
int FixedWidth(const char* text, int length, void*) {
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is two bytes but
    // measures 10, not 20.
    int characters = 0;
    for (int i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++characters;
    return characters * 10;
}

// The fitting edits its CString in place, so it works on a copy of the table's text.
std::string Fit(const char* text, int width, BOOL fromStart) {
    CString s(text);
    FitTextWithEllipsisBy(s, width, fromStart, FixedWidth, nullptr);
    return s.GetString();
}

TEST(ModelMessagesTest, FitTextWithEllipsis) {
    // At 95, ten characters (100) are too wide; nine fit, three of them dots, which leaves
    // "abcdef...". At 5 not even the dots fit, so a single character stays without them.
    const struct {
        const char* text;
        int width;
        BOOL fromStart;
        const char* expected;
    } cases[] = {
        {"abcdef", 60, FALSE, "abcdef"},     // fits: unchanged
        {"", 0, FALSE, ""},                  // empty: unchanged
        {"abcdefghij", 60, FALSE, "abc..."}, // cut at the end
        {"abcdefghij", 60, TRUE, "...hij"},  // cut at the front
        {"abcdefghij", 95, FALSE, "abcdef..."},
        {"abcdefghij", 5, FALSE, "a"}, // never cut to nothing
        {"a", 5, FALSE, "a"},          // one character stays
        {"ab", 5, TRUE, "b"},
        {"éèàçùâêî", 60, FALSE, "éèà..."}, // characters, not bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fit(c.text, c.width, c.fromStart), c.expected) << c.text << " " << c.width;
}

TEST(ModelMessagesTest, FormatGuidLowerCasesTheSecondGroup) {
    const GUID guid{0x1234ABCD, 0xFFD2, 0xBEEF, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17}};
    // The text takes 35 characters (8, 4, 4 and 16 digits plus three dashes) and the terminator.
    char text[40];
    FormatGuid(text, guid);
    EXPECT_STREQ(text, "1234ABCD-ffd2-BEEF-A0B1C2D3E4F50617");
}

TEST(ModelMessagesTest, HelpImages) {
    const char* image = nullptr;
    UINT textId = 0;
    ASSERT_TRUE(GetHelpImageInfo(HELP_IMAGE_MYTV, &image, &textId));
    EXPECT_STREQ(image, "help_mytv");
    EXPECT_EQ(textId, 34518u);
    ASSERT_TRUE(GetHelpImageInfo(HELP_IMAGE_TIR, &image, &textId));
    EXPECT_STREQ(image, "Help_TIR");
    EXPECT_FALSE(GetHelpImageInfo(3, &image, &textId));
    EXPECT_EQ(ShowHelpImage(HELP_IMAGE_MYRECORD), 1);
    EXPECT_EQ(ShowHelpImage(HELP_IMAGE_MOVIESPORTAL), 1);
    EXPECT_EQ(ShowHelpImage(7), 0);
}

TEST(ModelMessagesTest, ProcessorClockIsPlausible) {
    const DWORD kHz = MeasureProcessorClock(20);
    EXPECT_GT(kHz, 100000u);    // above 100 MHz
    EXPECT_LT(kHz, 100000000u); // below 100 GHz
}

} // namespace
