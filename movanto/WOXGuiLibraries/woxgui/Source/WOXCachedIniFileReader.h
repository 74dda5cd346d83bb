// Description readers shared by path across the process: the first caller that may create one
// loads the file; later callers get the same reader. The readers live until
// ReleaseCachedIniFileReaders (the library's shut-down).
#pragma once

#include "core/IniFileReader.h"

#include <cstdint>

// The reader of the path; with create a reader not yet cached is loaded now. Null for a missing
// path, a file that cannot be read, or a path not cached when create is false. No flag bit is
// read yet.
CWOXIniFileReader* GetCachedIniFileReader(const char* path, bool create, uint32_t flags = 0);
// Deletes every cached reader; pointers handed out before become invalid.
void ReleaseCachedIniFileReaders();
