/*
 * Builds the path of the effect preset folder and turns a preset's path into the text to show for
 * it. GetPresetDisplayName splits the path into folder and title and passes them to
 * GetTranslatedPresetName, which looks for a "name" key in a translation file and falls back to
 * the title. GetPresetFolder serves both, as the place of bare preset names and of the shared
 * translation file. Paths are built in buffers of MAX_PATH, and an empty buffer is the sign of
 * failure.
 */
#include "model/PresetFolders.h"

#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#define IDS_PRESET_NONE 4702
#define IDS_PRESET_USER 2945

namespace {

const char kPresetFolder[] = "fx-preset/";
const char kTranslationFile[] = "translation.ini";

// Drive and folder of a path (everything up to and with its last separator).
std::string FolderOf(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* back = strrchr(path, '\\');
    if (back && (!slash || back > slash))
        slash = back;
    return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

// Cuts at the last dot only, so "Room.v2.fxp" gives "Room.v2"; a name without a dot stays whole.
std::string FileTitleOf(const char* path) {
    std::string name = path + FolderOf(path).size();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// An empty prefix matches nothing; otherwise a root folder that came back empty would let every
// path through.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.size() >= prefix.size() &&
           strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The final separator makes a prefix test stop at a folder boundary: "/data/app/" does not match
// "/data/app2/x".
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string ContentFolder() {
    CString out;
    ResolveContentPath(out, "", 0);
    return WithSeparator(static_cast<const char*>(out));
}

std::string UserDataFolder() {
    CString out;
    ResolveUserDataPath(out, "", 0);
    return WithSeparator(static_cast<const char*>(out));
}

// The "name" key of the section, when the file can be read.
bool ReadTranslation(const std::string& file, const std::string& section, std::string* value) {
    // The result tells only whether the file is readable: a missing key still gives true, with an
    // empty value.
    if (access(file.c_str(), R_OK) != 0)
        return false;
    char text[MAX_PATH + 1] = {};
    GetPrivateProfileStringA(section.c_str(), "name", "", text, MAX_PATH, file.c_str());
    *value = text;
    return true;
}

} // namespace

int AppendPathBackslash(char* path) {
    if (path && *path)
        EnsureTrailingBackslash(path, -1);
    return 0;
}

void AppendPresetSubfolder(char* path, const char* subfolder) {
    if (!path)
        return;
    strcat(path, kPresetFolder);
    EnsureTrailingBackslash(path, -1);
    if (subfolder && *subfolder) {
        if (*subfolder == '/' || *subfolder == '\\')
            ++subfolder;
        strcat(path, subfolder);
    }
}

int GetPresetFolder(char* out, const char* subfolder) {
    if (!out)
        return 0;
    CString content;
    ResolveContentPath(content, "", 0);
    SafeStrCopy(out, content, MAX_PATH);
    AppendPathBackslash(out);
    // The sub-folder must fit with "fx-preset/" and the final separator.
    const size_t room = MAX_PATH - 1 - strlen(out);
    // sizeof counts the 10 characters of "fx-preset/" and the terminating zero, and the last 1 is
    // the final separator: "Reverb" needs 11 + 6 + 1 = 18.
    const size_t needed = sizeof kPresetFolder + (subfolder ? strlen(subfolder) : 0) + 1;
    if (needed > room) {
        *out = '\0';
        // The same 0 as on success, so a caller has to test the buffer for an empty string.
        return 0;
    }
    AppendPresetSubfolder(out, subfolder);
    AppendPathBackslash(out);
    return 0;
}

CString GetTranslatedPresetName(const char* presetPath, const char* defaultName, BOOL sectionFromFile) {
    const CString fallback = defaultName ? defaultName : "";
    if (!presetPath || !*presetPath)
        return fallback;
    const std::string folder = FolderOf(presetPath);
    // Only presets of the program's own folders are translated.
    bool known = false;
    for (const std::string& root :
         {std::string(static_cast<const char*>(GetProgramFolder())), ContentFolder(), UserDataFolder()})
        if (StartsWithNoCase(folder, root))
            known = true;
    if (!known)
        return fallback;

    const std::string section = sectionFromFile ? FileTitleOf(presetPath) : std::string(fallback);
    std::string value;
    const std::string own = folder + kTranslationFile;
    // The translation file in the root of the preset folder is tried only when the one beside the
    // preset cannot be read. A readable file without the section ends the search, and the default
    // name is used.
    if (!ReadTranslation(own, section, &value)) {
        char presets[MAX_PATH] = {};
        GetPresetFolder(presets, nullptr);
        if (*presets && StartsWithNoCase(own, presets))
            ReadTranslation(std::string(presets) + kTranslationFile, section, &value);
    }
    return value.empty() ? fallback : CString(value.c_str());
}

CString GetPresetDisplayName(const char* presetPath, const char* subfolder, BOOL none, BOOL defaultFolder) {
    CString name;
    if (presetPath && *presetPath) {
        const std::string folder = FolderOf(presetPath);
        const std::string title = FileTitleOf(presetPath);
        if (!title.empty()) {
            char lookup[MAX_PATH] = {};
            // A bare file name has no folder that could match one of the program's roots, so it is
            // placed in the preset folder just as with the flag.
            if (defaultFolder || folder.empty()) {
                GetPresetFolder(lookup, subfolder);
                // With an empty lookup path GetTranslatedPresetName returns the plain title.
                if (!AppendNameAndExtension(lookup, title.c_str(), nullptr))
                    *lookup = '\0';
            } else {
                SafeStrCopy(lookup, (folder + title).c_str(), MAX_PATH);
            }
            name = GetTranslatedPresetName(lookup, title.c_str(), TRUE);
        }
    }
    // Also reached for a path without a title, such as one ending in a separator.
    if (name.IsEmpty())
        name = none ? LoadResStringDefault(IDS_PRESET_NONE, "None")
                    : LoadResStringDefault(IDS_PRESET_USER, "User");
    return name;
}
