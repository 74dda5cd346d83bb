// A limited wait for a critical section, for the framework's CCriticalSection::Lock(timeout).
#pragma once

#include "win32/synch.h"

namespace win32 {

// Enters the section as EnterCriticalSection does, waiting at most `milliseconds` (INFINITE: as
// long as it takes). The wait sleeps until a release frees a section or the time is up, never
// polls. TRUE when entered; FALSE with WAIT_TIMEOUT as the last error when the time ran out, the
// section left as it was.
BOOL EnterCriticalSectionWithin(LPCRITICAL_SECTION cs, DWORD milliseconds);

} // namespace win32
