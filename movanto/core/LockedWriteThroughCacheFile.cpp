#include "core/LockedWriteThroughCacheFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr LONG kErrorLockViolation = 33;
// Offsets of the cache are 32-bit: a larger file cannot be one of ours.
constexpr uint64_t kLargestImage = 0x7FFFFFFFu;

uint64_t FileTimeTicks(const FILETIME& t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME TicksFileTime(uint64_t ticks) {
    FILETIME t;
    t.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
    t.dwHighDateTime = DWORD(ticks >> 32);
    return t;
}

bool PositionAt(HANDLE file, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

} // namespace

CLockedWriteThroughCacheFile::CLockedWriteThroughCacheFile(DWORD lockTimeoutMs) : m_timeout(lockTimeoutMs) {}

CLockedWriteThroughCacheFile::~CLockedWriteThroughCacheFile() {
    Abort();
}

std::string CLockedWriteThroughCacheFile::MutexNameFor(const char* path) {
    std::string name = LWTCF_MUTEX_PREFIX;
    for (const char* p = path ? path : ""; *p; ++p)
        name += (*p == '/' || *p == '\\') ? '~' : *p;
    return name;
}

BOOL CLockedWriteThroughCacheFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    Abort();
    if (error)
        error->Clear();
    if (!fileName || !*fileName) {
        if (error)
            error->m_cause = CFileException::badPath;
        return FALSE;
    }
    DWORD access = GENERIC_READ;
    if (openFlags & (modeWrite | modeReadWrite))
        access |= GENERIC_WRITE;
    // Other processes keep the file open at the same time: the locks, not the share mode, guard it.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // A file another process has just made is never cut here; emptying it is the user's business.
    const DWORD disposition = (openFlags & modeCreate) ? OPEN_ALWAYS : OPEN_EXISTING;
    HANDLE disk = CreateFileA(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (disk == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (error) {
            error->m_lOsError = LONG(code);
            error->m_cause = CFileException::OsErrorToException(LONG(code));
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    const std::string mutexName = MutexNameFor(fileName);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());
    if (!mutex) {
        const DWORD code = GetLastError();
        CloseHandle(disk);
        if (error) {
            error->m_lOsError = LONG(code);
            error->m_cause = CFileException::OsErrorToException(LONG(code));
            error->m_strFileName = fileName;
        }
        SetLastError(code);
        return FALSE;
    }
    m_disk = disk;
    m_mutex = mutex;
    m_strFileName = fileName;
    m_image.clear();
    m_position = 0;
    m_loaded = false;
    m_reload = true;
    m_transactions = 0;
    m_dirtyFrom = UINT64_MAX;
    m_dirtyTo = 0;
    m_lengthChanged = false;
    return TRUE;
}

void CLockedWriteThroughCacheFile::ThrowLockViolation() const {
    AfxThrowFileException(CFileException::lockViolation, kErrorLockViolation, m_strFileName);
}

bool CLockedWriteThroughCacheFile::DiskState(FILETIME* time, uint64_t* size) const {
    LARGE_INTEGER length;
    FILETIME written{};
    if (!GetFileSizeEx(m_disk, &length) || !GetFileTime(m_disk, nullptr, nullptr, &written))
        return false;
    *time = written;
    *size = uint64_t(length.QuadPart);
    return true;
}

void CLockedWriteThroughCacheFile::LockForRead() {
    TakeLock(LockRead);
}

void CLockedWriteThroughCacheFile::LockForWrite() {
    TakeLock(LockWrite);
}

void CLockedWriteThroughCacheFile::TakeLock(LockState wanted) {
    if (!IsOpen())
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (m_lock >= wanted)
        return;
    if (m_lock == LockRead)
        ReleaseLock(); // a read lock gives way before the write lock is taken
    const DWORD waited = WaitForSingleObject(m_mutex, m_timeout);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        ThrowLockViolation();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (wanted == LockWrite ? LOCKFILE_EXCLUSIVE_LOCK : 0u);
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(m_disk, flags, 0, MAXDWORD, MAXDWORD, &whole))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ReleaseMutex(m_mutex);
            ThrowLockViolation();
        }
        Sleep(1);
    }
    m_lock = wanted;
    try {
        RefreshImage();
    } catch (...) {
        ReleaseLock();
        throw;
    }
}

