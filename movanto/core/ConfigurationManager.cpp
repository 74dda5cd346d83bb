// The configuration manager: roots, profile mode and flags, the ini objects, Reset and the
// process-wide default manager.
#include "core/ConfigurationManager.h"

#include "core/ConfigPathText.h"
#include "core/ConfigurationManagerInternal.h"
#include "core/IniFile.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"

#include <unistd.h>

#include <string>

using namespace configPath;

namespace {

// Scoped hold of the manager lock.
class CManagerLock {
public:
    explicit CManagerLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~CManagerLock() { m_section.Unlock(); }
    CManagerLock(const CManagerLock&) = delete;
    CManagerLock& operator=(const CManagerLock&) = delete;

private:
    CCriticalSection& m_section;
};

CString ShellFolder(int csidl) {
    char path[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return CString();
    return CString(path);
}

CString CurrentAccountName() {
    char name[257] = "";
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size))
        return CString();
    return CString(name);
}

CString ProgramFileBaseName() {
    char path[4096] = "";
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    CString name = n > 0 ? CString(std::string(path, static_cast<size_t>(n)).c_str()) : CString();
    int slash = name.ReverseFind('/');
    if (slash >= 0)
        name = name.Mid(slash + 1);
    int dot = name.ReverseFind('.');
    if (dot > 0)
        name = name.Left(dot);
    return name.IsEmpty() ? CString("movanto") : name;
}

CConfigManFactory* g_pFactory = nullptr;                     // set at start-up
CConfigurationManager* volatile g_pDefaultManager = nullptr; // ordered by InterlockedCompareExchangePointer

} // namespace

CConfigurationManager::CConfigurationManager() = default;

CConfigurationManager::CConfigurationManager(const TConfigurationRoots& roots) : m_Roots(roots) {}

CConfigurationManager::~CConfigurationManager() {
    if (m_pConfigIni)
        m_pConfigIni->Release();
    if (m_pUserIni)
        m_pUserIni->Release();
}

void CConfigurationManager::EnsureRoots() {
    if (m_bRootsReady)
        return;
    CManagerLock lock(m_Lock);
    if (m_bRootsReady)
        return;
    if (m_Roots.programFolder.IsEmpty())
        m_Roots.programFolder = win32::ProgramDataFolder().c_str();
    if (m_Roots.commonAppData.IsEmpty()) {
        m_Roots.commonAppData = ShellFolder(CSIDL_COMMON_APPDATA);
        m_Roots.machineStoreForUsers = win32::SharedFolderIsNamed();
    }
    if (m_Roots.commonDocuments.IsEmpty())
        m_Roots.commonDocuments = ShellFolder(CSIDL_COMMON_DOCUMENTS);
    if (m_Roots.userAppData.IsEmpty())
        m_Roots.userAppData = ShellFolder(CSIDL_APPDATA);
    if (m_Roots.userDocuments.IsEmpty())
        m_Roots.userDocuments = ShellFolder(CSIDL_LOCAL_APPDATA);
    if (m_Roots.accountName.IsEmpty())
        m_Roots.accountName = CurrentAccountName();
    if (m_Roots.programFileName.IsEmpty())
        m_Roots.programFileName = ProgramFileBaseName();
    m_Roots.programFolder = TrimFolder(Native(m_Roots.programFolder));
    m_strInstallFile = Join(m_Roots.programFolder, "Install.cfg");
    m_bRootsReady = true;
}

const TConfigurationRoots& CConfigurationManager::GetRoots() {
    EnsureRoots();
    return m_Roots;
}

const CString& CConfigurationManager::GetInstallFilePath() {
    EnsureRoots();
    return m_strInstallFile;
}

CString CConfigurationManager::ReadInstallValue(const char* section, const char* key) {
    const CString& install = GetInstallFilePath();
    if (!Exists(install))
        return CString(); // no installer settings: the defaults apply
    if (access(install, R_OK) != 0) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            TraceLog("%s(%ld) CConfigurationManager WARNING: Install.cfg cannot be read, defaults used\n",
                     __FILE__, static_cast<LONG>(__LINE__));
        }
        return CString();
    }
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, install);
    CString text(value);
    text.Trim();
    return text;
}

// ---- Profile mode ---------------------------------------------------------------------------------

void CConfigurationManager::LoadProfileFlags() {
    CWOXIniFile* config = GetConfigIni();
    DWORD flags = config ? static_cast<DWORD>(config->GetInt("UserProfiles", "UseUserProfiles", 1)) : 1u;
    if (!(flags & PROFILE_FLAG_MODE_FIXED)) {
        CString text = ReadInstallValue("install", "UserShareConfigAndData");
        if (!text.IsEmpty()) {
            int value = atoi(text);
            if (value != -1) {
                flags |= PROFILE_FLAG_MODE_FIXED;
                if (value == 1)
                    flags |= PROFILE_FLAG_PER_USER;
            }
        }
    }
    // A mode nobody fixed follows what this account may do here, at every start: an account that
    // cannot write the machine-wide folders keeps its settings, log and marks in its own.
    if (!(flags & PROFILE_FLAG_MODE_FIXED)) {
        flags &= ~PROFILE_FLAG_PER_USER;
        if (!MachineStoreTakesUserData())
            flags |= PROFILE_FLAG_PER_USER;
    }
    m_dwProfileFlags = flags | PROFILE_FLAG_LOADED;
    m_bPerUser = (m_dwProfileFlags & PROFILE_FLAG_PER_USER) != 0;
}

