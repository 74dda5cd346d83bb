// Special folders by the program's own folder ids, folders inside the configuration manager's
// trees and folders next to the program.
#include "core/ProgramPaths.h"

#include "core/AppServices.h"
#include "core/ConfigPathText.h"
#include "core/ConfigurationManager.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <cstdio>
#include <cstring>

using namespace configPath;

namespace {

void CopyCut(const CString& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    int n = text.GetLength() < size - 1 ? text.GetLength() : size - 1;
    std::memcpy(buffer, static_cast<const char*>(text), n);
    buffer[n] = '\0';
}

bool SettingsKnown() {
    return !CAppServices::GetSettingsFile().IsEmpty();
}

// Request codes of the configuration manager for the resolve kinds.
int RequestOfKind(int kind) {
    switch (kind) {
    case RESOLVE_FOLDER:
        return CONFIG_PATH_FOLDER;
    case RESOLVE_FILE:
        return CONFIG_PATH_FILE;
    case RESOLVE_EXISTING_FILE:
        return CONFIG_PATH_TEMPLATE;
    default:
        return CONFIG_PATH_NONE;
    }
}

typedef bool (CConfigurationManager::*MakeFunction)(CString&, const char*, int);

void Resolve(MakeFunction make, CString& out, const char* name, int kind) {
    out.Empty();
    if (!SettingsKnown() || !name)
        return;
    CConfigurationManager* manager = GetConfigurationManager();
    if (!manager)
        return;
    (manager->*make)(out, name, RequestOfKind(kind));
    if (kind == RESOLVE_EXISTING_FILE && !Exists(out))
        (manager->*make)(out, name, CONFIG_PATH_FILE);
}

bool SameFolderName(const char* a, const char* b) {
    return Native(a).CompareNoCase(Native(b)) == 0;
}

} // namespace

// ---- Special folders ----------------------------------------------------------------------------

int GetSpecialWindowsFolderCsidl(DWORD folderId, UINT* fallbackStringId) {
    UINT fallback = 0;
    int csidl = CSIDL_DESKTOP;
    switch (folderId & ~SPECIAL_FOLDER_CREATE) {
    case SPECIAL_FOLDER_DOCUMENTS:
        csidl = CSIDL_PERSONAL;
        break;
    case SPECIAL_FOLDER_PICTURES:
        csidl = CSIDL_MYPICTURES;
        fallback = 2608;
        break;
    case SPECIAL_FOLDER_MUSIC:
        csidl = CSIDL_MYMUSIC;
        fallback = 2609;
        break;
    case SPECIAL_FOLDER_VIDEOS:
        csidl = CSIDL_MYVIDEO;
        fallback = 2610;
        break;
    case SPECIAL_FOLDER_SENDTO:
        csidl = CSIDL_SENDTO;
        fallback = 5041;
        break;
    case SPECIAL_FOLDER_COMMON_PROGRAMS:
        csidl = CSIDL_COMMON_PROGRAMS;
        break;
    case SPECIAL_FOLDER_COMMON_FILES:
        csidl = CSIDL_PROGRAM_FILES_COMMON;
        break;
    case SPECIAL_FOLDER_COMMON_APPDATA:
        csidl = CSIDL_COMMON_APPDATA;
        break;
    case SPECIAL_FOLDER_PROFILE:
        csidl = CSIDL_PROFILE;
        break;
    case SPECIAL_FOLDER_MY_COMPUTER:
        csidl = CSIDL_DRIVES;
        break;
    default:
        TraceLog("unknown foldertype specified in call to GetSpecialWindowsFolder\n");
        break;
    }
    if (fallbackStringId)
        *fallbackStringId = fallback;
    return csidl;
}

