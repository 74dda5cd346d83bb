// Splitting, joining and walking path names.
#include "core/TextHelpers.h"

#include "core/PathParts.h"

#include <cstring>
#include <string>
#include <vector>

using pathparts::IsSep;
using pathparts::Parts;

namespace {

std::string Str(const char* s) {
    return s ? std::string(s) : std::string();
}

std::string FolderOf(const Parts& p) {
    return p.drive + p.dir;
}
std::string FileNameOf(const Parts& p) {
    return p.name + p.ext;
}

// Folder, a separator unless the folder ends with one, then the name.
std::string Join(const std::string& folder, const std::string& name) {
    std::string r = folder;
    if (!pathparts::EndsWithSep(r))
        r += '/';
    r += name;
    return r;
}

void StripTrailingSeps(std::string& s) {
    while (!s.empty() && IsSep(s.back()))
        s.pop_back();
}

} // namespace

void GetFileNameOfPath(const char* path, char* buffer) {
    Parts p;
    pathparts::Split(path, p);
    pathparts::CopyOut(buffer, MAX_PATH, FileNameOf(p));
}

CString GetFileNameString(const char* path) {
    Parts p;
    if (path == nullptr || *path == '\0' || !pathparts::Split(path, p))
        return CString();
    return CString(FileNameOf(p).c_str());
}

std::string FileNameOfPath(const std::string& path) {
    return FileNamePartOf(path.c_str());
}

const char* FileNamePartOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    return name;
}

CString GetFileNameOnlyString(const char* path) {
    if (path == nullptr || *path == '\0')
        return CString();
    char name[MAX_PATH];
    SplitPathFolderFile(path, nullptr, name);
    return CString(name);
}

bool FormatFileNameOfPath(char* buffer, const char* path) {
    if (buffer == nullptr)
        return false;
    Parts p;
    pathparts::Split(path, p);
    return pathparts::CopyOut(buffer, MAX_PATH, FileNameOf(p));
}

void GetFolderOfPath(const char* path, char* buffer) {
    Parts p;
    pathparts::Split(path, p);
    pathparts::CopyOut(buffer, MAX_PATH, FolderOf(p));
}

CString GetFolderString(const char* path) {
    Parts p;
    if (!pathparts::Split(path, p))
        return CString();
    return CString(FolderOf(p).c_str());
}

char* SplitPathFolderFile(const char* path, char* folder, char* name) {
    const size_t length = path ? std::strlen(path) : 0;
    const pathparts::Offsets o = path ? pathparts::Locate(path, length) : pathparts::Offsets{0, 0};
    if (path == nullptr || !pathparts::Fits(o, length)) {
        pathparts::CopyOut(folder, MAX_PATH, "", 0);
        pathparts::CopyOut(name, MAX_PATH, "", 0);
        return name;
    }
    // Either buffer may be the path itself: the parts are taken from a copy. A path whose parts
    // fit is shorter than the three classic fields together.
    char copy[pathparts::kDirMax + pathparts::kNameMax + pathparts::kExtMax];
    std::memcpy(copy, path, length + 1);
    pathparts::CopyOut(folder, MAX_PATH, copy, o.nameStart);
    pathparts::CopyOut(name, MAX_PATH, copy + o.nameStart, length - o.nameStart);
    return name;
}

void SplitPathFolderFileChecked(const char* path, char* folder, char* name) {
    if (path == nullptr)
        return;
    SplitPathFolderFile(path, folder, name);
}

void CombinePath(char* buffer, const char* folder, const char* name) {
    pathparts::CopyOut(buffer, MAX_PATH, Join(Str(folder), Str(name)));
}

void CombinePathInto(const char* folder, const char* name, char* buffer) {
    CombinePath(buffer, folder, name);
}

CString CombinePathString(const char* folder, const char* name) {
    if (folder == nullptr || name == nullptr)
        return CString();
    return CString(Join(folder, name).c_str());
}

bool CombinePathBuffer(char* buffer, size_t size, const char* folder, const char* name) {
    if (buffer == nullptr || size == 0)
        return false;
    buffer[0] = '\0';
    if (folder == nullptr || name == nullptr)
        return false;
    const size_t folderLength = std::strlen(folder), nameLength = std::strlen(name);
    const bool separator = folderLength == 0 || !IsSep(folder[folderLength - 1]);
    if (folderLength + (separator ? 1 : 0) + nameLength >= size)
        return false;
    std::memcpy(buffer, folder, folderLength);
    size_t at = folderLength;
    if (separator)
        buffer[at++] = '/';
    std::memcpy(buffer + at, name, nameLength + 1);
    return true;
}

