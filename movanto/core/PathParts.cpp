#include "core/PathParts.h"

#include <cstring>

namespace pathparts {

bool Split(const char* path, Parts& out) {
    out = Parts();
    if (path == nullptr)
        return false;
    const std::string p(path);
    const size_t lastSep = p.find_last_of("/\\");
    const size_t nameStart = lastSep == std::string::npos ? 0 : lastSep + 1;
    const size_t dot = p.find_last_of('.');
    const size_t extStart = (dot != std::string::npos && dot >= nameStart) ? dot : p.size();
    Parts parts;
    parts.dir = p.substr(0, nameStart);
    parts.name = p.substr(nameStart, extStart - nameStart);
    parts.ext = p.substr(extStart);
    if (parts.dir.size() >= kDirMax || parts.name.size() >= kNameMax || parts.ext.size() >= kExtMax)
        return false;
    out = std::move(parts);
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
    if (buffer == nullptr || size == 0)
        return false;
    if (text.size() >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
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
