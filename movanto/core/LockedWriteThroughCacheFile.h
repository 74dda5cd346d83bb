// A memory image of one disk file that several processes share: every access takes a named
// mutex and a byte-range lock over the file, the image is read anew when the disk file changed,
// and the changed bytes are written through when the lock is let go.
#pragma once

#include "core/FileRelatedCache.h"

#include <afx.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define LWTCF_MUTEX_PREFIX "WOXLWTCF_MUTEX_"
constexpr DWORD kLwtcfDefaultTimeout = 20000;

class CLockedWriteThroughCacheFile : public CFile {
public:
    explicit CLockedWriteThroughCacheFile(DWORD lockTimeoutMs = kLwtcfDefaultTimeout);
    ~CLockedWriteThroughCacheFile() override;

    // Opens the disk file shared whatever share mode is asked; modeCreate creates it.
    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG length) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void LockRange(ULONGLONG position, ULONGLONG count) override;
    void UnlockRange(ULONGLONG position, ULONGLONG count) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    bool IsOpen() const { return m_disk != INVALID_HANDLE_VALUE; }
    // Takes the file (nothing when it is held already; a read lock gives way to a write lock).
    // Throws CFileException lockViolation (system error 33) after the time-out.
    void LockForRead();
    void LockForWrite();
    // Writes the changed bytes through and lets the file go, unless a transaction is open.
    void Unlock();
    // Holds the lock across several operations; the last end writes through once.
    void BeginTransaction();
    void EndTransaction();
    int TransactionDepth() const { return m_transactions; }

    bool NeedsReload() const { return m_reload; }
    void ClearReload() { m_reload = false; }
    bool IsLocked() const { return m_lock != LockNone; }
    // The name of the named mutex of a path: the prefix and the path with '~' for each separator.
    static std::string MutexNameFor(const char* path);

private:
    enum LockState { LockNone, LockRead, LockWrite };
    void TakeLock(LockState wanted);
    void ReleaseLock();
    void RefreshImage();
    void WriteThrough();
    void MarkChanged(uint64_t from, uint64_t to);
    bool DiskState(FILETIME* time, uint64_t* size) const;
    [[noreturn]] void ThrowLockViolation() const;

    DWORD m_timeout;
    HANDLE m_disk = INVALID_HANDLE_VALUE;
    HANDLE m_mutex = nullptr;
    std::vector<uint8_t> m_image;
    uint64_t m_position = 0;
    LockState m_lock = LockNone;
    int m_transactions = 0;
    bool m_reload = false;
    bool m_loaded = false;
    FILETIME m_lastTime{};
    uint64_t m_lastSize = 0;
    // Changed bytes since the last write-through: [m_dirtyFrom, m_dirtyTo); the length changed.
    uint64_t m_dirtyFrom = UINT64_MAX;
    uint64_t m_dirtyTo = 0;
    bool m_lengthChanged = false;
};

// The file-access factory of the side-data cache for files shared between processes.
class CLockedWriteThroughCacheFileFactory : public IFileRelatedCacheObjectFileAccessFactory {
public:
    CFile* CreateCacheFile() override;
    bool IsFileOpen(CFile* file) override;
    BOOL DeleteCacheFile(const char* path) override;
    bool NeedsReload(CFile* file) override;
    void ClearReloadFlag(CFile* file) override;
    void LockCacheFile(CFile* file, BOOL forWrite) override;
    void UnlockCacheFile(CFile* file) override;

    // Opens and ends a transaction on a file this factory made (nothing for other files).
    static void BeginTransaction(CFile* file);
    static void EndTransaction(CFile* file);
};

CLockedWriteThroughCacheFileFactory& GetLockedWriteThroughCacheFileFactory();
