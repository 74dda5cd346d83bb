#include "core/Base64.h"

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

size_t PaddingOf(const char* text, size_t length) {
    size_t pad = 0;
    while (pad < 2 && pad < length && text[length - 1 - pad] == '=')
        ++pad;
    return pad;
}

} // namespace

std::string EncodeBase64(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (size - i == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

int64_t DecodedBase64Length(const char* text, size_t length) {
    if (!text || length % 4 != 0)
        return -1;
    return static_cast<int64_t>(length / 4 * 3 - PaddingOf(text, length));
}

bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out) {
    const int64_t decoded = DecodedBase64Length(text, length);
    if (decoded < 0 || !out)
        return false;
    out->clear();
    out->reserve(static_cast<size_t>(decoded));
    const size_t pad = PaddingOf(text, length);
    for (size_t i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int d;
            if (c == '=') {
                if (!last || k < 4 - pad)
                    return false;
                d = 0;
            } else if ((d = ValueOf(c)) < 0) {
                return false;
            }
            v = v << 6 | static_cast<uint32_t>(d);
        }
        const size_t bytes = last ? 3 - pad : 3;
        // The bits behind the last byte must be zero (canonical text).
        if (last && pad == 1 && (v & 0xFF) != 0)
            return false;
        if (last && pad == 2 && (v & 0xFFFF) != 0)
            return false;
        out->push_back(static_cast<uint8_t>(v >> 16));
        if (bytes > 1)
            out->push_back(static_cast<uint8_t>(v >> 8));
        if (bytes > 2)
            out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}
