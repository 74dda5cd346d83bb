// The export values' rules, corrections and texts.
#include "Formate/ExportReservoirs.h"
#include "model/SearchServices.h"

#include "VideoStandardForTests.h"

#include <gtest/gtest.h>

TEST(ExportReservoirs, NumberTexts) {
    // Zero and negative values get six decimals, small positive ones keep their significant
    // digits, and 12.5 and 25 are padded to two decimals.
    const std::pair<double, const char*> numbers[] = {{0, "0.000000"},          {-3, "-3.000000"},
                                                      {0.0000005, "0.0000005"}, {0.0005, "0.0005"},
                                                      {12.5, "12.50"},          {25, "25.00"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(FormatExportNumber(value), text) << value;
    // A comma is read as the decimal point.
    EXPECT_DOUBLE_EQ(ParseExportNumber("25,5"), 25.5);
    // The whole text has to be a number: "25 fps" gives the failure value -1 and not 25, as do a
    // second point, an empty text and null. The cast on nullptr is needed because the elements of
    // a braced list must share one type.
    for (const char* bad :
         {static_cast<const char*>("1.2.3"), "25 fps", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(ParseExportNumber(bad), -1.0) << (bad ? bad : "null");
}

TEST(ExportReservoirs, AspectTexts) {
    const std::pair<double, const char*> ratios[] = {{1.5, "3:2"},
                                                     {2.2, "11:5"},
                                                     {21.0 / 9.0, "7:3"},
                                                     {0.75, "3:4"},
                                                     {1.85, "1.850000"},
                                                     {9.9, "9.900000"},
                                                     {64.0 / 27.0, "2.370370"},
                                                     {0, "???"},
                                                     {-1, "???"},
                                                     {16.0 / 9.0, "16:9"},
                                                     {2.21, "2.21"}};
    for (const auto& [ratio, text] : ratios)
        EXPECT_EQ(CExportReservoirAspectRatio::Format(ratio), text) << ratio;
}

TEST(ExportReservoirs, RangesAndCorrections) {
    struct Side {
        int32_t value, corrected;
        // 8 and 10000 are both multiples of 4, so those rows are invalid through the range alone
        // (16 to 9600 after correction); 1922 lies inside it and is rounded down to 1920.
        bool invalid;
    } widths[] = {{1922, 1920, true}, {8, 16, true}, {10000, 9600, true}, {720, 720, false}};
    for (const Side& s : widths) {
        EXPECT_EQ(CExportReservoirResolution::IsWidthInvalid(s.value, 4), s.invalid) << s.value;
        int32_t v = s.value;
        // The correction works in place and returns whether the value had been invalid, hence the
        // fresh copy for each row.
        EXPECT_EQ(CExportReservoirResolution::CorrectWidth(&v, 4), s.invalid);
        EXPECT_EQ(v, s.corrected);
    }
    // Both limits belong to the valid range.
    for (const auto& [rate, invalid] :
         {std::pair<uint32_t, bool>{8000, false}, {7999, true}, {96000, false}, {96001, true}})
        EXPECT_EQ(CExportReservoirSampleRate::IsInvalid(rate), invalid) << rate;
    // 30000/1001 is about 29.97003: equivalent to 29.97 and shown with the same text, yet not
    // itself a standard rate, and its item data still sorts just behind.
    EXPECT_TRUE(CExportReservoirFrameRate::AreEquivalent(29.97, 30000.0 / 1001.0));
    EXPECT_FALSE(CExportReservoirFrameRate::AreEquivalent(29.97, 30.0));
    EXPECT_FALSE(CExportReservoirFrameRate::IsStandard(30000.0 / 1001.0));
    EXPECT_EQ(FormatExportNumber(30000.0 / 1001.0), FormatExportNumber(29.97));
    EXPECT_GT(CExportReservoirFrameRate::CompareData(CExportReservoirFrameRate::ToItemData(30000.0 / 1001.0),
                                                     CExportReservoirFrameRate::ToItemData(29.97)),
              0);
    EXPECT_TRUE(IsExportFrameRateInvalid(0.0));
    EXPECT_TRUE(IsExportAspectRatioInvalid(10.5));
    EXPECT_EQ(CExportReservoirInterlace::Normalize(3), 0);
    EXPECT_EQ(CExportReservoirInterlace::Format(3), "");
}

// The standard resolutions follow the video standard: 720x576 is standard under PAL, and under
// NTSC a 720x576 sorts between 720x480 and 1280x720.
TEST(ExportReservoirs, ResolutionsOfTheVideoStandard) {
    // The standard chosen here is shared state that outlives the call, so the last line of the
    // test puts 0 back for whatever runs next.
    UseVideoStandardForTest(0);
    EXPECT_TRUE(CExportReservoirResolution().Contains(720, 576));
    UseVideoStandardForTest(1);
    const CExportReservoirResolution ntsc;
    EXPECT_FALSE(ntsc.Contains(720, 576));
    EXPECT_TRUE(ntsc.Contains(720, 480));
    const uint32_t pal = CExportReservoirResolution::Pack(720, 576);
    EXPECT_GT(CExportReservoirResolution::CompareData(pal, CExportReservoirResolution::Pack(720, 480)), 0);
    EXPECT_LT(CExportReservoirResolution::CompareData(pal, CExportReservoirResolution::Pack(1280, 720)), 0);
    UseVideoStandardForTest(0);
}
