// Pieces shared by the configuration manager's source files.
#pragma once

#include "core/AccessRights.h"

namespace configManager {

// The rights of the program's shared folders and files: full access for their owner, reading for
// everyone else (never writable by all).
void SharedDataAccess(CSecurityAttributes& attributes);

} // namespace configManager
