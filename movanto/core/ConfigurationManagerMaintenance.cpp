// Maintenance of the configuration manager: folder sizes, removal of user data and the pending
// copy of the user directories after a mode change. Folders are walked without following links,
// and only the program's own folders below their known roots are ever deleted.
#include "core/ConfigurationManager.h"

#include "core/ConfigPathText.h"
#include "core/IniFile.h"
#include "core/Logger.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace configPath;

namespace {

// Removes the tree below a real folder (links are removed as links). Errno of the first failure.
int RemoveTree(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return errno;
    int failure = 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string child = path + "/" + entry->d_name;
        struct stat st;
        if (lstat(child.c_str(), &st) != 0) {
            failure = failure ? failure : errno;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int e = RemoveTree(child);
            if (e == 0 && rmdir(child.c_str()) != 0)
                e = errno;
            failure = failure ? failure : e;
        } else if (unlink(child.c_str()) != 0) {
            failure = failure ? failure : errno;
        }
    }
    closedir(dir);
    return failure;
}

int64_t TreeSize(const std::string& path, int depth) {
    if (depth > 256)
        return 0;
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return 0;
    int64_t total = 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string child = path + "/" + entry->d_name;
        struct stat st;
        if (lstat(child.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            total += TreeSize(child, depth + 1);
        else if (S_ISREG(st.st_mode))
            total += static_cast<int64_t>(st.st_size);
    }
    closedir(dir);
    return total;
}

// The folder as an absolute path that is spelled without ".", ".." or links; empty otherwise.
std::string PlainFolder(const char* path) {
    CString folder = TrimFolder(Native(path));
    if (folder.IsEmpty() || folder[0] != '/')
        return std::string();
    std::string text = static_cast<const char*>(folder);
    if (std::filesystem::path(text).lexically_normal().string() != text)
        return std::string();
    char* real = realpath(text.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string resolved = real;
    std::free(real);
    return resolved == text ? text : std::string();
}

bool IsSameOrBelow(const std::string& path, const std::string& root, bool allowSame) {
    if (root.empty() || path.empty())
        return false;
    if (path == root)
        return allowSame;
    std::string prefix = root.back() == '/' ? root : root + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string RealFolder(const CString& folder) {
    CString trimmed = TrimFolder(folder);
    char* real = realpath(trimmed, nullptr);
    if (!real)
        return static_cast<const char*>(trimmed);
    std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string HomeOfAccount(const char* account) {
    struct passwd pw;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (!account || getpwnam_r(account, &pw, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return std::string();
    return found->pw_dir;
}

// The entries of a section as key and value pairs.
std::vector<std::pair<CString, CString>> SectionEntries(CWOXIniFile* ini, const char* section) {
    std::vector<std::pair<CString, CString>> entries;
    if (!ini)
        return entries;
    std::vector<char> buffer(65536);
    int n = ini->GetSection(section, buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0 || n >= static_cast<int>(buffer.size()) - 2)
        return entries;
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1) {
        const char* eq = std::strchr(p, '=');
        if (!eq)
            continue;
        entries.emplace_back(CString(p).Left(static_cast<int>(eq - p)), CString(eq + 1));
    }
    return entries;
}

} // namespace

bool CConfigurationManager::DeleteFolderRecursively(const char* path) {
    if (!path || !*path)
        return false;
    CString folder = TrimFolder(Native(path));
    struct stat st;
    int error = 0;
    if (lstat(folder, &st) != 0)
        error = errno;
    else if (!S_ISDIR(st.st_mode))
        error = ENOTDIR; // a link or a file is not the folder it claims to be
    else {
        RemoveTree(static_cast<const char*>(folder));
        if (rmdir(folder) != 0)
            error = errno;
    }
    if (error == 0)
        return true;
    TraceLog("::RemoveDirectory(%s) failed. Last Error %i", static_cast<const char*>(folder),
             static_cast<int>(Win32ErrorFromErrno(error)));
    return false;
}

int64_t CConfigurationManager::GetFolderTreeSize(const char* path) {
    if (!path)
        return 0;
    CString folder = TrimFolder(Native(path));
    struct stat st;
    if (lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    return TreeSize(static_cast<const char*>(folder), 0);
}

int64_t CConfigurationManager::GetUserDirectoriesSize() {
    if (UsesUserProfiles())
        return 0;
    int64_t total = 0;
    for (const auto& entry : SectionEntries(GetConfigIni(), "UserDirectories"))
        total += GetFolderTreeSize(entry.second);
    return total;
}

bool CConfigurationManager::IsOwnDataFolder(const char* path, const char* accountName) {
    std::string folder = PlainFolder(path);
    if (folder.empty())
        return false;
    const TConfigurationRoots& roots = GetRoots();
    CString name = GetProgramName();
    // The shared user directories below the program content folder.
    std::string sharedRoot = RealFolder(SharedConfigRoot());
    std::string programContent = RealFolder(GetProgramContentFolder());
    if (IsSameOrBelow(programContent, sharedRoot, false) && IsSameOrBelow(folder, programContent, false))
        return true;
    // The current account's own folder.
    if (accountName && roots.accountName == accountName && !roots.userAppData.IsEmpty() &&
        folder == RealFolder(Join(roots.userAppData, name)))
        return true;
    // Another account's folder, where the program puts it for that account.
    std::string home = HomeOfAccount(accountName);
    if (!home.empty() && home != "/" && folder == RealFolder(Join(Join(home.c_str(), ".config"), name)))
        return true;
    return false;
}

bool CConfigurationManager::ClearUserDirectories(bool deleteFolders) {
    CWOXIniFile* config = GetConfigIni();
    bool ok = true;
    for (const auto& entry : SectionEntries(config, "UserDirectories")) {
        bool cleared = !deleteFolders || entry.second.IsEmpty() ||
                       (IsOwnDataFolder(entry.second, entry.first) && DeleteFolderRecursively(entry.second));
        if (cleared)
            config->WriteString("UserDirectories", entry.first, "");
        else
            ok = false;
    }
    return ok;
}

bool CConfigurationManager::RemoveAllUserData() {
    Reset();
    bool ok = ClearUserDirectories(true);
    CString folder = GetProgramContentFolder();
    std::string sharedRoot = RealFolder(SharedConfigRoot());
    std::string plain = PlainFolder(folder);
    Reset();
    // Only the machine-wide folder the program made for itself; never the program folder.
    bool removed = !plain.empty() && IsSameOrBelow(plain, sharedRoot, false) &&
                   !IsSameOrBelow(RealFolder(GetRoots().programFolder), plain, true) &&
                   DeleteFolderRecursively(plain.c_str());
    return ok && removed;
}

void CConfigurationManager::RunPendingProfileCopy() {
    CWOXIniFile* user = GetUserIni();
    if (!user)
        return;
    CString source = Native(user->GetCString("UserProfiles", "CopyProfilesSrc", ""));
    CString destination = Native(user->GetCString("UserProfiles", "CopyProfilesDst", ""));
    if (source.IsEmpty() || destination.IsEmpty())
        return;
    RecordProfileCopy("", "");
    Reset();
    CString target = TrimFolder(destination);
    rmdir(target); // only when it is empty
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::copy(static_cast<const char*>(TrimFolder(source)), static_cast<const char*>(target),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::skip_existing,
             ec);
    if (ec)
        TraceLog("%s(%ld) CConfigurationManager::RunPendingProfileCopy ERROR: copy failed (%d)\n", __FILE__,
                 static_cast<LONG>(__LINE__), ec.value());
}
