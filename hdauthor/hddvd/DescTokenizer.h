// Tokenizer of the structured values of a disc description file (version numbers, commands with
// arguments, colour lists, play times), the number conversions of its tokens, the text-key read
// and the error line both description parsers append to the caller's log file.
#pragma once

#include "api/HdErrors.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace hdauthor {

inline constexpr uint32_t kDescErrInvalidArg = HdCode401(87);
inline constexpr uint32_t kDescErrUnknownChar = HdCode401(1000);
inline constexpr uint32_t kDescErrWrongCharInString = HdCode401(1002);
inline constexpr uint32_t kDescErrNumberExpected = HdCode401(1003);
inline constexpr uint32_t kDescErrStringExpected = HdCode401(1004);
inline constexpr uint32_t kDescErrCommaExpected = HdCode401(1005);
inline constexpr uint32_t kDescErrOpenExpected = HdCode401(1006);
inline constexpr uint32_t kDescErrCloseExpected = HdCode401(1007);
inline constexpr uint32_t kDescErrDotExpected = HdCode401(1008);
inline constexpr uint32_t kDescErrColonExpected = HdCode401(1029);

enum DescCharClass : uint32_t {
    kDescEnd = 0,
    kDescInvalid = 1,
    kDescBlank = 2,
    kDescDigit = 3,
    kDescWord = 4,
    kDescOpen = 5,
    kDescClose = 6,
    kDescComma = 7,
    kDescComment = 8,
    kDescDot = 9,
    kDescColon = 10,
};

// The description readers' text: wchar_t holds whole code points here, the tokenizer works on
// UTF-16.
std::u16string DescUtf16Of(const std::wstring& text);
std::wstring DescWideOf(const std::u16string& text);
// A word of a description equals the literal, ASCII letters in either case.
bool DescWordIs(const std::u16string& word, const char* literal);

// Looks a word up in a table of (literal, value); false when it is not there.
struct DescNamedValue {
    const char* word;
    uint32_t value;
};
template <size_t N>
bool DescLookUp(const std::u16string& word, const DescNamedValue (&table)[N], uint32_t* value) {
    for (const DescNamedValue& entry : table)
        if (DescWordIs(word, entry.word)) {
            *value = entry.value;
            return true;
        }
    return false;
}

// Class of one UTF-16 code unit; everything above U+007F is a word character.
DescCharClass DescClassOf(char16_t c);

enum DescTokenKind : uint32_t {
    kTokNone = 0,
    kTokWord = 1,
    kTokEnd = 2,
    kTokOpen = 5,
    kTokClose = 6,
    kTokComma = 7,
    kTokDot = 9,
    kTokColon = 10,
};

struct DescToken {
    uint32_t kind = 0;
    uint32_t length = 0; // code units of text
    std::u16string text; // only for kTokWord
};

// Reads one token at *cursor and advances it. separator is a DescCharClass at which a word stops;
// 0 lets no class stop a word.
uint32_t NextDescToken(LPCWSTR* cursor, uint32_t separator, DescToken* token);

// Reads a text key. Missing or empty: success with empty text and length 0 (absent).
uint32_t ReadDescWord(LPCWSTR section, LPCWSTR key, LPCWSTR file, std::u16string* text, uint32_t* length);

// Unsigned decimals; overflow and non-digits give kDescErrNumberExpected.
uint32_t ParseDecimal32(const std::u16string& text, uint32_t* value);
uint32_t ParseDecimal64(const std::u16string& text, uint32_t* low, uint32_t* high);

// The description file as a full UTF-8 path: the profile functions look a bare name up in the
// system folder, not in the current one.
std::string DescFullPath(const wchar_t* file);
// A file named in a description: backslash and slash both separate, a relative name is taken from the
// description's folder, an absolute one stays as it is; an empty value stays empty.
std::wstring DescValuePath(const std::string& descFullPath, const std::u16string& value);

// Appends "Error: %08lx - " CR LF in UTF-16LE to the log file.
uint32_t AppendErrorToLog(uint32_t code, LPCWSTR logFile);

// Field rules of the structured values.
uint32_t DescNumberField(LPCWSTR* cursor, uint32_t separator, uint32_t* value);
// Name field: a word gives the name; a comma gives no name (empty).
uint32_t DescNameField(LPCWSTR* cursor, uint32_t separator, std::u16string* name);
uint32_t DescExpect(LPCWSTR* cursor, uint32_t kind, uint32_t separator);

// Value forms built from the field rules.
uint32_t ParseDescVersion(LPCWSTR value, uint32_t* major, uint32_t* minor);
uint32_t ParseDescCommand(LPCWSTR value, std::u16string* name, uint32_t args[3]);
// count numbers separated by commas.
uint32_t ParseDescList(LPCWSTR value, uint32_t count, uint32_t* values);
// As ParseDescList, but the last of count numbers is optional (left as the caller set it).
uint32_t ParseDescListOptionalLast(LPCWSTR value, uint32_t count, uint32_t* values);
uint32_t ParseDescPlayTime(LPCWSTR value, uint32_t* hours, uint32_t* minutes, uint32_t* seconds,
                           uint32_t* frames);

} // namespace hdauthor
