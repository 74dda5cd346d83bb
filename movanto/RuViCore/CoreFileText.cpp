// Message and path checks shared by the units of the core file layer.
#include "RuViCore/CoreFileText.h"

#include "core/TextHelpers.h"

#include <cstdarg>
#include <cstring>

namespace corefile {

namespace {

// Turns string resources into formatted text, returned or shown in a requester, and checks paths
// before they reach fixed buffers. A failed format yields an empty string.
std::string FormatV(UINT id, va_list args) {
    std::string text;
    if (win32::FormatWindowsV(text, LoadResStringDefault(id, ""), args) < 0)
        text.clear();
    return text;
}

} // namespace

std::string FormatResourceText(UINT id, ...) {
    va_list args;
    va_start(args, id);
    std::string text = FormatV(id, args);
    va_end(args);
    return text;
}

void ShowResourceMessage(UINT id, ...) {
    va_list args;
    va_start(args, id);
    std::string text = FormatV(id, args);
    va_end(args);
    RequesterMessage(text.c_str());
}

// A length of MAX_PATH is already too long because the terminator needs a place. An empty path
// passes, so callers test for it themselves.
bool IsUnusablePath(const char* path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    if (std::strlen(path) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return true;
    }
    return false;
}

} // namespace corefile
