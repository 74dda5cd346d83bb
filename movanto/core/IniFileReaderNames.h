// Name handling shared by the reader's parser, lookups and edits.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace iniReader {

inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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

} // namespace iniReader
