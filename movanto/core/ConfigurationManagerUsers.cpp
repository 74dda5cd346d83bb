// Accounts of the machine: the current account's identifier, the accounts that can log on, and
// their logon rights. Account details never go into the log, only counts.
#include "core/ConfigurationManager.h"

#include "core/Logger.h"

#include <pwd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Normal accounts of a Debian system (login.defs UID_MIN .. UID_MAX).
constexpr uid_t kFirstUserId = 1000;
constexpr uid_t kLastUserId = 59999;

bool ShellRefusesLogon(const char* shell) {
    if (!shell || !*shell)
        return false; // an empty shell means /bin/sh
    const char* base = std::strrchr(shell, '/');
    base = base ? base + 1 : shell;
    return std::strcmp(base, "nologin") == 0 || std::strcmp(base, "false") == 0;
}

struct TAccount {
    std::string name;
    uid_t uid;
    bool refusesLogon;
};

std::vector<TAccount> NormalAccounts() {
    std::vector<TAccount> accounts;
    setpwent();
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    while (getpwent_r(&pw, buffer.data(), buffer.size(), &found) == 0 && found) {
        if (found->pw_uid < kFirstUserId || found->pw_uid > kLastUserId)
            continue;
        accounts.push_back({found->pw_name, found->pw_uid, ShellRefusesLogon(found->pw_shell)});
    }
    endpwent();
    return accounts;
}

// The special-accounts list: account name to its DWORD (0 hides the account at logon).
std::map<std::string, DWORD> SpecialAccounts() {
    std::map<std::string, DWORD> list;
    HKEY key = nullptr;
    LONG result =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\SpecialAccounts\\UserList",
                      0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) {
        if (result != ERROR_FILE_NOT_FOUND)
            TraceLog("********************\r\nerror reading registry: %u\r\n********************\r\n",
                     static_cast<DWORD>(result));
        return list;
    }
    for (DWORD index = 0;; ++index) {
        char name[257];
        DWORD nameSize = sizeof name;
        DWORD type = 0;
        DWORD value = 0;
        DWORD valueSize = sizeof value;
        result = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &valueSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS) {
            TraceLog("********************\r\nerror reading registry: %u\r\n********************\r\n",
                     static_cast<DWORD>(result));
            break;
        }
        if (type == REG_DWORD)
            list[name] = value;
    }
    RegCloseKey(key);
    return list;
}

} // namespace

int CConfigurationManager::CountVisibleLogonUsers() {
    std::map<std::string, DWORD> special = SpecialAccounts();
    std::vector<TAccount> accounts = NormalAccounts();
    int visible = 0;
    for (const TAccount& account : accounts) {
        bool hidden = account.refusesLogon;
        auto listed = special.find(account.name);
        if (listed != special.end() && listed->second == 0)
            hidden = true;
        bool denied = false;
        if (!hidden &&
            CheckUserForRight(nullptr, account.name.c_str(), "SeDenyInteractiveLogonRight", &denied) &&
            denied)
            hidden = true;
        if (!hidden)
            ++visible;
    }
    TraceLog("\nTotal of %d entries enumerated\r\n", static_cast<int>(accounts.size()));
    TraceLog("%d of them visible on Logon\r\n", visible);
    return visible;
}

bool CConfigurationManager::CheckUserForRight(void* /*policy*/, const char* accountName, const char* right,
                                              bool* holds) {
    if (holds)
        *holds = false;
    if (!accountName || !right) {
        TraceLog("CConfigurationManager::CheckUserForRight no Policy Handle!\n");
        return false;
    }
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(accountName, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) {
        TraceLog("LookupAccountName failed! Last error : %u", static_cast<DWORD>(ERROR_NONE_MAPPED));
        return false;
    }
    // The logon rights an account holds here follow from its login shell.
    bool refuses = ShellRefusesLogon(found->pw_shell);
    bool held = false;
    if (std::strcmp(right, "SeDenyInteractiveLogonRight") == 0)
        held = refuses;
    else if (std::strcmp(right, "SeInteractiveLogonRight") == 0)
        held = !refuses;
    if (holds)
        *holds = held;
    return true;
}

CString CConfigurationManager::GetCurrentUserSidString() {
    char name[257] = "";
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size))
        return CString();
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    char domain[256];
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    if (!LookupAccountNameA(nullptr, name, sid, &sidSize, domain, &domainSize, &use))
        return CString();
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text) || !text)
        return CString();
    CString result(text);
    LocalFree(reinterpret_cast<HLOCAL>(text));
    return result;
}
