// The refresh clock of the presenter: the primary monitor's rate (SDL's display mode while
// windows are shown, the configured layout's otherwise), its vertical blank the first 1/20 of
// each period of the monotonic clock.
#include "win32/present.h"
#include "win32/timeapi.h"

#include <chrono>
#include <thread>

namespace {

uint64_t NowNanoseconds() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return static_cast<uint64_t>(c.QuadPart);
}

} // namespace

DWORD win32::PresenterRefreshHz() {
    MonitorLayoutEntry primary{};
    if (GetMonitorLayout(&primary, 1) >= 1 && primary.refreshHz > 0)
        return primary.refreshHz;
    return 60;
}

bool win32::IsInVerticalBlankAt(uint64_t nanoseconds, DWORD refreshHz) {
    if (refreshHz == 0)
        return false;
    const uint64_t period = 1000000000ull / refreshHz;
    return nanoseconds % period < period / 20;
}

void win32::WaitForVerticalBlankOnClock(DWORD refreshHz, bool toEnd) {
    if (refreshHz == 0)
        refreshHz = 60;
    const uint64_t period = 1000000000ull / refreshHz;
    const uint64_t now = NowNanoseconds();
    const uint64_t start = now - now % period;
    const uint64_t target = toEnd ? start + period / 20 : start + period;
    const uint64_t until = target > now ? target : target + period;
    std::this_thread::sleep_for(std::chrono::nanoseconds(until - now));
}
