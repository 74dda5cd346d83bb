#include "dialogs/DirDialog.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "dialogs/FileDialogs.h"
#include "model/RequesterServices.h"

#include "win32/present.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <vector>

namespace {

bool IsSep(char c) {
    return c == '/' || c == '\\';
}

std::string WithoutSeparator(std::string path) {
    if (path.size() > 1 && IsSep(path.back()))
        path.pop_back();
    return path;
}

std::string WithSeparator(std::string path) {
    if (path.empty() || !IsSep(path.back()))
        path += '/';
    return path;
}

std::string WindowString(HWND hwnd) {
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The frame of the box, subclassed so that the controls we add to it report to us.
class CDlgWnd : public CWnd {
public:
    explicit CDlgWnd(CDirDialog* owner) : m_owner(owner) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && (LOWORD(wParam) == IDC_DIRDLG_OK || LOWORD(wParam) == IDC_DIRDLG_PATH)) {
            if (LOWORD(wParam) == IDC_DIRDLG_OK && HIWORD(wParam) == BN_CLICKED)
                m_owner->SendMessage(WM_COMMAND, wParam, lParam);
            return 0;
        }
        if (message == WM_DESTROY) // the extra value is read back as the box goes
            if (HWND extra = ::GetDlgItem(m_hWnd, IDC_DIRDLG_EXTRA_VALUE))
                m_owner->m_strExtraValue = WindowString(extra).c_str();
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Made for one run of the box: gone with the box's window.
    void PostNcDestroy() override { delete this; }

private:
    CDirDialog* m_owner;
};

void ShowPathMessage(const std::string& path, UINT textId) {
    char text[MAX_PATH * 2 + 512] = {};
    std::snprintf(text, sizeof text, "%s\n%s", path.c_str(), LoadResString(textId));
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

// "//server" with no share after it.
bool IsServerWithoutShare(const std::string& path) {
    if (path.size() < 3 || !IsSep(path[0]) || !IsSep(path[1]))
        return false;
    const std::string rest = WithoutSeparator(path.substr(2));
    return !rest.empty() && rest.find_first_of("/\\") == std::string::npos;
}

} // namespace

uint16_t CompleteDirDialogFlags(uint32_t flags) {
    if (flags & DIRDLG_FREE_MB)
        flags |= DIRDLG_FREE_KB;
    if (flags & DIRDLG_FREE_KB)
        flags |= DIRDLG_FREE_SPACE;
    if (flags & (DIRDLG_FREE_SPACE | DIRDLG_INFO_LINE2))
        flags |= DIRDLG_INFO_LINE1;
    return uint16_t(flags & (0xFFu | DIRDLG_MULTI | DIRDLG_CREATE));
}

std::string FormatFreeSpaceLine(const char* text, uint64_t freeBytes, uint32_t flags) {
    std::string line = text ? text : "";
    const size_t at = line.find("%d");
    if (at == std::string::npos)
        return line;
    uint64_t value = freeBytes;
    if (flags & DIRDLG_FREE_KB)
        value >>= 10;
    if (flags & DIRDLG_FREE_MB)
        value >>= 10;
    std::string digits = std::to_string(value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), ".");
    return line.replace(at, 2, digits);
}

std::string NearestExistingFolder(const char* path) {
    std::string folder = path ? path : "";
    while (!folder.empty() && !IsDirectoryPath(folder.c_str())) {
        const size_t cut = folder.find_last_of("/\\");
        if (cut == std::string::npos || cut == 0) {
            folder = cut == 0 ? "/" : "";
            break;
        }
        folder.resize(cut);
    }
    return folder;
}

CDirDialog::CDirDialog(const char* startFolder, const char* filter, uint32_t flags, CWnd* owner)
    : CFileDialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  filter ? filter : LoadResString(5460), owner),
      m_flags(CompleteDirDialogFlags(flags)), m_startFolder(startFolder ? startFolder : "") {
    m_strTitle = LoadResStringDefault(6212, "");
}

