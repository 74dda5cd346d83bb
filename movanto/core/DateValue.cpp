/*
 * Keeps a date in two forms, ticks and fields, and derives one from the other: SetTicks goes from
 * ticks to fields, SetFields the other way, and both end in DeriveFields for the weekday, day of
 * year and week. Parse first looks for a month or holiday name in the text and falls back on
 * ParseNumeric; Format puts the fields into a template. Names come from a process-wide provider in
 * an atomic pointer, which Parse and Format read once per call. A failed SetTicks or Parse leaves
 * the object reset, while a failed SetFields leaves resetting to its caller.
 */
#include "core/DateValue.h"

#include "core/TextHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Days before each month of a common year. The thirteenth entry, 365, lets DaysInMonth ask for the
// start of the month after December.
const int kCumulativeDays[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int64_t kMaxTicks = (3652059LL * DATE_TICKS_PER_DAY) - 1; // last tick of 9999-12-31

// Indexed by name code, so the order is fixed. "may" stands here twice, as codes 4 and 16, and
// Parse turns either into month 5.
const char* const kEnglishNames[DATE_NAME_LAST + 1] = {"january",
                                                       "february",
                                                       "march",
                                                       "april",
                                                       "may",
                                                       "june",
                                                       "july",
                                                       "august",
                                                       "september",
                                                       "october",
                                                       "november",
                                                       "december",
                                                       "jan",
                                                       "feb",
                                                       "mar",
                                                       "apr",
                                                       "may",
                                                       "jun",
                                                       "jul",
                                                       "aug",
                                                       "sep",
                                                       "oct",
                                                       "nov",
                                                       "dec",
                                                       "new years day",
                                                       "epiphany",
                                                       "valentines day",
                                                       "assumption of mary",
                                                       "german unity day",
                                                       "reformation day",
                                                       "halloween",
                                                       "all saints",
                                                       "saint nicholas day",
                                                       "christmas eve",
                                                       "christmas day",
                                                       "boxing day",
                                                       "new years eve",
                                                       "first advent",
                                                       "second advent",
                                                       "third advent",
                                                       "forth advent",
                                                       "good friday",
                                                       "easter",
                                                       "easter monday",
                                                       "ascension",
                                                       "pentecost",
                                                       "whit monday",
                                                       "penance day",
                                                       "rose monday",
                                                       "shrovetide",
                                                       "ash wednesday",
                                                       "sunday in commemoration of the dead",
                                                       "mothers day",
                                                       "thanksgiving",
                                                       "corpus christi",
                                                       "memorial day",
                                                       "independence day"};

// Fixed dates (month, day) of the holidays 24..36; the movable ones count from Easter.
struct HolidayRule {
    int month, day;   // fixed date, or month 0
    int easterOffset; // with month 0 and fromEaster
    bool fromEaster;
};
// Indexed by code minus 24, so the rows must keep the order of the names from "new years day" on.
// A row with month 0 and fromEaster false has no date, and GetHolidayTicks answers 0 for it.
const HolidayRule kHolidays[DATE_NAME_LAST - DATE_NAME_HOLIDAY_FIRST + 1] = {
    {1, 1, 0, false},   {1, 6, 0, false},   {2, 14, 0, false},  {8, 15, 0, false}, {10, 3, 0, false},
    {10, 31, 0, false}, {10, 31, 0, false}, {11, 1, 0, false},  {12, 6, 0, false}, {12, 24, 0, false},
    {12, 25, 0, false}, {12, 26, 0, false}, {12, 31, 0, false}, {0, 0, 0, false},  {0, 0, 0, false},
    {0, 0, 0, false},   {0, 0, 0, false},   {0, 0, -2, true},   {0, 0, 0, true},   {0, 0, 1, true},
    {0, 0, 39, true},   {0, 0, 49, true},   {0, 0, 50, true},   {0, 0, 0, false},  {0, 0, -48, true},
    {0, 0, -47, true},  {0, 0, -46, true},  {0, 0, 0, false},   {0, 0, 0, false},  {0, 0, 0, false},
    {0, 0, 60, true},   {0, 0, 0, false},   {0, 0, 0, false}};

std::atomic<DateNameProvider> g_provider{nullptr};

int DaysBeforeMonth(int year, int month) {
    // The leap day counts from March on. The month may be 1 to 13 and is not checked here, so
    // callers must check it before it indexes the table.
    return kCumulativeDays[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

int DaysInMonth(int year, int month) {
    return DaysBeforeMonth(year, month + 1) - DaysBeforeMonth(year, month);
}

// Lower-cases ASCII and the Latin-1 letters of UTF-8 text (the French names: É, À, Ç ...).
std::string LowerUtf8(const char* text) {
    // Each change swaps one byte for another, so the result is as long as the text. Format depends
    // on that: it finds tokens in the lowered copy and replaces them at the same positions in the
    // original.
    std::string s = text ? text : "";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            s[i] = char(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char n = static_cast<unsigned char>(s[i + 1]);
            // The capitals are C3 80 to C3 9E and their small letters lie 0x20 higher: É, C3 89,
            // becomes é, C3 A9. C3 97 is the multiplication sign, which has no small form.
            if (n >= 0x80 && n <= 0x9E && n != 0x97)
                s[i + 1] = char(n + 0x20);
            ++i;
        }
    }
    return s;
}

std::string ProviderName(DateNameProvider provider, int code) {
    // Providers write no terminator, so the buffer starts out zeroed and its last byte is forced
    // to zero afterwards. The name is lowered because Parse searches a lowered text.
    char buffer[128] = {};
    if (!provider(code, buffer))
        return std::string();
    buffer[127] = '\0';
    return LowerUtf8(buffer);
}

DateNameProvider CurrentProvider() {
    // Loaded once, so that the pointer tested is also the one returned, even if another thread
    // installs a provider in between.
    DateNameProvider p = g_provider.load();
    return p ? p : &GetDateWordName;
}

int CopyName(const char* name, char* buffer) {
    if (!name || !*name || !buffer)
        return 0;
    // At most 127 bytes are copied and no terminator is added; in a zeroed buffer of 128 bytes the
    // last byte stays zero and ends the name.
    size_t n = std::min<size_t>(strlen(name), 127);
    memcpy(buffer, name, n);
    return 1;
}

// Two-digit years: 19yy when this year's last two digits are below yy, else 20yy.
int ExpandTwoDigitYear(int year) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    int current = (local.tm_year + 1900) % 100;
    // When the current year ends in 30, for example, 31 becomes 1931 and 30 becomes 2030.
    return current < year ? 1900 + year : 2000 + year;
}

} // namespace

