// The Microsoft C runtime functions the program calls, with their Windows behaviour.
//
// Paths: there are no drive letters here, so the drive part of a split is always empty. Both
// '/' and '\\' separate components when splitting; joining writes '/'.
//
// Formats: the printf-shaped functions here read their formats as the Windows runtime does:
// "l" is 32 bits (LONG), "I64" is 64 bits, "I32" is 32 bits, "I" alone is pointer-sized and
// "h" before 's' or 'c' means narrow. Wide text conversions (%S, %ls, %ws) are not supported:
// they read their argument as narrow text, so that nothing is read past a UTF-16 text. "%n" is
// never honoured (its argument is skipped). min and max are not macros: use std::min/std::max.
#pragma once

#include "win32/types.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <string>

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

typedef int errno_t;
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
// The count that asks the _s functions to cut the text to the buffer instead of failing.
#define _TRUNCATE (static_cast<size_t>(-1))

template <typename T, size_t N> char (&movanto_countof_helper(T (&)[N]))[N];
#define _countof(array) (sizeof(movanto_countof_helper(array)))

// Path split and join. Any output pointer may be null. The extension begins at the last '.' of
// the last component and includes it; the folder keeps its trailing separator.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Each buffer with its size; a part that does not fit empties every output and gives ERANGE.
errno_t _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                     size_t fnameSize, char* ext, size_t extSize);
// drive + dir (a '/' added unless it ends with a separator) + fname + ('.' unless ext begins
// with one) + ext. The buffer must hold _MAX_PATH characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);
// ERANGE (and an empty buffer) when the joined path does not fit; EINVAL for a null buffer.
errno_t _makepath_s(char* path, size_t size, const char* drive, const char* dir, const char* fname,
                    const char* ext);

// Comparisons ignoring case (ASCII letters), collation order for _stricoll.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
int _stricoll(const char* a, const char* b);
int _strcmpi(const char* a, const char* b);
#define stricmp _stricmp
#define strnicmp _strnicmp
// In place; return the text. ASCII letters only, UTF-8 sequences are left as they are.
char* _strupr(char* text);
char* _strlwr(char* text);
char* _strrev(char* text);
// A malloc'd copy (free with free()); null for null.
char* _strdup(const char* text);

// Number to text. A negative value has a '-' only in radix 10; other radices show the
// two's-complement bits. Radix 2..36; the buffer must be big enough (33 or 65 characters).
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);
char* _ultoa(ULONG value, char* buffer, int radix);
char* _i64toa(int64_t value, char* buffer, int radix);
char* _ui64toa(uint64_t value, char* buffer, int radix);
errno_t _itoa_s(int value, char* buffer, size_t size, int radix);
errno_t _i64toa_s(int64_t value, char* buffer, size_t size, int radix);
int64_t _atoi64(const char* text);
int64_t _strtoi64(const char* text, char** end, int base);
uint64_t _strtoui64(const char* text, char** end, int base);

// Windows _snprintf: when the text does not fit, count characters are written without a
// terminator and the result is -1; when it fits exactly, no terminator and the result is count.
// A null buffer with count 0 gives the length the text would have.
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
// Length the formatted text would have (without terminator).
int _scprintf(const char* format, ...);
int _vscprintf(const char* format, va_list args);
// The checked forms always terminate. Without _TRUNCATE an overflow empties the buffer and
// gives -1 (errno ERANGE); with _TRUNCATE the text is cut and the result is -1.
int sprintf_s(char* buffer, size_t size, const char* format, ...);
int vsprintf_s(char* buffer, size_t size, const char* format, va_list args);
int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...);
int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args);
template <size_t N> int sprintf_s(char (&buffer)[N], const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = vsprintf_s(buffer, N, format, args);
    va_end(args);
    return r;
}

// 0 on success; EINVAL for null pointers; ERANGE when the text does not fit (the buffer is
// emptied); with count _TRUNCATE the text is cut, terminated, and STRUNCATE returned.
errno_t strcpy_s(char* dest, size_t size, const char* src);
errno_t strncpy_s(char* dest, size_t size, const char* src, size_t count);
errno_t strcat_s(char* dest, size_t size, const char* src);
errno_t strncat_s(char* dest, size_t size, const char* src, size_t count);
template <size_t N> errno_t strcpy_s(char (&dest)[N], const char* src) {
    return strcpy_s(dest, N, src);
}
template <size_t N> errno_t strcat_s(char (&dest)[N], const char* src) {
    return strcat_s(dest, N, src);
}
template <size_t N> errno_t strncpy_s(char (&dest)[N], const char* src, size_t count) {
    return strncpy_s(dest, N, src, count);
}

inline int _finite(double x) {
    return std::isfinite(x) ? 1 : 0;
}
inline int _isnan(double x) {
    return std::isnan(x) ? 1 : 0;
}

namespace win32 {

// The format rewritten for the C library: "%I64d" -> "%lld", "%ld" -> "%d", "%Iu" -> "%zu", ...
std::string TranslateWindowsFormat(const char* format);
// Formats with Windows format rules into out (replacing its content); returns the length, or
// -1 when the format cannot be applied.
int FormatWindowsV(std::string& out, const char* format, va_list args);
int FormatWindows(std::string& out, const char* format, ...);

} // namespace win32
