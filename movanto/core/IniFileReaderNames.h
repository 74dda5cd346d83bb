// Name handling shared by the reader's parser, lookups and edits.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace iniReader {

// The longest line the reader takes; the rest of a longer line is skipped.
constexpr int kMaxLineLength = 10239;

inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with A-Z lowered, the letters names are compared by without case.
inline std::string LowerAscii(std::string text) {
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

// Byte-wise as unsigned values after A-Z became a-z; a name that starts another comes first.
inline int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(LowerAscii(*a));
        unsigned char cb = static_cast<unsigned char>(LowerAscii(*b));
        if (ca != cb || ca == 0)
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
}

// Spaces and tabs removed from both ends, nothing else.
inline std::string TrimBlanks(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The section name of a section line: up to the first ']' or the end, every '[' removed.
inline std::string SectionNameOf(const char* text) {
    std::string name;
    for (const char* p = text; *p && *p != ']'; ++p)
        if (*p != '[' && *p != '\n')
            name.push_back(*p);
    return name;
}

// An optional sign and digits; no digits give 0; clamped to the 32-bit range.
inline int ParseDecimal(const char* text) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// One "%d" conversion at p, as the C run-time makes it: blanks, a sign, digits, clamped like
// ParseDecimal; p moves past the digits. False (p unchanged) when no digit follows.
inline bool ScanDecimal(const char*& p, int* value) {
    const char* q = p;
    while (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r' || *q == '\v' || *q == '\f')
        ++q;
    const char* digits = (*q == '+' || *q == '-') ? q + 1 : q;
    if (*digits < '0' || *digits > '9')
        return false;
    *value = ParseDecimal(q);
    while (*digits >= '0' && *digits <= '9')
        ++digits;
    p = digits;
    return true;
}

// Whether a text holds a line break, which would split its line when the file is saved.
inline bool HasLineBreak(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n')
            return true;
    return false;
}

// The file named by an include line, or false when the line is none.
inline bool IncludeName(const std::string& line, std::string* name) {
    std::string packed;
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            packed.push_back(c);
    static const char kTag[] = "$include<";
    if (packed.size() < sizeof kTag - 1)
        return false;
    for (size_t i = 0; i < sizeof kTag - 1; ++i)
        if (LowerAscii(packed[i]) != kTag[i])
            return false;
    size_t close = packed.find('>', sizeof kTag - 1);
    if (close == std::string::npos)
        return false;
    *name = packed.substr(sizeof kTag - 1, close - (sizeof kTag - 1));
    for (char& c : *name)
        if (c == '\\')
            c = '/';
    return true;
}

// Whether a key, written as "key=value" at the start of a line, reads back as the same key: no
// "=" or line break inside, no blank at either end, and not an include line. Keys that begin with
// a comment marker or "[" are saved behind a blank (see KeyLineOf).
inline bool IsSavableKey(const char* key) {
    if (!*key)
        return true; // kept in memory, never saved
    size_t n = std::char_traits<char>::length(key);
    if (HasLineBreak(key) || std::char_traits<char>::find(key, n, '=') != nullptr)
        return false;
    if (key[0] == ' ' || key[0] == '\t' || key[n - 1] == ' ' || key[n - 1] == '\t')
        return false;
    std::string target;
    return !IncludeName(key, &target);
}

// The saved line of an entry, without its line break. A key that would read as a comment or a
// section line gets a blank in front, which the reader trims away again; a key whose value is its
// own name (a line without "=") is written alone when the pair would not fit into one line.
inline std::string KeyLineOf(const std::string& key, const std::string& value) {
    bool bracket =
        key[0] == '[' && (key.find(']') != std::string::npos || value.find(']') != std::string::npos);
    bool guarded = key[0] == '#' || key[0] == ';' || bracket || key.compare(0, 2, "//") == 0;
    std::string line = (guarded ? " " : "") + key;
    if (value == key && line.size() + 1 + value.size() > static_cast<size_t>(kMaxLineLength))
        return line;
    return line + "=" + value;
}

} // namespace iniReader
