#include "core/PathParts.h"

#include <cstring>
#include <functional>

namespace pathparts {

Offsets Locate(const char* path, size_t length) {
    size_t extStart = length;
    size_t i = length;
    for (; i > 0; --i) {
        const char c = path[i - 1];
        if (IsSep(c))
            break;
        if (c == '.' && extStart == length)
            extStart = i - 1;
    }
    return {i, extStart};
}

bool Split(const char* path, Parts& out) {
    if (path == nullptr) {
        out = Parts();
        return false;
    }
    const size_t length = std::strlen(path);
    const Offsets o = Locate(path, length);
    if (!Fits(o, length)) {
        out = Parts();
        return false;
    }
    // The parts are written in place (their capacity kept), which needs a path that is not one of
    // them.
    const auto within = [path](const std::string& s) {
        const std::less<const char*> before;
        return !before(path, s.data()) && before(path, s.data() + s.capacity() + 1);
    };
    if (within(out.drive) || within(out.dir) || within(out.name) || within(out.ext)) {
        const std::string copy(path, length);
        return Split(copy.c_str(), out);
    }
    out.drive.clear();
    out.dir.assign(path, o.nameStart);
    out.name.assign(path + o.nameStart, o.extStart - o.nameStart);
    out.ext.assign(path + o.extStart, length - o.extStart);
    return true;
}

std::string Make(const std::string& drive, const std::string& dir, const std::string& name,
                 const std::string& ext) {
    std::string r = drive;
    r += dir;
    if (!dir.empty() && !IsSep(dir.back()))
        r += '/';
    r += name;
    if (!ext.empty() && ext.front() != '.')
        r += '.';
    r += ext;
    return r;
}

bool CopyOut(char* buffer, size_t size, const std::string& text) {
    return CopyOut(buffer, size, text.data(), text.size());
}

bool CopyOut(char* buffer, size_t size, const char* text, size_t length) {
    if (buffer == nullptr || size == 0)
        return false;
    if (length >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::memmove(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

int CompareNoCase(const char* a, const char* b) {
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        const int ca = fold(static_cast<unsigned char>(*a));
        const int cb = fold(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

} // namespace pathparts
