// The user32/kernel32 string functions and the code-page conversions.
//
// Narrow text is UTF-8: CP_ACP, CP_THREAD_ACP, CP_OEMCP and CP_UTF8 all mean UTF-8 here. Wide
// text (WCHAR) is UTF-16. Case mapping covers ASCII and the Latin letters of U+00C0..U+00FF
// (and the ligature oe), which keeps the byte length of UTF-8 text unchanged.
#pragma once

#include "win32/types.h"

#include <cstdarg>

int lstrlenA(LPCSTR text); // 0 for null
LPSTR lstrcpyA(LPSTR dest, LPCSTR src);
// Copies at most max - 1 characters and always terminates (for max > 0).
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int max);
LPSTR lstrcatA(LPSTR dest, LPCSTR src);
// Negative, 0 or positive; lstrcmpiA ignores case.
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

// In place. A "pointer" whose high bits are 0 is one character in its low byte, returned
// converted in the same form.
LPSTR CharUpperA(LPSTR text);
LPSTR CharLowerA(LPSTR text);
// The first length bytes; returns the number of bytes processed.
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);
// Next and previous character (UTF-8 sequence); CharNextA stays on the terminator, CharPrevA
// never goes before start.
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharNext CharNextA
#define CharPrev CharPrevA

BOOL IsCharAlphaA(CHAR ch);
BOOL IsCharAlphaNumericA(CHAR ch);
BOOL IsCharUpperA(CHAR ch);
BOOL IsCharLowerA(CHAR ch);

// The user32 formatter: at most 1024 characters written (plus terminator); returns the number
// of characters written. Windows format rules (see win32/crt.h).
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// srcLength -1 converts up to and including the terminator; a destination size of 0 asks for
// the size needed. Results are counts of units written (0 on failure with the last error:
// ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, ERROR_NO_UNICODE_TRANSLATION,
// ERROR_INVALID_FLAGS). Malformed input becomes U+FFFD unless the strict flag is given.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dest, int destLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dest, int destLength,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Lengths of -1 mean terminated texts. Returns CSTR_*, or 0 with ERROR_INVALID_PARAMETER.
int CompareStringA(LCID locale, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB);

namespace win32 {

// Case mapping of one code point as used by the functions above.
char32_t ToUpperCodePoint(char32_t c);
char32_t ToLowerCodePoint(char32_t c);

} // namespace win32
