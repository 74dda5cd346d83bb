// GetDateFormatA, GetTimeFormatA and SystemTimeToTzSpecificLocalTime.
#include "win32/datetimeformat.h"

#include "win32/errors.h"
#include "win32/strings.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Writes dates and times as French text into a caller's buffer, and turns a UTC SYSTEMTIME into a
// zone's wall time. Both formatters check the locale, flags and fields first, then Expand builds
// the text from a picture and Deliver copies it out or reports the size needed. The zone
// conversion works in seconds since 1970, through ToUnix and FromUnix, so that shifts carry over
// days, months and years by themselves.
const char* const kDayNames[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
// Both day tables start on Sunday, matching wDayOfWeek 0; the month tables are indexed with wMonth
// - 1.
const char* const kDayShort[] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
const char* const kMonthNames[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const kMonthShort[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                   "juil.", "août",  "sept.", "oct.", "nov.", "déc."};

constexpr const char* kShortDate = "dd/MM/yyyy";
constexpr const char* kLongDate = "dddd d MMMM yyyy";
constexpr const char* kTime = "HH:mm:ss";

// The width is a minimum: 7 at width 2 gives "07", while a longer number is kept whole.
std::string Number(unsigned value, int width) {
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), '0');
    return s;
}

// Seconds since 1970 of a UTC SYSTEMTIME; false for a date or time that does not exist.
bool ToUnix(const SYSTEMTIME& t, int64_t* seconds) {
    FILETIME ft{};
    // On failure *seconds is left as it was, so callers that go on regardless set it to 0
    // beforehand.
    if (!SystemTimeToFileTime(&t, &ft))
        return false;
    *seconds = win32::FileTimeToUnix(ft);
    return true;
}

SYSTEMTIME FromUnix(int64_t seconds, WORD milliseconds) {
    // UnixToFileTime clamps, so a shift that leaves the FILETIME range ends at its limit.
    const FILETIME ft = win32::UnixToFileTime(seconds, int64_t(milliseconds) * 1000000);
    SYSTEMTIME out{};
    FileTimeToSystemTime(&ft, &out);
    return out;
}

// Clears the time fields, so that a bad hour cannot make a good date fail the check.
SYSTEMTIME DateOnly(const SYSTEMTIME& t) {
    SYSTEMTIME d{};
    d.wYear = t.wYear;
    d.wMonth = t.wMonth;
    d.wDay = t.wDay;
    return d;
}

bool ValidDate(const SYSTEMTIME& t) {
    int64_t ignored = 0;
    return ToUnix(DateOnly(t), &ignored);
}

