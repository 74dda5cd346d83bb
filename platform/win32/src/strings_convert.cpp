// MultiByteToWideChar / WideCharToMultiByte between UTF-8 (every narrow code page here) and
// UTF-16.
#include "win32/strings.h"
#include "win32/errors.h"

#include <cstring>
#include <string>

namespace {

bool IsUtf8CodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP ||
           codePage == CP_UTF8;
}

constexpr char32_t kReplacement = 0xFFFD;

// One code point of UTF-8 input; false for a malformed sequence (len then covers the bytes
// that are replaced by one U+FFFD).
bool NextUtf8(const unsigned char* p, size_t left, char32_t& cp, size_t& len) {
    unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        len = 1;
        return true;
    }
    size_t n;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, min = 0x10000;
    } else {
        len = 1;
        return false;
    }
    char32_t v = b & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        if (i >= left || (p[i] & 0xC0) != 0x80) {
            len = i;
            return false;
        }
        v = (v << 6) | (p[i] & 0x3F);
    }
    len = n;
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    cp = v;
    return true;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dest, int destLength) {
    if (!IsUtf8CodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || destLength < 0 ||
        (destLength > 0 && !dest)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags &
        ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    size_t length = srcLength < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
    auto* p = reinterpret_cast<const unsigned char*>(src);
    size_t pos = 0;
    int written = 0;
    auto put = [&](char16_t unit) -> bool {
        if (destLength > 0) {
            if (written >= destLength)
                return false;
            dest[written] = unit;
        }
        ++written;
        return true;
    };
    while (pos < length) {
        char32_t cp;
        size_t len;
        if (!NextUtf8(p + pos, length - pos, cp, len)) {
            if (strict) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = kReplacement;
        }
        pos += len;
        bool ok;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            ok = put(static_cast<char16_t>(0xD800 + (cp >> 10))) &&
                 put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            ok = put(static_cast<char16_t>(cp));
        }
        if (!ok) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
    }
    return written;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dest, int destLength,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    if (!IsUtf8CodePage(codePage) || !src || srcLength == 0 || srcLength < -1 || destLength < 0 ||
        (destLength > 0 && !dest)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As on Windows, UTF-8 itself takes no default character.
    if (codePage == CP_UTF8 && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                    WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    size_t length = 0;
    if (srcLength < 0) {
        while (src[length])
            ++length;
        ++length; // the terminator
    } else {
        length = static_cast<size_t>(srcLength);
    }
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    int written = 0;
    auto putBytes = [&](const char* bytes, int n) -> bool {
        if (destLength > 0) {
            if (written + n > destLength)
                return false;
            std::memcpy(dest + written, bytes, static_cast<size_t>(n));
        }
        written += n;
        return true;
    };
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = src[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
            if (defaultChar && *defaultChar) {
                if (!putBytes(defaultChar, 1)) {
                    SetLastError(ERROR_INSUFFICIENT_BUFFER);
                    return 0;
                }
                continue;
            }
            cp = kReplacement;
        }
        char bytes[4];
        int n;
        if (cp < 0x80) {
            bytes[0] = static_cast<char>(cp), n = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (!putBytes(bytes, n)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
    }
    return written;
}