int GetIEDownloadDirectory(char* buffer) {
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    char value[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    DWORD type = 0;
    LONG result =
        RegQueryValueExA(key, "Download Directory", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return 0;
    value[MAX_PATH] = '\0';
    CopyCut(CString(value), buffer, MAX_PATH);
    return buffer[0] ? 1 : 0;
}

int GetSpecialWindowsFolder(char* buffer, DWORD folderId) {
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((folderId & ~SPECIAL_FOLDER_CREATE) == SPECIAL_FOLDER_DOWNLOADS) {
        if (GetIEDownloadDirectory(buffer))
            return 1;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    bool create = (folderId & SPECIAL_FOLDER_CREATE) != 0;
    UINT fallback = 0;
    int csidl = GetSpecialWindowsFolderCsidl(folderId, &fallback);
    char path[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT,
                         path) == S_OK &&
        path[0]) {
        CopyCut(CString(path), buffer, MAX_PATH);
        return 1;
    }
    const char* name = fallback ? LoadResString(fallback) : "";
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    char documents[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                         documents) != S_OK ||
        !documents[0]) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    CString folder = WithSlash(Join(documents, name));
    if (folder.GetLength() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    CopyCut(folder, buffer, MAX_PATH);
    if (create && !IsDirectory(TrimFolder(folder)) && !CreateDirectoryA(TrimFolder(folder), nullptr) &&
        !IsDirectory(TrimFolder(folder)))
        return 0; // the last error tells why
    return 1;
}

void GetShellFolderPath(CString& out, int csidl) {
    char path[MAX_PATH] = "";
    out.Empty();
    if (SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK)
        out = WithSlash(CString(path));
    if (csidl == CSIDL_DRIVES && out.IsEmpty())
        out = "/";
}

// ---- Folders of the configuration manager -------------------------------------------------------

void ResolveContentPath(CString& out, const char* name, int kind) {
    Resolve(&CConfigurationManager::MakeContentPath, out, name, kind);
}

void ResolveProgramContentPath(CString& out, const char* name, int kind) {
    Resolve(&CConfigurationManager::MakeProgramContentPath, out, name, kind);
}

void ResolveUserDataPath(CString& out, const char* name, int kind) {
    Resolve(&CConfigurationManager::MakeUserDataPath, out, name, kind);
}

void ResolveUserDirectoriesPath(CString& out, const char* name, int kind) {
    Resolve(&CConfigurationManager::MakeUserDirectoriesPath, out, name, kind);
}

void ResolveUserDirectoriesPathInto(const char* name, char* buffer, int size, int kind) {
    if (!buffer)
        return;
    CString out;
    ResolveUserDirectoriesPath(out, name, kind);
    CopyCut(out, buffer, size);
}

void ResolveProgramContentPathInto(const char* name, char* buffer, int size, int kind) {
    if (!buffer)
        return;
    CString out;
    ResolveProgramContentPath(out, name, kind);
    CopyCut(out, buffer, size);
}

namespace {

enum class Tree { Content, UserData, UserDirectories };

void ReadFolderSetting(Tree tree, CConfigurationManager* manager, CNelk4App* app, char* buffer,
                       const char* relativeDefault, const char* section, const char* key, bool prepare) {
    if (!manager || !app || !buffer || !relativeDefault)
        return;
    CString resolved;
    switch (tree) {
    case Tree::Content:
        manager->MakeContentPath(resolved, relativeDefault, CONFIG_PATH_NONE);
        break;
    case Tree::UserData:
        manager->MakeUserDataPath(resolved, relativeDefault, CONFIG_PATH_NONE);
        break;
    case Tree::UserDirectories:
        manager->MakeUserDirectoriesPath(resolved, relativeDefault, CONFIG_PATH_NONE);
        break;
    }
    resolved = WithSlash(resolved);
    CString value = resolved;
    if (section && *section && key && *key)
        value = CAppServices::ReadSettingString(section, key, resolved);
    value = WithSlash(Native(value));
    CopyCut(value, buffer, MAX_PATH);
    if (prepare && buffer[0]) {
        if (tree == Tree::Content)
            manager->CreateFolderPath(buffer);
        else
            manager->CreateUserFolderPath(buffer);
    }
}

} // namespace

void ReadFolderSettingUserContent(CConfigurationManager* manager, CNelk4App* app, char* buffer,
                                  const char* relativeDefault, const char* section, const char* key,
                                  bool prepare) {
    ReadFolderSetting(Tree::Content, manager, app, buffer, relativeDefault, section, key, prepare);
}

void ReadFolderSettingUserData(CConfigurationManager* manager, CNelk4App* app, char* buffer,
                               const char* relativeDefault, const char* section, const char* key,
                               bool prepare) {
    ReadFolderSetting(Tree::UserData, manager, app, buffer, relativeDefault, section, key, prepare);
}

void ReadFolderSettingUserDirectories(CConfigurationManager* manager, CNelk4App* app, char* buffer,
                                      const char* relativeDefault, const char* section, const char* key,
                                      bool prepare) {
    ReadFolderSetting(Tree::UserDirectories, manager, app, buffer, relativeDefault, section, key, prepare);
}

// ---- Folders next to the program ----------------------------------------------------------------

CString GetProgramFolder() {
    CConfigurationManager* manager = GetConfigurationManager();
    return manager ? WithSlash(manager->GetRoots().programFolder)
                   : WithSlash(win32::ProgramDataFolder().c_str());
}

int GetProgramFolderPath(char* buffer, const char* folderName, const char* fileName, bool create) {
    if (!buffer)
        return 0;
    static const char* const kContent[] = {"Default", "VideoPlugins", "Plugins",
                                           "HistoricContent\\MusicTitles", "HistoricContent\\AudioComment"};
    static const char* const kUserDirectories[] = {"EPG", "Mediacenter", "Crash"};
    CString folder;
    int tree = 0;                // 1 content, 2 user directories
    const char* known = nullptr; // the folder's own spelling
    if (folderName) {
        for (const char* name : kContent)
            if (SameFolderName(folderName, name)) {
                tree = 1;
                known = name;
            }
        for (const char* name : kUserDirectories)
            if (SameFolderName(folderName, name)) {
                tree = 2;
                known = name;
            }
    }
    if (tree == 1)
        ResolveContentPath(folder, Native(known), 0);
    else if (tree == 2)
        ResolveUserDirectoriesPath(folder, Native(known), 0);
    else
        folder = Join(GetProgramFolder(), folderName ? static_cast<const char*>(Native(folderName)) : "");
    if (folder.IsEmpty()) {
        buffer[0] = '\0';
        return 0;
    }
    CString full = fileName ? Join(folder, fileName) : WithSlash(folder);
    CopyCut(full, buffer, MAX_PATH);
    if (!create)
        return 0;
    CString folderPart = fileName ? ParentOf(full) : full;
    if (CConfigurationManager* manager = GetConfigurationManager()) {
        if (tree == 1)
            manager->CreateFolderPath(folderPart);
        else if (tree == 2)
            manager->CreateUserFolderPath(folderPart);
    }
    CString target = TrimFolder(folderPart);
    if (IsDirectory(target))
        return 1;
    return CreateDirectoryA(target, nullptr) ? 1 : 0;
}

int GetProgramFilePath(char* buffer, const char* name, int size) {
    CString path = Join(GetProgramFolder(), name);
    if (!buffer || path.GetLength() + 1 > size)
        return size;
    std::memcpy(buffer, static_cast<const char*>(path), path.GetLength() + 1);
    return path.GetLength() + 1;
}

void GetVideoEffectsFolder(char* buffer, int size) {
    if (!buffer)
        return;
    CString folder;
    ResolveContentPath(folder, "VideoEffects/standard/", 0);
    if (!folder.IsEmpty() && IsDirectory(TrimFolder(folder)))
        CopyCut(folder, buffer, size);
    else
        CopyCut(CString(GetVideoEffectsButtonFolder()), buffer, size);
}

const char* GetSongTemplatesFolder() {
    static char folder[MAX_PATH];
    CString path;
    ResolveUserDataPath(path, "Tarpo Song Templates", 0);
    CopyCut(path, folder, MAX_PATH);
    return folder;
}
