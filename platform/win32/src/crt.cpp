// The Microsoft C runtime's path, string and number functions.
#include "win32/crt.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Splits and joins paths, compares and changes text without regard to ASCII case, turns integers
// into digits and back, and copies strings with bounds checks. Private helpers hold the shared
// work: both path splitters cut at the boundaries SplitParts finds, both joiners build through
// JoinPath, and the integer-to-text functions end in UnsignedToText. The _s functions return an
// error code and set errno on EINVAL and ERANGE, leaving a usable destination empty, while their
// plain counterparts cut the path text or trust the caller's buffer. No state is kept between
// calls apart from errno.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Copies at most max - 1 characters of [begin, end) and terminates.
void CopyPart(char* out, size_t max, const char* begin, const char* end) {
    if (!out)
        return;
    // max must be at least 1 here, since max - 1 would wrap at 0. Callers pass either a fixed
    // _MAX_ size or one already checked to be nonzero.
    size_t n = static_cast<size_t>(end - begin);
    if (n > max - 1)
        n = max - 1;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

// Three adjoining ranges over the caller's string: folder up to nameBegin, name up to extBegin,
// extension up to end. Nothing is copied, so the parts are valid only as long as the path is.
struct PathParts {
    const char* dirBegin;
    const char* nameBegin; // end of the folder
    const char* extBegin;  // end of the name
    const char* end;
};

// "a/b.c/d.tar.gz" gives "a/b.c/", "d.tar" and ".gz": the folder keeps its last separator, the
// extension its dot, and dots in folders don't count. Without a dot the extension is empty, and
// ".profile" is all extension. path must not be null.
PathParts SplitParts(const char* path) {
    PathParts p;
    p.dirBegin = path;
    p.end = path + std::strlen(path);
    // One pass back over the last component: its last dot, then the separator before it.
    p.extBegin = p.end;
    const char* c = p.end;
    for (; c > path && !IsSeparator(c[-1]); --c)
        if (c[-1] == '.' && p.extBegin == p.end)
            p.extBegin = c - 1;
    p.nameBegin = c;
    return p;
}

// Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes no more than 64 digits (radix 2), a sign and the terminator. The buffer's size is unknown
// here, so the caller must provide the room.
char* UnsignedToText(uint64_t value, bool negative, char* buffer, int radix) {
    if (!buffer)
        return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char digits[72];
    int n = 0;
    // Digits come out lowest first and are written back in reverse. The test at the end makes 0
    // yield "0" instead of an empty string.
    do {
        int d = static_cast<int>(value % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<unsigned>(radix);
    } while (value);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    *out = '\0';
    return buffer;
}

// Only radix 10 shows a minus sign; other radixes print the two's complement bits. The caller
// passes bits at its type's own width, so _itoa of -1 in radix 16 gives "ffffffff" and _i64toa
// sixteen f's.
char* SignedToText(int64_t value, uint64_t bits, char* buffer, int radix) {
    // Negating in unsigned arithmetic also holds for the smallest int64_t, whose positive value
    // does not fit the signed type.
    if (radix == 10 && value < 0)
        return UnsignedToText(0 - static_cast<uint64_t>(value), true, buffer, radix);
    return UnsignedToText(bits, false, buffer, radix);
}

} // namespace

// The drive is always empty; a prefix such as "C:" stays in the folder or name part. Parts too
// long for their _MAX_ size are cut silently, and any output may be null.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (drive)
        drive[0] = '\0';
    if (!path) {
        if (dir)
            dir[0] = '\0';
        if (fname)
            fname[0] = '\0';
        if (ext)
            ext[0] = '\0';
        return;
    }
    PathParts p = SplitParts(path);
    CopyPart(dir, _MAX_DIR, p.dirBegin, p.nameBegin);
    CopyPart(fname, _MAX_FNAME, p.nameBegin, p.extBegin);
    CopyPart(ext, _MAX_EXT, p.extBegin, p.end);
}