bool CConfigurationManager::MachineStoreTakesUserData() {
    if (!GetRoots().machineStoreForUsers)
        return false;
    // The shared user directories lie in the program content folder, which was made if it could
    // be; an installer may have made their folder for another account.
    const CString content = TrimFolder(GetProgramContentFolder());
    if (!IsDirectory(content) || access(content, W_OK | X_OK) != 0)
        return false;
    const CString users = Join(content, "UserData");
    return !IsDirectory(users) || access(users, W_OK | X_OK) == 0;
}

void CConfigurationManager::SaveProfileFlags(bool flush) {
    if (!(m_dwProfileFlags & PROFILE_FLAG_LOADED))
        return;
    DWORD flags = m_dwProfileFlags;
    if (m_bPerUser)
        flags |= PROFILE_FLAG_PER_USER;
    else
        flags &= ~PROFILE_FLAG_PER_USER;
    m_dwProfileFlags = flags;
    CWOXIniFile* config = GetConfigIni();
    if (!config)
        return;
    config->WriteUInt("UserProfiles", "UseUserProfiles", flags);
    if (flush)
        config->Save();
}

DWORD CConfigurationManager::GetProfileFlags() {
    if (!(m_dwProfileFlags & PROFILE_FLAG_LOADED)) {
        CManagerLock lock(m_Lock);
        if (!(m_dwProfileFlags & PROFILE_FLAG_LOADED))
            LoadProfileFlags();
    }
    return m_dwProfileFlags;
}

bool CConfigurationManager::UsesUserProfiles() {
    GetProfileFlags();
    return m_bPerUser;
}

bool CConfigurationManager::IsProfileModeFixed() {
    return (GetProfileFlags() & PROFILE_FLAG_MODE_FIXED) != 0;
}

int CConfigurationManager::SetUseUserProfiles(bool on) {
    CManagerLock lock(m_Lock);
    GetProfileFlags();
    m_dwProfileFlags |= PROFILE_FLAG_MODE_FIXED;
    if (on == m_bPerUser)
        return 0;
    if (ConfirmProfileCopy(on)) {
        CString target = ComputeUserDirectoriesFolder(on, false);
        RecordProfileCopy(GetUserDirectoriesFolder(), target);
    }
    m_bPerUser = on;
    SaveProfileFlags(true);
    return 1;
}

void CConfigurationManager::CheckLogonUsers() {
    if (GetProfileFlags() & PROFILE_FLAG_SEVERAL_USERS)
        return;
    if (CountVisibleLogonUsers() >= 2) {
        TraceLog("There are more than one user on Logon\r\n");
        CManagerLock lock(m_Lock);
        m_dwProfileFlags |= PROFILE_FLAG_SEVERAL_USERS;
    }
}

bool CConfigurationManager::HasSeveralLogonUsers() {
    CheckLogonUsers();
    return (m_dwProfileFlags & PROFILE_FLAG_SEVERAL_USERS) != 0;
}

// ---- Ini objects ----------------------------------------------------------------------------------

CWOXIniFile* CConfigurationManager::GetConfigIni() {
    if (m_pConfigIni)
        return m_pConfigIni;
    CString path = GetConfigIniPath();
    CManagerLock lock(m_Lock);
    if (!m_pConfigIni && !path.IsEmpty()) {
        CSecurityAttributes access;
        configManager::SharedDataAccess(access);
        CWOXIniFile* ini = GetSharedIniFile(path, access.GetSecurityAttributes());
        if (ini) {
            ini->AddRef();
            m_pConfigIni = ini;
        }
    }
    return m_pConfigIni;
}

CWOXIniFile* CConfigurationManager::OpenProgramContentIni(const char* name) {
    if (!name)
        return nullptr;
    CString path = Join(GetProgramContentFolder(), name);
    CSecurityAttributes access;
    configManager::SharedDataAccess(access);
    return GetSharedIniFile(path, access.GetSecurityAttributes());
}

CWOXIniFile* CConfigurationManager::GetUserIni() {
    if (m_pUserIni)
        return m_pUserIni;
    CString path = GetUserIniPath();
    bool shared = !UsesUserProfiles();
    CManagerLock lock(m_Lock);
    if (!m_pUserIni && !path.IsEmpty()) {
        CSecurityAttributes access;
        if (shared)
            configManager::SharedDataAccess(access);
        CWOXIniFile* ini = GetSharedIniFile(path, access.GetSecurityAttributes());
        if (ini) {
            ini->AddRef();
            m_pUserIni = ini;
        }
    }
    return m_pUserIni;
}

CWOXIniFile* CConfigurationManager::OpenUserDirectoriesIni(const char* name) {
    if (!name)
        return nullptr;
    return GetSharedIniFile(Join(GetUserDirectoriesFolder(), name), nullptr);
}

