/*
 * Keeps a disk file as an image in memory that several processes can use at once, guarded by a
 * named mutex and a lock on the file's bytes. Reads, seeks and length queries take a shared lock,
 * writes and length changes an exclusive one, and a newly taken lock reloads the image if the
 * file's time or size differs from m_snapshot. Write changes only the image and widens one dirty
 * range, which goes to disk when the lock is released. Locks outlast the call that took them,
 * until Release, Flush, EndHold or Close. The factory at the end offers these steps for CFile
 * pointers.
 */
#include "core/LockedWriteThroughCacheFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr LONG kErrorLockViolation = 33;
constexpr LONG kErrorReadFault = 30;
// The byte range every instance locks, and the largest image (offsets of the cache are 32-bit).
constexpr DWORD kLockedBytes = 0x7FFFFFFFu;
constexpr ULONGLONG kLargestImage = 0x7FFFFFFFu;
constexpr size_t kCopyChunk = 0x10000;

// One 64-bit number makes stamps easy to compare and lets WriteBack add to them with the carry
// into the high half.
uint64_t Ticks(const FILETIME& t) {
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
    FILETIME t;
    t.dwLowDateTime = DWORD(ticks & 0xFFFFFFFFu);
    t.dwHighDateTime = DWORD(ticks >> 32);
    return t;
}

// GetFileDateSize returns zeros when the lookup fails, and m_snapshot is zeroed to force a reload,
// so zero means that nothing is known about the file.
bool IsZero(const TFileDateSize& s) {
    return Ticks(s.fds_Time) == 0 && s.fds_Size == 0;
}

} // namespace

TFileDateSize GetFileDateSize(const char* path) {
    TFileDateSize result{};
    if (!path || !*path)
        return result;
    // What a directory lookup of the name gives, without listing the folder (media folders hold
    // thousands of files).
    WIN32_FILE_ATTRIBUTE_DATA found;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &found))
        return result;
    // The creation time stands in when no write time is given.
    result.fds_Time = Ticks(found.ftLastWriteTime) != 0 ? found.ftLastWriteTime : found.ftCreationTime;
    result.fds_Size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return result;
}

bool SameFileDateSize(const TFileDateSize& a, const TFileDateSize& b) {
    return Ticks(a.fds_Time) == Ticks(b.fds_Time) && a.fds_Size == b.fds_Size;
}

// The timeout applies separately to the mutex and to the region lock, so one Lock call can wait
// about twice as long.
CLockedWriteThroughCacheFile::CLockedWriteThroughCacheFile(DWORD lockTimeoutMs)
    : CMemFile(kLwtcfGrowBytes), m_timeout(lockTimeoutMs) {}

CLockedWriteThroughCacheFile::~CLockedWriteThroughCacheFile() {
    // Close can throw while writing back, which a destructor must not do; Abort swallows the
    // exception.
    Abort();
}

// At most 259 characters of the path followed by the prefix; when both together would reach 258
// characters the prefix is written over the start of the path instead. Separators become '~'
// (a named object has none).
CString CLockedWriteThroughCacheFile::MutexNameFor(const char* path) {
    // The name comes from the path text as given, so processes meet on one mutex only if they
    // spell the path alike. The region lock works on the file itself.
    const size_t prefixLength = std::strlen(LWTCF_MUTEX_PREFIX);
    std::string name(path ? path : "");
    if (name.size() > MAX_PATH - 1)
        name.resize(MAX_PATH - 1);
    if (name.size() + prefixLength >= 258) {
        name.replace(0, prefixLength, LWTCF_MUTEX_PREFIX);
    } else {
        name += LWTCF_MUTEX_PREFIX;
    }
    for (char& c : name)
        if (c == '\\' || c == '/')
            c = '~';
    return CString(name.c_str());
}

BOOL CLockedWriteThroughCacheFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    // A file still open is closed first, including the write-back of its dirty range.
    Abort();
    // Other processes keep the file open at the same time: the locks, not the share mode, guard it.
    UINT flags = (openFlags & ~0x70u) | CFile::shareDenyNone;
    // A file another process has just made is never cut here.
    if (flags & CFile::modeCreate)
        flags |= CFile::modeNoTruncate;
    m_path = fileName ? fileName : "";
    m_lockState = 0;
    // The empty snapshot makes the first Lock load the image; opening itself reads nothing.
    m_snapshot = TFileDateSize{};
    m_reloaded = 1;
    m_dirtyStart = m_dirtyLength = 0;
    return m_disk.Open(fileName, flags, error);
}

void CLockedWriteThroughCacheFile::ThrowLockViolation() const {
    AfxThrowFileException(CFileException::lockViolation, kErrorLockViolation, m_path);
}

