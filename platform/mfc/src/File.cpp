// CFile over the CreateFile family.
#include "afxfile.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

// The last error of a failed call; never 0, so that a failure is never taken for success.
LONG FailureCode() {
    // Has to run straight after the failed call, before another system call replaces the code.
    DWORD e = GetLastError();
    return static_cast<LONG>(e ? e : ERROR_GEN_FAILURE);
}

CString FullPathOf(LPCTSTR name) {
    char buffer[_MAX_PATH];
    DWORD n = GetFullPathNameA(name, sizeof buffer, buffer, nullptr);
    // 0 is a failure, and a value of at least the buffer size is the room needed, with no usable
    // path in buffer. Either way the name is kept as given.
    if (n == 0 || n >= sizeof buffer)
        return CString(name);
    return CString(buffer);
}

CTime TimeOf(const FILETIME& ft) {
    // An all-zero FILETIME means the time is not recorded, so it becomes an empty CTime, not a
    // date in 1601.
    if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0)
        return CTime();
    return CTime(ft);
}

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Takes over the handle: the destructor will close it. No name is known, so m_strFileName stays
// empty.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(TRUE) {}

CFile::CFile(LPCTSTR fileName, UINT openFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
    // Collects the cause on the stack; the exception thrown is a new object built from it. A
    // failed Open leaves no handle behind, which matters as the destructor does not run after a
    // throwing constructor.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
    // Never throws: a failing close at destruction is only lost.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // Reopening drops the earlier file first, ignoring errors from closing it. If the new open
    // fails, the object is left closed.
    if (m_hFile != hFileNull)
        Abort();
    auto fail = [&](LONG osError) {
        if (error) {
            error->m_lOsError = osError;
            error->m_cause = CFileException::OsErrorToException(osError);
            error->m_strFileName = fileName;
        }
        // Set last, so that nothing done while filling error can replace the code the caller will
        // read.
        SetLastError(static_cast<DWORD>(osError));
        return FALSE;
    };
    if (!fileName || !*fileName)
        return fail(ERROR_PATH_NOT_FOUND);

    DWORD access;
    switch (openFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    case modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
    DWORD share;
    // Picks the sharing bits out of the flags. The modes say what others are denied, the Windows
    // flags what they are allowed, so denying writes becomes FILE_SHARE_READ.
    switch (openFlags & 0x70) {
    case shareCompat:
    case shareExclusive:
        share = 0;
        break;
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
    DWORD creation = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate: an existing file is then opened with
    // its content, otherwise it is emptied. Without modeCreate the file must exist.
    if (openFlags & modeCreate)
        creation = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (openFlags & osNoBuffer)
        attributes |= FILE_FLAG_NO_BUFFERING;
    if (openFlags & osWriteThrough)
        attributes |= FILE_FLAG_WRITE_THROUGH;
    if (openFlags & osRandomAccess)
        attributes |= FILE_FLAG_RANDOM_ACCESS;
    if (openFlags & osSequentialScan)
        attributes |= FILE_FLAG_SEQUENTIAL_SCAN;

    // Child processes can inherit the handle unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr,
                              (openFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE h = CreateFileA(fileName, access, share, &sa, creation, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
        return fail(FailureCode());
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    // Stored as a full path, so later lookups by name still work after the current directory
    // changes.
    m_strFileName = FullPathOf(fileName);
    return TRUE;
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER zero{}, pos{};
    // Moving by zero from the current place reports the position without changing it.
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    // from is unsigned, so this one test bounds it; the value is then handed to Windows unchanged
    // as the move method.
    if (from > end)
        AfxThrowInvalidArgException();
    LARGE_INTEGER distance{}, pos{};
    distance.QuadPart = offset;
    if (!SetFilePointerEx(m_hFile, distance, &pos, from))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG length) {
    // SetEndOfFile cuts or extends at the current position, so the file pointer has to be moved
    // there first. It stays there: after SetLength(4) the next read or write starts at 4.
    Seek(static_cast<LONGLONG>(length), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
    // Checked before the buffer, so a null buffer is accepted when nothing is to be read.
    if (count == 0)
        return 0;
    if (!buffer)
        AfxThrowInvalidArgException();
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
    // May be less than count near the end of the file and is 0 at the end; neither is an error.
    return read;
}

void CFile::Write(const void* buffer, UINT count) {
    if (count == 0)
        return;
    if (!buffer)
        AfxThrowInvalidArgException();
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
    // Windows reported success but wrote less. This is raised as a full disk, with -1 because
    // there is no system error code.
    if (written != count)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::LockRange(ULONGLONG position, ULONGLONG count) {
    // Windows takes each 64-bit value as two halves: position 0x100000005 is passed as low 5 and
    // high 1.
    if (!LockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                  static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
}

// Position and count must match an earlier LockRange exactly; Windows does not release part of a
// locked range.
void CFile::UnlockRange(ULONGLONG position, ULONGLONG count) {
    if (!UnlockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                    static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
}

void CFile::Flush() {
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(FailureCode(), m_strFileName);
}

void CFile::Close() {
    BOOL ok = TRUE;
    if (m_hFile != hFileNull)
        ok = CloseHandle(m_hFile);
    // The code and the name are saved before the members are reset, as the reset wipes the name
    // and could disturb the last error.
    LONG code = ok ? 0 : FailureCode();
    CString name = m_strFileName;
    // Reset before any throw, so that even after a failed close the object counts as closed and
    // the destructor does not close the handle again.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!ok)
        CFileException::ThrowOsError(code, name);
}

// Closes like Close but ignores the result and throws no file exception, which is why Open and the
// destructor use it.
void CFile::Abort() {
    if (m_hFile != hFileNull) {
        CloseHandle(m_hFile);
        m_hFile = hFileNull;
    }
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

BOOL CFile::GetStatus(CFileStatus& status) const {
    // Cleared first so no old values survive. When FALSE comes back later on, some fields, such as
    // the name, may already be filled.
    status = CFileStatus();
    if (m_hFile == hFileNull)
        return FALSE;
    lstrcpynA(status.m_szFullName, m_strFileName, _MAX_PATH);
    FILETIME created{}, accessed{}, written{};
    if (!GetFileTime(m_hFile, &created, &accessed, &written))
        return FALSE;
    status.m_ctime = TimeOf(created);
    status.m_atime = TimeOf(accessed);
    status.m_mtime = TimeOf(written);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_hFile, &size))
        return FALSE;
    status.m_size = static_cast<ULONGLONG>(size.QuadPart);
    // Attributes are looked up by path, so an attached handle without a name skips this. A failed
    // lookup gives 0 and the call still succeeds.
    if (!m_strFileName.IsEmpty()) {
        DWORD attributes = GetFileAttributesA(m_strFileName);
        status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES
                                 ? 0
                                 : static_cast<BYTE>(attributes & ~FILE_ATTRIBUTE_NORMAL);
    }
    return TRUE;
}

CString CFile::GetFileName() const {
    char name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(m_strFileName, nullptr, nullptr, name, ext);
    // ext includes its dot: "C:\docs\a.txt" splits into "a" and ".txt", giving "a.txt", while
    // GetFileTitle gives "a".
    return CString(name) + ext;
}

CString CFile::GetFileTitle() const {
    char name[_MAX_FNAME];
    _splitpath(m_strFileName, nullptr, nullptr, name, nullptr);
    return CString(name);
}

// Changes just the stored name; an open handle stays on its file. Null clears the name.
void CFile::SetFilePath(LPCTSTR path) {
    m_strFileName = path ? FullPathOf(path) : CString();
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
    if (!MoveFileA(oldName, newName))
        CFileException::ThrowOsError(FailureCode(), oldName);
}

void CFile::Remove(LPCTSTR fileName) {
    if (!DeleteFileA(fileName))
        CFileException::ThrowOsError(FailureCode(), fileName);
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
    status = CFileStatus();
    if (!fileName || !*fileName)
        return FALSE;
    CString full = FullPathOf(fileName);
    // FullPathOf returns the name unexpanded when the path does not fit, so an overlong name can
    // arrive here. It is refused, as m_szFullName could hold only part of it.
    if (full.GetLength() >= _MAX_PATH)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(full, GetFileExInfoStandard, &data))
        return FALSE;
    lstrcpynA(status.m_szFullName, full, _MAX_PATH);
    // A plain file's NORMAL flag is masked out, so it reports 0; read-only plus archive gives
    // 0x21. The cast keeps the low eight bits.
    status.m_attribute = static_cast<BYTE>(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    // Widened before the shift, which would be invalid on a 32-bit value: high 1 and low 5 make
    // 4294967301.
    status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_ctime = TimeOf(data.ftCreationTime);
    status.m_atime = TimeOf(data.ftLastAccessTime);
    status.m_mtime = TimeOf(data.ftLastWriteTime);
    return TRUE;
}
