// The configuration manager's folders: where each one lies, how it is made, and the preparation
// of paths inside them (folders, files, template copies).
#include "core/ConfigurationManager.h"

#include "core/ConfigPathText.h"
#include "core/ConfigurationManagerInternal.h"
#include "core/IniFile.h"
#include "core/Logger.h"

#include <cerrno>
#include <sys/stat.h>

using namespace configPath;

namespace {

class CManagerLock {
public:
    explicit CManagerLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~CManagerLock() { m_section.Unlock(); }
    CManagerLock(const CManagerLock&) = delete;
    CManagerLock& operator=(const CManagerLock&) = delete;

private:
    CCriticalSection& m_section;
};

// An installer path value; "none" counts as not set.
CString InstallPathValue(const CString& value) {
    if (value.IsEmpty() || value.CompareNoCase("none") == 0)
        return CString();
    return Native(value);
}

} // namespace

// Common application data + "ORVEL/", or common documents + "ORVEL/Configuration/", or the
// machine store's "ORVEL/Configuration/" as the last choice.
CString CConfigurationManager::SharedConfigRoot() {
    const TConfigurationRoots& roots = GetRoots();
    if (!roots.commonAppData.IsEmpty())
        return Join(roots.commonAppData, "ORVEL/");
    if (!roots.commonDocuments.IsEmpty())
        return Join(roots.commonDocuments, "ORVEL/Configuration/");
    return Join(win32::SharedFolder().c_str(), "ORVEL/Configuration/");
}

CString CConfigurationManager::ComputeContentFolder() {
    const TConfigurationRoots& roots = GetRoots();
    m_bContentFallback = false;
    CSecurityAttributes access;
    configManager::SharedDataAccess(access);
    CString folder = InstallPathValue(ReadInstallValue("install", "UserContentPath"));
    if (folder.IsEmpty()) {
        CString underProgram = Join(roots.programFolder, "_Content");
        if (IsDirectory(underProgram))
            folder = underProgram;
    }
    if (folder.IsEmpty()) {
        folder = Join(SharedConfigRoot(), GetProgramName());
        // No installer prepares the machine-wide folder here: the first run makes it. Only when it
        // cannot be made does the program folder stand in.
        if (!IsDirectory(folder) && !EnsureFolder(folder, true, access.GetSecurityAttributes(), false)) {
            folder = roots.programFolder;
            m_bContentFallback = true;
        }
    }
    folder = WithSlash(folder);
    EnsureFolder(folder, false, access.GetSecurityAttributes(), false);
    return folder;
}

const CString& CConfigurationManager::GetContentFolder() {
    if (m_strContentFolder.IsEmpty()) {
        CManagerLock lock(m_Lock);
        if (m_strContentFolder.IsEmpty())
            m_strContentFolder = ComputeContentFolder();
    }
    return m_strContentFolder;
}

CString CConfigurationManager::ComputeProgramContentFolder() {
    const TConfigurationRoots& roots = GetRoots();
    GetContentFolder(); // decides the content fallback
    CString name = GetProgramName();
    CString folder;
    CString content = Join(roots.programFolder, "content");
    if (IsDirectory(content) && IsDirectory(Join(content, name)))
        folder = Join(content, name);
    else if (m_bContentFallback)
        folder = roots.programFolder;
    else
        folder = Join(SharedConfigRoot(), name);
    folder = WithSlash(folder);
    CSecurityAttributes access;
    configManager::SharedDataAccess(access);
    EnsureFolder(folder, false, access.GetSecurityAttributes(), false);
    return folder;
}

const CString& CConfigurationManager::GetProgramContentFolder() {
    if (m_strProgramContentFolder.IsEmpty()) {
        CManagerLock lock(m_Lock);
        if (m_strProgramContentFolder.IsEmpty()) {
            m_strProgramContentFolder = ComputeProgramContentFolder();
            if (!m_bCopyDone) {
                m_bCopyDone = true;
                RunPendingProfileCopy();
                // The copy resets the manager: the folder is found again.
                if (m_strProgramContentFolder.IsEmpty())
                    m_strProgramContentFolder = ComputeProgramContentFolder();
            }
        }
    }
    return m_strProgramContentFolder;
}

CString CConfigurationManager::ComputeSharedUserDataFolder() {
    const TConfigurationRoots& roots = GetRoots();
    CString base = roots.commonDocuments.IsEmpty()
                       ? Join(win32::SharedFolder().c_str(), "ORVEL/Configuration/")
                       : roots.commonDocuments;
    CString name = ReadInstallValue("install", "UserDataDir");
    if (name.IsEmpty())
        name = GetDefaultProgramName();
    CString folder = WithSlash(Join(base, Native(name)));
    CSecurityAttributes access;
    configManager::SharedDataAccess(access);
    EnsureFolder(folder, false, access.GetSecurityAttributes(), false);
    return folder;
}

