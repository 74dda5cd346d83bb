// The user's locale and location as Windows names them, from the C library's locale of the
// process environment (LC_ALL, else LC_ADDRESS / LC_TELEPHONE, else LANG): the locale id of its
// language and territory, the territory's name and international calling code, and the
// territory's geographical id. "kernel32" answers GetUserGeoID and GetGeoInfoA by name
// (GetProcAddress), as on the systems that have them.
#pragma once

#include "win32/strings.h"
#include "win32/types.h"

typedef LONG GEOID;
typedef DWORD LCTYPE;
typedef DWORD GEOTYPE;
typedef DWORD GEOCLASS;

#define LOCALE_ICOUNTRY 0x00000005u     // international calling code, as decimal digits
#define LOCALE_SCOUNTRY 0x00000006u     // the territory's name in the locale's language
#define LOCALE_SENGCOUNTRY 0x00001002u  // the territory's name in English
#define LOCALE_SISO3166CTRYNAME 0x005Au // ISO 3166 two-letter code
#define LOCALE_SISO639LANGNAME 0x0059u  // ISO 639 two-letter code

// Dates and times as the C library's time category of the locale writes them: the pictures of
// GetDateFormatA / GetTimeFormatA ("dd.MM.yyyy", "HH:mm:ss"), the AM and PM markers (empty in a
// 24-hour locale), the day names from Monday (1) to Sunday (7) and the month names.
#define LOCALE_SSHORTDATE 0x001Fu
#define LOCALE_STIMEFORMAT 0x1003u
#define LOCALE_S1159 0x0028u
#define LOCALE_S2359 0x0029u
#define LOCALE_SDAYNAME1 0x002Au         // to LOCALE_SDAYNAME7 (0x0030)
#define LOCALE_SABBREVDAYNAME1 0x0031u   // to LOCALE_SABBREVDAYNAME7 (0x0037)
#define LOCALE_SMONTHNAME1 0x0038u       // to LOCALE_SMONTHNAME12 (0x0043)
#define LOCALE_SABBREVMONTHNAME1 0x0044u // to LOCALE_SABBREVMONTHNAME12 (0x004F)

#define GEOCLASS_NATION 16u
#define GEO_ISO2 4u
#define GEO_FRIENDLYNAME 8u
#define GEOID_NOT_AVAILABLE (-1)

#ifndef MAKELCID
#define MAKELCID(lgid, srtid)                                                                                \
    (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<WORD>(lgid)))
#endif

// The locale id of the environment's language and territory; LOCALE_INVARIANT for "C", "POSIX"
// or a pair the table does not know.
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
// LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT stand for the user's locale; a bare primary
// language id stands for its default territory. The value (with terminator) into data; size 0
// asks for the length needed. 0 with ERROR_INVALID_PARAMETER for an unknown locale or type, or
// when the C library has no locale for it; ERROR_INSUFFICIENT_BUFFER for a short buffer.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
// The geographical id of the user's territory; GEOID_NOT_AVAILABLE without one.
GEOID GetUserGeoID(GEOCLASS geoClass);
// GEO_ISO2 and GEO_FRIENDLYNAME (the English name) of a geographical id; the language is not
// read. 0 with ERROR_INVALID_PARAMETER for an unknown id or type.
int GetGeoInfoA(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID language);
