/*
 * Turns bytes into Base64 text and back in two layers. The lower one works on zero-terminated text
 * and caller buffers with 32-bit sizes; its length count and its decoder both read through
 * ReadGroup, so they agree on skipped characters and on where a text ends. The upper one wraps it
 * for std::string and std::vector: encoding asks for the size first and then encodes, while
 * decoding checks the strict form itself, because ReadGroup accepts more than that. Nothing is
 * shared between calls.
 */
#include "core/Base64.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The larger of three times the length and the text with its zero: 1 byte needs 5, 10 bytes need
// 30 although their text takes only 17.
int64_t RequiredSize(int64_t length) {
    const int64_t text = (length + 2) / 3 * 4 + 1;
    return 3 * length > text ? 3 * length : text;
}

// One group of four characters read from *p (tabs, line feeds and carriage returns skipped before
// each character). The group's bytes go to bytes[]; count is 0 at the text's end, 1..3 for the
// bytes it holds (1 or 2 end the text), -1 for a character outside the alphabet.
struct Group {
    int count = 0;
    uint8_t bytes[3] = {};
    bool last = false;
};

// Leaves p on the character returned; the caller steps over it once accepted, so p never passes
// the terminating zero.
char NextChar(const char*& p) {
    while (*p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return *p;
}

Group ReadGroup(const char*& p) {
    Group g;
    int v[4] = {};
    char c = NextChar(p);
    if (c == '\0') {
        g.last = true;
        return g;
    }
    for (int k = 0; k < 4; ++k) {
        if (k > 0)
            c = NextChar(p);
        // Padding counts only in the third or fourth place: k = 2 leaves one byte, k = 3 two. What
        // follows this '=' is not read.
        if (k >= 2 && c == '=') {
            ++p;
            g.count = k - 1;
            g.last = true;
            break;
        }
        // A text that ends inside a group lands here as well, since the zero is outside the
        // alphabet.
        v[k] = ValueOf(c);
        if (v[k] < 0) {
            g.count = -1;
            return g;
        }
        ++p;
        if (k == 3)
            g.count = 3;
    }
    // Four 6-bit values make 24 bits: "QUJD" is 16, 20, 9, 3, which gives 0x414243, the bytes
    // "ABC". Places not read are still zero.
    const uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    g.bytes[0] = static_cast<uint8_t>(bits >> 16);
    g.bytes[1] = static_cast<uint8_t>(bits >> 8);
    g.bytes[2] = static_cast<uint8_t>(bits);
    // When line breaks follow the last group this stays false, and the next call reports the end
    // with a count of 0.
    if (!g.last && *p == '\0')
        g.last = true;
    return g;
}

} // namespace

int32_t Base64Encode(const void* data, int32_t length, char* text, int32_t* size) {
    if (!size || length < 0 || (!data && length > 0))
        return -1;
    // Computed in 64 bits, as three times the length can pass the 32-bit range.
    const int64_t required = RequiredSize(length);
    if (required > INT32_MAX)
        return -1;
    if (!text) {
        *size = static_cast<int32_t>(required);
        return 0;
    }
    if (*size < required)
        return -1;
    const auto* p = static_cast<const uint8_t*>(data);
    char* out = text;
    int32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    // A single byte fills one character and two bits of the next, the rest being zero: 0x41
    // becomes "QQ==".
    if (length - i == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = '=';
        *out++ = '=';
    } else if (length - i == 2) {
        const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = '=';
    }
    *out = '\0';
    return static_cast<int32_t>(out - text) + 1;
}

int32_t Base64DecodedLength(const char* text) {
    if (!text)
        return -1;
    int64_t count = 0;
    for (;;) {
        // ReadGroup advances text itself, which is what moves the loop on.
        const Group g = ReadGroup(text);
        if (g.count < 0)
            return -1;
        count += g.count;
        if (count > INT32_MAX)
            return -1;
        if (g.last)
            return static_cast<int32_t>(count);
    }
}

int32_t Base64Decode(const char* text, void* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return -1;
    if (!text)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t written = 0;
    while (written < size) {
        const Group g = ReadGroup(text);
        // Bytes of earlier groups stay in the buffer and are counted in the result, even when this
        // group is bad.
        if (g.count <= 0 || g.count > size - written)
            break;
        std::memcpy(out + written, g.bytes, static_cast<size_t>(g.count));
        written += g.count;
        if (g.last)
            break;
    }
    return written;
}

std::string EncodeBase64(const void* data, size_t size) {
    // Keeps three times the size within 32 bits; a larger input gives an empty string.
    if (size > INT32_MAX / 3)
        return {};
    int32_t needed = 0;
    Base64Encode(data, static_cast<int32_t>(size), nullptr, &needed);
    std::string text(static_cast<size_t>(needed), '\0');
    const int32_t n = Base64Encode(data, static_cast<int32_t>(size), text.data(), &needed);
    // The result of Base64Encode counts the terminating zero, and the string was sized for the
    // larger requirement, so it is cut to the text alone.
    text.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return text;
}

// Judges by the length and up to two trailing '=' only, not by the other characters: "QQ==" gives
// 3 - 2 = 1.
int64_t DecodedBase64Length(const char* text, size_t length) {
    if (!text || length % 4 != 0)
        return -1;
    size_t pad = 0;
    while (pad < 2 && pad < length && text[length - 1 - pad] == '=')
        ++pad;
    return static_cast<int64_t>(length / 4 * 3 - pad);
}

bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out) {
    const int64_t decoded = DecodedBase64Length(text, length);
    if (decoded < 0 || !out || length > INT32_MAX)
        return false;
    // A failure from here on leaves the vector empty; the earlier one leaves it as it was.
    out->clear();
    // Canonical form: alphabet characters only, '=' only as the padding the length counts, and
    // zero bits behind the last byte.
    const size_t pad = length / 4 * 3 - static_cast<size_t>(decoded);
    for (size_t i = 0; i < length - pad; ++i)
        if (ValueOf(text[i]) < 0)
            return false;
    if (pad > 0) {
        // With one '=' the last character carries two spare bits, with two it carries four. "QR=="
        // is refused because R is 17 and its low bits are not zero, though it would decode to the
        // same byte as "QQ==".
        const int last = ValueOf(text[length - pad - 1]);
        if ((pad == 1 && (last & 3) != 0) || (pad == 2 && (last & 15) != 0))
            return false;
    }
    // Base64Decode refuses a size of 0, so the empty text ends here.
    if (decoded == 0)
        return true;
    // The group reader needs a terminating zero, which the caller's text need not have.
    const std::string copy(text, length);
    out->resize(static_cast<size_t>(decoded));
    if (Base64DecodedLength(copy.c_str()) != decoded ||
        Base64Decode(copy.c_str(), out->data(), static_cast<int32_t>(decoded)) != decoded) {
        out->clear();
        return false;
    }
    return true;
}
