// A cheaper multimedia clock for time stamps that only need milliseconds.
#pragma once

#include "win32/types.h"

namespace win32 {

// timeGetTime as of the monotonic clock's last tick: never ahead of timeGetTime, behind it by
// less than the tick (a few milliseconds, what the multimedia clock gives without
// timeBeginPeriod), at a fraction of its cost. Follows the same sources as timeGetTime (the set
// source, the manual tick count).
DWORD CoarseTimeGetTime();

} // namespace win32
