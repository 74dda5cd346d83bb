#include "dialogs/FileDialogs.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "model/RequesterServices.h"



#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<DWORD> g_filterIndex{0};

constexpr UINT kOpenBoxTitles[] = {0, 145, 277, 278, 325, 383, 1525, 1526, 1527, 1528, 1573, 2699, 2701, 2703, 2715, 3646};

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

bool IsRoot(const std::string& path) {
    return path.size() == 1 && IsSeparator(path[0]);
}

// The places of every box: the project folder and the video folder of the settings.
void AddPlaces(CWoxFileDialog& box) {
    char projects[MAX_PATH] = {};
    if (GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, projects, MAX_PATH, 0) == S_OK)
        box.AddDirectory(projects, 0);
    const CString video = CNelk4App::ReadSettingString("ContentPath", "VideoPath", "");
    if (!video.IsEmpty())
        box.AddDirectory(video, 0);
}

HWND SafeOwner(HWND owner) {
    if (owner && IsWindow(owner))
        return owner;
    HWND main = GetMainFrameHwnd();
    return main && IsWindow(main) ? main : nullptr;
}

} // namespace

bool IsOpenBoxTitle(UINT titleId) {
    return std::find(std::begin(kOpenBoxTitles), std::end(kOpenBoxTitles), titleId) != std::end(kOpenBoxTitles);
}

DWORD GetRememberedFilterIndex() {
    return g_filterIndex.load();
}

