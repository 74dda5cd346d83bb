/*
 * Formats dates and times and turns UTC into local time through the Windows calls, comparing the
 * results with fixed text. Make builds the inputs, and Date and Time reduce a call to one string,
 * so a failure shows as a readable mismatch. The expected names and day-month order are French, so
 * the tests rest on such a user locale. Zones come either from TZ, which ScopedZone sets and puts
 * back, or from a TIME_ZONE_INFORMATION passed in.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Does no range check, so tests can also build month 13 or hour 24. wDayOfWeek stays 0, so the
// weekday must come from the date: 4 July 2009 gives samedi although the field says Sunday.
SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    return t;
}

std::string Date(const SYSTEMTIME& t, const char* picture = nullptr, DWORD flags = 0) {
    char buffer[128] = {};
    return GetDateFormatA(LOCALE_USER_DEFAULT, flags, &t, picture, buffer, sizeof buffer) ? buffer
                                                                                          : "<error>";
}

std::string Time(const SYSTEMTIME& t, const char* picture = nullptr, DWORD flags = 0) {
    char buffer[128] = {};
    return GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &t, picture, buffer, sizeof buffer) ? buffer
                                                                                          : "<error>";
}

// Sets TZ for the life of the object.
class ScopedZone {
public:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // tzset then makes the C library read the new TZ.
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(DateTimeFormat, UserLocaleWritesDayMonthYearAndTwentyFourHours) {
    const SYSTEMTIME t = Make(2009, 7, 4, 9, 5, 7);
    EXPECT_EQ(Date(t), "04/07/2009");
    EXPECT_EQ(Date(t, nullptr, DATE_SHORTDATE), "04/07/2009");
    EXPECT_EQ(Date(t, nullptr, DATE_LONGDATE), "samedi 4 juillet 2009");
    EXPECT_EQ(Time(t), "09:05:07");
    EXPECT_EQ(Time(t, nullptr, TIME_NOSECONDS), "09:05");
    EXPECT_EQ(Time(t, nullptr, TIME_NOMINUTESORSECONDS), "09");
    EXPECT_EQ(Date(Make(1960, 1, 1)), "01/01/1960");
    EXPECT_EQ(Date(Make(2100, 12, 31)), "31/12/2100");
}

TEST(DateTimeFormat, PicturesAndQuotedText) {
    const SYSTEMTIME t = Make(2024, 2, 29, 15, 4, 9);
    EXPECT_EQ(Date(t, "d/M/yy"), "29/2/24");
    EXPECT_EQ(Date(t, "ddd dd MMM yyyy"), "jeu. 29 févr. 2024");
    // Inside quoted text a doubled quote stands for one apostrophe, so 'de''l' gives de'l.
    EXPECT_EQ(Date(t, "'le' d 'de''l' MMMM"), "le 29 de'l février");
    EXPECT_EQ(Time(t, "h:mm tt"), "3:04 PM");
    // The 24-hour flag turns hh into 15 and empties the t marker, which leaves the space before it
    // at the end.
    EXPECT_EQ(Time(t, "hh:mm:ss t", TIME_FORCE24HOURFORMAT), "15:04:09 ");
    EXPECT_EQ(Time(t, "H'h'mm"), "15h04");
}

TEST(DateTimeFormat, SizesAndErrors) {
    const SYSTEMTIME t = Make(2009, 7, 4);
    // With size 0 the call only reports the space needed: the ten characters of 04/07/2009 plus
    // the null.
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, nullptr, 0), 11);
    char small[5];
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char buffer[32];
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, buffer, sizeof buffer), 11);
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &t, "d", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    const SYSTEMTIME bad = Make(2023, 2, 29);
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &bad, nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const SYSTEMTIME late = Make(2023, 1, 1, 24);
    EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &late, nullptr, buffer, sizeof buffer), 0);
    EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, buffer, sizeof buffer), 0); // today
}

TEST(DateTimeFormat, UniversalToLocalByTheZoneDatabase) {
    ScopedZone paris("Europe/Paris");
    struct Case {
        SYSTEMTIME utc;
        SYSTEMTIME local;
    };
    // Paris moves to summer time at 01:00 UTC on 29 March 2009, so one second takes local time
    // from 01:59:59 to 03:00:00.
    const Case cases[] = {
        {Make(2009, 7, 14, 10, 20, 30), Make(2009, 7, 14, 12, 20, 30)}, // summer time
        {Make(2009, 1, 14, 23, 30, 0), Make(2009, 1, 15, 0, 30, 0)},    // winter, across midnight
        {Make(2009, 3, 29, 0, 59, 59), Make(2009, 3, 29, 1, 59, 59)},   // the second before the change
        {Make(2009, 3, 29, 1, 0, 0), Make(2009, 3, 29, 3, 0, 0)},
        {Make(1960, 1, 1, 0, 0, 0), Make(1960, 1, 1, 1, 0, 0)},
        {Make(2100, 7, 1, 0, 0, 0), Make(2100, 7, 1, 2, 0, 0)},
    };
    for (const Case& c : cases) {
        SYSTEMTIME local{};
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &c.utc, &local));
        // Text is compared, not the structs, since Make leaves wDayOfWeek at 0.
        EXPECT_EQ(Date(local) + " " + Time(local), Date(c.local) + " " + Time(c.local)) << Date(c.utc);
    }
    SYSTEMTIME out{};
    const SYSTEMTIME bad = Make(2009, 13, 1);
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &bad, &out));
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, nullptr, &out));
}

TEST(DateTimeFormat, AGivenZoneAppliesItsYearlyRule) {
    // Central Europe: bias -60, daylight from the last Sunday of March at 02:00 to the last
    // Sunday of October at 03:00.
    TIME_ZONE_INFORMATION zone{};
    // UTC equals local time plus the bias in minutes, so -60 is one hour ahead. In summer
    // DaylightBias is added, giving -120: 10:00 UTC becomes 12:00.
    zone.Bias = -60;
    zone.DaylightBias = -60;
    // Year 0 marks a yearly rule, in which day 5 means the last such weekday of the month and the
    // zero wDayOfWeek means Sunday.
    zone.StandardDate = Make(0, 10, 5, 3);
    zone.DaylightDate = Make(0, 3, 5, 2);
    SYSTEMTIME local{};
    const SYSTEMTIME summer = Make(2009, 7, 14, 10, 0, 0);
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &summer, &local));
    EXPECT_EQ(Time(local), "12:00:00");
    const SYSTEMTIME winter = Make(2009, 12, 14, 10, 0, 0);
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &winter, &local));
    EXPECT_EQ(Time(local), "11:00:00");
    TIME_ZONE_INFORMATION fixed{};
    fixed.Bias = 300; // five hours behind, no daylight rule
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&fixed, &summer, &local));
    EXPECT_EQ(Time(local), "05:00:00");
}

} // namespace