void CLockedWriteThroughCacheFile::RefreshImage() {
    FILETIME time{};
    uint64_t size = 0;
    if (!DiskState(&time, &size))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    if (m_loaded && size == m_lastSize && FileTimeTicks(time) == FileTimeTicks(m_lastTime))
        return;
    if (size > kLargestImage)
        AfxThrowFileException(CFileException::invalidFile, ERROR_FILE_TOO_LARGE, m_strFileName);
    std::vector<uint8_t> image(static_cast<size_t>(size));
    size_t done = 0;
    if (!PositionAt(m_disk, 0))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    while (done < image.size()) {
        DWORD got = 0;
        const DWORD ask = DWORD(std::min<size_t>(image.size() - done, 1u << 30));
        if (!ReadFile(m_disk, image.data() + done, ask, &got, nullptr))
            CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
        if (got == 0)
            break; // cut short by someone who does not take the locks
        done += got;
    }
    image.resize(done);
    m_image.swap(image);
    m_lastTime = time;
    m_lastSize = size;
    m_loaded = true;
    m_reload = true;
    m_dirtyFrom = UINT64_MAX;
    m_dirtyTo = 0;
    m_lengthChanged = false;
}

void CLockedWriteThroughCacheFile::MarkChanged(uint64_t from, uint64_t to) {
    m_dirtyFrom = std::min(m_dirtyFrom, from);
    m_dirtyTo = std::max(m_dirtyTo, to);
}

void CLockedWriteThroughCacheFile::WriteThrough() {
    if (m_dirtyFrom >= m_dirtyTo && !m_lengthChanged)
        return;
    const uint64_t from = std::min<uint64_t>(m_dirtyFrom, m_image.size());
    const uint64_t to = std::min<uint64_t>(m_dirtyTo, m_image.size());
    m_dirtyFrom = UINT64_MAX;
    m_dirtyTo = 0;
    const bool cut = m_lengthChanged;
    m_lengthChanged = false;
    if (from < to) {
        if (!PositionAt(m_disk, from))
            CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
        uint64_t done = from;
        while (done < to) {
            DWORD wrote = 0;
            const DWORD ask = DWORD(std::min<uint64_t>(to - done, 1u << 30));
            if (!WriteFile(m_disk, m_image.data() + done, ask, &wrote, nullptr) || wrote == 0)
                CFileException::ThrowOsError(LONG(GetLastError() ? GetLastError() : ERROR_DISK_FULL),
                                             m_strFileName);
            done += wrote;
        }
    }
    if (cut) {
        if (!PositionAt(m_disk, m_image.size()) || !SetEndOfFile(m_disk))
            CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    }
    if (!FlushFileBuffers(m_disk))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    // The system's time stamps are coarser than two quick writers: give the file a time of its own,
    // later than the one every other process has seen, so that an equal size still shows a change.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t stamp = std::max(FileTimeTicks(now), FileTimeTicks(m_lastTime) + 1);
    const FILETIME written = TicksFileTime(stamp);
    SetFileTime(m_disk, nullptr, nullptr, &written);
    FILETIME time{};
    uint64_t size = 0;
    if (DiskState(&time, &size)) {
        m_lastTime = time;
        m_lastSize = size;
    }
}

void CLockedWriteThroughCacheFile::ReleaseLock() {
    if (m_lock == LockNone)
        return;
    OVERLAPPED whole{};
    UnlockFileEx(m_disk, 0, MAXDWORD, MAXDWORD, &whole);
    ReleaseMutex(m_mutex);
    m_lock = LockNone;
}

void CLockedWriteThroughCacheFile::Unlock() {
    if (m_transactions > 0 || m_lock == LockNone)
        return;
    try {
        if (m_lock == LockWrite)
            WriteThrough();
    } catch (...) {
        m_loaded = false; // the disk holds something else than the image now: read it again
        ReleaseLock();
        throw;
    }
    ReleaseLock();
}

void CLockedWriteThroughCacheFile::BeginTransaction() {
    ++m_transactions;
}

void CLockedWriteThroughCacheFile::EndTransaction() {
    if (m_transactions > 0)
        --m_transactions;
    Unlock();
}

ULONGLONG CLockedWriteThroughCacheFile::Seek(LONGLONG offset, UINT from) {
    LockForRead();
    LONGLONG base = 0;
    if (from == current)
        base = LONGLONG(m_position);
    else if (from == end)
        base = LONGLONG(m_image.size());
    else if (from != begin)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    const LONGLONG to = base + offset;
    if (to < 0 || uint64_t(to) > kLargestImage)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_position = uint64_t(to);
    return m_position;
}

ULONGLONG CLockedWriteThroughCacheFile::GetLength() const {
    const_cast<CLockedWriteThroughCacheFile*>(this)->LockForRead();
    return m_image.size();
}

