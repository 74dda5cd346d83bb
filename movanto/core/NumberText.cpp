// Numbers in groups of three digits and byte sizes with French units.
#include "core/TextHelpers.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT kUnitKo = 7181;
constexpr UINT kUnitMo = 7182;
constexpr UINT kUnitGo = 7183;

// The sign goes in front of the leading group only; the groups are formed from the magnitude
// (so that INT_MIN and INT64_MIN have one) and the shortest form with a non-zero lead is chosen.
void FormatGrouped(int64_t value, int maxGroups, char* buffer, size_t size) {
    const char* sign = value < 0 ? "-" : "";
    const uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    using ull = unsigned long long;
    const ull g0 = m % 1000, g1 = (m / 1000) % 1000, g2 = (m / 1000000) % 1000, g3 = (m / 1000000000) % 1000;
    if (maxGroups >= 5 && m >= 1000000000000ull)
        std::snprintf(buffer, size, "%s%llu.%03llu.%03llu.%03llu.%03llu", sign,
                      static_cast<ull>(m / 1000000000000ull), g3, g2, g1, g0);
    else if (m >= 1000000000ull)
        std::snprintf(buffer, size, "%s%llu.%03llu.%03llu.%03llu", sign, static_cast<ull>(m / 1000000000ull),
                      g2, g1, g0);
    else if (m >= 1000000ull)
        std::snprintf(buffer, size, "%s%llu.%03llu.%03llu", sign, g2, g1, g0);
    else if (m >= 1000ull)
        std::snprintf(buffer, size, "%s%llu.%03llu", sign, g1, g0);
    else
        std::snprintf(buffer, size, "%s%llu", sign, g0);
}

} // namespace

void FormatGroupedNumber(int32_t value, char* buffer) {
    if (buffer != nullptr)
        FormatGrouped(value, 4, buffer, 16);
}

void FormatGroupedNumber64(int64_t value, char* buffer) {
    if (buffer != nullptr)
        FormatGrouped(value, 5, buffer, 32);
}

void FormatGroupedInt64(int64_t value, char* buffer) {
    FormatGroupedNumber64(value, buffer);
}

int FormatByteSize(int64_t value, int size, char* buffer, double limit, int decimals) {
    if (buffer == nullptr || size <= 0)
        return -1;
    UINT unit = kUnitKo;
    int64_t shown = value;
    if (value < 0) {
        shown = 0;
    } else if (value < 2097152) {
        unit = kUnitKo;
    } else if (value < 2147483648LL) {
        unit = kUnitMo;
        shown = value / 1024;
    } else {
        unit = kUnitGo;
        shown = value / 1048576;
    }
    const float number = static_cast<float>(shown) * (1.0f / 1024.0f);
    if (decimals < 0)
        decimals = 0;
    if (limit > 0.0 && number >= limit && decimals > 0)
        --decimals;
    CString unitText;
    LoadResourceText(unitText, unit);
    char format[32];
    std::snprintf(format, sizeof(format), "%%.%df %%s", decimals);
    const int n = std::snprintf(buffer, static_cast<size_t>(size), format, static_cast<double>(number),
                                static_cast<const char*>(unitText));
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return n < size ? n : size - 1;
}

bool IsZeroText(const char* text) {
    if (text == nullptr)
        return false;
    const char* p = text;
    while (*p == ' ')
        ++p;
    if (*p == '-')
        ++p;
    while (*p == ' ')
        ++p;
    if (*p != '0')
        return false;
    while (*p == '0')
        ++p;
    return *p == '\0';
}
