// What the zip and unzip libraries share: reporting through the caller's callback, the
// Windows-style wildcards of the patterns, and the names an archive may hold.
#pragma once

#include "zipdll.h"

#include <string>

namespace zipdll {

void Report(ZipDllCallback callback, void* caller, int32_t action, int32_t error, const std::string& name);
// "*.*" and "*" match every name; otherwise the shell's * and ? rules, case-insensitive.
bool MatchesPattern(const std::string& pattern, const std::string& name);
bool HasWildcards(const std::string& pattern);
// A name that stays inside the extraction folder: relative, without "..", no drive.
bool IsSafeEntryName(const std::string& name);
// Joins a folder (null or empty: the current one) and a relative name.
std::string JoinPath(const char* folder, const std::string& name);
// Makes every folder of the path's parent. False when one cannot be made.
bool MakeParentFolders(const std::string& path);

} // namespace zipdll
