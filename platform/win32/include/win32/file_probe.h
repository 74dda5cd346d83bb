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

} // namespace win32
