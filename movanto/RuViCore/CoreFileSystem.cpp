// Attribute tests and folder creation and removal of the core file layer.
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreFileText.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Tests path attributes, and creates and removes folders on top of those tests. The attribute
// questions share GetPathAttributes, which folds every failure into 0, so a missing path simply
// has no attributes. EnsureFolderOfFile leads to CreateFolderOfFile and on to CreateFolder, all
// working in one buffer owned by the caller. DeleteFolderTree calls itself for subfolders and
// removes links without entering them.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Serves for search patterns and for entry paths alike: "/tmp" and "/tmp/" with "a" both give
// "/tmp/a". An empty folder adds no slash, which would turn a relative name into one at the root.
std::string JoinSearch(const char* folder, const char* pattern) {
    std::string search = folder;
    if (!search.empty() && !IsSeparator(search.back()))
        search += '/';
    return search + pattern;
}

} // namespace

extern "C" {

DWORD GetPathAttributes(const char* path) {
    if (!path || !*path || corefile::IsUnusablePath(path))
        return 0;
    std::string name = path;
    // Closing separators are dropped, but a lone "/" stays, since an empty name would no longer
    // mean the root.
    while (name.size() > 1 && IsSeparator(name.back()))
        name.pop_back();
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set; passed on, it would make every attribute test
    // below succeed for a missing path.
    return attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
}

// Returns the masked attribute bit, 0x10 for a folder, so test it for nonzero and do not compare
// it with 1.
DWORD IsDirectory(const char* path) {
    return GetPathAttributes(path) & FILE_ATTRIBUTE_DIRECTORY;
}
DWORD IsReadOnlyPath(const char* path) {
    return GetPathAttributes(path) & FILE_ATTRIBUTE_READONLY;
}
DWORD IsCompressedPath(const char* path) {
    return GetPathAttributes(path) & FILE_ATTRIBUTE_COMPRESSED;
}
DWORD IsEncryptedPath(const char* path) {
    return GetPathAttributes(path) & FILE_ATTRIBUTE_ENCRYPTED;
}

// Compares mount roots, not path prefixes. A failed lookup of either root gives false.
bool IsOnSystemDrive(const char* path) {
    char system[MAX_PATH];
    char systemRoot[MAX_PATH];
    char pathRoot[MAX_PATH];
    if (!path || FAILED(SHGetFolderPathA(nullptr, CSIDL_SYSTEM, nullptr, 0, system)))
        return false;
    return GetDriveRootOfPath(system, systemRoot) && GetDriveRootOfPath(path, pathRoot) &&
           std::strcmp(systemRoot, pathRoot) == 0;
}

// A null, missing or unreadable folder also counts as empty, so true does not prove that the
// folder exists.
bool IsFolderEmpty(const char* folder) {
    if (!folder)
        return true;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinSearch(folder, "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return true;
    bool empty = true;
    do {
        if (!IsDotEntry(data.cFileName)) {
            empty = false;
            break;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return empty;
}

// Appends the closing slash in the caller's buffer, which must hold MAX_PATH characters, and keeps
// it there even if creation fails. CreateDirectoryA makes one level, so the parent must exist. An
// existing folder counts as success.
bool CreateFolder(char* pathBuffer) {
    if (!pathBuffer || !*pathBuffer)
        return false;
    const size_t length = std::strlen(pathBuffer);
    const bool hasSeparator = IsSeparator(pathBuffer[length - 1]);
    // Leaves room for the added slash and the terminator: with MAX_PATH at 260, 258 characters
    // without a slash still fit and 259 do not.
    if (length + (hasSeparator ? 0 : 1) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (!hasSeparator) {
        pathBuffer[length] = '/';
        pathBuffer[length + 1] = '\0';
    }
    if (IsDirectory(pathBuffer))
        return true;
    std::string folder = pathBuffer;
    while (folder.size() > 1 && IsSeparator(folder.back()))
        folder.pop_back();
    return CreateDirectoryA(folder.c_str(), nullptr) != FALSE;
}

bool CreateFolderOfFile(const char* filePath, char* folderBuffer) {
    if (!filePath || !folderBuffer || corefile::IsUnusablePath(filePath))
        return false;
    GetFolderOfPath(filePath, folderBuffer);
    if (!*folderBuffer) {
        // A bare file name lives in the current folder.
        std::strcpy(folderBuffer, "./");
        return true;
    }
    return CreateFolder(folderBuffer);
}

// The buffer doubles as a memory of the last folder: if it names an existing one, filePath is not
// looked at. Empty it before passing a file from another folder.
int EnsureFolderOfFile(const char* filePath, char* folderBuffer) {
    if (folderBuffer && *folderBuffer && IsDirectory(folderBuffer))
        return 1;
    return CreateFolderOfFile(filePath, folderBuffer) ? 1 : 0;
}

// Works depth first, because RemoveDirectoryA takes away empty folders only. Single failures are
// not reported; an entry that stays behind keeps its parent folders too.
void DeleteFolderTree(const char* folder) {
    if (!folder || !*folder || corefile::IsUnusablePath(folder))
        return;
    std::string self = folder;
    while (self.size() > 1 && IsSeparator(self.back()))
        self.pop_back();
    struct stat own {};
    // lstat needs the name without its closing slash, since with one it would follow the link and
    // describe the target.
    if (lstat(self.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        DeleteFileA(self.c_str()); // a linked folder: only the link goes
        return;
    }
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinSearch(folder, "*.*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Following ".." would climb out of the tree. The continue still runs FindNextFileA in
            // the loop condition.
            if (IsDotEntry(data.cFileName))
                continue;
            const std::string entry = JoinSearch(folder, data.cFileName);
            // The listing follows links; a link is removed as itself so that nothing outside the
            // tree is touched. Hidden folders (".name") belong to the tree as well.
            struct stat st {};
            const bool isLink = lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            if (!isLink && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFolderTree(entry.c_str());
            else
                DeleteFileA(entry.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(self.c_str());
}

// True means do not write: the path is null, lies on a CD, or the user declined to overwrite.
// False lets the caller go ahead.
bool CheckTargetFileWritable(const char* filePath) {
    if (!filePath)
        return true;
    if (IsCdRomPath(filePath)) {
        corefile::ShowResourceMessage(IDS_PATH_IS_CDROM, filePath);
        return true;
    }
    if (CoreFileExists(filePath)) {
        const std::string question = corefile::FormatResourceText(IDS_FILE_OVERWRITE_QUESTION, filePath);
        return AskQuestion(question.c_str(), IDS_BUTTON_OVERWRITE, IDS_BUTTON_CANCEL, MB_ICONEXCLAMATION) !=
               1;
    }
    return false;
}

} // extern "C"
