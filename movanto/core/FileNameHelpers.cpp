// File-name sanitising, extensions and letter suffixes.
#include "core/TextHelpers.h"

#include "core/PathParts.h"

#include <cstring>
#include <string>

using pathparts::Parts;

namespace {

// Meant for the bare name only: it drops slashes and colons too, so a whole path would lose its
// folders.
void RemoveInvalid(std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (!IsInvalidFileNameChar(c))
            out += c;
    }
    s.swap(out);
}

// The sanitised path with the extension set; false when the path cannot be split.
bool WithExtension(const char* path, const char* extension, bool force, std::string& out) {
    Parts p;
    if (!pathparts::Split(path, p))
        return false;
    RemoveInvalid(p.name);
    // Without force an extension already present wins and the given one serves only a name that
    // has none.
    const std::string ext = (force || p.ext.empty()) ? std::string(extension ? extension : "") : p.ext;
    out = pathparts::Make(p.drive, p.dir, p.name, ext);
    return true;
}

} // namespace

bool IsInvalidFileNameChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The unsigned value keeps bytes from 128 up out of the control range, so UTF-8 names pass.
    // Zero must be caught here, because strchr would find it as the terminator of the list below.
    if (u < 32 || u == 127)
        return true;
    return std::strchr("\"*/:<>?\\|", u) != nullptr;
}

void RemoveInvalidFileNameChars(char* text) {
    if (text == nullptr)
        return;
    // Works in place: the write position never passes the read position, since characters are only
    // dropped. "a:b?.wav" becomes "ab.wav".
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (!IsInvalidFileNameChar(*in))
            *out++ = *in;
    }
    *out = '\0';
}

// The path buffer must hold MAX_PATH bytes, because the result may be longer than the text that
// came in. "/m/a?b.mp3" with ".WAV" becomes "/m/ab.WAV" when forced and "/m/ab.mp3" otherwise. On
// failure the path keeps its old text and the last error is set.
bool SetFileExtension(char* path, const char* extension, bool force) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The folder as it is, the name without invalid characters, then the extension: built in a
    // buffer of its own (the extension may lie in the path), and copied back only when it fits.
    const size_t length = std::strlen(path);
    const pathparts::Offsets o = pathparts::Locate(path, length);
    const char* ext = path + o.extStart;
    size_t extLength = length - o.extStart;
    // A null extension counts as an empty one; with force that strips the extension, and no dot is
    // added.
    if (force || extLength == 0) {
        ext = extension ? extension : "";
        extLength = std::strlen(ext);
    }
    char out[MAX_PATH];
    size_t n = o.nameStart; // a folder ends with its separator
    bool fits = pathparts::Fits(o, length) && n < MAX_PATH;
    if (fits) {
        std::memcpy(out, path, n);
        for (size_t i = o.nameStart; i < o.extStart && fits; ++i) {
            if (IsInvalidFileNameChar(path[i]))
                continue;
            // The spare place is for the terminator, so at most MAX_PATH - 1 characters are
            // collected.
            fits = n + 1 < MAX_PATH;
            if (fits)
                out[n++] = path[i];
        }
    }
    if (fits && extLength > 0 && ext[0] != '.') {
        fits = n + 1 < MAX_PATH;
        if (fits)
            out[n++] = '.';
    }
    fits = fits && n + extLength < MAX_PATH;
    if (!fits) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(out + n, ext, extLength);
    out[n + extLength] = '\0';
    std::memcpy(path, out, n + extLength + 1);
    return true;
}

CString SetFileExtensionString(const CString& path, const char* extension) {
    std::string r;
    // A path that cannot be split comes back unchanged, with no sign of the failure.
    if (!WithExtension(path, extension, true, r))
        return path;
    return CString(r.c_str());
}

// The buffer must hold MAX_PATH bytes. With a null source the text already in the buffer is
// cleaned instead.
void SanitizeFileNameCopy(char* buffer, const char* source) {
    if (buffer == nullptr)
        return;
    if (source != nullptr && !pathparts::CopyOut(buffer, MAX_PATH, source))
        return; // too long to be a path: left empty
    // The forced empty extension removes the old one as well: "Song?.wav" ends as "Song".
    SetFileExtension(buffer, "", true);
}

// This setter and the ones below replace an existing extension only with force, and they need a
// path buffer of MAX_PATH bytes like SetFileExtension.
bool SetExtensionHDP(char* path, bool force) {
    return SetFileExtension(path, ".HDP", force);
}
bool SetExtensionRAP(char* path, bool force) {
    return SetFileExtension(path, ".RAP", force);
}
bool SetExtensionWAV(char* path, bool force) {
    return SetFileExtension(path, ".WAV", force);
}
bool SetExtensionMID(char* path, bool force) {
    return SetFileExtension(path, ".MID", force);
}
bool SetExtensionOVQ(char* path, bool force) {
    return SetFileExtension(path, ".OVQ", force);
}
bool SetExtensionDIP(char* path, bool force) {
    return SetFileExtension(path, ".DIP", force);
}
bool SetExtensionMPG(char* path, bool force) {
    return SetFileExtension(path, ".MPG", force);
}
bool SetExtensionAVI(char* path, bool force) {
    return SetFileExtension(path, ".AVI", force);
}
bool SetExtensionJPG(char* path, bool force) {
    return SetFileExtension(path, ".jpg", force);
}
bool SetExtensionTAK(char* path, bool force) {
    return SetFileExtension(path, ".TAK", force);
}
bool SetExtensionWX(char* path, bool force) {
    return SetFileExtension(path, ".WX", force);
}
bool SetExtensionVOB(char* path, bool force) {
    return SetFileExtension(path, ".VOB", force);
}
bool SetExtensionMFI(char* path, bool force) {
    return SetFileExtension(path, ".MFI", force);
}

// Turns n into a suffix that stays unique and sorts in order: 0 gives A, 25 gives Z, 26 gives ZA
// and 52 gives ZZA. The largest n is 233, which gives nine letters Z; 234 is refused.
bool AppendLetterSuffix(char* path, int size, int n) {
    if (path == nullptr || size <= 0 || n < 0 || n / 26 >= 9)
        return false;
    Parts p;
    if (!pathparts::Split(path, p))
        return false;
    std::string name = p.name;
    name.append(static_cast<size_t>(n / 26), 'Z');
    name += static_cast<char>('A' + n % 26);
    if (name.size() >= MAX_PATH)
        return false;
    const std::string r = pathparts::Make(p.drive, p.dir, name, p.ext);
    // The size counts the terminator, so a result of exactly size characters is refused. The path
    // is written only after this check and stays untouched on failure.
    if (r.size() >= static_cast<size_t>(size))
        return false;
    std::memcpy(path, r.c_str(), r.size() + 1);
    return true;
}