void CLockedWriteThroughCacheFile::SetLength(ULONGLONG length) {
    LockForWrite();
    if (length > kLargestImage)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
    const uint64_t old = m_image.size();
    if (length == old)
        return;
    m_image.resize(size_t(length), 0);
    if (length > old)
        MarkChanged(old, length);
    m_lengthChanged = true;
}

UINT CLockedWriteThroughCacheFile::Read(void* buffer, UINT count) {
    LockForRead();
    if (m_position >= m_image.size() || count == 0)
        return 0;
    const UINT n = UINT(std::min<uint64_t>(count, m_image.size() - m_position));
    std::memcpy(buffer, m_image.data() + m_position, n);
    m_position += n;
    return n;
}

void CLockedWriteThroughCacheFile::Write(const void* buffer, UINT count) {
    LockForWrite();
    if (count == 0)
        return;
    const uint64_t end = m_position + count;
    if (end > kLargestImage)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
    const uint64_t old = m_image.size();
    if (end > old) {
        m_image.resize(size_t(end), 0);
        MarkChanged(old, end); // the gap behind a seek past the end is part of the change
        m_lengthChanged = true;
    }
    std::memcpy(m_image.data() + m_position, buffer, count);
    MarkChanged(m_position, end);
    m_position = end;
}

void CLockedWriteThroughCacheFile::LockRange(ULONGLONG, ULONGLONG) {
    LockForWrite();
}

void CLockedWriteThroughCacheFile::UnlockRange(ULONGLONG, ULONGLONG) {
    Unlock();
}

void CLockedWriteThroughCacheFile::Flush() {
    if (m_lock == LockWrite)
        WriteThrough();
}

void CLockedWriteThroughCacheFile::Close() {
    m_transactions = 0;
    bool failed = false;
    try {
        Unlock();
    } catch (CException* e) {
        e->Delete();
        failed = true;
    }
    Abort();
    if (failed)
        AfxThrowFileException(CFileException::hardIO, -1, m_strFileName);
}

void CLockedWriteThroughCacheFile::Abort() {
    m_transactions = 0;
    ReleaseLock();
    if (m_disk != INVALID_HANDLE_VALUE)
        CloseHandle(m_disk);
    if (m_mutex)
        CloseHandle(m_mutex);
    m_disk = INVALID_HANDLE_VALUE;
    m_mutex = nullptr;
    m_image.clear();
    m_position = 0;
    m_loaded = false;
    m_dirtyFrom = UINT64_MAX;
    m_dirtyTo = 0;
    m_lengthChanged = false;
}

// ---------------------------------------------------------------------------------------------

namespace {
CLockedWriteThroughCacheFile* AsLocked(CFile* file) {
    return dynamic_cast<CLockedWriteThroughCacheFile*>(file);
}
} // namespace

CFile* CLockedWriteThroughCacheFileFactory::CreateCacheFile() {
    return new CLockedWriteThroughCacheFile(kLwtcfDefaultTimeout);
}

bool CLockedWriteThroughCacheFileFactory::IsFileOpen(CFile* file) {
    CLockedWriteThroughCacheFile* f = AsLocked(file);
    return f && f->IsOpen();
}

BOOL CLockedWriteThroughCacheFileFactory::DeleteCacheFile(const char* path) {
    if (!DeleteFileA(path))
        CFileException::ThrowOsError(LONG(GetLastError()), path);
    return TRUE;
}

bool CLockedWriteThroughCacheFileFactory::NeedsReload(CFile* file) {
    CLockedWriteThroughCacheFile* f = AsLocked(file);
    return f && f->NeedsReload();
}

void CLockedWriteThroughCacheFileFactory::ClearReloadFlag(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->ClearReload();
}

void CLockedWriteThroughCacheFileFactory::LockCacheFile(CFile* file, BOOL forWrite) {
    CLockedWriteThroughCacheFile* f = AsLocked(file);
    if (!f)
        return;
    if (forWrite)
        f->LockForWrite();
    else
        f->LockForRead();
}

void CLockedWriteThroughCacheFileFactory::UnlockCacheFile(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->Unlock();
}

void CLockedWriteThroughCacheFileFactory::BeginTransaction(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->BeginTransaction();
}

void CLockedWriteThroughCacheFileFactory::EndTransaction(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->EndTransaction();
}

CLockedWriteThroughCacheFileFactory& GetLockedWriteThroughCacheFileFactory() {
    static CLockedWriteThroughCacheFileFactory factory;
    return factory;
}
