/*
 * Checks the conversion between tick counts and calendar fields, and the holiday, parsing and
 * formatting functions built on it. Ticks count from midnight on 1 January of year 1, so a day
 * number times DATE_TICKS_PER_DAY is the start of that day, and the tests compute expected values
 * that way. The date fields are public: a test can write them and call SetFields to have them
 * checked. The name provider is shared by the whole program, so tests that read or write names set
 * it first, and the one that installs its own takes it out again.
 */
#include "core/DateValue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

struct Ymd {
    int year, month, day;
};

// Drops the validity flag. A holiday without a date comes back as 0 ticks, which would read here
// as 1 January of year 1, so such results are compared as ticks instead.
Ymd FieldsOf(int64_t ticks) {
    CDateValue d(ticks);
    return {d.m_year, d.m_month, d.m_day};
}

::testing::AssertionResult IsDate(const CDateValue& d, int year, int month, int day) {
    // The fields alone are not enough: a date that is marked invalid fails even when its numbers
    // match.
    if (d.IsValid() && d.m_year == year && d.m_month == month && d.m_day == day)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << d.m_year << "-" << d.m_month << "-" << d.m_day << " valid " << d.IsValid();
}

} // namespace

TEST(DateValue, FieldsAndTicksRoundTripOverTheWholeRange) {
    CDateValue first(0);
    EXPECT_TRUE(IsDate(first, 1, 1, 1));
    EXPECT_EQ(first.m_weekday, 1); // Monday
    EXPECT_EQ(first.m_dayOfYear, 1);

    // Every day of a few centuries, and a stride across all of them.
    for (int64_t day = 0; day < 3652059; day += (day < 800000 && day > 700000) ? 1 : 997) {
        // The extra ticks are a time within the day. DateToTicks must return midnight, so they
        // have to be gone on the way back.
        CDateValue d(day * DATE_TICKS_PER_DAY + 12345);
        ASSERT_TRUE(d.IsValid()) << day;
        EXPECT_EQ(DateToTicks(d.m_year, d.m_month, d.m_day), day * DATE_TICKS_PER_DAY) << day;
        // Day 0 is a Monday and gives 1; day 6 gives 7 % 7 = 0, so Sunday is 0 and not 7.
        EXPECT_EQ(d.m_weekday, (day + 1) % 7);
    }
    // The range ends one tick before day 3652059; that day's first tick is already invalid.
    CDateValue last(3652059LL * DATE_TICKS_PER_DAY - 1);
    EXPECT_TRUE(IsDate(last, 9999, 12, 31));
    EXPECT_EQ(last.m_hour, 23);
    EXPECT_EQ(last.m_second, 59);
    EXPECT_FALSE(CDateValue(3652059LL * DATE_TICKS_PER_DAY).IsValid());
    EXPECT_FALSE(CDateValue(-5).IsValid());
}

TEST(DateValue, SetFieldsValidatesTheCalendar) {
    struct Case {
        int year, month, day;
        bool valid;
    } cases[] = {{0, 1, 1, false},     {10000, 1, 1, false}, {2009, 13, 1, false}, {1900, 2, 29, false},
                 {2100, 2, 29, false}, {2000, 2, 29, true},  {2008, 2, 29, true},  {2009, 4, 31, false},
                 {2009, 12, 31, true}, {2009, 1, 0, false}};
    for (const Case& c : cases) {
        // Starting from a valid date means that a refusal can come only from the fields written
        // below. 1900 and 2100 are divisible by 100 but not by 400 and have no 29 February, while
        // 2000 has one.
        CDateValue d(0);
        d.m_year = c.year;
        d.m_month = c.month;
        d.m_day = c.day;
        EXPECT_EQ(d.SetFields() != FALSE, c.valid) << c.year << "-" << c.month << "-" << c.day;
    }
    CDateValue d(0);
    d.m_year = 2009;
    d.m_month = 12;
    d.m_day = 31;
    ASSERT_TRUE(d.SetFields());
    // SetFields also works out the derived fields; the day of the year was 1 before the call.
    EXPECT_EQ(d.m_dayOfYear, 365);
}

TEST(DateValue, EasterAndMovableHolidaysMatchDateutil) {
    // These fixed years come before the comparison with Python, so they are checked even where
    // that part is skipped.
    EXPECT_EQ(FieldsOf(GetEasterTicks(2008)).day, 23);
    EXPECT_EQ(FieldsOf(GetEasterTicks(2011)).month, 4);
    EXPECT_EQ(FieldsOf(GetEasterTicks(2019)).day, 21);
    Ymd ash = FieldsOf(CDateValue::GetHolidayTicks(50, 2011));
    // Month and day are packed into one number: 309 is 9 March, 46 days before Easter on 24 April
    // 2011.
    EXPECT_EQ(ash.month * 100 + ash.day, 309);
    EXPECT_EQ(CDateValue::GetHolidayTicks(37, 2009), 0); // first advent has no rule
    EXPECT_EQ(CDateValue::GetHolidayTicks(42, 0), 0);

    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 not installed";
    std::string out;
    const int status = testsupport::RunCommand(
        python + " -c \"from dateutil.easter import easter\n"
                 "for y in range(1900, 2101): print(easter(y).strftime('%Y %m %d'))\"",
        &out);
    if (status != 0)
        GTEST_SKIP() << "python3-dateutil not installed";
    std::istringstream lines(out);
    int year, month, day, count = 0;
    while (lines >> year >> month >> day) {
        const int64_t easter = DateToTicks(year, month, day);
        EXPECT_EQ(GetEasterTicks(year), easter) << year;
        // The movable holidays keep their distance to Easter.
        EXPECT_EQ(CDateValue::GetHolidayTicks(41, year), easter - 2 * DATE_TICKS_PER_DAY);
        // Easter 2009 is 12 April, so code 54 gives 11 June, 60 days later.
        EXPECT_EQ(CDateValue::GetHolidayTicks(54, year), easter + 60 * DATE_TICKS_PER_DAY);
        ++count;
    }
    // The loop ends at the first text that is not a number. Without the count, short or broken
    // output would pass with only a few years compared.
    EXPECT_EQ(count, 201);
}

