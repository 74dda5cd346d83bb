// CFileDialog: the framework's side of the open and save boxes.
#include "afxdlgs.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {

constexpr size_t kFileBuffer = 4096;

// The object whose box is being made on this thread, until its hook window exists.
thread_local CFileDialog* t_starting = nullptr;

POSITION AsPosition(size_t offset) {
    return reinterpret_cast<POSITION>(uintptr_t(offset) + 1);
}

size_t AsOffset(POSITION pos) {
    return size_t(reinterpret_cast<uintptr_t>(pos)) - 1;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_fileBuffer(kFileBuffer, '\0') {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = DWORD(m_fileBuffer.size());
    m_ofn.lpstrFileTitle = m_fileTitle;
    m_ofn.nMaxFileTitle = sizeof m_fileTitle;
    m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
    if (lpszFileName)
        std::strncpy(m_fileBuffer.data(), lpszFileName, m_fileBuffer.size() - 1);
    if (lpszDefExt && *lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFilter && *lpszFilter) {
        // "|" becomes the terminator between the parts.
        m_strFilter = lpszFilter;
        char* p = m_strFilter.GetBuffer(m_strFilter.GetLength() + 1);
        for (char* q = p; *q; ++q)
            if (*q == '|')
                *q = '\0';
        m_ofn.lpstrFilter = p;
    }
}

CFileDialog::~CFileDialog() = default;

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        CFileDialog* self = t_starting;
        t_starting = nullptr;
        if (!self)
            return TRUE;
        self->Attach(hwnd);
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<CFileDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (!self)
        return 0;
    if (message == WM_COMMAND) {
        // Controls a handler puts on the hook window report here.
        self->OnCommand(WPARAM(wParam), lParam);
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return 0;
    const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
    switch (n->hdr.code) {
    case CDN_INITDONE: self->OnInitDone(); break;
    case CDN_SELCHANGE: self->OnFileNameChange(); break;
    case CDN_FOLDERCHANGE: self->OnFolderChange(); break;
    case CDN_TYPECHANGE: self->OnTypeChange(); break;
    case CDN_FILEOK:
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, self->OnFileNameOK() ? 1 : 0);
        return TRUE;
    default: break;
    }
    return 0;
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.lpfnHook = &CFileDialog::HookProc;
    m_ofn.Flags |= OFN_ENABLEHOOK | OFN_EXPLORER;
    if (!m_ofn.hwndOwner) {
        CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
        m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    }
    t_starting = this;
    const BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    t_starting = nullptr;
    if (m_hWnd)
        Detach();
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    if (!m_ofn.lpstrFile)
        return CString();
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 &&
        m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == '\0') {
        POSITION pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
    const CString path = GetPathName();
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    CWnd* box = m_hWnd ? GetParent() : nullptr;
    if (!box)
        return CString();
    char folder[MAX_PATH * 4] = {};
    const LRESULT n = box->SendMessage(CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    return n > 0 && size_t(n) <= sizeof folder ? CString(folder) : CString();
}

POSITION CFileDialog::GetStartPosition() const {
    return m_ofn.lpstrFile && m_ofn.lpstrFile[0] ? AsPosition(0) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    if (!pos || !m_ofn.lpstrFile) {
        pos = nullptr;
        return CString();
    }
    const char* buffer = m_ofn.lpstrFile;
    const size_t limit = m_ofn.nMaxFile;
    const bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0 &&
                       m_ofn.nFileOffset < limit && buffer[m_ofn.nFileOffset - 1] == '\0';
    if (!multi) {
        pos = nullptr;
        return CString(buffer);
    }
    size_t at = AsOffset(pos);
    if (at == 0)
        at = m_ofn.nFileOffset;
    if (at >= limit) {
        pos = nullptr;
        return CString();
    }
    const std::string name(buffer + at, strnlen(buffer + at, limit - at));
    const size_t next = at + name.size() + 1;
    pos = next < limit && buffer[next] ? AsPosition(next) : nullptr;
    const std::string folder = buffer;
    if (folder.empty() || name.empty() || name[0] == '/')
        return CString(name.c_str());
    return CString((folder + (folder.back() == '/' ? "" : "/") + name).c_str());
}
