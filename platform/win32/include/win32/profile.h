// Profile (ini) file functions with the Windows semantics: case-insensitive section and key names,
// trimmed values, one pair of surrounding quotes removed, double-null lists, truncation rules.
// A file name without a folder lives in the configuration folder (win32::ConfigFolder()).
// Files are UTF-8 with CR LF line ends; comments and the rest of a file are kept when it is rewritten,
// and a rewrite replaces the file in one step (never half-written).
#pragma once

#include "win32/types.h"

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
BOOL GetPrivateProfileStructA(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName);

// A null key deletes the section, a null value deletes the key; with all three null the
// (nonexistent) cache is flushed and the result is FALSE, as documented.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Replaces the section's entries by the "key=value\0...\0\0" list; a null list deletes the section.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName);
// Writes the bytes as upper-case hexadecimal followed by a checksum byte; null data deletes the key.
BOOL WritePrivateProfileStructA(LPCSTR section, LPCSTR key, LPCVOID data, UINT size, LPCSTR fileName);

// The same on "win.ini" in the configuration folder.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesA
#define GetPrivateProfileSection GetPrivateProfileSectionA
#define GetPrivateProfileStruct GetPrivateProfileStructA
#define WritePrivateProfileString WritePrivateProfileStringA
#define WritePrivateProfileSection WritePrivateProfileSectionA
#define WritePrivateProfileStruct WritePrivateProfileStructA
#define GetProfileString GetProfileStringA
#define GetProfileInt GetProfileIntA
#define WriteProfileString WriteProfileStringA
