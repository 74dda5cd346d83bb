// CTime and CTimeSpan: seconds since 1970 (64-bit), broken down in local time.
#pragma once

#include <windows.h>

#include "afxstr.h"

#include <cstdint>

// Represents durations and moments as one signed 64-bit count of seconds each, so arithmetic and
// comparison act directly on that number. Subtracting two moments gives a span, and adding a span
// to a moment gives another moment. Calendar fields are not stored.
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(int64_t seconds) : m_span(seconds) {}
    // Days are widened first so the whole sum is 64-bit. 1 day, 2 hours, 3 minutes and 4 seconds
    // give 93784; fields beyond their usual range simply carry over.
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    int64_t GetDays() const { return m_span / (24 * 3600); }
    int64_t GetTotalHours() const { return m_span / 3600; }
    // The remainder after whole days: 93784 seconds are 26 total hours less 24, so 2. Division
    // truncates towards zero, so a span of -90 gives minutes -1 and seconds -30.
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    int64_t GetTotalMinutes() const { return m_span / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    int64_t GetTotalSeconds() const { return m_span; }
    LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    int64_t GetTimeSpan() const { return m_span; }

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_span + other.m_span); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_span - other.m_span); }
    CTimeSpan& operator+=(CTimeSpan other) {
        m_span += other.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan other) {
        m_span -= other.m_span;
        return *this;
    }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    int64_t m_span = 0;
};

class CTime {
public:
    // A default time is 0, the start of 1970 in universal time, not the current time.
    CTime() = default;
    CTime(int64_t time) : m_time(time) {}
    // Local time; dst -1 lets the C library decide. Out-of-range fields give time 0... -1 as
    // the C library's mktime does (the time is then -1).
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& localTime, int dst = -1);
    // A FILETIME is universal time.
    CTime(const FILETIME& fileTime, int dst = -1);

    static CTime GetCurrentTime();
    static BOOL IsValidFILETIME(const FILETIME& fileTime);

    int64_t GetTime() const { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday
    BOOL GetAsSystemTime(SYSTEMTIME& localTime) const;
    // strftime formats, in local time / universal time.
    CString Format(LPCTSTR format) const;
    CString FormatGmt(LPCTSTR format) const;

    // A plain integer converts to both classes, so time - 60 is ambiguous; write CTimeSpan(60).
    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTimeSpan()); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span) {
        m_time += span.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan span) {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    // Compares the seconds alone, and as a defaulted operator it also supplies ==.
    auto operator<=>(const CTime&) const = default;

private:
    int64_t m_time = 0;
};
