// Writing profile files: values, whole sections, structures, deletions.
#include "win32/profile.h"

#include "profile_document.h"
#include "win32/errors.h"

#include <cstring>
#include <string>
#include <vector>

using namespace win32::profile;

namespace {

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that would change the file's structure (a line break starting a new line,
// a key that reads back as a header, a comment or another key) are refused.
bool ValidSection(LPCSTR section) {
    return !HasLineBreak(section);
}

bool ValidKey(std::string_view key) {
    std::string_view t = Trim(key);
    return !t.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && t[0] != '[' &&
           t[0] != ';';
}

BOOL Refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL Update(LPCSTR fileName, const std::function<bool(Document&)>& change) {
    return UpdateProfile(ResolveProfilePath(fileName), change) ? TRUE : FALSE;
}

} // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section) {
        // All three null asks to flush the cache; writes are never cached here, and the
        // function answers FALSE after a flush as documented.
        if (!key && !value)
            return FALSE;
        return Refuse();
    }
    if (!ValidSection(section))
        return Refuse();
    if (!key)
        return Update(fileName, [&](Document& d) { return d.DeleteSection(section); });
    if (!ValidKey(key))
        return Refuse();
    if (!value)
        return Update(fileName, [&](Document& d) { return d.DeleteKey(section, key); });
    if (HasLineBreak(value))
        return Refuse();
    return Update(fileName, [&](Document& d) { return d.SetValue(section, key, value); });
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName) {
    if (!section || !ValidSection(section))
        return Refuse();
    if (!entries)
        return Update(fileName, [&](Document& d) { return d.DeleteSection(section); });
    std::vector<std::string> lines;
    for (const char* p = entries; *p; p += std::strlen(p) + 1) {
        std::string_view line(p);
        std::string_view t = Trim(line);
        if (HasLineBreak(line) || (!t.empty() && t[0] == '['))
            return Refuse();
        lines.emplace_back(line);
    }
    return Update(fileName, [&](Document& d) { return d.ReplaceSection(section, lines); });
}

BOOL WritePrivateProfileStructA(LPCSTR section, LPCSTR key, LPCVOID data, UINT size, LPCSTR fileName) {
    if (!data)
        return WritePrivateProfileStringA(section, key, nullptr, fileName);
    static const char kHex[] = "0123456789ABCDEF";
    const BYTE* bytes = static_cast<const BYTE*>(data);
    std::string text;
    text.reserve(2 * (static_cast<size_t>(size) + 1));
    BYTE sum = 0;
    for (UINT i = 0; i < size; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
        sum = static_cast<BYTE>(sum + bytes[i]);
    }
    text += kHex[sum >> 4];
    text += kHex[sum & 15];
    return WritePrivateProfileStringA(section, key, text.c_str(), fileName);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, "win.ini");
}
