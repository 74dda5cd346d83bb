// Small path-text helpers of the configuration manager and the program paths.
#include "core/ConfigPathText.h"

#include <sys/stat.h>

namespace configPath {

CString Native(const char* text) {
    CString out(text ? text : "");
    out.Replace('\\', '/');
    return out;
}

CString WithSlash(const CString& folder) {
    if (folder.IsEmpty())
        return folder;
    CString out = folder;
    if (out[out.GetLength() - 1] != '/')
        out += '/';
    return out;
}

CString TrimFolder(const CString& folder) {
    CString out = folder;
    out.TrimRight(" \t/");
    if (out.IsEmpty() && !folder.IsEmpty() && folder[0] == '/')
        out = "/";
    return out;
}

CString Join(const CString& folder, const char* name) {
    CString n = Native(name);
    while (!n.IsEmpty() && n[0] == '/')
        n = n.Mid(1);
    if (n.IsEmpty())
        return folder;
    if (folder.IsEmpty())
        return n;
    return WithSlash(folder) + n;
}

CString ParentOf(const CString& path) {
    CString p = TrimFolder(path);
    int slash = p.ReverseFind('/');
    if (slash < 0)
        return CString();
    return p.Left(slash + 1);
}

bool IsDirectory(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0;
}

} // namespace configPath
