// An open for reading decided and undone at once, for callers that want only its answer.
#pragma once

#include "win32/fileapi.h"

#include <cstdint>

namespace win32 {

// Whether CreateFileA(fileName, GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, 0, nullptr)
// would succeed now, decided as that call decides (the share modes of this process's handles;
// for a mode sharing neither reading nor writing, also another process holding the file), with
// its last error when not. No handle is kept: the file is closed before the answer. On success
// size (when not null) receives the file's size.
bool ProbeReadOpen(const char* fileName, DWORD shareMode, uint64_t* size);
// The same decision for a name thought to be a regular file, made only when it still is one:
// a link is not followed, a FIFO, device or another process's lease is never waited on. False
// (ERROR_NOT_SUPPORTED when the name is no regular file) whenever ProbeReadOpen would fail, and
// also where it would have had to wait: the caller then asks again in the plain way.
bool ProbeReadOpenRegular(const char* fileName, DWORD shareMode, uint64_t* size);

} // namespace win32
