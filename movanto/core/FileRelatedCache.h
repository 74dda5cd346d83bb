// The per-folder media side-data cache: one file "WOXFileRelatedCache.WOXC2" next to the media
// files, holding for each media file a record with any number of objects (blocks of bytes under a
// 32-bit id). Media on CD and DVD drives get one cache file per volume in a common folder.
#pragma once

#include <afx.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#define FRC_FILE_NAME "WOXFileRelatedCache"
#define FRC_FILE_EXTENSION "WOXC2"
#define FRC_REGISTRY_KEY "SOFTWARE\\Orvel\\Common\\ThumbnailCache\\"

// Sizes of the stored structures (little-endian 32-bit fields, no gaps).
constexpr int32_t kFrcHeaderSize = 16;
constexpr int32_t kFrcRecordSize = 268;
constexpr int32_t kFrcNameSize = 260;
constexpr int32_t kFrcBlockHeaderSize = 12;

struct TFrcFileHeader {
    int32_t headerLength = kFrcHeaderSize;
    int32_t version = 1;
    int32_t deadBytes = 0;
    int32_t firstRecord = -1;
};

struct TFrcFileRecord {
    int32_t next = -1;
    int32_t firstObject = -1;
    char name[kFrcNameSize] = {};
};

struct TFrcBlockHeader {
    int32_t next = -1;
    int32_t id = 0;
    int32_t size = 0;
};

// A record in memory: where it lies and the record before it in the chain.
struct _TChainInfo {
    int32_t offset = -1;
    int32_t previousOffset = -1;
    TFrcFileRecord record;
};

// An object in memory: where its block lies, the block before it, its record and its header.
struct _TObjInfo {
    int32_t offset = -1;
    int32_t previousOffset = -1;
    _TChainInfo chain;
    TFrcBlockHeader header;
};

class IFileRelatedCacheObjectControl {
public:
    virtual BOOL SelectFile(const char* mediaPath, DWORD* volumeSerial) = 0;
    virtual BOOL IsOpen() = 0;
    virtual void RemoveFile(const char* mediaPath, DWORD* volumeSerial) = 0;
    virtual void CleanFolder(const char* folderPath) = 0;
    virtual BOOL GetFirstFile(const char* folderPath, DWORD* volumeSerial, CString* name) = 0;
    virtual BOOL GetNextFile(CString* name) = 0;

protected:
    ~IFileRelatedCacheObjectControl() = default;
};

class IFileRelatedCacheObjectData {
public:
    virtual BOOL IsNewEntry() = 0;
    virtual BOOL IsOpen() = 0;
    virtual BOOL WriteObject(int id, const void* data, unsigned length, unsigned offset,
                             unsigned totalSize) = 0;
    virtual BOOL ReadObject(int id, void* buffer, unsigned length, unsigned offset) = 0;
    virtual int GetObjectSize(int id) = 0;

protected:
    ~IFileRelatedCacheObjectData() = default;
};

class IFileRelatedCacheObject : public IFileRelatedCacheObjectControl, public IFileRelatedCacheObjectData {
public:
    BOOL IsOpen() override = 0;

protected:
    ~IFileRelatedCacheObject() = default;
};

// How the cache reaches its file: a plain file, or a file shared between processes.
class IFileRelatedCacheObjectFileAccessFactory {
public:
    virtual ~IFileRelatedCacheObjectFileAccessFactory() = default;
    // A new, unopened file object (the caller deletes it).
    virtual CFile* CreateCacheFile() = 0;
    virtual bool IsFileOpen(CFile* file) = 0;
    // Deletes the disk file; throws CFileException with the system error on failure.
    virtual BOOL DeleteCacheFile(const char* path) = 0;
    // The contents may differ from the index (changed by another process, or just opened).
    virtual bool NeedsReload(CFile* file) = 0;
    virtual void ClearReloadFlag(CFile* file) = 0;
    virtual void LockCacheFile(CFile* file, BOOL forWrite) = 0;
    virtual void UnlockCacheFile(CFile* file) = 0;
};

// The plain factory: an exclusive CFile, no locks, never a reload.
class CFileRelatedCacheObject_SimpleFileAccess : public IFileRelatedCacheObjectFileAccessFactory {
public:
    CFile* CreateCacheFile() override;
    bool IsFileOpen(CFile* file) override;
    BOOL DeleteCacheFile(const char* path) override;
    bool NeedsReload(CFile* file) override;
    void ClearReloadFlag(CFile* file) override;
    void LockCacheFile(CFile* file, BOOL forWrite) override;
    void UnlockCacheFile(CFile* file) override;
};

class CFileRelatedCacheObject : public IFileRelatedCacheObject {
public:
    explicit CFileRelatedCacheObject(IFileRelatedCacheObjectFileAccessFactory* factory);
    virtual ~CFileRelatedCacheObject();
    CFileRelatedCacheObject(const CFileRelatedCacheObject&) = delete;
    CFileRelatedCacheObject& operator=(const CFileRelatedCacheObject&) = delete;

