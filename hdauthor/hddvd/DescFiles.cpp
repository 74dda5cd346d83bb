// The profile read of text keys and the error log of the description parsers.
#include "hddvd/DescTokenizer.h"

#include "support/HdString.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace hdauthor {

namespace {

// Profile files are read through the narrow functions; wide texts cross as UTF-8.
bool ToUtf8(LPCWSTR text, std::string* out) {
    // Passing -1 makes the count include the terminating zero, so even an empty text gives 1 and 0
    // can only mean failure. The terminator is cut off again after the conversion.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return false;
    out->assign(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out->data(), n, nullptr, nullptr) != n)
        return false;
    out->resize(static_cast<size_t>(n - 1));
    return true;
}

// GetLastError can be 0 even after a failure, and callers would take 0 for success, so E_FAIL
// stands in for it.
uint32_t ErrorOrFail() {
    const DWORD e = GetLastError();
    return e ? e : static_cast<uint32_t>(E_FAIL);
}

} // namespace

// Fetches one profile value and returns it as a single word. The outputs are cleared first and
// filled only at the end, so after a late error *text is empty, not stale.
uint32_t ReadDescWord(LPCWSTR section, LPCWSTR key, LPCWSTR file, std::u16string* text, uint32_t* length) {
    if (!section || !key || !file || !text)
        return kDescErrInvalidArg;
    text->clear();
    if (length)
        *length = 0;
    constexpr DWORD kSize = 4096; // code units, terminator included
    std::u16string value;
    try {
        std::string s, k, f;
        if (!ToUtf8(section, &s) || !ToUtf8(key, &k) || !ToUtf8(file, &f))
            return kDescErrInvalidArg;
        // One UTF-16 unit takes at most three bytes in UTF-8, so this holds kSize units and a
        // terminator.
        std::vector<char> narrow(kSize * 3 + 1);
        const DWORD got = GetPrivateProfileStringA(s.c_str(), k.c_str(), "", narrow.data(),
                                                   static_cast<DWORD>(narrow.size()), f.c_str());
        // A key that is missing and one with an empty value look the same here: both succeed with
        // an empty text and length 0.
        if (got == 0)
            return 0; // absent
        std::vector<WCHAR> wide(static_cast<size_t>(got) + 1);
        int n = MultiByteToWideChar(CP_UTF8, 0, narrow.data(), static_cast<int>(got), wide.data(),
                                    static_cast<int>(wide.size()));
        if (n <= 0)
            return ErrorOrFail();
        // Longer values are cut to 4095 units without an error.
        if (n > static_cast<int>(kSize - 1))
            n = static_cast<int>(kSize - 1);
        value.assign(wide.data(), static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return static_cast<uint32_t>(E_OUTOFMEMORY);
    }
    LPCWSTR cursor = value.c_str();
    DescToken token;
    // Separator 0 turns punctuation and blanks into ordinary word characters, so the word runs up
    // to a tab or the end of the value. Control characters in it are still refused.
    uint32_t err = NextDescToken(&cursor, 0, &token);
    if (err)
        return err;
    if (token.kind != kTokWord)
        return kDescErrStringExpected;
    if (length)
        *length = token.length;
    text->swap(token.text);
    return 0;
}

std::string DescFullPath(const wchar_t* file) {
    if (!file || !*file)
        return {};
    const std::string name = WideToUtf8(file);
    const DWORD need = GetFullPathNameA(name.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return name; // left to the profile read, which then finds nothing
    // The first call returns the size with the terminator, the second the length without it. A
    // result that does not fit, as when the current directory changed in between, falls back to
    // the name as given.
    std::vector<char> full(need + 1);
    const DWORD got = GetFullPathNameA(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    return got == 0 || got >= full.size() ? name : std::string(full.data(), got);
}

// Resolves a path from a description against the folder of that description. With
// "/work/disc.ini", the value "clips\a.264" becomes "/work/clips/a.264". Values that start with a
// slash of either kind are returned without the folder, and an empty value stays empty.
std::wstring DescValuePath(const std::string& descFullPath, const std::u16string& value) {
    std::wstring path = DescWideOf(value);
    if (path.empty())
        return path;
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    if (path[0] == L'/')
        return path;
    // The slash itself is kept by the + 1 below, so the two parts join directly.
    const size_t slash = descFullPath.rfind('/');
    if (slash == std::string::npos)
        return path;
    return Utf8ToWide(descFullPath.substr(0, slash + 1).c_str()) + path;
}

uint32_t AppendErrorToLog(uint32_t code, LPCWSTR logFile) {
    if (!logFile)
        return kDescErrInvalidArg;
    std::string name;
    if (!ToUtf8(logFile, &name))
        return kDescErrInvalidArg;
    // OPEN_ALWAYS creates the log on first use and otherwise keeps its content; the seek to the
    // end is what makes the write an append.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ErrorOrFail();
    SetFilePointer(h, 0, nullptr, FILE_END);
    char line[32];
    const int n = std::snprintf(line, sizeof line, "Error: %08x - \r\n", code);
    // UTF-16 little-endian, no byte-order mark.
    uint8_t bytes[64];
    DWORD count = 0;
    for (int i = 0; i < n; ++i) {
        // The text is plain ASCII, so a zero high byte is enough to widen it. The line is 20
        // characters long, which makes 40 bytes and fits the buffer.
        bytes[count++] = static_cast<uint8_t>(line[i]);
        bytes[count++] = 0;
    }
    DWORD written = 0;
    WriteFile(h, bytes, count, &written, nullptr); // write errors are not reported
    CloseHandle(h);
    return 0;
}

} // namespace hdauthor
