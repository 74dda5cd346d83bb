// System information, environment, memory (heap, global/local, virtual) and modules.
#pragma once

#include "win32/types.h"

// ---------------------------------------------------------------------------------------------
// Version. The stand-in reports Windows 7 SP1 (NT 6.1 build 7601), workstation.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003
#define VER_SUITE_SINGLEUSERTS 0x00000100

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA, OSVERSIONINFO, *LPOSVERSIONINFO;

typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA, OSVERSIONINFOEX, *LPOSVERSIONINFOEX;

// Fills the record; dwOSVersionInfoSize must be the size of one of the two records.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
DWORD GetVersion();
#define GetVersionEx GetVersionExA

// ---------------------------------------------------------------------------------------------
// Processors and memory.
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xffff
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664

typedef struct _SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

void GetSystemInfo(LPSYSTEM_INFO info);
void GetNativeSystemInfo(LPSYSTEM_INFO info);
BOOL IsWow64Process(HANDLE process, PBOOL wow64);

typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

typedef ULONGLONG DWORDLONG;
typedef struct _MEMORYSTATUSEX {
    DWORD dwLength; // must be sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

// From /proc/meminfo (physical memory, swap as the page file) and the address-space limit.
void GlobalMemoryStatus(LPMEMORYSTATUS status);
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

// ---------------------------------------------------------------------------------------------
// Machine, user, environment, command line.
#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

// GetComputerNameA: on success *size is the length without the terminator; a short buffer
// gives FALSE, ERROR_BUFFER_OVERFLOW and the size needed with the terminator.
// GetUserNameA: on success *size is the length with the terminator; a short buffer gives
// FALSE, ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
// Answers the length copied (without terminator), or the size needed (with terminator) when
// the buffer is too small, or 0 with ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
// Replaces %NAME% by the variable's value (unknown names stay as they are). Answers the size
// needed including the terminator; the buffer is filled only when it is large enough.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
LPSTR GetCommandLineA();
#define GetComputerName GetComputerNameA
#define GetUserName GetUserNameA
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA
#define GetCommandLine GetCommandLineA

namespace win32 {
// Records the program's arguments for GetCommandLineA (otherwise read from /proc/self/cmdline).
void SetCommandLineArguments(int argc, char** argv);
} // namespace win32

// Writes the text to stderr when MOVANTO_DEBUG_OUTPUT is set; does nothing otherwise.
void OutputDebugStringA(LPCSTR text);
#define OutputDebugString OutputDebugStringA

// ---------------------------------------------------------------------------------------------
// Heaps.
#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

HANDLE GetProcessHeap();
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL HeapDestroy(HANDLE heap);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
// (SIZE_T)-1 for a block that is not from the heap.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);

// ---------------------------------------------------------------------------------------------
// Global and local memory (the same allocator). Fixed blocks are their own pointer; movable
// blocks are handles that GlobalLock turns into a pointer.
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_INVALID_HANDLE 0x8000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LMEM_INVALID_HANDLE 0x8000u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif

// The global atom table: texts of up to 255 characters, matched without regard to case, each
// counted by its additions (GlobalDeleteAtom takes one back; the atom goes with the last).
// Atoms lie at 0xC000 and above; 0 answers a text that cannot be added or found.
ATOM GlobalAddAtomA(LPCSTR text);
ATOM GlobalFindAtomA(LPCSTR text);
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);
ATOM GlobalDeleteAtom(ATOM atom); // 0 when it was taken back
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
// Null on success, the handle on failure (ERROR_INVALID_HANDLE).
HGLOBAL GlobalFree(HGLOBAL memory);
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while the block stays locked; FALSE with NO_ERROR when the last lock went.
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
UINT GlobalFlags(HGLOBAL memory);
HGLOBAL GlobalHandle(LPCVOID memory);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags);
HLOCAL LocalFree(HLOCAL memory);
LPVOID LocalLock(HLOCAL memory);
BOOL LocalUnlock(HLOCAL memory);
SIZE_T LocalSize(HLOCAL memory);

// ---------------------------------------------------------------------------------------------
// Virtual memory over mmap.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_RESET 0x00080000u
#define MEM_TOP_DOWN 0x00100000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_GUARD 0x100u
#define PAGE_NOCACHE 0x200u

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// MEM_RELEASE needs size 0 and the base address VirtualAlloc returned.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);

// ---------------------------------------------------------------------------------------------
// Modules over dlopen. A Windows-style name ("x.dll") that names no shared object here fails
// with ERROR_MOD_NOT_FOUND.
typedef intptr_t(WINAPI* FARPROC)();
typedef FARPROC PROC;

HMODULE LoadLibraryA(LPCSTR fileName);
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Null name: the program itself. Otherwise a module already loaded by LoadLibraryA.
HMODULE GetModuleHandleA(LPCSTR moduleName);
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA

// The user's locale id: GetUserDefaultLCID in win32/localeinfo.h.

namespace win32 {

// Whether the shared object at `path` defines the global symbol `name` in its dynamic symbol table,
// read from the file without loading it (no code of the file runs). False for anything that is not
// a 64-bit little-endian ELF shared object, or whose tables lie outside the file.
bool ModuleFileExports(const char* path, const char* name);

// Modules that the platform's own libraries provide in place of a system DLL ("dsound"): a name
// without folder, with or without ".dll" and in any case, loads the registered module instead of
// a shared object. The lookup answers an entry point by name, or null. Registering a name again
// replaces the lookup; handles given out stay valid.
typedef FARPROC (*BuiltInModuleLookup)(const char* procName);
void RegisterBuiltInModule(const char* name, BuiltInModuleLookup lookup);
// Tests only: while withheld, a registered built-in module is missing for LoadLibraryA and
// GetModuleHandleA (ERROR_MOD_NOT_FOUND), as on a system without it; handles given out before
// stay valid.
void WithholdBuiltInModuleForTesting(const char* name, bool withheld);

} // namespace win32
