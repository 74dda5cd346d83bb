// Internal: named mutexes shared between processes.
#pragma once

#include "sync_waitable.h"

namespace win32 {

// Opens (create true: creates when needed) the process-shared mutex of that name. *existed tells
// whether another process had it open. Null with the last error set on failure.
std::shared_ptr<MutexBase> OpenSharedMutex(const std::string& name, bool create, bool* existed);

// The folder of the per-user shared object files: $XDG_RUNTIME_DIR/movanto, or
// /tmp/movanto-<uid>; created private to the user. Empty with the last error set on failure.
std::string SharedObjectFolder();

} // namespace win32