    // Control.
    BOOL SelectFile(const char* mediaPath, DWORD* volumeSerial) override;
    BOOL IsOpen() override;
    void RemoveFile(const char* mediaPath, DWORD* volumeSerial) override;
    void CleanFolder(const char* folderPath) override;
    BOOL GetFirstFile(const char* folderPath, DWORD* volumeSerial, CString* name) override;
    BOOL GetNextFile(CString* name) override;

    // The path of the cache file of a CD or DVD volume; FALSE here (no CD cache).
    virtual BOOL GetCDCacheFileName(char* outPath, const char* volumeName);
    // The cache file and the entry name of a media path; 0 when the media file gets no cache.
    virtual int SplitMediaPath(const char* mediaPath, DWORD* volumeSerial, CString* cacheFilePath,
                               CString* entryName);

    // Data, on the current media file.
    BOOL IsNewEntry() override;
    BOOL WriteObject(int id, const void* data, unsigned length, unsigned offset, unsigned totalSize) override;
    BOOL ReadObject(int id, void* buffer, unsigned length, unsigned offset) override;
    int GetObjectSize(int id) override;

    // The file object (null before first use), for users that hold its transaction open.
    CFile* GetCacheFileObject() const { return m_pFile; }
    const CString& GetCacheFilePath() const { return m_strCacheFile; }

protected:
    // The kind of drive that holds the folder (GetDriveTypeA), and for optical media the root of
    // the volume (ending with '/') and its serial number; FALSE when the volume cannot be read.
    virtual UINT GetMediaDriveType(const char* folder);
    virtual BOOL GetMediaVolume(const char* folder, std::string* root, DWORD* serial);

private:
    // File layer.
    void Lock(bool forWrite);
    void ReadAt(int64_t offset, void* buffer, uint32_t count);
    void WriteAt(int64_t offset, const void* buffer, uint32_t count);
    int64_t FileLength();
    TFrcFileHeader ReadHeader();
    void WriteHeader(const TFrcFileHeader& header);
    TFrcFileRecord ReadRecordAt(int64_t offset);
    void WriteRecordAt(int64_t offset, const TFrcFileRecord& record);
    TFrcBlockHeader ReadBlockHeaderAt(int64_t offset);
    void WriteBlockHeaderAt(int64_t offset, const TFrcBlockHeader& header);
    [[noreturn]] void ThrowDamaged();

    // Engine.
    void OpenCacheFile(const char* path);
    void CloseCacheFile();
    void LoadIndex();
    void ResetCacheFile();
    bool FindRecord(const std::string& name, _TChainInfo* chain);
    void WriteRecord(const std::string& name, _TChainInfo& chain);
    BOOL EnumObjects(const _TChainInfo& chain, std::vector<_TObjInfo>& list, int id, bool clear);
    bool FindObject(const _TChainInfo& chain, int id, _TObjInfo* object);
    void ResizeObject(_TChainInfo& chain, int32_t newSize, _TObjInfo& object);
    void RemoveRecord(const std::string& name, const _TChainInfo& chain);
    void Compact(bool checkExistence, const char* folder);
    void CompactWhenWasteful();
    void UnlockAfterOperation();
    void ReportException(CException* e);
    void EndEnumeration();

    IFileRelatedCacheObjectFileAccessFactory* m_pFactory;
    CFile* m_pFile = nullptr;
    std::unordered_map<std::string, _TChainInfo> m_index;
    std::string m_tailName;
    std::string m_currentName;
    CString m_strCacheFile;
    BOOL m_bNewEntry = FALSE;
    // The enumeration: the names of the index when it began, and the next one to hand out.
    std::vector<std::string> m_enumNames;
    size_t m_enumPosition = 0;
    // The drive kind of the folder asked last: the mount table is read at most every two seconds
    // for one folder, not on every look-up.
    std::string m_driveFolder;
    UINT m_driveType = DRIVE_UNKNOWN;
    ULONGLONG m_driveCheckedAt = 0;
};

class CFileRelatedCacheObjectForCDMedia : public CFileRelatedCacheObject {
public:
    explicit CFileRelatedCacheObjectForCDMedia(IFileRelatedCacheObjectFileAccessFactory* factory);
    BOOL GetCDCacheFileName(char* outPath, const char* volumeName) override;
};

// The folder of the per-volume cache files (ending with '/'), found or created and remembered
// under the registry key; empty when none can be had.
std::string GetCDCacheFolder();

// The process-wide cache over the shared write-through file; made on first use, freed at exit.
CFileRelatedCacheObjectForCDMedia* GetProcessFileRelatedCache();

// The key FRC_REGISTRY_KEY (HKLM) opened for reading and writing, or created writable by its
// owner and readable by local users; null when neither works. The caller closes it.
HKEY OpenThumbnailCacheKey();
