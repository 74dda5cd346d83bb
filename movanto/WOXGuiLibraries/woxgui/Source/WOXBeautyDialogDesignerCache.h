// The process-wide list of control template cache entries, one per skin folder and file name.
// Stand-in for the library utility's cache until that exists.
#pragma once

#include "Forward.h"

// The entry of folder + file, loaded on first use (folder ends with a separator); null when the
// file cannot be read. Each call counts a use.
CWOXControlTemplateCacheEntry* GetControlTemplateCacheEntry(const char* folder, const char* file);
// Releases one use; the entry is freed with its last use. False when there is no such entry.
bool RemoveControlTemplateCacheEntry(const char* folder, const char* file);
// Frees every entry, whatever its uses (the library's shut-down).
void RemoveAllControlTemplateCacheEntries();