const CString& CConfigurationManager::GetSharedUserDataFolder() {
    if (m_strSharedUserDataFolder.IsEmpty()) {
        CManagerLock lock(m_Lock);
        if (m_strSharedUserDataFolder.IsEmpty())
            m_strSharedUserDataFolder = ComputeSharedUserDataFolder();
    }
    return m_strSharedUserDataFolder;
}

CString CConfigurationManager::ComputeUserDataFolder(bool perUser) {
    const TConfigurationRoots& roots = GetRoots();
    GetContentFolder(); // decides the content fallback
    CString folder;
    CString dataPath = InstallPathValue(ReadInstallValue("install", "UserDataPath"));
    if (perUser) {
        CString installer = ReadInstallValue("install", "UserInstallID");
        if (!installer.IsEmpty() && installer.CompareNoCase(GetCurrentUserSidString()) == 0)
            folder = dataPath;
    } else {
        folder = dataPath;
    }
    if (folder.IsEmpty()) {
        CString underProgram = Join(roots.programFolder, "_User");
        if (IsDirectory(underProgram))
            folder = underProgram;
    }
    if (folder.IsEmpty()) {
        // The program folder stands in for the shared folders only: an account of its own keeps
        // its data in its own folders, never under the program.
        if (m_bContentFallback && !perUser) {
            folder = Join(roots.programFolder, "My Audio Video/");
        } else {
            CString base;
            if (perUser)
                base = !roots.userDocuments.IsEmpty() ? roots.userDocuments
                       : !roots.userAppData.IsEmpty()
                           ? Join(roots.userAppData, "ORVEL/Configuration/")
                           : Join(Join(SharedConfigRoot(), "Users"), roots.accountName);
            else
                base = !roots.commonDocuments.IsEmpty() ? roots.commonDocuments
                       : !roots.commonAppData.IsEmpty() ? Join(roots.commonAppData, "ORVEL/Configuration/")
                                                        : Join(SharedConfigRoot(), roots.accountName);
            CString name = ReadInstallValue("install", "UserDataDir");
            if (name.IsEmpty())
                name = GetDefaultProgramName();
            folder = Join(base, Native(name));
        }
    }
    folder = WithSlash(folder);
    EnsureFolder(folder, false, nullptr, false);
    return folder;
}

const CString& CConfigurationManager::GetUserDataFolder() {
    if (m_strUserDataFolder.IsEmpty()) {
        bool perUser = UsesUserProfiles();
        CManagerLock lock(m_Lock);
        if (m_strUserDataFolder.IsEmpty())
            m_strUserDataFolder = ComputeUserDataFolder(perUser);
    }
    return m_strUserDataFolder;
}

CString CConfigurationManager::ComputeUserDirectoriesFolder(bool perUser, bool record) {
    const TConfigurationRoots& roots = GetRoots();
    if (!perUser) {
        CString folder = WithSlash(Join(GetProgramContentFolder(), "UserData"));
        if (record) {
            CSecurityAttributes access;
            configManager::SharedDataAccess(access);
            EnsureFolder(folder, false, access.GetSecurityAttributes(), false);
        }
        return folder;
    }
    CString folder;
    CWOXIniFile* config = GetConfigIni();
    if (config && !roots.accountName.IsEmpty())
        folder = Native(config->GetCString("UserDirectories", roots.accountName, ""));
    if (folder.IsEmpty()) {
        // The user's configuration folder ($XDG_CONFIG_HOME) holds the program's folder directly.
        CString base = !roots.userAppData.IsEmpty() ? roots.userAppData
                       : !roots.userDocuments.IsEmpty()
                           ? Join(roots.userDocuments, "ORVEL/Configuration/")
                           : Join(Join(SharedConfigRoot(), "Users"), roots.accountName);
        folder = Join(base, GetProgramName());
    }
    folder = WithSlash(folder);
    if (record) {
        EnsureFolder(folder, false, nullptr, false);
        if (IsDirectory(folder) && config && !roots.accountName.IsEmpty())
            config->WriteString("UserDirectories", roots.accountName, folder);
    }
    return folder;
}

const CString& CConfigurationManager::GetUserDirectoriesFolder() {
    if (m_strUserDirectoriesFolder.IsEmpty()) {
        bool perUser = UsesUserProfiles();
        CManagerLock lock(m_Lock);
        if (m_strUserDirectoriesFolder.IsEmpty())
            m_strUserDirectoriesFolder = ComputeUserDirectoriesFolder(perUser, true);
    }
    return m_strUserDirectoriesFolder;
}

// ---- Paths inside the folders ---------------------------------------------------------------------

bool CConfigurationManager::MakePathIn(const CString& folder, CString& out, const char* name, int kind,
                                       bool withAccess) {
    out = Join(folder, name);
    if (!name || folder.IsEmpty())
        return false;
    return PrepareConfigPath(out, name, kind, withAccess);
}

