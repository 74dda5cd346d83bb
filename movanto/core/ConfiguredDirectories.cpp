// The table of configured working folders. Each kind owns one buffer of 260 characters; the
// settings loader fills the table, the settings writer stores it, and everything else asks by kind.
#include "core/ConfiguredDirectories.h"

#include "core/AppServices.h"
#include "core/ConfigPathText.h"
#include "core/ConfigurationManager.h"
#include "core/ProgramPaths.h"

#include <cstdio>
#include <cstring>
#include <iterator>

using namespace configPath;

namespace {

const TConfiguredDirectoryKey kKeys[] = {
    {CONFIGURED_DIR_PROJECTS, "Paths", "VipDirectory"},
    {CONFIGURED_DIR_CAPTURE, "VideoCapture", "CaptureDirectory"},
    {CONFIGURED_DIR_TV, "VideoCapture", "MyTVPath"},
    {CONFIGURED_DIR_TAKES, "Paths", "TakeDirectory"},
    {CONFIGURED_DIR_TEMP, "Paths", "TempDirectory"},
    {CONFIGURED_DIR_HD, "Paths", "HDDirectory"},
    {CONFIGURED_DIR_EXPORT, "Paths", "ExportDirectory"},
    {CONFIGURED_DIR_PICTURES, "ContentPath", "PicturePath"},
};

struct TConfiguredDirectories {
    char folders[std::size(kKeys)][MAX_PATH];
    char rememberedProject[MAX_PATH];
};

TConfiguredDirectories g_Directories{};

const TConfiguredDirectoryKey* KeyOf(int kind) {
    for (const TConfiguredDirectoryKey& key : kKeys)
        if (key.kind == kind)
            return &key;
    return nullptr;
}

char* Buffer(int kind) {
    const TConfiguredDirectoryKey* key = KeyOf(kind);
    return key ? g_Directories.folders[key - kKeys] : nullptr;
}

// Default, relative to the user-data folder (empty: that folder), and whether the loader makes it.
struct TDefault {
    int kind;
    const char* relative;
    bool make;
};
const TDefault kDefaults[] = {
    {CONFIGURED_DIR_PROJECTS, "", true},          {CONFIGURED_DIR_CAPTURE, "My Record/", true},
    {CONFIGURED_DIR_TV, "My Record/MyTV/", true}, {CONFIGURED_DIR_TAKES, "Takes/", true},
    {CONFIGURED_DIR_TEMP, "Disc Images/", true},  {CONFIGURED_DIR_HD, "AudioTemp/", true},
    {CONFIGURED_DIR_EXPORT, "", false},
};

// The stored value as a folder: native separators and one trailing separator. Empty when the
// value is empty or too long for the buffer (a cut path would name another folder).
CString StoredFolder(const CString& value) {
    CString folder = WithSlash(Native(value));
    return folder.GetLength() < MAX_PATH ? folder : CString();
}

} // namespace

const TConfiguredDirectoryKey* GetConfiguredDirectoryKeys(size_t* count) {
    if (count)
        *count = std::size(kKeys);
    return kKeys;
}

bool InitDefaultDataFolders() {
    CConfigurationManager* manager = GetConfigurationManager();
    if (!manager || CAppServices::GetSettingsFile().IsEmpty())
        return false;
    for (const TDefault& d : kDefaults) {
        CString folder;
        manager->MakeUserDataPath(folder, d.relative, CONFIG_PATH_NONE);
        folder = StoredFolder(folder);
        const TConfiguredDirectoryKey& key = *KeyOf(d.kind);
        CString stored = CAppServices::ReadSettingString(key.section, key.key, "");
        if (d.kind == CONFIGURED_DIR_TV && (stored.IsEmpty() || stored == CONFIGURED_DIR_NOT_INITIALIZED))
            stored = CAppServices::ReadSettingString("Paths", key.key, "");
        if (!stored.IsEmpty() && stored != CONFIGURED_DIR_NOT_INITIALIZED && !StoredFolder(stored).IsEmpty())
            folder = StoredFolder(stored);
        SetConfiguredDirectory(d.kind, nullptr, folder, 0);
        if (d.make && !folder.IsEmpty())
            manager->CreateUserFolderPath(folder);
    }
    // The picture folder defaults to the user's pictures.
    char pictures[MAX_PATH] = "";
    CString picture;
    if (GetSpecialWindowsFolder(pictures, SPECIAL_FOLDER_PICTURES))
        picture = StoredFolder(CString(pictures));
    const CString storedPicture =
        StoredFolder(CAppServices::ReadSettingString("ContentPath", "PicturePath", ""));
    if (!storedPicture.IsEmpty())
        picture = storedPicture;
    SetConfiguredDirectory(CONFIGURED_DIR_PICTURES, nullptr, picture, 0);
    g_Directories.rememberedProject[0] = '\0';
    return true;
}

