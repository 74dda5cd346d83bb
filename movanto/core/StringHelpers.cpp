// Small string utilities on buffers and texts.
#include "core/TextHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

} // namespace

// The size counts the terminator: "abcdef" with size 4 leaves "abc". A null source gives an empty
// text, while a size of 0 or less leaves the buffer untouched.
char* SafeStrCopy(char* buffer, const char* source, int size) {
    if (buffer == nullptr)
        return nullptr;
    if (size <= 0)
        return buffer;
    size_t n = source ? std::strlen(source) : 0;
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    // memmove allows the source to overlap the buffer, such as a text shifted within itself.
    if (n > 0)
        std::memmove(buffer, source, n);
    buffer[n] = '\0';
    return buffer;
}

// Unlike SafeStrCopy, a null source gives null and leaves the buffer as it was. strncpy fills the
// rest of a short copy with zeros, so the buffer must really hold n characters.
char* CopyStringTerminated(char* buffer, const char* source, int n) {
    if (buffer == nullptr || source == nullptr)
        return nullptr;
    if (n <= 0)
        return buffer;
    std::strncpy(buffer, source, static_cast<size_t>(n));
    buffer[n - 1] = '\0';
    return buffer;
}

const char* FindStringNoCase(const char* text, const char* part) {
    if (text == nullptr || part == nullptr)
        return nullptr;
    // Only ASCII letters are folded: UTF-8 sequences keep their bytes and their positions.
    std::string t(text), p(part);
    for (char& c : t)
        c = AsciiUpper(c);
    for (char& c : p)
        c = AsciiUpper(c);
    // Folding swaps one byte for one byte, so an offset in the folded copy is valid in the
    // caller's text. An empty part matches at offset 0 and returns the text itself.
    const size_t pos = t.find(p);
    return pos == std::string::npos ? nullptr : text + pos;
}

unsigned char ToUpperLatin1(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - ('a' - 'A'));
    // The three Latin-1 umlauts ä, ö and ü; other bytes above 127 come back unchanged.
    switch (c) {
    case 228:
        return 196;
    case 246:
        return 214;
    case 252:
        return 220;
    default:
        return c;
    }
}

int ReplaceAllInText(CString& text, const char* find, const char* replacement) {
    if (find == nullptr || *find == '\0')
        return 0;
    // All three texts are copied before the CString is written, so the arguments may point into
    // it.
    const std::string src(static_cast<const char*>(text));
    const std::string what(find);
    const std::string with(replacement ? replacement : "");
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        const size_t hit = src.find(what, pos);
        if (hit == std::string::npos)
            break;
        out.append(src, pos, hit - pos);
        out += with;
        // The search goes on behind the hit in the source, and inserted text is not searched
        // again: "a" to "aa" in "aba" gives "aabaa" with count 2, and the loop ends.
        pos = hit + what.size();
        ++count;
    }
    if (count == 0)
        return 0;
    out.append(src, pos, std::string::npos);
    text = out.c_str();
    return count;
}

bool ToWideString(const char* text, WCHAR** out, UINT codePage) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (text == nullptr || *text == '\0')
        return false;
    // Length -1 takes the terminator along, so n includes it and the result is a terminated
    // string. After success the caller owns the array and must free it with delete[].
    const int n = MultiByteToWideChar(codePage, MB_PRECOMPOSED, text, -1, nullptr, 0);
    if (n <= 0)
        return false;
    WCHAR* wide = new WCHAR[static_cast<size_t>(n)];
    if (MultiByteToWideChar(codePage, MB_PRECOMPOSED, text, -1, wide, n) <= 0) {
        delete[] wide;
        return false;
    }
    *out = wide;
    return true;
}

int CStringToIntBase(const CString& text, int base) {
    const char* s = text;
    if (s == nullptr || *s == '\0')
        return 0;
    if (base != 0 && (base < 2 || base > 36))
        return 0;
    errno = 0;
    const long long v = std::strtoll(s, nullptr, base);
    // Values outside int are clamped: "3000000000" gives INT_MAX. strtoll itself stops at the
    // limits of long long, so longer numbers end here too. Text after the digits is ignored
    // ("12px" gives 12), and a text without digits gives 0.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

int CStringToInt(const CString& text) {
    return CStringToIntBase(text, 10);
}

bool CStringStartsWith(const CString& text, const char* part) {
    if (part == nullptr || *part == '\0')
        return false;
    const size_t n = std::strlen(part);
    return static_cast<size_t>(text.GetLength()) >= n &&
           std::memcmp(static_cast<const char*>(text), part, n) == 0;
}

bool CStringEndsWith(const CString& text, const char* part) {
    // An empty part matches nothing here, as in CStringStartsWith.
    if (part == nullptr || *part == '\0')
        return false;
    const size_t n = std::strlen(part);
    const size_t len = static_cast<size_t>(text.GetLength());
    return len >= n && std::memcmp(static_cast<const char*>(text) + (len - n), part, n) == 0;
}

bool CStringEquals(const CString& text, const char* other) {
    return std::strcmp(static_cast<const char*>(text), other ? other : "") == 0;
}