bool AppendNameAndExtension(char* buffer, const char* name, const char* extension) {
    if (buffer == nullptr)
        return false;
    std::string r(buffer);
    if (!r.empty() && !IsSep(r.back()))
        r += '/';
    r += Str(name);
    const std::string ext = Str(extension);
    if (ext.empty() || ext.front() != '.')
        r += '.';
    r += ext;
    if (r.size() >= MAX_PATH)
        return false;
    std::memcpy(buffer, r.c_str(), r.size() + 1);
    return true;
}

int ComparePathsNoCase(const char* folder1, const char* name1, const char* folder2, const char* name2) {
    const std::string a = Join(Str(folder1), Str(name1));
    const std::string b = Join(Str(folder2), Str(name2));
    return pathparts::CompareNoCase(a.c_str(), b.c_str());
}

int ComparePathsIgnoringBackslash(char* path1, char* path2) {
    if (path1 == nullptr || path2 == nullptr)
        return path1 == path2 ? 0 : (path1 == nullptr ? -1 : 1);
    for (char* p : {path1, path2}) {
        const size_t n = std::strlen(p);
        if (n > 0 && IsSep(p[n - 1]))
            p[n - 1] = '\0';
    }
    return pathparts::CompareNoCase(path1, path2);
}

bool AppendCharIfMissing(char* buffer, int size, char c) {
    if (buffer == nullptr || *buffer == '\0')
        return false;
    const size_t n = std::strlen(buffer);
    if (buffer[n - 1] == c)
        return true;
    if (size != -1 && (size < 0 || n + 1 >= static_cast<size_t>(size)))
        return false;
    buffer[n] = c;
    buffer[n + 1] = '\0';
    return true;
}

bool EnsureTrailingBackslash(char* buffer, int size) {
    if (buffer == nullptr || *buffer == '\0')
        return false;
    const size_t n = std::strlen(buffer);
    if (IsSep(buffer[n - 1]))
        return true;
    return AppendCharIfMissing(buffer, size, '/');
}

void AppendBackslash(char* buffer) {
    if (buffer == nullptr)
        return;
    const size_t n = std::strlen(buffer);
    if (n > 0 && IsSep(buffer[n - 1]))
        return;
    if (n + 1 < MAX_PATH) {
        buffer[n] = '/';
        buffer[n + 1] = '\0';
    }
}

char* GetLastPathComponent(char* buffer) {
    if (buffer == nullptr)
        return nullptr;
    size_t n = std::strlen(buffer);
    while (n > 0 && IsSep(buffer[n - 1]))
        buffer[--n] = '\0';
    if (n == 0)
        return nullptr;
    size_t start = n;
    while (start > 0 && !IsSep(buffer[start - 1]))
        --start;
    return buffer + start;
}

bool GetParentFolder(const char* path, char* buffer, int levels) {
    if (levels < 1 || path == nullptr)
        return false;
    std::string s(path);
    for (int i = 0; i < levels; ++i) {
        if (!s.empty() && IsSep(s.back()))
            s.pop_back();
        // The root (or nothing at all) has no parent.
        if (s.empty())
            return false;
        const size_t sep = s.find_last_of("/\\");
        if (sep == std::string::npos)
            return false;
        s.erase(sep + 1);
    }
    return pathparts::CopyOut(buffer, MAX_PATH, s);
}

bool GetParentFolderOfFile(const char* path, char* buffer, int levels) {
    Parts p;
    if (!pathparts::Split(path, p))
        return false;
    const std::string folder = FolderOf(p);
    if (levels > 0)
        return GetParentFolder(folder.c_str(), buffer, levels);
    if (levels < 0)
        return false;
    return pathparts::CopyOut(buffer, MAX_PATH, folder);
}

bool GetFolderNameAtDepth(const char* path, char* buffer, int depth) {
    if (path == nullptr)
        return false;
    std::string s(path);
    StripTrailingSeps(s);
    for (; depth < 0; ++depth) {
        const size_t sep = s.find_last_of("/\\");
        if (sep == std::string::npos)
            return false;
        s.erase(sep);
        StripTrailingSeps(s);
    }
    const size_t sep = s.find_last_of("/\\");
    const std::string name = sep == std::string::npos ? s : s.substr(sep + 1);
    if (name.empty())
        return false;
    return pathparts::CopyOut(buffer, MAX_PATH, name);
}