HRESULT GetConfiguredDirectory(int kind, const ProjektInfo* project, char* buffer, int size, DWORD flags) {
    (void)project; // every folder is program-wide
    if (!buffer || size < 0)
        return E_INVALIDARG;
    if (!(flags & CONFIGURED_DIR_KEEP_BUFFER))
        std::memset(buffer, 0, static_cast<size_t>(size));
    const char* folder = Buffer(kind);
    if (!folder)
        return E_INVALIDARG;
    if (kind == CONFIGURED_DIR_PROJECTS && (flags & CONFIGURED_DIR_REMEMBER))
        std::snprintf(g_Directories.rememberedProject, MAX_PATH, "%s", folder);
    const size_t length = std::strlen(folder);
    if (length + 1 > static_cast<size_t>(size))
        return E_INVALIDARG;
    std::memcpy(buffer, folder, length + 1);
    return S_OK;
}

HRESULT GetConfiguredDirectoryStr(int kind, const ProjektInfo* project, CString& out, DWORD flags) {
    char buffer[MAX_PATH];
    const HRESULT hr =
        GetConfiguredDirectory(kind, project, buffer, MAX_PATH, flags & ~CONFIGURED_DIR_KEEP_BUFFER);
    out = buffer;
    return hr;
}

HRESULT SetConfiguredDirectory(int kind, const ProjektInfo* project, const char* path, DWORD flags) {
    (void)project;
    char* folder = Buffer(kind);
    // A folder cut short would name another folder: refused, never cut.
    if (!path || !folder || std::strlen(path) >= MAX_PATH)
        return E_INVALIDARG;
    std::memset(folder, 0, MAX_PATH);
    std::memcpy(folder, path, std::strlen(path));
    if (kind == CONFIGURED_DIR_PROJECTS && (flags & CONFIGURED_DIR_REMEMBER))
        g_Directories.rememberedProject[0] = '\0';
    return S_OK;
}

HRESULT StoreConfiguredDirectory(int kind, const ProjektInfo* project, const char* path, DWORD flags) {
    return SetConfiguredDirectory(kind, project, path, flags);
}

const char* GetRememberedProjectDirectory() {
    return g_Directories.rememberedProject;
}

bool GetTempReplayPath(char* out, const char* suffix) {
    if (!out)
        return false;
    out[0] = '\0';
    char folder[MAX_PATH];
    if (GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, MAX_PATH, 1) != S_OK)
        return false;
    size_t n = std::strlen(folder);
    if (n > 0 && (folder[n - 1] == '/' || folder[n - 1] == '\\'))
        folder[--n] = '\0';
    const int written = std::snprintf(out, MAX_PATH, "%s/TempReplay%s", folder, suffix ? suffix : "");
    if (written < 0 || written >= MAX_PATH) {
        out[0] = '\0';
        return false;
    }
    return true;
}

char* ConfiguredDirectoryBuffer(int kind) {
    return Buffer(kind);
}

const char* GetVipDirectory() {
    return Buffer(CONFIGURED_DIR_PROJECTS);
}

const char* GetHDDirectory() {
    return Buffer(CONFIGURED_DIR_HD);
}
