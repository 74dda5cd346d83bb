// The write statement's values before any database work: the comment's cut, the media creation
// time's digits, the setters' refusals and what an execution without a database answers.
#include "WriteStatement.h"

#include <gtest/gtest.h>

#include <string>

TEST(WriteStatement, CommentsAreCutAfterQuoteDoublingWithoutABrokenPair) {
    struct Case {
        std::string text;
        size_t length;
        bool endsInPair;
    } cases[] = {
        {std::string(1023, 'a'), 1023, false},
        {std::string(1024, 'a'), 1023, false},
        {std::string(1022, 'a') + "'", 1022, false}, // the pair would be cut: both halves go
        {std::string(1021, 'a') + "'", 1023, true},
        {std::string(600, '\''), 1022, true},
        // UTF-8: a character the cut would split goes whole; one that fits stays.
        {std::string(1022, 'a') + "\xC3\xA9", 1022, false},
        {std::string(1020, 'a') + "\xE2\x82\xAC" + "b", 1023, false},
        {std::string(1021, 'a') + "\xE2\x82\xAC", 1021, false},
        {std::string(1020, 'a') + "'\xC3\xA9", 1022, true},
    };
    for (const Case& c : cases) {
        const std::string stored = woxdba::CWrite::EscapeComment(c.text.c_str());
        EXPECT_EQ(stored.size(), c.length);
        size_t quotes = 0;
        for (size_t i = stored.size(); i > 0 && stored[i - 1] == '\''; --i)
            ++quotes;
        EXPECT_EQ(quotes % 2, 0u) << "no escape left open";
        EXPECT_EQ(quotes > 0, c.endsInPair);
    }
}

TEST(WriteStatement, MediaCreationTimesAreTheirDigitsOrRefused) {
    SYSTEMTIME last{};
    last.wYear = 9999;
    last.wMonth = 12;
    last.wDay = 31;
    last.wHour = 23;
    last.wMinute = 59;
    last.wSecond = 59;
    last.wMilliseconds = 999;
    last.wDayOfWeek = 0;
    EXPECT_EQ(woxdba::CWrite::MediaCreationDigits(last), 999912312359599990LL);
    SYSTEMTIME month13 = last;
    month13.wMonth = 13;
    SYSTEMTIME day0 = last;
    day0.wDay = 0;
    SYSTEMTIME weekday7 = last;
    weekday7.wDayOfWeek = 7;
    for (const SYSTEMTIME& bad : {month13, day0, weekday7})
        EXPECT_EQ(woxdba::CWrite::MediaCreationDigits(bad), -1);

    IWOXDBWrite* write = nullptr;
    ASSERT_EQ(CreateWrite(&write), 0);
    EXPECT_EQ(write->SetMediaCreationTime(&month13), static_cast<int32_t>(0x8000000Bu));
    EXPECT_EQ(write->SetLocation(5), static_cast<int32_t>(0x8000000Bu));
    EXPECT_EQ(write->SetTitle(nullptr), static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(write->SetComment(nullptr), static_cast<int32_t>(0x80000000u));
    int32_t id = 0;
    EXPECT_EQ(write->GetFileID(&id), static_cast<int32_t>(0x80000000u)); // no execution yet
    EXPECT_EQ(write->Commit(), 3);
    EXPECT_EQ(write->SetHardLinkBase(nullptr), static_cast<int32_t>(0x80000000u));
    // Not one of the library's conditions.
    struct Foreign : IWOXDBCondition {
        int32_t AddRef() override { return 1; }
        int32_t Release() override { return 0; }
        int32_t GetConditionString(std::string& out) override {
            out = "1=1";
            return 0;
        }
    } foreign;
    EXPECT_EQ(write->ExecuteToAllMatchingFiles(&foreign), static_cast<int32_t>(0x8000000Bu));
    write->Release();
}