// Takes the mutex first and the region second, and returns -1 for a closed file, 1 for a shared
// and 2 for an exclusive lock. Failure to get either is thrown. Further calls before the release
// keep the mutex and at most raise the region lock.
int CLockedWriteThroughCacheFile::Lock(BOOL exclusive) {
    if (!IsOpen())
        return -1;
    // A thread may wait on a mutex it owns, but each wait needs its own release. ReleaseLock
    // releases once, so the wait is done once.
    if (!m_mutexHeld) {
        // The mutex object stays from the first lock to Close: making a named object anew for
        // every operation costs more than the operation.
        if (!m_mutex) {
            try {
                m_mutex = new CMutex(FALSE, MutexNameFor(m_path));
            } catch (CException* e) {
                e->Delete();
                m_mutex = nullptr;
                ThrowLockViolation();
            }
        }
        const DWORD waited = WaitForSingleObject(*m_mutex, m_timeout);
        // WAIT_ABANDONED also grants ownership, so it does not count as a failure.
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
            ThrowLockViolation();
        // A holder that ended inside its operation may have left the disk file half written.
        if (waited == WAIT_ABANDONED)
            m_snapshot = TFileDateSize{};
        m_mutexHeld = true;
    }
    try {
        LockRegion(exclusive != FALSE);
    } catch (...) {
        // LockRegion reloads after it has locked, so an exception can arrive with the region
        // already locked. Region and mutex are both given back, even if the mutex was held before
        // this call.
        if (m_lockState != 0) {
            OVERLAPPED whole{};
            UnlockFileEx(m_disk.m_hFile, 0, kLockedBytes, 0, &whole);
            m_lockState = 0;
        }
        ReleaseMutex(*m_mutex);
        m_mutexHeld = false;
        throw;
    }
    return m_lockState;
}

void CLockedWriteThroughCacheFile::LockRegion(bool exclusive) {
    if (!IsOpen())
        return;
    // The system does not turn a shared lock into an exclusive one, so the shared one is given up
    // first. The snapshot test below catches a change made in between.
    if (exclusive && m_lockState == 1)
        UnlockRegion();
    // An exclusive lock also serves a shared request.
    if (m_lockState != 0)
        return;
    // Failing at once and retrying allows a timeout, which a blocking wait on this handle would
    // not give.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0u);
    const DWORD first = GetTickCount();
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(m_disk.m_hFile, flags, 0, kLockedBytes, 0, &whole))
            break;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - first > m_timeout)
            ThrowLockViolation();
        Sleep(1);
    }
    m_dirtyStart = m_dirtyLength = 0;
    m_lockState = exclusive ? 2 : 1;
    const TFileDateSize now = GetFileDateSize(m_path);
    // A failed lookup proves nothing about the image, so it leads to a reload too.
    if (!IsZero(now) && SameFileDateSize(now, m_snapshot))
        return;
    Reload();
}

// Replaces the whole image with the disk's content and tries to keep the caller's position. Must
// run under the region lock, or another process could change the file during the copy.
void CLockedWriteThroughCacheFile::Reload() {
    const ULONGLONG position = CMemFile::GetPosition();
    const ULONGLONG length = m_disk.GetLength();
    if (length > kLargestImage)
        AfxThrowFileException(CFileException::endOfFile, kErrorReadFault, m_path);
    CMemFile::SetLength(length);
    if (length != 0) {
        m_disk.Seek(0, CFile::begin);
        CMemFile::Seek(0, CFile::begin);
        std::vector<BYTE> chunk(std::min<size_t>(kCopyChunk, size_t(length)));
        ULONGLONG done = 0;
        while (done < length) {
            const UINT ask = UINT(std::min<ULONGLONG>(chunk.size(), length - done));
            const UINT got = m_disk.Read(chunk.data(), ask);
            if (got == 0)
                break;
            CMemFile::Write(chunk.data(), got);
            done += got;
        }
        // The file ended before its reported length. The image is incomplete, so the snapshot is
        // cleared and the next lock reads again.
        if (done < length) {
            m_snapshot = TFileDateSize{};
            AfxThrowFileException(CFileException::endOfFile, kErrorReadFault, m_path);
        }
    }
    try {
        CMemFile::Seek(LONGLONG(position), CFile::begin);
    } catch (CException* e) {
        e->Delete();
    }
    // Tells users of the image that anything they derived from it is out of date; it stays set
    // until they clear it.
    m_reloaded = 1;
    m_snapshot = GetFileDateSize(m_path);
}

