// A memory image of one disk file that several threads and processes share: every access takes a
// named mutex and a byte-range lock over the file, the image is read anew when the disk file
// changed, and the changed span is written through when the lock is let go.
#pragma once

#include "core/FileRelatedCache.h"

#include <afx.h>
#include <afxmt.h>
#include <windows.h>

#include <cstdint>

#define LWTCF_MUTEX_PREFIX "WOXLWTCF_MUTEX_"
constexpr DWORD kLwtcfDefaultTimeout = 20000;
constexpr UINT kLwtcfGrowBytes = 0x20000;

// The date and size of a file as a directory lookup sees them: the last-write time (the creation
// time when that is zero) and the size. All zero when the file cannot be found.
struct TFileDateSize {
    FILETIME fds_Time;
    uint64_t fds_Size;
};
static_assert(sizeof(TFileDateSize) == 16, "TFileDateSize is stored as 16 bytes");
TFileDateSize GetFileDateSize(const char* path);
bool SameFileDateSize(const TFileDateSize& a, const TFileDateSize& b);

class CLockedWriteThroughCacheFile : public CMemFile {
public:
    explicit CLockedWriteThroughCacheFile(DWORD lockTimeoutMs = kLwtcfDefaultTimeout);
    ~CLockedWriteThroughCacheFile() override;

    // Opens the disk file shared whatever share mode is asked; modeCreate creates it (never cuts
    // it). The image is read at the first access.
    BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG length) override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override;
    void Close() override;
    void Abort() override;
    CString GetFilePath() const override { return m_disk.GetFilePath(); }
    CString GetFileName() const override { return m_disk.GetFileName(); }
    CString GetFileTitle() const override { return m_disk.GetFileTitle(); }
    void SetFilePath(LPCTSTR path) override { m_disk.SetFilePath(path); }

    bool IsOpen() const { return m_disk.m_hFile != INVALID_HANDLE_VALUE; }
    BOOL IsReloaded() const { return m_reloaded != 0; }
    void ClearReloaded() { m_reloaded = 0; }

    // Takes the mutex and the byte-range lock (shared or exclusive); -1 and nothing else when the
    // disk file is not open. Throws CFileException lockViolation (system error 33) after the
    // time-out, endOfFile (30) when the image cannot be read whole.
    int Lock(BOOL exclusive);
    // Writes the changed span through and lets the file go, unless a hold is open (answers the
    // hold count then).
    int Release();
    // Writes through and lets go whatever holds are open.
    void ReleaseLock();
    // Keep the locks across several operations; the last EndHold writes through once.
    void BeginHold() { ++m_holds; }
    int EndHold();

    int LockState() const { return m_lockState; }
    int HoldCount() const { return m_holds; }
    // The changed span since the last write-back (length 0: nothing changed).
    uint32_t DirtyStart() const { return m_dirtyStart; }
    uint32_t DirtyLength() const { return m_dirtyLength; }
    // The name of the named mutex of a path (see the implementation for the long-path rule).
    static CString MutexNameFor(const char* path);

private:
    void LockRegion(bool exclusive);
    int UnlockRegion();
    void Reload();
    void WriteBack();
    void MarkDirty(uint64_t start, uint64_t end);
    [[noreturn]] void ThrowLockViolation() const;

    int m_lockState = 0; // 0 none, 1 shared, 2 exclusive
    TFileDateSize m_snapshot{};
    CFile m_disk;
    DWORD m_timeout;
    CString m_path;
    CMutex* m_mutex = nullptr; // made at the first lock, deleted by Close
    bool m_mutexHeld = false;
    int m_holds = 0;
    BYTE m_reloaded = 0;
    uint32_t m_dirtyStart = 0;
    uint32_t m_dirtyLength = 0;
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

    // A hold on a file this factory made (nothing for other files).
    static void BeginHold(CFile* file);
    static void EndHold(CFile* file);
};

CLockedWriteThroughCacheFileFactory& GetLockedWriteThroughCacheFileFactory();