bool GetFolderNameOfFile(const char* path, char* buffer, int depth) {
    if (path == nullptr || *path == '\0')
        return false;
    Parts p;
    if (!pathparts::Split(path, p))
        return false;
    return GetFolderNameAtDepth(FolderOf(p).c_str(), buffer, depth);
}

bool GetMediaFolderName(const char* path, char* buffer) {
    if (HasExtension(path, ".mid"))
        return pathparts::CopyOut(buffer, MAX_PATH, "Midi");
    return GetFolderNameOfFile(path, buffer, 0);
}

bool MergeNumericExtension(const char* path, char* buffer) {
    Parts p;
    if (!pathparts::Split(path, p) || p.ext.size() < 2)
        return false;
    for (size_t i = 1; i < p.ext.size(); ++i) {
        if (p.ext[i] < '0' || p.ext[i] > '9')
            return false;
    }
    return pathparts::CopyOut(buffer, MAX_PATH, p.name + p.ext.substr(1));
}

bool HasExtension(const char* path, const char* extension) {
    // Asked per frame on the render paths: the extension is compared where it stands.
    if (path == nullptr || extension == nullptr)
        return false;
    const size_t length = std::strlen(path);
    const pathparts::Offsets o = pathparts::Locate(path, length);
    if (!pathparts::Fits(o, length))
        return false;
    return pathparts::CompareNoCase(path + o.extStart, extension) == 0;
}

bool IsWholeToken(const char* list, const char* token) {
    if (!list || !token || token[0] == '\0')
        return false;
    const size_t n = std::strlen(token);
    for (const char* p = list;;) {
        const char* bar = std::strchr(p, '|');
        const size_t len = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        if (len == n && _strnicmp(p, token, n) == 0)
            return true;
        if (!bar)
            return false;
        p = bar + 1;
    }
}

const char* GetExtensionOVQ() {
    return ".OVQ";
}

bool IsExistingFile(const char* path) {
    if (!path || !*path)
        return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString ReplaceFolderAndExtension(const char* path, const char* folderSuffix, const char* extension) {
    Parts p;
    if (!pathparts::Split(path, p))
        return CString();
    const std::string r = pathparts::Make(p.drive, p.dir + Str(folderSuffix), p.name, Str(extension));
    return CString(r.c_str());
}

int SplitAtSubstring(const char* text, const char* separator, char* before, char* after, int beforeSize,
                     int afterSize) {
    if (before != nullptr && beforeSize > 0)
        before[0] = '\0';
    if (after != nullptr && afterSize > 0)
        after[0] = '\0';
    if (text == nullptr || separator == nullptr)
        return -1;
    const auto copyPart = [](char* dst, int size, const char* src, size_t n) {
        if (dst != nullptr && size > 0 && n < static_cast<size_t>(size)) {
            std::memcpy(dst, src, n);
            dst[n] = '\0';
        }
    };
    const char* hit = *separator ? std::strstr(text, separator) : nullptr;
    if (hit == nullptr) {
        copyPart(before, beforeSize, text, std::strlen(text));
        return -1;
    }
    const size_t pos = static_cast<size_t>(hit - text);
    const char* rest = hit + std::strlen(separator);
    copyPart(before, beforeSize, text, pos);
    copyPart(after, afterSize, rest, std::strlen(rest));
    return static_cast<int>(pos);
}

CString AbbreviatePath(const CString& path, int maxLength, bool cut) {
    std::string s(static_cast<const char*>(path));
    if (s.empty())
        return path;
    if (IsSep(s.back()))
        s.pop_back();
    const size_t limit = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
    if (s.size() <= limit)
        return CString(s.c_str());
    if (cut) {
        const size_t keep = maxLength >= 3 ? static_cast<size_t>(maxLength - 3) : 0;
        return CString((s.substr(0, keep) + "...").c_str());
    }
    std::vector<size_t> seps;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsSep(s[i]))
            seps.push_back(i);
    }
    const size_t b = seps.size();
    std::string result = s;
    for (size_t i = 1; i < b; ++i) {
        const size_t m = (b - i) / 2;
        result = s.substr(0, seps[m] + 1) + "..." + s.substr(seps[m + i]);
        if (result.size() <= limit)
            break;
    }
    return CString(result.c_str());
}
