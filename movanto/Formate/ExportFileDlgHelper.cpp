/*
 * Decides whether a path can serve as an export target, and rewrites or rebuilds it where it
 * can't. Paths are char buffers of MAX_PATH characters, cut after the last separator into folder
 * and file name; CheckPath judges the length and the folder, not the name. ComposeTargetPath and
 * CheckPathAndSetFocusIfWrong rest on CheckPath, while BrowseTargetFile repeats the file dialog
 * and DeleteFile until the target is clear or the user cancels. Only the guidance keeps state
 * between calls, in two file-wide variables, so it follows one edit at a time.
 */
#include "Formate/ExportFileDlgHelper.h"

#include "Formate/ExportFiles.h"
#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "dialogs/FileDialogs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#define IDS_EXPORT_OVERWRITE_QUESTION 1642
#define IDS_EXPORT_OVERWRITE 1643
#define IDS_EXPORT_CANCEL 1583
#define IDS_EXPORT_DELETE_FAILED 4838

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Length of drive and folder of a path (up to and with the last separator).
size_t FolderLength(const char* path) {
    size_t n = 0;
    // Runs to the end so that the last separator wins: "out/a/plan.pru" gives 6, a bare "plan.pru"
    // gives 0.
    for (size_t i = 0; path[i]; ++i)
        if (IsSeparator(path[i]))
            n = i + 1;
    return n;
}

// The file name without its extension.
std::string FileTitle(const char* path) {
    std::string name = path + FolderLength(path);
    // Only the last dot counts, so "plan.v2.pru" gives "plan.v2". The folder is already cut off,
    // so a dot in a folder name is not taken for the extension.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Empty when the string can't be loaded; BrowseTargetFile then leaves the dialog title alone.
std::string LoadText(UINT id) {
    char text[1024] = "";
    if (LoadStringA(nullptr, id, text, sizeof text) <= 0)
        return {};
    return text;
}

// Lets callers pass ".pru" or "pru" alike; null becomes an empty string.
std::string WithoutLeadingDot(const char* extension) {
    return extension && extension[0] == '.' ? extension + 1 : (extension ? extension : "");
}

// The guidance's memory: the edit of its last call and whether a mend is pending.
HWND g_guidedEdit = nullptr;
// True between the call that selected the edit's text and the one that rewrites the target.
bool g_mendPending = false;

} // namespace

// The slot holds the icon between calls and the next call destroys it, so it must start as null or
// as an icon that may be destroyed.
HICON CExportFileDlgHelper::SetButtonIcon(HWND dialog, UINT iconId, HICON* slot, int buttonId) {
    if (!dialog || !slot)
        return nullptr;
    if (*slot)
        DestroyIcon(*slot);
    *slot = reinterpret_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId), IMAGE_ICON, 0, 0,
                                          LR_DEFAULTCOLOR));
    if (!*slot)
        return nullptr;
    SendDlgItemMessageA(dialog, buttonId, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(*slot));
    return *slot;
}

void CExportFileDlgHelper::ClampToRange(int32_t* value, int32_t low, int32_t high) {
    if (!value || high < low)
        return;
    if (*value < low)
        *value = low;
    else if (*value > high)
        *value = high;
}

bool CExportFileDlgHelper::CheckPath(const char* path) {
    // The limit leaves room for the terminating zero in the MAX_PATH buffers used here.
    if (!path || !path[0] || std::strlen(path) >= MAX_PATH)
        return false;
    const std::string folder(path, FolderLength(path));
    // A bare file name has no folder to judge and is refused, as is a lone backslash; a lone "/"
    // goes on to the checks below.
    if (folder.empty() || (folder.size() == 1 && folder[0] == '\\'))
        return false;
    // One look at the folder serves both questions (is it there, may it be written); a folder
    // made on request is looked at again.
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Any answer but 1 rejects the path. After 1 the attributes must be read afresh, because
        // the old value still describes the state before the folder was made.
        if (AskCreateFolder(folder.c_str(), nullptr) != 1)
            return false;
        attributes = GetFileAttributesA(folder.c_str());
    }
    if (IsCdRomPath(folder.c_str()))
        return false;
    // A folder that cannot be written to fails; its attributes stay as they are.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) ||
        access(folder.c_str(), W_OK) != 0)
        return false;
    return true;
}

bool CExportFileDlgHelper::HasExtension(const char* path, const char* extension) {
    if (!path || !extension)
        return false;
    const std::string wanted = WithoutLeadingDot(extension);
    const char* name = path + FolderLength(path);
    const char* dot = std::strrchr(name, '.');
    // A name without a dot has an empty extension, which matches only an empty wanted one. Case is
    // ignored, so "PLAN.PRU" has the extension "pru".
    const char* have = dot ? dot + 1 : "";
    return strcasecmp(have, wanted.c_str()) == 0;
}

void CExportFileDlgHelper::ReplaceExtension(char* path, const char* extension) {
    if (!path)
        return;
    const size_t folder = FolderLength(path);
    // Built in a separate string because path is both source and destination. "out/plan.txt" with
    // ".pru" becomes "out/plan.pru"; an empty extension just removes the old one.
    std::string result(path, folder);
    result += FileTitle(path);
    const std::string ext = WithoutLeadingDot(extension);
    if (!ext.empty())
        result += "." + ext;
    std::snprintf(path, MAX_PATH, "%s", result.c_str());
}