int RunFileDialog(char* outPath, UINT titleId, char* folder, char* name, const char* filter, BOOL open,
                  DWORD ofnFlags, HWND owner) {
    if (!folder)
        return 0;
    if (outPath)
        outPath[0] = '\0';
    const std::string filterCopy = filter ? filter : "";
    std::string initialName = name ? std::string(name).substr(0, MAX_PATH - 1) : std::string();
    std::string start = std::string(folder).substr(0, MAX_PATH - 1);
    if (!name && !start.empty() && !IsDirectoryPath(start.c_str())) {
        const size_t cut = start.find_last_of("/\\");
        initialName = cut == std::string::npos ? start : start.substr(cut + 1);
        start = cut == std::string::npos ? std::string() : start.substr(0, cut + 1);
    }
    CWoxFileDialog box(open, nullptr, initialName.c_str(), OFN_HIDEREADONLY, filterCopy.c_str(), nullptr);
    AddPlaces(box);
    const std::string initialFolder = WithoutTrailingSeparator(start);
    const std::string title = LoadResString(titleId);
    OPENFILENAME& ofn = box.GetOpenFileNameA();
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = SafeOwner(owner);
    ofn.lpstrInitialDir = initialFolder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.nFilterIndex = g_filterIndex.load();
    ofn.Flags |= ofnFlags;
    if (box.DoModal() != IDOK)
        return 0;
    g_filterIndex = DWORD(box.GetFileTypeIndex());
    const std::string path = std::string(box.GetPathName());
    if (path.empty() || path.size() >= MAX_PATH)
        return 0;
    const size_t cut = path.find_last_of("/\\");
    const std::string chosenFolder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    if (name)
        std::snprintf(name, MAX_PATH, "%s", path.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
    std::snprintf(folder, MAX_PATH, "%s", chosenFolder.c_str());
    if (outPath)
        std::snprintf(outPath, MAX_PATH, "%s", path.c_str());
    return 1;
}

int RunFileDialogBox(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD flags) {
    const std::string filter = LoadResString(filterId);
    BOOL open = IsOpenBoxTitle(titleId);
    if (flags & FILE_DIALOG_FORCE_SAVE)
        open = FALSE;
    if (flags & FILE_DIALOG_FORCE_OPEN)
        open = TRUE;
    flags &= ~(FILE_DIALOG_FORCE_SAVE | FILE_DIALOG_FORCE_OPEN);
    return RunFileDialog(outPath, titleId, folder, name, filter.c_str(), open, flags, nullptr);
}

int RunFileDialogMulti(CStringArray& paths, const char* title, const char* startFolder, const char* name,
                       const char* filter, DWORD ofnFlags) {
    CWoxFileDialog box(TRUE, nullptr, name, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, filter, nullptr);
    AddPlaces(box);
    const std::string initialFolder = WithoutTrailingSeparator(startFolder ? startFolder : "");
    OPENFILENAME& ofn = box.GetOpenFileNameA();
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = SafeOwner(nullptr);
    ofn.lpstrInitialDir = initialFolder.c_str();
    ofn.lpstrTitle = title;
    ofn.Flags |= ofnFlags | OFN_ALLOWMULTISELECT;
    if (box.DoModal() != IDOK)
        return 0;
    for (POSITION pos = box.GetStartPosition(); pos;)
        paths.Add(box.GetNextPathName(pos));
    return 1;
}

BOOL CreateDirectoryRecursive(const char* path, LPSECURITY_ATTRIBUTES security) {
    if (!path || !*path || std::strlen(path) >= MAX_PATH)
        return FALSE;
    const std::string folder = WithoutTrailingSeparator(path);
    if (IsRoot(folder))
        return TRUE;
    if (CreateDirectoryA(folder.c_str(), security) || IsDirectoryPath(folder.c_str()))
        return TRUE;
    const size_t cut = folder.find_last_of("/\\");
    // The parent first (the text up to the last separator), by the same rule.
    if (cut != std::string::npos && cut > 0 && !CreateDirectoryRecursive(folder.substr(0, cut).c_str(), security))
        return FALSE;
    return CreateDirectoryA(folder.c_str(), security) || IsDirectoryPath(folder.c_str()) ? TRUE : FALSE;
}

int IsDirectoryPath(const char* path) {
    if (!path || !*path)
        return 0;
    std::string text = path;
    if (IsRoot(text))
        return 1;
    text = WithoutTrailingSeparator(text);
    const DWORD attributes = GetFileAttributesA(text.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int AskCreateFolder(const char* path, LPSECURITY_ATTRIBUTES security) {
    if (!path || !*path)
        return 0;
    if (IsDirectoryPath(path))
        return 1;
    const std::string question = std::string("\n") + path + LoadResString(3191);
    if (AskQuestion(question.c_str(), 2719, 1583, MB_ICONEXCLAMATION) != 1)
        return 0;
    if (CreateDirectoryRecursive(path, security))
        return 1;
    char message[MAX_PATH + 256] = {};
    std::snprintf(message, sizeof message, LoadResString(1625), path);
    ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

void RegisterFileDialogServices() {
    SetFileDialogService(&RunFileDialogBox);
}

// ---- CNelkFileDialog ----

BOOL CNelkFileDialog::OnInitDialog() {
    const BOOL result = CWoxFileDialog::OnInitDialog();
    if ((m_ofn.Flags & OFN_EXPLORER) && GetParent())
        ::SetDlgItemTextA(GetParent()->m_hWnd, IDOK, "OK");
    return result;
}

void CNelkFileDialog::OnFileNameChange() {
    CWoxFileDialog::OnFileNameChange();
    CWnd* box = GetParent();
    if (!(m_ofn.Flags & OFN_EXPLORER) || !box)
        return;
    const LRESULT folderLength = box->SendMessage(CDM_GETFOLDERPATH, 0, 0);
    const LRESULT listLength = box->SendMessage(CDM_GETSPEC, 0, 0);
    if (folderLength <= 0 || listLength <= 0 || size_t(folderLength + listLength) <= m_ofn.nMaxFile)
        return;
    m_folderBuffer.assign(size_t(folderLength), '\0');
    m_nameList.assign(size_t(listLength) + 1, '\0');
    m_converted = false;
    box->SendMessage(CDM_GETFOLDERPATH, WPARAM(m_folderBuffer.size()), reinterpret_cast<LPARAM>(m_folderBuffer.data()));
    box->SendMessage(CDM_GETSPEC, WPARAM(listLength), reinterpret_cast<LPARAM>(m_nameList.data()));
}

INT_PTR CNelkFileDialog::DoModal() {
    m_folderBuffer.clear();
    m_nameList.clear();
    m_converted = false;
    const INT_PTR result = CWoxFileDialog::DoModal();
    // The names were caught while the user chose them.
    if (result == IDCANCEL && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL && !m_nameList.empty())
        return IDOK;
    return result;
}

const char* CNelkFileDialog::GetFirstSelection() {
    if (m_nameList.empty())
        return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? m_ofn.lpstrFile : nullptr;
    if (!m_converted) {
        // "\"a\" \"b\"" becomes "a\0b\0\0": each quote, blank, quote one quote, the first and the
        // last character dropped, the other quotes the ends of the names.
        std::string text(m_nameList.data());
        if (!text.empty() && text.front() == '"') {
            for (size_t at; (at = text.find("\" \"")) != std::string::npos;)
                text.replace(at, 3, "\"");
            text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
            std::replace(text.begin(), text.end(), '"', '\0');
        }
        m_nameList.assign(text.begin(), text.end());
        m_nameList.push_back('\0');
        m_nameList.push_back('\0');
        m_converted = true;
    }
    return m_nameList[0] ? m_nameList.data() : nullptr;
}

CString CNelkFileDialog::GetNextSelection(const char*& pos) {
    if (!pos)
        return CString();
    if (m_nameList.empty()) {
        // The record's own buffer: one path, or the folder and then the names.
        const char* buffer = m_ofn.lpstrFile;
        const bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 &&
                           buffer[m_ofn.nFileOffset - 1] == '\0';
        if (!multi) {
            pos = nullptr;
            return CString(buffer);
        }
        const char* name = pos == buffer ? buffer + m_ofn.nFileOffset : pos;
        const char* next = name + std::strlen(name) + 1;
        pos = *next ? next : nullptr;
        const std::string folder = buffer;
        return CString((folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name).c_str());
    }
    const std::string name = pos;
    const char* next = pos + name.size() + 1;
    const char* end = m_nameList.data() + m_nameList.size();
    pos = next < end && *next ? next : nullptr;
    std::string folder = m_folderBuffer.empty() ? std::string() : std::string(m_folderBuffer.data());
    if (!name.empty() && name[0] == '/')
        return CString(name.c_str());
    return CString((folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name).c_str());
}
