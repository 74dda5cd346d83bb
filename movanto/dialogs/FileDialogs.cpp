/*
 * Runs the modal boxes in which the user picks files to open or save, and holds the folder helpers
 * that go with them. RunFileDialog, RunPresetFileBox and RunFileDialogBox meet in RunBox, while
 * the boxes with a description field run through CNelkFileDialogEx, which reads the text out of
 * the RIFF file under the selection. The folder and name buffers travel both ways: they give the
 * starting place and, after a confirmed choice, receive the new one. The chosen file type is
 * carried from box to box in atomics. RegisterFileDialogServices hands three of the entry points
 * on as function pointers.
 */
#include "dialogs/FileDialogs.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "model/RequesterServices.h"
#include "project/TitlePresetCommands.h"



#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The file type last confirmed in RunBox or RunFileDialogEx, offered to the next of these boxes
// whatever its filter. It is 0 until a first OK, and a cancelled box leaves it alone.
std::atomic<DWORD> g_filterIndex{0};

// Title ids that make RunFileDialogBox show an open box; any other id gives a save box unless a
// force flag says otherwise. A new open title has to be entered here.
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
    const CString video = CAppServices::ReadSettingString("ContentPath", "VideoPath", "");
    if (!video.IsEmpty())
        box.AddDirectory(video, 0);
}

// A null owner or a window that is already gone is replaced by the main frame. Without a live main
// frame the result is null and the box opens unowned.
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

namespace {

// Declared ahead because the two public functions below call it before its body, which follows
// them.
int RunBox(char* outPath, const std::string& title, char* folder, char* name, const char* filter, BOOL open,
           DWORD ofnFlags, HWND owner);

} // namespace

int RunFileDialog(char* outPath, UINT titleId, char* folder, char* name, const char* filter, BOOL open,
                  DWORD ofnFlags, HWND owner) {
    return RunBox(outPath, LoadResString(titleId), folder, name, filter, open, ofnFlags, owner);
}

// RunBox writes the choice back into its folder and name buffers, so the constant strings are
// copied into local ones and the caller gets the result through outPath alone. Null texts become
// empty; as the name buffer is then never null, RunBox does not split a file name off the folder.
BOOL RunPresetFileBox(char* outPath, HWND owner, const char* title, const char* folder, const char* name,
                      const char* filter) {
    char start[MAX_PATH], proposed[MAX_PATH];
    std::snprintf(start, sizeof start, "%s", folder ? folder : "");
    std::snprintf(proposed, sizeof proposed, "%s", name ? name : "");
    return RunBox(outPath, title ? title : "", start, proposed, filter, TRUE, OFN_HIDEREADONLY, owner)
               ? TRUE
               : FALSE;
}

