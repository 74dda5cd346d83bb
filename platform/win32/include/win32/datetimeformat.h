// Dates and times as the user reads them, and UTC to local time by the time-zone database.
#pragma once

#include "win32/timeapi.h"
#include "win32/types.h"

#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

// The user's locale writes dates as "dd/MM/yyyy" (long dates "dddd d MMMM yyyy") and times as
// "HH:mm:ss". A null time is the current local time. A picture takes d, dd, ddd, dddd, M, MM,
// MMM, MMMM, y, yy, yyyy (dates) and h, hh, H, HH, m, mm, s, ss, t, tt (times); text in single
// quotes is copied, '' is one quote. A size of 0 asks for the length needed (with the
// terminator); a short buffer gives 0 with ERROR_INSUFFICIENT_BUFFER. Answers the characters
// written, terminator included.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer, int size);
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer, int size);

// A null zone is the process's zone of the time-zone database (TZ, else /etc/localtime, as read
// at the first call or the last tzset), with its rules of that year; any year the database
// covers, before 1970 and after 2038 too.
// A given zone applies its bias and, when DaylightDate names a month, its yearly rule
// (wDay = the week of the month, 5 = the last).
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime);

// No generic names: GetTimeFormat is also a method of the media-seeking interface.
