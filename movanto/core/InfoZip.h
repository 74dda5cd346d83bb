// Zip archives through the zip and unzip libraries ("ZIPDLL.DLL", "UNZDLL.DLL") that lie next
// to the program: loading them, filling their command records, and collecting what they report.
#pragma once

#include <windows.h>

#include <zipdll.h>

#include <array>
#include <vector>

// Last error codes.
#define INFOZIP_ERROR_LOAD 1       // a library failed to load
#define INFOZIP_ERROR_ENTRY 2      // an entry point is missing from it
#define INFOZIP_ERROR_NOT_LOADED 3 // an operation needed a library that is not loaded

class CInfoZip {
public:
    CInfoZip();
    virtual ~CInfoZip();
    CInfoZip(const CInfoZip&) = delete;
    CInfoZip& operator=(const CInfoZip&) = delete;

    // Fills the unzip command record: no archive, no patterns.
    virtual void FillUnzipParams(UnzDllCommand* record);
    void FillZipParams(ZipDllCommand* record);

    // At most one object of the process holds each library: a second object's load fails.
    BOOL LoadZipDll();
    BOOL LoadUnzipDll();
    BOOL UnloadZipDll();
    BOOL UnloadUnzipDll();
    BOOL IsZipDllLoaded() const;
    BOOL IsUnzipDllLoaded() const;
    int GetZipDllVersion();
    int GetUnzDllVersion();

    // Adds the files (names or wildcards relative to the current folder) to the archive. FALSE
    // when the library reported an error.
    BOOL ZipFiles(const char* archive, const char* const* filePatterns, int count);
    // Extracts every entry into the folder; FALSE when the archive could not be read or an entry
    // was refused or not written (entries that would leave the folder are refused).
    BOOL UnzipAll(const char* archive, const char* destFolder);
    // Extracts one entry; TRUE when it was extracted.
    BOOL UnzipFile(const char* archive, const char* entryName, const char* destFolder);

    int GetReportedNameCount() const { return int(m_names.size()); }
    const char* GetReportedName(int index) const;
    int GetLastErrorCode() const { return m_lastError; }
    BOOL HasFailed() const { return m_failed; }

protected:
    static int32_t Callback(const ZipDllCallbackInfo* info);
    int32_t RunUnzip(const char* archive, const char* pattern, const char* destFolder);

    int32_t m_lastError = 0;
    HMODULE m_zipLibrary = nullptr;
    HMODULE m_unzipLibrary = nullptr;
    int32_t (*m_zipExec)(ZipDllCommand*) = nullptr;
    int32_t (*m_unzipExec)(UnzDllCommand*) = nullptr;
    int32_t (*m_zipVersion)() = nullptr;
    int32_t (*m_unzipVersion)() = nullptr;
    std::vector<std::array<char, ZIPDLL_NAME_SIZE>> m_names;
    int32_t m_failed = 0;
    bool m_holdsZip = false;
    bool m_holdsUnzip = false;
};
