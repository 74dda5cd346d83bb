// The version mark of a procedure or trigger: its size, version and description, kept as the
// object's comment "<size> <version> <description>".
#pragma once

#include <cstdint>
#include <string>

namespace woxdba {

struct VersionMark {
    uint32_t size = 104;
    int32_t version = 0;
    char description[96] = {};
};

VersionMark MakeVersionMark(int32_t version, const char* description);
// The comment text that stores the mark.
std::string FormatVersionMark(const VersionMark& mark);
// False for a comment that holds no mark (missing, garbage, a size or version that is no number).
bool ParseVersionMark(const std::string& text, VersionMark& mark);
// An object whose stored comment is no mark, or a mark of an older version, is rewritten.
bool IsOutdated(const bool storedIsNull, const std::string& stored, int32_t programVersion);

} // namespace woxdba
