// Counted wide strings, UTF-8 conversion and profile values of the support layer.
#include "support/HdString.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace hdauthor {

// Converts text between wide strings and UTF-8, and manages heap strings whose byte length is
// stored just in front of the first character. A string handle points past that prefix, so it must
// come from this allocator: BstrLen steps back to read the prefix and BstrFree steps back to find
// the block. AnsiToBstr, BstrDup and BstrAppend build their results through BstrDupLen, and the
// caller releases them with BstrFree. The profile functions turn their wide arguments into UTF-8
// before calling Windows.
std::string WideToUtf8(const wchar_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // Surrogates are not paired: each one becomes U+FFFD, as does a value above the Unicode
        // range.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string WideToUtf8(const wchar_t* text) {
    return text ? WideToUtf8(text, std::wcslen(text)) : std::string();
}

std::wstring Utf8ToWide(const char* text) {
    std::wstring out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p;
        int extra = 0;
        // The smallest value that needs this sequence length; a smaller result is an overlong form
        // and is rejected after decoding.
        uint32_t min = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, c &= 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, c &= 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, c &= 0x07, min = 0x10000;
        } else {
            // A stray continuation byte or an impossible lead byte costs one replacement
            // character, and decoding resumes at the next byte.
            out.push_back(static_cast<wchar_t>(0xFFFD));
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut off at the end is not
            // read past. The offending byte is not consumed: E2 82 41 gives U+FFFD and then 'A'.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
            ++p;
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

} // namespace hdauthor

namespace {

// A counted string keeps its byte length in the 32-bit word in front of the text.
constexpr size_t kPrefix = sizeof(uint32_t);

// Expects a length already limited by the caller, since the byte count must fit the 32-bit prefix.
// The block is zeroed and has one character more than asked for, so the text is terminated before
// anything is copied in.
HdBstr AllocBstr(uint32_t length) {
    void* raw = std::calloc(1, kPrefix + (static_cast<size_t>(length) + 1) * sizeof(wchar_t));
    if (!raw)
        return nullptr;
    uint32_t bytes = length * static_cast<uint32_t>(sizeof(wchar_t));
    std::memcpy(raw, &bytes, kPrefix);
    return reinterpret_cast<HdBstr>(static_cast<char*>(raw) + kPrefix);
}

} // namespace

uint32_t BstrLen(const wchar_t* text) {
    if (!text)
        return 0;
    uint32_t bytes;
    // The stored length is used instead of a search for the terminator, so zeros inside the text
    // count as characters.
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - kPrefix, kPrefix);
    return bytes / static_cast<uint32_t>(sizeof(wchar_t));
}

HdResult BstrDupLen(uint32_t length, const wchar_t* text, HdBstr* out) {
    if (!out)
        return HD_E_INVALIDARG;
    *out = nullptr;
    // Keeps the byte length within the prefix: with a 4-byte wchar_t the limit is 0x0FFFFFFF
    // characters, or 0x3FFFFFFC bytes.
    if (length > 0x3FFFFFFFu / sizeof(wchar_t))
        return HD_E_OUTOFMEMORY;
    HdBstr s = AllocBstr(length);
    if (!s)
        return HD_E_OUTOFMEMORY;
    if (text)
        std::wmemcpy(s, text, length);
    *out = s;
    return HD_OK;
}

HdResult BstrDup(const wchar_t* text, HdBstr* out) {
    if (!out)
        return HD_OK;
    if (!text) {
        *out = nullptr;
        return HD_OK;
    }
    size_t n = std::wcslen(text);
    // Checked before the cast below, which would otherwise cut a 64-bit length down to a wrong
    // small one.
    if (n > 0x3FFFFFFFu)
        return HD_E_OUTOFMEMORY;
    return BstrDupLen(static_cast<uint32_t>(n), text, out);
}

HdResult BstrFree(HdBstr* text) {
    if (text && *text) {
        std::free(reinterpret_cast<char*>(*text) - kPrefix);
        *text = nullptr;
    }
    return HD_OK;
}