TEST(DateValue, ParseReadsNumbersMonthsAndHolidays) {
    // Without a provider the built-in English names apply, which the word cases below rely on.
    SetDateNameProvider(nullptr);
    struct Case {
        const char* text;
        BOOL twoDigit;
        int year, month, day; // year 0: the text is refused
    } cases[] = {
        {"24.12.2008", FALSE, 2008, 12, 24},
        {"2008/12/24", FALSE, 2008, 12, 24},
        {"2008-12-24", FALSE, 2008, 12, 24},
        {"24122008", FALSE, 2008, 12, 24},
        {"12/24", FALSE, 0, 0, 0},
        {"1.2.98", TRUE, 1998, 2, 1},
        {"1.2.05", TRUE, 2005, 2, 1},
        {"1.2.05", FALSE, 5, 2, 1},
        {"2009", FALSE, 2009, 1, 1},
        {"pentecost 2009", FALSE, 2009, 5, 31},
        {"first advent 2009", FALSE, 0, 0, 0},
        {"Easter Monday 2010", FALSE, 2010, 4, 5},
        {"easter 2010", FALSE, 2010, 4, 4},
        {"5 March 2009", FALSE, 2009, 3, 5},
        {"march 2009", FALSE, 2009, 3, 1},
        {"17 dec 1999", FALSE, 1999, 12, 17},
        {"31.2.2009", FALSE, 0, 0, 0},
        {"", FALSE, 0, 0, 0},
        {"32.1.5", FALSE, 32, 1, 5}, // a first number above 31 is a year
    };
    for (const Case& c : cases) {
        // The date starts out valid, so an invalid one after a refused text shows that Parse marks
        // the failure in the object as well as in its result. Missing parts become 1 when a year
        // is present: "march 2009" is 1 March, but "12/24" has no year and is refused. The
        // two-digit flag turns 98 into 1998 and 05 into 2005; without it 05 is the year 5.
        CDateValue d(0);
        const BOOL ok = d.Parse(c.text, c.twoDigit);
        if (c.year == 0) {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_FALSE(d.IsValid()) << c.text;
        } else {
            EXPECT_TRUE(ok) << c.text;
            EXPECT_TRUE(IsDate(d, c.year, c.month, c.day)) << c.text;
        }
    }
}

TEST(DateValue, ApplicationNamesPutTheHolidaysOnTheirDays) {
    char name[128] = {};
    ASSERT_EQ(GetApplicationDateWordName(27, name), 1);
    EXPECT_STREQ(name, "assomption");
    struct Case {
        int code;
        const char* text;
    } december[] = {{33, "veillée de noël"}, {34, "noël"}, {35, "lendemain de noël"}, {25, "épiphanie"}};
    for (const Case& c : december) {
        char text[128] = {};
        ASSERT_EQ(GetApplicationDateWordName(c.code, text), 1);
        EXPECT_STREQ(text, c.text);
    }

    SetDateNameProvider(&GetApplicationDateWordName);
    CDateValue d(0);
    EXPECT_TRUE(d.Parse("Noël 2009", FALSE));
    EXPECT_TRUE(IsDate(d, 2009, 12, 25));
    // The longer name must win over the "noël" inside it, or this would be the 25th. Capitals in
    // the text match the lower-case names.
    EXPECT_TRUE(d.Parse("Veillée de Noël 2009", FALSE));
    EXPECT_TRUE(IsDate(d, 2009, 12, 24));
    EXPECT_TRUE(d.Parse("Lundi de Pâques 2010", FALSE));
    EXPECT_TRUE(IsDate(d, 2010, 4, 5));
    EXPECT_TRUE(d.Parse("3 mars 2011", FALSE));
    EXPECT_TRUE(IsDate(d, 2011, 3, 3));
    // Left in place, the provider would make later tests parse with French names. The checks since
    // its installation are EXPECTs, so a failed one still gets here.
    SetDateNameProvider(nullptr);
}

TEST(DateValue, FormatFillsTemplatesAndReportsShortBuffers) {
    SetDateNameProvider(nullptr);
    CDateValue d(DateToTicks(2009, 3, 5));
    char text[64];
    ASSERT_TRUE(d.Format(text, sizeof text, "%dd.%mm.%yyyy"));
    EXPECT_STREQ(text, "05.03.2009");
    // The longer placeholder has to be recognised first: %month gives "march", not "mar" followed
    // by "th". A single %d writes the day without a leading zero.
    ASSERT_TRUE(d.Format(text, sizeof text, "%d %month %yyyy"));
    EXPECT_STREQ(text, "5 march 2009");
    ASSERT_TRUE(d.Format(text, sizeof text, "%mon/%D/%Y"));
    EXPECT_STREQ(text, "mar/5/2009");
    char small[6];
    // Six bytes hold five characters and the terminator. The text that fits stays in the buffer,
    // but the result is FALSE.
    EXPECT_FALSE(d.Format(small, sizeof small, "%dd.%mm.%yyyy"));
    EXPECT_STREQ(small, "05.03");
}
