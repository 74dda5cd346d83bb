// The Microsoft printf family: Windows format rules over the C library's formatter.
#include "win32/crt.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace win32 {
namespace {

// Rewrites a Windows printf format into one the C library accepts, formats it into a std::string,
// and then copies the text out under the rules of the function that was called.
// TranslateWindowsFormat does the rewriting and FormatWindowsV the formatting; the functions that
// fill a buffer or report a length are built on that pair, and the variadic ones merely open a
// va_list and pass it on. They differ mainly in how they treat text that is too long: cut without
// a terminator, cut with one, or emptied with errno set. No state is kept between calls.
bool IsIntegerConversion(char c) {
    return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X';
}

} // namespace

// Walks the format once, copying plain text and "%%" as they are and rebuilding each conversion
// from its flags, width, precision, size prefix and letter. A null format gives an empty string.
std::string TranslateWindowsFormat(const char* format) {
    std::string out;
    if (!format)
        return out;
    out.reserve(std::strlen(format) + 8);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        // Flags, width and precision pass through unchanged.
        while (*p && std::strchr("-+ #0'", *p))
            out += *p++;
        while (*p && (*p == '*' || (*p >= '0' && *p <= '9')))
            out += *p++;
        if (*p == '.') {
            out += *p++;
            while (*p && (*p == '*' || (*p >= '0' && *p <= '9')))
                out += *p++;
        }
        // Size prefix: Windows' meaning rewritten for the C library.
        std::string size;
        bool wide = false;
        // I64 and I32 have to be tested before the bare I, or "%I64d" would be read as a
        // pointer-sized prefix followed by a stray 6. "%I64d" becomes "%lld", "%I32d" becomes "%d"
        // and "%Iu" becomes "%zu".
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            size = "ll";
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (p[0] == 'I') {
            size = "z";
            p += 1;
        } else if (p[0] == 'l' && p[1] == 'l') {
            size = "ll";
            p += 2;
        } else if (p[0] == 'h' && p[1] == 'h') {
            size = "hh";
            p += 2;
        } else if (p[0] == 'l') {
            p += 1; // long is 32 bits on Windows
            if (*p == 'c' || *p == 's')
                wide = true;
        } else if (p[0] == 'w') {
            p += 1;
            wide = true;
        } else if (p[0] == 'h') {
            p += 1;
            if (*p != 'c' && *p != 's') // "%hs" is a narrow text
                size = "h";
        } else if (p[0] == 'L' || p[0] == 'j' || p[0] == 'z' || p[0] == 't') {
            size = std::string(1, p[0]);
            p += 1;
        }
        char conv = *p;
        if (!conv)
            break;
        ++p;
        if (conv == 'n') {
            // Writing through an argument is never honoured: the pointer is consumed, nothing printed.
            out += ".0s";
            continue;
        }
        if (conv == 'S' || conv == 'C' || (wide && (conv == 's' || conv == 'c'))) {
            // Wide (UTF-16) arguments are never read as the C library's 32-bit characters, which
            // could run past their end; they are read as narrow text.
            out += (conv == 'S' || conv == 's') ? 's' : 'c';
            continue;
        }
        // The z prefix is defined for integer conversions, so "%Ip" goes out as plain "%p".
        if (size == "z" && !IsIntegerConversion(conv))
            size.clear();
        out += size;
        out += conv;
    }
    return out;
}

// Leaves the formatted text in out and returns its length, or returns -1 with out empty when the
// format is null or the first formatting pass fails.
int FormatWindowsV(std::string& out, const char* format, va_list args) {
    out.clear();
    if (!format)
        return -1;
    std::string fmt = TranslateWindowsFormat(format);
    char small[512];
    va_list copy;
    // A pass over a va_list uses it up, and a long text needs two passes, so both work on copies.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt.c_str(), copy);
    va_end(copy);
    if (n < 0)
        return -1;
    // vsnprintf returns the full length without the terminator: 511 still fits the 512-byte
    // buffer, while 512 needs the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
        return n;
    }
    out.resize(static_cast<size_t>(n));
    va_copy(copy, args);
    // The size is n + 1 because vsnprintf also writes a terminator, which lands on the string's
    // own.
    std::vsnprintf(out.data(), static_cast<size_t>(n) + 1, fmt.c_str(), copy);
    va_end(copy);
    return n;
}

int FormatWindows(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatWindowsV(out, format, args);
    va_end(args);
    return n;
}

} // namespace win32

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
    std::string text;
    int n = win32::FormatWindowsV(text, format, args);
    if (n < 0)
        return -1;
    if (!buffer) // a null buffer with count 0 asks for the length
        return count == 0 ? n : -1;
    size_t len = text.size();
    // With count 4, "abc" is copied with its terminator and gives 3. "abcd" fills the buffer
    // without a terminator and gives 4, and "abcde" leaves "abcd" unterminated and gives -1.
    if (len < count) {
        std::memcpy(buffer, text.data(), len + 1);
        return static_cast<int>(len);
    }
    std::memcpy(buffer, text.data(), count);
    return len == count ? static_cast<int>(len) : -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int _vscprintf(const char* format, va_list args) {
    std::string text;
    return win32::FormatWindowsV(text, format, args);
}

int _scprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vscprintf(format, args);
    va_end(args);
    return n;
}

int _vsnprintf_s(char* buffer, size_t size, size_t count, const char* format, va_list args) {
    if (!buffer || size == 0 || !format) {
        errno = EINVAL;
        return -1;
    }
    std::string text;
    int n = win32::FormatWindowsV(text, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        errno = EINVAL;
        return -1;
    }
    // The limit counts characters without the terminator, so it never exceeds size - 1.
    size_t limit = (count == _TRUNCATE) ? size - 1 : std::min(count, size - 1);
    if (text.size() <= limit) {
        std::memcpy(buffer, text.data(), text.size() + 1);
        return n;
    }
    // With size 5, a count of 3 turns "abcdef" into "abc". A count of 10 is not a request to cut,
    // so the same text falls through to the empty buffer and ERANGE.
    if (count == _TRUNCATE || count < size) {
        // Cut to what was asked for (or what fits) and terminated.
        std::memcpy(buffer, text.data(), limit);
        buffer[limit] = '\0';
        return -1;
    }
    buffer[0] = '\0';
    errno = ERANGE;
    return -1;
}

int _snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vsnprintf_s(buffer, size, count, format, args);
    va_end(args);
    return n;
}

int vsprintf_s(char* buffer, size_t size, const char* format, va_list args) {
    if (!buffer || size == 0 || !format) {
        errno = EINVAL;
        return -1;
    }
    std::string text;
    int n = win32::FormatWindowsV(text, format, args);
    // Nothing is truncated here: "abcd" needs size 5, and with size 4 the buffer becomes an empty
    // string and errno ERANGE.
    if (n < 0 || text.size() >= size) {
        buffer[0] = '\0';
        errno = n < 0 ? EINVAL : ERANGE;
        return -1;
    }
    std::memcpy(buffer, text.data(), text.size() + 1);
    return n;
}

int sprintf_s(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, size, format, args);
    va_end(args);
    return n;
}
