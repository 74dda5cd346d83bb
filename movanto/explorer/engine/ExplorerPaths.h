// Explorer locations: the scheme prefixes, their separators, and the parts of file-system paths.
//
// A location is a scheme prefix followed by the place within the scheme. File-system places
// ("fs::") are POSIX paths separated by '/'; the list of drives is the token "\" ("fs::" or
// "fs::\"). A drive is the mount point that holds a path.
#pragma once

#include <string>

enum ExplorerPathScheme {
    kSchemeNone = 0,
    kSchemeFileSystem = 1, // "fs::"
    kSchemeDatabase = 2,   // "db::"
    kSchemeAlbum = 3,      // "oa::"
    kSchemeSubWindows = 4, // "cl::"
    kSchemeDisc = 5,       // "vb::"
    kSchemeSixthRoot = 6,  // "vi::"
};

enum ExplorerEntryKind {
    kEntryFile = 1,
    kEntryFolder = 2,
    kEntryFixedDrive = 3,
    kEntryNetworkDrive = 4,
    kEntryRemovableDrive = 5,
    kEntryRoot = 6,
    kEntryCdDrive = 7,
};

enum ExplorerTextColumn {
    kColumnIcon = 0,
    kColumnName = 1,
    kColumnType = 2,
    kColumnFileName = 3,
    kColumnDisplayName = 4,
    kColumnSize = 5,
    kColumnDate = 6,
    kColumnVolume = 7,
};

namespace explorer {

// The text that stands for the list of drives.
inline constexpr const char* kDriveListPath = "\\";
// The separator of file-system paths.
inline constexpr char kPathSeparator = '/';

// The id of the first prefix of the table that begins the text; 0 when none does.
int SchemeOf(const std::string& text);
// "fs::", "db::", ... for ids 1 to 6; empty otherwise.
const char* SchemePrefix(int scheme);
// '/' for file-system paths, '\\' for "cl::" and "vi::" (none of its own), '\n' for 2, 3 and 5.
char SchemeSeparator(int scheme);

// A file-system path cut into the folder (up to and with its last '/'), the name and the
// extension (from the name's last dot, with the dot). "/a/b.avi" gives "/a/", "b", ".avi".
struct PathParts {
    std::string folder;
    std::string name;
    std::string extension;
};
PathParts SplitPath(const std::string& path);

// The mount point that holds the path ("/" or "/media/cd"); empty when no mount does.
std::string DriveOfPath(const std::string& path);
// Whether the path (with or without its trailing '/') is a drive root: a mount point.
bool IsDriveRoot(const std::string& path);

// The text with `separator` appended when it is not empty and does not end with it.
std::string WithSeparator(const std::string& text, char separator = kPathSeparator);

// "." and "..", which folder searches list first and the explorer never shows.
bool IsDotEntry(const char* name);

// Removes every "\??\" from the text, in place.
void StripNtPathPrefix(char* text);

// Lower case of the ASCII letters.
std::string LowerAscii(std::string text);

} // namespace explorer
