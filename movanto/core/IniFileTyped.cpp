// Typed reads and writes of CWOXIniFile: integers, 64-bit integers, doubles, texts and binary
// blocks stored as hexadecimal text, split into "%s_%d" parts when longer than 500 bytes.
#include "core/IniFile.h"
#include "core/TextHelpers.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A full binary part is 2 * 500 = 1000 hexadecimal digits, which fits here with its terminator; a
// larger part size needs a larger buffer.
constexpr int kTextSize = 1024;
// Two digits per byte. WriteBinary cuts the text at this length, and GetBinary demands it of each
// part before the last.
constexpr size_t kPartChars = 2 * INI_BINARY_PART_BYTES;

std::string PartKey(const char* key, int index) {
    char buffer[kTextSize];
    std::snprintf(buffer, sizeof buffer, "%s_%d", key, index);
    return buffer;
}

} // namespace

int CWOXIniFile::GetIntValue(const char* section, const char* key, int defaultValue, const char* file) {
    return GetInt(section, key, defaultValue, file);
}

// The default travels through GetString as text, so a missing key and a stored number take the
// same parsing path.
int64_t CWOXIniFile::GetInt64(const char* section, const char* key, int64_t defaultValue, const char* file) {
    char def[32];
    std::snprintf(def, sizeof def, "%" PRId64, defaultValue);
    char text[kTextSize];
    GetString(section, key, def, text, sizeof text, file);
    long long value;
    // Only a leading number is needed: "12 items" gives 12, while text that starts with no number
    // gives the default.
    if (std::sscanf(text, "%lld", &value) != 1)
        return defaultValue;
    return static_cast<int64_t>(value);
}

double CWOXIniFile::GetDouble(const char* section, const char* key, double defaultValue, const char* file) {
    char def[64];
    std::snprintf(def, sizeof def, "%lf", defaultValue);
    char text[kTextSize];
    GetString(section, key, def, text, sizeof text, file);
    double value;
    if (std::sscanf(text, "%lf", &value) != 1)
        return defaultValue;
    return value;
}

// GetBinary passes INI_NO_ENTRY as the default and compares the result with it, which is how it
// tells an absent key from a stored one.
CString CWOXIniFile::GetCString(const char* section, const char* key, const char* defaultValue,
                                const char* file) {
    char text[kTextSize];
    GetString(section, key, defaultValue, text, sizeof text, file);
    return CString(text);
}

bool CWOXIniFile::WriteUInt(const char* section, const char* key, UINT value, const char* file) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return WriteString(section, key, text, file);
}

bool CWOXIniFile::WriteInt64(const char* section, const char* key, int64_t value, const char* file) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    return WriteString(section, key, text, file);
}

bool CWOXIniFile::WriteInt(const char* section, const char* key, int value, const char* file) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return WriteString(section, key, text, file);
}

bool CWOXIniFile::WriteDouble(const char* section, const char* key, double value, const char* file) {
    // "%lf" writes all digits before the point: the largest double needs 309 of them, plus sign,
    // point and six decimals.
    char text[512];
    std::snprintf(text, sizeof text, "%lf", value);
    return WriteString(section, key, text, file);
}

