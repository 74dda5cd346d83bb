/*
 * Reads web links and tutorial entries from profile data picked by a location code. Both tutorial
 * functions start from the same entry, and an empty one means there is no such video. Only
 * FindTutorialVideoFile goes on to check the disk.
 */
#include "shell/InstallationData.h"

#include "core/ProgramPaths.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

bool IsFile(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

CString TutorialEntry(int n) {
    char key[32];
    std::snprintf(key, sizeof key, "TutorialVideo_%d", n);
    // For n = 3 the key is TutorialVideo_3; the empty default lets callers treat a missing key
    // like an empty one.
    return ProfileReadString(TUTORIAL_LOCATION, "WEB", key, "");
}

} // namespace

CString& GetRedirectUrl(CString& out, const char* section, const char* key, const char* defaultValue,
                        int mode) {
    const DWORD code = mode == 1   ? REDIRECT_LOCATION_MODE1
                       : mode == 2 ? REDIRECT_LOCATION_MODE2
                                   : REDIRECT_LOCATION_OTHER;
    out = ProfileReadString(code, section, key, defaultValue ? defaultValue : "");
    return out;
}

bool PlayTutorialVideo(int n, CString* path) {
    CString entry = TutorialEntry(n);
    if (entry.IsEmpty())
        return false;
    if (path)
        *path = entry;
    return true;
}

// path is written only on success.
bool FindTutorialVideoFile(CString& path, int n) {
    CString entry = TutorialEntry(n);
    if (entry.IsEmpty())
        return false;
    std::string name = static_cast<const char*>(entry);
    // Done before the tests below, so \clips\a.avi counts as absolute and clips\a.avi as relative.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    if (name[0] == '/') {
        if (!IsFile(name.c_str()))
            return false;
        path = name.c_str();
        return true;
    }
    // A relative entry names a file below the program folder; one that climbs out is not looked for.
    if (name.find("..") != std::string::npos)
        return false;
    char full[MAX_PATH];
    // The length test comes first: at MAX_PATH or more, full is not looked at.
    if (GetProgramFilePath(full, name.c_str(), MAX_PATH) >= MAX_PATH || !IsFile(full))
        return false;
    path = full;
    return true;
}
