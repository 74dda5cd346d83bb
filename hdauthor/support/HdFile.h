// Files and folders of the support layer (A = UTF-8 name, W = wide name; both behave alike).
// Results are the library's error codes: 0 or the Windows error at the point of failure.
#pragma once

#include "api/HdErrors.h"
#include "support/HdMem.h"
#include "support/HdString.h"

#include <windows.h>

#include <cstdint>

// Open modes.
inline constexpr uint32_t HD_OPEN_READ = 1;        // read, share read; must exist
inline constexpr uint32_t HD_OPEN_WRITE = 2;       // write, share write; truncated or created
inline constexpr uint32_t HD_OPEN_READWRITE = 3;   // opened or created
inline constexpr uint32_t HD_OPEN_APPEND = 4;      // write at the end; opened or created
inline constexpr uint32_t HD_OPEN_EXISTING_RW = 5; // read and write; must exist
inline constexpr uint32_t HD_OPEN_TRUNCATE_RW = 6; // read and write; truncated or created

HdResult FileOpenA(const char* name, uint32_t mode, HANDLE* out);
HdResult FileOpenW(const wchar_t* name, uint32_t mode, HANDLE* out);
HdResult FileReadExact(HANDLE file, void* buffer, uint32_t count); // short read -> E_FAIL
HdResult FileReadSome(HANDLE file, void* buffer, uint32_t count, uint32_t* bytesRead);
HdResult FileWriteExact(HANDLE file, const void* data, uint32_t count);
HdResult FileWriteLocked(HANDLE file, const void* data, uint32_t count);
HdResult FileWriteCallback(HANDLE file, const void* data, uint32_t count);
HdResult FileSeek(HANDLE file, uint32_t distanceLow, int32_t distanceHigh, uint32_t method);
HdResult FileTell(HANDLE file, uint64_t* position);
HdResult FileGetSize(HANDLE file, uint64_t* size);
HdResult FileClose(HANDLE* file); // null handle is no error
// Names the file with FormatBstrV, creates it (mode 2) and writes the whole block.
HdResult FileWriteBlockNamed(const uint8_t* block, const wchar_t* nameFormat, ...);

HdResult FileCopyA(const char* existing, const char* target, BOOL failIfExists);
HdResult FileCopyW(const wchar_t* existing, const wchar_t* target, BOOL failIfExists);
BOOL FileDeleteA(const char* name); // the Windows result, not an error code
BOOL FileDeleteW(const wchar_t* name);
HdResult FileSetAttributesA(const char* name, uint32_t attributes);
HdResult FileSetAttributesW(const wchar_t* name, uint32_t attributes);
// Each out is optional and cleared first.
HdResult FileGetInfoA(const char* name, uint64_t* size, FILETIME* created, FILETIME* accessed,
                      FILETIME* written);
HdResult FileGetInfoW(const wchar_t* name, uint64_t* size, FILETIME* created, FILETIME* accessed,
                      FILETIME* written);
HdResult DirCreateA(const char* path); // an existing folder is no error
HdResult DirCreateW(const wchar_t* path);
uint32_t DirGetCurrentA(char* buffer, uint32_t length); // the Windows character count
uint32_t DirGetCurrentW(wchar_t* buffer, uint32_t length);
HdResult DriveGetTypeA(const char* root, uint32_t* type);
HdResult DriveGetTypeW(const wchar_t* root, uint32_t* type);
int32_t DriveIsCdromA(const char* path); // truth value
int32_t DriveIsCdromW(const wchar_t* path);
// A new, unique, empty file in the temporary folder.
HdResult TempFileName(const wchar_t* prefix, HdBstr* out);

// Called with each matching file's full path until it returns non-zero.
using HdFileVisitor = uint32_t (*)(const wchar_t* path, void* user);
uint32_t DirForEachFile(const wchar_t* folder, const wchar_t* pattern, HdFileVisitor visitor, void* user);
