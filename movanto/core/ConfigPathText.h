// Small path-text helpers of the configuration manager and the program paths.
#pragma once

#include <windows.h>
#include <afx.h>

namespace configPath {

// '\\' read as '/' (paths from ini files and installer settings).
CString Native(const char* text);
// The folder with one trailing separator (empty stays empty).
CString WithSlash(const CString& folder);
// Trailing separators and blanks removed (the root "/" stays).
CString TrimFolder(const CString& folder);
// Joins like the shell: one separator between folder and name; a null or empty name gives the folder.
CString Join(const CString& folder, const char* name);
// The folder part of a path (with its trailing separator), "" when there is none.
CString ParentOf(const CString& path);
bool IsDirectory(const char* path);
bool Exists(const char* path);

} // namespace configPath