CDirDialog::~CDirDialog() {
    delete m_pathLine;
}

INT_PTR CDirDialog::DoModal() {
    if ((m_flags & DIRDLG_CREATE) && !m_startFolder.empty())
        CreateDirectoryRecursive(m_startFolder.c_str(), nullptr);
    m_startFolder = NearestExistingFolder(m_startFolder.c_str());
    if ((m_flags & DIRDLG_EXTRA_ROW) && m_strExtraLabel.IsEmpty())
        m_strExtraLabel = "EXTRA:";
    m_ofn.lpstrInitialDir = m_startFolder.c_str();
    m_ofn.lpstrTitle = m_strTitle.IsEmpty() ? nullptr : m_strTitle.GetString();
    m_ofn.Flags |= OFN_EXPLORER;
    if (m_flags & DIRDLG_MULTI)
        m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    m_extraRows = 0;
    for (const uint32_t row : {DIRDLG_FILE_TYPES, DIRDLG_PATH_LINE, DIRDLG_EXTRA_ROW, DIRDLG_INFO_LINE1, DIRDLG_INFO_LINE2})
        m_extraRows += (m_flags & row) ? 1 : 0;
    m_folder = WithSeparator(m_startFolder);
    m_selected.RemoveAll();

    std::string answer;
    win32::Question q;
    q.kind = "DirDialog";
    q.caption = m_strTitle.GetString();
    q.text = m_startFolder;
    q.defaultAnswer = win32::GetPresenterMode() == win32::PresenterMode::Display ? 0 : IDCANCEL;
    q.pathAnswer = &answer;
    const int said = win32::Ask(q);
    if (said == IDOK) {
        std::string accepted;
        if (answer.empty() || !CheckTypedPath(answer, &accepted))
            return IDCANCEL;
        m_folder = WithSeparator(accepted);
        return IDOK;
    }
    if (said != 0)
        return IDCANCEL;
    return CFileDialog::DoModal();
}

CString CDirDialog::GetFolderPath() const {
    std::string path = m_folder;
    if (m_selected.GetSize() > 0)
        path += m_selected.GetAt(0).GetString();
    return CString(path.c_str());
}

bool CDirDialog::CheckTypedPath(const std::string& typed, std::string* accepted) {
    std::string text = typed;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text == "//") {
        ShowPathMessage(text, 3189);
        return false;
    }
    if (text.empty()) {
        *accepted = WithoutSeparator(m_folder);
        return true;
    }
    if (text == "/") {
        *accepted = "/";
        return true;
    }
    if (text[0] != '/')
        text = WithSeparator(m_folder) + text;
    text = WithoutSeparator(text);
    const DWORD attributes = GetFileAttributesA(text.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            *accepted = text;
            return true;
        }
        ShowPathMessage(text, 3196);
        return false;
    }
    if (IsServerWithoutShare(text)) {
        ShowPathMessage(text, 3189);
        return false;
    }
    if (text.size() + 1 >= MAX_PATH) {
        ShowPathMessage(text, 3189); // never cut
        return false;
    }
    char question[MAX_PATH * 2 + 256] = {};
    std::snprintf(question, sizeof question, "%s\n%s", text.c_str(), LoadResString(3191));
    if (AskQuestion(question, 2719, 1583, MB_ICONEXCLAMATION) != 1)
        return false;
    if (!CreateDirectoryRecursive(WithSeparator(text).c_str(), nullptr)) {
        const std::string parent = NearestExistingFolder(text.c_str());
        const UINT kind = GetDriveTypeA(parent.empty() ? "/" : parent.c_str());
        ShowPathMessage(text, kind == DRIVE_REMOVABLE ? 3193 : kind == DRIVE_REMOTE ? 3194 : kind == DRIVE_CDROM ? 3192 : 3195);
        return false;
    }
    *accepted = text;
    return true;
}

