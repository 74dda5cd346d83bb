// GUID text forms: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", narrow and wide, and CoCreateGuid.
#include "objbase.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace com {
namespace {

constexpr size_t kTextLength = 38; // without the terminator

int HexValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The sixteen bytes in text order.
void ToBytes(REFGUID g, BYTE out[16]) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<BYTE>(g.Data1 >> (24 - 8 * i));
    out[4] = static_cast<BYTE>(g.Data2 >> 8);
    out[5] = static_cast<BYTE>(g.Data2);
    out[6] = static_cast<BYTE>(g.Data3 >> 8);
    out[7] = static_cast<BYTE>(g.Data3);
    std::memcpy(out + 8, g.Data4, 8);
}

GUID FromBytes(const BYTE b[16]) {
    GUID g{};
    g.Data1 = (static_cast<DWORD>(b[0]) << 24) | (static_cast<DWORD>(b[1]) << 16) |
              (static_cast<DWORD>(b[2]) << 8) | b[3];
    g.Data2 = static_cast<WORD>((b[4] << 8) | b[5]);
    g.Data3 = static_cast<WORD>((b[6] << 8) | b[7]);
    std::memcpy(g.Data4, b + 8, 8);
    return g;
}

// Where the hex digit pairs of the sixteen bytes sit in the text form.
constexpr size_t kPairAt[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};

template <typename Char> bool Parse(const Char* text, size_t length, GUID* out) {
    if (length != kTextLength || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    BYTE bytes[16];
    for (size_t i = 0; i < 16; ++i) {
        int hi = HexValue(static_cast<char32_t>(text[kPairAt[i]]));
        int lo = HexValue(static_cast<char32_t>(text[kPairAt[i] + 1]));
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    *out = FromBytes(bytes);
    return true;
}

size_t WideLength(LPCOLESTR s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

std::string GuidToString(REFGUID guid) {
    static const char kHex[] = "0123456789ABCDEF";
    BYTE bytes[16];
    ToBytes(guid, bytes);
    std::string text = "{00000000-0000-0000-0000-000000000000}";
    for (size_t i = 0; i < 16; ++i) {
        text[kPairAt[i]] = kHex[bytes[i] >> 4];
        text[kPairAt[i] + 1] = kHex[bytes[i] & 15];
    }
    return text;
}

bool GuidFromString(std::string_view text, GUID* out) {
    return out && Parse(text.data(), text.size(), out);
}

bool GuidLess::operator()(REFGUID a, REFGUID b) const {
    BYTE x[16], y[16];
    ToBytes(a, x);
    ToBytes(b, y);
    return std::memcmp(x, y, 16) < 0;
}

} // namespace com

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
    if (!buffer || size < static_cast<int>(com::kTextLength + 1))
        return 0;
    std::string text = com::GuidToString(guid);
    for (size_t i = 0; i <= text.size(); ++i)
        buffer[i] = static_cast<OLECHAR>(i < text.size() ? text[i] : 0);
    return static_cast<int>(text.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text)
        return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc((com::kTextLength + 1) * sizeof(OLECHAR)));
    if (!*text)
        return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *text, static_cast<int>(com::kTextLength + 1));
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
    return StringFromCLSID(iid, text);
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    if (!text) {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    GUID g;
    if (!com::Parse(text, com::WideLength(text), &g))
        return CO_E_CLASSSTRING;
    *clsid = g;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
    if (!iid)
        return E_INVALIDARG;
    if (!text) {
        *iid = IID_NULL;
        return S_OK;
    }
    GUID g;
    if (!com::Parse(text, com::WideLength(text), &g))
        return CO_E_IIDSTRING;
    *iid = g;
    return S_OK;
}

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid)
        return E_INVALIDARG;
    BYTE bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes)) {
        ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
        }
        got += static_cast<size_t>(n);
    }
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    *guid = com::FromBytes(bytes);
    return S_OK;
}
