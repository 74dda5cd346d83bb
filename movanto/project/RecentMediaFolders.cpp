/*
 * Keeps one list of folders for the whole process, newest first, behind a mutex. Adding reduces a
 * media path to its folder and moves or inserts it at the front. Readers get a copy, which later
 * additions do not change.
 */
#include "project/RecentMediaFolders.h"

#include <strings.h>

#include <cstring>

#include <algorithm>
#include <mutex>

namespace {

// Not recursive: a function holding it must not call another one here that locks.
std::mutex g_lock;
std::vector<std::string>& Folders() {
    static std::vector<std::string> folders;
    return folders;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The folder part without its trailing separator; a drive root ("C:\", "/") keeps it.
std::string FolderOf(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1]))
        --end; // the name
    if (end == 0)
        return std::string();
    const char separator = path[end - 1];
    std::string folder = path.substr(0, end);
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.pop_back();
    // Stripping leaves "C:" of "C:\x.wav" and nothing of "/x.wav", so the separator found in the
    // path is put back, giving "C:\" and "/".
    if (folder.empty() || folder.back() == ':')
        folder += separator;
    return folder;
}

} // namespace

void AddRecentFolder(const char* path) {
    if (!path || !*path)
        return;
    const std::string entry = std::strncmp(path, "db::", 4) == 0 ? std::string(path) : FolderOf(path);
    if (entry.empty())
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    auto& folders = Folders();
    // Erasing before the insert keeps a folder from being listed twice, and the spelling used last
    // wins.
    folders.erase(
        std::remove_if(folders.begin(), folders.end(),
                       [&](const std::string& f) { return strcasecmp(f.c_str(), entry.c_str()) == 0; }),
        folders.end());
    folders.insert(folders.begin(), entry);
    if (folders.size() > RECENT_FOLDER_COUNT)
        folders.resize(RECENT_FOLDER_COUNT);
}

void FillRecentFolderCombo(HWND window, int controlId) {
    // Working on a copy releases the lock before messages go to the window.
    const std::vector<std::string> folders = GetRecentFolders();
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].empty())
            continue;
        const LRESULT item = SendDlgItemMessage(window, controlId, CB_ADDSTRING, 0,
                                                reinterpret_cast<LPARAM>(folders[i].c_str()));
        // CB_ERR and CB_ERRSPACE are negative. The list index is stored because a sorted combo box
        // may place the text elsewhere.
        if (item >= 0)
            SendDlgItemMessage(window, controlId, CB_SETITEMDATA, static_cast<WPARAM>(item),
                               static_cast<LPARAM>(i));
    }
}

std::vector<std::string> GetRecentFolders() {
    std::lock_guard<std::mutex> guard(g_lock);
    return Folders();
}

void ClearRecentFolders() {
    std::lock_guard<std::mutex> guard(g_lock);
    Folders().clear();
}
