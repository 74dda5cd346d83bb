// Counted wide strings (the library's BSTR: a length prefix in front of zero-terminated wchar_t
// text), code-page conversion (the ANSI code page is UTF-8 here) and formatting.
// Format strings follow the Windows printf rules: in wide formats %s/%c take wide text and
// %S/%C narrow; in narrow formats the reverse; an 'l' on an integer conversion means 32 bits.
#pragma once

#include "api/HdErrors.h"

#include <cstdarg>
#include <cstdint>
#include <string>

using HdBstr = wchar_t*;

// Characters of a counted string (0 for null).
uint32_t BstrLen(const wchar_t* text);
HdResult BstrDup(const wchar_t* text, HdBstr* out);
// length characters from text; zero-filled when text is null.
HdResult BstrDupLen(uint32_t length, const wchar_t* text, HdBstr* out);
HdResult BstrFree(HdBstr* text);
// *text becomes a new string text + suffix; the old one stays with its owner.
HdResult BstrAppend(HdBstr* text, const wchar_t* suffix);
// Appends the folder separator '/' to a non-empty string that does not end in '/' or '\'.
HdResult BstrEnsureBackslash(HdBstr* text);

// *length counts the characters written including the terminating zero.
HdResult AnsiToBstr(HdBstr* out, const char* text, uint32_t* length);
// Into a buffer of bufferSize bytes; *length excludes the terminating zero. Text that does not
// fit gives ERROR_INSUFFICIENT_BUFFER (the buffer then holds an empty string).
HdResult WideToAnsi(char* buffer, const wchar_t* text, uint32_t* length, uint32_t bufferSize);

// Bounded by bufferSize bytes (and, as on Windows, 1024 characters); output that does not fit
// gives ERROR_INSUFFICIENT_BUFFER with the truncated text terminated.
HdResult FormatAnsi(char* buffer, uint32_t bufferSize, const char* format, ...);
HdResult FormatAnsiV(char* buffer, uint32_t bufferSize, const char* format, va_list args);
// Into a new counted string of up to 4096 characters; *length (optional) its character count.
HdResult FormatBstr(HdBstr* out, const wchar_t* format, uint32_t* length, ...);
HdResult FormatBstrV(HdBstr* out, const wchar_t* format, uint32_t* length, va_list args);

// Profile values (through the Windows profile functions).
HdResult IniReadInt(const wchar_t* file, const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                    int32_t* value);
HdResult IniWriteString(const wchar_t* file, const wchar_t* section, const wchar_t* key,
                        const wchar_t* value);

namespace hdauthor {
std::string WideToUtf8(const wchar_t* text);
std::string WideToUtf8(const wchar_t* text, size_t length);
std::wstring Utf8ToWide(const char* text);

// A UTF-8 argument of a narrow entry as the wide string of its own length (nothing cut off) that
// its wide twin takes; a null argument stays null.
class WideArgument {
public:
    explicit WideArgument(const char* text) : null_(text == nullptr), text_(Utf8ToWide(text)) {}
    const wchar_t* get() const { return null_ ? nullptr : text_.c_str(); }

private:
    bool null_;
    std::wstring text_;
};
} // namespace hdauthor
