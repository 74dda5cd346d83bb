// System queries: Windows version tests, the program's version resource, a few registry values,
// the program that opens a file type, restart registration, counted critical sections, the global
// render mutex, a library holder and a wide-text holder.
#pragma once

#include <windows.h>
#include <afx.h>

// ---- Windows version tests --------------------------------------------------------------------
// Each test (but IsWindowsNT and IsWindows2000OrLater) refreshes the shared version record with
// the system's version query first. The service pack comes from the last character of the
// version's service text when it names a "Service" pack.

bool IsWindowsNT6(short* reserved = nullptr, DWORD* productType = nullptr); // major version 6
bool IsWindowsXPOtherBuild(int* servicePack = nullptr);                     // 5.1, build not 2600
bool IsWindowsXP(int* servicePack = nullptr);                               // 5.1 build 2600
bool IsWindows2000(int* servicePack = nullptr);                             // 5.0
bool IsWindowsNT4(int* servicePack = nullptr);                              // 4.0 on NT
bool IsWindowsNT351(int* servicePack = nullptr);                            // 3.51
bool IsWindowsMe();                                                         // 4.90 on 9x
bool IsWindows98SE();                                                       // 4.10.2222 on 9x
bool IsWindows98();                                                         // 4.10.1998 on 9x
bool IsWindows95(char* serviceChar = nullptr);                              // 4.0 on 9x
bool IsWindowsNT();          // the stored record says NT (no refresh)
bool IsWindows2000OrLater(); // NT and later than 5.0.2195

// The version query the tests above use; null restores GetVersionExA. For tests that play other
// Windows versions.
typedef BOOL (*VersionQueryFunc)(OSVERSIONINFOA* info);
VersionQueryFunc SetVersionQueryForTesting(VersionQueryFunc query);

// The product type of GetProductInfo; 0 when the system has none.
DWORD GetWindowsProductType();
bool IsWow64();
bool IsDwmCompositionEnabled();
bool IsOwnProcessInForeground();

// ---- Version resources ------------------------------------------------------------------------

// The value of key under the first translation of the file's version resource; empty when absent.
CString GetFileVersionString(const char* file, const char* key);
// The same for the program file ("CompanyName", "InternalName", "ProductName", ...).
CString GetVersionInfoString(const char* key);
void GetVersionInfoString(CString& out, const char* key);
// "ProductVersion" with spaces removed and "," replaced by ".".
CString GetProductVersionString();
void GetProductVersionString(CString& out);
CString GetProductNameString();
void GetProductNameString(CString& out);
// The language of the first translation of the program's version resource (0 when none) and its
// short code ("F" for French, "D", "US", ...; empty for others).
WORD GetVersionLanguageId();
CString GetVersionLanguageCode();
CString GetVersionLanguageCodeFor(WORD languageId);
// Four numbers "%d.%d.%d.%d"; the outs (each may be null) are set only when all four were read.
bool ParseVersionNumbers(int* a, int* b, int* c, int* d, const char* text);

// ---- Registry and shell -------------------------------------------------------------------------

// The string's length when the value is a non-empty string (REG_SZ or REG_EXPAND_SZ); otherwise the
// buffer is emptied and 0 returned. 0 for a null buffer or size 0.
DWORD RegReadString(HKEY root, const char* subKey, const char* value, char* buffer, DWORD size);
// The value as 4 bytes; 0 when the key or value is missing.
DWORD RegReadDword(HKEY root, const char* subKey, const char* value);
// The open command of the extension's file class and the program it runs. True when found.
// commandSize is the size of the command buffer; the program buffer holds MAX_PATH characters.
bool GetAssociatedProgram(char* command, char* program, const char* extension, DWORD commandSize = MAX_PATH);
// Kind 1: "ShowSuperHidden" non-zero; kind 2: "Hidden" equals 1; others false.
bool GetExplorerHiddenSetting(int kind);
// E_INVALIDARG for a command line over 2048 characters; E_FAIL otherwise (the caller ignores it).
HRESULT RegisterRestartCommand(const char* commandLine, DWORD flags);

// ---- Locks and holders --------------------------------------------------------------------------

void EnterCriticalSectionCounted(CRITICAL_SECTION* section, const char* sourceFile, int line);
void LeaveCriticalSectionCounted(CRITICAL_SECTION* section);
// The diagnostics counters of entered and left sections.
void GetCountedLockStatistics(LONG* entered, LONG* left);

class CCountedLock {
public:
    CCountedLock(CRITICAL_SECTION* section, const char* sourceFile, int line, int value);
    ~CCountedLock();
    CCountedLock(const CCountedLock&) = delete;
    CCountedLock& operator=(const CCountedLock&) = delete;

    // Set by the owner when the section is to be deleted with the lock.
    bool m_deleteSection = false;

private:
    CRITICAL_SECTION* m_section;
    const char* m_sourceFile;
    int m_line;
    int m_value;
};

// The unnamed mutex the video engine holds around rendering; made on first use.
HANDLE GetGlobalRenderMutex();
void CloseGlobalRenderMutex(); // at program end

// A library loaded by name for the holder's lifetime.
class CWOXDLL {
public:
    explicit CWOXDLL(const char* libraryName);
    virtual ~CWOXDLL();
    CWOXDLL(const CWOXDLL&) = delete;
    CWOXDLL& operator=(const CWOXDLL&) = delete;

    FARPROC GetProcAddress(const char* name) const; // null when not loaded
    HMODULE GetModule() const { return m_module; }
    const CString& GetLibraryName() const { return m_name; }

private:
    CString m_name;
    HMODULE m_module = nullptr;
};

// One wide string owned by the holder.
struct WideTextHolder {
    WideTextHolder() = default;
    ~WideTextHolder() { Free(); }
    WideTextHolder(const WideTextHolder&) = delete;
    WideTextHolder& operator=(const WideTextHolder&) = delete;

    // Converts the narrow text; a null text leaves an empty string.
    void Set(const char* text);
    void Free();
    const WCHAR* Get() const { return m_text; }

    WCHAR* m_text = nullptr;
};
