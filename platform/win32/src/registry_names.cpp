// Name comparison without regard to case, as the registry and the profile functions compare
// key, value and section names. Names are UTF-8; letters are compared by their upper-case form
// (so the order matches the registry's), bytes that are not UTF-8 by their value.
#include "win32/registry.h"

#include <cstdint>

namespace {

// Decodes one code point; a byte that does not start a valid sequence comes back as 0x110000 + byte.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (extra > 0 && i + extra < s.size()) {
        uint32_t cp = c & (0x3Fu >> extra);
        bool ok = true;
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (ok) {
            i += extra + 1;
            return cp;
        }
    }
    ++i;
    return 0x110000u + c;
}

uint32_t Upper(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z')
        return cp - 0x20;
    if (cp < 0xE0)
        return cp;
    if (cp <= 0xFE)
        return cp == 0xF7 ? cp : cp - 0x20;
    if (cp == 0xFF)
        return 0x178;
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A: pairs of upper and lower case letters.
        bool oddIsLower = (cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
        bool evenIsLower = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        if (oddIsLower && (cp & 1))
            return cp - 1;
        if (evenIsLower && !(cp & 1))
            return cp - 1;
        return cp;
    }
    if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2)
        return cp - 0x20; // Greek
    if (cp >= 0x430 && cp <= 0x44F)
        return cp - 0x20; // Cyrillic
    if (cp >= 0x450 && cp <= 0x45F)
        return cp - 0x50;
    return cp;
}

} // namespace

namespace win32 {

int CompareNamesNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        uint32_t ca = Upper(NextCodePoint(a, i));
        uint32_t cb = Upper(NextCodePoint(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
    return CompareNamesNoCase(a, b) == 0;
}

} // namespace win32