// Looks for the block under the plain key first, then under the numbered parts, and decodes what
// it found. With a buffer, *size is the capacity on entry and the bytes stored on return, and a
// block that is too long is cut without failing. With a null buffer, *size only receives the full
// length.
bool CWOXIniFile::GetBinary(const char* section, const char* key, void* buffer, DWORD* size,
                            const void* defaultData, DWORD defaultLength, const char* file) {
    if (!section || !key || !size)
        return false;
    const DWORD capacity = buffer ? *size : 0;
    std::vector<std::string> parts;
    CString whole = GetCString(section, key, INI_NO_ENTRY, file);
    if (whole != INI_NO_ENTRY) {
        parts.push_back(static_cast<const char*>(whole));
    } else {
        for (int i = 0;; ++i) {
            CString part = GetCString(section, PartKey(key, i).c_str(), INI_NO_ENTRY, file);
            if (part == INI_NO_ENTRY)
                break;
            parts.push_back(static_cast<const char*>(part));
        }
        if (!parts.empty()) {
            // A part missing in the middle, or a short part before the last one, means the
            // stored block is damaged: it is not handed out in pieces.
            CString after = GetCString(section, PartKey(key, static_cast<int>(parts.size()) + 1).c_str(),
                                       INI_NO_ENTRY, file);
            // With parts 0 and 1 found, the loop above stopped at 2, so the key tested here is
            // number 3.
            if (after != INI_NO_ENTRY)
                return false;
            // The last part is left out because it may be short.
            for (size_t i = 0; i + 1 < parts.size(); ++i)
                if (parts[i].size() != kPartChars)
                    return false;
        }
    }
    if (parts.empty()) {
        // The default serves only when no entry exists; a damaged block fails instead of falling
        // back to it.
        if (defaultData && defaultLength > 0) {
            DWORD n = buffer ? (defaultLength < capacity ? defaultLength : capacity) : defaultLength;
            if (buffer)
                std::memcpy(buffer, defaultData, n);
            *size = n;
            return true;
        }
        return false;
    }
    DWORD index = 0;
    DWORD stored = 0;
    for (const std::string& text : parts) {
        // From here on a failure leaves *size as it was, though the buffer may already hold the
        // bytes decoded so far.
        if (text.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < text.size(); i += 2) {
            int high = HexDigitValue(text[i]);
            int low = HexDigitValue(text[i + 1]);
            if (high < 0 || low < 0)
                return false;
            // Digits past the capacity are still checked, so a bad one fails the call even when
            // the buffer is full. index counts all bytes, stored only those copied.
            if (buffer && index < capacity) {
                static_cast<BYTE*>(buffer)[index] = static_cast<BYTE>(high * 16 + low);
                ++stored;
            }
            ++index;
        }
    }
    *size = buffer ? stored : index;
    return true;
}

// Up to INI_BINARY_PART_BYTES go under the plain key, longer blocks into numbered parts. The new
// form is written before the old one is removed, so a failed write does not also cost the entries
// of the other form.
bool CWOXIniFile::WriteBinary(const char* section, const char* key, const void* data, DWORD length,
                              const char* file) {
    if (!section || !key || (!data && length > 0))
        return false;
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    try {
        text.resize(static_cast<size_t>(length) * 2);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (DWORD i = 0; i < length; ++i) {
        // High digit first, as GetBinary reads it: byte 175 becomes "af", and 10 * 16 + 15 gives
        // 175 again.
        text[2 * i] = kHex[bytes[i] >> 4];
        text[2 * i + 1] = kHex[bytes[i] & 15];
    }
    // Parts left from an earlier block in the other form would be read instead of (or mixed
    // with) this one, so they go.
    auto removeParts = [&](int from) {
        // Numbers are removed upwards until one is absent; a null text removes the key.
        for (int i = from;; ++i) {
            std::string partKey = PartKey(key, i);
            if (GetCString(section, partKey.c_str(), INI_NO_ENTRY, file) == INI_NO_ENTRY)
                break;
            WriteString(section, partKey.c_str(), nullptr, file);
        }
    };
    if (length <= INI_BINARY_PART_BYTES) {
        bool ok = WriteString(section, key, text.c_str(), file);
        if (ok)
            removeParts(0);
        return ok;
    }
    // Rounds up: 1200 bytes give (1200 + 499) / 500 = 3 parts of 1000, 1000 and 400 digits.
    int count = static_cast<int>((length + INI_BINARY_PART_BYTES - 1) / INI_BINARY_PART_BYTES);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        std::string part = text.substr(static_cast<size_t>(i) * kPartChars, kPartChars);
        ok = WriteString(section, PartKey(key, i).c_str(), part.c_str(), file);
    }
    if (ok) {
        if (GetCString(section, key, INI_NO_ENTRY, file) != INI_NO_ENTRY)
            WriteString(section, key, nullptr, file);
        // Only numbers beyond the new block go: when three parts replace five, 3 and 4 are
        // removed.
        removeParts(count);
    }
    return ok;
}
