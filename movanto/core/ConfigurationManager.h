// The configuration manager: where the program keeps its data. Shared mode puts the user folders
// into common folders of the machine; per-user mode gives every account folders of its own.
//
// Folders here: the program folder is win32::ProgramDataFolder() (it holds "Install.cfg" and the
// template files); the machine-wide folders lie below the common application data and common
// documents folders (the machine store); the per-user ones below $XDG_CONFIG_HOME (user
// directories, the user ini) and $XDG_DATA_HOME (user data), named after the program.
// Unless the installer or a choice fixed the mode, per-user mode is taken whenever shared mode
// would put the account's data where it cannot write, or into a store not meant for it.
#pragma once

#include "core/Forward.h"

#include <windows.h>
#include <afx.h>
#include <afxmt.h>

#include <cstdint>

// Profile flags, persisted as "UseUserProfiles" of section "UserProfiles" in the configuration ini.
#define PROFILE_FLAG_LOADED 0x1u
#define PROFILE_FLAG_SEVERAL_USERS 0x2u
#define PROFILE_FLAG_MODE_FIXED 0x4u
#define PROFILE_FLAG_PER_USER 0x8u

// Creation kinds of the Make... operations and of PrepareConfigPath.
#define CONFIG_PATH_NONE 0
#define CONFIG_PATH_FOLDER 1        // the folder is made sure of
#define CONFIG_PATH_FILE 2          // template copied, then the file created when missing
#define CONFIG_PATH_TEMPLATE_HOOK 3 // template copied; OnTemplateCopyFailed when that fails
#define CONFIG_PATH_TEMPLATE 4      // template copied only

// The folders the manager builds on. Empty fields are taken from the system when first needed;
// tests and embedding programs may set them before the first use.
struct TConfigurationRoots {
    CString programFolder;   // the program folder: "Install.cfg", "_Content", "content", "_User"
    CString commonAppData;   // machine-wide application data
    CString commonDocuments; // machine-wide documents
    CString userAppData;     // the user's configuration folder ($XDG_CONFIG_HOME)
    CString userDocuments;   // the user's data folder ($XDG_DATA_HOME)
    CString accountName;     // the current account
    CString programFileName; // the program file's name without extension (names the ini files)
    // Whether the machine-wide folders may hold the accounts' own data (shared mode, while this
    // account can write them): so for folders given here or named by $MOVANTO_SHARED_DIR; the
    // store an installation or a build tree keeps by default is not.
    bool machineStoreForUsers = true;
};

class CConfigurationManager {
public:
    CConfigurationManager();
    explicit CConfigurationManager(const TConfigurationRoots& roots);
    virtual ~CConfigurationManager();
    CConfigurationManager(const CConfigurationManager&) = delete;
    CConfigurationManager& operator=(const CConfigurationManager&) = delete;

    // Saves the flags, releases both ini objects, forgets every path and clears the ini registry.
    virtual void Reset();
    virtual bool UsesUserProfiles();
    // Fixes the mode; 0 when it was already the mode, else 1 (the change takes effect on Reset).
    virtual int SetUseUserProfiles(bool on);
    virtual bool IsProfileModeFixed();
    virtual bool HasSeveralLogonUsers();
    virtual void CheckLogonUsers();

    virtual const CString& GetContentFolder();
    virtual bool MakeContentPath(CString& out, const char* name, int kind);
    virtual const CString& GetProgramContentFolder();
    virtual bool MakeProgramContentPath(CString& out, const char* name, int kind);
    virtual const CString& GetConfigIniPath();
    virtual const CString& GetSharedUserDataFolder();
    virtual bool MakeSharedUserDataPath(CString& out, const char* name, int kind);
    // The configuration ini (shared object; no extra reference for the caller).
    virtual CWOXIniFile* GetConfigIni();
    virtual CWOXIniFile* OpenProgramContentIni(const char* name);
    virtual bool CreateFolderPath(const char* path);
    virtual bool CreateFilePath(const char* path);
    virtual const CString& GetUserDataFolder();
    virtual bool MakeUserDataPath(CString& out, const char* name, int kind);
    virtual const CString& GetUserDirectoriesFolder();
    virtual bool MakeUserDirectoriesPath(CString& out, const char* name, int kind);
    // The user ini: the program's settings file.
    virtual const CString& GetUserIniPath();
    virtual CWOXIniFile* GetUserIni();
    virtual CWOXIniFile* OpenUserDirectoriesIni(const char* name);
    virtual bool CreateUserFolderPath(const char* path);
    // Shared mode: bytes below the folders of section "UserDirectories"; per-user mode 0.
    virtual int64_t GetUserDirectoriesSize();
    virtual bool ClearUserDirectories(bool deleteFolders);
    virtual bool RemoveAllUserData();
    // Hooks; this manager does nothing / refuses.
    virtual void OnTemplateCopyFailed(const char* name);
    virtual void OnFolderError(const char* path, DWORD error);
    virtual bool ConfirmProfileCopy(bool perUser);

