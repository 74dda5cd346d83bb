// Reading profile files: values, integers, section and key lists, sections and structures.
#include "win32/profile.h"

#include "hex_digit.h"
#include "profile_document.h"
#include "win32/errors.h"

#include <cstring>
#include <string>
#include <vector>

using namespace win32::profile;

namespace {

// Copies a value: at most size - 1 bytes and a terminator; the length copied.
DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    // The terminator counts towards size: "abc" fits in 4 bytes and gives 3, while a size of 3
    // stores "ab" and gives 2.
    if (value.size() + 1 <= size) {
        std::memcpy(buffer, value.c_str(), value.size() + 1);
        return static_cast<DWORD>(value.size());
    }
    std::memcpy(buffer, value.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
}

// Copies a double-null list; a list that does not fit is cut, ends with two nulls and
// gives size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    std::string all;
    for (const std::string& item : items) {
        all += item;
        all += '\0';
    }
    // Each item carries its own null and the list needs one more: "a" and "bc" make 5 bytes, need
    // a size of 6 and return 5.
    if (all.size() + 1 <= size) {
        std::memcpy(buffer, all.data(), all.size());
        buffer[all.size()] = '\0';
        // An empty list has no item null to pair with the final one, so a second is written where
        // there is room.
        if (all.empty() && size > 1)
            buffer[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    // One byte cannot hold two nulls, and size - 2 would wrap around in unsigned arithmetic.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // The cut may fall inside an item: "a" and "bc" in 5 bytes keep "a", a null and "b", then two
    // nulls, and return 3.
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

// Takes off one pair of matching quotes. A lone quote or two different ones stay as part of the
// value.
void StripQuotes(std::string& value) {
    size_t n = value.size();
    if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0])
        value = value.substr(1, n - 2);
}

// The value of a key with the profile rules applied, or false.
bool LookUp(LPCSTR section, LPCSTR key, LPCSTR fileName, std::string& value) {
    std::shared_ptr<const Document> doc;
    // The result can be ignored because ReadProfile sets doc to an empty document on failure, so
    // the lookup just finds nothing. Callers must rule out a null section or key first, as
    // GetValue turns them into string views.
    ReadProfile(ResolveProfilePath(fileName), doc);
    if (!doc->GetValue(section, key, value))
        return false;
    StripQuotes(value);
    return true;
}

// Leading blanks, a sign, an optional 0x/0o/0b prefix and digits, modulo 2^32, as the system's
// text-to-integer conversion reads them.
UINT ParseProfileInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned base = 10;
    // A prefix needs a character after the zero, so "0" alone is read as decimal.
    if (i + 1 < text.size() && text[i] == '0') {
        char p = text[i + 1];
        base = (p == 'x' || p == 'X') ? 16 : (p == 'o' || p == 'O') ? 8 : (p == 'b' || p == 'B') ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    UINT result = 0;
    for (; i < text.size(); ++i) {
        int d = win32::HexDigitValue(text[i]);
        // Reading stops at the first character that is no digit in this base: "12abc" gives 12 and
        // "0x1F" gives 31.
        if (d < 0 || static_cast<unsigned>(d) >= base)
            break;
        result = result * base + static_cast<UINT>(d);
    }
    // Negation wraps in unsigned arithmetic: "-5" gives 4294967291, which is -5 again when cast to
    // INT.
    return negative ? 0u - result : result;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    if (!buffer || size == 0)
        return 0;
    // Cleared so that an error found after the call comes from this call and not from an earlier
    // one.
    SetLastError(ERROR_SUCCESS);
    std::shared_ptr<const Document> doc;
    if (!section) {
        ReadProfile(ResolveProfilePath(fileName), doc);
        return CopyList(doc->SectionNames(), buffer, size);
    }
    // Gives the key names without values; a missing section gives an empty list.
    if (!key) {
        ReadProfile(ResolveProfilePath(fileName), doc);
        return CopyList(doc->SectionLines(section, false), buffer, size);
    }
    std::string value;
    if (!LookUp(section, key, fileName, value)) {
        // The default without its trailing blanks.
        value = defaultValue ? defaultValue : "";
        // Spaces alone are dropped, so a trailing tab stays. Quotes in the default stay too, since
        // StripQuotes runs only on values found in the file.
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        // Set before CopyValue, so a default that is cut short ends with ERROR_MORE_DATA instead.
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return CopyValue(value, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    std::string value;
    // An empty value gives the default, but text with no leading digits, such as "abc", counts as
    // found and gives 0.
    if (!section || !key || !LookUp(section, key, fileName, value) || value.empty())
        return static_cast<UINT>(defaultValue);
    return ParseProfileInt(value);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    std::shared_ptr<const Document> doc;
    ReadProfile(ResolveProfilePath(fileName), doc);
    return CopyList(doc->SectionNames(), buffer, size);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0)
        return 0;
    if (!section) {
        buffer[0] = '\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::shared_ptr<const Document> doc;
    ReadProfile(ResolveProfilePath(fileName), doc);
    // Values come as stored, with their quotes, because this path does not go through LookUp.
    return CopyList(doc->SectionLines(section, true), buffer, size);
}

BOOL GetPrivateProfileStructA(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName) {
    std::string value;
    if (!section || !key || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!LookUp(section, key, fileName, value)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The bytes in hexadecimal and then their checksum byte (the sum of the bytes).
    if (value.size() != 2 * (static_cast<size_t>(size) + 1)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    // For the two bytes 01 and FF the sum is 100 in hexadecimal, cut to 00, so the value is
    // "01FF00": three bytes, six digits.
    std::vector<BYTE> bytes(size + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int hi = win32::HexDigitValue(value[2 * i]), lo = win32::HexDigitValue(value[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        bytes[i] = static_cast<BYTE>(hi * 16 + lo);
    }
    BYTE sum = 0;
    for (UINT i = 0; i < size; ++i)
        sum = static_cast<BYTE>(sum + bytes[i]);
    // The caller's data is written only after this check, so a failed call leaves it untouched.
    if (sum != bytes[size]) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (size)
        std::memcpy(data, bytes.data(), size);
    return TRUE;
}

// The bare name makes ResolveProfilePath look in the configuration folder.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
    return GetPrivateProfileIntA(section, key, defaultValue, "win.ini");
}