// On failure *text is left as it was. On success the caller must have kept the old pointer to free
// it, as BstrEnsureBackslash does.
HdResult BstrAppend(HdBstr* text, const wchar_t* suffix) {
    if (!text || !*text || !suffix)
        return HD_OK;
    uint32_t a = BstrLen(*text);
    size_t b = std::wcslen(suffix);
    if (b > 0x3FFFFFFFu - a)
        return HD_E_OUTOFMEMORY;
    HdBstr joined = nullptr;
    // A null source yields a zeroed string of the joined length, so both parts can be copied in
    // without writing a terminator.
    HdResult r = BstrDupLen(a + static_cast<uint32_t>(b), nullptr, &joined);
    if (r != HD_OK)
        return r;
    std::wmemcpy(joined, *text, a);
    std::wmemcpy(joined + a, suffix, b);
    *text = joined;
    return HD_OK;
}

HdResult BstrEnsureBackslash(HdBstr* text) {
    if (!text || !*text)
        return HD_OK;
    uint32_t n = BstrLen(*text);
    if (n == 0 || (*text)[n - 1] == L'/' || (*text)[n - 1] == L'\\')
        return HD_OK;
    // BstrAppend replaces the pointer but does not free the old string, so it is remembered here
    // and released only once the new one exists.
    HdBstr old = *text;
    HdResult r = BstrAppend(text, L"/");
    if (r == HD_OK)
        BstrFree(&old);
    return r;
}

// Malformed UTF-8 does not fail but arrives as U+FFFD. Empty text gives an allocated empty string
// and a *length of 1.
HdResult AnsiToBstr(HdBstr* out, const char* text, uint32_t* length) {
    if (!out)
        return HD_E_INVALIDARG;
    *out = nullptr;
    if (length)
        *length = 0;
    if (!text)
        return HD_E_INVALIDARG;
    std::wstring wide = hdauthor::Utf8ToWide(text);
    if (wide.size() >= 0x3FFFFFFFu)
        return HD_E_OUTOFMEMORY;
    HdResult r = BstrDupLen(static_cast<uint32_t>(wide.size()), wide.c_str(), out);
    if (r == HD_OK && length)
        *length = static_cast<uint32_t>(wide.size()) + 1;
    return r;
}

HdResult WideToAnsi(char* buffer, const wchar_t* text, uint32_t* length, uint32_t bufferSize) {
    if (length)
        *length = 0;
    if (!buffer || !text || bufferSize == 0)
        return HD_E_INVALIDARG;
    std::string utf8 = hdauthor::WideToUtf8(text);
    // The size is counted in UTF-8 bytes plus the terminator: a single U+20AC needs a buffer of 4.
    // *length stays 0 when the text does not fit.
    if (utf8.size() + 1 > bufferSize) {
        buffer[0] = '\0';
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, utf8.c_str(), utf8.size() + 1);
    if (length)
        *length = static_cast<uint32_t>(utf8.size());
    return HD_OK;
}

HdResult IniReadInt(const wchar_t* file, const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                    int32_t* value) {
    if (!value)
        return HD_OK;
    std::string f = hdauthor::WideToUtf8(file), s = hdauthor::WideToUtf8(section),
                k = hdauthor::WideToUtf8(key);
    *value = static_cast<int32_t>(GetPrivateProfileIntA(s.c_str(), k.c_str(), defaultValue, f.c_str()));
    return HD_OK;
}

HdResult IniWriteString(const wchar_t* file, const wchar_t* section, const wchar_t* key,
                        const wchar_t* value) {
    if (!file || !section)
        return HD_E_INVALIDARG;
    std::string f = hdauthor::WideToUtf8(file), s = hdauthor::WideToUtf8(section),
                k = hdauthor::WideToUtf8(key), v = hdauthor::WideToUtf8(value);
    // Null key and value are passed on as null, not as the empty strings they were converted to,
    // because Windows gives null a meaning: a null key removes the whole section, a null value
    // removes the key.
    if (!WritePrivateProfileStringA(s.c_str(), key ? k.c_str() : nullptr, value ? v.c_str() : nullptr,
                                    f.c_str()))
        return GetLastError() ? GetLastError() : HD_E_FAIL;
    return HD_OK;
}
