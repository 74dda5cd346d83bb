// Internal to the text helpers: the path split and join they all share, on std::string.
#pragma once

#include <cstddef>
#include <string>

namespace pathparts {

// Field sizes of the classic path split (terminator included).
constexpr size_t kDriveMax = 3;
constexpr size_t kDirMax = 256;
constexpr size_t kNameMax = 256;
constexpr size_t kExtMax = 256;
constexpr size_t kPathMax = 260;

struct Parts {
    std::string drive; // always empty here: POSIX paths have no drive letters
    std::string dir;   // up to and including the last separator
    std::string name;
    std::string ext; // from the last dot of the last component, dot included
};

inline bool IsSep(char c) {
    return c == '/' || c == '\\';
}

// Where the name and the extension of a path of `length` characters begin: after the last '/' or
// '\\', and at the last dot of the last component (`length` when it has none). Only the last
// component is read.
struct Offsets {
    size_t nameStart;
    size_t extStart;
};
Offsets Locate(const char* path, size_t length);

// Every part fits its classic field.
inline bool Fits(const Offsets& o, size_t length) {
    return o.nameStart < kDirMax && o.extStart - o.nameStart < kNameMax && length - o.extStart < kExtMax;
}

// Splits at the last '/' or '\\' and the last dot of the last component. False (parts emptied)
// for a null path or when a part would not fit its classic field.
bool Split(const char* path, Parts& out);

// Drive, folder (a '/' is added unless it ends with a separator), name, extension (a '.' is added
// unless it begins with one).
std::string Make(const std::string& drive, const std::string& dir, const std::string& name,
                 const std::string& ext);

// Copies into a buffer of `size` characters; false (buffer emptied) when it does not fit.
bool CopyOut(char* buffer, size_t size, const std::string& text);
// The same for the `length` characters at `text`.
bool CopyOut(char* buffer, size_t size, const char* text, size_t length);

// ASCII case-insensitive comparison (<0, 0, >0).
int CompareNoCase(const char* a, const char* b);

inline bool EndsWithSep(const std::string& s) {
    return !s.empty() && IsSep(s.back());
}

} // namespace pathparts
