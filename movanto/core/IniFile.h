// Typed access to the program's ini files. One process-wide registry holds one parsed, shared
// CWOXIniFile per file; every other CWOXIniFile opened on the file is a proxy that forwards to it.
// Loads and saves are serialised across processes by a named mutex, and a save merges this
// process's edits into the file as it is on disk, so programs sharing a file keep each other's keys.
// Where a file cannot be parsed the object works through the profile functions on the file.
#pragma once

#include <windows.h>
#include <afx.h>

#include "core/IniFileReader.h"

#include <cstdint>

// Passed as the default of reads: getting it back means that the key does not exist.
#define INI_NO_ENTRY "{16E00D9A-89AF-4a95-BD86-1DFB9D9FCA7D}_noEntry"
// The named mutex held while a file is loaded or saved.
#define INI_FILE_MUTEX_NAME "SolenIniFileProcessing_FB79D00D-C42A-4b73-A524-B458F3AEF9BC"
// Binary blocks up to this many bytes are stored under the key itself, longer ones in parts.
#define INI_BINARY_PART_BYTES 500

class CWOXIniFile : public CWOXIniFileReader {
public:
    CWOXIniFile();
    ~CWOXIniFile() override;

    bool IsLoaded() override;
    bool MergeFrom(CWOXIniFileReader* other) override;
    // The save slot: direct objects have nothing to save (true); owners save, proxies forward.
    bool SaveIfModified() override { return Save(); }
    bool Save();

    int GetString(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
                  const char* file = nullptr) override;
    int GetInt(const char* section, const char* key, int defaultValue, const char* file = nullptr) override;
    bool WriteString(const char* section, const char* key, const char* value,
                     const char* file = nullptr) override;
    int GetSectionNames(char* buffer, int size, const char* file = nullptr) override;
    int GetSection(const char* section, char* buffer, int size, const char* file = nullptr) override;
    bool WriteSection(const char* section, char* entries, const char* file = nullptr) override;

    // Copies the parsed data (of the shared object when the other is a proxy), path and direct flag.
    virtual CWOXIniFile* Assign(CWOXIniFile* other);
    virtual LONG AddRef();
    // At 0 the object is deleted (an owner leaves its registry item first).
    virtual LONG Release();
    // Makes this object a proxy of the file's shared object; false only when out of memory.
    virtual bool Open(const char* path, SECURITY_ATTRIBUTES* attributes);

    virtual int GetIntValue(const char* section, const char* key, int defaultValue,
                            const char* file = nullptr);
    virtual int64_t GetInt64(const char* section, const char* key, int64_t defaultValue,
                             const char* file = nullptr);
    virtual double GetDouble(const char* section, const char* key, double defaultValue,
                             const char* file = nullptr);
    // The value read into 1024 characters.
    virtual CString GetCString(const char* section, const char* key, const char* defaultValue,
                               const char* file = nullptr);
    // size: in the capacity, out the length. Without a buffer the length of the data is reported.
    // A missing entry copies the default data (up to the capacity) when there is any.
    virtual bool GetBinary(const char* section, const char* key, void* buffer, DWORD* size,
                           const void* defaultData, DWORD defaultLength, const char* file = nullptr);
    virtual bool WriteUInt(const char* section, const char* key, UINT value, const char* file = nullptr);
    virtual bool WriteInt64(const char* section, const char* key, int64_t value, const char* file = nullptr);
    virtual bool WriteInt(const char* section, const char* key, int value, const char* file = nullptr);
    virtual bool WriteDouble(const char* section, const char* key, double value, const char* file = nullptr);
    virtual bool WriteBinary(const char* section, const char* key, const void* data, DWORD length,
                             const char* file = nullptr);

    const char* GetPath() const { return m_strPath.c_str(); }
    bool IsOwner() const { return m_bOwner; }
    bool IsDirect() const { return m_bDirect; }
    bool IsProxy() const { return !m_bOwner && m_pShared != nullptr; }

private:
    friend struct TIniRegistryAccess;

    // Makes this object the owner of the file's data: creates the file when missing, then loads it.
    bool OpenOwned(const char* path, SECURITY_ATTRIBUTES* attributes);
    // Saves an owner's edits merged into the file on disk; file mutex and data lock held by the caller.
    bool SaveMerged();
    bool UsesOwnData();
    bool IsOtherFile(const char* file) const;

    bool m_bOwner = false;
    CWOXIniFile* m_pShared = nullptr; // counted reference when this object is a proxy
    std::string m_strPath;
    LONG m_nReferences = 0;
    bool m_bDirect = false;
};

// One registered file: the hash of its path, its normalised path and its shared object.
class TSolenIniItem {
public:
    TSolenIniItem();
    TSolenIniItem(const char* path, CWOXIniFile* ini);
    TSolenIniItem(const TSolenIniItem& other);
    TSolenIniItem& operator=(const TSolenIniItem& other);
    virtual ~TSolenIniItem();

    int32_t m_nHash = -1;
    std::string m_strKey; // the normalised full path: files are told apart by it, not by the hash
    CWOXIniFile* m_pIni = nullptr;

    void ReleaseIni();
};

// Creates the file mutex and the locks. False (with the last error set and a line in the log) when
// the mutex cannot be made: the program must then stop with a clear start-up error.
bool InitIniFileRegistry();
void FreeIniFileRegistry();
// Destroys every item (the files are loaded again on their next request).
void ClearIniFileRegistry();
bool IsIniFileRegistryActive();
// djb2 over the lower-cased path, top bit cleared.
int32_t HashIniFilePath(const char* path);
// The key files are registered by: absolute, '\\' read as '/', "." and ".." resolved, links of the
// existing part followed. Letter case counts (POSIX file names are case-sensitive).
std::string NormaliseIniFilePath(const char* path);
bool RegisterIniFile(const char* path, SECURITY_ATTRIBUTES* attributes);
// The shared object of the file, registered on first request; no extra reference for the caller.
CWOXIniFile* GetSharedIniFile(const char* path, SECURITY_ATTRIBUTES* attributes);