// Copies only the dirty range to disk and restores the image's position. Needs the exclusive lock.
void CLockedWriteThroughCacheFile::WriteBack() {
    const ULONGLONG position = CMemFile::GetPosition();
    std::vector<BYTE> chunk(std::min<size_t>(kCopyChunk, m_dirtyLength));
    CMemFile::Seek(m_dirtyStart, CFile::begin);
    m_disk.Seek(m_dirtyStart, CFile::begin);
    uint32_t left = m_dirtyLength;
    while (left > 0) {
        const UINT got = CMemFile::Read(chunk.data(), UINT(std::min<size_t>(chunk.size(), left)));
        if (got == 0)
            break;
        m_disk.Write(chunk.data(), got); // throws diskFull when the system wrote fewer
        left -= got;
    }
    CMemFile::Seek(LONGLONG(position), CFile::begin);
    m_disk.Flush();
    m_dirtyStart = m_dirtyLength = 0;
    // Time stamps can be coarser than two quick writers (FAT, exFAT, network shares): a change of
    // the same size must still show, so the stamp is moved on until it differs from what others saw.
    const TFileDateSize seen = m_snapshot;
    TFileDateSize now = GetFileDateSize(m_path);
    uint64_t step = 1;
    // Each try adds a doubled step to the old stamp, in units of 100 ns. On a disk with two-second
    // stamps (20,000,000 units) the change shows at the latest with step 2^25 = 33,554,432. An
    // empty snapshot leaves nothing to differ from.
    for (int tries = 0; !IsZero(seen) && SameFileDateSize(now, seen) && tries < 40; ++tries, step *= 2) {
        const FILETIME later = FromTicks(Ticks(seen.fds_Time) + step);
        SetFileTime(m_disk.m_hFile, nullptr, nullptr, &later);
        now = GetFileDateSize(m_path);
    }
}

// Keeps a single range that covers all writes: 0 to 10 and 100 to 110 become start 0, length 110.
// The gap is written back too, harmlessly, since the image matches the disk there. The end is
// exclusive.
void CLockedWriteThroughCacheFile::MarkDirty(uint64_t start, uint64_t end) {
    if (end <= start)
        return;
    if (m_dirtyLength == 0) {
        m_dirtyStart = uint32_t(start);
        m_dirtyLength = uint32_t(end - start);
        return;
    }
    const uint64_t from = std::min<uint64_t>(m_dirtyStart, start);
    const uint64_t to = std::max<uint64_t>(uint64_t(m_dirtyStart) + m_dirtyLength, end);
    m_dirtyStart = uint32_t(from);
    m_dirtyLength = uint32_t(to - from);
}

// Writes back under an exclusive lock, then unlocks. Whether this succeeds or throws, m_lockState
// ends at 0.
int CLockedWriteThroughCacheFile::UnlockRegion() {
    if (m_lockState == 0)
        return 0;
    if (IsOpen()) {
        if (m_lockState == 2) {
            try {
                if (m_dirtyLength != 0)
                    WriteBack();
            } catch (...) {
                // The disk holds something else than the image now: read it again next time.
                m_snapshot = TFileDateSize{};
                m_dirtyStart = m_dirtyLength = 0;
                // The region is unlocked even though the write failed, so that other processes are
                // not shut out.
                OVERLAPPED whole{};
                UnlockFileEx(m_disk.m_hFile, 0, kLockedBytes, 0, &whole);
                m_lockState = 0;
                throw;
            }
            const TFileDateSize now = GetFileDateSize(m_path);
            // Remembers the stamp of our own write, so the next lock does not take it for a
            // foreign change and reload.
            if (!IsZero(now))
                m_snapshot = now;
        }
        OVERLAPPED whole{};
        const BOOL unlocked = UnlockFileEx(m_disk.m_hFile, 0, kLockedBytes, 0, &whole);
        m_lockState = 0;
        if (!unlocked)
            AfxThrowFileException(CFileException::lockViolation, kErrorLockViolation, m_path);
    }
    m_lockState = 0;
    return 0;
}

void CLockedWriteThroughCacheFile::ReleaseLock() {
    // The destructor releases the mutex after UnlockRegion, also when that throws, so the next
    // owner does not find the region still locked by us.
    struct MutexRelease {
        CLockedWriteThroughCacheFile& file;
        ~MutexRelease() {
            if (file.m_mutex && file.m_mutexHeld)
                ReleaseMutex(*file.m_mutex);
            file.m_mutexHeld = false;
        }
    } release{*this};
    UnlockRegion();
}

// While a hold is in force the lock stays and the number of holds is returned; otherwise
// everything is released and the result is 0.
int CLockedWriteThroughCacheFile::Release() {
    if (m_holds > 0)
        return m_holds;
    ReleaseLock();
    return 0;
}

// The count stops at zero, and only the end of the last hold releases the lock.
int CLockedWriteThroughCacheFile::EndHold() {
    if (m_holds > 0)
        --m_holds;
    return Release();
}

ULONGLONG CLockedWriteThroughCacheFile::Seek(LONGLONG offset, UINT from) {
    // A seek from the end needs the current length, so the image is brought up to date first.
    Lock(FALSE);
    return CMemFile::Seek(offset, from);
}