bool IsLeapYear(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int64_t DateToTicks(int year, int month, int day) {
    int64_t y = year - 1;
    // Whole years before this one, with their leap days, then the days before the month, then the
    // day counted from 0. Thus 0001-01-01 gives 0, and 2000-03-01 gives 730119 + 60 + 1 - 1 =
    // 730179 days. Nothing is range-checked here.
    int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + DaysBeforeMonth(year, month) + day - 1;
    return days * DATE_TICKS_PER_DAY;
}

int64_t GetEasterTicks(int year) {
    if (year < 1 || year > 9999)
        return 0;
    // Gauss's Easter method: m and n depend on the century, d leads to the spring full moon and e
    // moves on to the Sunday. For 2024, m = 24, n = 5, d = 4 and e = 5; the sum 9 gives March 22 +
    // 9 = March 31.
    int k = year / 100;
    int m = (15 - (13 + 8 * k) / 25 + k - k / 4) % 30;
    int n = (4 + k - k / 4) % 7;
    int d = (19 * (year % 19) + m) % 30;
    int e = (2 * (year % 4) + 4 * (year % 7) + 6 * d + n) % 7;
    if (d + e <= 9)
        return DateToTicks(year, 3, 22 + d + e);
    int day = d + e - 9;
    // The two exceptions of the method, each a week earlier. 1981 computes April 26 and becomes
    // April 19; 1954 has d = 28 and 1954 % 19 = 16, so April 25 becomes April 18.
    if (day == 26)
        day = 19;
    else if (day == 25 && d == 28 && year % 19 > 10)
        day = 18;
    return DateToTicks(year, 4, day);
}

int GetDateWordName(int code, char* buffer) {
    if (code < 0 || code > DATE_NAME_LAST)
        return 0;
    return CopyName(kEnglishNames[code], buffer);
}

int GetApplicationDateWordName(int code, char* buffer) {
    if (code < 0 || code > DATE_NAME_LAST)
        return 0;
    // The lowered string is a temporary that lives until CopyName has returned, so its pointer is
    // valid throughout the copy. An empty text counts as no name and gives 0.
    return CopyName(LowerUtf8(LoadResString(UINT(DATE_NAME_RESOURCE_BASE + code))).c_str(), buffer);
}

void SetDateNameProvider(DateNameProvider provider) {
    g_provider.store(provider);
}
DateNameProvider GetDateNameProvider() {
    return CurrentProvider();
}

CDateValue::CDateValue() {
    if (!SetNow())
        Reset();
}

CDateValue::CDateValue(int64_t ticks) {
    SetTicks(ticks);
}

// Ticks of -1 are what IsValid tests for. m_cachedHourOffset is left as it is.
void CDateValue::Reset() {
    m_ticks = -1;
    m_year = m_month = m_day = m_hour = m_minute = m_second = 0;
    m_weekday = m_dayOfYear = m_week = m_hourOffset = 0;
}

BOOL CDateValue::SetTicks(int64_t ticks) {
    if (ticks < 0 || ticks > kMaxTicks) {
        Reset();
        return FALSE;
    }
    m_ticks = ticks;
    int64_t days = ticks / DATE_TICKS_PER_DAY;
    // Peels off cycles of 400, 100, 4 and 1 years, which hold 146097, 36524, 1461 and 365 days.
    int64_t c400 = days / 146097;
    days %= 146097;
    int64_t c100 = days / 36524;
    // The last day of a 400-year cycle lies beyond four centuries of 36524 days and would open a
    // fifth. For 2000-12-31 the remainder is 146096, the quotient 4, and the clamp keeps the day
    // in the fourth century. The clamp on c1 does the same for December 31 of a leap year.
    if (c100 == 4)
        c100 = 3;
    days -= c100 * 36524;
    int64_t c4 = days / 1461;
    days %= 1461;
    int64_t c1 = days / 365;
    if (c1 == 4)
        c1 = 3;
    days -= c1 * 365;
    m_year = int32_t(400 * c400 + 100 * c100 + 4 * c4 + c1 + 1);
    // The fourth year of a group is a leap year, except in the last group of a century (c4 is 24),
    // where that holds just for the fourth century: 2000 but not 1900.
    const bool leap = c1 == 3 && (c4 != 24 || c100 == 3);
    int month = 1;
    // Moves on while the next month starts on or before this day. Day 59 of a leap year stays in
    // February, as March starts at 60, and gives 59 - 31 + 1 = 29.
    while (month < 12 && kCumulativeDays[month] + (leap && month >= 2 ? 1 : 0) <= days)
        ++month;
    m_month = month;
    m_day = int32_t(days - (kCumulativeDays[month - 1] + (leap && month > 2 ? 1 : 0)) + 1);
    m_hour = int32_t((ticks / (3600 * DATE_TICKS_PER_SECOND)) % 24);
    m_minute = int32_t((ticks / (60 * DATE_TICKS_PER_SECOND)) % 60);
    m_second = int32_t((ticks / DATE_TICKS_PER_SECOND) % 60);
    DeriveFields();
    return TRUE;
}

BOOL CDateValue::SetNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    m_year = now.wYear;
    m_month = now.wMonth;
    m_day = now.wDay;
    m_hour = now.wHour;
    m_minute = now.wMinute;
    m_second = now.wSecond;
    return SetFields();
}

