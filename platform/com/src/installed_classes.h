// The in-process servers that come installed with the program, as its setup would have written
// them into HKEY_CLASSES_ROOT\CLSID: consulted when the registry names no server for a class.
#pragma once

#include "com/guid.h"

namespace com {
// The module's file name in the component folder, or null.
const char* InstalledServerModule(REFCLSID clsid);
// The class an installed server is known by under a ProgID (ASCII, any case); false when none.
bool InstalledProgIdClass(const char* progId, CLSID* clsid);
} // namespace com