errno_t _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                     size_t fnameSize, char* ext, size_t extSize) {
    auto clearAll = [&] {
        if (drive && driveSize)
            drive[0] = '\0';
        if (dir && dirSize)
            dir[0] = '\0';
        if (fname && fnameSize)
            fname[0] = '\0';
        if (ext && extSize)
            ext[0] = '\0';
    };
    // Each buffer and its size must be given together or left out together (null with 0). This
    // also guarantees that CopyPart never gets a size of 0 for a real buffer.
    if (!path || (drive && !driveSize) || (!drive && driveSize) || (dir && !dirSize) || (!dir && dirSize) ||
        (fname && !fnameSize) || (!fname && fnameSize) || (ext && !extSize) || (!ext && extSize)) {
        clearAll();
        errno = EINVAL;
        return EINVAL;
    }
    PathParts p = SplitParts(path);
    auto fits = [](char* out, size_t size, const char* b, const char* e) {
        return !out || static_cast<size_t>(e - b) < size;
    };
    // All parts are measured before any is written, so a failure never leaves some filled and
    // others not. The comparison is strict to leave room for the terminator.
    if (!fits(dir, dirSize, p.dirBegin, p.nameBegin) || !fits(fname, fnameSize, p.nameBegin, p.extBegin) ||
        !fits(ext, extSize, p.extBegin, p.end)) {
        clearAll();
        errno = ERANGE;
        return ERANGE;
    }
    if (drive)
        drive[0] = '\0';
    CopyPart(dir, dirSize, p.dirBegin, p.nameBegin);
    CopyPart(fname, fnameSize, p.nameBegin, p.extBegin);
    CopyPart(ext, extSize, p.extBegin, p.end);
    return 0;
}

namespace {

// Adds the separator after the folder and the dot before the extension only where missing: "a",
// "b", "txt" gives "a/b.txt". Null or empty parts add nothing, and the drive goes in front as
// given.
std::string JoinPath(const char* drive, const char* dir, const char* fname, const char* ext) {
    std::string out;
    if (drive)
        out += drive;
    if (dir && *dir) {
        out += dir;
        if (!IsSeparator(out.back()))
            out += '/';
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (*ext != '.')
            out += '.';
        out += ext;
    }
    return out;
}

} // namespace

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path)
        return;
    std::string joined = JoinPath(drive, dir, fname, ext);
    CopyPart(path, _MAX_PATH, joined.data(), joined.data() + joined.size());
}

errno_t _makepath_s(char* path, size_t size, const char* drive, const char* dir, const char* fname,
                    const char* ext) {
    if (!path || size == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    std::string joined = JoinPath(drive, dir, fname, ext);
    if (joined.size() >= size) {
        path[0] = '\0';
        errno = ERANGE;
        return ERANGE;
    }
    std::memcpy(path, joined.c_str(), joined.size() + 1);
    return 0;
}

// The result is the difference of the first unequal lowercased bytes, taken as unsigned so that
// bytes above 127 sort after ASCII. A null argument gives 0x7fffffff, which no real comparison
// reaches.
int _stricmp(const char* a, const char* b) {
    if (!a || !b) {
        errno = EINVAL;
        return 0x7fffffff;
    }
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(ToLowerAscii(*a));
        int cb = static_cast<unsigned char>(ToLowerAscii(*b));
        if (ca != cb || !ca)
            return ca - cb;
    }
}

int _strcmpi(const char* a, const char* b) {
    return _stricmp(a, b);
}

// Stops at count bytes or at a shared terminator, whichever comes first. A count of 0 compares
// equal, but null arguments are refused even then.
int _strnicmp(const char* a, const char* b, size_t count) {
    if (!a || !b) {
        errno = EINVAL;
        return 0x7fffffff;
    }
    for (size_t i = 0; i < count; ++i) {
        int ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        int cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb || !ca)
            return ca - cb;
    }
    return 0;
}

// Lowercases copies, because strcoll needs whole strings, and leaves the order to the current
// locale. The sign can therefore differ from _stricmp's.
int _stricoll(const char* a, const char* b) {
    if (!a || !b) {
        errno = EINVAL;
        return 0x7fffffff;
    }
    std::string la(a), lb(b);
    for (char& c : la)
        c = ToLowerAscii(c);
    for (char& c : lb)
        c = ToLowerAscii(c);
    return std::strcoll(la.c_str(), lb.c_str());
}

char* _strupr(char* text) {
    if (text)
        for (char* c = text; *c; ++c)
            *c = ToUpperAscii(*c);
    return text;
}

char* _strlwr(char* text) {
    if (text)
        for (char* c = text; *c; ++c)
            *c = ToLowerAscii(*c);
    return text;
}

char* _strrev(char* text) {
    if (text) {
        size_t n = std::strlen(text);
        for (size_t i = 0; i < n / 2; ++i)
            std::swap(text[i], text[n - 1 - i]);
    }
    return text;
}