void CExportFileDlgHelper::ComposeTargetPath(const char* folderA, const char* nameSource, const char* extension,
                                             const char* folderB, char* out, bool preferB) {
    if (!out)
        return;
    auto folderOf = [](const char* p) { return std::string(p, FolderLength(p)); };
    // The drive and folder of a path; an existing folder named without its trailing separator
    // counts as a whole.
    auto asFolder = [](const char* p) {
        // "out/plan" becomes "out/plan/" when that is a directory, otherwise "out/", with "plan"
        // taken for a file name.
        std::string f = p ? p : "";
        if (!f.empty() && !IsSeparator(f.back()))
            f = IsDirectoryPath(f.c_str()) ? f + '/' : f.substr(0, FolderLength(f.c_str()));
        return f;
    };
    std::string folder;
    const std::string b = asFolder(folderB), a = asFolder(folderA);
    // The "x" stands in for a file name. CheckPath may offer to create a missing folder, so A is
    // tried only when B is not preferred, is empty or fails.
    if (preferB && !b.empty() && CheckPath((b + "x").c_str()))
        folder = folderOf((b + "x").c_str());
    else if (!a.empty() && CheckPath((a + "x").c_str()))
        folder = folderOf((a + "x").c_str());
    std::string name = nameSource ? FileTitle(nameSource) : std::string();
    const std::string ext = WithoutLeadingDot(extension);
    std::snprintf(out, MAX_PATH, "%s%s%s%s", folder.c_str(), name.c_str(), ext.empty() ? "" : ".", ext.c_str());
}

bool CExportFileDlgHelper::DeleteFile(const char* path, bool silent) {
    // Nothing to remove counts as success, so callers can go on without a question.
    if (!path || !FileExists(path))
        return true;
    if (!silent) {
        char question[MAX_PATH + 256];
        std::snprintf(question, sizeof question, LoadText(IDS_EXPORT_OVERWRITE_QUESTION).c_str(), path);
        if (AskQuestion(question, IDS_EXPORT_OVERWRITE, IDS_EXPORT_CANCEL, MB_ICONEXCLAMATION) != 1)
            return false;
    }
    if (DeleteFileIfGiven(path))
        return true;
    ShowMessageByID(IDS_EXPORT_DELETE_FAILED, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The next wrong target then starts with the selection step again, even if the edit has the same
// handle as before.
void CExportFileDlgHelper::ResetGuidance() {
    g_guidedEdit = nullptr;
    g_mendPending = false;
}

HRESULT CExportFileDlgHelper::CheckPathAndSetFocusIfWrong(HWND edit, const char* exportFolder,
                                                          const char* projectPath, const char* extension,
                                                          char* target) {
    if (!edit)
        return E_POINTER;
    if (!target)
        return E_POINTER;
    // Tested before the folder, so CheckPath, with its possible offer to create one, is not run
    // for a target whose extension is wrong anyway.
    const bool rightExtension = HasExtension(target, extension);
    if (rightExtension && CheckPath(target))
        return S_OK;
    // A pending step belongs to the edit that caused it; another edit starts with the selection
    // step.
    if (edit != g_guidedEdit) {
        g_guidedEdit = edit;
        g_mendPending = false;
    }
    if (!g_mendPending) {
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
        g_mendPending = true;
        return S_FALSE;
    }
    // One thing is mended per round: a wrong extension first, and the folder and name only when
    // the extension was right and CheckPath failed.
    if (!rightExtension)
        ReplaceExtension(target, extension);
    else
        ComposeTargetPath(exportFolder, projectPath ? projectPath : "", extension, "", target, false);
    g_mendPending = false;
    // A mended target is not accepted yet; the next call judges it like any other.
    return S_FALSE;
}

void CExportFileDlgHelper::DefaultFilter(const char* extension, char* extensionOut, size_t extensionSize,
                                         char* filterOut, size_t filterSize) {
    // The cap of 256 characters keeps BrowseTargetFile's buffers large enough: the filter takes at
    // most 2 * 256 + 9 characters and the zero, 522 of 600.
    std::string ext = extension ? std::string(extension).substr(0, 256) : std::string();
    while (!ext.empty() && (ext[0] == '*' || ext[0] == '.'))
        ext.erase(0, 1);
    if (extensionOut)
        std::snprintf(extensionOut, extensionSize, "%s", ext.c_str());
    if (filterOut) {
        if (ext.empty())
            std::snprintf(filterOut, filterSize, "(*.*)|*.*||");
        else
            std::snprintf(filterOut, filterSize, "(*.%s)|*.%s||", ext.c_str(), ext.c_str());
    }
}

bool CExportFileDlgHelper::BrowseTargetFile(char* path, const char* extension, const char* filter, UINT titleId,
                                            DWORD flags, bool silent) {
    if (!path)
        return false;
    char ext[260], defaultFilter[600];
    DefaultFilter(extension, ext, sizeof ext, defaultFilter, sizeof defaultFilter);
    const char* useFilter = filter && filter[0] ? filter : defaultFilter;
    for (;;) {
        // These strings must outlive DoModal, since m_ofn holds bare pointers into them. After a
        // refused or failed delete they are rebuilt from the path just chosen, so the dialog
        // reopens there.
        const std::string folder(path, FolderLength(path));
        const std::string name = FileTitle(path);
        CNelkFileDialog box(FALSE, ext[0] ? ext : nullptr, name.c_str(), flags, useFilter, nullptr);
        box.m_ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        const std::string title = titleId ? LoadText(titleId) : std::string();
        if (!title.empty())
            box.m_ofn.lpstrTitle = title.c_str();
        if (box.DoModal() != IDOK) {
            path[0] = '\0';
            return false;
        }
        std::snprintf(path, MAX_PATH, "%s", static_cast<const char*>(box.GetPathName()));
        if (DeleteFile(path, silent))
            return true;
    }
}
