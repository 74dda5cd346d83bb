// Module start: the library keeps the handle of its own module when it is loaded.
#pragma once

#include <windows.h>

namespace hdauthor {

// The module instance handle kept at load (null before, or when linked statically).
HINSTANCE ModuleInstance();

} // namespace hdauthor