// The copy comes from malloc, so the caller releases it with free. Null is returned for null input
// or when memory runs out.
char* _strdup(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

char* _itoa(int value, char* buffer, int radix) {
    return SignedToText(value, static_cast<uint32_t>(value), buffer, radix);
}
char* _ltoa(LONG value, char* buffer, int radix) {
    return SignedToText(value, static_cast<uint32_t>(value), buffer, radix);
}
char* _ultoa(ULONG value, char* buffer, int radix) {
    return UnsignedToText(value, false, buffer, radix);
}
char* _i64toa(int64_t value, char* buffer, int radix) {
    return SignedToText(value, static_cast<uint64_t>(value), buffer, radix);
}
char* _ui64toa(uint64_t value, char* buffer, int radix) {
    return UnsignedToText(value, false, buffer, radix);
}

namespace {

// Converts into a local buffer first, as SignedToText knows no size limit; 72 bytes hold the
// longest result. "-100" needs a size of 5, and a smaller one gives ERANGE and an empty buffer.
errno_t ToTextChecked(int64_t value, uint64_t bits, char* buffer, size_t size, int radix) {
    if (!buffer || size == 0 || radix < 2 || radix > 36) {
        if (buffer && size)
            buffer[0] = '\0';
        errno = EINVAL;
        return EINVAL;
    }
    char tmp[72];
    SignedToText(value, bits, tmp, radix);
    size_t n = std::strlen(tmp);
    if (n >= size) {
        buffer[0] = '\0';
        errno = ERANGE;
        return ERANGE;
    }
    std::memcpy(buffer, tmp, n + 1);
    return 0;
}

} // namespace

errno_t _itoa_s(int value, char* buffer, size_t size, int radix) {
    return ToTextChecked(value, static_cast<uint32_t>(value), buffer, size, radix);
}
errno_t _i64toa_s(int64_t value, char* buffer, size_t size, int radix) {
    return ToTextChecked(value, static_cast<uint64_t>(value), buffer, size, radix);
}

// Text without a leading number gives 0, and values out of range are clamped to the int64_t limits
// by strtoll.
int64_t _atoi64(const char* text) {
    return text ? std::strtoll(text, nullptr, 10) : 0;
}
int64_t _strtoi64(const char* text, char** end, int base) {
    return std::strtoll(text, end, base);
}
uint64_t _strtoui64(const char* text, char** end, int base) {
    return std::strtoull(text, end, base);
}

errno_t strcpy_s(char* dest, size_t size, const char* src) {
    if (!dest || size == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    if (!src) {
        dest[0] = '\0';
        errno = EINVAL;
        return EINVAL;
    }
    size_t n = std::strlen(src);
    if (n >= size) {
        dest[0] = '\0';
        errno = ERANGE;
        return ERANGE;
    }
    std::memcpy(dest, src, n + 1);
    return 0;
}

errno_t strncpy_s(char* dest, size_t size, const char* src, size_t count) {
    if (!dest || size == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    if (!src) {
        dest[0] = '\0';
        if (count == 0)
            return 0;
        errno = EINVAL;
        return EINVAL;
    }
    size_t n = 0;
    // With _TRUNCATE the scan stops at size, which is enough to know the text does not fit.
    // Otherwise it takes up to count characters, so src needs no terminator within them.
    while (n < count && src[n] && (count != _TRUNCATE || n < size))
        ++n;
    if (n >= size) {
        // With size 4 and "abcdef", _TRUNCATE stores "abc" and returns STRUNCATE without setting
        // errno; a count of 4 gives ERANGE and an empty dest, a count of 3 succeeds.
        if (count == _TRUNCATE) {
            std::memcpy(dest, src, size - 1);
            dest[size - 1] = '\0';
            return STRUNCATE;
        }
        dest[0] = '\0';
        errno = ERANGE;
        return ERANGE;
    }
    std::memcpy(dest, src, n);
    dest[n] = '\0';
    return 0;
}

errno_t strncat_s(char* dest, size_t size, const char* src, size_t count) {
    if (!dest || size == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    size_t have = strnlen(dest, size);
    if (have == size) { // not terminated within its buffer
        dest[0] = '\0';
        errno = EINVAL;
        return EINVAL;
    }
    if (!src) {
        if (count == 0)
            return 0;
        dest[0] = '\0';
        errno = EINVAL;
        return EINVAL;
    }
    // The append is a bounded copy into the space after the existing text, where have < size
    // leaves at least one byte. On ERANGE that copy clears only its own start, so dest[0] must be
    // cleared too; on STRUNCATE the old text and the part that fitted stay.
    errno_t r = strncpy_s(dest + have, size - have, src, count);
    if (r == ERANGE)
        dest[0] = '\0';
    return r;
}

errno_t strcat_s(char* dest, size_t size, const char* src) {
    if (!dest || size == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    if (!src) {
        dest[0] = '\0';
        errno = EINVAL;
        return EINVAL;
    }
    size_t have = strnlen(dest, size);
    if (have == size) {
        dest[0] = '\0';
        errno = EINVAL;
        return EINVAL;
    }
    size_t n = std::strlen(src);
    // The terminator needs a byte as well: a size of 6 holding "abc" takes two more characters,
    // not three.
    if (have + n >= size) {
        dest[0] = '\0';
        errno = ERANGE;
        return ERANGE;
    }
    std::memcpy(dest + have, src, n + 1);
    return 0;
}
