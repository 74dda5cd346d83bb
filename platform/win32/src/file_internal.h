// What the file units of the kernel library share among themselves.
#pragma once

#include "win32/types.h"

namespace win32 {

// The descriptor behind a file handle, or -1 for a handle that is no open file. The handle keeps
// it: the caller must not close it.
int FileDescriptorOfHandle(HANDLE handle);

} // namespace win32
