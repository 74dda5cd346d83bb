#include "win32/shellpath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxPath = 260;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The offset of the first separator at or after from, or npos.
size_t NextSeparator(const char* path, size_t from) {
    for (size_t i = from; path[i]; ++i)
        if (IsSeparator(path[i]))
            return i;
    return std::string::npos;
}

bool IsSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

BOOL PathIsUNCA(LPCSTR path) {
    return path && IsSeparator(path[0]) && IsSeparator(path[1]);
}

BOOL PathIsUNCServerA(LPCSTR path) {
    return PathIsUNCA(path) && NextSeparator(path, 2) == std::string::npos;
}

BOOL PathIsUNCServerShareA(LPCSTR path) {
    if (!PathIsUNCA(path))
        return FALSE;
    const size_t share = NextSeparator(path, 2);
    return share != std::string::npos && share > 2 && path[share + 1] &&
           NextSeparator(path, share + 1) == std::string::npos;
}

BOOL PathIsURLA(LPCSTR path) {
    if (!path || !IsSchemeChar(path[0], true))
        return FALSE;
    size_t i = 1;
    while (IsSchemeChar(path[i], false))
        ++i;
    return i >= 2 && std::strncmp(path + i, "://", 3) == 0;
}

LPCSTR PathSkipRootA(LPCSTR path) {
    if (!path || PathIsURLA(path))
        return nullptr;
    if (PathIsUNCA(path)) {
        const size_t share = NextSeparator(path, 2);
        if (share == std::string::npos || share == 2 || !path[share + 1])
            return nullptr;
        const size_t after = NextSeparator(path, share + 1);
        return after == std::string::npos ? path + std::strlen(path) : path + after + 1;
    }
    return IsSeparator(path[0]) ? path + 1 : nullptr;
}

BOOL PathCanonicalizeA(LPSTR out, LPCSTR path) {
    if (!out || !path)
        return FALSE;
    out[0] = '\0';
    // The root stays as written; every component after it keeps the separator that follows it.
    const LPCSTR afterRoot = PathSkipRootA(path);
    size_t begin = afterRoot ? static_cast<size_t>(afterRoot - path) : 0;
    std::string result(path, begin);
    std::vector<std::string> parts; // each component with its trailing separator, if any
    while (path[begin]) {
        size_t end = NextSeparator(path, begin);
        const size_t next = end == std::string::npos ? std::strlen(path) : end + 1;
        if (end == std::string::npos)
            end = next;
        const std::string name(path + begin, end - begin);
        if (name == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (name != ".") {
            parts.emplace_back(path + begin, next - begin);
        }
        begin = next;
    }
    for (const std::string& p : parts)
        result += p;
    if (result.size() >= kMaxPath)
        return FALSE;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return TRUE;
}
