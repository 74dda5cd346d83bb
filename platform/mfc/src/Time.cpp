/*
 * Converts between m_time, a count of seconds since 1970-01-01 UTC, and calendar fields in local
 * time. Calendar values come in through FromLocal, while a FILETIME is merely shifted to the other
 * epoch and scaled. The getters and Format work the fields out again on each call through
 * LocalParts, so nothing is cached and the current time zone setting applies. A time the C library
 * can't convert yields 0, FALSE or an empty text instead of an exception.
 */
#include "afxtime.h"

#include "win32/wallclock.h"

#include <ctime>

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;

bool LocalParts(int64_t t, std::tm& out) {
    time_t v = static_cast<time_t>(t);
    return localtime_r(&v, &out) != nullptr;
}

// Relies on mktime, which carries fields that are out of range: 31 April becomes 1 May. A negative
// dst lets the library decide whether summer time applies. A time it can't represent comes back as
// -1.
int64_t FromLocal(int year, int month, int day, int hour, int minute, int second, int dst) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = dst;
    return static_cast<int64_t>(std::mktime(&tm));
}

CString FormatTm(const std::tm& tm, LPCTSTR format) {
    if (!format || !*format)
        return CString();
    char buffer[512];
    // strftime returns 0 when the result and its terminator don't fit into 512 bytes, so too long
    // a text comes out empty rather than cut.
    size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return CString(buffer, static_cast<int>(n));
}

} // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
    : m_time(FromLocal(year, month, day, hour, minute, second, dst)) {}

CTime::CTime(const SYSTEMTIME& t, int dst)
    : m_time(FromLocal(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, dst)) {}

CTime::CTime(const FILETIME& ft, int) {
    int64_t v = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Moves the epoch from 1601 to 1970 and turns 100-ns steps into seconds. 116444736010000000
    // gives 1; fractions of a second are dropped. A FILETIME is in UTC, so no time zone or
    // summer-time flag enters.
    m_time = (v - kUnixEpochInFileTime) / 10000000;
}

CTime CTime::GetCurrentTime() {
    return CTime(win32::WallClockUnix());
}

BOOL CTime::IsValidFILETIME(const FILETIME& ft) {
    int64_t v = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Accepts times from 1970-01-01 on; the epoch itself is valid.
    return v >= kUnixEpochInFileTime;
}

int CTime::GetYear() const {
    std::tm tm{};
    // tm_year counts from 1900, so 124 means 2024. The result 0 stands for a failed conversion.
    return LocalParts(m_time, tm) ? tm.tm_year + 1900 : 0;
}
int CTime::GetMonth() const {
    std::tm tm{};
    return LocalParts(m_time, tm) ? tm.tm_mon + 1 : 0;
}
int CTime::GetDay() const {
    std::tm tm{};
    return LocalParts(m_time, tm) ? tm.tm_mday : 0;
}
int CTime::GetHour() const {
    std::tm tm{};
    return LocalParts(m_time, tm) ? tm.tm_hour : 0;
}
int CTime::GetMinute() const {
    std::tm tm{};
    return LocalParts(m_time, tm) ? tm.tm_min : 0;
}
int CTime::GetSecond() const {
    std::tm tm{};
    return LocalParts(m_time, tm) ? tm.tm_sec : 0;
}
int CTime::GetDayOfWeek() const {
    std::tm tm{};
    // Sunday is 1 and Saturday 7, which leaves 0 free for a failure.
    return LocalParts(m_time, tm) ? tm.tm_wday + 1 : 0;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& t) const {
    std::tm tm{};
    // On failure the caller's structure stays untouched.
    if (!LocalParts(m_time, tm))
        return FALSE;
    t.wYear = static_cast<WORD>(tm.tm_year + 1900);
    t.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    // SYSTEMTIME counts Sunday as 0, like tm_wday, so the 1 that GetDayOfWeek adds is left out.
    t.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    t.wDay = static_cast<WORD>(tm.tm_mday);
    t.wHour = static_cast<WORD>(tm.tm_hour);
    t.wMinute = static_cast<WORD>(tm.tm_min);
    t.wSecond = static_cast<WORD>(tm.tm_sec);
    t.wMilliseconds = 0;
    return TRUE;
}

CString CTime::Format(LPCTSTR format) const {
    std::tm tm{};
    if (!LocalParts(m_time, tm))
        return CString();
    return FormatTm(tm, format);
}

CString CTime::FormatGmt(LPCTSTR format) const {
    std::tm tm{};
    time_t v = static_cast<time_t>(m_time);
    // The same output as Format but with the fields in UTC, independent of the local time zone.
    if (!gmtime_r(&v, &tm))
        return CString();
    return FormatTm(tm, format);
}
