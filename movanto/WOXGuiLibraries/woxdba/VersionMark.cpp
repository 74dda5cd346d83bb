#include "VersionMark.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace woxdba {

VersionMark MakeVersionMark(int32_t version, const char* description) {
    VersionMark m;
    m.version = version;
    if (description)
        std::strncpy(m.description, description, sizeof m.description - 1);
    return m;
}

std::string FormatVersionMark(const VersionMark& mark) {
    return std::to_string(mark.size) + " " + std::to_string(mark.version) + " " + mark.description;
}

namespace {
bool ReadNumber(const char*& p, long long& out) {
    if (!(*p == '-' || (*p >= '0' && *p <= '9')))
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(p, &end, 10);
    if (errno || end == p || (*end != ' ' && *end != 0))
        return false;
    p = end;
    return true;
}
} // namespace

bool ParseVersionMark(const std::string& text, VersionMark& mark) {
    if (text.find('\0') != std::string::npos)
        return false;
    const char* p = text.c_str();
    long long size = 0, version = 0;
    if (!ReadNumber(p, size) || size < 0 || size > 0xFFFFFFFFll || *p != ' ')
        return false;
    ++p;
    if (!ReadNumber(p, version) || version < INT32_MIN || version > INT32_MAX)
        return false;
    if (*p == ' ')
        ++p;
    mark = VersionMark{};
    mark.size = static_cast<uint32_t>(size);
    mark.version = static_cast<int32_t>(version);
    std::strncpy(mark.description, p, sizeof mark.description - 1);
    return true;
}

bool IsOutdated(const bool storedIsNull, const std::string& stored, int32_t programVersion) {
    if (programVersion <= 0)
        return false;
    VersionMark mark;
    if (storedIsNull || !ParseVersionMark(stored, mark))
        return true;
    return mark.size >= 104 && mark.version < programVersion;
}

} // namespace woxdba