BOOL CDateValue::SetFields() {
    // Year and month are tested before DaysInMonth, which indexes a table by month. On failure the
    // ticks keep their old value while the fields keep the rejected ones, so the constructor and
    // Parse call Reset.
    if (m_year < 1 || m_year > 9999 || m_month < 1 || m_month > 12 || m_day < 1 ||
        m_day > DaysInMonth(m_year, m_month) || m_hour < 0 || m_hour > 23 || m_minute < 0 || m_minute > 59 ||
        m_second < 0 || m_second > 59)
        return FALSE;
    m_ticks = DateToTicks(m_year, m_month, m_day) +
              ((int64_t(m_hour) * 60 + m_minute) * 60 + m_second) * DATE_TICKS_PER_SECOND;
    DeriveFields();
    return TRUE;
}

void CDateValue::DeriveFields() {
    const int64_t days = m_ticks / DATE_TICKS_PER_DAY;
    m_dayOfYear = int32_t((m_ticks - DateToTicks(m_year, 1, 1)) / DATE_TICKS_PER_DAY + 1);
    // Day 0, 0001-01-01, was a Monday, so adding 1 makes Sunday 0. m_ticks and m_year must already
    // agree when this method runs.
    m_weekday = int32_t((days + 1) % 7);
    const int32_t weekdayOfJan1 = int32_t((DateToTicks(m_year, 1, 1) / DATE_TICKS_PER_DAY + 1) % 7);
    // Weeks start on Sunday and week 1 is the one holding January 1. In 2024 that day is a Monday
    // (1): January 6 gives 1 + 6 = 7, week 1, and January 7 gives 8, week 2.
    const int32_t t = weekdayOfJan1 + m_dayOfYear;
    m_week = t / 7 + (t % 7 != 0 ? 1 : 0);
    m_hourOffset = GetHourOffset();
}