namespace {

// Folder is required and, like a non-null name or outPath, must hold MAX_PATH bytes. The result is
// 1 for an accepted path, else 0. On 0 folder and name keep their contents, while outPath has
// already been emptied unless folder was null.
int RunBox(char* outPath, const std::string& title, char* folder, char* name, const char* filter, BOOL open,
           DWORD ofnFlags, HWND owner) {
    if (!folder)
        return 0;
    if (outPath)
        outPath[0] = '\0';
    const std::string filterCopy = filter ? filter : "";
    std::string initialName = name ? std::string(name).substr(0, MAX_PATH - 1) : std::string();
    std::string start = std::string(folder).substr(0, MAX_PATH - 1);
    // Without a name buffer the folder may carry a whole file path. C:\Movies\a.avi, not being a
    // directory, is split into the proposed name a.avi and the start folder C:\Movies\. An
    // existing directory is kept whole.
    if (!name && !start.empty() && !IsDirectoryPath(start.c_str())) {
        const size_t cut = start.find_last_of("/\\");
        initialName = cut == std::string::npos ? start : start.substr(cut + 1);
        start = cut == std::string::npos ? std::string() : start.substr(0, cut + 1);
    }
    CWoxFileDialog box(open, nullptr, initialName.c_str(), OFN_HIDEREADONLY, filterCopy.c_str(), nullptr);
    AddPlaces(box);
    const std::string initialFolder = WithoutTrailingSeparator(start);
    OPENFILENAME& ofn = box.GetOpenFileNameA();
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = SafeOwner(owner);
    // The record keeps bare pointers to the folder and title texts, so these strings must stay
    // alive and unchanged until DoModal has returned.
    ofn.lpstrInitialDir = initialFolder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.nFilterIndex = g_filterIndex.load();
    // The caller's flags are added to those the box already holds; a plain assignment would drop
    // what its constructor put there.
    ofn.Flags |= ofnFlags;
    if (box.DoModal() != IDOK)
        return 0;
    g_filterIndex = DWORD(box.GetFileTypeIndex());
    const std::string path = std::string(box.GetPathName());
    // A path of 260 or more characters would be cut in the MAX_PATH buffers, so it is refused
    // instead. The file type above has been remembered by then.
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

} // namespace

// The title id decides between open and save, then the two force flags override it. Force open is
// tested last, so it wins when both are set.
int RunFileDialogBox(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD flags) {
    const std::string filter = LoadResString(filterId);
    BOOL open = IsOpenBoxTitle(titleId);
    if (flags & FILE_DIALOG_FORCE_SAVE)
        open = FALSE;
    if (flags & FILE_DIALOG_FORCE_OPEN)
        open = TRUE;
    // The force bits are this function's own; they are cleared because the remaining bits go on as
    // flags of the system's file dialog.
    flags &= ~(FILE_DIALOG_FORCE_SAVE | FILE_DIALOG_FORCE_OPEN);
    return RunFileDialog(outPath, titleId, folder, name, filter.c_str(), open, flags, nullptr);
}

// Chosen paths are appended, so entries already in the array stay, and a cancelled box adds
// nothing. Unlike RunBox, it neither uses nor updates the remembered file type.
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

// Creates the folder and any missing parents; a folder that already exists counts as success. With
// only D:\a present, D:\a\b\c fails at first, the call for D:\a\b succeeds, and the last line then
// creates c. Each recursion gets a shorter text, so it ends, and parents created on the way stay
// even if a later step fails.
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
    // The second attempt, now that the parent exists. The directory test also accepts a folder
    // that somebody else created in the meantime.
    return CreateDirectoryA(folder.c_str(), security) || IsDirectoryPath(folder.c_str()) ? TRUE : FALSE;
}