bool CConfigurationManager::MakeContentPath(CString& out, const char* name, int kind) {
    return MakePathIn(GetContentFolder(), out, name, kind, true);
}

bool CConfigurationManager::MakeProgramContentPath(CString& out, const char* name, int kind) {
    return MakePathIn(GetProgramContentFolder(), out, name, kind, true);
}

bool CConfigurationManager::MakeSharedUserDataPath(CString& out, const char* name, int kind) {
    return MakePathIn(GetSharedUserDataFolder(), out, name, kind, true);
}

bool CConfigurationManager::MakeUserDataPath(CString& out, const char* name, int kind) {
    return MakePathIn(GetUserDataFolder(), out, name, kind, !UsesUserProfiles());
}

bool CConfigurationManager::MakeUserDirectoriesPath(CString& out, const char* name, int kind) {
    return MakePathIn(GetUserDirectoriesFolder(), out, name, kind, !UsesUserProfiles());
}

bool CConfigurationManager::CreateFolderPath(const char* path) {
    return path && PrepareConfigPath(Native(path), nullptr, CONFIG_PATH_FOLDER, true);
}

bool CConfigurationManager::CreateFilePath(const char* path) {
    return path && PrepareConfigPath(Native(path), nullptr, CONFIG_PATH_FILE, true);
}

bool CConfigurationManager::CreateUserFolderPath(const char* path) {
    return path && PrepareConfigPath(Native(path), nullptr, CONFIG_PATH_FOLDER, !UsesUserProfiles());
}

bool CConfigurationManager::PrepareConfigPath(const char* path, const char* name, int kind, bool withAccess) {
    if (!path || !*path)
        return false;
    CSecurityAttributes access;
    if (withAccess)
        configManager::SharedDataAccess(access);
    SECURITY_ATTRIBUTES* attributes = access.GetSecurityAttributes();
    switch (kind) {
    case CONFIG_PATH_FOLDER:
        return EnsureFolder(path, false, attributes, false);
    case CONFIG_PATH_FILE: {
        CopyTemplate(path, name, withAccess ? &access : nullptr);
        if (Exists(path))
            return true;
        CString parent = ParentOf(path);
        if (!parent.IsEmpty())
            EnsureFolder(parent, false, attributes, false);
        HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, attributes, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                return true;
            TraceLog("Creating configuration file failed. Last Error %u\n", error);
            return false;
        }
        CloseHandle(h);
        ApplySecurityAttributesToPath(path, attributes);
        return true;
    }
    case CONFIG_PATH_TEMPLATE_HOOK:
        if (!CopyTemplate(path, name, withAccess ? &access : nullptr)) {
            OnTemplateCopyFailed(name);
            return false;
        }
        return true;
    case CONFIG_PATH_TEMPLATE:
        return CopyTemplate(path, name, withAccess ? &access : nullptr);
    default:
        return true;
    }
}

bool CConfigurationManager::CopyTemplate(const char* path, const char* name, CSecurityAttributes* access) {
    if (Exists(path))
        return true;
    if (!name || !*name)
        return false;
    CString source = Join(GetRoots().programFolder, name);
    if (!Exists(source) || IsDirectory(source))
        return false;
    CString parent = ParentOf(path);
    if (!parent.IsEmpty())
        EnsureFolder(parent, true, access ? access->GetSecurityAttributes() : nullptr, false);
    if (!CopyFileA(source, path, TRUE))
        return false;
    if (access && !access->IsEmpty())
        access->ApplyToNamedObject(path, SE_FILE_OBJECT);
    return true;
}

bool CConfigurationManager::EnsureFolder(const char* path, bool quiet, SECURITY_ATTRIBUTES* attributes,
                                         bool doNotCreate) {
    if (!path)
        return false;
    CString folder = TrimFolder(Native(path));
    if (folder.IsEmpty())
        return false;
    if (folder == "/")
        return true;
    struct stat st;
    if (stat(folder, &st) == 0) {
        if (!S_ISDIR(st.st_mode) && !quiet)
            OnFolderError(folder, ERROR_FILE_EXISTS);
        return true;
    }
    if (errno == EACCES) {
        if (!quiet)
            OnFolderError(folder, ERROR_ACCESS_DENIED);
        return false;
    }
    if (doNotCreate)
        return false;
    if (!CreateDirectoryA(folder, attributes)) {
        CString parent = ParentOf(folder);
        if (!parent.IsEmpty() && TrimFolder(parent) != folder)
            EnsureFolder(parent, quiet, attributes, doNotCreate);
        if (!CreateDirectoryA(folder, attributes)) {
            DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS && IsDirectory(folder))
                return true;
            if (!quiet)
                OnFolderError(folder, error);
            return false;
        }
    }
    ApplySecurityAttributesToPath(folder, attributes);
    return true;
}