const CString& CConfigurationManager::GetConfigIniPath() {
    if (m_strConfigIniPath.IsEmpty()) {
        CString folder = GetProgramContentFolder();
        CManagerLock lock(m_Lock);
        if (m_strConfigIniPath.IsEmpty() && !folder.IsEmpty())
            m_strConfigIniPath = Join(folder, GetRoots().programFileName + ".ini");
    }
    return m_strConfigIniPath;
}

const CString& CConfigurationManager::GetUserIniPath() {
    if (m_strUserIniPath.IsEmpty()) {
        CString folder = GetUserDirectoriesFolder();
        CManagerLock lock(m_Lock);
        if (m_strUserIniPath.IsEmpty() && !folder.IsEmpty())
            m_strUserIniPath = Join(folder, GetRoots().programFileName + ".ini");
    }
    return m_strUserIniPath;
}

void CConfigurationManager::RecordProfileCopy(const char* source, const char* destination) {
    CWOXIniFile* user = GetUserIni();
    if (!user)
        return;
    user->WriteString("UserProfiles", "CopyProfilesSrc", source ? source : "");
    user->WriteString("UserProfiles", "CopyProfilesDst", destination ? destination : "");
    user->Save();
}

void CConfigurationManager::Reset() {
    CManagerLock lock(m_Lock);
    SaveProfileFlags(false);
    CWOXIniFile* config = m_pConfigIni;
    CWOXIniFile* user = m_pUserIni;
    m_pConfigIni = nullptr;
    m_pUserIni = nullptr;
    if (config)
        config->Release();
    if (user)
        user->Release();
    m_strContentFolder.Empty();
    m_strProgramContentFolder.Empty();
    m_strConfigIniPath.Empty();
    m_strSharedUserDataFolder.Empty();
    m_strUserDataFolder.Empty();
    m_strUserDirectoriesFolder.Empty();
    m_strUserIniPath.Empty();
    m_dwProfileFlags = 0;
    m_bContentFallback = false;
    ClearIniFileRegistry();
}

// ---- Hooks ----------------------------------------------------------------------------------------

void CConfigurationManager::OnTemplateCopyFailed(const char*) {}

void CConfigurationManager::OnFolderError(const char*, DWORD) {}

bool CConfigurationManager::ConfirmProfileCopy(bool) {
    return false;
}

// ---- Program names --------------------------------------------------------------------------------

CString CConfigurationManager::GetProgramName() {
    CString name = GetProgramRegistryName();
    if (name.IsEmpty())
        name = ReadInstallValue("WEB", "ProgName");
    if (name.IsEmpty())
        name = GetDefaultProgramName();
    return name;
}

CString CConfigurationManager::GetProgramRegistryName() {
    CString regKey = ReadInstallValue("install", "RegKey");
    if (regKey.IsEmpty())
        return CString();
    HKEY key = nullptr;
    CString subKey = CString("Software\\Orvel\\") + regKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    char path[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    DWORD type = 0;
    LONG result = RegQueryValueExA(key, "ProgramPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    path[MAX_PATH] = '\0';
    CString folder = TrimFolder(Native(path));
    int slash = folder.ReverseFind('/');
    return slash >= 0 ? folder.Mid(slash + 1) : folder;
}

CString CConfigurationManager::GetDefaultProgramName() {
    // There are no drive letters here, and the program folder is named differently in a build
    // tree and in an installation: the program's internal name identifies it.
    CString name = GetVersionInfoString("InternalName");
    name.Trim();
    name.Replace('/', '_');
    return name.IsEmpty() ? CString("movanto") : name;
}

// ---- The system's manager -------------------------------------------------------------------------

void SetConfigManFactory(CConfigManFactory* factory) {
    g_pFactory = factory;
}

CConfigurationManager* GetConfigurationManager() {
    if (g_pFactory)
        if (CConfigurationManager* manager = g_pFactory->GetConfigurationManager())
            return manager;
    CConfigurationManager* manager = g_pDefaultManager;
    if (manager)
        return manager;
    CConfigurationManager* created = new CConfigurationManager;
    PVOID previous = InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_pDefaultManager),
                                                       created, nullptr);
    if (previous) {
        delete created; // another thread was first
        return static_cast<CConfigurationManager*>(previous);
    }
    return created;
}

void ReleaseConfigurationManager() {
    PVOID manager =
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&g_pDefaultManager), nullptr);
    delete static_cast<CConfigurationManager*>(manager);
}

CString GetUserIniPath() {
    CConfigurationManager* manager = GetConfigurationManager();
    return manager ? CString(manager->GetUserIniPath()) : CString();
}

namespace configManager {

void SharedDataAccess(CSecurityAttributes& attributes) {
    attributes.AddAccess(SID_KIND_CREATOR_OWNER, GENERIC_READ | GENERIC_WRITE, SET_ACCESS,
                         OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    attributes.AddAccess(SID_KIND_EVERYONE, GENERIC_READ, SET_ACCESS,
                         OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
}

} // namespace configManager
