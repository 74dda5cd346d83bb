// FILETIME <-> SYSTEMTIME and Unix time, on the proleptic Gregorian calendar.
#include "win32/errors.h"
#include "win32/timeapi.h"

namespace {

// Converts between FILETIME's count of 100 ns ticks since 1601, SYSTEMTIME's calendar fields, and
// Unix seconds or timespec. The two halves of a FILETIME are joined into one 64-bit count and the
// arithmetic runs on that. Calendar dates pass through a day number relative to 1970, which
// kEpochDays1601 shifts to or from 1601. Counts with the top bit set are out of range:
// FileTimeToSystemTime refuses them, and the conversions to Unix time mask the bit off.
constexpr uint64_t kTicksPerSecond = 10000000ull;
constexpr uint64_t kTicksPerDay = kTicksPerSecond * 86400ull;
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

// Days from 1970-01-01 to the civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end and shifts no other day of
    // the year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969 and doy 306, so era is 4, yoe 369 and doe 135080:
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes DaysFromCivil step by step; mp counts months from March, so January and February get
// their year back at the end.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days before dividing by 365. On the era's last day, 146096,
    // they give 146096 - 100 + 4 - 1 = 145999, hence year 399 and not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, since it indexes the table unchecked.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDays1601 = 134774;

} // namespace

namespace win32 {

uint64_t FileTimeToUInt64(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME UInt64ToFileTime(uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

FILETIME UnixToFileTime(int64_t seconds, int64_t nanoseconds) {
    // Seconds before 1601 or past what FILETIME holds clamp to its range.
    constexpr int64_t minSeconds = -static_cast<int64_t>(kFileTimeUnixEpoch / kTicksPerSecond);
    constexpr int64_t maxSeconds =
        static_cast<int64_t>((kMaxFileTime - kFileTimeUnixEpoch) / kTicksPerSecond);
    // Nanoseconds may be negative or exceed a second: 0 s and -1 ns become -1 s and 999999999 ns,
    // one tick before 1970.
    seconds += nanoseconds / 1000000000;
    nanoseconds %= 1000000000;
    if (nanoseconds < 0) {
        nanoseconds += 1000000000;
        seconds -= 1;
    }
    if (seconds < minSeconds)
        return UInt64ToFileTime(0);
    // The clamps come before the multiplication, which could otherwise overflow. The limit is a
    // truncated quotient, so the last, partial second clamps as well.
    if (seconds >= maxSeconds)
        return UInt64ToFileTime(kMaxFileTime);
    int64_t ticks = seconds * static_cast<int64_t>(kTicksPerSecond) + nanoseconds / 100;
    return UInt64ToFileTime(static_cast<uint64_t>(ticks + static_cast<int64_t>(kFileTimeUnixEpoch)));
}

FILETIME TimespecToFileTime(const timespec& ts) {
    return UnixToFileTime(ts.tv_sec, ts.tv_nsec);
}

int64_t FileTimeToUnix(const FILETIME& ft) {
    // The mask keeps the cast non-negative, so the subtraction cannot overflow.
    int64_t ticks =
        static_cast<int64_t>(FileTimeToUInt64(ft) & kMaxFileTime) - static_cast<int64_t>(kFileTimeUnixEpoch);
    // Floor division, so that times before 1970 round towards the past.
    int64_t s = ticks / static_cast<int64_t>(kTicksPerSecond);
    // One tick before 1970 gives quotient 0 and remainder -1, hence second -1.
    if (ticks % static_cast<int64_t>(kTicksPerSecond) < 0)
        --s;
    return s;
}

timespec FileTimeToTimespec(const FILETIME& ft) {
    int64_t ticks =
        static_cast<int64_t>(FileTimeToUInt64(ft) & kMaxFileTime) - static_cast<int64_t>(kFileTimeUnixEpoch);
    int64_t s = FileTimeToUnix(ft);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(s);
    // As s is rounded down, the remainder is never negative: tick -1 gives second -1 and 999999900
    // ns.
    ts.tv_nsec = static_cast<long>((ticks - s * static_cast<int64_t>(kTicksPerSecond)) * 100);
    return ts;
}

} // namespace win32

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME st) {
    if (!fileTime || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ticks = win32::FileTimeToUInt64(*fileTime);
    if (ticks > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t days = ticks / kTicksPerDay;
    uint64_t rest = ticks % kTicksPerDay;
    int64_t y;
    unsigned m, d;
    CivilFromDays(static_cast<int64_t>(days) - kEpochDays1601, &y, &m, &d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    st->wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    st->wSecond = static_cast<WORD>(rest / kTicksPerSecond);
    // A millisecond is 10000 ticks; anything finer is dropped.
    st->wMilliseconds = static_cast<WORD>((rest % kTicksPerSecond) / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
    // The month is checked before DaysInMonth uses it as an index. wDayOfWeek is not looked at,
    // and 30827 is the last year that fits whole below kMaxFileTime.
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kEpochDays1601;
    uint64_t ticks =
        static_cast<uint64_t>(days) * kTicksPerDay +
        (static_cast<uint64_t>(st->wHour) * 3600 + st->wMinute * 60u + st->wSecond) * kTicksPerSecond +
        static_cast<uint64_t>(st->wMilliseconds) * 10000u;
    if (ticks > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = win32::UInt64ToFileTime(ticks);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
    // A null pointer compares as equal.
    if (!first || !second)
        return 0;
    uint64_t a = win32::FileTimeToUInt64(*first), b = win32::FileTimeToUInt64(*second);
    return a < b ? -1 : (a > b ? 1 : 0);
}