ULONGLONG CLockedWriteThroughCacheFile::GetLength() const {
    // Even a length query may lock and reload, which changes the object.
    const_cast<CLockedWriteThroughCacheFile*>(this)->Lock(FALSE);
    return CMemFile::GetLength();
}

// Unlike Write, this changes the disk file at once together with the image, so WriteBack has only
// bytes to copy.
void CLockedWriteThroughCacheFile::SetLength(ULONGLONG length) {
    if (!IsOpen())
        return;
    if (length > kLargestImage)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_path);
    Lock(TRUE);
    m_disk.SetLength(length);
    CMemFile::SetLength(length);
    const uint64_t n = length;
    // Clips the dirty range to the new length: 100 to 200 cut at 150 leaves 100 to 150, and cut at
    // 50 leaves nothing.
    const uint64_t start = std::min<uint64_t>(m_dirtyStart, n);
    const uint64_t end = std::min<uint64_t>(uint64_t(m_dirtyStart) + m_dirtyLength, n);
    m_dirtyLength = uint32_t(end - start);
    m_dirtyStart = m_dirtyLength == 0 ? 0 : uint32_t(start);
}

UINT CLockedWriteThroughCacheFile::Read(void* buffer, UINT count) {
    Lock(FALSE);
    return CMemFile::Read(buffer, count);
}

void CLockedWriteThroughCacheFile::Write(const void* buffer, UINT count) {
    Lock(TRUE);
    // The start is taken before the write moves the position, and in 64 bits so that the sum
    // cannot wrap.
    const uint64_t start = CMemFile::GetPosition();
    if (start + count > kLargestImage)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_path);
    CMemFile::Write(buffer, count);
    MarkDirty(start, start + count);
}

// Releasing the lock is what writes the data back, so during a hold this leaves it in the image.
void CLockedWriteThroughCacheFile::Flush() {
    Release();
}

void CLockedWriteThroughCacheFile::Close() {
    // Runs after ReleaseLock, even if that throws, because the write-back still needs the image,
    // the disk handle and the mutex.
    struct Finish {
        CLockedWriteThroughCacheFile& file;
        ~Finish() {
            file.CMemFile::Close();
            if (file.IsOpen())
                file.m_disk.Abort();
            delete file.m_mutex;
            file.m_mutex = nullptr;
        }
    } finish{*this};
    // Open holds are dropped, as a closed file cannot keep its lock.
    m_holds = 0;
    ReleaseLock();
}

// Still writes dirty data back through Close; only the errors are dropped.
void CLockedWriteThroughCacheFile::Abort() {
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------

namespace {
// Gives null for a null pointer or another kind of file, which the factory's calls then pass over.
CLockedWriteThroughCacheFile* AsLocked(CFile* file) {
    return dynamic_cast<CLockedWriteThroughCacheFile*>(file);
}
} // namespace

CFile* CLockedWriteThroughCacheFileFactory::CreateCacheFile() {
    // Returns null instead of throwing when there is no memory for the object.
    return new (std::nothrow) CLockedWriteThroughCacheFile(kLwtcfDefaultTimeout);
}

bool CLockedWriteThroughCacheFileFactory::IsFileOpen(CFile* file) {
    CLockedWriteThroughCacheFile* f = AsLocked(file);
    return f && f->IsOpen();
}

BOOL CLockedWriteThroughCacheFileFactory::DeleteCacheFile(const char* path) {
    // Failure is reported by exception only, so FALSE is never returned.
    if (!DeleteFileA(path))
        CFileException::ThrowOsError(LONG(GetLastError()), path);
    return TRUE;
}

bool CLockedWriteThroughCacheFileFactory::NeedsReload(CFile* file) {
    CLockedWriteThroughCacheFile* f = AsLocked(file);
    return f && f->IsReloaded();
}

void CLockedWriteThroughCacheFileFactory::ClearReloadFlag(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->ClearReloaded();
}

// A closed file is passed over silently, since the -1 from Lock is dropped; a lock that cannot be
// had throws.
void CLockedWriteThroughCacheFileFactory::LockCacheFile(CFile* file, BOOL forWrite) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->Lock(forWrite);
}

// Has no effect on the lock while a hold is in force.
void CLockedWriteThroughCacheFileFactory::UnlockCacheFile(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->Release();
}

void CLockedWriteThroughCacheFileFactory::BeginHold(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->BeginHold();
}

void CLockedWriteThroughCacheFileFactory::EndHold(CFile* file) {
    if (CLockedWriteThroughCacheFile* f = AsLocked(file))
        f->EndHold();
}

CLockedWriteThroughCacheFileFactory& GetLockedWriteThroughCacheFileFactory() {
    // Built on the first call and shared by all callers.
    static CLockedWriteThroughCacheFileFactory factory;
    return factory;
}
