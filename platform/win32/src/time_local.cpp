// System time, local time and the time zone, from the C library's clock and tz data.
#include "win32/errors.h"
#include "win32/timeapi.h"
#include "win32/wallclock.h"

#include <cstring>
#include <ctime>

namespace {

// Seconds east of UTC in effect at the instant.
long OffsetAt(time_t t, bool* dst = nullptr) {
    tm local{};
    localtime_r(&t, &local);
    if (dst)
        *dst = local.tm_isdst > 0;
    return local.tm_gmtoff;
}

// The test wall clock while the manual tick count runs, else the host's.
FILETIME NowUtc() {
    return win32::WallClockFileTime();
}

void ShiftFileTime(const FILETIME* in, LPFILETIME out, int64_t seconds) {
    const int64_t ticks = static_cast<int64_t>(win32::FileTimeToUInt64(*in)) + seconds * 10000000LL;
    *out = win32::UInt64ToFileTime(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

void CopyName(WCHAR* out, const char* in) {
    size_t i = 0;
    for (; in && in[i] && i < 31; ++i)
        out[i] = static_cast<unsigned char>(in[i]) < 128 ? static_cast<WCHAR>(in[i]) : u'?';
    out[i] = 0;
}

// The first instant in (from, to] whose daylight flag differs from that at from.
time_t FindChange(time_t from, time_t to) {
    bool d0 = false;
    OffsetAt(from, &d0);
    while (to - from > 1) {
        time_t mid = from + (to - from) / 2;
        bool d = false;
        OffsetAt(mid, &d);
        if (d == d0)
            from = mid;
        else
            to = mid;
    }
    return to;
}

// A yearly transition as Windows states it: month, weekday, its occurrence (5 = last), time.
SYSTEMTIME TransitionRule(time_t instant, long offsetBefore) {
    time_t local = instant + offsetBefore;
    tm t{};
    gmtime_r(&local, &t);
    SYSTEMTIME st{};
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = t.tm_year + 1900;
    int inMonth = days[t.tm_mon] + (t.tm_mon == 1 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
    st.wDay = static_cast<WORD>(t.tm_mday + 7 > inMonth ? 5 : (t.tm_mday - 1) / 7 + 1);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    return st;
}

} // namespace

void GetSystemTimeAsFileTime(LPFILETIME time) {
    if (time)
        *time = NowUtc();
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (!time)
        return;
    FILETIME ft = NowUtc();
    FileTimeToSystemTime(&ft, time);
}

// The program never sets the host's clock: the right to do so is not held, as for a user
// without the system-time privilege.
BOOL SetSystemTime(const SYSTEMTIME*) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}

void GetLocalTime(LPSYSTEMTIME time) {
    if (!time)
        return;
    FILETIME utc = NowUtc(), local;
    ShiftFileTime(&utc, &local, OffsetAt(static_cast<time_t>(win32::FileTimeToUnix(utc))));
    FileTimeToSystemTime(&local, time);
}

// Both conversions use the offset in effect now, not the one at the converted time, as Windows does.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShiftFileTime(fileTime, localFileTime, OffsetAt(static_cast<time_t>(win32::WallClockUnix())));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShiftFileTime(localFileTime, fileTime, -OffsetAt(static_cast<time_t>(win32::WallClockUnix())));
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone) {
    if (!zone) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    tzset();
    std::memset(static_cast<void*>(zone), 0, sizeof(*zone));
    const time_t now = static_cast<time_t>(win32::WallClockUnix());
    bool dstNow = false;
    const long offsetNow = OffsetAt(now, &dstNow);

    // Walk this year day by day for the daylight-saving changes.
    tm start{};
    localtime_r(&now, &start);
    start.tm_mon = 0;
    start.tm_mday = 1;
    start.tm_hour = 0;
    start.tm_min = 0;
    start.tm_sec = 0;
    start.tm_isdst = -1;
    const time_t yearStart = mktime(&start);
    time_t toDaylight = 0, toStandard = 0;
    long standardOffset = offsetNow, daylightOffset = offsetNow;
    bool sawStandard = false, sawDaylight = false;
    bool previousDst = false;
    OffsetAt(yearStart, &previousDst);
    for (int day = 0; day <= 366; ++day) {
        time_t t = yearStart + static_cast<time_t>(day) * 86400;
        bool d = false;
        long off = OffsetAt(t, &d);
        (d ? daylightOffset : standardOffset) = off;
        (d ? sawDaylight : sawStandard) = true;
        if (day > 0 && d != previousDst) {
            time_t change = FindChange(t - 86400, t);
            (d ? toDaylight : toStandard) = change;
        }
        previousDst = d;
    }

    zone->Bias = static_cast<LONG>(-standardOffset / 60);
    zone->StandardBias = 0;
    CopyName(zone->StandardName, tzname[0]);
    CopyName(zone->DaylightName, tzname[1]);
    if (!sawDaylight || !sawStandard || !toDaylight || !toStandard)
        return TIME_ZONE_ID_UNKNOWN;
    zone->DaylightBias = static_cast<LONG>(-(daylightOffset - standardOffset) / 60);
    zone->DaylightDate = TransitionRule(toDaylight, standardOffset);
    zone->StandardDate = TransitionRule(toStandard, daylightOffset);
    return dstNow ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
