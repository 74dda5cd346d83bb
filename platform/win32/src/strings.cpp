// lstr*, Char* and wsprintf: the user32/kernel32 string functions on UTF-8 text.
#include "win32/strings.h"
#include "win32/crt.h"
#include "win32/errors.h"

#include <cstring>
#include <string>

namespace win32 {

char32_t ToUpperCodePoint(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c == 0x153)
        return 0x152;
    return c;
}

char32_t ToLowerCodePoint(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    if (c == 0x152)
        return 0x153;
    return c;
}

} // namespace win32

namespace {

// Decodes one UTF-8 sequence of [p, end); returns its length (1 for a stray byte, taken as is).
int DecodeUtf8(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    int n = (b >= 0xF0 && b < 0xF8) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC2 && b < 0xE0) ? 2 : 0;
    if (n == 0 || end - p < n) {
        cp = 0xFFFFFFFF;
        return 1;
    }
    char32_t v = b & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            cp = 0xFFFFFFFF;
            return 1;
        }
        v = (v << 6) | (p[i] & 0x3F);
    }
    cp = v;
    return n;
}

// Writes the code point back when its encoding has the same length; case pairs here keep it.
void EncodeSameLength(unsigned char* p, int n, char32_t cp) {
    if (n == 1 && cp < 0x80) {
        p[0] = static_cast<unsigned char>(cp);
    } else if (n == 2 && cp >= 0x80 && cp < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
}

template <typename Map> DWORD MapCase(char* text, size_t length, Map map) {
    auto* p = reinterpret_cast<unsigned char*>(text);
    auto* end = p + length;
    while (p < end) {
        char32_t cp;
        int n = DecodeUtf8(p, end, cp);
        if (cp != 0xFFFFFFFF) {
            char32_t m = map(cp);
            if (m != cp)
                EncodeSameLength(p, n, m);
        }
        p += n;
    }
    return static_cast<DWORD>(length);
}

bool IsCharacterValue(LPCSTR p) {
    return (reinterpret_cast<uintptr_t>(p) >> 16) == 0;
}

int CompareFolded(const char* a, size_t la, const char* b, size_t lb, bool ignoreCase) {
    auto* pa = reinterpret_cast<const unsigned char*>(a);
    auto* pb = reinterpret_cast<const unsigned char*>(b);
    auto* ea = pa + la;
    auto* eb = pb + lb;
    while (pa < ea && pb < eb) {
        char32_t ca, cb;
        int na = DecodeUtf8(pa, ea, ca);
        int nb = DecodeUtf8(pb, eb, cb);
        if (ca == 0xFFFFFFFF)
            ca = 0x110000u + *pa; // stray bytes sort after every character
        if (cb == 0xFFFFFFFF)
            cb = 0x110000u + *pb;
        if (ignoreCase) {
            ca = win32::ToLowerCodePoint(ca);
            cb = win32::ToLowerCodePoint(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        pa += na;
        pb += nb;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

} // namespace

int lstrlenA(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

LPSTR lstrcpyA(LPSTR dest, LPCSTR src) {
    if (!dest || !src)
        return nullptr;
    std::memmove(dest, src, std::strlen(src) + 1);
    return dest;
}

LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int max) {
    if (!dest || !src || max < 0)
        return nullptr;
    if (max == 0)
        return dest;
    size_t n = strnlen(src, static_cast<size_t>(max - 1));
    std::memmove(dest, src, n);
    dest[n] = '\0';
    return dest;
}

LPSTR lstrcatA(LPSTR dest, LPCSTR src) {
    if (!dest || !src)
        return nullptr;
    std::memmove(dest + std::strlen(dest), src, std::strlen(src) + 1);
    return dest;
}

// A null text sorts before every other text, as on Windows.
int lstrcmpA(LPCSTR a, LPCSTR b) {
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return CompareFolded(a, std::strlen(a), b, std::strlen(b), false);
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return CompareFolded(a, std::strlen(a), b, std::strlen(b), true);
}

LPSTR CharUpperA(LPSTR text) {
    if (IsCharacterValue(text)) {
        char c = static_cast<char>(reinterpret_cast<uintptr_t>(text) & 0xFF);
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c)));
    }
    MapCase(text, std::strlen(text), win32::ToUpperCodePoint);
    return text;
}

LPSTR CharLowerA(LPSTR text) {
    if (IsCharacterValue(text)) {
        char c = static_cast<char>(reinterpret_cast<uintptr_t>(text) & 0xFF);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c)));
    }
    MapCase(text, std::strlen(text), win32::ToLowerCodePoint);
    return text;
}

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
    return text ? MapCase(text, length, win32::ToUpperCodePoint) : 0;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
    return text ? MapCase(text, length, win32::ToLowerCodePoint) : 0;
}

LPSTR CharNextA(LPCSTR current) {
    if (!current || !*current)
        return const_cast<LPSTR>(current);
    auto* p = reinterpret_cast<const unsigned char*>(current);
    const unsigned char* end = p + strnlen(current, 4);
    char32_t cp;
    return const_cast<LPSTR>(current + DecodeUtf8(p, end, cp));
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
    if (!start || !current || current <= start)
        return const_cast<LPSTR>(start);
    LPCSTR p = current - 1;
    // Step back over continuation bytes of one well-formed sequence at most.
    int back = 0;
    while (p > start && back < 3 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) {
        --p;
        ++back;
    }
    auto* u = reinterpret_cast<const unsigned char*>(p);
    char32_t cp;
    if (DecodeUtf8(u, reinterpret_cast<const unsigned char*>(current), cp) == current - p)
        return const_cast<LPSTR>(p);
    return const_cast<LPSTR>(current - 1);
}

BOOL IsCharAlphaA(CHAR ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
BOOL IsCharAlphaNumericA(CHAR ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return IsCharAlphaA(ch) || (c >= '0' && c <= '9');
}
BOOL IsCharUpperA(CHAR ch) {
    return ch >= 'A' && ch <= 'Z';
}
BOOL IsCharLowerA(CHAR ch) {
    return ch >= 'a' && ch <= 'z';
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
    if (!buffer || !format) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (win32::FormatWindowsV(text, format, args) < 0) {
        buffer[0] = '\0';
        return 0;
    }
    size_t n = text.size() < 1024 ? text.size() : 1024;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(buffer, format, args);
    va_end(args);
    return n;
}

int CompareStringA(LCID, DWORD flags, LPCSTR a, int lengthA, LPCSTR b, int lengthB) {
    if (!a || !b || lengthA < -1 || lengthB < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t la = lengthA < 0 ? std::strlen(a) : strnlen(a, static_cast<size_t>(lengthA));
    size_t lb = lengthB < 0 ? std::strlen(b) : strnlen(b, static_cast<size_t>(lengthB));
    int r = CompareFolded(a, la, b, lb, (flags & NORM_IGNORECASE) != 0);
    return r < 0 ? CSTR_LESS_THAN : r == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}
