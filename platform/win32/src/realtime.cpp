/*
 * Keeps a per-thread depth and section pointer, both constant-initialised to zero.
 */
#include "win32/realtime.h"

namespace win32 {

constinit thread_local unsigned tRealTimeDepth = 0;
constinit thread_local const char* tRealTimeSection = nullptr;

} // namespace win32
