// Calendar dates: 100-ns ticks since 0001-01-01 00:00 (proleptic Gregorian) with the fields
// derived from them; holidays, date texts the user types, and date templates.
#pragma once

#include <windows.h>

#include <cstdint>

// Name codes of a date name provider: 0–11 month names, 12–23 abbreviations, 24–56 holidays.
#define DATE_NAME_MONTH 0
#define DATE_NAME_MONTH_ABBREV 12
#define DATE_NAME_HOLIDAY_FIRST 24
#define DATE_NAME_LAST 56
// The string resource of the application's name for code c is DATE_NAME_RESOURCE_BASE + c.
#define DATE_NAME_RESOURCE_BASE 7651

#define DATE_TICKS_PER_SECOND 10000000LL
#define DATE_TICKS_PER_DAY (86400LL * DATE_TICKS_PER_SECOND)

// Writes the name of a code into a buffer of 128 bytes (no terminator: callers clear the buffer
// first). 1, or 0 when it has no name for the code.
typedef int (*DateNameProvider)(int code, char* buffer);

class CDateValue {
public:
    CDateValue(); // now, local time; reset when the clock cannot be read
    explicit CDateValue(int64_t ticks);
    virtual ~CDateValue() = default;

    int64_t GetTicks() const { return m_ticks; }
    // Sets the ticks and derives the fields; reset (and FALSE) when out of range.
    BOOL SetTicks(int64_t ticks);
    BOOL SetNow();
    // Validates year, month and day and computes the ticks and derived fields.
    BOOL SetFields();
    BOOL Parse(const char* text, BOOL twoDigitYears);
    BOOL Format(char* buffer, int bufferSize, const char* templateText) const;
    // The holiday's midnight, 0 when it has no date or the year is outside 1..9999.
    static int64_t GetHolidayTicks(int code, int year);
    int GetHourOffset() const;
    void Reset();
    bool IsValid() const { return m_ticks >= 0; }

    int64_t m_ticks = -1;
    int32_t m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0;
    int32_t m_weekday = 0;   // 0 Sunday .. 6 Saturday
    int32_t m_dayOfYear = 0; // 1 for January 1
    int32_t m_week = 0;
    int32_t m_hourOffset = 0;            // local hour minus UTC hour when the fields were computed
    int32_t m_cachedHourOffset = 0xFFFF; // 0xFFFF: read the clock each time

private:
    void DeriveFields();
    // Parse helpers: the fields of day-month-year or year-month-day text.
    BOOL ParseNumeric(const char* text, BOOL twoDigitYears);
};

bool IsLeapYear(int year);
int64_t DateToTicks(int year, int month, int day);
int64_t GetEasterTicks(int year);
// The built-in English names.
int GetDateWordName(int code, char* buffer);
// The application's names: string resource 7651 + code, lower-cased.
int GetApplicationDateWordName(int code, char* buffer);
// Installs the process-wide provider of Format and Parse (null: the built-in one).
void SetDateNameProvider(DateNameProvider provider);
DateNameProvider GetDateNameProvider();