    // Supporting operations.
    CString GetProgramName();
    CString GetProgramRegistryName();
    CString GetDefaultProgramName();
    CString GetCurrentUserSidString();
    const CString& GetInstallFilePath();
    const TConfigurationRoots& GetRoots();
    DWORD GetProfileFlags();
    bool EnsureFolder(const char* path, bool quiet, SECURITY_ATTRIBUTES* attributes, bool doNotCreate);
    // The pending copy of the user directories recorded in the user ini (empty texts clear it).
    void RecordProfileCopy(const char* source, const char* destination);

    // Deletes the folder tree without following links; false (logged) when it cannot be removed.
    static bool DeleteFolderRecursively(const char* path);
    static int64_t GetFolderTreeSize(const char* path);
    // Accounts that can log on here; -1 when accounts cannot be listed.
    static int CountVisibleLogonUsers();
    // Whether the account holds the right; policy is unused here. True when the rights were listed.
    static bool CheckUserForRight(void* policy, const char* accountName, const char* right, bool* holds);

protected:
    // Appends the name to the folder and prepares it by the creation kind.
    bool MakePathIn(const CString& folder, CString& out, const char* name, int kind, bool withAccess);
    bool PrepareConfigPath(const char* path, const char* name, int kind, bool withAccess);
    bool CopyTemplate(const char* path, const char* name, CSecurityAttributes* access);

private:
    void LoadProfileFlags();
    // Shared mode is open to this account: the machine-wide store may hold user data and the
    // account can write the folders shared mode would put its data in.
    bool MachineStoreTakesUserData();
    void SaveProfileFlags(bool flush);
    void RunPendingProfileCopy();
    CString ReadInstallValue(const char* section, const char* key);
    CString SharedConfigRoot();
    CString ComputeContentFolder();
    CString ComputeProgramContentFolder();
    CString ComputeSharedUserDataFolder();
    CString ComputeUserDataFolder(bool perUser);
    CString ComputeUserDirectoriesFolder(bool perUser, bool record);
    // True when the folder may be deleted as the program's own data.
    bool IsOwnDataFolder(const char* path, const char* accountName);
    void EnsureRoots();

    CCriticalSection m_Lock;
    bool m_bContentFallback = false;
    DWORD m_dwProfileFlags = 0;
    bool m_bPerUser = false;
    bool m_bCopyDone = false;
    CString m_strContentFolder;
    CString m_strProgramContentFolder;
    CString m_strConfigIniPath;
    CString m_strSharedUserDataFolder;
    CString m_strUserDataFolder;
    CString m_strUserDirectoriesFolder;
    CString m_strUserIniPath;
    CWOXIniFile* m_pConfigIni = nullptr;
    CWOXIniFile* m_pUserIni = nullptr;
    CString m_strInstallFile;
    TConfigurationRoots m_Roots;
    bool m_bRootsReady = false;
};

// Asked by GetConfigurationManager of an application object that supplies its own manager.
class CConfigManFactory {
public:
    virtual ~CConfigManFactory() = default;
    virtual CConfigurationManager* GetConfigurationManager() = 0;
};

// The application's factory, when it has one (none by default).
void SetConfigManFactory(CConfigManFactory* factory);
// The system's configuration manager: the factory's, else the process-wide default one.
CConfigurationManager* GetConfigurationManager();
void ReleaseConfigurationManager();
// The user ini path of the system's configuration manager: the program's settings file.
CString GetUserIniPath();