int CDateValue::GetHourOffset() const {
    if (m_cachedHourOffset != 0xFFFF)
        return m_cachedHourOffset;
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    return int(local.wHour) - int(utc.wHour);
}

int64_t CDateValue::GetHolidayTicks(int code, int year) {
    if (code < DATE_NAME_HOLIDAY_FIRST || code > DATE_NAME_LAST || year < 1 || year > 9999)
        return 0;
    const HolidayRule& rule = kHolidays[code - DATE_NAME_HOLIDAY_FIRST];
    if (rule.month)
        return DateToTicks(year, rule.month, rule.day);
    if (!rule.fromEaster)
        return 0;
    const int64_t ticks = GetEasterTicks(year) + rule.easterOffset * DATE_TICKS_PER_DAY;
    return ticks >= 0 && ticks <= kMaxTicks ? ticks : 0;
}

BOOL CDateValue::Parse(const char* text, BOOL twoDigitYears) {
    if (!text) {
        Reset();
        return FALSE;
    }
    const std::string lower = LowerUtf8(text);
    const DateNameProvider provider = CurrentProvider();

    // The longest name found anywhere decides, so that "easter monday" is not read as "easter";
    // among names of one length the lowest code wins.
    int bestCode = -1;
    size_t bestPos = 0, bestLength = 0;
    for (int code = 0; code <= DATE_NAME_LAST; ++code) {
        const std::string name = ProviderName(provider, code);
        // Skipping names of equal length too is what lets the lowest code win. Names the provider
        // lacks come back empty and are passed over; an empty name would otherwise match at
        // position 0.
        if (name.empty() || name.size() <= bestLength)
            continue;
        const size_t pos = lower.find(name);
        if (pos == std::string::npos)
            continue;
        bestCode = code;
        bestPos = pos;
        bestLength = name.size();
    }

    if (bestCode >= DATE_NAME_HOLIDAY_FIRST) {
        // The year is read from behind the name and taken as written, since twoDigitYears affects
        // ParseNumeric alone. "easter monday 2024" gives April 1, 2024; without a year atoi yields
        // 0 and the parse fails.
        const int year = atoi(lower.c_str() + bestPos + bestLength);
        const int64_t ticks = GetHolidayTicks(bestCode, year);
        if (ticks <= 0) {
            Reset();
            return FALSE;
        }
        return SetTicks(ticks);
    }
    if (bestCode >= 0) {
        // Code 9 ("october") gives 9 + 1 = 10 and code 21 ("oct") gives 21 - 11 = 10.
        m_month = bestCode >= DATE_NAME_MONTH_ABBREV ? bestCode - 11 : bestCode + 1;
        m_year = atoi(lower.c_str() + bestPos + bestLength);
        // The day is the number that starts the text: 3 in "3. october 1990". "october 1990"
        // starts with a letter, reads as 0 and so means the first of the month.
        m_day = atoi(lower.c_str());
        if (m_day == 0)
            m_day = 1;
        m_hour = m_minute = m_second = 0;
        if (!SetFields()) {
            Reset();
            return FALSE;
        }
        return TRUE;
    }
    if (!ParseNumeric(lower.c_str(), twoDigitYears)) {
        Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CDateValue::ParseNumeric(const char* text, BOOL twoDigitYears) {
    // Fields between separators, with their lengths (the century rule looks at how a year was
    // written).
    auto split = [](const char* s, char separator, std::vector<std::string>& fields) {
        fields.clear();
        std::string current;
        for (const char* p = s; *p; ++p) {
            if (*p == separator) {
                fields.push_back(current);
                current.clear();
            } else {
                current += *p;
            }
        }
        fields.push_back(current);
    };
    auto trimmedLength = [](const std::string& field) {
        size_t b = field.find_first_not_of(" \t");
        size_t e = field.find_last_not_of(" \t");
        return b == std::string::npos ? size_t(0) : e - b + 1;
    };

    const char* separator = nullptr;
    // The order of the candidates decides, not their place in the text: a dot anywhere makes the
    // dot the separator.
    for (const char* candidate : {".", "/", "-"}) {
        if (strchr(text, candidate[0])) {
            separator = candidate;
            break;
        }
    }
    m_hour = m_minute = m_second = 0;
    if (!separator) {
        const size_t length = strlen(text);
        // Without separators, more than four characters are read as day, month and year by
        // position, so "03101990" is October 3, 1990. Shorter text is a year alone and means its
        // January 1.
        if (length > 4) {
            m_day = atoi(std::string(text, 2).c_str());
            m_month = atoi(std::string(text + 2, 2).c_str());
            m_year = atoi(text + 4);
        } else {
            m_year = atoi(text);
            m_month = 1;
            m_day = 1;
        }
        return SetFields();
    }

    std::vector<std::string> fields;
    split(text, separator[0], fields);
    // Makes the three reads below valid for shorter input. A missing month or day then reads as 0,
    // which SetFields rejects.
    while (fields.size() < 3)
        fields.emplace_back();
    const size_t firstPos = size_t(strchr(text, separator[0]) - text);
    // "1990-10-03" has its first separator at position 4 and so starts with the year. The test
    // below also catches "1990.10.03" and "99/12/31", because no day exceeds 31.
    bool yearFirst = separator[0] != '.' && firstPos >= 4;
    if (!yearFirst && atoi(fields[0].c_str()) > 31)
        yearFirst = true;

    if (yearFirst) {
        m_year = atoi(fields[0].c_str());
        m_month = atoi(fields[1].c_str());
        m_day = atoi(fields[2].c_str());
        if (twoDigitYears && trimmedLength(fields[0]) < 3)
            m_year = ExpandTwoDigitYear(m_year);
    } else {
        m_day = atoi(fields[0].c_str());
        m_month = atoi(fields[1].c_str());
        m_year = atoi(fields[2].c_str());
        // The written length matters as well as the value: "50" is expanded, while "0050" stays
        // the year 50.
        if (twoDigitYears && m_year < 100 && trimmedLength(fields[2]) < 4)
            m_year = ExpandTwoDigitYear(m_year);
    }
    return SetFields();
}

BOOL CDateValue::Format(char* buffer, int bufferSize, const char* templateText) const {
    if (!templateText)
        return FALSE;
    const std::string lower = LowerUtf8(templateText);
    const DateNameProvider provider = CurrentProvider();
    struct Token {
        size_t pos, length;
        std::string text;
    };
    std::vector<Token> tokens;
    char number[32];
    // Takes the first occurrence of a token; later ones stay in the result as text. makeText runs
    // on a hit alone, so the provider is not asked for names the template does not use.
    auto take = [&](const char* token, auto makeText) {
        size_t pos = lower.find(token);
        if (pos == std::string::npos)
            return false;
        tokens.push_back({pos, strlen(token), makeText()});
        return true;
    };
    auto decimal = [&](const char* format, int value) {
        snprintf(number, sizeof number, format, value);
        return std::string(number);
    };
    auto name = [&](int code) {
        char text[129] = {};
        if (!provider(code, text))
            return std::string();
        text[127] = '\0';
        return std::string(text);
    };

    // Longer tokens are tried first, because "%y" would also match the start of "%yyyy". One token
    // of each group is replaced at most; the same holds for day and month below.
    if (!take("%yyyy", [&] { return decimal("%04i", m_year); }))
        take("%y", [&] { return decimal("%i", m_year); });
    if (!take("%dd", [&] { return decimal("%02i", m_day); }))
        take("%d", [&] { return decimal("%i", m_day); });
    if (!take("%month", [&] { return name(m_month - 1); }) &&
        !take("%mon", [&] { return name(m_month + 11); }) &&
        !take("%mm", [&] { return decimal("%02i", m_month); }))
        take("%m", [&] { return decimal("%i", m_month); });

    // Right to left, so that earlier positions stay valid; overlapping tokens are not replaced
    // twice.
    std::sort(tokens.begin(), tokens.end(), [](const Token& a, const Token& b) { return a.pos > b.pos; });
    std::string result = templateText;
    size_t limit = std::string::npos;
    for (const Token& token : tokens) {
        if (limit != std::string::npos && token.pos + token.length > limit)
            continue;
        // For "%dd.%mm.%yyyy" the year at 8 goes in first, then the month at 4 and the day at 0,
        // giving "03.10.1990" for October 3, 1990.
        result.replace(token.pos, token.length, token.text);
        limit = token.pos;
    }

    if (!buffer || bufferSize <= 0)
        return FALSE;
    // Text that does not fit is cut, still terminated, and reported as FALSE: "03.10.1990" needs
    // 11 bytes, and with 8 the buffer holds "03.10.1".
    const size_t copy = std::min(result.size(), size_t(bufferSize - 1));
    memcpy(buffer, result.data(), copy);
    buffer[copy] = '\0';
    return result.size() + 1 <= size_t(bufferSize);
}