bool ValidTime(const SYSTEMTIME& t) {
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

unsigned DayOfWeek(const SYSTEMTIME& t) {
    int64_t seconds = 0;
    // The weekday is computed from the date, and the caller's wDayOfWeek is ignored. The result
    // stays within 0 to 6, as the name tables need.
    return ToUnix(DateOnly(t), &seconds) ? FromUnix(seconds, 0).wDayOfWeek : 0u;
}

// Expands a date picture (date) or a time picture; other characters and quoted text are copied.
bool Expand(const char* picture, const SYSTEMTIME& t, bool date, DWORD flags, std::string* out) {
    const char* p = picture;
    while (*p) {
        // Inside quotes a doubled quote stands for one apostrophe, so d 'l''an' gives "4 l'an" on
        // the 4th. A quote that is never closed runs to the end of the picture.
        if (*p == '\'') {
            ++p;
            while (*p) {
                if (*p == '\'') {
                    if (p[1] == '\'') {
                        out->push_back('\'');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out->push_back(*p++);
            }
            continue;
        }
        const char c = *p;
        int run = 0;
        // The length of the run selects the form; the terminating zero differs from c and so ends
        // the last run.
        while (p[run] == c)
            ++run;
        // Runs of four or more take the full name. For 2005, y gives "5", yy "05" and longer runs
        // "2005". Letters of the other kind of picture are copied as text.
        if (date && (c == 'd' || c == 'M' || c == 'y')) {
            if (c == 'd')
                *out += run == 1   ? Number(t.wDay, 1)
                        : run == 2 ? Number(t.wDay, 2)
                        : run == 3 ? kDayShort[DayOfWeek(t)]
                                   : kDayNames[DayOfWeek(t)];
            else if (c == 'M')
                *out += run == 1   ? Number(t.wMonth, 1)
                        : run == 2 ? Number(t.wMonth, 2)
                        : run == 3 ? kMonthShort[t.wMonth - 1]
                                   : kMonthNames[t.wMonth - 1];
            else
                *out += run <= 2 ? Number(t.wYear % 100, run) : Number(t.wYear, 4);
        } else if (!date && (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't')) {
            const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
            if (c == 'm' && (flags & TIME_NOMINUTESORSECONDS)) {
                // dropped with the separator before it
            } else if (c == 's' && (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) {
            } else if (c == 't') {
                if (!(flags & TIME_NOTIMEMARKER) && !force24)
                    *out += run == 1 ? (t.wHour < 12 ? "A" : "P") : (t.wHour < 12 ? "AM" : "PM");
            } else {
                unsigned v = c == 'm' ? t.wMinute : c == 's' ? t.wSecond : t.wHour;
                // On the 12-hour clock hours 0 and 12 both show as 12, and 15 as 3.
                // TIME_FORCE24HOURFORMAT makes h act like H.
                if (c == 'h' && !force24)
                    v = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
                *out += Number(v, run >= 2 ? 2 : 1);
            }
        } else {
            out->append(p, static_cast<size_t>(run));
        }
        p += run;
    }
    // With TIME_NOSECONDS, HH:mm:ss first gives "14:05:" and the loop trims it to "14:05"; without
    // minutes too, "14::" becomes "14".
    if (!date && (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) {
        // A separator left at the end by a dropped field goes with it.
        while (!out->empty() && (out->back() == ':' || out->back() == ' '))
            out->pop_back();
    }
    return true;
}

int Deliver(const std::string& text, LPSTR buffer, int size) {
    // The size counts bytes, not characters, and includes the terminator.
    const int needed = static_cast<int>(text.size()) + 1;
    // This test precedes the one for a null buffer, so a caller can ask for the length with no
    // buffer at all.
    if (size == 0)
        return needed;
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A buffer that is too small is left untouched.
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

// The locale only decides whether the call is accepted: names and default pictures are the same
// French ones for each of these.
bool KnownLocale(LCID locale) {
    return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_NEUTRAL ||
           locale == LOCALE_INVARIANT || locale == 0x040C; // French (France)
}

// The local moment of a yearly rule (month, week wDay 1..5 with 5 the last, weekday, time) in
// the given year, as seconds of local wall time since 1970.
int64_t RuleMoment(const SYSTEMTIME& rule, unsigned year) {
    SYSTEMTIME day{};
    day.wYear = static_cast<WORD>(year);
    day.wMonth = rule.wMonth;
    // DayOfWeek needs a real date, so the 1st is set before the next line asks for its weekday.
    day.wDay = 1;
    // October 2024 starts on a Tuesday, so the last Sunday comes out as 1 + 5 + 28 = 34; that date
    // does not exist, and the loop below steps back to the 27th.
    day.wDay = static_cast<WORD>(1 + (rule.wDayOfWeek + 7 - DayOfWeek(day)) % 7 + 7 * (rule.wDay - 1u));
    int64_t seconds = 0;
    while (!ToUnix(day, &seconds) && day.wDay > 7)
        day.wDay = static_cast<WORD>(day.wDay - 7); // week 5: the last one of the month
    return seconds + rule.wHour * 3600 + rule.wMinute * 60 + rule.wSecond;
}

} // namespace

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer, int size) {
    if (!KnownLocale(locale) || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A picture and a style flag exclude each other, as do the two styles.
    if ((flags & ~(DATE_SHORTDATE | DATE_LONGDATE)) || (flags == (DATE_SHORTDATE | DATE_LONGDATE)) ||
        (format && flags)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME t{};
    if (date)
        t = *date;
    else
        GetLocalTime(&t);
    // Must come before Expand, which indexes the month tables with wMonth - 1 unchecked.
    if (!ValidDate(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    Expand(format ? format : (flags & DATE_LONGDATE) ? kLongDate : kShortDate, t, true, 0, &text);
    return Deliver(text, buffer, size);
}

int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer, int size) {
    if (!KnownLocale(locale) || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME t{};
    if (time)
        t = *time;
    else
        GetLocalTime(&t);
    // Only the time fields are checked, because a time picture never reads the date.
    if (!ValidTime(t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    Expand(format ? format : kTime, t, false, flags, &text);
    return Deliver(text, buffer, size);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime) {
    if (!universalTime || !localTime || !ValidDate(*universalTime) || !ValidTime(*universalTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t utc = 0;
    // The result can be ignored, as ValidDate and ValidTime have already accepted the same fields.
    ToUnix(*universalTime, &utc);
    int64_t local = 0;
    if (!zone) {
        // The zone is read once; a program that changes TZ later calls tzset, as POSIX has it
        // (a tzset per call would look at the zone file each time).
        static const bool zoneRead = (tzset(), true);
        (void)zoneRead;
        const time_t when = static_cast<time_t>(utc);
        struct tm parts {};
        if (!localtime_r(&when, &parts)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // tm_gmtoff is in seconds east of UTC, so it is added, whereas the bias below is in
        // minutes and is subtracted.
        local = utc + parts.tm_gmtoff;
    } else {
        int64_t bias = zone->Bias + zone->StandardBias;
        // Without a month from 1 to 12 in both rules there is no daylight time, and the standard
        // bias holds all year.
        if (zone->DaylightDate.wMonth >= 1 && zone->DaylightDate.wMonth <= 12 &&
            zone->StandardDate.wMonth >= 1 && zone->StandardDate.wMonth <= 12) {
            const unsigned year = universalTime->wYear;
            // The rules are in local wall time: daylight starts at standard time, ends at daylight time.
            const int64_t start =
                RuleMoment(zone->DaylightDate, year) + (zone->Bias + zone->StandardBias) * 60;
            // With Bias -60 and DaylightBias -60, an end at 03:00 wall time is 01:00 UTC, as (-60
            // - 60) * 60 takes off two hours.
            const int64_t end = RuleMoment(zone->StandardDate, year) + (zone->Bias + zone->DaylightBias) * 60;
            // Where daylight time spans the new year, start lies after end and the test becomes an
            // "or". The start instant counts as daylight, the end instant does not.
            const bool daylight = start < end ? (utc >= start && utc < end) : (utc >= start || utc < end);
            if (daylight)
                bias = zone->Bias + zone->DaylightBias;
        }
        // A bias of -60 minutes puts local time 3600 seconds ahead of UTC.
        local = utc - bias * 60;
    }
    *localTime = FromUnix(local, universalTime->wMilliseconds);
    return TRUE;
}