// Returns 1 for an existing directory, 0 for a file, a missing path, null or empty text. A lone
// separator counts as a directory without asking the system.
int IsDirectoryPath(const char* path) {
    if (!path || !*path)
        return 0;
    std::string text = path;
    if (IsRoot(text))
        return 1;
    text = WithoutTrailingSeparator(text);
    const DWORD attributes = GetFileAttributesA(text.c_str());
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

// Returns 1 when the folder exists at the end, whether it was there before or is created after the
// user agrees. It returns 0 for an empty path, a refusal, or a failed creation, which is also
// reported in a message.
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
    // The resource text serves as the format and receives the path as its single argument, so
    // translations must keep one matching string placeholder.
    std::snprintf(message, sizeof message, LoadResString(1625), path);
    ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

namespace {
// Fits RunFileDialogExID to the service's shorter signature: no extra flags, and a null owner,
// which SafeOwner turns into the main frame.
int DescriptionBox(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, char* description) {
    return RunFileDialogExID(outPath, titleId, folder, name, filterId, 0, description, nullptr);
}
} // namespace

void RegisterFileDialogServices() {
    SetFileDialogService(&RunFileDialogBox);
    SetPresetFileDialogService(&RunPresetFileBox);
    SetDescriptionFileDialogService(&DescriptionBox);
}

// ---- CNelkFileDialog ----

BOOL CNelkFileDialog::OnInitDialog() {
    const BOOL result = CWoxFileDialog::OnInitDialog();
    // An explorer-style box is the parent of this dialog object, so its OK button has to be
    // addressed through GetParent.
    if ((m_ofn.Flags & OFN_EXPLORER) && GetParent())
        ::SetDlgItemTextA(GetParent()->m_hWnd, IDOK, "OK");
    return result;
}

// A multiple selection can outgrow the record's nMaxFile buffer. When folder and names together
// need more room than that, both are fetched into buffers of this object, from which
// GetFirstSelection and GetNextSelection then read.
void CNelkFileDialog::OnFileNameChange() {
    CWoxFileDialog::OnFileNameChange();
    CWnd* box = GetParent();
    if (!(m_ofn.Flags & OFN_EXPLORER) || !box)
        return;
    // With no buffer given, both messages only return the size they need, which is then used to
    // allocate.
    const LRESULT folderLength = box->SendMessage(CDM_GETFOLDERPATH, 0, 0);
    const LRESULT listLength = box->SendMessage(CDM_GETSPEC, 0, 0);
    if (folderLength <= 0 || listLength <= 0 || size_t(folderLength + listLength) <= m_ofn.nMaxFile)
        return;
    m_folderBuffer.assign(size_t(folderLength), '\0');
    m_nameList.assign(size_t(listLength) + 1, '\0');
    // The fresh list is still in its quoted form, so GetFirstSelection has to convert it again.
    m_converted = false;
    box->SendMessage(CDM_GETFOLDERPATH, WPARAM(m_folderBuffer.size()), reinterpret_cast<LPARAM>(m_folderBuffer.data()));
    box->SendMessage(CDM_GETSPEC, WPARAM(listLength), reinterpret_cast<LPARAM>(m_nameList.data()));
}

// The caught names are cleared first, so that a second run of the same object cannot return the
// names of the run before. A box that ends because its buffer was too small is reported as OK when
// names were caught; a real cancel carries no such error and stays a cancel.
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

// Returns the start of the walk for GetNextSelection, or null when nothing was chosen. The pointer
// leads into m_nameList or the record's buffer, so it is valid only until the next run or
// selection change.
const char* CNelkFileDialog::GetFirstSelection() {
    if (m_nameList.empty())
        return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? m_ofn.lpstrFile : nullptr;
    // The conversion happens in place and only once, since the converted list no longer has the
    // quotes it looks for. A single name without quotes passes through unchanged.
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

// Returns the path at pos and moves pos to the next name, or to null after the last one. Call
// GetFirstSelection first: it also converts the list that this walk expects to be separated by
// zeros.
CString CNelkFileDialog::GetNextSelection(const char*& pos) {
    if (!pos)
        return CString();
    if (m_nameList.empty()) {
        // The record's own buffer: one path, or the folder and then the names.
        const char* buffer = m_ofn.lpstrFile;
        // A zero just before nFileOffset marks a list. For C:\pics, zero, a.jpg, zero, b.jpg the
        // offset is 8 and character 7 is zero; for the single file C:\pics\a.jpg character 7 is a
        // separator.
        const bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 &&
                           buffer[m_ofn.nFileOffset - 1] == '\0';
        if (!multi) {
            pos = nullptr;
            return CString(buffer);
        }
        // At the start of the buffer pos still points at the folder, so the first name is taken
        // from nFileOffset; later calls already stand on a name.
        const char* name = pos == buffer ? buffer + m_ofn.nFileOffset : pos;
        const char* next = name + std::strlen(name) + 1;
        pos = *next ? next : nullptr;
        const std::string folder = buffer;
        return CString((folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name).c_str());
    }
    // The name is copied before pos moves on. The empty entry after the last name, or the end of
    // the buffer, finishes the walk, and a name that begins with a slash is returned without the
    // folder.
    const std::string name = pos;
    const char* next = pos + name.size() + 1;
    const char* end = m_nameList.data() + m_nameList.size();
    pos = next < end && *next ? next : nullptr;
    std::string folder = m_folderBuffer.empty() ? std::string() : std::string(m_folderBuffer.data());
    if (!name.empty() && name[0] == '/')
        return CString(name.c_str());
    return CString((folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name).c_str());
}

// ---- The description row ----

namespace {

// The file type of RunDescriptionFileDialog, kept apart from the one the other boxes share.
std::atomic<DWORD> g_descriptionFilterIndex{0};

// The open titles of RunFileDialogExID, a narrower set than kOpenBoxTitles: 277, 325, 2715 and
// 3646 are absent, so these ids give a save box here and an open box in RunFileDialogBox.
constexpr UINT kOpenBoxTitlesEx[] = {0, 145, 278, 383, 1525, 1526, 1527, 1528, 1573, 2699, 2701, 2703};

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// A null window gives an empty text. The string has room for the closing zero and is then cut back
// to the characters actually received.
std::string WindowText(HWND hwnd) {
    const int n = hwnd ? GetWindowTextLengthA(hwnd) : 0;
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    if (hwnd)
        GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The chosen path into the caller's buffers; 0 for a path of 260 characters or more.
int FillChoice(const std::string& path, char* outPath, char* folder, char* name) {
    if (path.empty() || path.size() >= MAX_PATH)
        return 0;
    const size_t cut = path.find_last_of("/\\");
    if (name)
        std::snprintf(name, MAX_PATH, "%s", path.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
    if (folder)
        std::snprintf(folder, MAX_PATH, "%s", cut == std::string::npos ? "" : path.substr(0, cut + 1).c_str());
    if (outPath)
        std::snprintf(outPath, MAX_PATH, "%s", path.c_str());
    return 1;
}

} // namespace

// Descends from the RIFF form into its INFO list and there to the ISBJ chunk. A missing file,
// another format or an absent chunk gives an empty text, so callers need no separate error case.
// At most 4096 bytes are read, and the text ends at the first zero.
std::string ReadFileDescription(const char* path) {
    if (!path || !*path)
        return {};
    std::string copy = path;
    // mmioOpenA takes a writable string, hence the copy.
    HMMIO file = mmioOpenA(copy.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!file)
        return {};
    std::string text;
    MMCKINFO form{}, list{}, chunk{};
    if (mmioDescend(file, &form, nullptr, 0) == MMSYSERR_NOERROR && form.ckid == FOURCC_RIFF) {
        list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
        if (mmioDescend(file, &list, &form, MMIO_FINDLIST) == MMSYSERR_NOERROR) {
            chunk.ckid = mmioFOURCC('I', 'S', 'B', 'J');
            if (mmioDescend(file, &chunk, &list, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && chunk.cksize > 0) {
                // The chunk is bounded by its list; a description is a line of text.
                std::vector<char> bytes(std::min<DWORD>(chunk.cksize, 4096));
                const LONG got = mmioRead(file, bytes.data(), LONG(bytes.size()));
                if (got > 0)
                    text.assign(bytes.data(), strnlen(bytes.data(), size_t(got)));
            }
        }
    }
    mmioClose(file, 0);
    return text;
}

// Members are initialised in their order of declaration, so m_description must be declared before
// m_original, which is copied from it.
CNelkFileDialogEx::CNelkFileDialogEx(BOOL bOpenFileDialog, LPCTSTR lpszFileName, DWORD dwFlags, LPCTSTR lpszFilter,
                                     const char* description, CWnd* pParentWnd)
    : CNelkFileDialog(bOpenFileDialog, nullptr, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_description(description ? description : ""), m_original(m_description), m_label(LoadResString(2691)) {}

// The extension of the selected filter, without its dot. With the filter Video, *.avi;*.mpg the
// first pattern is *.avi and the result avi. A pattern for all files falls back to the default
// extension, or to empty text if there is none.
std::string CNelkFileDialogEx::GetFilterExtension() const {
    // The filter is held with zeros between its parts: description, patterns, ...
    const char* p = m_ofn.lpstrFilter;
    for (DWORD index = 1; p && *p; ++index) {
        const char* patterns = p + std::strlen(p) + 1;
        if (!*patterns)
            break;
        // Filter indexes count from 1; an index of 0 is treated as the first filter.
        if (index == (m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1)) {
            std::string first = patterns;
            first = first.substr(0, first.find(';'));
            if (first == "*" || first == "*.*")
                return m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "";
            const size_t start = first.find_first_not_of("*.");
            return start == std::string::npos ? std::string() : first.substr(start);
        }
        p = patterns + std::strlen(patterns) + 1;
    }
    return {};
}

namespace {

// Subclasses the box's frame for the description row: reports its size changes and its end.
class CHelperWnd : public CWnd {
public:
    explicit CHelperWnd(CNelkFileDialogEx* owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The owner is told before the default handling, while the child edit field still exists
        // and its text can be read.
        if (message == WM_DESTROY)
            m_owner->OnHelperDestroy();
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        // Reported after the default handling, so that the owner sees the frame already processed
        // at its new size.
        if (message == WM_SIZE)
            m_owner->OnHelperSize();
        return result;
    }
    // Made for one run of the box: gone with the box's window.
    void PostNcDestroy() override { delete this; }

private:
    CNelkFileDialogEx* m_owner;
};

} // namespace

// Last chance to keep the typed text: the field dies with the box, but GetDescription is called
// after DoModal has returned. The cleared handles turn later size reports and TakeEditedText into
// no-ops.
void CNelkFileDialogEx::OnHelperDestroy() {
    if (m_labelWnd && ::IsWindow(m_labelWnd))
        ::DestroyWindow(m_labelWnd);
    m_labelWnd = nullptr;
    if (m_edit && ::IsWindow(m_edit)) {
        std::string text = WindowText(m_edit);
        // For a text of blanks alone the search returns npos, and npos + 1 is 0, so the whole text
        // is erased.
        text.erase(text.find_last_not_of(" \t") + 1);
        m_description = text;
        ::DestroyWindow(m_edit);
    }
    m_edit = nullptr;
}

// The description field follows the left edge and width of the file-name field, and keeps its own
// top and height.
void CNelkFileDialogEx::OnHelperSize() {
    CWnd* box = GetParent();
    if (!box || !m_edit || !::IsWindow(m_edit))
        return;
    RECT nameRect{}, editRect{};
    ::GetWindowRect(::GetDlgItem(box->m_hWnd, edt1), &nameRect);
    ::GetWindowRect(m_edit, &editRect);
    ::MapWindowPoints(nullptr, box->m_hWnd, reinterpret_cast<POINT*>(&nameRect), 2);
    ::MapWindowPoints(nullptr, box->m_hWnd, reinterpret_cast<POINT*>(&editRect), 2);
    ::SetWindowPos(m_edit, nullptr, nameRect.left, editRect.top, nameRect.right - nameRect.left,
                   editRect.bottom - editRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageA(m_edit, EM_SCROLLCARET, 0, 0);
}

// Makes the box one row taller and puts a label and an edit field below the file-type row. With
// the name row at 300 and the type row at 326, the box grows by 26 and the new field starts at
// 352.
BOOL CNelkFileDialogEx::OnInitDialog() {
    const BOOL result = CNelkFileDialog::OnInitDialog();
    CWnd* box = GetParent();
    if (!box || !HasDescriptionRow())
        return result;
    HWND frame = box->m_hWnd;
    RECT nameRect{}, typeRect{}, typeLabel{};
    ::GetWindowRect(::GetDlgItem(frame, edt1), &nameRect);
    ::GetWindowRect(::GetDlgItem(frame, cmb1), &typeRect);
    ::GetWindowRect(::GetDlgItem(frame, stc2), &typeLabel);
    // The rectangles arrive in screen coordinates, but child windows are placed in those of the
    // frame.
    for (RECT* r : {&nameRect, &typeRect, &typeLabel})
        ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(r), 2);
    // One row: the distance between the file-name row and the file-type row.
    const int row = typeRect.top - nameRect.top;
    RECT outer{};
    ::GetWindowRect(frame, &outer);
    ::SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + row,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND label = ::CreateWindowExA(0, "Static", m_label.c_str(), WS_CHILD | WS_VISIBLE, typeLabel.left,
                                   typeLabel.top + row, typeLabel.right - typeLabel.left,
                                   typeLabel.bottom - typeLabel.top, frame,
                                   reinterpret_cast<HMENU>(UINT_PTR(IDC_NELK_DESCRIPTION_LABEL)), nullptr, nullptr);
    // An open box starts with an empty field, which OnFileNameChange fills from the selected file;
    // a save box shows the caller's description. Afterwards the field takes the font of the
    // file-type list and is placed behind it in the window order, which is also the tab order.
    m_edit =
        ::CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", m_bOpenFileDialog ? "" : m_description.c_str(),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, typeRect.left,
                          typeRect.top + row, nameRect.right - nameRect.left, nameRect.bottom - nameRect.top,
                          frame, reinterpret_cast<HMENU>(UINT_PTR(IDC_NELK_DESCRIPTION)), nullptr, nullptr);
    ::SendMessageA(label, WM_SETFONT, WPARAM(::SendDlgItemMessageA(frame, stc2, WM_GETFONT, 0, 0)), 0);
    ::SendMessageA(m_edit, WM_SETFONT, WPARAM(::SendDlgItemMessageA(frame, cmb1, WM_GETFONT, 0, 0)), 0);
    ::SetWindowPos(m_edit, ::GetDlgItem(frame, cmb1), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_labelWnd = label;
    auto* helper = new CHelperWnd(this);
    // If subclassing fails, no window will ever call PostNcDestroy, so the helper has to be
    // deleted by hand.
    if (!helper->SubclassWindow(frame))
        delete helper;
    return result;
}

// Shows the description stored in the selected file. A file without one leaves the field as it is,
// so text typed for a new file is not wiped.
void CNelkFileDialogEx::OnFileNameChange() {
    CNelkFileDialog::OnFileNameChange();
    CWnd* box = GetParent();
    if (!box || !m_edit)
        return;
    char path[MAX_PATH * 2] = {};
    const LRESULT n = box->SendMessage(CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
    // A result above the buffer size is the room needed, not a length, and the path is then
    // incomplete.
    if (n <= 0 || size_t(n) > sizeof path)
        return;
    std::string file = path;
    const size_t slash = file.find_last_of("/\\");
    const std::string tail = file.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string extension = GetFilterExtension();
    // A name shown or typed without an extension is completed from the filter: clip under *.avi is
    // looked up as clip.avi.
    if (tail.find('.') == std::string::npos && !extension.empty())
        file += "." + extension;
    const std::string described = ReadFileDescription(file.c_str());
    if (!described.empty()) {
        ::SetWindowTextA(m_edit, described.c_str());
        m_description = m_original = described;
    }
}

void CNelkFileDialogEx::TakeEditedText() {
    if (m_edit && ::IsWindow(m_edit))
        m_description = Trimmed(WindowText(m_edit));
}

// TRUE keeps the box open, FALSE lets it close. The field is read first, so blanks alone count as
// no description; only a save box with a description row asks about that.
BOOL CNelkFileDialogEx::OnFileNameOK() {
    TakeEditedText();
    if (m_bOpenFileDialog || !HasDescriptionRow() || !m_description.empty())
        return FALSE;
    // "Oui" saves without a description, "Non" keeps the box open.
    return AskQuestionByID(155, 1638, 1940) ? FALSE : TRUE;
}

// Description is both input and output: it must hold kFileDescriptionSize bytes and is written
// only after an accepted choice. An open box asks for the description row even when the caller
// passes no buffer for it.
int RunFileDialogEx(char* outPath, UINT titleId, char* folder, char* name, const char* filter, BOOL open,
                    DWORD ofnFlags, char* description, HWND owner) {
    if (!folder)
        return 0;
    if (outPath)
        outPath[0] = '\0';
    const std::string start = WithoutTrailingSeparator(std::string(folder).substr(0, MAX_PATH - 1));
    const std::string initialName = name ? std::string(name).substr(0, MAX_PATH - 1) : std::string();
    if (description || open)
        ofnFlags |= OFN_EX_DESCRIPTION;
    CNelkFileDialogEx box(open, initialName.c_str(), OFN_HIDEREADONLY | ofnFlags, filter, description, nullptr);
    const std::string title = LoadResString(titleId);
    OPENFILENAME& ofn = box.GetOpenFileNameA();
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = SafeOwner(owner);
    ofn.lpstrInitialDir = start.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.nFilterIndex = g_filterIndex.load();
    if (box.DoModal() != IDOK)
        return 0;
    g_filterIndex = DWORD(box.GetFileTypeIndex());
    if (!FillChoice(std::string(box.GetPathName()), outPath, folder, name))
        return 0;
    if (description)
        std::snprintf(description, kFileDescriptionSize, "%s", box.GetDescription().c_str());
    return 1;
}

int RunFileDialogExID(char* outPath, UINT titleId, char* folder, char* name, UINT filterId, DWORD ofnFlags,
                      char* description, HWND owner) {
    const bool open = std::find(std::begin(kOpenBoxTitlesEx), std::end(kOpenBoxTitlesEx), titleId) !=
                      std::end(kOpenBoxTitlesEx);
    const std::string filter = LoadResString(filterId);
    return RunFileDialogEx(outPath, titleId, folder, name, filter.c_str(), open, ofnFlags, description, owner);
}

// Leaves the stored description to the caller, who can get it with ReadFileDescription. The title
// pointer is used directly and must stay valid while the box runs.
bool RunDescriptionFileDialog(char* outPath, const char* title, char* folder, char* name, const char* filter) {
    if (!folder)
        return false;
    if (outPath)
        outPath[0] = '\0';
    const std::string start = WithoutTrailingSeparator(std::string(folder).substr(0, MAX_PATH - 1));
    CNelkFileDialogEx box(TRUE, name, OFN_HIDEREADONLY, filter, nullptr, nullptr);
    OPENFILENAME& ofn = box.GetOpenFileNameA();
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = SafeOwner(nullptr);
    ofn.lpstrInitialDir = start.c_str();
    ofn.lpstrTitle = title;
    ofn.nFilterIndex = g_descriptionFilterIndex.load();
    if (box.DoModal() != IDOK)
        return false;
    g_descriptionFilterIndex = DWORD(box.GetFileTypeIndex());
    return FillChoice(std::string(box.GetPathName()), outPath, folder, name) == 1;
}
