// Formatting of log lines: the time stamp and the program's Windows-style printf formats.
#include "core/LoggerImpl.h"
#include "core/LoggerFormat.h"

#include <cstdio>
#include <cstring>
#include <string>

int FormatLogTimeStamp(const SYSTEMTIME& time, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    int n = std::snprintf(buffer, static_cast<size_t>(size), "%.4d/%.2d/%.2d %.2d:%.2d:%.2d: ", time.wYear,
                          time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
    if (n < 0)
        return 0;
    return n < size ? n : size - 1;
}

namespace {

// Rewrites the size prefixes that mean something else on Windows: "l" before an integer
// conversion is 32-bit there, "I64" is 64-bit, "I32" 32-bit and "I" alone pointer-sized. The
// result is never longer than the format, so out needs strlen(format) + 1 bytes. False when the
// format needs no change.
bool TranslateFormat(const char* format, char* out) {
    bool changed = false;
    const char* p = format;
    char* o = out;
    for (;;) {
        const char* pct = std::strchr(p, '%');
        size_t span = pct ? static_cast<size_t>(pct - p) : std::strlen(p);
        std::memcpy(o, p, span);
        o += span;
        p += span;
        if (!pct)
            break;
        *o++ = *p++;
        if (*p == '%') {
            *o++ = *p++;
            continue;
        }
        while (logformat::IsFieldChar(*p))
            *o++ = *p++;
        logformat::WindowsPrefix prefix = logformat::ReadWindowsPrefix(p);
        p += prefix.length;
        switch (prefix.size) {
        case logformat::WindowsSize::None:
            continue;
        case logformat::WindowsSize::Bits64:
            *o++ = 'l';
            *o++ = 'l';
            break;
        case logformat::WindowsSize::Bits32:
            break;
        case logformat::WindowsSize::PointerSized:
            *o++ = 'z';
            break;
        }
        changed = true;
    }
    *o = '\0';
    return changed;
}

} // namespace

int LogVFormat(char* buffer, size_t size, const char* format, va_list args) {
    if (!buffer || size == 0)
        return -1;
    buffer[0] = '\0';
    if (!format)
        return -1;
    // Trace formats are short: their rewritten copy lives on the stack.
    char local[512];
    std::string heap;
    const char* use = format;
    if (std::strpbrk(format, "lI")) {
        size_t length = std::strlen(format);
        char* out = local;
        if (length >= sizeof(local)) {
            heap.resize(length + 1);
            out = heap.data();
        }
        if (TranslateFormat(format, out))
            use = out;
    }
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, size, use, copy);
    va_end(copy);
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return n < static_cast<int>(size) ? n : static_cast<int>(size) - 1;
}
