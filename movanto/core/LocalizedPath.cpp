// Localized display names of folders.
//
// There is no shell with localized names here: the folders' own names are what the user sees
// (the desktop's user folders already carry localized names). A folder's "desktop.ini" may still
// name a plain LocalizedResourceName, which is used; references to a resource module
// ("@module,-id") are never loaded: nothing a folder says may make the program load code.
#include "core/StringPath.h"

#include "core/PathParts.h"
#include "core/TextHelpers.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

namespace {

std::atomic<LONG> g_instances{0};

struct LocalizedCache {
    std::mutex lock;
    std::unordered_map<std::string, std::string> entries{17};
};

LocalizedCache& Cache() {
    static LocalizedCache cache;
    return cache;
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// "@%SystemRoot%\system32\shell32.dll,-21790" and "module.dll,12" name a string of a module.
bool IsModuleReference(const std::string& value) {
    if (!value.empty() && value.front() == '@')
        return true;
    const size_t comma = value.rfind(',');
    if (comma == std::string::npos)
        return false;
    std::string id = Trim(value.substr(comma + 1));
    if (!id.empty() && (id.front() == '-' || id.front() == '+'))
        id.erase(0, 1);
    if (id.empty())
        return false;
    for (char c : id) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The plain localized name a folder's desktop.ini gives, or empty.
std::string DesktopIniName(const std::string& folder) {
    const std::string ini = folder + "desktop.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ini, ec))
        return std::string();
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA(".ShellClassInfo", "LocalizedResourceName", "", value, sizeof(value),
                             ini.c_str());
    const std::string name = Trim(value);
    if (name.empty() || IsModuleReference(name))
        return std::string();
    // A display name is one path component.
    for (char c : name) {
        if (IsInvalidFileNameChar(c))
            return std::string();
    }
    return name;
}

} // namespace

void CWOXLocalizedPath::AddInstance() {
    g_instances.fetch_add(1);
}

CWOXLocalizedPath::CWOXLocalizedPath() {
    AddInstance();
}

CWOXLocalizedPath::CWOXLocalizedPath(const char* path) : CStringPath(path) {
    AddInstance();
}

CWOXLocalizedPath::CWOXLocalizedPath(const CWOXLocalizedPath& other) : CStringPath(other) {
    AddInstance();
}

CWOXLocalizedPath::~CWOXLocalizedPath() {
    if (g_instances.fetch_sub(1) == 1) {
        LocalizedCache& cache = Cache();
        std::lock_guard<std::mutex> guard(cache.lock);
        cache.entries.clear();
    }
}

LONG CWOXLocalizedPath::GetInstanceCount() {
    return g_instances.load();
}

CString CWOXLocalizedPath::GetLocalizedPath() const {
    const std::string key = static_cast<const char*>(GetFolder());
    LocalizedCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto it = cache.entries.find(key);
        if (it != cache.entries.end())
            return CString(it->second.c_str());
    }
    std::string localized;
    if (!key.empty()) {
        const std::string name = DesktopIniName(pathparts::EndsWithSep(key) ? key : key + "/");
        if (!name.empty()) {
            std::string folder = key;
            while (pathparts::EndsWithSep(folder))
                folder.pop_back();
            const size_t sep = folder.find_last_of("/\\");
            localized = (sep == std::string::npos ? std::string() : folder.substr(0, sep + 1)) + name;
        }
    }
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.entries[key] = localized;
    return CString(localized.c_str());
}

CString CWOXLocalizedPath::GetLocalizedName() const {
    const std::string path = static_cast<const char*>(GetLocalizedPath());
    const size_t sep = path.find_last_of("/\\");
    return CString((sep == std::string::npos ? path : path.substr(sep + 1)).c_str());
}
