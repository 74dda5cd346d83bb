// Explorer locations and file-system path parts.
#include "explorer/engine/ExplorerPaths.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace explorer {

namespace {

struct SchemeRow {
    const char* prefix;
    int id;
    char separator;
};

const SchemeRow kSchemes[] = {
    {"fs::", kSchemeFileSystem, kPathSeparator},
    {"db::", kSchemeDatabase, '\n'},
    {"oa::", kSchemeAlbum, '\n'},
    {"cl::", kSchemeSubWindows, '\\'},
    {"vb::", kSchemeDisc, '\n'},
    {"vi::", kSchemeSixthRoot, '\\'},
};

} // namespace

int SchemeOf(const std::string& text) {
    for (const SchemeRow& row : kSchemes)
        if (text.compare(0, 4, row.prefix) == 0)
            return row.id;
    return kSchemeNone;
}

const char* SchemePrefix(int scheme) {
    for (const SchemeRow& row : kSchemes)
        if (row.id == scheme)
            return row.prefix;
    return "";
}

char SchemeSeparator(int scheme) {
    for (const SchemeRow& row : kSchemes)
        if (row.id == scheme)
            return row.separator;
    return '\\';
}

PathParts SplitPath(const std::string& path) {
    PathParts parts;
    const size_t slash = path.rfind(kPathSeparator);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    const std::string file = path.substr(nameStart);
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        parts.extension = file.substr(dot);
    }
    return parts;
}

std::string DriveOfPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return std::string();
    std::vector<win32::MountEntry> table = win32::ReadMountTable();
    // The mount table speaks of resolved paths; a path that does not exist (yet) is taken as it is.
    std::string resolved = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    const win32::MountEntry* mount = win32::FindMountForPath(table, resolved);
    return mount ? mount->mountPoint : std::string();
}

bool IsDriveRoot(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return false;
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == kPathSeparator)
        bare.pop_back();
    std::vector<win32::MountEntry> table = win32::ReadMountTable();
    const win32::MountEntry* mount = win32::FindMountForPath(table, bare);
    return mount && mount->mountPoint == bare;
}

std::string WithSeparator(const std::string& text, char separator) {
    if (!text.empty() && text.back() != separator)
        return text + separator;
    return text;
}

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

void StripNtPathPrefix(char* text) {
    if (!text)
        return;
    static const char kPrefix[] = "\\??\\";
    char* out = text;
    for (const char* in = text; *in;) {
        if (std::strncmp(in, kPrefix, 4) == 0) {
            in += 4;
            continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace explorer