namespace {

RECT ChildRect(HWND box, HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Place(HWND child, int left, int top, int width, int height) {
    ::SetWindowPos(child, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The width of the text in the window's own font.
int TextWidth(HWND window, const char* text) {
    HDC dc = ::GetDC(window);
    if (!dc)
        return 0;
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(window, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    return int(size.cx);
}

} // namespace

void CDirDialog::OnInitDone() {
    CWnd* frame = GetParent();
    if (!frame)
        return;
    HWND box = frame->m_hWnd;
    auto* subclass = new CDlgWnd(this);
    if (!subclass->SubclassWindow(box))
        delete subclass;
    HWND ok = ::GetDlgItem(box, IDOK), cancel = ::GetDlgItem(box, IDCANCEL), name = ::GetDlgItem(box, edt1);
    HWND types = ::GetDlgItem(box, cmb1), info1 = ::GetDlgItem(box, stc2), info2 = ::GetDlgItem(box, stc3);
    const RECT okRect = ChildRect(box, ok), cancelRect = ChildRect(box, cancel),
               nameRect = ChildRect(box, name), typeRect = ChildRect(box, types),
               nameLabel = ChildRect(box, info2);
    // One row is the distance between the file-name row and the file-type row.
    const int row = typeRect.top - nameRect.top;
    // The gap the box leaves between its two buttons, measured where they stand apart.
    m_buttonSpacing = std::max<int>(cancelRect.left - okRect.right, cancelRect.top - okRect.bottom);
    m_buttonSpacing = std::max(m_buttonSpacing, 0);

    // The path label sized to its text, the folder box right after it (the box's own gap kept).
    if (!m_strPathLabel.IsEmpty()) {
        HWND label = ::GetDlgItem(box, stc4), folders = ::GetDlgItem(box, cmb2);
        const RECT labelRect = ChildRect(box, label), foldersRect = ChildRect(box, folders);
        const int gap = foldersRect.left - labelRect.right;
        ::SetWindowTextA(label, m_strPathLabel);
        const int width = TextWidth(label, m_strPathLabel);
        Place(label, labelRect.left, labelRect.top, width, labelRect.bottom - labelRect.top);
        const int left = labelRect.left + width + gap;
        Place(folders, left, foldersRect.top, std::max<int>(foldersRect.right - left, 1),
              foldersRect.bottom - foldersRect.top);
    }

    // Our own OK button in the place of the box's; Cancel beside it in the right-hand column
    // when the rows below are taken, else OK moves left of Cancel into Cancel's row.
    ::ShowWindow(ok, SW_HIDE);
    ::ShowWindow(name, SW_HIDE);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageA(name, WM_GETFONT, 0, 0));
    const int okWidth = okRect.right - okRect.left, okHeight = okRect.bottom - okRect.top;
    m_okButton =
        ::CreateWindowExA(0, "Button", m_strOkText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                          okRect.left, okRect.top, okWidth, okHeight, box,
                          reinterpret_cast<HMENU>(UINT_PTR(IDC_DIRDLG_OK)), nullptr, nullptr);
    ::SendMessageA(m_okButton, WM_SETFONT, WPARAM(font), 0);
    if (m_extraRows > 1)
        Place(cancel, okRect.left, okRect.top + row, cancelRect.right - cancelRect.left,
              cancelRect.bottom - cancelRect.top);
    else
        Place(m_okButton, cancelRect.left - m_buttonSpacing - okWidth, cancelRect.top, okWidth, okHeight);

    // The rows under the folder list, from the file-name row down, in this order: the path line,
    // the file types, the extra row, the two information lines.
    int next = 0;
    auto rowTop = [&](int top) { return top + next * row; };
    const int labelOffset = nameLabel.top - nameRect.top;
    HWND line = ::CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", m_startFolder.c_str(),
                                  WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ((m_flags & DIRDLG_PATH_LINE) ? WS_VISIBLE : 0),
                                  nameRect.left, nameRect.top, nameRect.right - nameRect.left,
                                  nameRect.bottom - nameRect.top, box, reinterpret_cast<HMENU>(UINT_PTR(IDC_DIRDLG_PATH)),
                                  nullptr, nullptr);
    ::SendMessageA(line, WM_SETFONT, WPARAM(font), 0);
    ::SetWindowPos(line, info2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_pathLine = new CDirEdit(this);
    m_pathLine->SubclassWindow(line);
    if (m_flags & DIRDLG_PATH_LINE)
        ++next;
    if (m_flags & DIRDLG_FILE_TYPES) {
        Place(types, typeRect.left, rowTop(nameRect.top), typeRect.right - typeRect.left,
              typeRect.bottom - typeRect.top);
        ++next;
    } else {
        ::ShowWindow(types, SW_HIDE);
    }
    if (m_flags & DIRDLG_EXTRA_ROW) {
        const int top = rowTop(nameRect.top);
        const int labelWidth = std::max(TextWidth(info2, m_strExtraLabel), 1);
        const int gap = nameRect.left - nameLabel.right;
        HWND label =
            ::CreateWindowExA(0, "Static", m_strExtraLabel, WS_CHILD | WS_VISIBLE, nameLabel.left,
                              top + labelOffset, labelWidth, nameLabel.bottom - nameLabel.top, box,
                              reinterpret_cast<HMENU>(UINT_PTR(IDC_DIRDLG_EXTRA_LABEL)), nullptr, nullptr);
        ::SendMessageA(label, WM_SETFONT, WPARAM(font), 0);
        const int valueLeft = nameLabel.left + labelWidth + std::max(gap, 0);
        HWND value = ::CreateWindowExA(
            WS_EX_CLIENTEDGE, "Edit", m_strExtraValue, WS_CHILD | WS_VISIBLE | WS_TABSTOP, valueLeft, top,
            std::max<int>(nameRect.right - valueLeft, 1), nameRect.bottom - nameRect.top, box,
            reinterpret_cast<HMENU>(UINT_PTR(IDC_DIRDLG_EXTRA_VALUE)), nullptr, nullptr);
        ::SendMessageA(value, WM_SETFONT, WPARAM(font), 0);
        ::SetWindowPos(value, line, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ++next;
    }
    // An information line spans the label and the field of its row.
    for (const auto& [shown, window] : {std::pair{(m_flags & DIRDLG_INFO_LINE1) != 0, info1},
                                        std::pair{(m_flags & DIRDLG_INFO_LINE2) != 0, info2}}) {
        if (!shown) {
            ::ShowWindow(window, SW_HIDE);
            continue;
        }
        Place(window, nameLabel.left, rowTop(nameRect.top) + labelOffset, nameRect.right - nameLabel.left,
              nameLabel.bottom - nameLabel.top);
        ::ShowWindow(window, SW_SHOW);
        ++next;
    }
    // The box holds two rows under its list: one more for each extra row beyond them.
    if (m_extraRows > 2) {
        RECT outer{};
        ::GetWindowRect(box, &outer);
        ::SetWindowPos(box, nullptr, 0, 0, outer.right - outer.left,
                       outer.bottom - outer.top + (m_extraRows - 2) * row,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RefreshInfoLines();
    frame->CenterWindow();
    ::SetFocus((m_flags & DIRDLG_PATH_LINE) ? line : m_okButton);
}

void CDirDialog::RefreshInfoLines() {
    CWnd* frame = GetParent();
    if (!frame)
        return;
    ULARGE_INTEGER available{}, total{}, free{};
    uint64_t bytes = 0;
    if ((m_flags & DIRDLG_FREE_SPACE) && GetDiskFreeSpaceExA(m_folder.c_str(), &available, &total, &free))
        bytes = available.QuadPart;
    const CString* texts[2] = {&m_strInfo1, &m_strInfo2};
    const int ids[2] = {stc2, stc3};
    for (int i = 0; i < 2; ++i) {
        const std::string line = (m_flags & DIRDLG_FREE_SPACE) ? FormatFreeSpaceLine(*texts[i], bytes, m_flags)
                                                              : std::string(texts[i]->GetString());
        ::SetDlgItemTextA(frame->m_hWnd, ids[i], line.c_str());
    }
}

void CDirDialog::OnFolderChange() {
    const CString folder = CFileDialog::GetFolderPath();
    if (folder.IsEmpty())
        return;
    m_folder = WithSeparator(folder.GetString());
    if (m_pathLine && m_pathLine->m_hWnd) {
        ::SetWindowTextA(m_pathLine->m_hWnd, m_folder.c_str());
        const int end = int(m_folder.size());
        ::SendMessageA(m_pathLine->m_hWnd, EM_SETSEL, WPARAM(end), LPARAM(end));
        if (m_flags & DIRDLG_PATH_LINE)
            ::SetFocus(m_pathLine->m_hWnd);
    }
    if (m_flags & DIRDLG_FREE_SPACE)
        RefreshInfoLines();
}

void CDirDialog::MoveTo(const std::string& folder) {
    CWnd* frame = GetParent();
    if (!frame)
        return;
    const std::string typed = m_pathLine && m_pathLine->m_hWnd ? WindowString(m_pathLine->m_hWnd) : std::string();
    ::SetDlgItemTextA(frame->m_hWnd, edt1, folder.c_str());
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!m_pathLine || !m_pathLine->m_hWnd)
        return;
    if (typed != m_folder && WithSeparator(typed) != m_folder) {
        ::SetWindowTextA(m_pathLine->m_hWnd, typed.c_str());
        const int end = int(typed.size());
        ::SendMessageA(m_pathLine->m_hWnd, EM_SETSEL, WPARAM(end), LPARAM(end));
    } else {
        ::SendMessageA(m_pathLine->m_hWnd, EM_SETSEL, 0, -1);
    }
}

void CDirDialog::CollectSelection() {
    CWnd* frame = GetParent();
    if (!frame || !(m_flags & DIRDLG_MULTI))
        return;
    HWND list = ::GetDlgItem(frame->m_hWnd, lst1);
    const int count = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = {};
        if (::SendMessageA(list, LB_GETSEL, WPARAM(i), 0) <= 0 ||
            ::SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof text))
            continue;
        ::SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        std::string name = text;
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        if (IsDirectoryPath((m_folder + name).c_str()))
            m_selected.InsertSorted(name.c_str());
    }
}

void CDirDialog::OnOwnOk() {
    const std::string typed = m_pathLine && m_pathLine->m_hWnd ? WindowString(m_pathLine->m_hWnd) : m_folder;
    std::string accepted;
    if (!CheckTypedPath(typed, &accepted)) {
        if (m_pathLine && m_pathLine->m_hWnd)
            ::SetFocus(m_pathLine->m_hWnd);
        return;
    }
    CollectSelection();
    if (CWnd* frame = GetParent()) {
        m_folder = WithSeparator(accepted);
        ::EndDialog(frame->m_hWnd, IDOK);
    }
}

BOOL CDirDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_DIRDLG_OK) {
        OnOwnOk();
        return TRUE;
    }
    return CFileDialog::OnCommand(wParam, lParam);
}

LRESULT CDirEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS;
    CWnd* frame = m_owner->GetParent();
    if (message == WM_KEYDOWN && frame) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (wParam) {
        case VK_TAB:
            ::SetFocus(::GetNextDlgTabItem(frame->m_hWnd, m_hWnd, shift));
            return 0;
        case VK_ESCAPE:
            ::EndDialog(frame->m_hWnd, IDCANCEL);
            return 0;
        case VK_RETURN: {
            const std::string typed = WindowString(m_hWnd);
            std::string accepted;
            if (!m_owner->CheckTypedPath(typed, &accepted))
                return 0;
            const std::string entered = WithSeparator(accepted);
            if (!m_enteredBefore.empty() && entered == m_enteredBefore && WithSeparator(typed) == entered) {
                m_owner->OnOwnOk();
                return 0;
            }
            m_owner->MoveTo(accepted);
            ::SetWindowTextA(m_hWnd, entered.c_str());
            ::SendMessageA(m_hWnd, EM_SETSEL, WPARAM(entered.size()), LPARAM(entered.size()));
            m_enteredBefore = entered;
            return 0;
        }
        case VK_DELETE: {
            const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
            const std::string text = WindowString(m_hWnd);
            if (text == "/" || text == "//" || (!text.empty() && IsSep(text.back()) && IsDirectoryPath(text.c_str())))
                m_owner->MoveTo(text);
            return r;
        }
        default: break;
        }
    }
    if (message == WM_CHAR) {
        if (wParam == '\r' || wParam == 27 || wParam == '\t')
            return 0; // handled as keys
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        const std::string text = WindowString(m_hWnd);
        if (text == "/" || text == "//" || (!text.empty() && IsSep(text.back()) && IsDirectoryPath(text.c_str()))) {
            m_owner->MoveTo(text);
            return r;
        }
        DWORD start = 0, end = 0;
        ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (wParam == VK_BACK || end != text.size() || text.empty())
            return r;
        // Complete the last part with the first folder whose name begins with it.
        const size_t cut = text.find_last_of("/\\");
        const std::string parent = cut == std::string::npos ? m_owner->m_folder : text.substr(0, cut + 1);
        const std::string prefix = cut == std::string::npos ? text : text.substr(cut + 1);
        if (prefix.empty())
            return r;
        std::vector<std::string> names;
        const std::string searched = parent.empty() || parent[0] != '/' ? m_owner->m_folder + parent : parent;
        if (DIR* d = opendir(searched.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != ".." && name.size() > prefix.size() &&
                    strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0 &&
                    IsDirectoryPath((WithSeparator(searched) + name).c_str()))
                    names.push_back(name);
            }
            closedir(d);
        }
        if (names.empty())
            return r;
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        std::string completion = names.front().substr(prefix.size());
        const unsigned char last = static_cast<unsigned char>(wParam);
        for (char& c : completion) {
            if (std::isupper(last))
                c = char(std::toupper(static_cast<unsigned char>(c)));
            else if (std::islower(last))
                c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::string full = text + completion;
        ::SetWindowTextA(m_hWnd, full.c_str());
        ::SendMessageA(m_hWnd, EM_SETSEL, WPARAM(text.size()), LPARAM(full.size()));
        return r;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int BrowseForFolder(UINT titleId, char* folder, HWND owner) {
    if (!folder)
        return 0;
    CDirDialog dialog(folder, nullptr, DIRDLG_PATH_LINE, owner ? CWnd::FromHandle(owner) : nullptr);
    dialog.m_strTitle = LoadResString(titleId);
    dialog.m_strPathLabel = LoadResString(200);
    dialog.m_strOkText = LoadResString(2719);
    if (dialog.DoModal() != IDOK)
        return 0;
    const CString chosen = dialog.GetFolderPath();
    if (chosen.GetLength() >= MAX_PATH)
        return 0;
    std::snprintf(folder, MAX_PATH, "%s", chosen.GetString());
    return 1;
}

namespace {

int BrowseService(std::string& folder, const char* title, const char* label, int showEdit, HWND parent) {
    CDirDialog dialog(folder.c_str(), nullptr, showEdit ? DIRDLG_PATH_LINE : 0u,
                      parent ? CWnd::FromHandle(parent) : nullptr);
    dialog.m_strTitle = title ? title : "";
    dialog.m_strPathLabel = label ? label : "";
    if (dialog.DoModal() != IDOK)
        return IDCANCEL;
    folder = dialog.GetFolderPath().GetString();
    return IDOK;
}

} // namespace

void RegisterFolderDialogServices() {
    SetBrowseFolderService(&BrowseService);
}
